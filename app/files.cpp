/*
 * Finds the game root from QUILLFEN_GAME_ROOT or the program's own path and makes it the current
 * folder, then serves files in two separate ways. Mapped reads work on a fixed array of slot
 * records: opening a slot fills its record and maps the first window, a read tries the inline copy
 * before it remaps or reads through the handle, and closing resets the record to free. DiskFile
 * keeps its own handle and path and shares no state with the slots. Data paths resolve inside the
 * game root, so the working folder has to be set before the first of them is opened.
 */
#include "app/files.h"

#include "app/user_files.h"

#include <cstring>

#include <new>

#include "foundation/containers/id_pool.h"
#include "foundation/memory/heap.h"
#include "foundation/text/log_hook.h"
#include "foundation/text/text_format.h"
#include "foundation/text/text_util.h"
#include "platform/fs.h"
#include "platform/sys.h"

// ---- Working folder ------------------------------------------------------------

bool Files_WorkingFolderFromProgramPath(const char* commandLine, char* out, uint32_t outSize) {
  if (!out || outSize == 0) return false;
  out[0] = 0;
  if (!commandLine) return false;
  const char* p = commandLine;
  while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
  char path[kPlatFsMaxHostPath];
  uint32_t n = 0;
  // A quoted path runs to the closing quote and may hold spaces; an unquoted one ends at the first
  // space or tab, so the arguments after it are dropped.
  if (*p == '"') {
    ++p;
    while (*p && *p != '"' && n + 1 < sizeof path) path[n++] = *p++;
  } else {
    while (*p && *p != ' ' && *p != '\t' && n + 1 < sizeof path) path[n++] = *p++;
  }
  path[n] = 0;
  auto lastSep = [](const char* s, uint32_t len) -> int32_t {
    for (int32_t i = int32_t(len) - 1; i >= 0; --i) {
      if (s[i] == '/' || s[i] == '\\') return i;
    }
    return -1;
  };
  const char* result;
  char folder[kPlatFsMaxHostPath];
  int32_t first = lastSep(path, n);
  // Covers both no separator (-1) and a lone one at index 0, where no program folder is left to
  // cut from.
  if (first <= 0) {
    result = "..";
  } else {
    memcpy(folder, path, uint32_t(first));
    folder[first] = 0;  // the program's folder
    // For "C:/Game/bin/app.exe" the first cut is at 11 and leaves "C:/Game/bin"; the second, at 7,
    // leaves "C:/Game". With "/bin/app" the second separator is at 0, so one character is kept and
    // the result is "/" instead of an empty string.
    int32_t second = lastSep(folder, uint32_t(first));
    if (second > 0) folder[second] = 0;  // its parent
    else if (second == 0) folder[1] = 0;  // the parent is the file-system root
    result = folder;
  }
  size_t len = strlen(result);
  if (len == 0 || len + 1 > outSize) return false;
  memcpy(out, result, len + 1);
  return true;
}

bool Files_SetWorkingFolder(char* why, uint32_t whySize) {
  char reason[kPlatFsMaxHostPath + 128];
  auto fail = [&](const char* text) {
    Log_Printf("%s\n", text);
    if (why && whySize) String_CopyN(why, text, whySize);
    return false;
  };
  if (why && whySize) why[0] = 0;
  char root[kPlatFsMaxHostPath];
  const char* env = PlatSys_GetEnv("QUILLFEN_GAME_ROOT");
  if (env) {
    size_t len = strlen(env);
    if (len + 1 > sizeof root) {
      String_Format(reason, "QUILLFEN_GAME_ROOT is longer than %u characters", sizeof reason, 1,
                    uint32_t(sizeof root - 1));
      return fail(reason);
    }
    memcpy(root, env, len + 1);
  } else {
    // Two extra bytes hold the quotes put around the path. Without them the parser would stop at
    // the first space in a folder name.
    char exe[kPlatFsMaxHostPath + 2];
    exe[0] = '"';
    if (!PlatSys_ExePath(exe + 1, kPlatFsMaxHostPath)) return fail("The program's path is unknown");
    strcat(exe, "\"");
    if (!Files_WorkingFolderFromProgramPath(exe, root, sizeof root)) {
      String_Format(reason, "No game folder can be derived from the program path %s", sizeof reason, 1, exe);
      return fail(reason);
    }
  }
  PlatFs_SetGameRoot(root);
  if (!PlatSys_SetCurrentDir(root)) {
    if (env) {
      String_Format(reason, "QUILLFEN_GAME_ROOT \"%s\" is not a folder that can be entered", sizeof reason, 1, root);
    } else {
      String_Format(reason, "The game folder \"%s\" (above the program's folder) cannot be entered", sizeof reason,
                    1, root);
    }
    return fail(reason);
  }
  return true;
}

