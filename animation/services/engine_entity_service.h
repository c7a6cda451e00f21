// What animation and game flow need of the engine entity classes (objectives,
// ragdoll spawner and the other engine-side classes). The null default has
// none of them.
// Tests install recording doubles; null restores the default.
#pragma once
#include <cstdint>

struct Vec3;

class EngineEntityService {
 public:
  virtual ~EngineEntityService() = default;
  // The objective runtime's hooks: the reference position and the two
  // objective notices (null removes them).
  virtual void ObjectiveHooks_Install(bool (*/*position*/)(Vec3*), void (*/*noticeA*/)(uint32_t, uint32_t),
                                      void (*/*noticeB*/)(uint32_t, uint32_t)) {}
};

EngineEntityService* EngineEntityService_Get();
void EngineEntityService_Install(EngineEntityService* service);
