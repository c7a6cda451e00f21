// Diagnostics from the libraries below the console (platform glue, files,
// streams). The console installs its printer at start-up; until then, and
// when none is installed, lines go to standard output.
//
//   Log_Printf("chunk %.4s: size %u below its header\n", tagChars, size);
#pragma once
#include <cstdint>

#include "foundation/text/format_args.h"

// Receives one message (UTF-8, may end in a newline).
typedef void (*LogHookFn)(const char* utf8);

// Installs the printer (also for the file layer's refusal messages); null
// restores standard output.
void LogHook_Install(LogHookFn hook);
void Log_Message(const char* utf8);
// Messages printed on the calling thread so far (the log's and the
// console's): a caller that compares two readings learns whether the code
// it ran in between said anything.
uint32_t Log_ThreadMessageCount();
// Counts one message printed on this thread (the console calls it).
void Log_NoteThreadMessage();
// Formatted by the engine's formatter into a bounded buffer (longer
// messages are cut); a value of the wrong kind never reads stray memory.
void Log_VPrintf(const char* format, FormatArgList& values);
template <class... T>
inline void Log_Printf(const char* format, const T&... values) {
  const FormatArg store[] = {FormatArg(0), FormatArg(values)...};
  FormatArgList list{store + 1, uint32_t(sizeof...(T)), 0};
  Log_VPrintf(format, list);
}
