/*
 * Catches five fatal signals, describes each fault in a PlatCrashInfo and lets one installed
 * handler decide whether the process ends or a trapped floating-point instruction is stepped over.
 * Install does the work that is unfit for a signal handler (zone offset, program name, unwinder,
 * line tables, stack bounds) and leaves the results in file-level globals, which the handler's
 * helpers later read. Each further thread calls ThreadBegin for its own alternate stack and
 * bounds, and ThreadEnd before it exits. The rest are small wrappers over system calls from which
 * a crash report can be written.
 */
#include "platform/crash.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <cpuid.h>
#include <dlfcn.h>
#include <elf.h>
#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include "platform/float_fault.h"
#include "platform/line_table.h"

namespace {

const int kPlatCrashSignals[5] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
// Atomic because a fault on one thread may read it while another thread installs or removes a
// handler. Null means that the signal's default action follows.
std::atomic<PlatCrashHandler> g_platCrashHandler{nullptr};
std::atomic<int32_t> g_platCrashForcedDebugger{-1};
long g_platCrashZoneOffset = 0;  // seconds east of UTC
// The program's file name and folder, read once at install.
struct PlatCrashProgram {
  char name[256] = "program";
  char folder[4096] = "";
};
PlatCrashProgram g_platCrashProgram;
// Serves the thread that calls Install; other threads get a mapping of their own from ThreadBegin.
// Without a separate stack the handler could not run after a stack overflow, as it would have no
// room for its own frame.
alignas(16) uint8_t g_platCrashAltStack[64 * 1024];
bool g_platCrashInstalled = false;

constexpr size_t kPlatCrashThreadAltStack = 64 * 1024;

// The calling thread's stack: its lowest usable address and the guard below
// it. An access from there down to one guard's size again is an overflow.
struct PlatCrashThreadStack {
  uintptr_t low = 0;
  uintptr_t guard = 0;
  void* altStack = nullptr;  // mapped by ThreadBegin
  stack_t previous{};        // what the thread had before
  bool hasPrevious = false;
};
// Thread-local, and the handler runs on the faulting thread, so the bounds it reads are those of
// the stack that faulted. A thread that noted no bounds has low == 0 and its faults are not
// reported as overflows.
thread_local PlatCrashThreadStack t_platCrashStack;

void PlatCrash_NoteStackBounds() {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
  void* addr = nullptr;
  size_t size = 0, guard = 0;
  if (pthread_attr_getstack(&attr, &addr, &size) == 0) t_platCrashStack.low = reinterpret_cast<uintptr_t>(addr);
  // A thread may report no guard of its own, so one 4096-byte page is assumed and the overflow
  // window below keeps a sensible size.
  if (pthread_attr_getguardsize(&attr, &guard) != 0 || guard == 0) guard = 4096;
  t_platCrashStack.guard = guard;
  pthread_attr_destroy(&attr);
}

// Accepts addresses from `reach` bytes below the stack's low end to 255 bytes above it. With a
// 4096-byte guard, reach is 2 * 4096 + 65536 = 73728, so a large frame that jumps past the guard
// still counts. The reach is added to the address, not taken from low, so that a small low cannot
// wrap round.
bool PlatCrash_IsStackOverflow(uint64_t address) {
  const PlatCrashThreadStack& t = t_platCrashStack;
  if (t.low == 0) return false;
  const uint64_t reach = 2 * uint64_t(t.guard) + 64 * 1024;
  return address < t.low + 256 && address + reach >= t.low;
}

// The program file's line tables, mapped when the handler is installed so
// that a lookup during a fault only reads memory.
struct PlatCrashLines {
  LineTableSections sections;
  uintptr_t loadBias = 0;  // subtracted from a run-time address
  uintptr_t moduleBase = 0;  // the program's base as the loader reports it
  bool loaded = false;
};
PlatCrashLines g_platCrashLines;

// A section of a mapped ELF64 file by name; false when absent, compressed
// or outside the file.
bool PlatCrash_FindSection(const uint8_t* file, uint64_t size, const char* name, const uint8_t** data,
                           uint64_t* dataSize) {
  const Elf64_Ehdr* eh = reinterpret_cast<const Elf64_Ehdr*>(file);
  // Sizes are compared with what remains after an offset, never as offset + size, because a sum of
  // two 64-bit values from the file could wrap and pass. A file with no sections fails here too,
  // since the name index is then not below the count.
  if (eh->e_shentsize != sizeof(Elf64_Shdr) || eh->e_shoff > size ||
      uint64_t(eh->e_shnum) * sizeof(Elf64_Shdr) > size - eh->e_shoff || eh->e_shstrndx >= eh->e_shnum)
    return false;
  const Elf64_Shdr* sh = reinterpret_cast<const Elf64_Shdr*>(file + eh->e_shoff);
  const Elf64_Shdr& names = sh[eh->e_shstrndx];
  if (names.sh_offset > size || names.sh_size > size - names.sh_offset) return false;
  const char* table = reinterpret_cast<const char*>(file + names.sh_offset);
  const size_t nameLen = strlen(name);
  for (uint32_t i = 0; i < eh->e_shnum; ++i) {
    // The name and its terminator must both fit in the name table before they are compared.
    if (sh[i].sh_name >= names.sh_size || names.sh_size - sh[i].sh_name <= nameLen) continue;
    // Comparing the terminator as well makes the match exact: ".debug_line" is 11 characters, so
    // 12 bytes are compared and ".debug_line_str" differs at the twelfth.
    if (memcmp(table + sh[i].sh_name, name, nameLen + 1) != 0) continue;
    if (sh[i].sh_type == SHT_NOBITS || (sh[i].sh_flags & SHF_COMPRESSED)) return false;
    if (sh[i].sh_offset > size || sh[i].sh_size > size - sh[i].sh_offset) return false;
    *data = file + sh[i].sh_offset;
    *dataSize = sh[i].sh_size;
    return true;
  }
  return false;
}

void PlatCrash_LoadLineTables() {
  if (g_platCrashLines.loaded) return;
  // Set before the work starts, so it means "tried", not "succeeded": a failed attempt is not
  // repeated. Whether tables exist is told by sections.line, which stays null until the last step.
  g_platCrashLines.loaded = true;
  int fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  void* map = MAP_FAILED;
  if (fstat(fd, &st) == 0 && uint64_t(st.st_size) >= sizeof(Elf64_Ehdr))
    map = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  // The mapping outlives the descriptor. On success it is kept for the rest of the process,
  // because the section pointers lead into it.
  close(fd);
  if (map == MAP_FAILED) return;
  const uint8_t* file = static_cast<const uint8_t*>(map);
  const uint64_t size = uint64_t(st.st_size);
  const Elf64_Ehdr* eh = reinterpret_cast<const Elf64_Ehdr*>(file);
  LineTableSections s;
  if (memcmp(eh->e_ident, ELFMAG, SELFMAG) != 0 || eh->e_ident[EI_CLASS] != ELFCLASS64 ||
      !PlatCrash_FindSection(file, size, ".debug_line", &s.line, &s.lineSize)) {
    munmap(map, size_t(size));
    return;
  }
  // The two string sections are optional, so their results are ignored; an absent one leaves its
  // pointer and size as LineTableSections sets them up.
  PlatCrash_FindSection(file, size, ".debug_line_str", &s.lineStr, &s.lineStrSize);
  PlatCrash_FindSection(file, size, ".debug_str", &s.str, &s.strSize);
  Dl_info dl{};
  if (!dladdr(reinterpret_cast<void*>(&PlatCrash_LoadLineTables), &dl)) {
    munmap(map, size_t(size));
    return;
  }
  g_platCrashLines.moduleBase = reinterpret_cast<uintptr_t>(dl.dli_fbase);
  // A position-independent program is laid out from 0 in its file.
  g_platCrashLines.loadBias = eh->e_type == ET_DYN ? g_platCrashLines.moduleBase : 0;
  g_platCrashLines.sections = s;
}

// Sorts a signal by its si_code. A SIGFPE sent by another process carries none of the arithmetic
// codes and becomes kPlatCrashOther. A SIGSEGV is reported as an access fault here; telling a
// stack overflow apart needs the address, so the signal handler does that afterwards.
uint32_t PlatCrash_KindOf(int sig, int code) {
  switch (sig) {
    case SIGSEGV:
      return kPlatCrashAccess;
    case SIGBUS:
      return code == BUS_ADRALN ? kPlatCrashMisaligned : kPlatCrashPageError;
    case SIGILL:
      return (code == ILL_PRVOPC || code == ILL_PRVREG) ? kPlatCrashPrivileged : kPlatCrashIllegal;
    case SIGFPE:
      switch (code) {
        case FPE_INTDIV: return kPlatCrashIntDivide;
        case FPE_INTOVF: return kPlatCrashIntOverflow;
        case FPE_FLTDIV: return kPlatCrashFloatDivide;
        case FPE_FLTINV: return kPlatCrashFloatInvalid;
        case FPE_FLTOVF: return kPlatCrashFloatOverflow;
        case FPE_FLTUND: return kPlatCrashFloatUnderflow;
        case FPE_FLTRES: return kPlatCrashFloatInexact;
        case FPE_FLTSUB: return kPlatCrashFloatSubscript;
        default: return kPlatCrashOther;
      }
    case SIGABRT:
      return kPlatCrashAbort;
    default:
      return kPlatCrashOther;
  }
}

#if defined(__x86_64__)
// The faulting instruction's result becomes zero (a scalar's other elements
// are what the instruction leaves there), the fault's sticky flags are
// cleared, and the thread goes on after the instruction.
void PlatCrash_ResumeWithZero(ucontext_t* context, const FloatFaultInsn& insn) {
  greg_t* g = context->uc_mcontext.gregs;
  _libc_fpstate* fp = context->uc_mcontext.fpregs;
  // Indexed by the register number the instruction encodes, where 1 is rcx and 3 is rbx, which is
  // not the order of the saved context.
  static const int kGeneral[16] = {REG_RAX, REG_RCX, REG_RDX, REG_RBX, REG_RSP, REG_RBP, REG_RSI, REG_RDI,
                                   REG_R8,  REG_R9,  REG_R10, REG_R11, REG_R12, REG_R13, REG_R14, REG_R15};
  if (insn.dest == kFloatFaultDestGeneral) {
    // Clearing all 64 bits also suits a 32-bit destination, since a 32-bit register write clears
    // the upper half anyway.
    g[kGeneral[insn.reg & 15]] = 0;
  } else if (insn.dest == kFloatFaultDestVector) {
    uint32_t* lanes = fp->_xmm[insn.reg & 15].element;
    // A scalar instruction changes the low element alone. For a 64-bit one (wide), lanes 0 and 1
    // become zero and lanes 2 and 3 stay. The VEX form takes those upper lanes from a source
    // register, so that register is copied first and the low part cleared after it.
    if (insn.scalar) {
      if (insn.vex) {
        const uint32_t* source = fp->_xmm[insn.source & 15].element;
        for (int i = 0; i < 4; ++i) lanes[i] = source[i];
      }
      lanes[0] = 0;
      if (insn.wide) lanes[1] = 0;
    } else {
      for (int i = 0; i < 4; ++i) lanes[i] = 0;
    }
  }
  // Bits 0 to 5 are the exception flags. The mask bits above them are left alone, so later faults
  // still trap.
  fp->mxcsr &= ~0x3Fu;
  // Without this step the same instruction would run and trap again on return.
  g[REG_RIP] += greg_t(insn.length);
}
#endif

// Runs on the faulting thread and its alternate stack: fills in the report, asks the installed
// handler for a verdict, then either resumes or lets the default action end the process.
void PlatCrash_OnSignal(int sig, siginfo_t* si, void* raw) {
  PlatCrashInfo info{};
  info.signal = sig;
  info.kind = PlatCrash_KindOf(sig, si ? si->si_code : 0);
  info.faultAddress = si ? uint64_t(reinterpret_cast<uintptr_t>(si->si_addr)) : 0;
  info.threadId = PlatCrash_ThreadId();
  if (sig == SIGSEGV && PlatCrash_IsStackOverflow(info.faultAddress)) info.kind = kPlatCrashStackOverflow;
#if defined(__x86_64__)
  if (raw) {
    const ucontext_t* uc = static_cast<const ucontext_t*>(raw);
    const greg_t* g = uc->uc_mcontext.gregs;
    // The order PlatCrashInfo promises its readers. Index 6 is rip, which the instruction decoder
    // uses below.
    const int order[9] = {REG_RAX, REG_RBX, REG_RCX, REG_RDX, REG_RSI, REG_RDI, REG_RIP, REG_RSP, REG_RBP};
    for (int i = 0; i < 9; ++i) info.registers[i] = uint64_t(g[order[i]]);
    // Page-fault error code bit 1: the access was a write.
    info.isWrite = (uint64_t(g[REG_ERR]) & 2) ? 1 : 0;
  }
#else
  (void)raw;
#endif
#if defined(__x86_64__)
  FloatFaultInsn insn;
  // Underflow and inexact results are left out, so these kinds are never offered as resumable. The
  // decoder is given 15 bytes, the longest an x86 instruction can be, and must recognise the
  // instruction before the offer is made.
  const bool floatFault = info.kind == kPlatCrashFloatDivide || info.kind == kPlatCrashFloatInvalid ||
                          info.kind == kPlatCrashFloatOverflow;
  ucontext_t* context = static_cast<ucontext_t*>(raw);
  if (floatFault && context && context->uc_mcontext.fpregs && sig == SIGFPE && si && si->si_code > 0 &&
      FloatFault_Decode(reinterpret_cast<const uint8_t*>(uintptr_t(info.registers[6])), 15, &insn))
    info.resumable = 1;
#endif
  PlatCrashHandler handler = g_platCrashHandler.load();
  const int32_t verdict = handler ? handler(&info) : kPlatCrashEnd;
#if defined(__x86_64__)
  // A resume verdict counts only when the fault was marked resumable; otherwise it falls through
  // to the default action like kPlatCrashEnd.
  if (verdict == kPlatCrashResume && info.resumable) {
    PlatCrash_ResumeWithZero(context, insn);
    return;
  }
#else
  (void)verdict;
#endif
  // Default action: for a fault the instruction runs again once the handler
  // returns and ends the process; a raised signal is raised again.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  // A code of zero or less means the signal was sent, so no instruction would fault again on
  // return. The signal is blocked while its handler runs, so the raised one stays pending and
  // takes effect when this function returns.
  if (!si || si->si_code <= 0) raise(sig);
}

}  // namespace

