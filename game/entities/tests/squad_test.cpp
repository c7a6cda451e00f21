// The squad: shared threat records, the order assignment, its messages and
// its record. Squad is abstract until the infantry squad; the tests use a
// subclass that takes its records from the shared pools.
#include <algorithm>
#include <cstring>

#include "ai/actors/brains/ai_actor_brain.h"
#include "ai/actors/perception/ai_targeting.h"
#include "foundation/streams/variant.h"
#include "foundation/time/clock.h"
#include "game/entities/ai_markup/squad_entity.h"
#include "game/entities/game_entities_service.h"
#include "game/entities/tests/squad_markup_test_support.h"
#include "game/flow/game_message_kinds.h"
#include "network/base/net_game.h"
#include "resources/blueprint.h"
#include "resources/tests/model_test_support.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"
#include "tools/squad_writer.h"

namespace {

class TestSquad final : public Squad {
 public:
  explicit TestSquad(EntityGuid guid) : Squad(guid) {}
  ~TestSquad() override { OnDestroyNotice(); }
  SquadPool* GetThreatPool() override { return SquadPools_Threats(); }
  SquadPool* GetMemberPool() override { return SquadPools_Members(); }
};

class SquadTest : public SquadMarkupTest {
 protected:
  void SetUp() override {
    SquadMarkupTest::SetUp();
    // A fixed step makes the clock independent of the machine, so the time comparisons come out
    // the same on each run.
    ASSERT_TRUE(Time_SetFixedStep(0.1f));
    Time_Init();
    Frame();
  }
  void TearDown() override {
    // The brains belong to this fixture, so they are detached before the base teardown and deleted
    // after it. The soldiers must still exist here: a test that calls Prefer must not call DropAll
    // afterwards.
    for (Character* c : withBrains_) c->behaviour = nullptr;
    SquadMarkupTest::TearDown();
    for (AIActorBrain* b : brains_) {
      delete b->targeting;
      // The test made the targeting and deletes it itself; the null keeps the brain's destructor
      // from meeting a dead pointer.
      b->targeting = nullptr;
      delete b;
    }
    // The step is a global setting and has to be put back for later tests.
    Time_SetFixedStep(0.0f);
  }
  static void Frame() { Time_EndFrame(); }
  static float Now() { return FrameClock_Get().gameTotal; }
  TestSquad* MakeSquad(EntityGuid guid = 9000) { return Keep(new TestSquad(guid)); }
  // A living soldier at a point, of the squad's faction.
  Character* Soldier(EntityGuid guid, Vec3 at) {
    Character* c = MakeCharacter(guid);
    c->health = 100.0f;
    c->SetWorldPosition(at);
    return c;
  }
  // A soldier whose brain prefers one entity.
  void Prefer(Character* c, uint32_t preferred) {
    AIActorBrain* b = new AIActorBrain(nullptr, nullptr);
    b->targeting = new AIActorTargeting(b);
    b->targeting->SetFilter(kAIFilterPrefer, 1, 0, preferred);
    c->behaviour = b;
    brains_.push_back(b);
    withBrains_.push_back(c);
  }
  // The two values differ so that a test can tell which of them the squad kept for a given kind.
  // The age is in seconds before now.
  static void Report(Squad* s, uint32_t target, Vec3 at, float age = 0.0f, uint32_t reporter = 999,
                     int32_t kind = 0) {
    SquadReport r;
    r.target = target;
    r.position = at;
    r.age = age;
    r.kind = kind;
    r.value0 = 11;
    r.value1 = 22;
    Squad_ReportThreat(s, r, reporter);
  }
  // A squad of soldiers at x = 10, 20, ... and threats (Characters) at
  // the given points, all reported now.
  TestSquad* Scene(uint32_t soldiers, std::vector<Vec3> threatsAt) {
    // Several tests rely on the layout: member 100 stands at x = 10, member 101 at x = 20 and so
    // on, and the guids give the index back by subtracting 100 or 200.
    TestSquad* s = MakeSquad();
    for (uint32_t i = 0; i < soldiers; ++i) {
      Soldier(100 + i, Vec3{10.0f * float(i + 1), 0, 0});
      s->AddMember(100 + i);
    }
    for (uint32_t i = 0; i < threatsAt.size(); ++i) {
      Soldier(200 + i, threatsAt[i])->faction = 0;
      Report(s, 200 + i, threatsAt[i]);
    }
    return s;
  }
  // The guid must belong to a member, since the result of the search is used unchecked.
  static uint32_t OrderOf(Squad* s, uint32_t member) { return Squad_FindMember(s, member)->order; }
  static uint32_t TargetOf(Squad* s, uint32_t member) { return Squad_FindMember(s, member)->target; }
  static uint32_t Count(Squad* s, uint32_t order) {
    uint32_t n = 0;
    for (uint32_t i = 0; i < s->memberCount; ++i) n += s->members[i]->order == order;
    return n;
  }
  NetMessage* Join(uint8_t join, uint32_t who, EntityGuid squad, uint32_t sender = kNetMachineLocal) {
    // One byte for join or leave, then the guid, which starts at an odd offset and is therefore
    // copied bytewise. This makes 5 bytes in all.
    uint8_t p[5] = {join};
    std::memcpy(p + 1, &who, 4);
    return Msg(kGameMsgSquadMembership, squad, p, 5, sender);
  }
  NetMessage* Limit(int32_t index, int32_t value, EntityGuid squad) {
    int32_t p[2] = {index, value};
    return Msg(kGameMsgSquadRoleLimit, squad, p, 8);
  }
  // Deletes what the test made so far (a fresh scene in the same test).
  void DropAll() {
    for (EntityCore* e : made_) delete e;
    // The list is emptied so that TearDown does not delete the same entities again. After this the
    // guids 9000, 100 and 200 are free for the next scene.
    made_.clear();
  }
  std::vector<AIActorBrain*> brains_;
  std::vector<Character*> withBrains_;
};

TEST_F(SquadTest, ReportsMergeOnlyWhenNewer) {
  TestSquad* s = MakeSquad();
  Report(s, 300, Vec3{1, 2, 3}, 0.0f, 101, 2);
  SquadThreat* t = Squad_FindThreat(s, 300);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->value, 11u) << "kind 2 keeps the first value";
  EXPECT_TRUE(s->flags & kSquadFlagReassign);
  // An age of 0.5 dates this report half a second before the first one, so its position and
  // reporter are ignored.
  Report(s, 300, Vec3{9, 9, 9}, 0.5f, 102, 0);
  EXPECT_EQ(t->reporter, 101u) << "an older report changes nothing";
  EXPECT_EQ(t->position.x, 1.0f);
  // Without a step of the clock the next report would carry the same time as the first and would
  // not be newer.
  Frame();
  Report(s, 300, Vec3{4, 5, 6}, 0.0f, 103, 1);
  EXPECT_EQ(t->reporter, 103u);
  EXPECT_EQ(t->position.z, 6.0f);
  EXPECT_EQ(t->kind, 1);
  EXPECT_EQ(t->value, 22u) << "other kinds keep the second value";
  EXPECT_EQ(t->time, Now());
  // The report was merged into the existing record, which is why the pointer found at the start
  // still shows the new values.
  EXPECT_EQ(s->threatCount, 1u);
}

