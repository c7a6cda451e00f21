#include "tools/sample_data/sample_spawns.h"

#include "foundation/text/name_hash.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"
#include "tools/engine_class_writer.h"
#include "tools/table_chunk_writer.h"

namespace {
constexpr uint32_t kAttrCoopSlot = 0xC53E9AE1u;
constexpr uint32_t kAttrTeamPlusOne = 0xB839428Fu;
constexpr uint32_t kAttrSoldierEntry = 0x0585A9F5u;
constexpr uint16_t kStartPointClass = 41;

// The blueprint "start_points": one entry for each team, its team and
// co-op slot, and the soldier a co-op player starts as there (the player's).
BlueprintWriterBlueprint StartPointSides() {
  BlueprintWriterBlueprint points;
  points.key = NameHash_Compute("start_points");
  points.name = "start_points";
  const char* names[2] = {"team0", "team1"};
  for (int i = 0; i < 2; ++i) {
    BlueprintWriterProperty& p = points.properties.emplace_back();
    p.key = p.set.key = NameHash_Compute(names[i]);
    p.set.name = names[i];
    p.set.entries.push_back(AttribWriterEntry::Make(kAttrTeamPlusOne, AttribWriterValue::Int(i + 1)));
    p.set.entries.push_back(AttribWriterEntry::Make(kAttrCoopSlot, AttribWriterValue::Int(i)));
    p.set.entries.push_back(AttribWriterEntry::Make(kAttrSoldierEntry, AttribWriterValue::Hash(NameHash_Compute("player"))));
  }
  return points;
}

void StartPoint(ChunkBuilder& b, uint32_t guid, uint32_t side, float x, float z) {
  EngineClassWriterStartPoint s;
  s.base.blueprintKey = NameHash_Compute("start_points");
  s.base.blueprintEntry = NameHash_Compute(side == 0 ? "team0" : "team1");
  s.position[0] = x;
  s.position[2] = z;
  if (side == 1) {
    // Turned about the up axis to face -z.
    s.rotation[0] = -1.0f;
    s.rotation[8] = -1.0f;
  }
  TableChunkWriter_Entity(b, 0, guid, kStartPointClass, EngineClassWriter_StartPoint(s));
}
}  // namespace

void SampleSpawns_StartPoints(ChunkBuilder& b) {
  BlueprintWriter_WriteChunk(b, 3, true, {StartPointSides()});
  // Team 0 behind the player's start, team 1 ahead of it, facing each other
  // across the yard.
  const float at[2][2] = {{-1.5f, -3.0f}, {1.5f, 6.0f}};
  for (uint32_t i = 0; i < 2; ++i) StartPoint(b, 8760 + i, i, at[i][0], at[i][1]);
}

void SampleSpawns_TeamStartPoints(ChunkBuilder& b) {
  BlueprintWriter_WriteChunk(b, 3, true, {StartPointSides()});
  // Each side a row of four, 1.5 m apart; the rows 12 m apart, facing,
  // right of the yard's wall (x 0.8 to 1.0), so that every point sees every
  // point of the other row.
  for (uint32_t side = 0; side < 2; ++side)
    for (uint32_t i = 0; i < 4; ++i)
      StartPoint(b, 8760 + 4 * side + i, side, 2.5f + 1.5f * float(i), side == 0 ? -6.0f : 6.0f);
  // The difficulty the match settings name ("Medium"): its weapon,
  // tactical and AI entries.
  constexpr uint32_t kMedium = 0xBFBE8F75u;
  BlueprintWriterBlueprint difficulty;
  difficulty.key = 0x6D0BF7BBu;
  difficulty.name = "Difficulty";
  BlueprintWriterProperty& medium = difficulty.properties.emplace_back();
  medium.key = medium.set.key = kMedium;
  medium.set.name = "Medium";
  for (uint32_t kind : {0x7699AF20u, 0x2F4D2B67u, 0xE3B31B2Cu})
    medium.set.entries.push_back(AttribWriterEntry::Make(kind, AttribWriterValue::Hash(kMedium)));
  BlueprintWriter_WriteChunk(b, 3, true, {difficulty});
}
