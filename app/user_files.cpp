/*
 * Finds the user's data and documents folders, reads, replaces, probes and sets aside files below
 * them, and walks content folders of the game. Relative names pass through UserFolder_MakePath or
 * DocumentsFile_MakePath, which resolve them below their folder or refuse them. Writes end in
 * UserFileWriteWhole, which fills a temporary file, flushes it and renames it over the target.
 * Moving a file aside is built from the probe, rename and remove functions here. The benchmark
 * setting sits behind a lock, and the content loader is one atomic pointer.
 */
#include "app/user_files.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/text/log_hook.h"
#include "foundation/text/text_util.h"
#include "platform/fs.h"
#include "platform/sys.h"

namespace {

// Guards g_benchMode and g_benchFolder together, so UserFolder_Get sees a mode and a folder from
// the same call of UserFolder_SetBenchmarkMode.
std::mutex g_benchLock;
bool g_benchMode = false;
std::string g_benchFolder;
std::atomic<ContentLoadFn> g_contentLoader{nullptr};

constexpr const char* kDefaultBenchmarkFolder = "Quillfen_Benchmark";

// Turns backslashes into slashes and drops slashes at the end, so callers can append "/name"
// without doubling the separator. A lone "/" stays, since it names the root; null gives an empty
// string.
std::string Slashed(const char* s) {
  std::string r = s ? s : "";
  for (char& c : r) {
    if (c == '\\') c = '/';
  }
  while (r.size() > 1 && r.back() == '/') r.pop_back();
  return r;
}

std::string HomeFolder(const char* sub) {
  const char* home = PlatSys_GetEnv("HOME");
  // An empty result means that no folder is known; UserFolder_Get and DocumentsFile_MakePath turn
  // it into a failure.
  if (!home) return {};
  return Slashed(home) + sub;
}

std::string DocumentsFolder() {
  // The override comes first, here and in LocalDataFolder, so one variable moves both folders
  // below the same root.
  if (const char* root = PlatSys_GetEnv("QUILLFEN_USER_ROOT")) return Slashed(root) + "/Documents";
  if (const char* docs = PlatSys_GetEnv("XDG_DOCUMENTS_DIR")) return Slashed(docs);
  return HomeFolder("/Documents");
}

std::string LocalDataFolder() {
  if (const char* root = PlatSys_GetEnv("QUILLFEN_USER_ROOT")) return Slashed(root) + "/LocalAppData";
  if (const char* data = PlatSys_GetEnv("XDG_DATA_HOME")) return Slashed(data);
  return HomeFolder("/.local/share");
}

}  // namespace

void UserFolder_SetBenchmarkMode(bool enabled, const char* folder) {
  std::lock_guard<std::mutex> l(g_benchLock);
  g_benchMode = enabled;
  // The name is copied, so the caller's string may go away. Null becomes empty, which selects the
  // default folder in the documents.
  g_benchFolder = folder ? folder : "";
}

// Picks the base folder for user files: the benchmark folder in benchmark mode, otherwise the
// local data folder, plus a subfolder when an instance name is set. On failure the output is an
// empty string, provided there is a buffer at all.
bool UserFolder_Get(char* out, uint32_t outSize) {
  if (!out || outSize == 0) return false;
  out[0] = 0;
  std::string folder;
  {
    std::lock_guard<std::mutex> l(g_benchLock);
    if (g_benchMode) {
      if (!g_benchFolder.empty()) {
        // Relative to the working folder (the game root), by the data rules.
        char host[kPlatFsMaxHostPath];
        // The name is checked before it is joined to the game root, so a refused one never becomes
        // part of a path.
        if (!PlatFs_GameRoot(host, sizeof host) ||
            !PlatFs_IsSafeDataPath(g_benchFolder.c_str(), g_benchFolder.size())) {
          Log_Printf("Benchmark folder \"%s\" refused\n", g_benchFolder.c_str());
          return false;
        }
        folder = Slashed(host) + "/" + Slashed(g_benchFolder.c_str());
      } else {
        std::string docs = DocumentsFolder();
        if (docs.empty()) return false;
        folder = docs + "/" + kDefaultBenchmarkFolder;
      }
    }
  }
  if (folder.empty()) folder = LocalDataFolder();
  if (folder.empty()) return false;
  // Gives each named instance its own files: a value of 2 appends "/instance_2". This applies to
  // the benchmark folder as well. A separator in the value is refused, so that it stays one folder
  // level.
  if (const char* inst = PlatSys_GetEnv("QUILLFEN_INSTANCE")) {
    if (!PlatFs_IsSafeDataPath(inst, strlen(inst)) || strchr(inst, '/') || strchr(inst, '\\')) return false;
    folder += std::string("/instance_") + inst;
  }
  // The extra byte is for the NUL. A folder that does not fit is refused, because a cut path would
  // name a different place.
  if (folder.size() > kPlatFsMaxDataPath || folder.size() + 1 > outSize) return false;
  memcpy(out, folder.c_str(), folder.size() + 1);
  return true;
}

