/*
 * Feeds command lines to the parser and checks the tokens, the option queries, the connect tokens
 * and the debug messages. The parsed line is process-wide and the first parse stays until
 * CmdLine_Free, so the fixture frees it around a test and the table loops free it before a case.
 * The queries also share a list of names already asked for, which decides whether a debug message
 * is printed again. Getters return a count: values read for integers, characters with the closing
 * NUL for strings.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/text/name_hash.h"
#include "platform/sys.h"

namespace {
class CmdLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tokens left from elsewhere would make the test's own parse do nothing. The message boxes are
    // reset too, so that a count of 1 means a box from this test.
    CmdLine_Free();
    PlatSys_MessageBoxReset();
  }
  void TearDown() override { CmdLine_Free(); }
};
}  // namespace

TEST_F(CmdLineTest, QuotedTokens) {
  // Quotes around a whole token are dropped, while quotes that begin inside one, as in x"y z",
  // stay in its text. Both keep the space from splitting the token.
  ASSERT_TRUE(CmdLine_Parse("-novid \"-language=german\" \"a b\" x\"y z\""));
  ASSERT_EQ(CmdLine_TokenCount(), 4u);
  EXPECT_STREQ(CmdLine_Token(0), "-novid");
  EXPECT_STREQ(CmdLine_Token(1), "-language=german");
  EXPECT_STREQ(CmdLine_Token(2), "a b");
  EXPECT_STREQ(CmdLine_Token(3), "x\"y z\"");
  char buf[32];
  // "german" has 6 characters; the closing NUL makes it 7.
  EXPECT_EQ(CmdLine_GetStringValue("-language", buf), 7u);
  EXPECT_STREQ(buf, "german");
}

TEST_F(CmdLineTest, UnmatchedQuoteShowsOneBoxAndFails) {
  EXPECT_FALSE(CmdLine_Parse("-novid \"-language=german"));
  ASSERT_EQ(PlatSys_MessageBoxCount(), 1u);
  const char *caption, *text;
  ASSERT_TRUE(PlatSys_MessageBoxAt(0, &caption, &text));
  EXPECT_STREQ(caption, "Error");
  EXPECT_STREQ(text, "Error in parsing commandline, make sure it doesnt have missmatched \"'s");
}

// Reading stops at the first piece that is not an integer: "a,720" gives 0 although 720 is good. A
// third value is ignored, since v holds two. 4294967297 is 2^32 + 1 and must be refused, not
// wrapped to 1.
TEST_F(CmdLineTest, IntValues) {
  struct Case {
    const char* line;
    uint32_t count;
    int32_t a, b;
  } cases[] = {
      {"-winsize=1280,720", 2, 1280, 720}, {"-winsize=1280", 1, 1280, 0},   {"-winsize=1280,720,5", 2, 1280, 720},
      {"-winsize=a,720", 0, 0, 0},         {"-winsize", 0, 0, 0},            {"-winsize=0x10,-2", 2, 16, -2},
      {"-winsize=4294967297,1", 0, 0, 0},
  };
  for (const Case& c : cases) {
    CmdLine_Free();
    ASSERT_TRUE(CmdLine_Parse(c.line));
    int32_t v[2] = {0, 0};
    EXPECT_EQ(CmdLine_GetIntValues("-winsize", 0, v), c.count) << c.line;
    // Only values covered by the count are compared; the other numbers in the table are fillers.
    if (c.count > 0) {
      EXPECT_EQ(v[0], c.a) << c.line;
    }
    if (c.count > 1) {
      EXPECT_EQ(v[1], c.b) << c.line;
    }
  }
}

TEST_F(CmdLineTest, MatchingRules) {
  // Names match without case and as a whole, so "-win=1" answers neither "-winpos" nor "-winsize".
  // A name asked for without a prefix finds the option behind "+" or "/".
  ASSERT_TRUE(CmdLine_Parse("-NoVid +nosound /ip=127.0.0.2 -win=1 -mute=\"quoted value\""));
  EXPECT_TRUE(CmdLine_HasOption("-novid", nullptr, nullptr));
  EXPECT_FALSE(CmdLine_HasOption("-nosound", nullptr, nullptr));  // prefixed names match only their prefix
  EXPECT_TRUE(CmdLine_HasOption("nosound", nullptr, nullptr));
  EXPECT_FALSE(CmdLine_HasOption("-winpos", nullptr, nullptr));
  EXPECT_FALSE(CmdLine_HasOption("-winsize", nullptr, nullptr));
  char buf[32];
  EXPECT_EQ(CmdLine_GetStringValue("ip", buf), 10u);
  EXPECT_STREQ(buf, "127.0.0.2");
  // The quotes around the value are not part of it: 12 characters and the NUL give 13.
  EXPECT_EQ(CmdLine_GetStringValue("-mute", buf), 13u);
  EXPECT_STREQ(buf, "quoted value");
  EXPECT_EQ(CmdLine_GetStringValue("-novid", buf), 0u);  // no value part
}

TEST_F(CmdLineTest, LongValueIsCutTo31) {
  std::string line = "-language=" + std::string(40, 'x');
  ASSERT_TRUE(CmdLine_Parse(line.c_str()));
  char buf[32];
  // The buffer of 32 takes 31 characters and the NUL, so 9 of the 40 are lost and the count is
  // that of the cut text.
  EXPECT_EQ(CmdLine_GetStringValue("-language", buf), 32u);
  EXPECT_EQ(std::string(buf), std::string(31, 'x'));
}

TEST_F(CmdLineTest, ConnectTokensAreTakenOut) {
  // Such a token goes to a list of its own, so neither the token count nor HasOption sees it.
  ASSERT_TRUE(CmdLine_Parse("+connect_12345"));
  EXPECT_EQ(CmdLine_TokenCount(), 0u);
  EXPECT_FALSE(CmdLine_HasOption("+connect_12345", nullptr, nullptr));
  ASSERT_EQ(CmdLine_ConnectTokenCount(), 1u);
  EXPECT_STREQ(CmdLine_ConnectToken(0), "+connect_12345");
  CmdLine_Free();
  ASSERT_TRUE(CmdLine_Parse("+Connect_1 -novid"));  // exact case only
  EXPECT_EQ(CmdLine_TokenCount(), 2u);
  EXPECT_EQ(CmdLine_ConnectTokenCount(), 0u);
}

TEST_F(CmdLineTest, ParsesOnce) {
  ASSERT_TRUE(CmdLine_Parse("-a"));
  // The second parse reports success but keeps the first line's single token.
  ASSERT_TRUE(CmdLine_Parse("-b -c"));
  EXPECT_EQ(CmdLine_TokenCount(), 1u);
}

TEST_F(CmdLineTest, QueriedListHolds128Names) {
  ASSERT_TRUE(CmdLine_Parse("-x"));
  // The names "-opt0" to "-opt127" fill the 128 places, and "-opt128" finds the list full. It is
  // therefore still unknown when asked for again below.
  for (int i = 0; i < 129; ++i) {
    std::string name = "-opt" + std::to_string(i);
    CmdLine_HasOption(name.c_str(), nullptr, nullptr);
  }
  EXPECT_EQ(CmdLine_QueriedCount(), 128u);
  CmdLine_HasOption("-opt5", nullptr, nullptr);
  EXPECT_TRUE(CmdLine_LastQueryKnown());
  CmdLine_HasOption("-opt128", nullptr, nullptr);
  EXPECT_FALSE(CmdLine_LastQueryKnown());  // the 129th was never recorded
}

TEST_F(CmdLineTest, DebugMessagesOnlyOnFirstQuery) {
  ASSERT_TRUE(CmdLine_Parse("-winsize=a"));
  Debug_ClearLastMessage();
  int32_t v[2];
  EXPECT_EQ(CmdLine_GetIntValues("-winsize", 0, v), 0u);
  EXPECT_NE(std::string(Debug_LastMessage()).find("Orvex_StringUtil::GetIntValue returned false"), std::string::npos);
  Debug_ClearLastMessage();
  // The result is the same as before; only the message is left out, because the name is now in the
  // queried list.
  EXPECT_EQ(CmdLine_GetIntValues("-winsize", 0, v), 0u);
  EXPECT_STREQ(Debug_LastMessage(), "");
}

// Each getter's debug message, word for word, for the command line given.
TEST_F(CmdLineTest, GetterDebugMessagesAreExact) {
  // A missing value and an empty one give different messages: "1280" runs out of pieces, while
  // "1280," has a second piece that is empty and fails as an integer. Both return 1.
  struct Case {
    const char* line;
    bool stringGetter;
    uint32_t result;
    const char* message;
  } cases[] = {
      {"-winsize=1280,720", false, 2, ""},
      {"-winsize=1280", false, 1,
       "Attempted to extract 2 int arguments from token, failed to find 1 arguments in token: '-winsize=1280'\n"},
      {"-winsize=1280,720,5", false, 2,
       "Attempted to extract 2 int arguments from token, token: '-winsize=1280,720,5' contains more values than "
       "that.\n"},
      {"-winsize=a,720", false, 0,
       "Attempted to extract int value from token: '-winsize=a,720' using the string 'a', "
       "Orvex_StringUtil::GetIntValue returned false\n"},
      {"-winsize=1280,", false, 1,
       "Attempted to extract int value from token: '-winsize=1280,' using the string '', "
       "Orvex_StringUtil::GetIntValue returned false\n"},
      // Without a value part the pieces are read from the token's beginning.
      {"-winsize", false, 0,
       "Attempted to extract int value from token: '-winsize' using the string '-winsize', "
       "Orvex_StringUtil::GetIntValue returned false\n"},
      {"-winsize=", false, 0,
       "Attempted to extract int value from token: '-winsize=' using the string '-winsize=', "
       "Orvex_StringUtil::GetIntValue returned false\n"},
      {"-winsize=de", true, 3, ""},
      {"-winsize", true, 0, "Attempted to get string argument from token: '-winsize', could not find any arguments.\n"},
      {"-winsize=", true, 0,
       "Attempted to get string argument from token: '-winsize=', could not find any arguments.\n"},
      {"-other=1", false, 0, ""},  // absent options print nothing
  };
  for (const Case& c : cases) {
    // Freeing also forgets the queried names; without it only the first "-winsize" query would
    // print a message.
    CmdLine_Free();
    ASSERT_TRUE(CmdLine_Parse(c.line));
    Debug_ClearLastMessage();
    int32_t v[2] = {0, 0};
    char buf[32];
    uint32_t got = c.stringGetter ? CmdLine_GetStringValue("-winsize", buf) : CmdLine_GetIntValues("-winsize", 0, v);
    EXPECT_EQ(got, c.result) << c.line;
    EXPECT_STREQ(Debug_LastMessage(), c.message) << c.line;
    if (c.message[0]) {
      EXPECT_TRUE(Debug_LastEndedWithNewline()) << c.line;
    }
  }
}

TEST_F(CmdLineTest, TokenIndexAndValueOffset) {
  ASSERT_TRUE(CmdLine_Parse("-novid -winsize= /ip=1.2.3.4 -=x -language=de"));
  struct Case {
    const char* name;
    bool found;
    uint32_t index;
    uint32_t offset;  // 77: left as the caller set it
  } cases[] = {
      {"-novid", true, 0, 77},   {"-winsize", true, 1, 77},  // "=" with nothing after it: no value
      {"ip", true, 2, 4},        {"/ip", true, 2, 4},       {"-ip", false, 0, 77},
      {"x", false, 0, 77},       {"=x", false, 0, 77},       // a token that starts at "=" never matches
      {"-LANGUAGE", true, 4, 10}, {"-lang", false, 0, 77},   {"-language=de", true, 4, 77},
  };
  for (const Case& c : cases) {
    // Marker values that no case expects as a real result. The offset is compared even when
    // nothing is found, which shows that a failed query leaves it alone.
    uint32_t index = 99, offset = 77;
    EXPECT_EQ(CmdLine_HasOption(c.name, &index, &offset), c.found) << c.name;
    if (c.found) {
      EXPECT_EQ(index, c.index) << c.name;
    }
    EXPECT_EQ(offset, c.offset) << c.name;
  }
}

TEST_F(CmdLineTest, LongDebugMessageIsCutToALine) {
  std::string line = "-winsize=" + std::string(400, '7');
  ASSERT_TRUE(CmdLine_Parse(line.c_str()));
  Debug_ClearLastMessage();
  int32_t v[2];
  EXPECT_EQ(CmdLine_GetIntValues("-winsize", 0, v), 0u);  // 400 digits do not fit an int
  std::string msg = Debug_LastMessage();
  // The token alone has 409 characters, so the message must be cut. The cut text still ends with a
  // newline, which is counted in the 299.
  ASSERT_EQ(msg.size(), 299u);
  EXPECT_EQ(msg.back(), '\n');
  EXPECT_TRUE(Debug_LastEndedWithNewline());
  EXPECT_EQ(msg.rfind("Attempted to extract int value from token: '-winsize=777", 0), 0u);
}

TEST_F(CmdLineTest, QueriesWithoutTokens) {
  // A blank line parses with success and gives no tokens, so the queries below must cope with an
  // empty list.
  ASSERT_TRUE(CmdLine_Parse("   "));
  EXPECT_EQ(CmdLine_TokenCount(), 0u);
  int32_t v[2];
  char buf[32];
  EXPECT_FALSE(CmdLine_HasOption("-novid", nullptr, nullptr));
  EXPECT_EQ(CmdLine_GetIntValues("-winsize", 0, v), 0u);
  EXPECT_EQ(CmdLine_GetStringValue("-language", buf), 0u);
  CmdLine_Free();
  // Already split tokens (the program's argv) follow the same rules.
  const char* argv[] = {"-NoVid", "+connect_0x10", "-winsize=800,600", ""};
  // Of the four arguments, the connect token goes to its own list and the empty one is dropped,
  // which leaves two.
  ASSERT_TRUE(CmdLine_ParseArgs(4, argv));
  EXPECT_EQ(CmdLine_TokenCount(), 2u);
  EXPECT_TRUE(CmdLine_HasOption("-novid", nullptr, nullptr));
  ASSERT_EQ(CmdLine_ConnectTokenCount(), 1u);
  EXPECT_STREQ(CmdLine_ConnectToken(0), "+connect_0x10");
  EXPECT_EQ(CmdLine_GetIntValues("-winsize", 0, v), 2u);
  EXPECT_EQ(v[1], 600);
}

TEST_F(CmdLineTest, ConnectTokensReachTheLobbyJoinEvenWhenQuotesDoNotMatch) {
  // The handler is a lambda without captures, so it can reach the list only if that is static. A
  // static list outlives the test and is cleared before use.
  static std::vector<std::string> joined;
  joined.clear();
  CmdLine_SetConnectHandler([](const char* token) { joined.push_back(token); });
  // The quote fails at the last token, yet both connect tokens must still reach the handler. It is
  // removed right after, so that later parses do not call it.
  EXPECT_FALSE(CmdLine_Parse("-novid +connect_0x1234 +connect_99 \"-language=de"));
  CmdLine_SetConnectHandler(nullptr);
  EXPECT_EQ(joined, (std::vector<std::string>{"+connect_0x1234", "+connect_99"}));
  // The tokens built before the error stay until the caller frees them.
  ASSERT_EQ(CmdLine_TokenCount(), 2u);
  EXPECT_STREQ(CmdLine_Token(0), "-novid");
  // The unfinished token keeps its opening quote, unlike a properly closed one.
  EXPECT_STREQ(CmdLine_Token(1), "\"-language=de");
}
