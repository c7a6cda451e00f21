/*
 * Holds the trace switch shared by the game's triggers and fills the engine's class tables with
 * their creators. The registration must have run before the engine can build one of these classes
 * from its id.
 */
#include "app/console.h"
#include "entity/core/entity_registry.h"
#include "game/entities/triggers/airlock.h"
#include "game/entities/triggers/interaction_trigger.h"
#include "game/entities/triggers/search_trigger.h"
#include "game/entities/triggers/state_trigger.h"
#include "game/entities/triggers/volume_trigger.h"

// Callers get the address of the one flag and read it whenever they fire, so a change shows from
// the next trigger on. It starts off.
bool* GameTriggers_TraceSwitch() {
  static bool trace = false;
  return &trace;
}

void GameTriggers_RegisterClasses() {
  EntityRegistry_RegisterEntity(
      EntityClassEntry{kVolumeTriggerClassId, kCorvaneVolumeTriggerClassName, &CorvaneVolumeTrigger_Create, nullptr});
  // Entity and runtime rows share the class id but live in separate tables: one creator takes a
  // GUID, the other the message that announces the object.
  EntityRegistry_RegisterRuntime(RuntimeClassEntry{kVolumeTriggerClassId, kCorvaneVolumeTriggerClassName, nullptr,
                                                   &CorvaneVolumeTriggerRuntime_Create, nullptr});
  EntityRegistry_RegisterEntity(EntityClassEntry{kAirlockClassId, kAirlockClassName, &Airlock_Create, nullptr});
  EntityRegistry_RegisterRuntime(
      RuntimeClassEntry{kAirlockClassId, kAirlockClassName, nullptr, &AirlockRuntime_Create, nullptr});
  // No runtime row follows, because the state trigger runs its test in the entity alone.
  EntityRegistry_RegisterEntity(
      EntityClassEntry{kStateTriggerClassId, kStateTriggerClassName, &StateTrigger_Create, nullptr});
  EntityRegistry_RegisterEntity(EntityClassEntry{kInteractionTriggerClassId, kInteractionTriggerClassName,
                                                 &InteractionTrigger_Create, nullptr});
  EntityRegistry_RegisterRuntime(RuntimeClassEntry{kInteractionTriggerClassId, kInteractionTriggerClassName, nullptr,
                                                   &InteractionTriggerRuntime_Create, nullptr});
  EntityRegistry_RegisterEntity(
      EntityClassEntry{kSearchTriggerClassId, kSearchTriggerClassName, &SearchTrigger_Create, nullptr});
  EntityRegistry_RegisterRuntime(RuntimeClassEntry{kSearchTriggerClassId, kSearchTriggerClassName, nullptr,
                                                   &SearchTriggerRuntime_Create, nullptr});
}
