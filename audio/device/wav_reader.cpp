/*
 * Walks the chunks of a RIFF file held in a read stream and hands its format, sample data and
 * tables to the caller through the pointers set in the reader. The parse loop checks the 12-byte
 * header, works out where the RIFF ends, then handles one chunk at a time until a chunk says stop
 * or fail, or the end is reached. Reads and skips go through helpers that hold the position under
 * the reader's limit, and sizes are compared in 64 bits before room is taken. A refusal prints one
 * message and ends the parse, while blocks already handed out stay with the caller to free.
 */
#include "audio/device/wav_reader.h"

#include <cstring>

#include "app/console.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/chunk_stream.h"

namespace {
// Packs four characters with the first in the lowest byte, the order U32 uses, so a tag compares
// directly with an id read from the file: "fmt " becomes 0x20746D66.
constexpr uint32_t Tag(const char* t) {
  return uint32_t(uint8_t(t[0])) | uint32_t(uint8_t(t[1])) << 8 | uint32_t(uint8_t(t[2])) << 16 |
         uint32_t(uint8_t(t[3])) << 24;
}

const uint8_t kPcmSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                   0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// What a wave loaded whole (its data and its tables) may take: the header's
// sizes are checked against the reader's limit, and a reader without one
// would otherwise take whatever a size word says. Longer waves are streamed.
constexpr uint32_t kWavMaxLoadedBytes = 256u << 20;

void Refuse(const WavReader* r, const char* why) {
  Console_PrintfNarrow("Audio: a wave in \"%s\" refused: %s", r->name ? r->name : "", why);
}

// Exactly len bytes, none at or past the limit.
bool ReadExact(WavReader* r, void* dst, uint32_t len) {
  if (uint64_t(r->stream->Tell()) + len > r->limit) return false;
  return r->stream->Read(len, dst) == len;
}
bool SkipExact(WavReader* r, uint32_t len) {
  if (uint64_t(r->stream->Tell()) + len > r->limit) return false;
  return r->stream->Skip(len) == len;
}

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Reads `bytes` bytes of 32-bit entries into a new table.
bool ReadTable(WavReader* r, uint32_t bytes, uint32_t** out, uint32_t* count, bool bigEndian) {
  // A table that runs past the file's end is refused before its room is
  // taken: its size is the file's own word.
  if (uint64_t(r->stream->Tell()) + bytes > r->limit || bytes > kWavMaxLoadedBytes) return false;
  // An empty table still gets a 4-byte block, so a null pointer can only mean that the allocation
  // failed.
  uint32_t* table = static_cast<uint32_t*>(AlignedAlloc(bytes ? bytes : 4, 16));
  if (!table) return false;
  if (!ReadExact(r, table, bytes)) {
    AlignedFree(table);
    return false;
  }
  const uint32_t n = bytes / 4;
  // Converts in place: the four bytes of an entry are read before the entry is overwritten. The
  // bytes 00 00 10 00 give 4096 when read as big-endian.
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&table[i]);
    table[i] = bigEndian ? (uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]) : U32(p);
  }
  // A repeated chunk replaces the earlier table. The caller's pointer must therefore start as null
  // or as an AlignedAlloc'd block.
  if (*out) AlignedFree(*out);
  *out = table;
  if (count) *count = n;
  return true;
}
}  // namespace

