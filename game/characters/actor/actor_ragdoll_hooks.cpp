// The least hand-over to the ragdoll: the animation controller makes the
// ragdoll at the body's transform. The impulse is the death reactions'.
#include "game/characters/actor/actor_ragdoll_hooks.h"

#include "animation/character/char_anim_ctrl.h"
#include "game/characters/actor/actor.h"

bool Actor_StartRagdoll(Actor* a, const Vec3& /*impulse*/, const Vec3& /*point*/) {
  if (!a->animController) return false;
  if (a->animController->IsRagdollActive()) return true;
  return CharAnimCtrl_StartRagdoll(a->animController, a->GetPosition(), a->GetOrientation());
}
