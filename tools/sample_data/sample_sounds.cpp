#include "tools/sample_data/sample_sounds.h"
#include "tools/sample_data/sample_hud_marks.h"

#include <cmath>
#include <cstring>

#include "foundation/text/name_hash.h"
#include "tools/chunk_builder.h"
#include "tools/sample_data/sample_dialogue.h"
#include "tools/sample_data/sample_emitters.h"
#include "tools/sample_data/sample_music.h"
#include "tools/sample_data/sample_shots.h"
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

std::vector<uint8_t> SampleSounds_ThudWave() {
  const uint32_t frames = 14400;
  std::vector<uint8_t> pcm;
  pcm.reserve(frames * 2);
  uint32_t seed = 0x6C8E9CF5u;
  for (uint32_t i = 0; i < frames; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const float noise = float(int32_t(seed >> 16) - 32768) / 32768.0f;
    const float t = float(i) / 48000.0f;
    // A low knock of wood on the ground, gone in a quarter of a second.
    const float body = std::sin(6.2831853f * 95.0f * t) * 0.7f + noise * 0.25f;
    const float level = std::exp(-t * 18.0f);
    const int16_t s = int16_t(std::lround(std::fmax(-1.0f, std::fmin(1.0f, body * level)) * 32767.0f));
    pcm.push_back(uint8_t(uint16_t(s)));
    pcm.push_back(uint8_t(uint16_t(s) >> 8));
  }
  return WavWriter_Riff("WAVE", {WavWriter_Chunk("fmt ", WavWriter_PcmFormat(1, 48000, 16)),
                                 WavWriter_Chunk("data", pcm)});
}

std::vector<uint8_t> SampleSounds_BlastWave() {
  const uint32_t frames = 38400;
  std::vector<uint8_t> pcm;
  pcm.reserve(frames * 2);
  uint32_t seed = 0x1B873593u;
  float low = 0.0f;
  for (uint32_t i = 0; i < frames; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const float noise = float(int32_t(seed >> 16) - 32768) / 32768.0f;
    const float t = float(i) / 48000.0f;
    // The noise smoothed into a roar, loud at once and dying over the
    // best part of a second.
    low += (noise - low) * 0.08f;
    const float level = std::exp(-t * 4.5f);
    const int16_t s = int16_t(std::lround(std::fmax(-1.0f, std::fmin(1.0f, low * 3.0f * level)) * 32767.0f));
    pcm.push_back(uint8_t(uint16_t(s)));
    pcm.push_back(uint8_t(uint16_t(s) >> 8));
  }
  return WavWriter_Riff("WAVE", {WavWriter_Chunk("fmt ", WavWriter_PcmFormat(1, 48000, 16)),
                                 WavWriter_Chunk("data", pcm)});
}

namespace {
// One sample leaf of a wave and a one-shot definition of it.
void WriteOneShot(ChunkBuilder& b, const char* waveName, const char* sampleName, const char* defName, float nearest,
                  float farthest, float pitchSpread, const char* category, const char* snapshot, uint32_t id = 0,
                  uint32_t flags = 0x434, uint32_t mode = 0) {
  SoundSampleWriter sample;
  sample.name = sampleName;
  sample.wordA = NameHash_Compute(waveName);
  sample.factors[0] = sample.factors[1] = sample.factors[2] = 1.0f;  // superseded, pitch, volume
  SoundSampleWriter_Write(b, sample);
  SoundDefWriter def;
  def.name = defName;
  def.id = id ? id : NameHash_Compute(defName);
  def.words[1] = def.words[2] = FloatWord(1.0f);
  def.words[3] = FloatWord(1.0f - pitchSpread);
  def.words[4] = FloatWord(1.0f + pitchSpread);
  def.words[5] = def.words[6] = FloatWord(0.0f);
  def.words[7] = FloatWord(0.5f);
  def.words[8] = FloatWord(1.0f);
  def.kind = 0;
  def.flags = flags;
  def.modeWords[0] = mode;  // 1: two-dimensional, on the front pair
  def.rangeStart = nearest;
  def.rangeEnd = farthest;
  def.members = {{NameHash_Compute(sampleName), 0}};
  def.maxDistance = farthest * 1.25f;
  def.maxVoices = 3;
  def.byte1 = 100;
  def.stealPolicy = 0;
  def.words[16] = FloatWord(0.0f);
  def.words[17] = FloatWord(0.1f);
  def.category = category;
  if (snapshot) {
    def.w21 = NameHash_Compute(snapshot);
    def.w22 = FloatWord(-1.0f);  // the snapshot's own fade
  }
  SoundDefWriter_Write(b, def);
}
}  // namespace

