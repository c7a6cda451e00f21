// Firing a shot: the fire loop, the pellet pattern, the muzzle and the aim
// of players, AI and turret users, the spread factors and the throw of
// thrown weapons.
#include "game/weapons/firing/firearm_fire.h"

#include <cmath>
#include <cstring>

#include "animation/model/attach_node.h"
#include "animation/model/model_instance.h"
#include "animation/services/camera_service.h"
#include "animation/services/game_entities_phys_objects.h"
#include "animation/services/vehicle_service.h"
#include "entity/objects/child_object_table.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/math/cone.h"
#include "foundation/math/quat.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/time/random.h"
#include "game/characters/actor/actor.h"
#include "game/characters/character/character.h"
#include "game/characters/shared/player_character_services.h"
#include "game/entities/base/game_entity_body.h"
#include "game/entities/base/game_entity_queries.h"
#include "game/flow/services/ai_service.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_difficulty.h"
#include "game/player/controller/player_controller.h"
#include "game/player/manager/local_player_manager.h"
#include "game/weapons/combat_trace.h"
#include "game/weapons/firing/bullet_flight.h"
#include "game/weapons/firing/fire_bullet.h"
#include "game/weapons/items/weapon_base.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "physics/geometry/ray_query.h"
#include "physics/queries/ray_cast.h"

