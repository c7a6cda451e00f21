/*
 * Checks how a character's loadout is read from a versioned block and how it becomes weapons and
 * items in the character's hands. The reading tests build blocks with the loadout writer, whole or
 * spoiled, and pass them to Loadout_Read. The equipping tests load a small blueprint and replace
 * the weapons, the game type and the player list with fakes. The weapons fake writes each call
 * down as text, so the order of the calls is checked along with their values.
 */
#include <cstring>
#include <string>
#include <vector>

#include "animation/services/game_flow_view.h"
#include "animation/services/game_weapons_hands.h"
#include "game/flow/services/game_weapons_module.h"
#include "game/flow/services/game_weapons_damage_records.h"
#include "animation/services/game_weapons_holders.h"
#include "game/characters/services/game_weapons_slots.h"
#include "game/characters/services/game_weapons_pickups.h"
#include "game/characters/services/game_weapons_item_state.h"
#include "game/characters/services/game_weapons_item_control.h"
#include "game/characters/services/game_weapons_sights.h"
#include "game/characters/services/game_weapons_item_bodies.h"
#include "game/characters/services/game_weapons_projectiles.h"
#include "foundation/text/name_hash.h"
#include "game/characters/tests/characters_test_support.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_answers.h"
#include "resources/blueprint.h"
#include "resources/tests/model_test_support.h"
#include "tools/blueprint_writer.h"
#include "tools/character_writer.h"
#include "tools/chunk_builder.h"

namespace {
std::vector<uint8_t> Block(const LoadoutWriterBlock& w) { return LoadoutWriter_Block(w); }

// The weapons as the loadout sees them: every call recorded as text.
struct LoadoutTestWeapons : public GameWeaponsHolders, public GameWeaponsSlots {
  // The holder is this object's own address under another type. It just has to be non-null, as
  // none of the calls below looks at it.
  WeaponHolder* WeaponHolder_Create(uint32_t) override { return reinterpret_cast<WeaponHolder*>(this); }
  WeaponHolder* WeaponHolder_CreateFor(uint32_t, Actor*, Character*) override {
    return reinterpret_cast<WeaponHolder*>(this);
  }
  bool Weapon_Create(WeaponHolder*, uint32_t key) override {
    log.push_back("weapon " + std::to_string(key));
    return true;
  }
  void WeaponDef_SetAmmunition(WeaponHolder*, uint32_t key, int32_t ammunition) override {
    log.push_back("ammo " + std::to_string(key) + " " + std::to_string(ammunition));
  }
  void WeaponSlot_AddItem(WeaponHolder*, uint32_t, uint32_t id, int32_t count) override {
    log.push_back("item " + std::to_string(id) + " " + std::to_string(count));
  }
  std::vector<std::string> log;
};

// Starts at a type other than 13, so the side rules stay out of the way until a test asks for
// them.
struct LoadoutTestFlow : public GameFlowView {
  uint32_t GameType() override { return type; }
  uint32_t type = 14;
};

struct LoadoutTestMp : public GameMultiplayerAnswers {
  // The id is noted before the answer is chosen, so asked also shows a question about an unlisted
  // player. In that case the output is left untouched.
  bool PlayerList_Side(uint32_t id, uint8_t* out) override {
    asked = id;
    if (!listed) return false;
    *out = side;
    return true;
  }
  uint8_t side = 0;
  bool listed = true;
  uint32_t asked = 0;
};

constexpr uint32_t kRifle = 0x1001, kPistol = 0x1002, kGrenade = 0x1003, kKnife = 0x1004;
}  // namespace

