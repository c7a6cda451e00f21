// Chat records from other machines over any bytes: the first byte picks the
// deliverer (0 the member that wrote the record, 1 another member, 2 a
// stranger, 3 the lobby's message 12), the rest is the record as it travels.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "network/lobby/lobby_system.h"
#include "network/online/chat.h"
#include "network/online/online_services.h"

namespace {

class FuzzTransport final : public NetTransportService {
 public:
  uint32_t BackendId() const override { return 1; }
  bool LocalUserId(StoreUserId* out) override {
    out->id = 1000;
    out->spare = 0;
    return true;
  }
};

FuzzTransport g_transport;

void AddMember(uint64_t user, uint32_t memberId) {
  LobbyPlayerInfo info;
  for (int i = 0; i < 8; ++i) info.identity[i] = uint8_t(user >> (8 * i));
  info.memberId = memberId;
  info.name[0] = u'A' + char16_t(memberId);
  Lobby_AddPlayer(info);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  OnlineLink_State().status = 2;
  OnlineLink_State().level = 1;
  OnlineServices_SetCurrent(kOnlineTransport, &g_transport);
  LobbySystem_Startup();
  LobbySystem& s = LobbySystem_Get();
  s.lobby = new Lobby(4, 0, nullptr, 0);
  Lobby_CreatePlayerObjects(s.lobby);
  AddMember(1000, 1);
  AddMember(2000, 2);
  AddMember(3000, 3);
  // A copy of exactly the input's bytes, so a read past it is caught.
  const std::vector<uint8_t> record(data + 1, data + size);
  static const uint64_t kSenders[3] = {2000, 3000, 4000};
  const uint8_t road = data[0] % 4;
  if (road < 3) Chat_ReceivePacket(record.data(), uint32_t(record.size()), kSenders[road]);
  else Chat_ReceiveServerRecord(record.data(), uint32_t(record.size()));
  for (uint32_t age = 0; age < kChatRing; ++age) (void)Chat_GetMessage(age);
  (void)Chat_TextBlob();
  LobbySystem_Reset();
  OnlineServices_SetCurrent(kOnlineTransport, nullptr);
  return 0;
}
