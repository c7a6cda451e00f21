// Two hit-phase shots of the impact family. The cutscene shot hands the
// view to a level cutscene: it finds the level's cutscene controller by the
// cutscene's name, activates it at Start and leaves the camera to the
// cutscene's own camera actor. The X-ray organ shot closes in on the hit
// along the line back toward the shooter while the X-ray vignette spreads
// from the wound and damages the organs as it reaches them.
//
//   XRayOrganShot shot;                  // or through the kinds' registry
//   shot.Load(blueprint);                // organMax <= 10, organMin <= organMax
//   if (shot.Prepare(path, first, last, shared)) shot.Start();
#pragma once
#include <cstdint>

#include "foundation/ids/entity_ids.h"
#include "game/cameras/bulletcam/impact_shot.h"

class ModelInstance;
struct BulletHitDetail;

class CutsceneShot : public ImpactShot {
 public:
  uint32_t TypeHash() const override { return kShotCutscene; }
  void Start() override;
  // Only the clock: the cutscene plays the impact.
  bool Update(float* step) override { return BulletCamShot_AdvanceTime(this, step); }
  void ComputeCamera(Vec3* bulletPosition, Vec3* bulletDirection, Vec3* cameraPosition,
                     Matrix3* cameraBasis) override;
  bool Prepare(const BulletPathEvent* events, uint32_t first, uint32_t last, bool shared) override;
  void Load(const AttribSet* blueprint) override;

  uint32_t cutsceneName = 0;  // name hash
  uint32_t controllerId = kEntityGuidNone;
};

constexpr uint32_t kXRayOrganMaxCount = 10;

// An organ placed on the target: its name hash and the world centre of its
// bone-space sphere.
struct XRayOrganPlacement {
  uint32_t nameHash = 0;
  Vec3 centre{0, 0, 0};
};

class XRayOrganShot : public ImpactShot {
 public:
  uint32_t TypeHash() const override { return kShotXRayOrgan; }
  void Start() override;
  // The impact model hangs on the target from the impact on; at End it is
  // told the shot has finished.
  bool Update(float* step) override;
  void End() override;
  void ComputeCamera(Vec3* bulletPosition, Vec3* bulletDirection, Vec3* cameraPosition,
                     Matrix3* cameraBasis) override;
  bool Prepare(const BulletPathEvent* events, uint32_t first, uint32_t last, bool shared) override;
  void GetXRayView(Vec3* reference, Vec3* focus, Matrix3* frame, float* strength) override;
  float FieldOfView() override;
  void Load(const AttribSet* blueprint) override;

  float vignetteMaxRadius = 0.0f;
  uint32_t organMin = 0, organMax = 0;
  float organMaxDistance = 0.0f;
  float damageLag = 0.0f;
  float offsetImpact = 0.0f;
  float fovImpact = kShotDefaultFovDegrees * kShotDegreesToRadians;
  uint32_t impactModel = 0;
  uint32_t impactBone = 0;
  Vec3 viewDirection{0, 0, 1};
  Vec3 hitPoint{0, 0, 0};
};

void CutsceneShot_Load(CutsceneShot* shot, const AttribSet* blueprint);
bool CutsceneShot_Prepare(CutsceneShot* shot, bool shared);
void XRayOrganShot_Load(XRayOrganShot* shot, const AttribSet* blueprint);
// Fills the director's organ table from the organs placed on the target
// (nearest first, organMin to organMax of them within organMaxDistance of
// the hit) and sets the organs' and wounds' damage times; targetLive says
// whether the director's target still exists.
// The attachment id the impact model takes on the target's model, and the
// id its list is given at the shot's end (NameHash "finished").
constexpr uint32_t kXRayImpactAttachId = 0xd11f0630u;
constexpr uint32_t kXRayImpactFinishedId = 0xd7d8c072u;
// The leaf organ definitions placed on a character (at most `capacity`):
// each organ's name hash and its bone's world position; the count placed.
// Prepare's impact bone: the bone of the model attachment the hit detail
// names (its sub-part id, else its last word; -1 none), 0 for a bone index
// outside the attachment's skeleton; unchanged without that attachment.
void XRayOrganShot_TakeImpactBone(XRayOrganShot* shot, ModelInstance* model, const BulletHitDetail* detail);
uint32_t XRayOrganShot_PlaceOrgans(uint32_t characterId, XRayOrganPlacement* out, uint32_t capacity);
void XRayOrganShot_ChooseOrgans(XRayOrganShot* shot, const XRayOrganPlacement* organs, uint32_t count,
                                bool targetLive);
