/*
 * Runs an entity's message script by index: kMessageScriptNone leaves before the trace, so an
 * entity without a script prints nothing, while any other index is traced before the script is
 * looked up.
 */
#include "entity/engine_classes/logic/logic_script.h"

#include "app/console.h"
#include "entity/core/entity_core.h"
#include "entity/engine_classes/engine_classes.h"
#include "entity/scripts/message_scripts.h"

void EngineClass_RunScript(Entity* entity, uint16_t scriptIndex, float delay) {
  if (scriptIndex == kMessageScriptNone) return;
  if (EngineClasses_Tracing())
    Console_PrintfNarrow("EngineClasses.Trace: class %u GUID %u ran script %u", uint32_t(entity->classId), entity->guid,
                         uint32_t(scriptIndex));
  const MessageScriptIndex index{scriptIndex};
  MessageScript_RunByIndex(&index, entity->guid, delay);
}
