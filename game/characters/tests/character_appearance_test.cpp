// Body sets and their parts: group counts, indices by squad and ids, head
// sets in pairs, the head skin fall-back and the rank.
#include <string>
#include <vector>

#include "entity/objects/services/object_model.h"

#include "animation/services/game_entities_plane_probes.h"
#include "game/flow/services/game_entities_ghosts.h"
#include "game/flow/services/game_entities_player_info.h"
#include "game/characters/services/game_entities_player_teams.h"
#include "game/flow/services/game_entities_net_players.h"
#include "animation/services/game_entities_contacts.h"
#include "game/entities/base/services/game_entities_damage.h"
#include "animation/services/game_entities_phys_objects.h"
#include "game/characters/services/game_entities_pickups.h"
#include "game/characters/services/game_entities_traps.h"
#include "game/characters/services/game_entities_areas.h"
#include "game/characters/services/game_entities_squads.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/text/name_hash.h"
#include "game/characters/actor/actor_net_state.h"
#include "game/characters/character/character_appearance.h"
#include "game/characters/tests/characters_test_support.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_answers.h"
#include "resources/blueprint.h"
#include "resources/tests/model_test_support.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"

namespace {

uint32_t H(const std::string& s) { return NameHash_Compute(s.c_str()); }

BlueprintWriterProperty& Entry(BlueprintWriterBlueprint& bp, const std::string& name) {
  BlueprintWriterProperty& p = bp.properties.emplace_back();
  p.key = p.set.key = H(name);
  p.set.name = name;
  return p;
}
void Add(BlueprintWriterProperty& p, const std::string& key, uint32_t value) {
  p.set.entries.push_back(AttribWriterEntry::Make(H(key), AttribWriterValue::Hash(value)));
}

class CharacterAppearanceTest : public CharactersTest {
 protected:
  void SetUp() override {
    CharactersTest::SetUp();
    GameType_SetSinglePlayer(true);
    BlueprintWriterBlueprint chars;
    chars.key = kCharactersBlueprint;
    chars.name = "characters";
    BlueprintWriterProperty& info = Entry(chars, "WKVokCharactersInfo");
    info.set.entries.push_back(AttribWriterEntry::Make(H("TotalCharacters"), AttribWriterValue::Int(4)));
    // 16 entries, g = 4: groups 0..3 of Skin, HeadSet, HatSet, TaggingRankSet.
    BlueprintWriterProperty& four = Entry(chars, "Four");
    for (int i = 0; i < 4; ++i) {
      Add(four, "Skin" + std::to_string(i), H("body" + std::to_string(i)));
      Add(four, "HeadSet" + std::to_string(i), H("Heads"));
      Add(four, "HatSet" + std::to_string(i), H("Hats"));
      Add(four, "TaggingRankSet" + std::to_string(i), H("Ranks"));
    }
    BlueprintWriterProperty& heads = Entry(chars, "Heads");  // three pairs
    for (int i = 0; i < 3; ++i) {
      Add(heads, "Skin" + std::to_string(i), H("head" + std::to_string(i)));
      Add(heads, "Face" + std::to_string(i), H("face" + std::to_string(i)));
    }
    BlueprintWriterProperty& hats = Entry(chars, "Hats");
    for (int i = 0; i < 2; ++i) Add(hats, "HeadAttachment" + std::to_string(i), H("hat" + std::to_string(i)));
    BlueprintWriterProperty& vok2 = Entry(chars, "BodySet_Vok2");
    Add(vok2, "Skin0", H("vok2"));
    BlueprintWriterProperty& extra = Entry(chars, "Extra");
    Add(extra, "Skin0", H("extra"));
    BlueprintWriterProperty& list = chars.properties.emplace_back();
    list.key = list.set.key = kExtraBodySets;
    Add(list, "BodySet00", H("Extra"));
    BlueprintWriterProperty& bare = Entry(chars, "Bare");  // no head set: the body skin moves to the head
    Add(bare, "Skin0", H("plain"));
    for (int n : {8, 10, 11}) {
      BlueprintWriterProperty& p = Entry(chars, "Count" + std::to_string(n));
      for (int i = 0; i < n; ++i) Add(p, (n == 10 && i == 0) ? "Elements0" : "X" + std::to_string(i), 1);
    }
    // An appearance set of three elements (the third a text value) and the
    // attachment-name table the parts are named in.
    BlueprintWriterProperty& gear = Entry(chars, "Gear");
    Add(gear, "Element0", H("helmet"));
    Add(gear, "Element1", H("pouch"));
    gear.set.entries.push_back(AttribWriterEntry::Make(H("Element2"), AttribWriterValue::Str("radio")));
    BlueprintWriterBlueprint partNames;
    partNames.key = 0x843A3731u;
    partNames.name = "attachments";
    for (const char* part : {"helmet", "pouch", "radio", "hat1"}) {
      BlueprintWriterProperty& p = Entry(partNames, part);
      Add(p, "Kind", 1);  // a first value that names nothing
      p.set.entries.push_back(AttribWriterEntry::Make(H("Part"), AttribWriterValue::Str(std::string("part_") + part)));
    }
    BlueprintWriterBlueprint tagging;
    tagging.key = kTaggingBlueprint;
    tagging.name = "Tagging";
    BlueprintWriterProperty& ranks = Entry(tagging, "Ranks");
    for (int i = 0; i < 3; ++i) Add(ranks, "Rank" + std::to_string(i), H("rank" + std::to_string(i)));
    Entry(tagging, "RankSets");
    BlueprintWriterBlueprint sounds;
    sounds.key = H("CharSounds");
    sounds.name = "CharSounds";
    Entry(sounds, "CharSounds_Vok2");
    ChunkBuilder b;
    BlueprintWriter_WriteChunk(b, 3, true, {chars, tagging, sounds, partNames});
    ASSERT_TRUE(LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* r) { return Blueprint_HandleChunk(h, r); }));
  }
  void TearDown() override {
    Blueprints_ReleaseAll();
    CharactersTest::TearDown();
  }
  const AttribSet* Set(const char* name) { return Blueprint_FindProperty(kCharactersBlueprint, H(name)); }
};

