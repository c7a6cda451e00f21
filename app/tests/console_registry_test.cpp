/*
 * Checks the console's registry through its functions: how commands and variables are registered,
 * refused, found, set, printed and removed, and how the command kinds parse their parameter. Tests
 * register objects over local storage, act on them by name or by line, then compare the storage,
 * the returned pointers and the lines read back from the ring. A refused registration returns a
 * writable dummy, so callers can chain a write onto the result without a null check. Owner id 1
 * marks what Console_ResetLevel removes, and some tests use that to show where a write landed.
 */
#include "app/console_registry.h"

#include <cmath>
#include <cstring>

#include "app/tests/console_test_support.h"

namespace {

bool NoArg(bool) { return true; }

// Counts destructions so tests see who frees a refused object.
struct CountedCommand : ConsoleCommand {
  // The name "x" clashes with nothing in these tests, so a refusal comes from the name passed at
  // registration, not from this one.
  explicit CountedCommand(int* deaths) : deaths_(deaths) { ConsoleCommand_InitNoArg(this, u"x", &NoArg); }
  ~CountedCommand() override { ++*deaths_; }
  int* deaths_;
};

class ConsoleRegistryTest : public ConsoleFixture {};

// Commands and variables share one set of names: with the command Game.Cmd present, a variable
// called "game.cmd" is refused just like a second command.
TEST_F(ConsoleRegistryTest, NameClashesAreRefusedBothWaysAndIgnoreCase) {
  int32_t store = 0;
  ASSERT_FALSE(Console_IsRejected(
      Console_RegisterNewCommand(u"Game.Cmd", ConsoleCommand_InitNoArg(new ConsoleCommand, u"Game.Cmd", &NoArg))));
  ASSERT_FALSE(Console_IsRejected(
      Console_RegisterVariable(u"Game.Var", kConsoleVarInt, ConsoleVarDesc_Int(&store, 0, 10))));

  struct Case {
    const char16_t* name;
  } cases[] = {{u"Game.Cmd"}, {u"game.cmd"}, {u"GAME.CMD"}, {u"Game.Var"}, {u"game.VAR"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.name));
    int deaths = 0;
    CountedCommand* cmd = new CountedCommand(&deaths);
    EXPECT_TRUE(Console_IsRejected(Console_RegisterCommand(c.name, cmd)));
    EXPECT_EQ(deaths, 0) << "a refused object stays the caller's";
    // Ownership passes to the registry only on success, so the refused object has to be freed
    // here.
    delete cmd;
    EXPECT_TRUE(Console_IsRejected(
        Console_RegisterVariable(c.name, kConsoleVarInt, ConsoleVarDesc_Int(&store, 0, 10), 0, true)));
    EXPECT_TRUE(Console_IsRejected(
        Console_RegisterVariable(c.name, kConsoleVarInt, ConsoleVarDesc_Int(&store, 0, 10), 0, false)));
  }
  // The convenience form frees what it could not register.
  int deaths = 0;
  EXPECT_TRUE(Console_IsRejected(Console_RegisterNewCommand(u"game.var", new CountedCommand(&deaths))));
  EXPECT_EQ(deaths, 1);
  // Lookups ignore case too.
  EXPECT_EQ(Console_FindCommand(u"GAME.cmd"), Console_FindCommand(u"Game.Cmd"));
  EXPECT_NE(Console_FindVariable(u"game.var"), nullptr);
}

