/*
 * Checks the chat feed from the message calls in to the stored lines, box state and console
 * answers out. The fixture installs an environment whose clock, team and text width are globals,
 * starts the feed, and undoes both after the test. Expected lines are built with the same style
 * codes the feed puts around names and texts.
 */
#include "game/multiplayer/social/chat_feed.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/services/net_service.h"
#include "app/tests/console_test_support.h"
#include "network/online/chat.h"
#include "resources/text/text_table.h"

namespace {

// The fixture's lambdas read these when called, so a test moves time or changes team by plain
// assignment. They outlive a single test, which is why SetUp sets them back.
float g_cfNow = 5.0f;
float g_cfCharWidth = 20.0f;
bool g_cfFrontEnd = false;
int32_t g_cfTeam = 0;

class ChatFeedTest : public ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    g_cfNow = 5.0f;
    g_cfFrontEnd = false;
    g_cfTeam = 0;
    ChatFeedEnvironment e;
    e.now = [] { return g_cfNow; };
    e.frontEnd = [] { return g_cfFrontEnd; };
    e.teamGame = [] { return true; };
    e.localTeam = [] { return g_cfTeam; };
    // User 77 is the one team-mate; Message's default user 1 is on another side.
    e.senderInLocalTeam = [](uint64_t user) { return user == 77; };
    e.boxPageOpen = [] { return false; };
    // Width is the character count times g_cfCharWidth: at 20, a name of 20 characters measures
    // exactly 400.
    e.measure = [](const char16_t* text) {
      float w = 0.0f;
      for (; text && *text; ++text) w += g_cfCharWidth;
      return w;
    };
    g_cfCharWidth = 20.0f;
    ChatFeed_SetEnvironment(&e);
    ChatFeed_Init();
  }
  void TearDown() override {
    ChatFeed_Free();
    ChatFeed_SetEnvironment(nullptr);
    ConsoleFixture::TearDown();
  }
  static ChatMessage Message(const char16_t* name, const char16_t* text, uint8_t channel, uint64_t user = 1) {
    ChatMessage m;
    std::u16string n(name), t(text);
    // As the chat module fills them: cut to the buffers, ended.
    if (n.size() > kChatNameChars - 1) n.resize(kChatNameChars - 1);
    if (t.size() > kChatTextChars - 1) t.resize(kChatTextChars - 1);
    // The loops write no ending zero; they rely on a new ChatMessage holding zeroed buffers.
    for (size_t i = 0; i < n.size(); ++i) m.senderName[i] = n[i];
    for (size_t i = 0; i < t.size(); ++i) m.text[i] = t[i];
    m.length = uint32_t(t.size());
    m.channel = channel;
    m.sender.id = user;
    return m;
  }
  // A player's line is the opening code, the name, a colon, the closing code, a space and the
  // text. The closing code lies 4 above its opening one, as 0xE907 does above 0xE903 in a system
  // line.
  static std::u16string Styled(uint32_t style, const std::u16string& name, const std::u16string& text) {
    return std::u16string(1, char16_t(kChatStyleOpen + style)) + name + u":" +
           std::u16string(1, char16_t(kChatStyleOpen + style + 4)) + u" " + text;
  }
  static std::u16string Newest() {
    const char16_t* line = ChatFeed_Line(0, nullptr);
    // A null line becomes a readable text, since building a string from null would be undefined
    // behaviour.
    return line ? line : u"(none)";
  }
};

// Style 2 marks another side's player, 1 a team-mate and 0 any sender in the front end.
TEST_F(ChatFeedTest, ChatLinesAreColouredBySideAndTeamChannelsSeenOnlyByTheTeam) {
  ChatMessage m = Message(u"Ash", u"hi", 0);
  ChatFeed_OnChatMessage(&m, 1);
  EXPECT_EQ(Newest(), Styled(2, u"Ash", u"hi"));
  m = Message(u"Wren", u"cover me", 0, 77);  // a team-mate on the open channel
  ChatFeed_OnChatMessage(&m, 2);
  EXPECT_EQ(Newest(), Styled(1, u"Wren", u"cover me"));
  m = Message(u"Birch", u"flank", 2);  // team 1's channel, this player is on team 0
  ChatFeed_OnChatMessage(&m, 3);
  // Still 2: the line of the other team's channel was dropped. The same message is accepted below
  // once the local team is 1.
  EXPECT_EQ(ChatFeed_Count(), 2u);
  g_cfTeam = 1;
  ChatFeed_OnChatMessage(&m, 4);
  EXPECT_EQ(ChatFeed_Count(), 3u);
  g_cfFrontEnd = true;
  m = Message(u"Ash", u"ready", 0);
  ChatFeed_OnChatMessage(&m, 5);
  EXPECT_EQ(Newest(), Styled(0, u"Ash", u"ready"));
  EXPECT_TRUE(ChatFeed_BoxShown());
}

