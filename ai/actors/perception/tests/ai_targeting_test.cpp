// The actor's targeting object on real Characters and brains: the target
// filter, the choice of the current target (scripted, ordered, best), what
// it forgets, and its checkpoint inside the brain's record.
#include "ai/actors/brains/tests/ai_actor_brain_fixture.h"
#include "ai/actors/perception/ai_targeting.h"
#include "ai/actors/perception/touch_sensor.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "game/flow/services/ai_service.h"
#include "game/characters/character/character.h"
#include "network/base/net_message.h"
#include "animation/services/game_entities_plane_probes.h"
#include "game/cameras/services/game_entities_x_ray.h"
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
#include "game/player/services/game_entities_airlocks.h"
#include "game/player/services/game_entities_triggers.h"
#include "game/cameras/services/game_entities_viewpoints.h"
#include "game/characters/services/game_entities_squads.h"
#include "ai/actors/tasks/services/game_entities_ai_markup.h"
#include "ai/actors/tasks/services/game_entities_sniper_points.h"
#include "tools/testsupport/game_entity_seams.h"

namespace {

// Squads as the fixture's, with a session's player count and roles.
class TargetingTestEntities : public BrainTestSquads {
 public:
  uint32_t PlayerInfo_Count() override { return players; }
  // Maps the player's body to the separate id of his player info, 700 in this fixture. The filter
  // case with reference 700 matches character 620 through this answer. On a miss both outputs stay
  // unwritten, so a caller must look at the result first.
  bool PlayerInfo_FindByEntityOrBody(uint32_t guid, uint32_t* entityId, uint32_t* bodyId) override {
    if (guid != playerCharacter) return false;
    *entityId = playerInfo;
    *bodyId = guid;
    return true;
  }
  bool PlayerInfo_RoleOfCharacter(uint32_t id, uint32_t* role) override {
    if (id != playerCharacter) return false;
    *role = playerRole;
    return true;
  }
  uint32_t players = 1;
  uint32_t playerCharacter = kEntityGuidNone;
  uint32_t playerInfo = kEntityGuidNone;
  uint32_t playerRole = 0;
};

class TargetingTest : public AIActorBrainFixture {
 protected:
  // The base set-up comes first, then the seams, and the brain last, so the targeting object is
  // created with the test's entities already answering.
  void SetUp() override {
    AIActorBrainFixture::SetUp();
    GameEntitiesPlayerInfo_Install(&entities);
    GameEntitiesPlayerTeams_Install(&entities);
    GameEntitiesAreas_Install(&entities);
    GameEntitiesSquads_Install(&entities);
    GameEntitiesAiMarkup_Install(&entities);
    self = Soldier(600);
    self->faction = kFactionGerman;
    Place(self, Vec3{0, 0, 0});
    foe = Soldier(610);
    foe->faction = kFactionAllied;
    // About 1.41 from the soldier at the origin, near enough for the order test to let this foe
    // replace an ordered target. The player at (40, 0, 40) is about 56.6 away.
    Place(foe, Vec3{1, 0, 1});
    player = Soldier(620);
    player->faction = kFactionAllied;
    player->stateFlags |= kCharStatePlayer;
    Place(player, Vec3{40, 0, 40});
    entities.playerCharacter = player->guid;
    entities.playerInfo = 700;
    brain = BrainOf(self);
    brain->CreateTargeting();
    ASSERT_NE(brain->targeting, nullptr);
    t = brain->targeting;
  }
  void TearDown() override {
    // The seams were given the address of a member of this fixture, which dies with it, so they
    // are reset before the base tears down the rest.
    GameEntitySeams_Reset();
    AIActorBrainFixture::TearDown();
  }
  template <typename T>
  static std::vector<uint8_t> Saved(T* object) {
    MemReadStream* w = MemReadStream_Create(256, true);
    object->Save(w);
    // After Save the position equals the number of bytes written. They are copied out here because
    // deleting the stream ends its hold on the buffer.
    std::vector<uint8_t> bytes(w->data, w->data + w->position);
    delete w;
    return bytes;
  }
  template <typename T>
  static bool Loaded(T* object, const std::vector<uint8_t>& bytes, size_t n) {
    MemReadStream r(bytes.data(), uint32_t(n));
    // The body length handed over is n, not the vector's full size, so a smaller n presents the
    // loader with a checkpoint cut off at that byte.
    ChunkReader_EnterBody(&r, uint32_t(n));
    return object->Load(&r);
  }
  // A touch record of the character where it stands, of a kind.
  AIKnownTarget* Touched(Character* c, uint32_t kind) {
    // The report carries the position the character has now. A character moved later must be
    // reported again, as the order test does, before the sensor's record can show the new place.
    t->touch->Report(c->guid, 32769, 0, c->GetWorldPosition(), Vec3{1, 0, 0}, kind, 1.0f);
    return t->touch->FindByEntity(c->guid);
  }

