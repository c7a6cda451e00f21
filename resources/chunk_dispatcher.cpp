#include "resources/chunk_dispatcher.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "resources/dispatch_internal.h"
#include "resources/patch_file.h"
#include "resources/res_file.h"

namespace {

constexpr uint32_t kAll = 0xFFFFFFFFu;  // version mask: the whole word
constexpr uint32_t kAny = 0xFFFFFFFFu;  // no upper version bound

// The tag table, in ascending order of the tag word (binary search).
const ChunkTagInfo kTags[] = {
    {ChunkTag("FOG "), 16, kChunkTag_Handler, kAll, 0, kAny},
    {ChunkTag("NAV1"), 24, kChunkTag_Handler, kAll, 0, kAny},
    {ChunkTag("FSX2"), 16, kChunkTag_Handler, kAll, 0, kAny},
    {ChunkTag("QCCA"), 16, kChunkTag_Handler, kAll, 1, 1},
    {ChunkTag("QCHA"), 16, kChunkTag_Handler, kAll, 1, 1},
    {ChunkTag("SDMA"), 16, kChunkTag_Handler, kAll, 0, 0},
    {ChunkTag("CONA"), 16, kChunkTag_Handler, 0xFFFFu, 0, 0},
    {ChunkTag("CRNA"), 20, kChunkTag_Handler, kAll, 0, kAny},
    {ChunkTag("META"), 16, kChunkTag_Handler, 0xFFFFu, 1, 1},
    {ChunkTag("LBAB"), 16, kChunkTag_Skipped, kAll, 0, kAny},
    {ChunkTag("HSBB"), 16, kChunkTag_Handler, kAll, 0, kAny},
    {ChunkTag("AXBB"), 16, kChunkTag_Handler, kAll, 0, 0},
    {ChunkTag("MRVB"), 16, kChunkTag_Skipped, kAll, 0, kAny},
    {ChunkTag("SKYB"), 28, kChunkTag_Handler, kAll, 0, kAny},
    {ChunkTag("CTAC"), 24, kChunkTag_Handler, kAll, 0, kAny},
    {ChunkTag("MSHC"), 16, kChunkTag_Skipped, kAll, 0, kAny},
    {ChunkTag("DYMC"), 16, kChunkTag_Handler, kAll, 0, kAny},
    {ChunkTag("RAGD"), 16, kChunkTag_Handler, kAll, 0, 19},
    {ChunkTag("REND"), 16, kChunkTag_Skipped, kAll, 0, 0},
    {ChunkTag("HSND"), 20, kChunkTag_Handler, kAll, 0, kAny},
    {ChunkTag("EMOD"), 20, kChunkTag_Handler, kAll, 0, kAny},
    {ChunkTag("FACE"), 16, kChunkTag_Handler, kAll, 1, 1},
    {ChunkTag("MARE"), 16, kChunkTag_Handler, kAll, 0, kAny},
    {ChunkTag("LITE"), 16, kChunkTag_Skipped, kAll, 0, kAny},
    {ChunkTag("BLUE"), 16, kChunkTag_Handler, kAll, 0, 0},
    {ChunkTag("RSCF"), 28, kChunkTag_Handler, kAll, 0, kAny},
    {ChunkTag("SMSG"), 20, kChunkTag_Handler, kAll, 9, kAny},
    {ChunkTag("WPSG"), 16, kChunkTag_Handler, kAll, 0, kAny},
    {ChunkTag("PTCH"), 32, kChunkTag_Builtin, kAll, 0, kAny},
    {ChunkTag("OCMH"), 16, kChunkTag_Handler, kAll, 0, kAny},
    {ChunkTag("SDPH"), 16, kChunkTag_Handler, kAll, 0, kAny},
    {ChunkTag("VISI"), 16, kChunkTag_Skipped, kAll, 0, kAny},
    {ChunkTag("ENTI"), 24, kChunkTag_Handler, kAll, 0, kAny},
    {ChunkTag("FNTK"), 16, kChunkTag_Handler, kAll, 0, kAny},
    {ChunkTag("DCAL"), 16, kChunkTag_Handler, kAll, 0, kAny},
    {ChunkTag("ATBL"), 24, kChunkTag_Skipped, kAll, 0, kAny},
    {ChunkTag("LSCL"), 16, kChunkTag_Skipped, kAll, 0, kAny},
    {ChunkTag("RSFL"), 20, kChunkTag_Handler, kAll, 0, kAny},
    {ChunkTag("TXFL"), 20, kChunkTag_Builtin, kAll, 0, kAny},
    {ChunkTag("HSKL"), 16, kChunkTag_Handler, kAll, 0, kAny},
    {ChunkTag("HANM"), 16, kChunkTag_Handler, kAll, 0, kAny},
    {ChunkTag("SDSM"), 16, kChunkTag_Handler, kAll, 0, kAny},
    {ChunkTag("IKTM"), 16, kChunkTag_Handler, kAll, 0, kAny},
    {ChunkTag("FAAN"), 16, kChunkTag_Handler, kAll, 1, 1},
    {ChunkTag("HCAN"), 16, kChunkTag_Handler, kAll, 0, kAny},
    {ChunkTag("UIAN"), 16, kChunkTag_Handler, kAll, 0, kAny},
    {ChunkTag("CPAN"), 16, kChunkTag_Handler, 0xFFFFu, 1, 1},
    {ChunkTag("TXAN"), 16, kChunkTag_Handler, kAll, 0, kAny},
    {ChunkTag("PHEN"), 16, kChunkTag_Handler, kAll, 8, 8},
    {ChunkTag("MLIN"), 16, kChunkTag_Skipped, kAll, 0, kAny},
    {ChunkTag("HSKN"), 24, kChunkTag_Handler, kAll, 0, kAny},
    {ChunkTag("DLLN"), 16, kChunkTag_Handler, kAll, 0, kAny},
    {ChunkTag("SBSN"), 24, kChunkTag_Handler, kAll, 0, kAny},
    {ChunkTag("GISN"), 20, kChunkTag_Handler, kAll, 0, kAny},
    {ChunkTag("FNFO"), 16, kChunkTag_Builtin, kAll, 0, kAny},
    {ChunkTag("PNFO"), 16, kChunkTag_Skipped, kAll, 0, kAny},
    {ChunkTag("APFO"), 16, kChunkTag_Handler, kAll, 0, 2},
    {ChunkTag("AMRO"), 16, kChunkTag_Handler, kAll, 0, kAny},
    {ChunkTag("AFSO"), 16, kChunkTag_Handler, kAll, 0, 0},
    {ChunkTag("RVBP"), 16, kChunkTag_Handler, kAll, 0, kAny},
    {ChunkTag("UIMP"), 16, kChunkTag_Handler, kAll, 0, 0},
    {ChunkTag("ADSP"), 16, kChunkTag_Handler, kAll, 0, kAny},
    {ChunkTag("UITP"), 16, kChunkTag_Builtin, kAll, 0, 0},
    {ChunkTag("WTHR"), 16, kChunkTag_Handler, kAll, 0, kAny},
    {ChunkTag("CTTR"), 20, kChunkTag_Handler, kAll, 0, kAny},
    {ChunkTag("SDGS"), 16, kChunkTag_Handler, kAll, 0, 0},
    {ChunkTag("LVIS"), 16, kChunkTag_Skipped, kAll, 0, kAny},
    {ChunkTag("STPS"), 64, kChunkTag_Handler, kAll, 0, kAny},
    {ChunkTag("ASTS"), 16, kChunkTag_Handler, kAll, 0, kAny},
    {ChunkTag("CUTS"), 36, kChunkTag_Handler, kAll, 0, kAny},
    {ChunkTag("SKYS"), 28, kChunkTag_Handler, kAll, 0, kAny},
    {ChunkTag("CTAT"), 20, kChunkTag_Handler, kAll, 0, kAny},
    {ChunkTag("AXAT"), 16, kChunkTag_Handler, kAll, 0, 3},
    {ChunkTag("SUBT"), 16, kChunkTag_Handler, kAll, 0, kAny},
    {ChunkTag("AXBT"), 16, kChunkTag_Handler, kAll, 0, kAny},
    {ChunkTag("DLET"), 16, kChunkTag_Handler, kAll, 0, kAny},
    {ChunkTag("FXET"), 20, kChunkTag_Handler, kAll, 0, kAny},
    {ChunkTag("DLLT"), 16, kChunkTag_Handler, kAll, 0, kAny},
    {ChunkTag("FONT"), 16, kChunkTag_Handler, kAll, 0, kAny},
    {ChunkTag("HMPT"), 20, kChunkTag_Handler, kAll, 0, kAny},
    {ChunkTag("FXPT"), 20, kChunkTag_Handler, kAll, 0, kAny},
    {ChunkTag("ATRT"), 16, kChunkTag_Handler, kAll, 0, kAny},
    {ChunkTag("INST"), 16, kChunkTag_Handler, kAll, 0, 2},
    {ChunkTag("FXST"), 20, kChunkTag_Handler, kAll, 0, kAny},
    {ChunkTag("TXST"), 16, kChunkTag_Handler, kAll, 0, kAny},
    {ChunkTag("ENTT"), 32, kChunkTag_Skipped, kAll, 0, kAny},
    {ChunkTag("FXTT"), 20, kChunkTag_Handler, kAll, 0, kAny},
    {ChunkTag("TEXT"), 20, kChunkTag_Handler, kAll, 0, kAny},
    {ChunkTag("WKXT"), 20, kChunkTag_Handler, kAll, 0, kAny},
    {ChunkTag("HTXT"), 20, kChunkTag_Handler, kAll, 0, kAny},
    {ChunkTag("LTXT"), 20, kChunkTag_Skipped, kAll, 0, kAny},
    {ChunkTag("PTXT"), 24, kChunkTag_Skipped, kAll, 0, kAny},
    {ChunkTag("UIAU"), 16, kChunkTag_Handler, kAll, 0, 0},
    {ChunkTag("ENGU"), 16, kChunkTag_Skipped, kAll, 0, kAny},
    {ChunkTag("DYMU"), 16, kChunkTag_Handler, kAll, 0, kAny},
    {ChunkTag("DLRU"), 16, kChunkTag_Handler, kAll, 0, kAny},
    {ChunkTag("RVBV"), 16, kChunkTag_Handler, kAll, 0, 0},
    {ChunkTag("SDEV"), 16, kChunkTag_Handler, kAll, 0, kAny},
    {ChunkTag("DLEV"), 16, kChunkTag_Handler, kAll, 0, kAny},
    {ChunkTag("CTEV"), 24, kChunkTag_Handler, kAll, 0, kAny},
    {ChunkTag("VTEX"), 16, kChunkTag_Handler, kAll, 0, 0},
    {ChunkTag("SDMX"), 16, kChunkTag_Handler, kAll, 0, kAny},
    {ChunkTag("SOVX"), 148, kChunkTag_Builtin, kAll, 0, 0},
};
constexpr uint32_t kTagCount = sizeof kTags / sizeof kTags[0];

ChunkHandler* g_handlers[kTagCount];
std::atomic<uint32_t> g_skipped[kTagCount];
std::atomic<uint64_t> g_totalSkipped{0};

LevelChunkHook g_levelHook = nullptr;
TextureFlagTarget* g_textureFlags = nullptr;
InterfaceTextLoader* g_textLoader = nullptr;
std::atomic<bool> g_restricted{false};

thread_local uint32_t t_currentTag = 0;
thread_local uint32_t t_dispatchDepth = 0;

int32_t TagIndex(uint32_t tag) {
  uint32_t lo = 0, hi = kTagCount;
  while (lo < hi) {
    const uint32_t mid = (lo + hi) / 2;
    if (kTags[mid].tag < tag) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return (lo < kTagCount && kTags[lo].tag == tag) ? int32_t(lo) : -1;
}

bool TableIsSorted() {
  for (uint32_t i = 1; i < kTagCount; ++i)
    if (kTags[i - 1].tag >= kTags[i].tag) return false;
  return true;
}
[[maybe_unused]] const bool kTableSorted = TableIsSorted();

void CountSkip(int32_t index) {
  g_skipped[index].fetch_add(1, std::memory_order_relaxed);
  g_totalSkipped.fetch_add(1, std::memory_order_relaxed);
}

// Decoded texture flags: "TXFL" (extra word 0 = count, then count u32).
void HandleTextureFlags(const ChunkHeader& h, ChunkReader* s, int32_t index) {
  TextureFlagTarget* target = g_textureFlags;
  if (!target) {
    CountSkip(index);
    return;
  }
  const uint32_t count = h.Extra(0);
  if (count > ChunkReader_BytesLeft(s) / 4) {
    Dispatch_Report(s, "TXFL", "count larger than the chunk; chunk refused");
    return;
  }
  const uint32_t listed = target->FileTextureCount();
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t word = 0;
    if (!ChunkReader_ReadChecked(s, &word, 4)) return;
    if (word == 0) continue;
    if (h.Version() <= 1) word &= 0xFB9D8DAFu;
    // Entries past the file's texture list belong to no texture.
    if (i >= listed) continue;
    const int32_t slot = target->FileTextureSlot(i);
    if (slot < 0 || slot > 2047) continue;
    target->OrTextureFlags(slot, word);
  }
}

// "UITP": a text name and a text-table id; the interface text file of that
// name in the current language is loaded unless the table is there.
void HandleInterfaceText(ChunkReader* s, int32_t index) {
  InterfaceTextLoader* loader = g_textLoader;
  if (!loader) {
    CountSkip(index);
    return;
  }
  char name[200];
  ChunkReader_ReadString(s, name, sizeof name);
  uint32_t tableId = 0;
  if (!ChunkReader_ReadChecked(s, &tableId, 4)) return;
  if (loader->IsTextTableLoaded(tableId)) return;
  char safeName[200];
  char safeLanguage[64];
  const char* language = loader->LanguageName();
  if (!Resource_ConfineDataPath(name, safeName, sizeof safeName) || !language ||
      !Resource_ConfineDataPath(language, safeLanguage, sizeof safeLanguage)) {
    Dispatch_Report(s, "UITP", "text name is not a plain data path; refused");
    return;
  }
  char path[300];
  snprintf(path, sizeof path, "Text\\%s_%s.ovx", safeName, safeLanguage);
  loader->Load(path, tableId);
}

// "SMSG": the message-script table is sized from extra word 0; each script
// takes at least one word of the body.
bool MessageScriptsAcceptable(const ChunkHeader& h, ChunkReader* s) {
  if (g_restricted.load(std::memory_order_relaxed)) return false;
  if (h.Extra(0) > ChunkReader_BytesLeft(s) / 4) {
    Dispatch_Report(s, "SMSG", "script count larger than the chunk; chunk refused");
    return false;
  }
  return true;
}

void RunTag(const ChunkTagInfo& info, int32_t index, const ChunkHeader& h, ChunkReader* s, int32_t baseSlot) {
  const uint32_t version = h.Version() & info.versionMask;
  if (version < info.minVersion || version > info.maxVersion) return;
  switch (info.kind) {
    case kChunkTag_Skipped:
      return;
    case kChunkTag_Handler: {
      ChunkHandler* handler = g_handlers[index];
      if (!handler) {
        CountSkip(index);
        return;
      }
      if (info.tag == ChunkTag("SMSG") && !MessageScriptsAcceptable(h, s)) return;
      handler->HandleChunk(h, s);
      return;
    }
    case kChunkTag_Builtin:
      break;
  }
  switch (info.tag) {
    case ChunkTag("PTCH"):
      PatchFile_ReplayRange(h, baseSlot);
      return;
    case ChunkTag("SOVX"):
      SharedFile_ProcessReference(h, s);
      return;
    case ChunkTag("FNFO"):
      LanguageCompanion_Load(h, s);
      return;
    case ChunkTag("TXFL"):
      HandleTextureFlags(h, s, index);
      return;
    case ChunkTag("UITP"):
      HandleInterfaceText(s, index);
      return;
    default:
      return;
  }
}

}  // namespace

