#include "entity/engine_classes/engine_classes.h"

#include <initializer_list>

#include "animation/services/engine_entity_service.h"
#include "app/console.h"
#include "app/console_registry.h"
#include "app/engine.h"
#include "entity/core/entity_core.h"
#include "entity/core/entity_delivery.h"
#include "entity/core/entity_registry.h"
#include "entity/manager/entity_manager_hooks.h"
#include "entity/engine_classes/core/class_object_table.h"
#include "entity/engine_classes/logic/flow_graph_block.h"
#include "entity/engine_classes/logic/action_trigger.h"
#include "entity/engine_classes/logic/counted_trigger.h"
#include "entity/engine_classes/logic/volume_trigger.h"
#include "entity/engine_classes/logic/splitter_block.h"
#include "entity/engine_classes/logic/timeline_trigger.h"
#include "entity/engine_classes/logic/clock_trigger.h"
#include "entity/engine_classes/logic/proxy_trigger.h"
#include "entity/engine_classes/logic/proxy_volume.h"
#include "entity/engine_classes/logic/template_entity.h"
#include "entity/engine_classes/nodes/start_point.h"
#include "entity/engine_classes/nodes/teleporter.h"
#include "entity/engine_classes/logic/time_trigger.h"
#include "entity/engine_classes/misc/ragdoll_slots.h"
#include "entity/engine_classes/misc/waypoint_blocker_volume.h"
#include "entity/engine_classes/misc/console_var.h"
#include "entity/engine_classes/nodes/coverpoint_node.h"
#include "entity/engine_classes/nodes/guard_zone.h"
#include "entity/engine_classes/nodes/lift_node_entity.h"
#include "entity/engine_classes/nodes/node.h"
#include "entity/engine_classes/nodes/oriented_node.h"
#include "entity/engine_classes/nodes/spline_entity.h"
#include "entity/engine_classes/nodes/gs2_node.h"
#include "entity/engine_classes/nodes/gs2_service.h"
#include "entity/engine_classes/nodes/gs2_spline.h"
#include "entity/engine_classes/nodes/spawn_controller.h"
#include "entity/engine_classes/nodes/spawn_point.h"
#include "entity/engine_classes/presentation/anim_preview.h"
#include "entity/engine_classes/presentation/dynamic_light.h"
#include "entity/engine_classes/presentation/dynamic_light_runtime.h"
#include "entity/engine_classes/presentation/dialogue_controller.h"
#include "entity/engine_classes/presentation/dynamic_music_trigger.h"
#include "entity/engine_classes/presentation/effect_volume.h"
#include "entity/engine_classes/presentation/fmv_trigger.h"
#include "entity/engine_classes/presentation/movie_controller.h"
#include "entity/engine_classes/presentation/pfx_effect.h"
#include "entity/engine_classes/presentation/sound_controller.h"
#include "entity/engine_classes/presentation/streaming_background_sound_controller.h"
#include "entity/scripts/message_scripts.h"
#include "resources/async_loader.h"
#include "resources/services/audio_service.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_particles.h"
// physical support
#include "entity/engine_classes/misc/conveyor.h"
#include "entity/engine_classes/misc/physics_constraint.h"
// objectives and looking
#include "entity/engine_classes/logic/look_at_runtime.h"
#include "entity/engine_classes/logic/look_at_trigger.h"
#include "entity/engine_classes/objectives/objective.h"
#include "entity/engine_classes/objectives/objective_marker.h"
#include "entity/engine_classes/objectives/objective_runtime.h"

