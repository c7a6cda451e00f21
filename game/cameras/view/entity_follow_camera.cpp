// The entity-following camera's kill camera, spectating and viewpoints.
#include "game/cameras/view/entity_follow_camera.h"

#include "animation/services/game_player_local.h"
#include <cmath>
#include <vector>

#include "animation/character/char_anim_ctrl.h"
#include "animation/model/model_instance.h"
#include "foundation/ids/entity_ids.h"
#include "game/flow/services/game_entities_player_info.h"
#include "animation/services/game_entities_phys_objects.h"
#include "game/cameras/services/game_entities_viewpoints.h"
#include "game/characters/services/game_weapons_projectiles.h"
#include "entity/core/entity_set.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/time/clock.h"
#include "game/cameras/view/camera.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/services/game_player_body_control.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/game_player_controllers.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_bullet_cam.h"
#include "game/flow/services/game_multiplayer_teams.h"
#include "physics/geometry/ray_query.h"
#include "physics/queries/ray_cast.h"
#include "resources/blueprint.h"

namespace {

constexpr uint32_t kNone = kEntityGuidNone;
constexpr uint32_t kPlayerBlueprintKey = 0xc53e9ae1u;
constexpr uint32_t kDeathCameraSet = 0xf647ae99u;
constexpr uint32_t kDamageTypeBlueprint = 0x9643cb29u;
constexpr uint32_t kSelfInflicted = 0xe2af55fbu;
constexpr uint32_t kEyesBone = 0x2fbc62u;
constexpr uint32_t kAimBone = 0xe5a85d03u;
constexpr uint32_t kActionNext = 41;
constexpr uint32_t kActionPrevious = 42;
constexpr uint32_t kActionLookX = 0;
constexpr uint32_t kActionLookY = 1;
constexpr uint32_t kSightMask = 8;
constexpr float kHalfPi = 1.5707964f;
// 45 degrees in radians.
constexpr float kFloorPitch = 0.7853982f;

// The order must match the kTune indices, because EntityFollowCamera_ReadTuning stores key i in
// tuning slot i.
const uint32_t kTuningKeys[kFollowTuningCount] = {0x172fa28e, 0x50e365ae, 0x59b2f058, 0x28167651, 0xc1b762c1,
                                                  0x8f78ceb7, 0x8fe0337a, 0x4777343c, 0x619a011c};

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// A point of an entity: the bone of its model, else a body's position.
bool EntityPoint(uint32_t guid, uint32_t bone, Vec3* out) {
  if (guid == kNone) return false;
  if (ModelInstance* model = GameEntitiesPhysObjects_Get()->ObjectTable_FindModelById(guid)) {
    Matrix3 r;
    // A model without the wanted bone falls through to the actor's position, so callers still get
    // a point while the actor is registered.
    if (ModelInstance_FindBoneByHash(model, bone, out, &r, true, -1)) return true;
  }
  if (Actor* a = ActorRegistry_Find(guid)) {
    *out = a->GetPosition();
    return true;
  }
  return false;
}

// A ray toward a point, `extra` beyond it; the hit.
RayHit SightRay(const Vec3& from, const Vec3& to, float extra, uint32_t ignore, uint32_t flags) {
  // The direction is normalised and the reach is the distance plus `extra`, so a ray aimed at a
  // body's bone can go past that point.
  RayQuery q{};
  q.origin = from;
  Vec3 d = Vec3_Sub(to, from);
  const float length = Vec3_Normalize(&d);
  // When both points coincide there is no direction, and a fixed forward one stands in for it.
  q.direction = length > 0.0f ? d : Vec3{0, 0, 1};
  q.maxDistance = length + extra;
  q.ignoreGuid = ignore == kNone ? 0 : ignore;
  q.flags = flags;
  q.includeMask = int32_t(kSightMask);
  RayHit hit{};
  // Filled with the full reach beforehand, so that a ray that meets nothing starts out with the
  // farthest distance rather than 0.
  hit.distance = q.maxDistance;
  RayQuery_Cast(q, &hit);
  return hit;
}

bool Hit(const RayHit& h) { return h.worldHit || h.ownerGuid != 0; }

// Whether the killer could be seen from a point: nothing else in the way
// nearer than the clear distance.
bool SeenFrom(const EntityFollowCamera* c, const Vec3& from, const Vec3& target) {
  // The tracked body is ignored so that the dead player's own body does not count as an obstacle.
  const RayHit h = SightRay(from, target, 0.5f, c->trackedGuid, RayQueryFlags::BoxOnly);
  const bool blocked = Hit(h) && h.ownerGuid != c->subjectId;
  // An obstacle counts only when it is nearer than the clear distance: with 2.0, a wall at 1.5
  // blocks the sight and one at 3.0 does not.
  return !(blocked && h.distance < c->tuning[kTuneClearDistance]);
}

// A guid without a registered actor counts as dead.
bool IsAlive(uint32_t guid) {
  Actor* a = ActorRegistry_Find(guid);
  return a && a->health > 0.0f;
}

float Step() { return GameClock_Step(); }

// A zero direction leaves the rotation as it was.
void FaceDirection(const Vec3& direction, Matrix3* rotation) {
  Vec3 d = direction;
  if (Vec3_Normalize(&d) > 0.0f) Matrix3_FromDirection(rotation, d);
}

// Turns part of the way to the rotation's first two angles and ignores the third. The fraction is
// step times rate: a step of 0.02 at rate 5 gives 0.1. It is held between 0.001 and 1, so a long
// step cannot overshoot and a zero step still moves a little.
void EaseToward(EntityFollowCamera* c, const Matrix3& rotation, float rate) {
  const Vec3 e = Matrix3_ToEuler(rotation);
  PlayerCamera_EaseAngles(c, e.x, e.y, Clamp(Step() * rate, 0.001f, 1.0f));
}

void ResetFov(EntityFollowCamera* c) { c->fov = c->settings.thirdPersonFov; }

// Closes 30 percent of the gap per call, whatever the frame time: 0.8 toward 1.0 goes to 0.86,
// then 0.902.
void EaseFovBack(EntityFollowCamera* c) { c->fov = 0.7f * c->fov + 0.3f * c->settings.thirdPersonFov; }

// next / previous / first among the valid candidates, in table order.
uint32_t Choose(const std::vector<uint32_t>& valid, uint32_t current, bool next, bool previous) {
  if (valid.empty()) return kNone;
  int32_t at = -1;
  for (size_t i = 0; i < valid.size(); ++i)
    if (valid[i] == current) at = int32_t(i);
  // The current choice is none or no longer valid. A lost one with `previous` pressed continues
  // from the end of the list; otherwise the first candidate is taken.
  if (current == kNone || at < 0) {
    if (previous && current != kNone) return valid.back();
    return valid.front();
  }
  // Both directions wrap around: from index 2 of three, next gives 0, and previous from 0 gives 2.
  // Next wins when both are pressed.
  if (next) return valid[(size_t(at) + 1) % valid.size()];
  if (previous) return at > 0 ? valid[size_t(at) - 1] : valid.back();
  return current;
}

// Finds the local player's row by its entity id, and gives 4 when no row matches.
uint32_t LocalTeam() {
  GameEntitiesPlayerInfo* e = GameEntitiesPlayerInfo_Get();
  const uint32_t local = GamePlayerLocal_Get()->LocalPlayerEntityId();
  for (uint32_t i = 0, n = e->PlayerInfo_Count(); i < n; ++i) {
    PlayerInfoView v;
    if (e->PlayerInfo_Get(i, &v) && v.entityId == local) return v.team;
  }
  return 4;
}

// The nine floats are stored row by row, so the forward column sits at 2, 5 and 8, where
// EntityFollowCamera_LookAtSubject reads it.
Matrix3 RowsToMatrix(const float r[9]) {
  Matrix3 m;
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) m.m[i][k] = r[i * 3 + k];
  return m;
}

