// The bullet-camera shot: one of the up to three shots (startup, travel,
// hit) the director runs one after the other. A shot is made by its kind's
// factory from a phase blueprint whose `Type` names the kind, loads its
// tuning, is prepared against the bullet's path and then, frame by frame,
// tells the director where the camera is, its field of view and the game's
// time scale. Shots advance on real time and hand the unused rest of a step
// on to the next shot.
//
//   BulletCamShot* shot = nullptr;
//   if (BulletCamShot_CreateFromBlueprint(phase, &shot, true)) {
//     shot->Init(startup, travel, hit);
//     ...
//   }
//   float step = dt;
//   if (!shot->Update(&step)) { /* ended: step is the rest for the next shot */ }
//
// Kinds register their factory under their type hash with a static
// BulletCamShotRegistration; the registry is built on first use.
#pragma once
#include <cstdint>

#include "foundation/containers/registry.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"

class BulletCamDirector;
struct AttribSet;
struct BulletPathEvent;

// The kinds' type hashes, in their registration order.
constexpr uint32_t kShotShooterView = 0x087f2022u;
constexpr uint32_t kShotFlightOrbit = 0x455dcaa3u;
constexpr uint32_t kShotFlightSide = 0xebc70853u;
constexpr uint32_t kShotImpactOrbit = 0x7950b47cu;
constexpr uint32_t kShotXRayOrgan = 0xe7e93471u;
constexpr uint32_t kShotStagedImpact = 0xf2b8efd4u;
constexpr uint32_t kShotCutscene = 0x43db4f0bu;

// The blueprint properties every kind reads.
constexpr uint32_t kShotPropType = 0x00368f3au;            // "Type"
constexpr uint32_t kShotPropClearFraction = 0x05e5de52u;   // known by its hash
constexpr float kShotDefaultFovDegrees = 46.7f;
constexpr float kShotDegreesToRadians = 0.017453292f;

class BulletCamShot : public RegistryObject {
 public:
  BulletCamShot();
  ~BulletCamShot() override = default;
  // The registry's view of a shot: its type hash, a copy through the
  // registry and no stream form.
  uint32_t TypeKey() const override { return TypeHash(); }
  RegistryObject* Clone() const override;
  bool Read(ChunkReader* /*stream*/) override { return false; }

  virtual uint32_t TypeHash() const = 0;
  // Loads from the shot's own phase (each family knows which); any may be null.
  virtual void Init(const AttribSet* startup, const AttribSet* travel, const AttribSet* hit) = 0;
  virtual void Link(BulletCamShot* /*previous*/, BulletCamShot* /*next*/) {}
  virtual void Start() { elapsed = 0.0f; }
  virtual void End() {}
  // Runs the step; false once the shot has ended (*step is then the rest).
  virtual bool Update(float* step);
  virtual void AfterXRayView() {}
  // The director has moved on to the next segment of the bullet's path.
  virtual void OnImpact() {}
  // The bullet's position and direction and the camera's position and
  // basis (third column the viewing direction).
  virtual void ComputeCamera(Vec3* bulletPosition, Vec3* bulletDirection, Vec3* cameraPosition,
                             Matrix3* cameraBasis) = 0;
  // Whether the shot can run over path events first..last.
  virtual bool Prepare(const BulletPathEvent* events, uint32_t first, uint32_t last, bool shared);
  virtual void FlipSide() {}
  virtual bool StartSide();
  virtual bool EndSide();
  virtual bool UsesXRay() { return false; }
  virtual void GetXRayView(Vec3* reference, Vec3* focus, Matrix3* frame, float* strength);
  virtual void GetXRayPiece(Vec3* point, Matrix3* frame, float* weight);
  virtual float TimeScale() { return timeScale; }
  virtual float SpinRate() { return spinRate; }
  virtual float FieldOfView();
  // Distances along the bullet's path where the shot's part begins and ends.
  virtual float PathStart() { return 0.0f; }
  virtual float PathEnd() { return 0.0f; }
  // False: the shot cannot show a path with a ricochet.
  virtual bool AcceptsKind4Path() { return true; }
  virtual void Load(const AttribSet* blueprint);

  BulletCamDirector* director = nullptr;  // the local player manager's; not owned
  float duration = 0.0f;
  float elapsed = 0.0f;
  float timeScale = 0.0f;
  float spinRate = 0.0f;  // radians per second
  float fovInitial = kShotDefaultFovDegrees * kShotDegreesToRadians;
  float fovFinal = kShotDefaultFovDegrees * kShotDegreesToRadians;
  float offsetInitial = 0.0f;
  float offsetFinal = 0.0f;
  float clearFraction = 1.0f;  // [1e-5, 1]
};

// The kinds' registry (type hash -> factory; no aliases are registered).
Registry* BulletCamShotRegistry_Get();
// A new shot of the kind the blueprint's `Type` names. False (no shot) for
// no blueprint, no or an unknown type, or, with checkNetwork in a session
// where a player restricts long shots, the impact-orbit, X-ray and staged
// kinds.
bool BulletCamShot_CreateFromBlueprint(const AttribSet* blueprint, BulletCamShot** out, bool checkNetwork);
// A copy of every field through the kind's factory; null without one.
BulletCamShot* BulletCamShot_Clone(const BulletCamShot* shot);
// The ten common fields (angles converted, the clear fraction clamped);
// nothing for a null blueprint.
void BulletCamShot_LoadCommon(BulletCamShot* shot, const AttribSet* blueprint);
// elapsed += *step; at or past the duration: *step = the rest, elapsed =
// duration, false. Else *step = 0, true.
bool BulletCamShot_AdvanceTime(BulletCamShot* shot, float* step);
// fovInitial toward fovFinal over the duration (fovInitial when it is 0).
float BulletCamShot_FieldOfView(const BulletCamShot* shot);

// A kind's factory: new shots in their default state and copies.
template <class Kind>
class BulletCamShotFactory : public RegistryFactory {
 public:
  RegistryObject* CloneFrom(const RegistryObject* prototype) override {
    return new Kind(*static_cast<const Kind*>(prototype));
  }
  RegistryObject* Create() override { return new Kind; }
};

// Registers a kind's factory from a static initialiser.
class BulletCamShotRegistration : public RegistryRegistration {
 public:
  BulletCamShotRegistration(uint32_t typeHash, RegistryFactory* factory)
      : RegistryRegistration(&BulletCamShotRegistry_Get, typeHash, factory) {}
};