// A refusal returns a dummy rather than null. Each pass dirties it, so from the second pass on the
// readOnly check proves that a refusal clears it first.
TEST_F(ConsoleRegistryTest, RefusedVariablesReturnAnInertDummy) {
  int32_t store = 5;
  ConsoleVariable* real = Console_RegisterVariable(u"Game.Value", kConsoleVarInt, ConsoleVarDesc_Int(&store, 0, 10));
  ASSERT_FALSE(Console_IsRejected(real));
  char16_t text[4] = {};
  struct Case {
    const char* what;
    const char16_t* name;
    ConsoleVarType type;
    ConsoleVarDesc desc;
  } cases[] = {
      {"null name", nullptr, kConsoleVarInt, ConsoleVarDesc_Int(&store, 0, 1)},
      {"empty name", u"", kConsoleVarInt, ConsoleVarDesc_Int(&store, 0, 1)},
      {"null storage", u"Game.A", kConsoleVarInt, ConsoleVarDesc_Int(nullptr, 0, 1)},
      {"invalid type", u"Game.B", kConsoleVarInvalid, ConsoleVarDesc_Int(&store, 0, 1)},
      {"string without room", u"Game.C", kConsoleVarString, ConsoleVarDesc_String(text, 0)},
      {"existing name", u"Game.Value", kConsoleVarInt, ConsoleVarDesc_Int(&store, 0, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConsoleVariable* v = Console_RegisterVariable(c.name, c.type, c.desc);
    ASSERT_TRUE(Console_IsRejected(v));
    EXPECT_EQ(v->readOnly, 0) << "what an earlier caller wrote is gone";
    // Callers write through the result unconditionally.
    v->readOnly = 1;
    // Owner 1 is the id that Console_ResetLevel removes, which makes a stray write show up at the
    // end of the test.
    v->ownerId = 1;
    ConsoleVariable_SetHelp(v, "ignored");
    EXPECT_EQ(v->help, nullptr);
  }
  EXPECT_EQ(Console_FindVariable(u"Game.C"), nullptr);
  EXPECT_EQ(real->readOnly, 0);
  bool ok = false;
  // The "existing name" case asked for a range of 0 to 1. Accepting 7 shows that the first
  // registration's range of 0 to 10 still holds.
  EXPECT_TRUE(Console_SetVariableFromText(u"Game.Value", u"7", &ok));
  EXPECT_TRUE(ok);
  EXPECT_EQ(store, 7);
  Console_ResetLevel();  // the dummy's owner id 1 reaches nothing registered
  EXPECT_EQ(Console_FindVariable(u"Game.Value"), real);
}

// Letters compare as lower case: '_' is 0x5F, below 'a' at 0x61, so "_a" comes first, while
// folding to upper case would put it after 'A' at 0x41. "A" precedes "a_" because a name that is a
// prefix of another sorts before it.
TEST_F(ConsoleRegistryTest, ListsAreSortedWithAsciiFolding) {
  bool b = false;
  for (const char16_t* name : {u"b", u"_a", u"C", u"A", u"a_"}) {
    Console_RegisterVariable(name, kConsoleVarBool, ConsoleVarDesc_Bool(&b));
  }
  std::vector<std::string> order;
  for (ConsoleVariable* v = Console_FirstVariable(); v; v = v->next) order.push_back(U8(v->name));
  EXPECT_EQ(order, (std::vector<std::string>{"_a", "A", "a_", "b", "C"}));
}

// Owners 0 and 2 sit on either side of 1, so a reset that tested for "not zero" or "at least 1"
// would fail here.
TEST_F(ConsoleRegistryTest, ResetLevelRemovesExactlyOwnerOne) {
  int32_t store = 0;
  for (int owner : {0, 1, 2}) {
    std::u16string var = u"Lvl.Var" + std::u16string(1, char16_t(u'0' + owner));
    std::u16string cmd = u"Lvl.Cmd" + std::u16string(1, char16_t(u'0' + owner));
    // A variable takes its owner as an argument, while a command's owner is written through the
    // pointer that registration returns.
    Console_RegisterVariable(var.c_str(), kConsoleVarInt, ConsoleVarDesc_Int(&store, 0, 1), owner);
    *Console_RegisterNewCommand(cmd.c_str(), ConsoleCommand_InitNoArg(new ConsoleCommand, cmd.c_str(), &NoArg)) =
        owner;
  }
  uint32_t before = Console_ChangeCount();
  Console_ResetLevel();
  EXPECT_NE(Console_FindVariable(u"Lvl.Var0"), nullptr);
  EXPECT_EQ(Console_FindVariable(u"Lvl.Var1"), nullptr);
  EXPECT_NE(Console_FindVariable(u"Lvl.Var2"), nullptr);
  EXPECT_NE(Console_FindCommand(u"Lvl.Cmd0"), nullptr);
  EXPECT_EQ(Console_FindCommand(u"Lvl.Cmd1"), nullptr);
  EXPECT_NE(Console_FindCommand(u"Lvl.Cmd2"), nullptr);
  // The reset removed one variable and one command, yet the counter moves by 1, not 2.
  EXPECT_EQ(Console_ChangeCount(), before + 1) << "the counter follows the variable list only";
  for (ConsoleCommand* c = Console_FirstCommand(); c; c = c->next) EXPECT_NE(U8(c->name), "Lvl.Cmd1");
  // Commands come and go without moving the variable counter.
  before = Console_ChangeCount();
  // The pointer is kept because a command is unregistered by its object, whereas a variable is
  // unregistered by name.
  ConsoleCommand* extra = ConsoleCommand_InitNoArg(new ConsoleCommand, u"Lvl.Extra", &NoArg);
  Console_RegisterNewCommand(u"Lvl.Extra", extra);
  EXPECT_TRUE(Console_UnregisterCommand(extra));
  EXPECT_EQ(Console_ChangeCount(), before);
}

TEST_F(ConsoleRegistryTest, RefusedCommandsReturnAnInertDummyWord) {
  int32_t* dummy = Console_RegisterNewCommand(u"", ConsoleCommand_InitNoArg(new ConsoleCommand, u"", &NoArg));
  ASSERT_TRUE(Console_IsRejected(dummy));
  dummy[0] = 1;  // owner word and the context word beside it
  dummy[1] = 1;
  // A local object will do, since Console_RegisterCommand leaves a refused command with its caller
  // and the null name makes it refuse.
  ConsoleCommand cmd;
  ConsoleCommand_InitNoArg(&cmd, u"x", &NoArg);
  int32_t* again = Console_RegisterCommand(nullptr, &cmd);
  ASSERT_EQ(again, dummy);
  EXPECT_EQ(again[0], 0) << "what an earlier caller wrote is gone";
  EXPECT_EQ(again[1], 0);
  EXPECT_TRUE(Console_IsRejected(Console_RegisterCommand(u"T.Null", nullptr)));
  EXPECT_EQ(Console_FindCommand(u"T.Null"), nullptr);
  // Writing through it reaches no registered command.
  *dummy = 1;
  Console_ResetLevel();
  // "Clear" is there from Console_Init. Finding it shows that the reset did not take commands with
  // another owner along.
  EXPECT_NE(Console_FindCommand(u"Clear"), nullptr);
}

// Names are cut to 127 characters before they are compared. Both 128-character names lose their
// last letter and become the same entry, so the second one is a clash.
TEST_F(ConsoleRegistryTest, NamesAreIdentifiedByTheirFirst127Characters) {
  int32_t store = 0;
  const std::u16string base = u"Long." + std::u16string(122, u'n');  // 127 characters
  ASSERT_EQ(base.size(), 127u);
  const std::u16string a = base + u"A";
  const std::u16string b = base + u"B";
  ConsoleVariable* v = Console_RegisterVariable(a.c_str(), kConsoleVarInt, ConsoleVarDesc_Int(&store, 0, 1));
  ASSERT_FALSE(Console_IsRejected(v));
  EXPECT_EQ(Console_FindVariable(b.c_str()), v);
  EXPECT_EQ(Console_FindVariable(base.c_str()), v);
  EXPECT_TRUE(Console_IsRejected(Console_RegisterVariable(b.c_str(), kConsoleVarInt, ConsoleVarDesc_Int(&store, 0, 1))));
  int deaths = 0;
  EXPECT_TRUE(Console_IsRejected(Console_RegisterNewCommand(b.c_str(), new CountedCommand(&deaths))));
  EXPECT_EQ(deaths, 1);
  // One character short of the cut is a different name.
  EXPECT_EQ(Console_FindVariable(base.substr(0, 126).c_str()), nullptr);
}

// A level command whose destructor registers a replacement while the reset
// walks the command index.
struct ReplacingCommand : ConsoleCommand {
  ReplacingCommand() { ConsoleCommand_InitNoArg(this, u"Lvl.Old", &NoArg); }
  // Runs inside Console_ResetLevel, so the old name must leave the index before the object dies,
  // and the index must accept an insertion in the middle of the walk.
  ~ReplacingCommand() override {
    EXPECT_EQ(Console_FindCommand(u"Lvl.Old"), nullptr) << "a removed name never reads as a freed object";
    // The returned owner word is left alone, so the running reset has no reason to remove the new
    // command.
    Console_RegisterNewCommand(u"Lvl.New", ConsoleCommand_InitNoArg(new ConsoleCommand, u"Lvl.New", &Replaced));
    EXPECT_NE(Console_FindCommand(u"Lvl.New"), nullptr);
  }
  static bool Replaced(bool) {
    ++calls;
    return true;
  }
  static int calls;
};
int ReplacingCommand::calls = 0;

TEST_F(ConsoleRegistryTest, NameRegisteredDuringIndexWalkIsFound) {
  *Console_RegisterCommand(u"Lvl.Old", new ReplacingCommand) = 1;
  Console_ResetLevel();
  ConsoleCommand* found = Console_FindCommand(u"Lvl.New");
  ASSERT_NE(found, nullptr);
  ReplacingCommand::calls = 0;
  EXPECT_TRUE(Console_Execute(u"lvl.new", 0, 0, nullptr, nullptr, kConsoleSourceProgram));
  EXPECT_EQ(ReplacingCommand::calls, 1);
  // The name is a real index entry now: it can be removed and registered again.
  EXPECT_TRUE(Console_UnregisterCommand(found));
  EXPECT_EQ(Console_FindCommand(u"Lvl.New"), nullptr);
  EXPECT_FALSE(Console_IsRejected(
      Console_RegisterNewCommand(u"Lvl.New", ConsoleCommand_InitNoArg(new ConsoleCommand, u"Lvl.New", &NoArg))));
}

// Setting from text gives two answers: the return value says that the variable was found and the
// request dealt with, and ok says whether the value was taken as given.
TEST_F(ConsoleRegistryTest, BadValuesAreRefusedWithTheirMessages) {
  int32_t blocks = 64;
  bool flag = false;
  float speed = 1.0f;
  char16_t text[16] = u"old";
  uint8_t changed = 0;
  Console_RegisterVariable(u"Containers.MaxPhysicsBlocks", kConsoleVarInt, ConsoleVarDesc_Int(&blocks, 1, 65535));
  Console_RegisterVariable(u"Test.Flag", kConsoleVarBool, ConsoleVarDesc_Bool(&flag));
  Console_RegisterVariable(u"Test.Speed", kConsoleVarFloat, ConsoleVarDesc_Float(&speed, 0.0f, 1000000.0f));
  // A changed flag is attached here because a text that is too long is still stored in part,
  // unlike the other bad values.
  Console_RegisterVariable(u"Test.Text", kConsoleVarString, ConsoleVarDesc_String(text, 16))->changedFlag = &changed;

  const char* kRange = "Allowed range of Containers.MaxPhysicsBlocks: [1,65535]";
  const char* kOutside =
      "Could not set integer variable 'Containers.MaxPhysicsBlocks' because value specified was outside permitted "
      "range.";
  const char* kBadInt =
      "Could not set integer variable 'Containers.MaxPhysicsBlocks' because value specified was invalid.";
  // The big integers guard against wrapping: 4294967297 is 2^32 + 1 and would become 1, inside the
  // range 1 to 65535, if cut to 32 bits. They count as invalid, while 65536 parses and fails the
  // range, which adds the range line. 1e5 is within the limits of Test.Speed but its exponent form
  // is not accepted, and "true " fails for its trailing blank.
  struct Case {
    const char16_t* name;
    const char16_t* value;
    std::vector<std::string> lines;
  } cases[] = {
      {u"Containers.MaxPhysicsBlocks", u"0", {kOutside, kRange}},
      {u"Containers.MaxPhysicsBlocks", u"65536", {kOutside, kRange}},
      {u"Containers.MaxPhysicsBlocks", u"4294967297", {kBadInt}},
      {u"Containers.MaxPhysicsBlocks", u"0x100000001", {kBadInt}},
      {u"Containers.MaxPhysicsBlocks", u"abc", {kBadInt}},
      {u"Test.Flag", u"true ", {"Could not set boolean variable 'Test.Flag' because value specified was invalid."}},
      {u"Test.Speed",
       u"1e5",
       {"Could not set floating point variable 'Test.Speed' because value specified was invalid."}},
      {u"Test.Speed",
       u"-1",
       {"Could not set floating point variable 'Test.Speed' because value specified was outside permitted range.",
        "Allowed range of Test.Speed: [0.0,1000000.0]"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.value));
    ClearRing();
    // Starts at the opposite of the expected answer, so the call has to write it.
    bool ok = true;
    EXPECT_TRUE(Console_SetVariableFromText(c.name, c.value, &ok));
    EXPECT_FALSE(ok);
    EXPECT_EQ(Ring(), c.lines);
  }
  EXPECT_EQ(blocks, 64);
  EXPECT_FALSE(flag);
  EXPECT_EQ(speed, 1.0f);

  // A 20-character text into 16 characters keeps 15 and says so.
  ClearRing();
  bool ok = true;
  EXPECT_TRUE(Console_SetVariableFromText(u"Test.Text", u"abcdefghijklmnopqrst", &ok));
  EXPECT_FALSE(ok);
  EXPECT_EQ(U8(text), "abcdefghijklmno");
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(Ring(), (std::vector<std::string>{
                        "Truncated setting of string variable 'Test.Text' because value specified was too long.",
                        "Allowed length of Test.Text: 15 characters"}));
}

// The changed flag follows the stored value, not the act of setting: "1" into an int that holds 1
// leaves the flag at 0, while "-0x10" stores -16 and raises it.
TEST_F(ConsoleRegistryTest, GoodValuesAreStoredAndMarkChanges) {
  int32_t i = 1;
  bool b = false;
  float f = 0.0f;
  char16_t s[8] = u"same";
  uint8_t ci = 0, cb = 0, cf = 0, cs = 0;
  Console_RegisterVariable(u"T.I", kConsoleVarInt, ConsoleVarDesc_Int(&i, -100, 100))->changedFlag = &ci;
  Console_RegisterVariable(u"T.B", kConsoleVarBool, ConsoleVarDesc_Bool(&b))->changedFlag = &cb;
  Console_RegisterVariable(u"T.F", kConsoleVarFloat, ConsoleVarDesc_Float(&f, -1.0f, 1.0f))->changedFlag = &cf;
  Console_RegisterVariable(u"T.S", kConsoleVarString, ConsoleVarDesc_String(s, 8))->changedFlag = &cs;
  // The rows share storage and depend on their order: "same" must reach T.S before the quoted text
  // replaces it. A float may lack its leading digit and carry an f, so "-.5f" is -0.5. One pair of
  // outer quotes is removed, which leaves x y in the buffer.
  struct Case {
    const char16_t* name;
    const char16_t* text;
    uint8_t* changed;
    uint8_t expectChanged;
  } cases[] = {
      {u"T.I", u"1", &ci, 0},        {u"T.I", u"-0x10", &ci, 1},   {u"T.B", u"FALSE", &cb, 0},
      {u"T.B", u"  TRUE", &cb, 1},   {u"T.F", u"-.5f", &cf, 1},    {u"T.S", u"same", &cs, 0},
      {u"T.S", u"\"x y\"", &cs, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.name) + " " + U8(c.text));
    *c.changed = 0;
    bool ok = false;
    EXPECT_TRUE(Console_SetVariableFromText(c.name, c.text, &ok));
    EXPECT_TRUE(ok);
    EXPECT_EQ(*c.changed, c.expectChanged);
  }
  EXPECT_EQ(i, -16);
  EXPECT_TRUE(b);
  EXPECT_EQ(f, -0.5f);
  EXPECT_EQ(U8(s), "x y");
  // A third quote keeps the quotes.
  EXPECT_TRUE(Console_SetVariableFromText(u"T.S", u"\"a\"b\"", nullptr));
  EXPECT_EQ(U8(s), "\"a\"b\"");
  // The narrow setters go the same way.
  EXPECT_TRUE(Console_SetIntVariable("t.i", 42));
  EXPECT_EQ(i, 42);
  // 101 is above the maximum of 100. This setter returns false for a refused value, unlike
  // Console_SetVariableFromText, which still returns true.
  EXPECT_FALSE(Console_SetIntVariable("t.i", 101));
  EXPECT_TRUE(Console_SetBoolVariable("T.B", false));
  EXPECT_FALSE(b);
  EXPECT_TRUE(Console_SetFloatVariable("T.F", 0.25f));
  EXPECT_EQ(f, 0.25f);
  EXPECT_FALSE(Console_SetIntVariable("T.Missing", 1));
}

// The comparison with the old text must stop at the buffer's capacity. Its 8 characters hold '#'
// with no terminator, and so do the guards after it, so a plain search for the end would run out
// of the buffer.
TEST_F(ConsoleRegistryTest, StringSetReadsOldTextWithinItsBuffer) {
  // Storage whose owner left no terminator, guarded on both sides.
  char16_t storage[12];
  for (char16_t& c : storage) c = u'#';
  // Covers storage[2] to storage[9], which leaves two guard characters before it and two after it.
  char16_t* buffer = storage + 2;  // 8 characters
  uint8_t changed = 0;
  Console_RegisterVariable(u"T.Raw", kConsoleVarString, ConsoleVarDesc_String(buffer, 8))->changedFlag = &changed;
  bool ok = false;
  EXPECT_TRUE(Console_SetVariableFromText(u"T.Raw", u"#######", &ok));  // 7 characters: fits
  EXPECT_TRUE(ok);
  EXPECT_EQ(changed, 1) << "an unterminated old text differs from any fitting value";
  EXPECT_EQ(U8(buffer), "#######");
  EXPECT_EQ(storage[1], u'#');
  // A terminator written one place too far would land here; the right place is storage[9].
  EXPECT_EQ(storage[10], u'#');
}

// Here the return value itself is false, which tells "cannot be set at all" from a bad value.
// Nothing is printed either, so the read-only message seen when a line is executed does not come
// from this function.
TEST_F(ConsoleRegistryTest, ReadOnlyAndAbsentVariablesAreNotSet) {
  int32_t v = 3;
  Console_RegisterVariable(u"T.RO", kConsoleVarInt, ConsoleVarDesc_Int(&v, 0, 10))->readOnly = 1;
  bool ok = true;
  EXPECT_FALSE(Console_SetVariableFromText(u"T.RO", u"4", &ok));
  EXPECT_FALSE(ok);
  EXPECT_FALSE(Console_SetVariableFromText(u"T.None", u"4", &ok));
  EXPECT_EQ(v, 3);
  EXPECT_TRUE(Ring().empty());
}

// A secret variable still shows its name and its range, but a string reports just whether it is
// set, and an integer prints as asterisks. Lengths leave out the terminator, so a capacity of 16
// reads as 15 characters.
TEST_F(ConsoleRegistryTest, PrintVariableFormatsEachTypeAndMasksSecrets) {
  bool b = true;
  int32_t i = -7;
  float f = 0.5f;
  char16_t s[16] = u"hello";
  char16_t pw[16] = u"hunter2";
  char16_t empty[16] = u"";
  int32_t pin = 1234;
  Console_RegisterVariable(u"P.B", kConsoleVarBool, ConsoleVarDesc_Bool(&b));
  Console_RegisterVariable(u"P.I", kConsoleVarInt, ConsoleVarDesc_Int(&i, -10, 10));
  Console_RegisterVariable(u"P.F", kConsoleVarFloat, ConsoleVarDesc_Float(&f, 0.0f, 2.5f));
  Console_RegisterVariable(u"P.S", kConsoleVarString, ConsoleVarDesc_String(s, 16));
  Console_RegisterVariable(u"P.Password", kConsoleVarString, ConsoleVarDesc_String(pw, 16))->secret = 1;
  Console_RegisterVariable(u"P.Empty", kConsoleVarString, ConsoleVarDesc_String(empty, 16))->secret = 1;
  Console_RegisterVariable(u"P.Pin", kConsoleVarInt, ConsoleVarDesc_Int(&pin, 0, 9999))->secret = 1;
  struct Case {
    const char16_t* name;
    const char* value;
    const char* range;
  } cases[] = {
      {u"P.B", "P.B: true", "Allowed range of P.B: true or false (can also use 0 or 1)"},
      {u"P.I", "P.I: -7", "Allowed range of P.I: [-10,10]"},
      {u"P.F", "P.F: 0.500000", "Allowed range of P.F: [0.0,2.5]"},
      {u"P.S", "P.S: hello", "Allowed length of P.S: 15 characters"},
      {u"P.Password", "P.Password: (set)", "Allowed length of P.Password: 15 characters"},
      {u"P.Empty", "P.Empty: (not set)", "Allowed length of P.Empty: 15 characters"},
      {u"P.Pin", "P.Pin: ****", "Allowed range of P.Pin: [0,9999]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    ClearRing();
    EXPECT_TRUE(Console_PrintVariable(c.name));
    EXPECT_TRUE(Console_PrintVariableRange(c.name));
    EXPECT_EQ(Ring(), (std::vector<std::string>{c.value, c.range}));
  }
  EXPECT_FALSE(Console_PrintVariable(u"P.None"));
  EXPECT_FALSE(Console_PrintVariableRange(u"P.None"));
}

// The hash ignores case as names do: it is computed from a lower-case narrow string and finds a
// variable registered in mixed case.
TEST_F(ConsoleRegistryTest, UnregisterVariableAndLookupByHash) {
  int32_t v = 0;
  ConsoleVariable* var = Console_RegisterVariable(u"Load.Progress", kConsoleVarInt, ConsoleVarDesc_Int(&v, 0, 100));
  ConsoleVariable** slot = Console_FindVariableByHash(NameHash_Compute("load.progress"));
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(*slot, var);
  uint32_t before = Console_ChangeCount();
  EXPECT_TRUE(Console_UnregisterVariable(u"LOAD.PROGRESS"));
  EXPECT_EQ(Console_ChangeCount(), before + 1);
  EXPECT_EQ(Console_FindVariableByHash(NameHash_Compute("Load.Progress")), nullptr);
  EXPECT_FALSE(Console_UnregisterVariable(u"Load.Progress"));
  EXPECT_EQ(Console_FindVariable(nullptr), nullptr);
  EXPECT_EQ(Console_FindCommand(u""), nullptr);
}

TEST_F(ConsoleRegistryTest, ScopesStampMasksAndSurviveADoublePop) {
  bool b = false;
  // Needs a new name for each call: a repeated name would be refused, and the lookup would return
  // the earlier variable's mask.
  auto maskOf = [&](const char16_t* name) {
    Console_RegisterVariable(name, kConsoleVarBool, ConsoleVarDesc_Bool(&b));
    return Console_FindVariable(name)->contextMask;
  };
  EXPECT_EQ(maskOf(u"S.Default"), kConsoleDefaultContextMask);
  {
    ConsoleScope outer(2);
    EXPECT_EQ(maskOf(u"S.Outer"), 2);
    {
      ConsoleScope inner(4);
      EXPECT_EQ(maskOf(u"S.Inner"), 4);
      // If the second pop were not a no-op it would take off the outer scope too, and S.OuterAgain
      // would get the default mask instead of 2.
      ConsoleScope_Pop(&inner);  // explicit pop; the destructor pops again
    }
    EXPECT_EQ(maskOf(u"S.OuterAgain"), 2);
    {
      // Popped out of order: the newer scope stays current until it ends.
      ConsoleScope* a = new ConsoleScope(8);
      ConsoleScope b2(16);
      // Must take the older scope out from under b2, or the end of b2 would bring back a scope
      // that is gone.
      delete a;
      EXPECT_EQ(maskOf(u"S.Newer"), 16);
    }
    EXPECT_EQ(maskOf(u"S.Back"), 2);
  }
  EXPECT_EQ(maskOf(u"S.After"), kConsoleDefaultContextMask);
}

// ---------------------------------------------------------------- command kinds

struct Call {
  int count = 0;
  std::string value;
  bool noArgument = false;
  bool help = false;
};
// Record gets no context pointer, so the last call is kept globally and replaced by an empty Call
// before each case.
Call g_call;

// Turns the value into text, so that one table can hold the expectations for six kinds of command.
// The branches are if constexpr because std::to_string has no form for string pointers and would
// not compile for them.
template <class T>
bool Record(T value, bool noArgument, bool help) {
  ++g_call.count;
  if constexpr (std::is_same_v<T, const char*>) {
    g_call.value = value;
  } else if constexpr (std::is_same_v<T, const char16_t*>) {
    g_call.value = U8(value);
  } else if constexpr (std::is_same_v<T, float>) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", double(value));
    g_call.value = buf;
  } else {
    // A bool is promoted to int here, so true is recorded as "1".
    g_call.value = std::to_string(value);
  }
  g_call.noArgument = noArgument;
  g_call.help = help;
  return true;
}

TEST_F(ConsoleRegistryTest, CommandKindsParseTheirParameter) {
  Console_RegisterNewCommand(u"K.Bool", ConsoleCommand_InitBoolArg(new ConsoleCommand, u"K.Bool", &Record<bool>));
  Console_RegisterNewCommand(u"K.Int", ConsoleCommand_InitIntArg(new ConsoleCommand, u"K.Int", &Record<int32_t>));
  Console_RegisterNewCommand(u"K.UInt", ConsoleCommand_InitUIntArg(new ConsoleCommand, u"K.UInt", &Record<uint32_t>));
  Console_RegisterNewCommand(u"K.Float", ConsoleCommand_InitFloatArg(new ConsoleCommand, u"K.Float", &Record<float>));
  Console_RegisterNewCommand(u"K.Str",
                             ConsoleCommand_InitStringArg(new ConsoleCommand, u"K.Str", &Record<const char*>));
  Console_RegisterNewCommand(
      u"K.WStr", ConsoleCommand_InitWideStringArg(new ConsoleCommand, u"K.WStr", &Record<const char16_t*>));
  // A missing parameter still runs the callback, with noArgument set, but a malformed one stops
  // before it, which is why those rows expect 0 calls and result 0. Text loses its leading and
  // trailing blanks and keeps the inner ones. 99999999999 is refused because it does not fit in 32
  // bits.
  struct Case {
    const char16_t* line;
    uint8_t result;
    int calls;
    const char* value;
    bool noArgument;
    const char* message;
  } cases[] = {
      {u"K.Bool true", 1, 1, "1", false, nullptr},
      {u"K.Bool", 1, 1, "0", true, nullptr},
      {u"K.Bool yes", 0, 0, "", false, "K.Bool: ERROR: Invalid parameter (requires a boolean)."},
      {u"K.Int -0x10", 1, 1, "-16", false, nullptr},
      {u"K.Int 99999999999", 0, 0, "", false, "K.Int: ERROR: Invalid parameter (requires an integer)."},
      {u"K.UInt 7", 1, 1, "7", false, nullptr},
      {u"K.UInt -1", 0, 0, "", false, "K.UInt: ERROR: Parameter cannot be negative."},
      {u"K.Float 2.5", 1, 1, "2.5", false, nullptr},
      {u"K.Float 1e5", 0, 0, "", false, "K.Float: ERROR: Invalid parameter (requires a floating-point number)."},
      {u"K.Str caf\u00e9  latte  ", 1, 1, "caf\xc3\xa9  latte", false, nullptr},
      {u"K.WStr   x\ty ", 1, 1, "x\ty", false, nullptr},
      {u"K.WStr", 1, 1, "", true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.line));
    g_call = Call();
    Run r = Capture(c.line);
    EXPECT_TRUE(r.handled) << "a command's own failure still handles the line";
    EXPECT_EQ(r.result, c.result);
    EXPECT_EQ(g_call.count, c.calls);
    if (c.calls) {
      EXPECT_EQ(g_call.value, c.value);
      EXPECT_EQ(g_call.noArgument, c.noArgument);
    }
    if (c.message) {
      EXPECT_EQ(r.lines, std::vector<std::string>{c.message});
    } else {
      EXPECT_TRUE(r.lines.empty());
    }
  }
}