// Places the camera behind the dead body with the stance offsets.
void PlaceBehindBody(EntityFollowCamera* c, Actor* body) {
  const PlayerCameraSettings& s = c->settings;
  Vec3 camera = s.cameraStanding, pivot = s.pivotStanding;
  if (Actor_IsStance(body, 0)) {
    camera = s.cameraStance0, pivot = s.pivotStance0;
  } else if (Actor_IsStance(body, 1)) {
    camera = s.cameraStance1, pivot = s.pivotStance1;
  }
  const Vec3 origin = body->GetPosition();
  // Only the heading is taken from the body, so a body lying tilted does not tilt the camera. A
  // forward vector with no horizontal part gives heading 0.
  const Vec3 f = Matrix3_Column(body->GetOrientation(), 2);
  Matrix3 yaw;
  Matrix3_FromEuler(Vec3{0.0f, (f.x == 0.0f && f.z == 0.0f) ? 0.0f : std::atan2(f.x, f.z), 0.0f}, &yaw);
  const Vec3 aim = Vec3_Add(origin, Matrix3_MulVec3(yaw, pivot));
  const Vec3 desired = Vec3_Add(origin, Matrix3_MulVec3(yaw, camera));
  Vec3 direction{0, 0, 1};
  // The camera is pushed out from the pivot toward the wanted place, and the result is how far it
  // can go. Position and distance are then both set from that, so they agree.
  const float free =
      PlayerCamera_CollideWithWorld(aim, desired, origin.y, Actor_IsStance(body, 1), PlayerCamera_IgnoredBody(body),
                                    &direction);
  c->position = Vec3_Add(aim, Vec3_Scale(direction, free));
  c->distance = free;
}

