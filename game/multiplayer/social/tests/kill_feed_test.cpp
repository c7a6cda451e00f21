#include "game/multiplayer/social/kill_feed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/tests/console_test_support.h"

namespace {

float g_now = 10.0f;
bool g_teams = true;

class KillFeedTest : public ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    g_now = 10.0f;
    g_teams = true;
    KillFeedEnvironment e;
    e.now = [] { return g_now; };
    e.localPlayerId = [] { return int32_t(1000); };
    e.localTeam = [] { return int32_t(0); };
    e.teamGame = [] { return g_teams; };
    e.distanceExponent = [] { return 1.05f; };
    KillFeed_SetEnvironment(&e);
    KillFeed_Init();
  }
  void TearDown() override {
    KillFeed_Free();
    KillFeed_SetEnvironment(nullptr);
    ConsoleFixture::TearDown();
  }
  static KillFeedPlayer Player(const char16_t* name, int32_t team, int32_t id, float z = 0.0f) {
    KillFeedPlayer p;
    p.name = name;
    p.team = team;
    p.playerId = id;
    p.hasPosition = true;
    p.position[2] = z;
    return p;
  }
  std::pair<std::string, bool> Ask(const std::u16string& line) {
    Run r = Capture(line.c_str());
    EXPECT_TRUE(r.handled);
    std::string text;
    for (const std::string& l : r.lines) text += (text.empty() ? "" : "|") + l;
    return {text, r.result != 0};
  }
};

using Answer = std::pair<std::string, bool>;

TEST_F(KillFeedTest, AKillIsShownWithBothNamesAndItsSides) {
  const KillFeedPlayer wren = Player(u"Wren", 0, 1000), ash = Player(u"Ash", 1, 1001);
  KillFeed_Add(&wren, ash, kKillIconDefault, kKillWeaponPistol, 10.0f);
  const struct {
    const char16_t* line;
    Answer answer;
  } cases[] = {
      {u"Corvane.Chat.GetKilledMessageForDisplay 0", {"1", true}},
      {u"Corvane.Chat.KilledMessageKillerName 0", {"Wren", true}},
      {u"Corvane.Chat.KilledMessageVictimName 0", {"Ash", true}},
      {u"Corvane.Chat.KilledMessageLocalKillerNameVisibility 0", {"1", true}},
      {u"Corvane.Chat.KilledMessageRemoteKillerNameVisibility 0", {"0", true}},
      {u"Corvane.Chat.KilledMessageLocalVictimNameVisibility 0", {"0", true}},
      {u"Corvane.Chat.KilledMessageRemoteVictimNameVisibility 0", {"1", true}},
      {u"Corvane.Chat.KilledMessageWeaponIsPistol 0", {"1", true}},
      {u"Corvane.Chat.KilledMessageWeaponIsRifle 0", {"0", true}},
      {u"Corvane.Chat.KilledMessageDistanceVisibility 0", {"1", true}},
      {u"Corvane.Chat.KilledMessageIsLocalPlayer 0", {"1", true}},
      {u"Corvane.Chat.KilledMessageKillerName 1", {"", false}},
      {u"Corvane.Chat.GetKilledMessageForDisplay 1", {"0", false}},
  };
  for (const auto& c : cases) EXPECT_EQ(Ask(c.line), c.answer) << U8(c.line);
  // Without teams every killer is shown as another side's.
  g_teams = false;
  EXPECT_EQ(Ask(u"Corvane.Chat.KilledMessageLocalKillerNameVisibility 0"), Answer("0", true));
  EXPECT_EQ(Ask(u"Corvane.Chat.KilledMessageRemoteKillerNameVisibility 0"), Answer("1", true));
}