TEST(LoadoutTest, ReadByVersion) {
  struct Row {
    uint32_t version;
    uint32_t weapon1, weapon3, extra;
    uint32_t items;
  };
  // Each row gives what must come out for its version. Weapons 0 and 2 are there from version 0,
  // the items from 1, weapon 1 from 2, weapon 3 from 3 and the extra item from 4; what a version
  // lacks must read as 0.
  for (const Row& row : {Row{0, 0, 0, 0, 0}, Row{1, 0, 0, 0, 2}, Row{2, 22, 0, 0, 2}, Row{3, 22, 44, 0, 2},
                         Row{4, 22, 44, 55, 2}}) {
    LoadoutWriterBlock w;
    // Just the version changes between the rows. The writer gets every value each time, so a 0
    // read back means that the version does not carry the field.
    w.version = row.version;
    w.blueprintKey = 9;
    w.weapons[0] = 11;
    w.weapons[1] = 22;
    w.weapons[2] = 33;
    w.weapons[3] = 44;
    w.extraItem = 55;
    w.explicitChoice = 1;
    w.items = {{5, 1}, {6, -1}};
    const std::vector<uint8_t> bytes = Block(w);
    RecordStream s(bytes);
    Loadout l;
    ASSERT_TRUE(Loadout_Read(&l, &s)) << row.version;
    // The reader must use up the block exactly, or whatever follows it in a stream would be read
    // from the wrong place.
    EXPECT_EQ(s.position, bytes.size()) << row.version;
    EXPECT_EQ(l.weapons[0], 11u);
    EXPECT_EQ(l.weapons[1], row.weapon1) << row.version;
    EXPECT_EQ(l.weapons[2], 33u);
    EXPECT_EQ(l.weapons[3], row.weapon3) << row.version;
    EXPECT_EQ(l.extraItem, row.extra) << row.version;
    EXPECT_EQ(l.itemsStored, row.items) << row.version;
    if (row.items) {
      EXPECT_EQ(l.itemCounts[1], -1);
    }
    Loadout_Reset(&l);
  }
}

// A version above 4 stops the reader; a count larger than the bytes left
// and a cut block are refused; the record stays as it was.
TEST(LoadoutTest, RefusedBlocksLeaveTheRecord) {
  Loadout l;
  // A mark that a refused block must not overwrite; the same record goes through all the refused
  // blocks in turn.
  l.blueprintKey = 123;
  LoadoutWriterBlock w;
  w.items = {{5, 1}};
  std::vector<uint8_t> v5 = Block(w);
  const uint32_t five = 5;
  // The version is the block's first four bytes. Changing just these leaves the rest well formed,
  // so the refusal can come from the version alone.
  std::memcpy(v5.data(), &five, 4);
  // Claims 268435456 items where the block holds one. The reader has to compare the count with the
  // bytes left before it trusts it.
  w.countOverride = 0x10000000;
  const std::vector<uint8_t> huge = Block(w);
  w.countOverride = -1;
  const std::vector<uint8_t> whole = Block(w);
  std::vector<std::vector<uint8_t>> refused = {v5, huge};
  // Every shorter length from 0 up to one byte less than the whole block, so the cut falls once
  // inside or before each field.
  for (size_t cut = 0; cut < whole.size(); ++cut) refused.emplace_back(whole.begin(), whole.begin() + long(cut));
  for (const std::vector<uint8_t>& bytes : refused) {
    RecordStream s(bytes);
    EXPECT_FALSE(Loadout_Read(&l, &s)) << bytes.size();
    EXPECT_EQ(l.blueprintKey, 123u);
    EXPECT_EQ(l.itemIds, nullptr);
  }
  {
    RecordStream s(v5);
    Loadout_Read(&l, &s);
    EXPECT_EQ(s.position, 4u) << "the reader stops at the version";
  }
}