// The output size is not passed, so the caller has to provide kUserPathSize bytes. Returns the
// buffer, or null with the buffer left empty.
const char* UserFolder_MakePath(const char* relPath, char* out) {
  if (!out) return nullptr;
  out[0] = 0;
  char folder[kUserPathSize];
  if (!UserFolder_Get(folder, sizeof folder)) return nullptr;
  char host[kPlatFsMaxHostPath];
  if (!PlatFs_ResolveBelow(folder, relPath, host, sizeof host)) return nullptr;
  size_t len = strlen(host);
  // The limit applies to the whole host path, user folder included, so the same relative name can
  // fit for one user and fail for another.
  if (len > kPlatFsMaxDataPath) {
    Log_Printf("User path \"%s\" is longer than %u characters\n", relPath, kPlatFsMaxDataPath);
    return nullptr;
  }
  memcpy(out, host, len + 1);
  return out;
}

// Makes the folders above the last part of a path and never the last part itself: for "a/b/c.ini"
// it makes "a" and "a/b". A path ending in a slash has its last folder made too. An empty path has
// nothing to make and succeeds.
bool Folder_CreatePath(const char* hostPath) {
  if (!hostPath) return false;
  size_t len = strlen(hostPath);
  if (len == 0) return true;
  if (len > kPlatFsMaxDataPath) return false;  // refused, not cut
  char copy[kUserPathSize];
  memcpy(copy, hostPath, len + 1);
  for (size_t i = 0; i < len; ++i) {
    if (copy[i] == '\\') copy[i] = '/';
  }
  size_t parentEnd = 0;  // end of the folder above the one being made
  // Starting at 1 skips a leading slash, which would otherwise be cut to an empty name.
  for (size_t i = 1; i < len; ++i) {
    if (copy[i] != '/') continue;
    // The string is cut at this slash so that it names just the folder so far; the slash is put
    // back below before the loop goes on.
    copy[i] = 0;
    bool ok = PlatFs_Kind(copy) == kPlatFsDir;
    if (!ok && PlatFs_MakeDir(copy)) {
      // A new folder is an entry of its parent: it reaches the disk with the
      // parent's flush, so a crash cannot lose the folder of a file that is
      // later renamed into place.
      std::string parent = parentEnd ? std::string(copy, parentEnd) : (copy[0] == '/' ? "/" : ".");
      // For "/x/y/f", making "/x" flushes "/" and making "/x/y" flushes "/x".
      PlatFs_FlushDir(parent.c_str());
      ok = true;
    }
    copy[i] = '/';
    // Stops at the first folder that can be neither found nor made. Folders made before it stay.
    if (!ok) return false;
    parentEnd = i;
  }
  return true;
}