bool PlatCrash_Install(PlatCrashHandler handler) {
  // Stored before the signal actions are set, so a fault that arrives during set-up already finds
  // the handler.
  g_platCrashHandler.store(handler);
  if (g_platCrashInstalled) return true;
  // Taken now, outside any signal: the zone offset, the program's name and
  // the unwinder's first-use set-up (backtrace loads its library once).
  time_t now = time(nullptr);
  struct tm local {};
  if (localtime_r(&now, &local)) g_platCrashZoneOffset = local.tm_gmtoff;
  char path[4096];
  // readlink writes no terminator, which is why one byte is held back for it. If it fails, the
  // name stays "program" and the folder empty.
  ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (n > 0) {
    path[n] = 0;
    const char* slash = strrchr(path, '/');
    const char* base = slash ? slash + 1 : path;
    // "/opt/game/run.x64" gives the folder "/opt/game", without a closing slash, and the name
    // "run". Only the last extension goes, and a leading dot is no extension: ".tool" stays whole.
    size_t folderLen = slash ? size_t(slash - path) : 0;
    if (folderLen < sizeof(g_platCrashProgram.folder)) {
      memcpy(g_platCrashProgram.folder, path, folderLen);
      g_platCrashProgram.folder[folderLen] = 0;
    }
    size_t len = strlen(base);
    const char* dot = strrchr(base, '.');
    if (dot && dot != base) len = size_t(dot - base);
    if (len >= sizeof(g_platCrashProgram.name)) len = sizeof(g_platCrashProgram.name) - 1;
    memcpy(g_platCrashProgram.name, base, len);
    g_platCrashProgram.name[len] = 0;
  }
  void* warm[4];
  backtrace(warm, 4);
  PlatCrash_LoadLineTables();
  PlatCrash_NoteStackBounds();

  stack_t ss{};
  ss.ss_sp = g_platCrashAltStack;
  ss.ss_size = sizeof(g_platCrashAltStack);
  if (sigaltstack(&ss, nullptr) != 0) return false;
  struct sigaction sa {};
  sa.sa_sigaction = &PlatCrash_OnSignal;
  // SA_ONSTACK moves the handler to the alternate stack, and SA_SIGINFO supplies the fault address
  // and the saved registers.
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  for (int sig : kPlatCrashSignals)
    if (sigaction(sig, &sa, nullptr) != 0) return false;
  g_platCrashInstalled = true;
  return true;
}

