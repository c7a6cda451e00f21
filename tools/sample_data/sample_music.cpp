#include "tools/sample_data/sample_music.h"

#include <cmath>
#include <cstring>
#include <string>

#include "foundation/text/name_hash.h"
#include "tools/chunk_builder.h"
#include "tools/engine_class_writer.h"
#include "tools/level_chunk_writer.h"
#include "tools/logic_graph_writer.h"
#include "tools/message_script_writer.h"
#include "tools/sound_chunk_writer.h"
#include "tools/table_chunk_writer.h"
#include "tools/wav_writer.h"

namespace {
constexpr const char* kTrackName = "sample yard theme";
constexpr const char* kLayerStream = "sounds/music/sample_yard_theme.wav";
constexpr float kTrackSeconds = 8.0f;
constexpr const char* kWindStream = "sounds/ambience/sample_yard_wind.wav";
constexpr float kWindSeconds = 4.0f;

uint32_t FloatWord(float f) {
  uint32_t w;
  std::memcpy(&w, &f, sizeof w);
  return w;
}

// A soft minor chord that swells with each 2-second bar, 48 kHz mono: a
// quiet bed under the level's voices (its peak stays below 2000).
std::vector<uint8_t> ThemeWave() {
  const uint32_t frames = uint32_t(kTrackSeconds * 48000.0f);
  std::vector<uint8_t> pcm;
  pcm.reserve(frames * 2);
  const float notes[3] = {110.0f, 130.81f, 164.81f};
  for (uint32_t i = 0; i < frames; ++i) {
    const float t = float(i) / 48000.0f;
    const float bar = std::fmod(t, 2.0f);
    const float envelope = 0.55f + 0.45f * std::sin(3.14159265f * bar / 2.0f);
    float v = 0.0f;
    for (float n : notes) v += std::sin(6.2831853f * n * t) * 0.022f;
    const int16_t s = int16_t(std::lround(v * envelope * 32767.0f * 0.8f));
    pcm.push_back(uint8_t(uint16_t(s)));
    pcm.push_back(uint8_t(uint16_t(s) >> 8));
  }
  return WavWriter_Riff("WAVE", {WavWriter_Chunk("fmt ", WavWriter_PcmFormat(1, 48000, 16)),
                                 WavWriter_Chunk("data", pcm)});
}

// A soft wind: low-passed noise from a fixed seed whose gusts rise and
// fall twice in its 4 s loop, 48 kHz mono, quieter still than the music.
std::vector<uint8_t> WindWave() {
  const uint32_t frames = uint32_t(kWindSeconds * 48000.0f);
  std::vector<uint8_t> pcm;
  pcm.reserve(frames * 2);
  uint32_t seed = 0x2545F491u;
  float low = 0.0f;
  for (uint32_t i = 0; i < frames; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const float noise = float(int32_t(seed >> 8) - (1 << 23)) / float(1 << 23);
    low += (noise - low) * 0.05f;
    const float t = float(i) / 48000.0f;
    const float gust = 0.6f + 0.4f * std::sin(6.2831853f * t / 2.0f);
    const int16_t v = int16_t(std::lround(low * gust * 3000.0f));
    pcm.push_back(uint8_t(uint16_t(v)));
    pcm.push_back(uint8_t(uint16_t(v) >> 8));
  }
  return WavWriter_Riff("WAVE", {WavWriter_Chunk("fmt ", WavWriter_PcmFormat(1, 48000, 16)),
                                 WavWriter_Chunk("data", pcm)});
}

// A state record (version 9) of a switch (its kind data version 3) to the
// track, its one layer heard, from the start mark, looping.
std::vector<uint8_t> SwitchRecord() {
  ChunkBuilder c;
  c.U32(9).U32(1).U32(NameHash_Compute(kSampleMusicState));
  c.String(kSampleMusicState).U8(1);  // the name, queueing allowed
  c.U32(0).F32(0.0f).U32(0);          // no snapshots
  c.U32(3).U32(NameHash_Compute(kTrackName)).U32(1).U8(0).U8(1).U8(1);
  return c.Take();
}
// The alert: a layer fade (state record version 9, kind 3) that waits for a
// bar line and lowers layer 1 from full to 40% over 2 s; queueing allowed;
// the snapshot "music alert" at 0.5 s.
std::vector<uint8_t> AlertRecord() {
  ChunkBuilder c;
  c.U32(9).U32(3).U32(NameHash_Compute(kSampleMusicAlertState));
  c.String(kSampleMusicAlertState).U8(1);
  c.U32(NameHash_Compute("music alert")).F32(0.5f).U32(0);
  c.U32(2).U8(1).U32(1);             // kind data version 2, wait for a bar, one layer
  c.U32(2).U32(0).U32(2);            // lower only; a curve of two points
  c.U32(0).F32(0.0f).F32(1.0f).U8(0);
  c.U32(0).F32(2.0f).F32(0.4f).U8(0);
  return c.Take();
}

// Zone 1's music graph: start -> ask for the alert -> wait (the graph holds
// there, so it asks once) -> end.
std::vector<uint8_t> AlertGraph() {
  constexpr uint32_t kStart = 0x81217164u, kEnd = 0xA03F515Du, kWait = 0x317BE8F8u, kMusicState = 0xBD0E9965u;
  std::vector<uint8_t> state;
  for (uint32_t w : {0u, NameHash_Compute(kSampleMusicAlertState)})
    for (int i = 0; i < 4; ++i) state.push_back(uint8_t(w >> (8 * i)));
  LogicGraphWriterGraph g;
  g.nodes.push_back(LogicGraphWriter_Node(kStart, 0, {5}));
  g.nodes.push_back(LogicGraphWriter_Node(kMusicState, 5, {6}, state));
  g.nodes.push_back(LogicGraphWriter_Node(kWait, 6, {1}, LogicGraphWriter_WaitData(0.0f, 3600.0f, false, false)));
  g.nodes.push_back(LogicGraphWriter_Node(kEnd, 1, {}));
  return LogicGraphWriter_Record(g);
}
}  // namespace