const ChunkTagInfo* ChunkDispatcher_FindTag(uint32_t tag) {
  const int32_t i = TagIndex(tag);
  return i < 0 ? nullptr : &kTags[i];
}

uint32_t ChunkDispatcher_HeaderSize(uint32_t tag) {
  const ChunkTagInfo* info = ChunkDispatcher_FindTag(tag);
  return info ? info->headerSize : kChunkDefaultHeaderSize;
}

const ChunkTagInfo* ChunkDispatcher_TagAt(uint32_t index) { return index < kTagCount ? &kTags[index] : nullptr; }

uint32_t ChunkDispatcher_TagCount() { return kTagCount; }

bool ChunkDispatcher_Install(uint32_t tag, ChunkHandler* handler) {
  const int32_t i = TagIndex(tag);
  if (i < 0 || kTags[i].kind != kChunkTag_Handler) return false;
  g_handlers[i] = handler;
  return true;
}

ChunkHandler* ChunkDispatcher_Handler(uint32_t tag) {
  const int32_t i = TagIndex(tag);
  return i < 0 ? nullptr : g_handlers[i];
}

void ChunkDispatcher_Reset() {
  for (uint32_t i = 0; i < kTagCount; ++i) {
    g_handlers[i] = nullptr;
    g_skipped[i].store(0, std::memory_order_relaxed);
  }
  g_totalSkipped.store(0);
  g_levelHook = nullptr;
  g_textureFlags = nullptr;
  g_textLoader = nullptr;
  g_restricted.store(false);
  ChunkDispatcher_SetFileHooks(nullptr, nullptr);
}

