// Console execution, printing, the output ring, the built-in commands and the
// console's life cycle.
//
// There is no console window here: the view's settings (font scale, text
// border, font) are kept for a renderer that may draw the ring, and every
// printed line is mirrored to standard output.
#include "app/console.h"
#include "app/console_names.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "foundation/text/log_hook.h"
#include "foundation/text/text_format.h"
#include "foundation/text/text_util.h"
#include "foundation/text/utf8.h"
#include "platform/sys.h"

namespace {

constexpr uint32_t kMaxLine = kConsoleLineChars - 1;  // 127
constexpr uint32_t kHistoryLines = 32;

struct ConsoleState {
  bool initialised = false;
  std::thread::id mainThread;
  // Output hook of the line being executed.
  ConsoleOutputHook hook = nullptr;
  void* hookContext = nullptr;
  // Ring: kConsoleRingLines lines of kConsoleLineChars characters.
  char16_t* ring = nullptr;
  uint32_t held = 0;
  uint32_t oldest = 0;
  uint32_t newest = 0;
  // History of typed lines, newest first.
  char16_t history[kHistoryLines][kConsoleLineChars] = {};
  uint32_t historyCount = 0;
  // The view.
  float fontScale = 0.75f;
  float textBorder = 0.25f;
  int32_t font = -1;
  ConsoleWrapFn wrap = nullptr;
  const ConsoleRemoteService* remote = nullptr;
  // Lines printed by other threads while they are held wait here, in the
  // order printed, until the main thread releases them: a repeatable run
  // then prints the loader's lines at the same place among its own.
  std::atomic<bool> holdThreadLines{false};
  // While a load runs its lines wait for the load's own release point, not
  // for the end of whichever frame the loader thread happened to reach.
  bool threadLinesPinned = false;
  std::mutex threadLinesLock;
  std::string threadLines;
};

ConsoleState& S() {
  static ConsoleState state;
  return state;
}

// Calls fn with `utf8` converted whole to wide text (never more characters
// than bytes, so nothing is cut), on the stack when short.
template <class Fn>
void WithWide(const char* utf8, Fn fn) {
  size_t n = std::strlen(utf8);
  if (n > 0xFFFFFFF0u) return;
  char16_t small[256];
  char16_t* wide = n < 256 ? small : new char16_t[n + 1];
  Utf8_ToWideStrict(utf8, wide, uint32_t(n + 1));
  fn(wide);
  if (wide != small) delete[] wide;
}

// A terminated copy of part of a text, on the stack when short.
class LineCopy {
 public:
  LineCopy(const char16_t* text, uint32_t length) {
    data_ = length < sizeof(small_) / sizeof(small_[0]) ? small_ : (heap_ = new char16_t[length + 1]);
    if (length) std::memcpy(data_, text, length * sizeof(char16_t));
    data_[length] = 0;
  }
  ~LineCopy() { delete[] heap_; }
  LineCopy(const LineCopy&) = delete;
  LineCopy& operator=(const LineCopy&) = delete;
  const char16_t* get() const { return data_; }

