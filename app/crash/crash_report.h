// Crash reports and processor identification. The crash filter, installed
// first thing at start-up, writes one report per run when the program
// crashes: the time, what went wrong and where, the stack with symbol and
// module names (and the source file and line of the program's own frames),
// the registers and the processor's brand. No minidump format
// exists here: the report is a text file under the dump's name
// ("<program>-<date>-<time>-<ms>-<pid>-<tid>.dmp") in the working folder or,
// when that is not writable, in the user folder.
//
//   App_SetCrashFilterInstaller(&Crash_InstallFilter);
#pragma once
#include <cstdint>

struct PlatCrashInfo;

// Filter results.
constexpr int32_t kCrashContinueExecution = -1;
constexpr int32_t kCrashContinueSearch = 0;
constexpr int32_t kCrashExecuteHandler = 1;
constexpr uint32_t kCrashPathChars = 260;
constexpr uint32_t kCrashReportBytes = 32 * 1024;

// Installs the filter with the platform layer; `fallbackFolder` (may be null)
// receives the report when the working folder is not writable.
void Crash_InstallFilter();
void Crash_SetFallbackFolder(const char* folder);

int32_t Crash_ExceptionFilter(const PlatCrashInfo* info);
// The floating-point step: invalid operation, overflow and division by zero
// continue with a zero result; the other floating-point causes execute the
// handler; anything else continues the search. The filter continues such a
// fault only when the platform can step over its instruction (`resumable`);
// otherwise it writes the report as for any crash.
int32_t Crash_FloatHandler(uint32_t kind);
// Writes the report under the dump's name; false when no report was written
// (one per run, a folder that cannot be made or a file that cannot be
// written). `outName` receives the file name.
bool Crash_WriteMinidump(const PlatCrashInfo* info, char* outName);
// Forget that a report was written (tests only).
void Crash_ResetForTest();

// "%s%s-%04d%02d%02d-%02d%02d%02d-%02d-%ld-%ld.dmp".
void Crash_FormatDumpName(char* out, uint32_t size, const char* folder, const char* program, int32_t year,
                          int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
                          int32_t millisecond, uint32_t processId, uint32_t threadId);
// The exception code a kind of fault stands for, and the code's name (null
// for codes without one).
uint32_t Crash_ExceptionCode(uint32_t kind);
const char* Crash_ExceptionName(uint32_t code);

// Symbols of this process: the modules' symbol tables, and the source file
// and line of the program's own code from its line tables (a build without
// them names no file or line).
void Symbols_Init();
// Any output may be null; a symbol not found gives empty text, line 0.
void Symbols_Lookup(uintptr_t address, char* function, uint32_t functionSize, char* file, uint32_t fileSize,
                    uint32_t* line, char* module, uint32_t moduleSize);
// "0x<address>: <function> (<module>)" plus CR LF; "<unknown fn>" without a
// symbol; with a file and line "0x%p: %s (%s: %s @ %u)".
void Symbols_FormatFrame(uintptr_t address, char* out, uint32_t size);
// Appends one formatted line per frame of the crashing thread's stack, from
// the faulting instruction outwards, to `out` (bounded by `size`); returns
// the frames written.
uint32_t Crash_WalkStack(const PlatCrashInfo* info, char* out, uint32_t size);

// The processor's brand (48 characters at most), "Unknown" when it has none.
const char* Cpu_GetBrandString();
bool Cpu_IsListedAmdModel();
// The test itself, from a vendor and a brand.
bool Cpu_IsListedAmdModelFor(const char* vendor, const char* brand);
