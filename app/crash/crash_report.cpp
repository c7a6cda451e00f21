/*
 * Turns a fault reported by the platform layer into a text file, and names the addresses, frames
 * and processor that go into it. Crash_InstallFilter registers Crash_Handle, which passes a fault
 * to Crash_ExceptionFilter; that either resumes execution or has Crash_WriteMinidump claim the
 * run's one report, open the file, let Crash_BuildReport fill the shared buffer and write it out.
 * Text goes through CrashText into fixed buffers. The state behind Crash_S is shared between
 * threads: busy admits one reporter at a time, dumpPending limits the run to one report, and a
 * recursive lock with a time limit covers symbol lookups. One-time set-up runs during
 * installation, ahead of the first fault.
 */
#include "app/crash/crash_report.h"

#include <atomic>

#include "app/user_files.h"
#include "foundation/text/text_util.h"
#include "platform/crash.h"

namespace {

// ---- signal-safe text: no allocation, no locks, no locale

struct CrashText {
  // The caller's buffer; it must hold at least one byte, because Char writes a terminator even
  // when it drops the character.
  char* out;
  uint32_t size;  // buffer size, terminator included
  // Characters written so far, terminator excluded; it stays at or below size - 1.
  uint32_t length = 0;
  void Char(char c) {
    // A full buffer drops further characters silently: with size 4, length stops at 3 and out[3]
    // holds the terminator.
    if (length + 1 < size) out[length++] = c;
    out[length] = 0;
  }
  // A null pointer counts as empty text.
  void Str(const char* s) {
    for (; s && *s; ++s) Char(*s);
  }
  // Decimal, zero-padded to at least `width` digits.
  void Dec(int64_t v, uint32_t width = 0) {
    char digits[24];
    uint32_t n = 0;
    const bool negative = v < 0;
    // Negating in unsigned arithmetic keeps the lowest int64_t value defined, where -v would
    // overflow.
    uint64_t u = negative ? uint64_t(0) - uint64_t(v) : uint64_t(v);
    // The body runs at least once so that 0 prints as "0". Digits are collected lowest first and
    // written back in reverse: Dec(7, 2) stores '7', pads one zero and gives "07".
    do {
      digits[n++] = char('0' + u % 10);
      u /= 10;
    } while (u);
    // The sign is not counted in the width, so Dec(-5, 2) gives "-05".
    if (negative) Char('-');
    for (uint32_t i = n; i < width; ++i) Char('0');
    while (n) Char(digits[--n]);
  }
  void Hex(uint64_t v, uint32_t width) {
    static const char kDigits[] = "0123456789abcdef";
    // Sixteen digits of four bits each hold the largest 64-bit value.
    char digits[16];
    uint32_t n = 0;
    do {
      digits[n++] = kDigits[v & 15];
      v >>= 4;
    } while (v);
    for (uint32_t i = n; i < width; ++i) Char('0');
    while (n) Char(digits[--n]);
  }
  void Eol() { Str("\r\n"); }
};

uint32_t Crash_Length(const char* s) {
  uint32_t n = 0;
  while (s && s[n]) ++n;
  return n;
}

// Cuts the text to size - 1 characters. Doing nothing for a null buffer or zero size is what lets
// Symbols_Lookup accept missing outputs.
void Crash_Copy(char* out, uint32_t size, const char* s) {
  if (!out || !size) return;
  CrashText t{out, size};
  out[0] = 0;
  t.Str(s);
}

// A text shorter than the prefix fails at its own terminator, so nothing behind it is read.
bool Crash_StartsWith(const char* text, const char* prefix) {
  for (; *prefix; ++prefix, ++text)
    if (*text != *prefix) return false;
  return true;
}

struct CrashState {
  // 1 while a thread is producing the report; other crashing threads wait for 0 in
  // Crash_ExceptionFilter.
  std::atomic<uint32_t> busy{0};
  // Cleared by the first attempt at a report, even if that attempt then fails to create its file.
  std::atomic<bool> dumpPending{true};
  char dumpFolder[kCrashPathChars] = "";  // stays empty: the working folder
  char fallbackFolder[kCrashPathChars] = "";
  std::atomic<bool> symbolsInitialised{false};
  // A recursive lock around symbol lookups, usable in a signal handler:
  // the owning thread id and the depth.
  std::atomic<uint32_t> symbolOwner{0};
  uint32_t symbolDepth = 0;
  // Static, so that a crashing thread does not need 32 KB of its own stack for the text.
  char report[kCrashReportBytes];
};

CrashState& Crash_S() {
  // Constructed on the first call. Crash_InstallFilter gets here through Symbols_Init before it
  // installs the handler, so the construction does not fall inside a signal.
  static CrashState s;
  return s;
}

void Crash_LockSymbols() {
  CrashState& s = Crash_S();
  const uint32_t me = PlatCrash_ThreadId();
  // Owner 0 means free. Finding its own id here tells the thread that it holds the lock already,
  // as when a lookup itself faults and the report looks up symbols again; waiting would then be
  // waiting for itself.
  if (s.symbolOwner.load() == me) {
    ++s.symbolDepth;
    return;
  }
  // Bounded: a lookup never waits more than about two seconds for another
  // thread (one that crashed while holding the lock never releases it).
  for (uint32_t tries = 0; tries < 2000; ++tries) {
    uint32_t expected = 0;
    if (s.symbolOwner.compare_exchange_strong(expected, me)) break;
    PlatCrash_SleepMs(1);
  }
  // After a successful exchange this stores the same id again. When the tries have run out it
  // takes the lock over, so that the report can still be finished.
  s.symbolOwner.store(me);
  s.symbolDepth = 1;
}

void Crash_UnlockSymbols() {
  CrashState& s = Crash_S();
  // Each lock call needs one unlock; the owner is cleared only when the outermost one returns.
  if (--s.symbolDepth == 0) s.symbolOwner.store(0);
}

int32_t Crash_Handle(const PlatCrashInfo* info) {
  // Only kCrashContinueExecution resumes the program. Continue-search and execute-handler both end
  // it, whether or not a report was written.
  return Crash_ExceptionFilter(info) == kCrashContinueExecution ? kPlatCrashResume : kPlatCrashEnd;
}

// The text report, into the state's 32 KB buffer.
void Crash_BuildReport(const PlatCrashInfo* info, const char* dumpName) {
  CrashState& s = Crash_S();
  CrashText t{s.report, kCrashReportBytes};
  s.report[0] = 0;
  t.Str("Please copy this error report and send it to the relevant programmer. Thanks.");
  t.Eol();
  t.Eol();
  PlatCrashTime now{};
  PlatCrash_LocalTime(&now);
  t.Str("Exception at: ");
  t.Dec(now.day, 2);
  t.Char('/');
  t.Dec(now.month, 2);
  t.Char('/');
  t.Dec(now.year);
  t.Str(" at ");
  t.Dec(now.hour, 2);
  t.Char(':');
  t.Dec(now.minute, 2);
  t.Char(':');
  t.Dec(now.second, 2);
  t.Eol();
  const uint32_t code = Crash_ExceptionCode(info->kind);
  if (const char* name = Crash_ExceptionName(code)) {
    t.Str("Exception code: ");
    t.Str(name);
    t.Str(" (");
    t.Hex(code, 8);
    t.Str("): ");
    // Only an access violation has its target address and direction added to the line.
    if (code == 0xC0000005u) {
      t.Str(info->isWrite ? " (Write to address: " : " (Read of address: ");
      t.Str("0x");
      t.Hex(info->faultAddress, 16);
      t.Char(')');
    }
  } else {
    t.Str("Exception code: 0x");
    t.Hex(code, 8);
  }
  t.Eol();
  t.Str("Exception address: 0x");
  t.Hex(info->registers[6], 16);
  t.Eol();
  t.Eol();
  if (dumpName && dumpName[0]) {
    t.Str("Minidump: ");
    t.Str(dumpName);
    t.Eol();
  }
  t.Str("Stack:");
  t.Eol();
  // The walk writes straight into the report behind the text so far and gets only the bytes that
  // remain. It bypasses t, so the length is measured again afterwards; without that the next Str
  // would overwrite the stack.
  Crash_WalkStack(info, s.report + t.length, kCrashReportBytes - t.length);
  t.length = Crash_Length(s.report);
  t.Str("CPU info:");
  t.Eol();
  // The names follow the index order of info->registers. Index 6 is the instruction pointer, which
  // the exception address above and Crash_WalkStack also read.
  static const char* const kRegisterNames[9] = {"EAX", "EBX", "ECX", "EDX", "ESI", "EDI", "EIP", "ESP", "EBP"};
  for (uint32_t i = 0; i < 9; ++i) {
    t.Str(kRegisterNames[i]);
    t.Str(" = 0x");
    t.Hex(info->registers[i], 16);
    t.Eol();
  }
  t.Str("Processor: ");
  t.Str(Cpu_GetBrandString());
  t.Eol();
}

}  // namespace