namespace {

// FiringWorld_Get answers the engine's world until another is installed; the firing code asks for
// outside facts through it.
FiringWorld g_engineWorld;
FiringWorld* g_world = nullptr;

WeaponHolder* HolderOf(Firearm* f) { return f->slot ? f->slot->holder : nullptr; }

bool HasAuthority(Firearm* f) {
  WeaponHolder* h = HolderOf(f);
  return h && WeaponHolder_HasAuthority(h);
}

uint32_t OwnerGuid(Firearm* f) {
  WeaponHolder* h = HolderOf(f);
  return h ? h->ownerId : kEntityGuidNone;
}

// A bone's point on the owner's model, else the owner body's frame.
void BoneOrBody(Firearm* f, uint32_t bone, Vec3* position, Matrix3* basis) {
  FiringWorld* w = FiringWorld_Get();
  // OwnerFrame leaves its outputs alone when it finds no body, so they are reset first. The caller
  // then gets the origin and identity, not leftover values.
  if (w->OwnerBone(f, bone, position, basis)) return;
  *position = Vec3{0, 0, 0};
  *basis = Matrix3_Identity();
  w->OwnerFrame(f, position, basis);
}

// The camera (position and basis), the identity at the origin without one.
void Camera(Vec3* position, Matrix3* basis) {
  *position = Vec3{0, 0, 0};
  *basis = Matrix3_Identity();
  FiringWorld_Get()->CameraTransform(position, basis);
}

// The body using the turret the firearm's holder belongs to; null when the
// owner is no turret or nobody uses it.
Actor* TurretUser(Firearm* f) {
  WeaponHolder* h = HolderOf(f);
  // A holder with a Character or an actor isn't a turret, so only a bare owner id is looked up in
  // the turret registry.
  if (!h || h->character || h->actor) return nullptr;
  VehicleService* v = VehicleService_Get();
  TurretBody* turret = v->TurretBodyRegistry_Find(h->ownerId);
  const uint32_t user = turret ? v->Turret_UserId(turret) : kEntityGuidNone;
  return user != kEntityGuidNone ? ActorRegistry_Find(user) : nullptr;
}

// The Character whose AI aims the firearm: the holder's (a body's holder
// stands for the Character of the same id), else the one using the turret
// the holder belongs to.
Character* AimingCharacter(Firearm* f) {
  WeaponHolder* h = HolderOf(f);
  if (!h) return nullptr;
  if (h->character) return h->character;
  if (h->actor) return CharacterRegistry_Find(h->actor->guid);
  Actor* user = TurretUser(f);
  return user ? CharacterRegistry_Find(user->guid) : nullptr;
}

bool IsFinitePositive(float v) { return std::isfinite(v) && v > 0.0f; }

// The fire loop over the frame time: the shots it counts.
int32_t RunFireLoop(Firearm* f) {
  FiringWorld* w = FiringWorld_Get();
  const bool fullAuto = Weapon_IsFullAuto(f);
  const bool perEvent = f->props.fireIntervalFromFx;
  // The frame time is a budget that waits are paid from, so a long frame can hold several shots.
  // Full auto at rate 10, with no wait left and a frame of 0.25: shots at 0, 0.1 and 0.2, then
  // 0.05 of budget remains against a wait of 0.1, and 0.05 is carried to the next frame.
  float budget = WeaponItems_FrameDelta();
  int32_t shots = 0;
  while (budget > 0.0f) {
    const float wait = f->timeToNextShot;
    if (wait > 0.0f) {
      if (budget < wait) {
        f->timeToNextShot = wait - budget;
        break;
      }
      budget -= wait;
      f->timeToNextShot = 0.0f;
    }
    if (Weapon_GetClipRounds(f) == 0) {
      // The fixed wait keeps the dry-fire sound and the use request from repeating every frame. No
      // shot is counted for it, and the loop ends whatever budget is left.
      f->timeToNextShot = kEmptyClipWait;
      WeaponHolder* h = HolderOf(f);
      if (h && h->ownerBody) {
        const uint32_t sound = w->IsPlayerOwned(f) ? f->props.dryFireSoundPlayer : f->props.dryFireSound;
        Vec3 at;
        Matrix3 basis;
        BoneOrBody(f, kFireWeaponMuzzleBone, &at, &basis);
        w->PlaySound(f, sound, at);
      }
      CombatTrace_DryFire(OwnerGuid(f), f->id);
      // Only the machine with authority makes the request; the sound and the trace above don't
      // depend on it.
      if (HasAuthority(f)) f->RequestUse(0, 0);
      break;
    }
    // For a weapon timed by its effects that isn't full auto this value stays, and it is no longer
    // positive here. The interval check below then ends the loop after one shot.
    float next = f->timeToNextShot;
    if (!perEvent)
      next = 1.0f / f->props.rateOfFire;
    else if (fullAuto)
      next = f->FxEventLength(9);
    if (!(f->flagWord & kFirearmNoRoundTaken)) Weapon_TakeClipRounds(f, 1);
    // Tested after the round is taken, so it applies to the shot that empties the clip: the wait
    // is shortened by the length of event 11. A result of zero or less is caught by the interval
    // check below.
    if (Weapon_IsClipEmpty(f) && f->GetFx() && !perEvent) next -= f->FxEventLength(11);
    if (float(Weapon_GetClipRounds(f)) <= f->props.lowAmmoThreshold) f->lowAmmoTime = 0.0f;
    // A counter of 3 lets a weapon that isn't full auto fire up to three shots, in one long frame
    // or over several. A counter already at 0 stays there and the loop stops after a single shot.
    if (f->burstCounter > 0) --f->burstCounter;
    ++shots;
    // A rate of 0 would wait forever and a zero interval never leave the
    // loop: such an interval fires once per frame.
    if (!IsFinitePositive(next)) {
      f->timeToNextShot = 0.0f;
      break;
    }
    // Stored before the burst test, so the last shot of a burst also leaves its interval to wait
    // out.
    f->timeToNextShot = next;
    if (!fullAuto && f->burstCounter == 0) break;
  }
  return shots;
}

// The spread angle of every pellet of the frame.
float PelletAngle(Firearm* f, float accDist, float accLow, float accDifficulty) {
  FiringWorld* w = FiringWorld_Get();
  // Player shots skip the AI factors, and view state 1 removes their spread altogether.
  if (w->IsPlayerOwned(f)) return w->ViewState(f) == 1 ? 0.0f : f->currentSpread;
  if (w->PerfectAim(f) && f->weaponClass == 0) return 0.0f;
  // The factors multiply: a spread of 0.04 with 0.5 for distance, 1.5 for posture and 1 for
  // difficulty gives 0.03.
  return f->currentSpread * accDist * accLow * accDifficulty;
}

// The shots of the frame on the controlling machine: one aim, then each
// shot's pellets and the spread's growth.
void FireShots(Firearm* f, int32_t shots) {
  // Aim and AI factors are worked out once and shared by the frame's shots, while the spread is
  // read again for each shot because the one before has widened it.
  FiringWorld* w = FiringWorld_Get();
  const uint32_t bone = Firearm_GetMuzzleBone(f);
  float accDist = 1.0f, accLow = 1.0f;
  const uint32_t target = w->AiTargetId(f);
  // Both factors stay at 1 without a target or for a player's weapon.
  if (target != kEntityGuidNone && !w->IsPlayerOwned(f)) {
    Vec3 at{0, 0, 0};
    Matrix3 basis;
    w->OwnerFrame(f, &at, &basis);
    accDist = Firearm_AITargetAccuracyByDistance(f, target, at);
    accLow = Firearm_AITargetAccuracyByPosture(f, target);
  }
  const float accDifficulty = w->WeaponSpreadScale();
  Vec3 origin, aim;
  Matrix3 basis;
  float range = 0.0f;
  Firearm_GetAim(f, bone, Firearm_GetMaxRange(uint32_t(f->weaponClass)), &origin, &aim, &basis, &range);
  // Two floats per pellet. Firearm_BuildPelletPattern caps its count at kPelletMaxPoints, so it
  // can't write past this array.
  float points[2 * kPelletMaxPoints];
  for (int32_t s = 0; s < shots; ++s) {
    CombatTrace_Shot(OwnerGuid(f), f->id, origin, aim, f->GetClipRounds());
    // Each shot draws its own pattern, so two shots in one frame don't share pellet positions.
    const int32_t n = Firearm_BuildPelletPattern(f->props.projectilesPerShot, points);
    const float angle = PelletAngle(f, accDist, accLow, accDifficulty);
    for (int32_t i = 0; i < n; ++i) {
      Vec3 direction;
      Vec3_SpreadInCone(&direction, aim, points[2 * i], points[2 * i + 1], angle);
      Firearm_FireBullet(f, direction);
    }
    float increment = f->props.spreadIncrement;
    if (f->props.scaleIncrementByStance) increment *= Firearm_GetSpreadMultiplier(f);
    // Growth stops at the maximum: 0.02 plus an increment of 0.01 times a stance factor of 1.5
    // would be 0.035, and a maximum of 0.03 holds it at 0.03.
    f->currentSpread = std::fmin(f->currentSpread + increment, f->props.maxSpread);
    // Every shot sets the delay back to its full length.
    f->holdOffTimer = f->props.spreadCooldownDelay;
  }
}

}  // namespace

