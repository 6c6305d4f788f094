#pragma once
// What TPK3Archive and TPK3Directory share about an archive libzip holds
// open: which stored names are usable, the open error, and how one entry is
// written out under the extraction caps. One home for these rules, so both
// readers find, refuse and write exactly the same.

#include <cstdint>
#include <string>

struct zip;

// Raises std::runtime_error("Cannot open archive \"<archive>\": <reason>").
[[noreturn]] void RaiseArchiveError(const std::string& archive, const std::string& reason);
// libzip's text for an open error code.
std::string ZipErrorText(int code);

// The stored name with "/" separators, or empty for folders and unsafe names.
// Names without the UTF-8 flag are in the DOS character set (CP437), as the
// ZIP format has it; flagged names are taken as they are.
std::string UsableEntryName(zip* archive, std::uint64_t index);

// Writes entry index (stored name name) to baseDir + name, creating folders,
// under a temporary name beside the target that is renamed over it at the
// end, read-only when the archive marks it so. The entry is written only when
// the size it declares fits budget (what the extraction may still write out of
// limit), and no byte beyond that size is written. Returns the bytes written;
// raises an error naming the entry and the archive.
std::uint64_t ExtractZipEntry(zip* archive, const std::string& archiveName, std::uint64_t index,
                              const std::string& name, const std::string& baseDir, std::uint64_t budget,
                              std::uint64_t limit);
