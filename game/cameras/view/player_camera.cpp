// The player camera's settings, its small operations and the easing of its
// angles, distance and transitions.
#include "game/cameras/view/player_camera.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "animation/services/camera_service.h"
#include "foundation/math/angle.h"
#include "foundation/math/quat.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/streams/curve.h"
#include "foundation/text/name_hash.h"
#include "game/characters/actor/actor.h"
#include "game/characters/shared/player_character_services.h"
#include "game/player/controller/player_controller.h"
#include "physics/bodies/physics_handle.h"
#include "physics/geometry/box_volume.h"
#include "physics/queries/shape_cast.h"
#include "physics/queries/space_free.h"
#include "resources/blueprint.h"

namespace {

// Class hash under which the camera settings and both zoom curves are looked up.
constexpr uint32_t kPlayerBlueprint = 0xC53E9AE1u;  // NameHash("Player")
// Pi / 180. The blueprint gives the third-person field of view in degrees, while the camera works
// in radians: 46.7 becomes about 0.815.
constexpr float kDegreesToRadians = 0.017453292f;
// Spans below this take their end value (no division by zero).
constexpr float kSmallestSpan = 1e-5f;
// All bits set, because 0 is itself a valid offset (blendRate) and could not mark a row without a
// source.
constexpr size_t kNoSource = ~size_t(0);

// One float of the settings: where it is found in the blueprint, where it is stored, and what it
// gets when the blueprint lacks it. A Vec3 takes three rows, so a blueprint may override a single
// axis.
struct SettingRow {
  // Passed as it is to AttribSet_GetFloat, so a changed key makes the setting fall back to its
  // default without any error.
  uint32_t key;
  size_t field;    // offset into PlayerCameraSettings
  // Not used when source names a field; those rows carry 0 here. It is in blueprint units, before
  // the conversions in PlayerCameraSettings_Read.
  float value;     // the default
  // The source row must come earlier in the table, since its field is read back while the loop is
  // still running.
  size_t source;   // or the default is the value read earlier for this field
};

// Table order: later defaults refer to values read earlier.
const SettingRow kSettingRows[] = {
    {0x04c59dce, offsetof(PlayerCameraSettings, blendRate), 5.0f, kNoSource},
    {0xf5ded538, offsetof(PlayerCameraSettings, pullInRate), 9.0f, kNoSource},
    {0x32697fd5, offsetof(PlayerCameraSettings, pushOutRate), 1.0f, kNoSource},
    {0x290f8a42, offsetof(PlayerCameraSettings, lookStance0.x), 0.0f, kNoSource},
    {0xbdf43d03, offsetof(PlayerCameraSettings, lookStance0.y), -1.6f, kNoSource},
    {0x52d8efc4, offsetof(PlayerCameraSettings, lookStance0.z), 0.0f, kNoSource},
    {0x8f28d2ce, offsetof(PlayerCameraSettings, lookStance0Moving.x), 0.0f, offsetof(PlayerCameraSettings, lookStance0.x)},
    {0xe9043d0f, offsetof(PlayerCameraSettings, lookStance0Moving.y), 0.0f, offsetof(PlayerCameraSettings, lookStance0.y)},
    {0x42dfa750, offsetof(PlayerCameraSettings, lookStance0Moving.z), 0.0f, offsetof(PlayerCameraSettings, lookStance0.z)},
    {0x5e5a8b11, offsetof(PlayerCameraSettings, lookCloseAim.x), 0.0f, offsetof(PlayerCameraSettings, lookStance0.x)},
    {0x9340c652, offsetof(PlayerCameraSettings, lookCloseAim.y), 0.0f, offsetof(PlayerCameraSettings, lookStance0.y)},
    {0xc8270193, offsetof(PlayerCameraSettings, lookCloseAim.z), 0.0f, offsetof(PlayerCameraSettings, lookStance0.z)},
    {0x6dd38eb2, offsetof(PlayerCameraSettings, lookStanding.x), 0.0f, kNoSource},
    {0x621cffd1, offsetof(PlayerCameraSettings, lookStanding.y), -2.0f, kNoSource},
    {0x566670f0, offsetof(PlayerCameraSettings, lookStanding.z), 0.0f, kNoSource},
    {0x834d0fa6, offsetof(PlayerCameraSettings, lookStance1.x), 0.0f, kNoSource},
    {0xeb2e3c85, offsetof(PlayerCameraSettings, lookStance1.y), -0.5f, kNoSource},
    {0x530f6964, offsetof(PlayerCameraSettings, lookStance1.z), 0.0f, kNoSource},
    {0x78fbc746, offsetof(PlayerCameraSettings, lookStance3.x), 0.0f, kNoSource},
    {0xd2d73187, offsetof(PlayerCameraSettings, lookStance3.y), -1.6f, kNoSource},
    {0x2cb29bc8, offsetof(PlayerCameraSettings, lookStance3.z), 0.0f, kNoSource},
    {0x42d86f52, offsetof(PlayerCameraSettings, lookMounted.x), 0.0f, kNoSource},
    {0xd71cde53, offsetof(PlayerCameraSettings, lookMounted.y), -1.6f, kNoSource},
    {0x6b614d54, offsetof(PlayerCameraSettings, lookMounted.z), 0.0f, kNoSource},
    {0xdd43a362, offsetof(PlayerCameraSettings, pivotStance0.x), 0.0f, kNoSource},
    {0x72285623, offsetof(PlayerCameraSettings, pivotStance0.y), 0.0f, kNoSource},
    {0x070d08e4, offsetof(PlayerCameraSettings, pivotStance0.z), 0.0f, kNoSource},
    {0x8427d192, offsetof(PlayerCameraSettings, pivotStanding.x), 0.0f, kNoSource},
    {0x787142b1, offsetof(PlayerCameraSettings, pivotStanding.y), 0.0f, kNoSource},
    {0x6cbab3d0, offsetof(PlayerCameraSettings, pivotStanding.z), 0.0f, kNoSource},
    {0x0d948a86, offsetof(PlayerCameraSettings, pivotStance1.x), 0.0f, kNoSource},
    {0x7575b765, offsetof(PlayerCameraSettings, pivotStance1.y), -0.5f, kNoSource},
    {0xdd56e444, offsetof(PlayerCameraSettings, pivotStance1.z), 0.0f, kNoSource},
    {0x41c83431, offsetof(PlayerCameraSettings, pivotSpareA.x), 0.0f, kNoSource},
    {0x76ae6f72, offsetof(PlayerCameraSettings, pivotSpareA.y), -1.6f, kNoSource},
    {0xab94aab3, offsetof(PlayerCameraSettings, pivotSpareA.z), 0.0f, kNoSource},
    {0x8e3f8ea1, offsetof(PlayerCameraSettings, pivotSpareB.x), 0.0f, kNoSource},
    {0x2283fda2, offsetof(PlayerCameraSettings, pivotSpareB.y), -2.6f, kNoSource},
    {0xb6c86ca3, offsetof(PlayerCameraSettings, pivotSpareB.z), 0.0f, kNoSource},
    {0x01805072, offsetof(PlayerCameraSettings, pivotMounted.x), 0.0f, kNoSource},
    {0x95c4bf73, offsetof(PlayerCameraSettings, pivotMounted.y), -2.6f, kNoSource},
    {0x2a092e74, offsetof(PlayerCameraSettings, pivotMounted.z), 0.0f, kNoSource},
    {0xc8add6f2, offsetof(PlayerCameraSettings, pivotCloseAim.x), 0.0f, kNoSource},
    {0x22894133, offsetof(PlayerCameraSettings, pivotCloseAim.y), -1.7f, kNoSource},
    {0x7c64ab74, offsetof(PlayerCameraSettings, pivotCloseAim.z), 0.0f, kNoSource},
    {0x0fe0ec02, offsetof(PlayerCameraSettings, pivotSpareC.x), 0.0f, kNoSource},
    {0xf1beb5a1, offsetof(PlayerCameraSettings, pivotSpareC.y), -1.7f, kNoSource},
    {0xd39c7f40, offsetof(PlayerCameraSettings, pivotSpareC.z), 0.0f, kNoSource},
    {0x49b3252e, offsetof(PlayerCameraSettings, shoulderPivotStance1.x), 0.0f, kNoSource},
    {0xde97d7ef, offsetof(PlayerCameraSettings, shoulderPivotStance1.y), -1.7f, kNoSource},
    {0x737c8ab0, offsetof(PlayerCameraSettings, shoulderPivotStance1.z), 0.0f, kNoSource},
    {0x553e5066, offsetof(PlayerCameraSettings, pivotStance3.x), 0.0f, kNoSource},
    {0xaf19baa7, offsetof(PlayerCameraSettings, pivotStance3.y), -1.0f, kNoSource},
    {0x08f524e8, offsetof(PlayerCameraSettings, pivotStance3.z), 0.0f, kNoSource},
    {0x42b48760, offsetof(PlayerCameraSettings, mode3PivotStance2.x), 0.0f, kNoSource},
    {0x779ac2a1, offsetof(PlayerCameraSettings, mode3PivotStance2.y), -2.0f, kNoSource},
    {0xac80fde2, offsetof(PlayerCameraSettings, mode3PivotStance2.z), 0.0f, kNoSource},
    {0x0a184a7a, offsetof(PlayerCameraSettings, mode3PivotOther.x), 0.0f, kNoSource},
    {0xebf61419, offsetof(PlayerCameraSettings, mode3PivotOther.y), -1.6f, kNoSource},
    {0xcdd3ddb8, offsetof(PlayerCameraSettings, mode3PivotOther.z), 0.0f, kNoSource},
    {0xe8445c64, offsetof(PlayerCameraSettings, mode3PivotStance1.x), 0.0f, kNoSource},
    {0xd6c762e5, offsetof(PlayerCameraSettings, mode3PivotStance1.y), -0.5f, kNoSource},
    {0xc54a6966, offsetof(PlayerCameraSettings, mode3PivotStance1.z), 0.0f, kNoSource},
    {0x66e242be, offsetof(PlayerCameraSettings, cameraStance0.x), 0.5f, kNoSource},
    {0x4874209d, offsetof(PlayerCameraSettings, cameraStance0.y), -1.3f, kNoSource},
    {0x2a05fe7c, offsetof(PlayerCameraSettings, cameraStance0.z), -2.5f, kNoSource},
    {0xbbb2ed4a, offsetof(PlayerCameraSettings, cameraStance0Moving.x), 0.5f, kNoSource},
    {0xa354c3a9, offsetof(PlayerCameraSettings, cameraStance0Moving.y), -1.3f, kNoSource},
    {0x8af69a08, offsetof(PlayerCameraSettings, cameraStance0Moving.z), -2.5f, kNoSource},
    {0x4ec9d6b6, offsetof(PlayerCameraSettings, cameraStanding.x), 0.5f, kNoSource},
    {0xa8a540f7, offsetof(PlayerCameraSettings, cameraStanding.y), -1.7f, kNoSource},
    {0x0280ab38, offsetof(PlayerCameraSettings, cameraStanding.z), -2.5f, kNoSource},
    {0x6e7d88aa, offsetof(PlayerCameraSettings, cameraStance1.x), 0.5f, kNoSource},
    {0x5d008f2b, offsetof(PlayerCameraSettings, cameraStance1.y), -0.75f, kNoSource},
    {0x4b8395ac, offsetof(PlayerCameraSettings, cameraStance1.z), -2.5f, kNoSource},
    {0x7674e18d, offsetof(PlayerCameraSettings, cameraSpareA.x), 0.0f, kNoSource},
    {0x7e2686ec, offsetof(PlayerCameraSettings, cameraSpareA.y), -1.7f, kNoSource},
    {0x85d82c4b, offsetof(PlayerCameraSettings, cameraSpareA.z), -3.0f, kNoSource},
    {0x4a7654fd, offsetof(PlayerCameraSettings, cameraSpareB.x), 0.0f, kNoSource},
    {0x2c541e9c, offsetof(PlayerCameraSettings, cameraSpareB.y), -2.6f, kNoSource},
    {0x0e31e83b, offsetof(PlayerCameraSettings, cameraSpareB.z), 0.0f, kNoSource},
    {0xbdb716ce, offsetof(PlayerCameraSettings, cameraMounted.x), 0.0f, kNoSource},
    {0x9f94e06d, offsetof(PlayerCameraSettings, cameraMounted.y), -2.6f, kNoSource},
    {0x8172aa0c, offsetof(PlayerCameraSettings, cameraMounted.z), 0.0f, kNoSource},
    {0x18f5684e, offsetof(PlayerCameraSettings, aimA.x), 0.0f, kNoSource},
    {0x00973ead, offsetof(PlayerCameraSettings, aimA.y), -1.7f, kNoSource},
    {0xe839150c, offsetof(PlayerCameraSettings, aimA.z), 0.0f, kNoSource},
    {0x49978cd0, offsetof(PlayerCameraSettings, aimB.x), 0.0f, offsetof(PlayerCameraSettings, aimA.x)},
    {0x93c92611, offsetof(PlayerCameraSettings, aimB.y), 0.0f, offsetof(PlayerCameraSettings, aimA.y)},
    {0xddfabf52, offsetof(PlayerCameraSettings, aimB.z), 0.0f, offsetof(PlayerCameraSettings, aimA.z)},
    {0x3d98cada, offsetof(PlayerCameraSettings, shoulderStance0Moving.x), 0.0f, kNoSource},
    {0x399a59b9, offsetof(PlayerCameraSettings, shoulderStance0Moving.y), -1.7f, kNoSource},
    {0x359be898, offsetof(PlayerCameraSettings, shoulderStance0Moving.z), 0.0f, kNoSource},
    {0x01f3bf26, offsetof(PlayerCameraSettings, shoulderStanding.x), 0.0f, kNoSource},
    {0xcf9e20e7, offsetof(PlayerCameraSettings, shoulderStanding.y), -1.7f, kNoSource},
    {0x9d4882a8, offsetof(PlayerCameraSettings, shoulderStanding.z), 0.0f, kNoSource},
    {0xd351c48a, offsetof(PlayerCameraSettings, shoulderStance1.x), 0.0f, kNoSource},
    {0xb4e3a269, offsetof(PlayerCameraSettings, shoulderStance1.y), -1.7f, kNoSource},
    {0x96758048, offsetof(PlayerCameraSettings, shoulderStance1.z), 0.0f, kNoSource},
    {0x6e65217c, offsetof(PlayerCameraSettings, eyeStance0.x), 0.0f, kNoSource},
    {0x3c0f833d, offsetof(PlayerCameraSettings, eyeStance0.y), -1.7f, kNoSource},
    {0x09b9e4fe, offsetof(PlayerCameraSettings, eyeStance0.z), 0.0f, kNoSource},
    {0xf4312838, offsetof(PlayerCameraSettings, eyeStanding.x), 0.0f, kNoSource},
    {0xb8c30a57, offsetof(PlayerCameraSettings, eyeStanding.y), -1.7f, kNoSource},
    {0x7d54ec76, offsetof(PlayerCameraSettings, eyeStanding.z), 0.0f, kNoSource},
    {0xc5f944b8, offsetof(PlayerCameraSettings, eyeStance1.x), 0.0f, kNoSource},
    {0x1fd4aef9, offsetof(PlayerCameraSettings, eyeStance1.y), -1.7f, kNoSource},
    {0x79b0193a, offsetof(PlayerCameraSettings, eyeStance1.z), 0.0f, kNoSource},
    {0xa585e1c2, offsetof(PlayerCameraSettings, cameraStance3.x), 0.5f, kNoSource},
    {0x8d27b821, offsetof(PlayerCameraSettings, cameraStance3.y), -1.3f, kNoSource},
    {0x74c98e80, offsetof(PlayerCameraSettings, cameraStance3.z), -2.5f, kNoSource},
    {0x79f008da, offsetof(PlayerCameraSettings, lowAim.x), 0.0f, kNoSource},
    {0x68730f5b, offsetof(PlayerCameraSettings, lowAim.y), -0.25f, kNoSource},
    {0x56f615dc, offsetof(PlayerCameraSettings, lowAim.z), 0.5f, kNoSource},
    {0x776134bc, offsetof(PlayerCameraSettings, mode3CameraStance2.x), 0.5f, kNoSource},
    {0x7f12da1b, offsetof(PlayerCameraSettings, mode3CameraStance2.y), -1.7f, kNoSource},
    {0x86c47f7a, offsetof(PlayerCameraSettings, mode3CameraStance2.z), -2.5f, kNoSource},
    {0xfc2b1d9e, offsetof(PlayerCameraSettings, mode3CameraOther.x), 0.5f, kNoSource},
    {0xc9d57f5f, offsetof(PlayerCameraSettings, mode3CameraOther.y), -1.3f, kNoSource},
    {0x977fe120, offsetof(PlayerCameraSettings, mode3CameraOther.z), -2.5f, kNoSource},
    {0x84b894c0, offsetof(PlayerCameraSettings, mode3CameraStance1.x), 0.5f, kNoSource},
    {0x494a76df, offsetof(PlayerCameraSettings, mode3CameraStance1.y), -0.75f, kNoSource},
    {0x0ddc58fe, offsetof(PlayerCameraSettings, mode3CameraStance1.z), -2.5f, kNoSource},
    {0xfdbfd523, offsetof(PlayerCameraSettings, thirdPersonFov), 46.7f, kNoSource},
    {0xb93c31af, offsetof(PlayerCameraSettings, coverSideA.x), -1.0f, kNoSource},
    {0xb93c31b0, offsetof(PlayerCameraSettings, coverSideA.y), 0.0f, kNoSource},
    {0xb93c31b1, offsetof(PlayerCameraSettings, coverSideA.z), 0.234f, kNoSource},
    {0xc9f78904, offsetof(PlayerCameraSettings, coverSideB.x), 1.5f, kNoSource},
    {0xc9f78905, offsetof(PlayerCameraSettings, coverSideB.y), 0.0f, kNoSource},
    {0xc9f78906, offsetof(PlayerCameraSettings, coverSideB.z), 0.534f, kNoSource},
    {0xcd3b2501, offsetof(PlayerCameraSettings, sprintSwayX), 0.2f, kNoSource},
    {0xcd3b2502, offsetof(PlayerCameraSettings, sprintSwayY), 0.2f, kNoSource},
    {0xcd3b2503, offsetof(PlayerCameraSettings, sprintPullBack), 1.0f, kNoSource},
    {0x709a0376, offsetof(PlayerCameraSettings, sprintWidening), 0.5f, kNoSource},
    {0xf6765355, offsetof(PlayerCameraSettings, sprintCamera.x), 1.0f, kNoSource},
    {0xf6765356, offsetof(PlayerCameraSettings, sprintCamera.y), -1.0f, kNoSource},
    {0xf6765357, offsetof(PlayerCameraSettings, sprintCamera.z), -1.0f, kNoSource},
    {0xe875820e, offsetof(PlayerCameraSettings, sprintDelay), 0.5f, kNoSource},
    {0x44203ca4, offsetof(PlayerCameraSettings, sprintRamp), 1.0f, kNoSource},
    {0xc189fbaa, offsetof(PlayerCameraSettings, zoomEaseRate), 8.0f, kNoSource},
    {0x584e474c, offsetof(PlayerCameraSettings, transitionGeneral), 0.18f, kNoSource},
    {0x8b3163ba, offsetof(PlayerCameraSettings, transitionSightStill), 0.18f, kNoSource},
    {0x468b2f7f, offsetof(PlayerCameraSettings, transitionSightMoving), 0.25f, kNoSource},
    {0x3fa3023f, offsetof(PlayerCameraSettings, facingRate), 2.0f, kNoSource},
};

// The offset must be that of a float inside PlayerCameraSettings; nothing is checked here. It
// holds for the table because each row names a float member or one axis of a Vec3.
float& Field(PlayerCameraSettings* s, size_t offset) {
  return *reinterpret_cast<float*>(reinterpret_cast<char*>(s) + offset);
}

// Both comparisons are false for a NaN, which therefore comes back unchanged.
float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// Moves a fraction dt * rate of the remaining way, so the steps shrink as b gets near. At rate 5 a
// frame of 0.1 covers half the gap. From 0.2 on the clamp lands exactly on b, so a long frame
// cannot overshoot.
Vec3 EaseToward(const Vec3& a, const Vec3& b, float dt, float rate) {
  const float k = Clamp01(dt * rate);
  return Vec3_Add(Vec3_Scale(a, 1.0f - k), Vec3_Scale(b, k));
}

}  // namespace

