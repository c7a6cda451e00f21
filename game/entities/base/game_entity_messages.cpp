// GameEntity's message handler with the length and sender rules of the
// game's message types; the engine's types go on to the physical object,
// whose own rules then apply.
#include <cstring>

#include "game/flow/services/game_weapons_damage_records.h"
#include "animation/services/game_weapons_holders.h"
#include "animation/services/net_service.h"
#include "app/console.h"
#include "entity/scripts/message_scripts.h"
#include "game/entities/base/game_entity.h"
#include "game/entities/base/game_entity_damage.h"
#include "game/flow/game_message_kinds.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"

namespace {
// These rules decide only for senders other than this machine and the host, because
// GameEntity_AcceptMessage lets those two through before it asks. For such a sender
// kGameMsgHostOnly simply means refusal.
enum GameMsgSender { kGameMsgAnyone, kGameMsgHostOnly, kGameMsgHostOrOwner, kGameMsgHostOrAttacker };

GameMsgSender GameEntityWhoMaySend(uint32_t type) {
  switch (type) {
    case 27: case 28: case 29: case 30: case 152: case 153: case kGameMsgScriptValue: case kGameMsgSlotSwitch:
    case kGameMsgSlotSwitchNow: case kGameMsgSlotSelect: case kGameMsgSlotSelectNow: case kGameMsgSlotGive:
    case kGameMsgItemEmptied: case kGameMsgBodyHitRaw: case kGameMsgBodyHitPacked: case kGameMsgImpactRaw:
    case kGameMsgImpactPacked: case kGameMsgTagState: case kGameMsgRespawnPlace:
      return kGameMsgHostOrOwner;
    // Damage is applied on the host: set-health requests, the down state
    // and the kill report come only from there.
    case kGameMsgSetHealth: case kGameMsgIncapacitate: case kGameMsgShotSummary: return kGameMsgHostOnly;
    case kGameMsgDamageRaw: case kGameMsgDamagePacked: return kGameMsgHostOrAttacker;
    default: return kGameMsgAnyone;  // 32805, 32875, 32876 and the engine's own
  }
}

// The least payload each handled game type reads; a shorter one is dropped.
uint32_t GameEntityMinPayload(uint32_t type) {
  // A result of 0 switches the length check off, null payloads included, so a case that reads the
  // payload itself needs an entry here. Set health asks for 4 bytes rather than its full 16
  // because a bare value is a valid request.
  switch (type) {
    case kGameMsgSetHealth: case kGameMsgScriptValue: return 4;
    case kGameMsgTagState: return kTagPayloadBytes;
    case kGameMsgRespawnPlace: return 28;
    case kGameMsgIncapacitate: return 1;
    case kGameMsgShotSummary: return 36;
    default: return 0;
  }
}

// Does no length check of its own; the four bytes at offset must already be known to exist. The
// memcpy keeps the read valid when the payload is not aligned for a 32-bit word.
uint32_t PayloadWord(const NetMessage* m, uint32_t offset) {
  uint32_t v = 0;
  std::memcpy(&v, static_cast<const uint8_t*>(m->payload) + offset, 4);
  return v;
}

// An entity without a handle or without a body counts as not enabled.
bool BodyEnabled(const PhysicalObject* e) {
  return e->handle && e->handle->body && !(e->handle->body->flags & kBodyDisabled);
}

// Only sends the state and leaves e->tagged alone; the field changes when kGameMsgTagState comes
// back through the handler. The payload starts with the entity's guid and kEntityGuidNone, and
// bytes not written here stay zero.
void SendTagState(GameEntity* e) {
  uint8_t payload[kTagPayloadBytes] = {};
  const uint32_t words[2] = {e->guid, kEntityGuidNone};
  std::memcpy(payload, words, 8);
  const uint32_t flags = 0x1u;
  std::memcpy(payload + kTagFlagsOffset, &flags, 4);
  NetMessage* m = NetMessage_Alloc(kGameMsgTagState, sizeof(payload), e->classId, payload);
  // With no message allocated the entity stays untagged, so a later tag request can try again.
  if (!m) return;
  m->destination = 0;  // the server
  m->target = e->guid;
  NetMessage_Route(m, true, true);
}
}  // namespace

// The length test comes first and binds every sender, this machine and the host included, since
// the handler reads the payload on the strength of it. Sender rules follow.
bool GameEntity_AcceptMessage(const GameEntity* e, const NetMessage* m) {
  const uint32_t need = GameEntityMinPayload(m->type);
  if (need && (!m->payload || m->payloadLength < need)) {
    Console_PrintfNarrow("Message %u for game entity %u dropped: %u payload bytes, %u needed", uint32_t(m->type),
                         e->guid, uint32_t(m->payloadLength), need);
    return false;
  }
  // This test has to stand before the host shortcut below, which would otherwise let a raw record
  // from the host through.
  if (m->type == kGameMsgHitInfoRaw && !NetGame_FromThisMachine(m)) {
    // The raw exit record is this machine's own copy; even the host sends
    // the packed form 32875.
    Console_PrintfNarrow("Raw exit record for game entity %u from machine %u dropped", e->guid, m->sender);
    return false;
  }
  if (m->sender == kNetMachineLocal) return true;
  const NetGame* game = NetGame_Get();
  if (!game || m->sender == game->hostPlayerId) return true;
  switch (GameEntityWhoMaySend(m->type)) {
    case kGameMsgAnyone: return true;
    case kGameMsgHostOnly: break;
    case kGameMsgHostOrOwner:
      if (NetGame_SenderOwns(m, e->guid)) return true;
      break;
    case kGameMsgHostOrAttacker: {
      uint32_t attacker = kEntityGuidNone;
      // A record that cannot be decoded, or that names no attacker, falls through to the refusal.
      // A machine other than the host can therefore deliver damage only for an attacker it owns
      // itself.
      if (GameWeaponsDamageRecords_Get()->DamageRecord_Attacker(m->payload, m->payloadLength,
                                                                m->type == kGameMsgDamagePacked, &attacker) &&
          attacker != kEntityGuidNone && m->sender == NetService_Get()->OwnerMachineOf(attacker))
        return true;
      break;
    }
  }
  Console_PrintfNarrow("Message %u for game entity %u from machine %u refused", uint32_t(m->type), e->guid,
                       m->sender);
  return false;
}

