// The actor brain's alertness and equipment: the alert state and its
// stand-down cue, the reveal of the nearest hostile, the turret it mans or
// is assigned to, and the scope glint it sees or shows.
#include <cmath>

#include "ai/actors/brains/ai_actor_brain.h"
#include "ai/actors/brains/ai_player_list.h"
#include "ai/behaviour/core/bt_owner.h"
#include "animation/services/camera_service.h"
#include "animation/services/vehicle_service.h"
#include "foundation/ids/entity_ids.h"
#include "game/characters/services/game_weapons_sights.h"
#include "entity/core/entity_set.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/time/random.h"
#include "game/characters/actor/actor.h"
#include "game/characters/character/character.h"
#include "game/characters/character/character_dialogue.h"
#include "game/characters/character/character_posture.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_bodies.h"
#include "resources/blueprint.h"

namespace {

constexpr uint32_t kStandDownCue = 0x8af040eeu;
constexpr uint32_t kStandDownLineCode = 34;
constexpr uint32_t kAimPointBone = 0xe5a85d03u;
constexpr float kTurretAimHeight = 1.2f;
constexpr float kTurretAimReach = 25.0f;
constexpr float kTurretMountBack = 1.5f;
constexpr float kQuarterPi = 0.78539816340f;
// cos 20 degrees: the soldier must look at the aiming character this
// closely to see its glint.
constexpr float kGlintViewCosine = 0.9397f;

Vec3 Forward(const Matrix3& m) { return Matrix3_Column(m, 2); }

// v turned about the vertical axis (the yaw grows from z towards x).
Vec3 TurnAboutVertical(const Vec3& v, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return Vec3{v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
}

// The cosine between a direction and the way from one point to another;
// -1 when the points coincide or the direction has no length.
float CosineTowards(const Vec3& direction, const Vec3& from, const Vec3& to) {
  const Vec3 d{to.x - from.x, to.y - from.y, to.z - from.z};
  const float lengths = std::sqrt((d.x * d.x + d.y * d.y + d.z * d.z) *
                                  (direction.x * direction.x + direction.y * direction.y + direction.z * direction.z));
  if (!(lengths > 0.0f)) return -1.0f;
  return (d.x * direction.x + d.y * direction.y + d.z * direction.z) / lengths;
}

}  // namespace

namespace {
// The body shows its brain's alert state (what the HUD's threat indicators
// and awareness read of it); a network client's bodies show the host's.
void MirrorAlertState(Character* character, int32_t state) {
  if (!AIAwareness_DecidedHere()) return;
  if (Actor* body = character ? Character_FindBody(character) : nullptr) body->alertState = state;
}
}  // namespace

void AIActorBrain::SetAlertState(int32_t state) {
  const int32_t previous = alertState;
  if (previous > 1 || (state != 2 && state != 3)) {
    if (state < 2) justAlerted = 0;
  } else if (!turretInUse) {
    justAlerted = 1;
  }
  if (state == previous || state != 0) {
    alertState = state;
    MirrorAlertState(character, state);
    return;
  }
  if (!CameraService_Get()->Cutscene_Playing()) {
    if (GameMultiplayerBodies_Get()->RespawnManager_HoldsStandDown()) {
      alertState = state;
      MirrorAlertState(character, state);
      return;
    }
    if (character) {
      if (character->IsAlive() && !ThinksThisTick() && !character->glintFlag && character->dialogueSetKey != 0) {
        if (const AttribSet* voice = Blueprint_FindProperty(kDialogueCategory, character->dialogueSetKey)) {
          const uint32_t cue = AttribSet_GetHash(voice, kStandDownCue, 0);
          if (cue != 0) PhysicalObject_PlaySoundEvent(character, cue, false);
        }
      }
      character->lastDialogueLine = kStandDownLineCode;
    }
  }
  alertState = state;
  MirrorAlertState(character, state);
}

void AIActorBrain::ValidateTurret() {
  if (turretId == kEntityGuidNone) return;
  if (character && character->turretId == turretId) {
    turretReserved = 1;
    return;
  }
  VehicleService* vehicles = VehicleService_Get();
  TurretBody* turret = vehicles->TurretBodyRegistry_Find(turretId);
  const uint32_t self = character ? character->guid : kEntityGuidNone;
  if (!turret || self == kEntityGuidNone || vehicles->Turret_UserId(turret) != self) {
    turretId = kEntityGuidNone;
    turretInUse = 0;
    turretReserved = 0;
    return;
  }
  turretReserved = 1;
}

void AIActorBrain::UpdateTurretFlags() {
  if (turretId == kEntityGuidNone) {
    turretValid = 0;
    return;
  }
  VehicleService* vehicles = VehicleService_Get();
  TurretBody* turret = vehicles->TurretBodyRegistry_Find(turretId);
  const bool own = character && character->turretId == turretId;
  const uint32_t user = turret ? vehicles->Turret_UserId(turret) : kEntityGuidNone;
  const bool takenOver = user != kEntityGuidNone && (!character || user != character->guid);
  if (!turret || (takenOver && !own)) {
    turretId = kEntityGuidNone;
    turretInUse = turretValid = turretReserved = turretOwnerMatches = 0;
    return;
  }
  turretValid = 1;
}

Vec3 AIActorBrain::TurretAimPoint() {
  VehicleService* vehicles = VehicleService_Get();
  TurretBody* turret = turretId != kEntityGuidNone ? vehicles->TurretBodyRegistry_Find(turretId) : nullptr;
  if (!turret) {
    const Vec3 from = owner ? owner->GetPosition(kAimPointBone) : Vec3{0, 0, 0};
    const Vec3 ahead = owner ? Forward(owner->GetOrientation()) : Vec3{0, 0, 1};
    return Vec3{from.x + kTurretAimReach * ahead.x, from.y + kTurretAimReach * ahead.y,
                from.z + kTurretAimReach * ahead.z};
  }
  float limit = vehicles->Turret_YawArc(turret) * 0.5f;
  if (!(limit > 0.0f)) limit = 0.0f;
  if (limit > kQuarterPi) limit = kQuarterPi;
  const float angle = (2.0f * Random_Float01() - 1.0f) * limit;
  const Vec3 ahead = TurnAboutVertical(Forward(vehicles->Turret_Orientation(turret)), angle);
  const Vec3 at = vehicles->Turret_Position(turret);
  // The vertical axis points down: 1.2 m higher is 1.2 less.
  return Vec3{at.x + kTurretAimReach * ahead.x, at.y - kTurretAimHeight + kTurretAimReach * ahead.y,
              at.z + kTurretAimReach * ahead.z};
}

Vec3 AIActorBrain::TurretMountPoint() {
  VehicleService* vehicles = VehicleService_Get();
  TurretBody* turret = turretId != kEntityGuidNone ? vehicles->TurretBodyRegistry_Find(turretId) : nullptr;
  if (!turret) return Vec3{0, 0, 0};
  const Vec3 at = vehicles->Turret_Position(turret);
  const Vec3 forward = Forward(vehicles->Turret_Orientation(turret));
  return Vec3{at.x - kTurretMountBack * forward.x, at.y - kTurretMountBack * forward.y,
              at.z - kTurretMountBack * forward.z};
}

bool AIActorBrain::SeesScopeGlint() {
  if (!GameType_ScopeGlintEnabled() || glintTimer > 0.0f || !character) return false;
  Vec3 eyes;
  Character_GetEyesPosition(character, &eyes, true);
  bool seen = false;
  EntitySetBucketWalk walk(CharacterRegistry(), true);
  while (void* entry = walk.Next()) {
    Character* other = static_cast<Character*>(static_cast<Entity*>(entry));
    if (seen || other == character) continue;
    Vec3 theirs;
    Character_GetEyesPosition(other, &theirs, true);
    if (CosineTowards(other->aimOffset, theirs, eyes) < glintAimCosine) continue;
    if (CosineTowards(look, eyes, theirs) < kGlintViewCosine) continue;
    seen = true;
  }
  return seen;
}

void AIActorBrain::ShowScopeGlint() {
  if (!GameType_ScopeGlintEnabled() || !character || !character->glintFlag) return;
  if (GameWeaponsSights_Get()->Weapon_TriggerScopeGlint(character->weaponHolder)) glintTimer = glintInterval;
}

// ---- the partner: the downed character whose body this soldier handles.
// Its attach points are its prone side points (the handling pair) and the
// far points beyond them (the second pair); side A may be used while the
// partner has room on it (state flag 0x40), side B likewise (0x80).

namespace {
constexpr uint32_t kPartnerSideA = 0x40u;
constexpr uint32_t kPartnerSideB = 0x80u;
constexpr uint32_t kPartnerHandled = 0x100u;  // being handled
constexpr uint32_t kEyesBone = 0x002fbc62u;
}  // namespace

void AIActorBrain::ReleasePartner() {
  if (Character* partner = partnerId != kEntityGuidNone ? CharacterRegistry_Find(partnerId) : nullptr)
    partner->stateFlags &= ~kPartnerHandled;
  partnerId = kEntityGuidNone;
}

void AIActorBrain::UpdatePartnerSide() {
  Character* partner = partnerId != kEntityGuidNone ? CharacterRegistry_Find(partnerId) : nullptr;
  if (!partner) return;
  const bool a = (partner->stateFlags & kPartnerSideA) != 0;
  const bool b = (partner->stateFlags & kPartnerSideB) != 0;
  if (!a && !b) return;
  if (a != b) {
    partnerUseFirstPoint = a ? 1 : 0;
    return;
  }
  const Vec3 eyes = GetActorPosition(kEyesBone);
  Vec3 first, second;
  Character_GetProneSidePointA(partner, &first);
  Character_GetProneSidePointB(partner, &second);
  partnerUseFirstPoint = Vec3_LengthSq(Vec3_Sub(first, eyes)) < Vec3_LengthSq(Vec3_Sub(second, eyes)) ? 1 : 0;
}

Vec3 AIActorBrain::PartnerPoint(uint32_t pair) {
  Character* partner = partnerId != kEntityGuidNone ? CharacterRegistry_Find(partnerId) : nullptr;
  Vec3 p{0, 0, 0};
  if (!partner) return p;
  if (pair == 0) {
    if (partnerUseFirstPoint) Character_GetProneSidePointA(partner, &p);
    else Character_GetProneSidePointB(partner, &p);
  } else {
    if (partnerUseFirstPoint) Character_GetProneSideFarPointA(partner, &p);
    else Character_GetProneSideFarPointB(partner, &p);
  }
  return p;
}
