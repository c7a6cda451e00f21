// The Character's message handler.
#include "game/characters/character/character_messages.h"

#include <cmath>
#include <cstring>

#include "game/characters/services/game_entities_traps.h"
#include "game/characters/services/game_entities_areas.h"
#include "animation/services/game_weapons_holders.h"
#include "game/characters/services/game_weapons_projectiles.h"
#include "app/console.h"
#include "entity/core/entity_set.h"
#include "foundation/math/quat.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/clock.h"
#include "game/characters/actor/actor.h"
#include "game/characters/character/character.h"
#include "game/characters/character/character_frame_steps.h"
#include "game/characters/character/character_pickups.h"
#include "game/characters/character/character_update.h"
#include "game/characters/shared/message_checks.h"
#include "game/characters/shared/player_character_services.h"
#include "game/flow/game_message_kinds.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/ai_service.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "physics/characters/char_physics.h"

namespace {
// Set only when Character_TakeAIControl really moved the physics across, and tested in
// Character_ReturnControl to decide whether a release is due.
constexpr uint32_t kActorFlagAiHeld = 0x40000u;  // the Character holds the body's physics

// The list serves twice: Character_MessageSender limits these types to the host, and
// Character_HandleMessage hands them to the brain before its switch. A case for one of them in
// that switch would not be reached.
bool CharMsgIsBrainType(uint32_t t) {
  switch (t) {
    case 41: case 42: case 58: case 66: case 67: case 99: case 100: case 101: case 102: case 103: case 194:
    case 105: case 193: case kGameMsgAIMakeAware: case kGameMsgAIForget: case kGameMsgAITargetFilter:
    case kGameMsgAIAlertState:
      return true;
    default:
      return false;
  }
}

// Types named here, brain types included, must pass Character_AcceptMessage before the handler
// reads them. A new case in the handler's switch belongs here too, or its payload would be read
// without the length and sender checks.
bool CharMsgHandledType(uint32_t t) {
  switch (t) {
    case 2: case 4: case 141: case 142: case 61: case 156: case 186: case 187: case 188: case kGameMsgCharacterQuiet:
    case 189: case kGameMsgStance: case kGameMsgSquadManTurret: case kGameMsgSquadLeaveTurret:
    case kGameMsgAIControlPlayer: case kGameMsgPlayerControlReturn: case kGameMsgTakeAnchor: case kGameMsgLeaveAnchor:
    case kGameMsgPlayerStatePlain: case kGameMsgPlayerStatePacked: case kGameMsgReviveStart: case kGameMsgReviveStop:
    case kGameMsgReviveDone: case kGameMsgThrowRequest: case kGameMsgProjectileLaunch: case kGameMsgItemSubState:
    case kGameMsgItemRequest: case kGameMsgItemFire: case kGameMsgAmmoResyncA: case kGameMsgAmmoResyncB:
    case kGameMsgItemUseValues: case kGameMsgNearMiss: case kGameMsgTrapPlaced: case kGameMsgPickupTaken:
    case kGameMsgCorpseSearched: case kGameMsgCorpseClaim: case kGameMsgTakedownCopy: case kGameMsgBulletCamRemaining:
    case 140: case kGameMsgTakeItem: case kGameMsgStowItem: case kGameMsgEmerge: case kGameMsgUnemerge:
    case kGameMsgGrantItem: case kGameMsgIncapacitate: case kGameMsgPlaySound: case kGameMsgDismountClip:
    case kGameMsgDismountMoves: case kGameMsgDismountSideJump: case kGameMsgTankCommanderSetup:
    case kGameMsgShotSummary: case kGameMsgOtherItem:
      return true;
    default:
      return CharMsgIsBrainType(t);
  }
}

// A carrier id that no longer finds a registered Character counts as not carried.
bool CharIsCarriedByPlayer(const Character* c) {
  if (c->carrierId == kEntityGuidNone) return false;
  const Character* carrier = CharacterRegistry_Find(c->carrierId);
  return carrier && Character_IsPlayer(carrier);
}

// Without a brain the message is dropped here; callers still report it as handled.
void CharToBrain(Character* c, NetMessage* m) {
  if (c->behaviour) AiService_Get()->BTInstance_PostEvent(c->behaviour, m);
}

// Message 32835: the thrown projectile is launched with this Character as
// its thrower (999 once dead), then the message goes on to the projectile.
void CharThrowProjectile(Character* c, const NetMessage* m) {
  // The word at byte 4 names the projectile. When it is not registered here, the throw ends
  // without a console line.
  EntityCore* projectile = ProjectileRegistry_Find(CharMsg_Word(m, 4));
  if (!projectile) return;
  Quat q{CharMsg_Float(m, 20), CharMsg_Float(m, 24), CharMsg_Float(m, 28), CharMsg_Float(m, 32)};
  const float strength = CharMsg_Float(m, 36);
  const float lengthSq = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  // One test covers all four components, since a NaN or an infinity in any of them makes the sum
  // non-finite. The comparison is negated so that it also refuses a zero quaternion, which could
  // not be normalised.
  if (!std::isfinite(lengthSq) || !(lengthSq > 1e-12f) || !std::isfinite(strength)) {
    Console_PrintfNarrow("Message 32835 for character %u dropped: a non-finite throw", c->guid);
    return;
  }
  Quat_Normalize(&q);
  Matrix3 rotation;
  Quat_ToMatrix3(q, &rotation);
  // The weapons read the release point, rotation and velocity from the
  // whole payload.
  GameWeaponsProjectiles_Get()->Projectile_LaunchFromMessage(projectile, m,
                                                             c->health > 0.0f ? c->guid : kEntityGuidNone);
  // The projectile is launched before its copy of the message is routed. The copy is addressed
  // anew to the projectile with the local machine as its sender, and the received message stays
  // unchanged.
  if (NetMessage* copy = NetMessage_Clone(m)) {
    copy->destination = kNetDestLocalObject;
    copy->flags |= kNetMessageForwarded;
    copy->target = projectile->guid;
    copy->sender = kNetMachineLocal;
    NetMessage_Route(copy, true, false);
  }
}

void CharApplyMessage61(Character* c, const NetMessage* m) {
  // The animation record: start time, index, position, rotation and three
  // flag bits. Non-finite transforms are refused whole.
  float values[9];
  // Reads bytes 0 to 3, then 8 to 39: i = 1 gives 4 + 4 = 8 and i = 8 gives 4 + 32 = 36. The index
  // at bytes 4 to 7 is skipped because it is no float. The last read ends at byte 40, the least
  // length Character_MinPayload asks for.
  for (int i = 0; i < 9; ++i) values[i] = CharMsg_Float(m, i == 0 ? 0 : 4 + 4 * uint32_t(i));
  for (float v : values)
    if (!std::isfinite(v)) {
      Console_PrintfNarrow("Message 61 for character %u dropped: a non-finite transform", c->guid);
      return;
    }
  // Only a living Character with modeFlags bit 0 set passes the record on, and unreliably;
  // otherwise it is swallowed.
  if ((c->modeFlags & 1u) && c->health > 0.0f) Character_Relay(c, m, false);
}
}  // namespace

