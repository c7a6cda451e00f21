/*
 * Drives whole command lines through the console and checks where their output ends up, along with
 * the history, the built-in commands, start and shutdown, and printing from other threads. On the
 * main thread a printed line goes to the hook of the running Console_Execute, or else to the ring
 * and standard output; other threads reach standard output alone. The fixture adds Test.Echo,
 * whose callback records its calls in globals. The lifecycle test does without the fixture,
 * because it starts and stops the console itself.
 */
#include "app/console.h"

#include <string>
#include <thread>

#include "app/tests/console_test_support.h"
#include "foundation/text/log_hook.h"

namespace {

// Echo's record is global because the callback has no context pointer; SetUp clears it so that
// tests do not see each other's calls.
std::u16string g_lastParam;
int g_echoCalls = 0;
bool Echo(const char16_t* value, bool, bool) {
  ++g_echoCalls;
  g_lastParam = value;
  return true;
}
bool Fails(bool) { return false; }

class ConsoleTest : public ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    Console_RegisterNewCommand(u"Test.Echo",
                               ConsoleCommand_InitWideStringArg(new ConsoleCommand, u"Test.Echo", &Echo));
    g_echoCalls = 0;
    g_lastParam.clear();
  }
};

// With source 1, a name whose mask lacks bit 1 counts as unknown, so Test.Echo with mask 6 is
// refused. With source -1 even mask 0 runs, so the check is more than an AND of the two.
TEST_F(ConsoleTest, ExecuteLineRules) {
  int32_t ro = 5;
  int32_t open = 1;
  Console_RegisterVariable(u"Test.ReadOnly", kConsoleVarInt, ConsoleVarDesc_Int(&ro, 0, 10))->readOnly = 1;
  {
    ConsoleScope scope(0);
    Console_RegisterVariable(u"Test.Hidden", kConsoleVarInt, ConsoleVarDesc_Int(&open, 0, 10));
  }
  // "Test.Echo " is 10 characters, so 117 more reach 127, the longest line that runs. The padded
  // line has 129, but its two leading blanks are not counted.
  const std::u16string at127 = u"Test.Echo " + std::u16string(117, u'a');
  const std::u16string at128 = at127 + u"a";
  const std::u16string padded128 = u" \t" + at127;  // leading blanks do not count
  ASSERT_EQ(at127.size(), 127u);

  // In these literals "\\\\" is two backslashes: they start a comment when text follows and are an
  // unknown name when alone. The line feed case prints two lines because the quoted name is the
  // line break itself, which splits the message.
  struct Case {
    const char* what;
    std::u16string line;
    int32_t source;
    bool handled;
    int echoCalls;
    std::vector<std::string> printed;
  } cases[] = {
      {"127 characters run", at127, -1, true, 1, {}},
      {"128 characters are ignored", at128, -1, false, 0, {}},
      {"leading blanks skipped", padded128, -1, true, 1, {}},
      {"comment", u"\\\\x", -1, false, 0, {}},
      {"two backslashes alone", u"\\\\", -1, false, 0, {"Invalid command or variable '\\\\'."}},
      {"empty", u"  \t ", -1, false, 0, {}},
      {"unknown name", u"No.Such thing", -1, false, 0, {"Invalid command or variable 'No.Such'."}},
      {"only other white space", u"\n", -1, false, 0, {"Syntax error: command \"", "\" found."}},
      {"read-only variable", u"Test.ReadOnly 3", -1, true, 0, {"Variable 'Test.ReadOnly' is read-only."}},
      {"read-only query", u"test.readonly", -1, true, 0, {"Test.ReadOnly: 5"}},
      {"mask 0 from a program", u"Test.Hidden 2", -1, true, 0, {}},
      {"mask 0 typed", u"Test.Hidden 3", 1, false, 0, {"Invalid command or variable 'Test.Hidden'."}},
      {"mask 6 typed", u"Test.Echo x", 1, false, 0, {"Invalid command or variable 'Test.Echo'."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_echoCalls = 0;
    Run r = Plain(c.line.c_str(), c.source);
    EXPECT_EQ(r.handled, c.handled);
    EXPECT_EQ(g_echoCalls, c.echoCalls);
    EXPECT_EQ(r.lines, c.printed);
  }
  // The padded line was the last one to run Echo, so its parameter is still here, with the 117
  // characters intact.
  EXPECT_EQ(g_lastParam, std::u16string(117, u'a'));
  EXPECT_EQ(ro, 5);
  EXPECT_EQ(open, 2);
  // An unknown name under a hook stays quiet and the hook hears nothing.
  ClearRing();
  Run quiet = Capture(u"No.Such");
  EXPECT_FALSE(quiet.handled);
  EXPECT_EQ(quiet.result, 0);
  EXPECT_TRUE(quiet.lines.empty());
  EXPECT_TRUE(Ring().empty());
}

TEST_F(ConsoleTest, Utf8LinesRunAsProgramLines) {
  char16_t name[16] = u"";
  Console_RegisterVariable(u"Player.Name", kConsoleVarString, ConsoleVarDesc_String(name, 16));
  // The trailing carriage return must not become part of the stored name.
  Console_ExecuteUtf8("player.name Jos\xc3\xa9\r");
  EXPECT_EQ(U8(name), "Jos\xc3\xa9");
  Console_ExecuteUtf8("player.name");
  EXPECT_EQ(Ring(), std::vector<std::string>{"Player.Name: Jos\xc3\xa9"});
  // A line that is too long is refused whole, not cut to fit.
  ClearRing();
  // 10 + 118 is 128, one over the limit. Had the line been cut to 127 characters, Echo would have
  // run.
  Console_ExecuteUtf8(("Test.Echo " + std::string(118, 'b')).c_str());
  EXPECT_EQ(g_echoCalls, 0);
  EXPECT_TRUE(Ring().empty());
}

// handled says that the line named something known, and the result byte says whether it worked. So
// "Test.Int 10", above the maximum of 9, is handled with result 0 and leaves the 4 that the row
// before it stored.
TEST_F(ConsoleTest, ResultByteCarriesTheCommandAndVariableOutcome) {
  Console_RegisterNewCommand(u"Test.Fails", ConsoleCommand_InitNoArg(new ConsoleCommand, u"Test.Fails", &Fails));
  int32_t v = 1;
  Console_RegisterVariable(u"Test.Int", kConsoleVarInt, ConsoleVarDesc_Int(&v, 0, 9));
  struct Case {
    const char16_t* line;
    bool handled;
    uint8_t result;
  } cases[] = {
      {u"Test.Fails", true, 0}, {u"Test.Echo", true, 1}, {u"Test.Int 4", true, 1},
      {u"Test.Int 10", true, 0}, {u"Test.Int", true, 1},  {u"\\\\x", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.line));
    Run r = Capture(c.line);
    EXPECT_EQ(r.handled, c.handled);
    EXPECT_EQ(r.result, c.result);
  }
  EXPECT_EQ(v, 4);
}

TEST_F(ConsoleTest, HookGetsOneCallPerLineAndRingGetsNothing) {
  int32_t health = 80;
  Console_RegisterVariable(u"Player.Health", kConsoleVarInt, ConsoleVarDesc_Int(&health, 0, 100));
  Console_RegisterNewCommand(
      u"Test.Multi", ConsoleCommand_InitNoArg(new ConsoleCommand, u"Test.Multi", [](bool) {
        // The text is split at line feeds: the carriage return is dropped, the blank line is kept,
        // and the final line feed adds no empty line, which gives four lines.
        Console_Print(u"first\nsecond\r\n\nfourth\n");
        Console_Printf(u"%s %d", u"fifth", 5);
        return true;
      }));
  Run r = Capture(u"Test.Multi");
  EXPECT_EQ(r.lines, (std::vector<std::string>{"first", "second", "", "fourth", "fifth 5"}));
  Run q = Capture(u"player.health");
  EXPECT_EQ(q.lines, std::vector<std::string>{"Player.Health: 80"});
  EXPECT_TRUE(Ring().empty());
  // After the line the hook is gone again.
  Console_Print(u"after");
  EXPECT_EQ(Ring(), std::vector<std::string>{"after"});
}

// A hook that prints: its own text goes to the ring, not back to itself.
void PrintingHook(const char16_t* line, void* context) {
  CaptureLine(line, context);
  // Text printed while the hook is being called must bypass the hook, or this function would call
  // itself without end.
  Console_Printf(u"hook saw: %s", line);
}

TEST_F(ConsoleTest, HookThatPrintsReachesTheRingAndNestedHooksRestore) {
  std::vector<std::string> heard;
  // A line that prints nothing does not call its hook, so heard is still empty for the next line.
  Console_Execute(u"Test.Echo", 0, 0, nullptr, &PrintingHook, -1, &heard);  // prints nothing
  Console_RegisterNewCommand(u"Test.Say", ConsoleCommand_InitNoArg(new ConsoleCommand, u"Test.Say", [](bool) {
                               Console_Print(u"outer 1");
                               std::vector<std::string> inner;
                               // The nested call brings its own hook and must put the outer one
                               // back when it ends, or "outer 2" would be missing from heard. The
                               // nested hook takes "inner", so it reaches neither heard nor the
                               // ring.
                               Console_Execute(u"Test.Inner", 0, 0, nullptr, &CaptureLine, -1, &inner);
                               EXPECT_EQ(inner, std::vector<std::string>{"inner"});
                               Console_Print(u"outer 2");
                               return true;
                             }));
  Console_RegisterNewCommand(u"Test.Inner", ConsoleCommand_InitNoArg(new ConsoleCommand, u"Test.Inner", [](bool) {
                               Console_Print(u"inner");
                               return true;
                             }));
  Console_Execute(u"Test.Say", 0, 0, nullptr, &PrintingHook, -1, &heard);
  EXPECT_EQ(heard, (std::vector<std::string>{"outer 1", "outer 2"}));
  EXPECT_EQ(Ring(), (std::vector<std::string>{"hook saw: outer 1", "hook saw: outer 2"}));
}

TEST_F(ConsoleTest, RingKeepsTheLast128Lines) {
  for (int i = 1; i <= 129; ++i) Console_Printf(u"line %d", i);
  ASSERT_EQ(Console_RingLineCount(), 128u);
  EXPECT_EQ(U8(Console_RingLine(0)), "line 2");
  EXPECT_EQ(U8(Console_RingLine(127)), "line 129");
  EXPECT_EQ(Console_RingLine(128), nullptr);
  ClearRing();
  EXPECT_EQ(Console_RingLineCount(), 0u);
  Console_Print(u"fresh");
  EXPECT_EQ(Ring(), std::vector<std::string>{"fresh"});
  // A line longer than a ring slot continues on the next slot.
  ClearRing();
  std::u16string longLine(200, u'x');
  Console_Print(longLine.c_str());
  // A slot holds 127 characters, so 200 split into 127 and 73.
  ASSERT_EQ(Console_RingLineCount(), 2u);
  EXPECT_EQ(U8(Console_RingLine(0)).size(), 127u);
  EXPECT_EQ(U8(Console_RingLine(1)).size(), 73u);
}

// The printf form cuts its result at 127 characters, so 300 become one short line, whereas
// Console_Print carries on in the next slot. It also trims trailing white space.
TEST_F(ConsoleTest, PrintfCutsAndTrimsAndNarrowDecodesUtf8) {
  Console_Printf(u"%s  \t\n", u"trimmed");
  Console_PrintfNarrow("caf\xc3\xa9 %d", 7);
  std::u16string big(300, u'y');
  Console_Printf(u"%s", big.c_str());
  std::vector<std::string> lines = Ring();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "trimmed");
  EXPECT_EQ(lines[1], "caf\xc3\xa9 7");
  EXPECT_EQ(lines[2], std::string(127, 'y'));
}

