// The grenade reaction: detection within 15 m of a live grenade, facing a
// grenade behind, waiting on a turret, cowering and running with their
// move messages, and the return to watching.
#include "ai/actors/tasks/grenade_reaction_task.h"

#include <cstring>

#include "ai/actors/tasks/tests/ai_actor_fixture.h"
#include "foundation/ids/entity_ids.h"
#include "game/characters/character/character_posture.h"
#include "foundation/text/name_hash.h"

namespace {

// Runs the grenade reaction node against a brain double whose fields stand in for perception and
// whose vectors record what the node asked for. A test gets a started node from Watching, which
// plants the grenade stimulus, then either lets Update walk the phases from watching or sets the
// phase by hand to test one step alone. Results are read from the node's phase and grenadeId, the
// sent messages, the facings and the soldier's last dialogue line. Brain and character are shared
// by every node in a test, so later rounds reset what earlier ones left.
class GrenadeReactionTest : public AIActorTasksTest {
 protected:
  void SetUp() override {
    AIActorTasksTest::SetUp();
    character->health = 100.0f;
    character->lastDialogueLine = 0;
  }
  // A started reaction that perceives the grenade at `at`.
  BTGrenadeReactionNode* Watching(const Vec3& at) {
    auto* n = static_cast<BTGrenadeReactionNode*>(Task(1031));
    EXPECT_TRUE(n->Start());
    brain.grenadeAt = at;
    brain.stimulus.kind = kGrenadeStimulusKind;
    brain.stimulus.sourceId = 88;  // the thrower
    // The grenade's own id travels in relatedId, apart from the thrower in sourceId; after
    // detection the tests compare the node's grenadeId with this same brain.grenadeId.
    brain.stimulus.relatedId = brain.grenadeId;
    brain.stimulus.position = at;
    return n;
  }
  // Copying the bytes avoids an unaligned or wrongly typed read. There is no bounds check, so
  // callers assert the payload's size first.
  static uint32_t Word(const std::vector<uint8_t>& p, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, p.data() + at, 4);
    return v;
  }
  static float Float(const std::vector<uint8_t>& p, size_t at) {
    float v = 0;
    std::memcpy(&v, p.data() + at, 4);
    return v;
  }
  const uint32_t reactionMove = NameHash_Compute("Corvane_Move_GrenadeReaction");
};

TEST_F(GrenadeReactionTest, DetectsOnlyALiveCurrentGrenadeCloserThanFifteenMetres) {
  struct Case {
    const char* name;
    float distance;
    uint32_t state;
    bool live;
    bool detected;
    // Rows that leave the posture out get 2; the downed soldier's row alone overrides it.
    uint32_t posture = 2;
  };
  for (const Case& c : {Case{"exactly 15 m", 15.0f, 0, true, false}, Case{"14.99 m", 14.99f, 0, true, true},
                        Case{"property false", 5.0f, 0, false, false},
                        Case{"memory in state 3", 5.0f, 3, true, false},
                        Case{"a downed soldier", 5.0f, 0, true, false, kCharPostureIncapacitated}}) {
    // A detected row leaves this at 1 on the shared brain, so it is cleared before the next row.
    brain.reactingToGrenade = 0;
    brain.grenadeLive = c.live;
    character->postureType = c.posture;
    character->turretId = 5;  // planning waits: the detection alone shows
    BTGrenadeReactionNode* n = Watching(Vec3{c.distance, 0, 0});
    // Watching does not touch the stimulus state, so it is written each round, or the row with
    // state 3 would leak into the one after it.
    brain.stimulus.state = c.state;
    n->Update(0.1f);
    // This checks both directions: a detected grenade must be stored, and an ignored one must
    // leave some other id in the node.
    EXPECT_EQ(n->grenadeId == brain.grenadeId, c.detected) << c.name;
    EXPECT_EQ(brain.reactingToGrenade, c.detected ? 1 : 0) << c.name;
    EXPECT_EQ(n->phase, c.detected ? uint32_t(kGrenadePlan) : uint32_t(kGrenadeWatching)) << c.name;
  }
}