namespace {
bool g_engineClassesTrace = false;

// What the other subsystems ask of the engine classes built so far (the GS2
// places come from EngineGS2Service).
class EngineClassesService : public EngineGS2Service {
 public:
  void ActionTrigger_FireByKey(uint32_t key) override { ::ActionTrigger_FireByKey(key); }
  // ---- the animation previews the fly camera steps through.
  void* AnimPreview_FindNearest() override { return ::AnimPreview_FindNearest(); }
  void AnimPreview_Next(void* preview) override { AnimPreview_NextAnim(static_cast<AnimPreviewRuntime*>(preview)); }
  void AnimPreview_Previous(void* preview) override {
    AnimPreview_PrevAnim(static_cast<AnimPreviewRuntime*>(preview));
  }
  void AnimPreview_ToggleFlag(void* preview) override {
    if (auto* p = static_cast<AnimPreviewRuntime*>(preview)) p->paused = !p->paused;
  }
  // ---- nodes: the Node class table, its spatial index and the occupied bit.
  uint32_t NodeIndex_Count() override { return NodeIndex_Get()->count; }
  bool NodeIndex_Entry(uint32_t a, Vec3* position, bool* inUse, uint32_t* guid, bool* usable, bool* isFree) override {
    const NodeIndex* index = NodeIndex_Get();
    if (a == 0 || a > index->count) return false;
    const NodeIndexEntry& e = index->entries[a - 1];
    *position = Vec3{e.x, e.y, e.z};
    // A destroyed node's entry keeps its place; its node is not read.
    *inUse = index->alive[a - 1] != 0;
    *guid = *inUse ? e.node->guid : kEntityGuidNone;
    *usable = *inUse && !EntityCore_IsPending(e.node) && EntityCore_IsRunning(e.node);
    *isFree = *inUse && e.node->IsAvailable();
    return true;
  }
  bool NodeIndex_Search(const Vec3& point, float radius, bool (*visit)(uint32_t a, void* context),
                        void* context) override {
    const float at[3] = {point.x, point.y, point.z};
    ::NodeIndex_Search(at, radius, visit, context);
    return true;
  }
  uint32_t NodeEntity_Count() override { return uint32_t(ClassObjectTable_Count(Node_Table())); }
  bool Node_FindById(uint32_t guid) override { return ::Node_FindById(guid) != nullptr; }
  bool Node_SetOccupied(uint32_t guid, bool occupied) override {
    Node* n = ::Node_FindById(guid);
    if (!n) return false;
    n->SetOccupied(occupied);
    return true;
  }
  void NodeIndex_Build() override {
    const bool built = ::NodeIndex_Build();
    if (g_engineClassesTrace)
      Console_PrintfNarrow("EngineClasses.Trace: node index built over %u nodes%s", NodeIndex_Get()->count,
                           built ? "" : " (out of memory)");
  }
  // ---- cover points: the registered ones, their tests and lean-out sides.
  bool CoverpointNode_Find(uint32_t guid, uint32_t* flags) override {
    CoverpointNode* c = ::CoverpointNode_FindById(guid);
    if (c) *flags = c->coverFlags;
    return c != nullptr;
  }
  bool CoverpointNode_IsSheltered(uint32_t guid, const Vec3& position) override {
    CoverpointNode* c = ::CoverpointNode_FindById(guid);
    return c && c->IsCoveredFrom(position);
  }
  bool CoverpointNode_IsShelteredExtended(uint32_t guid, const Vec3& position) override {
    CoverpointNode* c = ::CoverpointNode_FindById(guid);
    return c && c->CanEngageFrom(position);
  }
  bool CoverpointNode_FindById(uint32_t guid, CoverpointEntityView* out) override {
    CoverpointNode* c = ::CoverpointNode_FindById(guid);
    if (!c) return false;
    *out = CoverpointEntityView{c->flags, c->ownState, c->inheritedState};
    return true;
  }
  bool CoverpointNode_GetPosition(uint32_t guid, Vec3* out) override {
    CoverpointNode* c = ::CoverpointNode_FindById(guid);
    if (c) *out = Vec3{c->position[0], c->position[1], c->position[2]};
    return c != nullptr;
  }
  bool CoverpointNode_GetStandingPoint(uint32_t guid, uint32_t index, Vec3* out) override {
    CoverpointNode* c = ::CoverpointNode_FindById(guid);
    return c && CoverpointNode_SidePosition(c, index, out);
  }
  // ---- guard zones: an available node of the zone (999: none).
  uint32_t GuardZone_PickAvailableNode(uint32_t zoneGuid) override {
    Node* zone = ::Node_FindById(zoneGuid);
    if (!zone || !zone->IsA(kGuardZoneClassId)) return kEntityGuidNone;
    Node* n = ::GuardZone_PickAvailableNode(static_cast<GuardZone*>(zone));
    return n ? n->guid : kEntityGuidNone;
  }
  bool StartPoint_FindNthRunning(uint32_t n, bool runtime, uint32_t* guid, Vec3* position,
                                 Matrix3* rotation) override {
    return EngineClasses_StartPoint(n, runtime, guid, position, rotation);
  }
  // ---- the ragdoll spawner is the ragdoll slot table: records are its
  // entries, ids its handles; keep on release lets the owner hear of it.
  int32_t RagdollSpawner_Create(const RagdollSpawnArgs& a) override {
    return RagdollSlots_Spawn(a.owner, a.creator, a.priority, a.definition, a.model, a.position, a.orientation,
                              a.velocity, a.impulse, a.flag26);
  }
  RagdollSpawnRecord* RagdollSpawner_Get(int32_t id) override { return RagdollSlots_FindByHandle(id); }
  void RagdollSpawner_Release(int32_t id, bool keep) override { RagdollSlots_Release(id, keep); }
  void RagdollSpawner_Sync(int32_t id, CharAnimCtrlBase* controller) override {
    if (RagdollSlot* e = RagdollSlots_FindByHandle(id)) RagdollSlot_Update(e, controller);
  }
  int32_t RagdollList_FindOwner(uint32_t owner) override { return RagdollSlots_FindOwner(owner); }
  // ---- objectives: the objective entities in table order, and the game's
  // hooks of the runtime objects.
  uint32_t Objectives_Count() override { return uint32_t(ClassObjectTable_Count(Objective_Table())); }
  bool Objective_Get(uint32_t index, ObjectiveView* out) override {
    return EngineClasses_ObjectiveView(index, out);
  }
  void ObjectiveHooks_Install(bool (*position)(Vec3*), void (*noticeA)(uint32_t, uint32_t),
                              void (*noticeB)(uint32_t, uint32_t)) override {
    EngineClasses_InstallObjectiveHooks(position, noticeA, noticeB);
  }
  // ---- placed particle effects switched by GUID.
  bool PfxEffect_SetActive(uint32_t guid, bool on) override {
    PfxEffectRuntime* o = PfxEffect_FindById(guid);
    if (o) PfxEffectRuntime_SetActive(o, on);
    return o != nullptr;
  }
  bool DynamicLight_Place(uint32_t guid, const Vec3& position, const Matrix3& rotation) override {
    DynamicLightRuntime* o = DynamicLightRuntime_FindById(guid);
    if (!o) return false;
    o->params.position = position;
    o->params.rotation = rotation;
    DynamicLight_Update(o);
    return true;
  }
  bool PfxEffect_Place(uint32_t guid, const Vec3& position, const Matrix3& rotation, bool first) override {
    PfxEffectRuntime* o = PfxEffect_FindById(guid);
    if (!o) return false;
    o->position = position;
    o->rotation = rotation;
    if (o->effectId) RenderEffectsParticles_Get()->SetEffectTransform(o->effectId, position, rotation, first ? 1u : 0u);
    return true;
  }
  // ---- sound controllers: the phonon of the controller's runtime object.
  bool SoundController_SetEnabled(uint32_t guid, bool on) override {
    PhononRecord* phonon = SoundController_PhononOf(guid);
    if (!phonon) return false;
    if (on) SoundController_TriggerPhonon(phonon->guid);
    else phonon->active = 0;
    return true;
  }
  bool SoundController_Place(uint32_t guid, const Vec3& position) override {
    PhononRecord* phonon = SoundController_PhononOf(guid);
    if (!phonon) return false;
    const float xyz[3] = {position.x, position.y, position.z};
    Phonon_MoveTo(phonon, xyz);
    return true;
  }
};
EngineClassesService g_engineClassesService;

// The peer rules of a class from other machines: its level entity (on the
// host) takes only state requests (156) and message 173, from any member;
// its runtime object takes class messages only from the host.
void EngineClassesPeerRules(uint16_t classId) {
  Delivery_SetPeerRow({classId, 156, kDeliveryToEntity, kDeliveryPeerAnyMember});
  Delivery_SetPeerRow({classId, 173, kDeliveryToEntity, kDeliveryPeerAnyMember});
  Delivery_SetPeerRow({classId, kDeliveryAnyType, kDeliveryToEntity, kDeliveryPeerNobody});
  Delivery_SetPeerRow({classId, kDeliveryAnyType, kDeliveryToRuntime, kDeliveryPeerHost});
}

void EngineClassesInitSecond() {
  Console_RegisterVariable(u"EngineClasses.Trace", kConsoleVarBool, ConsoleVarDesc_Bool(&g_engineClassesTrace));
}
}  // namespace