// The first matching test decides, so the brain types come out as host only whatever the later
// tests say. The range tests depend on the numeric order of the message kinds: a kind numbered
// between two ends takes the same rule.
CharMsgSender Character_MessageSender(uint32_t t) {
  if (CharMsgIsBrainType(t)) return kCharMsgHost;
  // A plain item's use values (32843) come from the machine that holds the
  // item with authority: the host, or the owner's machine for its own body.
  // The bullet camera's running time comes from the shooter's own machine.
  if (t == kGameMsgBulletCamRemaining) return kCharMsgHostOrOwner;
  // Relayed to the body as local messages: the body's own rule (host only)
  // must hold here, or its owner could grant weapons or seats through it.
  if (t == kGameMsgGrantItem || (t >= kGameMsgDismountClip && t <= kGameMsgTankCommanderSetup)) return kCharMsgHost;
  // A shot's summary comes from the shooter's own machine, to its own
  // Character, and is relayed to its body for its player's record (which
  // only the shooter's machine keeps as its local one).
  if (t == kGameMsgShotSummary) return kCharMsgHostOrOwner;
  // Damage is applied on the host: the down state and the kill report
  // come only from there.
  if (t == kGameMsgIncapacitate) return kCharMsgHost;
  if ((t >= kGameMsgReviveStart && t <= kGameMsgReviveDone) || t == kGameMsgCorpseClaim) return kCharMsgAnyone;
  // A near miss comes from the shooter's machine: checked against the
  // shooter it names (the handler).
  if (t == kGameMsgNearMiss) return kCharMsgAnyone;
  // A request for the Character's state (a machine whose copy of its body
  // lacks the first state asks for it) changes nothing here: any member.
  if (t == 156) return kCharMsgAnyone;
  // Any type without a rule of its own ends here, so a new type that only the host may send needs
  // a test above.
  return kCharMsgHostOrOwner;
}