class LoadoutEquipTest : public CharactersTest {
 protected:
  void SetUp() override {
    CharactersTest::SetUp();
    GameWeaponsHolders_Install(&weapons);
    GameWeaponsSlots_Install(&weapons);
    GameFlowView_Install(&flow);
    GameMultiplayerAnswers_Install(&mp);
    // The loadout entries: one with a rifle, pistol and grenades and its
    // item lists, one whose lists differ in length.
    BlueprintWriterBlueprint bp;
    bp.key = 0x1410F8A8u;
    bp.name = "Loadout";
    // The entry's key is the hash of its name, the same hash Equip puts into the character's
    // blueprintKey; that is how the two meet.
    auto add = [&](const char* name, bool evenLists) {
      BlueprintWriterProperty& p = bp.properties.emplace_back();
      p.key = p.set.key = NameHash_Compute(name);
      p.set.name = name;
      p.set.entries.push_back(AttribWriterEntry::Make(0x73A104C6u, AttribWriterValue::Hash(kRifle)));
      p.set.entries.push_back(AttribWriterEntry::Make(0x163EC7F5u, AttribWriterValue::Hash(kPistol)));
      p.set.entries.push_back(AttribWriterEntry::Make(0x8C12610Eu, AttribWriterValue::Hash(kGrenade)));
      p.set.entries.push_back(AttribWriterEntry::Make(0x7398D996u, AttribWriterValue::Int(30)));
      p.set.entries.push_back(AttribWriterEntry::Make(0x8C0A35DEu, AttribWriterValue::Int(25)));
      p.set.entries.push_back(AttribWriterEntry::Make(0xE1232EE3u, AttribWriterValue::Hash(kKnife)));
      // The list keys are numbered by continuing a base hash with the digits. Here the first
      // listed item is id 7, and the next line gives its count of 3.
      p.set.entries.push_back(AttribWriterEntry::Make(NameHash_Continue(0x00317B13u, "01"), AttribWriterValue::Int(7)));
      p.set.entries.push_back(AttribWriterEntry::Make(NameHash_Continue(0x8096C9DCu, "01"), AttribWriterValue::Int(3)));
      // Without this return the entry gets a second id, 8, but no second count, so its lists have
      // lengths 2 and 1.
      if (evenLists) return;
      p.set.entries.push_back(AttribWriterEntry::Make(NameHash_Continue(0x00317B13u, "02"), AttribWriterValue::Int(8)));
    };
    add("rifleman", true);
    add("uneven", false);
    ChunkBuilder b;
    BlueprintWriter_WriteChunk(b, 3, true, {bp});
    ASSERT_TRUE(LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* r) { return Blueprint_HandleChunk(h, r); }));
  }
  void TearDown() override {
    // The blueprints and the installed fakes are global, while the fakes themselves are members of
    // this fixture, so all of it is withdrawn before the fixture ends.
    Blueprints_ReleaseAll();
    GameWeaponsHands_Install(nullptr);
    GameWeaponsModule_Install(nullptr);
    GameWeaponsDamageRecords_Install(nullptr);
    GameWeaponsHolders_Install(nullptr);
    GameWeaponsSlots_Install(nullptr);
    GameWeaponsPickups_Install(nullptr);
    GameWeaponsItemState_Install(nullptr);
    GameWeaponsItemControl_Install(nullptr);
    GameWeaponsSights_Install(nullptr);
    GameWeaponsItemBodies_Install(nullptr);
    GameWeaponsProjectiles_Install(nullptr);
    GameFlowView_Install(nullptr);
    GameMultiplayerAnswers_Install(nullptr);
    CharactersTest::TearDown();
  }
  // Arms a new character and returns what the weapons fake logged for it. The guid grows with the
  // number of entities made, so several calls in one test do not collide, and the log is emptied
  // first so that it holds this call alone.
  std::vector<std::string> Equip(const char* entry, bool explicitChoice = false) {
    Character* c = MakeCharacter(9000 + uint32_t(made_.size()));
    c->loadout.blueprintKey = entry ? NameHash_Compute(entry) : 0;
    c->loadout.explicitChoice = explicitChoice ? 1 : 0;
    // Explicit choices are filled in for every character. Ids 0x2001 and 0x2002 differ from all
    // the blueprint's, so the log shows which source was used.
    c->loadout.weapons[0] = 0x2001;
    c->loadout.extraItem = 0x2002;
    weapons.log.clear();
    Character_EquipLoadout(c);
    return weapons.log;
  }
  LoadoutTestWeapons weapons;
  LoadoutTestFlow flow;
  LoadoutTestMp mp;
};

