/*
 * Supplies what the shot kinds have in common: creation by type hash, copying, loading of the
 * shared tuning, the clock and the default camera answers. Kinds put their factories into one
 * registry, and a blueprint's type hash selects among them. Several virtual defaults merely
 * forward to free functions, so a kind that overrides one can still call the shared behaviour. The
 * elapsed time kept by the clock also drives the field of view.
 */
#include "game/cameras/bulletcam/bullet_cam_shot.h"

#include "animation/services/net_service.h"
#include "foundation/streams/attrib_set.h"
#include "game/cameras/bulletcam/bullet_cam_director.h"
#include "game/flow/levels/game_type.h"

namespace {
// The blueprint names of the common fields.
constexpr uint32_t kShotPropDuration = 0x89444d94u;        // "Duration"
constexpr uint32_t kShotPropTimeScale = 0x03416e9du;       // "TimeScale"
constexpr uint32_t kShotPropSpinRate = 0x1ab3638eu;        // "Bullet.SpinRate"
constexpr uint32_t kShotPropFovInitial = 0x5495d783u;      // "Camera.FieldOfView.Initial"
constexpr uint32_t kShotPropFovFinal = 0xc1944575u;        // "Camera.FieldOfView.Final"
constexpr uint32_t kShotPropOffsetInitial = 0xe5608ed2u;   // "Camera.Offset.Initial"
constexpr uint32_t kShotPropOffsetFinal = 0xb0f28484u;     // "Camera.Offset.Final"

// The kinds a player who restricts long shots keeps out of a session.
bool ShotIsLongShotKind(uint32_t type) {
  return type == kShotImpactOrbit || type == kShotXRayOrgan || type == kShotStagedImpact;
}

// One restricting player is enough to restrict the whole session. Single-player games and a lobby
// without a game session are never restricted.
bool ShotSessionRestrictsLongShots() {
  if (GameType_IsSinglePlayer()) return false;
  NetService* net = NetService_Get();
  if (!net->Lobby_HasGameSession()) return false;
  const uint32_t players = net->LobbyPlayerCount();
  for (uint32_t i = 0; i < players; ++i)
    if (net->PlayerListEntry_RestrictsLongShots(i)) return true;
  return false;
}
}  // namespace

// The director is looked up once, at construction, and may be null, so the defaults below test it
// before use.
BulletCamShot::BulletCamShot() : director(BulletCamDirector_Local()) {}

RegistryObject* BulletCamShot::Clone() const { return BulletCamShot_Clone(this); }

bool BulletCamShot::Update(float* step) { return BulletCamShot_AdvanceTime(this, step); }

bool BulletCamShot::Prepare(const BulletPathEvent* /*events*/, uint32_t /*first*/, uint32_t /*last*/,
                            bool /*shared*/) {
  // A phase without a duration loads 0 and is refused here.
  return duration > 0.00001f;
}

bool BulletCamShot::StartSide() { return director && director->mirrored; }
bool BulletCamShot::EndSide() { return director && director->mirrored; }

// By default the reference and the focus are both the bullet's position; without a director they
// fall back to the origin and an unrotated frame.
void BulletCamShot::GetXRayView(Vec3* reference, Vec3* focus, Matrix3* frame, float* strength) {
  const Vec3 at = director ? director->bulletPosition : Vec3{0, 0, 0};
  *reference = *focus = at;
  *frame = director ? director->bulletModelRotation : Matrix3_Identity();
  *strength = 0.2f;
}

void BulletCamShot::GetXRayPiece(Vec3* point, Matrix3* frame, float* weight) {
  *point = director ? director->bulletPosition : Vec3{0, 0, 0};
  *frame = director ? director->bulletModelRotation : Matrix3_Identity();
  *weight = 0.0f;
}

float BulletCamShot::FieldOfView() { return BulletCamShot_FieldOfView(this); }

void BulletCamShot::Load(const AttribSet* blueprint) { BulletCamShot_LoadCommon(this, blueprint); }

