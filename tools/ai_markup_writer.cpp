/*
 * Builds each markup record as a fresh byte vector: usually the version, then a node or entity
 * base block, then the fields that version has. The writers share no state and leave their input
 * unchanged. The seed builder at the end runs them over a range of versions and puts a class id
 * before each body.
 */
#include "tools/ai_markup_writer.h"

#include <cstring>

#include "tools/chunk_builder.h"

namespace {
// Copies the bit pattern rather than converting the number, so 1.0f is stored as 0x3F800000.
void AIMarkupPutF32(std::vector<uint8_t>& out, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  Bytes_PutU32(out, v);
}
// The override changes only the stored count; the ids that follow are still the whole list.
void AIMarkupPutList(std::vector<uint8_t>& out, const std::vector<uint32_t>& list, int64_t countOverride) {
  Bytes_PutU32(out, countOverride >= 0 ? uint32_t(countOverride) : uint32_t(list.size()));
  for (uint32_t g : list) Bytes_PutU32(out, g);
}
}  // namespace

std::vector<AIMarkupWriterSector> AIMarkupWriter_ResetSectors() {
  // Half the square root of two, which keeps the diagonal directions at unit length.
  constexpr float d = 0.70710677f;
  // Eight directions 45 degrees apart in the plane of the first and third axes. The first is
  // repeated at the end so that sector 7 can read entry i + 1 and close the circle without
  // wrapping the index.
  const float e[9][3] = {{0, 0, 1}, {d, 0, d}, {1, 0, 0}, {d, 0, -d}, {0, 0, -1},
                         {-d, 0, -d}, {-1, 0, 0}, {-d, 0, d}, {0, 0, 1}};
  std::vector<AIMarkupWriterSector> out(8);
  for (int i = 0; i < 8; ++i) {
    out[i].index = i;
    std::memcpy(out[i].a, e[i], sizeof out[i].a);
    std::memcpy(out[i].b, e[i + 1], sizeof out[i].b);
  }
  return out;
}

std::vector<uint8_t> AIMarkupWriter_SniperPoint(const AIMarkupWriterSniperPoint& p) {
  std::vector<uint8_t> out;
  Bytes_PutU32(out, p.version);
  EngineClassWriter_OrientedNodeBlock(out, p.oriented);
  if (p.version >= 3) AIMarkupPutF32(out, p.penalty);
  if (p.version >= 8) AIMarkupPutF32(out, p.baseScore);
  std::vector<AIMarkupWriterSector> sectors = p.sectors;
  // The test looks at the caller's list, not at the copy being filled. Testing the copy would stop
  // after one round, leaving 8 sectors where version 5 and later need 3 x 8 = 24.
  for (uint32_t n = p.version >= 5 ? 3 : 1; p.version >= 4 && p.sectors.empty() && n > 0; --n)
    for (const AIMarkupWriterSector& r : AIMarkupWriter_ResetSectors()) sectors.push_back(r);
  if (p.version >= 4)
    for (const AIMarkupWriterSector& s : sectors) {
      // No sector count is stored. Each sector takes 4 + 12 + 12 + 1 = 29 bytes, so a given list
      // of another length moves every field after it.
      Bytes_PutU32(out, uint32_t(s.index));
      for (float f : s.a) AIMarkupPutF32(out, f);
      for (float f : s.b) AIMarkupPutF32(out, f);
      out.push_back(s.enabled);
    }
  if (p.version >= 6) {
    out.push_back(p.restrict);
    for (uint8_t b : p.blocked) out.push_back(b);
  }
  if (p.version >= 7) AIMarkupPutList(out, p.links, p.linkCountOverride);
  if (p.version >= 10)
    for (uint8_t b : p.stanceDisabled) out.push_back(b);
  return out;
}

std::vector<uint8_t> AIMarkupWriter_TacticalNode(const AIMarkupWriterTacticalNode& n) {
  std::vector<uint8_t> out;
  Bytes_PutU32(out, n.version);
  EngineClassWriter_NodeBlock(out, n.node);
  // The signed comparison makes versions from 0x80000000 up negative, so they get neither list; an
  // unsigned one would write both.
  if (int32_t(n.version) > 0) AIMarkupPutList(out, n.links, n.linkCountOverride);
  if (int32_t(n.version) >= 2) AIMarkupPutList(out, n.second, -1);
  return out;
}

std::vector<uint8_t> AIMarkupWriter_OrientedNode(const AIMarkupWriterOrientedNode& n) {
  std::vector<uint8_t> out;
  Bytes_PutU32(out, n.version);
  EngineClassWriter_OrientedNodeBlock(out, n.oriented);
  // Other versions, 0 included, end after the oriented node block.
  if (n.version != 1 && n.version != 2) return out;
  Bytes_PutU32(out, uint32_t(n.a));
  Bytes_PutU32(out, uint32_t(n.b));
  AIMarkupPutF32(out, n.c);
  AIMarkupPutF32(out, n.d);
  Bytes_PutU32(out, n.flagWord);
  if (n.version == 1) Bytes_PutU32(out, n.droppedWord);
  Bytes_PutU32(out, uint32_t(n.e));
  return out;
}

