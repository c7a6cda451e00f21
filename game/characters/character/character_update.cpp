// The Character's per-frame step, its movement noise and bleeding out.
#include "game/characters/character/character_update.h"

#include "animation/services/game_weapons_holders.h"
#include "app/console.h"
#include "foundation/time/clock.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_control.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/character/character.h"
#include "game/characters/character/character_frame_steps.h"
#include "game/characters/game_characters.h"
#include "game/flow/game_message_kinds.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/ai_service.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_flags.h"
#include "game/flow/services/game_multiplayer_scores.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/characters/char_physics.h"
#include "animation/services/vehicle_service.h"
#include "network/base/net_message.h"

namespace {
constexpr float kNoiseSpeedSq = 1.0f;
constexpr float kNoiseRepeat = 0.1f;
constexpr float kNoiseHold = 0.5f;
constexpr float kNoiseRestart = 0.5f;
constexpr float kBleedOutDamage = 1000.0f;

void CharUpdSendSelf(Character* c, uint16_t type) {
  NetMessage* m = NetMessage_Alloc(type, 0, c->classId, nullptr);
  if (!m) return;
  m->destination = c->guid;
  m->target = c->guid;
  NetMessage_Route(m, true, true);
}
}  // namespace

void Character_UpdateControlReturn(Character* c) {
  const uint32_t both = kCharStateKeepPhysics | kCharStateReturnAsked;
  if ((c->stateFlags & both) != both) return;
  c->stateFlags &= ~kCharStateReturnAsked;
  if (c->keepAIControl) {
    if (c->behaviour) AiService_Get()->BTInstance_ResetToTree(c->behaviour, kPlayerAiTree);
    return;
  }
  CharUpdSendSelf(c, kGameMsgPlayerControlReturn);
}

void Character_PostAlertStimulus(Character* c) {
  if (c->postureType == 0 || c->postureType == 1) return;
  uint32_t kind;
  float value;
  if (c->noiseLevel == 2) {
    kind = 1;
    value = 10.0f;
  } else if (c->noiseLevel == 3) {
    kind = kStimulusKindRun;
    value = 20.0f;
  } else {
    return;
  }
  AiService_Get()->AIStimulus_Post(c->guid, c->GetWorldPosition(), kind, value);
}

void Character_UpdateMovementNoise(Character* c) {
  const float dt = GameClock_Step();
  const Vec3 v = c->GetVelocity();
  if (Vec3_LengthSq(v) > kNoiseSpeedSq) {
    c->noiseTimer -= dt;
    if (c->noiseTimer <= 0.0f) {
      c->noiseTimer += kNoiseRepeat;
      Character_PostAlertStimulus(c);
    }
    c->noiseHold = kNoiseHold;
  } else if (c->noiseHold > 0.0f) {
    c->noiseHold -= dt;
  } else {
    c->noiseTimer = kNoiseRestart;
  }
}

void Character_UpdateBleedOut(Character* c) {
  if (c->postureType != 3 || c->health <= 0.0f || c->reviverId != kEntityGuidNone || c->reviveRepost > 0.0f ||
      (c->stateFlags & kCharStateBleedGuard))
    return;
  c->incapacitatedLeft -= GameClock_Step();
  if (c->incapacitatedLeft < 0.0f) {
    c->incapacitatedLeft = 0.0f;
    c->ApplyDamageAmount(kBleedOutDamage, c->lastAttacker);
  }
}

void Character_UpdateFlagCarry(Character* c) {
  if (GameType_Current() != 12 || !(c->modeFlags & kCharModeCarryingFlag) || c->flagCarryStart <= 0.0f) return;
  GameMultiplayerFlags* mp = GameMultiplayerFlags_Get();
  if (GameClock_Time() - c->flagCarryStart < float(mp->Rules_FlagCarryLimit())) return;
  c->modeFlags &= ~kCharModeCarryingFlag;
  c->flagCarryStart = 0.0f;
  mp->Flag_ResetCarryTimer();
  GameMultiplayerScores_Get()->MultiplayerScore_AddPoint(c->playerInfoId);
  mp->Flag_SetTimer(mp->Rules_FlagTimerReset());
}

// A Character that has got out of a vehicle passes through that vehicle's
// body (its get-out starts inside it, and it may still stand there). One
// restored from a saved state is given that back once the vehicle has its
// body, or its physics would push it out onto the vehicle's roof.
void Character_KeepVehicleBodyIgnored(Character* c) {
  if (c->vehicleId == kEntityGuidNone || (c->seatFlags & 0x1FFFu) || !c->handle) return;
  PhysicsBody* own = Physics_GetBody(c->handle->bodyId);
  if (!own || own->ignoredBodyId >= 0) return;
  const int32_t vehicle = VehicleService_Get()->Vehicle_PhysicsBodyId(c->vehicleId);
  if (vehicle >= 0) own->ignoredBodyId = vehicle;
}