void Crash_InstallFilter() {
  char user[kCrashPathChars];
  if (UserFolder_Get(user, sizeof(user))) Crash_SetFallbackFolder(user);
  Symbols_Init();
  Cpu_GetBrandString();  // filled now, outside any signal
  // Comes last, so that a fault right after installation already finds the fallback folder,
  // symbols and brand text in place.
  PlatCrash_Install(&Crash_Handle);
}

void Crash_SetFallbackFolder(const char* folder) {
  CrashState& s = Crash_S();
  s.fallbackFolder[0] = 0;
  // Leaves room for an added slash and the terminator: 257 characters is the longest folder
  // accepted. A null, empty or longer one leaves the fallback empty.
  if (!folder || !folder[0] || Crash_Length(folder) + 2 >= kCrashPathChars) return;
  CrashText t{s.fallbackFolder, kCrashPathChars};
  t.Str(folder);
  // Crash_FormatDumpName joins folder and program name directly, so the separator must already be
  // here. The index is valid because an empty folder has been turned away above.
  if (s.fallbackFolder[t.length - 1] != '/') t.Char('/');
}

void Crash_ResetForTest() {
  Crash_S().dumpPending.store(true);
  Crash_S().busy.store(0);
}

int32_t Crash_FloatHandler(uint32_t kind) {
  switch (kind) {
    case kPlatCrashFloatInvalid:
    case kPlatCrashFloatOverflow:
    case kPlatCrashFloatDivide:
      return kCrashContinueExecution;
    case kPlatCrashFloatUnderflow:
    case kPlatCrashFloatInexact:
    case kPlatCrashFloatSubscript:
      return kCrashExecuteHandler;
    default:
      return kCrashContinueSearch;
  }
}