void EngineClasses_PeerRules(uint16_t classId) { EngineClassesPeerRules(classId); }

bool EngineClasses_Tracing() { return g_engineClassesTrace; }
void EngineClasses_SetTracing(bool on) { g_engineClassesTrace = on; }
EngineEntityService* EngineClasses_Service() { return &g_engineClassesService; }

void EngineClass_FireEventLinks(Entity* entity, uint16_t eventKey) {
  if (g_engineClassesTrace)
    Console_PrintfNarrow("EngineClasses.Trace: class %u GUID %u fired key %u", uint32_t(entity->classId), entity->guid,
                         uint32_t(eventKey));
  Entity_FireEventLinks(entity, eventKey);
}

void EngineClasses_InstallClasses() {
  EntityRegistry_SetEngineCreator(kTimeTriggerClassId, &TimeTrigger_Create);
  EntityRegistry_SetEngineCreator(kActionTriggerClassId, &ActionTrigger_Create);
  EngineClassesPeerRules(kTimeTriggerClassId);
  EngineClassesPeerRules(kActionTriggerClassId);
  // The node family: every class is found by GUID through the Node table.
  EntityRegistry_SetEngineCreator(kNodeClassId, &Node_Create);
  EntityRegistry_SetEngineCreator(kOrientedNodeClassId, &OrientedNode_Create);
  EntityRegistry_SetEngineCreator(kCoverpointNodeClassId, &CoverpointNode_Create);
  EntityRegistry_SetEngineCreator(kGuardZoneClassId, &GuardZone_Create);
  EntityRegistry_SetEngineCreator(kLiftNodeClassId, &LiftNodeEntity_Create);
  EntityRegistry_SetEngineCreator(kSplineClassId, &SplineEntity_Create);
  // The waypoint blocker closes its links while it runs.
  EntityRegistry_SetEngineCreator(kWaypointBlockerClassId, &WaypointBlockerVolume_Create);
  EngineClasses_InstallRelays();
  EngineEntityService_Install(&g_engineClassesService);
  // The volume trigger: no entity creator (the game's classes derive from
  // it), the runtime half made from message 153.
  EntityRegistry_SetEngineRuntimeCreators(kVolumeTriggerClassId, &VolumeTriggerRuntime_Create, nullptr);
  EngineClassesPeerRules(kVolumeTriggerClassId);
  // The counted and logic triggers.
  EntityRegistry_SetEngineCreator(kCountedTriggerClassId, &CountedTrigger_Create);
  EntityRegistry_SetEngineCreator(kLogicTriggerClassId, &LogicTrigger_Create);
  EngineClassesPeerRules(kCountedTriggerClassId);
  // The graph owners: a dialogue graph and a flow-graph block with inputs.
  EntityRegistry_SetEngineCreator(kDialogueGraphClassId, &DialogueGraph_Create);
  EntityRegistry_SetEngineCreator(kFlowGraphBlockClassId, &FlowGraphBlock_Create);
  EngineClassesPeerRules(kDialogueGraphClassId);
  EngineClassesPeerRules(kFlowGraphBlockClassId);
  EngineClassesPeerRules(kLogicTriggerClassId);
  // The splitter block.
  EntityRegistry_SetEngineCreator(kSplitterBlockClassId, &SplitterBlock_Create);
  EngineClassesPeerRules(kSplitterBlockClassId);
  // The timeline trigger.
  EntityRegistry_SetEngineCreator(kTimelineTriggerClassId, &TimelineTrigger_Create);
  EngineClassesPeerRules(kTimelineTriggerClassId);
  // The clock trigger.
  EntityRegistry_SetEngineCreator(kClockTriggerClassId, &ClockTrigger_Create);
  EngineClassesPeerRules(kClockTriggerClassId);
  // The spawners, and the removal notices of the objects they spawned.
  EntityRegistry_SetEngineCreator(kSpawnPointClassId, &SpawnPoint_Create);
  EntityRegistry_SetEngineCreator(kSpawnControllerClassId, &SpawnController_Create);
  EngineClassesPeerRules(kSpawnPointClassId);
  EngineClassesPeerRules(kSpawnControllerClassId);
  Spawners_Install();
  // The GS2 script points and the timed splines; the lifts find their nodes
  // and splines here.
  EntityRegistry_SetEngineCreator(kGS2NodeClassId, &GS2Node_Create);
  EntityRegistry_SetEngineCreator(kGS2AttractorClassId, &GS2Attractor_Create);
  EntityRegistry_SetEngineCreator(kGS2SplineClassId, &GS2Spline_Create);
  EntityRegistry_SetEngineCreator(kLiftSplineClassId, &LiftSplineEntity_Create);
  for (uint16_t cls : {kGS2NodeClassId, kGS2AttractorClassId, kGS2SplineClassId, kLiftSplineClassId})
    EngineClassesPeerRules(cls);
  LiftSplines_InstallPathService();
  // Level-owned console variables: the entity, its binding from the level's
  // body or the host's 153, and the console asking bindings to give a name up.
  EntityRegistry_SetEngineCreator(kConsoleVarClassId, &ConsoleVar_Create);
  EntityRegistry_SetEngineRuntimeCreators(kConsoleVarClassId, &ConsoleVarBinding_Create,
                                          &ConsoleVarBinding_CreateFromChunk);
  EngineClassesPeerRules(kConsoleVarClassId);
  Console_SetVariableReleaser(&ConsoleVarBinding_ReleaseName);
  Loader_AddFinishStep(&ConsoleVarBinding_InstallLoaded);
  // The animation preview: the entity keeps the level's data, its runtime
  // object, made from the same body, plays and shows the model.
  EntityRegistry_SetEngineCreator(kAnimPreviewClassId, &AnimPreviewObject_Create);
  EntityRegistry_SetEngineRuntimeCreators(kAnimPreviewClassId, nullptr, &AnimPreviewRuntime_CreateFromChunk);
  EngineClassesPeerRules(kAnimPreviewClassId);
  // Presentation: the dynamic light, its runtime object made from message
  // 153 and the descriptor of its message 152.
  EntityRegistry_SetEngineCreator(kDynamicLightClassId, &DynamicLight_Create);
  EntityRegistry_SetEngineRuntimeCreators(kDynamicLightClassId, &DynamicLightRuntime_CreateFromMessage, nullptr);
  EntityRegistry_SetLightDescriptorBuilder(&DynamicLight_DescribeMessage);
  EngineClassesPeerRules(kDynamicLightClassId);
  // The frame's pass that moves lights with their motion and parents.
  EntityManagerHook_Install(kEntityManagerHookLightPass, &DynamicLights_FramePass);
  EntityManagerHook_Install(kEntityManagerHookEffectVolumePass, &EffectVolumes_FramePass);
  // Sound, music and movies: the sound controller's runtime half is made on
  // every machine, from the level data or from its state.
  EntityRegistry_SetEngineCreator(kSoundControllerClassId, &SoundController_Create);
  EntityRegistry_SetEngineRuntimeCreators(kSoundControllerClassId, &SoundControllerRuntime_Create,
                                          &SoundControllerRuntime_CreateFromLevel);
  EntityRegistry_SetEngineCreator(kDynamicMusicTriggerClassId, &DynamicMusicTrigger_Create);
  EntityRegistry_SetEngineCreator(kFMVTriggerClassId, &FMVTrigger_Create);
  EntityRegistry_SetEngineCreator(kStreamingBackgroundSoundClassId, &StreamingBackgroundSoundController_Create);
  // Movie screens and their speakers: runtime halves from the level data.
  EntityRegistry_SetEngineCreator(kFMVControllerClassId, &FMVController_Create);
  EntityRegistry_SetEngineRuntimeCreators(kFMVControllerClassId, nullptr, &MovieScreenRuntime_CreateFromLevel);
  EntityRegistry_SetEngineCreator(kFMVSpeakerClassId, &FMVSpeaker_Create);
  EntityRegistry_SetEngineRuntimeCreators(kFMVSpeakerClassId, nullptr, &MovieSpeakerRuntime_CreateFromLevel);
  // Dialogue controllers.
  EntityRegistry_SetEngineCreator(kDialogueControllerClassId, &DialogueController_Create);
  for (uint16_t cls : {kSoundControllerClassId, kDynamicMusicTriggerClassId, kFMVTriggerClassId,
                       kStreamingBackgroundSoundClassId, kFMVControllerClassId, kFMVSpeakerClassId,
                       kDialogueControllerClassId})
    EngineClassesPeerRules(cls);
  // Objectives and looking: the objective and its runtime object with the
  // descriptor of its message 152, the markers, the look-at trigger and its
  // runtime object.
  EntityRegistry_SetEngineCreator(kObjectiveClassId, &Objective_Create);
  EntityRegistry_SetEngineRuntimeCreators(kObjectiveClassId, &ObjectiveRuntime_Create, nullptr);
  EntityRegistry_SetClassDescriptorBuilders(&DynamicLight_DescribeMessage, &Objective_BuildNetDescriptor);
  EntityRegistry_SetEngineCreator(kObjectiveMarkerClassId, &ObjectiveMarker_Create);
  EntityRegistry_SetEngineRuntimeCreators(kObjectiveMarkerClassId, &ObjectiveMarkerRuntime_Create, nullptr);
  EntityRegistry_SetEngineCreator(kLookAtTriggerClassId, &LookAtTrigger_Create);
  EntityRegistry_SetEngineRuntimeCreators(kLookAtTriggerClassId, &LookAtTriggerRuntime_Create, nullptr);
  for (uint16_t cls : {kObjectiveClassId, kObjectiveMarkerClassId, kLookAtTriggerClassId}) EngineClassesPeerRules(cls);
  // Physical support: the placed joints and the conveyor (level entities
  // only; nothing of theirs is taken from other machines).
  EntityRegistry_SetEngineCreator(kOneBodyPhysicsConstraintClassId, &OneBodyPhysicsConstraint_Create);
  EntityRegistry_SetEngineCreator(kTwoBodyPhysicsConstraintClassId, &TwoBodyPhysicsConstraint_Create);
  EntityRegistry_SetEngineCreator(kConveyorClassId, &ForceField_Conveyor_Create);
  for (uint16_t cls : {kOneBodyPhysicsConstraintClassId, kTwoBodyPhysicsConstraintClassId, kConveyorClassId})
    EngineClassesPeerRules(cls);
  // Placed effects, light shafts, effect volumes and cutscene controllers.
  EngineClasses_InstallEffectClasses();
}

