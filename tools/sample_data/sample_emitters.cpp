/*
 * Synthesises a looping hum and writes the sound data that plays it, then places it in a level
 * with a reverb zone around it. The sound side is tied together by name hashes: sample to wave,
 * sound to sample, emitter to sound and zone to reverb preset, so both ends of a link must use the
 * same shared constant. The level side is tied by guid: the timer links to the script number
 * passed in, the activate script addresses the controller, and the controller names the emitter.
 */
#include "tools/sample_data/sample_emitters.h"

#include <cmath>
#include <cstring>

#include "foundation/text/name_hash.h"
#include "tools/chunk_builder.h"
#include "tools/engine_class_writer.h"
#include "tools/level_chunk_writer.h"
#include "tools/message_script_writer.h"
#include "tools/presentation_class_writer.h"
#include "tools/sound_chunk_writer.h"
#include "tools/table_chunk_writer.h"
#include "tools/volume_writer.h"
#include "tools/wav_writer.h"

namespace {
constexpr const char* kHumWave = "Sounds\\Props\\generator_hum.wav";
constexpr const char* kHumSample = "generator hum sample";
constexpr const char* kHumSound = "generator hum";
constexpr const char* kYardReverb = "sample yard reverb";

// Keeps the bit pattern of negative values: -300 becomes 0xFFFFFED4.
uint32_t IntWord(int32_t v) { return uint32_t(v); }

// Copies the bits instead of converting the value, so 1.0f becomes 0x3F800000 and not 1.
uint32_t FloatWord(float f) {
  uint32_t w;
  std::memcpy(&w, &f, sizeof w);
  return w;
}

// One second of a 100 Hz hum with its overtones, a whole number of cycles
// so that it loops without a click; 48 kHz mono.
std::vector<uint8_t> HumWave() {
  const uint32_t frames = 48000;
  std::vector<uint8_t> pcm;
  pcm.reserve(frames * 2);
  for (uint32_t i = 0; i < frames; ++i) {
    const float t = float(i) / 48000.0f;
    const float w = 6.2831853f * 100.0f * t;
    // The weights add up to 0.95, so after the 0.2 gain no sample exceeds about 6226 and the cast
    // to 16 bits cannot overflow.
    const float hum = std::sin(w) * 0.5f + std::sin(2.0f * w) * 0.3f + std::sin(3.0f * w) * 0.15f;
    const int16_t s = int16_t(std::lround(hum * 0.2f * 32767.0f));
    // Low byte first, as WAV PCM requires; -2 is stored as FE FF.
    pcm.push_back(uint8_t(uint16_t(s)));
    pcm.push_back(uint8_t(uint16_t(s) >> 8));
  }
  return WavWriter_Riff("WAVE", {WavWriter_Chunk("fmt ", WavWriter_PcmFormat(1, 48000, 16)),
                                 WavWriter_Chunk("data", pcm)});
}
}  // namespace