// ---- the engine's answers ----------------------------------------------------------

bool FiringWorld::CameraTransform(Vec3* position, Matrix3* basis) {
  return CameraService_Get()->CurrentCameraTransform(position, basis);
}

bool FiringWorld::OwnerBone(Firearm* f, uint32_t bone, Vec3* position, Matrix3* basis) {
  // The owner body's own model (a Character's holder finds its body by the
  // Character's id), else the model the object table answers.
  WeaponHolder* h = HolderOf(f);
  // WeaponHolder_Body accepts a null holder and answers null, so a firearm without a slot reaches
  // the object table lookup with the "none" id.
  GameEntityBody* body = h && h->ownerBody ? h->ownerBody : WeaponHolder_Body(h);
  ModelInstance* model = body ? AttachNode_AsModelInstance(body->GetModelInstance()) : nullptr;
  if (!model) model = GameEntitiesPhysObjects_Get()->ObjectTable_FindModelById(OwnerGuid(f));
  return model && ModelInstance_FindBoneByHash(model, bone, position, basis, true, -1);
}

bool FiringWorld::OwnerFrame(Firearm* f, Vec3* position, Matrix3* basis) {
  WeaponHolder* h = HolderOf(f);
  GameEntityBody* body = h ? h->ownerBody : nullptr;
  if (!body) body = WeaponHolder_Body(h);
  // The outputs are left untouched on failure; callers set their own defaults beforehand.
  if (!body) return false;
  *position = body->GetPosition();
  *basis = body->GetOrientation();
  return true;
}

