// A firearm's ring of thrown-out props: spent cases at each shot, or the
// dropped clip. Each entry is a model instance with a dynamic physics body
// made on its first throw and kept for the next: it flies with the impulse
// it was given, clatters (a few impact sounds of falling volume) and goes
// after its lifetime. Props are thrown only near the local player's camera.
//
//   CasingEjector* e = CasingEjector_Create(modelHash, 5, ownerId, true);
//   CasingEjector_Spawn(e, bonePosition, boneRotation, velocity);
//   CasingEjector_Update(e, frameDelta);   // every frame
//   delete e;                              // bodies destroyed, models freed
#pragma once
#include <cstdint>

#include "foundation/ids/entity_ids.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"

class BoxVolume;
class ModelInstance;
struct PhysicsHandle;

constexpr uint32_t kCasingEjectorMaxImpactSounds = 3;
constexpr float kCasingEjectorLifetime = 10.0f;
// No prop is thrown by a shooter farther than this from the local player's
// camera (times the view's field-of-view factor).
constexpr float kCasingEjectorMaxDistance = 30.0f;
constexpr uint32_t kCasingEjectorFilter = 516;
// Each impact sound is this much quieter than the one before.
constexpr float kCasingEjectorVolumeStep = 0.16f;

struct CasingProp {
  PhysicsHandle* body = nullptr;  // null while the entry is free
  float lifeLeft = 0.0f;
  uint32_t impactCount = 0;
};

class CasingEjector {
 public:
  virtual ~CasingEjector();
  CasingProp* props = nullptr;
  ModelInstance** models = nullptr;  // owned, one per entry, kept for reuse
  BoxVolume** shapes = nullptr;      // owned: the box each entry's body collides with
  uint32_t next = 0;
  uint32_t ownerId = kEntityGuidNone;
  uint8_t roundShape = 0;
  uint8_t anyAlive = 0;
  uint32_t capacity = 0;
  uint32_t maxImpactSounds = kCasingEjectorMaxImpactSounds;
  uint32_t impactSound = 0;
  float lifetime = kCasingEjectorLifetime;
  float padY = 0.0f;
};

// A ring of `capacity` entries of the model; null for capacity 0 (no entry
// to throw into).
CasingEjector* CasingEjector_Create(uint32_t modelId, uint32_t capacity, uint32_t ownerId, bool roundShape);
// Throws the next entry from the transform with an impulse (a velocity
// change applied 0.02 below its centre); the ring index after the throw
// (unchanged when nothing was thrown).
uint32_t CasingEjector_Spawn(CasingEjector* e, const Vec3& position, const Matrix3& rotation, const Vec3& impulse);
// Models follow their bodies; impacts clatter; spent entries are freed.
void CasingEjector_Update(CasingEjector* e, float dt);