// Fills the fields from the table first, then replaces those whose value without a blueprint
// differs. The table pass must come first or it would undo the replacements.
void PlayerCameraSettings_BuiltIn(PlayerCameraSettings* s) {
  for (const SettingRow& r : kSettingRows)
    Field(s, r.field) = r.source == kNoSource ? r.value : Field(s, r.source);
  // The built-in values differ from the table's defaults here.
  s->thirdPersonFov = 0.8150688f;
  // From here on the replacements count only when no blueprint is found: with one,
  // PlayerCameraSettings_Read writes these fields again from the table's defaults or the
  // blueprint's values.
  s->pivotStance0 = Vec3{0, -1.6f, 0};
  s->pivotStanding = Vec3{0, -2.0f, 0};
  s->pivotSpareA = Vec3{0, -1.0f, 0};
  s->pivotMounted = Vec3{0, -2.0f, 0};
  s->pivotCloseAim = Vec3{0, -1.0f, 0};
  s->shoulderPivotStance1 = Vec3{0, -0.5f, 0};
  s->cameraMounted = Vec3{0, -2.0f, 0};
  s->lookMounted = Vec3{0, -2.0f, 0};
  // aimB is set along with aimA because the table pass has already copied aimA's old default into
  // it.
  s->aimA = s->aimB = Vec3{0, 0, 0};
  s->shoulderStance0Moving = s->shoulderStanding = s->shoulderStance1 = Vec3{0, 0, 0};
  s->eyeStance0 = s->eyeStanding = s->eyeStance1 = Vec3{0, 0, 0};
  s->lowAim = Vec3{0, 0, 0};
}