TEST_F(ChatFeedTest, OnlyTheServersOwnRecordsBecomeSystemLines) {
  // A member who calls itself SERVER is still a member.
  ChatMessage m = Message(u"SERVER", u"the match is over", 0);
  ChatFeed_OnChatMessage(&m, 1);
  // Starts at true so that the false expected below must have been written by ChatFeed_Line.
  bool system = true;
  ChatFeed_Line(0, &system);
  EXPECT_FALSE(system);
  EXPECT_EQ(Newest(), Styled(2, u"SERVER", u"the match is over"));
  // The same name and text become a system line through this mark alone; the styling then drops
  // the sender's name.
  m.fromServer = 1;
  ChatFeed_OnChatMessage(&m, 2);
  ChatFeed_Line(0, &system);
  EXPECT_TRUE(system);
  EXPECT_EQ(Newest(), std::u16string(1, char16_t(0xE903)) + u"the match is over" + std::u16string(1, char16_t(0xE907)));
}

TEST_F(ChatFeedTest, TheTwentyNewestLinesNewestFirst) {
  // Adds "line A" to "line U", one more than the feed holds, so the newest is U at row 0 and the
  // oldest kept is B at row 19.
  for (int i = 0; i < 21; ++i) ChatLog_AddLine(std::u16string(u"line " + std::u16string(1, char16_t(u'A' + i))).c_str());
  EXPECT_EQ(ChatFeed_Count(), kSpamLines);
  Run r = Capture(u"Multiplayer.GetSpamMessageByIndex 0");
  EXPECT_EQ(r.lines, std::vector<std::string>{"line U"});
  r = Capture(u"Multiplayer.GetSpamMessageByIndex 19");
  EXPECT_EQ(r.lines, std::vector<std::string>{"line B"});  // line A was pushed out
  r = Capture(u"Multiplayer.GetSpamMessageByIndex 20");
  EXPECT_TRUE(r.lines.empty());
  // A row past the end prints nothing and the command's result is 0.
  EXPECT_EQ(r.result, 0);
  // A long line keeps its 173 characters; a system line keeps its closing code.
  const std::u16string longText(400, u'x');
  ChatLog_AddLine(longText.c_str());
  EXPECT_EQ(Newest().size(), kSpamLineChars);
  ChatLog_AddSystemLine(longText.c_str());
  EXPECT_EQ(Newest().size(), kSpamLineChars);
  EXPECT_EQ(Newest().back(), char16_t(0xE907));
  // The box hides 10 s after the last line while its page is closed.
  EXPECT_TRUE(ChatFeed_BoxShown());
  // Half a second beyond the limit, with boxPageOpen answering false throughout.
  g_cfNow += 10.5f;
  ChatFeed_Update();
  EXPECT_FALSE(ChatFeed_BoxShown());
}

