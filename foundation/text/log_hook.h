// Diagnostics from the libraries below the console (platform glue, files,
// streams). The console installs its printer at start-up; until then, and
// when none is installed, lines go to standard output.
//
//   Log_Printf("chunk %.4s: size %u below its header\n", tagChars, size);
#pragma once
#include <cstdint>

// Receives one message (UTF-8, may end in a newline).
typedef void (*LogHookFn)(const char* utf8);

// Installs the printer (also for the file layer's refusal messages); null
// restores standard output.
void Log_SetHook(LogHookFn hook);
void Log_Message(const char* utf8);
// printf-style, formatted into a bounded buffer (longer messages are cut).
void Log_Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