// Starts from the built-in values so that the early return leaves a complete set. With a
// blueprint, each table row is then written again, and the unit conversions follow once the loop
// is done.
bool PlayerCameraSettings_Read(PlayerCameraSettings* s, bool adversarial) {
  PlayerCameraSettings_BuiltIn(s);
  const AttribSet* set = Blueprint_FindProperty(kPlayerBlueprint, NameHash_Compute(adversarial ? "Camera_AMP" : "Camera"));
  if (!set) return false;
  for (const SettingRow& r : kSettingRows) {
    // A row with a source takes what was just read, not the built-in value. If the blueprint sets
    // lookStance0.y to -1.4 and has no entry for lookStance0Moving.y, both end up at -1.4.
    const float fallback = r.source == kNoSource ? r.value : Field(s, r.source);
    Field(s, r.field) = AttribSet_GetFloat(set, r.key, fallback);
  }
  // Converted after the loop, so that a value from the blueprint and the table's default of 46.7
  // are both treated as degrees.
  s->thirdPersonFov *= kDegreesToRadians;
  // The sprint amounts become amounts per percent of sprint, to be multiplied by 0 to 100 in
  // PlayerCamera_StepSprint. The default 0.2 turns into 0.002 and gives a sway of 0.2 at full
  // sprint speed.
  s->sprintSwayX *= 0.01f;
  s->sprintSwayY *= 0.01f;
  s->sprintPullBack *= 0.01f;
  s->sprintWidening *= 0.01f;
  return true;
}