// ---- Mapped files ------------------------------------------------------------------

namespace {

MappedFile g_slots[kMappedFileSlots];
// Its existence marks the table as made. The open, read and close functions below take the slot
// index from the caller and don't consult it.
IdBlock* g_slotIds = nullptr;

MappedFile* SlotAt(int32_t slot) { return (slot >= 0 && slot < kMappedFileSlots) ? &g_slots[slot] : nullptr; }

// A file slot is recognised by its handle, a memory slot by its flags, since its handle stays -1.
// A reset record has the closed flag and handle -1, so it fails both tests.
bool SlotInUse(const MappedFile* m) { return m->fd >= 0 || (m->flags & kMappedFileMemory && !(m->flags & kMappedFileClosed)); }

void ResetSlot(MappedFile* m) { *m = MappedFile(); }
}  // namespace

bool MappedFiles_CreateTable() {
  if (g_slotIds) return true;
  void* mem = Heap_Alloc(sizeof(IdBlock));
  if (!mem) return false;
  IdBlock* ids = new (mem) IdBlock();
  if (!IdBlock_Construct(ids, kMappedFileSlots)) {
    ids->~IdBlock();
    Heap_Free(mem);
    return false;
  }
  g_slotIds = ids;
  // Slots already in use are passed over, because overwriting a live handle would leave its file
  // impossible to close.
  for (MappedFile& m : g_slots)
    if (!SlotInUse(&m)) m.fd = -1;
  return true;
}

void MappedFiles_DestroyTable() {
  if (!g_slotIds) return;
  g_slotIds->~IdBlock();
  Heap_Free(g_slotIds);
  g_slotIds = nullptr;
}

bool MappedFiles_TableExists() { return g_slotIds != nullptr; }

namespace {

// Maps the 32 MB window that holds `position`.
bool MapWindowAt(MappedFile* m, uint32_t position) {
  // The old window goes first, so a slot holds at most one mapping. If the new mapping then fails,
  // the slot is left with no view and an empty range.
  if (m->view) {
    PlatFs_Unmap(m->view, m->viewEnd - m->viewStart);
    m->view = nullptr;
    m->viewStart = m->viewEnd = 0;
  }
  // Needs a position below the file size, or the length would be zero or wrap. Position 0x2500000
  // in a file of 0x2800000 bytes gives start 0x2000000 and length 0x800000, so the view ends
  // exactly at the file's end.
  uint32_t start = position & ~(kMappedFileWindow - 1);
  uint64_t length = uint64_t(m->size) - start;
  if (length > kMappedFileWindow) length = kMappedFileWindow;
  const void* v = PlatFs_MapRead(m->fd, start, length);
  if (!v) return false;
  m->view = static_cast<const uint8_t*>(v);
  m->viewStart = start;
  m->viewEnd = uint32_t(start + length);
  return true;
}

}  // namespace

