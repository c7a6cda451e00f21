// Selection policies with a seeded generator: which records they draw
// among and how many steps of the generator they take.
#include <set>

#include "ai/behaviour/utility/utility_candidate.h"
#include "ai/behaviour/utility/utility_policy.h"
#include "ai/behaviour/tests/bt_nodes_fixture.h"
#include "foundation/streams/variant.h"
#include "foundation/time/random.h"

namespace {

// Runs every policy type on small hand-made score lists and checks which records it can pick and
// how far it advances the global random generator. Picks builds a fresh policy per seed, sets its
// amount, binds it, selects once, then replays a copy of the generator until it catches up. The
// other tests call the policies directly to check record order, unknown types, a save and load
// round trip, binding by value type and cloning.
class UtilityPolicyTest : public BTNodesTest {
 protected:
  // The set of records (by guid) the policy picks over many seeds, and the
  // generator steps each Select took (the same for every seed).
  std::set<uint32_t> Picks(uint32_t type, float amount, std::vector<float> scores, uint32_t* steps) {
    std::set<uint32_t> picked;
    *steps = 0;
    for (uint32_t seed = 1; seed <= 64; ++seed) {
      UtilityPolicy* p = UtilityPolicy_Create(type);
      // Type 1 reads its amount as an integer and the other types with an amount read a float,
      // while type 0 has none to set.
      if (type == 1) VariantPtr_SetInt(&static_cast<UtilityPolicyAmount*>(p)->amount.value, int32_t(amount));
      else if (type != 0) VariantPtr_SetFloat(&static_cast<UtilityPolicyAmount*>(p)->amount.value, amount);
      BTNode node(&instance, 1);
      EXPECT_TRUE(p->Bind(&node));
      std::vector<UtilityCandidate> c(scores.size());
      for (size_t i = 0; i < scores.size(); ++i) {
        c[i].guid = uint32_t(i);
        c[i].score = scores[i];
      }
      Random_Seed(seed * 7919u, seed);
      // The copy is taken after seeding and before Select, so the steps needed to bring it level
      // with the global generator are exactly those Select took.
      Random copy = *Random_Global();
      uint32_t index = 99;
      EXPECT_TRUE(p->Select(c.data(), uint32_t(c.size()), &index));
      uint32_t n = 0;
      while (copy.s0 != Random_Global()->s0 || copy.s1 != Random_Global()->s1) {
        Random_Step(&copy);
        // Gives up at five steps, so a generator that never matches fails the step check instead
        // of looping forever.
        if (++n > 4) break;
      }
      *steps = n;
      // Select may reorder the list, so the guid is recorded; the index alone would not identify
      // the original record.
      picked.insert(c[index].guid);
      p->Destroy();
    }
    return picked;
  }
};

TEST_F(UtilityPolicyTest, EachPolicyDrawsAmongItsShare) {
  struct Case {
    uint32_t type;
    float amount;
    std::vector<float> scores;
    std::set<uint32_t> picks;
    uint32_t steps;
  };
  // With type 2, 50 percent of five records is 2.5, cut to two: guids 1 and 2, scoring 0.5 and
  // 0.4.
  const Case cases[] = {
      {0, 0, {0.2f, 0.9f, 0.9f}, {1, 2}, 1},          // a tie draws once
      {0, 0, {0.2f, 0.9f, 0.5f}, {1}, 0},             // no tie, no draw
      {1, 0, {0.1f, 0.4f, 0.3f, 0.2f}, {1}, 1},       // below 2 -> the best
      {1, 1, {0.1f, 0.4f, 0.3f, 0.2f}, {1}, 1},
      {1, 10, {0.1f, 0.4f, 0.3f, 0.2f}, {0, 1, 2, 3}, 1},
      {1, -1, {0.1f, 0.4f, 0.3f, 0.2f}, {0, 1, 2, 3}, 1},  // unsigned: all
      {2, 10, {0.1f, 0.4f, 0.3f, 0.2f}, {1}, 1},            // 0.4 -> 1
      {2, 50, {0.1f, 0.5f, 0.4f, 0.3f, 0.2f}, {1, 2}, 1},   // 2.5 -> 2
      {3, 0, {0.5f, 0.9f, 0.9f, 0.1f}, {1, 2}, 1},
      {3, 100, {0.5f, 0.9f, 0.9f, 0.1f}, {0, 1, 2, 3}, 1},
      {3, 50, {0.9f}, {0}, 1},
  };
  for (const Case& c : cases) {
    uint32_t steps = 0;
    EXPECT_EQ(Picks(c.type, c.amount, c.scores, &steps), c.picks) << c.type << " " << c.amount;
    EXPECT_EQ(steps, c.steps) << c.type << " " << c.amount;
  }
}

TEST_F(UtilityPolicyTest, BestKeepsTheTiedRecordsInFront) {
  UtilityPolicy* p = UtilityPolicy_Create(0);
  UtilityCandidate c[3];
  c[0].score = 0.2f;
  c[1].score = 0.9f;
  c[1].guid = 11;
  c[2].score = 0.9f;
  c[2].guid = 12;
  uint32_t index = 0;
  ASSERT_TRUE(p->Select(c, 3, &index));
  // The tied records were at positions 1 and 2 and must now fill 0 and 1 in their old order, with
  // the index pointing at one of them.
  EXPECT_EQ(c[0].guid, 11u);
  EXPECT_EQ(c[1].guid, 12u);
  EXPECT_LT(index, 2u);
  p->Destroy();
  EXPECT_EQ(UtilityPolicy_Create(4), nullptr);
}

TEST_F(UtilityPolicyTest, StreamAndBinding) {
  UtilityPolicy* p = UtilityPolicy_Create(2);
  VariantPtr_SetFloat(&static_cast<UtilityPolicyAmount*>(p)->amount.value, 33.0f);
  MemReadStream* w = MemReadStream_Create(64, true);
  p->Save(w);
  UtilityPolicy* back = UtilityPolicy_Create(2);
  MemReadStream r(w->data, w->position);
  ChunkReader_EnterBody(&r, w->position);
  ASSERT_TRUE(back->Load(&r));
  BTNode node(&instance, 1);
  ASSERT_TRUE(back->Bind(&node));
  // Load restores only the amount; boundFloat is filled by Bind, so this covers both steps.
  EXPECT_EQ(static_cast<UtilityPolicyAmount*>(back)->boundFloat, 33.0f);
  // A count policy needs an int.
  UtilityPolicy* count = UtilityPolicy_Create(1);
  VariantPtr_SetFloat(&static_cast<UtilityPolicyAmount*>(count)->amount.value, 3.0f);
  EXPECT_FALSE(count->Bind(&node));
  // The clone is never bound itself, so its value must come from the copy.
  UtilityPolicy* clone = back->Clone();
  EXPECT_EQ(static_cast<UtilityPolicyAmount*>(clone)->boundFloat, 33.0f);
  delete w;
  for (UtilityPolicy* q : {p, back, count, clone}) q->Destroy();
}

}  // namespace
