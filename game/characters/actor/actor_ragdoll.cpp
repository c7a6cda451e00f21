// The body's ragdoll link and root.
#include "game/characters/actor/actor_ragdoll.h"

#include "animation/character/char_anim_ctrl.h"
#include "animation/services/engine_entity_service.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_queries.h"
#include "physics/ragdolls/ragdoll.h"

// Resolves a body to its ragdoll in two hops: the animation controller's key gives the spawner
// record, and the record's poolId gives the instance whose first skeleton entry supplies the root
// transform.
RagdollSpawnRecord* Actor_FindRagdoll(const Actor* a) {
  if (!a->animController || a->animController->ragdollId == -1) return nullptr;
  return EngineEntityService_Get()->RagdollSpawner_Get(a->animController->ragdollId);
}

// The outputs are written only after all the checks have passed, so on false the caller's position
// and orientation keep their values.
bool Actor_RagdollRoot(const Actor* a, Vec3* position, Matrix3* orientation) {
  if (!a->animController || !a->animController->IsRagdollActive() || Actor_GetCurrentMove(a)) return false;
  const RagdollSpawnRecord* link = Actor_FindRagdoll(a);
  if (!link || link->poolId < 0) return false;
  const RagdollInstance* r = RagdollPool_GetById(link->poolId);
  if (!r || r->skeletonCount == 0 || !r->skeletonPositions || !r->skeletonRows) return false;
  *position = Vec4_XYZ(r->skeletonPositions[0]);
  // The ragdoll's rows are its local axes in the world: the body's columns.
  for (int k = 0; k < 3; ++k) Matrix3_SetColumn(orientation, k, Vec4_XYZ(r->skeletonRows[k]));
  return true;
}