TEST_F(CharacterAppearanceTest, GroupCounts) {
  EXPECT_EQ(Appearance_GroupCount(Set("Count8")), 2u);
  EXPECT_EQ(Appearance_GroupCount(Set("Count10")), 2u);
  EXPECT_EQ(Appearance_GroupCount(Set("Count11")), 3u);
  EXPECT_EQ(Appearance_GroupCount(nullptr), 1u);
  EXPECT_EQ(Character_GetTotalCharacters(), 4);
}

TEST_F(CharacterAppearanceTest, SquadPicksTheGroupAndIdsPickHeadAndHat) {
  Character* c = MakeCharacter(7);  // squad 999 % 4 = 3; heads 7 % 3 = 1; hats 7 % 2 = 1; rank 7 % 3 = 1
  Character_ChooseParts(c, nullptr, Set("Four"));
  EXPECT_EQ(c->appearanceKeys[1], H("body3"));
  EXPECT_EQ(c->appearanceKeys[0], H("head1"));
  EXPECT_EQ(c->appearanceKeys[3], H("face1"));
  EXPECT_EQ(c->appearanceKeys[4], H("hat1"));
  EXPECT_EQ(c->appearanceKeys[5], H("rank1"));
}

TEST_F(CharacterAppearanceTest, ZeroHeadSkinTakesTheBodySkinAndNoSetStillRanks) {
  Character* c = MakeCharacter(9);
  Character_ChooseParts(c, nullptr, Set("Bare"));
  EXPECT_EQ(c->appearanceKeys[0], H("plain"));
  EXPECT_EQ(c->appearanceKeys[1], 0u);
  // No body set: the "RankSets" entry, empty, gives rank index 0 (none here).
  Character* none = MakeCharacter(10);
  none->appearanceKeys[5] = 5;
  Character_ChooseParts(none, nullptr, nullptr);
  EXPECT_EQ(none->appearanceKeys[5], 0u);
}

namespace {
struct ChosenNumbers : GameEntitiesPlayerTeams {
  bool PlayerInfo_ChosenCharacter(uint32_t id, uint32_t* number) override {
    if (id != 61 || !known) return false;
    *number = chosen;
    return true;
  }
  bool known = true;
  uint32_t chosen = 0;
};
}  // namespace

// In an adversarial game the player's record picks the body set: up to the
// total a standard set, past it an extra one, beyond every set (or 0) the
// default body; without a record the entity id picks among all five.
TEST_F(CharacterAppearanceTest, APlayersChosenNumberPicksItsBodySet) {
  ChosenNumbers records;
  GameEntitiesPlayerTeams_Install(&records);
  GameType_SetSinglePlayer(false);
  GameType_ApplyFlags(4);
  Character* c = MakeCharacter(12);  // 12 mod (1 + 4) = 2
  c->stateFlags |= kCharStatePlayer;
  c->playerInfoId = 61;
  struct Row {
    bool known;
    uint32_t chosen;
    uint32_t skin;
  } rows[] = {{true, 2, H("vok2")}, {true, 5, H("extra")}, {true, 6, 0}, {true, 0, 0}, {false, 0, H("vok2")}};
  for (const Row& row : rows) {
    records.known = row.known;
    records.chosen = row.chosen;
    c->appearanceKeys[0] = 0;  // no head set: the body skin moves to the head
    c->appearanceKeys[1] = 77;
    Character_ChooseBodySet(c, nullptr);
    EXPECT_EQ(c->appearanceKeys[0], row.skin) << row.known << " " << row.chosen;
  }
  GameEntitiesPlaneProbes_Install(nullptr);
  GameEntitiesGhosts_Install(nullptr);
  GameEntitiesPlayerInfo_Install(nullptr);
  GameEntitiesPlayerTeams_Install(nullptr);
  GameEntitiesNetPlayers_Install(nullptr);
  GameEntitiesContacts_Install(nullptr);
  GameEntitiesDamage_Install(nullptr);
  GameEntitiesPhysObjects_Install(nullptr);
  GameEntitiesPickups_Install(nullptr);
  GameEntitiesTraps_Install(nullptr);
  GameEntitiesAreas_Install(nullptr);
  GameEntitiesSquads_Install(nullptr);
  GameType_Reset();
}

