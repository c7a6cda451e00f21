// A firearm's presentation: weapon events 0 to 18 turned into sounds at the
// muzzle, animations of the holding character and of the weapon model,
// effects at the model's bones and camera shakes. Its WeaponFxDef (66 name
// hashes from the weapon's blueprint entry) is shared by every weapon of the
// kind through a cache keyed by the entry's key; the cache is emptied when a
// level starts and ends (a presentation still alive keeps its own reference).
//
//   WeaponFx* fx = WeaponFx_Create(firearm, key, model);   // Firearm::CreateFx
//   WeaponFx_OnEvent(fx, kWeaponFxShoot);                  // a shot
//   WeaponFx_Destroy(fx);                                   // voices and shake stopped
#pragma once
#include <cstdint>

#include "foundation/ids/entity_ids.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"

class Firearm;
struct AttribSet;

constexpr uint32_t kWeaponFxEventCount = 19;
enum : uint32_t {
  kWeaponFxIdle = 0,
  kWeaponFxReloadEnd = 5,
  kWeaponFxFireLoop = 8,
  kWeaponFxShoot = 9,
  kWeaponFxFireEnd = 12,
  kWeaponFxZoomIn = 13,
  kWeaponFxZoomOut = 14,
  kWeaponFxNone = 19,
};
constexpr uint32_t kWeaponFxDefWords = 66;
constexpr uint32_t kWeaponFxMuzzleBoneDefault = 0x0001A7D2u;

// Words by role (the rest of the 66 stay 0; the last is the cache key).
enum : uint32_t {
  kFxWordMuzzleBone = 40,
  kFxWordShotSound = 41,  // the shot's own sound at the muzzle bone (Firearm::PlayFireFx)
  kFxWordGlintBone = 42,
  kFxWordGlintEffect = 43,
  kFxWordModelAnims = 44,  // + event
  kFxWordShake = 63,
  kFxWordShake2 = 64,
  kFxWordKey = 65,
};

struct WeaponFxDef {
  uint32_t words[kWeaponFxDefWords] = {};
  uint32_t references = 0;  // the cache's and each presentation's
};

// What the presentation asks of the body, the models and the bullet camera;
// the null default has no body, no model animations and no bones. The
// characters and the animation install the real answers, tests doubles.
class WeaponFxHost {
 public:
  virtual ~WeaponFxHost() = default;
  // The weapon is used by a local actor (the holder's actor, or a turret's
  // operator); the owner's body is local; the local bullet-camera director
  // runs a shot.
  virtual bool UsedLocally(Firearm* /*weapon*/) { return false; }
  virtual bool OwnerBodyLocal(Firearm* /*weapon*/) { return false; }
  virtual bool DirectorBusy() { return false; }
  // A bone's transform on the weapon model, else on the owner body's model.
  virtual bool BoneTransform(Firearm* /*weapon*/, void* /*model*/, uint32_t /*bone*/, Vec3* /*pos*/,
                             Matrix3* /*rot*/) {
    return false;
  }
  // The character animation of a key in the weapon's animation table (the
  // owner actor's lookup), its play on the actor's animation controller (the
  // two keys, false when refused), whether a key plays, and its stop.
  virtual uint32_t ResolveCharAnim(Firearm* /*weapon*/, uint32_t /*key*/) { return 0; }
  virtual bool PlayCharAnim(Firearm* /*weapon*/, uint32_t /*anim*/, uint32_t /*delta*/, float /*blendIn*/,
                            float /*blendOut*/, bool /*flag*/, bool /*aimLayer*/, float /*start*/,
                            uint32_t /*keys*/[2]) {
    return false;
  }
  virtual bool CharAnimPlaying(Firearm* /*weapon*/, uint32_t /*key*/) { return false; }
  virtual void StopCharAnim(Firearm* /*weapon*/, uint32_t /*key*/, float /*fade*/) {}
  // The layered animations the owner actor's animation controller keeps
  // (its three flinch groups) stopped, before the firing starts.
  virtual void StopLayeredAnims(Firearm* /*weapon*/) {}
  // The owner actor switched from special state `from` to `to` (the old
  // state's sound stopped, the new one's played); false when it is not in
  // `from` or there is no actor.
  virtual bool SwitchActorState(Firearm* /*weapon*/, uint32_t /*from*/, uint32_t /*to*/) { return false; }
  // The weapon model's animation set: an animation started (its instance
  // id, 0 none), playing, removed, and an animation's length (0 unknown).
  virtual uint32_t PlayModelAnim(void* /*model*/, uint32_t /*anim*/, float /*blendIn*/, bool /*flag*/) { return 0; }
  virtual bool ModelAnimPlaying(void* /*model*/, uint32_t /*instance*/) { return false; }
  virtual void StopModelAnim(void* /*model*/, uint32_t /*instance*/, bool /*remove*/) {}
  virtual float AnimLength(uint32_t /*anim*/) { return 0.0f; }
  // An effect started at a bone and attached to it (scale and second value
  // apply when not 0 and 1); false when nothing started.
  virtual bool StartEffectAtBone(Firearm* /*weapon*/, void* /*model*/, uint32_t /*effect*/, uint32_t /*bone*/,
                                 const Vec3& /*pos*/, const Matrix3& /*rot*/, uint32_t /*flags*/, float /*scale*/,
                                 float /*value2*/) {
    return false;
  }
  // The animation event words of the weapon model's animation (reload
  // events, the spent-case event 0x10000); both 0 without an animation.
  virtual void ModelAnimEvents(Firearm* /*weapon*/, void* /*model*/, uint32_t words[2]) { words[0] = words[1] = 0; }
  // A bone's velocity on the weapon model, else on the owner body's model;
  // false when unknown.
  virtual bool BoneVelocity(Firearm* /*weapon*/, void* /*model*/, uint32_t /*bone*/, Vec3* /*velocity*/) {
    return false;
  }
  // The weapon's ejectors: one spent case or one clip launched from a
  // transform with a velocity; false when the weapon has no ejector of the
  // kind. The default throws it from the firearm's own ejector.
  virtual bool EjectObject(Firearm* weapon, uint32_t kind, const Vec3& position, const Matrix3& rot,
                           const Vec3& velocity);
  // The weapon answers its positions 32 and 34.
  virtual bool WeaponQuery32(Firearm* /*weapon*/) { return false; }
  virtual bool WeaponQuery34(Firearm* /*weapon*/) { return false; }
  // The owner character's two firing-loop queries, both true: its firing
  // loop goes on.
  virtual bool OwnerKeepsFiringLoop(Firearm* /*weapon*/) { return false; }
  // The glint's view: the owner's aim point and aim direction and the
  // position of the body the local player manager controls; false without
  // the manager, its body or the owner.
  virtual bool GlintView(Firearm* /*weapon*/, Vec3* /*aimPoint*/, Vec3* /*aimDirection*/, Vec3* /*player*/) {
    return false;
  }
};
WeaponFxHost* WeaponFxHost_Get();
// Null restores the default.
void WeaponFxHost_Install(WeaponFxHost* host);

