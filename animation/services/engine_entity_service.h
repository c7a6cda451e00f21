// What animation and game flow need of the engine entity classes (objectives,
// ragdoll spawner and the other engine-side classes). The null default has
// none of them.
// Tests install recording doubles; null restores the default.
#pragma once
#include <cstdint>

// One objective entity of the level.
struct ObjectiveView {
  uint8_t removed = 0;
  uint8_t shown = 0;
  uint8_t enabled = 0;
  int32_t state = 0;  // 1 active, 2 completed
};

class EngineEntityService {
 public:
  virtual ~EngineEntityService() = default;
  // Objectives: the entity set's deferred-removal flag, the registry's
  // slots and slot i (false when empty).
  virtual bool EntitySet_RemovalDeferred() { return false; }
  virtual uint32_t Objectives_Count() { return 0; }
  virtual bool Objective_Get(uint32_t /*index*/, ObjectiveView* /*out*/) { return false; }
};

EngineEntityService* EngineEntityService_Get();
void EngineEntityService_Install(EngineEntityService* service);