namespace {

// The temporary file a write of `path` goes through, named after the
// writing process.
std::string UserFileTempName(const std::string& path, uint32_t pid) { return path + ".tmp" + std::to_string(pid); }

// Removes the temporaries that earlier writes of `path` left behind when
// their process died before the rename ("<name>.tmp<pid>" of a process that
// no longer runs). Temporaries of live processes are theirs to finish.
void UserFileRemoveStaleTemps(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return;
  const std::string folder = slash ? path.substr(0, slash) : "/";
  const std::string prefix = path.substr(slash + 1) + ".tmp";
  // The listing only collects process ids; files are removed after it has ended, so the folder
  // does not change while it is being read.
  struct Scan {
    const std::string* prefix;
    std::vector<uint32_t> pids;
  } scan{&prefix, {}};
  PlatFs_ListDir(
      folder.c_str(),
      [](const char* name, PlatFsKind kind, void* ctx) {
        Scan* sc = static_cast<Scan*>(ctx);
        if (kind != kPlatFsFile || strncmp(name, sc->prefix->c_str(), sc->prefix->size()) != 0) return;
        const char* digits = name + sc->prefix->size();
        uint64_t pid = 0;
        size_t n = 0;
        // Ten digits are enough for the largest 32-bit id, 4294967295, and cannot overflow the
        // 64-bit sum.
        for (; digits[n] >= '0' && digits[n] <= '9' && n < 10; ++n) pid = pid * 10 + uint64_t(digits[n] - '0');
        // The rest of the name must be digits and nothing else. "save.ini.tmp12x" stops at the x
        // and is left alone, as are an eleventh digit and a value above 32 bits.
        if (n == 0 || digits[n] != 0 || pid > 0xFFFFFFFFu) return;
        sc->pids.push_back(uint32_t(pid));
      },
      &scan);
  const uint32_t self = PlatSys_ProcessId();
  for (uint32_t pid : scan.pids) {
    if (pid == self || PlatSys_ProcessAlive(pid)) continue;
    std::string stale = UserFileTempName(path, pid);
    if (PlatFs_Remove(stale.c_str())) Log_Printf("Removed \"%s\", left by a write that did not finish\n", stale.c_str());
  }
}

}  // namespace

namespace {

// Declared early because the public write functions come before its definition.
bool UserFileWriteWhole(const char* path, uint32_t size, const void* data);

}  // namespace

bool UserFile_Write(uint32_t size, const void* data, const char* relPath) {
  char path[kUserPathSize];
  if (!UserFolder_MakePath(relPath, path)) return false;
  return UserFileWriteWhole(path, size, data);
}

// Works from the documents folder directly, so neither benchmark mode nor the instance name
// changes the result. A path that is too long is emptied again, so a caller cannot go on with it
// by mistake.
bool DocumentsFile_MakePath(const char* relPath, char* out, uint32_t outSize) {
  const std::string docs = DocumentsFolder();
  if (docs.empty() || !PlatFs_ResolveBelow(docs.c_str(), relPath, out, outSize)) return false;
  if (strlen(out) > kPlatFsMaxDataPath) {
    Log_Printf("Documents path \"%s\" is longer than %u characters\n", relPath, kPlatFsMaxDataPath);
    out[0] = 0;
    return false;
  }
  return true;
}

bool DocumentsFile_Write(uint32_t size, const void* data, const char* relPath) {
  char path[kPlatFsMaxHostPath];
  if (!DocumentsFile_MakePath(relPath, path, sizeof path)) return false;
  return UserFileWriteWhole(path, size, data);
}

// The path is used as a complete host path; no user folder is put in front.
bool HostFile_WriteWhole(const char* hostPath, uint32_t size, const void* data) {
  return UserFileWriteWhole(hostPath, size, data);
}

namespace {

bool UserFileWriteWhole(const char* path, uint32_t size, const void* data) {
  // A null pointer is allowed for size 0, which writes an empty file.
  if (size && !data) return false;
  if (!Folder_CreatePath(path)) {
    Log_Printf("Cannot create the folders of \"%s\"\n", path);
    return false;
  }
  // Runs after the folders exist, since it lists the folder of the target.
  UserFileRemoveStaleTemps(path);
  // A crash or a failed write leaves the old file: the new bytes go to a
  // temporary file beside it, reach the disk, and then replace it in one step.
  std::string temp = UserFileTempName(path, PlatSys_ProcessId());
  int32_t fd = PlatFs_Open(temp.c_str(), kPlatFsWriteCreate);
  if (fd < 0) {
    Log_Printf("Cannot write \"%s\"\n", path);
    return false;
  }
  // A short write, as on a full disk, counts as a failure just like an error.
  bool ok = PlatFs_Write(fd, data, size) == int64_t(size);
  // The flush has to come before the rename; otherwise the new name could reach the disk ahead of
  // its bytes, and a crash would leave a damaged file in place of the old one.
  ok = ok && PlatFs_Flush(fd);
  // Close stands on the left so that it runs even after a failed write; with the operands swapped
  // the descriptor would stay open. A failing close also stops the rename.
  ok = PlatFs_Close(fd) && ok;
  ok = ok && PlatFs_Rename(temp.c_str(), path);
  if (!ok) {
    PlatFs_Remove(temp.c_str());
    Log_Printf("Writing \"%s\" failed; the old file is kept\n", path);
    return false;
  }
  std::string folder(path);
  size_t slash = folder.rfind('/');
  // The rename is a change to the folder, so the folder is flushed too.
  if (slash != std::string::npos && slash > 0) PlatFs_FlushDir(folder.substr(0, slash).c_str());
  return true;
}

}  // namespace

