/*
 * Registers the AI markup classes with the entity registry, so that each class id and name leads
 * to the factory that builds the entity, and adds a console switch for sniper point tracing. The
 * factories and the trace flag belong to the individual node files; this code just ties them to
 * the registries and keeps no state. The two functions do not depend on each other.
 */
#include "game/entities/ai_markup/ai_markup_classes.h"

#include "app/console_registry.h"
#include "entity/core/entity_registry.h"
#include "game/entities/ai_markup/gs2_node.h"
#include "game/entities/ai_markup/markup_volume.h"
#include "game/entities/ai_markup/shoot_at_node.h"
#include "game/entities/ai_markup/sniper_point.h"
#include "game/entities/ai_markup/sound_masker.h"
#include "game/entities/ai_markup/tactical_node.h"
#include "game/entities/ai_markup/viewpoint.h"

// Each entity row pairs an id with its own create function, so a new markup class needs a row here
// before the registry can know it. The last field stays null in every row.
void AIMarkup_RegisterClasses() {
  // The GS2 node and attractor take the engine's slots.
  EntityRegistry_RegisterEntity(EntityClassEntry{kGS2NodeClassId, kCorvaneGS2NodeClassName, &CorvaneGS2Node_Create,
                                                 nullptr});
  EntityRegistry_RegisterEntity(EntityClassEntry{kGS2AttractorClassId, kCorvaneGS2AttractorClassName,
                                                 &CorvaneGS2Attractor_Create, nullptr});
  EntityRegistry_RegisterEntity(EntityClassEntry{kSniperPointClassId, kSniperPointClassName, &SniperPoint_Create,
                                                 nullptr});
  EntityRegistry_RegisterEntity(EntityClassEntry{kTacticalNodeClassId, kTacticalNodeClassName,
                                                 &TacticalNode_Create, nullptr});
  EntityRegistry_RegisterEntity(EntityClassEntry{kShootAtClassId, kShootAtClassName, &ShootAtNode_Create, nullptr});
  EntityRegistry_RegisterEntity(EntityClassEntry{kSoundMaskerClassId, kSoundMaskerClassName,
                                                 &SoundMasker_Create, nullptr});
  EntityRegistry_RegisterEntity(EntityClassEntry{kCorvaneOrientedNodeClassId, kCorvaneOrientedNodeClassName,
                                                 &CorvaneOrientedNode_Create, nullptr});
  EntityRegistry_RegisterEntity(EntityClassEntry{kMarkupVolumeClassId, kMarkupVolumeClassName,
                                                 &MarkupVolume_Create, nullptr});
  EntityRegistry_RegisterEntity(EntityClassEntry{kViewPointClassId, kViewPointClassName, &ViewPoint_Create, nullptr});
  // The viewpoint is registered a second time, under the same id and name, because it also has a
  // handler that creates it from a level chunk.
  EntityRegistry_RegisterRuntime(RuntimeClassEntry{kViewPointClassId, kViewPointClassName, nullptr, nullptr,
                                                   &ViewPointRuntime_CreateFromChunk});
}

void AIMarkup_RegisterConsole() {
  // The variable is described by the flag that the sniper point code supplies, so the switch and
  // that code share one value.
  ConsoleVariable* v = Console_RegisterVariable(u"Entities.TraceSniperPoints", kConsoleVarBool,
                                                ConsoleVarDesc_Bool(SniperPoint_TraceFlag()));
  ConsoleVariable_SetHelp(v, "Prints the enabled sectors of each stance of every sniper point that loads.");
}
