// The movie cache: entries shared by equal requests, one player at a time,
// players released after four idle frames, and entries whose player failed.
#include <gtest/gtest.h>

#include "foundation/time/clock.h"
#include "gui/movies/fmv_player.h"
#include "gui/movies/movie_cache.h"
#include "tools/testsupport/test_roots.h"

namespace {
class MovieCacheTest : public RootedTest {
 protected:
  void TearDown() override {
    MovieCache_Clear();
    EXPECT_EQ(FmvPlayer_Count(), 0u);
  }
  static void Frames(uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) Time_EndFrame();
  }
};

TEST_F(MovieCacheTest, EqualRequestsShareAnEntryUntilTheLastLetsGo) {
  const int32_t a = MovieCache_Acquire("Menu\\Loop", 4, 0, true, false, false, 0);
  const int32_t b = MovieCache_Acquire("menu/loop", 4, 0, true, false, false, 0);  // the same name hash
  const int32_t looped = MovieCache_Acquire("Menu\\Loop", 4, 0, true, true, false, 0);
  const int32_t silent = MovieCache_Acquire("Menu\\Loop", 4, 0, false, false, false, 0);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, looped);
  EXPECT_NE(a, silent);
  ASSERT_NE(MovieCache_Find(a), nullptr);
  EXPECT_EQ(MovieCache_Find(a)->refCount, 2);
  EXPECT_EQ(MovieCache_Find(silent)->flags, 2u);
  EXPECT_EQ(MovieCache_Find(looped)->flags, 1u);
  EXPECT_EQ(MovieCache_Count(), 3u);
  MovieCache_Release(a);
  EXPECT_NE(MovieCache_Find(a), nullptr);
  MovieCache_Release(b);
  EXPECT_EQ(MovieCache_Find(a), nullptr);
  EXPECT_EQ(MovieCache_Count(), 2u);
}

TEST_F(MovieCacheTest, OnePlayerAtATimeReleasedAfterFourIdleFrames) {
  const int32_t a = MovieCache_Acquire("Menu\\A", 4, 0, true, false, false, 0);
  const int32_t b = MovieCache_Acquire("Menu\\B", 5, 0, true, false, false, 7);
  ASSERT_TRUE(MovieCache_Play(a));
  FmvPlayer* p = MovieCache_Find(a)->player;
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->state, kFmvOpened);
  EXPECT_FALSE(p->followsGameClock);
  EXPECT_FALSE(MovieCache_Play(b));  // a holds the one player
  // The update plays the opened movie through (the file is missing: it
  // shows nothing and finishes).
  MovieCache_Update();
  EXPECT_EQ(p->state, kFmvFinished);
  EXPECT_TRUE(MovieCache_Play(a));  // a finished player still counts as playing
  EXPECT_EQ(MovieCache_Find(a)->playCount, 2);
  Frames(4);
  MovieCache_Update();
  EXPECT_NE(MovieCache_Find(a)->player, nullptr);  // four frames: kept
  Frames(1);
  MovieCache_Update();
  EXPECT_EQ(MovieCache_Find(a)->player, nullptr);
  EXPECT_EQ(MovieCache_ActivePlayers(), 0u);
  EXPECT_EQ(MovieCache_Find(a)->refCount, 1);  // the entry stays
  ASSERT_TRUE(MovieCache_Play(b));
  EXPECT_EQ(MovieCache_Find(b)->player->soundCategoryHash, 7u);
  MovieCache_Stop(b);
  EXPECT_EQ(MovieCache_Find(b)->player, nullptr);
}

TEST_F(MovieCacheTest, AFailedEntryNeverPlaysAgain) {
  const int32_t bad = MovieCache_Acquire("Menu\\A", -2, 0, true, false, false, 0);
  EXPECT_FALSE(MovieCache_Play(bad));
  EXPECT_TRUE(MovieCache_Find(bad)->failed);
  EXPECT_EQ(MovieCache_ActivePlayers(), 0u);
  EXPECT_EQ(FmvPlayer_Count(), 0u);
  EXPECT_FALSE(MovieCache_Play(bad));
  // A texture another live player holds fails the same way.
  FmvPlayer* other = FmvPlayer_Construct();
  ASSERT_TRUE(FmvPlayer_Open(other, "x", 9, 32));
  const int32_t taken = MovieCache_Acquire("Menu\\B", 9, 0, true, false, false, 0);
  EXPECT_FALSE(MovieCache_Play(taken));
  FmvPlayer_Release(other);
  EXPECT_FALSE(MovieCache_Play(taken));
}
}  // namespace
