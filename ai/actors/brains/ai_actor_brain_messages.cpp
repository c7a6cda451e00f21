// The actor brain's own messages: the scripted target (32779) and the alert
// state (32780). The AI runs on the machine that owns the game state, so
// these come only from this machine; a message shorter than its fields is
// dropped whole. The weapon holder's 32838 and 32839 count as handled.
#include <cstring>

#include "ai/actors/brains/ai_actor_brain.h"
#include "ai/actors/perception/ai_targeting.h"
#include "ai/behaviour/core/bt_owner.h"
#include "app/console.h"
#include "entity/core/entity_core.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/streams/variant.h"
#include "game/flow/game_message_kinds.h"
#include "network/base/net_message.h"

namespace {

constexpr uint32_t kMessageSquadClass = 32784;
constexpr uint32_t kMessagePositionProperty = 0x02A6AF24u;
constexpr uint16_t kHandledA = kGameMsgItemSubState;
constexpr uint16_t kHandledB = kGameMsgItemRequest;

uint32_t MessageWord(const NetMessage* m, uint32_t offset) {
  uint32_t w;
  std::memcpy(&w, static_cast<const uint8_t*>(m->payload) + offset, 4);
  return w;
}

bool HasPosition(Entity* e) {
  VariantPtr v{nullptr};
  const bool has = e->GetProperty(kMessagePositionProperty, &v, nullptr) && Variant_AsVec3(&v);
  VariantPtr_Release(&v);
  return has;
}

}  // namespace

bool AIActorBrain::HandleMessage(NetMessage* m) {
  if (!m) return false;
  const uint16_t type = m->type;
  const bool own = type == kAIMessageScriptedTarget || type == kAIMessageAlertState || type == kHandledA ||
                   type == kHandledB;
  if (!own) {
    // The targeting object's sensors first (32777 and 32778), then the base.
    const bool sensed = targeting && targeting->HandleMessage(m);
    return BTInstance::HandleMessage(m) || sensed;
  }
  // The weapon holder's sub-state and request reach the brain after the
  // Character's own sender check (a client's messages about its own soldier
  // among them): they change nothing here, so they are taken from anyone.
  if (type == kHandledA || type == kHandledB) return true;
  const uint32_t self = owner ? owner->GetGuid() : kEntityGuidNone;
  if (m->sender != kNetMachineLocal) {
    Console_PrintfNarrow("Message %u for the AI brain of %u from machine %u refused", uint32_t(type), self, m->sender);
    return false;
  }
  const uint32_t need = type == kAIMessageScriptedTarget ? 16 : type == kAIMessageAlertState ? 5 : 0;
  if (need && (!m->payload || m->payloadLength < need)) {
    Console_PrintfNarrow("Message %u for the AI brain of %u dropped: %u payload bytes, %u needed", uint32_t(type), self,
                         uint32_t(m->payloadLength), need);
    return false;
  }
  if (type == kAIMessageScriptedTarget) {
    const uint32_t mode = MessageWord(m, 0), kind = MessageWord(m, 4);
    if (mode == 1) {
      scriptedTarget = EntityRef{kEntityGuidNone, 0, 0};
    } else if (mode == 0) {
      const uint32_t guid = kind == 1 ? MessageWord(m, 12) : kEntityGuidNone;
      Entity* e = guid != kEntityGuidNone ? Entity_FindByGuid(guid) : nullptr;
      if (e && e->classId == kMessageSquadClass) scriptedTarget = EntityRef{kEntityGuidNone, 0, 0};
      else if (e && HasPosition(e)) scriptedTarget = EntityRef{guid, e->classId, 0};
      else if (!e) scriptedTarget = EntityRef{guid, 0, 0};
    }
    return true;
  }
  if (type == kAIMessageAlertState) {
    const int32_t state = int32_t(MessageWord(m, 0));
    const uint8_t mode = static_cast<const uint8_t*>(m->payload)[4];
    if (state != alertState) {
      SetAlertState(state);
      RevealNearestHostile(mode);
    }
    justAlerted = 0;
    return true;
  }
  return true;
}
