// The confirmed loadout on the host's new character: the player's weapons
// and items in place of its loadout entry's, and what another machine may
// not choose.
#include "game/multiplayer/players/player_loadout.h"

#include <gtest/gtest.h>

#include "foundation/streams/memory_stream.h"
#include "game/characters/character/loadout.h"
#include "game/flow/profile/loadout.h"
#include "game/multiplayer/messages/mp_game_messages.h"
#include "resources/blueprint.h"
#include "resources/chunk_dispatcher.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"

namespace {
// kOtherRifle is written as a weapon but is not in the set's own entries, so finding it in a slot
// shows that the record's choice won over the entry.
constexpr uint32_t kSet = 0x906AE0BCu, kRifle = 0x111u, kOtherRifle = 0x112u, kPistol = 0x221u, kGlasses = 0x441u;

// Loads a small loadout and weapon blueprint through the real chunk reader, so the tests look keys
// up as they would in loaded data. Each test gets a fresh fixture, but the blueprints are global
// and must be released at the end.
class PlayerLoadoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Blueprint_InstallChunkHandler();
    BlueprintWriterBlueprint loadouts, weapons;
    loadouts.key = kLoadoutBlueprint;
    BlueprintWriterProperty& set = loadouts.properties.emplace_back();
    set.key = set.set.key = kSet;
    // As the first test shows, these three land in weapon slots 0, 1 and 3; nothing here fills
    // slot 2, which stays 0.
    set.set.entries = {Hash(0x73A104C6u, kRifle), Hash(0x163EC7F5u, kPistol), Hash(0x38E1084Au, kGlasses)};
    weapons.key = kWeaponBlueprint;
    // Every key that must pass as a weapon needs a property here. 0xBAD is left out on purpose:
    // the second test relies on it being unknown.
    for (uint32_t w : {kRifle, kOtherRifle, kPistol, kGlasses}) {
      BlueprintWriterProperty& p = weapons.properties.emplace_back();
      p.key = p.set.key = w;
      p.set.entries = {AttribWriterEntry::Make(0x1u, AttribWriterValue::Int(1))};
    }
    ChunkBuilder b;
    b.FileHeader();
    BlueprintWriter_WriteChunk(b, 3, false, {loadouts, weapons});
    b.EndMarker();
    MemReadStream s(b.Bytes().data(), uint32_t(b.Bytes().size()));
    ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
    // The work is in the condition: chunks are dispatched until the call answers false.
    while (Chunk_Dispatch(&s, -1)) {
    }
    // A fatal failure in SetUp skips the test body, so no test runs against a missing set.
    ASSERT_NE(Blueprint_FindProperty(kLoadoutBlueprint, kSet), nullptr);
  }
  void TearDown() override {
    Loadout_Reset(&loadout);
    Blueprints_ReleaseAll();
  }
  static AttribWriterEntry Hash(uint32_t k, uint32_t v) { return AttribWriterEntry::Make(k, AttribWriterValue::Hash(v)); }
  // ItemCount comes from ids alone, so counts must be given the same length. Choices past the
  // pistol keep their defaults.
  static LoadoutRecord Record(uint32_t set, uint32_t rifle, uint32_t pistol, std::vector<uint32_t> ids,
                              std::vector<uint32_t> counts) {
    LoadoutRecord r;
    r.Valid = 1;
    r.Choices[0] = set;
    r.Choices[1] = rifle;
    r.Choices[2] = pistol;
    r.ItemIds = ids;
    r.ItemQuantities = counts;
    r.ItemCount = uint32_t(ids.size());
    return r;
  }
  Loadout loadout;
};

TEST_F(PlayerLoadoutTest, TheChosenWeaponsAndItemsReplaceTheEntrysOwn) {
  ASSERT_TRUE(PlayerLoadout_Apply(&loadout, Record(kSet, kOtherRifle, 0, {0x51, 0x52}, {2, 1})));
  EXPECT_EQ(loadout.blueprintKey, kSet);
  EXPECT_EQ(loadout.explicitChoice, 1);
  // The rifle chosen; no pistol chosen and the fourth slot are the entry's.
  EXPECT_EQ(loadout.weapons[0], kOtherRifle);
  EXPECT_EQ(loadout.weapons[1], kPistol);
  EXPECT_EQ(loadout.weapons[2], 0u);
  EXPECT_EQ(loadout.weapons[3], kGlasses);
  ASSERT_EQ(loadout.itemsStored, 2u);
  EXPECT_EQ(loadout.itemCount, 2u);
  EXPECT_EQ(loadout.itemIds[0], 0x51);
  EXPECT_EQ(loadout.itemCounts[0], 2);
  EXPECT_EQ(loadout.itemIds[1], 0x52);
  EXPECT_EQ(loadout.itemCounts[1], 1);
}

TEST_F(PlayerLoadoutTest, WhatAnotherMachineMayNotChooseIsNotTaken) {
  // A marker that no record carries: a refused record must leave it in place. The loadout is
  // shared by all the cases, so the refused ones must come first; the first applied case
  // overwrites the key.
  loadout.blueprintKey = 0x77;
  struct Case {
    const char* what;
    LoadoutRecord record;
    bool applied;
  } cases[] = {
      {"no loadout id", Record(0, kOtherRifle, 0, {}, {}), false},
      {"a loadout id the blueprint does not hold", Record(0xDEAD, kOtherRifle, 0, {}, {}), false},
      {"not valid", [] {
         // Starts from a record that would otherwise apply, so only Valid can cause the refusal.
         LoadoutRecord r = Record(kSet, kOtherRifle, 0, {}, {});
         r.Valid = 0;
         return r;
       }(), false},
      {"a weapon that is none", Record(kSet, 0xBAD, 0, {}, {}), true},
      {"endless and empty items", Record(kSet, kRifle, 0, {0x51, 0x52, 0}, {0xFFFFFFFFu, 0, 3}), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PlayerLoadout_Apply(&loadout, c.record), c.applied);
    if (!c.applied) {
      EXPECT_EQ(loadout.blueprintKey, 0x77u);
      continue;
    }
    EXPECT_EQ(loadout.weapons[0], kRifle);  // the entry's rifle for one that is no weapon
    EXPECT_EQ(loadout.itemsStored, 0u);     // counts of -1 and 0, an item of id 0: none kept
  }
}
}  // namespace