bool MappedFile_Open(int32_t slot, const char* dataPath) {
  MappedFile* m = SlotAt(slot);
  if (!m || SlotInUse(m) || !dataPath) return false;
  char host[kPlatFsMaxHostPath];
  if (!PlatFs_ResolveDataPath(dataPath, host, sizeof host, true)) return false;
  int32_t fd = PlatFs_Open(host, kPlatFsRead);
  if (fd < 0) return false;
  int64_t size = PlatFs_Size(fd);
  // Positions and sizes are 32-bit: a file of 4 GB or more cannot be read
  // correctly, so it is refused instead of being read wrapped.
  if (size <= 0 || size > int64_t(0xFFFFFFFFll)) {
    if (size > 0) Log_Printf("File \"%s\" is 4 GB or larger\n", dataPath);
    PlatFs_Close(fd);
    return false;
  }
  // The handle and size must be in the record before the first window is mapped, since the mapping
  // reads both from it.
  ResetSlot(m);
  m->flags = 0;
  m->fd = fd;
  m->size = uint32_t(size);
  if (!MapWindowAt(m, 0)) {
    PlatFs_Close(fd);
    ResetSlot(m);
    return false;
  }
  return true;
}

bool MappedFile_OpenMemory(int32_t slot, void* heapBuffer, uint32_t size) {
  MappedFile* m = SlotAt(slot);
  // Ownership of the buffer passes with the call, so a refused open frees it here and the caller
  // must not free it again.
  if (!m || SlotInUse(m) || !heapBuffer) {
    Heap_Free(heapBuffer);
    return false;
  }
  ResetSlot(m);
  m->flags = kMappedFileMemory | kMappedFileReady;
  m->view = static_cast<const uint8_t*>(heapBuffer);
  m->size = size;
  m->viewEnd = size;
  return true;
}

bool MappedFile_Close(int32_t slot) {
  MappedFile* m = SlotAt(slot);
  if (!m || !SlotInUse(m)) return false;
  bool ok = true;
  if (m->flags & kMappedFileMemory) {
    Heap_Free(const_cast<uint8_t*>(m->view));
  } else {
    if (m->view) ok = PlatFs_Unmap(m->view, m->viewEnd - m->viewStart) && ok;
    // The close call stands left of the && so that it runs even when the unmap failed; swapped, a
    // failed unmap would leak the handle.
    ok = PlatFs_Close(m->fd) && ok;
  }
  ResetSlot(m);
  return ok;
}

bool MappedFile_Read(int32_t slot, void* dst, uint32_t len) {
  MappedFile* m = SlotAt(slot);
  if (!m) return false;
  // Most reads are small and fall inside the current view (a memory slot's
  // view is its whole buffer, always ready): copy at once.
  if (MappedFile_ReadInView(m, dst, len)) return true;
  if (!SlotInUse(m)) return false;
  if ((m->flags & kMappedFileMemory) && !(m->flags & kMappedFileReady)) return false;
  // After a failed remap the slot stays open without a view, and reads stop here until it is
  // closed and opened again.
  if (!m->view) return false;
  // A memory slot's view is its whole buffer, so what the fast path did not
  // copy lies past its end and fails here.
  if (uint64_t(m->position) + len > m->size) return false;
  uint8_t* out = static_cast<uint8_t*>(dst);
  // A large read of a file is copied by the system straight from its file
  // cache: copying it out of the view would first walk the view's small
  // pages one by one, at about a third of the speed of a memory copy. The
  // view stays where it is, for the small reads that follow. A short read
  // leaves the position just after the bytes copied.
  if (len >= kMappedFileDirectRead && !(m->flags & kMappedFileMemory)) {
    const int64_t got = PlatFs_ReadAt(m->fd, out, len, m->position);
    if (got > 0) m->position += uint32_t(got);
    return got == int64_t(len);
  }
  // The range was checked as a whole above; a failed remap part-way leaves
  // the position just after the bytes copied so far.
  while (len > 0) {
    // A read of 0x20 bytes at 0x1FFFFF0 copies 0x10 bytes up to the window's end, then maps the
    // window at 0x2000000 and copies the other 0x10.
    if (m->position < m->viewStart || m->position >= m->viewEnd || !m->view) {
      if (!MapWindowAt(m, m->position)) return false;
    }
    uint32_t avail = m->viewEnd - m->position;
    uint32_t n = len < avail ? len : avail;
    memcpy(out, m->view + (m->position - m->viewStart), n);
    m->position += n;
    out += n;
    len -= n;
  }
  return true;
}