void SampleMusic_WriteSounds(ChunkBuilder& b) {
  // "ASTS" version 1: the layer's wave streams from this file, its RIFF
  // data right after the table.
  // The wind follows it and loops.
  const std::vector<uint8_t> wave = ThemeWave();
  const std::vector<uint8_t> wind = WindWave();
  auto table = [&](ChunkBuilder& out, uint32_t at) {
    out.Begin("ASTS", 1).U32(2).String(kLayerStream).U8(0).U32(uint32_t(wave.size())).U32(at);
    out.String(kWindStream).U8(1).U32(uint32_t(wind.size())).U32(at + uint32_t(wave.size()));
  };
  ChunkBuilder measure;
  table(measure, 0);
  table(b, b.Size() + measure.Size());
  b.Bytes(wave.data(), uint32_t(wave.size()));
  b.Bytes(wind.data(), uint32_t(wind.size()));
  b.End();
  // "DYMU" version 2: the track (words: loop start 0, loop end 8, start 0,
  // end none, volume 0.8, 120 beats per minute, 4 beats per bar) and the
  // state.
  MusicWriter m;
  m.version = 2;
  MusicStateWriter track;
  track.version = 11;
  track.name = kTrackName;
  track.layers = {kLayerStream};
  track.words[1] = FloatWord(0.0f);
  track.words[2] = FloatWord(kTrackSeconds);
  track.words[3] = FloatWord(0.0f);
  track.words[4] = FloatWord(0.0f);
  track.words[5] = FloatWord(0.8f);
  track.words[6] = FloatWord(120.0f);
  track.words[7] = 4;
  track.modes[0] = track.modes[1] = track.modes[2] = track.modes[3] = 2;
  track.flag = true;
  track.nameHashWord = 0xB39A6962u;
  track.volumes = {1.0f};
  m.states.push_back(track);
  m.cueRecords.push_back(SwitchRecord());
  MusicWriter_Write(b, "DYMU", m);
  // "DYMC" version 2: the alert and zone 1's graph.
  MusicWriter graphs;
  graphs.version = 2;
  graphs.cueRecords.push_back(AlertRecord());
  graphs.graphRecords.push_back({kSampleMusicZone, AlertGraph()});
  MusicWriter_Write(b, "DYMC", graphs);
}

std::vector<uint8_t> SampleMusic_TriggerScript() {
  MessageScriptWriterScript script;
  MessageScriptWriterEntry toTrigger;
  toTrigger.type = 5;  // "Trigger"
  toTrigger.destination = kSampleMusicTrigger;
  script.entries.push_back(toTrigger);
  return MessageScriptWriter_Script(script);
}

