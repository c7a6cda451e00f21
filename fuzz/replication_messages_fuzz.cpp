// What a client's system handling reads from its host, as a peer may send
// it: byte 0 picks a replication bundle (through the dispatcher, with
// objects of two described classes known here), any system message (bytes
// 1-2 its type, byte 3 the sender: 0 the host, else a stranger; byte 4
// odd: this machine hosts), a contact-effect snapshot or a decal impact;
// the rest is the payload. Nothing is read outside the payload and nothing
// created is left behind.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/streams/bit_stream.h"
#include "foundation/time/clock.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "network/game/net_game_connections.h"
#include "network/contact_effects/contact_effect.h"
#include "network/contact_effects/contact_snapshot.h"
#include "network/replication/net_msg_table.h"
#include "network/replication/net_replication.h"
#include "network/replication/net_system_dispatch.h"
#include "network/replication/world_state.h"
#include "network/transport/net_connection_game.h"

namespace {
constexpr uint32_t kFuzzHost = 1000;

bool FuzzGameHook(NetMessage*) { return true; }

void FuzzDescribe() {
  NetMsgDescTable_Install();
  NetMsgDesc* d = NetMsgDesc_Create(152, kNetReplDefaultClassId, 3, 12);
  NetMsgDesc_AddField(d, kNetFieldInt32, 0, 32, 2, 1, 0.0f);
  NetMsgDesc_AddField(d, kNetFieldFloat, 8, 32, 1, 1, 0.0f);
  NetMsgDesc_Finalise(d);
  NetMsgDesc* p = NetMsgDesc_Create(152, 40, 1, 12);
  NetMsgDesc_AddField(p, kNetFieldPosition, 0, 96, 1, 2, 0.01f);
  NetMsgDesc_Finalise(p);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5 || size > 4096) return 0;
  FuzzDescribe();
  NetGameSetup setup;
  setup.networked = true;
  setup.host = (data[4] & 1) != 0;
  if (!NetGame_BeginWith(setup, &FuzzGameHook)) return 0;
  NetGame_Get()->hostPlayerId = setup.host ? NetGame_Get()->localPlayerId : kFuzzHost;
  if (!setup.host) NetGame_Get()->localPlayerId = 1003;
  ContactEffectHandler_Current()->Init();
  GameClock_SetTime(10.0f);

  std::vector<uint8_t> payload(data + 5, data + size);
  NetMessage m{};
  m.destination = kNetDestSystem;
  m.sender = data[3] == 0 ? kFuzzHost : uint32_t(data[3]) << 8;
  m.payload = payload.empty() ? nullptr : payload.data();
  m.payloadLength = uint32_t(payload.size());
  m.time = 9.5f;
  switch (data[0] & 3) {
    case 0:
      m.type = kNetMsgBundle;
      break;
    case 1:
      m.type = uint16_t(data[1] | data[2] << 8);
      if (m.type == 212) m.type = 213;  // a movie: the game's own
      break;
    case 2:
      m.type = kNetMsgContactSnapshot;
      break;
    default:
      m.type = kNetMsgDecalImpact;
      break;
  }
  NetSystem_Dispatch(&m);
  // The same payload read again as a bundle meets the baselines the
  // first made.
  if ((data[0] & 3) == 0) NetSystem_Dispatch(&m);

  TimedContacts_ClearAll();
  ContactSnapshot_SetLatestTime(0.0f);
  NetGameConnections_Game()->disconnectReason = 0;
  NetGameConnections_Game()->established = false;
  NetMsgDescTable_Uninstall();
  NetGame_End();
  return 0;
}
