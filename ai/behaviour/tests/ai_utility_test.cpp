// Utility considerations: scores of the distance, angle and random
// members, their binding rules and the stored form with the candidate
// source's old versions.
#include <cmath>

#include "ai/behaviour/utility/ai_utility.h"
#include "ai/behaviour/utility/utility_candidate.h"
#include "ai/behaviour/tests/bt_nodes_fixture.h"
#include "foundation/streams/variant.h"
#include "foundation/time/random.h"

namespace {

// The params of a member sit right after the base fields; reach them by
// loading a stored member instead of touching the class.
AIUtility* Load(const std::vector<uint8_t>& bytes, uint32_t type) {
  AIUtility* u = AIUtility_Create(type);
  MemReadStream s(bytes.data(), uint32_t(bytes.size()));
  ChunkReader_EnterBody(&s, uint32_t(bytes.size()));
  EXPECT_TRUE(u->Load(&s));
  return u;
}

std::vector<uint8_t> DistanceBody(uint32_t mode, float min, float max) {
  ChunkBuilder b;
  b.U32(0).U32(0).U32(4).F32(1.0f).NullString().U32(mode);
  BTTreeWriter_Param(b, BTTreeWriter_FloatParam(min));
  BTTreeWriter_Param(b, BTTreeWriter_FloatParam(max));
  BTTreeWriter_Param(b, BTParamSpec{7, 3, 6, {0, 0, 0}, {}, {}});
  return b.Take();
}

std::vector<uint8_t> AngleBody(float preferred, float maxAngle) {
  ChunkBuilder b;
  b.U32(1).U32(0).U32(5).F32(1.0f).NullString();
  BTTreeWriter_Param(b, BTParamSpec{7, 3, 6, {0, 0, 0}, {}, {}});
  BTTreeWriter_Param(b, BTParamSpec{7, 3, 6, {0, 0, 0}, {}, {}});
  BTTreeWriter_Param(b, BTParamSpec{7, 3, 6, {BTTreeWriter_FloatWord(1), 0, 0}, {}, {}});
  BTTreeWriter_Param(b, BTTreeWriter_FloatParam(preferred));
  BTTreeWriter_Param(b, BTTreeWriter_FloatParam(maxAngle));
  return b.Take();
}

UtilityCandidate At(float x, float y = 0, float z = 0) {
  UtilityCandidate c;
  c.position = Vec3{x, y, z};
  return c;
}

class AIUtilityTest : public BTNodesTest {
 protected:
  BTNode node{&instance, 1};
};

TEST_F(AIUtilityTest, DistanceBands) {
  struct Case {
    uint32_t mode;
    float min, max, d, score;
  };
  const Case cases[] = {
      {0, 2, 6, 4, 1},  {0, 2, 6, 7, -1},   {1, 2, 6, 2, 1},  {1, 2, 6, 6, 0},  {1, 2, 6, 7, -1},
      {1, 2, 6, 1, -1}, {2, 2, 6, 3, 0.25f}, {3, 2, 6, 4, 1},  {3, 2, 6, 2, 0},  {3, 2, 6, 6, 0},
      {0, 10, 5, 5, 1}, {0, 10, 5, 5.5f, -1}, {0, 10, 5, 4.5f, -1},  // min 10 > max 5 binds as 5..5
      {9, 2, 6, 4, 1},                                                  // other modes act as 0
  };
  for (const Case& c : cases) {
    AIUtility* u = Load(DistanceBody(c.mode, c.min, c.max), 4);
    ASSERT_TRUE(u->Bind(&node));
    EXPECT_FLOAT_EQ(u->Evaluate(&node, At(c.d)), c.score) << c.mode << " " << c.min << ".." << c.max << " at " << c.d;
    u->Destroy();
  }
}

TEST_F(AIUtilityTest, AngleScoresAndTheirSafeEdges) {
  AIUtility* u = Load(AngleBody(0.0f, 180.0f), 5);
  ASSERT_TRUE(u->Bind(&node));
  EXPECT_FLOAT_EQ(u->Evaluate(&node, At(5)), 1.0f);
  EXPECT_NEAR(u->Evaluate(&node, At(0, 5)), 0.5f, 1e-5f);
  EXPECT_NEAR(u->Evaluate(&node, At(-5)), 0.0f, 1e-5f);
  EXPECT_FLOAT_EQ(u->Evaluate(&node, At(0.00001f)), 0.0f);  // at the origin
  // A dot product rounded above 1 stays a number.
  EXPECT_FALSE(std::isnan(u->Evaluate(&node, At(3.0f, 1e-7f, 1e-7f))));
  u->Destroy();
  // Max angle 0: only the reference direction scores, without dividing by 0.
  u = Load(AngleBody(0.0f, 0.0f), 5);
  ASSERT_TRUE(u->Bind(&node));
  EXPECT_FLOAT_EQ(u->Evaluate(&node, At(5)), 1.0f);
  EXPECT_FLOAT_EQ(u->Evaluate(&node, At(0, 5)), -1.0f);
  u->Destroy();
}

TEST_F(AIUtilityTest, RandomDrawsOncePerCandidateAgainstItsChance) {
  for (float chance : {1.0f, 0.0f, 7.0f, -2.0f}) {
    ChunkBuilder b;
    b.U32(0).U32(0).U32(7).F32(1.0f).NullString();
    BTTreeWriter_Param(b, BTTreeWriter_FloatParam(chance));
    AIUtility* u = Load(b.Take(), 7);
    ASSERT_TRUE(u->Bind(&node));
    Random_Seed(12345, 678);
    Random copy = *Random_Global();
    const float s = u->Evaluate(&node, At(0));
    Random_Step(&copy);
    EXPECT_EQ(copy.s0, Random_Global()->s0);
    EXPECT_EQ(s, chance >= 1.0f ? -1.0f : 1.0f) << chance;
    u->Destroy();
  }
}

TEST_F(AIUtilityTest, StoredFormsAndTheFactory) {
  // A version-0 candidate source of kind 0 reads as node entities.
  ChunkBuilder b;
  b.U32(0).U32(0).U32(8).F32(2.0f).NullString().U32(0);
  AIUtility* src = Load(b.Take(), 8);
  auto* source = static_cast<AIUtilityCandidateSource*>(src);
  EXPECT_EQ(source->sourceKind, 2u);
  EXPECT_EQ(source->weight, 2.0f);
  EXPECT_EQ(source->GetCandidateClass(), 53u);
  EXPECT_EQ(source->GetCapacity(), 0u);  // no node entities here
  source->sourceKind = 4;
  source->includeOccupied = 1;
  MemReadStream* w = MemReadStream_Create(64, true);
  source->Save(w);
  AIUtility* back = Load(std::vector<uint8_t>(w->data, w->data + w->position), 8);
  EXPECT_EQ(static_cast<AIUtilityCandidateSource*>(back)->sourceKind, 4u);
  EXPECT_EQ(static_cast<AIUtilityCandidateSource*>(back)->includeOccupied, 1);
  EXPECT_EQ(static_cast<AIUtilityCandidateSource*>(back)->GetCandidateClass(), 2u);
  delete w;
  back->Destroy();
  src->Destroy();
  // Every engine member saves and reads back; the clone keeps the fields.
  for (uint32_t type = 0; type <= 9; ++type) {
    AIUtility* u = AIUtility_Create(type);
    ASSERT_NE(u, nullptr) << type;
    u->weight = 0.5f;
    MemReadStream* out = MemReadStream_Create(64, true);
    u->Save(out);
    AIUtility* again = Load(std::vector<uint8_t>(out->data, out->data + out->position), type);
    EXPECT_EQ(again->type, type);
    EXPECT_EQ(again->weight, 0.5f);
    AIUtility* clone = again->Clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->weight, 0.5f);
    delete out;
    for (AIUtility* x : {u, again, clone}) x->Destroy();
  }
  EXPECT_EQ(AIUtility_Create(10), nullptr);
  // Without a waypoint search the waypoint considerations do not bind.
  AIUtility* area = AIUtility_Create(9);
  EXPECT_FALSE(area->Bind(&node));
  area->Destroy();
}

}  // namespace
