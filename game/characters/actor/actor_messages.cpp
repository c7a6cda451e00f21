// The body's message handler and its team and target tests.
#include "game/characters/actor/actor_messages.h"
#include "game/characters/actor/actor_net_state.h"
#include "game/characters/actor/actor_update.h"

#include <cmath>
#include <cstring>

#include "animation/character/char_anim_ctrl.h"
#include "animation/character/look_aim_ctrl.h"
#include "animation/moves/move_request.h"
#include "animation/services/camera_service.h"
#include "game/flow/game_message_kinds.h"
#include "game/flow/services/game_entities_player_info.h"
#include "animation/services/game_player_local.h"
#include "animation/services/game_weapons_holders.h"
#include "game/characters/services/game_weapons_slots.h"
#include "app/console.h"
#include "foundation/math/quat.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/clock.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_net_update_steps.h"
#include "game/characters/actor/actor_interaction.h"
#include "game/characters/actor/actor_control.h"
#include "game/characters/actor/actor_message_effects.h"
#include "game/characters/actor/actor_movement.h"
#include "game/characters/actor/actor_points.h"
#include "game/characters/actor/actor_roles.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/actor/actor_weapons.h"
#include "game/characters/moves/move_controller.h"
#include "game/characters/services/game_player_body_control.h"
#include "game/characters/services/game_player_heart_rate.h"
#include "game/characters/services/game_player_room_tests.h"
#include "game/characters/shared/message_checks.h"
#include "game/characters/shared/player_character_services.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/player_queries.h"
#include "game/flow/services/game_player_controllers.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_hit_indicators.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_setup.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/characters/char_physics.h"
#include "resources/blueprint.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_events.h"

