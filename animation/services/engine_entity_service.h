// What animation and game flow need of the engine entity classes (objectives,
// ragdoll spawner and the other engine-side classes). The null default has
// none of them.
// Tests install recording doubles; null restores the default.
#pragma once
#include <cstdint>

class EngineEntityService {
 public:
  virtual ~EngineEntityService() = default;
};

EngineEntityService* EngineEntityService_Get();
void EngineEntityService_Install(EngineEntityService* service);