void ChunkDispatcher_SetLevelChunkHook(LevelChunkHook hook) { g_levelHook = hook; }

uint32_t ChunkDispatcher_SkippedCount(uint32_t tag) {
  const int32_t i = TagIndex(tag);
  return i < 0 ? 0 : g_skipped[i].load(std::memory_order_relaxed);
}

uint64_t ChunkDispatcher_TotalSkipped() { return g_totalSkipped.load(std::memory_order_relaxed); }

void ChunkDispatcher_SetTextureFlagTarget(TextureFlagTarget* target) { g_textureFlags = target; }

void ChunkDispatcher_SetInterfaceTextLoader(InterfaceTextLoader* loader) { g_textLoader = loader; }

void Resource_SetRestrictedLoad(bool restricted) { g_restricted.store(restricted); }

bool Resource_RestrictedLoad() { return g_restricted.load(); }

uint32_t ChunkDispatcher_CurrentTag() { return t_currentTag; }

bool ChunkDispatcher_EnterNested(ChunkReader* stream, const char* what) {
  if (t_dispatchDepth >= kChunkDispatchMaxDepth) {
    Dispatch_Report(stream, what, "references nested too deeply; not followed");
    return false;
  }
  return true;
}

bool Chunk_Dispatch(ChunkReader* stream, int32_t baseSlot) {
  if (stream->state == kChunkFailed) return false;
  const uint32_t outerTag = t_currentTag;
  ++t_dispatchDepth;
  struct Leave {
    uint32_t tag;
    ~Leave() {
      --t_dispatchDepth;
      t_currentTag = tag;
    }
  } leave{outerTag};

  stream->chunkBytes = 0;
  uint32_t tag = 0;
  if (stream->Read(4, &tag) != 4) {
    stream->state = kChunkFailed;
    Dispatch_Fail(stream, nullptr, "file ends without its end marker");
    return false;
  }
  stream->lastTag = tag;
  if (tag == 0) {
    stream->state = kChunkEnd;
    return false;
  }
  stream->state = kChunkTagRead;
  t_currentTag = tag;

  ChunkHeader header;
  header.words[0] = tag;
  const int32_t index = TagIndex(tag);
  if (index >= 0) {
    const ChunkTagInfo& info = kTags[index];
    header.headerSize = info.headerSize;
    if (!ChunkReader_ReadHeader(stream, header.words, info.headerSize)) {
      Dispatch_Fail(stream, nullptr, "chunk header is broken");
      return false;
    }
    RunTag(info, index, header, stream, baseSlot);
  } else {
    header.headerSize = kChunkDefaultHeaderSize;
    if (g_levelHook) g_levelHook(&header, stream);
    if (stream->state != kChunkInside) {
      if (stream->state == kChunkFailed ||
          !ChunkReader_ReadHeader(stream, header.words, kChunkDefaultHeaderSize)) {
        Dispatch_Fail(stream, nullptr, "chunk header is broken");
        return false;
      }
    }
  }

  if (stream->state == kChunkInside && stream->Tell() > stream->chunkEnd) {
    Dispatch_Fail(stream, nullptr, "the chunk's reader read past its end");
    stream->state = kChunkFailed;
    return true;
  }
  if (stream->state == kChunkFailed) {
    Dispatch_Fail(stream, nullptr, "the chunk's reader broke the stream");
    return true;
  }
  if (!ChunkReader_SkipToEnd(stream)) Dispatch_Fail(stream, nullptr, "chunk runs past the end of the file");
  return true;
}

bool Resource_ConfineDataPath(const char* path, char* out, uint32_t outSize) {
  if (!out || outSize == 0) return false;
  out[0] = 0;
  if (!path || !path[0] || path[0] == '\\' || path[0] == '/') return false;
  uint32_t n = 0;
  const char* p = path;
  while (*p) {
    // One component up to the next separator.
    const char* start = p;
    while (*p && *p != '\\' && *p != '/') {
      const unsigned char c = static_cast<unsigned char>(*p);
      if (c < 0x20 || c == 0x7F || c == ':') {
        out[0] = 0;
        return false;
      }
      ++p;
    }
    const uint32_t len = uint32_t(p - start);
    while (*p == '\\' || *p == '/') ++p;
    if (len == 0 || (len == 1 && start[0] == '.')) continue;
    if (len == 2 && start[0] == '.' && start[1] == '.') {
      out[0] = 0;
      return false;
    }
    const uint32_t need = (n ? 1 : 0) + len;
    if (uint64_t(n) + need + 1 > outSize) {
      out[0] = 0;
      return false;
    }
    if (n) out[n++] = '\\';
    memcpy(out + n, start, len);
    n += len;
  }
  out[n] = 0;
  return n > 0;
}
