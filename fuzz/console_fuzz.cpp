// Runs arbitrary bytes as console lines (UTF-8, split at newlines) against a
// registry that holds a variable of every type and a command of every
// argument kind, plus the built-in commands.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "app/console.h"
#include "app/console_registry.h"

namespace {
// The registry is given the addresses of these variables, so they need static lifetime. Nothing
// resets them between inputs, so a value set by one line is still there for later ones.
bool g_flag = false;
int32_t g_int = 5;
float g_float = 0.5f;
// The 16 units match the capacity passed at registration; the starting text takes 5 of them with
// its terminator.
char16_t g_text[16] = u"text";

// The handlers ignore their arguments and report success, so the work under test is the parsing
// and conversion done before the call.
bool NoArg(bool) { return true; }
bool BoolArg(bool, bool, bool) { return true; }
bool IntArg(int32_t, bool, bool) { return true; }
bool UIntArg(uint32_t, bool, bool) { return true; }
bool FloatArg(float, bool, bool) { return true; }
bool StringArg(const char*, bool, bool) { return true; }
bool WideArg(const char16_t*, bool, bool) { return true; }

// Console_Init comes before the registrations, and the flag keeps a later input from registering
// the same names twice.
void SetUpOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  Console_Init();
  Console_RegisterVariable(u"Fuzz.Flag", kConsoleVarBool, ConsoleVarDesc_Bool(&g_flag));
  // The starting value 5 lies inside the bounds 1 to 65535, as 0.5 does for the float's -1 to 1.
  Console_RegisterVariable(u"Fuzz.Int", kConsoleVarInt, ConsoleVarDesc_Int(&g_int, 1, 65535));
  Console_RegisterVariable(u"Fuzz.Float", kConsoleVarFloat, ConsoleVarDesc_Float(&g_float, -1.0f, 1.0f));
  Console_RegisterVariable(u"Fuzz.Text", kConsoleVarString, ConsoleVarDesc_String(g_text, 16));
  Console_RegisterNewCommand(u"Fuzz.NoArg", ConsoleCommand_InitNoArg(new ConsoleCommand, u"Fuzz.NoArg", &NoArg));
  Console_RegisterNewCommand(u"Fuzz.Bool", ConsoleCommand_InitBoolArg(new ConsoleCommand, u"Fuzz.Bool", &BoolArg));
  // The "Cmd" ending keeps this name apart from the variable Fuzz.Int; the float command does the
  // same.
  Console_RegisterNewCommand(u"Fuzz.IntCmd", ConsoleCommand_InitIntArg(new ConsoleCommand, u"Fuzz.IntCmd", &IntArg));
  Console_RegisterNewCommand(u"Fuzz.UInt", ConsoleCommand_InitUIntArg(new ConsoleCommand, u"Fuzz.UInt", &UIntArg));
  Console_RegisterNewCommand(u"Fuzz.FloatCmd",
                             ConsoleCommand_InitFloatArg(new ConsoleCommand, u"Fuzz.FloatCmd", &FloatArg));
  Console_RegisterNewCommand(u"Fuzz.String",
                             ConsoleCommand_InitStringArg(new ConsoleCommand, u"Fuzz.String", &StringArg));
  Console_RegisterNewCommand(u"Fuzz.Wide",
                             ConsoleCommand_InitWideStringArg(new ConsoleCommand, u"Fuzz.Wide", &WideArg));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetUpOnce();
  std::string text(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  // For "a\nb" (size 3) start goes 0, 2, 4 and the loop ends after two lines. Using <= means empty
  // input, or input ending in a newline, still runs an empty line. At most 64 lines run per input.
  for (int lines = 0; start <= text.size() && lines < 64; ++lines) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // The console takes a C string, which would end at the first zero byte; removing them lets the
    // rest of the line through, so "ab\0cd" runs as "abcd".
    line.erase(std::remove(line.begin(), line.end(), '\0'), line.end());
    Console_ExecuteEchoedUtf8(line.c_str());
    // After the last line this is size + 1, which the loop test must catch because substr throws
    // for a start past the end.
    start = end + 1;
  }
  return 0;
}
