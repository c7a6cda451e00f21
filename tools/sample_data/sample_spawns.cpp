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
  const char* names[4] = {"team0 first", "team0 second", "team1 first", "team1 second"};
  for (int i = 0; i < 4; ++i) {
    BlueprintWriterProperty& p = points.properties.emplace_back();
    p.key = p.set.key = NameHash_Compute(names[i]);
    p.set.name = names[i];
    p.set.entries.push_back(AttribWriterEntry::Make(kAttrTeamPlusOne, AttribWriterValue::Int(i / 2 + 1)));
    p.set.entries.push_back(AttribWriterEntry::Make(kAttrCoopSlot, AttribWriterValue::Int(i % 2)));
  }
  BlueprintWriter_WriteChunk(b, 3, true, {points});
  // Team 0 behind the player's start, team 1 ahead of it, facing each other
  // across the yard.
  const float at[4][2] = {{-2.0f, -3.0f}, {2.0f, -3.0f}, {-2.0f, 6.0f}, {2.0f, 6.0f}};
  for (int i = 0; i < 4; ++i) {
    EngineClassWriterStartPoint s;
    s.base.blueprintKey = points.key;
    s.base.blueprintEntry = NameHash_Compute(names[i]);
    s.position[0] = at[i][0];
    s.position[2] = at[i][1];
    if (i >= 2) {
      // Turned about the up axis to face -z.
      s.rotation[0] = -1.0f;
      s.rotation[8] = -1.0f;
    }
    TableChunkWriter_Entity(b, 0, 8760 + i, kStartPointClass, EngineClassWriter_StartPoint(s));
  }
}
