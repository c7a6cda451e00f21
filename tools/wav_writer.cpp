/*
 * Assembles RIFF files in memory from chunks, and makes the format bodies and sample data that go
 * into them. A file is built inside out: a format helper and a sample helper give bodies, these
 * are wrapped as chunks, and the RIFF writer joins them behind one header. The size stored for a
 * chunk is kept apart from its body, which is how a seed can state a false length.
 */
#include "tools/wav_writer.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {
// Low byte first, as RIFF requires; bits above the sixteenth are dropped.
void Put16(std::vector<uint8_t>* out, uint32_t v) {
  out->push_back(uint8_t(v));
  out->push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>* out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
}  // namespace

WavChunk WavWriter_Chunk(const char* id, const std::vector<uint8_t>& body) {
  return WavWriter_ChunkSized(id, body, uint32_t(body.size()));
}

WavChunk WavWriter_ChunkSized(const char* id, const std::vector<uint8_t>& body, uint32_t writtenSize) {
  WavChunk c;
  // Copies exactly four bytes without a terminator, so id must have four readable ones.
  std::memcpy(c.id, id, 4);
  c.body = body;
  c.size = writtenSize;
  return c;
}

std::vector<uint8_t> WavWriter_Riff(const char* form, const WavChunks& chunks, uint32_t riffSize) {
  std::vector<uint8_t> body;
  body.insert(body.end(), form, form + 4);
  for (const WavChunk& c : chunks) {
    body.insert(body.end(), c.id, c.id + 4);
    Put32(&body, c.size);
    body.insert(body.end(), c.body.begin(), c.body.end());
  }
  std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
  // The RIFF size counts the form and the chunks but not the 8 bytes before them: a file with a
  // 16-byte format and 128 data bytes says 164 and is 172 long. UINT32_MAX asks for the true size,
  // so it can't be written as a false one.
  Put32(&out, riffSize == UINT32_MAX ? uint32_t(body.size()) : riffSize);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::vector<uint8_t> WavWriter_RawFormat(uint16_t tag, uint16_t channels, uint32_t rate, uint32_t average,
                                         uint16_t align, uint16_t bits, const std::vector<uint8_t>& extra) {
  std::vector<uint8_t> f;
  Put16(&f, tag);
  Put16(&f, channels);
  Put32(&f, rate);
  Put32(&f, average);
  Put16(&f, align);
  Put16(&f, bits);
  // No length word is added for the extra bytes; callers that need one put it first in extra.
  f.insert(f.end(), extra.begin(), extra.end());
  return f;
}

std::vector<uint8_t> WavWriter_PcmFormat(uint16_t channels, uint32_t rate, uint16_t bits) {
  // Bytes per frame: stereo at 16 bits gives 4, and at 48000 Hz an average of 192000 bytes a
  // second.
  const uint16_t align = uint16_t(channels * (bits / 8));
  return WavWriter_RawFormat(1, channels, rate, rate * align, align, bits);
}

std::vector<uint8_t> WavWriter_AdpcmFormat(uint16_t channels, uint32_t rate, uint16_t blockAlign) {
  static const int16_t kCoefficients[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};
  // Each channel spends 7 header bytes, which already carry 2 samples, and every later byte holds
  // two 4-bit samples. For 512 bytes in stereo: (512 - 14) * 2 / 2 + 2 = 500. channels must not be
  // 0, and blockAlign must be at least 7 * channels or the unsigned subtraction wraps.
  const uint32_t perBlock = (uint32_t(blockAlign) - 7u * channels) * 2u / channels + 2u;
  std::vector<uint8_t> extra;
  // Counts what follows it: 2 + 2 + 7 * 4 bytes.
  Put16(&extra, 32);  // extra size
  Put16(&extra, perBlock);
  Put16(&extra, 7);
  for (const auto& c : kCoefficients) {
    Put16(&extra, uint16_t(c[0]));
    Put16(&extra, uint16_t(c[1]));
  }
  // Multiplies before dividing to keep precision: 44100 * 512 / 500 gives 45158. The product has
  // to fit in 32 bits.
  return WavWriter_RawFormat(2, channels, rate, rate * blockAlign / perBlock, blockAlign, 4, extra);
}

std::vector<uint8_t> WavWriter_ExtensibleFormat(uint16_t channels, uint32_t rate, uint16_t bits, uint32_t mask) {
  static const uint8_t kPcm[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                   0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  const uint16_t align = uint16_t(channels * (bits / 8));
  std::vector<uint8_t> extra;
  // The 22 bytes after this word: 2 for bits, 4 for the mask, 16 for the table.
  Put16(&extra, 22);
  Put16(&extra, bits);
  Put32(&extra, mask);
  extra.insert(extra.end(), kPcm, kPcm + 16);
  return WavWriter_RawFormat(0xFFFE, channels, rate, rate * align, align, bits, extra);
}

std::vector<uint8_t> WavWriter_Tone(uint16_t channels, uint32_t rate, uint32_t frames, float amplitude) {
  std::vector<uint8_t> out;
  const int32_t level = int32_t(std::lround(amplitude * 32767.0f));
  // Frames in half a period: 24 at 48000 Hz. Rates below 2000 would give 0 and a division by zero
  // in the loop, so they use 1.
  const uint32_t half = rate / 2000 ? rate / 2000 : 1;
  for (uint32_t f = 0; f < frames; ++f) {
    // Even half periods are positive and odd ones negative; every channel gets the same sample.
    const int32_t s = (f / half) & 1 ? -level : level;
    for (uint16_t c = 0; c < channels; ++c) Put16(&out, uint16_t(int16_t(s)));
  }
  return out;
}

std::vector<uint8_t> WavWriter_PcmFile(uint16_t channels, uint32_t rate, uint32_t frames, float amplitude) {
  return WavWriter_Riff("WAVE", {WavWriter_Chunk("fmt ", WavWriter_PcmFormat(channels, rate, 16)),
                                 WavWriter_Chunk("data", WavWriter_Tone(channels, rate, frames, amplitude))});
}

std::vector<uint8_t> WavWriter_AdpcmSilence(uint16_t channels, uint16_t blockAlign, uint32_t blocks) {
  std::vector<uint8_t> out;
  for (uint32_t b = 0; b < blocks; ++b) {
    std::vector<uint8_t> block(blockAlign, 0);
    // The block opens with one predictor byte per channel, then a 16-bit delta for each. In stereo
    // the low delta bytes are 2 and 4; the zero high bytes make the value 16.
    for (uint16_t c = 0; c < channels; ++c) block[channels + 2 * c] = 16;  // delta
    out.insert(out.end(), block.begin(), block.end());
  }
  return out;
}

std::vector<std::vector<uint8_t>> WavWriter_FuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  seeds.push_back(WavWriter_PcmFile(1, 22050, 64, 0.5f));
  seeds.push_back(WavWriter_PcmFile(2, 48000, 32, 0.25f));
  // 16 frames are shorter than the 24-frame half period, so all samples here are positive.
  const std::vector<uint8_t> tone = WavWriter_Tone(2, 48000, 16, 0.5f);
  // data before fmt, an unknown chunk between them.
  seeds.push_back(WavWriter_Riff("WAVE", {WavWriter_Chunk("data", tone), WavWriter_Chunk("LIST", {1, 2, 3, 4}),
                                          WavWriter_Chunk("fmt ", WavWriter_PcmFormat(2, 48000, 16))}));
  // The block size is 512 in both calls and must stay equal for the data to match its format.
  seeds.push_back(WavWriter_Riff("WAVE", {WavWriter_Chunk("fmt ", WavWriter_AdpcmFormat(2, 44100, 512)),
                                          WavWriter_Chunk("data", WavWriter_AdpcmSilence(2, 512, 2))}));
  seeds.push_back(WavWriter_Riff("WAVE", {WavWriter_Chunk("fmt ", WavWriter_ExtensibleFormat(2, 48000, 16, 0x3)),
                                          WavWriter_Chunk("data", tone)}));
  seeds.push_back(WavWriter_Riff("XWMA", {WavWriter_Chunk("fmt ", WavWriter_RawFormat(0x161, 2, 44100, 6000, 2230, 16)),
                                          WavWriter_Chunk("dpds", {0, 16, 0, 0, 0, 32, 0, 0}),
                                          WavWriter_Chunk("data", std::vector<uint8_t>(2230, 0))}));
  // Hostile: a chunk past the RIFF end, a truncated data chunk, an empty
  // RIFF, zero-size chunks.
  seeds.push_back(WavWriter_Riff("WAVE", {WavWriter_Chunk("fmt ", WavWriter_PcmFormat(2, 48000, 16)),
                                          WavWriter_ChunkSized("data", tone, 1u << 30)}));
  std::vector<uint8_t> cut = WavWriter_PcmFile(2, 48000, 32, 0.5f);
  // Keeps 86 of 172 bytes: the 44 header bytes and 42 of the 128 data bytes, while both sizes
  // still state the full length.
  cut.resize(cut.size() / 2);
  seeds.push_back(cut);
  // Twelve bytes in all, with a RIFF size of 4 for the form.
  seeds.push_back(WavWriter_Riff("WAVE", {}));
  // A four-character string of zeros gives the id copy its four readable bytes.
  seeds.push_back(WavWriter_Riff("WAVE", {WavWriter_Chunk(std::string(4, '\0').c_str(), {}),
                                          WavWriter_Chunk(std::string(4, '\0').c_str(), {})}));
  return seeds;
}
