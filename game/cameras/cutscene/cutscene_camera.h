// The camera actor of a cutscene (actor type 0): it follows its transform
// tracks, may look at another actor, may ride an animation's root track,
// shakes with a noise shake and, while it is the cutscene's current camera,
// drives the view camera (position, orientation, field of view and clip
// planes), blending in from the game's view when the data asks for it.
//
//   CutsceneActor* c = CutsceneActor_Create(kCutsceneActorCamera);
//   c->Load(reader, header);        // the "CTAC" body
//   c->Start(); ... c->Update(dt);  // drives the view while current
#pragma once
#include <cstdint>

#include "game/cameras/cutscene/cutscene_actor.h"

class ChunkReader;
struct Animation;

constexpr float kCutsceneDefaultFov = 0.8149293f;
constexpr uint32_t kShakeEnabled = 0x1;
constexpr uint32_t kViewLookLimits = 0x1;
constexpr uint32_t kViewSetNear = 0x2;
constexpr uint32_t kViewSetFar = 0x4;
constexpr uint32_t kPathLoop = 0x10000;
constexpr uint32_t kPathKeepLookAt = 0x20000000;

struct CutsceneShake {
  float frequency = 4.0f;
  float amplitudeX = 0.1f, amplitudeY = 0.1f, amplitudeZ = 0.05f;
  float strengthScale = 1.0f;
  float minimumStrength = 0.2f;
  uint32_t flags = 0;
};

// A word w (w > 1: a flags word follows, else enabled = w != 0), then
// frequency, amplitudes x, z, y, strength scale and minimum strength.
bool CutsceneShake_Read(CutsceneShake* out, ChunkReader* r);
CutsceneShake CutsceneShake_Blend(const CutsceneShake& previous, const CutsceneShake& current, float t);
// Turns the rotation by the block's noise at a time, its strength from the
// path speed.
void CutsceneShake_Apply(const CutsceneShake& block, float time, float speed, Matrix3* rotation);
// 2 atan(tan(fov / 2) x 0.5625): a horizontal field at 16:9 as a vertical one.
float Cutscene_FovFrom169(float horizontal);

class CutsceneCameraActor : public CutsceneActor {
 public:
  CutsceneCameraActor() : CutsceneActor(kCutsceneActorCamera) {}
  bool Load(ChunkReader* r, const ChunkHeader& header) override;
  void Start() override;
  void Update(float dt) override;
  // The animation of the cutscene's animation-name list at index (-1: none)
  // drives the camera's path from the player time `time` on.
  void SetPathAnimation(int32_t index, float time, uint32_t pathFlags);
  void DriveView();

  String targetName;
  float fov = kCutsceneDefaultFov;
  float nearClip = 0.25f;
  float farClip = 1000.0f;
  CutsceneActor* target = nullptr;
  const Animation* pathAnimation = nullptr;
  float pathElapsed = 0.0f;
  float pathLastTime = 0.0f;
  float blendIn = 0.0f;
  uint32_t pathFlags = 0;
  float currentFov = kCutsceneDefaultFov;
  CutsceneShake loadedShake, currentShake, previousShake;
  float shakeBlendStart = 0.0f, shakeBlendEnd = 0.0f;
  uint32_t viewFlags = 0;
  float limitX = 0.0f, limitY = 0.0f;
  float loadedLimitX = 0.0f, loadedLimitY = 0.0f;
  float lookX = 0.0f, lookY = 0.0f;
  float startFov = 0.0f;
  Vec3 startPosition{0, 0, 0};
  Quat startRotation{0, 0, 0, 1};
};