std::vector<uint8_t> AIMarkupWriter_MarkupVolume(const AIMarkupWriterMarkupVolume& v) {
  std::vector<uint8_t> out;
  Bytes_PutU32(out, v.version);
  const std::vector<uint8_t> base = EntityBaseWriter_Block(v.base);
  out.insert(out.end(), base.begin(), base.end());
  // The check comes after the base block, so other versions still contain it.
  if (v.version != 1) return out;
  for (float f : v.position) AIMarkupPutF32(out, f);
  Bytes_PutU32(out, uint32_t(v.setting));
  // The volume writer needs a ChunkBuilder while the record is a plain vector, so the shapes are
  // built in a temporary and copied over.
  ChunkBuilder volume;
  VolumeWriter_Write(volume, v.volume);
  out.insert(out.end(), volume.Bytes().begin(), volume.Bytes().end());
  return out;
}

std::vector<uint8_t> AIMarkupWriter_ViewPoint(const AIMarkupWriterViewPoint& v) {
  std::vector<uint8_t> out;
  Bytes_PutU32(out, v.version);
  const std::vector<uint8_t> base = EntityBaseWriter_Block(v.base);
  out.insert(out.end(), base.begin(), base.end());
  // Position and rotation are in every version; only the flag depends on it.
  for (float f : v.position) AIMarkupPutF32(out, f);
  for (float f : v.rotation) AIMarkupPutF32(out, f);
  if (v.version >= 1) Bytes_PutU32(out, v.flag);
  return out;
}

std::vector<uint8_t> AIMarkupWriter_ShootAt(const AIMarkupWriterShootAt& n) {
  std::vector<uint8_t> out;
  Bytes_PutU32(out, n.version);
  EngineClassWriter_NodeBlock(out, n.node);
  out.push_back(n.flagA);
  out.push_back(n.flagB);
  Bytes_PutU32(out, n.target);
  return out;
}

std::vector<uint8_t> AIMarkupWriter_SoundMasker(const AIMarkupWriterSoundMasker& m) {
  std::vector<uint8_t> out;
  EngineClassWriter_NodeBlock(out, m.node);
  // Here the node block comes before the version, the reverse of the other records, so the
  // version's offset depends on the node block's length.
  Bytes_PutU32(out, m.version);
  if (m.version != 0) return out;
  ChunkBuilder volume;
  VolumeWriter_Write(volume, m.volume);
  out.insert(out.end(), volume.Bytes().begin(), volume.Bytes().end());
  Bytes_PutU32(out, uint32_t(m.mode));
  // This flag does not gate the volume above, which is written even when the flag is 0.
  out.push_back(m.useVolume);
  AIMarkupPutF32(out, m.radius);
  Bytes_PutU32(out, m.follow);
  Bytes_PutU32(out, m.maskBits);
  return out;
}

std::vector<std::vector<uint8_t>> AIMarkupWriter_FuzzSeeds() {
  std::vector<std::pair<uint16_t, std::vector<uint8_t>>> seeds;
  for (uint32_t v = 0; v <= 10; ++v) {
    AIMarkupWriterSniperPoint p;
    p.version = v;
    p.links = {7001, 999, 7002};
    seeds.push_back({32777, AIMarkupWriter_SniperPoint(p)});
  }
  AIMarkupWriterSniperPoint hostile;
  // The field is 64 bits wide, so this is a large positive count and not the -1 that means no
  // override. It is stored whole with no ids behind it, only the stance bytes.
  hostile.linkCountOverride = 0xFFFFFFFF;
  seeds.push_back({32777, AIMarkupWriter_SniperPoint(hostile)});
  for (uint32_t v = 0; v <= 2; ++v) {
    AIMarkupWriterTacticalNode n;
    n.version = v;
    n.links = {8001, 8002};
    n.second = {8003};
    seeds.push_back({32783, AIMarkupWriter_TacticalNode(n)});
  }
  AIMarkupWriterTacticalNode t;
  t.linkCountOverride = 0x7FFFFFFF;
  seeds.push_back({32783, AIMarkupWriter_TacticalNode(t)});
  AIMarkupWriterShootAt shoot;
  shoot.target = 8001;
  seeds.push_back({32796, AIMarkupWriter_ShootAt(shoot)});
  AIMarkupWriterSoundMasker masker;
  masker.useVolume = 1;
  VolumeShapeRecord sphere;
  sphere.type = 2;
  sphere.fields = {0, 0, 0, 3};
  masker.volume.shapes = {sphere};
  seeds.push_back({32788, AIMarkupWriter_SoundMasker(masker)});
  // The same masker again, now ending after its version word.
  masker.version = 1;
  seeds.push_back({32788, AIMarkupWriter_SoundMasker(masker)});
  for (uint32_t v = 0; v <= 2; ++v) {
    AIMarkupWriterOrientedNode o;
    o.version = v;
    seeds.push_back({32771, AIMarkupWriter_OrientedNode(o)});
  }
  AIMarkupWriterMarkupVolume volume;
  volume.volume.shapes = {sphere};
  seeds.push_back({32795, AIMarkupWriter_MarkupVolume(volume)});
  for (uint32_t v = 0; v <= 1; ++v) {
    AIMarkupWriterViewPoint view;
    view.version = v;
    view.flag = 1;
    seeds.push_back({32780, AIMarkupWriter_ViewPoint(view)});
  }
  std::vector<std::vector<uint8_t>> inputs;
  for (const auto& [cls, body] : seeds) {
    // Low byte first: 32777 is 0x8009 and becomes 09 80.
    std::vector<uint8_t> in{uint8_t(cls), uint8_t(cls >> 8)};
    in.insert(in.end(), body.begin(), body.end());
    inputs.push_back(in);
  }
  return inputs;
}
