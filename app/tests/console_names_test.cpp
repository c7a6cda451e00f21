/*
 * Checks the edit distance between console names, the suggestions for an unknown name and the
 * tab-separated listing of commands and variables. The tests register names beside the console's
 * built-in ones, so they look for their own rows and do not expect an exact list. Variables read
 * and write static storage in the test that registers them and are unregistered at its end.
 * Suggestions are a process-wide switch that TearDown turns off again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/console.h"
#include "app/console_names.h"
#include "app/tests/console_test_support.h"

namespace {
class ConsoleNamesTest : public ConsoleFixture {
 protected:
  void TearDown() override {
    // Other tests expect a single line for an unknown name, so the switch must not stay on after a
    // test that fails halfway.
    Console_SetSuggestNames(false);
    ConsoleFixture::TearDown();
  }
  static bool Quiet(bool) { return true; }
  static bool WithHelp(bool value, bool, bool help) {
    // Prints two help lines so that the listing test can show that only the first reaches the row.
    if (help) {
      Console_Printf(u"Switches the thing on or off.");
      Console_Printf(u"    A second help line.");
    }
    return value || true;
  }
  static void Register(const char16_t* name) {
    Console_RegisterNewCommand(name, ConsoleCommand_InitNoArg(new ConsoleCommand, name, &Quiet));
  }
  // Receives the listing line by line; context is the vector that Listing passes in. The text is
  // copied, so the pointer is needed only during the call.
  static void Keep(const char* line, void* context) {
    static_cast<std::vector<std::string>*>(context)->push_back(line);
  }
  static std::vector<std::string> Listing() {
    std::vector<std::string> lines;
    Console_WriteNameListing(&Keep, &lines);
    return lines;
  }
  // The tab is part of the comparison, so "A.Scale" does not find a longer name such as
  // "A.Scale2". An absent name gives an empty string.
  static std::string Row(const std::vector<std::string>& listing, const std::string& name) {
    for (const std::string& line : listing)
      if (line.compare(0, name.size() + 1, name + "\t") == 0) return line;
    return "";
  }
};

TEST(ConsoleNameDistanceTest, CountsEditsWithoutCase) {
  // An edit adds, removes or changes one letter, so two swapped letters cost 2. "kitten" becomes
  // "sitting" in 3: k to s, e to i, and a g added.
  struct Case {
    const char16_t* a;
    const char16_t* b;
    uint32_t distance;
  } cases[] = {
      {u"", u"", 0},
      {u"", u"abc", 3},
      {u"Core.StartGame", u"core.startgame", 0},
      {u"Core.StartGam", u"Core.StartGame", 1},   // one missing
      {u"Core.StratGame", u"Core.StartGame", 2},  // two letters swapped
      {u"Player.Health", u"Player.Wealth", 1},    // one changed
      {u"kitten", u"sitting", 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Console_NameDistance(c.a, c.b), c.distance) << U8(c.a) << " / " << U8(c.b);
    EXPECT_EQ(Console_NameDistance(c.b, c.a), c.distance) << "not symmetric: " << U8(c.a);
  }
}

TEST_F(ConsoleNamesTest, ClosestNamesComeNearestFirstAcrossCommandsAndVariables) {
  Register(u"Player.Heal");
  Register(u"Zz.Other");
  static int32_t health = 0;
  Console_RegisterVariable(u"Player.Health2", kConsoleVarInt, ConsoleVarDesc_Int(&health, 0, 100));
  const char16_t* found[3] = {};
  // "Player.Health2" is one added letter away and "Player.Heal" two removed ones. The third place
  // is only counted, not compared by name.
  ASSERT_EQ(Console_ClosestNames(u"player.health", found, 3), 3u);
  EXPECT_EQ(U8(found[0]), "Player.Health2");  // 1 edit, a variable
  EXPECT_EQ(U8(found[1]), "Player.Heal");     // 2 edits, a command
  EXPECT_EQ(Console_ClosestNames(u"x", found, 0), 0u);
  Console_UnregisterVariable(u"Player.Health2");
}

TEST_F(ConsoleNamesTest, AnUnknownNameSuggestsTheClosestOnlyWhenSwitchedOn) {
  Register(u"Core.StartGame");
  Run quiet = Plain(u"Core.StartGam");
  ASSERT_EQ(quiet.lines.size(), 1u);
  EXPECT_EQ(quiet.lines[0], "Invalid command or variable 'Core.StartGam'.");

  Console_SetSuggestNames(true);
  // The word after the space is an argument: the lookup and the message use only the name before
  // it.
  Run told = Plain(u"Core.StartGam now");
  EXPECT_FALSE(told.handled);
  // One line for the error, one for the heading and three for the names.
  ASSERT_EQ(told.lines.size(), 5u);  // the three closest, the built-ins among them
  EXPECT_EQ(told.lines[0], "Invalid command or variable 'Core.StartGam'.");
  EXPECT_EQ(told.lines[1], "Closest registered names:");
  EXPECT_EQ(told.lines[2], "    Core.StartGame");
  // A caller that captures the output probes names quietly, as before.
  EXPECT_TRUE(Capture(u"Core.StartGam").lines.empty());
}

TEST_F(ConsoleNamesTest, ListingHoldsEveryNameSortedWithTypeValueMaskAndHelp) {
  {
    // The scope is open only while b.Switch is registered, which gives its row the mask 2; A.Scale
    // comes after the block and shows another mask.
    ConsoleScope scope(2);
    Console_RegisterNewCommand(u"b.Switch", ConsoleCommand_InitBoolArg(new ConsoleCommand, u"b.Switch", &WithHelp));
  }
  static float scale = 1.5f;
  ConsoleVariable* v = Console_RegisterVariable(u"A.Scale", kConsoleVarFloat, ConsoleVarDesc_Float(&scale, 0, 4));
  ConsoleVariable_SetHelp(v, "How large.\nMore about it.");
  static char16_t secret[16] = u"hunter2";
  ConsoleVariable* hidden = Console_RegisterVariable(u"C.Secret", kConsoleVarString, ConsoleVarDesc_String(secret, 16));
  hidden->secret = 1;

  const std::vector<std::string> listing = Listing();
  ASSERT_FALSE(listing.empty());
  EXPECT_EQ(listing[0], "name\ttype\tvalue\tmask\thelp");
  EXPECT_EQ(Row(listing, "A.Scale"), "A.Scale\tfloat\t1.500000\t6\tHow large.");
  // A command has no value, so its value column is empty and two tabs follow each other.
  EXPECT_EQ(Row(listing, "b.Switch"), "b.Switch\tcommand bool\t\t2\tSwitches the thing on or off.");
  EXPECT_EQ(Row(listing, "ListCmds"), "ListCmds\tcommand string\t\t1\tListCmds [<prefix>]");
  const std::string secretRow = Row(listing, "C.Secret");
  ASSERT_FALSE(secretRow.empty());
  // The row is still listed, but the text of a secret variable must not appear in any column.
  EXPECT_EQ(secretRow.find("hunter2"), std::string::npos) << secretRow;
  // Sorted by name without case, commands and variables together.
  for (size_t i = 2; i < listing.size(); ++i) {
    // Row 0 holds the column titles, so the first pair compared is rows 1 and 2. Cutting at the
    // tab keeps the other columns out of the order.
    std::string a = listing[i - 1].substr(0, listing[i - 1].find('\t'));
    std::string b = listing[i].substr(0, listing[i].find('\t'));
    // std::tolower is defined only for unsigned char values and EOF, so a negative char has to be
    // converted first.
    for (char& c : a) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : b) c = char(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_LE(a, b) << "out of order at row " << i;
  }
  // Listing asks for help only: it runs no command and leaves nothing in the ring.
  EXPECT_TRUE(Ring().empty());
  EXPECT_FLOAT_EQ(scale, 1.5f);
  Console_UnregisterVariable(u"A.Scale");
  Console_UnregisterVariable(u"C.Secret");
}
}  // namespace