std::vector<uint8_t> SampleSounds_GameSoundFile() {
  const char* shot = "Sounds\\Weapons\\gunshot.wav";
  const char* thud = "Sounds\\Props\\crate_thud.wav";
  const char* step = "Sounds\\Foley\\footstep.wav";
  const char* blast = "Sounds\\Weapons\\trap_blast.wav";
  ChunkBuilder b;
  b.FileHeader();
  // The waves (resource type 3, resident, not looping).
  ResourceChunkWriter_Write(b, 1, 0, 3, 0, shot, SampleSounds_GunshotWave());
  ResourceChunkWriter_Write(b, 1, 0, 3, 0, thud, SampleSounds_ThudWave());
  ResourceChunkWriter_Write(b, 1, 0, 3, 0, step, SampleShots_FootstepWave());
  ResourceChunkWriter_Write(b, 1, 0, 3, 0, blast, SampleSounds_BlastWave());
  // The mixer: effects under "sfx", weapons and props below it; the
  // default snapshot holds every category at full, and a heavy landing
  // rings in the ears: for two seconds the weapons sound muffled to half,
  // coming back over half a second.
  SoundMixerWriter mixer;
  mixer.version = 10;
  mixer.word = FloatWord(1.0f);
  // The master effect: a limiter that holds the mix under 0.6 of full
  // scale (1 ms look-ahead, 100 ms release); no ducking.
  mixer.effectBlocks = true;
  const float master[4] = {0.6f, 1.0f, 100.0f, 1.0f};
  std::memcpy(mixer.master, master, sizeof master);
  SoundMixerWriterCategory sfx;
  sfx.name = "sfx";
  sfx.words[0] = FloatWord(1.0f);
  sfx.flags[0] = sfx.flags[1] = sfx.flags[2] = sfx.flags[3] = 0;
  sfx.flags[4] = sfx.flags[5] = sfx.flags[6] = 1;
  sfx.reverbSend = sfx.environmentSend = 1.0f;
  SoundMixerWriterCategory weapons = sfx, props = sfx;
  weapons.name = "weapons";
  weapons.parent = "sfx";
  props.name = "props";
  props.parent = "sfx";
  mixer.categories = {sfx, weapons, props};
  SoundMixerWriterSnapshot impact;
  impact.name = "crate impact";
  SoundMixerWriterEntry muffled;
  muffled.category = "weapons";
  muffled.volume = 0.5f;
  impact.list = {muffled};
  impact.fadeIn = 0.0f;
  impact.fadeOut = 0.5f;
  impact.duration = 2.0f;
  impact.environmentChain = 0;
  SoundMixerWriterSnapshot base;
  base.name = "default";
  for (const char* c : {"sfx", "weapons", "props"}) {
    SoundMixerWriterEntry full;
    full.category = c;
    base.list.push_back(full);
  }
  base.priority = 0;
  base.environmentChain = 0;
  // The yard on alert: the props (the generator's hum) fall back to 40%
  // while the music says so.
  SoundMixerWriterSnapshot alert;
  alert.name = "music alert";
  SoundMixerWriterEntry quieter;
  quieter.category = "props";
  quieter.volume = 0.4f;
  alert.list = {quieter};
  alert.fadeIn = 0.5f;
  alert.fadeOut = 0.5f;
  alert.environmentChain = 0;
  mixer.snapshots = {base, impact, alert};
  SoundMixerWriter_Write(b, mixer);
  // The rifle's shot: full within 10 units, silent past 120, a little
  // random pitch; no stimulus of its own (the shot posts its gunfire
  // itself); three at once at most, the oldest giving way; a wall between
  // the shot and the listener muffles it (flag 0x2, the obstruction tests).
  WriteOneShot(b, shot, "gunshot", kSampleGunshotSound, 10.0f, 120.0f, 0.05f, "weapons", nullptr, 0, 0x436);
  // A trap's blast (its blast effect plays it): full within 30 units and
  // heard far across the level, silent past 200.
  WriteOneShot(b, blast, "trap blast sample", kSampleTrapBlastSound, 30.0f, 200.0f, 0.0f, "weapons", nullptr);
  // The dropped crate's landing (its contact effect names "crate thud").
  WriteOneShot(b, thud, "crate thud sample", "crate thud", 4.0f, 40.0f, 0.0f, "props", "crate impact");
  // A foot-fall (the walk clips' footstep event names it): soft, full
  // within a unit, silent past 8.
  WriteOneShot(b, step, "footstep sample", kSampleFootstepSound, 1.0f, 8.0f, 0.0f, "sfx", nullptr);
  // The Audio options page's previews (the ids its sliders play): the
  // knock for the effects slider, and for the music slider, which only
  // previews outside the front end. Played without a place, they are
  // two-dimensional and dry like the HUD's sounds below.
  WriteOneShot(b, thud, "sfx preview sample", "options sfx preview", 4.0f, 40.0f, 0.0f, "sfx", nullptr,
               kSampleSfxPreviewSound, 0x404, 1);
  WriteOneShot(b, thud, "music preview sample", "options music preview", 4.0f, 40.0f, 0.0f, "sfx", nullptr,
               kSampleMusicPreviewSound, 0x404, 1);
  // The HUD markers' appear sound (a tag's or a ping's): played without a
  // place, so two-dimensional on the front pair (a three-dimensional voice
  // without a place has no speaker gains and is heard only through its
  // reverb send), and dry (no reverb or environment send, flags 0x404): the
  // HUD's knock is in the player's ears, not in the yard.
  WriteOneShot(b, thud, "hud marker sample", kSampleMarkerAppearSound, 4.0f, 40.0f, 0.0f, "sfx", nullptr, 0, 0x404, 1);
  // The guard's two lines.
  SampleDialogue_WriteSounds(b);
  // The yard's music.
  SampleMusic_WriteSounds(b);
  // The generator's hum.
  SampleEmitters_WriteSounds(b);
  b.EndMarker();
  return b.Take();
}