// Reads at most size bytes from the start of the file. A shorter file is still a success, so a
// caller that needs the full amount has to compare bytesRead, which is 0 after a failure.
bool UserFile_Read(uint32_t size, void* buffer, const char* relPath, uint32_t* bytesRead) {
  if (bytesRead) *bytesRead = 0;
  char path[kUserPathSize];
  if (!UserFolder_MakePath(relPath, path)) return false;
  if (size && !buffer) return false;
  if (PlatFs_Kind(path) != kPlatFsFile) return false;
  int32_t fd = PlatFs_Open(path, kPlatFsRead);
  if (fd < 0) return false;
  // One read is capped at 2^31 - 1 bytes: a request for 3000000000 asks for 2147483647.
  uint32_t want = size > 0x7FFFFFFFu ? 0x7FFFFFFFu : size;
  int64_t n = PlatFs_Read(fd, buffer, want);
  PlatFs_Close(fd);
  if (n < 0) return false;
  if (bytesRead) *bytesRead = uint32_t(n);
  return true;
}

// Returns -1 for a failure and 0 for an empty file, so the two can be told apart.
int64_t UserFile_Size(const char* relPath) {
  char path[kUserPathSize];
  if (!UserFolder_MakePath(relPath, path)) return -1;
  if (PlatFs_Kind(path) != kPlatFsFile) return -1;
  int32_t fd = PlatFs_Open(path, kPlatFsRead);
  if (fd < 0) return -1;
  int64_t s = PlatFs_Size(fd);
  PlatFs_Close(fd);
  return s;
}

namespace {

const char* UserFileNodeName(PlatFsNodeType t) {
  switch (t) {
    case kPlatFsNodeNone: return "nothing";
    case kPlatFsNodeFile: return "a file";
    case kPlatFsNodeDir: return "a folder";
    case kPlatFsNodeLink: return "a link";
    case kPlatFsNodeFifo: return "a FIFO";
    case kPlatFsNodeDevice: return "a device";
    case kPlatFsNodeSocket: return "a socket";
  }
  return "something else";
}

}  // namespace

UserFileState UserFile_Probe(const char* relPath, UserFileInfo* info) {
  UserFileInfo local;
  // Callers that want only the state pass null; the details then go into a local that is thrown
  // away.
  UserFileInfo& out = info ? *info : local;
  out = UserFileInfo{};
  char path[kUserPathSize];
  if (!UserFolder_MakePath(relPath, path)) {
    std::snprintf(out.what, sizeof out.what, "a refused path");
    out.state = kUserFileRefused;
    return out.state;
  }
  // The first look does not follow links, so a link is seen as a link and not as the file behind
  // it.
  const PlatFsNodeType type = PlatFs_NodeType(path, false);
  if (type == kPlatFsNodeNone) {
    std::snprintf(out.what, sizeof out.what, "absent");
    // Nothing has set the state on this path: it is the one a fresh UserFileInfo starts with, and
    // the callers below compare it with kUserFileAbsent. The default must keep that meaning.
    return out.state;
  }
  if (type == kPlatFsNodeLink) {
    // Links are never read through: what they lead to only names them.
    const PlatFsNodeType target = PlatFs_NodeType(path, true);
    if (target == kPlatFsNodeNone) {
      std::snprintf(out.what, sizeof out.what, "a link that leads nowhere");
    } else {
      std::snprintf(out.what, sizeof out.what, "a link to %s", UserFileNodeName(target));
    }
    out.state = kUserFileNotRegular;
    return out.state;
  }
  // This has to come before the open, because opening a FIFO for reading can block until a writer
  // appears.
  if (type != kPlatFsNodeFile) {
    std::snprintf(out.what, sizeof out.what, "%s", UserFileNodeName(type));
    out.state = kUserFileNotRegular;
    return out.state;
  }
  // Opening the file is the test of whether it can be read; its contents are not looked at.
  const int32_t fd = PlatFs_Open(path, kPlatFsRead);
  if (fd < 0) {
    std::snprintf(out.what, sizeof out.what, "a file that cannot be read");
    out.state = kUserFileUnreadable;
    return out.state;
  }
  out.size = PlatFs_Size(fd);
  PlatFs_Close(fd);
  if (out.size < 0) {
    std::snprintf(out.what, sizeof out.what, "a file whose size cannot be read");
    out.state = kUserFileUnreadable;
    return out.state;
  }
  if (out.size == 0) {
    std::snprintf(out.what, sizeof out.what, "empty");
  } else {
    std::snprintf(out.what, sizeof out.what, "a file of %lld bytes", static_cast<long long>(out.size));
  }
  out.state = kUserFileReadable;
  return out.state;
}

