// The stance-change tests: standing up or crouching needs room for the
// body above the ground point; each test that finds room sets the stance
// action with its target for the actor's stance logic to commit.
#include "foundation/streams/attrib_set.h"
#include "game/characters/actor/actor.h"
#include "game/characters/moves/stance_moves.h"
#include "game/player/context/context_move.h"
#include "game/player/game_player.h"
#include "physics/characters/box_shapes.h"
#include "resources/blueprint.h"

// Leaves out untouched when no set has this key, so test the result before reading the box. A set
// that lacks a side gets the default half size for that side.
bool ContextMove_GetShapeBox(uint32_t key, ContextBox* out) {
  const AttribSet* set = Blueprint_FindProperty(kBoxShapeBlueprintKey, key);
  if (!set) return false;
  const float h = kBoxShapeDefaultHalfSize;
  *out = ContextBox{AttribSet_GetFloat(set, kBoxShapeAttrMinX, -h), AttribSet_GetFloat(set, kBoxShapeAttrMaxX, h),
                    AttribSet_GetFloat(set, kBoxShapeAttrMinY, -h), AttribSet_GetFloat(set, kBoxShapeAttrMaxY, h),
                    AttribSet_GetFloat(set, kBoxShapeAttrMinZ, -h), AttribSet_GetFloat(set, kBoxShapeAttrMaxZ, h)};
  return true;
}

namespace {

void StanceTarget(ContextMoveState* s, int32_t action) {
  s->actionPosition = s->probeOrigin;
  s->actionDirection = s->probeDirection;
  s->activeAction = action;
}

}  // namespace

// The probe direction is set before anything else because StanceTarget copies it into the action.
// A false result leaves activeAction as it was but the probe direction and flags changed.
bool ContextMove_TestStanceBox(ContextMoveState* s, bool stand) {
  ContextMove_SetProbeDirection(s, s->facing);
  s->probeFlags = 0;
  ContextBox box;
  if (!ContextMove_GetShapeBox(stand ? kContextStandingBoxKey : kContextProbeBoxKey, &box)) return false;
  // Up is negative y, so this lifts the bottom of the box half a unit above the ground point and
  // whatever lies lower cannot block the change.
  box.maxY = -0.5f;
  if (s->owner && s->owner->stance == kStanceIncapacitated) {
    const float m = ContextMove_Tuning().ProbeMargin;
    box.minX += m;
    box.maxX -= m;
    box.minZ += m;
    box.maxZ -= m;
  }
  if (!ContextMove_SweepBox(box, s->probeOrigin, s->probeBasis, 0, s->ignoreBodyId, true, false, true, false))
    return false;
  StanceTarget(s, stand ? kContextToStand : kContextToCrouch);
  return true;
}

bool ContextMove_TestStand(ContextMoveState* s) {
  const ContextMoveTuning& t = ContextMove_Tuning();
  ContextMove_SetProbeDirection(s, (s->bodyFlags & kBodyPosture) ? s->bodyDirection : s->facing);
  s->probeFlags = 0;
  const ContextBox& p = ContextProbeBox_Get();
  const float m = t.ProbeMargin;
  // Only the space a standing body adds is swept. With depth 1.8, rise 1.4 and margin 0.1 the box
  // spans heights 1.3 to 1.8 above the ground point.
  const ContextBox head{p.minX + m, p.maxX - m, -t.StandBoxDepth, m - t.StandBoxRise, p.minZ + m, p.maxZ - m};
  if (!ContextMove_SweepBox(head, s->probeOrigin, s->probeBasis, 0, s->ignoreBodyId, true, false, true, false))
    return false;
  // In this speed state the action follows the movement direction, and actionPosition keeps its
  // earlier value.
  if ((s->bodyFlags & kBodySpeedMask) == 2) {
    s->actionDirection = ContextMove_Flat(s->moveDirection);
    s->activeAction = kContextToStand;
  } else {
    StanceTarget(s, kContextToStand);
  }
  return true;
}

// Nothing is swept here, so it cannot fail.
bool ContextMove_SetCrouch(ContextMoveState* s) {
  ContextMove_SetProbeDirection(s, s->facing);
  StanceTarget(s, kContextToCrouch);
  return true;
}

// ---- the player service's stance tests --------------------------------------------------------


bool GamePlayerService::ContextMove_TestStanceBox(Actor* a, bool standing) {
  ContextMoveState* s = ContextMove_Of(a);
  // An actor without a context state passes with no action set, so true alone does not prove that
  // one is waiting.
  if (!s) return true;
  ::ContextMoveState_Refresh(s);
  // The leading :: is needed: without it the name finds this member, which takes an Actor.
  return ::ContextMove_TestStanceBox(s, standing);
}
bool GamePlayerService::ContextMove_TestStand(Actor* a) {
  ContextMoveState* s = ContextMove_Of(a);
  if (!s) return true;
  ::ContextMoveState_Refresh(s);
  return ::ContextMove_TestStand(s);
}
bool GamePlayerService::ContextMove_SetCrouch(Actor* a) {
  ContextMoveState* s = ContextMove_Of(a);
  if (!s) return true;
  ::ContextMoveState_Refresh(s);
  return ::ContextMove_SetCrouch(s);
}