float FiringWorld::CastRay(const Vec3& origin, const Vec3& direction, float range, uint32_t ignoreGuid) {
  RayQuery q{};
  q.origin = origin;
  q.direction = direction;
  // The ray query is given 0 where this code uses kEntityGuidNone for no entity.
  q.ignoreGuid = ignoreGuid == kEntityGuidNone ? 0u : ignoreGuid;
  q.maxDistance = range;
  q.includeMask = -1;
  RayHit hit{};
  // Preset to the full range so that a miss reads as a hit at the end of the ray. The result never
  // exceeds the range, even if the query reports more.
  hit.distance = range;
  RayQuery_Cast(q, &hit);
  return hit.distance < range ? hit.distance : range;
}

void FiringWorld::PlaySound(Firearm* f, uint32_t sound, const Vec3& position) {
  WeaponHolder* h = HolderOf(f);
  int32_t voice = -1;
  if (h && h->ownerBody) GameEntityBody_PlaySound(h->ownerBody, sound, 1.0f, &voice, &position);
}

bool FiringWorld::IsPlayerOwned(Firearm* f) {
  WeaponHolder* h = HolderOf(f);
  if (!h) return false;
  if (h->character) return Character_IsPlayer(h->character);
  if (h->actor) return Actor_IsPlayerControlled(h->actor);
  // A turret counts as player-owned while a player-controlled body uses it, so its shots take the
  // player's aim and spread paths.
  Actor* user = TurretUser(f);
  return user && Actor_IsPlayerControlled(user);
}

bool FiringWorld::IsTurretOwner(Firearm* f) {
  WeaponHolder* h = HolderOf(f);
  return h && !h->character && !h->actor && VehicleService_Get()->TurretBodyRegistry_Find(h->ownerId);
}

bool FiringWorld::TurretRefusesUserAim(Firearm* f) {
  if (!IsTurretOwner(f)) return false;
  Actor* user = TurretUser(f);
  Vec3 aim;
  // No user, an AI user or no camera direction counts as no refusal. True therefore means a player
  // is looking where the turret can't aim.
  if (!user || !Actor_IsPlayerControlled(user) || !CameraService_Get()->PlayerCamera_Forward(user, &aim)) return false;
  TurretBody* turret = VehicleService_Get()->TurretBodyRegistry_Find(OwnerGuid(f));
  return !VehicleService_Get()->TurretBody_CanAimAlong(turret, aim);
}

bool FiringWorld::TurretRefusesAim(Firearm* f, const Vec3& direction) {
  if (!IsTurretOwner(f)) return false;
  TurretBody* turret = VehicleService_Get()->TurretBodyRegistry_Find(OwnerGuid(f));
  return !VehicleService_Get()->TurretBody_CanAimAlong(turret, direction);
}

bool FiringWorld::PerfectAim(Firearm* f) {
  WeaponHolder* h = HolderOf(f);
  // Reads only the holder's own Character; a holder with just an actor, or a turret, answers
  // false.
  return h && h->character && h->character->perfectAim;
}

uint32_t FiringWorld::AiTargetId(Firearm* f) {
  Character* c = AimingCharacter(f);
  return c && c->behaviour ? AiService_Get()->AIActorBrain_GetTargetId(c->behaviour) : kEntityGuidNone;
}

// A turret's gun is aimed by the AI of the soldier using it.
bool FiringWorld::CharacterAim(Firearm* f, bool brainAdjusted, Vec3* direction) {
  Character* c = AimingCharacter(f);
  if (!c) return false;
  *direction = c->aimOffset;
  // The Character's aim offset is the starting value, and the brain's shot direction replaces it
  // only when asked for and available. The exact muzzle point is used, without the shift toward
  // the camera.
  if (brainAdjusted && c->behaviour) {
    Vec3 muzzle;
    Firearm_GetMuzzlePoint(f, &muzzle, true);
    Vec3 shot;
    if (AiService_Get()->AIActorBrain_GetShotDirection(c->behaviour, muzzle, &shot)) *direction = shot;
  }
  return true;
}

Actor* WeaponHolder_Body(const WeaponHolder* h) {
  // Callers rely on this null check and pass the holder on untested. The actor comes first, and a
  // Character's body is searched for only without one.
  if (!h) return nullptr;
  return h->actor ? h->actor : h->character ? Character_FindBody(h->character) : nullptr;
}