Registry* BulletCamShotRegistry_Get() {
  // A function-local static is built on the first call, so kinds can register from static
  // initialisers in other source files, whose order of running is not fixed.
  static Registry registry;
  return &registry;
}

bool BulletCamShot_CreateFromBlueprint(const AttribSet* blueprint, BulletCamShot** out, bool checkNetwork) {
  *out = nullptr;
  if (!blueprint) return false;
  // A missing type reads as 0, which is treated as no kind at all.
  const uint32_t type = AttribSet_GetHash(blueprint, kShotPropType, 0);
  if (type == 0) return false;
  // Tested before anything is created, so a refusal leaves no object behind. The player list is
  // consulted only for the long kinds.
  if (checkNetwork && ShotIsLongShotKind(type) && ShotSessionRestrictsLongShots()) return false;
  RegistryObject* made = nullptr;
  if (!Registry_Create(BulletCamShotRegistry_Get(), type, &made) || !made) return false;
  *out = static_cast<BulletCamShot*>(made);
  return true;
}

BulletCamShot* BulletCamShot_Clone(const BulletCamShot* shot) {
  if (!shot) return nullptr;
  RegistryObject* copy = nullptr;
  // The factory copy-constructs the shot, so the director pointer and the elapsed time come along;
  // the default Start sets the time back to 0.
  if (!Registry_CloneObject(BulletCamShotRegistry_Get(), shot, &copy)) return nullptr;
  return static_cast<BulletCamShot*>(copy);
}

void BulletCamShot_LoadCommon(BulletCamShot* s, const AttribSet* b) {
  if (!b) return;
  s->duration = AttribSet_GetFloat(b, kShotPropDuration, 0.0f);
  s->timeScale = AttribSet_GetFloat(b, kShotPropTimeScale, 0.0f);
  s->spinRate = AttribSet_GetFloat(b, kShotPropSpinRate, 0.0f) * kShotDegreesToRadians;
  // The default is in degrees like the blueprint value, so it is converted too: 46.7 degrees
  // become about 0.815 radians.
  s->fovInitial = AttribSet_GetFloat(b, kShotPropFovInitial, kShotDefaultFovDegrees) * kShotDegreesToRadians;
  s->fovFinal = AttribSet_GetFloat(b, kShotPropFovFinal, kShotDefaultFovDegrees) * kShotDegreesToRadians;
  s->offsetInitial = AttribSet_GetFloat(b, kShotPropOffsetInitial, 0.0f);
  s->offsetFinal = AttribSet_GetFloat(b, kShotPropOffsetFinal, 0.0f);
  float clear = AttribSet_GetFloat(b, kShotPropClearFraction, 1.0f);
  // Written as a negated comparison so that NaN, which fails every comparison, also ends up at the
  // lower limit along with zero and negative values.
  if (!(clear >= 0.00001f)) clear = 0.00001f;
  if (clear > 1.0f) clear = 1.0f;
  s->clearFraction = clear;
}

// With duration 2.0, elapsed 1.9 and a step of 0.25, the sum is 2.15: the step becomes 0.15 for
// the next shot, elapsed becomes 2.0 and the result is false. Landing exactly on the duration also
// ends the shot, with a rest of 0.
bool BulletCamShot_AdvanceTime(BulletCamShot* s, float* step) {
  s->elapsed += *step;
  if (s->elapsed >= s->duration) {
    *step = s->elapsed - s->duration;
    // Must follow the computation of the rest, which needs the overshoot. Held at the duration,
    // the field of view finishes on its final value.
    s->elapsed = s->duration;
    return false;
  }
  *step = 0.0f;
  return true;
}

float BulletCamShot_FieldOfView(const BulletCamShot* s) {
  // From 0.8 to 0.4 over 2 seconds, an elapsed 0.5 gives 0.8 - 0.4 * 0.5 / 2 = 0.7. The guard
  // keeps a zero duration out of the division.
  if (s->duration > 0.00001f) return s->fovInitial + (s->fovFinal - s->fovInitial) * s->elapsed / s->duration;
  return s->fovInitial;
}
