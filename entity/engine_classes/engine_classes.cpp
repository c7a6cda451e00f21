#include "entity/engine_classes/engine_classes.h"

#include "animation/services/engine_entity_service.h"
#include "app/console.h"
#include "app/console_registry.h"
#include "app/engine.h"
#include "entity/core/entity_core.h"
#include "entity/core/entity_delivery.h"
#include "entity/core/entity_registry.h"
#include "entity/engine_classes/logic/action_trigger.h"
#include "entity/engine_classes/logic/time_trigger.h"
#include "entity/engine_classes/logic/counted_trigger.h"
#include "entity/engine_classes/logic/volume_trigger.h"
#include "entity/engine_classes/logic/splitter_block.h"
#include "entity/engine_classes/logic/timeline_trigger.h"
#include "entity/engine_classes/logic/clock_trigger.h"
#include "entity/scripts/message_scripts.h"

namespace {
bool g_engineClassesTrace = false;

// What the other subsystems ask of the engine classes built so far.
class EngineClassesService : public EngineEntityService {
 public:
  void ActionTrigger_FireByKey(uint32_t key) override { ::ActionTrigger_FireByKey(key); }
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
  EngineEntityService_Install(&g_engineClassesService);
  // The volume trigger: no entity creator (the game's classes derive from
  // it), the runtime half made from message 153.
  EntityRegistry_SetEngineRuntimeCreators(kVolumeTriggerClassId, &VolumeTriggerRuntime_Create, nullptr);
  EngineClassesPeerRules(kVolumeTriggerClassId);
  // The counted and logic triggers.
  EntityRegistry_SetEngineCreator(kCountedTriggerClassId, &CountedTrigger_Create);
  EntityRegistry_SetEngineCreator(kLogicTriggerClassId, &LogicTrigger_Create);
  EngineClassesPeerRules(kCountedTriggerClassId);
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
}

void EngineClasses_Install() {
  EngineClasses_InstallClasses();
  Engine_AddStep(kEnginePhaseInitSecond, 0, "EngineClasses_Init", &EngineClassesInitSecond);
}