// The local player manager's body holds the firearm (as its body or
// through its Character) and its controller is in the scope view (3).
bool FiringWorld::LocalPlayerScoped(Firearm* f) {
  const LocalPlayerManager* m = LocalPlayerManager_Get();
  const WeaponHolder* h = f && f->slot ? f->slot->holder : nullptr;
  // The manager, its body, its controller and the holder all have to exist before the view mode
  // counts; anything missing means not scoped.
  if (!m || !m->hasBody || !m->Controller || !h || m->Controller->viewMode != kFireScopeViewMode) return false;
  const Actor* body = WeaponHolder_Body(h);
  return body && body->guid == m->bodyId;
}

// The view record of a player-controlled owner is its body's player camera.
static bool OwnerCameraView(Firearm* f, PlayerCameraView* view) {
  Actor* body = WeaponHolder_Body(f && f->slot ? f->slot->holder : nullptr);
  return body && CameraService_Get()->PlayerCamera_View(body, view);
}

int32_t FiringWorld::ViewState(Firearm* f) {
  PlayerCameraView view;
  // State 0 also stands for an owner without a player camera, such as an AI.
  return OwnerCameraView(f, &view) ? view.mode : 0;
}

bool FiringWorld::ViewFieldOfView(Firearm* f, float* radians) {
  PlayerCameraView view;
  // A field of view that is zero, negative or NaN is refused, and the caller's value is left
  // alone.
  if (!OwnerCameraView(f, &view) || !(view.fov > 0.0f)) return false;
  *radians = view.fov;
  return true;
}

bool FiringWorld::IsAdversarialNetworkGame() { return NetGame_IsNetworked() && Game_IsAdversarial(); }

float FiringWorld::WeaponSpreadScale() {
  const AttribSet* ai = GameMultiplayerDifficulty_Get()->Difficulty_GetAIBlueprint();
  // Both a missing blueprint and a missing property give 1, which leaves the spread unchanged.
  return ai ? AttribSet_GetFloat(ai, kWeaponSpreadScaleProperty, 1.0f) : 1.0f;
}

FiringWorld* FiringWorld_Get() { return g_world ? g_world : &g_engineWorld; }
// Keeps the pointer without taking ownership, so the world has to outlive its use. Installing null
// brings the engine's own world back.
void FiringWorld_Install(FiringWorld* world) { g_world = world; }

// ---- the frame's firing --------------------------------------------------------------

int32_t Firearm_Fire(Firearm* f) {
  WeaponHolder* h = HolderOf(f);
  // A firearm without a holder, body or presentation gets the same -2 as sub-state 0.
  if (!h || !h->ownerBody || !f->GetFx()) return -2;
  const uint32_t subState = f->secondWord & 0xFu;
  // Only the low four bits are the sub-state, and 2 and 3 are the ones that fire. Others return
  // their distance from 2: state 1 gives -1 and state 5 gives 3.
  if (subState != 2 && subState != 3) return int32_t(subState) - 2;
  f->UpdateFiringFx();
  const int32_t shots = RunFireLoop(f);
  if (shots > 0) {
    f->firedThisFrame = 1;
    // Without authority the loop has still counted shots, taken rounds and marked the frame as
    // fired, but no bullets are made and the spread doesn't grow.
    if (HasAuthority(f)) FireShots(f, shots);
  }
  f->PlayFireFx();
  // Means the firing states were handled, not that a shot was fired: a frame spent waiting returns
  // 1 too.
  return 1;
}

int32_t Firearm_BuildPelletPattern(int32_t n, float* outXy) {
  if (n <= 0) return 0;
  if (n > kPelletMaxPoints) n = kPelletMaxPoints;
  // Points are drawn at random and refused when closer than this to an accepted one. Five
  // refusals, counted across points, lower the gap by 0.125, so after 20 of them it is 0. No
  // distance is below 0, and the loop is sure to end.
  float gap = 0.5f;
  int32_t rejected = 0, count = 0;
  while (count < n) {
    if (rejected > 4) {
      rejected = 0;
      gap -= 0.125f;
    }
    float x, y;
    Random_PointInDisc(&x, &y, nullptr);
    bool near = false;
    for (int32_t i = 0; i < count && !near; ++i) {
      const float dx = outXy[2 * i] - x, dy = outXy[2 * i + 1] - y;
      near = std::sqrt(dx * dx + dy * dy) < gap;
    }
    if (near) {
      ++rejected;
      continue;
    }
    outXy[2 * count] = x;
    outXy[2 * count + 1] = y;
    ++count;
  }
  return count;
}