void PlatCrash_Uninstall() {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  for (int sig : kPlatCrashSignals) sigaction(sig, &dfl, nullptr);
  g_platCrashHandler.store(nullptr);
  g_platCrashInstalled = false;
}

// The bounds are noted on each call, while the stack is mapped once. If mapping or registering
// fails, the thread goes on with whatever alternate stack it had.
void PlatCrash_ThreadBegin() {
  PlatCrashThreadStack& t = t_platCrashStack;
  PlatCrash_NoteStackBounds();
  if (t.altStack) return;
  void* mem = mmap(nullptr, kPlatCrashThreadAltStack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mem == MAP_FAILED) return;
  stack_t ss{};
  ss.ss_sp = mem;
  ss.ss_size = kPlatCrashThreadAltStack;
  stack_t old{};
  if (sigaltstack(&ss, &old) != 0) {
    munmap(mem, kPlatCrashThreadAltStack);
    return;
  }
  t.altStack = mem;
  t.previous = old;
  t.hasPrevious = true;
}

void PlatCrash_ThreadEnd() {
  PlatCrashThreadStack& t = t_platCrashStack;
  if (!t.altStack) return;
  // Back to what the thread had (a runtime's own stack, or none), so that
  // whoever set that one up finds it again at the thread's exit.
  stack_t restore = t.previous;
  if (!t.hasPrevious || (restore.ss_flags & SS_DISABLE) || !restore.ss_sp) {
    restore = stack_t{};
    restore.ss_flags = SS_DISABLE;
  } else {
    // The saved flags describe the state at the time of the query; registering the stack again
    // needs plain zero.
    restore.ss_flags = 0;
  }
  if (sigaltstack(&restore, nullptr) != 0) return;  // keep the mapping: still in use
  munmap(t.altStack, kPlatCrashThreadAltStack);
  t.altStack = nullptr;
  t.hasPrevious = false;
}

