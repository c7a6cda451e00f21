#include "foundation/values/accumulating_values.h"

#include <gtest/gtest.h>

namespace {
class AccumulatingValuesTest : public ::testing::Test {
 protected:
  void SetUp() override { AccumulatingValues_Clear(); }
  void TearDown() override { AccumulatingValues_Clear(); }
};
}  // namespace

// Keys 5 and 1029 share a bucket: each keeps its own total and rate, and
// removing one leaves the other in the chain.
TEST_F(AccumulatingValuesTest, TotalsGrowByTheirRatesInASharedBucket) {
  AccumulatingValues_Add(5, 2.0f);
  AccumulatingValues_Add(5 + kAccumulatingValueBuckets, -1.0f);
  AccumulatingValues_Add(7, 0.5f);
  AccumulatingValues_Step(0.25f);
  AccumulatingValues_Step(0.25f);
  EXPECT_FLOAT_EQ(AccumulatingValues_Find(5)->total, 1.0f);
  EXPECT_FLOAT_EQ(AccumulatingValues_Find(5 + kAccumulatingValueBuckets)->total, -0.5f);
  EXPECT_FLOAT_EQ(AccumulatingValues_Find(7)->total, 0.25f);
  // Adding an existing key changes its rate and keeps its total.
  AccumulatingValues_Add(7, 4.0f);
  AccumulatingValues_Step(0.5f);
  EXPECT_FLOAT_EQ(AccumulatingValues_Find(7)->total, 2.25f);
  EXPECT_EQ(AccumulatingValues_Count(), 3u);
  EXPECT_TRUE(AccumulatingValues_Remove(5));
  EXPECT_FALSE(AccumulatingValues_Remove(5));
  EXPECT_EQ(AccumulatingValues_Find(5), nullptr);
  ASSERT_NE(AccumulatingValues_Find(5 + kAccumulatingValueBuckets), nullptr);
  EXPECT_EQ(AccumulatingValues_Count(), 2u);
}
