// File system: POSIX files, read-only mappings, folders and renames, and the
// resolution of data paths inside the game root.
//
// Data paths are the game's own spelling: "\" or "/" separators and any
// letter case ("Levels\Town\Town.RSRC"). They are relative to the game root
// and must stay inside it: absolute paths, drive letters, ".." components,
// NUL bytes and paths over 259 characters are refused. Each component is
// matched without case (ASCII only) against cached folder listings; an exact
// match wins when two names differ only in case.
//
//   char host[kPlatFsMaxHostPath];
//   if (PlatFs_ResolveDataPath("Misc\\Shared.rsrc", host, sizeof host, true)) {
//     int32_t fd = PlatFs_Open(host, kPlatFsRead);
//     ...
//   }
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint32_t kPlatFsMaxDataPath = 259;   // characters, terminator excluded
constexpr uint32_t kPlatFsMaxHostPath = 4096;  // buffer size for host paths

enum PlatFsMode : int32_t {
  kPlatFsRead = 0,         // existing file, read only
  kPlatFsWriteCreate = 1,  // create or truncate, write only
};

enum PlatFsKind : int32_t {
  kPlatFsNone = 0,
  kPlatFsFile = 1,
  kPlatFsDir = 2,
  kPlatFsLink = 3,  // a symbolic link (never followed by listings)
  kPlatFsOther = 4,
};

// ---- Files (host paths) ----------------------------------------------------

// A descriptor, or -1. Only regular files are opened: the type is checked
// without blocking, so a FIFO or a device fails at once (with a message)
// instead of stalling the caller; a folder fails too.
int32_t PlatFs_Open(const char* hostPath, PlatFsMode mode);
bool PlatFs_Close(int32_t fd);
// Reads until len bytes or the end of the file; -1 on an error.
int64_t PlatFs_Read(int32_t fd, void* dst, uint64_t len);
// Reads until len bytes or the end of the file, starting at `offset`,
// without moving the descriptor's position; -1 on an error.
int64_t PlatFs_ReadAt(int32_t fd, void* dst, uint64_t len, uint64_t offset);
// Writes all len bytes; -1 on an error (some bytes may have been written).
int64_t PlatFs_Write(int32_t fd, const void* src, uint64_t len);
// whence: 0 from the start, 1 from the current position, 2 from the end.
// The new position, or -1.
int64_t PlatFs_Seek(int32_t fd, int64_t offset, int32_t whence);
// The file's size, or -1.
int64_t PlatFs_Size(int32_t fd);
// Data and metadata reach the disk (fsync).
bool PlatFs_Flush(int32_t fd);

// A read-only view of length bytes at offset (a multiple of the page size),
// or null.
const void* PlatFs_MapRead(int32_t fd, uint64_t offset, uint64_t length);
bool PlatFs_Unmap(const void* view, uint64_t length);

// Replaces `to` by `from` in one step.
bool PlatFs_Rename(const char* from, const char* to);
// Gives `from` the name `to` only when nothing is there: false (and `from`
// kept) when `to` exists or the link cannot be made.
bool PlatFs_RenameNoReplace(const char* from, const char* to);
bool PlatFs_Remove(const char* hostPath);
// True when the folder was made or already exists as a folder.
bool PlatFs_MakeDir(const char* hostPath);
// What is at the path, without following a final symbolic link.
PlatFsKind PlatFs_Kind(const char* hostPath);
// What a path is, finer than PlatFs_Kind: special files are told apart, and
// with followLink a final symbolic link answers what it points at (none for
// a link that leads nowhere). Callers use it to say what they refused.
enum PlatFsNodeType : int32_t {
  kPlatFsNodeNone = 0,
  kPlatFsNodeFile = 1,
  kPlatFsNodeDir = 2,
  kPlatFsNodeLink = 3,  // only without followLink
  kPlatFsNodeFifo = 4,
  kPlatFsNodeDevice = 5,  // character or block device
  kPlatFsNodeSocket = 6,
};
PlatFsNodeType PlatFs_NodeType(const char* hostPath, bool followLink);
// Calls fn for every entry except "." and ".." (kinds as PlatFs_Kind).
// False when the folder cannot be listed.
typedef void (*PlatFsListFn)(const char* name, PlatFsKind kind, void* ctx);
bool PlatFs_ListDir(const char* hostPath, PlatFsListFn fn, void* ctx);
// Makes a rename inside the folder durable (fsync of the folder).
bool PlatFs_FlushDir(const char* hostPath);

// ---- Data paths ------------------------------------------------------------

// The folder data paths start at. $QUILLFEN_GAME_ROOT when set, else the
// root given to PlatFs_SetGameRoot, else the current folder.
void PlatFs_SetGameRoot(const char* hostPath);
bool PlatFs_GameRoot(char* out, uint32_t size);

// The confinement rule alone, for text of a known length (a packet or data
// field): not empty, at most 259 characters, no NUL, not absolute, no drive
// letter, no ".." component.
bool PlatFs_IsSafeDataPath(const char* path, size_t len);
// Resolves a data path to a host path below the game root. With mustExist
// every component must be found; otherwise the last component may be new
// (its folders must exist). Refused paths print a message and answer false.
bool PlatFs_ResolveDataPath(const char* dataPath, char* out, uint32_t outSize, bool mustExist);
// Resolves `relPath` (same rules) below an arbitrary host folder (the user
// folder), case-insensitively; the last component and missing folders are
// kept as written when they do not exist.
bool PlatFs_ResolveBelow(const char* baseHostPath, const char* relPath, char* out, uint32_t outSize);

// Where refusal messages go (one line each, ending in a newline); null means
// standard output. LogHook_Install installs the same printer here.
typedef void (*PlatFsMessageFn)(const char* utf8);
void PlatFs_SetMessageSink(PlatFsMessageFn sink);

// ---- Test hooks ------------------------------------------------------------

// The next PlatFs_Write call writes at most `bytes` bytes and then fails
// (once). A negative value switches it off.
void PlatFs_FailNextWriteAfter(int64_t bytes);
// Opens of the path for reading fail as the kernel refuses an ordinary
// account a file of mode 000 (an account that reads such files anyway, as
// root does, still sees the refusal); null switches it off.
void PlatFs_DenyReadsOf(const char* hostPath);
// Makes a FIFO at the path (tests put one where a file is expected).
bool PlatFs_MakeFifo(const char* hostPath);
// Called with the folder of every PlatFs_FlushDir before it flushes; null
// switches it off.
typedef void (*PlatFsFlushDirFn)(const char* hostPath);
void PlatFs_SetFlushDirObserver(PlatFsFlushDirFn observer);

// Frame shots: `path` made absolute against the current folder, with its
// folder resolved (symbolic links followed). False when the folder does not
// exist, the name ends in a slash or names a folder, or `out` is too small.
bool PlatFs_AbsoluteFilePath(const char* path, char* out, uint32_t outSize);