void PlatCrash_ForceDebugger(int32_t mode) { g_platCrashForcedDebugger.store(mode); }

bool PlatCrash_DebuggerAttached() {
  int32_t forced = g_platCrashForcedDebugger.load();
  if (forced >= 0) return forced != 0;
  int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[4096];
  ssize_t n = read(fd, buf, sizeof(buf) - 1);
  close(fd);
  if (n <= 0) return false;
  buf[n] = 0;
  const char* key = "TracerPid:";
  // The bound leaves at least one byte after the ten-character key, and the terminator at buf[n]
  // stops the blank skipping. "TracerPid: 0" means no tracer; a first digit of 1 to 9 is a
  // tracer's process id. An unreadable status counts as no debugger.
  for (ssize_t i = 0; i + 10 < n; ++i) {
    if (memcmp(buf + i, key, 10) != 0) continue;
    const char* p = buf + i + 10;
    while (*p == ' ' || *p == '\t') ++p;
    return *p >= '1' && *p <= '9';
  }
  return false;
}

uint32_t PlatCrash_Backtrace(uintptr_t* frames, uint32_t max) {
  void* raw[128];
  int n = backtrace(raw, int(max < 128 ? max : 128));
  for (int i = 0; i < n; ++i) frames[i] = reinterpret_cast<uintptr_t>(raw[i]);
  return n > 0 ? uint32_t(n) : 0;
}