// Needs an object whose members already hold their initial values, as it sets just some of them.
// The settings are read before the field of view and the offsets, which are taken from them.
void PlayerCamera_Construct(PlayerCamera* c, uint32_t entityId) {
  c->trackedGuid = entityId;
  c->mode = c->previousMode = 0;
  // Asks for the look angles to be taken at once instead of eased from their initial values.
  c->resetView = 1;
  c->transitionRunning = 0;
  // The result can be ignored: on false the settings hold the built-in values.
  PlayerCameraSettings_Read(&c->settings, Game_IsAdversarial());
  c->fov = c->settings.thirdPersonFov;
  c->pivotOffset = c->settings.pivotStanding;
  c->cameraOffset = c->settings.cameraStanding;
  const uint32_t zoomCurve = NameHash_Compute("ZoomCurve");
  const AttribSet* scope = Blueprint_FindProperty(kPlayerBlueprint, NameHash_Compute("ScopeCamera"));
  const AttribSet* binoculars = Blueprint_FindProperty(kPlayerBlueprint, NameHash_Compute("BinocularsCamera"));
  // A hash of 0 stands for no curve, whether the property is absent or has no ZoomCurve entry.
  const uint32_t scopeKey = scope ? AttribSet_GetHash(scope, zoomCurve, 0) : 0;
  const uint32_t binocularKey = binoculars ? AttribSet_GetHash(binoculars, zoomCurve, 0) : 0;
  // A null curve is allowed; PlayerCamera_GetZoomFov then uses the zoom level directly. The camera
  // keeps a plain pointer and does not free the curve.
  c->scopeCurve = scopeKey ? Blueprint_FindCurve(kPlayerBlueprint, scopeKey) : nullptr;
  c->binocularCurve = binocularKey ? Blueprint_FindCurve(kPlayerBlueprint, binocularKey) : nullptr;
}