 private:
  char16_t small_[256];
  char16_t* heap_ = nullptr;
  char16_t* data_;
};

// Calls `fn(line, length)` for each "\n"-separated line of `text` ("\r"
// before the break dropped). A final break does not start another line; an
// empty text is one empty line.
template <class Fn>
void ForEachLine(const char16_t* text, Fn fn) {
  const char16_t* start = text;
  for (const char16_t* p = text;; ++p) {
    if (*p == u'\n' || *p == 0) {
      uint32_t len = uint32_t(p - start);
      if (len && start[len - 1] == u'\r') --len;
      if (*p == 0 && p == start && p != text) return;  // nothing after a final break
      fn(start, len);
      if (*p == 0) return;
      start = p + 1;
    }
  }
}

// Standard output for a thread other than the main one: at once, or into
// the held lines.
void WriteThreadText(const char* utf8) {
  ConsoleState& s = S();
  if (s.holdThreadLines.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> lock(s.threadLinesLock);
    s.threadLines += utf8;
    return;
  }
  PlatSys_WriteStdout(utf8);
}

void WriteStdoutLine(const char16_t* line, uint32_t length, bool fromThread = false) {
  LineCopy copy(line, length);
  // Up to three bytes per UTF-16 unit, a newline and the terminator.
  uint64_t capacity = uint64_t(length) * 3 + 2;
  char small[512];
  char* buf = capacity <= sizeof small ? small : new char[capacity];
  uint32_t n = Wide_ToUtf8(copy.get(), buf, uint32_t(capacity));
  buf[n] = '\n';
  buf[n + 1] = 0;
  if (fromThread) {
    WriteThreadText(buf);
  } else {
    PlatSys_WriteStdout(buf);
  }
  if (buf != small) delete[] buf;
}

void RingPut(const char16_t* text, uint32_t length) {
  ConsoleState& s = S();
  if (s.held == 0) {
    s.oldest = s.newest = 0;
    s.held = 1;
  } else {
    s.newest = (s.newest + 1) % kConsoleRingLines;
    if (s.held == kConsoleRingLines) {
      s.oldest = (s.oldest + 1) % kConsoleRingLines;
    } else {
      ++s.held;
    }
  }
  char16_t* slot = s.ring + size_t(s.newest) * kConsoleLineChars;
  uint32_t n = length < kMaxLine ? length : kMaxLine;
  if (n) std::memcpy(slot, text, n * sizeof(char16_t));
  slot[n] = 0;
}

// One logical line into the ring, cut into display lines by the view's wrap
// rule; a display line never holds more than 127 characters, so a long line
// continues on the next slot instead of being cut off.
void RingStoreLine(const char16_t* line, uint32_t length) {
  ConsoleState& s = S();
  if (!s.ring) return;
  if (length == 0) {
    RingPut(line, 0);
    return;
  }
  uint32_t pos = 0;
  while (pos < length) {
    uint32_t rest = length - pos;
    uint32_t n = s.wrap ? s.wrap(line + pos, rest, s.fontScale, s.textBorder) : rest;
    if (n == 0 || n > rest) n = rest;
    if (n > kMaxLine) n = kMaxLine;
    RingPut(line + pos, n);
    pos += n;
  }
}

void DefaultOutput(const char16_t* text) {
  ForEachLine(text, [](const char16_t* line, uint32_t len) {
    WriteStdoutLine(line, len);
    RingStoreLine(line, len);
  });
}

// Foundation log lines (UTF-8). Lines from other threads go to standard
// output only: the ring and the hook belong to the main thread.
void LogPrinter(const char* utf8) {
  if (!utf8) return;
  if (std::this_thread::get_id() != S().mainThread) {
    WriteThreadText(utf8);
    return;
  }
  WithWide(utf8, [](const char16_t* wide) { Console_Print(wide); });
}

void AddHistory(const char16_t* line) {
  ConsoleState& s = S();
  uint32_t keep = s.historyCount < kHistoryLines ? s.historyCount : kHistoryLines - 1;
  std::memmove(s.history[1], s.history[0], keep * sizeof(s.history[0]));
  uint32_t n = WString_Length(line);
  if (n > kMaxLine) n = kMaxLine;
  std::memcpy(s.history[0], line, n * sizeof(char16_t));
  s.history[0][n] = 0;
  s.historyCount = keep + 1;
}

// ------------------------------------------------------------ built-ins

bool Clear_Command(bool help) {
  if (help) {
    Console_Print(u"Clear");
    Console_Print(u"    Clears the console.");
    return true;
  }
  ConsoleState& s = S();
  s.held = 0;
  s.oldest = s.newest = 0;
  return true;
}

bool Help_Command(const char16_t* value, bool noArgument, bool help) {
  if (help) {
    Console_Print(u"Help");
    Console_Print(u"    Describes how to use the console.");
    return true;
  }
  if (noArgument) {
    static const char16_t* const kLines[] = {
        u"How to use the console:",
        u"",
        u"    Type 'listcmds' for a list of all available commands.",
        u"    Type 'listcmds <prefix>' for a list of commands beginning with <prefix>.",
        u"    Type 'help <command>' or '? <command>' for help with a specific command.",
        u"    Type '<command> [<parameter>]' to execute a command.",
        u"",
        u"    Type 'listvars' for a list of all available variables.",
        u"    Type 'listvars <prefix>' for a list of variables beginning with <prefix>.",
        u"    Type '<var name>' to view the value of a variable.",
        u"    Type '<var name> <value>' to set the value of a variable.",
    };
    for (const char16_t* line : kLines) Console_Print(line);
    return true;
  }
  ConsoleCommand* command = Console_FindCommand(value);
  if (command && command->HasCallback()) {
    command->Execute(u"", true);
    return true;
  }
  ConsoleVariable* v = Console_FindVariable(value);
  if (v) {
    if (v->help) {
      Console_PrintfNarrow("%s", v->help);
    } else {
      Console_Printf(u"no help available for var %s", v->name);
    }
    if (v->readOnly) {
      Console_Print(u"var is read-only");
    } else {
      Console_PrintVariableRange(v->name);
    }
    return true;
  }
  Console_Printf(u"Command '%s' not found.", value);
  return false;
}

// The listings show only the names typed text may run; the game's own
// (run by menus, scripts and -exec lines) are left out, and an empty
// answer says where they are.
void PrintNoneListed(uint32_t hidden, const char* what) {
  if (hidden == 0) {
    Console_Print(u"    [none found matching specified prefix]");
    return;
  }
  Console_PrintfNarrow("    [none found matching specified prefix among the typed %s; %u more are the game's own,", what,
                       hidden);
  Console_PrintfNarrow("     run by menus, scripts and -exec lines: quillfen -commands lists them]");
}

bool ListCmds_Command(const char16_t* prefix, bool, bool help) {
  if (help) {
    Console_Print(u"ListCmds [<prefix>]");
    Console_Print(u"    Lists all available console commands. If the prefix");
    Console_Print(u"    parameter is specified then only commands beginning");
    Console_Print(u"    with that string are listed.");
    return true;
  }
  if (!Console_FirstCommand()) {
    Console_Print(u"No commands available.");
    return true;
  }
  Console_Print(u"Available console commands:");
  bool any = false;
  uint32_t hidden = 0;
  for (ConsoleCommand* c = Console_FirstCommand(); c; c = c->next) {
    if (!WString_StartsWith(c->name, prefix, true)) continue;
    if (!(c->contextMask & 1)) {
      ++hidden;
    } else {
      Console_Printf(u"    %s", c->name);
      any = true;
    }
  }
  if (!any) PrintNoneListed(hidden, "commands");
  return true;
}

bool ListVars_Command(const char16_t* prefix, bool, bool help) {
  if (help) {
    Console_Print(u"ListVars [<prefix>]");
    Console_Print(u"    Lists all available variables. If the prefix");
    Console_Print(u"    parameter is specified then only variables beginning");
    Console_Print(u"    with that string are listed.");
    return true;
  }
  if (!Console_FirstVariable()) {
    Console_Print(u"No variables available.");
    return true;
  }
  Console_Print(u"Available variables:");
  bool any = false;
  uint32_t hidden = 0;
  for (ConsoleVariable* v = Console_FirstVariable(); v; v = v->next) {
    if (!WString_StartsWith(v->name, prefix, true)) continue;
    if (!(v->contextMask & 1)) {
      ++hidden;
    } else {
      Console_Printf(u"    %s", v->name);
      any = true;
    }
  }
  if (any) return true;
  if (!prefix[0]) Console_Print(u"No variables available.");
  else PrintNoneListed(hidden, "variables");
  return true;
}

constexpr float kMinFontScale = 0.1f;
constexpr float kMaxFontScale = 10.0f;

bool FontScale_Command(float value, bool noArgument, bool help) {
  if (help) {
    Console_Print(u"FontScale <float size>");
    Console_Printf(u"    changes the console font scale. Must be between %.1f and %.1f.", double(kMinFontScale),
                   double(kMaxFontScale));
    return true;
  }
  if (noArgument) {
    Console_Printf(u"    current font scale is %.2f.", double(S().fontScale));
    return true;
  }
  if (!(value >= kMinFontScale && value <= kMaxFontScale)) {
    Console_Printf(u"value must be between %.2f and %.2f.", double(kMinFontScale), double(kMaxFontScale));
    return false;
  }
  S().fontScale = value;
  return true;
}

bool TextBorder_Command(float value, bool noArgument, bool help) {
  if (help) {
    Console_Print(u"changes the horizontal border. value must be between 0.0 and 10.0");
    return true;
  }
  if (noArgument) {
    Console_Printf(u"cur border is %.1f.", double(S().textBorder));
    return true;
  }
  if (!(value >= 0.0f && value <= 10.0f)) {
    Console_Print(u"value must be between 0.0 and 10.0");
    return false;
  }
  S().textBorder = value;
  return true;
}

bool SetFont_Command(int32_t value, bool noArgument, bool help) {
  if (help || noArgument) {
    Console_Print(u"sets font handle. out-of-range values will cause default font to be used");
    return true;
  }
  S().font = value;  // the renderer falls back to its default font for an index it has not loaded
  return true;
}

void RegisterBuiltIns() {
  {
    ConsoleScope scope(1);
    Console_RegisterNewCommand(u"Clear", ConsoleCommand_InitNoArg(new ConsoleCommand, u"Clear", &Clear_Command));
  }
  {
    ConsoleScope scope(-1);
    Console_RegisterNewCommand(u"Help", ConsoleCommand_InitWideStringArg(new ConsoleCommand, u"Help", &Help_Command));
    Console_RegisterNewCommand(u"?", ConsoleCommand_InitWideStringArg(new ConsoleCommand, u"?", &Help_Command));
  }
  {
    ConsoleScope scope(1);
    Console_RegisterNewCommand(u"ListCmds",
                               ConsoleCommand_InitWideStringArg(new ConsoleCommand, u"ListCmds", &ListCmds_Command));
    Console_RegisterNewCommand(u"ListVars",
                               ConsoleCommand_InitWideStringArg(new ConsoleCommand, u"ListVars", &ListVars_Command));
  }
  {
    ConsoleScope scope(6);
    Console_RegisterNewCommand(u"FontScale",
                               ConsoleCommand_InitFloatArg(new ConsoleCommand, u"FontScale", &FontScale_Command));
    Console_RegisterNewCommand(u"TextBorder",
                               ConsoleCommand_InitFloatArg(new ConsoleCommand, u"TextBorder", &TextBorder_Command));
    Console_RegisterNewCommand(u"SetFont",
                               ConsoleCommand_InitIntArg(new ConsoleCommand, u"SetFont", &SetFont_Command));
  }
}

}  // namespace