// The returned strings belong to the loader: don't free them, and don't keep them past the
// unloading of their module.
bool PlatCrash_Symbol(uintptr_t address, const char** function, const char** module) {
  Dl_info dl{};
  if (!dladdr(reinterpret_cast<void*>(address), &dl)) return false;
  if (function) *function = dl.dli_sname;
  if (module) *module = dl.dli_fname;
  return true;
}

bool PlatCrash_SourceLine(uintptr_t address, char* file, uint32_t fileSize, uint32_t* line) {
  if (file && fileSize) file[0] = 0;
  if (line) *line = 0;
  const PlatCrashLines& l = g_platCrashLines;
  if (!l.sections.line || address < l.loadBias) return false;
  // Only the program's own code: other modules have tables of their own.
  Dl_info dl{};
  if (!dladdr(reinterpret_cast<void*>(address), &dl) || reinterpret_cast<uintptr_t>(dl.dli_fbase) != l.moduleBase)
    return false;
  // Line tables hold addresses as the file has them. With a program loaded at 0x555555554000, the
  // address 0x555555555139 is looked up as 0x1139. A hit counts only with both a file name and a
  // line other than zero.
  return LineTable_Find(l.sections, uint64_t(address - l.loadBias), file, fileSize, line) && file[0] && *line;
}

