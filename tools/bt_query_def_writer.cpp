// The waypoint query definitions inside behaviour-tree node bodies.
#include "tools/bt_tree_writer.h"
#include "tools/chunk_builder.h"

namespace {

// The levels of a type, outermost first (the base word last).
uint32_t LevelCount(uint32_t type) {
  // Type 102 writes four version words, 51 three, and a plain type such as 10 or an unknown one
  // two.
  switch (type) {
    case 51: case 52: case 53: case 101: return 3;
    case 102: return 4;
    default: return 2;
  }
}

// A section that is off is just its zero flag byte, so three disabled sections take 3 bytes. The
// order of the sections is fixed.
void Sections(ChunkBuilder& b, const BTQueryDefSpec& s) {
  b.U8(s.exposureEnabled ? 1 : 0);
  if (s.exposureEnabled) {
    b.F32(s.exposureWeight).U8(s.exposureWhenHidden ? 1 : 0);
    BTTreeWriter_Param(b, s.exposurePoint);
  }
  b.U8(s.clearanceEnabled ? 1 : 0);
  if (s.clearanceEnabled) b.F32(s.clearanceWeight).F32(s.clearanceReference);
  b.U8(s.avoidEnabled ? 1 : 0);
  if (s.avoidEnabled) {
    b.F32(s.avoidWeight);
    BTTreeWriter_Param(b, s.avoidRadius);
    BTTreeWriter_Param(b, s.avoidPoint);
  }
}

}  // namespace

// Writes the version words and then the type's fields, but not the type itself; callers store that
// in front, since the layout cannot be told without it.
void BTTreeWriter_QueryDef(ChunkBuilder& b, const BTQueryDefSpec& s) {
  const uint32_t levels = LevelCount(s.type);
  for (uint32_t i = 0; i < levels; ++i) {
    // Levels missing from the list count as version 0, so an empty list gives a complete
    // definition.
    const uint32_t v = i < s.versions.size() ? s.versions[i] : 0;
    b.U32(v);
    // The base word is ignored by readers; any other stops the definition.
    if (v != 0 && i + 1 < levels) return;
  }
  switch (s.type) {
    case 10: Sections(b, s); break;
    case 11:
      BTTreeWriter_Param(b, s.centre);
      b.F32(s.radius).F32(s.weightInside).F32(s.weightOutside);
      break;
    case 50: case 51: case 52: case 53:
      BTTreeWriter_Param(b, s.centre);
      b.F32(s.radius);
      // What 51, 52 and 53 add comes after the centre and radius that they share with 50.
      if (s.type == 51) Sections(b, s);
      if (s.type == 52) BTTreeWriter_Param(b, s.direction);
      if (s.type == 53) {
        b.F32(s.tetherRadius);
        BTTreeWriter_Param(b, s.tetherPoint);
      }
      break;
    case 100: case 101: case 102:
      b.F32(s.maxCost);
      // Type 102 builds on 101: the cost, the direction, then its own exit radius.
      if (s.type >= 101) BTTreeWriter_Param(b, s.direction);
      if (s.type == 102) b.F32(s.exitRadius);
      break;
    default: break;
  }
}

std::vector<uint8_t> BTTreeWriter_QueryDefBytes(const BTQueryDefSpec& s) {
  ChunkBuilder b;
  BTTreeWriter_QueryDef(b, s);
  return b.Take();
}

std::vector<uint8_t> BTTreeWriter_QueryScopeFields(int32_t queryType, const BTQueryDefSpec& definition,
                                                   uint32_t refinementType) {
  ChunkBuilder b;
  b.I32(queryType).U32(definition.type);
  BTTreeWriter_QueryDef(b, definition);
  b.U32(refinementType);
  return b.Take();
}

// Unlike the sections of a definition, these fields are written even when their flag is 0, so the
// length does not depend on the flags. Versions below 2 have no weights.
std::vector<uint8_t> BTTreeWriter_QueryScopeLegacyFields(uint32_t version, const BTQueryDefSpec& s) {
  ChunkBuilder b;
  b.U8(s.exposureEnabled ? 1 : 0);
  if (version >= 2) b.F32(s.exposureWeight);
  b.U8(s.exposureWhenHidden ? 1 : 0);
  BTTreeWriter_Param(b, s.exposurePoint);
  b.U8(s.clearanceEnabled ? 1 : 0);
  if (version >= 2) b.F32(s.clearanceWeight);
  b.F32(s.clearanceReference);
  b.U8(s.avoidEnabled ? 1 : 0);
  if (version >= 2) b.F32(s.avoidWeight);
  BTTreeWriter_Param(b, s.avoidRadius);
  BTTreeWriter_Param(b, s.avoidPoint);
  return b.Take();
}

std::vector<std::vector<uint8_t>> BTTreeWriter_QueryDefFuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  // 7 matches no case of the writer, so its seed is the type and two zero version words.
  for (uint32_t type : {10u, 11u, 50u, 51u, 52u, 53u, 100u, 101u, 102u, 7u})
    for (bool on : {false, true}) {
      BTQueryDefSpec s;
      s.type = type;
      s.exposureEnabled = s.clearanceEnabled = s.avoidEnabled = on;
      // Covers a definition cut short at its second level.
      if (on && type == 51) s.versions = {0, 1};
      ChunkBuilder b;
      b.U32(type);
      BTTreeWriter_QueryDef(b, s);
      seeds.push_back(b.Take());
    }
  return seeds;
}
