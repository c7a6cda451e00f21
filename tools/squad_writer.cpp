/*
 * Serializes squads, anchors, guard zones and cover points by appending fields to a byte vector in
 * stored order. The version in each input struct is written first and then decides which later
 * fields appear; it is not range-checked. Squads nest member and threat records that carry
 * versions of their own, and the infantry squad wraps a whole squad body. The seed builder runs
 * these same writers on small samples.
 */
#include "tools/squad_writer.h"

#include <cstring>

#include "tools/chunk_builder.h"

namespace {
// Shifting puts the low byte first whatever the host's byte order: 0x40 becomes 40 00 00 00.
void SquadWriterU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void SquadWriterF32(std::vector<uint8_t>& out, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  SquadWriterU32(out, v);
}
void SquadWriterAppend(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}
}  // namespace

void SquadWriter_Member(std::vector<uint8_t>& out, const SquadWriterMember& m) {
  SquadWriterU32(out, m.version);
  SquadWriterU32(out, m.member);
  SquadWriterU32(out, m.target);
  // Only version 1 has these nine zero bytes, so its record takes 45 bytes against 36 for the
  // others.
  if (m.version == 1) {
    SquadWriterU32(out, 0);
    SquadWriterU32(out, 0);
    out.push_back(0);
  }
  SquadWriterF32(out, m.valueA);
  for (float f : m.targetPosition) SquadWriterF32(out, f);
  SquadWriterF32(out, m.valueB);
  SquadWriterU32(out, uint32_t(m.value));
}

void SquadWriter_Threat(std::vector<uint8_t>& out, const SquadWriterThreat& t) {
  SquadWriterU32(out, t.version);
  SquadWriterU32(out, t.threat);
  // The version ranges overlap: version 3 has both these zero words and the direction, giving 52
  // bytes, while version 5 drops the words and adds the value, giving 48.
  if (t.version <= 3) {
    SquadWriterU32(out, 0);
    SquadWriterU32(out, 0);
  }
  SquadWriterF32(out, t.time);
  for (float f : t.position) SquadWriterF32(out, f);
  if (t.version >= 3)
    for (float f : t.direction) SquadWriterF32(out, f);
  SquadWriterU32(out, uint32_t(t.kind));
  if (t.version >= 2) SquadWriterU32(out, t.reporter);
  if (t.version >= 5) SquadWriterU32(out, t.value);
}

std::vector<uint8_t> SquadWriter_Squad(const SquadWriter& s) {
  std::vector<uint8_t> out;
  SquadWriterU32(out, s.version);
  SquadWriterAppend(out, EntityBaseWriter_Block(s.base));
  // An override replaces the stored count alone; the loop still writes the real members. Zero
  // counts as an override, and a negative value selects the real size.
  SquadWriterU32(out, uint32_t(s.memberCountOverride >= 0 ? s.memberCountOverride : int64_t(s.members.size())));
  for (const SquadWriterMember& m : s.members) SquadWriter_Member(out, m);
  SquadWriterU32(out, s.flags);
  SquadWriterU32(out, uint32_t(s.threatCountOverride >= 0 ? s.threatCountOverride : int64_t(s.threats.size())));
  for (const SquadWriterThreat& t : s.threats) SquadWriter_Threat(out, t);
  // Old layouts hold one index and value pair, so limits after the first are dropped and an empty
  // list stores 0. Later ones store a count and the full list.
  if (s.version <= 1) {
    SquadWriterU32(out, 0);
    SquadWriterU32(out, uint32_t(s.limits.empty() ? 0 : s.limits[0]));
  } else {
    SquadWriterU32(out, uint32_t(s.limits.size()));
    for (int32_t l : s.limits) SquadWriterU32(out, uint32_t(l));
  }
  if (s.version >= 1) SquadWriterU32(out, s.faction);
  if (s.version >= 3) SquadWriterF32(out, s.countdown);
  if (s.version >= 4) {
    out.push_back(s.useAlternateSet);
    SquadWriterU32(out, uint32_t(s.alternateCloseLimit));
    SquadWriterU32(out, uint32_t(s.alternateFarLimit));
  }
  return out;
}

