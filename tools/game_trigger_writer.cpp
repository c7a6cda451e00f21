/*
 * Turns trigger structs into byte vectors by appending field after field, so the order of the
 * appends is the layout. A level record opens with the version word of its class, goes on with a
 * block from the engine class writer and ends with the class's own fields, some of them present in
 * certain versions only. State payloads get no version word from this code: the engine state comes
 * first and the class's fields follow in full. Records nest, so a search record holds a whole
 * interaction record with its own version word. The seed builder runs these writers and puts a
 * three-byte header before each result.
 */
#include "tools/game_trigger_writer.h"

#include <cstring>

#include "tools/chunk_builder.h"

namespace {
// Copies the float's bits into an integer, so the value is stored bit for bit and shares the byte
// order of Bytes_PutU32.
void GameTriggerWriterF32(std::vector<uint8_t>& out, float v) {
  uint32_t u = 0;
  std::memcpy(&u, &v, 4);
  Bytes_PutU32(out, u);
}

void GameTriggerWriterAppend(std::vector<uint8_t>& out, const std::vector<uint8_t>& more) {
  out.insert(out.end(), more.begin(), more.end());
}

std::vector<uint8_t> GameTriggerWriterBox() {
  const float box[6] = {-2, 2, -2, 2, -2, 2};
  return EngineClassWriter_BoxVolume(box);
}
}  // namespace

// A version 0 record ends at the mask, four bytes shorter than version 1. The outer version does
// not touch t.engine, which is written from its own values.
std::vector<uint8_t> GameTriggerWriter_VolumeTrigger(const GameTriggerWriterVolumeTrigger& t) {
  std::vector<uint8_t> out;
  Bytes_PutU32(out, t.version);
  GameTriggerWriterAppend(out, EngineClassWriter_VolumeTrigger(t.engine));
  Bytes_PutU32(out, t.triggerMask);
  if (t.version >= 1) Bytes_PutU32(out, t.vehicleGuid);
  return out;
}

std::vector<uint8_t> GameTriggerWriter_Airlock(const GameTriggerWriterAirlock& a) {
  std::vector<uint8_t> out;
  Bytes_PutU32(out, a.version);
  GameTriggerWriterAppend(out, EngineClassWriter_VolumeTrigger(a.engine));
  for (float f : a.blockDirection) GameTriggerWriterF32(out, f);
  // The lock byte sits before the fired byte, not at the end. In version 0 the fired byte
  // therefore follows the three direction floats directly, and a.locked is dropped.
  if (a.version >= 1) out.push_back(a.locked);
  out.push_back(a.fired);
  return out;
}

std::vector<uint8_t> GameTriggerWriter_StateTrigger(const GameTriggerWriterStateTrigger& s) {
  std::vector<uint8_t> out;
  Bytes_PutU32(out, s.version);
  EngineClassWriter_PolledBlock(out, s.polled);
  Bytes_PutU32(out, s.conditionMask);
  return out;
}

// The mask goes after the engine state, so `volume` must already be a finished volume block such
// as GameTriggerWriterBox returns. The 999 and -1.0f passed to the engine writer are fixed here.
std::vector<uint8_t> GameTriggerWriter_VolumeTriggerState(uint32_t flags, const std::vector<uint8_t>& volume,
                                                          uint32_t triggerMask) {
  std::vector<uint8_t> out = EngineClassWriter_VolumeTriggerState({}, flags, 999, -1.0f, volume);
  Bytes_PutU32(out, triggerMask);
  return out;
}

// Both bytes are written every time, while the level record leaves out the lock byte in version 0.
std::vector<uint8_t> GameTriggerWriter_AirlockState(uint32_t flags, const std::vector<uint8_t>& volume,
                                                    const float direction[3], uint8_t locked, uint8_t fired) {
  std::vector<uint8_t> out = EngineClassWriter_VolumeTriggerState({}, flags, 999, -1.0f, volume);
  for (int i = 0; i < 3; ++i) GameTriggerWriterF32(out, direction[i]);
  out.push_back(locked);
  out.push_back(fired);
  return out;
}

