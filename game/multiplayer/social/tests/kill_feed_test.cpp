/*
 * Checks the kill feed at three levels. KillFeedTest adds notices directly and reads them back
 * through the console commands, the attacker test feeds hand-made facts to
 * KillFeed_ResolveAttacker, and KillFeedTrapTest sends a death through KillFeed_OnDeath with real
 * records and a real trap. Both fixtures install their environment before KillFeed_Init and take
 * it away after KillFeed_Free.
 */
#include "game/multiplayer/social/kill_feed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/tests/console_test_support.h"
#include "entity/tests/entity_test_support.h"
#include "game/entities/objects/trap.h"
#include "game/entities/players/player_info.h"

namespace {

// Read by the environment's lambdas at call time, so a test can move the clock or drop the teams
// between two questions.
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
    // The local player is 1000 on team 0 in these tests, the same id and team that Wren is given.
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
  // Bodies differ in z alone, so the measured distance between two players is simply the
  // difference of their z values.
  static KillFeedPlayer Player(const char16_t* name, int32_t team, int32_t id, float z = 0.0f) {
    KillFeedPlayer p;
    p.name = name;
    p.team = team;
    p.playerId = id;
    p.hasPosition = true;
    p.position[2] = z;
    return p;
  }
  // Returns the printed text and whether the command's result was non-zero. Several printed lines
  // are joined with "|", so an unexpected extra line shows up in the comparison.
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
  // Wren is the local player and on the local team, Ash on the other, so the local flag is 1 for
  // the killer and the remote flag for the victim. The row 1 cases ask past the single notice: an
  // empty text or "0", with a false result.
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
  // The bodies stand 100 apart, and 100 to the power 1.05 is about 125.9.
  KillFeed_Add(&wren, ash, kKillIconDefault, kKillWeaponRifle, -1.0f);
  EXPECT_NEAR(KillFeed_At(0)->distance, 125.9f, 0.05f);
  // NaN fails every ordered comparison, so this case breaks if the distance test is written as a
  // plain "less than zero".
  KillFeed_Add(&wren, ash, kKillIconDefault, kKillWeaponRifle, std::nanf(""));
  EXPECT_NEAR(KillFeed_At(0)->distance, 125.9f, 0.05f);
  KillFeedPlayer nowhere = ash;
  nowhere.hasPosition = false;
  KillFeed_Add(&wren, nowhere, kKillIconDefault, kKillWeaponRifle, -1.0f);
  // With one body unknown there is nothing to measure, and 0 raised to 1.05 is still 0.
  EXPECT_EQ(KillFeed_At(0)->distance, 0.0f);
}

TEST_F(KillFeedTest, ADeathWithoutKillerNamesOnlyTheDead) {
  const KillFeedPlayer ash = Player(u"Ash", 1, 1001);
  // The distance of 30 is passed on purpose: a killerless notice must store 0.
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
  // The stored class is None, yet the item flag is 1 because causeFlag is set.
  EXPECT_EQ(Ask(u"Corvane.Chat.KilledMessageWeaponIsItem 0"), Answer("1", true));
  EXPECT_EQ(Ask(u"Corvane.Chat.KilledMessageRemoteVictimNameVisibility 0"), Answer("0", true));
  EXPECT_EQ(Ask(u"Corvane.Chat.KilledMessageDistanceVisibility 0"), Answer("0", true));
}

TEST_F(KillFeedTest, EightNoticesNewestFirstEachGoneEightSecondsAfterIt) {
  const KillFeedPlayer wren = Player(u"Wren", 0, 1000);
  const char16_t* names[] = {u"P0", u"P1", u"P2", u"P3", u"P4", u"P5", u"P6", u"P7", u"P8", u"P9"};
  // P0 arrives at 10 s and P9 at 19 s, one second apart, and the clock ends at 20. Ten notices
  // into eight places push out P0 and P1.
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
  // P3 came at 13 s and is 7.5 s old here, so P2 alone has left, and P3 is now the last row.
  EXPECT_EQ(KillFeed_Count(), 7u);
  EXPECT_EQ(std::u16string(KillFeed_At(6)->victimName), u"P3");
  g_now = 100.0f;
  KillFeed_Update();
  EXPECT_EQ(KillFeed_Count(), 0u);
  EXPECT_EQ(Ask(u"Corvane.Chat.KilledMessageKillerName 0"), Answer("", false));
  // The ring starts again cleanly.
  KillFeed_Add(&wren, Player(u"Q", 1, 1002), kKillIconDefault, kKillWeaponRifle, 1.0f);
  // Expiry has moved the ring's indices on, so this shows that an emptied ring takes a new notice
  // as row 0.
  EXPECT_EQ(KillFeed_Count(), 1u);
  EXPECT_EQ(std::u16string(KillFeed_At(0)->victimName), u"Q");
}

}  // namespace