TEST_F(ConsoleTest, PrintedLinesAreMirroredToStdoutAsUtf8) {
  testing::internal::CaptureStdout();
  Console_Print(u"one\ncaf\u00e9");
  Console_Printf(u"%d", 3);
  std::string out = testing::internal::GetCapturedStdout();
  // Neither text ends in a line feed, yet standard output gets one after each printed line.
  EXPECT_EQ(out, "one\ncaf\xc3\xa9\n3\n");
}

TEST_F(ConsoleTest, FoundationLogLinesReachTheConsole) {
  Log_Message("chunk FOG : bad size\n");
  EXPECT_EQ(Ring(), std::vector<std::string>{"chunk FOG : bad size"});
}

// A plain TEST, since it needs a console that has not been started. Outside the span from
// Console_Init to Console_Shutdown, printed text still reaches standard output, but the ring stays
// empty before the start and a line is not run after the end.
TEST(ConsoleLifecycleTest, PrintingBeforeInitAndAfterShutdownIsSafe) {
  testing::internal::CaptureStdout();
  Console_Print(u"early");
  Console_Printf(u"early %d", 2);
  EXPECT_EQ(Console_RingLineCount(), 0u);
  Console_Init();
  EXPECT_TRUE(Console_IsInitialised());
  EXPECT_NE(Console_FindCommand(u"listvars"), nullptr);
  Console_Shutdown();
  Console_Print(u"late");
  Console_PrintfNarrow("late %s", "narrow");
  EXPECT_FALSE(Console_Execute(u"ListVars", 0, 0, nullptr, nullptr, -1));
  Console_ResetLevel();
  Console_Shutdown();  // a second shutdown is harmless
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("early\nearly 2\n"), std::string::npos);
  EXPECT_NE(out.find("late\nlate narrow\n"), std::string::npos);
  // A new start after a shutdown works.
  Console_Init();
  EXPECT_NE(Console_FindCommand(u"Clear"), nullptr);
  Console_Shutdown();
}