// Every timed change of step goes through here. The subject, the snap mark and the field of view
// are left to the caller.
void EnterStep(EntityFollowCamera* c, uint32_t step, float timer) {
  c->killStep = step;
  c->timer = timer;
  c->stepFirstFrame = 1;
}

}  // namespace

void EntityFollowCamera_DefaultTuning(float out[kFollowTuningCount]) {
  const float d[kFollowTuningCount] = {2.0f, 2.0f, 2.0f, 10.0f, 5.0f, 50.0f * 0.017453292f, 1.0f, 2.0f, 1.0f};
  for (uint32_t i = 0; i < kFollowTuningCount; ++i) out[i] = d[i];
}

void EntityFollowCamera_ReadTuning(float out[kFollowTuningCount]) {
  EntityFollowCamera_DefaultTuning(out);
  const AttribSet* set = Blueprint_FindProperty(kPlayerBlueprintKey, kDeathCameraSet);
  if (!set) return;
  for (uint32_t i = 0; i < kFollowTuningCount; ++i) {
    // The blueprint gives this one in degrees, while the default already in `out` is in radians.
    // The fallback must therefore be 50 and not 0.873, since the conversion below applies to
    // whichever value was read.
    const float fallback = i == kTuneZoomFov ? 50.0f : out[i];
    out[i] = AttribSet_GetFloat(set, kTuningKeys[i], fallback);
  }
  out[kTuneZoomFov] *= 0.017453292f;
}

// The base camera is constructed first and the following state is set on top. The mode
// kFollowBuilt lasts until the first update or until a kill camera starts, and kill step 5 is one
// that EntityFollowCamera_UpdateKillCam does nothing for.
void EntityFollowCamera_Construct(EntityFollowCamera* c, uint32_t entityId) {
  PlayerCamera_Construct(c, entityId);
  c->followedId = c->subjectId = kNone;
  c->lostTime = c->timer = 0.0f;
  c->followMode = kFollowBuilt;
  c->nextPressed = c->previousPressed = 0;
  c->killerSeenFromCamera = c->killerSeenFromDeath = 1;
  c->killStep = 5;
  EntityFollowCamera_DefaultTuning(c->tuning);
  c->lastSeenDirection = Vec3{0, 0, 1};
  c->deathPosition = Vec3{0, 0, 0};
}

// The caller owns the camera and gives it back through EntityFollowCamera_Destroy.
EntityFollowCamera* EntityFollowCamera_Create(uint32_t entityId) {
  EntityFollowCamera* c = new EntityFollowCamera();
  EntityFollowCamera_Construct(c, entityId);
  return c;
}

void EntityFollowCamera_Destroy(EntityFollowCamera* camera) { delete camera; }