void EngineClasses_Install() {
  EngineClasses_InstallClasses();
  Engine_AddStep(kEnginePhaseInitSecond, 0, "EngineClasses_Init", &EngineClassesInitSecond);
  // The node index goes with the level's entities (right after the entity
  // manager's level reset).
  Engine_AddStep(kEnginePhaseUnloadLevel, 4010, "NodeIndex_Free", &NodeIndex_Free);
  // The objective queries fill their place in the second phase.
  Engine_AddStep(kEnginePhaseInitSecond, 0, "Objective_RegisterCommands", &ObjectiveConsole_Register);
}

// ---- relays and markers: proxy trigger and volume, template, start
// points, teleport destinations and teleporters.
bool EngineClasses_StartPoint(uint32_t n, bool runtime, uint32_t* guid, Vec3* position, Matrix3* rotation) {
  if (runtime) {
    StartPointRuntime* p = StartPointRuntime_FindNthRunning(n);
    if (!p) return false;
    *guid = p->guid;
    *position = p->position;
    *rotation = p->rotation;
    return true;
  }
  StartPointEntity* p = StartPoint_FindNthRunning(n);
  if (!p) return false;
  *guid = p->guid;
  *position = p->position;
  *rotation = p->rotation;
  return true;
}

void EngineClasses_InstallRelays() {
  EntityRegistry_SetEngineCreator(kProxyTriggerClassId, &ProxyTrigger_Create);
  EngineClassesPeerRules(kProxyTriggerClassId);
  EntityRegistry_SetEngineCreator(kProxyVolumeClassId, &ProxyVolume_Create);
  EngineClassesPeerRules(kProxyVolumeClassId);
  EntityRegistry_SetEngineCreator(kTemplateClassId, &Template_Create);
  EngineClassesPeerRules(kTemplateClassId);
  EntityRegistry_SetEngineCreator(kStartPointClassId, &StartPointEntity_Create);
  EntityRegistry_SetEngineRuntimeCreators(kStartPointClassId, nullptr, &StartPointRuntime_CreateFromChunk);
  EngineClassesPeerRules(kStartPointClassId);
  EntityRegistry_SetEngineCreator(kTeleportDestinationClassId, &TeleportDestination_Create);
  EngineClassesPeerRules(kTeleportDestinationClassId);
  EntityRegistry_SetEngineCreator(kTeleporterClassId, &Teleporter_Create);
  EngineClassesPeerRules(kTeleporterClassId);
}