TEST_F(ConsoleTest, SecretNamesAreMaskedInEchoAndKeptOutOfHistory) {
  char16_t password[16] = u"";
  Console_RegisterVariable(u"Lobby.Password", kConsoleVarString, ConsoleVarDesc_String(password, 16))->secret = 1;
  // The pointer is kept to set secret on it, because registering a command returns its owner word,
  // not the object.
  ConsoleCommand* join = ConsoleCommand_InitWideStringArg(new ConsoleCommand, u"Lobby.Join", &Echo);
  join->secret = 1;
  Console_RegisterNewCommand(u"Lobby.Join", join);

  // With both flags at 1 the line is echoed and may enter the history. The echo shows **** in
  // place of the value, while the variable receives the real text.
  Console_Execute(u"Lobby.Password swordfish", 1, 1, nullptr, nullptr, -1);
  Console_Execute(u"Lobby.Join secret-code", 1, 1, nullptr, nullptr, -1);
  Console_Execute(u"Lobby.Password", 1, 1, nullptr, nullptr, -1);
  Console_Execute(u"Test.Echo visible", 1, 1, nullptr, nullptr, -1);
  EXPECT_EQ(U8(password), "swordfish");
  EXPECT_EQ(Ring(), (std::vector<std::string>{"> Lobby.Password ****", "> Lobby.Join ****", "> Lobby.Password",
                                              "Lobby.Password: (set)", "> Test.Echo visible"}));
  // The bare "Lobby.Password" is kept out too, though it carries no value: the rule goes by the
  // name.
  ASSERT_EQ(Console_HistoryCount(), 1u);
  EXPECT_EQ(U8(Console_HistoryLine(0)), "Test.Echo visible");
}

