// The host-quality rating (its evaluators and meter) and the ring of
// lobbies that turned this player away.
#include "network/lobby/lobby_search.h"

#include <gtest/gtest.h>

#include "network/lobby/lobby_system.h"
#include "network/online/online_services.h"

namespace {

// Stands in for a real evaluator: score and change flag are set by hand, and nothing here clears
// the flag, so once true it stays true for every later update.
class FixedEvaluator final : public QualityEvaluator {
 public:
  explicit FixedEvaluator(float score) : score(score) {}
  float Evaluate() override { return score; }
  bool HasChanged() override { return changed; }
  float score;
  bool changed = false;
};

// Overrides just the backend id; the progress fields the completion test fills are inherited from
// the service base.
class TestConfig final : public OnlineConfigService {
 public:
  uint32_t BackendId() const override { return 0; }
};

TEST(QualityMeterTest, RatingsFromScores) {
  struct Case {
    const char* what;
    float a, b, c;
    uint8_t rating;
  };
  // The expected ratings fit (mean + 2 x lowest) / 3 x 10, rounded up. The defaults have a mean of
  // 0.579 and a lowest score of 0.4375, giving 4.85 and so 5. In the out-of-range row the 7 adds
  // nothing to the sum and the lowest stays 1, but the mean is still 2/3: 8.9, so 9.
  const Case cases[] = {
      {"the defaults: completion, speed, NAT", 0.5f, 0.4375f, 0.8f, 5},
      {"all perfect", 1.0f, 1.0f, 1.0f, 10},
      {"all zero", 0.0f, 0.0f, 0.0f, 0},
      {"a score out of range counts only in the divisor", 1.0f, 1.0f, 7.0f, 9},
      {"no NAT path", 0.5f, 0.4375f, 0.0f, 2},
  };
  for (const Case& c : cases) {
    FixedEvaluator a(c.a), b(c.b), n(c.c);
    // The list has no count, so the null entry has to end it.
    QualityEvaluator* list[] = {&a, &b, &n, nullptr};
    QualityMeter meter;
    EXPECT_TRUE(QualityMeter_AddEvaluators(&meter, list)) << c.what;
    EXPECT_EQ(meter.rating, c.rating) << c.what;
  }
}

TEST(QualityMeterTest, UpdatesOnlyWhenAnEvaluatorChangedAndHoldsThree) {
  FixedEvaluator a(1.0f), b(1.0f), c(1.0f), d(0.0f);
  // The fourth score is 0, so a rating of 10 below also proves that it took no part.
  QualityEvaluator* list[] = {&a, &b, &c, &d, nullptr};
  QualityMeter meter;
  // False reports that the list did not fit whole; the first three are still kept and rated at
  // once.
  EXPECT_FALSE(QualityMeter_AddEvaluators(&meter, list));  // the fourth is not taken
  EXPECT_EQ(meter.count, 3u);
  EXPECT_EQ(meter.rating, 10u);
  a.score = 0.0f;
  EXPECT_FALSE(QualityMeter_Update(&meter));  // nobody said it changed
  EXPECT_EQ(meter.rating, 10u);
  a.changed = true;
  EXPECT_TRUE(QualityMeter_Update(&meter));
  EXPECT_EQ(meter.rating, 3u);  // (2/3 + 2 x 0) / 3 x 10 = 2.2, up to 3
}

TEST(QualityEvaluatorTest, SpeedSteps) {
  struct Case {
    uint32_t bytesPerSecond;
    float score;
  };
  const Case cases[] = {
      {0, 0.4375f},                // the default, 128 KiB/s
      {32 * 1024, 0.125f},         // the top of the first step
      {96 * 1024, 0.375f},         // the top of the third
      {10000 * 1024 + 1, 1.0f},    // past the last threshold
  };
  SpeedEvaluator speed;
  for (const Case& c : cases) {
    // The input is static, shared by every SpeedEvaluator, and 0 selects the default rate.
    SpeedEvaluator::SetInput(c.bytesPerSecond);
    EXPECT_NEAR(speed.Evaluate(), c.score, 1e-6) << c.bytesPerSecond;
    // Evaluating takes note of the input, so a change shows only after a different one is set.
    EXPECT_FALSE(speed.HasChanged());
  }
  SpeedEvaluator::SetInput(1);
  EXPECT_TRUE(speed.HasChanged());
  // Puts the default back, since the static input would otherwise carry over into later tests.
  SpeedEvaluator::SetInput(0);
}

TEST(QualityEvaluatorTest, CompletionFromTheRecordOfTheKind) {
  TestConfig config;
  OnlineServices_SetCurrent(kOnlineConfig, &config);
  CompletionEvaluator completion;
  EXPECT_FLOAT_EQ(completion.Evaluate(), 0.5f);  // no progress yet: the default
  config.progressValid = true;
  // The ratio is (done + 0.5) / (total + 1), so 9 of 9 gives 0.95 rather than 1; the range from
  // 0.2 up to 1 is then stretched over 0 to 1.
  config.progress[1].totalSteps = 9;
  config.progress[1].stepsDone = 9;  // (9.5 / 10 - 0.2) / 0.8
  EXPECT_NEAR(completion.Evaluate(), 0.9375f, 1e-6);
  config.progress[1].stepsDone = 0;  // 0.05 is under the low end
  EXPECT_FLOAT_EQ(completion.Evaluate(), 0.0f);
  // Half means a ratio of 0.5: (0.5 - 0.2) / 0.8 = 0.375.
  config.progress[1].stepsDone = 12;  // more done than started counts as half
  EXPECT_NEAR(completion.Evaluate(), 0.375f, 1e-6);
  // The registered config is a local of this test, so it must be withdrawn before it goes out of
  // scope.
  OnlineServices_SetCurrent(kOnlineConfig, nullptr);
}

// A lobby of members with given NAT types; the local one is first.
class NatTest : public ::testing::Test {
 protected:
  // Member ids are the index plus one, which is why the host's id is hostIndex + 1. An earlier
  // lobby is not released here; the caller does that first.
  void Build(std::initializer_list<uint32_t> types, uint32_t hostIndex) {
    lobby_ = new Lobby(8, 0, nullptr, 0);
    uint32_t i = 0;
    for (uint32_t t : types) {
      LobbyPlayer* p = new LobbyPlayer;
      p->natType = t;
      p->info.memberId = i + 1;
      if (i == 0) p->flags |= kLobbyPlayerLocal;
      lobby_->players[i++] = p;
    }
    lobby_->memberCount = i;
    lobby_->data.hostMemberId = hostIndex + 1;
    LobbySystem_Get().lobby = lobby_;
  }
  void TearDown() override {
    LobbySystem_Get().lobby = nullptr;
    delete lobby_;
  }
  Lobby* lobby_ = nullptr;
};

TEST_F(NatTest, Scores) {
  struct Case {
    const char* what;
    std::initializer_list<uint32_t> types;
    uint32_t host;
    float score;
  };
  // Type 1 is open, 2 moderate, 3 strict and 0 unknown. The last two rows differ only in the
  // host's type.
  const Case cases[] = {
      {"open", {1, 2}, 1, 1.0f},
      {"unknown", {0, 2}, 1, 0.0f},
      {"strict", {3, 2}, 1, 0.0f},
      {"moderate", {2, 2}, 1, 0.8f},
      {"a strict member and an open host", {2, 3, 1}, 2, 0.0f},
      {"a strict member and a moderate host", {2, 3, 2}, 2, 0.8f},
  };
  for (const Case& c : cases) {
    Build(c.types, c.host);
    NatEvaluator nat;
    EXPECT_FLOAT_EQ(nat.Evaluate(), c.score) << c.what;
    LobbySystem_Get().lobby = nullptr;
    delete lobby_;
    // Nulled so that TearDown, which deletes the same pointer, has nothing left to free.
    lobby_ = nullptr;
  }
  NatEvaluator nat;
  EXPECT_FLOAT_EQ(nat.Evaluate(), 0.0f);  // no lobby
}

class RecentLobbyTest : public ::testing::Test {
 protected:
  void SetUp() override { RecentLobbyRing_Reset(); }
  // The ring and the lobby system outlive each test; clearing here also covers a test that a
  // failed ASSERT ends early.
  void TearDown() override {
    RecentLobbyRing_Reset();
    LobbySystem& s = LobbySystem_Get();
    delete[] s.results;
    s.results = nullptr;
    s.resultCount = 0;
  }
  // Entries differ in the lobby id alone, so that is what the lookups tell them apart by.
  static LobbySearchEntry Entry(uint64_t id) {
    LobbySearchEntry e;
    e.lobbyId = id;
    return e;
  }
};

TEST_F(RecentLobbyTest, KeepsTheThirtyTwoNewestOnceEach) {
  // One more than the ring holds, so the last add overwrites the oldest entry, id 1.
  for (uint64_t id = 1; id <= 33; ++id) {
    const LobbySearchEntry e = Entry(id);
    RecentLobbyRing_Add(&e, 1);
  }
  const LobbySearchEntry first = Entry(1), second = Entry(2), last = Entry(33), none = Entry(99);
  EXPECT_EQ(RecentLobbyRing_Find(&first), nullptr);  // the 33rd took its place
  ASSERT_NE(RecentLobbyRing_Find(&second), nullptr);
  ASSERT_NE(RecentLobbyRing_Find(&last), nullptr);
  EXPECT_EQ(RecentLobbyRing_Find(&none), nullptr);
  // Known lobbies and mark 0 add nothing.
  RecentLobbyRing_Add(&last, 2);
  // A second add with mark 2 leaves the first mark standing.
  EXPECT_EQ(RecentLobbyRing_Find(&last)->mark, 1u);
  RecentLobbyRing_Add(&none, 0);
  EXPECT_EQ(RecentLobbyRing_Find(&none), nullptr);
  EXPECT_NE(RecentLobbyRing_Find(&second), nullptr);
}

TEST_F(RecentLobbyTest, KickedLobbiesLeaveTheResultsFailedOnesShowAsSeen) {
  LobbySystem& s = LobbySystem_Get();
  s.results = new LobbySearchEntry[kLobbySearchResults];
  const uint64_t ids[] = {10, 11, 12, 13, 14};
  for (uint64_t id : ids) s.results[s.resultCount++] = Entry(id);
  const LobbySearchEntry kicked1 = Entry(10), kicked2 = Entry(14), failed = Entry(12);
  // Mark 2 takes a lobby out of the results; mark 1 keeps it and flags it as seen.
  RecentLobbyRing_Add(&kicked1, 2);
  // Once 14 fills slot 0, that slot has to be checked again, or 14 would stay in the list.
  RecentLobbyRing_Add(&kicked2, 2);  // the last one moves over the first
  RecentLobbyRing_Add(&failed, 1);
  LobbySearch_MarkResults();
  ASSERT_EQ(s.resultCount, 3u);
  // Removal reorders the results, so the checks go by id and not by position.
  for (uint32_t i = 0; i < s.resultCount; ++i) {
    EXPECT_NE(s.results[i].lobbyId, 10u);
    EXPECT_NE(s.results[i].lobbyId, 14u);
    EXPECT_EQ(s.results[i].seen, s.results[i].lobbyId == 12 ? 1 : 0) << s.results[i].lobbyId;
  }
}

}  // namespace