// ------------------------------------------------------------ printing

void Console_Print(const char16_t* text) {
  if (!text) return;
  Log_NoteThreadMessage();
  ConsoleState& s = S();
  if (s.mainThread != std::thread::id() && std::this_thread::get_id() != s.mainThread) {
    // Lines printed by the loader or worker threads go to standard output
    // only: the ring and the output hook belong to the main thread.
    ForEachLine(text, [](const char16_t* line, uint32_t len) { WriteStdoutLine(line, len, true); });
    return;
  }
  if (s.hook) {
    // What the hook prints itself goes to the normal output.
    ConsoleOutputHook hook = s.hook;
    void* context = s.hookContext;
    s.hook = nullptr;
    s.hookContext = nullptr;
    ForEachLine(text, [hook, context](const char16_t* line, uint32_t len) {
      LineCopy copy(line, len);
      hook(copy.get(), context);
    });
    s.hook = hook;
    s.hookContext = context;
    return;
  }
  DefaultOutput(text);
}

void Console_VPrintf(const char16_t* format, FormatArgList& values) {
  if (!format) return;
  char16_t buf[kConsoleLineChars];
  uint32_t n = String_VFormatWide(buf, format, kConsoleLineChars, values, 1);
  if (n > kMaxLine) n = kMaxLine;
  buf[n] = 0;
  while (n && Char_IsSpace(buf[n - 1])) buf[--n] = 0;
  Console_Print(buf);
}