TEST_F(ConsoleTest, HelpCommand) {
  int32_t v = 2;
  ConsoleVariable* withHelp = Console_RegisterVariable(u"T.Helped", kConsoleVarInt, ConsoleVarDesc_Int(&v, 1, 3));
  ConsoleVariable_SetHelp(withHelp, "Number of things.");
  Console_RegisterVariable(u"T.Bare", kConsoleVarInt, ConsoleVarDesc_Int(&v, 1, 3))->readOnly = 1;
  // A variable without help text gets a notice instead, and the read-only one shows that remark
  // where the other shows its range. An unknown name is still handled, because Help itself ran,
  // but with result 0.
  struct Case {
    const char16_t* line;
    uint8_t result;
    std::vector<std::string> lines;
  } cases[] = {
      {u"help T.Helped", 1, {"Number of things.", "Allowed range of T.Helped: [1,3]"}},
      {u"? t.bare", 1, {"no help available for var T.Bare", "var is read-only"}},
      {u"Help ListCmds",
       1,
       {"ListCmds [<prefix>]", "    Lists all available console commands. If the prefix",
        "    parameter is specified then only commands beginning", "    with that string are listed."}},
      {u"help clear", 1, {"Clear", "    Clears the console."}},
      {u"help help", 1, {"Help", "    Describes how to use the console."}},
      {u"help Nothing.Here", 0, {"Command 'Nothing.Here' not found."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.line));
    Run r = Capture(c.line);
    EXPECT_TRUE(r.handled);
    EXPECT_EQ(r.result, c.result);
    EXPECT_EQ(r.lines, c.lines);
  }
  Run intro = Capture(u"?");
  // Asserted first because the checks below read entries up to index 10.
  ASSERT_EQ(intro.lines.size(), 11u);
  EXPECT_EQ(intro.lines[0], "How to use the console:");
  EXPECT_EQ(intro.lines[1], "");
  EXPECT_EQ(intro.lines[10], "    Type '<var name> <value>' to set the value of a variable.");
}