void EntityFollowCamera::Update() { EntityFollowCamera_Update(this); }

// Tests against the current camera's half angles, even when `forward` belongs to a viewpoint.
// Sideways, the headings of the two vectors are compared. A vector pointing straight up or down
// has no heading and is never inside.
bool ViewCone_Contains(const Vec3& forward, const Vec3& direction) {
  const Camera* cam = Camera_Current();
  Vec3 fh{forward.x, 0.0f, forward.z}, dh{direction.x, 0.0f, direction.z};
  if (Vec3_Normalize(&fh) <= 0.0f || Vec3_Normalize(&dh) <= 0.0f) return false;
  // Rounding can push the dot product of two unit vectors slightly past 1, where acos has no
  // answer, hence the clamp.
  if (std::acos(Clamp(Vec3_Dot(fh, dh), -1.0f, 1.0f)) > cam->halfFovX) return false;
  Vec3 d = direction;
  if (Vec3_Normalize(&d) <= 0.0f) return false;
  const float horizontal = std::sqrt(d.x * d.x + d.z * d.z);
  // The vertical angle is measured from the horizon, not from `forward`: direction (0, 0.5, 0.866)
  // is at 30 degrees however far the view is pitched.
  return std::fabs(std::atan2(d.y, horizontal)) <= cam->halfFovY;
}

// ---- the kill camera's start.

void EntityFollowCamera_WatchKiller(EntityFollowCamera* c, const FollowDeath& death) {
  // A kill camera can start only before the camera's first update, which turns kFollowBuilt into
  // the viewpoint mode. A later call, such as for a second death, does nothing.
  if (c->followMode != kFollowBuilt) return;
  c->killStep = 0;
  c->followMode = kFollowKillCam;
  c->subjectId = death.killerId;
  // The killer's id may have no live object. The subject is then the dead player itself for a
  // self-inflicted damage type, or else the owner of the projectile with that id. If neither
  // applies the id is kept.
  if (!EntitySet_FindRuntimeByGuid(EntitySets_Runtime(), death.killerId)) {
    uint32_t owner = kNone;
    const AttribSet* type = Blueprint_FindProperty(kDamageTypeBlueprint, death.damageType);
    if (type && AttribSet_GetBool(type, kSelfInflicted, false)) {
      c->subjectId = c->trackedGuid;
    } else if (GameWeaponsProjectiles_Get()->GenericProjectile_OwnerOf(death.killerId, &owner)) {
      c->subjectId = owner;
    }
  }
  // The tuning must be read before the sight tests below, which use its clear distance.
  EntityFollowCamera_ReadTuning(c->tuning);
  c->timer = c->tuning[kTuneBodyTime];
  c->stepFirstFrame = 1;
  c->placedBehindBody = 0;
  // Both count as seen when the subject has no point to look at. Step 2 uses the pair to decide
  // whether to move the camera.
  c->killerSeenFromCamera = c->killerSeenFromDeath = 1;
  c->deathPosition = death.position;
  Vec3 eyes;
  if (EntityPoint(c->subjectId, kEyesBone, &eyes)) {
    c->killerSeenFromDeath = SeenFrom(c, c->deathPosition, eyes);
    c->killerSeenFromCamera = SeenFrom(c, c->position, eyes);
  }
}

// ---- the frame.

void EntityFollowCamera_Update(EntityFollowCamera* c) {
  if (c->followMode == kFollowBuilt) c->followMode = kFollowViewpoint;
  PlayerController* pc = GamePlayerControllers_Get()->LocalPlayer_Controller();
  const bool own = c->trackedGuid == GamePlayerLocal_Get()->LocalPlayerEntityId() || IsAlive(c->trackedGuid);
  // The buttons are read only outside the kill camera, and otherwise keep their last values.
  if (own && pc && c->followMode != kFollowKillCam) {
    c->nextPressed = GamePlayerBodyControl_Get()->Controller_ActionValue(pc, kActionNext) > 0.0f;
    c->previousPressed = GamePlayerBodyControl_Get()->Controller_ActionValue(pc, kActionPrevious) > 0.0f;
  }
  if (c->followMode == kFollowSpectate) {
    EntityFollowCamera_ChoosePlayer(c);
  } else if (c->followMode == kFollowViewpoint) {
    EntityFollowCamera_ChooseViewpoint(c);
  } else if (c->followMode == kFollowKillCam) {
    EntityFollowCamera_UpdateKillCam(c);
  }
  // Whatever the mode did to cameraRotation is published here, including when it left it
  // unchanged.
  c->rotation = c->cameraRotation;
}

