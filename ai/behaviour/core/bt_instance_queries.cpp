// The instance's body queries in the base: the owner's answers, which the
// condition nodes' sweeps use.
#include "ai/behaviour/core/bt_instance.h"
#include "ai/behaviour/core/bt_owner.h"
#include "foundation/math/aabb.h"

bool BTInstance::GetActorBounds(Aabb* out) { return owner && owner->GetShapeBox(out); }

void BTInstance::GetActorShapeInfo(int32_t out[2]) {
  out[0] = 0;
  out[1] = -1;
  if (owner) owner->GetShapeInfo(out);
}