TEST_F(ConsoleTest, ListCommandsAndVariables) {
  char16_t pw[16] = u"";
  bool b = false;
  {
    // Mask 1 lets these names be typed, and therefore listed; what is registered after this block
    // gets the default mask of 6.
    ConsoleScope scope(1);
    Console_RegisterVariable(u"Rcon.Password", kConsoleVarString, ConsoleVarDesc_String(pw, 16));
    Console_RegisterVariable(u"Render.VSync", kConsoleVarBool, ConsoleVarDesc_Bool(&b));
  }
  Console_RegisterVariable(u"Rcon.Hidden", kConsoleVarBool, ConsoleVarDesc_Bool(&b));  // mask 6: not listed
  Console_RegisterNewCommand(u"Core.Test", ConsoleCommand_InitNoArg(new ConsoleCommand, u"Core.Test", [](bool) {
                               return true;
                             }));  // mask 6 too
  // Prefixes ignore case. Unlisted names are mentioned only when the prefix matches one of them
  // and no listed name: "listvars" is silent about Rcon.Hidden, "ListVars Rcon.H" reports 1, and
  // "zz" reports nothing.
  struct Case {
    const char16_t* line;
    std::vector<std::string> lines;
  } cases[] = {
      {u"ListVars rcon", {"Available variables:", "    Rcon.Password"}},
      {u"listvars", {"Available variables:", "    Rcon.Password", "    Render.VSync"}},
      {u"ListVars zz", {"Available variables:", "    [none found matching specified prefix]"}},
      {u"ListCmds LIST", {"Available console commands:", "    ListCmds", "    ListVars"}},
      {u"ListCmds zz", {"Available console commands:", "    [none found matching specified prefix]"}},
      // Names only the game's menus and scripts run: the answer says where
      // they are listed.
      {u"ListVars Rcon.H",
       {"Available variables:",
        "    [none found matching specified prefix among the typed variables; 1 more are the game's own,",
        "     run by menus, scripts and -exec lines: quillfen -commands lists them]"}},
      {u"ListCmds Core.Te",
       {"Available console commands:",
        "    [none found matching specified prefix among the typed commands; 1 more are the game's own,",
        "     run by menus, scripts and -exec lines: quillfen -commands lists them]"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.line));
    Run r = Capture(c.line);
    EXPECT_TRUE(r.handled);
    EXPECT_EQ(r.lines, c.lines);
  }
  Console_UnregisterVariable(u"Rcon.Password");
  Console_UnregisterVariable(u"Render.VSync");
  // The heading stays while Rcon.Hidden is registered, and goes once the last variable is removed.
  EXPECT_EQ(Capture(u"ListVars").lines, (std::vector<std::string>{"Available variables:", "No variables available."}));
  Console_UnregisterVariable(u"Rcon.Hidden");
  EXPECT_EQ(Capture(u"ListVars").lines, std::vector<std::string>{"No variables available."});
}

