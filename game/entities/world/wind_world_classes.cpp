/*
 * Ties the wind, ghost image and marker code to the engine: it fills in the class tables, binds
 * two trace switches to the console, and implements the GameEntitiesService calls that forward to
 * that code. WindAndMarkers_RegisterClasses gives a class id its entity row first and its runtime
 * row second. The service methods hand out entity guids rather than pointers, so a caller spawns a
 * ghost once and then drives it by guid.
 */
#include "game/entities/world/wind_world_classes.h"

#include "app/console_registry.h"
#include "entity/core/entity_registry.h"
#include "game/entities/game_entities_service.h"
#include "game/entities/world/ammo_marker.h"
#include "game/entities/world/ghost_image.h"
#include "game/entities/world/objective_marker.h"
#include "game/entities/world/wind_affector.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"

void WindAndMarkers_RegisterClasses() {
  // The two rows of a class are joined by their shared class id. A nullptr in a row means the
  // class supplies no function for that slot, as with the marker classes, which give no net
  // descriptor builder.
  EntityRegistry_RegisterEntity(
      EntityClassEntry{kWindAffectorClassId, kWindAffectorClassName, &WindAffector_Create, &WindAffector_BuildNetDescriptor});
  EntityRegistry_RegisterRuntime(
      RuntimeClassEntry{kWindAffectorClassId, kWindAffectorClassName, nullptr, &WindField_CreateOnState, nullptr});
  EntityRegistry_RegisterEntity(
      EntityClassEntry{kGhostImageClassId, kGhostImageClassName, &GhostImage_Create, &GhostImage_BuildNetDescriptor});
  // The ghost body's factory sits in the third member of the row, while the wind field and both
  // marker bodies use the fourth. Keep the position when copying a row, since the members are
  // filled by order alone.
  EntityRegistry_RegisterRuntime(
      RuntimeClassEntry{kGhostImageClassId, kGhostImageClassName, &GhostImageBody_CreateOnState, nullptr, nullptr});
  EntityRegistry_RegisterEntity(EntityClassEntry{kAmmoMarkerClassId, kAmmoMarkerClassName, &AmmoMarker_Create, nullptr});
  // This runtime row carries its own body class name; only the id matches the entity row above.
  EntityRegistry_RegisterRuntime(RuntimeClassEntry{kAmmoMarkerClassId, kAmmoMarkerBodyClassName, nullptr,
                                                   &AmmoMarkerBody_CreateOnState, nullptr});
  // The game's objective marker takes the engine's slot of class 9.
  EntityRegistry_RegisterEntity(EntityClassEntry{kObjectiveMarkerClassId, "OrvexEntityClass_ObjectiveMarker",
                                                 &CorvaneObjectiveMarker_Create, nullptr});
  EntityRegistry_RegisterRuntime(RuntimeClassEntry{kObjectiveMarkerClassId, "OrvexEntityClass_ObjectiveMarker", nullptr,
                                                   &CorvaneObjectiveMarkerBody_CreateOnState, nullptr});
}

void WindAndMarkers_Install() {
  ConsoleVariable* v =
      Console_RegisterVariable(u"Entities.TraceWind", kConsoleVarBool, ConsoleVarDesc_Bool(WindField_TraceFlag()));
  ConsoleVariable_SetHelp(v, "Prints the wind field's speed whenever it changes.");
  v = Console_RegisterVariable(u"Entities.TraceGhosts", kConsoleVarBool, ConsoleVarDesc_Bool(GhostImage_TraceFlag()));
  ConsoleVariable_SetHelp(v, "Prints the ghost images' changes and every frame of their dissolves.");
}

// ---- wind, ghosts and markers: the wind bullets and the HUD read, the
// player's ghost image and the partner ghost's colour.
bool GameEntitiesService::WindAffector_Current(Vec3* wind) { return WindField_Current(wind); }

// The ghost starts at the origin with no rotation; GhostImage_Show places it later. The leading ::
// is needed because the member function hides the free function of the same name. A failed spawn
// gives kEntityGuidNone.
uint32_t GameEntitiesService::GhostImage_Spawn(uint32_t playerId) {
  GhostImage* g = ::GhostImage_Spawn(kEntityGuidNone, Vec3{0, 0, 0}, Matrix3_Identity(), playerId);
  return g ? g->guid : kEntityGuidNone;
}

void GameEntitiesService::GhostImage_Show(uint32_t ghostId, bool visible, const Vec3& position, const Quat& orientation) {
  GhostImage* g = GhostImage_FindByGuid(ghostId);
  // An id without a live ghost, such as kEntityGuidNone from a failed spawn, is ignored.
  if (!g) return;
  g->visible = visible;
  g->position = position;
  g->orientation = orientation;
  // Sent last, so that the update goes out after visibility, position and orientation have all
  // changed.
  GhostImage_SendStateUpdate(g);
}

void GameEntitiesService::GhostMaterialHook_Install(bool install) { GhostImage_SetMaterialHook(install); }