TEST_F(GrenadeReactionTest, PlanningWaitsWhileTheSoldierMansATurret) {
  character->turretId = 5;
  BTGrenadeReactionNode* n = Watching(Vec3{0, 0, -5});  // behind: would face it otherwise
  // The first update detects the grenade and enters the plan phase. The others must hold there
  // without a child, a message or a facing.
  for (int i = 0; i < 3; ++i) n->Update(0.1f);
  EXPECT_EQ(n->phase, uint32_t(kGrenadePlan));
  EXPECT_EQ(n->firstChild, nullptr);
  EXPECT_TRUE(brain.sent.empty());
  EXPECT_TRUE(brain.facings.empty());
}

TEST_F(GrenadeReactionTest, AGrenadeBehindIsFacedFirstOneBesideIsNot) {
  BTGrenadeReactionNode* behind = Watching(Vec3{0.5f, 0, -5});
  behind->Update(0.1f);
  EXPECT_EQ(behind->phase, uint32_t(kGrenadeFace));
  ASSERT_FALSE(brain.facings.empty());
  EXPECT_EQ(brain.facingCode, 1002u);
  // The facing is a unit vector from the eyes: (0.5, 0, -5) has length about 5.025, so z is about
  // -0.995 and passes the limit of -0.99.
  EXPECT_LT(brain.facings.back().z, -0.99f);

  // The body faced within 3 degrees with the timer spent: the warning,
  // then cowering.
  const Vec3 f = brain.facings.back();
  Matrix3 facing = Matrix3_Identity();
  // A turn about the y axis with the facing as its third column and the perpendicular (f.z, -f.x)
  // as its first. With f about (0.1, 0, -0.995) the first column is about (-0.995, 0, -0.1), so
  // the matrix stays a rotation.
  facing.m[0][2] = f.x, facing.m[2][2] = f.z, facing.m[0][0] = f.z, facing.m[2][0] = -f.x;
  brain.actor->SetTransform(brain.actorAt, facing);
  behind->Update(0.1f);
  EXPECT_EQ(character->lastDialogueLine, 26u);
  EXPECT_EQ(behind->phase, uint32_t(kGrenadeCower));

  // The first node has filled these recordings, so they are emptied before the second node is
  // judged by them. The actor still faces backwards, but a grenade at x = 5 is beside him either
  // way.
  brain.facings.clear();
  character->lastDialogueLine = 0;
  BTGrenadeReactionNode* beside = Watching(Vec3{5, 0, 0});
  beside->Update(0.1f);
  EXPECT_TRUE(brain.facings.empty());
  EXPECT_NE(beside->phase, uint32_t(kGrenadeFace));
}

TEST_F(GrenadeReactionTest, AGrenadeAtTheEyesGivesAZeroFacingNotNaN) {
  BTGrenadeReactionNode* n = Watching(Vec3{0, 0, 0});
  n->grenadeId = brain.grenadeId;
  // Entering the face phase by hand skips detection and planning, so the one facing recorded comes
  // from this step.
  n->phase = kGrenadeFace;
  n->Update(0.1f);
  ASSERT_EQ(brain.facings.size(), 1u);
  const Vec3 d = brain.facings[0];
  // Any comparison with NaN is false, so these equalities reject NaN as well as a non-zero
  // direction.
  EXPECT_TRUE(d.x == 0.0f && d.y == 0.0f && d.z == 0.0f);
}

TEST_F(GrenadeReactionTest, CoweringPostsTheFullReactionRecordAndStopsItWhenTheGrenadeIsGone) {
  BTGrenadeReactionNode* n = Watching(Vec3{3, 0, 0});
  n->grenadeId = brain.grenadeId;
  // Id and flag are set as detection would leave them; the end of the test checks that both are
  // cleared again.
  brain.reactingToGrenade = 1;
  n->phase = kGrenadeCower;
  n->fleeDirection = Vec3{0.6f, 0, 0.8f};
  n->Update(0.1f);
  ASSERT_EQ(brain.sent.size(), 1u);
  const auto& request = brain.sent[0];
  EXPECT_EQ(request.type, 186);
  ASSERT_EQ(request.payload.size(), 72u);
  EXPECT_EQ(Word(request.payload, 0), reactionMove);
  // The flee direction closes the record: x at byte 60 and z at 68, four bytes each, which makes
  // 72.
  EXPECT_FLOAT_EQ(Float(request.payload, 60), 0.6f);
  EXPECT_FLOAT_EQ(Float(request.payload, 68), 0.8f);
  // Between the move's hash and the direction all bytes must be zero, so a stray field written
  // there is caught.
  for (size_t i = 4; i < 60; ++i) EXPECT_EQ(request.payload[i], 0) << i;

  brain.currentMove = reactionMove;  // running: not asked again
  n->Update(0.1f);
  EXPECT_EQ(brain.sent.size(), 1u);

  // With the grenade gone, one update sends the stop message for the same move, forgets the
  // grenade, clears the reacting flag and zeroes the direction.
  brain.grenadePresent = false;
  n->Update(0.1f);
  ASSERT_EQ(brain.sent.size(), 2u);
  EXPECT_EQ(brain.sent[1].type, 187);
  ASSERT_EQ(brain.sent[1].payload.size(), 8u);
  EXPECT_EQ(Word(brain.sent[1].payload, 0), reactionMove);
  EXPECT_EQ(n->grenadeId, kEntityGuidNone);
  EXPECT_EQ(brain.reactingToGrenade, 0);
  EXPECT_EQ(n->fleeDirection.x, 0.0f);
}

