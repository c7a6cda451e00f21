// The flag bases' markers: an effect at each base of a flag game whose flag
// is away, the own team's look or the others', and their removal per team,
// at the end of the match and when the level is left.
#include <cmath>
#include <vector>

#include "entity/objects/pickups/pickup_object.h"
#include "game/entities/objects/pickup.h"
#include "game/flow/levels/game_type.h"
#include "game/multiplayer/messages/spawn_choice.h"
#include "game/multiplayer/messages/tests/mp_messages_test_support.h"
#include "game/multiplayer/rules/mp_rules.h"
#include "game/multiplayer/rules/mp_teams.h"
#include "game/multiplayer/rules/multiplayer_service.h"
#include "resources/blueprint.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_answers.h"
#include "resources/tests/model_test_support.h"
#include "tools/blueprint_writer.h"
#include "tools/game_pickup_writer.h"

namespace {

// Checks the flag base markers by installing a recording effects service and comparing what it was
// asked to start and remove with what MpTeams_BaseEffect reports. The fixture loads a flag
// definition holding both looks, sets a base for each of two teams and puts the local member on
// team 1, so base 1 takes the own look and base 0 the other. Tests change the game type, bases or
// flag body, then call MpTeams_UpdateBaseEffects or the service and read the records. Bases and
// running markers live outside the fixture, so TearDown has to clear them between cases.
constexpr uint32_t kOwnLook = 0xF2, kOtherLook = 0xE2;

class MarkerEffects final : public RenderEffectsAnswers {
 public:
  struct Started {
    Vec3 at;
    uint32_t templateId;
  };
  // Answering false stands for a full effects system; the "no room for effects" case then expects
  // no marker at either base.
  bool CanStartEffect() override { return room; }
  uint32_t Spawn(const Vec3& position, const Matrix3&, uint32_t templateId, uint32_t kind, uint32_t owner) override {
    EXPECT_EQ(kind, 15u);
    EXPECT_EQ(owner, 999u);
    started.push_back({position, templateId});
    // Ids count up from 100, so a started marker can't be mistaken for 0, which the tests read as
    // no marker.
    return nextId++;
  }
  void QueueRemove(uint32_t* effectId) override {
    // The id is recorded before the caller's variable is zeroed; the other way round every removal
    // would be logged as 0.
    removed.push_back(*effectId);
    *effectId = 0;
  }
  bool room = true;
  uint32_t nextId = 100;
  std::vector<Started> started;
  std::vector<uint32_t> removed;
};

class FlagBaseMarkerTest : public MpMessagesTest {
 protected:
  void SetUp() override {
    MpMessagesTest::SetUp();
    // The records are cleared here because the table test calls SetUp again on the same object.
    // nextId runs on, so ids do not repeat between its cases.
    fx.started.clear();
    fx.removed.clear();
    fx.room = true;
    RenderEffectsAnswers_Install(&fx);
    using V = AttribWriterValue;
    GamePickupWriterDefinition flag{kMpFlagBlueprint, 6, 0, 0, 0, 1, false, 1, 1,
                                    {AttribWriterEntry::Make(kMpFlagBaseOwnEffect, V::Hash(kOwnLook)),
                                     AttribWriterEntry::Make(kMpFlagBaseOtherEffect, V::Hash(kOtherLook))}};
    ChunkBuilder chunk;
    BlueprintWriter_WriteChunk(chunk, 3, false, {GamePickupWriter_Definitions({flag})});
    ASSERT_TRUE(LoadBuilt(chunk, [](const ChunkHeader& h, ChunkReader* r) { return Blueprint_HandleChunk(h, r); }));
    // The two bases differ in the sign of x, which the table test uses to tell which team a
    // started effect belongs to.
    MpFlags_SetBase(0, Vec3{1, 2, 3});
    MpFlags_SetBase(1, Vec3{-4, 5, 6});
    lobby.teamCount = 2;
    lobby.ids = {1000, 1001};
    lobby.teams[1000] = 1;  // the local member
    lobby.teams[1001] = 0;
  }
  void TearDown() override {
    // Tests that made no body leave this null, which delete accepts. Resetting the pointer matters
    // because the table test runs TearDown several times on one fixture.
    delete flag;
    flag = nullptr;
    // Markers are stopped while the recording service is still installed; it is taken out further
    // down.
    MpTeams_StopBaseEffects();
    MpFlags_ClearBases();
    Blueprints_ReleaseAll();
    RenderEffectsAnswers_Install(nullptr);
    MpMessagesTest::TearDown();
  }
  // The team's flag body, at its base (unowned) or away.
  void Flag(uint32_t team, bool atHome) {
    // The test never hands the body to the code under test, so it must be in the registry to be
    // found. The old pointer is overwritten, so call this at most once between SetUp and TearDown.
    flag = new CorvanePickupObjectBody();
    ASSERT_TRUE(flag->inRegistry);
    flag->kind = kPickupKindFlag;
    flag->bodyPickupFlags = (team << kPickupBodyTeamShift) | (atHome ? kPickupBodyUnowned : 0u);
  }
  MarkerEffects fx;
  CorvanePickupObjectBody* flag = nullptr;
};

TEST_F(FlagBaseMarkerTest, EachBaseWhoseFlagIsAwayShowsTheOwnOrTheOtherLook) {
  struct Case {
    const char* what;
    int32_t type;
    int flagTeam;  // < 0: no flag body
    bool flagHome;
    bool localInLobby;
    bool secondBase;
    bool room;
    std::vector<uint32_t> looks;  // by team, 0: no marker
  } cases[] = {
      {"capture the flag, both flags away", 8, -1, false, true, true, true, {kOtherLook, kOwnLook}},
      {"one-flag type 12", 12, -1, false, true, true, true, {kOtherLook, kOwnLook}},
      {"team 0's flag at home", 8, 0, true, true, true, true, {0, kOwnLook}},
      {"team 0's flag carried", 8, 0, false, true, true, true, {kOtherLook, kOwnLook}},
      {"no flags in a plain team game", 4, -1, false, true, true, true, {0, 0}},
      {"no local team", 8, -1, false, false, true, true, {0, 0}},
      {"team 1 has no base", 8, -1, false, true, false, true, {kOtherLook, 0}},
      {"no room for effects", 8, -1, false, true, true, false, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetType(c.type);
    if (c.flagTeam >= 0) Flag(uint32_t(c.flagTeam), c.flagHome);
    // Member 1000 gives way to 2000, leaving the local player out of the lobby, so neither look
    // can be chosen.
    if (!c.localInLobby) lobby.ids = {2000, 1001};
    if (!c.secondBase) {
      // Clearing drops both bases, so team 0's is set again and only team 1 is left without one.
      MpFlags_ClearBases();
      MpFlags_SetBase(0, Vec3{1, 2, 3});
    }
    fx.room = c.room;
    MpTeams_UpdateBaseEffects();
    MpTeams_UpdateBaseEffects();  // a running marker is not started again
    std::vector<uint32_t> looks(2, 0);
    for (const MarkerEffects::Started& s : fx.started) {
      const uint32_t team = s.at.x > 0 ? 0 : 1;
      EXPECT_EQ(looks[team], 0u) << "team " << team << " started twice";
      looks[team] = s.templateId;
      const Vec3 base = team == 0 ? Vec3{1, 2, 3} : Vec3{-4, 5, 6};
      // The marker sits 0.05 below the base: team 0's base at y 2 gives 1.95, team 1's at y 5
      // gives 4.95.
      EXPECT_FLOAT_EQ(s.at.y, base.y - 0.05f);
      EXPECT_FLOAT_EQ(s.at.z, base.z);
      EXPECT_NE(MpTeams_BaseEffect(team), 0u);
    }
    EXPECT_EQ(looks, c.looks);
    // Each case gets a fresh fixture. Ending on SetUp leaves the framework's own final TearDown
    // something to undo.
    TearDown();
    SetUp();
  }
}

TEST_F(FlagBaseMarkerTest, PickupsShowAndRemoveMarkersPerTeamAndLeavingStopsThemAll) {
  SetType(8);
  MultiplayerService mp;
  mp.FlagBase_ShowMarker(0, 0x77);
  mp.FlagBase_ShowMarker(1, 0x78);
  mp.FlagBase_ShowMarker(1, 0x79);  // one marker per team
  mp.FlagBase_ShowMarker(2, 0x7A);  // a team without a base
  mp.FlagBase_ShowMarker(3, 0);
  // Of the five calls only the first for team 0 and the first for team 1 start an effect.
  ASSERT_EQ(fx.started.size(), 2u);
  const uint32_t zero = MpTeams_BaseEffect(0), one = MpTeams_BaseEffect(1);
  mp.FlagBase_RemoveMarker(1);
  EXPECT_EQ(fx.removed, std::vector<uint32_t>{one});
  EXPECT_EQ(MpTeams_BaseEffect(0), zero);
  EXPECT_EQ(MpTeams_BaseEffect(1), 0u);
  mp.FlagBase_RemoveMarker(1);  // nothing left to remove
  EXPECT_EQ(fx.removed.size(), 1u);
  mp.FlagBase_ShowMarker(1, 0x78);
  mp.FlagBase_RemoveAllMarkers();
  // One removal from before plus both running markers makes three.
  EXPECT_EQ(fx.removed.size(), 3u);
  EXPECT_EQ(MpTeams_BaseEffect(0) + MpTeams_BaseEffect(1), 0u);

  // Leaving the flag game types and the match's end stop them; leaving the
  // level also forgets the bases.
  MpTeams_UpdateBaseEffects();
  SetType(4);
  MpTeams_UpdateBaseEffects();
  EXPECT_EQ(MpTeams_BaseEffect(0) + MpTeams_BaseEffect(1), 0u);
  // The update under type 4 removes the two markers started under type 8: 3 + 2 = 5.
  EXPECT_EQ(fx.removed.size(), 5u);
  SetType(8);
  MpRules_State().MatchActive = true;
  MpTeams_UpdateBaseEffects();
  EXPECT_NE(MpTeams_BaseEffect(0), 0u);
  MpRules_EndMatch(false);
  EXPECT_EQ(MpTeams_BaseEffect(0) + MpTeams_BaseEffect(1), 0u);
  // Both markers were started again before the match ended, so the count goes from 5 to 7.
  EXPECT_EQ(fx.removed.size(), 7u);
  MpTeams_UpdateBaseEffects();
  mp.MP_EndOfLevel();
  EXPECT_EQ(MpTeams_BaseEffect(0) + MpTeams_BaseEffect(1), 0u);
  EXPECT_FALSE(MpFlags_GetBase(0, nullptr));
  const size_t started = fx.started.size();
  MpTeams_UpdateBaseEffects();
  // With the bases forgotten, another update has nowhere to put a marker.
  EXPECT_EQ(fx.started.size(), started);
}

}  // namespace

TEST_F(FlagBaseMarkerTest, ATakenFlagIsAwayAndItsMarkerGoesWhenAFlagStandsAtHomeAgain) {
  SetType(8);
  Flag(1, true);
  MpTeams_UpdateBaseEffects();
  ASSERT_EQ(MpTeams_BaseEffect(1), 0u);
  // Taken: hidden while it is carried, so its base is marked.
  flag->state |= kPickupStateTaken;
  // The body still carries kPickupBodyUnowned here, so the taken state alone must make the flag
  // count as away.
  MpTeams_UpdateBaseEffects();
  const uint32_t marker = MpTeams_BaseEffect(1);
  ASSERT_NE(marker, 0u);
  // The flag placed at its base again: the marker goes, once.
  flag->state &= ~kPickupStateTaken;
  MpTeams_UpdateBaseEffects();
  MpTeams_UpdateBaseEffects();
  EXPECT_EQ(MpTeams_BaseEffect(1), 0u);
  // Team 0 has no flag body, so its marker keeps running; the list holds team 1's id alone.
  EXPECT_EQ(fx.removed, std::vector<uint32_t>{marker});
}

TEST_F(FlagBaseMarkerTest, AMachineThatDidNotPlaceTheFlagsLearnsABaseFromItsFlagAtHome) {
  SetType(8);
  MpFlags_ClearBases();
  Flag(1, false);  // away: where it lies is no base
  flag->SetTransform(Vec3{7, 0, 8}, Matrix3_Identity());
  MpTeams_UpdateBaseEffects();
  EXPECT_FALSE(MpFlags_GetBase(1, nullptr));
  flag->bodyPickupFlags |= kPickupBodyUnowned;
  // The update itself records the base from the body's position once the unowned bit says the flag
  // is at home.
  MpTeams_UpdateBaseEffects();
  Vec3 base;
  ASSERT_TRUE(MpFlags_GetBase(1, &base));
  EXPECT_FLOAT_EQ(base.x, 7.0f);
  EXPECT_FLOAT_EQ(base.z, 8.0f);
  // A base once known stays where it was.
  flag->SetTransform(Vec3{-1, 0, -1}, Matrix3_Identity());
  MpTeams_UpdateBaseEffects();
  ASSERT_TRUE(MpFlags_GetBase(1, &base));
  EXPECT_FLOAT_EQ(base.x, 7.0f);
}

TEST_F(FlagBaseMarkerTest, TheSpawnScoresSeeEveryFlagWithItsTeamBaseAndTakenState) {
  Flag(1, true);
  flag->SetTransform(Vec3{3, 0, 4}, Matrix3_Identity());
  SpawnWorld w;
  w.flags.push_back(SpawnFlag{});  // gathered anew
  SpawnWorld_GatherFlags(&w);
  ASSERT_EQ(w.flags.size(), 1u);
  EXPECT_EQ(w.flags[0].team, 1u);
  EXPECT_TRUE(w.flags[0].atBase);
  EXPECT_FALSE(w.flags[0].disabled);
  EXPECT_FLOAT_EQ(w.flags[0].position.z, 4.0f);
  flag->state |= kPickupStateTaken;
  flag->bodyPickupFlags &= ~kPickupBodyUnowned;
  SpawnWorld_GatherFlags(&w);
  // The second gather replaces the first one's entry rather than adding to it. The cleared unowned
  // bit shows up as atBase false, the taken state as disabled.
  ASSERT_EQ(w.flags.size(), 1u);
  EXPECT_FALSE(w.flags[0].atBase);
  EXPECT_TRUE(w.flags[0].disabled);
}
