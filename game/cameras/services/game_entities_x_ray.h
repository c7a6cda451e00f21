// What the game asks of the X-ray view of a body the bullet camera shows; the
// game entities library answers it. The null default answers "absent" (see
// docs/seams.md).
#pragma once
#include "animation/services/game_entities_views.h"

class GameEntitiesXRay {
 public:
  virtual ~GameEntitiesXRay() = default;
  // ---- the bullet camera's X-ray view of a body (null: no body shows
  // one): the character's X-ray model (0 none), the body's X-ray capability
  // test, and its X-ray render state (the XRayObject of the body's render
  // hook, made when the body has none): enabled with both capsule ends at a
  // point (without the pieces its halo radius and flag cleared), fed the
  // view (capsule, frame, radius and the extra model) and the piece (the
  // halo) every frame, and cleared (the object deleted).
  virtual uint32_t Character_XRayModel(uint32_t /*guid*/) { return 0; }
  virtual bool Body_XRayCapable(uint32_t /*guid*/) { return false; }
  virtual void XRayState_Enable(uint32_t /*guid*/, const Vec3& /*point*/, bool /*showsPiece*/) {}
  virtual void XRayState_SetView(uint32_t /*guid*/, ObjectModel* /*referenceModel*/, const Vec3& /*reference*/,
                                 const Vec3& /*focus*/, const Matrix3& /*frame*/, float /*strength*/) {}
  virtual void XRayState_SetPiece(uint32_t /*guid*/, const Vec3& /*point*/, const Matrix3& /*frame*/,
                                  float /*weight*/) {}
  virtual void XRayState_Clear(uint32_t /*guid*/) {}
};

GameEntitiesXRay* GameEntitiesXRay_Get();
void GameEntitiesXRay_Install(GameEntitiesXRay* service);