std::vector<std::vector<uint8_t>> GameTriggerWriter_FuzzSeeds() {
  GameTriggerWriterVolumeTrigger v;
  v.engine.volume = GameTriggerWriterBox();
  v.triggerMask = 0x7FF;
  // Copied after the volume and the mask are set, so the two seeds differ in nothing but the
  // version and the field that depends on it.
  GameTriggerWriterVolumeTrigger v0 = v;
  v0.version = 0;
  GameTriggerWriterAirlock a;
  a.engine.volume = GameTriggerWriterBox();
  GameTriggerWriterAirlock a0 = a;
  a0.version = 0;
  GameTriggerWriterStateTrigger s;
  s.conditionMask = 0x3FFFF;
  const float direction[3] = {1, 0, 0};
  const std::vector<std::pair<uint8_t, std::pair<uint16_t, std::vector<uint8_t>>>> seeds = {
      {0, {78, GameTriggerWriter_VolumeTrigger(v)}},
      {0, {78, GameTriggerWriter_VolumeTrigger(v0)}},
      {0, {32801, GameTriggerWriter_Airlock(a)}},
      {0, {32801, GameTriggerWriter_Airlock(a0)}},
      {0, {32793, GameTriggerWriter_StateTrigger(s)}},
      {1, {78, GameTriggerWriter_VolumeTriggerState(0xA, GameTriggerWriterBox(), 0x400)}},
      {1, {32801, GameTriggerWriter_AirlockState(0x9, GameTriggerWriterBox(), direction, 0, 1)}},
      {0, {32794, GameTriggerWriter_InteractionRecord(1, GameTriggerWriterBox(), 1, 30.0f, 7, 9, 81)}},
      {0, {32794, GameTriggerWriter_InteractionRecord(2, GameTriggerWriterBox(), 1, 30.0f, 7, 9, 0)}},
      {0, {32800, GameTriggerWriter_SearchRecord(GameTriggerWriterBox(), 2.0f, 1, 0)}},
  };
  std::vector<std::vector<uint8_t>> out;
  for (const auto& seed : seeds) {
    // The class id goes low byte first: 32801 is 0x8021, so an airlock record seed starts 0, 0x21,
    // 0x80.
    std::vector<uint8_t> bytes = {seed.first, uint8_t(seed.second.first), uint8_t(seed.second.first >> 8)};
    GameTriggerWriterAppend(bytes, seed.second.second);
    out.push_back(bytes);
  }
  return out;
}

// Appends 25 bytes: the facing byte, four floats and two words. It has no version switch, unlike
// the level record below, and takes the direction from the caller.
void GameTriggerWriter_InteractionFields(std::vector<uint8_t>& out, uint8_t facingRequired, float maxAngle, float dx,
                                         float dy, float dz, uint32_t table, uint32_t key) {
  out.push_back(facingRequired);
  for (float f : {maxAngle, dx, dy, dz}) GameTriggerWriterF32(out, f);
  Bytes_PutU32(out, table);
  Bytes_PutU32(out, key);
}

// After the engine block come 17 bytes in version 0, 29 in version 1 and 25 in version 2, since
// version 1 alone ends with the prompt word. The direction is fixed at (0, 0, 1).
std::vector<uint8_t> GameTriggerWriter_InteractionRecord(uint32_t version, const std::vector<uint8_t>& volume,
                                                         uint8_t facingRequired, float maxAngle, uint32_t table,
                                                         uint32_t key, uint32_t legacyPrompt) {
  EngineClassWriterVolumeTrigger engine;
  engine.volume = volume;
  std::vector<uint8_t> out;
  Bytes_PutU32(out, version);
  GameTriggerWriterAppend(out, EngineClassWriter_VolumeTrigger(engine));
  out.push_back(facingRequired);
  for (float f : {maxAngle, 0.0f, 0.0f, 1.0f}) GameTriggerWriterF32(out, f);
  if (version >= 1) {
    Bytes_PutU32(out, table);
    Bytes_PutU32(out, key);
  }
  // Tested with == and not >=, because version 2 drops this word again.
  if (version == 1) Bytes_PutU32(out, legacyPrompt);
  return out;
}

void GameTriggerWriter_SearchFields(std::vector<uint8_t>& out, float searchTime, uint8_t givesPart, uint8_t needsPart) {
  GameTriggerWriterF32(out, searchTime);
  out.push_back(givesPart);
  out.push_back(needsPart);
}

// Two version words follow each other: 1 for the search record, then 2 for the interaction record
// inside it. The search fields must come last, after the nested record is complete.
std::vector<uint8_t> GameTriggerWriter_SearchRecord(const std::vector<uint8_t>& volume, float searchTime,
                                                    uint8_t givesPart, uint8_t needsPart) {
  std::vector<uint8_t> out;
  Bytes_PutU32(out, 1);
  GameTriggerWriterAppend(out, GameTriggerWriter_InteractionRecord(2, volume, 0, 0.0f, 0, 0, 0));
  GameTriggerWriter_SearchFields(out, searchTime, givesPart, needsPart);
  return out;
}