namespace {
// Set on a body whose placement records may teleport it even when it is the local player's own
// (message 152).
constexpr uint32_t kMsgFlagNetDriven = 1u << 18;
// While set, message 186 is swallowed without starting a move, apart from the three moves a
// latched ragdoll lets through.
constexpr uint32_t kMsgFlagNoMoves = 1u << 17;
// Mirrors byte 12 of the latest stance message.
constexpr uint32_t kMsgFlagExtra = 1u << 14;
constexpr uint32_t kMsgFlagKilledInVehicle = 1u << 28;  // killed with its vehicle
constexpr uint32_t kMsgFlagMarksman = 1u << 25;         // an AI marksman body
constexpr uint32_t kGrantWeaponBlueprint = 0x9372777Fu;
constexpr uint32_t kGrantItemBlueprint = 0x2D6282F8u;
// Read from the weapon's own attributes when a grant message carries a negative count.
constexpr uint32_t kGrantDefaultCount = 0x1DFDA195u;

// The types whose sender and payload length are checked before the switch in Actor_HandleMessage
// runs. A case added to that switch needs its type here too, or its payload is read without the
// length check.
bool ActorMsgHandledType(uint32_t t) {
  switch (t) {
    case 2: case 4: case 140: case 152: case 184: case 186: case kGameMsgStance: case kGameMsgTakeItem:
    case kGameMsgStowItem: case kGameMsgEmerge: case kGameMsgUnemerge: case kGameMsgBlockActions:
    case kGameMsgUnblockActions: case kGameMsgLookAt: case kGameMsgClearLookAt: case kGameMsgGrantItem:
    case kGameMsgHeartRateRest: case kGameMsgIncapacitate: case kGameMsgReviveDone: case kGameMsgReviveGetUp:
    case kGameMsgLookBlend: case kGameMsgItemSubState: case kGameMsgItemRequest: case kGameMsgItemAction:
    case kGameMsgItemUse: case kGameMsgItemFire: case kGameMsgScopeGlint: case kGameMsgPlaySound: case kGameMsgNearMiss:
    case kGameMsgPickupTaken: case kGameMsgDismountClip: case kGameMsgDismountMoves: case kGameMsgDismountSideJump:
    case kGameMsgTankCommanderSetup: case kGameMsgFacialAnim: case kGameMsgKilledInVehicle: case kGameMsgShotSummary:
    case kGameMsgCorpseClaim: case kGameMsgOtherItem: case kGameMsgRespawnPlace: case kGameMsgDeathNotice:
    case kGameMsgTeamCall: case kGameMsgAmmoResyncA: case kGameMsgAmmoResyncB:
      return true;
    default:
      return false;
  }
}


// A position and a quaternion read at the offsets: the quaternion
// normalised; false (nothing to apply) when any value is not finite or the
// quaternion has no length.
bool AMsgTransform(const Actor* a, const NetMessage* m, uint32_t posAt, uint32_t quatAt, Vec3* pos, Matrix3* rot) {
  // All seven values are gathered first and the outputs are written last, so a refused message
  // leaves the caller's position and matrix untouched.
  const float v[7] = {CharMsg_Float(m, posAt),      CharMsg_Float(m, posAt + 4),  CharMsg_Float(m, posAt + 8), CharMsg_Float(m, quatAt),
                      CharMsg_Float(m, quatAt + 4), CharMsg_Float(m, quatAt + 8), CharMsg_Float(m, quatAt + 12)};
  for (float f : v)
    if (!std::isfinite(f)) {
      Console_PrintfNarrow("Message %u for body %u dropped: a non-finite transform", uint32_t(m->type), a->guid);
      return false;
    }
  Quat q{v[3], v[4], v[5], v[6]};
  const float len = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  // This is the squared length, so the limit refuses quaternions shorter than about 1e-6, which
  // cannot be normalised to a meaningful direction.
  if (!(len > 1e-12f)) {
    Console_PrintfNarrow("Message %u for body %u dropped: a quaternion without length", uint32_t(m->type), a->guid);
    return false;
  }
  Quat_Normalize(&q);
  *pos = Vec3{v[0], v[1], v[2]};
  Quat_ToMatrix3(q, rot);
  return true;
}

bool AMsgIsMove(uint32_t id, const char* name) { return id == NameHash_Compute(name); }

PlayerController* AMsgController(const Actor* a) { return Actor_GetControllerIfPlayer(a->guid); }

// The move controller has the first say; the base entity sees the message when there is no
// controller or the controller declines it.
bool AMsgStartMove(Actor* a, NetMessage* m) {
  if (a->moveController && a->moveController->HandleMessage(m)) return true;
  return GameEntityBody_HandleMessage(a, m);
}

// Starts a move on this machine through the same handler a received message takes, so the latch
// and flag rules hold for it too. The message is owned here and freed after the call; if none can
// be allocated, no move starts.
void AMsgStartMoveOnSelf(Actor* a, const char* name) {
  const uint32_t words[2] = {NameHash_Compute(name), 0};
  NetMessage* m = NetMessage_Alloc(kMoveMsgStart, sizeof words, 0, words);
  if (!m) return;
  m->target = a->guid;
  m->sender = kNetMachineLocal;
  Actor_HandleMessage(a, m);
  NetMessage_Free(m);
}

bool AMsgMoveStart(Actor* a, NetMessage* m) {
  const uint32_t id = CharMsg_Word(m, 0);
  // With the ragdoll latched, the grab, pick-up and drop moves pass and any other start is
  // consumed. This test comes before the no-moves flag, so those three pass even when the flag is
  // set.
  if (a->ragdollLatched) {
    const bool passes = AMsgIsMove(id, "Corvane_Move_Grabbed") || AMsgIsMove(id, "Corvane_Pickedup") ||
                        AMsgIsMove(id, "Corvane_Move_Dropped");
    return passes ? AMsgStartMove(a, m) : true;
  }
  if (a->flags & kMsgFlagNoMoves) return true;
  // The vehicle's id sits in the fourth word, beyond the 8 bytes the type guarantees, hence the
  // length test. A shorter message still starts the move but leaves the vehicle id as it was.
  if (AMsgIsMove(id, "Corvane_Move_VehiclePassengerIdle") && m->payloadLength >= 16) a->spawnVehicleId = CharMsg_Word(m, 12);
  return AMsgStartMove(a, m);
}

// Three values travel in one message, each with its own validity byte, so a sender can change one
// and leave the others alone. Byte 12 is applied whatever the validity bytes say, and is also
// handed on to the stance and weapon changes.
void AMsgStance(Actor* a, const NetMessage* m) {
  const uint32_t weaponClass = CharMsg_Word(m, 0);
  const uint32_t stance = CharMsg_Word(m, 4);
  const uint8_t flag5 = CharMsg_Byte(m, 8), stanceValid = CharMsg_Byte(m, 9), flag5Valid = CharMsg_Byte(m, 10);
  const uint8_t weaponValid = CharMsg_Byte(m, 11), extra = CharMsg_Byte(m, 12);
  if (extra) a->flags |= kMsgFlagExtra;
  else a->flags &= ~kMsgFlagExtra;
  // Stance 4 and weapon class 4 are skipped even when marked valid. A stance the body already has
  // is not set again.
  if (stanceValid && stance != 4 && stance != Actor_GetStance(a, false)) {
    if (stance == 3 && a->contextMove) GamePlayerRoomTests_Get()->ContextMove_TestProne(a, 3);
    Actor_SetStance(a, stance, extra != 0);
  }
  if (weaponValid && weaponClass != 4 && a->weaponHolder) {
    const uint32_t id = Actor_GetWeaponIdByClass(a, weaponClass);
    // An id of 0 means the body has no weapon of that class; the selection then stays unchanged.
    if (id && id != Actor_GetWeaponItem(a))
      GameWeaponsSlots_Get()->WeaponSlot_Select(a->weaponHolder, 0, id, extra != 0);
  }
  // Acts on a difference alone. For a player the change goes through the controller, as word 2 for
  // set and 1 for clear; other bodies, and a player without a controller, have the flag written
  // directly.
  if (flag5Valid && (flag5 != 0) != ((a->flags & kActorFlag5) != 0)) {
    PlayerController* pc = AMsgController(a);
    if (Actor_IsPlayerControlled(a) && pc)
      GamePlayerBodyControl_Get()->Controller_SetFlag5Word(pc, flag5 ? 2 : 1);
    else if (flag5) a->flags |= kActorFlag5;
    else a->flags &= ~kActorFlag5;
  }
}

// Applies a bit set of 80 actions held in the words at offsets 4, 8 and 12. Action 40 is bit 8 of
// the word at 8, and action 79 is bit 15 of the word at 12, which is why 16 bytes are required.
// Clear bits leave their action as it is, for blocking and unblocking alike.
void AMsgBlocks(Actor* a, const NetMessage* m, bool block) {
  PlayerController* pc = AMsgController(a);
  if (!pc) return;
  for (uint32_t j = 0; j < 80; ++j) {
    const uint32_t word = CharMsg_Word(m, 4 + 4 * (j / 32));
    if (word & (1u << (j % 32))) GamePlayerBodyControl_Get()->Controller_SetActionBlocked(pc, j, block);
  }
}

void AMsgIncapacitate(Actor* a, const NetMessage* m) {
  // Byte 0 chooses the step: zero puts the body on the ground and starts its countdown, any other
  // value marks it downed and deals with its weapon.
  if (CharMsg_Byte(m, 0) == 0) {
    if (Actor_IsPlayerControlled(a)) {
      if (a->contextMove) GamePlayerRoomTests_Get()->ContextMove_TestProne(a, 3);
      Actor_SetStance(a, 3, false);
    }
    // The category changed here is put back by the get-up message (kGameMsgReviveGetUp).
    if (Actor_IsPlayerBody(a) && a->physicsHandle && a->physicsHandle->body)
      a->physicsHandle->body->collisionCategories = kIncapacitatedCategory;
    // The countdown runs from when the message was stamped, not from when it arrived: with a
    // length of 30 s, a stamp of 100.0 and a clock of 100.25, 29.75 s are left. A non-finite
    // result falls back to the full length.
    a->downedTimeLeft = m->time - GameClock_Time() + a->downedLength;
    if (!std::isfinite(a->downedTimeLeft)) a->downedTimeLeft = a->downedLength;
    // A body going down drops any crate opening or search in progress, together with the targets
    // they named.
    a->pickupActive = 0;
    a->searchActive = 0;
    a->pickupId = kEntityGuidNone;
    a->searchTargetId = kEntityGuidNone;
  } else {
    a->downed = 1;
    // A weapon item that is not at rest is polled so that its change can go on; one at rest is
    // left alone.
    if (!Actor_IsWeaponItemAtRest(a)) Actor_PollWeaponItem(a);
  }
}

void AMsgRespawn(Actor* a, const NetMessage* m) {
  Vec3 pos;
  Matrix3 rot;
  // The transform is checked before anything is released, so a message with bad numbers changes
  // nothing on the body.
  if (!AMsgTransform(a, m, 0, 12, &pos, &rot)) return;
  if (a->posture != 0) Actor_SetPostureCode(a, 0);
  // The turret, a carried body, the current move and the item's action are let go before the
  // placement, so none of them still holds the body when it jumps.
  Actor_ReleaseTurret(a);
  Actor_ReleaseCarriedBody(a);
  Actor_RespawnEndsMoveAndItems(a);
  if (a->stance == 3) {
    // From stance 3 the body goes to stance 0 when the box test passes, or when there is no
    // context move to test with, and to stance 1 otherwise.
    const bool crouchFits = !a->contextMove || GamePlayerRoomTests_Get()->ContextMove_TestStanceBox(a, false);
    Actor_SetStance(a, crouchFits ? 0 : 1, true);
    // Category and mask are set again here, as the incapacitated step changes a player body's
    // category.
    Actor_SetCollision(a, Actor_IsPlayerBody(a) ? kPlayerBodyCategory : kAiBodyCategory,
                       Actor_IsPlayerBody(a) ? kPlayerBodyMask : kAiBodyMask);
  }
  if (Actor_IsPlayerControlled(a))
    if (PlayerController* pc = GamePlayerControllers_Get()->LocalPlayer_Controller()) {
      GamePlayerBodyControl_Get()->PlayerController_SetViewMode(pc, 1);
      // Word 1 is the clear value, the same one AMsgStance sends for a flag that is off.
      GamePlayerBodyControl_Get()->Controller_SetFlag5Word(pc, 1);
      GamePlayerBodyControl_Get()->Controller_ClearPendingWeapon(pc);
    }
  // The placement comes after the stance change, and the camera is moved to the same position
  // afterwards so that it does not stay at the old place.
  Actor_PlaceKeepingLook(a, pos, rot);
  if (a->playerCamera) CameraService_Get()->PlayerCamera_SetPosition(a->playerCamera, pos);
}

// Message 32811: a weapon or an item of the blueprints named by the key.
void AMsgGrant(Actor* a, const NetMessage* m) {
  // Without a holder there is nowhere to put the goods. A key found in neither blueprint grants
  // nothing, and a key found in both counts as a weapon.
  if (!a->weaponHolder) return;
  const uint32_t key = CharMsg_Word(m, 0);
  int32_t count;
  // The count is copied as a signed value because a negative one has a meaning of its own for
  // weapons.
  std::memcpy(&count, static_cast<const uint8_t*>(m->payload) + 4, 4);
  GameWeaponsSlots* weapons = GameWeaponsSlots_Get();
  if (const AttribSet* weapon = Blueprint_FindProperty(kGrantWeaponBlueprint, key)) {
    // A count of -1 for a weapon whose default is 30 grants 30, or 1 when the attribute is absent;
    // a count of 0 is passed on as 0.
    if (count < 0) count = AttribSet_GetInt(weapon, kGrantDefaultCount, 1);
    weapons->WeaponSlot_AddItem(a->weaponHolder, kWeaponGroupWeapon, key, count);
  } else if (Blueprint_FindProperty(kGrantItemBlueprint, key)) {
    // Items have no default lookup: a count of 0 or less becomes 1.
    weapons->WeaponSlot_AddItem(a->weaponHolder, kWeaponGroupItem, key, count > 1 ? count : 1);
  }
}

void AMsgTeamCall(Actor* a, const NetMessage* m) {
  const bool force = CharMsg_Byte(m, 1) != 0;
  // The timer limits how often calls appear. A forced call ignores it but still restarts it, so
  // ordinary calls wait a full interval afterwards.
  if (a->teamCallTimer <= 0.0f || force) {
    HudHitIndicators_Get()->TeamCall_Post(force, Actor_IsPlayerControlled(a) && CharMsg_Word(m, 4) == 1,
                                          CharMsg_Word(m, 8));
    a->teamCallTimer = kTeamCallInterval;
  }
}
}  // namespace

