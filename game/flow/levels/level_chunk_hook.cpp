/*
 * Claims a chunk by its tag, completes its header, then picks the reader by tag and version. The
 * result tells the dispatcher only whether the tag belongs here, so a chunk that is refused or
 * cannot be read still answers true. Refusals go to the dispatcher's own reporting, and a message
 * count taken before the reader runs shows whether the reader has already explained itself. No
 * branch has to leave the stream at the chunk's end, because the dispatcher skips there.
 */
#include "game/flow/levels/level_chunk_hook.h"

#include <new>

#include "animation/character/anim_set_grid.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/text/log_hook.h"
#include "foundation/text/text_format.h"
#include "game/flow/levels/level_desc.h"
#include "game/flow/levels/level_header.h"
#include "game/flow/services/frontend_service.h"
#include "resources/chunk_dispatcher.h"

namespace {

constexpr uint32_t kHookTagPasd = ChunkTag("pasd");
constexpr uint32_t kHookTagOinf = ChunkTag("oinf");
constexpr uint32_t kHookTagDlcl = ChunkTag("dlcl");
constexpr uint32_t kHookTagNavn = ChunkTag("navn");
constexpr uint32_t kHookTagMhdr = ChunkTag("mhdr");

// Skips `count` records of `bytes` each, bounded by what is left.
bool LevelNav_SkipRecords(ChunkReader* s, uint64_t count, uint64_t bytes) {
  // The product is formed in 64 bits so that a huge count cannot wrap: 0x80000000 records of 6
  // bytes would come to 0 in 32 bits and pass the test.
  if (count * bytes > ChunkReader_BytesAvailable(s)) return false;
  s->Skip(uint32_t(count * bytes));
  return true;
}

// The highest "mhdr" version whose entries are read.
constexpr uint32_t kHookMhdrNewestVersion = 3;

// A chunk of a version its reader does not take: one line per tag and file.
void LevelChunkHook_RefuseVersion(ChunkReader* s, uint32_t tag, uint32_t version, const char* known) {
  char why[96];
  String_Format(why, "version %u is not read (%s); chunk refused", sizeof why, 1, version, known);
  ChunkDispatcher_ReportRefusal(s, tag, why);
}

// After a reader answered: a refusal it reported itself is counted, one it
// left unsaid is reported once per file.
void LevelChunkHook_Answered(ChunkReader* s, const ChunkHeader& h, bool ok, uint32_t said) {
  if (ok) return;
  // A changed count means something was logged since `said` was taken, so the refusal is only
  // counted and the log does not get a second line for it.
  if (Log_ThreadMessageCount() != said) {
    ChunkDispatcher_CountRefusal(h.Tag());
    return;
  }
  char why[64];
  String_Format(why, "refused by its reader (version %u)", sizeof why, 1, h.Version());
  ChunkDispatcher_ReportRefusal(s, h.Tag(), why);
}

}  // namespace

bool LevelNavChunk_Skip(const ChunkHeader& header, ChunkReader* s) {
  const uint32_t version = header.Version();
  if (version > 3) return false;
  // Versions 0 and 3 are accepted without reading any of the body.
  if (version != 1 && version != 2) return true;
  uint32_t word = 0, groupCount = 0;
  ChunkReader_ReadU32(s, &word);
  ChunkReader_ReadU32(s, &groupCount);
  ChunkReader_ReadU32(s, &word);
  ChunkReader_ReadU32(s, &word);
  // Counts beyond what is left end the read; the dispatcher's skip realigns.
  if (uint64_t(groupCount) * 4 > ChunkReader_BytesAvailable(s)) return true;
  for (uint32_t g = 0; g < groupCount; ++g) {
    uint32_t itemCount = 0;
    ChunkReader_ReadU32(s, &itemCount);
    // An item takes at least 8 bytes, its word and its byte count, so 1000 items need 8000 bytes
    // left. Testing this first keeps a damaged count from driving a long loop.
    if (uint64_t(itemCount) * 8 > ChunkReader_BytesAvailable(s)) return true;
    for (uint32_t i = 0; i < itemCount; ++i) {
      uint32_t byteCount = 0;
      ChunkReader_ReadU32(s, &word);
      ChunkReader_ReadU32(s, &byteCount);
      if (!LevelNav_SkipRecords(s, byteCount, 1)) return true;
    }
  }
  // Version 2 adds a word and a list of 6-byte pairs after the groups. The skip's result can be
  // ignored because nothing is read after it.
  if (version == 2) {
    uint32_t pairCount = 0;
    ChunkReader_ReadU32(s, &word);
    ChunkReader_ReadU32(s, &pairCount);
    LevelNav_SkipRecords(s, pairCount, 6);
  }
  return true;
}

bool LevelChunkHook_Handle(ChunkHeader* header, ChunkReader* stream) {
  const uint32_t tag = header->words[0];
  if (tag != kHookTagPasd && tag != kHookTagOinf && tag != kHookTagDlcl && tag != kHookTagNavn &&
      tag != kHookTagMhdr)
    return false;
  // Until this read only the tag in words[0] is known, so the version must be taken after it. A
  // failed read still answers true, since the tag is one of the five.
  if (!ChunkReader_ReadHeader(stream, header->words, kChunkDefaultHeaderSize)) return true;
  header->headerSize = kChunkDefaultHeaderSize;
  const uint32_t version = header->Version();
  // Has to be taken before any reader runs, or LevelChunkHook_Answered could not tell that the
  // reader had logged its refusal.
  const uint32_t said = Log_ThreadMessageCount();
  if (tag == kHookTagPasd) {
    if (version != kAnimGridChunkVersion) {
      LevelChunkHook_RefuseVersion(stream, tag, version, "only version 2 is");
    } else {
      AnimSetGridChunk_Read(*header, stream);
    }
  } else if (tag == kHookTagOinf) {
    FrontEndService_Get()->ObjectInfo_ReadChunk(stream, header->Version());
  } else if (tag == kHookTagDlcl) {
    ChunkLevelDesc* desc = new (std::nothrow) ChunkLevelDesc;
    if (!desc) return true;
    // A descriptor that failed its read is dropped, not registered blank.
    if (desc->ReadChunk(stream)) {
      // The list takes ownership here, and a refused descriptor is deleted inside the call, so
      // `desc` must not be touched afterwards.
      LevelDescList_Register(desc);
    } else {
      // A plain delete is enough: LevelDescChunk_Read fails only before Load runs, so the
      // descriptor is neither listed nor pending yet.
      delete desc;
      LevelChunkHook_Answered(stream, *header, false, said);
    }
  } else if (tag == kHookTagNavn) {
    if (!LevelNavChunk_Skip(*header, stream)) LevelChunkHook_RefuseVersion(stream, tag, version, "versions 0 to 3 are");
  } else if (version > kHookMhdrNewestVersion) {
    LevelChunkHook_RefuseVersion(stream, tag, version, "versions 0 to 3 are");
  } else {
    LevelChunkHook_Answered(stream, *header, LevelHeaderChunk_Read(*header, stream), said);
  }
  return true;
}

void LevelChunkHook_Dispatch(ChunkHeader* header, ChunkReader* stream) { LevelChunkHook_Handle(header, stream); }