TEST_F(ChatFeedTest, SenderNamesWiderThan400AreCutWithDots) {
  struct Case {
    float charWidth;
    const char16_t* name;
    const char16_t* shown;
  };
  const Case cases[] = {
      {20.0f, u"Ann", u"Ann"},
      // 40 characters, 31 kept: cut until 20 characters (400) fit.
      {20.0f, u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn", u"ABCDEFGHIJKLMNOPQ..."},
      {20.0f, u"ABCDEFGHIJKLMNOPQRST", u"ABCDEFGHIJKLMNOPQRST"},  // exactly 400
      // Never below four characters and the dots.
      {100.0f, u"Abcdefgh", u"Abcd..."},
      {100.0f, u"Abcd", u"Abcd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name, c.name + std::u16string(c.name).size()));
    g_cfCharWidth = c.charWidth;
    // Room for 31 characters and the ending zero, which is where the 40-character name is first
    // shortened. At width 20, 17 letters and three dots make 20 characters, exactly 400. At width
    // 100, "Abcd..." measures 700 and is kept all the same, because the four-letter minimum wins.
    char16_t out[32];
    ChatFeed_CutName(c.name, out);
    EXPECT_EQ(std::u16string(out), std::u16string(c.shown));
  }
  // The last case left the width at 100. Back at 20, the same cut is checked through a whole chat
  // message.
  g_cfCharWidth = 20.0f;
  ChatMessage m = Message(u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn", u"hi", 0);
  ChatFeed_OnChatMessage(&m, 1);
  EXPECT_EQ(Newest(), Styled(2, u"ABCDEFGHIJKLMNOPQ...", u"hi"));
}

TEST_F(ChatFeedTest, JoinAndLeaveLinesNeedANameAndTheirText) {
  // The sample's tables hold no such texts here: nothing is added.
  ChatLog_AddPlayerJoined(u"Ann");
  ChatLog_AddPlayerLeft(nullptr);
  ChatLog_AddPlayerEntered(u"", 1);
  EXPECT_EQ(ChatFeed_Count(), 0u);
}

// A lobby of one named member (player 1002) and two named teams.
class NoticeLobby final : public NetService {
 public:
  bool LobbyExists() override { return true; }
  bool LobbyPlayer_Name(uint32_t playerId, char16_t* out, uint32_t capacity) override {
    // Other ids answer false and leave the buffer untouched, which is how player 1003 below counts
    // as no member.
    return playerId == 1002 && Copy(u"Wren-2", out, capacity);
  }
  bool Lobby_TeamName(uint32_t team, char16_t* out, uint32_t capacity) override {
    return team < 2 && Copy(team == 0 ? u"Allies" : u"Axis", out, capacity);
  }
  // Needs a capacity of at least 1, since the ending zero is written in any case. Returning true
  // lets the callers chain it behind their own test.
  static bool Copy(const char16_t* s, char16_t* out, uint32_t capacity) {
    uint32_t i = 0;
    for (; s[i] && i + 1 < capacity; ++i) out[i] = s[i];
    out[i] = 0;
    return true;
  }
};

TEST_F(ChatFeedTest, TeamNoticesNameTheMovedMemberAndItsTeamOrWarnOfTheBalance) {
  NoticeLobby lobby;
  // Kept for the end of the test: the lobby lives on this stack frame and must not stay installed
  // after it.
  NetService* before = NetService_Get();
  NetService_Install(&lobby);
  // Builds the 20-byte notice: kind in byte 0, player id in bytes 4 to 7 with the lowest byte
  // first, team in byte 8. Player 1002 is 0x3EA, so byte 4 is 0xEA and byte 5 is 0x03.
  auto notice = [](uint8_t kind, uint32_t player, uint8_t team) {
    std::vector<uint8_t> b(20, 0);
    b[0] = kind;
    for (uint32_t i = 0; i < 4; ++i) b[4 + i] = uint8_t(player >> (8 * i));
    b[8] = team;
    return b;
  };
  // Without the texts nothing is logged.
  std::vector<uint8_t> moved = notice(1, 1002, 1);
  ChatLog_OnTeamMessage(moved.data(), 20);
  // The notice is well formed and the member known, so the missing text alone keeps it out. The
  // same bytes succeed below once the table exists.
  EXPECT_EQ(ChatFeed_Count(), 0u);
  TextTable* t = TextTable_Create(0x0033155Fu, 2, 256);
  ASSERT_TRUE(t);
  TextTable_AddEntry(t, 0xB8C74D97u, u"%s now plays for %s");
  TextTable_AddEntry(t, 0x243CC30Eu, u"Teams will be balanced");
  const std::u16string open(1, char16_t(kChatStyleOpen + kChatStyleSystem));
  const std::u16string close(1, char16_t(kChatStyleOpen + kChatStyleSystem + 4));
  struct Case {
    std::vector<uint8_t> bytes;
    uint32_t size;
    const char16_t* line;  // null: nothing logged
  } cases[] = {
      {notice(1, 1002, 1), 20, u"Wren-2 now plays for Axis"},
      {notice(1, 1002, 0), 20, u"Wren-2 now plays for Allies"},
      {notice(0, 0, 0), 20, u"Teams will be balanced"},
      {notice(1, 1003, 0), 20, nullptr},  // not a member of the lobby
      {notice(0, 0, 0), 19, nullptr},     // another length
      {notice(0, 0, 0), 21, nullptr},
  };
  for (const Case& c : cases) {
    const uint32_t count = ChatFeed_Count();
    ChatLog_OnTeamMessage(c.bytes.data(), c.size);
    // A rejected notice must leave the count as it was; comparing against the count before the
    // call keeps the cases independent of each other.
    if (!c.line) {
      EXPECT_EQ(ChatFeed_Count(), count) << c.size;
      continue;
    }
    ASSERT_EQ(ChatFeed_Count(), count + 1);
    bool system = true;
    ASSERT_TRUE(ChatFeed_Line(0, &system));
    EXPECT_EQ(std::u16string(ChatFeed_Line(0, nullptr)), open + c.line + close);
    EXPECT_FALSE(system);  // styled as the system's, but a team line
  }
  // Null data with the right length has to be survived; no line is checked after it.
  ChatLog_OnTeamMessage(nullptr, 20);
  // Takes the texts away again, since the join and leave test depends on finding none.
  TextTableRegistry_Clear();
  NetService_Install(before);
}

}  // namespace