bool UserFile_Rename(const char* fromRelPath, const char* toRelPath) {
  char from[kUserPathSize];
  char to[kUserPathSize];
  // Both names are resolved before anything changes, so a refused target leaves the source where
  // it was.
  if (!UserFolder_MakePath(fromRelPath, from) || !UserFolder_MakePath(toRelPath, to)) return false;
  if (!PlatFs_Rename(from, to)) return false;
  std::string folder(to);
  const size_t slash = folder.rfind('/');
  if (slash != std::string::npos && slash > 0) PlatFs_FlushDir(folder.substr(0, slash).c_str());
  return true;
}

// Chooses the name for a copy set aside and the older copy to drop for it. The first copy,
// "x.bad", is never replaced, and of the numbered ones only the newest is kept. With "x.bad" alone
// the next is "x.bad2" and nothing is dropped; with "x.bad" and "x.bad2", and numbers left, the
// next is "x.bad3" and "x.bad2" is dropped. Both buffers need kUserPathSize bytes.
bool UserFile_AsideNames(const char* relPath, char* next, char* drop) {
  next[0] = drop[0] = 0;
  const std::string first = std::string(relPath) + ".bad";
  // Keeps room for up to four digits and the NUL after the name.
  if (first.size() + 4 >= kUserPathSize) return false;
  const UserFileState state = UserFile_Probe(first.c_str(), nullptr);
  if (state == kUserFileRefused) return false;
  if (state == kUserFileAbsent) {
    std::snprintf(next, kUserPathSize, "%s", first.c_str());
    return true;
  }
  // The newest numbered copy; at the last number it is the one replaced.
  uint32_t newest = 1;
  // The loop must not stop at the first free number: dropped copies leave gaps, so "x.bad3" can
  // exist without "x.bad2".
  for (uint32_t n = 2; n <= kUserFileAsideCopies; ++n) {
    const std::string name = first + std::to_string(n);
    if (UserFile_Probe(name.c_str(), nullptr) != kUserFileAbsent) newest = n;
  }
  const uint32_t number = newest < kUserFileAsideCopies ? newest + 1 : newest;
  std::snprintf(next, kUserPathSize, "%s%u", first.c_str(), number);
  // Without the lower bound the first copy could be named for dropping. At the last number the
  // next name equals the newest, and the rename replaces that file, so there is nothing to drop.
  if (newest >= 2 && newest != number) std::snprintf(drop, kUserPathSize, "%s%u", first.c_str(), newest);
  return true;
}

void UserFile_DropOlderAside(const char* drop) {
  if (!drop || !drop[0]) return;
  if (UserFile_Probe(drop, nullptr) != kUserFileReadable) return;  // only a copy of ours is removed
  if (UserFile_Remove(drop))
    Log_Printf("User files: the copy %s is dropped for a newer one; the oldest and the newest are kept\n", drop);
}

// Frees a name by renaming what holds it. Nothing there counts as success, with keptAs empty. A
// link, a folder or an unreadable file is moved as well, since only an absent or a refused name
// ends early. A buffer passed as keptAs needs kUserPathSize bytes.
bool UserFile_MoveAside(const char* relPath, char* keptAs) {
  if (keptAs) keptAs[0] = 0;
  if (!relPath) return true;
  const UserFileState state = UserFile_Probe(relPath, nullptr);
  if (state == kUserFileAbsent) return true;
  if (state == kUserFileRefused) return false;
  char next[kUserPathSize], drop[kUserPathSize];
  if (!UserFile_AsideNames(relPath, next, drop) || !UserFile_Rename(relPath, next)) return false;
  if (keptAs) std::snprintf(keptAs, kUserPathSize, "%s", next);
  // The older copy goes only after the new one is in place, so a failed rename loses nothing.
  UserFile_DropOlderAside(drop);
  return true;
}

