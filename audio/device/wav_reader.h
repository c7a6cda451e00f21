// The RIFF/WAVE reader: parses the header of a "WAVE" or "XWMA" file from a
// read stream, fills the format (52 bytes at most) and, when asked, reads the
// sample data, the XMA2 seek table and the xWMA packet table.
//
//   PlatWaveFormat format;
//   uint32_t size = 0;
//   uint8_t* data = nullptr;
//   WavReader reader;
//   reader.stream = &stream;              // positioned at "RIFF"
//   reader.limit = stream.Tell() + assetBytes;
//   reader.format = &format;
//   reader.dataSize = &size;
//   reader.data = &data;                  // AlignedAlloc'd, the caller frees
//   if (!WavReader_Parse(&reader)) ...    // refused with a console message
//
// Everything read is untrusted: a short read, a chunk that passes the RIFF
// end or the limit, and a format the device could not play all fail.
#pragma once
#include <cstdint>

#include "platform/audio.h"

class ChunkReader;

struct WavReader {
  ChunkReader* stream = nullptr;
  uint64_t limit = UINT64_MAX;  // no byte at or past this position is read
  PlatWaveFormat* format = nullptr;
  uint32_t* dataSize = nullptr;
  uint32_t* dataSize2 = nullptr;
  uint8_t** data = nullptr;          // null: the data is not read (stop at "data")
  uint32_t** seekTable = nullptr;    // XMA2 "seek" entries (AlignedAlloc'd)
  uint32_t* seekCount = nullptr;
  uint32_t** packetTable = nullptr;  // xWMA "dpds" entries (AlignedAlloc'd)
  uint32_t* packetCount = nullptr;
  const char* name = "";  // the file, for the console messages
  bool formatSeen = false;
  bool dataSeen = false;
};

enum WavChunkResult : int32_t { kWavChunkGoOn = 0, kWavChunkStop = 1, kWavChunkFail = 2 };

bool WavReader_Parse(WavReader* reader);
WavChunkResult WavReader_ReadChunk(WavReader* reader, uint64_t riffEnd);
// The format checks the reader applies to a "fmt " chunk of `bytes` bytes.
bool WavReader_FormatAccepted(const PlatWaveFormat& format, uint32_t bytes, const char** why);
