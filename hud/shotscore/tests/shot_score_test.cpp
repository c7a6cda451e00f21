/*
 * Drives the shot-score display through its public calls while the world around it gives answers
 * the tests control. The fixture installs callbacks that read one World object and record the
 * messages sent. Play picks the game type and resets the display; a test then feeds in log
 * entries, frame updates or encoded messages and checks the current record, the queue, the HUD
 * flags and the captured messages. The rounding, payload and text tests call their functions
 * directly. Game type, HUD state and text tables are shared by the whole process, so the fixture
 * puts them back after each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/entities/players/player_record.h"
#include "game/flow/levels/game_type.h"
#include "hud/core/hud_object.h"
#include "hud/core/hud_vars.h"
#include "hud/shotscore/shot_score.h"
#include "network/base/net_message.h"
#include "resources/text/text_table.h"

namespace {

// kStranger is the one id here that playerKnown refuses. None of them is 999, which the records
// use for nobody.
constexpr uint32_t kLocal = 1000, kEnemy = 1001, kTagger = 1002, kStranger = 1003;
constexpr uint32_t kVictimGuid = 6000;

// One captured message. The bytes are copied into a vector, so a test can decode them after the
// send call has returned.
struct Sent {
  uint32_t type, receiver, shooter;
  std::vector<uint8_t> payload;
};

// What the callbacks answer from. A test changes these members between calls to alter the victim
// or to start the reward popup: popup above 0 means it is running.
struct World {
  ShotScoreVictim victim;
  float popup = 0;
  std::vector<Sent> sent;
};
// The world's callbacks are plain function pointers, so the lambdas cannot capture the fixture and
// reach its World through this pointer instead.
World* g_w = nullptr;

class ShotScoreTest : public ::testing::Test {
 protected:
  // The default victim qualifies: an AI-controlled actor with the body flag, not the local
  // character. Its tagger stays 999, so no assist message is expected unless a test names a
  // tagger.
  void SetUp() override {
    g_w = &w;
    w.victim.found = true;
    w.victim.actor = true;
    w.victim.aiControlled = true;
    w.victim.shotScoreFlag = true;
    w.victim.controllerId = kEnemy;
    ShotScoreWorld world;
    world.victim = [](uint32_t) { return g_w->victim; };
    world.playerKnown = [](uint32_t id) { return id == kLocal || id == kEnemy || id == kTagger; };
    world.localController = []() { return kLocal; };
    world.popupTimer = []() { return g_w->popup; };
    world.send = [](uint32_t type, uint32_t receiver, uint32_t shooter, const uint8_t* p, uint32_t n) {
      g_w->sent.push_back({type, receiver, shooter, std::vector<uint8_t>(p, p + n)});
    };
    HudShotScore_SetWorld(&world);
    // Taken before a test calls Play, which overwrites both; TearDown writes them back.
    savedType = GameType_Current();
    savedSingle = GameType_IsSinglePlayer();
  }
  // The order matters: the display shuts down while its callbacks still work, the game's answers
  // then replace them, and g_w is cleared last because the lambdas dereference it without a check.
  void TearDown() override {
    HudShotScore_Shutdown();
    HudShotScore_SetWorld(nullptr);
    GameType_Set(savedType);
    GameType_ApplyFlags(savedType);
    GameType_SetSinglePlayer(savedSingle);
    TextTableRegistry_Clear();
    HudState_Reset();
    g_w = nullptr;
  }
  // Single-player (mode 1, minimum 10) or adversarial play (mode 2, minimum 0).
  void Play(bool adversarial) {
    // The game type is set before the reset, since the reset takes its settings and mode from it.
    // The step is then fixed at 5, so the expected scores do not depend on the mode's own step.
    GameType_Set(adversarial ? 8 : 0);
    GameType_ApplyFlags(adversarial ? 8 : 0);
    GameType_SetSinglePlayer(!adversarial);
    HudShotScore_Reset();
    HudShotScore_Settings().step = 5.0f;
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(HudShotScore_Mode(), adversarial ? 2u : 1u);
  }
  // Builds a log entry against the one victim GUID. The 42 in maximum is what the record must
  // later report as its distance.
  static PlayerHitEntry Entry(uint32_t key, float score, int32_t hits) {
    PlayerHitEntry e;
    e.subjectId = kVictimGuid;
    e.key = key;
    e.amount = score;
    e.maximum = 42.0f;
    e.b = hits;
    return e;
  }
  World w;
  uint32_t savedType = 0;
  bool savedSingle = true;
};

TEST_F(ShotScoreTest, ScoresRoundToTheStepWithHalvesToTheEvenMultiple) {
  // Worked rows: 12.5 / 5 is 2.5, which goes to the even 2 and gives 10, while 17.5 / 5 is 3.5 and
  // goes to 4, giving 20. In the last row 26 / 2.5 is 10.4, rounded to 10, then multiplied by the
  // truncated step 2, so 20 and not 25.
  const struct {
    float score, step, rounded;
  } rows[] = {{12.0f, 5.0f, 10.0f}, {12.5f, 5.0f, 10.0f}, {17.5f, 5.0f, 20.0f}, {7.0f, 5.0f, 5.0f},
              {12.0f, 0.0f, 10.0f}, {12.0f, -1.0f, 10.0f}, {26.0f, 2.5f, 20.0f}};
  for (const auto& r : rows) EXPECT_FLOAT_EQ(HudShotScore_Round(r.score, r.step), r.rounded) << r.score << " / " << r.step;
}

TEST_F(ShotScoreTest, WhichShotsMakeARecord) {
  struct Row {
    const char* name;
    bool adversarial;
    float score;
    int32_t hits;
    bool localVictim;
    bool shown;
    float recordScore;
  };
  // Outside adversarial play the minimum of 10 is applied twice: to the raw score, where a second
  // hit excuses a low one, and to the rounded score, where nothing does. So 7 with two hits passes
  // the first test, becomes 5 and is still dropped. With a minimum of 0 the same 5 is shown.
  const Row rows[] = {
      {"12 shows as 10", false, 12.0f, 1, false, true, 10.0f},
      {"7 with one hit does not qualify", false, 7.0f, 1, false, false, 0},
      {"7 with two hits qualifies but rounds below the minimum", false, 7.0f, 2, false, false, 0},
      {"7 in adversarial play shows as 5", true, 7.0f, 1, false, true, 5.0f},
      {"the local player's own character never", true, 50.0f, 3, true, false, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Play(r.adversarial);
    w.victim.localCharacter = r.localVictim;
    PlayerHitEntry e = Entry(77, r.score, r.hits);
    HudShotScore_Evaluate(&e);
    // Adversarial records wait in the queue and have not become current yet, so each mode is
    // checked where its record lands. QueueAt may give null for an empty queue, which is why the
    // pointer is tested first.
    const ShotScoreRecord* shown = r.adversarial ? HudShotScore_QueueAt(0) : &HudShotScore_Current();
    const bool made = shown && shown->key == 77u && shown->timer > 0.0f;
    EXPECT_EQ(made, r.shown);
    if (made) {
      EXPECT_FLOAT_EQ(shown->score, r.recordScore);
      EXPECT_EQ(shown->shooter, kLocal);
      EXPECT_EQ(shown->victim, kEnemy);
      EXPECT_FLOAT_EQ(shown->distance, 42.0f);
    }
    // Ends the row's display, so a record made by one row cannot pass for the next row's result.
    HudShotScore_Shutdown();
  }
}

TEST_F(ShotScoreTest, AnAIVictimNeedsItsBodyFlagOutsideAdversarialPlay) {
  Play(false);
  w.victim.shotScoreFlag = false;
  PlayerHitEntry e = Entry(5, 40.0f, 1);
  HudShotScore_Evaluate(&e);
  // A refused entry is left unmarked. That is what lets the same entry be evaluated again below,
  // once it counts as a vehicle.
  EXPECT_EQ(e.d, 0) << "not reported";
  EXPECT_FALSE(HudShotScore_Current().timer > 0.0f);
  // A vehicle shows without the flag.
  e.subjectFlag = 1;
  HudShotScore_Evaluate(&e);
  EXPECT_EQ(e.d, 1);
  EXPECT_EQ(HudShotScore_Current().vehicle, 1);
}

TEST_F(ShotScoreTest, TheFirstRuleThatAppliesDecidesAndARunningPopupBlocks) {
  struct Row {
    const char* name;
    uint8_t vehicle, flagA, flagC;
    int32_t kind, special;
    bool downed;
    float popup;
    bool shown;
  };
  // Each row sets one reason for a record, except the first, which sets two to show that the
  // vehicle wins and kind 3 is not recorded. The popup rows show that a running popup holds back
  // both flag A and a plain kill.
  const Row rows[] = {
      {"vehicle before kind", 1, 0, 0, 3, 0, false, 0, true},
      {"flag A", 0, 1, 0, kPlayerHitKindNone, 0, false, 0, true},
      {"flag A with the popup up", 0, 1, 0, kPlayerHitKindNone, 0, false, 2.0f, false},
      {"flag C gives bonus index 1", 0, 0, 1, kPlayerHitKindNone, 0, false, 0, true},
      {"a downed kill", 0, 0, 0, kPlayerHitKindNone, 0, true, 0, true},
      {"special 8", 0, 0, 0, kPlayerHitKindNone, 8, false, 0, true},
      {"plain with the popup up", 0, 0, 0, kPlayerHitKindNone, 0, false, 2.0f, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Play(false);
    w.popup = r.popup;
    w.victim.downed = r.downed;
    // The downed row has no hits at all, so its record rests on the downed state and not on the
    // hit count.
    PlayerHitEntry e = Entry(9, 22.0f, r.downed ? 0 : 1);
    e.subjectFlag = r.vehicle;
    e.c = r.flagA;
    e.f = r.flagC;
    e.mergedKind = r.kind;
    e.firstKind = r.special;
    HudShotScore_Evaluate(&e);
    const ShotScoreRecord& c = HudShotScore_Current();
    ASSERT_EQ(c.timer > 0.0f, r.shown);
    // A blocked row skips the clean-up at the end of the loop. The next row is not affected,
    // because it calls Play and assigns popup and downed again before evaluating.
    if (!r.shown) continue;
    // 22 / 5 is 4.4, rounded to 4, so every shown row scores 20.
    EXPECT_FLOAT_EQ(c.score, 20.0f);
    EXPECT_EQ(c.vehicle, r.vehicle);
    EXPECT_EQ(c.kind, r.vehicle ? 0u : uint32_t(r.kind == kPlayerHitKindNone ? 0 : r.kind));
    EXPECT_EQ(c.flagA, r.vehicle ? 0 : r.flagA);
    EXPECT_EQ(c.bonusIndex, r.flagC ? 1u : 0u);
    EXPECT_EQ(c.downed, r.downed ? 1 : 0);
    EXPECT_EQ(c.kind8, r.special == 8 ? 1 : 0);
    HudShotScore_Shutdown();
    w.popup = 0;
    w.victim.downed = false;
  }
}

TEST_F(ShotScoreTest, TheLogIsScannedNewestFirstAndEachShotReportsOnce) {
  Play(false);
  // The log is a ring. With the write index at 1 the newest entry is slot 0, and the scan goes
  // back through the wrap to slots 31 and 30.
  PlayerHitEntry log[kPlayerHitEntries] = {};
  log[30] = Entry(1, 40.0f, 1);
  log[31] = Entry(2, 15.0f, 1);
  log[0] = Entry(3, 25.0f, 1);  // the newest: the write index is 1
  HudShotScore_UpdateWith(log, 1, true, 0.1f);
  // Each replaced the one before; the oldest was evaluated last.
  EXPECT_EQ(HudShotScore_Current().key, 1u);
  EXPECT_TRUE(Hud_Vars().displayShotScore);
  for (uint32_t i : {30u, 31u, 0u}) EXPECT_EQ(log[i].d, 1) << i;
  // A marker: if an entry were evaluated a second time, the single display would overwrite this
  // key with 1, 2 or 3.
  HudShotScore_Current().key = 0;
  HudShotScore_UpdateWith(log, 1, true, 0.1f);
  EXPECT_EQ(HudShotScore_Current().key, 0u) << "nothing reported twice";
}

TEST_F(ShotScoreTest, TheQueueShowsRecordsInTurnAndAVictimMessageHoldsIt) {
  Play(true);
  PlayerHitEntry a = Entry(1, 10.0f, 1), b = Entry(2, 20.0f, 1);
  HudShotScore_Evaluate(&a);
  HudShotScore_Evaluate(&b);
  ASSERT_EQ(HudShotScore_QueueCount(), 2u);
  // With no log to scan, an update only moves the queue and its timers.
  HudShotScore_UpdateWith(nullptr, 0, true, 0.5f);
  EXPECT_EQ(HudShotScore_Current().key, 1u);
  // Ten more steps of 0.5 s bring the total to 5.5 s, so the first record has used up its 5 s and
  // the second is showing. The record on show still counts as queued, hence a count of 1.
  for (int i = 0; i < 10; ++i) HudShotScore_UpdateWith(nullptr, 0, true, 0.5f);
  EXPECT_EQ(HudShotScore_Current().key, 2u) << "the first ran its 5 s";
  EXPECT_EQ(HudShotScore_QueueCount(), 1u);
  // The victim message: held 1 s, and the current record (1.5 s shown)
  // is cut.
  ShotScoreRecord killer;
  killer.shooter = kEnemy;
  killer.score = 35.0f;
  killer.distance = 120.0f;
  uint8_t buffer[kShotScoreBufferBytes];
  // The payload carries the shooter and one second id but no victim. The receiver fills in itself
  // as victim and takes the second id, kTagger, as the assist.
  const uint32_t n = HudShotScore_Encode(killer, kTagger, 2.0f, buffer, sizeof buffer);
  NetMessage m{};
  m.type = kShotScoreVictimMessage;
  m.payload = buffer;
  m.payloadLength = n;
  HudShotScore_UpdateWith(nullptr, 0, true, 1.0f);
  HudShotScore_OnVictimMessage(&m);
  EXPECT_FLOAT_EQ(HudShotScore_HoldTimer(), 1.0f);
  EXPECT_TRUE(Hud_Vars().displayShotScoreForLocalPlayerDeath);
  EXPECT_FLOAT_EQ(HudShotScore_Current().timer, 0.0f);
  const ShotScoreRecord& d = HudShotScore_DeathRecord();
  EXPECT_EQ(d.shooter, kEnemy);
  EXPECT_EQ(d.victim, kLocal);
  EXPECT_EQ(d.assist, kTagger);
  EXPECT_FLOAT_EQ(d.score, 35.0f);
  EXPECT_FLOAT_EQ(d.timer, 5.0f);
  // Held: the queue does not move for the second.
  HudShotScore_UpdateWith(nullptr, 0, true, 0.6f);
  EXPECT_EQ(HudShotScore_QueueCount(), 1u);
  // The first 0.6 s left 0.4 s of the hold, and this step uses it up. The short step after it is
  // the one that lets the queue drop the cut record.
  HudShotScore_UpdateWith(nullptr, 0, true, 0.6f);
  HudShotScore_UpdateWith(nullptr, 0, true, 0.1f);
  EXPECT_EQ(HudShotScore_QueueCount(), 0u) << "the cut record leaves once the hold ends";
}

TEST_F(ShotScoreTest, RecordsMadeHereGoToTheVictimAndTheTagger) {
  Play(true);
  // Naming a tagger is what causes the second message; the victim's message is sent first.
  w.victim.tagger = kTagger;
  PlayerHitEntry e = Entry(4, 30.0f, 1);
  HudShotScore_Evaluate(&e);
  ASSERT_EQ(w.sent.size(), 2u);
  EXPECT_EQ(w.sent[0].type, kShotScoreVictimMessage);
  EXPECT_EQ(w.sent[0].receiver, kEnemy);
  EXPECT_EQ(w.sent[0].shooter, kLocal);
  EXPECT_EQ(w.sent[1].type, kShotScoreAssistMessage);
  EXPECT_EQ(w.sent[1].receiver, kTagger);
  ShotScorePayload p;
  ASSERT_TRUE(HudShotScore_Decode(w.sent[1].payload.data(), uint32_t(w.sent[1].payload.size()), &p));
  EXPECT_EQ(p.shooter, kLocal);
  EXPECT_EQ(p.second, kEnemy);
  // The tagger's machine pushes it as received: shown as the tag assist,
  // never sent on.
  w.sent.clear();
  NetMessage m{};
  m.type = kShotScoreAssistMessage;
  // Declared outside the block because the message points into it until the handler has run.
  std::vector<uint8_t> bytes;
  {
    ShotScoreRecord r;
    r.shooter = kEnemy;
    r.score = 30.0f;
    uint8_t buffer[kShotScoreBufferBytes];
    // Encode runs while the arguments are evaluated, so the buffer is filled before assign copies
    // from it.
    bytes.assign(buffer, buffer + HudShotScore_Encode(r, kLocal, 2.0f, buffer, sizeof buffer));
  }
  m.payload = bytes.data();
  m.payloadLength = uint32_t(bytes.size());
  // Empties the queue of the record made in the first half, so the count of 1 below can only be
  // the received one.
  HudShotScore_Shutdown();
  Play(true);
  HudShotScore_OnAssistMessage(&m);
  ASSERT_EQ(HudShotScore_QueueCount(), 1u);
  EXPECT_EQ(HudShotScore_QueueAt(0)->received, 1);
  EXPECT_EQ(HudShotScore_QueueAt(0)->assist, kLocal);
  // A received record must not be sent on, or machines would keep passing the same kill to each
  // other.
  EXPECT_TRUE(w.sent.empty());
  HudShotScore_UpdateWith(nullptr, 0, true, 0.1f);
  EXPECT_TRUE(Hud_Vars().displayShotScoreForLocalPlayerTagAssist);
  EXPECT_FALSE(Hud_Vars().displayShotScore);
}

TEST_F(ShotScoreTest, PayloadsRoundTripAndCutOrGarbledOnesAreRefused) {
  ShotScoreRecord r;
  r.shooter = kLocal;
  // 700 x 100 is 70000, above the 65535 a 16-bit field can hold.
  r.score = 700.0f;  // x 100 does not fit 16 bits: saturated
  r.distance = 150.25f;
  r.count = 3;
  r.bonusIndex = 2;
  r.kind = 5;
  // Only whether the bonus reaches the threshold travels: 2.5 against 2.0 arrives as the flag 1,
  // and the value itself is not sent.
  r.bonusValue = 2.5f;
  r.kind8 = r.vehicle = r.flagA = 1;
  uint8_t buffer[kShotScoreBufferBytes];
  const uint32_t n = HudShotScore_Encode(r, 999, 2.0f, buffer, sizeof buffer);
  ASSERT_GT(n, 0u);
  ShotScorePayload p;
  ASSERT_TRUE(HudShotScore_Decode(buffer, n, &p));
  EXPECT_EQ(p.shooter, kLocal);
  EXPECT_EQ(p.second, 999u) << "absent";
  EXPECT_EQ(p.score100, 65535u);
  EXPECT_NEAR(p.distance, 150.25f, 0.05f);
  EXPECT_EQ(p.count, 3u);
  EXPECT_EQ(p.bonusIndex, 2u);
  EXPECT_EQ(p.kind, 5u);
  EXPECT_EQ(p.bonus, 1);
  EXPECT_EQ(p.kind8, 1);
  EXPECT_EQ(p.vehicle, 1);
  EXPECT_EQ(p.flagA, 1);
  EXPECT_EQ(p.kind9 + p.kind7 + p.downed, 0);
  // Both ids absent: the shortest payload.
  ShotScoreRecord none;
  const uint32_t shortest = HudShotScore_Encode(none, 999, 2.0f, buffer, sizeof buffer);
  ASSERT_TRUE(HudShotScore_Decode(buffer, shortest, &p));
  // The same payload struct held kLocal before, so 999 here shows that an absent id is written
  // back as nobody and no old value is kept.
  EXPECT_EQ(p.shooter, 999u);
  // Every cut of the first payload, and one byte too many, are refused.
  HudShotScore_Encode(r, 999, 2.0f, buffer, sizeof buffer);
  for (uint32_t cut = 0; cut < n; ++cut) EXPECT_FALSE(HudShotScore_Decode(buffer, cut, &p)) << cut;
  // The length must match exactly. The buffer is far larger than n + 1 bytes, so the extra byte
  // can be read and only the length check can refuse it.
  EXPECT_FALSE(HudShotScore_Decode(buffer, n + 1, &p));
  EXPECT_FALSE(HudShotScore_Decode(nullptr, n, &p));
}

TEST_F(ShotScoreTest, MessagesNamingNoPlayerAreDropped) {
  Play(true);
  ShotScoreRecord r;
  // The payload is well formed, so the missing player record is the only reason to drop it. The
  // second half uses a cut payload and the other handler.
  r.shooter = kStranger;  // no player record
  r.score = 10.0f;
  uint8_t buffer[kShotScoreBufferBytes];
  NetMessage m{};
  m.type = kShotScoreAssistMessage;
  m.payload = buffer;
  m.payloadLength = HudShotScore_Encode(r, kEnemy, 2.0f, buffer, sizeof buffer);
  HudShotScore_OnAssistMessage(&m);
  EXPECT_EQ(HudShotScore_QueueCount(), 0u);
  m.payloadLength = 1;  // cut
  HudShotScore_OnVictimMessage(&m);
  EXPECT_FALSE(Hud_Vars().displayShotScoreForLocalPlayerDeath);
}

// Keeps the low byte of each character, which is enough for the ASCII texts used here, and lets a
// failure print readable text.
std::string Narrow(const char16_t* t) {
  std::string s;
  while (*t) s += char(*t++);
  return s;
}

TEST_F(ShotScoreTest, TextsNameWhatMadeTheShotSpecial) {
  TextTable* t = TextTable_Create(kShotScoreTextTable, 16, 1024);
  ASSERT_TRUE(t);
  // Each id gets its own word, so the composed text shows which entries were picked and in what
  // order.
  TextTable_AddEntry(t, 0xE1E2FAFAu, u"%u KILLS");
  TextTable_AddEntry(t, 0xE3F33834u, u"VEHICLE");
  TextTable_AddEntry(t, 0x845C47D9u, u"BONUS");
  TextTable_AddEntry(t, 0x6D023434u, u"SHOT");
  TextTable_AddEntry(t, 0xE6BD2F5Fu, u"BONUS+");
  TextTable_AddEntry(t, 0x02D85C58u, u"SECOND");
  TextTable_AddEntry(t, 0x5A7FEDBDu, u"PLAIN");
  TextTable_AddEntry(t, 0x91AD3F52u, u"SEVEN");
  struct Row {
    const char* name;
    uint32_t type;
    uint32_t count;
    uint8_t vehicle, flagA, kind7;
    float distance, bonus;
    uint32_t bonusIndex;
    const char* text;
  };
  // The distance appears with one decimal, so 150.26 becomes 150.3, and only from 100 m up. A
  // multiple kill, flag A and kind 7 leave it out at 150 m, as do game types 4 and 7. Kind 7 also
  // wins over the vehicle and flag A set in the same row.
  const Row rows[] = {
      {"count 3 with a vehicle", 0, 3, 1, 0, 0, 150.0f, 0, 0, "3 KILLS VEHICLE"},
      {"150.26 m", 0, 1, 0, 0, 0, 150.26f, 0, 0, "150.3m"},
      {"99.9 m shows no distance", 0, 1, 0, 0, 0, 99.9f, 0, 0, ""},
      {"game type 4 shows no distance", 4, 1, 0, 0, 0, 150.26f, 0, 0, ""},
      {"game type 7 shows no distance", 7, 1, 0, 0, 0, 150.26f, 0, 0, ""},
      {"a bonus without index", 0, 1, 0, 0, 0, 120.0f, 2.0f, 0, "120.0m BONUS SHOT"},
      {"a bonus with index 2", 0, 1, 0, 0, 0, 120.0f, 3.0f, 2, "120.0m BONUS+ SECOND"},
      {"a vehicle at 120 m", 0, 1, 1, 0, 0, 120.0f, 0, 0, "120.0m VEHICLE"},
      {"flag A alone", 0, 1, 0, 1, 0, 150.0f, 0, 0, "PLAIN"},
      {"kind 7 first", 0, 1, 1, 1, 1, 150.0f, 0, 0, "SEVEN"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The type is set for each row because the text depends on it; TearDown restores the saved
    // one.
    GameType_Set(r.type);
    ShotScoreRecord s;
    s.count = r.count;
    s.vehicle = r.vehicle;
    s.flagA = r.flagA;
    s.kind7 = r.kind7;
    s.distance = r.distance;
    s.bonusValue = r.bonus;
    s.bonusIndex = r.bonusIndex;
    char16_t out[64];
    HudShotScore_FormatText(out, 64, s);
    EXPECT_EQ(Narrow(out), r.text);
  }
}

}  // namespace