// Follows a living team mate by running the ordinary player camera on that character. The list of
// candidates is built only when nobody is followed or a button was pressed.
void EntityFollowCamera_ChoosePlayer(EntityFollowCamera* c) {
  if (!c->spectated) {
    c->spectated = 1;
    c->resetView = 1;
  }
  const uint32_t team = LocalTeam();
  if (c->followedId == kNone || c->nextPressed || c->previousPressed) {
    std::vector<uint32_t> valid;
    // With fewer than two players in the team the list stays empty, and the choice becomes none.
    if (GameMultiplayerTeams_Get()->MultiplayerRules_TeamPlayerCount(team) >= 2) {
      GameEntitiesPlayerInfo* e = GameEntitiesPlayerInfo_Get();
      for (uint32_t i = 0, n = e->PlayerInfo_Count(); i < n; ++i) {
        PlayerInfoView v;
        if (!e->PlayerInfo_Get(i, &v)) continue;
        if (!v.characterExists || !v.spawnedA || !v.spawnedB || v.health <= 0.0f) continue;
        if (v.characterId == c->trackedGuid || v.characterId == kNone || v.team != team) continue;
        valid.push_back(v.characterId);
      }
    }
    c->followedId = Choose(valid, c->followedId, c->nextPressed, c->previousPressed);
  }
  if (c->followedId == kNone) return;
  Actor* followed = ActorRegistry_Find(c->followedId);
  if (!followed || followed->health <= 0.0f) {
    // A followed player who dies stays chosen until the ragdoll is active. Then the choice is
    // cleared, and the next update picks another. The camera is not moved meanwhile.
    if (RagdollList_IsOwnerActive(c->followedId)) c->followedId = kNone;
    return;
  }
  if (Actor_HasCurrentMove(followed)) PlayerCamera_SetLookDirection(c, Matrix3_Column(followed->GetOrientation(), 2));
  const uint32_t own = c->trackedGuid;
  // The base camera follows trackedGuid, so the followed player is put there for this one call. It
  // must be put back, because everywhere else it means the player's own character.
  c->trackedGuid = c->followedId;
  PlayerCamera_Update(c);
  c->trackedGuid = own;
}

void EntityFollowCamera_ChooseViewpoint(EntityFollowCamera* c) {
  GameEntitiesViewpoints* e = GameEntitiesViewpoints_Get();
  if (c->followedId == kNone || c->nextPressed || c->previousPressed) {
    // A change of viewpoint forgets the old subject and asks for a cut, since easing between two
    // distant places would sweep the view.
    c->subjectId = kNone;
    c->snap = 1;
    std::vector<uint32_t> valid;
    for (uint32_t i = 0, n = e->Viewpoint_Count(); i < n; ++i) {
      ViewpointView v;
      if (e->Viewpoint_Get(i, &v) && v.enabledA == 1 && v.enabledB == 1) valid.push_back(v.id);
    }
    c->followedId = Choose(valid, c->followedId, c->nextPressed, c->previousPressed);
  }
  ViewpointView view;
  bool found = false;
  // The viewpoint is looked up afresh each frame. If it is gone, the camera stays where it is.
  for (uint32_t i = 0, n = e->Viewpoint_Count(); i < n && !found; ++i)
    found = e->Viewpoint_Get(i, &view) && view.id == c->followedId && c->followedId != kNone;
  if (!found) return;
  c->position = Vec3{view.position[0], view.position[1], view.position[2]};
  Matrix3 rotation = RowsToMatrix(view.rotation);
  if (view.wantsSubject) EntityFollowCamera_LookAtSubject(c, &view, &rotation);
  const Vec3 angles = Matrix3_ToEuler(rotation);
  if (c->snap) {
    c->cameraEuler = Vec3{angles.x, angles.y, 0.0f};
    Matrix3_FromEuler(c->cameraEuler, &c->cameraRotation);
    c->snap = 0;
  } else {
    // Follows the subject smoothly: the fraction is twice the step, for example 0.04 at a step of
    // 0.02.
    PlayerCamera_EaseAngles(c, angles.x, angles.y, Clamp(2.0f * Step(), 0.001f, 1.0f));
  }
}