int32_t Crash_ExceptionFilter(const PlatCrashInfo* info) {
  // With a debugger attached no report is written and the run's single report stays available.
  if (!info || PlatCrash_DebuggerAttached()) return kCrashContinueSearch;
  int32_t result = Crash_FloatHandler(info->kind);
  // A fault whose instruction cannot be stepped over ends the process as
  // any other, with its report.
  if (result == kCrashContinueExecution && !info->resumable) result = kCrashExecuteHandler;
  // The two other results both go on to the report. An access fault, for example, arrives as
  // kCrashContinueSearch from the default case of Crash_FloatHandler.
  if (result == kCrashContinueExecution) return result;
  CrashState& s = Crash_S();
  uint32_t expected = 0;
  if (!s.busy.compare_exchange_strong(expected, 1)) {
    // Another thread is writing the report: let it finish before this
    // thread's fault ends the process (bounded, about five seconds).
    for (uint32_t i = 0; i < 500 && s.busy.load() != 0; ++i) PlatCrash_SleepMs(10);
    return kCrashContinueSearch;
  }
  char name[kCrashPathChars];
  if (Crash_WriteMinidump(info, name)) {
    PlatCrash_WriteStderr("Crash report written to ");
    PlatCrash_WriteStderr(name);
    PlatCrash_WriteStderr("\n");
  }
  // Cleared also when no report was written, because waiting threads watch this value.
  s.busy.store(0);
  return result;
}

