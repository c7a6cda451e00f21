#include "resources/patch_file.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "foundation/text/log_hook.h"
#include "foundation/text/text_util.h"
#include "resources/dispatch_internal.h"
#include "resources/file_stream.h"
#include "resources/res_file.h"

namespace {

constexpr char kPatchSuffix[] = ".ovxpatch";
constexpr uint32_t kPatchSuffixLength = sizeof kPatchSuffix - 1;
constexpr uint32_t kNameBuffer = kResFileNameSize + kPatchSuffixLength + 8;

const char* const kLanguageCodes[32] = {
    "en", "fr", "ge", "it", "sp", "ru", "am", "jp", "du", "po", "da", "fi", "no", "cz", "pl", "zh",
    "ct", "ko", "xx", "xx", "xx", "xx", "xx", "xx", "xx", "xx", "xx", "l4", "l3", "l2", "l1", "l0",
};

BeginFileHook g_beginHook = nullptr;
EndFileHook g_endHook = nullptr;
std::atomic<bool> g_abort{false};
std::atomic<int32_t> g_sharedSlot{-1};
std::atomic<int32_t> g_sharedPatchSlot{-1};
std::atomic<uint32_t> g_language{0};

// Per thread: the loader's thread and the main thread process files
// independently.
thread_local uint32_t t_directDepth = 0;
thread_local uint32_t t_nesting = 0;
thread_local uint32_t t_failures = 0;

bool EndsWithPatchSuffix(const char* name) {
  const size_t n = strlen(name);
  return n >= kPatchSuffixLength && String_EqualNoCase(name + n - kPatchSuffixLength, kPatchSuffix);
}

// The name of the file a patch file patches (the name itself otherwise).
void PatchedName(const char* name, char* out, uint32_t outSize) {
  snprintf(out, outSize, "%s", name);
  if (EndsWithPatchSuffix(out)) out[strlen(out) - kPatchSuffixLength] = 0;
}

// Copies the tag's four characters, printable ones only.
void TagText(uint32_t tag, char out[5]) {
  for (int i = 0; i < 4; ++i) {
    const char c = char(tag >> (8 * i));
    out[i] = (c >= 0x20 && c < 0x7F) ? c : '?';
  }
  out[4] = 0;
}

// All messages of the dispatcher go out through here. Files are processed
// on the loader's thread too: the log reaches the console from the main
// thread and standard output from any other.
void Report(const char* text) { Log_Printf("%s\n", text); }

}  // namespace

// ---- Reports ----------------------------------------------------------------

void Dispatch_Report(ChunkReader* stream, const char* what, const char* message) {
  char tag[5];
  if (!what) {
    TagText(ChunkDispatcher_CurrentTag(), tag);
    what = tag;
  }
  const int32_t slot = stream ? stream->GetFileIndex() : -1;
  const char* file = slot >= 0 ? ResFile_Name(slot) : "(memory)";
  char line[400];
  snprintf(line, sizeof line, "Resource %s, chunk \"%s\": %s", file, what, message);
  Report(line);
}

void Dispatch_Fail(ChunkReader* stream, const char* what, const char* message) {
  Dispatch_Report(stream, what, message);
  ++t_failures;
}

// ---- Hooks, flags, settings -------------------------------------------------

void ChunkDispatcher_SetFileHooks(BeginFileHook begin, EndFileHook end) {
  g_beginHook = begin;
  g_endHook = end;
}

void Resource_EnterDirectLoad() { ++t_directDepth; }

void Resource_LeaveDirectLoad() {
  if (t_directDepth) --t_directDepth;
}

void Resource_SetAbort(bool abort) { g_abort.store(abort); }

bool Resource_AbortRequested() { return g_abort.load(); }

void Resource_SetSharedSlots(int32_t sharedSlot, int32_t sharedPatchSlot) {
  g_sharedSlot.store(sharedSlot);
  g_sharedPatchSlot.store(sharedPatchSlot);
}

