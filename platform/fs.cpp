/*
 * Wraps POSIX file calls for the rest of the program and turns paths written in any ASCII case,
 * with either slash, into the names stored on disk. A data path is first checked as text, then
 * walked component by component below the game root; the exact spelling is tried on disk before a
 * cached, case-folded folder listing. Open hands out a plain descriptor that the read, write, seek
 * and map calls take and the caller closes. The root, the listings and the denied path each have
 * their own lock, while the hooks that watch or disturb file work are atomics.
 */
#include "platform/fs.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/sys.h"

namespace {

// -1 means disarmed; zero or more is the number of bytes the next PlatFs_Write may put out before
// it reports failure.
std::atomic<int64_t> g_failWriteAfter{-1};
std::atomic<PlatFsMessageFn> g_messageSink{nullptr};
std::atomic<PlatFsFlushDirFn> g_flushDirObserver{nullptr};

void FsMessage(const char* what, const char* path) {
  std::string line = std::string("File: ") + what + ": \"" + (path ? path : "") + "\"\n";
  // Loaded once, so a sink cleared by another thread between the test and the call cannot turn
  // into a null call.
  PlatFsMessageFn sink = g_messageSink.load();
  if (sink) {
    sink(line.c_str());
  } else {
    PlatSys_WriteStdout(line.c_str());
  }
}

// Folds A to Z only and ignores the locale. Bytes of UTF-8 letters pass unchanged, so names that
// differ in the case of an accented letter stay different.
char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

std::string Folded(const std::string& s) {
  std::string r(s);
  for (char& c : r) c = FoldAscii(c);
  return r;
}

PlatFsKind KindOfMode(mode_t m) {
  if (S_ISREG(m)) return kPlatFsFile;
  if (S_ISDIR(m)) return kPlatFsDir;
  if (S_ISLNK(m)) return kPlatFsLink;
  return kPlatFsOther;
}

// Cached listings: host folder -> folded name -> names as stored (several
// when names differ only in case).
struct Listing {
  // "Data" and "DATA" in one folder both sit under "data", in the order the directory returned
  // them.
  std::unordered_map<std::string, std::vector<std::string>> names;
};

std::mutex g_listingLock;
std::unordered_map<std::string, Listing> g_listings;
// At this size the whole cache is dropped rather than single entries; that costs only fresh
// directory reads.
constexpr size_t kMaxCachedFolders = 4096;

std::mutex g_rootLock;
std::string g_gameRoot;

// On false `out` is left as it was; on true its old names are replaced.
bool LoadListing(const std::string& folder, Listing* out) {
  DIR* d = opendir(folder.c_str());
  if (!d) return false;
  out->names.clear();
  while (dirent* e = readdir(d)) {
    if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
    out->names[Folded(e->d_name)].push_back(e->d_name);
  }
  closedir(d);
  return true;
}

// Finds `name` in the folder without case; the stored spelling goes to
// `found`. A miss reloads the listing once, since files may have been made
// since it was cached.
bool FindInFolder(const std::string& folder, const std::string& name, std::string* found) {
  std::string key = Folded(name);
  // Held across the directory reads as well, so `it` stays valid while a fresh listing is loaded.
  std::lock_guard<std::mutex> l(g_listingLock);
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto it = g_listings.find(folder);
    // The first pass takes the cached listing if there is one, the second always reads the folder
    // again.
    if (it == g_listings.end() || attempt == 1) {
      Listing fresh;
      if (!LoadListing(folder, &fresh)) {
        // A folder that can no longer be opened must not keep answering from its old listing.
        if (it != g_listings.end()) g_listings.erase(it);
        return false;
      }
      // Clearing invalidates `it`, which the insertion below sets anew.
      if (g_listings.size() >= kMaxCachedFolders) g_listings.clear();
      it = g_listings.insert_or_assign(folder, std::move(fresh)).first;
    }
    auto n = it->second.names.find(key);
    if (n != it->second.names.end() && !n->second.empty()) {
      // A cached name may have been removed since; check it before use.
      struct stat st;
      // Where several spellings share a key, the first one listed is used. If it is gone, the loop
      // goes on to its reload.
      if (lstat((folder + "/" + n->second.front()).c_str(), &st) == 0) {
        *found = n->second.front();
        return true;
      }
    }
  }
  return false;
}

