// The model view element (type 1004): one animated model shown inside the
// element's rectangle under its own camera. The instance is built from the
// model key at the first update (and again at every update while the model
// registry does not hold the key), may play one animation, and turns at
// constant angular speeds. Drawing points the current camera at the model,
// narrows the viewport to the element, poses the model, then restores the
// camera.
//
//   view->modelKey = NameHash_Compute("soldier");
//   view->Update(dt);                     // builds the instance
//   view->Draw(0xFFFFFFFF, 0, nullptr);
//
// Main thread.
#pragma once
#include <cstdint>

#include "gui/elements/menu_drawn.h"

class ModelInstance;

struct MenuModelView : MenuVisual {
  MenuModelView() { typeId = 1004; }
  ~MenuModelView() override;
  void Update(float dt) override;
  void CopyFrom(const MenuElement* other) override;
  bool Load(ChunkReader* s, MenuElement* parent, uint32_t version, uint32_t depth) override;
  void DrawElement(uint32_t stateMask, const float rect[4], const RadialSector* mask) override;

  ModelInstance* instance = nullptr;  // owned
  uint32_t modelKey = 0;
  uint32_t animId = 0;
  uint32_t animFlags = 1;
  float fov = 0.654f;
  float fovDivisor = 1.0f;
  float cameraPosition[3] = {0, 0, -1};
  float modelAngles[3] = {0, 3.1415927f, 0};
  float modelPosition[3] = {0, 0, 0};
  float cameraAngles[3] = {0, 0, 0};
  float spin[3] = {0, 0, 0};
  bool fovIsVertical = false;
  bool squareAspect = false;
};

// Destroys the instance, then builds one for the model key when the model
// registry holds it, and starts the animation.
void MenuModelView_CreateInstance(MenuModelView* element);
// Plays `animId` under the element's id on its instance (nothing without
// one); the same animation with the same flags is left alone.
void MenuModelView_PlayAnim(MenuModelView* element, uint32_t animId, uint32_t flags);
// The drawn layer's copy, then every field but the instance.
void MenuModelView_CopyFrom(MenuModelView* element, const MenuModelView* source);

// The viewport of a screen rectangle in fractions of the screen (width,
// height, x, y) and the aspect factor width / height of those fractions
// (1 with `squareAspect`, or when the height is 0).
void MenuModelView_Viewport(const float rect[4], float screenWidth, float screenHeight, bool squareAspect,
                            float viewport[4], float* aspectFactor);
// The y angle of records before version 5, turned by pi into [-pi, pi).
float MenuModelView_TurnLegacyAngle(float y);