TEST_F(CharacterAppearanceTest, PlayerBodyVoiceIndexMustBeInRange) {
  Actor* a = Keep(new Actor(6300));
  a->flags |= kActorFlagPlayerBody;
  const AttribSet* vok2 = Blueprint_FindProperty(H("CharSounds"), H("CharSounds_Vok2"));
  ASSERT_NE(vok2, nullptr);
  EXPECT_EQ(ActorNet_VoiceEntry(a, 2), vok2);
  for (int32_t index : {0, -1, 5}) EXPECT_NE(ActorNet_VoiceEntry(a, index), vok2) << index;
  a->flags &= ~kActorFlagPlayerBody;  // soldiers keep their own entry
  EXPECT_NE(ActorNet_VoiceEntry(a, 2), vok2);
}

}  // namespace

namespace {
struct LobbyChoices : GameMultiplayerAnswers {
  bool Lobby_CharacterChoice(uint32_t playerId, int32_t* choice) override {
    if (playerId != 3) return false;
    *choice = 2;
    return true;
  }
};
}  // namespace

// The voice set's character index: the selected number in single player,
// the lobby player's choice in an adversarial game (-1 for a player the
// lobby does not know), 0 in co-operative games.
TEST_F(CharacterAppearanceTest, TheVoiceIndexComesFromTheSelectionOrTheLobby) {
  LobbyChoices lobby;
  GameMultiplayerAnswers_Install(&lobby);
  Actor* a = Keep(new Actor(6310));
  a->playerId = 3;
  Character_SetSelectedNumber(4);
  EXPECT_EQ(ActorNet_VoiceIndex(a), 4);
  Character_SetSelectedNumber(0);
  GameType_SetSinglePlayer(false);
  GameType_ApplyFlags(4);
  EXPECT_EQ(ActorNet_VoiceIndex(a), 2);
  a->playerId = 8;
  EXPECT_EQ(ActorNet_VoiceIndex(a), -1);
  GameType_ApplyFlags(2);
  EXPECT_EQ(ActorNet_VoiceIndex(a), 0);
  GameMultiplayerAnswers_Install(nullptr);
  GameType_Reset();
}

namespace {
// A model whose attachment set records the parts added by name.
struct PartsModel : ObjectModel {
  PartsModel() : ObjectModel(0) {}
  bool HasAttachmentSet() override { return hasSet; }
  bool AttachSetPartByName(const char* name) override {
    parts.push_back(name);
    return true;
  }
  bool hasSet = true;
  std::vector<std::string> parts;
};
class PartsBody : public Actor {
 public:
  explicit PartsBody(uint32_t guid) : EntityCore(kActorClassId, guid), Actor(guid) {}
  ObjectModel* GetModelInstance() override { return &model; }
  PartsModel model;
};
}  // namespace

// The head attachment and the appearance set's elements hang on the body's
// model by the names the attachment table gives: element i only on bodies
// whose GUID is divisible by i + 1; a model without an attachment set, or
// keys that find nothing, attach nothing.
TEST_F(CharacterAppearanceTest, AppearancePartsHangOnTheModelByName) {
  struct Row {
    uint32_t guid;
    std::vector<std::string> parts;
  };
  const Row rows[] = {{12, {"part_hat1", "part_helmet", "part_pouch", "part_radio"}},  // divisible by 6
                      {7, {"part_hat1", "part_helmet"}},                                // by neither 2 nor 3
                      {4, {"part_hat1", "part_helmet", "part_pouch"}}};
  for (const Row& row : rows) {
    PartsBody* a = Keep(new PartsBody(row.guid));
    ActorNet_AttachAppearance(a, H("hat1"), H("Gear"));
    EXPECT_EQ(a->model.parts, row.parts) << "body " << row.guid;
  }
  PartsBody* plain = Keep(new PartsBody(30));
  plain->model.hasSet = false;
  ActorNet_AttachAppearance(plain, H("hat1"), H("Gear"));
  EXPECT_TRUE(plain->model.parts.empty());
  PartsBody* unknown = Keep(new PartsBody(31));
  ActorNet_AttachAppearance(unknown, H("nothing"), H("NoSuchSet"));
  EXPECT_TRUE(unknown->model.parts.empty());
}
