// Writer of RIFF/WAVE files for tests, the fuzz seeds and the sample data:
// well-formed PCM, MS-ADPCM and extensible files, and hostile ones (chunks
// in any order, wrong sizes, truncation).
//
//   WavChunks chunks = {WavWriter_Chunk("fmt ", WavWriter_PcmFormat(2, 48000, 16)),
//                       WavWriter_Chunk("data", WavWriter_Tone(2, 48000, 480, 0.5f))};
//   std::vector<uint8_t> file = WavWriter_Riff("WAVE", chunks);
#pragma once
#include <cstdint>
#include <vector>

struct WavChunk {
  char id[4];
  std::vector<uint8_t> body;
  uint32_t size;  // the size written (the body's by default)
};
using WavChunks = std::vector<WavChunk>;

WavChunk WavWriter_Chunk(const char* id, const std::vector<uint8_t>& body);
WavChunk WavWriter_ChunkSized(const char* id, const std::vector<uint8_t>& body, uint32_t writtenSize);
// "RIFF", the size (riffSize, or the true one when UINT32_MAX), the form
// ("WAVE" or "XWMA") and the chunks back to back.
std::vector<uint8_t> WavWriter_Riff(const char* form, const WavChunks& chunks, uint32_t riffSize = UINT32_MAX);

// Format chunk bodies.
std::vector<uint8_t> WavWriter_PcmFormat(uint16_t channels, uint32_t rate, uint16_t bits);
// The seven standard coefficient pairs; blockAlign per channel count.
std::vector<uint8_t> WavWriter_AdpcmFormat(uint16_t channels, uint32_t rate, uint16_t blockAlign);
std::vector<uint8_t> WavWriter_ExtensibleFormat(uint16_t channels, uint32_t rate, uint16_t bits, uint32_t mask);
// A raw format body: tag, channels, rate, average, align, bits (16 bytes),
// then the extra bytes given.
std::vector<uint8_t> WavWriter_RawFormat(uint16_t tag, uint16_t channels, uint32_t rate, uint32_t average,
                                         uint16_t align, uint16_t bits, const std::vector<uint8_t>& extra = {});

// 16-bit PCM frames of a 1 kHz square wave at the amplitude (0..1).
std::vector<uint8_t> WavWriter_Tone(uint16_t channels, uint32_t rate, uint32_t frames, float amplitude);
// A whole 16-bit PCM file.
std::vector<uint8_t> WavWriter_PcmFile(uint16_t channels, uint32_t rate, uint32_t frames, float amplitude);
// ADPCM blocks that hold silence (predictor 0, delta 16, zero samples).
std::vector<uint8_t> WavWriter_AdpcmSilence(uint16_t channels, uint16_t blockAlign, uint32_t blocks);

// The seeds of fuzz/wav_fuzz.cpp: well-formed files of each kind and the
// hostile headers.
std::vector<std::vector<uint8_t>> WavWriter_FuzzSeeds();
