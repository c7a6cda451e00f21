#include "tools/sample_data/sample_sounds.h"

#include <cmath>
#include <cstring>

#include "foundation/text/name_hash.h"
#include "tools/chunk_builder.h"
#include "tools/level_chunk_writer.h"
#include "tools/sound_chunk_writer.h"
#include "tools/wav_writer.h"

namespace {
uint32_t FloatWord(float f) {
  uint32_t w;
  std::memcpy(&w, &f, sizeof w);
  return w;
}
}  // namespace

std::vector<uint8_t> SampleSounds_GunshotWave() {
  const uint32_t frames = 19200;
  std::vector<uint8_t> pcm;
  pcm.reserve(frames * 2);
  uint32_t seed = 0x2545F491u;
  for (uint32_t i = 0; i < frames; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const float noise = float(int32_t(seed >> 16) - 32768) / 32768.0f;
    const float t = float(i) / 48000.0f;
    // A sharp crack, then a body that dies away over a few tenths.
    const float level = 0.9f * std::exp(-t * 14.0f) + (t < 0.004f ? 0.1f : 0.0f);
    const int16_t s = int16_t(std::lround(std::fmax(-1.0f, std::fmin(1.0f, noise * level)) * 32767.0f));
    pcm.push_back(uint8_t(uint16_t(s)));
    pcm.push_back(uint8_t(uint16_t(s) >> 8));
  }
  return WavWriter_Riff("WAVE", {WavWriter_Chunk("fmt ", WavWriter_PcmFormat(1, 48000, 16)),
                                 WavWriter_Chunk("data", pcm)});
}

std::vector<uint8_t> SampleSounds_GameSoundFile() {
  const char* waveName = "Sounds\\Weapons\\gunshot.wav";
  ChunkBuilder b;
  b.FileHeader();
  // The wave (resource type 3, resident, not looping).
  ResourceChunkWriter_Write(b, 1, 0, 3, 0, waveName, SampleSounds_GunshotWave());
  SoundSampleWriter sample;
  sample.name = "gunshot";
  sample.wordA = NameHash_Compute(waveName);
  sample.factors[0] = 1.0f;
  sample.factors[1] = 1.0f;  // pitch
  sample.factors[2] = 1.0f;  // volume
  SoundSampleWriter_Write(b, sample);
  // The rifle's shot: a one-shot heard to 120 units, full within 10, with
  // a little random pitch; no stimulus of its own (the shot posts its
  // gunfire itself), three at once at most, the oldest giving way.
  SoundDefWriter def;
  def.name = kSampleGunshotSound;
  def.id = NameHash_Compute(kSampleGunshotSound);
  def.words[1] = FloatWord(1.0f);
  def.words[2] = FloatWord(1.0f);
  def.words[3] = FloatWord(0.95f);
  def.words[4] = FloatWord(1.05f);
  def.words[5] = def.words[6] = FloatWord(0.0f);
  def.words[7] = FloatWord(0.5f);
  def.words[8] = FloatWord(1.0f);
  def.kind = 0;
  def.flags = 0x434;
  def.rangeStart = 10.0f;
  def.rangeEnd = 120.0f;
  def.members = {{NameHash_Compute("gunshot"), 0}};
  def.maxDistance = 150.0f;
  def.maxVoices = 3;
  def.byte1 = 100;
  def.stealPolicy = 0;
  def.words[16] = FloatWord(0.0f);
  def.words[17] = FloatWord(0.1f);
  SoundDefWriter_Write(b, def);
  b.EndMarker();
  return b.Take();
}
