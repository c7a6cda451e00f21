/*
 * Holds a body through its externallyPlaced byte and, on release, plays a death still pending;
 * holds are not counted, so one end undoes several begins.
 */
#include "game/characters/actor/actor_bullet_cam.h"

#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_damage.h"
#include "game/characters/actor/actor_hit_reactions.h"
#include "game/characters/moves/carry_moves.h"

void Actor_BeginBulletCamHold(Actor* a, const Vec3& position, const Matrix3& rotation, bool moveToPoint,
                              bool holdOnly) {
  if (!a) return;
  a->externallyPlaced = 1;
  // Clears 0x8000 and 0x10000 only; the target bit 0x20000000 is left alone here and goes when the
  // hold ends.
  a->flags &= ~kActorBulletCamHoldFlags;
  if (!holdOnly && moveToPoint) a->SetTransform(position, rotation);
}

void Actor_EndBulletCamHold(Actor* a) {
  if (!a) return;
  // A body already falling is left out, so its death is not started again.
  const bool pendingDeath = (a->flags & kActorFlagDeathReactionSent) != 0 && !Actor_IsDying(a);
  a->externallyPlaced = 0;
  // The pending death reads the death flag, so it plays before the flags go.
  if (pendingDeath) Actor_ReleaseDeath(a);
  a->flags &= ~kActorBulletCamEndFlags;
}

bool Actor_IsBulletCamHeld(const Actor* a) { return a && a->externallyPlaced; }

bool Actor_IsDying(const Actor* a) { return a && (Actor_IsRagdolled(a) || Actor_IsDeadReplicated(a)); }