TEST_F(SquadTest, ThreatsExpireWithoutLivingMembersAndAfterTheirSpanUnlessKept) {
  // Flag 0x10 keeps threats for good while the normal set is in use and flag 0x20 does so for the
  // alternate set. Row four has just 0x10 with the alternate set on, so its threat expires. With
  // neither flag, an age of 10 seconds is kept and one of 241 is not.
  struct Row {
    uint32_t flags;
    uint8_t alternate;
    float age;
    bool kept;
  } rows[] = {{0x40, 0, 10.0f, true},     {0x40, 0, 241.0f, false}, {0x50, 0, 1000.0f, true},
              {0x50, 1, 1000.0f, false},  {0x60, 1, 1000.0f, true}};
  for (const Row& r : rows) {
    TestSquad* s = Scene(1, {Vec3{0, 0, 50}});
    s->flags = r.flags;
    s->useAlternateSet = r.alternate;
    // Back-dating the record replaces thousands of frames; the time may well become negative.
    Squad_FindThreat(s, 200)->time = Now() - r.age;
    Squad_UpdateThreats(s);
    EXPECT_EQ(s->threatCount, r.kept ? 1u : 0u) << r.flags << " " << int(r.alternate) << " " << r.age;
    // Without a living member the threats go even in the rows whose flags keep them against age.
    CharacterRegistry_Find(100)->health = 0.0f;
    Squad_UpdateThreats(s);
    EXPECT_EQ(s->threatCount, 0u) << "no living member";
    DropAll();
  }
}

