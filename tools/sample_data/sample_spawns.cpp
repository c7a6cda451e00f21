#include "tools/sample_data/sample_spawns.h"

#include "foundation/text/name_hash.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"
#include "tools/engine_class_writer.h"
#include "tools/table_chunk_writer.h"

namespace {
constexpr uint32_t kAttrCoopSlot = 0xC53E9AE1u;
constexpr uint32_t kAttrTeamPlusOne = 0xB839428Fu;
constexpr uint16_t kStartPointClass = 41;
}  // namespace

void SampleSpawns_StartPoints(ChunkBuilder& b) {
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
  }
  BlueprintWriter_WriteChunk(b, 3, true, {points});
  // Team 0 behind the player's start, team 1 ahead of it, facing each other
  // across the yard.
  const float at[2][2] = {{-1.5f, -3.0f}, {1.5f, 6.0f}};
  for (int i = 0; i < 2; ++i) {
    EngineClassWriterStartPoint s;
    s.base.blueprintKey = points.key;
    s.base.blueprintEntry = NameHash_Compute(names[i]);
    s.position[0] = at[i][0];
    s.position[2] = at[i][1];
    if (i == 1) {
      // Turned about the up axis to face -z.
      s.rotation[0] = -1.0f;
      s.rotation[8] = -1.0f;
    }
    TableChunkWriter_Entity(b, 0, 8760 + i, kStartPointClass, EngineClassWriter_StartPoint(s));
  }
}
