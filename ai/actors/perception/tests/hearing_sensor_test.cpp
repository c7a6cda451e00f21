// The hearing sensor on a real brain's targeting object: which stimuli it
// hears and how they fill its records, how records age and are forgotten,
// the special sound's statistic and the two messages.
#include <cstring>

#include "ai/actors/brains/tests/ai_actor_brain_fixture.h"
#include "ai/actors/perception/ai_targeting.h"
#include "ai/actors/perception/hearing_sensor.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/text/name_hash.h"
#include "game/flow/services/ai_service.h"
#include "animation/services/vehicle_service.h"
#include "network/base/net_message.h"
#include "resources/tests/model_test_support.h"
#include "tools/blueprint_writer.h"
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
#include "animation/services/game_player_local.h"
#include "game/flow/services/game_multiplayer_answers.h"

namespace {

constexpr uint32_t kActorBlueprint = 0x6200u, kActorSet = 0x6201u;
constexpr uint32_t kHearingBlueprint = 0x6210u;
constexpr uint32_t kHeardFar = 0x10004u, kSpecialA = 0x10001u, kSpecialB = 0x10005u;

class HearingTestEntities : public BrainTestSquads {};

// The local player's manager: the body it controls is the local player's
// entity, whatever the player's own id.
class HearingLocalPlayer : public GamePlayerLocal {
 public:
  // The body starts out as kEntityGuidNone, so without the first test a sound with no source would
  // pass for the local player's own.
  bool IsLocalPlayerEntity(uint32_t id) override { return id != kEntityGuidNone && id == body; }
  uint32_t LocalPlayerEntityId() override { return 1000; }
  uint32_t body = kEntityGuidNone;
};

// Vehicle 830 is of the German team, 831 of the Allied one.
class Vehicles : public VehicleService {
 public:
  // Other ids, such as the soldiers', are answered with false and leave the team unwritten, so
  // their side has to come from the Character instead.
  bool Vehicle_Team(uint32_t id, uint32_t* team) override {
    if (id != 830 && id != 831) return false;
    *team = id == 830 ? kFactionGerman : kFactionAllied;
    return true;
  }
};

class HearingTestStats : public BrainTestDifficulty {
 public:
  // Sums the amounts for stat 59 and drops the others, so a test reads the special sound's count
  // without noise from unrelated statistics.
  void Stats_Add(uint32_t stat, int32_t amount) override {
    if (stat == 59) special += amount;
  }
  int32_t special = 0;
};

class HearingSensorTest : public AIActorBrainFixture {
 protected:
  void SetUp() override {
    AIActorBrainFixture::SetUp();
    GameEntitiesPlayerInfo_Install(&entities);
    GameEntitiesPlayerTeams_Install(&entities);
    GameEntitiesAreas_Install(&entities);
    GameEntitiesSquads_Install(&entities);
    GameEntitiesAiMarkup_Install(&entities);
    GameMultiplayerAnswers_Install(&stats);
    GamePlayerLocal_Install(&local);
    // The actor's blueprint names its passive hearing block.
    BlueprintWriterBlueprint actor;
    actor.key = kActorBlueprint;
    BlueprintWriterProperty& set = actor.properties.emplace_back();
    set.key = set.set.key = kActorSet;
    // The settings are reached in steps: the soldier's blueprint key and entry lead to this set,
    // its passive hearing entry holds the hash of a block, and that block is a property of the
    // second blueprint. A key changed in one place breaks the chain.
    set.set.entries.push_back(
        AttribWriterEntry::Make(NameHash_Compute("AI.Hearing.Passive"), AttribWriterValue::Hash(kHearingBlueprint)));
    BlueprintWriterBlueprint heard;
    heard.key = 3112;  // settings blocks are blueprints of the AI's class
    BlueprintWriterProperty& block = heard.properties.emplace_back();
    block.key = block.set.key = kHearingBlueprint;
    const struct {
      const char* key;
      float value;
    } ranges[] = {{"Range.Footstep", 20}, {"Range.GunFire", 100}, {"Range.Ricochet", 50}, {"Range.Explosion", 100},
                  {"Age.Maximum", 30}};
    for (const auto& r : ranges)
      block.set.entries.push_back(AttribWriterEntry::Make(NameHash_Compute(r.key), AttribWriterValue::Float(r.value)));
    // This entry's key is given directly as a hash, unlike the ranges above, which are hashed from
    // their names.
    block.set.entries.push_back(AttribWriterEntry::Make(0xf8b6a098u, AttribWriterValue::Float(60)));
    ChunkBuilder chunk;
    BlueprintWriter_WriteChunk(chunk, 3, false, {actor, heard});
    // The chunk is loaded before the soldier gets his blueprint keys and before CreateTargeting,
    // so the settings can be found from the moment the sensor exists.
    ASSERT_TRUE(LoadBuilt(chunk, [](const ChunkHeader& h, ChunkReader* r) { return Blueprint_HandleChunk(h, r); }));
    self = Soldier(800);
    self->faction = kFactionGerman;
    self->blueprintKey = kActorBlueprint;
    self->blueprintEntry = kActorSet;
    foe = Soldier(810);
    foe->faction = kFactionAllied;
    foe->SetWorldPosition(Vec3{5, 0, 0});
    brain = BrainOf(self);
    brain->CreateTargeting();
    ASSERT_NE(brain->targeting, nullptr);
    // The targeting object holds the sensor through a more general type. The cast checks nothing
    // at run time and relies on CreateTargeting having made an AIHearingSensor.
    hearing = static_cast<AIHearingSensor*>(brain->targeting->hearing);
  }
  void TearDown() override {
    GamePlayerLocal_Install(nullptr);
    // The stimulus list lives outside the fixture, so a sound left in it would be heard by the
    // next test's soldier.
    AIStimuli_List()->Clear();
    GameEntitySeams_Reset();
    AIActorBrainFixture::TearDown();
  }
  static void Post(uint32_t source, Vec3 at, uint32_t kind, uint32_t sequence = 0) {
    AIStimulus s{};
    s.sourceId = s.givenId = source;
    s.sourceClass = 32769;
    s.position = at;
    s.kind = kind;
    s.lifetime = 1.0f;
    s.sequence = sequence;
    // A failed ASSERT returns from Post alone and the calling test goes on, so the counts checked
    // there would fail as well.
    ASSERT_TRUE(AIStimuli_List()->Push(s));
  }
  uint32_t Heard() {
    // One pass, then the list is emptied, so a second call hears just what was posted in between.
    // The count returned covers the sensor's whole list, including records kept from earlier
    // passes.
    brain->UpdateTargeting();
    AIStimuli_List()->Clear();
    return hearing->count;
  }
  bool Message(uint16_t type, uint32_t sense, uint32_t kind, uint32_t id, uint32_t length = 16) {
    // The message points at this local array without a copy, which works because the brain handles
    // it before the function returns. The full payload is 16 bytes; a smaller length imitates a
    // cut message while the words stay intact.
    uint32_t words[4] = {sense, kind, id, 0};
    NetMessage m{};
    m.type = type;
    m.sender = kNetMachineLocal;
    m.payload = reinterpret_cast<uint8_t*>(words);
    m.payloadLength = length;
    return brain->HandleMessage(&m);  // the brain hands it to its sensors
  }