bool UserFile_Remove(const char* relPath) {
  char path[kUserPathSize];
  if (!UserFolder_MakePath(relPath, path)) return false;
  return PlatFs_Remove(path);
}

// ---- Folder walks --------------------------------------------------------------

namespace {

struct Entry {
  std::string name;
  PlatFsKind kind;
};

void CollectEntry(const char* name, PlatFsKind kind, void* ctx) {
  static_cast<std::vector<Entry>*>(ctx)->push_back(Entry{name, kind});
}

// Breadth-first folder list: pairs of (data path, host path).
uint32_t CollectFolders(const char* folder, std::vector<std::pair<std::string, std::string>>* list,
                        uint32_t maxFolders) {
  char host[kPlatFsMaxHostPath];
  if (!PlatFs_ResolveDataPath(folder, host, sizeof host, true) || PlatFs_Kind(host) != kPlatFsDir) return 0;
  std::string start = Slashed(folder);
  // The start folder goes in first whatever the limit, so it counts in the result and a limit of 0
  // still yields one entry.
  list->push_back({start, host});
  // The list is its own queue: the index moves forward while new folders are added at the end.
  // Elements are reached by index, because a push can move the storage and leave references
  // dangling.
  for (size_t i = 0; i < list->size() && list->size() < maxFolders; ++i) {
    std::vector<Entry> entries;
    PlatFs_ListDir((*list)[i].second.c_str(), CollectEntry, &entries);
    for (const Entry& e : entries) {
      // Folder links are not followed: a link back up would loop forever.
      if (e.kind != kPlatFsDir) continue;
      std::string data = (*list)[i].first + "/" + e.name;
      // A folder whose data path is too long is skipped, and everything below it with it.
      if (data.size() > kPlatFsMaxDataPath) continue;
      if (list->size() >= maxFolders) break;
      list->push_back({data, (*list)[i].second + "/" + e.name});
    }
  }
  return uint32_t(list->size());
}

}  // namespace

// The list is complete before the first callback, so a callback that adds or removes folders does
// not disturb the walk. The result counts the start folder.
uint32_t Folder_CollectSubfolders(const char* folder, FolderVisitFn fn, void* ctx, uint32_t maxFolders) {
  std::vector<std::pair<std::string, std::string>> list;
  uint32_t n = CollectFolders(folder, &list, maxFolders);
  if (fn) {
    for (const auto& f : list) fn(f.first.c_str(), ctx);
  }
  return n;
}

uint32_t ContentFolder_FindFiles(const char* suffix, ContentFileFn fn, void* ctx) {
  if (!suffix) return 0;
  std::string pattern = Slashed((std::string("DLCData\\*") + suffix).c_str());
  size_t slash = pattern.rfind('/');
  std::string folder = pattern.substr(0, slash);
  std::string namePattern = pattern.substr(slash + 1);
  std::vector<std::pair<std::string, std::string>> list;
  CollectFolders(folder.c_str(), &list, 4096);
  uint32_t found = 0;
  for (const auto& f : list) {
    std::vector<Entry> entries;
    PlatFs_ListDir(f.second.c_str(), CollectEntry, &entries);
    for (const Entry& e : entries) {
      if (e.kind != kPlatFsFile) continue;
      if (!String_MatchWildcard(e.name.c_str(), namePattern.c_str(), true)) continue;
      ++found;
      // The path string lives only for this call, so a callback that needs it later has to copy
      // it. Without a callback the matches are still counted.
      if (fn) fn((f.first + "/" + e.name).c_str(), ctx);
    }
  }
  return found;
}

void ContentFolder_SetLoader(ContentLoadFn loader) { g_contentLoader.store(loader); }

// Returns how many files were found, not how many loaded; a missing loader or a failed load shows
// only in the log, and the walk goes on.
uint32_t ContentFolder_LoadFiles(const char* suffix) {
  return ContentFolder_FindFiles(
      suffix,
      [](const char* dataPath, void*) {
        // The pointer is read once for each file into a local, so the null check and the call use
        // the same loader even if another thread changes it in between.
        ContentLoadFn load = g_contentLoader.load();
        if (!load) {
          Log_Printf("Content file \"%s\" found but no loader is installed\n", dataPath);
        } else if (!load(dataPath)) {
          Log_Printf("Content file \"%s\" failed to load\n", dataPath);
        }
      },
      nullptr);
}