// Says which machines may send a type. The range tests rely on the numeric order of the message
// kinds, so a kind inserted inside a range takes on that range's rule. Types not named here must
// come from the host or the body's owner.
CharMsgSender Actor_MessageSender(uint32_t t) {
  if ((t >= kGameMsgBlockActions && t <= kGameMsgGrantItem) || t == kGameMsgHeartRateRest ||
      (t >= kGameMsgDismountClip && t <= kGameMsgTankCommanderSetup) || t == kGameMsgShotSummary ||
      t == kGameMsgRespawnPlace || t == kGameMsgIncapacitate)  // the down state: damage is applied on the host
    return kCharMsgHost;
  if (t == kGameMsgReviveDone || t == kGameMsgPlaySound || t == kGameMsgNearMiss || t == kGameMsgCorpseClaim ||
      t == kGameMsgDeathNotice || t == kGameMsgTeamCall)
    return kCharMsgAnyone;
  // The bullet camera's victim placement: its sender is checked against the
  // shooter it names (the handler).
  if (t == 184) return kCharMsgAnyone;
  return kCharMsgHostOrOwner;
}

// The least payload each handler reads, that is, the end of its furthest field. Message 152 has
// its quaternion at 4 to 19 and its position at 20 to 31, hence 32. An offset changed in a handler
// must be changed here as well; a type with 0 has no length demand of its own.
uint32_t Actor_MinPayload(uint32_t type) {
  switch (type) {
    case 152: return 32;
    case 184: case kGameMsgRespawnPlace: return 28;
    case 186: return 8;
    case kGameMsgStance: return 13;
    case kGameMsgBlockActions: case kGameMsgUnblockActions: return 16;
    case kGameMsgLookAt: case kGameMsgGrantItem: return 9;
    case kGameMsgIncapacitate: return 1;
    case kGameMsgLookBlend: case kGameMsgDismountClip: case kGameMsgFacialAnim: case kGameMsgCorpseClaim: return 4;
    case kGameMsgPlaySound: return 21;
    case kGameMsgNearMiss: return 32;
    case kGameMsgPickupTaken: return 5;
    case kGameMsgDismountMoves: return 24;
    case kGameMsgDismountSideJump: return 12;
    case kGameMsgTankCommanderSetup: return 16;
    case kGameMsgTeamCall: return 12;
    default: return 0;
  }
}

