#include "tools/sample_data/sample_flow.h"

#include "foundation/text/name_hash.h"
#include "tools/chunk_builder.h"
#include "tools/engine_class_writer.h"
#include "tools/game_pickup_writer.h"
#include "tools/message_script_writer.h"
#include "tools/table_chunk_writer.h"

namespace {
constexpr uint32_t kCratesObjective = 5300;
// A counter of the gathered crates that "Sample.Crates" shows.
constexpr uint32_t kCratesTally = 8310;
constexpr uint16_t kPickupTakenEvent = 221;
constexpr int32_t kPickupFree = 5;
}  // namespace

BlueprintWriterBlueprint SampleFlow_Spawns() {
  using V = AttribWriterValue;
  BlueprintWriterBlueprint spawns;
  spawns.key = NameHash_Compute("spawns");
  spawns.name = "spawns";
  BlueprintWriterProperty& crate = spawns.properties.emplace_back();
  crate.key = crate.set.key = NameHash_Compute("crate");
  crate.set.name = "crate";
  // The class to make, then the pickup's kind and count.
  crate.set.entries = {AttribWriterEntry::Make(0x16CA33E6u, V::Int(92)),
                       AttribWriterEntry::Make(0xC689FBB6u, V::Int(kPickupFree)),
                       AttribWriterEntry::Make(0xB368648Bu, V::Int(1))};
  return spawns;
}

std::vector<uint8_t> SampleFlow_CountScript() {
  MessageScriptWriterScript count;
  MessageScriptWriterEntry toObjective;
  toObjective.type = 138;  // "Objective - Increment Counter"
  toObjective.destination = kCratesObjective;
  count.entries.push_back(toObjective);
  MessageScriptWriterEntry toTally;
  toTally.type = 5;  // "Trigger"
  toTally.destination = kCratesTally;
  count.entries.push_back(toTally);
  return MessageScriptWriter_Script(count);
}

void SampleFlow_Crates(ChunkBuilder& b) {
  const float at[3][2] = {{-2.0f, 4.0f}, {-1.0f, 7.0f}, {1.0f, 9.0f}};
  for (uint32_t i = 0; i < 3; ++i) {
    GamePickupWriterRecord crate;
    crate.entity.physical.entity.blueprintKey = NameHash_Compute("spawns");
    crate.entity.physical.entity.blueprintEntry = NameHash_Compute("crate");
    crate.entity.physical.entity.links = {{kPickupTakenEvent, kSampleFlowCountScript}};
    crate.entity.physical.position[0] = at[i][0];
    crate.entity.physical.position[2] = at[i][1];
    crate.kind = kPickupFree;
    crate.quantity = 1;
    TableChunkWriter_Entity(b, 0, 8300 + i, 92, GamePickupWriter_Record(crate));
  }
  TableChunkWriter_Entity(b, 0, kCratesTally, 13, EngineClassWriter_CountedTrigger(EngineClassWriterCountedTrigger{}));
  EngineClassWriterConsoleVar shown;
  shown.type = 1;
  shown.name = "Sample.Crates";
  shown.sourceGuid = kCratesTally;
  TableChunkWriter_Entity(b, 0, 8311, 74, EngineClassWriter_ConsoleVar(shown));
}
