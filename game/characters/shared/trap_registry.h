// The instance registry of trap entities: traps and trip mines share one
// base and one GUID-keyed set, which the trap classes fill as they are made.
// The multiplayer rules and the trap code find a trap by its GUID to learn
// which body placed it.
//
//   EntitySet_Insert(TrapRegistry_Get(), trap);   // the trap's constructor
//   EntityCore* t = TrapRegistry_Find(id);       // null when none
#pragma once
#include <cstdint>

class EntityCore;
struct EntitySet;

constexpr uint16_t kTrapClassId = 32781;      // CORVANE_ENTITYCLASS_TRAP
constexpr uint16_t kTripMineClassId = 32789;  // CORVANE_ENTITYCLASS_TRIPMINE

EntitySet* TrapRegistry_Get();
// The trap or trip mine of the GUID under the set's lookup rules (999 only
// when the set allows it, nothing pending destruction or flagged removed,
// nothing while the level is cleared); null for members of other classes.
EntityCore* TrapRegistry_Find(uint32_t entityId);