struct WeaponFx {
  WeaponFxDef* def = nullptr;
  uint32_t ownerId = kEntityGuidNone;
  Firearm* weapon = nullptr;
  void* model = nullptr;
  int32_t voices[kWeaponFxEventCount];
  uint32_t charAnimKeys[2] = {};
  uint32_t modelAnimId = 0;
  uint32_t lastCharAnim = 0;
  int32_t shakeHandle = -1;
  uint32_t lastEvent = kWeaponFxNone;
  // The firing's recoil value (the weapon's recoil curve at the zoom
  // fraction), handed over when firing starts and refreshed each second of
  // automatic fire.
  float recoil = 0.0f;
  // The firing loop goes on after the trigger is let go (the owner asked
  // for it when firing last ended).
  bool loop = false;
};

// The definition of the key from the cache, else read from the weapon's
// blueprint entry (null entry: all words 0) and cached.
WeaponFx* WeaponFx_Create(Firearm* weapon, uint32_t key, void* model);
void WeaponFx_Destroy(WeaponFx* fx);
// The definition cache: the shared record of a key (null none), the number
// of records, and the clear of level start and end.
WeaponFxDef* WeaponFxDefCache_Find(uint32_t key);
uint32_t WeaponFxDefCache_Count();
void WeaponFxDefCache_Clear();

void WeaponFx_OnEvent(WeaponFx* fx, uint32_t event);
void WeaponFx_PlaySound(WeaponFx* fx, uint32_t event, float volume);
// The definition's shot sound (word 41) at the muzzle bone, its voice not
// kept; nothing when the word names no known sound or the bone is missing.
void WeaponFx_PlayShotSound(WeaponFx* fx, float volume);
// Event -1: every voice.
void WeaponFx_StopSound(WeaponFx* fx, int32_t event);
bool WeaponFx_IsSoundPlaying(WeaponFx* fx, int32_t event);
uint32_t WeaponFx_GetCharAnim(WeaponFx* fx, uint32_t event, float* outBlendIn, float* outBlendOut, bool* outFlag,
                              uint32_t* outDeltaAnim);
void WeaponFx_PlayCharAnim(WeaponFx* fx, uint32_t event, float start);
void WeaponFx_StopCharAnim(WeaponFx* fx, float fade);
bool WeaponFx_IsCharAnimPlaying(WeaponFx* fx, int32_t event);
uint32_t WeaponFx_GetModelAnimId(WeaponFx* fx, uint32_t event);
void WeaponFx_PlayModelAnim(WeaponFx* fx, uint32_t event);
void WeaponFx_StopModelAnim(WeaponFx* fx, bool remove);
bool WeaponFx_IsModelAnimPlaying(WeaponFx* fx, int32_t event);
// Seconds; 0 when the event has no known animation (nothing plays).
float WeaponFx_GetModelAnimLength(WeaponFx* fx, uint32_t event);
void WeaponFx_StartCameraShake(WeaponFx* fx, uint32_t sourceId);
void WeaponFx_StopAll(WeaponFx* fx, float fade);
bool WeaponFx_GetMuzzleTransform(WeaponFx* fx, Vec3* outPos, Matrix3* outRot);
// An owner actor in special state 18 goes to state 16 for a value of at
// least 0.7, else to 17.
void WeaponFx_SwitchActorState(WeaponFx* fx, float value);
bool WeaponFx_SpawnEffectAtBone(WeaponFx* fx, uint32_t effect, uint32_t bone, float scale, float value2);
