// LookAtTriggerRuntime: the runtime object of class 35 on every machine,
// made from the LookAtTrigger's message 153. Every 0.2 s it tests whether
// the point is in range, on screen (or inside a view cone), faced and in
// sight from the first usable player view, counts the players for which
// that holds (or fails, inverted), and reports a changed count to the entity
// with message 173. Until its state arrives it asks for it once a second.
#pragma once
#include <cstdint>

#include "entity/core/entity_core.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"

constexpr uint16_t kLookAtTriggerClassId = 35;
constexpr uint32_t kLookAtStateBytes = 56;
constexpr uint32_t kLookAtReportBytes = 8;

// flags
constexpr uint32_t kLookAtScreenTest = 0x1u;
constexpr uint32_t kLookAtLineOfSight = 0x2u;
constexpr uint32_t kLookAtInvert = 0x4u;
constexpr uint32_t kLookAtZoomScales = 0x8u;
constexpr uint32_t kLookAtStateReceived = 0x10u;

class LookAtTriggerRuntime : public RuntimeObject {
 public:
  explicit LookAtTriggerRuntime(EntityGuid guid);

  bool HandleMessage(NetMessage* message) override;
  void Update() override;

  float maxDistance = 0.0f;
  float minDistance = 0.0f;
  float margin = 0.0f;  // screen margin, or the cone's minimum cosine
  float centre = 0.0f;  // centre square, or the cone's maximum cosine
  float facingThreshold = 1.0f;
  uint32_t mode = 0;
  uint32_t playerIndex = 0;
  Vec3 point{0, 0, 0};
  Vec3 facing{0, 0, 1};
  uint32_t flags = 0;
  int32_t count = 0;
  float timer = 1.0f;
};

RuntimeObject* LookAtTriggerRuntime_Create(NetMessage* message);
bool LookAtTriggerRuntime_HandleMessage(LookAtTriggerRuntime* object, NetMessage* message);
void LookAtTriggerRuntime_Update(LookAtTriggerRuntime* object);
// One evaluation over the player views (the update runs it every 0.2 s).
void LookAtTriggerRuntime_Evaluate(LookAtTriggerRuntime* object);

// A view's camera: position, rotation (forward = third column) and the
// field-of-view value.
struct LookAtCamera {
  Vec3 position{0, 0, 0};
  Matrix3 rotation = Matrix3_Identity();
  float fov = 0.0f;
};

// The views the test looks through. The default has one view: the current
// camera of the screen services, its field of view from the camera service,
// and Camera_ProjectToScreen (x and y in [0, 1], z the depth).
class LookAtViewService {
 public:
  virtual ~LookAtViewService() = default;
  virtual uint32_t CurrentView() { return 0; }
  virtual void SetCurrentView(uint32_t /*view*/) {}
  virtual bool ViewCamera(LookAtCamera* out);
  virtual bool ProjectToScreen(Vec3* point);
};
// Null restores the default. Not owned.
void LookAtViews_Install(LookAtViewService* service);
LookAtViewService* LookAtViews_Get();

// The game's view hook: whether a view may be used (null: view 0 only is
// ever tested, as the first player's).
using LookAtViewHook = bool (*)(uint32_t view);
void LookAtViewHook_Install(LookAtViewHook hook);
