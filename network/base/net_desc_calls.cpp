/*
 * Forwards descriptor requests through one table of function pointers, copied at installation;
 * with an entry unset, a request does nothing or answers false.
 */
#include "network/base/net_desc_calls.h"

namespace {
NetDescCalls g_netDescCalls;
}  // namespace

void NetDescCalls_Install(const NetDescCalls* calls) { g_netDescCalls = calls ? *calls : NetDescCalls{}; }

void NetMsgDesc_ForgetObject(uint32_t guid) {
  if (g_netDescCalls.forgetObject) g_netDescCalls.forgetObject(guid);
}

bool NetPacked_StructureSize(uint16_t type, uint16_t subtype, uint32_t* size) {
  // `size` stays untouched when no call is installed.
  return g_netDescCalls.structureSize && g_netDescCalls.structureSize(type, subtype, size);
}

bool NetPacked_Decode(NetMessage* message, uint32_t packedBytes, const uint8_t* data) {
  return g_netDescCalls.decodePacked && g_netDescCalls.decodePacked(message, packedBytes, data);
}