// The caller owns the result and gives it back through PlayerCamera_Destroy.
PlayerCamera* PlayerCamera_Create(uint32_t entityId) {
  PlayerCamera* c = new PlayerCamera();
  PlayerCamera_Construct(c, entityId);
  return c;
}

// The virtual destructor lets this delete derived cameras too, and a null pointer does nothing.
void PlayerCamera_Destroy(PlayerCamera* camera) { delete camera; }

// This is an assignment, so the target must already be a constructed camera. The curve pointers
// are shared with the source afterwards.
void PlayerCamera_CopyConstruct(PlayerCamera* camera, const PlayerCamera& source) { *camera = source; }

// Copies everything and then puts back the fields that must stay the target's own. A field added
// to PlayerCamera is therefore copied unless it is also restored here. When the target is a
// derived camera, its additional fields are not touched.
void PlayerCamera_CopySettings(PlayerCamera* camera, const PlayerCamera& source) {
  // Must be taken before the assignment below, which overwrites the values to be restored.
  const PlayerCamera kept = *camera;
  *camera = source;
  PlayerCameraSettings& s = camera->settings;
  const PlayerCameraSettings& k = kept.settings;
  s.mode3PivotStance2 = k.mode3PivotStance2;
  s.mode3PivotOther = k.mode3PivotOther;
  s.mode3PivotStance1 = k.mode3PivotStance1;
  s.mode3CameraStance2 = k.mode3CameraStance2;
  s.mode3CameraOther = k.mode3CameraOther;
  s.mode3CameraStance1 = k.mode3CameraStance1;
  s.eyeStance0 = k.eyeStance0;
  s.eyeStanding = k.eyeStanding;
  s.eyeStance1 = k.eyeStance1;
  s.sprintSwayX = k.sprintSwayX;
  s.sprintSwayY = k.sprintSwayY;
  s.sprintPullBack = k.sprintPullBack;
  s.sprintWidening = k.sprintWidening;
  s.sprintCamera = k.sprintCamera;
  s.sprintDelay = k.sprintDelay;
  s.sprintRamp = k.sprintRamp;
  s.zoomEaseRate = k.zoomEaseRate;
  s.transitionGeneral = k.transitionGeneral;
  s.transitionSightStill = k.transitionSightStill;
  s.transitionSightMoving = k.transitionSightMoving;
  // Running state is put back as well as settings, so the target's sprint timers, sway and
  // widening still fit its own sprint settings.
  camera->state17Height = kept.state17Height;
  camera->widening = kept.widening;
  camera->sway = kept.sway;
  camera->sprintDelayTimer = kept.sprintDelayTimer;
  camera->sprintRampTimer = kept.sprintRampTimer;
  camera->sprintMaxSpeed = kept.sprintMaxSpeed;
  camera->sprintMinSpeed = kept.sprintMinSpeed;
  camera->transitionElapsed = kept.transitionElapsed;
  camera->transitionProgress = kept.transitionProgress;
  camera->transitionDuration = kept.transitionDuration;
  camera->snapshot = kept.snapshot;
}