// outName may be null; otherwise it must have room for kCrashPathChars characters.
bool Crash_WriteMinidump(const PlatCrashInfo* info, char* outName) {
  CrashState& s = Crash_S();
  if (outName) outName[0] = 0;
  bool pending = true;
  // The claim is made before anything can fail, so a failed attempt uses it up as well and a later
  // crash writes nothing.
  if (!s.dumpPending.compare_exchange_strong(pending, false)) return false;
  PlatCrashTime now{};
  PlatCrash_LocalTime(&now);
  const char* folder = s.dumpFolder;
  if (folder[0] && !PlatCrash_CreateFolder(folder)) return false;
  // An empty folder gives a bare file name, which lands in the working folder. If that is not
  // writable and the fallback is empty too, the name stays relative and creating the file decides
  // the outcome.
  if (!folder[0] && !PlatCrash_FolderWritable(".")) folder = s.fallbackFolder;
  char name[kCrashPathChars];
  Crash_FormatDumpName(name, sizeof(name), folder, PlatCrash_ProgramName(), now.year, now.month, now.day, now.hour,
                       now.minute, now.second, now.millisecond, PlatCrash_ProcessId(), PlatCrash_ThreadId());
  const int32_t fd = PlatCrash_CreateFile(name);
  if (fd < 0) return false;
  Crash_BuildReport(info, name);
  const bool ok = PlatCrash_Write(fd, s.report, Crash_Length(s.report));
  PlatCrash_Close(fd);
  // The name is handed out even when the write failed; the return value tells the two cases apart.
  if (outName) Crash_Copy(outName, kCrashPathChars, name);
  return ok;
}

void Crash_FormatDumpName(char* out, uint32_t size, const char* folder, const char* program, int32_t year,
                          int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
                          int32_t millisecond, uint32_t processId, uint32_t threadId) {
  if (!out || !size) return;
  CrashText t{out, size};
  out[0] = 0;
  t.Str(folder);
  t.Str(program);
  t.Char('-');
  t.Dec(year, 4);
  t.Dec(month, 2);
  t.Dec(day, 2);
  t.Char('-');
  t.Dec(hour, 2);
  t.Dec(minute, 2);
  t.Dec(second, 2);
  t.Char('-');
  // The width is a minimum, so 7 milliseconds give "07" and 123 give "123".
  t.Dec(millisecond, 2);
  t.Char('-');
  t.Dec(processId);
  t.Char('-');
  t.Dec(threadId);
  t.Str(".dmp");
}

uint32_t Crash_ExceptionCode(uint32_t kind) {
  switch (kind) {
    case kPlatCrashAccess: return 0xC0000005u;
    case kPlatCrashMisaligned: return 0x80000002u;
    case kPlatCrashPageError: return 0xC0000006u;
    case kPlatCrashIllegal: return 0xC000001Du;
    case kPlatCrashPrivileged: return 0xC0000096u;
    case kPlatCrashIntDivide: return 0xC0000094u;
    case kPlatCrashIntOverflow: return 0xC0000095u;
    case kPlatCrashFloatDivide: return 0xC000008Eu;
    case kPlatCrashFloatInvalid: return 0xC0000090u;
    case kPlatCrashFloatOverflow: return 0xC0000091u;
    case kPlatCrashFloatUnderflow: return 0xC0000093u;
    case kPlatCrashFloatInexact: return 0xC000008Fu;
    case kPlatCrashFloatSubscript: return 0xC000008Cu;
    case kPlatCrashAbort: return 0xC0000409u;  // not in the name table
    case kPlatCrashStackOverflow: return 0xC00000FDu;
    // This value is not in the table of Crash_ExceptionName, so the report prints the bare number.
    default: return 0xE0000000u;
  }
}