// The killing weapon and the attacker by what the death's source and owner
// are (6001 the victim's killer's character, 6002 another, 7000 the
// source object, 999 none).
TEST(KillFeedAttacker, TheWeaponAndTheAttackerFollowTheSource) {
  auto held = [](uint32_t icon, int32_t type) {
    KillHeldWeapon w;
    w.held = true;
    w.icon = icon;
    w.weaponType = type;
    return w;
  };
  struct Case {
    const char* name;
    uint32_t source, owner;
    KillSourceFacts facts;
    uint32_t attacker, icon;
    int32_t weaponClass;
  };
  // gone keeps all its defaults: neither source nor owner exists, which gives attacker 999 with or
  // without an owner id.
  KillSourceFacts rifleman, pistolman, unarmed, gone, shell, dud, shellNoOwner, mine, crate, placed, other, self;
  rifleman.sourceExists = true, rifleman.sourceWeapon = held(0x9C527192u, 1);
  pistolman.sourceExists = true, pistolman.sourceWeapon = held(0x1234u, 2);
  unarmed.sourceExists = true;
  shell.sourceExists = shell.ownerExists = shell.projectile = shell.projectileBlueprint = true;
  shell.projectileOwner = 6002, shell.projectileIcon = 0x5555u;
  // These variants copy a finished set of facts and change one field, so shell and crate must be
  // filled in before the lines that copy them.
  dud = shell, dud.projectileBlueprint = false;
  // With no owner on the projectile, the attacker falls back to the damage's owner, 6001 in the
  // table.
  shellNoOwner = shell, shellNoOwner.projectileOwner = 999;
  crate.sourceExists = crate.ownerExists = crate.gameEntity = crate.entityEntry = true, crate.entityIcon = 0x7777u;
  mine = crate, mine.entityOwnerCharacter = 6002;
  placed = crate, placed.entityEntry = false;
  other.ownerExists = true;
  // Source and owner are both 6001 in this case, so the weapon is read from ownerWeapon and
  // sourceWeapon stays unset.
  self.ownerExists = true, self.ownerWeapon = held(0x4444u, 2);
  const Case cases[] = {
      {"a rifle held by the shooter", 6001, 999, rifleman, 6001, 0x9C527192u, kKillWeaponRifle},
      {"a pistol held by the shooter", 6001, 999, pistolman, 6001, 0x1234u, kKillWeaponPistol},
      {"a shooter holding nothing", 6001, 999, unarmed, 6001, 0, kKillWeaponNone},
      {"a shooter no longer here", 6001, 999, gone, 999, 0, kKillWeaponNone},
      {"a projectile: its owner is the attacker", 7000, 6001, shell, 6002, 0x5555u, kKillWeaponItem},
      {"a projectile without its item blueprint", 7000, 6001, dud, 6002, 0, kKillWeaponNone},
      {"a projectile without an owner", 7000, 6001, shellNoOwner, 6001, 0x5555u, kKillWeaponItem},
      {"a game entity: its entry's icon", 7000, 6001, crate, 6001, 0x7777u, kKillWeaponItem},
      {"a trap: its owner player's character", 7000, 6001, mine, 6002, 0x7777u, kKillWeaponItem},
      {"a game entity without an entry", 7000, 6001, placed, 6001, 0, kKillWeaponNone},
      {"the owner as its own source", 6001, 6001, self, 6001, 0x4444u, kKillWeaponPistol},
      {"a source that is nothing known", 7000, 6001, other, 6001, kKillIconNoWeapon, kKillWeaponItem},
      {"an owner no longer here", 7000, 6001, gone, 999, 0, kKillWeaponNone},
  };
  for (const Case& c : cases) {
    KillWeapon w;
    // A caller may reuse its KillWeapon: the cases expecting icon 0 fail if the function does not
    // reset it first.
    w.icon = 0xDEADu;  // anything left over is overwritten
    EXPECT_EQ(KillFeed_ResolveAttacker(c.source, c.owner, c.facts, &w), c.attacker) << c.name;
    EXPECT_EQ(w.icon, c.icon) << c.name;
    EXPECT_EQ(w.weaponClass, c.weaponClass) << c.name;
  }
}