void Console_VPrintfNarrow(const char* format, FormatArgList& values) {
  if (!format) return;
  char narrow[kConsoleLineChars];
  String_VFormat(narrow, format, kConsoleLineChars, values, 1);
  char16_t wide[kConsoleLineChars];
  uint32_t n = Utf8_ToWideStrict(narrow, wide, kConsoleLineChars);
  while (n && Char_IsSpace(wide[n - 1])) wide[--n] = 0;
  Console_Print(wide);
}

void Console_VPrintfNarrowAside(const char* format, FormatArgList& values) {
  ConsoleState& s = S();
  ConsoleOutputHook hook = s.hook;
  void* context = s.hookContext;
  s.hook = nullptr;
  s.hookContext = nullptr;
  Console_VPrintfNarrow(format, values);
  s.hook = hook;
  s.hookContext = context;
}

void Console_OutputToRing(const char16_t* text) {
  if (!text) return;
  ForEachLine(text, [](const char16_t* line, uint32_t len) { RingStoreLine(line, len); });
}

uint32_t Console_RingLineCount() { return S().ring ? S().held : 0; }

const char16_t* Console_RingLine(uint32_t index) {
  ConsoleState& s = S();
  if (!s.ring || index >= s.held) return nullptr;
  return s.ring + size_t((s.oldest + index) % kConsoleRingLines) * kConsoleLineChars;
}