TEST_F(ConsoleTest, ViewCommands) {
  // The defaults are read before the table below changes them.
  EXPECT_FLOAT_EQ(Console_FontScale(), 0.75f);
  EXPECT_FLOAT_EQ(Console_TextBorder(), 3.25f);
  EXPECT_EQ(Console_FontIndex(), -1);
  // The rows run in order, so the bare "FontScale" must come before the one that sets 2. The
  // border of 3.25 shows as 3.2 because it is printed with one decimal and an exact half rounds to
  // the even digit.
  struct Case {
    const char16_t* line;
    uint8_t result;
    std::vector<std::string> lines;
  } cases[] = {
      {u"FontScale", 1, {"    current font scale is 0.75."}},
      {u"FontScale 20", 0, {"value must be between 0.10 and 10.00."}},
      {u"FontScale 0.05", 0, {"value must be between 0.10 and 10.00."}},
      {u"FontScale 2", 1, {}},
      {u"help FontScale",
       1,
       {"FontScale <float size>", "    changes the console font scale. Must be between 0.1 and 10.0."}},
      {u"TextBorder", 1, {"cur border is 3.2."}},
      {u"TextBorder 11", 0, {"value must be between 0.0 and 10.0"}},
      {u"TextBorder 1.5", 1, {}},
      {u"SetFont", 1, {"sets font handle. out-of-range values will cause default font to be used"}},
      {u"SetFont 3", 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.line));
    Run r = Capture(c.line);
    EXPECT_TRUE(r.handled);
    EXPECT_EQ(r.result, c.result);
    EXPECT_EQ(r.lines, c.lines);
  }
  EXPECT_FLOAT_EQ(Console_FontScale(), 2.0f);
  EXPECT_FLOAT_EQ(Console_TextBorder(), 1.5f);
  EXPECT_EQ(Console_FontIndex(), 3);
  // The view's names are not for typed lines (mask 6); "Help" is (mask -1).
  EXPECT_FALSE(Capture(u"FontScale", kConsoleSourceTyped).handled);
  EXPECT_TRUE(Capture(u"Help", kConsoleSourceTyped).handled);
}

// The renderer's wrap rule decides where display lines break.
uint32_t WrapAtTen(const char16_t*, uint32_t length, float, float) { return length < 10 ? length : 10; }

TEST_F(ConsoleTest, WrapServiceCutsDisplayLinesButNotStdout) {
  Console_SetWrapService(&WrapAtTen);
  testing::internal::CaptureStdout();
  // The 25 letters come back as 10, 10 and 5, because the wrap function is asked again for what is
  // left after a cut.
  Console_Print(u"abcdefghijklmnopqrstuvwxy");
  std::string out = testing::internal::GetCapturedStdout();
  // The service is shared by the whole console, so it is removed here; later tests would otherwise
  // see their lines cut at 10.
  Console_SetWrapService(nullptr);
  EXPECT_EQ(Ring(), (std::vector<std::string>{"abcdefghij", "klmnopqrst", "uvwxy"}));
  EXPECT_EQ(out, "abcdefghijklmnopqrstuvwxy\n");
}