std::vector<uint8_t> SquadWriter_Anchor(const SquadWriterAnchor& a) {
  std::vector<uint8_t> out;
  SquadWriterU32(out, a.version);
  // Below 100 the body is just the four-byte version; above 100 it ends after the node block.
  if (a.version < 100) return out;
  EngineClassWriter_NodeBlock(out, a.node);
  if (a.version != 100) return out;
  SquadWriterU32(out, uint32_t(a.userCountOverride >= 0 ? a.userCountOverride : int64_t(a.users.size())));
  for (uint32_t u : a.users) SquadWriterU32(out, u);
  // The volume writer emits into a ChunkBuilder, so a temporary one collects its bytes for
  // appending.
  ChunkBuilder b;
  VolumeWriter_Write(b, a.volume);
  SquadWriterAppend(out, b.Bytes());
  SquadWriterU32(out, uint32_t(a.mode));
  out.push_back(a.useVolume);
  SquadWriterF32(out, a.radius);
  out.push_back(a.exposedFlag);
  return out;
}

std::vector<uint8_t> SquadWriter_GuardZone(const SquadWriterGuardZone& g) {
  std::vector<uint8_t> out;
  SquadWriterU32(out, g.version);
  SquadWriterAppend(out, EngineClassWriter_GuardZone(g.zone));
  SquadWriterU32(out, g.extraValue);
  return out;
}

std::vector<uint8_t> SquadWriter_Coverpoint(const EngineClassWriterCoverpoint& c, uint32_t version) {
  std::vector<uint8_t> out;
  SquadWriterU32(out, version);
  SquadWriterAppend(out, EngineClassWriter_Coverpoint(c));
  return out;
}

std::vector<std::vector<uint8_t>> SquadWriter_FuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  auto add = [&](uint8_t selector, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> seed{selector};
    SquadWriterAppend(seed, body);
    seeds.push_back(seed);
  };
  SquadWriter squad;
  squad.members.resize(2);
  squad.members[0].member = 7001;
  // Mixed record versions let one seed cover both member layouts and two threat layouts.
  squad.members[1].version = 1;
  squad.threats.resize(2);
  squad.threats[0].threat = 7100;
  squad.threats[1].version = 2;
  add(0, SquadWriter_Squad(squad));
  // Only the outer layout changes here; the nested records keep their own versions.
  squad.version = 0;
  add(0, SquadWriter_Squad(squad));
  SquadWriterAnchor anchor;
  anchor.users = {7001, 7002};
  VolumeShapeRecord sphere;
  sphere.type = 2;
  sphere.fields = {0, 0, 0, 4};
  anchor.volume.shapes.push_back(sphere);
  add(1, SquadWriter_Anchor(anchor));
  SquadWriterGuardZone zone;
  zone.zone.zoneNodes = {1, 2};
  zone.extraValue = 9;
  add(2, SquadWriter_GuardZone(zone));
  EngineClassWriterCoverpoint cover;
  cover.sides.resize(1);
  add(3, SquadWriter_Coverpoint(cover));
  return seeds;
}

// ---- the infantry squad
std::vector<uint8_t> SquadWriter_InfantrySquad(const InfantrySquadWriter& s) {
  std::vector<uint8_t> out;
  SquadWriterU32(out, s.version);
  // The squad body starts with its own version word, independent of the one above, so by default 4
  // is followed directly by 5.
  SquadWriterAppend(out, SquadWriter_Squad(s.squad));
  uint32_t word = 0;
  // Each test adds to the previous one: version 1 ends after the squad, while version 4 appends 12
  // bytes.
  if (s.version >= 2) {
    std::memcpy(&word, &s.turretShare, 4);
    SquadWriterU32(out, word);
  }
  if (s.version >= 3) {
    std::memcpy(&word, &s.alternateTurretShare, 4);
    SquadWriterU32(out, word);
  }
  if (s.version >= 4) out.insert(out.end(), s.events, s.events + 4);
  return out;
}
