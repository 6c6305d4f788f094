#pragma once
// A program folder with its extraction folder "tmp/" and a game folder
// "game/" (etmain/, etmain/scripts/, etmain/pak0.pk3) under one temporary
// folder, the three catalogues over it, and collectors for the status line
// and the two report lists.

#include "materials/uShaderCatalogue.h"
#include "model/MD3LineControls.h"
#include "tests/support/Pk3Builder.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <string>
#include <vector>

class TStatusLog : public IStatusLine {
public:
  void SetStatusText(const std::string& text) override { Lines.push_back(text); }
  std::vector<std::string> Lines;
};

class TGameFixture {
public:
  TGameFixture() {
    std::filesystem::create_directories(TmpDir());
    Catalogue.TmpDir = TmpDir();
    Catalogue.SetReporting(&Status, &NameFound, &ShaderFile);
  }

  std::string GameDir() const { return Root.Dir() + "game/"; }
  std::string TmpDir() const { return Root.Dir() + "tmp/"; }
  std::string Pak0() const { return GameDir() + "etmain/pak0.pk3"; }

  // A script in the game's etmain/scripts/.
  std::string WriteFolderScript(const std::string& name, const std::string& text) const {
    return Root.WriteFile("game/etmain/scripts/" + name, text);
  }
  // Writes pak0.pk3 and makes the folder the catalogue's game folder.
  void WritePak0(const TPk3Builder& pak0) {
    pak0.Write(Pak0());
    UseGame();
  }
  // The game folder's search path as it is now.
  void UseGame() { Catalogue.Game.SetFolders({GameDir()}); }

  TTempDir Root;
  TETShaders List, Map, Game;
  TShaderCatalogue Catalogue{List, Map, Game};
  TStatusLog Status;
  TMD3LineList NameFound, ShaderFile;
};