TEST_F(SquadTest, TheSharedThreatEventFiresOnceUntilEveryMemberLeft) {
  TestSquad* s = Scene(1, {});
  Report(s, 300, Vec3{0, 0, 1});
  EXPECT_FALSE(s->flags & kSquadFlagAlerted) << "one member: no event";
  Soldier(101, Vec3{0, 0, 0});
  s->AddMember(101);
  // No frame has passed, so this report has the same time as the one before. What has changed is
  // the second member.
  Report(s, 300, Vec3{0, 0, 1});
  EXPECT_TRUE(s->flags & kSquadFlagAlerted);
  s->RemoveMember(100);
  EXPECT_TRUE(s->flags & kSquadFlagAlerted) << "one member left: still fired";
  s->RemoveMember(101);
  // The flag is cleared when the last member leaves, not when the squad falls below two.
  EXPECT_FALSE(s->flags & kSquadFlagAlerted);
  s->AddMember(100);
  s->AddMember(101);
  Report(s, 300, Vec3{0, 0, 1});
  EXPECT_TRUE(s->flags & kSquadFlagAlerted) << "fires again after a rejoin";
}

TEST_F(SquadTest, OrderAssignmentTable) {
  // Limit 0 allows none, -1 sets no limit, and members left over are ordered to engage. The three
  // expected counts add up to the number of soldiers, for example 3 + 0 + 3 for the six in row
  // two.
  struct Row {
    const char* name;
    uint32_t soldiers;
    std::vector<Vec3> threats;
    int32_t maxClose, maxFar;
    uint32_t close, far, engage;
  } rows[] = {
      {"limits 0 and 0 give targets only", 4, {{0, 0, 0}}, 0, 0, 0, 0, 4},
      {"limit 3 over two threats", 6, {{0, 0, 0}, {70, 0, 0}}, 3, 0, 3, 0, 3},
      {"far -1: every eligible member", 4, {{0, 0, 0}}, 0, -1, 0, 4, 0},
      {"close 1, far 1", 4, {{0, 0, 0}}, 1, 1, 1, 1, 2},
  };
  for (const Row& r : rows) {
    TestSquad* s = Scene(r.soldiers, r.threats);
    // Entry 0 holds the close limit and entry 4 the far limit.
    s->limits[0] = r.maxClose;
    s->limits[4] = r.maxFar;
    s->RefreshMembers();
    s->AssignOrders();
    EXPECT_EQ(Count(s, kSquadClose), r.close) << r.name;
    EXPECT_EQ(Count(s, kSquadFar), r.far) << r.name;
    EXPECT_EQ(Count(s, kSquadEngage), r.engage) << r.name;
    for (uint32_t i = 0; i < s->memberCount; ++i) EXPECT_NE(s->members[i]->target, 999u) << r.name;
    DropAll();
  }
  // Two threats and limit 3: at most 2 per threat.
  TestSquad* s = Scene(6, {{0, 0, 0}, {70, 0, 0}});
  s->limits[0] = 3;
  s->RefreshMembers();
  s->AssignOrders();
  uint32_t perThreat[2] = {0, 0};
  // The threats are 200 and 201, so the target minus 200 is the index of the counter. With limit 3
  // a split of 2 and 1 passes, and 3 and 0 does not.
  for (uint32_t i = 0; i < s->memberCount; ++i)
    if (s->members[i]->order == kSquadClose) ++perThreat[s->members[i]->target - 200];
  EXPECT_LE(perThreat[0], 2u);
  EXPECT_LE(perThreat[1], 2u);
  EXPECT_EQ(OrderOf(s, 100), kSquadClose) << "the nearest to the first threat";
}