TEST_F(KillFeedTest, AnUnknownDistanceIsMeasuredBetweenTheBodiesAndRaised) {
  const KillFeedPlayer wren = Player(u"Wren", 0, 1000, 0.0f), ash = Player(u"Ash", 1, 1001, 100.0f);
  KillFeed_Add(&wren, ash, kKillIconDefault, kKillWeaponRifle, -1.0f);
  EXPECT_NEAR(KillFeed_At(0)->distance, 125.9f, 0.05f);
  KillFeed_Add(&wren, ash, kKillIconDefault, kKillWeaponRifle, std::nanf(""));
  EXPECT_NEAR(KillFeed_At(0)->distance, 125.9f, 0.05f);
  KillFeedPlayer nowhere = ash;
  nowhere.hasPosition = false;
  KillFeed_Add(&wren, nowhere, kKillIconDefault, kKillWeaponRifle, -1.0f);
  EXPECT_EQ(KillFeed_At(0)->distance, 0.0f);
}

TEST_F(KillFeedTest, ADeathWithoutKillerNamesOnlyTheDead) {
  const KillFeedPlayer ash = Player(u"Ash", 1, 1001);
  KillFeed_Add(nullptr, ash, kKillIconNoWeapon, kKillWeaponNone, 30.0f);
  const KilledMessage* m = KillFeed_At(0);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(std::u16string(m->killerName), u"Ash");
  EXPECT_EQ(m->killerTeam, 1);
  EXPECT_EQ(m->victimName[0], 0);
  EXPECT_EQ(m->victimTeam, int32_t(kKillTeamNone));
  EXPECT_EQ(m->victimPlayerId, int32_t(kKillPlayerNone));
  EXPECT_EQ(m->weaponClass, kKillWeaponNone);
  EXPECT_EQ(m->distance, 0.0f);
  EXPECT_EQ(m->causeIcon.key, kKillIconNoWeapon);
  EXPECT_EQ(Ask(u"Corvane.Chat.KilledMessageWeaponIsItem 0"), Answer("1", true));
  EXPECT_EQ(Ask(u"Corvane.Chat.KilledMessageRemoteVictimNameVisibility 0"), Answer("0", true));
  EXPECT_EQ(Ask(u"Corvane.Chat.KilledMessageDistanceVisibility 0"), Answer("0", true));
}

TEST_F(KillFeedTest, EightNoticesNewestFirstEachGoneEightSecondsAfterIt) {
  const KillFeedPlayer wren = Player(u"Wren", 0, 1000);
  const char16_t* names[] = {u"P0", u"P1", u"P2", u"P3", u"P4", u"P5", u"P6", u"P7", u"P8", u"P9"};
  for (int i = 0; i < 10; ++i) {
    KillFeed_Add(&wren, Player(names[i], 1, 1001 + i), kKillIconDefault, kKillWeaponRifle, 1.0f);
    g_now += 1.0f;
  }
  ASSERT_EQ(KillFeed_Count(), kKillFeedNotices);
  std::vector<std::u16string> shown;
  for (uint32_t i = 0; i < KillFeed_Count(); ++i) shown.push_back(KillFeed_At(i)->victimName);
  EXPECT_EQ(shown, (std::vector<std::u16string>{u"P9", u"P8", u"P7", u"P6", u"P5", u"P4", u"P3", u"P2"}));
  // P2 came at 12 s; now is 20 s: at 20.5 s it has been 8.5 s.
  g_now = 20.5f;
  KillFeed_Update();
  EXPECT_EQ(KillFeed_Count(), 7u);
  EXPECT_EQ(std::u16string(KillFeed_At(6)->victimName), u"P3");
  g_now = 100.0f;
  KillFeed_Update();
  EXPECT_EQ(KillFeed_Count(), 0u);
  EXPECT_EQ(Ask(u"Corvane.Chat.KilledMessageKillerName 0"), Answer("", false));
  // The ring starts again cleanly.
  KillFeed_Add(&wren, Player(u"Q", 1, 1002), kKillIconDefault, kKillWeaponRifle, 1.0f);
  EXPECT_EQ(KillFeed_Count(), 1u);
  EXPECT_EQ(std::u16string(KillFeed_At(0)->victimName), u"Q");
}

}  // namespace
