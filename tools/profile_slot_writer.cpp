/*
 * Builds two kinds of save data as byte vectors from plain spec structs: a versioned record and a
 * stream of two chunks. A record is one run of fields without chunk framing, so its layout follows
 * from the version words written ahead of its parts, and the order of the writes is the format.
 * The progress, display and options helpers append to the one builder that
 * ProfileRecordWriter_Build owns. The seed functions run a few specs through the same builders.
 */
#include "tools/profile_slot_writer.h"

#include <cstddef>

#include "tools/chunk_builder.h"

namespace {

// Appends stored bytes as they are.
ChunkBuilder& ProfileWriter_Append(ChunkBuilder& b, const std::vector<uint8_t>& more) {
  return b.Bytes(more.data(), uint32_t(more.size()));
}

// The version word goes out even when it is outside 12 to 48; the block then ends there, while the
// caller goes on with the volumes. The conditions stand in stored order, not version order, so
// moving one shifts the bytes after it.
void ProfileRecordWriter_Progress(ChunkBuilder& b, const ProfileRecordSpec& s) {
  const uint32_t v = s.progressVersion;
  b.U32(v);
  if (v < 12 || v > 48) return;
  if (v >= 41) b.Zeros(8);
  if (v >= 20) {
    b.U32(s.tutorialFlagCount);
    for (uint32_t i = 0; i < s.tutorialFlagCount; ++i) b.U8(uint8_t(i & 1));
  }
  if (v >= 40) b.U8(s.flagByte);  // displayObjectiveMarkers
  if (v >= 43) b.U8(s.flagByte);  // hideAdsOnStartup
  if (v >= 19) b.U8(s.flagByte);  // tutorialsEnabled
  if (v >= 13) b.U8(s.flagByte);  // dialogueTextEnabled
  if (v >= 29) b.U8(s.flagByte);  // subtitlesEnabled
  // A range closed at the top covers bytes that later versions drop: 43 stores this one, 44 goes
  // straight on to the pair below. Such bytes are filled with 0xEE.
  if (v >= 22 && v <= 43) b.U8(0xEE);
  if (v >= 31) b.U8(s.flagByte).U8(s.flagByte);
  if (v >= 34) b.U8(s.flagByte);  // spawnOption
  if (v >= 42) b.U8(s.flagByte);  // controllerOption
  if (v >= 14) for (uint32_t i = 0; i < 37; ++i) b.U8(uint8_t(i % 2));
  if (v >= 28) for (uint32_t i = 0; i < 100; ++i) b.U8(uint8_t(i % 3 == 0));
  if (v >= 15) b.U32(4).U32(5).U32(2020);
  if (v >= 31) b.U32(0x31);
  if (v >= 32) b.U32(0x32);
  if (v >= 16) b.U32(s.levelBase);
  if (v >= 18) b.U32(s.levelBase + 1).U32(s.levelBase + 2).U32(s.levelBase + 3);
  if (v >= 17) {
    for (int i = 0; i < 4; ++i) b.U32(s.difficulty);
    for (int i = 0; i < 4; ++i) b.U32(s.coopDifficulty);
  }
  if (v >= 21 && v <= 24) b.U32(0xEEEEEEEE).U32(0xEEEEEEEE);
  if (v >= 23) for (uint32_t i = 0; i < 11; ++i) b.U8(1);
  if (v >= 24 && v <= 45) b.U8(0xEE).U8(0xEE).U8(0xEE);
  if (v >= 46) for (uint32_t i = 0; i < 5; ++i) b.U8(1);
  // A fixed 32 words with no count ahead of them: 0x500, 0x501, 0x502, then 29 zeros.
  if (v >= 26) for (uint32_t i = 0; i < 32; ++i) b.U32(i < 3 ? 0x500 + i : 0);
  if (v >= 30) for (uint32_t i = 0; i < 32; ++i) b.U32(i < 2 ? 0x600 + i : 0);
  if (v >= 27) for (uint32_t i = 0; i < 11; ++i) b.U32(0x700 + i);
  if (v >= 33) for (int i = 0; i < 4; ++i) b.U32(s.altDifficulty);
  if (v >= 39) b.U32(s.settingsPreset);
  if (v >= 36) b.U8(s.hasCustomLoadout);
  if (v >= 35 && s.hasCustomLoadout) {
    b.U32(0x801).U32(0x802).U32(0x803);
    // Zero means no override. With three items and an override of 100 the stored count is 100, but
    // only three pairs follow.
    b.U32(s.loadoutCountOverride ? s.loadoutCountOverride : uint32_t(s.loadoutItems.size()));
    for (size_t i = 0; i < s.loadoutItems.size(); ++i) b.U32(s.loadoutItems[i]).U8(uint8_t(i + 1));
  }
  if (v >= 45) b.U32(0x901).U32(0x902);
  if (v >= 38) ProfileWriter_Append(b, s.filterBlock);
  if (v >= 47) b.U8(s.flagByte);
  if (v >= 48) b.U8(s.bulletCamByte).U8(s.bulletCamByte).U32(s.bulletCamFrequency);
}

// Versions up to 6 carry two filler words where later ones carry four floats, so exactly one of
// the two is written. Version 10 has two 0xEE bytes, 11 has one and 12 none.
void ProfileRecordWriter_Options(ChunkBuilder& b, uint32_t v) {
  b.U32(v);
  if (v < 1 || v > 15) return;
  b.U32(0x77).U8(1);
  if (v >= 4 && v <= 8) b.U8(0xEE);
  if (v >= 5) b.U8(0).U8(1).U8(1);
  if (v >= 6) b.U8(0);
  if (v == 10) b.U8(0xEE).U8(0xEE);
  if (v == 11) b.U8(0xEE);
  if (v <= 6) b.U32(0xEEEEEEEE).U32(0xEEEEEEEE);
  if (v >= 7) b.F32(0.1f).F32(0.2f).F32(0.3f).F32(0.4f);
  if (v >= 13) b.U8(0);  // cameraShake off
  if (v >= 14) b.U8(1).F32(0.6f).F32(0.7f).U8(1);
  if (v >= 15) b.U8(1);
}

// The layouts are not cumulative: version 2 adds 34 zero bytes that version 3 lacks. Outside 1 to
// 5 only the version word is stored.
void ProfileRecordWriter_Display(ChunkBuilder& b, const ProfileRecordSpec& s) {
  const uint32_t v = s.displayVersion;
  b.U32(v);
  switch (v) {
    case 1:
    case 3:
      b.F32(s.brightness);
      break;
    case 2:
      b.F32(s.brightness).Zeros(34);
      break;
    case 4:
      b.F32(s.brightness).F32(300.0f).U8(0);
      break;
    case 5:
      b.F32(s.brightness).F32(300.0f).U8(0).U32(2);
      break;
    default:
      break;
  }
}

}  // namespace