TEST_F(SquadTest, TargetsFollowDistancePreferenceAndTheThreeQuarterRule) {
  // Seen from the soldier at x = 10, threat 200 is 20 away and threat 201 is 5 away, which is 400
  // and 25 squared.
  TestSquad* s = Scene(1, {{10, 0, 20}, {10, 0, 5}});
  s->RefreshMembers();
  s->AssignOrders();
  EXPECT_EQ(TargetOf(s, 100), 201u) << "the nearer threat";

  // Vanished target: dropped and replaced.
  Squad_ForgetThreat(s, 201);
  // A target that is gone is replaced at once, so no back-dating is needed here as it is further
  // down.
  s->AssignOrders();
  EXPECT_EQ(TargetOf(s, 100), 200u);

  // A nearer threat replaces the current one only below 0.75 of its squared distance.
  Report(s, 202, Vec3{10, 0, 18});  // 324 > 0.75 x 400
  Frame();
  // Moves the last assignment 6 seconds back, in place of 60 frames, so that the squad weighs its
  // present target against the others again.
  s->lastAssignTime = Now() - 6.0f;
  s->AssignOrders();
  EXPECT_EQ(TargetOf(s, 100), 200u) << "kept";
  Report(s, 203, Vec3{10, 0, 17});  // 289 < 300
  s->lastAssignTime = Now() - 6.0f;
  s->AssignOrders();
  EXPECT_EQ(TargetOf(s, 100), 203u);

  // A preferred threat wins over a nearer one.
  Character* m = CharacterRegistry_Find(100);
  Prefer(m, 200);
  s->lastAssignTime = Now() - 6.0f;
  // Clearing the target takes the three-quarter rule out of play. The choice is then between 203
  // at 289 and the preferred 200 at 400 squared, and the preference wins.
  Squad_FindMember(s, 100)->target = 999;
  s->AssignOrders();
  EXPECT_EQ(TargetOf(s, 100), 200u);

  // With no threat left: target 999, Unassigned.
  Squad_RemoveAllThreats(s);
  s->AssignOrders();
  EXPECT_EQ(TargetOf(s, 100), 999u);
  EXPECT_EQ(OrderOf(s, 100), kSquadUnassigned);
}