uint32_t Console_HistoryCount() { return S().historyCount; }

const char16_t* Console_HistoryLine(uint32_t index) {
  return index < S().historyCount ? S().history[index] : nullptr;
}

float Console_FontScale() { return S().fontScale; }
void Console_SetTextScale(float scale) { S().fontScale = scale; }
float Console_TextBorder() { return S().textBorder; }
int32_t Console_FontIndex() { return S().font; }
void Console_SetWrapService(ConsoleWrapFn fn) { S().wrap = fn; }
void ConsoleRemoteService_Install(const ConsoleRemoteService* service) { S().remote = service; }

// ------------------------------------------------------------ execution

bool Console_Execute(const char16_t* line, uint8_t echo, uint8_t history, uint8_t* result, ConsoleOutputHook hook,
                     int32_t source, void* hookContext) {
  if (result) *result = 0;
  if (!line) return false;
  while (*line == u' ' || *line == u'\t') ++line;
  uint32_t length = 0;
  while (line[length] && length <= kMaxLine) ++length;  // stop counting past the limit
  if (length == 0 || length > kMaxLine) return false;
  if (length > 2 && line[0] == u'\\' && line[1] == u'\\') return false;  // comment

  ConsoleState& s = S();
  ConsoleOutputHook savedHook = s.hook;
  void* savedContext = s.hookContext;
  s.hook = hook;
  s.hookContext = hook ? hookContext : nullptr;

  // Name: up to the first white space; parameter: the rest after the white
  // space that follows it, trailing white space removed.
  char16_t name[kConsoleLineChars];
  char16_t param[kConsoleLineChars];
  uint32_t i = 0, n = 0;
  while (i < length && !Char_IsSpace(line[i])) name[n++] = line[i++];
  name[n] = 0;
  while (i < length && Char_IsSpace(line[i])) ++i;
  uint32_t p = 0;
  while (i < length) param[p++] = line[i++];
  while (p && Char_IsSpace(param[p - 1])) --p;
  param[p] = 0;

  ConsoleCommand* command = n ? Console_FindCommand(name) : nullptr;
  ConsoleVariable* variable = n ? Console_FindVariable(name) : nullptr;
  const bool secret = (command && command->secret) || (variable && variable->secret);

  if (echo) {
    if (secret && p) {
      Console_Printf(u"> %s ****", name);
    } else {
      Console_Printf(u"> %s", line);
    }
  }
  if (n == 0) {
    Console_Printf(u"Syntax error: command \"%ls\" found.", line);
    s.hook = savedHook;
    s.hookContext = savedContext;
    return false;
  }

  auto mayRun = [source](int32_t mask) { return source != kConsoleSourceTyped || (mask & 1) != 0; };
  bool handled = false;
  if (command && mayRun(command->contextMask) && command->HasCallback()) {
    bool r = command->Execute(param, false);  // may delete the command
    if (result) *result = r ? 1 : 0;
    handled = true;
  } else if (variable && mayRun(variable->contextMask)) {
    if (p) {
      if (variable->readOnly) {
        Console_Printf(u"Variable '%s' is read-only.", name);
      } else {
        bool ok = false;
        Console_SetVariableFromText(name, param, &ok);
        if (result) *result = ok ? 1 : 0;
      }
      handled = true;
    } else {
      bool printed = Console_PrintVariable(name);
      if (result) *result = printed ? 1 : 0;
      handled = printed;
    }
  }
  if (!handled && !hook) {
    Console_Printf(u"Invalid command or variable '%s'.", name);
    // A headless run has nowhere else to learn the names from.
    if (!command && !variable && Console_SuggestsNames()) Console_PrintClosestNames(name);
  }
  if (history && !secret) AddHistory(line);

  s.hook = savedHook;
  s.hookContext = savedContext;
  return handled;
}