int32_t Resource_SharedSlot(bool patch) { return patch ? g_sharedPatchSlot.load() : g_sharedSlot.load(); }

int32_t Resource_OpenSharedFiles() {
  Resource_CloseSharedFiles();
  int32_t slots[2] = {-1, -1};
  const char* const names[2] = {"Misc\\Shared.ovx", "Misc\\SharedPatch.ovx"};
  int32_t opened = 0;
  for (int i = 0; i < 2; ++i) {
    slots[i] = ResFile_Open(names[i], false);
    if (slots[i] < 0) continue;
    if (!ResFile_Probe(slots[i])) {
      ResFile_Close(slots[i], nullptr);
      slots[i] = -1;
      continue;
    }
    ++opened;
  }
  Resource_SetSharedSlots(slots[0], slots[1]);
  return opened;
}

void Resource_CloseSharedFiles() {
  const int32_t shared = g_sharedSlot.exchange(-1);
  const int32_t patch = g_sharedPatchSlot.exchange(-1);
  if (shared >= 0) ResFile_Close(shared, nullptr);
  if (patch >= 0) ResFile_Close(patch, nullptr);
}

void Resource_SetLanguage(uint32_t index) { g_language.store(index & 31); }

uint32_t Resource_Language() { return g_language.load(); }

const char* Resource_LanguageCode(uint32_t index) { return kLanguageCodes[index & 31]; }

bool Resource_CompanionName(const char* fileName, char* out, uint32_t outSize) {
  if (!fileName || !out || outSize == 0) return false;
  char base[kNameBuffer];
  PatchedName(fileName, base, sizeof base);
  // The extension is the text after the last "." of the file's own name,
  // not of a folder above it.
  char* dot = strrchr(base, '.');
  const char* slash = strrchr(base, '\\');
  const char* fwd = strrchr(base, '/');
  if (fwd > slash) slash = fwd;
  if (!dot || (slash && dot < slash)) return false;
  dot[1] = 0;
  const int n = snprintf(out, outSize, "%s%s", base, Resource_LanguageCode(Resource_Language()));
  return n > 0 && uint32_t(n) < outSize;
}

// ---- Processing files ---------------------------------------------------------

bool Resource_LoadFile(const char* path) {
  if (!path) return false;
  if (t_nesting >= kResourceMaxFileNesting) {
    char line[400];
    snprintf(line, sizeof line, "Resource %s: loaded inside %u other files; nesting too deep, not loaded", path,
             t_nesting);
    Report(line);
    return false;
  }
  ++t_directDepth;
  const int32_t slot = ResFile_Open(path, false);
  if (slot < 0) {
    --t_directDepth;
    return false;
  }
  const bool result = Resource_ProcessSlot(slot);
  ResFile_Close(slot, nullptr);
  --t_directDepth;
  return result;
}

bool Resource_ProcessSlot(int32_t slot) {
  const char* slotName = ResFile_Name(slot);
  if (!slotName[0]) return false;
  char name[kNameBuffer];
  snprintf(name, sizeof name, "%s", slotName);
  if (t_nesting >= kResourceMaxFileNesting) {
    char line[400];
    snprintf(line, sizeof line, "Resource %s: processed inside %u other files; nesting too deep, not loaded", name,
             t_nesting);
    Report(line);
    return false;
  }

  int32_t readSlot = slot;
  int32_t baseSlot = -1;
  int32_t patchSlot = -1;
  if (!EndsWithPatchSuffix(name)) {
    char patchName[kNameBuffer];
    const int n = snprintf(patchName, sizeof patchName, "%s%s", name, kPatchSuffix);
    if (n > 0 && uint32_t(n) < kResFileNameSize) patchSlot = ResFile_Open(patchName, false);
    if (patchSlot >= 0) {
      if (!ResFile_Probe(slot)) {
        ResFile_Close(patchSlot, nullptr);
        return false;
      }
      readSlot = patchSlot;
      baseSlot = slot;
    }
  }

  if (t_directDepth == 0 && g_beginHook) g_beginHook(name);
  bool result = false;
  {
    FileStream stream(readSlot);
    if (ResFile_Probe(readSlot)) {
      if (t_nesting == 0) g_abort.store(false);
      ++t_nesting;
      // The file fails when its own chunks or nested ones marked a failure;
      // the mark is put back so a nested file does not fail the one that
      // loaded it.
      const uint32_t mark = t_failures;
      while (!g_abort.load(std::memory_order_relaxed) && Chunk_Dispatch(&stream, baseSlot)) {
      }
      result = t_failures == mark;
      t_failures = mark;
      --t_nesting;
      if (t_nesting == 0) g_abort.store(false);
    }
  }
  if (t_directDepth == 0 && g_endHook) g_endHook(result);
  if (patchSlot >= 0) ResFile_Close(patchSlot, nullptr);
  return result;
}

