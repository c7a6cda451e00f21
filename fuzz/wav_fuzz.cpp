// Runs the RIFF/WAVE reader over arbitrary bytes with their true size: the
// header, every chunk size and format field, the data, seek and packet
// tables meet every truncation. Seeds: orvex_sample_data --fuzz-seeds.
#include <cstddef>
#include <cstdint>

#include "audio/device/wav_reader.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/memory_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  MemoryStream* ms = MemoryStream_Create(uint32_t(size) + 16);
  if (!ms) return 0;
  if (size) ms->Write(data, uint32_t(size));
  ms->BeginRead();
  MemoryStreamReader stream(ms);
  PlatWaveFormat format;
  uint32_t bytes = 0, bytes2 = 0, seekCount = 0, packetCount = 0;
  uint8_t* samples = nullptr;
  uint32_t* seek = nullptr;
  uint32_t* packets = nullptr;
  WavReader r;
  r.stream = &stream;
  r.limit = (size & 1) ? size : UINT64_MAX;
  r.format = &format;
  r.dataSize = &bytes;
  r.dataSize2 = &bytes2;
  r.data = (size & 2) ? nullptr : &samples;
  r.seekTable = &seek;
  r.seekCount = &seekCount;
  r.packetTable = &packets;
  r.packetCount = &packetCount;
  WavReader_Parse(&r);
  AlignedFree(samples);
  AlignedFree(seek);
  AlignedFree(packets);
  MemoryStream_Destroy(ms);
  return 0;
}
