// Feeds "ENTI" bodies to the engine entity classes: a u16 class id (a time
// trigger for ids without a class here), then the body. Each is created, loaded,
// saved and loaded again from what it saved, which must read back whole. The
// body is also read as a container's saved set of blocked links.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "entity/core/entity_core.h"
#include "entity/engine_classes/logic/action_trigger.h"
#include "entity/engine_classes/logic/time_trigger.h"
#include "entity/engine_classes/misc/waypoint_blocker_volume.h"
#include "entity/engine_classes/misc/camera_volume.h"
#include "entity/engine_classes/misc/console_var.h"
#include "entity/engine_classes/misc/multi_damage_volume.h"
#include "entity/engine_classes/nodes/coverpoint_node.h"
#include "entity/engine_classes/nodes/guard_zone.h"
#include "entity/engine_classes/nodes/lift_node_entity.h"
#include "entity/engine_classes/nodes/spline_entity.h"
#include "entity/engine_classes/nodes/gs2_node.h"
#include "entity/engine_classes/nodes/gs2_spline.h"
#include "entity/engine_classes/nodes/spawn_controller.h"
#include "entity/engine_classes/nodes/spawn_point.h"
#include "entity/engine_classes/logic/proxy_trigger.h"
#include "entity/engine_classes/logic/proxy_volume.h"
#include "entity/engine_classes/logic/template_entity.h"
#include "entity/engine_classes/nodes/start_point.h"
#include "entity/engine_classes/nodes/teleporter.h"
#include "entity/engine_classes/logic/clock_trigger.h"
#include "entity/engine_classes/logic/flow_graph_block.h"
#include "entity/engine_classes/logic/counted_trigger.h"
#include "entity/engine_classes/logic/splitter_block.h"
#include "entity/engine_classes/logic/timeline_trigger.h"
#include "entity/engine_classes/logic/volume_trigger.h"
#include "entity/engine_classes/presentation/anim_preview.h"
#include "entity/engine_classes/presentation/dialogue_controller.h"
#include "entity/engine_classes/presentation/dynamic_music_trigger.h"
#include "entity/engine_classes/presentation/fmv_trigger.h"
#include "entity/engine_classes/presentation/movie_controller.h"
#include "entity/engine_classes/presentation/sound_controller.h"
#include "entity/engine_classes/presentation/streaming_background_sound_controller.h"
#include "foundation/streams/memory_stream.h"
// physical support
#include "entity/engine_classes/misc/container_support.h"
#include "entity/engine_classes/misc/conveyor.h"
#include "entity/engine_classes/misc/physics_constraint.h"