// ---- Built-in tags ----------------------------------------------------------

void PatchFile_ReplayRange(const ChunkHeader& h, int32_t baseSlot) {
  if (baseSlot < 0) return;  // not reading a patch file
  const uint32_t length = h.words[5];
  const uint64_t offset = uint64_t(h.words[6]) | (uint64_t(h.words[7]) << 32);
  FileStream base(baseSlot);
  if (offset > 0xFFFFFFFFull) {
    Dispatch_Report(&base, "PTCH", "range starts past the end of the patched file");
    return;
  }
  if (!ChunkDispatcher_EnterNested(&base, "PTCH")) return;
  const uint32_t position = ResFile_Tell(baseSlot);
  bool reached = true;
  if (offset < position) {
    reached = ResFile_Seek(baseSlot, uint32_t(offset));
  } else if (offset > position) {
    reached = ResFile_Skip(baseSlot, uint32_t(offset - position));
  }
  if (!reached) {
    Dispatch_Report(&base, "PTCH", "range starts outside the patched file");
    return;
  }
  // The replayed chunks are chunks of the file being processed: a load the
  // game cancels stops after the current one of them too.
  const uint64_t end = offset + length;
  while (ResFile_Tell(baseSlot) < end && !g_abort.load(std::memory_order_relaxed)) {
    if (!Chunk_Dispatch(&base, -1)) break;
  }
}

void SharedFile_ProcessReference(const ChunkHeader& h, ChunkReader* stream) {
  const int32_t slot = Resource_SharedSlot((h.Flags() & 1) != 0);
  if (slot < 0) return;
  if (!ChunkDispatcher_EnterNested(stream, "SOVX")) return;
  const uint32_t offset = h.words[4];
  // A reference inside the shared file itself moves the slot the outer
  // stream reads: put it back afterwards.
  const bool sameSlot = stream->GetFileIndex() == slot;
  const uint32_t resume = ResFile_Tell(slot);
  {
    FileStream shared(slot);
    if (ResFile_Seek(slot, offset)) {
      Chunk_Dispatch(&shared, -1);
    } else {
      Dispatch_Report(&shared, "SOVX", "offset lies outside the shared file");
    }
  }
  if (sameSlot && ResFile_Tell(slot) != resume && !ResFile_Seek(slot, resume)) stream->state = kChunkFailed;
}

void LanguageCompanion_Load(const ChunkHeader& h, ChunkReader* stream) {
  if ((h.Flags() & 1) == 0) return;
  const int32_t slot = stream->GetFileIndex();
  if (slot < 0) return;
  const char* name = ResFile_Name(slot);
  char companion[kNameBuffer];
  if (!Resource_CompanionName(name, companion, sizeof companion)) return;
  // Compared with the patched file's name: a patch of a companion names the
  // companion itself, which must not load again.
  char base[kNameBuffer];
  PatchedName(name, base, sizeof base);
  if (String_EqualNoCase(companion, base)) return;
  Resource_LoadFile(companion);
}
