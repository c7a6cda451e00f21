/*
 * Reads a resource stream one chunk at a time and routes each by its tag word. Chunk_Dispatch
 * reads the tag, finds its row in a sorted table, reads a header of the row's size and lets RunTag
 * apply the version gate before an installed handler or a built-in step sees the body; whatever is
 * left unread is then skipped. Tags outside the table go to the level hook. Refusals are counted
 * per tag, in total and per file, while thread-local state holds the current tag, stream, nesting
 * depth and the reports already made. Handlers and hooks have to be installed before the chunks
 * they serve are dispatched.
 */
#include "resources/chunk_dispatcher.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "foundation/text/log_hook.h"
#include "foundation/text/text_format.h"
#include "resources/dispatch_internal.h"
#include "resources/resource_load.h"
#include "resources/res_file.h"

namespace {

constexpr uint32_t kAll = 0xFFFFFFFFu;   // version mask: the whole word
constexpr uint32_t kLow16 = 0xFFFFu;     // version mask: the low half only
constexpr uint32_t kAny = 0xFFFFFFFFu;   // no upper version bound

// Rows of the table by kind: the header size is 16 and every version passes
// unless the row says otherwise.
constexpr ChunkTagInfo Handler(const char (&tag)[5], uint8_t headerSize = 16, uint32_t minVersion = 0,
                               uint32_t maxVersion = kAny, uint32_t versionMask = kAll) {
  return {ChunkTag(tag), headerSize, kChunkTag_Handler, versionMask, minVersion, maxVersion};
}
constexpr ChunkTagInfo Skipped(const char (&tag)[5], uint8_t headerSize = 16, uint32_t minVersion = 0,
                               uint32_t maxVersion = kAny) {
  return {ChunkTag(tag), headerSize, kChunkTag_Skipped, kAll, minVersion, maxVersion};
}
constexpr ChunkTagInfo Builtin(const char (&tag)[5], uint8_t headerSize = 16, uint32_t minVersion = 0,
                               uint32_t maxVersion = kAny) {
  return {ChunkTag(tag), headerSize, kChunkTag_Builtin, kAll, minVersion, maxVersion};
}

// The tag table, in ascending order of the tag word (binary search).
constexpr ChunkTagInfo kTags[] = {
    Handler("FOG "),
    Handler("NAV1", 24),
    Handler("FSX2"),
    Handler("QCCA", 16, 1, 1),
    Handler("QCHA", 16, 1, 1),
    Handler("SDMA", 16, 0, 0),
    Handler("CONA", 16, 0, 0, kLow16),
    Handler("CRNA", 20),
    Handler("META", 16, 1, 1, kLow16),
    Skipped("LBAB"),
    Handler("HSBB"),
    Handler("AXBB", 16, 0, 0),
    Skipped("MRVB"),
    Handler("SKYB", 28),
    Handler("CTAC", 24),
    Skipped("MSHC"),
    Handler("DYMC"),
    Handler("RAGD", 16, 0, 19),
    Skipped("REND", 16, 0, 0),
    Handler("HSND", 20),
    Handler("EMOD", 20),
    Handler("FACE", 16, 1, 1),
    Handler("MARE"),
    Skipped("LITE"),
    Handler("BLUE", 16, 0, 0),
    Handler("RSCF", 28),
    Handler("SMSG", 20, 9, kAny),
    Handler("WPSG"),
    Builtin("PTCH", 32),
    Handler("OCMH"),
    Handler("SDPH"),
    Skipped("VISI"),
    Handler("ENTI", 24),
    Handler("FNTK"),
    Handler("DCAL"),
    Skipped("ATBL", 24),
    Skipped("LSCL"),
    Handler("RSFL", 20),
    Builtin("TXFL", 20),
    Handler("HSKL"),
    Handler("HANM"),
    Handler("SDSM"),
    Handler("IKTM"),
    Handler("FAAN", 16, 1, 1),
    Handler("HCAN"),
    Handler("UIAN"),
    Handler("CPAN", 16, 1, 1, kLow16),
    Handler("TXAN"),
    Handler("PHEN", 16, 8, 8),
    Skipped("MLIN"),
    Handler("HSKN", 24),
    Handler("DLLN"),
    Handler("SBSN", 24),
    Handler("GISN", 20),
    Builtin("FNFO"),
    Skipped("PNFO"),
    Handler("APFO", 16, 0, 2),
    Handler("AMRO"),
    Handler("AFSO", 16, 0, 0),
    Handler("RVBP"),
    Handler("UIMP", 16, 0, 0),
    Handler("ADSP"),
    Builtin("UITP", 16, 0, 0),
    Handler("WTHR"),
    Handler("CTTR", 20),
    Handler("SDGS", 16, 0, 0),
    Skipped("LVIS"),
    Handler("STPS", 64),
    Handler("ASTS"),
    Handler("CUTS", 36),
    Handler("SKYS", 28),
    Handler("CTAT", 20),
    Handler("AXAT", 16, 0, 3),
    Handler("SUBT"),
    Handler("AXBT"),
    Handler("DLET"),
    Handler("FXET", 20),
    Handler("DLLT"),
    Handler("FONT"),
    Handler("HMPT", 20),
    Handler("FXPT", 20),
    Handler("ATRT"),
    Handler("INST", 16, 0, 2),
    Handler("FXST", 20),
    Handler("TXST"),
    Skipped("ENTT", 32),
    Handler("FXTT", 20),
    Handler("TEXT", 20),
    Handler("WKXT", 20),
    Handler("HTXT", 20),
    Skipped("LTXT", 20),
    Skipped("PTXT", 24),
    Handler("UIAU", 16, 0, 0),
    Skipped("ENGU"),
    Handler("DYMU"),
    Handler("DLRU"),
    Handler("RVBV", 16, 0, 0),
    Handler("SDEV"),
    Handler("DLEV"),
    Handler("CTEV", 24),
    Handler("VTEX", 16, 0, 0),
    Handler("SDMX"),
    Builtin("SOVX", 148, 0, 0),
};
constexpr uint32_t kTagCount = sizeof kTags / sizeof kTags[0];

// Runs parallel to kTags, as do g_skipped and g_refused: one index from TagIndex serves all of
// them. A null entry means the chunk is counted as skipped.
ChunkHandler* g_handlers[kTagCount];
std::atomic<uint32_t> g_skipped[kTagCount];
std::atomic<uint64_t> g_totalSkipped{0};
std::atomic<uint32_t> g_refused[kTagCount];
std::atomic<uint64_t> g_totalRefused{0};

LevelChunkHook g_levelHook = nullptr;
TextureFlagTarget* g_textureFlags = nullptr;
InterfaceTextLoader* g_textLoader = nullptr;

// Chunk_Dispatch saves and restores this, so after a nested dispatch the outer chunk's tag is
// current again.
thread_local uint32_t t_currentTag = 0;
thread_local uint32_t t_dispatchDepth = 0;
// Raised by Dispatch_Fail only; refusals do not touch it.
thread_local uint32_t t_failures = 0;

// Refusals of tags outside the table (the level-chunk hook's): a few slots,
// each claimed by the first refusal of its tag.
constexpr uint32_t kOtherTagSlots = 16;
// A slot holding 0 is free. That works because a zero tag word is the end marker and so is not
// dispatched as a chunk.
std::atomic<uint32_t> g_otherTags[kOtherTagSlots];
std::atomic<uint32_t> g_otherRefused[kOtherTagSlots];
static_assert(kTagCount + kOtherTagSlots <= kChunkRefusalTallySize, "the tally holds every counted tag");

// The (file, tag) pairs whose refusal this thread has reported since its
// outermost file began. When the list is full every later refusal is
// reported: a line too many rather than one missing.
struct ReportedRefusal {
  uint32_t file;
  uint32_t tag;
};
constexpr uint32_t kReportedRefusalsMax = 128;
thread_local ReportedRefusal t_reported[kReportedRefusalsMax];
thread_local uint32_t t_reportedCount = 0;
// Set by a handler that reported its own refusal.
thread_local bool t_refusalNoted = false;

// Refusals by the file their chunk came from (a level load reads the GUI
// files and the level's own): (file, tag) pairs with their counts, and the
// names of the files. Refusals are rare: one lock guards both.
struct FileTagRefusal {
  uint32_t file;  // DispatcherFileKey of the name; 0 once the names are full
  uint32_t tag;
  uint32_t count;
};
constexpr uint32_t kRefusalFileNames = 64;
constexpr uint32_t kRefusalFileNameChars = 160;
struct RefusalFiles {
  std::mutex lock;
  FileTagRefusal pairs[kChunkRefusalTallySize];
  uint32_t pairCount = 0;
  uint32_t keys[kRefusalFileNames];
  char names[kRefusalFileNames][kRefusalFileNameChars];
  uint32_t nameCount = 0;
};
RefusalFiles g_refusalFiles;
// The stream whose chunk this thread is dispatching (null outside one).
thread_local ChunkReader* t_currentStream = nullptr;

// Lower-bound search: lo ends on the first row whose tag is not below the one sought, or on
// kTagCount when every row is below it, so the range test has to come before the row is read.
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

// The comparison is >=, so a duplicate tag fails the build as well as a misplaced one. The last
// character is the top byte of the word, so rows sort by last letter first: "FOG " (0x20) stands
// before "NAV1" (0x31), and that before "FSX2" (0x32).
constexpr bool TableIsSorted() {
  for (uint32_t i = 1; i < kTagCount; ++i)
    if (kTags[i - 1].tag >= kTags[i].tag) return false;
  return true;
}
static_assert(TableIsSorted(), "the tag table must be in ascending tag-word order");

// Counts chunks that had no consumer installed. Rows of kind kChunkTag_Skipped do not come through
// here.
void CountSkip(int32_t index) {
  g_skipped[index].fetch_add(1, std::memory_order_relaxed);
  g_totalSkipped.fetch_add(1, std::memory_order_relaxed);
}

const char* DispatcherFileName(ChunkReader* stream);
uint32_t DispatcherFileKey(const char* name);

// One refusal of `tag` counted against the file being dispatched.
void CountFileRefusal(uint32_t tag) {
  // Outside a dispatch there is no stream to name. A stream without a file slot is a different
  // case and goes under "(memory)".
  const char* name = t_currentStream ? DispatcherFileName(t_currentStream) : "(no file)";
  uint32_t key = DispatcherFileKey(name);
  // Key 0 is reserved for the files that no longer fit the name list, so a name that hashes to 0
  // is moved to 1.
  if (key == 0) key = 1;
  RefusalFiles& g = g_refusalFiles;
  std::lock_guard<std::mutex> hold(g.lock);
  uint32_t n = 0;
  while (n < g.nameCount && g.keys[n] != key) ++n;
  // A file is entered at its first refusal. From the 65th distinct file on, key 0 is used, and
  // those files share one pair per tag.
  if (n == g.nameCount) {
    if (n < kRefusalFileNames) {
      g.keys[n] = key;
      // The name goes in as an argument of "%s" and not as the format, so a percent sign in a file
      // name stays plain text.
      String_Format(g.names[n], "%s", kRefusalFileNameChars, 1, name);
      ++g.nameCount;
    } else {
      key = 0;  // counted under "other files"
    }
  }
  for (uint32_t i = 0; i < g.pairCount; ++i)
    if (g.pairs[i].file == key && g.pairs[i].tag == tag) {
      ++g.pairs[i].count;
      return;
    }
  // When the pair list is full a new pair is dropped here, but the per-tag and total counters do
  // not depend on this list.
  if (g.pairCount < kChunkRefusalTallySize) g.pairs[g.pairCount++] = FileTagRefusal{key, tag, 1};
}

void DispatcherCountRefusal(int32_t index) {
  g_refused[index].fetch_add(1, std::memory_order_relaxed);
  g_totalRefused.fetch_add(1, std::memory_order_relaxed);
  CountFileRefusal(kTags[index].tag);
}

// The slot of a tag outside the table, claimed on first use; -1 when all
// are taken (the refusal then counts in the total only).
int32_t OtherTagSlot(uint32_t tag, bool claim) {
  // Slots are claimed from the front and released only by ChunkDispatcher_Reset, so the first free
  // slot proves that the tag is not held further on.
  for (uint32_t i = 0; i < kOtherTagSlots; ++i) {
    uint32_t held = g_otherTags[i].load(std::memory_order_relaxed);
    if (held == tag) return int32_t(i);
    if (held == 0) {
      if (!claim) return -1;
      // A failed exchange loads the winner's tag into held. If another thread has just claimed the
      // slot for the same tag, both share it; if it was for a different tag, the search moves on
      // to the next slot.
      if (g_otherTags[i].compare_exchange_strong(held, tag) || held == tag) return int32_t(i);
    }
  }
  return -1;
}

// FNV-1a of a file name: the key of the once-per-file reports.
uint32_t DispatcherFileKey(const char* name) {
  uint32_t h = 2166136261u;
  // The product wraps modulo 2^32, as FNV-1a expects. The cast keeps bytes from 0x80 up from being
  // sign-extended where char is signed.
  for (const char* p = name; *p; ++p) h = (h ^ uint8_t(*p)) * 16777619u;
  return h;
}

// True the first time this thread reports `tag` for `file`.
bool DispatcherFirstReport(const char* file, uint32_t tag) {
  const uint32_t key = DispatcherFileKey(file);
  for (uint32_t i = 0; i < t_reportedCount; ++i)
    if (t_reported[i].file == key && t_reported[i].tag == tag) return false;
  if (t_reportedCount < kReportedRefusalsMax) t_reported[t_reportedCount++] = {key, tag};
  return true;
}

const char* DispatcherFileName(ChunkReader* stream) {
  const int32_t slot = stream ? stream->GetFileIndex() : -1;
  return slot >= 0 ? ResFile_Name(slot) : "(memory)";
}

// A chunk left out by its row's version gate.
void RefuseVersion(const ChunkTagInfo& info, const ChunkHeader& h, ChunkReader* s) {
  char why[128];
  // The same masked value that RunTag compared, so the message shows the number that failed the
  // gate and not the whole version word.
  const uint32_t version = h.Version() & info.versionMask;
  // The wording follows the row's bounds: "QCCA" (1 to 1) names a single version, "SMSG" (from 9)
  // an open range, and "APFO" (0 to 2) both ends.
  if (info.minVersion == info.maxVersion) {
    String_Format(why, "version %u is not read (only version %u is); chunk refused", sizeof why, 1, version,
                  info.minVersion);
  } else if (info.maxVersion == kAny) {
    String_Format(why, "version %u is not read (versions from %u are); chunk refused", sizeof why, 1, version,
                  info.minVersion);
  } else {
    String_Format(why, "version %u is not read (versions %u to %u are); chunk refused", sizeof why, 1, version,
                  info.minVersion, info.maxVersion);
  }
  ChunkDispatcher_ReportRefusal(s, info.tag, why);
}

// Copies the tag's four characters, printable ones only.
void DispatcherTagText(uint32_t tag, char out[5]) {
  for (int i = 0; i < 4; ++i) {
    // The low byte of the word is the first character, matching the order of the bytes in the file
    // on a little-endian machine.
    const char c = char(tag >> (8 * i));
    out[i] = (c >= 0x20 && c < 0x7F) ? c : '?';
  }
  out[4] = 0;
}

// Decoded texture flags: "TXFL" (extra word 0 = count, then count u32).
void HandleTextureFlags(const ChunkHeader& h, ChunkReader* s, int32_t index) {
  TextureFlagTarget* target = g_textureFlags;
  if (!target) {
    CountSkip(index);
    return;
  }
  const uint32_t count = h.Extra(0);
  // Dividing the bytes left avoids the overflow of count * 4: a count of 0x40000001 would wrap to
  // 4 and pass. With 10 bytes left, at most 2 words are accepted.
  if (count > ChunkReader_BytesLeft(s) / 4) {
    Dispatch_Report(s, "TXFL", "count larger than the chunk; chunk refused");
    DispatcherCountRefusal(index);
    return;
  }
  const uint32_t listed = target->FileTextureCount();
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t word = 0;
    // A failed read leaves the stream failed, and Chunk_Dispatch reports that after RunTag
    // returns, so nothing is logged here.
    if (!ChunkReader_ReadChecked(s, &word, 4)) return;
    // The flags are ORed in, so a zero word could change nothing. Its index i still counts, since
    // words match textures by position.
    if (word == 0) continue;
    // In versions 0 and 1 the bits missing from this mask are dropped, so they do not reach the
    // texture.
    if (h.Version() <= 1) word &= 0xFB9D8DAFu;
    // Entries past the file's texture list belong to no texture.
    if (i >= listed) continue;
    const int32_t slot = target->FileTextureSlot(i);
    // The target's answer is checked before use: a negative slot or one above 2047 gets no flags,
    // and the remaining words are still read.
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
  // The name has to be read before the id, even when the table turns out to be loaded, because the
  // id follows it in the body.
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
    DispatcherCountRefusal(index);
    return;
  }
  char path[300];  // both names are below 200 and 64 characters: the path fits
  String_Format(path, "Text\\%s_%s.ovx", sizeof path, 1, safeName, safeLanguage);
  loader->Load(path, tableId);
}

