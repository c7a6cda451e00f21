#include "tools/sample_data/sample_dialogue.h"

#include <cmath>
#include <cstring>
#include <string>

#include "foundation/text/name_hash.h"
#include "tools/chunk_builder.h"
#include "tools/dialogue_controller_writer.h"
#include "tools/level_chunk_writer.h"
#include "tools/message_script_writer.h"
#include "tools/sound_chunk_writer.h"
#include "tools/table_chunk_writer.h"
#include "tools/wav_writer.h"

namespace {
uint32_t FloatWord(float f) {
  uint32_t w;
  std::memcpy(&w, &f, sizeof w);
  return w;
}

struct SampleLine {
  const char* name;
  float pitch;    // Hz of the voice's hum
  float seconds;  // its length
  const char16_t* subtitle;
};
const SampleLine kLines[2] = {
    {"sample_guard_halt", 220.0f, 1.2f, u"Halt! Who goes there?"},
    {"sample_guard_warn", 330.0f, 1.0f, u"Stay where you are!"},
};

std::string WaveName(const char* line) { return std::string("sounds/dialogue/english/") + line + ".wav"; }

// A voiced hum with a slow swell, 48 kHz mono.
std::vector<uint8_t> LineWave(const SampleLine& l) {
  const uint32_t frames = uint32_t(l.seconds * 48000.0f);
  std::vector<uint8_t> pcm;
  pcm.reserve(frames * 2);
  for (uint32_t i = 0; i < frames; ++i) {
    const float t = float(i) / 48000.0f;
    const float envelope = std::sin(3.14159265f * t / l.seconds);
    const float voice = std::sin(6.2831853f * l.pitch * t) * 0.6f + std::sin(6.2831853f * l.pitch * 2.0f * t) * 0.2f;
    const int16_t s = int16_t(std::lround(voice * envelope * 0.8f * 32767.0f));
    pcm.push_back(uint8_t(uint16_t(s)));
    pcm.push_back(uint8_t(uint16_t(s) >> 8));
  }
  return WavWriter_Riff("WAVE", {WavWriter_Chunk("fmt ", WavWriter_PcmFormat(1, 48000, 16)),
                                 WavWriter_Chunk("data", pcm)});
}
}  // namespace

namespace {
// "ASTS" version 1: the lines' waves stream from this file; their RIFF data
// follows the table inside the chunk, at the file offsets the table names.
void WriteStreams(ChunkBuilder& b) {
  std::vector<std::vector<uint8_t>> waves;
  for (const SampleLine& l : kLines) waves.push_back(LineWave(l));
  auto table = [&](ChunkBuilder& out, uint32_t first) {
    out.Begin("ASTS", 1).U32(uint32_t(waves.size()));
    uint32_t at = first;
    for (size_t i = 0; i < waves.size(); ++i) {
      out.String(WaveName(kLines[i].name).c_str()).U8(0).U32(uint32_t(waves[i].size())).U32(at);
      at += uint32_t(waves[i].size());
    }
  };
  ChunkBuilder measure;
  table(measure, 0);
  table(b, b.Size() + measure.Size());
  for (const std::vector<uint8_t>& w : waves) b.Bytes(w.data(), uint32_t(w.size()));
  b.End();
}
}  // namespace

void SampleDialogue_WriteSounds(ChunkBuilder& b) {
  WriteStreams(b);
  // "Default": lines without a position, heard at full volume, subtitles
  // shown for their own durations.
  DialogueSettingsWriter type;
  type.version = 2;
  type.name = "Default";
  type.second = "Dialogue";
  type.words[1] = FloatWord(1.0f);
  type.words[2] = FloatWord(5.0f);
  type.words[3] = FloatWord(30.0f);
  type.words[5] = 0x39;
  DialogueSettingsWriter_Write(b, type);
  // "Guard": the guard's lines, heard from where he stands (obstructed,
  // muffled far off, full up to 20 m).
  DialogueSettingsWriter guard = type;
  guard.name = "Guard";
  guard.words[2] = FloatWord(20.0f);
  guard.words[3] = FloatWord(60.0f);
  guard.words[5] = 0x38;
  DialogueSettingsWriter_Write(b, guard);
  DialogueSettingsWriter storage;  // streamed, not preloaded
  storage.version = 9;
  storage.name = "Default";
  storage.first = true;
  DialogueSettingsLegacyWriter_Write(b, storage);
  DialogueEventWriter event;
  event.name = "sample guard dialogue";
  event.kind = 0;
  event.soundId = NameHash_Compute("Guard");
  for (const SampleLine& l : kLines) {
    DialogueLineWriter line;
    line.name = l.name;
    line.word1 = 1;  // the guard
    line.soundId = NameHash_Compute("Default");
    line.waveId = NameHash_Compute(WaveName(l.name).c_str());
    line.word5 = FloatWord(l.seconds + 0.5f);
    line.subtitle = l.subtitle;
    DialogueLineWriter_Write(b, line);
    event.lines.push_back(NameHash_Compute(l.name));
  }
  DialogueEventWriter_Write(b, event);
}

std::vector<uint8_t> SampleDialogue_TriggerScript() {
  MessageScriptWriterScript script;
  MessageScriptWriterEntry toController;
  toController.type = 5;  // "Trigger"
  toController.destination = kSampleDialogueController;
  script.entries.push_back(toController);
  return MessageScriptWriter_Script(script);
}

void SampleDialogue_WriteLevel(ChunkBuilder& b, uint16_t script) {
  DialogueWriterController c;
  c.dialogueId = NameHash_Compute("sample guard dialogue");
  c.cast = {{1, kSampleDialogueSpeaker}};
  for (const SampleLine& l : kLines) {
    DialogueWriterLine line;
    line.lineId = NameHash_Compute(l.name);
    line.chain = 1;  // the second follows the first at once
    c.lines.push_back(line);
  }
  TableChunkWriter_Entity(b, 0, kSampleDialogueController, 85, DialogueWriter_Controller(c));
  EngineClassWriterTimeTrigger timer;
  timer.duration = timer.remaining = 5.5f;
  timer.polled.trigger.base.links = {{2, script}};
  TableChunkWriter_Entity(b, 0, kSampleDialogueTimer, 1, EngineClassWriter_TimeTrigger(timer));
}

std::vector<std::vector<uint8_t>> SampleDialogue_FuzzSeeds() {
  auto word = [](std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
  };
  // A saved player: version 0, id 1, the first line for nobody, no
  // position, self-releasing, no reply, priority 100.
  std::vector<uint8_t> player = {0};
  for (uint32_t v : {0u, 1u, NameHash_Compute(kLines[0].name), 999u, 0u, 0u, 0u, 0u}) word(player, v);
  player.push_back(0);
  player.push_back(1);
  word(player, 999);
  word(player, 0);
  player.push_back(100);
  // Message 209 of the second line for speaker 999, node 3.
  std::vector<uint8_t> message = {1, 5};
  for (uint32_t v : {NameHash_Compute(kLines[1].name), 999u, 100u, 0u, 3u}) word(message, v);
  // A graph record's head: version 1, an empty speaker map, "Default",
  // priority 100, the answers 1 and 2.
  std::vector<uint8_t> graph = {2};
  for (uint32_t v : {1u, 0u, 0u, NameHash_Compute("Default")}) word(graph, v);
  graph.push_back(100);
  word(graph, 1);
  word(graph, 2);
  return {player, message, graph};
}