// Soldiers whose blueprint has the grouped bool: a third of those on one
// threat go Close whatever the limits; two are treated like the others.
TEST_F(SquadTest, ThreeGroupedMembersSendOneCloseTwoDoNot) {
  BlueprintWriterBlueprint bp;
  bp.key = 0x51A0u;
  bp.name = "Soldiers";
  BlueprintWriterProperty& p = bp.properties.emplace_back();
  // The property and its attribute set share one key, which the soldiers below name as their
  // blueprint entry.
  p.key = p.set.key = 0x51A1u;
  p.set.name = "grouped";
  p.set.entries.push_back(AttribWriterEntry::Make(kSquadBlueprintGrouped, AttribWriterValue::Bool(true)));
  ChunkBuilder b;
  BlueprintWriter_WriteChunk(b, 3, true, {bp});
  ASSERT_TRUE(LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* r) { return Blueprint_HandleChunk(h, r); }));
  // A third of three is one member; two members are not enough for the rule to send anybody.
  for (uint32_t grouped : {3u, 2u}) {
    TestSquad* s = Scene(grouped, {{0, 0, 0}});
    for (uint32_t i = 0; i < grouped; ++i) {
      Character* c = CharacterRegistry_Find(100 + i);
      // The reference as level data gives it: blueprint key, then the entry.
      c->blueprintKey = 0x51A0u;
      c->blueprintEntry = 0x51A1u;
      // A blueprint that failed to load would otherwise show up as a wrong count of orders.
      ASSERT_NE(Blueprint_FindProperty(c->blueprintKey, c->blueprintEntry), nullptr);
    }
    s->RefreshMembers();
    s->AssignOrders();
    // The limits are left as the squad was created with them, and the run with two members shows
    // that they send nobody close by themselves.
    EXPECT_EQ(Count(s, kSquadClose), grouped == 3 ? 1u : 0u) << grouped;
    EXPECT_EQ(Count(s, kSquadEngage), 2u) << grouped;
    if (grouped == 3) {
      // Member 102 stands at x = 30 and the threat at 0. This is the reverse of the ordinary close
      // order, which went to the nearest member in the table test.
      EXPECT_EQ(OrderOf(s, 102), kSquadClose) << "the farthest one";
    }
    DropAll();
  }
  Blueprints_ReleaseAll();
}

TEST_F(SquadTest, TurretMembersKeepTheirOrderAndPlayersAreNotAssigned) {
  TestSquad* s = Scene(3, {{0, 0, 0}});
  // No limit on close orders, so a member without one was left out for another reason than the
  // count.
  s->limits[0] = -1;
  s->RefreshMembers();
  // Set after RefreshMembers and directly on the member record, so what is tested is that
  // AssignOrders leaves it alone.
  Squad_FindMember(s, 101)->order = kSquadTurret;
  CharacterRegistry_Find(102)->stateFlags |= kCharStatePlayer;
  s->AssignOrders();
  EXPECT_EQ(OrderOf(s, 101), kSquadTurret);
  EXPECT_EQ(TargetOf(s, 101), 999u) << "phase 1 passes turret members over";
  EXPECT_EQ(TargetOf(s, 102), 999u);
  EXPECT_EQ(OrderOf(s, 100), kSquadClose);
}

TEST_F(SquadTest, MessagesJoinLeaveAndSetLimitsOnlyFromTheHost) {
  TestSquad* a = MakeSquad(9000);
  TestSquad* b = MakeSquad(9001);
  Character* c = Soldier(100, Vec3{0, 0, 0});
  // Joining needs matching factions, so both squads take the soldier's own. The mismatch is tested
  // separately below.
  a->faction = b->faction = c->GetFaction();
  a->HandleMessage(Join(1, 100, 9000));
  EXPECT_TRUE(Squad_IsMember(a, 100));
  EXPECT_EQ(c->squadId, 9000u);
  b->HandleMessage(Join(1, 100, 9001));
  // Joining the second squad takes the soldier out of the first without a leave message.
  EXPECT_FALSE(Squad_IsMember(a, 100)) << "moved between squads";
  EXPECT_TRUE(Squad_IsMember(b, 100));
  b->HandleMessage(Join(0, 100, 9001));
  EXPECT_FALSE(Squad_IsMember(b, 100));
  EXPECT_EQ(c->squadId, 999u);
  a->faction = 0x1234;
  a->HandleMessage(Join(1, 100, 9000));
  EXPECT_FALSE(Squad_IsMember(a, 100)) << "another faction";

  // Cleared so that a refused limit can be told from an accepted one, which sets the reassign
  // flag. The indexes 5 and -1 lie just outside the valid range of 0 to 4.
  a->flags = 0;
  for (int32_t index : {5, -1}) a->HandleMessage(Limit(index, 7, 9000));
  EXPECT_EQ(a->flags, 0u);
  a->HandleMessage(Limit(4, 2, 9000));
  EXPECT_EQ(a->limits[4], 2);
  EXPECT_TRUE(a->flags & kSquadFlagReassign);

  // The faction matches again, so the short length is what refuses the next join: 4 bytes where 5
  // are needed.
  a->faction = c->GetFaction();
  uint8_t shortJoin[4] = {1, 100, 0, 0};
  a->HandleMessage(Msg(kGameMsgSquadMembership, 9000, shortJoin, 4));
  int32_t shortLimit = 0;
  a->HandleMessage(Msg(kGameMsgSquadRoleLimit, 9000, &shortLimit, 4));
  EXPECT_FALSE(Squad_IsMember(a, 100));
  // With machine 3 as host, the same join is dropped from sender 7 and accepted from sender 3.
  NetGame_Get()->hostPlayerId = 3;
  a->HandleMessage(Join(1, 100, 9000, 7));
  EXPECT_FALSE(Squad_IsMember(a, 100)) << "a client's message is dropped";
  a->HandleMessage(Join(1, 100, 9000, 3));
  EXPECT_TRUE(Squad_IsMember(a, 100));
}