TEST_F(LoadoutEquipTest, BlueprintWeaponsWithCapsAndItems) {
  // The entry's amounts are 30 and 25. The rifle gets its 30, the pistol has none and gets -1, and
  // the grenades' 25 is cut to 10. The knife and the listed item follow the weapons.
  const std::vector<std::string> expect = {
      "weapon " + std::to_string(kRifle),   "ammo " + std::to_string(kRifle) + " 30",
      "weapon " + std::to_string(kPistol),  "ammo " + std::to_string(kPistol) + " -1",
      "weapon " + std::to_string(kGrenade), "ammo " + std::to_string(kGrenade) + " 10",
      "item " + std::to_string(kKnife) + " -1", "item 7 3"};
  EXPECT_EQ(Equip("rifleman"), expect);
}

TEST_F(LoadoutEquipTest, UnevenListsAddNoListedItems) {
  const std::vector<std::string> log = Equip("uneven");
  // The knife is still the last line, so neither item 7 nor item 8 was added: lists of unequal
  // length are dropped whole, even the pair that matches.
  EXPECT_EQ(log.back(), "item " + std::to_string(kKnife) + " -1");
}

// An explicit loadout without a blueprint entry gets no weapons but its
// explicit items.
TEST_F(LoadoutEquipTest, ExplicitWithoutEntryGivesItemsOnly) {
  EXPECT_EQ(Equip(nullptr, true), std::vector<std::string>{"item " + std::to_string(0x2002) + " -1"});
}

// Game type 13: side 0 drops the slot-0 weapon, another side slots 1 and 2.
TEST_F(LoadoutEquipTest, GameType13Sides) {
  flow.type = 13;
  mp.side = 0;
  std::vector<std::string> log = Equip("rifleman");
  EXPECT_EQ(log[0], "weapon " + std::to_string(kPistol));
  mp.side = 1;
  log = Equip("rifleman");
  EXPECT_EQ(log[0], "weapon " + std::to_string(kRifle));
  // A weapon takes two lines, its creation and its ammunition. With slots 1 and 2 dropped, the
  // knife follows right after the rifle, at index 2.
  EXPECT_EQ(log[2], "item " + std::to_string(kKnife) + " -1");
  // A player without a record in the list keeps every weapon, and other
  // game types never ask.
  mp.listed = false;
  // The pistol at index 2 shows that neither side's rule was applied: the rifle's two lines come
  // first, and slot 1 is kept.
  EXPECT_EQ(Equip("rifleman")[2], "weapon " + std::to_string(kPistol));
  mp.listed = true;
  flow.type = 4;
  // Cleared because the calls above have set it; a 0 afterwards proves that the player list was
  // not asked.
  mp.asked = 0;
  EXPECT_EQ(Equip("rifleman")[2], "weapon " + std::to_string(kPistol));
  EXPECT_EQ(mp.asked, 0u);
}

// The spawner arms a player's new character before binding it: the side is
// the named player's, not that of the character's (still unbound) record.
TEST_F(LoadoutEquipTest, ANewCharacterIsArmedByThePlayerItWillBe) {
  flow.type = 13;
  mp.side = 0;
  Character* c = MakeCharacter(9100);
  c->loadout.blueprintKey = NameHash_Compute("rifleman");
  // The character has not been given a playerInfoId yet, so the side can come just from the id
  // passed in. Side 0 then drops the rifle, and the pistol comes first.
  Character_EquipLoadoutOf(c, 1002);
  EXPECT_EQ(mp.asked, 1002u);
  ASSERT_FALSE(weapons.log.empty());
  EXPECT_EQ(weapons.log[0], "weapon " + std::to_string(kPistol));
  weapons.log.clear();
  // Once the character is bound, the plain call asks about its own player, 1001, and no longer
  // about the 1002 named before.
  c->playerInfoId = 1001;
  Character_EquipLoadout(c);
  EXPECT_EQ(mp.asked, 1001u);
}
