#pragma once
// One entry point per pelorim-cli command; args excludes the program and
// command names. Each returns the process exit code. Each command's usage,
// which it prints after a wrong argument and for --help.

#include <string>
#include <vector>

int RunInfo(const std::vector<std::string>& args);
int RunList(const std::vector<std::string>& args);
int RunShot(const std::vector<std::string>& args);
int RunShaders(const std::vector<std::string>& args);
int RunMaterials(const std::vector<std::string>& args);
int RunCheck(const std::vector<std::string>& args);
int RunEdit(const std::vector<std::string>& args);
int RunThumbnail(const std::vector<std::string>& args);
int RunExport(const std::vector<std::string>& args);
int RunPlayer(const std::vector<std::string>& args);
// pelorim-cli shot run for another command (thumbnail), which its hints name.
int RunShotAs(const char* command, const std::vector<std::string>& args);

std::string InfoUsage();
std::string ListUsage();
std::string ShotUsage();
std::string ShadersUsage();
std::string MaterialsUsage();
std::string EditUsage();
std::string ThumbnailUsage();
std::string ExportUsage();
std::string PlayerUsage();
std::string CheckUsage();