void PlatCrash_LoadLines() { PlatCrash_LoadLineTables(); }

void PlatCrash_Cpuid(uint32_t leaf, uint32_t out[4]) {
  out[0] = out[1] = out[2] = out[3] = 0;
#if defined(__x86_64__) || defined(__i386__)
  // The top bit picks the standard or the extended range, and each has its own highest leaf. Leaf
  // 0x80000004 is therefore checked against the extended maximum, and one beyond it leaves the
  // zeros.
  const uint32_t base = leaf & 0x80000000u;
  if (__get_cpuid_max(base, nullptr) < leaf) return;
  __cpuid(leaf, out[0], out[1], out[2], out[3]);
#else
  (void)leaf;
#endif
}

// Does the calendar arithmetic itself because localtime_r is not async-signal-safe. The offset is
// the one read at install, so a later change to or from summer time does not show.
void PlatCrash_LocalTime(PlatCrashTime* out) {
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  int64_t secs = int64_t(ts.tv_sec) + g_platCrashZoneOffset;
  int64_t days = secs / 86400;
  int64_t rem = secs % 86400;
  // Division rounds toward zero, so times before 1970 need a correction: -1 second gives day 0 and
  // remainder -1, which become day -1 and 86399, or 23:59:59.
  if (rem < 0) {
    rem += 86400;
    --days;
  }
  // Civil date from the day count (proleptic Gregorian calendar).
  days += 719468;
  // Years are counted from 1 March, which puts the leap day last. For 29 February 2000, day 11016
  // shifts to 730484: era 4, day 146096 of the era, year 399 of it, day 365 of that year, month
  // index 11. That yields day 29, month 2 and, as January and February belong to the next civil
  // year, 399 + 1600 + 1 = 2000.
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t doe = days - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  out->year = int32_t(yoe + era * 400 + (m <= 2 ? 1 : 0));
  out->month = int32_t(m);
  out->day = int32_t(d);
  out->hour = int32_t(rem / 3600);
  out->minute = int32_t((rem / 60) % 60);
  out->second = int32_t(rem % 60);
  out->millisecond = int32_t(ts.tv_nsec / 1000000);
}

int32_t PlatCrash_CreateFile(const char* path) {
  return int32_t(open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
}

// Repeats until every byte is out, since write may accept a part or be interrupted. A size of zero
// succeeds at once.
bool PlatCrash_Write(int32_t fd, const void* data, uint32_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    ssize_t n = write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= uint32_t(n);
  }
  return true;
}

void PlatCrash_Close(int32_t fd) {
  if (fd >= 0) close(fd);
}

// Creating an entry in a folder needs the search right (X_OK) as well as the write right.
bool PlatCrash_FolderWritable(const char* path) { return path && access(path, W_OK | X_OK) == 0; }

bool PlatCrash_CreateFolder(const char* path) {
  if (mkdir(path, 0755) == 0) return true;
  return errno == EEXIST;
}

void PlatCrash_SleepMs(uint32_t ms) {
  struct timespec ts {};
  ts.tv_sec = ms / 1000;
  ts.tv_nsec = long(ms % 1000) * 1000000L;
  // nanosleep puts the time still left into ts when a signal interrupts it, so the loop sleeps the
  // remainder and not the whole span again.
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

uint32_t PlatCrash_ThreadId() { return uint32_t(syscall(SYS_gettid)); }
uint32_t PlatCrash_ProcessId() { return uint32_t(getpid()); }
const char* PlatCrash_ProgramName() { return g_platCrashProgram.name; }
const char* PlatCrash_ProgramFolder() { return g_platCrashProgram.folder; }

void PlatCrash_WriteStderr(const char* text) {
  if (text) PlatCrash_Write(2, text, uint32_t(strlen(text)));
}

int32_t PlatCrash_SegvSignal() { return SIGSEGV; }
int32_t PlatCrash_AbortSignal() { return SIGABRT; }