bool Actor_AcceptMessage(const Actor* a, const NetMessage* m) {
  return CharMsg_Accept(m, a->guid, Actor_MinPayload(m->type), Actor_MessageSender(m->type), "body");
}

namespace {
// The look keeps its place relative to a body the jump turns: it turns
// about the up axis by the yaw the body turned. Left in the world, a look
// the body then follows (beyond the look controller's yaw range) would
// drag the body back towards where it faced before the jump.
void ActorTurnLookWithBody(Actor* a, const Vec3& before, const Vec3& after) {
  // A body the player's camera follows takes its look from the camera's
  // turn (its rest and current directions), which a placement that turns
  // the view turns as well: turned here too, the look would turn twice.
  if (a->playerCamera) return;
  // A facing straight up or down has no yaw, so no turn can be measured and the look stays.
  if ((before.x == 0.0f && before.z == 0.0f) || (after.x == 0.0f && after.z == 0.0f)) return;
  const float turn = std::atan2(after.x, after.z) - std::atan2(before.x, before.z);
  // A sine near 0 with a positive cosine is no turn or a full circle, and nothing needs doing. A
  // half turn also has a sine near 0, but its cosine is negative, so it goes on.
  if (!std::isfinite(turn) || (std::fabs(std::sin(turn)) < 1e-6f && std::cos(turn) > 0.0f)) return;
  const float c = std::cos(turn), s = std::sin(turn);
  // Turns about the up axis with the height kept. For a body turned from +z to +x the angle is 90
  // degrees (c = 0, s = 1), and a look of (0, 0, 1) becomes (1, 0, 0), following the body.
  auto turned = [c, s](const Vec3& v) { return Vec3{v.x * c + v.z * s, v.y, v.z * c - v.x * s}; };
  LookAimCtrl* look = a->animController ? a->animController->lookAim : nullptr;
  if (!look) {
    // Without a look controller the actor's own look point is what carries the look.
    a->lookPoint = turned(a->lookPoint);
    return;
  }
  look->lookDir = turned(look->lookDir);
  // The received-direction blend starts again from the turned look.
  LookAimCtrl_RestartHistory(look, look->lookDir);
}
}  // namespace