std::vector<uint8_t> SampleMusic_ZoneScript() {
  MessageScriptWriterScript script;
  MessageScriptWriterEntry toTrigger;
  toTrigger.type = 5;  // "Trigger"
  toTrigger.destination = kSampleMusicZoneTrigger;
  script.entries.push_back(toTrigger);
  return MessageScriptWriter_Script(script);
}

void SampleMusic_WriteLevel(ChunkBuilder& b, uint16_t script, uint16_t zoneScript) {
  // The dynamic music trigger (class 84): its polled block, version 3, the
  // state id and mode 0 (ask for the state).
  EngineClassWriterPolled polled;
  std::vector<uint8_t> body;
  EngineClassWriter_PolledBlock(body, polled);
  for (uint32_t w : {3u, NameHash_Compute(kSampleMusicState), 0u})
    for (int i = 0; i < 4; ++i) body.push_back(uint8_t(w >> (8 * i)));
  TableChunkWriter_Entity(b, 0, kSampleMusicTrigger, 84, body);
  EngineClassWriterTimeTrigger timer;
  timer.duration = timer.remaining = 0.5f;
  timer.polled.trigger.base.links = {{2, script}};
  TableChunkWriter_Entity(b, 0, kSampleMusicTimer, 1, EngineClassWriter_TimeTrigger(timer));
  // The zone's trigger: mode 1, select the music graph of zone 1.
  std::vector<uint8_t> zone;
  EngineClassWriter_PolledBlock(zone, polled);
  for (uint32_t w : {3u, kSampleMusicZone, 1u})
    for (int i = 0; i < 4; ++i) zone.push_back(uint8_t(w >> (8 * i)));
  TableChunkWriter_Entity(b, 0, kSampleMusicZoneTrigger, 84, zone);
  EngineClassWriterTimeTrigger zoneTimer;
  zoneTimer.duration = zoneTimer.remaining = 8.0f;
  zoneTimer.polled.trigger.base.links = {{2, zoneScript}};
  TableChunkWriter_Entity(b, 0, kSampleMusicZoneTimer, 1, EngineClassWriter_TimeTrigger(zoneTimer));
}

void SampleMusic_WriteAmbience(ChunkBuilder& b) {
  // "SBSN" version 12: one sphere zone round the yard (full within 40 units
  // of the origin, fading out to 60) playing the wind; no global ambience.
  SoundZonesWriter z;
  z.version = 12;
  z.counter = 1;
  z.zoneTree = true;
  SoundZoneWriter& wind = z.zones.emplace_back();
  wind.wordA = 1;  // a sphere
  const float outer[6] = {-60, 60, -60, 60, -60, 60};
  const float inner[6] = {-40, 40, -40, 40, -40, 40};
  std::memcpy(wind.box1, inner, sizeof inner);
  std::memcpy(wind.box2, outer, sizeof outer);
  const float rotation[4] = {0, 0, 0, 1};
  std::memcpy(wind.params, rotation, sizeof rotation);
  wind.name = kWindStream;
  wind.flags = 1;  // enabled
  wind.zoneId = 1;
  wind.guid = 999;
  wind.distances[0] = 40.0f;
  wind.distances[1] = 60.0f;
  wind.wordG = 5;  // priority
  wind.moreDistances[0] = 80.0f;
  wind.moreDistances[1] = 120.0f;
  SoundZonesWriter_Write(b, z);
}

std::vector<std::vector<uint8_t>> SampleMusic_FuzzSeeds() {
  // Selector 0: the yard's state record; 1: saved music with a playing
  // player of the fuzz target's track and two queued requests.
  std::vector<uint8_t> states = {0};
  const std::vector<uint8_t> record = SwitchRecord();
  states.insert(states.end(), record.begin(), record.end());
  ChunkBuilder saved;
  saved.U8(1).U8(4).U8(1).U8(1).F32(2.5f).U8(1).U32(NameHash_Compute("fuzz track")).U8(1).U8(1);
  saved.F32(1.0f).F32(1.0f).F32(1.0f).U8(0).U8(0).U8(0);
  saved.U32(2).U32(NameHash_Compute(kSampleMusicState)).U32(NameHash_Compute("other")).U32(0).U32(0);
  return {states, saved.Take()};
}