  HearingTestEntities entities;
  HearingTestStats stats;
  HearingLocalPlayer local;
  Character* self = nullptr;
  Character* foe = nullptr;
  AIActorBrain* brain = nullptr;
  AIHearingSensor* hearing = nullptr;
};

TEST_F(HearingSensorTest, StimuliMakeRecordsByKind) {
  Post(foe->guid, Vec3{5, 3, 0}, 1);     // footstep
  Post(811, Vec3{6, 3, 0}, 2);           // gunfire of two sources
  Post(812, Vec3{7, 3, 0}, 2);
  Post(813, Vec3{8, 0, 0}, 3);           // two ricochets: one record
  Post(814, Vec3{9, 0, 0}, 0x10003u);
  Post(815, Vec3{9000, 0, 0}, kHeardFar);  // at any distance
  Post(816, Vec3{1, 0, 0}, 5);           // an unknown kind: never
  Post(817, Vec3{25, 0, 0}, 1);          // a footstep beyond 20
  // Eight sounds give five records: the footstep, two gunshots, one for both ricochets and the far
  // one. Kind 5 is unknown, and the footstep at 25 lies beyond its range of 20.
  ASSERT_EQ(Heard(), 5u);
  AIKnownTarget* step = hearing->AIKnownTargetList::Find(foe->guid, 1);
  ASSERT_NE(step, nullptr);
  // A footstep's known position is lowered by 1.7 from where the sound was posted, here from 3 to
  // 1.3, while sourcePos keeps the posted height. Gunfire, checked below, is not lowered.
  EXPECT_FLOAT_EQ(step->knownPos.y, 3.0f - 1.7f);
  EXPECT_EQ(step->sourcePos.y, 3.0f);
  EXPECT_EQ(step->sense, kAISenseHearing);
  EXPECT_EQ(step->state, uint32_t(kAIKnownPerceived));
  AIKnownTarget* shot = hearing->AIKnownTargetList::Find(811, 2);
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(shot->knownPos.y, 3.0f);
  EXPECT_NE(hearing->AIKnownTargetList::Find(812, 2), nullptr);
  EXPECT_NE(hearing->AIKnownTargetList::Find(815, kHeardFar), nullptr);
  EXPECT_EQ(hearing->AIKnownTargetList::Find(816, 0), nullptr);
  EXPECT_EQ(hearing->AIKnownTargetList::Find(817, 0), nullptr);
  // Gunfire is the best record; the ricochet answers only with nothing else.
  AIKnownTarget* best = hearing->BestTarget();
  ASSERT_NE(best, nullptr);
  // The ricochet record still exists, as the next check shows, so it was passed over in the choice
  // and not lost.
  EXPECT_NE(best->kind, 3u);
  EXPECT_NE(AIHearingSensor_YoungestRicochet(hearing), nullptr);
}

TEST_F(HearingSensorTest, OwnAndSameTeamSoundsAreIgnoredButTheSecondSpecialSound) {
  Character* friendly = Soldier(820);
  friendly->faction = kFactionGerman;
  // Of five sounds two remain: the soldier's own kSpecialB and the shot of the Allied vehicle 831.
  // His own gunfire, the friendly soldier's and that of the German vehicle 830 are dropped.
  Post(self->guid, Vec3{1, 0, 0}, 2);
  Post(friendly->guid, Vec3{2, 0, 0}, 2);
  Post(self->guid, Vec3{3, 0, 0}, kSpecialB);
  // Vehicles count by their team.
  Vehicles vehicles;
  VehicleService_Install(&vehicles);
  Post(830, Vec3{4, 0, 0}, 2);
  Post(831, Vec3{5, 0, 0}, 2);
  // The count is kept and the service uninstalled before the first ASSERT. A failing ASSERT leaves
  // the test at once, and the service would then still point at the local Vehicles object.
  const uint32_t heard = Heard();
  VehicleService_Install(nullptr);
  ASSERT_EQ(heard, 2u);
  EXPECT_NE(hearing->AIKnownTargetList::Find(self->guid, kSpecialB), nullptr);
  EXPECT_NE(hearing->AIKnownTargetList::Find(831, 2), nullptr);
}

TEST_F(HearingSensorTest, ANewExplosionIsCalledOutOnce) {
  // The value 48 lies outside the callout codes 0 to 28, so a change shows that a callout was
  // made, and an unchanged 48 that none was.
  self->lastDialogueLine = 48;
  Post(foe->guid, Vec3{5, 0, 0}, 4);
  ASSERT_EQ(Heard(), 1u);
  EXPECT_EQ(self->lastDialogueLine, 27u);  // also without a voice set
  self->lastDialogueLine = 48;
  // A second explosion of the same source refreshes the existing record. Its serial equals
  // lastCalloutSerial and calloutRetry is 0, so CalloutTakeSerial refuses and the marker stays.
  Post(foe->guid, Vec3{5, 0, 0}, 4);
  Heard();
  EXPECT_EQ(self->lastDialogueLine, 48u);
}

TEST_F(HearingSensorTest, RecordsAgeAndAreForgottenWhereTheSquadLetsThem) {
  // The order of the rounds matters: the squad's record is forgotten first, and the round without
  // a squad leaves one record behind for the dead source check after the loop.
  for (uint32_t squadId : {70u, kEntityGuidNone}) {
    self->squadId = squadId;
    self->faction = squadId == 70 ? kFactionGerman : 0x1234u;
    // Starts the round from an empty list, so the sound posted next makes a new record with a
    // fresh age.
    hearing->Clear();
    Post(foe->guid, Vec3{5, 0, 0}, 2);
    ASSERT_EQ(Heard(), 1u);
    AIKnownTarget* t = hearing->head->record;
    t->age = 30.2f;  // the next pass (0.3 s) takes it to 30.5
    brain->UpdateTargeting();
    // Both records reach 30.5, past the Age.Maximum of 30 from SetUp. With squad 70 the record
    // goes; without a squad it stays and is merely remembered.
    EXPECT_EQ(hearing->count, squadId == 70 ? 0u : 1u) << "squad " << squadId;
    // In the first round the list is empty and head leads to no record, so the state can be read
    // only after this test. The pointer t is not used again either, since its record may be gone.
    if (hearing->count) {
      EXPECT_EQ(hearing->head->record->state, uint32_t(kAIKnownRemembered));
    }
  }
  // A dead source is dropped.
  foe->health = 0.0f;
  // This record has just outlived the age limit, so its removal now is due to the source's health.
  brain->UpdateTargeting();
  EXPECT_EQ(hearing->count, 0u);
}

TEST_F(HearingSensorTest, TheLocalPlayersSpecialSoundCountsOnTheFirstHearingOnly) {
  // The foe's body stands in for the one the local player controls. The player's own id, 1000,
  // differs from it, so the statistic has to go by IsLocalPlayerEntity.
  local.body = foe->guid;
  Post(foe->guid, Vec3{5, 0, 0}, kSpecialA);
  // Heard is avoided on purpose, because it would clear the stimulus after the first pass and the
  // second would have nothing to refresh.
  brain->UpdateTargeting();
  brain->UpdateTargeting();  // still posted: a refresh
  EXPECT_EQ(stats.special, 1);
  EXPECT_EQ(hearing->count, 1u);
}

TEST_F(HearingSensorTest, MessagesMakeAwareAndForget) {
  EXPECT_FALSE(Message(kAIMessageMakeAware, 1, 2, foe->guid, 15));  // short: dropped whole
  Message(kAIMessageMakeAware, 0, 2, foe->guid);  // the sight's: none of the hearing's
  EXPECT_EQ(hearing->count, 0u);
  // The message carries an id but no place, so the position is taken from the foe at (5, 0, 0).
  // Kind 1 is a footstep, so the known height becomes 0 - 1.7. The record begins as remembered,
  // since nothing was actually heard.
  EXPECT_TRUE(Message(kAIMessageMakeAware, 1, 1, foe->guid));
  ASSERT_EQ(hearing->count, 1u);
  AIKnownTarget* t = hearing->head->record;
  EXPECT_EQ(t->state, uint32_t(kAIKnownRemembered));
  EXPECT_FLOAT_EQ(t->knownPos.y, -1.7f);
  EXPECT_EQ(t->sourcePos.x, 5.0f);
  EXPECT_TRUE(Message(kAIMessageMakeAware, 1, 2, kEntityGuidNone));  // nothing there: handled, no record
  EXPECT_EQ(hearing->count, 1u);
  uint32_t words[4] = {1, 2, foe->guid, 0};
  // Built by hand because the Message helper marks the local machine as sender. It goes directly
  // to the sensor, so the refusal seen is the sensor's own.
  NetMessage remote{};
  remote.type = kAIMessageForget;
  remote.sender = 3;  // another machine: the AI runs here
  remote.payload = reinterpret_cast<uint8_t*>(words);
  remote.payloadLength = 16;
  EXPECT_FALSE(hearing->HandleMessage(&remote));
  // Kind 0 in a forget message is not compared literally: it removes the record that was made with
  // kind 1.
  EXPECT_TRUE(Message(kAIMessageForget, 1, 0, foe->guid));
  EXPECT_EQ(hearing->count, 0u);
}

// The whole road: a started soldier's sense timer hears a posted footstep
// and makes its source the brain's current target.
TEST_F(HearingSensorTest, AStartedSoldierHearsAFootstepAndTargetsItsSource) {
  // The soldier gets a behaviour tree and is then started and enabled like one in play. This test
  // makes no UpdateTargeting call of its own, so the target can come only from the brain's timer
  // running inside Frame.
  Tree(0x7101u, kBrainTestMarkTask);
  brain->defaultTreeId = 0x7101u;
  brain->Init();
  Enable(brain);
  EXPECT_EQ(AiService_Get()->AIActorBrain_GetTargetId(brain), kEntityGuidNone);
  AIStimulus_Post(foe->guid, Vec3{5, 0, 0}, 1, 10.0f);
  for (int i = 0; i < 5; ++i) Frame();  // the sense timer runs every 0.3 s
  EXPECT_EQ(AiService_Get()->AIActorBrain_GetTargetId(brain), foe->guid);
  AIKnownTarget* t = brain->targeting->GetCurrentTarget();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->sense, kAISenseHearing);
  EXPECT_FLOAT_EQ(t->knownPos.y, -1.7f);
}

}  // namespace