// ---- muzzle and aim ------------------------------------------------------------------

uint32_t Firearm_GetMuzzleBone(Firearm* f) {
  FiringWorld* w = FiringWorld_Get();
  // Order decides: the scoped local player shoots from the camera even at a turret, and a turret
  // ignores the weapon's own muzzle property.
  if (w->LocalPlayerScoped(f)) return kFireCameraBone;
  if (w->IsTurretOwner(f)) return kFireWeaponMuzzleBone;
  return f->props.muzzleBone ? f->props.muzzleBone : kFireDefaultMuzzleBone;
}

void Firearm_GetMuzzlePoint(Firearm* f, Vec3* outPoint, bool exact) {
  FiringWorld* w = FiringWorld_Get();
  const uint32_t bone = Firearm_GetMuzzleBone(f);
  Vec3 cameraAt;
  Matrix3 camera;
  Camera(&cameraAt, &camera);
  if (bone == kFireCameraBone) {
    *outPoint = cameraAt;
    return;
  }
  Matrix3 basis;
  BoneOrBody(f, bone, outPoint, &basis);
  // The real bone point stands for exact requests, for weapons not owned by a player, and for
  // weapon types 4 and 5.
  if (exact || !w->IsPlayerOwned(f) || f->weaponType == 4 || f->weaponType == 5) return;
  // Toward the camera's forward axis at the muzzle's depth: fully outside
  // adversarial network games, to 0.75 of the side offsets in them.
  const float t = w->IsAdversarialNetworkGame() ? 0.75f : 0.0f;
  // The muzzle is split along the camera's three axes; the first two parts are scaled and the
  // depth is kept. An offset of (0.2, -0.1, 0.6) becomes (0, 0, 0.6), or (0.15, -0.075, 0.6) in an
  // adversarial network game.
  const Vec3 rel = Vec3_Sub(*outPoint, cameraAt);
  Vec3 moved = cameraAt;
  for (int c = 0; c < 3; ++c) {
    const Vec3 axis = Matrix3_Column(camera, c);
    const float k = Vec3_Dot(rel, axis) * (c < 2 ? t : 1.0f);
    moved = Vec3_Add(moved, Vec3_Scale(axis, k));
  }
  *outPoint = moved;
}

// Returns the distance from the shot's origin to the point aimed at. Aim assist may turn the
// direction afterwards, but the returned distance still belongs to the unassisted point.
float Firearm_GetPlayerAimDirection(Firearm* f, float range, Vec3* origin, Vec3* outDirection, Matrix3* outBasis) {
  FiringWorld* w = FiringWorld_Get();
  Firearm_GetMuzzlePoint(f, origin, false);
  Vec3 cameraAt;
  Matrix3 camera;
  Camera(&cameraAt, &camera);
  const Vec3 forward = Vec3_Normalized(Matrix3_Column(camera, 2));
  const uint32_t bone = Firearm_GetMuzzleBone(f);
  // This is the real muzzle, unlike the origin, which may have been shifted toward the camera
  // axis. The obstruction test below needs the place where the barrel is.
  Vec3 muzzle = cameraAt;
  if (bone != kFireCameraBone) {
    Matrix3 b;
    BoneOrBody(f, bone, &muzzle, &b);
  }
  // The owner is left out of both rays, so the shooter's own body doesn't stop them.
  const uint32_t owner = OwnerGuid(f);
  Vec3 aimed = Vec3_Add(cameraAt, Vec3_Scale(forward, w->CastRay(cameraAt, forward, range, owner)));
  // Something between the muzzle and the camera's point (a wall at the
  // muzzle, the camera beside a corner): aim where the muzzle's own ray ends.
  if (Vec3_Dot(Vec3_Normalized(Vec3_Sub(aimed, muzzle)), forward) < kPlayerAimRecastDot)
    aimed = Vec3_Add(muzzle, Vec3_Scale(forward, w->CastRay(muzzle, forward, range, owner)));
  *outDirection = Vec3_Normalized(Vec3_Sub(aimed, *origin));
  Matrix3_FromDirection(outBasis, *outDirection);
  const float distance = Vec3_Length(Vec3_Sub(aimed, *origin));
  // A scoped shot keeps the camera's exact direction and gets no assist.
  if (w->LocalPlayerScoped(f)) return distance;
  Vec3 box, assist;
  if (!w->AimAssistTarget(f, cameraAt, forward, f->aimAssistRadius, &box, &assist)) return distance;
  const Vec3 toBox = Vec3_Sub(box, cameraAt);
  const float along = Vec3_Dot(toBox, forward);
  // Taking away the part along the view leaves the target's sideways offset from the camera ray.
  // For an offset of (3, 0, 4) and forward (0, 0, 1), 4 lies along the ray and the square compared
  // is 9.
  if (Vec3_LengthSq(Vec3_Sub(toBox, Vec3_Scale(forward, along))) >= kAimAssistRaySq) return distance;
  const Vec3 toAssist = Vec3_Normalized(Vec3_Sub(assist, *origin));
  // The limit is compared with a cosine, so a larger value allows a smaller turn. Past it the aim
  // stays as computed.
  if (Vec3_Dot(toAssist, forward) > f->aimAssistLimit) {
    *outDirection = toAssist;
    Matrix3_FromDirection(outBasis, toAssist);
  }
  return distance;
}

