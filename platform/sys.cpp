#include "platform/sys.h"
#include "platform/sys_com.h"
#include "platform/process.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <csignal>
#include <mutex>
#include <pwd.h>
#include <string>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

PlatInstanceResult PlatSys_AcquireSingleInstance(const char* name, char* why, uint32_t whySize) {
  auto fail = [&](const char* what) {
    if (why && whySize) std::snprintf(why, whySize, "%s: %s", what, std::strerror(errno));
    return kPlatInstanceError;
  };
  const char* dir = PlatSys_GetEnv("XDG_RUNTIME_DIR");
  if (!dir) dir = PlatSys_GetEnv("TMPDIR");
  if (!dir) dir = "/tmp";
  std::string path = std::string(dir) + "/" + (name ? name : "Quillfen");
  if (const char* inst = PlatSys_GetEnv("QUILLFEN_INSTANCE")) {
    path += ".";
    for (const char* p = inst; *p; ++p) {
      char c = *p;
      bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '-';
      path += ok ? c : '_';
    }
  }
  path += ".lock";
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return fail(path.c_str());
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) {
      ::close(fd);
      if (why && whySize) std::snprintf(why, whySize, "%s", path.c_str());
      return kPlatInstanceAlreadyRunning;
    }
    PlatInstanceResult r = fail(path.c_str());
    ::close(fd);
    return r;
  }
  // The descriptor stays open (and locked) for the life of the process.
  return kPlatInstanceAcquired;
}

uint32_t PlatSys_ProcessId() { return uint32_t(::getpid()); }

bool PlatSys_ProcessAlive(uint32_t pid) {
  if (pid == 0 || pid > 0x7FFFFFFFu) return false;
  // Signal 0 checks existence only; EPERM means it exists under another user.
  return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

bool PlatSys_ExePath(char* buf, uint32_t size) {
  if (!buf || size < 2) return false;
  ssize_t n = ::readlink("/proc/self/exe", buf, size - 1);
  if (n <= 0 || uint32_t(n) >= size - 1) {
    buf[0] = 0;
    return false;
  }
  buf[n] = 0;
  return true;
}

bool PlatSys_SetCurrentDir(const char* path) { return path && ::chdir(path) == 0; }

const char* PlatSys_GetEnv(const char* name) {
  const char* v = std::getenv(name);
  return (v && *v) ? v : nullptr;
}

namespace {
void WriteAll(int fd, const char* s) {
  if (!s) return;
  size_t len = std::strlen(s);
  while (len > 0) {
    ssize_t n = ::write(fd, s, len);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return;
    }
    s += n;
    len -= size_t(n);
  }
}

struct Box {
  std::string caption, text;
};
// The boxes shown (the last 64) and the presenter a window installs.
struct MessageBoxes {
  std::mutex lock;
  std::vector<Box> shown;
  std::atomic<PlatMessageBoxPresenter> presenter{nullptr};
};
MessageBoxes g_boxes;
}  // namespace

namespace {
std::atomic<bool> g_stdoutMuted{false};
}
void PlatSys_SetStdoutMuted(bool muted) { g_stdoutMuted.store(muted); }
bool PlatSys_StdoutMuted() { return g_stdoutMuted.load(); }
void PlatSys_WriteStdout(const char* utf8) {
  if (!g_stdoutMuted.load()) WriteAll(1, utf8);
}

bool PlatProcess_GetUsage(PlatProcessUsage* out) {
  if (!out) return false;
  *out = PlatProcessUsage{};
  struct rusage u {};
  if (::getrusage(RUSAGE_SELF, &u) != 0) return false;
  out->cpuSeconds = double(u.ru_utime.tv_sec) + double(u.ru_utime.tv_usec) * 1e-6 + double(u.ru_stime.tv_sec) +
                    double(u.ru_stime.tv_usec) * 1e-6;
  out->maxResidentBytes = uint64_t(u.ru_maxrss) * 1024u;  // Linux counts it in KiB
  return true;
}

namespace {
PlatExitHook g_exitHook = nullptr;
}
void PlatExitHook_Install(PlatExitHook hook) { g_exitHook = hook; }
void PlatSys_Exit(int32_t code) {
  if (g_exitHook) {
    g_exitHook(code);
    return;
  }
  ::_exit(code);
}
void PlatSys_WriteStderr(const char* utf8) { WriteAll(2, utf8); }

void PlatSys_SetMessageBoxPresenter(PlatMessageBoxPresenter presenter) { g_boxes.presenter.store(presenter); }

int32_t PlatSys_MessageBox(const char* caption, const char* text, uint32_t flags) {
  std::string line = std::string("[") + (caption ? caption : "") + "] " + (text ? text : "") + "\n";
  WriteAll(2, line.c_str());
  {
    std::lock_guard<std::mutex> l(g_boxes.lock);
    if (g_boxes.shown.size() >= 64) g_boxes.shown.erase(g_boxes.shown.begin());
    g_boxes.shown.push_back(Box{caption ? caption : "", text ? text : ""});
  }
  // Shown to the user while a presenter is installed (it blocks until the
  // box is answered); a box that could not be shown is answered OK.
  if (PlatMessageBoxPresenter presenter = g_boxes.presenter.load()) {
    const int32_t answer = presenter(caption ? caption : "", text ? text : "", flags);
    if (answer > 0) return answer;
  }
  return kPlatMsgBoxOk;
}

