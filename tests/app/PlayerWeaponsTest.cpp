// The "Weapon" list of the Player group offers the weapons a player holds,
// not the other models kept beside them.
#include "playerparts/uPlayerParts.h"
#include "tests/support/Pk3Builder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

// Each entry holds just "x", so the list must come from the names and not from reading models. A
// weapon need not be called after its folder, as p38 beside colt shows, and a digit without an
// underscore, as in colt2, does not exclude it.
TEST(PlayerWeapons, OnlyTheWeaponsToHold) {
  TTempDir dir;
  TPk3Builder archive;
  for (const char* entry :
       {"models/weapons2/mp40/mp40.md3", "models/weapons2/mp40/mp40_flash.md3", "models/weapons2/mp40/mp40_hand.md3",
        "models/weapons2/mp40/mp40_1.md3", "models/weapons2/mp40/MP40_2.MD3", "models/weapons2/mg42/mg42_barrel.md3",
        "models/weapons2/mg42/mg42.md3", "models/weapons2/shells/m_shell.md3", "models/weapons2/ammo/clip.md3",
        "models/weapons2/colt/colt.md3", "models/weapons2/colt/p38.md3",
        "models/weapons2/colt/colt2.md3", "models/weapons2/mp40/mp40.tga", "models/mapobjects/box.md3"})
    archive.Add(entry, "x");
  archive.Write(dir.Dir() + "game/etmain/pak0.pk3");
  TGameSearchPath game;
  game.SetFolders({dir.Dir() + "game/"});
  // The expected names are sorted, without folder or extension, though mp40 was added first.
  EXPECT_EQ(PlayerWeapons(game),
            (std::vector<std::string>{"colt", "colt2", "mg42", "mp40", "p38"}));
}