bool GameEntity::HandleMessage(NetMessage* message) { return GameEntity_HandleMessage(this, message); }

// A refused message answers true as well: it counts as dealt with and PhysicalObject never sees
// it. Only a null message or the base handler can give false.
bool GameEntity_HandleMessage(GameEntity* e, NetMessage* m) {
  if (!m) return false;
  if (!GameEntity_AcceptMessage(e, m)) return true;
  switch (m->type) {
    case 27:
      e->PhysicalObject::HandleMessage(m);
      // The base handler has to run first, because bit 0x1 records whether the body is enabled
      // after message 27 took effect. Message 28 reads the bit back.
      if (BodyEnabled(e)) e->gameFlags |= 0x1u;
      else e->gameFlags &= ~0x1u;
      PhysicalObject_SetNetFlags(e, e->netFlags | kPhysNetCollisionsOff);
      return true;
    case 28:
      e->PhysicalObject::HandleMessage(m);
      // Collisions return only if the body was enabled when message 27 was handled; otherwise
      // kPhysNetCollisionsOff stays set.
      if (e->gameFlags & 0x1u) PhysicalObject_SetNetFlags(e, e->netFlags & ~kPhysNetCollisionsOff);
      return true;
    case 29: case 30:
      e->PhysicalObject::HandleMessage(m);
      PhysicalObject_Forward(e, m, kNetDestLocalObject, true);
      return true;
    case kGameMsgScriptValue:
      e->scriptValue = PayloadWord(m, 0);
      PhysicalObject_Forward(e, m, kNetDestLocalObject, true);
      return true;
    case kGameMsgSetHealth: {
      // Set health: a lower value is taken as damage (so the death
      // operation runs), a higher one is set within the maximum.
      float target = 0.0f;
      std::memcpy(&target, m->payload, 4);
      // A NaN compares false with the current health, so without this exit it would go on to
      // GameEntity_ApplySetHealth.
      if (!(target == target)) return true;  // NaN
      // The full request {value, mode, damage kind, attacker}; a bare
      // value is an absolute health.
      GameEntitySetHealth request;
      request.value = target;
      // A payload of 4 to 15 bytes keeps the defaults: mode 0, damage kind 0 and no attacker.
      if (m->payloadLength >= kSetHealthPayloadBytes) {
        request.mode = PayloadWord(m, 4);
        request.damageKind = PayloadWord(m, 8);
        request.attacker = PayloadWord(m, 12);
      }
      const float health = e->GetHealth();
      // With health 40 and a maximum of 100 in mode 0, a target of 60 sets 60 and 150 sets 100,
      // while 30 or 40 goes to GameEntity_ApplySetHealth. Requests in other modes go there
      // whatever their value.
      if (request.mode == 0 && target > health) e->health = target < e->maxHealth ? target : e->maxHealth;
      else GameEntity_ApplySetHealth(e, request);
      return true;
    }
    case kGameMsgTagRequest: {
      // A tag request from any member; the host decides.
      const NetGame* game = NetGame_Get();
      if (game && game->networked && !game->host) return true;
      if (EntityCore_IsRunning(e) && !e->IsPlayerControlled() && e->GetHealth() > 0.0f && !e->tagged)
        SendTagState(e);
      return true;
    }
    case kGameMsgTagState: {
      const bool on = (PayloadWord(m, kTagFlagsOffset) & 0x1u) != 0;
      if (!on) {
        e->tagged = 0;
      } else if (!e->tagged) {
        Entity_FireEventLinks(e, kEventTagged);
        e->tagged = 1;
      }
      return true;
    }
    case kGameMsgSlotSwitch: case kGameMsgSlotSwitchNow: case kGameMsgSlotSelect: case kGameMsgSlotSelectNow:
    case kGameMsgSlotGive: case kGameMsgItemEmptied:
      // Without a weapon holder the message is still forwarded to the local object.
      if (WeaponHolder* holder = e->GetWeaponHolder()) GameWeaponsHolders_Get()->WeaponHolder_HandleMessage(holder, m);
      PhysicalObject_Forward(e, m, kNetDestLocalObject, false);
      return true;
    case kGameMsgHitInfoPacked: case kGameMsgHitInfoRaw:
      PhysicalObject_Forward(e, m, kNetDestLocalObject, false);
      return true;
    case kGameMsgImpactRaw: case kGameMsgImpactPacked:
      PhysicalObject_Forward(e, m, kNetDestEveryone, false);
      return true;
    case kGameMsgDamageRaw: case kGameMsgDamagePacked:
      GameWeaponsDamageRecords_Get()->DamageMessage_Receive(m);
      return true;
    default:
      // Types that have a sender or length rule above but no case here, such as
      // kGameMsgRespawnPlace, also end up here once they have passed those rules.
      return e->PhysicalObject::HandleMessage(m);
  }
}