// Teleports the body and brings each part that remembers the old place into line: look, physics,
// moves, locomotion angle and fall state. Callers that want the look kept in the world use
// Actor_PlaceKeepingLook instead.
void Actor_SetTransform(Actor* a, const Vec3& position, const Matrix3& orientation) {
  // Read before the base call, which overwrites the orientation that the turn is measured from.
  const Vec3 facedBefore = Matrix3_Column(a->GetOrientation(), 2);
  // The qualified name calls the base version directly, without virtual dispatch.
  a->GameEntityBody::SetTransform(position, orientation);
  ActorTurnLookWithBody(a, facedBefore, Matrix3_Column(orientation, 2));
  // Speed from before the jump would otherwise carry the body on from its new place.
  if (a->physicsHandle) PhysicsHandle_SetLinearVelocity(a->physicsHandle, Vec3{0, 0, 0});
  if (a->charPhysics) Matrix3_ToQuat(&a->charPhysics->orientation, orientation);
  // The controller is reset just for a living local player, and only while the controller reset is
  // enabled.
  if (Game_IsControllerResetEnabled() && a->GetHealth() > 0.0f && GamePlayerLocal_Get()->IsLocalPlayerEntity(a->guid))
    if (PlayerController* pc = GamePlayerControllers_Get()->LocalPlayer_Controller())
      GamePlayerBodyControl_Get()->PlayerController_Reset(pc);
  // The moves read and write the root where the body now stands.
  if (a->moveController) {
    MoveMotion& motion = a->moveController->motion;
    // Previous and current are made equal, so the next step sees no movement between them.
    motion.position = motion.previousPosition = position;
    Matrix3_ToQuat(&motion.orientation, orientation);
    motion.previousOrientation = motion.orientation;
  }
  // The locomotion measures its turning from where the body now faces, not
  // from the yaw it had before the jump.
  if (a->animController) a->animController->ResetMoveAngle();
  Actor_ClearControlRecord(a);
  a->flags &= ~kActorFlagAirborne;
  a->fallTime = 0.0f;
  // Any fall is measured from the new height; the old one would count the height of the jump as a
  // fall.
  a->fallStartHeight = position.y;
  // The smoothed velocity restarts: the jump is no motion.
  a->velocityTracker.state = kVelocityTrackerRestart;
}