std::vector<uint8_t> ProfileRecordWriter_Build(const ProfileRecordSpec& s) {
  ChunkBuilder b;
  const uint32_t rv = s.recordVersion;
  b.U32(rv);
  // Outside 100000 to 100009 the result is the version word alone.
  if (rv < 100000 || rv > 100009) return b.Take();
  if (rv >= 100001) b.U8(s.promptShown);
  if (rv >= 100002) b.U8(s.promptArmed);
  ProfileRecordWriter_Progress(b, s);
  b.U32(s.volumesVersion);
  if (s.volumesVersion == 1 || s.volumesVersion == 2) {
    b.U8(uint8_t(s.volumeCount));
    for (uint32_t i = 0; i < s.volumeCount; ++i) {
      if (s.volumesVersion == 1) b.U8(3);
      else b.F32(s.volume);
    }
  }
  ProfileRecordWriter_Display(b, s);
  ProfileRecordWriter_Options(b, s.optionsVersion);
  // The blocks go in back to back with no count or length between them, so each must already have
  // its exact stored form.
  for (const std::vector<uint8_t>& block : s.statsBlocks) ProfileWriter_Append(b, block);
  if (rv >= 100007) {
    b.U32(s.photoVersion);
    if (s.photoVersion == 1 || s.photoVersion == 2) {
      b.U32(s.photoWord);
      for (int i = 0; i < 20; ++i) b.U32(uint32_t(i));
      if (s.photoVersion == 2) b.U32(s.photoWord + 1);
    }
  }
  if (rv >= 100009) {
    b.U32(s.bindingsVersion).U32(uint32_t(s.bindings.size()));
    for (uint32_t c : s.bindings) b.U32(c);
    b.U32(uint32_t(s.photoBindings.size()));
    for (uint32_t c : s.photoBindings) b.U32(c);
  }
  return b.Take();
}

std::vector<uint8_t> CheckpointSlotWriter_Build(const CheckpointSlotSpec& s) {
  ChunkBuilder b;
  // The array holds nine chars; the ninth, the string's terminator, is not stored.
  b.Bytes(s.magic, 8);
  b.Begin("cpnf", s.version, 0);
  if (s.version > 4) b.U32(s.reservedLow).U32(0);
  b.U32(s.levelId).U32(s.wordA).U32(s.wordB);
  ProfileWriter_Append(b, s.stats);
  ProfileWriter_Append(b, s.startRecords);
  b.End();
  ProfileWriter_Append(b.Begin("rwrd", 0, 0), s.rewards).End();
  b.EndMarker();
  // A stream already at or over the size is returned whole, neither padded nor cut.
  if (b.Size() < s.size) b.Zeros(s.size - b.Size());
  return b.Take();
}

std::vector<std::vector<uint8_t>> ProfileRecordWriter_FuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  // 100000 has neither prompt byte, 100005 has both, 100007 adds the photo block and 100009 the
  // bindings.
  const uint32_t versions[] = {100000, 100005, 100007, 100009};
  for (uint32_t v : versions) {
    ProfileRecordSpec spec;
    spec.recordVersion = v;
    // Without this flag the item list would not be written at all.
    spec.hasCustomLoadout = 1;
    spec.loadoutItems = {1, 2, 3};
    std::vector<uint8_t> record = ProfileRecordWriter_Build(spec);
    record.resize(4096, 0);
    seeds.push_back(record);
  }
  return seeds;
}

std::vector<std::vector<uint8_t>> CheckpointSlotWriter_FuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  CheckpointSlotSpec spec;
  spec.size = 256;
  seeds.push_back(CheckpointSlotWriter_Build(spec));
  spec.version = 4;
  seeds.push_back(CheckpointSlotWriter_Build(spec));
  return seeds;
}
