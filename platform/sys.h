// Process-level services: the single-instance lock, process id, the
// program's own path, environment lookups and the standard streams.
#pragma once
#include <cstdint>

enum PlatInstanceResult : int32_t {
  kPlatInstanceAcquired = 0,
  kPlatInstanceAlreadyRunning = 1,
  kPlatInstanceError = 2,
};

// Takes the named single-instance lock: an flock(LOCK_EX | LOCK_NB) on a lock
// file in $XDG_RUNTIME_DIR (else the temporary folder), named after `name`
// and suffixed by $QUILLFEN_INSTANCE. The lock lives until the process ends.
// On kPlatInstanceError, `why` (when given) receives the reason; on
// kPlatInstanceAlreadyRunning, the path of the lock file that is held.
PlatInstanceResult PlatSys_AcquireSingleInstance(const char* name, char* why, uint32_t whySize);

uint32_t PlatSys_ProcessId();
// Whether a process with this id exists (false for 0 and ids out of range).
bool PlatSys_ProcessAlive(uint32_t pid);
// Absolute path of the running program (from /proc/self/exe); false when
// unknown or when it does not fit.
bool PlatSys_ExePath(char* buf, uint32_t size);
// Changes the process's current folder; false when it does not exist.
bool PlatSys_SetCurrentDir(const char* path);

// Environment variable, or null when unset or empty.
const char* PlatSys_GetEnv(const char* name);

// One line (or any text) to standard output / standard error, unbuffered.
void PlatSys_WriteStdout(const char* utf8);
void PlatSys_WriteStderr(const char* utf8);

// Fills `size` bytes from the operating system's random source (getrandom,
// else /dev/urandom); false when neither answers (the buffer is then zeroed).
bool PlatSys_FillRandom(void* out, uint32_t size);

// Message boxes: caption and text go to standard error and the last boxes
// are kept for tests. Headless the box is answered OK (1) at once; while a
// presenter is installed (the desktop window's, with -window) it is shown
// to the user and its answer is the button taken. Each box has the one OK
// button; the flags choose its icon.
constexpr int32_t kPlatMsgBoxOk = 1;
constexpr uint32_t kPlatMsgBoxIconError = 0x10;
constexpr uint32_t kPlatMsgBoxIconWarning = 0x30;
constexpr uint32_t kPlatMsgBoxIconInformation = 0x40;
int32_t PlatSys_MessageBox(const char* caption, const char* text, uint32_t flags);
// Shows a box (caption and text never null) and answers its button, or 0
// when it could not be shown. Null goes back to answering at once.
using PlatMessageBoxPresenter = int32_t (*)(const char* caption, const char* text, uint32_t flags);
void PlatSys_SetMessageBoxPresenter(PlatMessageBoxPresenter presenter);
uint32_t PlatSys_MessageBoxCount();
// Caption and text of box i (0 = oldest kept); false when out of range.
bool PlatSys_MessageBoxAt(uint32_t i, const char** caption, const char** text);
void PlatSys_MessageBoxReset();

// Ends the process with the exit code at once (no clean-up runs: the fatal
// paths that call it have released what they hold). Tests install a hook
// that records the code; PlatSys_Exit then returns to its caller.
using PlatExitHook = void (*)(int32_t code);
void PlatSys_Exit(int32_t code);
void PlatExitHook_Install(PlatExitHook hook);

// ---- login name ------------------------------------------------------------------

// The name of the user the process runs as (the password database entry of
// the effective user, else $USER or $LOGNAME), cut to fit; false when none
// can be read or size is 0. Tests set a name of their own, "" making it
// unreadable; null returns to the real lookup.
bool PlatSys_LoginName(char* out, uint32_t size);
void PlatSys_SetLoginNameOverride(const char* name);

// ---- machine description -------------------------------------------------------

// What the benchmark report says of the machine. computerName holds at most
// 15 characters; osName is the system's release name ("PRETTY_NAME" of
// /etc/os-release, else "NAME"), empty when unreadable.
struct PlatSysInfo {
  char computerName[16];
  char osName[256];
  uint64_t physicalMemoryBytes;
  uint32_t hardwareThreads;
};
// Fills `out` from the fixed provider when one is installed, else from the
// system (gethostname, the release file, sysconf). False for a null out.
bool PlatSys_GetSystemInfo(PlatSysInfo* out);
// Tests install a fixed description; null returns to the system's.
void PlatSys_SetSystemInfoOverride(const PlatSysInfo* info);
