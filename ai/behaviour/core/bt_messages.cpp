/*
 * Gates entity messages by payload length and then by sender, so that BTMessage_Word and
 * BTMessage_Byte, which check no bounds themselves, can afterwards read within the accepted
 * length.
 */
#include "ai/behaviour/core/bt_messages.h"

#include <cstring>

#include "app/console.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"

uint32_t BTMessage_NeededBytes(uint16_t type) {
  switch (type) {
    case 42: return 5;
    case 67: return 24;
    case 105: return 6;
    case 122: return 8;
    default: return 0;
  }
}

bool BTMessage_Accept(const NetMessage* m, uint32_t ownerGuid, bool hostOnly, const char* what) {
  const uint32_t need = BTMessage_NeededBytes(m->type);
  if (need && (!m->payload || m->payloadLength < need)) {
    Console_PrintfNarrow("Message %u for the %s of %u dropped: %u payload bytes, %u needed", uint32_t(m->type), what,
                         ownerGuid, uint32_t(m->payloadLength), need);
    return false;
  }
  if (m->sender == kNetMachineLocal) return true;
  const NetGame* game = NetGame_Get();
  // The host passes even for an entity it does not own; with no game at all, every sender passes.
  if (!game || m->sender == game->hostPlayerId) return true;
  if (!hostOnly && NetGame_SenderOwns(m, ownerGuid)) return true;
  Console_PrintfNarrow("Message %u for the %s of %u from machine %u refused", uint32_t(m->type), what, ownerGuid,
                       m->sender);
  return false;
}

uint32_t BTMessage_Word(const NetMessage* m, uint32_t offset) {
  uint32_t w;
  // Copying bytes lets the word start at an offset that is not a multiple of four.
  std::memcpy(&w, static_cast<const uint8_t*>(m->payload) + offset, 4);
  return w;
}

uint8_t BTMessage_Byte(const NetMessage* m, uint32_t offset) { return static_cast<const uint8_t*>(m->payload)[offset]; }
