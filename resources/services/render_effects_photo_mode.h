// Photo mode and its captures; the effect module answers it.
// The null default answers "absent" (see docs/seams.md).
#pragma once
#include "resources/services/render_service.h"

class RenderEffectsPhotoMode {
 public:
  virtual ~RenderEffectsPhotoMode() = default;
  // The game flow's frame end: clears the photo-capture request and waits
  // for the effect worker.
  virtual void ClearCaptureRequest() {}
  // ---- photo mode: entered and left (the player's key, the bullet camera,
  // cutscenes), whether it is on, its per-frame update, the factor the
  // game's time scale multiplies in (1 without photo mode), the look's
  // hide switches, the free camera that hides the cursor, and the picture
  // the renderer's frame end saves after the final composite.
  virtual void PhotoMode_Enter() {}
  virtual void PhotoMode_Exit() {}
  virtual bool PhotoMode_IsActive() { return false; }
  virtual void PhotoMode_Update() {}
  virtual float PhotoMode_TimeFactor() { return 1.0f; }
  virtual bool PhotoMode_HidesPlayer() { return false; }
  virtual bool PhotoMode_HidesEnemies() { return false; }
  virtual bool PhotoMode_FreeCamera() { return false; }
  virtual void PhotoCapture_SaveIfRequested() {}
};

RenderEffectsPhotoMode* RenderEffectsPhotoMode_Get();
void RenderEffectsPhotoMode_Install(RenderEffectsPhotoMode* service);