const char* Crash_ExceptionName(uint32_t code) {
  static const struct {
    uint32_t code;
    const char* name;
  } kNames[] = {
      {0xC0000005u, "Access violation"},
      {0x80000002u, "Data misalignment"},
      {0x80000003u, "A breakpoint was encountered"},
      {0x80000004u, "Single step"},
      {0xC000008Cu, "Array bounds exceeded"},
      {0xC000008Du, "Floating point denormal"},
      {0xC000008Eu, "Floating point division by zero"},
      {0xC000008Fu, "Floating point inexact result"},
      {0xC0000090u, "Floating point invalid operation"},
      {0xC0000091u, "Floating point overflow"},
      {0xC0000092u, "Floating point stack overflow or underflow"},
      {0xC0000093u, "Floating point underflow"},
      {0xC00002B5u, "Floating point multiple Traps"},
      {0xC00002B4u, "Floating point multiple Faults"},
      {0xC0000094u, "Integer divide by zero"},
      {0xC0000095u, "Integer overflow"},
      {0xC0000096u, "Priviledged instruction"},
      {0xC0000006u, "Page error"},
      {0xC000001Du, "Illegal instruction"},
      {0xC0000025u, "Non continuable"},
      {0xC00000FDu, "Stack overflow"},
      {0xC0000026u, "Invalid disposition"},
      {0x80000001u, "Guard page"},
      {0xC0000008u, "Invalid handle"},
  };
  for (const auto& n : kNames)
    if (n.code == code) return n.name;
  return nullptr;
}

// ---- symbols

void Symbols_Init() {
  CrashState& s = Crash_S();
  bool expected = false;
  // Only the first caller passes. Others return at once and do not wait for the set-up to end.
  if (!s.symbolsInitialised.compare_exchange_strong(expected, true)) return;
  // The module symbol tables are the dynamic loader's, the source lines
  // the program file's line tables; warming the stack walker and mapping
  // the tables here keeps their one-time set-up out of a signal handler.
  uintptr_t frames[4];
  PlatCrash_Backtrace(frames, 4);
  PlatCrash_LoadLines();
}

void Symbols_Lookup(uintptr_t address, char* function, uint32_t functionSize, char* file, uint32_t fileSize,
                    uint32_t* line, char* module, uint32_t moduleSize) {
  Symbols_Init();  // the first lookup sets the symbols up
  Crash_LockSymbols();
  const char* fn = nullptr;
  const char* mod = nullptr;
  PlatCrash_Symbol(address, &fn, &mod);
  if (mod) {
    // Keeps what follows the last slash: "/usr/lib/libm.so" becomes "libm.so", and a name without
    // a slash stays whole.
    const char* base = mod;
    for (const char* p = mod; *p; ++p)
      if (*p == '/') base = p + 1;
    mod = base;
  }
  Crash_Copy(function, functionSize, fn ? fn : "");
  char where[kCrashPathChars];
  uint32_t at = 0;
  if (!PlatCrash_SourceLine(address, where, sizeof(where), &at)) where[0] = 0;
  Crash_Copy(file, fileSize, where);
  if (line) *line = at;
  Crash_Copy(module, moduleSize, mod ? mod : "");
  Crash_UnlockSymbols();
}

namespace {

// One frame's line; its file and line are those of `lineAddress` (a return
// address less one names the call, not the statement after it).
void Crash_FormatFrameAt(uintptr_t address, uintptr_t lineAddress, char* out, uint32_t size) {
  char function[2001], file[kCrashPathChars], module[kCrashPathChars];
  uint32_t line = 0;
  // Function and module come from the frame's own address; only file and line use lineAddress.
  Symbols_Lookup(address, function, sizeof(function), nullptr, 0, nullptr, module, sizeof(module));
  if (!PlatCrash_SourceLine(lineAddress, file, sizeof(file), &line)) file[0] = 0;
  CrashText t{out, size};
  out[0] = 0;
  t.Str("0x");
  t.Hex(address, 16);
  t.Str(": ");
  t.Str(function[0] ? function : "<unknown fn>");
  t.Str(" (");
  t.Str(module);
  if (file[0] && line) {
    t.Str(": ");
    t.Str(file);
    t.Str(" @ ");
    t.Dec(line);
  }
  t.Char(')');
  t.Eol();
}

}  // namespace

void Symbols_FormatFrame(uintptr_t address, char* out, uint32_t size) {
  Crash_FormatFrameAt(address, address, out, size);
}