// `bytes` tells how much of the structure came from the file, so fields past the common 16 bytes
// are looked at only where the size covers them. The first check that fails sets the reason, and
// null there means accepted.
bool WavReader_FormatAccepted(const PlatWaveFormat& f, uint32_t bytes, const char** why) {
  const uint8_t* raw = reinterpret_cast<const uint8_t*>(&f);
  *why = nullptr;
  if (bytes < 16) *why = "the format chunk is shorter than 16 bytes";
  else if (f.channels == 0 || f.channels > 8) *why = "channel count outside 1..8";
  else if (f.rate == 0) *why = "sample rate 0";
  else if (f.blockAlign == 0) *why = "block align 0";
  if (*why) return false;
  switch (f.tag) {
    case 1:
    case 0xFFFE:
      // The three numbers must agree with each other: 48000 Hz stereo needs a block align of 4 and
      // 192000 bytes per second.
      if (f.bitsPerSample != 16) *why = "PCM other than 16 bits per sample";
      else if (f.blockAlign != f.channels * 2) *why = "PCM block align other than channels x 2";
      else if (f.avgBytesPerSecond != uint64_t(f.rate) * f.blockAlign) *why = "PCM bytes per second other than rate x align";
      else if (f.tag == 0xFFFE) {
        // A short chunk gives a mask of 0 here, but the size check comes first in the chain, so
        // the message names the size and not the mask.
        const uint32_t mask = bytes >= 24 ? U32(raw + 20) : 0;
        if (bytes < 40 || f.extraSize < 22) *why = "extensible format too short";
        else if (std::memcmp(raw + 24, kPcmSubFormat, 16) != 0) *why = "extensible sub-format other than PCM";
        else if (mask != 0x3F && mask != 0x3) *why = "extensible channel mask other than 5.1 or stereo";
      }
      break;
    case 2: {
      // The coefficient count must account for the whole chunk: 7 coefficients need 22 + 4 x 7 =
      // 50 bytes.
      const uint32_t coefficients = bytes >= 22 ? U16(raw + 20) : 0;
      if (bytes < 22 || bytes != 22 + 4 * coefficients) *why = "ADPCM format size other than 22 + 4 x coefficients";
      else if (coefficients == 0) *why = "ADPCM without coefficients";
      else if (U16(raw + 18) == 0) *why = "ADPCM with 0 samples per block";
      break;
    }
    // These two tags get only the common checks above.
    case 0x161:
    case 0x162:
      break;
    case 0x166:
      if (bytes != 52) *why = "XMA2 format size other than 52";
      break;
    default:
      *why = "unsupported format tag";
  }
  return *why == nullptr;
}