TEST_F(SquadTest, PropertiesAnswerThePositionOnlyWithLivingMembers) {
  TestSquad* s = Scene(2, {});
  Squad_UpdateCentroid(s);
  VariantPtr v{nullptr};
  ASSERT_TRUE(s->GetProperty(kSquadPropPosition, &v, nullptr));
  // The members stand at x = 10 and 20, which gives 15. Passing a member's guid as the third
  // argument below asks for that one's position instead.
  EXPECT_EQ(Variant_Cast<VariantVec3Value>(v.value)->payload.x, 15.0f) << "the centroid";
  VariantPtr who{nullptr};
  VariantPtr_SetUInt32(&who, 101);
  ASSERT_TRUE(s->GetProperty(kSquadPropPosition, &v, &who));
  EXPECT_EQ(Variant_Cast<VariantVec3Value>(v.value)->payload.x, 20.0f);
  ASSERT_TRUE(s->GetProperty(kSquadPropTogether, &v, nullptr));
  EXPECT_EQ(Variant_Cast<VariantBool>(v.value)->payload, 1);
  for (uint32_t g : {100u, 101u}) CharacterRegistry_Find(g)->health = 0.0f;
  EXPECT_FALSE(s->GetProperty(kSquadPropPosition, &v, nullptr));
  // The variants hold their values until released, and nothing does this for them at the end of
  // the scope.
  VariantPtr_Release(&v);
  VariantPtr_Release(&who);
}

// Fills the fields with values that can be told apart, so that a field skipped or read from the
// wrong place shows in the tests. The second member gets just its guid and keeps the writer's
// defaults.
SquadWriter SampleSquad() {
  SquadWriter w;
  w.members.resize(2);
  w.members[0].member = 100;
  w.members[0].target = 200;
  w.members[0].value = 4;
  w.members[1].member = 101;
  w.threats.resize(1);
  w.threats[0].threat = 200;
  w.threats[0].time = 2.5f;
  w.threats[0].position[0] = 3.0f;
  w.threats[0].kind = 1;
  w.threats[0].reporter = 100;
  w.threats[0].value = 9;
  w.limits = {2, -1, -1, -1, 3};
  w.faction = 0x5CB7CF93u;
  w.countdown = 1.5f;
  w.useAlternateSet = 1;
  w.alternateCloseLimit = 5;
  w.alternateFarLimit = 6;
  return w;
}

