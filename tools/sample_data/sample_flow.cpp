#include "tools/sample_data/sample_flow.h"

#include "foundation/text/name_hash.h"
#include "game/flow/game_message_kinds.h"
#include "tools/chunk_builder.h"
#include "tools/engine_class_writer.h"
#include "tools/game_trigger_writer.h"
#include "tools/game_pickup_writer.h"
#include "tools/message_script_writer.h"
#include "tools/table_chunk_writer.h"

namespace {
constexpr uint32_t kCratesObjective = 5300;
constexpr uint32_t kLeaveObjective = 5301;
constexpr uint32_t kExitTrigger = 8320;
constexpr uint32_t kCheckpointTrigger = 8321;
constexpr uint32_t kEarlyExitTrigger = 8322;
constexpr uint32_t kPlayerCharacter = 6002;
// The wheeled vehicles whose riders sit in them: the car and the truck in
// the road (7600, 7601) and the car parked beside the player's start.
constexpr uint32_t kCrewedVehicles[] = {7600, 7601, 8400};
constexpr uint16_t kCheckpointScript = 11;
constexpr uint32_t kSystemDestination = 1;  // the local system-message handler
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
                       AttribWriterEntry::Make(0xB368648Bu, V::Int(1)),
                       // Taken, a made crate counts as the yard's own do.
                       AttribWriterEntry::Make(NameHash_Compute("eventLink"),
                                               V::Int(int32_t(uint32_t(kPickupTakenEvent) << 16 | kSampleFlowCountScript)))};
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

std::vector<std::vector<uint8_t>> SampleFlow_EndScripts() {
  MessageScriptWriterScript gathered;
  MessageScriptWriterEntry ready;
  ready.type = 95;  // "Objective - Ready Objective"
  ready.destination = kLeaveObjective;
  gathered.entries.push_back(ready);
  MessageScriptWriterEntry exitOn;
  exitOn.type = 3;  // "Activate"
  exitOn.destination = kExitTrigger;
  gathered.entries.push_back(exitOn);
  MessageScriptWriterEntry earlyOff;
  earlyOff.type = 4;  // "Deactivate": the way out no longer fails the crates
  earlyOff.destination = kEarlyExitTrigger;
  gathered.entries.push_back(earlyOff);
  MessageScriptWriterScript left;
  MessageScriptWriterEntry complete;
  complete.type = 96;  // "Objective - Complete Objective"
  complete.destination = kLeaveObjective;
  left.entries.push_back(complete);
  // The level end's stored form (version 3): the result byte (1, success),
  // the value, the end type and the no-fade byte.
  MessageScriptWriterScript won;
  MessageScriptWriterEntry end;
  end.type = kGameMsgLevelEnd;
  end.destination = kSystemDestination;
  end.length = 16;
  end.stored = {3, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  won.entries.push_back(end);
  // The checkpoint: the parked vehicles' crews get out (message 32793, all
  // seats), since a save waits while any seat is taken; then the save.
  MessageScriptWriterScript checkpoint;
  for (uint32_t vehicle : kCrewedVehicles) {
    MessageScriptWriterEntry release;
    release.type = kGameMsgVehicleReleaseOccupants;
    release.destination = vehicle;
    release.length = 4;
    release.stored = {0, 0, 0, 0, 1, 0, 0, 0};
    checkpoint.entries.push_back(release);
  }
  MessageScriptWriterEntry save;
  save.type = kGameMsgCheckpointRequest;
  save.destination = kSystemDestination;
  save.length = 1;
  save.stored = {0, 0, 0, 0};
  checkpoint.entries.push_back(save);
  return {MessageScriptWriter_Script(gathered), MessageScriptWriter_Script(left), MessageScriptWriter_Script(won),
          MessageScriptWriter_Script(checkpoint)};
}

std::vector<std::vector<uint8_t>> SampleFlow_FailureScripts() {
  MessageScriptWriterScript abandon;
  MessageScriptWriterEntry fail;
  fail.type = 97;  // "Objective - Fail Objective"
  fail.destination = kCratesObjective;
  abandon.entries.push_back(fail);
  // The level end, lost (result 0), its value the failure's text.
  MessageScriptWriterScript lost;
  MessageScriptWriterEntry end;
  end.type = kGameMsgLevelEnd;
  end.destination = kSystemDestination;
  end.length = 16;
  const uint32_t why = NameHash_Compute(kSampleFlowFailureText);
  end.stored = {3, 0, 0, 0, 0, uint8_t(why), uint8_t(why >> 8), uint8_t(why >> 16), uint8_t(why >> 24), 0, 0, 0, 0, 0};
  lost.entries.push_back(end);
  return {MessageScriptWriter_Script(abandon), MessageScriptWriter_Script(lost)};
}

void SampleFlow_EarlyExit(ChunkBuilder& b, uint16_t abandonScript) {
  GameTriggerWriterVolumeTrigger early;
  const float exitBox[6] = {4.0f, 6.0f, -2.0f, 2.0f, 5.0f, 8.0f};
  early.engine.volume = EngineClassWriter_BoxVolume(exitBox);
  early.engine.referenceGuid = kPlayerCharacter;
  early.engine.polled.trigger.base.links = {{2, abandonScript}};
  early.triggerMask = 0x1u;
  TableChunkWriter_Entity(b, 0, kEarlyExitTrigger, 78, GameTriggerWriter_VolumeTrigger(early));
}

void SampleFlow_ExitAndCheckpoint(ChunkBuilder& b) {
  // The exit: east of the crates, past the spawn point's node.
  GameTriggerWriterVolumeTrigger exit;
  const float exitBox[6] = {4.0f, 6.0f, -2.0f, 2.0f, 5.0f, 8.0f};
  exit.engine.volume = EngineClassWriter_BoxVolume(exitBox);
  exit.engine.referenceGuid = kPlayerCharacter;
  exit.engine.polled.trigger.base.ownState = 0;
  exit.engine.polled.trigger.base.links = {{2, kSampleFlowLeftYardScript}};
  exit.triggerMask = 0x1u;
  TableChunkWriter_Entity(b, 0, kExitTrigger, 78, GameTriggerWriter_VolumeTrigger(exit));
  // The checkpoint: across the yard between the first and second crates.
  GameTriggerWriterVolumeTrigger halfway;
  const float halfwayBox[6] = {-4.0f, 0.5f, -2.0f, 2.0f, 5.0f, 6.0f};
  halfway.engine.volume = EngineClassWriter_BoxVolume(halfwayBox);
  halfway.engine.referenceGuid = kPlayerCharacter;
  halfway.engine.polled.trigger.base.links = {{2, kCheckpointScript}};
  halfway.triggerMask = 0x1u;
  TableChunkWriter_Entity(b, 0, kCheckpointTrigger, 78, GameTriggerWriter_VolumeTrigger(halfway));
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