int g_remoteCalls[4];
TEST_F(ConsoleTest, RemoteServiceFollowsTheLifeCycle) {
  for (int& calls : g_remoteCalls) calls = 0;
  // The fixture has already started the console, so it is stopped first: the service must be in
  // place before Console_Init for the start to be counted.
  Console_Shutdown();
  // static keeps the table alive after the test body, since just its address is handed over.
  static const ConsoleRemoteService service{
      [] { ++g_remoteCalls[0]; }, [] { ++g_remoteCalls[1]; }, [] { ++g_remoteCalls[2]; },
      [] { ++g_remoteCalls[3]; }};
  ConsoleRemoteService_Install(&service);
  Console_Init();
  Console_Update();
  Console_ResetLevel();
  Console_Shutdown();
  // Removed after the shutdown, so that start, update, reset and shutdown could all reach the
  // service, and before the console starts again.
  ConsoleRemoteService_Install(nullptr);
  EXPECT_EQ(g_remoteCalls[0], 1);
  EXPECT_EQ(g_remoteCalls[1], 1);
  EXPECT_EQ(g_remoteCalls[2], 1);
  EXPECT_EQ(g_remoteCalls[3], 1);
  Console_Init();  // for the fixture's tear-down
}

}  // namespace

TEST_F(ConsoleTest, PrintsFromOtherThreadsReachOnlyStandardOutput) {
  // The loader thread prints during a load: the ring (and an output hook the
  // main thread may hold) must not see the other thread's line.
  uint32_t before = Console_RingLineCount();
  std::thread t([] { Console_PrintfNarrow("printed by %s", "another thread"); });
  t.join();
  EXPECT_EQ(Console_RingLineCount(), before);
  Console_Print(u"main thread line");
  EXPECT_EQ(Console_RingLineCount(), before + 1);
}

TEST_F(ConsoleTest, HeldThreadLinesFollowTheMainThreadsLinesUntilReleased) {
  // A fixed-step run holds what the loader prints, so a line the main thread
  // prints while the loader works comes first on every run.
  testing::internal::CaptureStdout();
  // While the hold is on, lines from other threads queue up in order and the main thread's lines
  // go straight out.
  Console_HoldThreadLines(true);
  std::thread t([] {
    Console_PrintfNarrow("loader line %d", 1);
    Log_Message("loader log line\n");
  });
  // The join makes sure that the loader's lines were printed before "main line", so their later
  // place in the output comes from the hold alone.
  t.join();
  Console_Print(u"main line");
  Console_ReleaseThreadLines();
  Console_Print(u"after release");
  // A release empties the queue but does not end the hold, so this line waits again.
  std::thread u([] { Console_Print(u"second hold"); });
  u.join();
  // A pinned hold (a load running) ignores the frame's release until the
  // load unpins it.
  Console_PinThreadLines(true);
  std::thread w([] { Console_Print(u"pinned"); });
  w.join();
  // The pin is on, so "second hold" and "pinned" both stay queued and "frame line" overtakes them.
  Console_ReleaseThreadLines();
  Console_Print(u"frame line");
  Console_PinThreadLines(false);
  Console_HoldThreadLines(false);  // ending the hold releases what waits
  std::thread v([] { Console_Print(u"unheld"); });
  v.join();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "main line\nloader line 1\nloader log line\nafter release\nframe line\nsecond hold\npinned\nunheld\n");
}

TEST_F(ConsoleTest, EchoedUtf8LinesShowTheLineBeforeItsAnswer) {
  uint32_t history = Console_HistoryCount();
  uint32_t ring = Console_RingLineCount();
  Console_ExecuteEchoedUtf8("Test.Echo h\xC3\xA9");
  EXPECT_EQ(g_echoCalls, 1);
  EXPECT_EQ(g_lastParam, u"h\u00e9");
  ASSERT_GT(Console_RingLineCount(), ring);
  // The echo is the first new line, so its index is the old count, which holds as long as the ring
  // has free slots.
  EXPECT_EQ(std::u16string(Console_RingLine(ring)), u"> Test.Echo h\u00e9");
  EXPECT_EQ(Console_HistoryCount(), history);  // only the console window keeps a history
  // Test.Echo prints nothing itself, so a higher count after the next line could come only from an
  // echo.
  uint32_t afterEcho = Console_RingLineCount();
  Console_ExecuteUtf8("Test.Echo x");  // not echoed
  EXPECT_EQ(g_echoCalls, 2);
  EXPECT_EQ(Console_RingLineCount(), afterEcho);
}