TEST_F(GrenadeReactionTest, AfterRunningItLooksAroundOnlyWhenTheTargetIsLost) {
  for (bool valid : {true, false}) {
    brain.sent.clear();
    brain.targetValid = valid;
    BTGrenadeReactionNode* n = Watching(Vec3{3, 0, 0});
    n->grenadeId = brain.grenadeId;
    n->phase = kGrenadeRunning;
    brain.grenadePresent = false;
    // The look-around request is routed at once: its move runs as asked.
    brain.currentMove = valid ? 0 : NameHash_Compute("Corvane_Move_LookAround");
    brain.currentTarget = 6002;  // the targeting object's, not the brain's own memory
    n->Update(0.1f);
    // Put back for the next round, whose node is started on the same brain.
    brain.grenadePresent = true;
    EXPECT_EQ(brain.validityAsked, 6002u) << "the current target is the one still to be good";
    if (valid) {
      EXPECT_EQ(n->phase, uint32_t(kGrenadeWatching));
      EXPECT_TRUE(brain.sent.empty());
      EXPECT_EQ(n->grenadeId, kEntityGuidNone);
    } else {
      EXPECT_EQ(n->phase, uint32_t(kGrenadeLookAround));
      ASSERT_EQ(brain.sent.size(), 1u);
      EXPECT_EQ(brain.sent[0].type, 186);
      ASSERT_EQ(brain.sent[0].payload.size(), 60u);
      EXPECT_EQ(Word(brain.sent[0].payload, 0), NameHash_Compute("Corvane_Move_LookAround"));
    }
  }
}

TEST_F(GrenadeReactionTest, StateRecordKeepsPhaseGrenadeAndDirection) {
  BTGrenadeReactionNode* n = Watching(Vec3{3, 0, 0});
  n->phase = kGrenadeCower;
  n->grenadeId = 42;
  n->fleeDirection = Vec3{1, 0, 0};
  MemReadStream* w = MemReadStream_Create(64, true);
  n->Save(w);
  std::vector<uint8_t> bytes(w->data, w->data + w->position);
  delete w;
  EXPECT_EQ(bytes[0], 2);
  auto* back = static_cast<BTGrenadeReactionNode*>(Task(1031));
  MemReadStream s(bytes.data(), uint32_t(bytes.size()));
  ChunkReader_EnterBody(&s, uint32_t(bytes.size()));
  ASSERT_TRUE(back->Load(&s));
  // Nothing left over means Load consumed exactly the bytes that Save wrote.
  EXPECT_EQ(ChunkReader_BytesAvailable(&s), 0u);
  EXPECT_EQ(back->phase, uint32_t(kGrenadeCower));
  EXPECT_EQ(back->grenadeId, 42u);
  EXPECT_EQ(back->fleeDirection.x, 1.0f);

  // Cut short inside the fields: a failure, nothing half-read kept.
  auto* cut = static_cast<BTGrenadeReactionNode*>(Task(1031));
  MemReadStream shortStream(bytes.data(), uint32_t(bytes.size() - 4));
  ChunkReader_EnterBody(&shortStream, uint32_t(bytes.size() - 4));
  EXPECT_FALSE(cut->Load(&shortStream));
  EXPECT_EQ(cut->grenadeId, kEntityGuidNone);
}

}  // namespace
