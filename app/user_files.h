// The per-user folder (settings, profiles, checkpoints, reports, images),
// whole-file reads and writes in it, and the walk of the "DLCData" content
// folder.
//
// The user folder is $QUILLFEN_USER_ROOT/LocalAppData when that variable is
// set, else $XDG_DATA_HOME (default ~/.local/share). In benchmark mode it is
// the benchmark folder given on the command line (relative to the game
// root), else the documents folder ($QUILLFEN_USER_ROOT/Documents, else
// $XDG_DOCUMENTS_DIR, default ~/Documents) joined with "Quillfen_Benchmark". With
// $QUILLFEN_INSTANCE set, "instance_<N>" is appended so several processes
// keep separate files.
//
//   char text[256];
//   uint32_t n = 0;
//   if (!UserFile_Read(sizeof text, text, "Quillfen/settings.ini", &n)) ...  // missing or unreadable
//   UserFile_Write(n, text, "Quillfen/settings.ini");  // old file kept on failure
#pragma once
#include <cstdint>

constexpr uint32_t kUserPathSize = 260;  // buffer size: 259 characters and NUL

// Benchmark mode switches the user folder (see above); folder may be null.
void UserFolder_SetBenchmarkMode(bool enabled, const char* folder);
// The user folder ("/" separators), or false when unknown or too long.
bool UserFolder_Get(char* out, uint32_t outSize);
// The full path of a relative user path (appended after "/", "\" turned into
// "/"), in a buffer of kUserPathSize. Relative paths follow the data-path
// rules (no "..", not absolute, no drive letter); a refused or over-long path
// answers false and an empty out. Returns out on success, null on failure.
const char* UserFolder_MakePath(const char* relPath, char* out);

// Writes the whole file: folders are created first, the bytes go to a
// temporary file in the same folder ("<name>.tmp<process id>"), which is
// flushed and renamed over the old file, so a failure at any point leaves
// the old file (or none). Temporaries of the same file left by a process
// that died during its write are removed first.
bool UserFile_Write(uint32_t size, const void* data, const char* relPath);
// The same whole-file write for a path below the documents folder (reports).
bool DocumentsFile_Write(uint32_t size, const void* data, const char* relPath);
// The same whole-file write for a host path whose folder exists (a file of
// the game's working folder, resolved with PlatFs_ResolveDataPath).
bool HostFile_WriteWhole(const char* hostPath, uint32_t size, const void* data);
// The host path of a path below the documents folder; false (and an empty
// out when it was resolved but is too long) for a refused path.
bool DocumentsFile_MakePath(const char* relPath, char* out, uint32_t outSize);
// Reads up to size bytes of the file into buffer. True when the file was
// read; *bytesRead (when given) then holds the count, fewer than size for
// a short file. False (*bytesRead 0) when it cannot be opened or read.
bool UserFile_Read(uint32_t size, void* buffer, const char* relPath, uint32_t* bytesRead);
// The size of a user file, or -1 when it is absent or cannot be read
// (UserFile_Probe tells the two apart).
int64_t UserFile_Size(const char* relPath);

// What is at a user path, as far as reading it goes. Only an absent file may
// be made afresh; whatever else is there and cannot be read is kept.
enum UserFileState : int32_t {
  kUserFileAbsent = 0,      // nothing there
  kUserFileReadable = 1,    // a regular file that opens for reading
  kUserFileUnreadable = 2,  // a regular file that does not open
  kUserFileNotRegular = 3,  // a folder, FIFO, device, socket or link: never read
  kUserFileRefused = 4,     // the path is refused (or the user folder unknown): never read nor written
};
struct UserFileInfo {
  UserFileState state = kUserFileAbsent;
  int64_t size = -1;  // bytes of a readable file
  char what[64] = {};  // for messages: "absent", "empty", "a FIFO", "a link to a device", ...
};
//   UserFileInfo info;
//   if (UserFile_Probe("Quillfen/settings.ini", &info) != kUserFileReadable)
//     Console_PrintfNarrow("Quillfen/settings.ini is %s", info.what);
UserFileState UserFile_Probe(const char* relPath, UserFileInfo* info);
// Renames a user file (or whatever node is there) in one step, replacing
// what is at `toRelPath`; false when it cannot.
bool UserFile_Rename(const char* fromRelPath, const char* toRelPath);
// Files set aside are never written over: the first is "<path>.bad", the
// later ones "<path>.bad2", "<path>.bad3", ... up to this number (where the
// newest is replaced). Once a newer one is in place, the copy numbered
// before it is dropped: the oldest and the newest are kept.
constexpr uint32_t kUserFileAsideCopies = 1000;
// The name of the next copy set aside from `relPath` (kUserPathSize bytes)
// and the numbered copy it makes older (to drop once the new one is in
// place; "" when none). False for a refused path.
bool UserFile_AsideNames(const char* relPath, char* next, char* drop);
// Removes `drop` (a regular file; "" is nothing) once the newest copy is
// in place, saying so.
void UserFile_DropOlderAside(const char* drop);
// Moves what is at a user path (a file that was not read, or a folder, FIFO
// or link in its place) to the next free set-aside name, so that the next
// write of the path keeps it; `keptAs` (kUserPathSize bytes, may be null)
// gets that name. True when moved or when nothing is there (`keptAs` "");
// false for a refused path or a failed move (nothing can be said to be kept).
bool UserFile_MoveAside(const char* relPath, char* keptAs);
// Removes a user file; false when it did not exist or cannot be removed.
bool UserFile_Remove(const char* relPath);

// Creates every folder of a host path up to its last "/" (the last component
// is a file name and is not created); each folder made is flushed in its
// parent so that it survives a crash. An empty path succeeds.
bool Folder_CreatePath(const char* hostPath);

// Calls fn for the folder (a data path) and every folder below it, breadth
// first, without following folder links; at most maxFolders are visited.
// Folder names passed to fn are data paths with "/" separators. Returns the
// number of folders visited (0 when the folder is missing).
typedef void (*FolderVisitFn)(const char* folder, void* ctx);
uint32_t Folder_CollectSubfolders(const char* folder, FolderVisitFn fn, void* ctx, uint32_t maxFolders = 4096);

// Calls fn with the data path of every file under "DLCData" whose name ends
// with suffix (".rsrc", ".mdat", ".strm"; compared without case).
typedef void (*ContentFileFn)(const char* dataPath, void* ctx);
uint32_t ContentFolder_FindFiles(const char* suffix, ContentFileFn fn, void* ctx);
// The resource layer installs the loader that ContentFolder_LoadFiles hands
// each found file to; without one the files are only reported.
typedef bool (*ContentLoadFn)(const char* dataPath);
void ContentFolder_SetLoader(ContentLoadFn loader);
// Loads every "DLCData" file with the suffix through the installed loader;
// the number of files found.
uint32_t ContentFolder_LoadFiles(const char* suffix);
