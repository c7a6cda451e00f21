// Console execution and output: runs one console line (a command with its
// parameter, or a variable to show or set), prints text, lets a caller
// capture what one line prints, keeps the last 128 output lines in a ring and
// mirrors every printed line to standard output as UTF-8.
//
//   Console_Init();
//   Console_Printf(u"%s: %i", name, value);          // wide format
//   Console_PrintfNarrow("loaded %s", fileName);      // narrow (UTF-8) format
//   uint8_t ok = 0;
//   Console_Execute(u"Render.VSync 1", 0, 0, &ok, nullptr, kConsoleSourceProgram);
//   // capture the answer of one line:
//   Console_Execute(u"Load.Progress", 0, 0, &ok, &MyCapture, kConsoleSourceProgram, &myBuffer);
//   Console_Shutdown();
//
// Printing works before Console_Init (standard output only) and after
// Console_Shutdown (standard output only). Main thread only.
#pragma once
#include <cstdint>

#include "app/console_registry.h"
#include "foundation/text/format_args.h"

// Receives one printed line (no newline) and the context given to
// Console_Execute. While it runs it is not installed, so what it prints
// goes to the normal output.
using ConsoleOutputHook = void (*)(const char16_t* line, void* context);

enum ConsoleExecSource : int32_t {
  kConsoleSourceProgram = -1,  // menus, HUD, scripts, remote console, -exec
  kConsoleSourceTyped = 1,     // typed into the console window: mask bit 0
};

constexpr uint32_t kConsoleLineChars = 128;  // terminator included
constexpr uint32_t kConsoleRingLines = 128;

// Runs one line. Ignored (false, nothing printed): null, empty after leading
// blanks and tabs, longer than 127 characters, or a "\\" comment longer than
// two characters. `hook` (may be null) receives what the line prints; without
// one an unknown name prints "Invalid command or variable '<name>'.".
// `result` (may be null) receives the command's result or the variable's ok
// flag. Returns whether a command or variable handled the line.
bool Console_Execute(const char16_t* line, uint8_t echo, uint8_t history, uint8_t* result,
                     ConsoleOutputHook hook, int32_t source, void* hookContext = nullptr);

// A UTF-8 line run as a program caller without a hook (its answers are
// printed): the sink for lines read from a file, such as "-exec=FILE".
void Console_ExecuteUtf8(const char* line);
// The same, echoed first as "> line" so that a headless run's output shows
// each line before its answer. The program feeds the lines of "-exec=FILE"
// through it: they run as a script's lines (a program caller), since the
// typed source reaches only the console window's own commands.
void Console_ExecuteEchoedUtf8(const char* line);

// Prints text that is already formatted; each "\n"-separated line is one
// printed line.
void Console_Print(const char16_t* text);
// Formats into at most 127 characters, drops trailing white space, prints.
void Console_VPrintf(const char16_t* format, FormatArgList& values);
// Formats into at most 127 bytes, decodes UTF-8, prints as Console_Printf.
void Console_VPrintfNarrow(const char* format, FormatArgList& values);

template <class... T>
inline void Console_Printf(const char16_t* format, const T&... values) {
  const FormatArg store[] = {FormatArg(0), FormatArg(values)...};
  FormatArgList list{store + 1, uint32_t(sizeof...(T)), 0};
  Console_VPrintf(format, list);
}

template <class... T>
inline void Console_PrintfNarrow(const char* format, const T&... values) {
  const FormatArg store[] = {FormatArg(0), FormatArg(values)...};
  FormatArgList list{store + 1, uint32_t(sizeof...(T)), 0};
  Console_VPrintfNarrow(format, list);
}

// A diagnostic beside a command's answer: printed as Console_PrintfNarrow,
// but to the normal output even while a caller captures what its line
// prints, so a page that shows the answer never shows the diagnostic.
void Console_VPrintfNarrowAside(const char* format, FormatArgList& values);
template <class... T>
inline void Console_PrintfNarrowAside(const char* format, const T&... values) {
  const FormatArg store[] = {FormatArg(0), FormatArg(values)...};
  FormatArgList list{store + 1, uint32_t(sizeof...(T)), 0};
  Console_VPrintfNarrowAside(format, list);
}

// The default output: cuts the text into display lines (at "\n" and by the
// wrap rule) and stores each in the ring, cut to 127 characters.
void Console_OutputToRing(const char16_t* text);

// The ring: lines held (0..128) and line i (0 = oldest), or null.
uint32_t Console_RingLineCount();
const char16_t* Console_RingLine(uint32_t index);

// Input history of the console window (lines run with the history flag;
// lines naming a secret command or variable are not kept). 0 = newest.
uint32_t Console_HistoryCount();
const char16_t* Console_HistoryLine(uint32_t index);

// Display settings of the console view.
float Console_FontScale();
void Console_SetTextScale(float scale);
float Console_TextBorder();
int32_t Console_FontIndex();  // -1: default font

// Wrap rule of the view: the number of characters (1..length) of `line` that
// fit on one display line. The renderer installs one that measures text;
// without it lines break only at 127 characters.
using ConsoleWrapFn = uint32_t (*)(const char16_t* line, uint32_t length, float fontScale, float textBorder);
void Console_SetWrapService(ConsoleWrapFn fn);

// The remote console's share of the console life cycle (installed by the
// remote console before Console_Init; absent parts are skipped).
struct ConsoleRemoteService {
  void (*init)() = nullptr;      // Console_Init, after the built-ins
  void (*update)() = nullptr;    // Console_Update
  void (*reset)() = nullptr;     // Console_ResetLevel
  void (*shutdown)() = nullptr;  // Console_Shutdown
};
void ConsoleRemoteService_Install(const ConsoleRemoteService* service);

// Creates the view and the ring, registers the built-in commands ("Clear",
// "Help", "?", "ListCmds", "ListVars", "FontScale", "TextBorder", "SetFont")
// and routes the foundation's log lines to the console.
void Console_Init();
bool Console_IsInitialised();
// Once per game frame while in a level.
void Console_Update();
// At level unload: removes the commands and variables of owner 1, resets the
// view and clears the output hook.
void Console_ResetLevel();
// Frees every command and variable, the ring and the view (held lines are
// printed first).
void Console_Shutdown();
// While held, lines that threads other than the main one print wait, in
// their order, until the main thread releases them (a fixed-step run holds
// them, so the loader's lines land at the same place on every run);
// releasing prints them to standard output. Ending the hold releases.
void Console_HoldThreadLines(bool hold);
void Console_ReleaseThreadLines();
// A load pins the held lines while it runs (main thread only): releasing
// then does nothing, and unpinning releases them.
void Console_PinThreadLines(bool pinned);
