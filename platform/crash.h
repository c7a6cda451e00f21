// Crash stand-in: the fault signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE,
// SIGABRT) caught on an alternate stack and handed to one handler with what
// the processor state tells, a trapped floating-point instruction given a
// zero result when the handler asks; the stack frames (backtrace) and their symbol
// and module names (dladdr) with the source file and line of the program's
// own frames (its line tables); the debugger test
// (TracerPid); the processor's CPUID instruction; and the async-signal-safe
// pieces a crash report is written with. Everything a handler may call
// while a fault is being handled is marked "signal-safe".
//
//   PlatCrash_Install(&MyHandler);
//   // MyHandler(const PlatCrashInfo*) runs on the faulting thread; when it
//   // returns kPlatCrashEnd the signal's default action ends the process,
//   // and for a resumable floating-point fault kPlatCrashResume gives the
//   // faulting instruction a zero result and goes on after it.
#pragma once
#include <cstdint>

enum PlatCrashKind : uint32_t {
  kPlatCrashOther = 0,
  kPlatCrashAccess,          // an address that cannot be read or written
  kPlatCrashMisaligned,      // a misaligned access (bus error)
  kPlatCrashPageError,       // a bus error on a mapped page (file gone, ...)
  kPlatCrashIllegal,         // an illegal instruction
  kPlatCrashPrivileged,      // a privileged instruction
  kPlatCrashIntDivide,
  kPlatCrashIntOverflow,
  kPlatCrashFloatDivide,
  kPlatCrashFloatInvalid,
  kPlatCrashFloatOverflow,
  kPlatCrashFloatUnderflow,
  kPlatCrashFloatInexact,
  kPlatCrashFloatSubscript,  // an array bounds check
  kPlatCrashAbort,           // abort() or an explicit SIGABRT
  kPlatCrashStackOverflow,   // an access just below the thread's stack
};

struct PlatCrashInfo {
  uint32_t kind;
  int32_t signal;
  uint64_t faultAddress;
  uint8_t isWrite;  // for kPlatCrashAccess: the fault was a write
  // rax, rbx, rcx, rdx, rsi, rdi, rip, rsp, rbp of the faulting thread.
  uint64_t registers[9];
  uint32_t threadId;
  // A floating-point fault (an invalid operation, an overflow or a division
  // by zero) at an instruction whose result can be written as zero and
  // stepped over.
  uint8_t resumable;
};

constexpr int32_t kPlatCrashEnd = 0;
constexpr int32_t kPlatCrashResume = 1;
using PlatCrashHandler = int32_t (*)(const PlatCrashInfo* info);

// Installs the handler for the five signals on an alternate stack of the
// calling thread. A second call only replaces the handler.
bool PlatCrash_Install(PlatCrashHandler handler);
// Restores the default actions.
void PlatCrash_Uninstall();

// Gives the calling thread an alternate signal stack of its own, so that a
// fault on it (a stack overflow too) still reaches the handler, and notes
// the thread's stack bounds, which tell an overflow from another access.
// Every thread the program starts calls it first; `ThreadEnd` puts back what
// the thread had before and frees the stack.
void PlatCrash_ThreadBegin();
void PlatCrash_ThreadEnd();

// Signal-safe. Whether a debugger (a tracer) is attached; a test may force
// the answer (-1: ask the system, 0 no, 1 yes).
bool PlatCrash_DebuggerAttached();
void PlatCrash_ForceDebugger(int32_t mode);

// Return addresses of the calling thread's stack, innermost first.
uint32_t PlatCrash_Backtrace(uintptr_t* frames, uint32_t max);
// The symbol containing `address`: function name (may be null) and module
// path; false when no module holds it.
bool PlatCrash_Symbol(uintptr_t address, const char** function, const char** module);

// Signal-safe once loaded. The source file and line of an address of the
// program's own code, from the line tables of its file (mapped by
// `PlatCrash_Install`, or by `PlatCrash_LoadLines` for a lookup without a
// handler); false for other modules and for a program built without them.
bool PlatCrash_SourceLine(uintptr_t address, char* file, uint32_t fileSize, uint32_t* line);
void PlatCrash_LoadLines();

// CPUID: eax, ebx, ecx, edx of a leaf (zeros on a processor without it).
void PlatCrash_Cpuid(uint32_t leaf, uint32_t out[4]);

// Signal-safe files and time.
struct PlatCrashTime {
  int32_t year, month, day, hour, minute, second, millisecond;
};
// Local time (the zone offset is taken when the handler is installed).
void PlatCrash_LocalTime(PlatCrashTime* out);
// Creates (truncates) a file for writing; -1 on failure.
int32_t PlatCrash_CreateFile(const char* path);
bool PlatCrash_Write(int32_t fd, const void* data, uint32_t size);
void PlatCrash_Close(int32_t fd);
bool PlatCrash_FolderWritable(const char* path);
bool PlatCrash_CreateFolder(const char* path);  // an existing folder is fine
void PlatCrash_SleepMs(uint32_t ms);
uint32_t PlatCrash_ThreadId();
uint32_t PlatCrash_ProcessId();
// The program's file name without folder and extension, and its folder
// (taken when the handler is installed).
const char* PlatCrash_ProgramName();
const char* PlatCrash_ProgramFolder();
// Standard error, signal-safe.
void PlatCrash_WriteStderr(const char* text);

// The signal numbers a test expects a crash to end with.
int32_t PlatCrash_SegvSignal();
int32_t PlatCrash_AbortSignal();
