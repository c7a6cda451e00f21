// The characters' message field readers and sender checks.
#include "game/characters/shared/message_checks.h"

#include <cstring>

#include "app/console.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"

uint32_t CharMsg_Word(const NetMessage* m, uint32_t offset) {
  uint32_t w;
  // Copied as bytes because a payload offset need not be aligned for a word. The length is not
  // tested here, so the payload must already be known to hold offset + 4 bytes.
  std::memcpy(&w, static_cast<const uint8_t*>(m->payload) + offset, 4);
  return w;
}
float CharMsg_Float(const NetMessage* m, uint32_t offset) {
  float f;
  std::memcpy(&f, static_cast<const uint8_t*>(m->payload) + offset, 4);
  return f;
}
bool CharMsg_FromHostOrOwnerOf(const NetMessage* m, uint32_t guid, uint32_t about, const char* what) {
  if (m->sender == kNetMachineLocal) return true;
  const NetGame* game = NetGame_Get();
  // Ownership is tested on about, not on guid, which only names the receiver in the console line.
  // Without a game there is no host to compare with and the message passes.
  if (!game || m->sender == game->hostPlayerId || NetGame_SenderOwns(m, about)) return true;
  Console_PrintfNarrow("Message %u for %s %u from machine %u refused: it does not own %u", uint32_t(m->type), what,
                       guid, m->sender, about);
  return false;
}
uint8_t CharMsg_Byte(const NetMessage* m, uint32_t offset) { return static_cast<const uint8_t*>(m->payload)[offset]; }

bool CharMsg_Accept(const NetMessage* m, uint32_t guid, uint32_t need, CharMsgSender rule, const char* what) {
  // The length comes before the sender, so a short local message is dropped too; need 0 skips the
  // payload test altogether.
  if (need && (!m->payload || m->payloadLength < need)) {
    Console_PrintfNarrow("Message %u for %s %u dropped: %u payload bytes, %u needed", uint32_t(m->type), what, guid,
                         uint32_t(m->payloadLength), need);
    return false;
  }
  if (m->sender == kNetMachineLocal) return true;
  const NetGame* game = NetGame_Get();
  if (!game || m->sender == game->hostPlayerId || rule == kCharMsgAnyone) return true;
  // Under kCharMsgHost this cannot match, so even the owner is refused.
  if (rule == kCharMsgHostOrOwner && NetGame_SenderOwns(m, guid)) return true;
  Console_PrintfNarrow("Message %u for %s %u from machine %u refused", uint32_t(m->type), what, guid, m->sender);
  return false;
}