// A trap's blast names the player who placed it as the killer, whoever set
// it off; a trap without an owner player leaves the one who set it off.
class KillFeedTrapTest : public EntityFrameworkTest {
 protected:
  void SetUp() override {
    EntityFrameworkTest::SetUp();
    // This fixture builds on the entity framework rather than ConsoleFixture, so it starts the
    // console itself, and does so before KillFeed_Init registers the commands.
    Console_Init();
    KillFeedEnvironment e;
    e.now = [] { return 10.0f; };
    e.localPlayerId = [] { return int32_t(1000); };
    e.localTeam = [] { return int32_t(0); };
    e.teamGame = [] { return false; };
    // An exponent of 1 leaves distances as they are given.
    e.distanceExponent = [] { return 1.0f; };
    KillFeed_SetEnvironment(&e);
    KillFeed_Init();
  }
  void TearDown() override {
    KillFeed_Free();
    KillFeed_SetEnvironment(nullptr);
    // The fixture owns the records it made; they go before the entity framework is torn down.
    for (PlayerInfo* p : infos) delete p;
    EntityFrameworkTest::TearDown();
    Console_Shutdown();
  }
  // A player's record playing `character`.
  void Player(uint32_t id, uint32_t character) {
    // The constructor takes the player's id, 1000 for example, while playerId holds the character
    // that player controls, such as 6002. Deaths are reported by character, notices name the
    // player.
    PlayerInfo* p = new PlayerInfo(id);
    p->playerId = character;
    infos.push_back(p);
  }
  std::vector<PlayerInfo*> infos;
};

TEST_F(KillFeedTrapTest, ATrapsBlastNamesThePlayerWhoPlacedIt) {
  Player(1000, 6002);  // placed the trap
  Player(1001, 6003);  // walks into it
  Player(1002, 6001);  // shot it to pieces
  // The character that set the trap off must exist here. Without an entity 6001 the owner would
  // count as gone, and the death would have no attacker at all.
  MakeEntity(200, 6001);
  Trap* trap = static_cast<Trap*>(Trap_Create(7000));
  ASSERT_NE(trap, nullptr);
  made_.push_back(trap);
  trap->ownerPlayerId = 1000;
  // Source 7000 is the trap, owner 6001 shot it and 6003 dies. The trap's player 1000 leads to
  // character 6002, which replaces 6001 as attacker, so the notice names Player1000.
  KillFeed_OnDeath(7000, 6001, 6003, 5.0f);
  ASSERT_EQ(KillFeed_Count(), 1u);
  EXPECT_EQ(std::u16string(KillFeed_At(0)->killerName), u"Player1000");
  EXPECT_EQ(std::u16string(KillFeed_At(0)->victimName), u"Player1001");
  // With no placer the damage's owner 6001 stays the attacker, which is Player1002's character.
  trap->ownerPlayerId = 999;
  KillFeed_OnDeath(7000, 6001, 6003, 5.0f);
  EXPECT_EQ(std::u16string(KillFeed_At(0)->killerName), u"Player1002");
  // The placer's own blast: a death without a killer.
  trap->ownerPlayerId = 1001;
  // Player 1001 controls 6003, the victim, so attacker and victim are the same character. The
  // notice is killerless, and the dead player's name stands in the killer's field.
  KillFeed_OnDeath(7000, 6001, 6003, 5.0f);
  EXPECT_EQ(std::u16string(KillFeed_At(0)->killerName), u"Player1001");
  EXPECT_EQ(KillFeed_At(0)->causeFlag, 1);
}