bool MappedFile_SetPosition(int32_t slot, uint32_t position) {
  MappedFile* m = SlotAt(slot);
  // A position equal to the size is allowed. The view isn't moved here; the next read that needs
  // another window maps it.
  if (!m || !SlotInUse(m) || position > m->size) return false;
  m->position = position;
  return true;
}

uint32_t MappedFile_Position(int32_t slot) {
  MappedFile* m = SlotAt(slot);
  return m ? m->position : 0;
}

uint32_t MappedFile_Size(int32_t slot) {
  MappedFile* m = SlotAt(slot);
  return (m && SlotInUse(m)) ? m->size : 0;
}

bool MappedFile_IsOpen(int32_t slot) {
  MappedFile* m = SlotAt(slot);
  return m && SlotInUse(m);
}

const MappedFile* MappedFile_Get(int32_t slot) { return SlotAt(slot); }

MappedFile* MappedFile_Record(int32_t slot) { return SlotAt(slot); }

// ---- DiskFile ------------------------------------------------------------------------

DiskFile::DiskFile(const char* p, bool user) : path(String_Duplicate(p)), userPath(user) {}

DiskFile::~DiskFile() {
  if (isOpen) Close();
  Heap_Free(path);
  path = nullptr;
}

// The path copy can be null, which is refused here. A user path must resolve below the user
// folder, other paths inside the game root.
bool DiskFile::Open(int32_t m) {
  if (isOpen || !path || (m != kDiskFileRead && m != kDiskFileWrite)) return false;
  char host[kPlatFsMaxHostPath];
  bool resolved;
  if (userPath) {
    char folder[kPlatFsMaxHostPath];
    resolved = UserFolder_Get(folder, sizeof folder) && PlatFs_ResolveBelow(folder, path, host, sizeof host);
  } else {
    resolved = PlatFs_ResolveDataPath(path, host, sizeof host, m == kDiskFileRead);
  }
  if (!resolved) return false;
  fd = PlatFs_Open(host, m == kDiskFileRead ? kPlatFsRead : kPlatFsWriteCreate);
  mode = m;
  isOpen = fd >= 0;
  return isOpen;
}

uint32_t DiskFile::Read(uint32_t count, void* buffer) {
  if (!isOpen || mode != kDiskFileRead) return 0;
  int64_t n = PlatFs_Read(fd, buffer, count);
  // An error gives 0 just as the end of the file does, so callers can't tell them apart by the
  // count.
  return n < 0 ? 0 : uint32_t(n);
}

uint32_t DiskFile::Skip(uint32_t count) {
  if (!isOpen) return 0;
  // The result is the requested count, not a distance checked against the file's size.
  return PlatFs_Seek(fd, count, 1) < 0 ? 0 : count;
}

uint32_t DiskFile::Write(uint32_t count, const void* buffer) {
  if (!isOpen || mode != kDiskFileWrite) return 0;
  int64_t n = PlatFs_Write(fd, buffer, count);
  return n < 0 ? 0 : uint32_t(n);
}

uint32_t DiskFile::Tell() {
  if (!isOpen) return 0;
  int64_t p = PlatFs_Seek(fd, 0, 1);
  return p < 0 ? 0 : uint32_t(p);
}

uint32_t DiskFile::GetSize() {
  if (!isOpen) return 0;
  int64_t s = PlatFs_Size(fd);
  // Sizes beyond 32 bits are clamped, not wrapped: a 5 GB file reports 0xFFFFFFFF.
  return s < 0 ? 0 : (s > 0xFFFFFFFFll ? 0xFFFFFFFFu : uint32_t(s));
}

bool DiskFile::Close() {
  if (!isOpen) return false;
  bool ok = PlatFs_Close(fd);
  fd = -1;
  // The object counts as closed even if the platform's close failed, so the handle isn't closed
  // twice. The path is kept, and the object can be opened again.
  isOpen = false;
  return ok;
}

bool DiskFile::Seek(uint32_t position) { return isOpen && PlatFs_Seek(fd, position, 0) == int64_t(position); }