// Each length reaches the end of the last field the handler reads without a check of its own. The
// stance reads byte 10 and so needs 11 bytes, and a near miss reads the word at byte 28 and so
// needs 32. When a handler starts to read a later field, its length here must grow with it.
uint32_t Character_MinPayload(uint32_t type) {
  switch (type) {
    case 61: return 40;
    case 189: return 8;
    case kGameMsgStance: return 11;
    case kGameMsgSquadManTurret: case kGameMsgTakeAnchor: case kGameMsgReviveStart: case kGameMsgPickupTaken:
    case kGameMsgCorpseClaim: case kGameMsgBulletCamRemaining: return 4;
    case kGameMsgPlayerStatePlain: return kPlayerNetStateBytes;
    case kGameMsgProjectileLaunch: return 56;
    case kGameMsgItemUseValues: return 12;
    case kGameMsgNearMiss: return 32;
    case kGameMsgTakedownCopy: return 60;
    // These types read no payload in the handler, hand the message on, or test the length
    // themselves, as the packed player state does.
    default: return 0;
  }
}

bool Character_AcceptMessage(const Character* c, const NetMessage* m) {
  return CharMsg_Accept(m, c->guid, Character_MinPayload(m->type), Character_MessageSender(m->type), "character");
}

// The copy carries the local machine as its sender, so its receiver can no longer tell who sent
// the original. The sender rule must therefore be applied before the relay. If the clone fails,
// nothing is sent and the caller is not told.
void Character_Relay(Character* c, const NetMessage* m, bool reliable) {
  NetMessage* copy = NetMessage_Clone(m);
  if (!copy) return;
  copy->destination = kNetDestLocalObject;
  copy->flags |= kNetMessageForwarded;
  if (reliable) copy->flags |= kNetMessageReliable;
  copy->target = c->guid;
  copy->sender = kNetMachineLocal;
  NetMessage_Route(copy, true, false);
}

// Does nothing for a Character that is no player's or that already has a brain, so a repeated
// 32789 neither restarts the tree nor moves the physics twice.
void Character_TakeAIControl(Character* c, const NetMessage* m) {
  if (!Character_IsPlayer(c) || c->behaviour) return;
  c->StartBehaviour();
  // The physics object has one holder at a time: the Character takes both pointers and the body's
  // are cleared. A Character that already has physics keeps its own, and the body is then not
  // flagged as held.
  if (Actor* body = Character_FindBody(c); body && !c->physics) {
    c->physics = body->charPhysics;
    c->handle = body->physicsHandle;
    body->charPhysics = nullptr;
    body->physicsHandle = nullptr;
    body->flags |= kActorFlagAiHeld;
  }
  // The tree is chosen and started only when the message carries a word, which becomes
  // linkedNodeId. The order matters: start tree first, then the activating message 3, then the
  // start itself.
  if (m->payload && m->payloadLength >= 4 && c->behaviour) {
    c->linkedNodeId = CharMsg_Word(m, 0);
    AiService* ai = AiService_Get();
    ai->BTInstance_SetStartTree(c->behaviour, kPlayerAiTree);
    if (NetMessage* activate = NetMessage_Alloc(3, 0, c->classId, nullptr)) {
      ai->BTInstance_PostEvent(c->behaviour, activate);
      // The message was posted to the brain directly and not routed, so it is freed here.
      NetMessage_Free(activate);
    }
    ai->BTInstance_Start(c->behaviour);
  }
  // A return asked for while there was no body is cancelled by this newer take-over.
  c->stateFlags &= ~kCharStateReturnAsked;
  c->stateFlags |= kCharStateKeepPhysics;
}

// Undoes Character_TakeAIControl: the brain stops and the physics goes back to the body.
void Character_ReturnControl(Character* c) {
  if (!Character_IsPlayer(c)) return;
  Actor* body = Character_FindBody(c);
  if (!body) {
    // Without a body there is nowhere to put the physics. The wish is only noted, and the brain
    // keeps running until this is called again with a body present.
    c->stateFlags |= kCharStateReturnAsked;
    return;
  }
  c->StopBehaviour();
  // The release needs c->physics, so it must come before the block below clears that pointer.
  if (body->flags & kActorFlagAiHeld) {
    body->flags &= ~kActorFlagAiHeld;
    if (c->physics) CharPhysics_ReleaseFlag(c->physics, 0, false);
  }
  // The pointers move only into an empty body. If the body already has physics, both keep what
  // they hold and nothing is overwritten.
  if (c->physics && !body->charPhysics) {
    body->charPhysics = c->physics;
    body->physicsHandle = c->handle;
    c->physics = nullptr;
    c->handle = nullptr;
  }
  c->stateFlags &= ~kCharStateKeepPhysics;
}

