/*
 * Turns plain structs into the byte records of damage volumes, camera settings, zones and zone
 * entities. The version numbers in each struct decide which fields are written, so a field the
 * version lacks is silently dropped. The zone layout is shared: a zone entity embeds the same
 * bytes that a standalone zone record holds. The seed builder runs the public writers over a
 * spread of versions.
 */
#include "tools/zone_camera_writer.h"

#include "tools/chunk_builder.h"
#include "tools/entity_base_writer.h"

std::vector<uint8_t> ZoneCameraWriter_DamageVolume(const ZoneCameraWriterDamageVolume& d) {
  ChunkBuilder b;
  const std::vector<uint8_t> engine = EngineClassWriter_MultiDamageVolume(d.engine);
  b.Bytes(engine.data(), uint32_t(engine.size()));
  // The gate is the trigger's version, not innerVersion: below 4 the record ends with the engine
  // bytes.
  if (d.engine.trigger.version >= 4) {
    b.U32(d.innerVersion).F32(d.interval);
    if (d.innerVersion >= 5) b.U8(d.damageOutside);
    if (d.innerVersion >= 6) b.U32(d.damageKind);
  }
  return b.Take();
}

std::vector<uint8_t> ZoneCameraWriter_Settings(const ZoneCameraWriterSettings& s) {
  ChunkBuilder b;
  b.U32(s.version).U32(s.mode).U32(s.flags).F32(s.valueA).F32(s.angleA).U32(s.target);
  if (s.version == 2) {
    // Any storedCount other than -100 is written as given, even if it disagrees with the ids: 7
    // with five ids writes 7, then five ids.
    b.I32(s.storedCount == -100 ? int32_t(s.ids.size()) : s.storedCount);
    for (uint32_t id : s.ids) b.U32(id);
  }
  b.U32(s.subVersion);
  // No count precedes the block, so the caller must size it to suit subVersion.
  for (float f : s.block) b.F32(f);
  return b.Take();
}

namespace {
void ZoneLegacyBlock(ChunkBuilder& b, const char* text) {
  for (int i = 0; i < 7; ++i) b.U32(uint32_t(i));
  b.String(text);
}
void ZoneBody(ChunkBuilder& b, const ZoneCameraWriterZone& z) {
  b.U32(z.version);
  // Versions above 8 produce the version word alone.
  if (z.version > 8) return;
  if (z.version >= 5) b.U32(z.kind);
  b.F32(z.position[0]).F32(z.position[1]).F32(z.position[2]);
  if (z.version <= 6) {
    // Version 3 writes one legacy block per pass, two in total; version 4 writes two per pass,
    // four in total.
    for (int twice = 0; twice < 2; ++twice) {
      if (z.version <= 2) b.U32(0).U32(0);
      ZoneLegacyBlock(b, z.legacyString);
      if (z.version >= 4) ZoneLegacyBlock(b, z.legacyString);
    }
    // Zero words add up by version: two for 1, four for 4, six for 6.
    b.U32(0).U32(0);
    if (z.version >= 4) b.U32(0).U32(0);
    if (z.version >= 6) b.U32(0).U32(0);
  }
  if (z.version == 8) b.U32(z.word);
  if (z.version >= 2) b.U32(z.lastWord);
}
}  // namespace

std::vector<uint8_t> ZoneCameraWriter_ZoneRecord(const ZoneCameraWriterZone& z) {
  ChunkBuilder b;
  ZoneBody(b, z);
  return b.Take();
}

std::vector<uint8_t> ZoneCameraWriter_ZoneEntity(const ZoneCameraWriterZoneEntity& z) {
  ChunkBuilder b;
  b.U32(z.version);
  if (z.version > 4) return b.Take();
  const std::vector<uint8_t> base = EntityBaseWriter_Block(z.base);
  b.Bytes(base.data(), uint32_t(base.size()));
  // The zone carries its own version, independent of the entity's.
  ZoneBody(b, z.zone);
  if (z.version >= 2) b.U8(z.selectable).U8(z.flagB);
  if (z.version >= 3) b.U8(z.teamFlag);
  if (z.version >= 4) b.U32(z.linkedZone);
  return b.Take();
}

std::vector<std::vector<uint8_t>> ZoneCameraWriter_FuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  auto add = [&](uint8_t selector, const std::vector<uint8_t>& record) {
    std::vector<uint8_t> s{selector};
    s.insert(s.end(), record.begin(), record.end());
    seeds.push_back(s);
  };
  for (uint32_t v : {1u, 3u, 4u, 6u, 8u}) {
    ZoneCameraWriterZone z;
    z.version = v;
    add(0, ZoneCameraWriter_ZoneRecord(z));
    ZoneCameraWriterZoneEntity e;
    // Only the nested zone's version varies; the entity keeps its default of 4.
    e.zone = z;
    add(1, ZoneCameraWriter_ZoneEntity(e));
  }
  ZoneCameraWriterSettings s;
  s.ids = {1, 2, 3, 4, 5};
  s.block = {0.5f, 0.25f, 3.0f};
  add(2, ZoneCameraWriter_Settings(s));
  // The same struct is reused, so the second settings seed still carries the five ids.
  s.mode = 2;
  s.subVersion = 2;
  s.block.assign(14, 1.0f);
  add(2, ZoneCameraWriter_Settings(s));
  ZoneCameraWriterDamageVolume d;
  const float box[6] = {-1, 1, -1, 1, -1, 1};
  d.engine.volume = EngineClassWriter_BoxVolume(box);
  add(3, ZoneCameraWriter_DamageVolume(d));
  return seeds;
}
