// Traps and trip mines: the placement record of message 32877 (32 bytes for
// a trap, 60 for a trip mine with its wire's end) and the wire's length
// rules.
//
//   TrapPlacement p;
//   if (TrapPlacement_Accept(message, placerGuid, &p)) createTrap(p);
//   if (TripMineWire_StepOverLength(&timer, distSq, 1.05f, 10.0f, 2.0f, dt)) cancel();
#pragma once
#include <cstdint>

#include "entity/core/entity_globals.h"
#include "foundation/math/quat.h"
#include "foundation/math/vec.h"
#include "game/flow/game_message_kinds.h"

struct NetMessage;

constexpr uint16_t kMsgTrapPlaced = kGameMsgTrapPlaced;
constexpr uint32_t kTrapPlacementBytes = 32;
constexpr uint32_t kTripMinePlacementBytes = 60;
// The item definition's placement type (1: the trip mine, 2: a separate
// statistic).
constexpr uint32_t kTrapAttrPlacementType = 0x8060C0E6u;

struct TrapPlacement {
  Vec3 point{0, 0, 0};
  Quat rotation{0, 0, 0, 1};
  uint32_t itemId = 0;
  bool wire = false;  // a trip mine: the end follows
  Vec3 endPoint{0, 0, 0};
  Quat endRotation{0, 0, 0, 1};
};

// Writes 32 or 60 bytes (the wire's end for a trip mine); returns the size.
uint32_t TrapPlacement_Write(uint8_t out[kTripMinePlacementBytes], const TrapPlacement& placement);
// 32877 for the placer's entity: 32 bytes naming a trap item (weapon types
// 8 and 10) or 60 naming the trip mine (9), from the placer's machine, with
// finite values. Refusals are printed.
bool TrapPlacement_Accept(const NetMessage* message, EntityGuid placer, TrapPlacement* out);

// The receiver's step of message 32877 (TrapItem_CreateTrapEntity): the
// placed charge of the placement's item definition, made through the game
// entities' service: placement type 1 (int 0x8060c0e6) the variant, the
// trip mine, with the wire's end; any other type a trap. Its blueprint
// reference is (0x2d6282f8, item id). The new GUID; 999 when the item has
// no definition or nothing was made.
uint32_t TrapItem_CreateTrapEntity(const TrapPlacement& payload, EntityGuid owner);

// The wire can be placed at a squared length within min^2..max^2 (the
// maximum itself included).
bool TripMineWire_LengthPlaceable(float distanceSq, float minLength, float maxLength);
// The over-length timer of the wire being placed: it runs while the wire is
// longer than factor x max, resets to 0 otherwise; true (cancel) once it
// reaches overTime.
bool TripMineWire_StepOverLength(float* timer, float distanceSq, float factor, float maxLength, float overTime,
                                 float dt);