// Message 42 is a brain type, so sending it through the handler tells the brain, if there is one,
// that the seat is left. It is handled in place and not routed, hence the free here. The seat
// fields are cleared even when no message could be allocated.
void Character_LeaveVehicle(Character* c) {
  uint8_t payload[8] = {};
  if (NetMessage* m = NetMessage_Alloc(42, sizeof payload, c->classId, payload)) {
    m->sender = kNetMachineLocal;
    Character_HandleMessage(c, m);
    NetMessage_Free(m);
  }
  // Clears the low 13 bits; any higher bits of seatFlags stay as they are.
  c->seatFlags &= ~0x1FFFu;
  c->seatVehicleId = kEntityGuidNone;
}

// The near-miss case reads this flag on the shooter: with 0, a player's near miss raises no
// stimulus and starts no duck timer.
void Character_SetQuietFlagAll(uint8_t value) {
  EntitySetListWalk walk(CharacterRegistry(), true);
  while (void* m = walk.Next()) {
    Character* c = static_cast<Character*>(static_cast<Entity*>(m));
    if (Character_IsPlayer(c)) c->quietFlag = value;
  }
}

// Messages take a fixed path: null check, sender and length check, brain types, then the switch,
// with GameEntity_HandleMessage for whatever the switch does not name. True means the message is
// used up. A refused message also returns true, so the caller does not offer it elsewhere.
bool Character_HandleMessage(Character* c, NetMessage* m) {
  if (!m) return false;
  if (CharMsgHandledType(m->type) && !Character_AcceptMessage(c, m)) return true;
  const uint32_t t = m->type;
  if (CharMsgIsBrainType(t)) {
    // Types 105 and 193 are swallowed for a player's Character, even while a brain drives it.
    if ((t == 105 || t == 193) && Character_IsPlayer(c)) return true;
    CharToBrain(c, m);
    return true;
  }
  switch (t) {
    case 2:
      if (!EntityCore_IsRunning(c)) return true;
      // In a networked adversarial game a player's Character is destroyed on message 2. In other
      // games it falls through to the next case, which ignores the message for players.
      if (!GameType_IsSinglePlayer() && Game_IsAdversarial() && Character_IsPlayer(c)) {
        c->RequestDestroy();
        return true;
      }
      [[fallthrough]];
    case 4: case 141: case 142:
      // Players' Characters, and any Character a player carries, are kept out of the general
      // entity handling of these four types.
      if (Character_IsPlayer(c) || CharIsCarriedByPlayer(c)) return true;
      return GameEntity_HandleMessage(c, m);
    case 61: CharApplyMessage61(c, m); return true;
    case 186: case 187: Character_Relay(c, m, true); return true;
    case 188: case kGameMsgCharacterQuiet: return true;
    case 189:
      // The word at byte 4 is compared as the name hash of a move. A move other than the four
      // named here changes nothing, but the message still counts as handled.
      if (CharMsg_Word(m, 4) == NameHash_Compute("Corvane_Move_VehiclePassengerDismount") ||
          CharMsg_Word(m, 4) == NameHash_Compute("Corvane_Move_VehiclePassengerDismountLand") ||
          CharMsg_Word(m, 4) == NameHash_Compute("Corvane_Move_VehiclePassengerDismountLandSide")) {
        Character_LeaveVehicle(c);
      } else if (CharMsg_Word(m, 4) == NameHash_Compute("Corvane_Move_Dropped") &&
                 !(c->stateFlags & kCharStateBleedGuard)) {
        c->diedFlag = 1;
        c->carriedByPlayer = 0;
      }
      return true;
    case kGameMsgStance: {
      // The time is stamped even when the message changes neither posture nor mode.
      c->lastPostureTime = GameClock_Time();
      const uint32_t posture = CharMsg_Word(m, 4);
      // Byte 9 says whether the posture counts and byte 10 whether the mode bit does, with byte 8
      // as its value. Bytes 8 to 10 of 1, 0, 1 leave the posture alone and set modeFlags bit 2.
      // Posture 4 is not applied from here.
      if (CharMsg_Byte(m, 9) && posture != 4 && posture != c->postureType) Character_SetPosture(c, posture);
      if (CharMsg_Byte(m, 10)) {
        const bool on = CharMsg_Byte(m, 8) != 0;
        if (on) c->modeFlags |= 0x4u;
        else c->modeFlags &= ~0x4u;
      }
      Character_Relay(c, m, true);
      return true;
    }
    case kGameMsgSquadManTurret: {
      // A turret that is unknown or not running is ignored, so the brain is not given an id it
      // could not use yet.
      Entity* turret = Entity_FindByGuid(CharMsg_Word(m, 0));
      if (turret && EntityCore_IsRunning(turret) && c->behaviour)
        AiService_Get()->AIActorBrain_SetMannedTurret(c->behaviour, turret->guid);
      return true;
    }
    case kGameMsgSquadLeaveTurret:
      if (m->payload && c->behaviour) AiService_Get()->AIActorBrain_ValidateTurret(c->behaviour);
      return true;
    case kGameMsgAIControlPlayer: Character_TakeAIControl(c, m); return true;
    case kGameMsgPlayerControlReturn: Character_ReturnControl(c); return true;
    case kGameMsgTakeAnchor:
      c->anchorId = CharMsg_Word(m, 0);
      GameEntitiesAreas_Get()->Anchor_AddUser(c->anchorId, c->guid);
      return true;
    case kGameMsgLeaveAnchor:
      // The removal needs the old anchorId, so the field is cleared only afterwards.
      GameEntitiesAreas_Get()->Anchor_RemoveUser(c->anchorId, c->guid);
      c->anchorId = kEntityGuidNone;
      return true;
    case kGameMsgReviveStart: {
      const EntityGuid id = CharMsg_Word(m, 0);
      Character* other = CharacterRegistry_Find(id);
      // The link is made on both sides or not at all: the other Character must be in posture 3
      // with its reviveRepost run out. On refusal any earlier link stays as it was.
      if (other && other->postureType == 3 && other->reviveRepost <= 0.0f) {
        c->linkedCharacterId = id;
        other->reviverId = c->guid;
      }
      return true;
    }
    case kGameMsgReviveStop:
      // The other side is found through linkedCharacterId, so its reviverId must be cleared before
      // the link is.
      if (Character* other = CharacterRegistry_Find(c->linkedCharacterId)) other->reviverId = kEntityGuidNone;
      c->linkedCharacterId = kEntityGuidNone;
      return true;
    case kGameMsgReviveDone:
      c->linkedCharacterId = kEntityGuidNone;
      Character_Relay(c, m, true);
      return true;
    case kGameMsgItemUseValues: {
      if (c->health <= 0.0f) return true;
      const float v[3] = {CharMsg_Float(m, 0), CharMsg_Float(m, 4), CharMsg_Float(m, 8)};
      // All three values are checked before one is stored, so a bad message leaves the running
      // values untouched.
      if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2])) {
        Console_PrintfNarrow("Message 32843 for character %u dropped: a non-finite value", c->guid);
        return true;
      }
      for (int i = 0; i < 3; ++i) c->healthOverTime[i] = v[i];
      c->healthOverTimeLatch[0] = c->healthOverTimeLatch[1] = 1;
      // The health at this moment is kept as the starting point, and both latches are armed anew
      // with each message.
      c->healthOverTimeStart = c->health;
      return true;
    }
    case kGameMsgNearMiss: {
      // Character_MessageSender lets anyone send this type, so the real check is here: the sender
      // must be the host or own the shooter named at byte 24.
      if (!CharMsg_FromHostOrOwnerOf(m, c->guid, CharMsg_Word(m, 24), "character")) return true;
      if (Character_IsPlayer(c)) {
        Character_Relay(c, m, false);
        return true;
      }
      Character* source = CharacterRegistry_Find(CharMsg_Word(m, 24));
      if (source && Character_IsPlayer(source)) {
        // Leaves the case altogether: neither the stimulus nor the duck timer below follows.
        if (!source->quietFlag) return true;
        const Vec3 at{CharMsg_Float(m, 8), CharMsg_Float(m, 12), CharMsg_Float(m, 16)};
        // A non-finite position only drops the stimulus; the duck timer still starts.
        if (std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z))
          AiService_Get()->AIStimulus_Post(source->guid, at, CharMsg_Word(m, 28), 5.0f);
      }
      // The duck timer starts (character_posture.h counts it down).
      c->coverHoldLeft = c->coverHold;
      c->coverRetryLeft = c->coverRetry;
      return true;
    }
    case kGameMsgPickupTaken: return Character_TakePickup(c, m);
    case kGameMsgCorpseSearched: c->stateFlags |= 0x800u; return true;
    case 156: GameEntity_SendState(c, m->target, false); return true;
    case kGameMsgPlayerStatePlain:
      Character_ApplyRemoteState(c, static_cast<const uint8_t*>(m->payload), m->payloadLength, false, m->time);
      return true;
    case kGameMsgPlayerStatePacked:
      // The packed form varies in length and has no entry in Character_MinPayload, so both limits
      // are tested here.
      if (m->payload && m->payloadLength > 0 && m->payloadLength <= kPlayerNetStateBytes)
        Character_ApplyRemoteState(c, static_cast<const uint8_t*>(m->payload), m->payloadLength, true, m->time);
      return true;
    case kGameMsgThrowRequest:
      GameWeaponsProjectiles_Get()->Projectile_HandleMessage(m, m->target);
      return true;
    case kGameMsgProjectileLaunch: CharThrowProjectile(c, m); return true;
    case kGameMsgTrapPlaced:
      GameEntitiesTraps_Get()->Trap_HandleMessage(m, m->target);
      return true;
    case kGameMsgCorpseClaim:
      // The first claim wins. While claimId is set, later claims are neither stored nor relayed.
      if (c->claimId == kEntityGuidNone) {
        c->claimId = CharMsg_Word(m, 0);
        Character_Relay(c, m, true);
      }
      return true;
    case kGameMsgTakedownCopy: {
      // The takedown copy: the carried Character's own move start, sent to
      // this Character with bit 0 of the flags word set.
      const Character* carried = CharacterRegistry_Find(CharMsg_Word(m, 52));
      // The carried Character must exist and be either free or already carried by this one;
      // otherwise the copy is ignored.
      if (!carried || (carried->carrierId != kEntityGuidNone && carried->carrierId != c->guid)) return true;
      uint8_t copy[60];
      // Character_MinPayload guarantees the 60 bytes. The flag is set in a local copy, so the
      // received payload stays as it came.
      std::memcpy(copy, m->payload, sizeof copy);
      copy[4] |= 1u;
      if (NetMessage* start = NetMessage_Alloc(186, sizeof copy, c->classId, copy)) {
        start->destination = kNetDestLocalObject;
        start->target = c->guid;
        start->flags |= kNetMessageReliable;
        NetMessage_Route(start, true, true);
      }
      return true;
    }
    case kGameMsgBulletCamRemaining:
      // Zero is accepted; a negative or non-finite time would spoil the sum stored in reviveDelay.
      if (!std::isfinite(CharMsg_Float(m, 0)) || CharMsg_Float(m, 0) < 0.0f) {
        Console_PrintfNarrow("Message 32902 for character %u dropped: not a time", c->guid);
        return true;
      }
      // Only a networked adversarial game leaves reviveDelay alone.
      if (GameType_IsSinglePlayer() || !GameType_IsAdversarial())
        c->reviveDelay = c->tuning1 + CharMsg_Float(m, 0);
      return true;
    case 140: case kGameMsgTakeItem: case kGameMsgStowItem: case kGameMsgEmerge: case kGameMsgUnemerge:
    case kGameMsgGrantItem: case kGameMsgIncapacitate: case kGameMsgPlaySound: case kGameMsgDismountClip:
    case kGameMsgDismountMoves: case kGameMsgDismountSideJump: case kGameMsgTankCommanderSetup:
    case kGameMsgShotSummary: case kGameMsgOtherItem:
      Character_Relay(c, m, false);
      return true;
    case kGameMsgItemSubState: case kGameMsgItemRequest:
      // The weapon holder, if there is one, sees the message before the brain does.
      if (c->weaponHolder) GameWeaponsHolders_Get()->WeaponHolder_HandleMessage(c->weaponHolder, m);
      CharToBrain(c, m);
      return true;
    case kGameMsgItemFire: case kGameMsgAmmoResyncA: case kGameMsgAmmoResyncB:
      if (c->weaponHolder) GameWeaponsHolders_Get()->WeaponHolder_HandleMessage(c->weaponHolder, m);
      Character_Relay(c, m, false);
      return true;
    default: return GameEntity_HandleMessage(c, m);
  }
}

bool Character::HandleMessage(NetMessage* message) { return Character_HandleMessage(this, message); }