// Turns `rotation` toward the subject and keeps track of how long the subject has been out of
// sight. It serves the viewpoints and the kill camera, which passes no viewpoint, and it can
// change the subject and the kill step, so callers must read both again afterwards.
void EntityFollowCamera_LookAtSubject(EntityFollowCamera* c, const ViewpointView* viewpoint, Matrix3* rotation) {
  const float dt = Step();
  const bool viewMode = c->followMode == kFollowViewpoint;
  const bool killMode = c->followMode == kFollowKillCam;
  // Checked before this frame's sight test, so the reaction comes on the call after the limit was
  // passed.
  if (c->lostTime > c->tuning[kTuneLostLimit]) {
    c->lostTime = 0.0f;
    if (killMode && c->killStep == 2) {
      // The killer was lost: the view goes back to the player's own body as step 4, with the
      // second ease rate in place of the first.
      c->subjectId = c->trackedGuid;
      EnterStep(c, 4, c->tuning[kTuneKillerTime]);
      c->tuning[kTuneEaseRate] = c->tuning[kTuneSecondEaseRate];
      return;
    }
    // A viewpoint that lost its subject may pick a new one further down in this same call.
    c->subjectId = kNone;
  }
  const Vec3 forward = viewpoint ? Vec3{viewpoint->rotation[2], viewpoint->rotation[5], viewpoint->rotation[8]}
                                 : Matrix3_Column(c->cameraRotation, 2);
  Vec3 aim{0, 0, 0};
  Vec3 direction = Matrix3_Column(*rotation, 2);
  bool haveDirection = false;
  if (c->subjectId != kNone && EntityPoint(c->subjectId, kAimBone, &aim)) {
    Actor* subject = ActorRegistry_Find(c->subjectId);
    const bool dead = subject && subject->health <= 0.0f;
    // Returning here leaves the rotation as the caller passed it.
    if (dead && !subject->animController) return;
    // A viewpoint lets go of a dead subject once its ragdoll is active; the kill camera keeps
    // looking at it.
    if (dead && !killMode && RagdollList_IsOwnerActive(c->subjectId)) {
      c->subjectId = kNone;
    } else {
      direction = Vec3_Sub(aim, c->position);
      haveDirection = Vec3_Normalize(&direction) > 0.0f;
      if (viewMode && !ViewCone_Contains(forward, direction)) {
        c->subjectId = kNone;
        haveDirection = false;
      }
      // Gives step 2 a direction to face from its first frame, even if the killer is hidden at
      // that moment.
      if (killMode && c->killStep == 2 && c->stepFirstFrame) c->lastSeenDirection = direction;
    }
  }
  // A viewpoint without a subject takes the nearest living character in its
  // cone that it can see.
  GameEntitiesPlayerInfo* e = GameEntitiesPlayerInfo_Get();
  // A subject found here has no direction computed yet, so the view begins to turn to it on the
  // next call.
  if (viewMode && viewpoint && c->subjectId == kNone && e->PlayerInfo_Count() > 1) {
    const Vec3 from{viewpoint->position[0], viewpoint->position[1], viewpoint->position[2]};
    float best = 1e30f;
    for (uint32_t i = 0, n = e->PlayerInfo_Count(); i < n; ++i) {
      PlayerInfoView v;
      Vec3 point;
      if (!e->PlayerInfo_Get(i, &v) || !IsAlive(v.characterId) || !EntityPoint(v.characterId, kAimBone, &point))
        continue;
      Vec3 d = Vec3_Sub(point, from);
      const float distance = Vec3_Normalize(&d);
      // The cheap tests come before the ray, which is cast only for a character nearer than the
      // best so far and inside the cone.
      if (distance >= best || !ViewCone_Contains(forward, d)) continue;
      const RayHit h = SightRay(from, point, 0.25f, kNone, 0);
      if (Hit(h) && h.ownerGuid != v.characterId) continue;
      best = distance;
      c->subjectId = v.characterId;
    }
  }
  if (haveDirection && (viewMode || (killMode && c->killStep == 2))) {
    const RayHit h = SightRay(c->position, aim, 0.25f, c->trackedGuid, RayQueryFlags::BoxOnly);
    // Seen means nothing in the way, the subject itself hit, or an obstacle no nearer than the
    // clear distance.
    bool seen = !Hit(h) || h.ownerGuid == c->subjectId || h.distance >= c->tuning[kTuneClearDistance];
    Vec3 eyes;
    // A blocked view of the aim bone gets a second try at the eyes, so a subject half behind cover
    // still counts as seen. Here the distance of the obstacle no longer helps.
    if (!seen && EntityPoint(c->subjectId, kEyesBone, &eyes)) {
      const RayHit again = SightRay(c->position, eyes, 0.25f, c->trackedGuid, RayQueryFlags::BoxOnly);
      seen = !Hit(again) || again.ownerGuid == c->subjectId;
    }
    if (seen) {
      // Any sighting restarts the count, so only an unbroken time out of sight reaches the limit.
      c->lostTime = 0.0f;
      c->lastSeenDirection = direction;
    } else {
      c->lostTime += dt;
    }
  }
  // Steps 0, 1 and 4 face the subject directly. Step 2 faces the last direction in which it was
  // seen, so the view does not follow a killer through walls.
  const bool facesSubject = viewMode || (killMode && (c->killStep <= 1 || c->killStep == 4));
  if (facesSubject && haveDirection) {
    FaceDirection(direction, rotation);
  } else if (killMode && c->killStep == 2) {
    FaceDirection(c->lastSeenDirection, rotation);
  }
}

