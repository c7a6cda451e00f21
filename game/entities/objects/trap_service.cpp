// The traps' answers in the game's entity service, their class rows and
// their trace switch.
#include "app/console.h"
#include "app/console_registry.h"
#include "entity/core/entity_registry.h"
#include "game/entities/game_entities_service.h"
#include "game/entities/objects/trap.h"
#include "game/entities/objects/trip_mine.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"

bool GameEntitiesService::Trap_HandleMessage(NetMessage* message, uint32_t targetId) {
  TrapPlacement placement;
  // Every path answers true, so a placement that is refused, ignored or fails still counts as
  // handled. The message's target id becomes the trap's owner.
  if (!TrapPlacement_Accept(message, targetId, &placement)) return true;
  // The trap is a host entity: another machine's copy of the placement
  // waits for the host's state.
  if (NetGame_IsNetworked() && !NetGame_IsHost()) return true;
  Trap_PlaceFromRecord(placement, targetId);
  return true;
}

uint32_t GameEntitiesService::Traps_InBox(const float* boxMinMax6, uint32_t* ids, uint32_t max) {
  // The leading :: is needed: without it the name finds this member, which would call itself
  // without end.
  return ::Traps_InBox(boxMinMax6, ids, max);
}

namespace {
// Turns a refused placement, a null trap, into kEntityGuidNone for the two construct calls.
uint32_t PlacedGuid(const Trap* t) { return t ? t->guid : kEntityGuidNone; }
}  // namespace

uint32_t GameEntitiesService::TrapEntity_Construct(uint32_t owner, uint32_t category, uint32_t key, const Vec3& point,
                                                   const Quat& rotation) {
  TrapPlacement r;
  r.point = point;
  r.rotation = rotation;
  r.itemId = key;
  // The key goes in twice, as the record's item id and as the blueprint key. The wire fields keep
  // their defaults, since false asks for a plain trap.
  return PlacedGuid(Trap_MakePlaced(false, owner, category, key, r));
}

uint32_t GameEntitiesService::TrapEntity_ConstructVariant(uint32_t owner, uint32_t category, uint32_t key,
                                                          const Vec3& point, const Quat& rotation,
                                                          const Vec3& endPoint, const Quat& endRotation) {
  TrapPlacement r;
  r.point = point;
  r.rotation = rotation;
  r.itemId = key;
  // The wire flag and the true passed to Trap_MakePlaced belong together: the end point and
  // rotation set here are what TripMine::Place copies.
  r.wire = true;
  r.endPoint = endPoint;
  r.endRotation = endRotation;
  return PlacedGuid(Trap_MakePlaced(true, owner, category, key, r));
}

bool GameEntitiesService::Traps_RunningNear(const Vec3& point, float radius) {
  return ::Traps_RunningNear(point, radius);
}

void Traps_RegisterClasses() {
  // Each class gets two rows under one id and name: an entity row whose callback builds from a
  // GUID, and a runtime row whose callback builds the body from a message of type 153.
  EntityRegistry_RegisterEntity(EntityClassEntry{kTrapClassId, kTrapClassName, &Trap_Create, nullptr});
  EntityRegistry_RegisterRuntime(RuntimeClassEntry{kTrapClassId, kTrapClassName, nullptr, &TrapBody_Create, nullptr});
  EntityRegistry_RegisterEntity(EntityClassEntry{kTripMineClassId, kTripMineClassName, &TripMine_Create, nullptr});
  EntityRegistry_RegisterRuntime(
      RuntimeClassEntry{kTripMineClassId, kTripMineClassName, nullptr, &TripMineBody_Create, nullptr});
}

void Traps_RegisterConsole() {
  // Hands over the address of the switch, not its value, so that bool has to stay in place.
  Console_RegisterVariable(u"Corvane.TraceTraps", kConsoleVarBool, ConsoleVarDesc_Bool(Traps_TraceSwitch()));
}