// ---- objectives
bool EngineClasses_ObjectiveView(uint32_t index, ObjectiveView* out) {
  ClassObjectTableWalk walk(Objective_Table());
  uint32_t i = 0;
  while (Entity* e = walk.Next()) {
    if (i++ != index) continue;
    const Objective* o = static_cast<const Objective*>(e);
    out->removed = EntityCore_IsPending(o) ? 1 : 0;
    out->shown = o->hidden ? 0 : 1;
    out->enabled = EntityCore_IsRunning(o) ? 1 : 0;
    out->state = int32_t(o->state);
    return true;
  }
  return false;
}

namespace {
bool (*g_objectivePosition)(Vec3*) = nullptr;
void (*g_objectiveNoticeA)(uint32_t, uint32_t) = nullptr;
void (*g_objectiveNoticeB)(uint32_t, uint32_t) = nullptr;

// The HUD's two notices take two words: a change gives its new and old
// state, the timer notice the objective's GUID and whether it shows.
void ObjectiveChangeToHud(ObjectiveRuntime*, uint32_t, uint32_t newState, uint32_t oldState, uint32_t, uint32_t) {
  if (g_objectiveNoticeA) g_objectiveNoticeA(newState, oldState);
}
void ObjectiveTimerToHud(ObjectiveRuntime* o, bool shown) {
  if (g_objectiveNoticeB) g_objectiveNoticeB(o->guid, shown ? 1u : 0u);
}
}  // namespace

void EngineClasses_InstallObjectiveHooks(bool (*position)(Vec3*), void (*noticeA)(uint32_t, uint32_t),
                                         void (*noticeB)(uint32_t, uint32_t)) {
  g_objectivePosition = position;
  g_objectiveNoticeA = noticeA;
  g_objectiveNoticeB = noticeB;
  ObjectiveHooks hooks;
  hooks.referencePoint = position;
  hooks.change = noticeA ? &ObjectiveChangeToHud : nullptr;
  hooks.timer = noticeB ? &ObjectiveTimerToHud : nullptr;
  ObjectiveRuntimeHooks_Install(hooks);
}
