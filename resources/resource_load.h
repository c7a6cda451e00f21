// Processing resource files: a file is opened in a resource-file slot,
// probed, and its chunks handed to the chunk dispatcher one after the other,
// read from its patch file instead when one exists (patch_file.h). Shared
// files (shared_files.h) and language companions (language_companion.h) are
// reached from chunks of the file being processed.
//
//   Resource_SetLanguage(0);
//   Resource_OpenSharedFiles();               // once at start-up
//   bool ok = Resource_LoadFile("Envs\\Town.pc");
//   Resource_CloseSharedFiles();              // at shutdown
//
// Nesting is bounded: a file processed inside more than
// kResourceMaxFileNesting others (companions, resource links) is refused
// with a console message, so loops in the data end and every slot they took
// is given back.
#pragma once
#include <atomic>
#include <cstdint>

// Files processed inside other files before a nested load is refused. Each
// level may hold two slots (the file and its patch file) of the twelve.
constexpr uint32_t kResourceMaxFileNesting = 4;

// Processes one resource file synchronously: open (no digest), process with
// its patch file, close. False for a null path, a file that cannot be opened
// or is not a resource file, a load nested too deeply, and a file in which a
// chunk handler read past its chunk or the stream broke.
bool Resource_LoadFile(const char* path);
// Processes the file open in `slot` with its patch file; the caller closes
// the slot. Same results as Resource_LoadFile.
bool Resource_ProcessSlot(int32_t slot);

// The asynchronous loader marks its own loads as direct loads as well: the
// begin-file and end-file hooks run only while the direct-load depth is 0.
void Resource_EnterDirectLoad();
void Resource_LeaveDirectLoad();

// What belongs to one load rather than to every thread that loads: its
// abort request, the base name of the file it reads (lower case, no folder
// or extension) and whether its entity chunks are restricted. Each thread
// loads under a record of its own; the asynchronous loader binds its own
// record on the thread it runs on, so a cancel reaches that load only and
// another thread's load (the legal screen's) neither clears nor sees it.
constexpr uint32_t kResourceBaseNameSize = 256;
struct ResourceLoadState {
  std::atomic<bool> abort{false};  // set from any thread
  bool restricted = false;         // the loading thread's own
  bool haveBaseName = false;
  char baseName[kResourceBaseNameSize] = {};
};
// The record of the calling thread's load: the one bound, else the
// thread's own.
ResourceLoadState* Resource_CurrentLoad();
// Binds a record to the calling thread (null: back to the thread's own).
void Resource_BindLoad(ResourceLoadState* load);
// Sets the record's base name from a file path; null clears it.
void ResourceLoad_SetBaseName(ResourceLoadState* load, const char* path);

// The abort flag of the calling thread's load: the outermost file and every
// nested one stop after the current chunk. Cleared when the outermost file
// starts and when it ends.
void Resource_SetAbort(bool abort);
bool Resource_AbortRequested();