void Character_Update(Character* c) {
  if (GameCharacters_Tracing()) Console_PrintfNarrow("Corvane.TraceCharacters: character %u update", c->guid);
  if (c->modeFlags & kCharModeDestroyNext) {
    Entity_DestroyAndReplicate(c);
    return;
  }
  // The host decides a soldier it owns: a client's Character of him
  // (a level entity, so that the level's references to him hold) neither
  // damages, heals, revives nor stirs the sensors here.
  if (Character_IsShownFromHost(c)) {
    Character_FollowHostBody(c);
    return;
  }
  const float dt = GameClock_Step();
  Character_UpdateControlReturn(c);
  Actor* body = Character_FindBody(c);
  // A player's living body is that player's on every machine. A copy that
  // reads no living update record (the host's copy of a member's soldier:
  // its one creation record is sent before its health) is bound to its
  // player's record here.
  if (body && !GameType_IsSinglePlayer() && Character_IsPlayer(c) && !(c->stateFlags & kCharStateKeepPhysics) &&
      c->health > 0.0f && !Actor_IsPlayerBody(body) && !Actor_IsDead(body))
    Actor_BindToPlayerRecord(body);
  // The turret the body mans (not the one a mount or dismount under way is
  // about) is the Character's: its squad and its AI read it.
  if (body && body->turretId != c->turretId && !Actor_IsCurrentMoveState20(body) && !Actor_IsCurrentMoveState21(body))
    c->turretId = body->turretId;
  Character_UpdateFlagCarry(c);
  Character_KeepVehicleBodyIgnored(c);
  if (!Character_IsPlayer(c)) {
    if (c->turretId == kEntityGuidNone) c->modeFlags |= kCharModeOffTurret;
    else c->modeFlags &= ~kCharModeOffTurret;
    if (body && body->stealthKillerId != kEntityGuidNone && c->health > 0.0f)
      c->ApplyDamageAmount(c->maxHealth, body->stealthKillerId);
  }
  if (c->health <= 0.0f) {
    c->turretId = kEntityGuidNone;
    // A body that has become a ragdoll takes over: the Character follows it.
    if (body && (!body->animController || body->ragdollLatched)) {
      if (c->physics) {
        delete c->physics;
        c->physics = nullptr;
        c->handle = nullptr;
      }
      c->SetTransform(body->GetPosition(), body->GetOrientation(), false);
    }
  }
  Character_UpdateStimulusKind(c);
  // The body takes the place the Character reached last frame (the record
  // also carries a speed mode), then the gait of this one.
  Character_PlaceBrainBody(c);
  Character_DriveBodyByGait(c);
  Character_ApplyBodyMotion(c);
  Character_UpdateMovementNoise(c);
  if (!c->ghostMade && Character_IsPlayer(c) && body) {
    GhostImage_Create(&c->ghostImage, c->guid);
    c->ghostMade = 1;
  } else if (c->ghostMade) {
    GhostImage_Update(&c->ghostImage);
  }
  if (c->weaponHolder) GameWeaponsHolders_Get()->WeaponHolder_CallSlotsEvent(c->weaponHolder, 11);
  c->GameEntity::Update();
  Character_UpdateRespawnRequest(c);
  if (c->healthOverTimeLatch[0]) Character_UpdateHealthOverTime(c);
  if (Character_IsPlayer(c) && c->health > 0.0f && c->postureType != 3) Character_UpdateRegeneration(c);
  if (c->reviveDelay > 0.0f) {
    c->reviveDelay -= dt;
    if (c->reviveDelay < 0.0f) c->reviveDelay = 0.0f;
  }
  Character_UpdateBleedOut(c);
  Character_UpdateRevive(c);
  Character_UpdateDuck(c);
  Character_UpdateMotionBox(c);
  Character_UpdateAnchor(c);
  Character_UpdateMarkupVolume(c);
  // The corpse pose follows the body while it settles.
  if (c->diedFlag) {
    c->homePosition = c->GetWorldPosition();
    c->homeOrientation = c->GetOrientation();
    c->homeFromBody = 1;
    if (!body) c->diedFlag = 0;
  }
  Character_UpdateRetirement(c);
}

void Character::Update() { Character_Update(this); }
