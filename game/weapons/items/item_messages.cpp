// Who may send the equipment messages, and how long they must be. State the
// authority has settled comes from the host or from the machine that owns
// the holder's owner; requests for the authority come only from the owner's
// machine. Messages made on this machine always pass the sender test.
#include "app/console.h"
#include "game/weapons/items/weapon_holder.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"

namespace {
enum class ItemSender { kHostOrOwner, kOwner };

uint32_t NeededBytes(uint16_t type) {
  switch (type) {
    case kMsgItemSubState:
    case kMsgItemRequest:
    case kMsgItemAction:
    case kMsgItemUse:
      return 16;
    case kMsgSlotGive:
    case kMsgItemFire:
    case kGameMsgAmmoResyncA:
    case kGameMsgAmmoResyncB:
      return 12;
    case kMsgSlotSwitch:
    case kMsgSlotSwitchNow:
    case kMsgSlotSelect:
    case kMsgSlotSelectNow:
    case kMsgItemEmptied:
      return 8;
    default:
      return 0;
  }
}

ItemSender RuleFor(uint16_t type) {
  switch (type) {
    case kMsgItemAction:
    case kMsgItemUse:
    case kMsgSlotSelect:
    case kMsgSlotSelectNow:
      return ItemSender::kOwner;
    default:
      return ItemSender::kHostOrOwner;
  }
}
}  // namespace

bool WeaponHolder_AcceptMessage(const WeaponHolder* h, const NetMessage* m) {
  const uint32_t need = NeededBytes(m->type);
  if (need && (!m->payload || m->payloadLength < need)) {
    Console_PrintfNarrow("Equipment message %u for entity %u dropped: %u payload bytes, %u needed", uint32_t(m->type),
                         h->ownerId, uint32_t(m->payloadLength), need);
    return false;
  }
  if (m->sender == kNetMachineLocal) return true;
  const NetGame* game = NetGame_Get();
  if (!game) return true;
  const bool fromHost = m->sender == game->hostPlayerId;
  const bool fromOwner = NetGame_SenderOwns(m, h->ownerId);
  bool ok = false;
  switch (RuleFor(m->type)) {
    case ItemSender::kHostOrOwner:
      ok = fromHost || fromOwner;
      // A shot item is reported by the shooter's machine (the target word).
      if (m->type == kMsgItemEmptied) ok = ok || NetGame_SenderOwns(m, m->target);
      break;
    case ItemSender::kOwner: ok = fromOwner; break;
  }
  if (!ok)
    Console_PrintfNarrow("Equipment message %u for entity %u from machine %u refused", uint32_t(m->type), h->ownerId,
                         m->sender);
  return ok;
}