// Handles the chunk at the stream's position. `riffEnd` is an absolute stream position, not a
// length, and the result tells the parse loop to go on, to stop with success or to fail.
WavChunkResult WavReader_ReadChunk(WavReader* r, uint64_t riffEnd) {
  uint8_t head[8];
  const uint64_t at = r->stream->Tell();
  if (at + 8 > riffEnd || !ReadExact(r, head, 8)) {
    Refuse(r, "a chunk header passes the end of the RIFF or of the file");
    return kWavChunkFail;
  }
  const uint32_t id = U32(head), size = U32(head + 4);
  // Added in 64 bits: a size word close to 4 GB would wrap a 32-bit sum and pass the test.
  if (at + 8 + uint64_t(size) > riffEnd) {
    Refuse(r, "a chunk passes the end of the RIFF");
    return kWavChunkFail;
  }
  if (id == Tag("fmt ")) {
    if (size > sizeof(PlatWaveFormat)) {
      Refuse(r, "format chunk larger than 52 bytes");
      return kWavChunkFail;
    }
    // Read into a local so that the caller's format is untouched until the checks have passed.
    PlatWaveFormat f;
    if (!ReadExact(r, &f, size)) {
      Refuse(r, "the format chunk is cut short");
      return kWavChunkFail;
    }
    const char* why = nullptr;
    if (!WavReader_FormatAccepted(f, size, &why)) {
      Refuse(r, why);
      return kWavChunkFail;
    }
    if (r->format) *r->format = f;
    r->formatSeen = true;
    return kWavChunkGoOn;
  }
  if (id == Tag("data")) {
    const uint64_t there = r->limit > r->stream->Tell() ? r->limit - r->stream->Tell() : 0;
    // Without a data pointer the parse ends here with the stream at the first sample byte, ready
    // for streaming. Chunks that follow "data" are then not seen.
    if (!r->data) {
      // A stream plays what its file holds: a data chunk that runs past the
      // end is named, and only the part there is played.
      uint32_t playable = size;
      if (there < size) {
        playable = uint32_t(there);
        Console_PrintfNarrow("Audio: the data chunk of \"%s\" runs past the end of its file (%llu of %u bytes there)",
                             r->name ? r->name : "", static_cast<unsigned long long>(there), size);
      }
      if (r->dataSize) *r->dataSize = playable;
      if (r->dataSize2) *r->dataSize2 = playable;
      return kWavChunkStop;
    }
    // The sizes are written before the checks below, so after a failure they can describe data
    // that was not loaded.
    if (r->dataSize) *r->dataSize = size;
    if (r->dataSize2) *r->dataSize2 = size;
    // The header's sizes are the file's word only: what is not there is not
    // allocated for.
    if (uint64_t(r->stream->Tell()) + size > r->limit) {
      Refuse(r, "the sample data is cut short");
      return kWavChunkFail;
    }
    if (size > kWavMaxLoadedBytes) {
      Refuse(r, "sample data over 256 MB to load whole");
      return kWavChunkFail;
    }
    // An empty data chunk still yields a non-null block, which lets callers take null to mean not
    // loaded.
    uint8_t* data = static_cast<uint8_t*>(AlignedAlloc(size ? size : 16, 16));
    if (!data) {
      Refuse(r, "no memory for the sample data");
      return kWavChunkFail;
    }
    if (size && !ReadExact(r, data, size)) {
      AlignedFree(data);
      Refuse(r, "the sample data is cut short");
      return kWavChunkFail;
    }
    if (*r->data) AlignedFree(*r->data);
    *r->data = data;
    r->dataSeen = true;
    return kWavChunkGoOn;
  }
  if (id == Tag("seek") && r->seekTable) {
    // The block count comes from the format, so "fmt " must precede "seek" and the caller must
    // have asked for the format; otherwise the count is 0 and the chunk is refused. With 10 blocks
    // the chunk must be 40 bytes long.
    const uint16_t blocks = r->formatSeen && r->format && r->format->tag == 0x166 ? U16(&r->format->extra[32]) : 0;
    if (blocks == 0 || size != 4u * blocks || !ReadTable(r, size, r->seekTable, r->seekCount, true)) {
      Refuse(r, "a seek table other than one entry per XMA2 block");
      return kWavChunkFail;
    }
    return kWavChunkGoOn;
  }
  if (id == Tag("dpds") && r->packetTable) {
    if (size % 4 || !ReadTable(r, size, r->packetTable, r->packetCount, false)) {
      Refuse(r, "a packet table that is not whole 32-bit entries");
      return kWavChunkFail;
    }
    return kWavChunkGoOn;
  }
  if (id == Tag("XMA2")) {
    Refuse(r, "an \"XMA2\" chunk");
    return kWavChunkFail;
  }
  // Reached by unknown chunks, and by "seek" and "dpds" when the caller gave no pointer for them.
  if (!SkipExact(r, size)) {
    Refuse(r, "a chunk is cut short");
    return kWavChunkFail;
  }
  return kWavChunkGoOn;
}

// True means only that nothing was refused. A file can end without a format or data chunk, so
// callers must check formatSeen, and dataSeen when they asked for the data.
bool WavReader_Parse(WavReader* r) {
  if (!r || !r->stream) return false;
  r->formatSeen = r->dataSeen = false;
  const uint64_t start = r->stream->Tell();
  uint8_t head[12];
  if (!ReadExact(r, head, 12)) {
    Refuse(r, "shorter than a RIFF header");
    return false;
  }
  if (U32(head) != Tag("RIFF") || (U32(head + 8) != Tag("WAVE") && U32(head + 8) != Tag("XWMA"))) {
    Refuse(r, "not a RIFF \"WAVE\" or \"XWMA\" file");
    return false;
  }
  // The RIFF size word leaves out its own 8-byte header: with a start of 0 and a size of 1036 the
  // end is at 1044.
  const uint64_t riffEnd = start + uint64_t(U32(head + 4)) + 8;
  if (r->stream->Tell() >= riffEnd) return true;
  // Every chunk moves the position on by at least 8 bytes, so this ends.
  for (;;) {
    const WavChunkResult result = WavReader_ReadChunk(r, riffEnd);
    if (result == kWavChunkStop) return true;
    if (result == kWavChunkFail) return false;
    // Plain PCM needs nothing beyond format and data, so the rest is left unread. Other formats go
    // on to the end because their tables may come after the data.
    if (r->formatSeen && r->dataSeen && r->format && r->format->tag == 1) return true;
    if (r->stream->Tell() >= riffEnd) return true;
  }
}