// "SMSG": the message-script table is sized from extra word 0; each script
// takes at least one word of the body.
bool MessageScriptsAcceptable(const ChunkHeader& h, ChunkReader* s, int32_t index) {
  // In a restricted load message scripts are left out silently: no report is made and neither the
  // refusal nor the skip counter moves.
  if (Resource_RestrictedLoad()) return false;
  // One word per script is the least the body can hold, so with 40 bytes left a count of 10 passes
  // and 11 is refused. This runs before the handler sees the count.
  if (h.Extra(0) > ChunkReader_BytesLeft(s) / 4) {
    Dispatch_Report(s, "SMSG", "script count larger than the chunk; chunk refused");
    DispatcherCountRefusal(index);
    return false;
  }
  return true;
}

void RunTag(const ChunkTagInfo& info, int32_t index, const ChunkHeader& h, ChunkReader* s, int32_t baseSlot) {
  // Rows made with kLow16 ignore the upper half: version word 0x00030001 of a "CPAN" chunk is
  // compared as 1 and passes its 1 to 1 gate.
  const uint32_t version = h.Version() & info.versionMask;
  if (version < info.minVersion || version > info.maxVersion) {
    RefuseVersion(info, h, s);
    return;
  }
  switch (info.kind) {
    case kChunkTag_Skipped:
      // Nothing is read or counted; Chunk_Dispatch steps over the body afterwards.
      return;
    case kChunkTag_Handler: {
      ChunkHandler* handler = g_handlers[index];
      if (!handler) {
        CountSkip(index);
        return;
      }
      // Checked only once a handler is known to exist, so without one the chunk counts as skipped
      // and not as refused.
      if (info.tag == ChunkTag("SMSG") && !MessageScriptsAcceptable(h, s, index)) return;
      // A refusal that its handler left unsaid is reported here; the
      // handler's own line (or its note) is enough otherwise.
      const bool outerNoted = t_refusalNoted;
      // A handler may dispatch nested chunks on this thread. Clearing the flag here and putting
      // the outer value back at the end keeps an inner handler's note from silencing the outer
      // chunk's report.
      t_refusalNoted = false;
      const uint32_t said = Log_ThreadMessageCount();
      if (!handler->HandleChunk(h, s)) {
        // A changed message count means that this thread logged something while the handler ran,
        // which is taken as its explanation. Only the count is added then; the other branch goes
        // through ChunkDispatcher_ReportRefusal, which counts and logs together.
        if (t_refusalNoted || Log_ThreadMessageCount() != said) {
          DispatcherCountRefusal(index);
        } else {
          char why[64];
          String_Format(why, "refused by its reader (version %u)", sizeof why, 1, h.Version());
          ChunkDispatcher_ReportRefusal(s, info.tag, why);
        }
      }
      t_refusalNoted = outerNoted;
      return;
    }
    case kChunkTag_Builtin:
      break;
  }
  // Reached by kChunkTag_Builtin rows only, since the other kinds returned above. A new Builtin
  // row needs a case here, or its chunks pass through the default without effect.
  switch (info.tag) {
    case ChunkTag("PTCH"):
      // The replay gets the header and the base slot but not the stream, so the position in this
      // stream is left to the skip in Chunk_Dispatch.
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

// The result points into the constant table: it stays valid for the whole run and must not be
// freed.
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

// Keeps the pointer itself, so the handler has to stay alive until it is replaced or reset. A
// second install replaces the first, and null takes the handler out. Skipped, built-in and unknown
// tags return false and change nothing.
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

// Handlers and hooks are plain pointers, so call this only while no other thread is dispatching.
// The list of reported refusals is thread-local, so only the calling thread's list is emptied; the
// failure count is left as it is.
void ChunkDispatcher_Reset() {
  for (uint32_t i = 0; i < kTagCount; ++i) {
    g_handlers[i] = nullptr;
    g_skipped[i].store(0, std::memory_order_relaxed);
    g_refused[i].store(0, std::memory_order_relaxed);
  }
  g_totalSkipped.store(0);
  g_totalRefused.store(0);
  for (uint32_t i = 0; i < kOtherTagSlots; ++i) {
    g_otherTags[i].store(0, std::memory_order_relaxed);
    g_otherRefused[i].store(0, std::memory_order_relaxed);
  }
  t_reportedCount = 0;
  {
    std::lock_guard<std::mutex> hold(g_refusalFiles.lock);
    // Dropping the two counts is enough, because entries at or beyond them are not read before
    // they are written again.
    g_refusalFiles.pairCount = 0;
    g_refusalFiles.nameCount = 0;
  }
  g_levelHook = nullptr;
  g_textureFlags = nullptr;
  g_textLoader = nullptr;
  Resource_CurrentLoad()->restricted = false;
  ChunkDispatcher_SetFileHooks(nullptr, nullptr);
}

void LevelChunkHook_Install(LevelChunkHook hook) { g_levelHook = hook; }

uint32_t ChunkDispatcher_SkippedCount(uint32_t tag) {
  const int32_t i = TagIndex(tag);
  return i < 0 ? 0 : g_skipped[i].load(std::memory_order_relaxed);
}

uint64_t ChunkDispatcher_TotalSkipped() { return g_totalSkipped.load(std::memory_order_relaxed); }

uint32_t ChunkDispatcher_RefusedCount(uint32_t tag) {
  const int32_t i = TagIndex(tag);
  if (i >= 0) return g_refused[i].load(std::memory_order_relaxed);
  // Looks without claiming, so asking about a tag that was never refused does not use up one of
  // the 16 slots.
  const int32_t other = OtherTagSlot(tag, false);
  return other < 0 ? 0 : g_otherRefused[other].load(std::memory_order_relaxed);
}

void ChunkDispatcher_CountRefusal(uint32_t tag) {
  const int32_t i = TagIndex(tag);
  if (i >= 0) {
    DispatcherCountRefusal(i);
    return;
  }
  const int32_t other = OtherTagSlot(tag, true);
  // With all slots taken the tag has no counter of its own, but the refusal still enters the total
  // and the tally by file.
  if (other >= 0) g_otherRefused[other].fetch_add(1, std::memory_order_relaxed);
  g_totalRefused.fetch_add(1, std::memory_order_relaxed);
  CountFileRefusal(tag);
}

void ChunkDispatcher_ReportRefusal(ChunkReader* stream, uint32_t tag, const char* reason) {
  // Counted before the test for a repeated report. If one file has 300 refused chunks of the same
  // tag, the log usually gets one line while the counters rise by 300.
  ChunkDispatcher_CountRefusal(tag);
  const char* file = DispatcherFileName(stream);
  if (!DispatcherFirstReport(file, tag)) return;
  char text[5];
  DispatcherTagText(tag, text);
  Log_Printf("Resource %s, chunk \"%s\": %s\n", file, text, reason ? reason : "refused");
}

// RunTag clears the flag before each handler call and reads it only when the handler returns
// false, so the note has to be made inside HandleChunk.
void ChunkDispatcher_NoteRefusalReported() { t_refusalNoted = true; }

// Forgets what this thread has reported, so a file loaded again gets its lines again. The refusal
// counters keep their values.
void ChunkDispatcher_BeginReportFile() { t_reportedCount = 0; }

// Copies the running counts and does not clear them; two such copies are what
// ChunkDispatcher_PrintRefusalsSince compares.
void ChunkDispatcher_TakeRefusalTally(ChunkRefusalTally* out) {
  RefusalFiles& g = g_refusalFiles;
  std::lock_guard<std::mutex> hold(g.lock);
  out->size = g.pairCount;
  for (uint32_t i = 0; i < g.pairCount; ++i) {
    out->files[i] = g.pairs[i].file;
    out->tags[i] = g.pairs[i].tag;
    out->counts[i] = g.pairs[i].count;
  }
}

namespace {
// Table tags in the table's order, then the others by their slots.
uint32_t TagOrder(uint32_t tag) {
  const int32_t i = TagIndex(tag);
  if (i >= 0) return uint32_t(i);
  const int32_t other = OtherTagSlot(tag, false);
  // A tag with neither a row nor a slot sorts behind all that have one.
  return kTagCount + (other >= 0 ? uint32_t(other) : kOtherTagSlots);
}
}  // namespace

// Prints one line of what was refused after `before` was taken, for example: Load: chunks refused:
// level.ovx "FOG " 2, "NAV1" 1; other files "FONT" 3.
void ChunkDispatcher_PrintRefusalsSince(const ChunkRefusalTally& before, const char* what) {
  ChunkRefusalTally now;
  ChunkDispatcher_TakeRefusalTally(&now);
  // What each pair gained since `before`.
  uint32_t gained[kChunkRefusalTallySize];
  for (uint32_t i = 0; i < now.size; ++i) {
    uint32_t earlier = 0;
    // Pairs are matched by file and tag and not by position. A pair that `before` lacks keeps
    // earlier at 0, so its whole count is new.
    for (uint32_t j = 0; j < before.size && j < kChunkRefusalTallySize; ++j)
      if (before.files[j] == now.files[i] && before.tags[j] == now.tags[i]) earlier = before.counts[j];
    // With 5 before and 8 now the gain is 3. If a reset in between left fewer than before, the
    // gain is 0 instead of a wrapped difference.
    gained[i] = now.counts[i] > earlier ? now.counts[i] - earlier : 0;
  }
  char line[1024];
  uint32_t used = 0;
  line[0] = 0;
  auto append = [&](const char* text) {
    const uint32_t len = uint32_t(strlen(text));
    // A piece goes in whole or not at all, with room kept for the terminator, so the line is a
    // valid string after every call.
    if (used + len + 1 > sizeof line) return false;
    memcpy(line + used, text, len + 1);
    used += len;
    return true;
  };
  bool full = false;
  // By file, in the order their first refusals came; each file's tags in
  // the table's order.
  for (uint32_t i = 0; i < now.size && !full; ++i) {
    if (!gained[i]) continue;
    bool seen = false;
    // An earlier pair of the same file with a gain means that the file's group is already written.
    // Pairs without a gain are passed over, as they started no group.
    for (uint32_t k = 0; k < i && !seen; ++k) seen = gained[k] && now.files[k] == now.files[i];
    if (seen) continue;
    const uint32_t file = now.files[i];
    char name[kRefusalFileNameChars] = "other files";
    {
      RefusalFiles& g = g_refusalFiles;
      std::lock_guard<std::mutex> hold(g.lock);
      // The stored keys are never 0, so the pairs under key 0 find no name and keep "other files".
      for (uint32_t n = 0; n < g.nameCount; ++n)
        if (g.keys[n] == file) String_Format(name, "%s", sizeof name, 1, g.names[n]);
    }
    if (!append(used ? "; " : "") || !append(name)) break;
    uint32_t last = 0;
    bool first = true;
    for (;;) {
      // The next of this file's tags after `last` in the table's order.
      int32_t best = -1;
      // Picks the lowest order above `last` on each round, which sorts the tags without moving the
      // pairs. Orders are raised by 1 so that 0 can mean that nothing is printed yet. Starting at
      // i is enough, as i is the file's first pair with a gain.
      for (uint32_t k = i; k < now.size; ++k) {
        if (!gained[k] || now.files[k] != file) continue;
        const uint32_t order = TagOrder(now.tags[k]) + 1;
        if (order > last && (best < 0 || order < TagOrder(now.tags[uint32_t(best)]) + 1)) best = int32_t(k);
      }
      if (best < 0) break;
      last = TagOrder(now.tags[uint32_t(best)]) + 1;
      char tag[5];
      DispatcherTagText(now.tags[uint32_t(best)], tag);
      char item[32];
      // At most 19 characters: a separator of 2, the quoted tag of 6, a space and 10 digits.
      String_Format(item, "%s\"%s\" %u", sizeof item, 1, first ? " " : ", ", tag, gained[uint32_t(best)]);
      first = false;
      if (!append(item)) {
        full = true;
        break;
      }
    }
  }
  // Stays silent when nothing was refused since `before`.
  if (used) Log_Printf("%s: chunks refused: %s\n", what ? what : "Load", line);
}

uint64_t ChunkDispatcher_TotalRefused() { return g_totalRefused.load(std::memory_order_relaxed); }

// ---- Reports ----------------------------------------------------------------

// Files are processed on the loader's thread too: the log reaches the
// console from the main thread and standard output from any other.
void Dispatch_Report(ChunkReader* stream, const char* what, const char* message) {
  char tag[5];
  if (!what) {
    DispatcherTagText(ChunkDispatcher_CurrentTag(), tag);
    what = tag;
  }
  const int32_t slot = stream ? stream->GetFileIndex() : -1;
  const char* file = slot >= 0 ? ResFile_Name(slot) : "(memory)";
  Log_Printf("Resource %s, chunk \"%s\": %s\n", file, what, message);
}

void Dispatch_Fail(ChunkReader* stream, const char* what, const char* message) {
  Dispatch_Report(stream, what, message);
  // The count is per thread, so a failure on the loader's thread does not show in another thread's
  // mark.
  ++t_failures;
}

// Taken before and after a piece of work, the mark tells whether anything failed on this thread in
// between. Restoring the earlier value makes those failures no longer count.
uint32_t Dispatch_FailureMark() { return t_failures; }

void Dispatch_RestoreFailureMark(uint32_t mark) { t_failures = mark; }

void ChunkDispatcher_SetTextureFlagTarget(TextureFlagTarget* target) { g_textureFlags = target; }
TextureFlagTarget* ChunkDispatcher_TextureFlagTarget() { return g_textureFlags; }

int32_t ChunkDispatcher_FileTextureId(uint32_t index) {
  TextureFlagTarget* t = g_textureFlags;
  // Gives 0 both without a target and for an index past the file's list, so the caller cannot tell
  // these apart from a slot numbered 0.
  return t && index < t->FileTextureCount() ? t->FileTextureSlot(index) : 0;
}

void ChunkDispatcher_SetInterfaceTextLoader(InterfaceTextLoader* loader) { g_textLoader = loader; }
InterfaceTextLoader* ChunkDispatcher_InterfaceTextLoader() { return g_textLoader; }

// The flag belongs to the current load record and not to the dispatcher; MessageScriptsAcceptable
// reads it for each "SMSG" chunk that has a handler.
void Resource_SetRestrictedLoad(bool restricted) { Resource_CurrentLoad()->restricted = restricted; }

bool Resource_RestrictedLoad() { return Resource_CurrentLoad()->restricted; }

uint32_t ChunkDispatcher_CurrentTag() { return t_currentTag; }

bool ChunkDispatcher_EnterNested(ChunkReader* stream, const char* what) {
  // Only tests the depth. Chunk_Dispatch raises it on entry, so the chunk that asks is already
  // included, and its Leave object lowers it again.
  if (t_dispatchDepth >= kChunkDispatchMaxDepth) {
    Dispatch_Report(stream, what, "references nested too deeply; not followed");
    return false;
  }
  return true;
}

bool Chunk_Dispatch(ChunkReader* stream, int32_t baseSlot) {
  // The return value tells the caller whether to go on: false at the end marker, on a failed
  // stream or on a broken header. A chunk whose reader broke the stream is reported and still
  // returns true; the next call then stops here without a second report.
  if (stream->state == kChunkFailed) return false;
  const uint32_t outerTag = t_currentTag;
  ++t_dispatchDepth;
  // The destructor undoes the depth, tag and stream on every return path, so a nested dispatch
  // leaves the outer one's state as it was.
  struct Leave {
    uint32_t tag;
    ChunkReader* stream;
    ~Leave() {
      --t_dispatchDepth;
      t_currentTag = tag;
      t_currentStream = stream;
    }
  } leave{outerTag, t_currentStream};
  t_currentStream = stream;

  stream->chunkBytes = 0;
  uint32_t tag = 0;
  // A complete file closes with a zero tag word, so running out of bytes here is a failure and not
  // a normal end. The current tag is still the outer one at this point, and the report uses that.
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
    // The row's size decides how many words the header takes and where the body starts, so a wrong
    // size in the table would shift all that the handler reads.
    if (!ChunkReader_ReadHeader(stream, header.words, info.headerSize)) {
      Dispatch_Fail(stream, nullptr, "chunk header is broken");
      return false;
    }
    RunTag(info, index, header, stream, baseSlot);
  } else {
    header.headerSize = kChunkDefaultHeaderSize;
    // The hook is called with only the tag read. To take the chunk it has to read the header
    // itself, which leaves the state at kChunkInside; otherwise the default header is read below
    // and the body is skipped.
    if (g_levelHook) g_levelHook(&header, stream);
    if (stream->state != kChunkInside) {
      if (stream->state == kChunkFailed ||
          !ChunkReader_ReadHeader(stream, header.words, kChunkDefaultHeaderSize)) {
        Dispatch_Fail(stream, nullptr, "chunk header is broken");
        return false;
      }
    }
  }

  // Bytes of the next chunk have been consumed by now, so the position can no longer be trusted.
  // Failing the stream keeps the next call from taking body bytes for a tag.
  if (stream->state == kChunkInside && stream->Tell() > stream->chunkEnd) {
    Dispatch_Fail(stream, nullptr, "the chunk's reader read past its end");
    stream->state = kChunkFailed;
    return true;
  }
  if (stream->state == kChunkFailed) {
    Dispatch_Fail(stream, nullptr, "the chunk's reader broke the stream");
    return true;
  }
  // Moves over whatever the reader left, so a handler may stop early, and refused or skipped
  // chunks need no code of their own to find the next tag.
  if (!ChunkReader_SkipToEnd(stream)) Dispatch_Fail(stream, nullptr, "chunk runs past the end of the file");
  return true;
}

// Rebuilds a relative path from its components with single backslashes: "ui/./menu//x" becomes
// "ui\menu\x". On failure out holds an empty string, provided it has room for one, and never a
// shortened path.
bool Resource_ConfineDataPath(const char* path, char* out, uint32_t outSize) {
  if (!out || outSize == 0) return false;
  out[0] = 0;
  // A leading separator would make the path absolute, so it is refused and not stripped.
  if (!path || !path[0] || path[0] == '\\' || path[0] == '/') return false;
  uint32_t n = 0;
  const char* p = path;
  while (*p) {
    // One component up to the next separator.
    const char* start = p;
    while (*p && *p != '\\' && *p != '/') {
      // Compared as unsigned, so bytes from 0x80 up pass; as signed values they would be negative
      // and fail the test against 0x20. Refusing the colon rules out drive letters.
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
    // A parent step is refused even where it would stay inside, as in "a/../b"; nothing is
    // resolved.
    if (len == 2 && start[0] == '.' && start[1] == '.') {
      out[0] = 0;
      return false;
    }
    const uint32_t need = (n ? 1 : 0) + len;
    // Counts the separator, the component and the terminator before copying. With outSize 8,
    // "abc/defg" has n = 3 and need = 5, and 3 + 5 + 1 = 9 is refused.
    if (uint64_t(n) + need + 1 > outSize) {
      out[0] = 0;
      return false;
    }
    if (n) out[n++] = '\\';
    memcpy(out + n, start, len);
    n += len;
  }
  out[n] = 0;
  // A path made only of "." components leaves nothing to open and counts as a failure.
  return n > 0;
}