  TargetingTestEntities entities;
  Character* self = nullptr;
  Character* foe = nullptr;
  Character* player = nullptr;
  AIActorBrain* brain = nullptr;
  AIActorTargeting* t = nullptr;
};

TEST_F(TargetingTest, FilterAnswersByPolarityAndMode) {
  entities.joins.push_back({BrainTestSquads::Squad(2), foe->guid});  // squad 70 holds the foe
  struct Case {
    uint32_t polarity, mode, value, reference;
    uint32_t entity;
    bool matches, excludes;
  };
  // The ids that SetUp gives to the foe, the player and the soldier himself, spelled out so that a
  // row can also use them as a reference.
  const uint32_t f = 610, p = 620, s = 600;
  const Case cases[] = {
      {kAIFilterOff, 0, kFactionAllied, kEntityGuidNone, f, false, false},    // off: nothing either way
      {kAIFilterPrefer, 0, kFactionAllied, kEntityGuidNone, f, true, false},  // team hash
      {kAIFilterPrefer, 0, kFactionAllied, kEntityGuidNone, s, false, false},
      {kAIFilterExclude, 0, kFactionAllied, kEntityGuidNone, f, false, true},
      {kAIFilterPrefer, 0, kFactionAllied, kEntityGuidNone, kEntityGuidNone, false, false},  // never 999
      {kAIFilterPrefer, 1, 0, 70, f, true, false},                   // a squad's member
      {kAIFilterPrefer, 1, 0, 70, s, false, false},
      {kAIFilterPrefer, 1, 0, 610, f, true, false},  // the reference itself
      {kAIFilterPrefer, 1, 0, 700, p, true, false},  // a player info's character
      {kAIFilterPrefer, 4, 0, kEntityGuidNone, f, true, false},  // not player-controlled
      {kAIFilterPrefer, 4, 0, kEntityGuidNone, p, false, false},
      {kAIFilterPrefer, 5, 0, kEntityGuidNone, p, true, false},  // role 0
      {kAIFilterPrefer, 6, 0, kEntityGuidNone, p, false, false},
      {kAIFilterExclude, 7, 0, kEntityGuidNone, f, false, false},  // an unknown mode: never
  };
  // SetFilter replaces the four settings for each row, so no row leans on the one before. Both
  // questions are asked every time: a matching exclude filter must answer true to Excludes and
  // still false to Matches, and a prefer filter the other way round.
  for (const Case& c : cases) {
    t->SetFilter(c.polarity, c.mode, c.value, c.reference);
    SCOPED_TRACE(testing::Message() << "polarity " << c.polarity << " mode " << c.mode << " entity " << c.entity);
    EXPECT_EQ(AITargetFilter_Matches(t, c.entity), c.matches);
    EXPECT_EQ(AITargetFilter_Excludes(t, c.entity), c.excludes);
  }
}

TEST_F(TargetingTest, FilterMessageSetsTheFilterAndShortOnesAreDropped) {
  // The payload is four 32-bit words in the order polarity, mode, value, reference, 16 bytes
  // together.
  uint32_t words[4] = {kAIFilterExclude, 0, kFactionAllied, kEntityGuidNone};
  NetMessage m{};
  m.type = kAIMessageTargetFilter;
  m.sender = kNetMachineLocal;
  m.payload = reinterpret_cast<uint8_t*>(words);
  // Twelve bytes hold the first three words but not the reference. The message must be refused as
  // a whole, which the unchanged polarity shows; a partial read would have left it at exclude.
  m.payloadLength = 12;
  EXPECT_FALSE(t->HandleMessage(&m));
  EXPECT_EQ(t->polarity, uint32_t(kAIFilterOff));
  m.payloadLength = 16;
  EXPECT_TRUE(t->HandleMessage(&m));
  EXPECT_EQ(t->polarity, uint32_t(kAIFilterExclude));
  EXPECT_EQ(t->value, kFactionAllied);
}

TEST_F(TargetingTest, ScriptedTargetOverridesTheSensorsUntilRemoved) {
  Touched(foe, 1);
  brain->UpdateTargeting();
  ASSERT_NE(t->GetCurrentTarget(), nullptr);
  EXPECT_EQ(t->GetCurrentTarget()->entityId, foe->guid);
  EXPECT_EQ(AiService_Get()->AIActorBrain_GetTargetId(brain), foe->guid);

  // No sensor has reported the player in this test, so the perceived state, position and distance
  // checked below come from the scripted reference alone.
  brain->scriptedTarget = AIActorBrain::EntityRef{player->guid, 32769, 0};
  brain->UpdateTargeting();
  ASSERT_NE(t->scriptedRecord, nullptr);
  EXPECT_EQ(t->GetCurrentTarget(), t->scriptedRecord);
  EXPECT_EQ(t->scriptedRecord->entityId, player->guid);
  EXPECT_EQ(t->scriptedRecord->state, uint32_t(kAIKnownPerceived));
  EXPECT_EQ(t->scriptedRecord->sourcePos.x, 40.0f);
  // The offset (40, 0, 40) has length sqrt(3200), about 56.57; the loose bound avoids tying the
  // test to rounding.
  EXPECT_GT(t->scriptedRecord->distance, 50.0f);

  // Removing the script must also drop its record. The foe's touch record has been there
  // throughout, so the next pass can fall back on it without a new report.
  brain->scriptedTarget = AIActorBrain::EntityRef{kEntityGuidNone, 0, 0};
  brain->UpdateTargeting();
  EXPECT_EQ(t->scriptedRecord, nullptr);
  ASSERT_NE(t->GetCurrentTarget(), nullptr);
  EXPECT_EQ(t->GetCurrentTarget()->entityId, foe->guid);
}

TEST_F(TargetingTest, OrderTargetKeptAloneButYieldsToANearbyFoeWithTwoPlayers) {
  Touched(player, 0);
  Touched(foe, 1);  // a kind over 0: the touch sensor's best, beside the soldier
  brain->orderMode.value = 0;
  brain->orderTargetId = player->guid;
  for (uint32_t players : {1u, 2u}) {
    // The player count is the one thing that changes between the rounds: with one player the order
    // holds, with two the nearby foe wins. It stays at 2 for the steps after the loop.
    entities.players = players;
    brain->UpdateTargeting();
    ASSERT_NE(t->GetCurrentTarget(), nullptr);
    EXPECT_EQ(t->GetCurrentTarget()->entityId, players == 1 ? player->guid : foe->guid) << players << " players";
  }
  // A foe far off does not take an ordered player's place.
  foe->SetWorldPosition(Vec3{10, 0, 10});
  // The foe now stands about 14.1 away instead of 1.41. Reporting him again brings the touch
  // record up to date, so the distance is what sends the choice back to the ordered player.
  Touched(foe, 1);
  brain->UpdateTargeting();
  EXPECT_EQ(t->GetCurrentTarget()->entityId, player->guid);
  // Mode 3 gives no order.
  brain->orderMode.value = 3;
  // orderTargetId still names the player here, so the switch to the foe comes from the mode alone.
  brain->UpdateTargeting();
  EXPECT_EQ(t->GetCurrentTarget()->entityId, foe->guid);
}

TEST_F(TargetingTest, ForgetAllButTargetKeepsTheTargetsSense) {
  Touched(foe, 1);
  Touched(player, 0);
  // The record is built by hand and put straight into the hearing list, skipping the stimuli. It
  // needs its own serial because the lookup further down finds it by that number across the
  // sensors.
  AIKnownTarget* heard = AIKnowledgePool_Alloc();
  heard->serial = AIKnownTarget_NextSerial();
  heard->entityId = player->guid;
  heard->sense = kAISenseHearing;
  heard->kind = 2;
  ASSERT_TRUE(t->hearing->Append(heard));
  brain->UpdateTargeting();
  // The outcome depends on this: with a touch target the hearing list is the one to be emptied,
  // whereas a heard target would make hearing the sense to keep.
  ASSERT_EQ(t->GetCurrentTarget()->sense, kAISenseTouch);
  EXPECT_EQ(AIKnowledge_FindBySerial(t, heard->serial), heard);
  brain->justAlerted = 1;  // nothing while just alerted
  AIActorTargeting_ForgetAllButTarget(t);
  EXPECT_EQ(t->hearing->count, 1u);
  brain->justAlerted = 0;
  AIActorTargeting_ForgetAllButTarget(t);
  EXPECT_EQ(t->hearing->count, 0u);
  EXPECT_EQ(t->touch->records.elementCount, 2);  // touch keeps all its records
}

// The brain's record round trip carries the targeting record.
TEST_F(TargetingTest, CheckpointCarriesTheTargetAndTheFilter) {
  Touched(foe, 1);
  t->SetFilter(kAIFilterPrefer, 0, kFactionAllied, kEntityGuidNone);
  brain->UpdateTargeting();
  const std::vector<uint8_t> saved = Saved(brain);
  // A second brain on the same soldier starts with empty sensors and no filter, so what it holds
  // after the load can come only from the saved bytes. Its targeting object has to exist before
  // the load, as the brain's record is read into it.
  AIActorBrain* other = BrainOf(self);
  other->CreateTargeting();
  ASSERT_TRUE(Loaded(other, saved, saved.size()));
  AIActorTargeting* o = other->targeting;
  ASSERT_NE(o->GetCurrentTarget(), nullptr);
  EXPECT_EQ(o->GetCurrentTarget()->entityId, foe->guid);
  // Comparing pointers, not ids, proves that the restored target is the touch sensor's own record
  // and not a second copy that would age apart from it.
  EXPECT_EQ(o->touch->FindByEntity(foe->guid), o->GetCurrentTarget());
  EXPECT_EQ(o->polarity, uint32_t(kAIFilterPrefer));
  EXPECT_EQ(o->value, kFactionAllied);
}

TEST_F(TargetingTest, CheckpointWhileJustAlertedCarriesTheHearingSensorInstead) {
  AIKnownTarget* heard = AIKnowledgePool_Alloc();
  heard->serial = AIKnownTarget_NextSerial();
  heard->entityId = foe->guid;
  heard->sense = kAISenseHearing;
  heard->kind = 2;
  ASSERT_TRUE(t->hearing->Append(heard));
  // The target is set directly, with no targeting pass, so the state being saved is exactly the
  // one written here.
  t->currentTarget = heard;
  brain->justAlerted = 1;
  const std::vector<uint8_t> saved = Saved(t);
  // version, hasTarget 1, scripted 0, hasHearing 1, the hearing stream,
  // recordFollows 0, the filter: no separate record.
  const std::vector<uint8_t> hearingOnly = Saved(t->hearing);
  // The fixed part is 4 bytes of version, four one-byte flags and 16 bytes of filter, 24 in sum; a
  // hearing stream of 100 bytes would make 124. A target record written as well would break the
  // equality.
  EXPECT_EQ(saved.size(), 4 + 1 + 1 + 1 + hearingOnly.size() + 1 + 16);
  // It shares the brain, whose justAlerted is still 1 during the load. The sensors must be created
  // first, since the hearing stream is read into one of them.
  AIActorTargeting o(brain);
  o.CreateSensors();
  ASSERT_TRUE(Loaded(&o, saved, saved.size()));
  ASSERT_EQ(o.hearing->count, 1u);
  EXPECT_EQ(o.hearing->head->record->entityId, foe->guid);
  // The saved flag said there was a target, but no record followed it, so the heard record returns
  // in its list while the current target stays empty until a later choice.
  EXPECT_EQ(o.GetCurrentTarget(), nullptr);
}

TEST_F(TargetingTest, ShortCheckpointsFailWithoutLeaks) {
  // A scripted target puts a record into the stream that belongs to no sensor, so the cuts below
  // also fall inside that part.
  brain->scriptedTarget = AIActorBrain::EntityRef{player->guid, 32769, 0};
  brain->UpdateTargeting();
  const std::vector<uint8_t> saved = Saved(t);
  for (size_t n = 0; n < saved.size(); ++n) {
    // A fresh object for each length keeps one failed load from affecting the next, and its
    // destructor runs at the end of the round on whatever had been read up to the cut.
    AIActorTargeting o(brain);
    o.CreateSensors();
    EXPECT_FALSE(Loaded(&o, saved, n)) << n << " bytes";
  }
  // The full length must load, which shows that the failures above came from the missing bytes and
  // not from the data itself.
  AIActorTargeting o(brain);
  o.CreateSensors();
  ASSERT_TRUE(Loaded(&o, saved, saved.size()));
  ASSERT_NE(o.scriptedRecord, nullptr);
  EXPECT_EQ(o.GetCurrentTarget(), o.scriptedRecord);
  EXPECT_EQ(o.scriptedRecord->entityId, player->guid);
}

}  // namespace