uint32_t Crash_WalkStack(const PlatCrashInfo* info, char* out, uint32_t size) {
  if (!out || size == 0) return 0;
  out[0] = 0;
  uintptr_t frames[64];
  const uint32_t n = PlatCrash_Backtrace(frames, 64);
  // The walk starts inside the handler: begin at the faulting instruction
  // when it is among the frames, else show them all.
  uint32_t first = 0;
  // Null info gives 0, which skips the search and lists from frame 0.
  const uintptr_t pc = info ? uintptr_t(info->registers[6]) : 0;
  for (uint32_t i = 0; pc && i < n; ++i)
    if (frames[i] == pc) {
      first = i;
      break;
    }
  uint32_t used = 0, written = 0;
  for (uint32_t i = first; i < n; ++i) {
    char line[2400];
    // The starting frame is looked up as it stands when a fault address is known, since it is no
    // return address; the others are looked up one byte earlier.
    Crash_FormatFrameAt(frames[i], i == first && pc ? frames[i] : frames[i] - 1, line, sizeof(line));
    const uint32_t len = Crash_Length(line);
    // Stops before a line that would not fit with its terminator, so the output ends on a whole
    // line.
    if (used + len + 1 > size) break;
    for (uint32_t k = 0; k < len; ++k) out[used + k] = line[k];
    used += len;
    out[used] = 0;
    ++written;
  }
  return written;
}

// ---- processor

const char* Cpu_GetBrandString() {
  static char brand[49] = {};
  static std::atomic<bool> filled{false};
  // The flag is set after the text is complete, so a reader that sees true finds all of it.
  if (filled.load()) return brand;
  uint32_t regs[4];
  PlatCrash_Cpuid(0x80000000u, regs);
  // The first query returns the highest extended leaf. The brand needs leaves 0x80000002 to
  // 0x80000004, each giving 16 characters in four registers, lowest byte first: leaf 1, register
  // 2, byte 3 lands at 16 + 8 + 3 = 27.
  if (regs[0] >= 0x80000004u) {
    for (uint32_t leaf = 0; leaf < 3; ++leaf) {
      PlatCrash_Cpuid(0x80000002u + leaf, regs);
      for (uint32_t r = 0; r < 4; ++r)
        for (uint32_t b = 0; b < 4; ++b) brand[leaf * 16 + r * 4 + b] = char((regs[r] >> (8 * b)) & 0xFF);
    }
    brand[48] = 0;
  }
  if (!brand[0]) Crash_Copy(brand, sizeof(brand), "Unknown");
  filled.store(true);
  return brand;
}

// The vendor must match in full, ignoring case; the brand only has to begin with a listed model,
// with case respected.
bool Cpu_IsListedAmdModelFor(const char* vendor, const char* brand) {
  if (!vendor || !vendor[0] || !brand) return false;
  const char* amd = "authenticamd";
  uint32_t i = 0;
  for (; vendor[i] && amd[i]; ++i)
    if (Char_ToLowerAscii(vendor[i]) != amd[i]) return false;
  // Both texts must end together, otherwise a vendor that is merely a beginning or an extension of
  // the name would pass.
  if (vendor[i] || amd[i]) return false;
  static const char* const kModels[] = {"AMD FX(tm)-4", "AMD FX(tm)-6", "AMD Athlon(tm) X4", "AMD A8-",
                                        "AMD FX(tm)-8"};
  for (const char* m : kModels)
    if (Crash_StartsWith(brand, m)) return true;
  return false;
}

bool Cpu_IsListedAmdModel() {
  static char vendor[13] = {};
  static std::atomic<bool> filled{false};
  if (!filled.load()) {
    uint32_t regs[4];
    PlatCrash_Cpuid(0, regs);
    // Leaf 0 spreads the vendor text over these registers in this order: "Auth", "enti", "cAMD".
    const uint32_t order[3] = {regs[1], regs[3], regs[2]};  // ebx, edx, ecx
    for (uint32_t r = 0; r < 3; ++r)
      for (uint32_t b = 0; b < 4; ++b) vendor[r * 4 + b] = char((order[r] >> (8 * b)) & 0xFF);
    vendor[12] = 0;
    filled.store(true);
  }
  return Cpu_IsListedAmdModelFor(vendor, Cpu_GetBrandString());
}