TEST_F(ConsoleRegistryTest, UsageAndHelpTexts) {
  ConsoleCommand noArg, boolArg, intArg;
  ConsoleCommand_InitNoArg(&noArg, u"A", &NoArg);
  ConsoleCommand_InitBoolArg(&boolArg, u"B", &Record<bool>);
  ConsoleCommand_InitIntArg(&intArg, u"C", &Record<int32_t>);
  char16_t buf[32];
  noArg.GetUsage(buf, 32);
  EXPECT_EQ(U8(buf), "+/- To Execute");
  boolArg.GetUsage(buf, 32);
  EXPECT_EQ(U8(buf), "+ On, - Off");
  intArg.GetUsage(buf, 32);
  EXPECT_EQ(U8(buf), "");
  noArg.GetHelp(buf, 32);
  EXPECT_EQ(U8(buf), "? A");
  intArg.GetHelp(buf, 32);
  EXPECT_EQ(U8(buf), "C");
  EXPECT_TRUE(noArg.AcceptsPlusMinus());
  EXPECT_TRUE(boolArg.AcceptsPlusMinus());
  EXPECT_FALSE(intArg.AcceptsPlusMinus());
  ConsoleCommand empty;
  EXPECT_FALSE(empty.HasCallback());
}

// A command that removes itself while it runs.
bool g_selfRemoved = false;
// The command receives itself as its context and unregisters before it returns, so the code that
// called it must not use the object afterwards.
bool RemoveSelf(void* context, bool) {
  g_selfRemoved = Console_UnregisterCommand(static_cast<ConsoleCommand*>(context));
  return true;
}

TEST_F(ConsoleRegistryTest, CommandMayUnregisterItselfWhileRunning) {
  ConsoleCommand* cmd = new ConsoleCommand;
  ConsoleCommand_InitNoArg(cmd, u"T.Once", &RemoveSelf, cmd);
  ASSERT_FALSE(Console_IsRejected(Console_RegisterNewCommand(u"T.Once", cmd)));
  uint8_t result = 0;
  EXPECT_TRUE(Console_Execute(u"T.Once", 0, 0, &result, nullptr, kConsoleSourceProgram));
  EXPECT_TRUE(g_selfRemoved);
  // The callback's true still arrives as 1, although the command was removed before it returned.
  EXPECT_EQ(result, 1);
  EXPECT_EQ(Console_FindCommand(u"T.Once"), nullptr);
  EXPECT_FALSE(Console_UnregisterCommand(cmd));  // no longer registered (pointer not dereferenced)
}

}  // namespace