uint32_t PlatSys_MessageBoxCount() {
  std::lock_guard<std::mutex> l(g_boxes.lock);
  return uint32_t(g_boxes.shown.size());
}

bool PlatSys_MessageBoxAt(uint32_t i, const char** caption, const char** text) {
  std::lock_guard<std::mutex> l(g_boxes.lock);
  if (i >= g_boxes.shown.size()) return false;
  if (caption) *caption = g_boxes.shown[i].caption.c_str();
  if (text) *text = g_boxes.shown[i].text.c_str();
  return true;
}

void PlatSys_MessageBoxReset() {
  std::lock_guard<std::mutex> l(g_boxes.lock);
  g_boxes.shown.clear();
}

bool PlatSys_FillRandom(void* out, uint32_t size) {
  uint8_t* p = static_cast<uint8_t*>(out);
  uint32_t done = 0;
  while (done < size) {
    ssize_t n = getrandom(p + done, size - done, 0);
    if (n > 0) { done += uint32_t(n); continue; }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  if (done == size) return true;
  int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    while (done < size) {
      ssize_t n = read(fd, p + done, size - done);
      if (n > 0) { done += uint32_t(n); continue; }
      if (n < 0 && errno == EINTR) continue;
      break;
    }
    close(fd);
  }
  if (done == size) return true;
  memset(out, 0, size);
  return false;
}

// ---- login name ------------------------------------------------------------------

namespace {
std::mutex g_loginLock;
bool g_loginOverridden = false;
std::string g_loginOverride;

bool SysCopyName(const char* name, char* out, uint32_t size) {
  if (!name || !*name) return false;
  std::snprintf(out, size, "%s", name);
  return true;
}
}  // namespace

bool PlatSys_LoginName(char* out, uint32_t size) {
  if (!out || size == 0) return false;
  out[0] = 0;
  {
    std::lock_guard<std::mutex> l(g_loginLock);
    if (g_loginOverridden) return SysCopyName(g_loginOverride.c_str(), out, size);
  }
  char buf[1024];
  struct passwd pw {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &pw, buf, sizeof buf, &found) == 0 && found && SysCopyName(found->pw_name, out, size))
    return true;
  if (SysCopyName(PlatSys_GetEnv("USER"), out, size)) return true;
  return SysCopyName(PlatSys_GetEnv("LOGNAME"), out, size);
}

void PlatSys_SetLoginNameOverride(const char* name) {
  std::lock_guard<std::mutex> l(g_loginLock);
  g_loginOverridden = name != nullptr;
  g_loginOverride = name ? name : "";
}

namespace {

std::mutex g_sysInfoLock;
bool g_sysInfoFixed = false;
PlatSysInfo g_sysInfoOverride{};

// The value of `key=` in an os-release file, quotes removed; empty when the
// file or the key is missing.
std::string SysInfoReleaseValue(const char* path, const char* key) {
  FILE* f = std::fopen(path, "r");
  if (!f) return {};
  char line[512];
  std::string result;
  const size_t keyLen = std::strlen(key);
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, key, keyLen) != 0 || line[keyLen] != '=') continue;
    std::string v(line + keyLen + 1);
    while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
    result = v;
    break;
  }
  std::fclose(f);
  return result;
}

}  // namespace

bool PlatSys_GetSystemInfo(PlatSysInfo* out) {
  if (!out) return false;
  {
    std::lock_guard<std::mutex> l(g_sysInfoLock);
    if (g_sysInfoFixed) {
      *out = g_sysInfoOverride;
      out->computerName[sizeof out->computerName - 1] = 0;
      out->osName[sizeof out->osName - 1] = 0;
      return true;
    }
  }
  std::memset(out, 0, sizeof *out);
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) == 0) {
    const size_t n = std::min(std::strlen(host), sizeof out->computerName - 1);
    std::memcpy(out->computerName, host, n);
  }
  std::string os;
  for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
    os = SysInfoReleaseValue(path, "PRETTY_NAME");
    if (os.empty()) os = SysInfoReleaseValue(path, "NAME");
    if (!os.empty()) break;
  }
  std::memcpy(out->osName, os.c_str(), std::min(os.size(), sizeof out->osName - 1));
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages > 0 && pageSize > 0) out->physicalMemoryBytes = uint64_t(pages) * uint64_t(pageSize);
  const long threads = sysconf(_SC_NPROCESSORS_ONLN);
  out->hardwareThreads = threads > 0 ? uint32_t(threads) : 1u;
  return true;
}

void PlatSys_SetSystemInfoOverride(const PlatSysInfo* info) {
  std::lock_guard<std::mutex> l(g_sysInfoLock);
  g_sysInfoFixed = info != nullptr;
  if (info) g_sysInfoOverride = *info;
}

namespace {
std::atomic<int32_t> g_comOpen{0};
}  // namespace

int32_t PlatSys_ComInitialize() { return g_comOpen.fetch_add(1) == 0 ? 0 : 1; }
void PlatSys_ComUninitialize() {
  int32_t open = g_comOpen.load();
  while (open > 0 && !g_comOpen.compare_exchange_weak(open, open - 1)) {
  }
}
int32_t PlatSys_ComOpenCount() { return g_comOpen.load(); }