namespace {
void ExecuteUtf8(const char* line, uint8_t echo, uint8_t history, int32_t source) {
  if (!line) return;
  // Converted whole, so an over-long line stays over-long and is refused
  // rather than cut into something runnable.
  WithWide(line, [=](const char16_t* wide) { Console_Execute(wide, echo, history, nullptr, nullptr, source); });
}
}  // namespace

void Console_ExecuteUtf8(const char* line) { ExecuteUtf8(line, 0, 0, kConsoleSourceProgram); }

void Console_ExecuteEchoedUtf8(const char* line) { ExecuteUtf8(line, 1, 0, kConsoleSourceProgram); }

// ------------------------------------------------------------ life cycle

void Console_Init() {
  ConsoleState& s = S();
  if (s.initialised) return;
  s.mainThread = std::this_thread::get_id();
  s.fontScale = 0.75f;
  s.textBorder = 0.25f;
  s.font = -1;
  s.ring = new char16_t[size_t(kConsoleRingLines) * kConsoleLineChars];
  s.held = s.oldest = s.newest = 0;
  s.historyCount = 0;
  s.initialised = true;
  RegisterBuiltIns();
  s.textBorder = 3.25f;
  LogHook_Install(&LogPrinter);
  if (s.remote && s.remote->init) s.remote->init();
}

bool Console_IsInitialised() { return S().initialised; }

void Console_Update() {
  ConsoleState& s = S();
  if (s.initialised && s.remote && s.remote->update) s.remote->update();
}

void Console_ResetLevel() {
  ConsoleState& s = S();
  if (s.remote && s.remote->reset) s.remote->reset();
  ConsoleRegistry_ResetLevel();
  s.hook = nullptr;
  s.hookContext = nullptr;
}

void Console_HoldThreadLines(bool hold) {
  S().holdThreadLines.store(hold, std::memory_order_release);
  if (!hold) Console_ReleaseThreadLines();
}

void Console_PinThreadLines(bool pinned) {
  S().threadLinesPinned = pinned;
  if (!pinned) Console_ReleaseThreadLines();
}

void Console_ReleaseThreadLines() {
  ConsoleState& s = S();
  if (s.threadLinesPinned) return;
  std::string lines;
  {
    std::lock_guard<std::mutex> lock(s.threadLinesLock);
    lines.swap(s.threadLines);
  }
  if (!lines.empty()) PlatSys_WriteStdout(lines.c_str());
}

void Console_Shutdown() {
  ConsoleState& s = S();
  s.threadLinesPinned = false;
  Console_ReleaseThreadLines();
  if (s.remote && s.remote->shutdown) s.remote->shutdown();
  LogHook_Install(nullptr);
  ConsoleRegistry_Shutdown();
  delete[] s.ring;
  s.ring = nullptr;
  s.held = s.oldest = s.newest = 0;
  s.historyCount = 0;
  s.hook = nullptr;
  s.hookContext = nullptr;
  s.initialised = false;
}