TEST_F(SquadTest, RecordsOfEveryVersionLoadAndTheCurrentOneRoundTrips) {
  const std::vector<uint8_t> body = SquadWriter_Squad(SampleSquad());
  uint32_t read = 0;
  TestSquad* s = Loaded(MakeSquad(9100), body, &read);
  EXPECT_EQ(read, body.size());
  ASSERT_EQ(s->memberCount, 2u);
  EXPECT_EQ(s->members[0]->value, 4);
  ASSERT_EQ(s->threatCount, 1u);
  EXPECT_EQ(s->threats[0]->value, 9u);
  EXPECT_EQ(s->limits[4], 3);
  // The normal close limit is 2; the 5 appears because the sample turns the alternate set on.
  EXPECT_EQ(s->GetMaxClose(), 5) << "the alternate set";
  // Saving must give back the very bytes that were loaded, which also covers the fields without a
  // check of their own.
  EXPECT_EQ(Saved(s), body);

  for (uint32_t version = 0; version < 5; ++version) {
    SquadWriter w = SampleSquad();
    w.version = version;
    w.members[1].version = 1;
    // Threat records start at version 1, so squad version 0 is paired with 1. The reporter came
    // with version 2, which is why squad versions 0 and 1 both expect 999.
    w.threats[0].version = version ? version : 1;
    const std::vector<uint8_t> old = SquadWriter_Squad(w);
    TestSquad* o = Loaded(MakeSquad(9110 + version), old, &read);
    EXPECT_EQ(read, old.size()) << version;
    EXPECT_EQ(o->memberCount, 2u) << version;
    EXPECT_EQ(o->members[1]->member, 101u) << version;
    EXPECT_EQ(o->limits[0], 2) << version;
    EXPECT_EQ(o->faction, version >= 1 ? 0x5CB7CF93u : 0u) << version;
    EXPECT_EQ(o->countdown, version >= 3 ? 1.5f : 0.0f) << version;
    EXPECT_EQ(o->threats[0]->reporter, w.threats[0].version >= 2 ? 100u : 999u) << version;
  }
}

TEST_F(SquadTest, CutAndHostileRecordsAreRefusedWithoutLeakingRecords) {
  const std::vector<uint8_t> body = SquadWriter_Squad(SampleSquad());
  // Tries every length short of the whole record, so the data ends once inside each field.
  for (size_t cut = 0; cut < body.size(); ++cut) {
    TestSquad* s = Loaded(MakeSquad(9200), std::vector<uint8_t>(body.begin(), body.begin() + cut));
    EXPECT_LE(s->memberCount, 2u) << cut;
    EXPECT_LE(s->threatCount, 1u) << cut;
    // MakeSquad has put the squad last in the list. It is taken out and deleted at once, so the
    // guid can be used again and the pools can be checked after the loop.
    made_.pop_back();
    delete s;
  }
  // Records taken before the data ran out must all have gone back to the pools.
  EXPECT_EQ(SquadPools_Members()->used, 0u);
  EXPECT_EQ(SquadPools_Threats()->used, 0u);
  // The first count is -1 when read as a signed number, the second is the largest signed one, and
  // 1000 is a usual number but far more than the record contains.
  for (int64_t count : {int64_t(0xFFFFFFFFu), int64_t(0x7FFFFFFF), int64_t(1000)}) {
    SquadWriter w = SampleSquad();
    w.memberCountOverride = count;
    TestSquad* s = Loaded(MakeSquad(9210), SquadWriter_Squad(w));
    EXPECT_EQ(s->memberCount, 0u) << count;
    w = SampleSquad();
    w.threatCountOverride = count;
    TestSquad* t = Loaded(MakeSquad(9211), SquadWriter_Squad(w));
    EXPECT_EQ(t->threatCount, 0u) << count;
    // A refused threat count does not undo the members, which had been read by then.
    EXPECT_EQ(t->memberCount, 2u) << count;
    DropAll();
  }
}

