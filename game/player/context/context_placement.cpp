// Whether an item (a trap, a mine) can be placed in front of a body: the
// spot an arm's length ahead must be reachable, free of walls, and stand on
// ground within the item's tolerance of the body's feet. The spot found and
// the body's facing become the placement.
#include <cmath>

#include "foundation/math/matrix3.h"
#include "foundation/math/quat.h"
#include "game/characters/actor/actor.h"
#include "game/player/context/context_move.h"
#include "game/player/game_player.h"
#include "physics/bodies/physics_handle.h"

namespace {
constexpr float kPlaceReach = 0.6f;    // from the feet along the facing
constexpr float kPlaceWaist = 0.3f;   // the reach test runs this high
constexpr float kPlaceNoHit = 999.0f;
const Vec3 kPlaceDown{0, 1, 0};  // y points down
}  // namespace

bool ContextMove_TestPlacement(Actor* body, Vec3* point, Quat* rotation, int32_t /*placementType*/, float tolerance) {
  if (!body || !point || !rotation || !(tolerance > 0.0f)) return false;
  const ContextMoveState* state = ContextMove_Of(body);
  const int32_t ignore = state ? state->ignoreBodyId
                               : (body->physicsHandle && body->physicsHandle->body ? body->physicsHandle->bodyId : -1);
  const Matrix3 basis = body->GetOrientation();
  const Vec3 facing = ContextMove_Flat(Matrix3_Column(basis, 2));
  if (Vec3_LengthSq(facing) == 0.0f) return false;
  const Vec3 feet = body->GetPosition();
  // Nothing between the body and the spot.
  const Vec3 waist = Vec3_Sub(feet, Vec3_Scale(kPlaceDown, kPlaceWaist));
  if (ContextMove_RayTest(waist, kPlaceReach, facing, 0, ignore, 0.0f, false, nullptr) < kPlaceReach)
    return false;
  // Ground under the spot, no further than the tolerance above or below.
  const Vec3 spot = Vec3_Add(feet, Vec3_Scale(facing, kPlaceReach));
  const Vec3 from = Vec3_Sub(spot, Vec3_Scale(kPlaceDown, tolerance));
  const float d = ContextMove_RayTest(from, 2.0f * tolerance, kPlaceDown, 0, ignore, 0.0f, false, nullptr);
  if (d == kPlaceNoHit || d > 2.0f * tolerance) return false;
  *point = Vec3_Add(from, Vec3_Scale(kPlaceDown, d));
  Matrix3 facingBasis;
  Matrix3_FromDirection(&facingBasis, facing);
  Matrix3_ToQuat(rotation, facingBasis);
  return true;
}

bool GamePlayerService::ContextMove_TestPlacement(Actor* body, Vec3* point, Quat* rotation, int32_t placementType,
                                                  float tolerance) {
  return ::ContextMove_TestPlacement(body, point, rotation, placementType, tolerance);
}