// On false *outNear is left untouched, so the caller must have put its own default there. A larger
// near distance is granted only in the settled sight mode and with free space ahead of the eye.
bool PlayerCamera::GetNearDistance(float* outNear) {
  if (mode != kPlayerCameraSight || transitionRunning) return false;
  BoxVolume box;
  // In the camera's axes: 0.1 to each side and 0.5 forward. The depth equals the largest near
  // distance returned below (0.1 + 0.4), so what the near plane may cut off has been tested; the
  // two must change together.
  BoxVolume_Construct(&box, Aabb{-0.1f, 0.1f, -0.1f, 0.1f, 0.0f, 0.5f});
  // The eyes sit inside the shooter's own collision body: only other bodies
  // and the world keep the near plane in.
  const Actor* body = ActorRegistry_Find(trackedGuid);
  // -1 leaves no body out, for a character that is gone or has no physics.
  const int32_t ownBody = body && body->physicsHandle ? body->physicsHandle->bodyId : -1;
  if (!Physics_IsSpaceFreeOriented(position, rotation, box, 0, ownBody, true, true)) return false;
  *outNear = 0.1f + 0.4f * PlayerCamera_ZoomFraction(this);
  return true;
}

// Works whichever of the two fields of view is larger, as the signs cancel. From 60 at zoom 0 to
// 20 at full zoom, a current 40 gives (40 - 60) / (20 - 60) = 0.5.
float PlayerCamera_ZoomFraction(const PlayerCamera* c) {
  const float span = c->sightFovFull - c->sightFovZoom0;
  // Written as a negation so that a NaN span also ends here instead of reaching the division.
  if (!(std::fabs(span) >= kSmallestSpan)) return 1.0f;
  return Clamp01((c->sightFov - c->sightFovZoom0) / span);
}

// Without a camera *out is not written, so the caller must check the result before using it.
bool PlayerCamera_GetView(const PlayerCamera* c, PlayerCameraView* out) {
  if (!c) return false;
  out->mode = c->mode;
  out->previousMode = c->previousMode;
  out->blending = c->transitionRunning != 0;
  // While blending into the sight this turns true only past half way; on leaving it turns false at
  // once, since mode has already changed.
  out->zoomed = c->mode == kPlayerCameraSight && (!c->transitionRunning || c->transitionProgress > 0.5f);
  out->aim = c->lookDirection;
  out->fov = c->fov;
  const float base = c->settings.thirdPersonFov;
  // Above 1 while a sprint widens the view, below 1 when zoomed in. Both tests keep a field of
  // view that is not set up yet from giving a ratio of 0 or a division by zero.
  out->zoomRatio = base != 0.0f && c->fov > 0.0f ? c->fov / base : 1.0f;
  return true;
}

void PlayerCamera_SetMode(PlayerCamera* c, int32_t mode, bool blend) {
  // Going on with the same mode would overwrite previousMode with the current one and restart the
  // transition.
  if (c->mode == mode) return;
  c->previousMode = c->mode;
  c->mode = mode;
  // Comes last because the transition is chosen from the current and the previous mode, which must
  // both be set by now.
  PlayerCamera_BeginTransition(c, blend);
}