void Firearm_GetAim(Firearm* f, uint32_t bone, float range, Vec3* outOrigin, Vec3* outDirection, Matrix3* outBasis,
                    float* outRange) {
  FiringWorld* w = FiringWorld_Get();
  if (bone == kFireCameraBone)
    Camera(outOrigin, outBasis);
  else
    BoneOrBody(f, bone, outOrigin, outBasis);
  *outRange = range;
  // The gun's own axis is the direction used whenever no better aim is accepted below.
  const Vec3 axis = Vec3_Normalized(Matrix3_Column(*outBasis, 2));
  // Comes before the player test so that a player looking outside the turret's arcs fires along
  // the barrel, not toward the camera's point.
  if (w->TurretRefusesUserAim(f)) {
    *outDirection = axis;
    return;
  }
  if (w->IsPlayerOwned(f)) {
    *outRange = Firearm_GetPlayerAimDirection(f, range, outOrigin, outDirection, outBasis);
    return;
  }
  *outDirection = axis;
  // The same condition makes PelletAngle return no spread for an AI's weapon.
  const bool perfect = w->PerfectAim(f) && f->weaponClass == 0;
  Vec3 aim;
  // Without a Character to aim it, the weapon fires along its axis.
  if (!w->CharacterAim(f, perfect, &aim)) return;
  aim = Vec3_Normalized(aim);
  // A turret's gunner aims it: his shots go where his AI aims, within the
  // turret's arcs.
  if (w->IsTurretOwner(f)) {
    if (!w->TurretRefusesAim(f, aim)) *outDirection = aim;
    return;
  }
  if (perfect) {
    // Height is dropped so that only the sideways angle is limited. With the axis at (0, 0, 1) and
    // an aim of (0, 0.8, 0.6), the full dot product is 0.6 but the horizontal one is 1, and the
    // steep shot is accepted.
    const Vec3 a = Vec3_Normalized(Vec3{aim.x, 0.0f, aim.z});
    const Vec3 b = Vec3_Normalized(Vec3{axis.x, 0.0f, axis.z});
    if (Vec3_Dot(a, b) > kAiHorizontalCone) *outDirection = aim;
  } else if (Vec3_Dot(aim, axis) > kAiCone) {
    *outDirection = aim;
  }
  // Outside the cone the bullet leaves along the gun's axis.
}

// ---- spread and AI accuracy ------------------------------------------------------------

float Firearm_GetSpreadMultiplier(Firearm* f) {
  FiringWorld* w = FiringWorld_Get();
  int32_t stance = 0, movement = 0;
  // An owner whose stance is unknown gets the neutral factor.
  if (!w->OwnerStance(f, &stance, &movement)) return 1.0f;
  const float* k = f->props.spreadFactors;
  // Stances 1 and 2 use the first two factors and any other value the third. Movement then adds
  // the fourth or fifth, and view state 2 the sixth, for players only. Stance 2 with movement 1
  // gives k[1] * k[3].
  float m = stance == 1 ? k[0] : (stance == 2 ? k[1] : k[2]);
  if (movement == 1)
    m *= k[3];
  else if (movement > 1)
    m *= k[4];
  if (w->IsPlayerOwned(f) && w->ViewState(f) == 2) m *= k[5];
  return m;
}