void SampleEmitters_WriteSounds(ChunkBuilder& b) {
  // The yard's reverb: walls close by, a short bright tail.
  ReverbWriterPreset yard;
  yard.name = kYardReverb;
  // The slots are raw words of mixed type, so each value needs the matching helper: IntWord(1.2f)
  // would truncate to 1. The order is the preset's layout.
  const uint32_t words[11] = {IntWord(-300), IntWord(-600), FloatWord(0.0f), FloatWord(1.2f), FloatWord(0.6f),
                              IntWord(-800), FloatWord(0.01f), IntWord(-400), FloatWord(80.0f), FloatWord(90.0f),
                              FloatWord(5000.0f)};
  std::memcpy(yard.words, words, sizeof words);
  ReverbPresetWriter_Write(b, {yard});
  ResourceChunkWriter_Write(b, 1, 1, 3, 0, kHumWave, HumWave());  // resident, looping
  SoundSampleWriter sample;
  sample.name = kHumSample;
  sample.wordA = NameHash_Compute(kHumWave);
  sample.factors[0] = sample.factors[1] = sample.factors[2] = 1.0f;
  sample.flag1 = true;  // the wave loops
  SoundSampleWriter_Write(b, sample);
  SoundDefWriter def;
  def.name = kHumSound;
  def.id = NameHash_Compute(kHumSound);
  def.words[1] = def.words[2] = FloatWord(1.0f);
  def.words[3] = def.words[4] = FloatWord(1.0f);
  def.words[5] = def.words[6] = FloatWord(0.0f);
  def.words[7] = FloatWord(0.5f);
  def.words[8] = FloatWord(1.0f);
  def.kind = 0;
  def.flags = 0x434;
  def.looped = true;
  // The same 4 to 20 m range is set again on the emitter in SampleEmitters_WriteLevel; change both
  // together.
  def.rangeStart = 4.0f;
  def.rangeEnd = 20.0f;
  def.members = {{NameHash_Compute(kHumSample), 0}};
  def.maxDistance = 25.0f;
  def.maxVoices = 1;
  def.byte1 = 100;
  def.words[16] = FloatWord(0.25f);  // fades in and out over a quarter second
  def.words[17] = FloatWord(0.25f);
  def.category = "props";
  SoundDefWriter_Write(b, def);
}

std::vector<uint8_t> SampleEmitters_ActivateScript() {
  MessageScriptWriterScript script;
  MessageScriptWriterEntry toController;
  toController.type = 3;  // "Activate"
  // Must stay the guid under which SampleEmitters_WriteLevel writes the controller, or the message
  // misses it.
  toController.destination = kSamplePhononController;
  script.entries.push_back(toController);
  return MessageScriptWriter_Script(script);
}

void SampleEmitters_WriteLevel(ChunkBuilder& b, uint16_t script) {
  // The hum, 6 m to the player's left: a sphere of 20 m, not active until
  // its controller says so.
  PhononWriter hum;
  hum.guid = kSamplePhonon;
  hum.soundId = NameHash_Compute(kHumSound);
  hum.position[0] = -6.0f;
  hum.minDistance = 4.0f;
  hum.maxDistance = 20.0f;
  hum.flags = 0;
  PhononWriter_Write(b, 1, 0, {hum});
  PresentationWriterSoundController controller;
  controller.phononGuid = kSamplePhonon;
  controller.position[0] = -6.0f;
  controller.trigger.base.ownState = 0;
  TableChunkWriter_Entity(b, 0, kSamplePhononController, 14, PresentationWriter_SoundController(controller));
  // The yard's reverb zone ("RVBV" version 0): one box round the yard,
  // record version 1 with a wet level of 0.3.
  RegionSetRecordWriter zones;
  RegionRecordWriter yard;
  yard.id = 1;
  yard.boxes = {{-60, 60, -20, 40, -60, 60, 0, 0, 0, 1}};
  yard.prefix = {1, 0, 0, 0};
  const uint32_t preset = NameHash_Compute(kYardReverb), wet = FloatWord(0.3f);
  // Eight bytes, the preset hash and then the wet level, each low byte first: 0.3f is 0x3E99999A,
  // stored as 9A 99 99 3E.
  for (uint32_t w : {preset, wet})
    for (int i = 0; i < 4; ++i) yard.suffix.push_back(uint8_t(w >> (8 * i)));
  zones.regions = {yard};
  zones.treeLeaves = 1;
  // With a single region the tree is one leaf, and its root repeats the six bounds of the box
  // above; resizing the box means changing both.
  const float root[6] = {-60, 60, -20, 40, -60, 60};
  std::memcpy(zones.treeRoot, root, sizeof root);
  b.Begin("RVBV", 0);
  RegionSetWriter_Write(b, zones);
  b.End();
  EngineClassWriterTimeTrigger timer;
  // Both start equal, so the full 12 seconds are still to run when the level begins.
  timer.duration = timer.remaining = 12.0f;
  timer.polled.trigger.base.links = {{2, script}};
  TableChunkWriter_Entity(b, 0, kSamplePhononTimer, 1, EngineClassWriter_TimeTrigger(timer));
}