// Sets just the second direction and its angles, as a pair that must stay in step. lookDirection
// and lookEuler are not changed.
void PlayerCamera_SetLookDirection(PlayerCamera* c, const Vec3& direction) {
  c->secondDirection = direction;
  Matrix3 m;
  Matrix3_FromDirection(&m, direction);
  c->secondEuler = Matrix3_ToEuler(m);
}

void PlayerCamera_EaseAngles(PlayerCamera* c, float pitch, float yaw, float t) {
  c->cameraEuler.x = Math_LerpClamped(c->cameraEuler.x, pitch, t);
  // The difference is wrapped before it is scaled: from 10 degrees before the wrap point to 10
  // degrees after it, the camera turns 20 degrees and not 340 the other way.
  const float turn = Angle_WrapSigned(yaw - c->cameraEuler.y);
  float y = c->cameraEuler.y;
  // At t of 1 or more the whole turn is made, without overshoot; at 0 or less the yaw stays.
  if (t >= 1.0f) {
    y += turn;
  } else if (t > 0.0f) {
    y += turn * t;
  }
  // The sum may have crossed the wrap point, so it is brought back into the signed range.
  c->cameraEuler.y = Angle_WrapSigned(y);
  // cameraRotation is derived from cameraEuler; changing the angles without this call would leave
  // the two apart.
  Matrix3_FromEuler(c->cameraEuler, &c->cameraRotation);
}

// Blends between the two ends of the zoom: level 0 gives sightFovZoom0 and level 1 gives
// sightFovFull. With 60 and 20, a level of 0.25 gives 40 * 0.75 + 20 = 50 before fovFactor is
// applied.
float PlayerCamera_GetZoomFov(const PlayerCamera* c, bool binoculars) {
  float a = c->zoom;
  const Curve* curve = binoculars ? c->binocularCurve : c->scopeCurve;
  // The curve reshapes the zoom level, not the angle. Its result is not clamped, so a curve
  // leaving 0 to 1 also leaves the range between the two fields of view.
  if (curve) a = Curve_Evaluate(curve, a);
  return ((c->sightFovZoom0 - c->sightFovFull) * (1.0f - a) + c->sightFovFull) * fovFactor;
}

// With a duration of 0.18 and frames of 0.1 the first step gives a progress of 0.56 and false, the
// second is clamped to 1 and gives true. Elapsed time and progress keep their last values after
// the end.
bool PlayerCamera_StepTransition(PlayerCamera* c, float dt) {
  c->transitionElapsed += dt;
  c->transitionProgress =
      c->transitionDuration < kSmallestSpan ? 1.0f : Clamp01(c->transitionElapsed / c->transitionDuration);
  // Cleared by each step, so the flag can be seen only before a transition's first step.
  c->transitionFirstFrame = 0;
  if (c->transitionProgress < 1.0f) return false;
  c->transitionRunning = 0;
  return true;
}

// direction must have length 1, as the sweep in PlayerCamera_CollideWithWorld delivers it, because
// it is multiplied by the eased distance. c->distance carries the easing from frame to frame.
void PlayerCamera_EaseDistance(PlayerCamera* c, const Vec3& aim, const Vec3& direction, const Vec3& desired,
                               float freeDistance, float dt) {
  const float target = Vec3_Length(Vec3_Sub(desired, aim));
  float& d = c->distance;
  auto ease = [dt](float from, float to, float rate) {
    const float k = Clamp01(dt * rate);
    return (1.0f - k) * from + k * to;
  };
  // A contact in the last 0.05 before the desired point still counts as a free way.
  if (freeDistance >= target - 0.05f) {
    // Already as far out as wanted: the point is taken directly, so a target that moves closer is
    // followed without easing.
    if (d >= target) {
      c->position = desired;
      return;
    }
    d = ease(d, target, c->settings.pushOutRate);
  } else {
    // Blocked. The pull-in rate applies when the obstacle is nearer than the camera, the slower
    // push-out rate (9 against 1 by default) when it has receded. At 2.5 with 1.5 free, a frame of
    // 0.05 moves the camera by 0.45 of the gap, to 2.05.
    d = ease(d, freeDistance, freeDistance < d ? c->settings.pullInRate : c->settings.pushOutRate);
  }
  c->position = Vec3_Add(aim, Vec3_Scale(direction, d));
}