float Firearm_GetRestingSpread(Firearm* f) {
  // The minimum is applied first and the maximum last, so the maximum wins if they conflict. A
  // base of 0.02 times 0.4 is 0.008, raised to a minimum of 0.01.
  const float s = std::fmax(f->props.minSpread, f->props.baseSpread * Firearm_GetSpreadMultiplier(f));
  return std::fmin(s, f->props.maxSpread);
}

float Firearm_AITargetAccuracyByDistance(Firearm* f, uint32_t targetId, const Vec3& origin) {
  FiringWorld* w = FiringWorld_Get();
  Vec3 at;
  // No curve or an unknown target position leaves the AI's spread as it is.
  if (!f->props.aiAccuracyCurve || !w->TargetPosition(targetId, &at)) return 1.0f;
  const float scale = f->props.aiAccuracyDistance;
  // The distance becomes a share of the weapon's AI distance, held to 0 to 1: 15 of 20 gives 0.75
  // and 30 gives 1. A scale that isn't positive, or a result that isn't finite, counts as 1, the
  // far end of the curve.
  float d = scale > 0.0f ? Vec3_Length(Vec3_Sub(at, origin)) / scale : 1.0f;
  d = d < 0.0f ? 0.0f : (d > 1.0f || !std::isfinite(d) ? 1.0f : d);
  float value = 1.0f;
  return w->AccuracyCurve(f->props.aiAccuracyCurve, d, &value) ? value : 1.0f;
}

float Firearm_AITargetAccuracyByPosture(Firearm* f, uint32_t targetId) {
  return FiringWorld_Get()->TargetIsLow(targetId) ? f->props.aiLowTargetFactor : 1.0f;
}

// ---- thrown weapons --------------------------------------------------------------------

void Firearm_Throw(Firearm* f, const Vec3& direction) {
  // Zero-filled because the fields written below leave gaps, at bytes 12 to 23 and 49 to 51, which
  // would otherwise send stack contents. The last field ends at byte 56, so the buffer has to be
  // at least that long.
  uint8_t payload[kThrowRequestBytes] = {};
  Vec3 at;
  // The exact point is asked for, so the throw starts at the bone without the shift toward the
  // camera.
  Firearm_GetMuzzlePoint(f, &at, true);
  Matrix3 basis;
  Matrix3_FromDirection(&basis, direction);
  Quat q;
  Matrix3_ToQuat(&q, basis);
  const float point[3] = {at.x, at.y, at.z};
  const float orientation[4] = {q.x, q.y, q.z, q.w};
  const float one = 1.0f;
  const uint32_t projectile = f->props.projectileType, none = kEntityGuidNone;
  // Copied byte by byte because the offsets are the message's layout and the byte array has no
  // promised alignment for floats. Moving a field here changes what the receiver reads.
  std::memcpy(payload + 0, point, 12);
  std::memcpy(payload + 24, orientation, 16);
  std::memcpy(payload + 40, &one, 4);
  std::memcpy(payload + 44, &projectile, 4);
  payload[48] = 1;
  std::memcpy(payload + 52, &none, 4);
  NetMessage* m = NetMessage_Alloc(kMsgThrowRequest, kThrowRequestBytes, 0, payload);
  // Without a message nothing is thrown, so the model stays in the hand.
  if (!m) return;
  // The firearm's owner is both destination and target, and the local machine is named as sender.
  m->destination = OwnerGuid(f);
  m->target = OwnerGuid(f);
  m->sender = kNetMachineLocal;
  NetMessage_Route(m, true, true);
  // The model in the hand goes with the throw.
  if (ChildObjectTable* t = f->attachment ? WeaponItem_AttachmentTable(f) : nullptr)
    ChildObjectTable_Invoke(t, f->attachment);
}

void Firearm::Throw(const Vec3& direction) { Firearm_Throw(this, direction); }