// Looks at the entry itself, so a link whose target is missing still exists here.
bool Exists(const std::string& path, struct stat* st) { return lstat(path.c_str(), st) == 0; }

// Splits a checked relative path into its components ("." and empty ones
// dropped).
void SplitComponents(const char* path, std::vector<std::string>* parts) {
  std::string cur;
  // The loop also handles the terminating zero, which pushes the last component. "a//./b\C" gives
  // a, b and C.
  for (const char* p = path;; ++p) {
    char c = *p;
    if (c == '\\' || c == '/' || c == 0) {
      if (!cur.empty() && cur != ".") parts->push_back(cur);
      cur.clear();
      if (c == 0) break;
    } else {
      cur.push_back(c);
    }
  }
}

// outSize counts the terminating zero: a path of 5 characters needs 6. On false nothing is
// written.
bool CopyOut(const std::string& s, char* out, uint32_t outSize) {
  if (s.size() + 1 > outSize) return false;
  memcpy(out, s.c_str(), s.size() + 1);
  return true;
}

// Resolves components below base. Intermediate components must be folders;
// with mustExist the last must exist too. With keepMissing, components not
// found are kept as written (for paths about to be created).
bool ResolveComponents(const std::string& base, const char* relPath, bool mustExist, bool keepMissing,
                       std::string* result) {
  std::vector<std::string> parts;
  SplitComponents(relPath, &parts);
  // A path of nothing but dots and slashes, such as "./", names nothing below the base.
  if (parts.empty()) return false;
  std::string cur = base;
  bool missing = false;
  // With base "/g" and "Data/MAP.bin" over a disk holding data/map.bin, `cur` goes from "/g" to
  // "/g/data" to "/g/data/map.bin".
  for (size_t i = 0; i < parts.size(); ++i) {
    bool last = i + 1 == parts.size();
    std::string next = cur + "/" + parts[i];
    // Nothing can exist below a missing component, so the rest is appended without asking the
    // disk.
    if (!missing) {
      struct stat st;
      std::string stored;
      if (Exists(next, &st)) {
        // Exact spelling found.
      } else if (FindInFolder(cur, parts[i], &stored)) {
        next = cur + "/" + stored;
      } else if ((last && !mustExist) || keepMissing) {
        missing = true;
      } else {
        return false;
      }
      if (!missing && !last) {
        // stat follows links, so a link to a folder serves as an intermediate component.
        struct stat ds;
        if (stat(next.c_str(), &ds) != 0 || !S_ISDIR(ds.st_mode)) return false;
      }
    }
    cur = next;
  }
  *result = cur;
  return true;
}

}  // namespace

// ---- Files -------------------------------------------------------------------

namespace {
std::mutex g_deniedLock;
std::string g_deniedRead;
// Lets opens skip the lock while no path is denied.
std::atomic<bool> g_denyingReads{false};

bool ReadDenied(const char* hostPath) {
  if (!g_denyingReads.load(std::memory_order_acquire)) return false;
  std::lock_guard<std::mutex> lock(g_deniedLock);
  // Compares the text of the host path exactly; nothing is resolved or folded.
  return g_deniedRead == hostPath;
}
}  // namespace

void PlatFs_DenyReadsOf(const char* hostPath) {
  std::lock_guard<std::mutex> lock(g_deniedLock);
  g_deniedRead = hostPath ? hostPath : "";
  // Stored after the path, with release order to pair with the acquire load in ReadDenied. A null
  // path turns the denial off.
  g_denyingReads.store(hostPath != nullptr, std::memory_order_release);
}