// Eases the camera offset toward the sprint offset with the sway laid on top, and widens the view
// once the delay has passed. Nothing is changed when it returns false.
bool PlayerCamera_StepSprint(PlayerCamera* c, float speed, float gameTime, float dt) {
  // The cap keeps the percentage below at 100 or less.
  speed = std::min(speed, c->sprintMaxSpeed);
  // Passing this test also proves that the maximum speed is above the minimum, so the division
  // below has a positive divisor.
  if (!(speed > c->sprintMinSpeed)) return false;
  const PlayerCameraSettings& st = c->settings;
  // Percent of the way between the two sprint speeds: 7 between 5 and 9 gives 50.
  const float p = 100.0f * (speed - c->sprintMinSpeed) / (c->sprintMaxSpeed - c->sprintMinSpeed);
  // One full swing takes two thirds of a second. Taking the game clock rather than a timer of its
  // own means the phase needs no reset.
  const float s = std::sin(3.0f * kPi * gameTime);
  // The absolute value makes the view bob up twice per sideways swing, up being negative y. At 50
  // percent with the default blueprint values it sways 0.1 sideways and sits 0.5 back.
  const Vec3 sway{-p * st.sprintSwayX * s, -p * st.sprintSwayY * std::fabs(s), -p * st.sprintPullBack};
  c->sprintDelayTimer += dt;
  if (c->sprintDelayTimer > st.sprintDelay) {
    // Capped at the ramp length, so the share below stops at 1 and the widening stays at its full
    // amount.
    c->sprintRampTimer = std::min(c->sprintRampTimer + dt, st.sprintRamp);
    // A ramp of no time widens fully at once.
    const float ramp = st.sprintRamp < kSmallestSpan ? 1.0f : c->sprintRampTimer / st.sprintRamp;
    // With the default 0.5, scaled to 0.005 on reading, a full ramp adds 0.5 radians and half a
    // ramp 0.25.
    c->widening = 100.0f * ramp * st.sprintWidening;
    c->fov = st.thirdPersonFov + c->widening;
  }
  // Last frame's sway is taken out before easing and the new one added afterwards. Otherwise the
  // old sway would be eased as part of the offset and pile up from frame to frame.
  c->cameraOffset = Vec3_Sub(c->cameraOffset, c->sway);
  c->cameraOffset = Vec3_Add(EaseToward(c->cameraOffset, st.sprintCamera, dt, st.blendRate), sway);
  c->sway = sway;
  return true;
}

// cameraOffset is not touched here; with sway at zero, the next sprint step takes the offset as it
// stands for its starting point.
void PlayerCamera_StepSprintOff(PlayerCamera* c, float dt) {
  c->sway = Vec3{0, 0, 0};
  // A full default widening of 0.5 radians is gone after one second. The lower bound gives exactly
  // 0, which the equality test below relies on.
  c->widening = std::max(c->widening - 0.5f * dt, 0.0f);
  c->fov = c->settings.thirdPersonFov + c->widening;
  // The timers restart only when the widening is gone, so a sprint resumed before that does not
  // wait through the delay again.
  if (c->widening == 0.0f) c->sprintDelayTimer = c->sprintRampTimer = 0.0f;
}

// Shortens the line from the aim point until it ends at the allowed height, which keeps the
// viewing direction while the camera comes closer. Only a point below that height is changed.
void PlayerCamera_LiftAboveFloor(const Vec3& aim, Vec3* desired, float originY, bool stance1) {
  // y points down, so subtracting gives a point above the origin and a larger y means lower.
  const float h = originY - 0.3f;
  if (!(desired->y > h)) return;
  // With the aim point itself at or below the limit, the line does not cross it on the way down.
  // Only the height is corrected then.
  if (!(aim.y < h)) {
    desired->y = h;
    return;
  }
  // Strictly between 0 and 1 here, since the limit lies between the two heights. Aim at -1.7,
  // limit at -0.3 and desired at 0.3 give 1.4 / 2.0 = 0.7, so a horizontal distance of 2 shrinks
  // to 1.4.
  const float k = (h - aim.y) / (desired->y - aim.y);
  Vec3 d = Vec3_Scale(Vec3_Sub(*desired, aim), k);
  // Set anew so that rounding in the scaling cannot leave the point slightly off the limit.
  d.y = h - aim.y;
  const float horizontal = std::sqrt(d.x * d.x + d.z * d.z);
  // A point straight below the aim has no horizontal direction to be pushed along, and testing for
  // it avoids a division by zero.
  if (!stance1 && horizontal < 0.7f && horizontal > 0.0f) {
    d.x *= 0.7f / horizontal;
    d.z *= 0.7f / horizontal;
  }
  *desired = Vec3_Add(aim, d);
}

// desired is passed by value: the lift changes the copy used for the sweep, and the caller's point
// stays as it was.
float PlayerCamera_CollideWithWorld(const Vec3& aim, Vec3 desired, float originY, bool stance1, int32_t ignoreBody,
                                    Vec3* direction) {
  PlayerCamera_LiftAboveFloor(aim, &desired, originY, stance1);
  ShapeCastQuery q;
  q.start = Vec4_FromVec3(aim);
  // The motion is the whole way to the lifted point, not a unit direction, so the sweep ends there
  // when nothing is hit.
  q.motion = Vec4_FromVec3(Vec3_Sub(desired, aim));
  q.halfExtents = Vec4{0.1f, 0.1f, 0.1f, 0.0f};
  q.ignoreBodyA = ignoreBody;
  q.flags = kShapeCastWorld | kShapeCastAnyBodies | kShapeCastSinglePass;
  // The camera's collision filter.
  q.categories = 0x40;
  q.collidesWith = 0x7f;
  ShapeCastResult r;
  Physics_ShapeCast(&r, q);
  // Measured to the centre of the box, whose faces reach 0.1 further, which leaves a gap between
  // the camera and the surface it met.
  Vec3 swept = Vec3_Sub(Vec4_XYZ(r.position), aim);
  const float free = Vec3_Length(swept);
  if (free > 0.0f) {
    *direction = Vec3_Scale(swept, 1.0f / free);
  } else {
    // Stuck at the aim point: the direction of the wanted motion.
    Vec3 wanted = Vec3_Sub(desired, aim);
    // Gives the caller a usable direction although the free distance is 0; dividing the empty
    // sweep by its length would not.
    Vec3_Normalize(&wanted);
    *direction = wanted;
  }
  // Goes into PlayerCamera_EaseDistance as freeDistance, together with *direction; 0 draws the
  // camera in toward the aim point.
  return free;
}