namespace {
// The engine's volume trigger has no class of its own: a game-like one.
class FuzzVolumeTrigger : public VolumeTrigger {
 public:
  explicit FuzzVolumeTrigger(EntityGuid guid) : VolumeTrigger(kVolumeTriggerClassId, guid) {}
  EntityGuid FindTriggeringObject() override { return 999; }
  int32_t QueryCount() override { return 0; }
};

Entity* FuzzCreate(uint16_t classId, EntityGuid guid) {
  // The level logic classes.
  if (classId == kVolumeTriggerClassId) return new FuzzVolumeTrigger(guid);
  if (classId == kCountedTriggerClassId) return CountedTrigger_Create(guid);
  if (classId == kLogicTriggerClassId) return LogicTrigger_Create(guid);
  if (classId == kSplitterBlockClassId) return SplitterBlock_Create(guid);
  if (classId == kTimelineTriggerClassId) return TimelineTrigger_Create(guid);
  if (classId == kClockTriggerClassId) return ClockTrigger_Create(guid);
  if (classId == kActionTriggerClassId) return ActionTrigger_Create(guid);
  if (classId == kProxyTriggerClassId) return ProxyTrigger_Create(guid);
  if (classId == kProxyVolumeClassId) return ProxyVolume_Create(guid);
  if (classId == kTemplateClassId) return Template_Create(guid);
  if (classId == kStartPointClassId) return StartPointEntity_Create(guid);
  if (classId == kTeleportDestinationClassId) return TeleportDestination_Create(guid);
  if (classId == kTeleporterClassId) return Teleporter_Create(guid);
  if (classId == kNodeClassId) return Node_Create(guid);
  if (classId == kOrientedNodeClassId) return OrientedNode_Create(guid);
  if (classId == kCoverpointNodeClassId) return CoverpointNode_Create(guid);
  if (classId == kGuardZoneClassId) return GuardZone_Create(guid);
  if (classId == kLiftNodeClassId) return LiftNodeEntity_Create(guid);
  if (classId == kSplineClassId) return SplineEntity_Create(guid);
  if (classId == kWaypointBlockerClassId) return WaypointBlockerVolume_Create(guid);
  // The spawners, the GS2 places and the lift spline.
  if (classId == kSpawnControllerClassId) return SpawnController_Create(guid);
  if (classId == kSpawnPointClassId) return SpawnPoint_Create(guid);
  if (classId == kGS2NodeClassId) return GS2Node_Create(guid);
  if (classId == kGS2AttractorClassId) return GS2Attractor_Create(guid);
  if (classId == kGS2SplineClassId) return GS2Spline_Create(guid);
  if (classId == kLiftSplineClassId) return LiftSplineEntity_Create(guid);
  // The development classes.
  if (classId == kConsoleVarClassId) return ConsoleVar_Create(guid);
  if (classId == kAnimPreviewClassId) return AnimPreviewObject_Create(guid);
  // The graph owners.
  if (classId == kFlowGraphBlockClassId) return FlowGraphBlock_Create(guid);
  if (classId == kDialogueGraphClassId) return DialogueGraph_Create(guid);
  // The engine bases the game derives from.
  if (classId == kCameraVolumeClassId) return new CameraVolume(guid);
  if (classId == kMultiDamageVolumeClassId) return new MultiDamageVolumeEntity(guid);
  // The sound, music and movie classes.
  if (classId == kSoundControllerClassId) return SoundController_Create(guid);
  if (classId == kDynamicMusicTriggerClassId) return DynamicMusicTrigger_Create(guid);
  if (classId == kFMVTriggerClassId) return FMVTrigger_Create(guid);
  if (classId == kStreamingBackgroundSoundClassId) return StreamingBackgroundSoundController_Create(guid);
  if (classId == kFMVControllerClassId) return FMVController_Create(guid);
  if (classId == kFMVSpeakerClassId) return FMVSpeaker_Create(guid);
  if (classId == kDialogueControllerClassId) return DialogueController_Create(guid);
  // The physics constraints and the conveyor.
  if (classId == kOneBodyPhysicsConstraintClassId) return OneBodyPhysicsConstraint_Create(guid);
  if (classId == kTwoBodyPhysicsConstraintClassId) return TwoBodyPhysicsConstraint_Create(guid);
  if (classId == kConveyorClassId) return ForceField_Conveyor_Create(guid);
  return TimeTrigger_Create(guid);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > (1u << 20)) return 0;
  uint16_t classId = 0;
  std::memcpy(&classId, data, 2);
  const uint8_t* body = data + 2;
  const uint32_t n = uint32_t(size - 2);
  Entity* first = FuzzCreate(classId, 5000);
  Entity* second = FuzzCreate(classId, 5001);
  if (!first || !second) std::abort();
  {
    MemReadStream s(body, n);
    ChunkReader_EnterBody(&s, n);
    first->Load(&s);
  }
  // The camera volume saves its runtime part's region: made first.
  CameraVolumeRuntime* cameraRuntime = nullptr;
  if (classId == kCameraVolumeClassId) {
    cameraRuntime = new CameraVolumeRuntime(5000);
    MemReadStream s(body, n);
    ChunkReader_EnterBody(&s, n);
    cameraRuntime->Load(&s);
  }
  MemReadStream* w = MemReadStream_Create(256, true);
  first->Save(w);
  const uint32_t saved = w->position;
  {
    MemReadStream s(w->data, saved);
    ChunkReader_EnterBody(&s, saved);
    second->Load(&s);
    if (s.position != saved) std::abort();  // a saved body reads back whole
  }
  delete w;
  delete first;
  delete second;
  delete cameraRuntime;
  {
    // The same bytes as a saved blocked-link set of a container.
    BlockedLinkSet links;
    MemReadStream s(body, n);
    ChunkReader_EnterBody(&s, n);
    BlockedLinkSet_Load(&links, &s);
  }
  if (classId == kConsoleVarClassId) {
    // The binding reads the same body (and registers, then drops, its variable).
    MemReadStream s(body, n);
    ChunkReader_EnterBody(&s, n);
    delete ConsoleVarBinding_CreateFromChunk(5002, &s);
  }
  return 0;
}