int32_t PlatFs_Open(const char* hostPath, PlatFsMode mode) {
  if (!hostPath || !*hostPath) return -1;
  if (mode == kPlatFsRead && ReadDenied(hostPath)) {
    errno = EACCES;
    return -1;
  }
  // Non-blocking open, so a FIFO or a device cannot stall the caller; only a
  // regular file is kept, in blocking mode.
  const int flags = mode == kPlatFsRead ? O_RDONLY : (O_WRONLY | O_CREAT | O_TRUNC);
  int fd = open(hostPath, flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const bool folder = S_ISDIR(st.st_mode);
    close(fd);
    if (!folder) FsMessage("not a regular file", hostPath);  // folders are refused without a word, as ever
    return -1;
  }
  // Clears this one flag and keeps the others the descriptor has.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (mode == kPlatFsRead) posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return fd;
}

bool PlatFs_Close(int32_t fd) { return fd >= 0 && close(fd) == 0; }

namespace {

// Reads until len bytes or the end of the file: at the descriptor's
// position when `at` is null, else at *at (the position is left alone).
int64_t ReadFully(int32_t fd, void* dst, uint64_t len, const uint64_t* at) {
  uint8_t* out = static_cast<uint8_t*>(dst);
  uint64_t done = 0;
  while (done < len) {
    // A read may return less than asked, so it is repeated from where it stopped. For 100 bytes of
    // a 60-byte file it gets 60, then 0, and the result is 60.
    ssize_t n = at ? pread(fd, out + done, len - done, off_t(*at + done)) : read(fd, out + done, len - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    done += uint64_t(n);
  }
  return int64_t(done);
}

}  // namespace

int64_t PlatFs_Read(int32_t fd, void* dst, uint64_t len) { return ReadFully(fd, dst, len, nullptr); }

// Leaves the descriptor's position alone, so positioned reads do not disturb a sequential reader
// of the same descriptor.
int64_t PlatFs_ReadAt(int32_t fd, void* dst, uint64_t len, uint64_t offset) {
  return ReadFully(fd, dst, len, &offset);
}

int64_t PlatFs_Write(int32_t fd, const void* src, uint64_t len) {
  const uint8_t* in = static_cast<const uint8_t*>(src);
  // Taking the limit also disarms it in the same step, so exactly one write sees it, even with
  // several threads writing.
  int64_t limit = g_failWriteAfter.exchange(-1);
  bool inject = limit >= 0;
  // With a limit of 10, a write of 100 bytes puts out 10 and returns -1. With a limit of 200 all
  // 100 go out, and the result is still -1.
  uint64_t allowed = inject ? (uint64_t(limit) < len ? uint64_t(limit) : len) : len;
  uint64_t done = 0;
  while (done < allowed) {
    ssize_t n = write(fd, in + done, allowed - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    done += uint64_t(n);
  }
  if (inject) return -1;
  return int64_t(done);
}

int64_t PlatFs_Seek(int32_t fd, int64_t offset, int32_t whence) {
  // 0 counts from the start, 1 from the current position, any other value from the end.
  int w = whence == 0 ? SEEK_SET : whence == 1 ? SEEK_CUR : SEEK_END;
  off_t r = lseek(fd, off_t(offset), w);
  return r < 0 ? -1 : int64_t(r);
}

int64_t PlatFs_Size(int32_t fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return -1;
  return int64_t(st.st_size);
}

bool PlatFs_Flush(int32_t fd) { return fsync(fd) == 0; }

// The offset must be a multiple of the page size, or mmap fails and the result is null. The view
// outlives closing the descriptor and is released by PlatFs_Unmap with the same length.
const void* PlatFs_MapRead(int32_t fd, uint64_t offset, uint64_t length) {
  if (length == 0) return nullptr;
  void* p = mmap(nullptr, size_t(length), PROT_READ, MAP_PRIVATE, fd, off_t(offset));
  return p == MAP_FAILED ? nullptr : p;
}

bool PlatFs_Unmap(const void* view, uint64_t length) {
  return view && munmap(const_cast<void*>(view), size_t(length)) == 0;
}

// Replaces an existing file at `to`, unlike PlatFs_RenameNoReplace.
bool PlatFs_Rename(const char* from, const char* to) { return rename(from, to) == 0; }

bool PlatFs_RenameNoReplace(const char* from, const char* to) {
  // A hard link fails with EEXIST instead of replacing what is there.
  if (link(from, to) != 0) return false;
  // Until this call both names lead to the same file, so an interruption between the steps loses
  // no content.
  unlink(from);
  return true;
}

bool PlatFs_Remove(const char* hostPath) { return unlink(hostPath) == 0; }

bool PlatFs_MakeDir(const char* hostPath) {
  if (mkdir(hostPath, 0755) == 0) return true;
  struct stat st;
  // errno is tested first because stat may overwrite it. A folder already there counts as success;
  // missing parents are not made.
  return errno == EEXIST && stat(hostPath, &st) == 0 && S_ISDIR(st.st_mode);
}

PlatFsKind PlatFs_Kind(const char* hostPath) {
  struct stat st;
  if (lstat(hostPath, &st) != 0) return kPlatFsNone;
  return KindOfMode(st.st_mode);
}

PlatFsNodeType PlatFs_NodeType(const char* hostPath, bool followLink) {
  struct stat st;
  if ((followLink ? stat(hostPath, &st) : lstat(hostPath, &st)) != 0) return kPlatFsNodeNone;
  if (S_ISREG(st.st_mode)) return kPlatFsNodeFile;
  if (S_ISDIR(st.st_mode)) return kPlatFsNodeDir;
  if (S_ISLNK(st.st_mode)) return kPlatFsNodeLink;
  if (S_ISFIFO(st.st_mode)) return kPlatFsNodeFifo;
  if (S_ISSOCK(st.st_mode)) return kPlatFsNodeSocket;
  return kPlatFsNodeDevice;
}

bool PlatFs_MakeFifo(const char* hostPath) { return mkfifo(hostPath, 0600) == 0; }

bool PlatFs_ListDir(const char* hostPath, PlatFsListFn fn, void* ctx) {
  DIR* d = opendir(hostPath);
  if (!d) return false;
  std::string base = hostPath;
  while (dirent* e = readdir(d)) {
    if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
    PlatFsKind kind;
    switch (e->d_type) {
      case DT_REG: kind = kPlatFsFile; break;
      case DT_DIR: kind = kPlatFsDir; break;
      case DT_LNK: kind = kPlatFsLink; break;
      // Some file systems give no type in the directory entry, so it is looked up by path.
      case DT_UNKNOWN: kind = PlatFs_Kind((base + "/" + e->d_name).c_str()); break;
      default: kind = kPlatFsOther; break;
    }
    // The name lies in the directory stream's buffer, so the callback must copy it to keep it
    // beyond the call.
    fn(e->d_name, kind, ctx);
  }
  closedir(d);
  return true;
}

// Syncing a file does not by itself store its directory entry; after a create or rename the folder
// needs this too. The observer is told first, even if the folder then fails to open.
bool PlatFs_FlushDir(const char* hostPath) {
  if (PlatFsFlushDirFn observer = g_flushDirObserver.load()) observer(hostPath);
  int fd = open(hostPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = fsync(fd) == 0;
  close(fd);
  return ok;
}

// ---- Data paths ------------------------------------------------------------------

void PlatFs_SetGameRoot(const char* hostPath) {
  std::lock_guard<std::mutex> l(g_rootLock);
  g_gameRoot = hostPath ? hostPath : "";
  while (g_gameRoot.size() > 1 && g_gameRoot.back() == '/') g_gameRoot.pop_back();
}

bool PlatFs_GameRoot(char* out, uint32_t size) {
  std::string root;
  // The environment variable wins over the root that was set; if the chosen one is empty, the
  // current folder is used.
  if (const char* env = PlatSys_GetEnv("QUILLFEN_GAME_ROOT")) {
    root = env;
  } else {
    std::lock_guard<std::mutex> l(g_rootLock);
    root = g_gameRoot;
  }
  if (root.empty()) {
    char cwd[kPlatFsMaxHostPath];
    if (!getcwd(cwd, sizeof cwd)) return false;
    root = cwd;
  }
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return CopyOut(root, out, size);
}

bool PlatFs_IsSafeDataPath(const char* path, size_t len) {
  if (!path || len == 0 || len > kPlatFsMaxDataPath) return false;
  // A zero inside the length would make later C string calls see a shorter path than the one
  // checked here.
  if (memchr(path, 0, len)) return false;
  if (path[0] == '/' || path[0] == '\\') return false;
  if (len >= 2 && path[1] == ':') return false;  // drive letter
  size_t start = 0;
  // Runs one step past the end so the last component is tested too. "a/.." is refused, while
  // "a/..b" passes because only a component of exactly two dots counts.
  for (size_t i = 0; i <= len; ++i) {
    if (i == len || path[i] == '/' || path[i] == '\\') {
      if (i - start == 2 && path[start] == '.' && path[start + 1] == '.') return false;
      start = i + 1;
    }
  }
  return true;
}

bool PlatFs_ResolveDataPath(const char* dataPath, char* out, uint32_t outSize, bool mustExist) {
  if (outSize) out[0] = 0;
  if (!dataPath || !PlatFs_IsSafeDataPath(dataPath, strlen(dataPath))) {
    FsMessage("refused data path", dataPath);
    return false;
  }
  char root[kPlatFsMaxHostPath];
  if (!PlatFs_GameRoot(root, sizeof root)) return false;
  std::string result;
  // Without mustExist only the last component may be missing; its folders must be there.
  if (!ResolveComponents(root, dataPath, mustExist, false, &result)) return false;
  return CopyOut(result, out, outSize);
}

bool PlatFs_ResolveBelow(const char* baseHostPath, const char* relPath, char* out, uint32_t outSize) {
  if (outSize) out[0] = 0;
  if (!baseHostPath || !*baseHostPath) return false;
  if (!relPath || !PlatFs_IsSafeDataPath(relPath, strlen(relPath))) {
    FsMessage("refused path", relPath);
    return false;
  }
  std::string base = baseHostPath;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  std::string result;
  // Missing folders are kept as written: "Saves/New/a.txt" with only "saves" on disk gives
  // saves/New/a.txt below the base.
  if (!ResolveComponents(base, relPath, false, true, &result)) return false;
  return CopyOut(result, out, outSize);
}

void PlatFs_SetMessageSink(PlatFsMessageFn sink) { g_messageSink.store(sink); }

void PlatFs_FailNextWriteAfter(int64_t bytes) { g_failWriteAfter.store(bytes); }

void PlatFs_SetFlushDirObserver(PlatFsFlushDirFn observer) { g_flushDirObserver.store(observer); }

// ---- frame shots ----------------------------------------------------------------
bool PlatFs_AbsoluteFilePath(const char* path, char* out, uint32_t outSize) {
  if (!path || !*path || !out || outSize == 0) return false;
  const std::string p(path);
  const size_t slash = p.rfind('/');
  // "shot.png" gives ".", "/shot.png" gives "/" and "a/shot.png" gives "a".
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : p.substr(0, slash);
  const std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return false;
  // Only the folder is resolved, since realpath needs an existing path and the file may still have
  // to be made. The returned buffer is freed here once copied.
  char* real = realpath(folder.c_str(), nullptr);
  if (!real) return false;
  struct stat st{};
  const bool isDir = stat(real, &st) == 0 && S_ISDIR(st.st_mode);
  std::string full(real);
  std::free(real);
  if (!isDir) return false;
  // Only the root folder already ends in a slash.
  if (full.back() != '/') full += '/';
  full += name;
  struct stat target{};
  if (stat(full.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) return false;
  if (full.size() + 1 > outSize) return false;
  std::memcpy(out, full.c_str(), full.size() + 1);
  return true;
}
