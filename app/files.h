// The program's files: the working folder, the 12 mapped read-only file slots
// under the resource-file slots, and DiskFile, the plain file object used for
// written images. User folders and whole-file user reads and writes are in
// app/user_files.h.
//
// Mapped files are read through a sliding read-only view of at most 32 MB
// that always starts at a multiple of 32 MB, so the address space an open
// file uses stays bounded; reads inside the view are plain copies.
//
//   if (MappedFile_Open(slot, "Levels\\Town.rsrc")) {
//     uint8_t magic[8];
//     MappedFile_Read(slot, magic, 8);
//     MappedFile_Close(slot);
//   }
//
// The slot index is owned by the caller (the resource-file layer keeps the
// free list). One slot is used by one thread at a time; different slots are
// independent.
#pragma once
#include <cstdint>
#include <cstring>

// ---- Working folder ----------------------------------------------------------

// The folder two levels above the program path's last component (the program
// lives one folder below the game's root): "C:/Game/bin/app.exe" gives
// "C:/Game". The path may be quoted and followed by arguments, as a process
// command line. No separator (or only one at the very start) gives "..";
// only one separator gives the program's folder. False when the result is
// empty or does not fit.
bool Files_WorkingFolderFromProgramPath(const char* commandLine, char* out, uint32_t outSize);
// Sets the game root and the current folder: $QUILLFEN_GAME_ROOT when set,
// else the parent of the running program's folder. False (with a message,
// also copied into `why` when given) when neither can be found or entered;
// the message names the variable when it was $QUILLFEN_GAME_ROOT.
bool Files_SetWorkingFolder(char* why = nullptr, uint32_t whySize = 0);

// ---- Mapped files ------------------------------------------------------------

constexpr int32_t kMappedFileSlots = 12;
constexpr uint32_t kMappedFileWindow = 0x2000000;  // 32 MB
// Reads of a file slot from this many bytes up are read from the file
// instead of copied out of the view.
constexpr uint32_t kMappedFileDirectRead = 64u * 1024;

enum MappedFileFlags : uint32_t {
  kMappedFileMemory = 1u << 0,  // the slot holds a memory buffer, not a file
  kMappedFileReady = 1u << 1,   // that buffer is ready to read
  kMappedFileClosed = 1u << 3,
};

struct MappedFile {
  uint32_t flags = kMappedFileClosed;
  int32_t fd = -1;              // -1 when the slot is free
  const uint8_t* view = nullptr;  // mapped window, or the memory buffer
  uint32_t position = 0;        // read position in the file
  uint32_t size = 0;            // file size in bytes
  uint32_t viewStart = 0;       // file offset of the view's first byte
  uint32_t viewEnd = 0;         // file offset just past the view
};

// Opens a data path (resolved inside the game root) into the slot. Fails for
// a slot out of range or in use, a missing or empty file, and a file of 4 GB
// or more (positions are 32-bit).
bool MappedFile_Open(int32_t slot, const char* dataPath);
// Opens a buffer from Heap_Alloc as the slot's contents; the slot owns it and
// frees it on close (also when the open fails).
bool MappedFile_OpenMemory(int32_t slot, void* heapBuffer, uint32_t size);
// True when every close succeeded; false for a free slot.
bool MappedFile_Close(int32_t slot);
// Copies len bytes at the slot's position and advances it. Fails, copying
// nothing, when the slot is free or position + len passes the size.
bool MappedFile_Read(int32_t slot, void* dst, uint32_t len);
// Moves the read position; false (unchanged) when it passes the size.
bool MappedFile_SetPosition(int32_t slot, uint32_t position);
uint32_t MappedFile_Position(int32_t slot);
uint32_t MappedFile_Size(int32_t slot);
bool MappedFile_IsOpen(int32_t slot);
// The slot table's id pool of 12 ids: made by the first start-up phase when
// it does not exist yet (all 12 slots' file handles then marked invalid),
// destroyed at shutdown. Both are safe to repeat.
bool MappedFiles_CreateTable();
void MappedFiles_DestroyTable();
bool MappedFiles_TableExists();

// The slot record (read-only view for diagnostics and tests); null when out
// of range.
const MappedFile* MappedFile_Get(int32_t slot);
// The slot record itself, for MappedFile_ReadInView; null when out of range.
MappedFile* MappedFile_Record(int32_t slot);

// The read fast path: when [position, position + len) lies inside the
// current view (a memory slot's view is its whole buffer), copies it,
// advances the position and answers true. Otherwise (and for a large read
// of a file) nothing happens and the caller takes MappedFile_Read, which
// remaps or reads the file. A free slot has no view.
inline bool MappedFile_ReadInView(MappedFile* m, void* dst, uint32_t len) {
  uint32_t pos = m->position;
  if (!m->view || pos < m->viewStart || uint64_t(pos) + len > m->viewEnd) return false;
  if (len >= kMappedFileDirectRead && !(m->flags & kMappedFileMemory)) return false;
  const uint8_t* src = m->view + (pos - m->viewStart);
  uint8_t* out = static_cast<uint8_t*>(dst);
  // The chunk readers' fields are 1 to 16 bytes: two overlapping fixed-size
  // moves copy them without a call.
  if (len >= 8 && len <= 16) {
    std::memcpy(out, src, 8);
    std::memcpy(out + len - 8, src + len - 8, 8);
  } else if (len >= 4 && len < 8) {
    std::memcpy(out, src, 4);
    std::memcpy(out + len - 4, src + len - 4, 4);
  } else if (len < 4) {
    for (uint32_t i = 0; i < len; ++i) out[i] = src[i];
  } else {
    std::memcpy(out, src, len);
  }
  m->position = pos + len;
  return true;
}

// ---- DiskFile ------------------------------------------------------------------

enum DiskFileMode : int32_t { kDiskFileRead = 0, kDiskFileWrite = 1 };

class DiskFileBase {
 public:
  virtual bool Open(int32_t mode) = 0;
  virtual uint32_t Read(uint32_t count, void* buffer) = 0;
  virtual uint32_t Skip(uint32_t count) = 0;
  virtual uint32_t Write(uint32_t count, const void* buffer) = 0;
  virtual uint32_t Tell() { return 0; }
  virtual uint32_t GetSize() { return 0; }
  virtual bool Close() = 0;
  virtual bool Seek(uint32_t position) = 0;
  virtual ~DiskFileBase() = default;
};

// A plain file at a data path (inside the game root) or, with userPath, a
// path relative to the user folder. Reading needs mode 0, writing mode 1.
class DiskFile : public DiskFileBase {
 public:
  explicit DiskFile(const char* path, bool userPath = false);
  ~DiskFile() override;
  // Fails when already open or the path is refused. Mode 1 creates or
  // truncates (creating missing folders is the caller's business).
  bool Open(int32_t mode) override;
  uint32_t Read(uint32_t count, void* buffer) override;
  // Relative to the current position; count, or 0 on failure.
  uint32_t Skip(uint32_t count) override;
  uint32_t Write(uint32_t count, const void* buffer) override;
  uint32_t Tell() override;
  uint32_t GetSize() override;
  bool Close() override;
  bool Seek(uint32_t position) override;

  bool isOpen = false;
  int32_t mode = kDiskFileRead;
  char* path = nullptr;  // owned copy
  bool userPath = false;
  uint32_t reserved = 0;
  int32_t fd = -1;
};