// Steps 0 and 1 look at the player's own body, 2 at the killer, 3 holds the view and 4 returns to
// the body. Step 0 leads to 2 or straight to 3; 2 leads to 3 when its time is up or to 4 when the
// killer is lost; 4 leads to 3. Steps 1 and, in a team game, 3 end in spectating.
void EntityFollowCamera_UpdateKillCam(EntityFollowCamera* c) {
  const float dt = Step();
  Matrix3 rotation = c->cameraRotation;
  const uint32_t step = c->killStep;
  if (step == 0 || step == 1) {
    Actor* body = ActorRegistry_Find(c->trackedGuid);
    // Done once, and only when no transition is running, since both would write the camera's
    // place.
    if (!c->transitionRunning && !c->placedBehindBody && body) {
      PlaceBehindBody(c, body);
      c->placedBehindBody = 1;
    }
    if (c->timer < 0.0f) {
      if (step == 1) {
        c->killStep = 5;
        c->followMode = kFollowSpectate;
        return;
      }
      // There is no killer to show when kill cameras are disabled or the player is its own
      // subject, so step 2 is left out.
      if (GameMultiplayerBulletCam_Get()->Rules_KillCamerasDisabled() || c->subjectId == c->trackedGuid) {
        EnterStep(c, 3, 0.0f);
        ResetFov(c);
        c->subjectId = kNone;
      } else {
        EnterStep(c, 2, c->tuning[kTuneKillerTime]);
        // The view cuts to the killer instead of turning there slowly.
        c->snap = 1;
      }
      return;
    }
    const uint32_t subject = c->subjectId;
    // The killer is kept as subject for step 2 but the body is to be faced now, so the two are
    // swapped for this one call and then restored.
    c->subjectId = c->trackedGuid;
    EntityFollowCamera_LookAtSubject(c, nullptr, &rotation);
    c->subjectId = subject;
    c->timer -= dt;
    // While the body has no active ragdoll and the pitch is beyond 45 degrees, the camera's
    // distance is eased again from a point one unit off the body, with collision taken into
    // account.
    if (body && !RagdollList_IsOwnerActive(c->trackedGuid) && c->cameraEuler.x > kFloorPitch) {
      const Vec3 aim = Vec3_Add(body->GetPosition(), Vec3{0.0f, -1.0f, 0.0f});
      Vec3 direction{0, 0, 1};
      const float free = PlayerCamera_CollideWithWorld(aim, c->position, body->GetPosition().y, false,
                                                       PlayerCamera_IgnoredBody(body), &direction);
      PlayerCamera_EaseDistance(c, aim, direction, c->position, free, dt);
    }
    if (c->transitionRunning && body) PlayerCamera_UpdateTransition(c, body, dt);
  } else if (step == 2) {
    if (c->timer < 0.0f) {
      EnterStep(c, 3, 0.0f);
      c->subjectId = kNone;
      return;
    }
    // The killer was hidden from the camera but visible from the place of death, so the camera
    // moves halfway there, once: from (0, 0, 0) with a death at (4, 0, 2) it goes to (2, 0, 1).
    if (c->stepFirstFrame && !c->killerSeenFromCamera && c->killerSeenFromDeath)
      c->position = Vec3_Scale(Vec3_Add(c->position, c->deathPosition), 0.5f);
    EntityFollowCamera_LookAtSubject(c, nullptr, &rotation);
    if (c->killStep != 2) return;  // the subject was lost: the hold step
    c->stepFirstFrame = 0;
    c->timer -= dt;
    Vec3 killer;
    // A killer without a point counts as far away.
    const float d = EntityPoint(c->subjectId, kAimBone, &killer) ? Vec3_Length(Vec3_Sub(killer, c->position)) : 999.0f;
    const float zoom = c->tuning[kTuneZoomFov];
    const float release = c->tuning[kTuneReleaseDistance];
    const float passed = c->tuning[kTuneKillerTime] - c->timer;
    // Zooming in begins after 2 seconds of this step and only beyond the release distance: with a
    // killer time of 5, once the timer is down to 3. A killer nearer than that distance eases the
    // view back out.
    if (c->fov == zoom || passed < 2.0f || d <= release) {
      if (d < release) EaseFovBack(c);
    } else {
      c->fov = Math_LerpClamped(c->fov, zoom, c->tuning[kTuneZoomRate]);
    }
  } else if (step == 3) {
    if (GameType_IsTeamGame(14)) {
      c->killStep = 5;
      c->followMode = kFollowSpectate;
      return;
    }
    PlayerController* pc = GamePlayerControllers_Get()->LocalPlayer_Controller();
    if (pc && GameMultiplayerBulletCam_Get()->PlayerManager_AllowFreeLook(c->trackedGuid)) {
      // Free look stops at straight up and straight down, while turning sideways is unlimited. The
      // rotation is written directly, and the return below keeps the easing at the end from
      // pulling against the player.
      c->cameraEuler.x =
          Clamp(c->cameraEuler.x + GamePlayerBodyControl_Get()->Controller_ActionValue(pc, kActionLookY) * dt, -kHalfPi,
                kHalfPi);
      c->cameraEuler.y += GamePlayerBodyControl_Get()->Controller_ActionValue(pc, kActionLookX) * dt;
      Matrix3_FromEuler(c->cameraEuler, &c->cameraRotation);
    }
    return;
  } else if (step == 4) {
    // The timer and the ease rate of this step were set by EntityFollowCamera_LookAtSubject when
    // it gave up on the killer.
    if (c->timer < 0.0f) {
      EnterStep(c, 3, 0.0f);
      ResetFov(c);
      c->subjectId = kNone;
      return;
    }
    EaseFovBack(c);
    EntityFollowCamera_LookAtSubject(c, nullptr, &rotation);
    c->timer -= dt;
  } else {
    return;
  }
  c->stepFirstFrame = 0;
  // A requested cut takes the new angles at once, with no roll, and is then used up. Later frames
  // ease.
  if (c->snap) {
    const Vec3 e = Matrix3_ToEuler(rotation);
    c->cameraEuler = Vec3{e.x, e.y, 0.0f};
    Matrix3_FromEuler(c->cameraEuler, &c->cameraRotation);
    c->snap = 0;
    return;
  }
  EaseToward(c, rotation, c->tuning[kTuneEaseRate]);
}