// True means the message is dealt with, false that nobody took it. A type this handler knows but
// whose sender or length is refused also returns true, so it is dropped here and does not reach
// the move controller or the base.
bool Actor_HandleMessage(Actor* a, NetMessage* m) {
  if (!m) return false;
  if (ActorMsgHandledType(m->type) && !Actor_AcceptMessage(a, m)) return true;
  GameWeaponsHolders* weapons = GameWeaponsHolders_Get();
  switch (m->type) {
    case 2: case 4:
      // The turret is let go before the base handles the message.
      Actor_ReleaseTurret(a);
      return GameEntityBody_HandleMessage(a, m);
    case 140:
      // For a player-controlled body the message is passed on to the system destination as a
      // local, forwarded copy. The copy is what gets rerouted, so the received message keeps its
      // own sender and destination.
      if (Actor_IsPlayerControlled(a)) {
        if (NetMessage* copy = NetMessage_Clone(m)) {
          copy->destination = kNetDestSystem;
          copy->flags |= kNetMessageForwarded;
          copy->sender = kNetMachineLocal;
          NetMessage_Route(copy, true, true);
        }
      }
      return true;
    case 152: {
      Vec3 pos;
      Matrix3 rot;
      if (!AMsgTransform(a, m, 20, 4, &pos, &rot)) return true;
      // A body that is not running yet is placed at once from the record, before the test below
      // that can return early.
      if (!EntityCore_IsRunning(a)) Actor_PlaceKeepingLook(a, pos, rot);
      // False for the local player's own body unless it is net driven; other bodies may be
      // teleported by a record.
      const bool allowTeleport = !(Actor_IsPlayerBody(a) && Actor_IsLocalPlayers(a) && !(a->flags & kMsgFlagNetDriven));
      // A client drives its player's own body: the host's records of it
      // (which show its walk to the others) are not taken back here.
      if (!allowTeleport && NetGame_IsNetworked() && !NetGame_IsAuthority()) return true;
      // The record's GameEntity block is the base's part, applied inside: the
      // base's own 80-byte object state has another layout.
      Actor_ApplyNetUpdate(a, static_cast<const uint8_t*>(m->payload), m->payloadLength, m->time, allowTeleport);
      // Remembers that this machine does not decide the body's state and has had a placement from
      // a record.
      if (!ActorNet_HasAuthority()) a->placedByRecords = 1;
      ActorNetUpdate_AskFirstState(a);
      return true;
    }
    case 184: {
      // Only the machine of the shooter named in the second word places a
      // victim of its shot, and only with the whole 28-byte transform.
      if (m->payloadLength != 28 || (!NetGame_FromThisMachine(m) && !NetGame_SenderOwns(m, m->target))) {
        Console_PrintfNarrow("Message 184 for body %u dropped: not from the shooter's machine or not 28 bytes", a->guid);
        return true;
      }
      Vec3 pos;
      Matrix3 rot;
      if (!AMsgTransform(a, m, 0, 12, &pos, &rot)) return true;
      Actor_SetTransform(a, pos, rot);
      // A net-driven body with a controller also has its block-all timer cleared once it is
      // placed.
      if ((a->flags & kMsgFlagNetDriven))
        if (PlayerController* pc = AMsgController(a)) GamePlayerBodyControl_Get()->Controller_ClearBlockAllTimer(pc);
      return true;
    }
    case 186: return AMsgMoveStart(a, m);
    case kGameMsgStance: AMsgStance(a, m); return true;
    case kGameMsgTakeItem: Actor_PollWeaponItemShow(a, false); return true;
    case kGameMsgStowItem: Actor_SetWeaponItemReady(a, false); return true;
    // This request and the next are just noted in flags here; nothing moves during the message
    // itself.
    case kGameMsgEmerge: a->reqFlagA = 1; return true;
    case kGameMsgUnemerge: a->reqFlagB = 1; return true;
    case kGameMsgBlockActions: case kGameMsgUnblockActions:
      AMsgBlocks(a, m, m->type == kGameMsgBlockActions);
      return true;
    case kGameMsgLookAt:
      if (PlayerController* pc = AMsgController(a))
        GamePlayerBodyControl_Get()->Controller_SetLookAt(pc, CharMsg_Byte(m, 8) != 0, CharMsg_Float(m, 4),
                                                          CharMsg_Word(m, 0));
      return true;
    case kGameMsgClearLookAt:
      if (PlayerController* pc = AMsgController(a)) GamePlayerBodyControl_Get()->Controller_ClearLookAt(pc);
      return true;
    case kGameMsgGrantItem: AMsgGrant(a, m); return true;
    case kGameMsgHeartRateRest:
      if (a->heartRate) GamePlayerHeartRate_Get()->HeartRate_ResetToResting(a->heartRate);
      return true;
    case kGameMsgIncapacitate: AMsgIncapacitate(a, m); return true;
    case kGameMsgReviveDone:
      Actor_OnReviveCompleted(a);
      // With the first flag clear the ending move starts now. With it set, the completion is
      // passed on by swapping the first flag for the second, and no move is started here.
      if (!a->reviveFlags[0]) {
        AMsgStartMoveOnSelf(a, "Corvane_Move_ResuscitationEnd");
      } else {
        a->reviveFlags[0] = 0;
        a->reviveFlags[1] = 1;
      }
      return true;
    case kGameMsgReviveGetUp:
      if (Actor_IsPlayerBody(a)) {
        // The player gets up from stance 3 to stance 0 where the box test passes and to stance 1
        // where it does not. Without a context move the stance is left alone.
        if (Actor_IsPlayerControlled(a) && a->stance == 3 && a->contextMove)
          Actor_SetStance(a, GamePlayerRoomTests_Get()->ContextMove_TestStanceBox(a, false) ? 0 : 1, false);
        // Undoes the category given by the incapacitate message.
        if (a->physicsHandle && a->physicsHandle->body) a->physicsHandle->body->collisionCategories = kPlayerBodyCategory;
        Actor_IgnorePartnersBody(a);
        a->downed = 0;
      }
      return true;
    case kGameMsgItemSubState: case kGameMsgItemAction:
      // An AI body busy with its weapon ignores these two types; the two below are passed to the
      // holder even then.
      if (Actor_IsAIBody(a) && Actor_IsWeaponBusy(a)) return true;
      [[fallthrough]];
    case kGameMsgItemRequest: case kGameMsgItemUse:
      if (a->weaponHolder) weapons->WeaponHolder_HandleMessage(a->weaponHolder, m);
      return true;
    case kGameMsgItemFire: case kGameMsgScopeGlint: case kGameMsgAmmoResyncA: case kGameMsgAmmoResyncB: {
      WeaponHolder* holder = a->GetWeaponHolder();
      // Unlike the item messages above, these report false when the body has no holder.
      return holder ? weapons->WeaponHolder_HandleMessage(holder, m) : false;
    }
    case kGameMsgPlaySound:
      // Other bodies consume the message in silence.
      if (GamePlayerLocal_Get()->IsLocalPlayerEntity(a->guid)) Actor_PlayMessageSound(a, m);
      return true;
    case kGameMsgNearMiss:
      // The near miss: {sound, point byte, pad, point, volume, shooter,
      // kind}, only from the host or the shooter's machine.
      if (!CharMsg_FromHostOrOwnerOf(m, a->guid, CharMsg_Word(m, 24), "body")) return true;
      if (GamePlayerLocal_Get()->IsLocalPlayerEntity(a->guid)) {
        const EntityGuid attacker = CharMsg_Word(m, 24);
        const Actor* from = attacker != kEntityGuidNone ? ActorRegistry_Find(attacker) : nullptr;
        // The indicator needs a shooter that is found on this machine and flagged as a marksman,
        // time at normal speed, and no suppression. The sound plays and the hit is recorded
        // without those conditions.
        if (from && (from->flags & kMsgFlagMarksman) && Time_GetScale() == 1.0f &&
            !HudHitIndicators_Get()->HitIndicator_Suppressed())
          HudHitIndicators_Get()->HitIndicator_Raise();
        Actor_PlayMessageSoundAt(a, m, 8, 20);
        // The message's own time is stored, not the time of arrival.
        a->hitMessageTime = m->time;
        a->hitMessageSource = attacker;
      }
      return true;
    case kGameMsgPickupTaken: Actor_HandlePickupMessage(a, m); return true;  // the interaction search's pickup
    // The values are stored for later use, and the matching received mark tells that they have
    // arrived.
    case kGameMsgDismountClip: a->netValues[0] = CharMsg_Word(m, 0); a->netReceived[0] = 1; return true;
    case kGameMsgDismountMoves: {
      // Maps the order of the payload words to value slots. It is not a plain run: the fifth word
      // goes to slot 8 and the sixth to slot 7.
      static const uint8_t kSlots[6] = {1, 2, 3, 6, 8, 7};
      for (uint32_t i = 0; i < 6; ++i) a->netValues[kSlots[i]] = CharMsg_Word(m, 4 * i);
      a->netReceived[1] = 1;
      return true;
    }
    case kGameMsgDismountSideJump: {
      // Slots 6 and 8 are shared with kGameMsgDismountMoves, so whichever message comes later sets
      // them.
      static const uint8_t kSlots[3] = {4, 6, 8};
      for (uint32_t i = 0; i < 3; ++i) a->netValues[kSlots[i]] = CharMsg_Word(m, 4 * i);
      a->netReceived[2] = 1;
      return true;
    }
    case kGameMsgTankCommanderSetup:
      // These four go to a separate array and set no received mark.
      for (uint32_t i = 0; i < 4; ++i) a->netValuesB[i] = CharMsg_Word(m, 4 * i);
      return true;
    case kGameMsgLookBlend: Actor_SetLookBlendValue(a, CharMsg_Float(m, 0)); return true;
    case kGameMsgFacialAnim: Actor_StartFacialAnim(a, CharMsg_Word(m, 0)); return true;
    case kGameMsgShotSummary:
      // The summary belongs to the player, so it is passed on under the player id and not the
      // body's guid.
      GameEntitiesPlayerInfo_Get()->PlayerInfo_HandleMessage(a->playerId, m);
      return true;
    case kGameMsgKilledInVehicle: a->flags |= kMsgFlagKilledInVehicle; return true;
    case kGameMsgCorpseClaim: a->claimId = CharMsg_Word(m, 0); return true;
    case kGameMsgOtherItem: Actor_PollWeaponItem(a); return true;
    case kGameMsgRespawnPlace: AMsgRespawn(a, m); return true;
    case kGameMsgDeathNotice:
      // The owner's sounds are stopped first, then the event kept on the actor is released.
      AudioEvents_Get()->StopOwner(a->guid);
      AudioEvents_Get()->ReleaseEvent(&a->soundEvent);
      return true;
    case kGameMsgTeamCall: AMsgTeamCall(a, m); return true;
    default:
      // Start and stop messages are offered to the move controller first; what it declines, and
      // any other type, goes to the base.
      if ((m->type == kMoveMsgStart || m->type == kMoveMsgStop) && a->moveController &&
          a->moveController->HandleMessage(m))
        return true;
      return GameEntityBody_HandleMessage(a, m);
  }
}