TEST_F(SquadTest, AFullPoolDropsRecordsButKeepsTheStreamAligned) {
  // The pools are replaced before any squad exists, as a squad must return its records to the pool
  // they came from.
  SquadPools_Destroy();
  SquadPools_CreateSized(3, 8, 1);
  const std::vector<uint8_t> body = SquadWriter_Squad(SampleSquad());
  uint32_t read = 0;
  TestSquad* first = Loaded(MakeSquad(9300), body, &read);
  TestSquad* second = Loaded(MakeSquad(9301), body, &read);
  EXPECT_EQ(read, body.size()) << "the dropped member was read past";
  EXPECT_EQ(first->memberCount, 2u);
  // There are three member records in all: the first squad takes two, the second gets the
  // remaining one, and the third below gets none.
  EXPECT_EQ(second->memberCount, 1u);
  EXPECT_EQ(second->threatCount, 1u) << "what follows still loads";
  EXPECT_EQ(second->limits[4], 3);
  TestSquad* third = Loaded(MakeSquad(9302), body);
  EXPECT_EQ(third->memberCount, 0u);
  EXPECT_EQ(third->faction, 0x5CB7CF93u);
}


TEST_F(SquadTest, ASquadRunsTheSameTwice) {
  std::vector<uint32_t> runs[2];
  for (std::vector<uint32_t>& orders : runs) {
    // Starts the clock afresh so that both runs see the same times.
    Time_Init();
    TestSquad* s = Scene(6, {{0, 0, 0}, {60, 0, 10}, {30, 0, -40}});
    s->limits[0] = 2;
    s->limits[4] = 2;
    for (uint32_t frame = 0; frame < 600; ++frame) {
      Frame();
      // The members move along z by different steps, so distances change from frame to frame in
      // the same way in both runs.
      for (uint32_t i = 0; i < 6; ++i) CharacterRegistry_Find(100 + i)->SetWorldPosition(Vec3{10.0f * float(i + 1), 0, float((frame * (i + 1)) % 50)});
      // One report every 40 frames, which is 15 in a run, going round the three threats.
      if (frame % 40 == 0) Report(s, 200 + (frame / 40) % 3, Vec3{float(frame % 70), 0, 0}, 0.0f, 100);
      s->Update();
      for (uint32_t i = 0; i < 6; ++i) {
        orders.push_back(s->members[i]->order);
        orders.push_back(s->members[i]->target);
      }
    }
    DropAll();
  }
  EXPECT_EQ(runs[0], runs[1]);
  // Two runs in which nobody got an order would also be equal, so at least one close order is
  // required.
  EXPECT_NE(std::count(runs[0].begin(), runs[0].end(), uint32_t(kSquadClose)), 0);
}

TEST_F(SquadTest, TheServiceAnswersForTheSquad) {
  TestSquad* s = Scene(1, {});
  // The lookup by faction below needs a squad marked as its faction's default; a faction without
  // one gives null.
  s->flags |= kSquadFlagFactionDefault | kSquadFlagNeverForget;
  s->faction = CharacterRegistry_Find(100)->GetFaction();
  GameEntitiesService service;
  SquadRecord* r = service.Squad_FindById(9000);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(service.Squad_DefaultForFaction(s->faction), r);
  EXPECT_EQ(service.Squad_DefaultForFaction(0x999), nullptr);
  EXPECT_TRUE(service.Squad_HasMember(r, 100));
  EXPECT_TRUE(service.Squad_HoldsKnowledge(r));
  Soldier(101, Vec3{0, 0, 0});
  EXPECT_TRUE(service.Squad_Accepts(r, 101));
  service.Squad_AddMember(r, 101);
  EXPECT_EQ(s->memberCount, 2u);
  service.Squad_MemberLeft(r, 101);
  EXPECT_EQ(s->memberCount, 1u);
  AIKnownTarget k;
  k.entityId = 300;
  k.sense = 1;
  k.sequence = 5;
  service.Squad_ShareKnowledge(r, &k, 100);
  ASSERT_NE(Squad_FindThreat(s, 300), nullptr);
  // The sequence number of the shared knowledge ends up as the threat's value, and the member who
  // shared it as the reporter.
  EXPECT_EQ(Squad_FindThreat(s, 300)->value, 5u);
  EXPECT_EQ(Squad_FindThreat(s, 300)->reporter, 100u);
}

}  // namespace