bool Actor_IsOpponentOfLocalPlayer(Actor* a) {
  const uint32_t type = GameType_Current();
  // In these two types every body counts as an opponent, without looking at sides.
  if (type == 5 || type == 7) return true;
  if (type == 4 || type == 6 || type == 8 || type == 10 || type == 11 || type == 12 || type == 13) {
    uint8_t mine = 0, theirs = 0;
    GameMultiplayerSetup* mp = GameMultiplayerSetup_Get();
    const uint32_t local = GamePlayerLocal_Get()->LocalPlayerEntityId();
    // Without both player ids, or without a side for each, the sides cannot be compared and the
    // answer is no.
    if (local == kEntityGuidNone || a->playerId == kEntityGuidNone) return false;
    if (!mp->PlayerList_Side(local, &mine) || !mp->PlayerList_Side(a->playerId, &theirs)) return false;
    return mine != theirs;
  }
  // In the remaining game types the AI bodies are the opponents.
  return Actor_IsAIBody(a);
}

Actor* Actor_FindLocalPlayersBody() {
  GamePlayerLocal* player = GamePlayerLocal_Get();
  const uint32_t body = player->LocalPlayer_BodyId();
  // The recorded body id is tried first; the player's entity id is the fallback when no body is
  // recorded or the recorded one is not registered.
  if (body != kEntityGuidNone)
    if (Actor* a = ActorRegistry_Find(body)) return a;
  const uint32_t local = player->LocalPlayerEntityId();
  return local != kEntityGuidNone ? ActorRegistry_Find(local) : nullptr;
}

bool Actor_IsValidTarget(Actor* a, bool requireAlive) {
  Actor* mine = Actor_FindLocalPlayersBody();
  // Without a local body there is no team to compare with, and the teams count as different.
  const bool differs = !mine || Actor_GetTeam(mine) != Actor_GetTeam(a);
  // For a player's body the answer depends on the session and the team; requireAlive plays no
  // part.
  if (Actor_IsPlayerBody(a)) return NetGame_IsNetworked() && !NetGame_IsHost() && Game_IsAdversarial() && differs;
  // Other bodies must carry a weapon item, be running and be on another team; a dead one passes
  // when requireAlive is false.
  return Actor_GetWeaponItem(a) != 0 && (Actor_IsAlive(a) || !requireAlive) && EntityCore_IsRunning(a) && differs;
}

bool Actor::IsHostileAi() { return Actor_IsOpponentOfLocalPlayer(this); }
// This asks about team, weapon and state, while IsHostileAi goes by game type and side, so the two
// can differ for the same body.
bool Actor::IsHostileToLocalPlayer(bool requireAlive) { return Actor_IsValidTarget(this, requireAlive); }
