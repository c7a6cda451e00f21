#include "network/game/net_loopback.h"

#include <cstring>

#include "app/console.h"
#include "app/console_registry.h"
#include "foundation/streams/bit_stream.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "network/contact_effects/contact_snapshot.h"
#include "network/replication/net_msg_table.h"
#include "network/replication/net_replication.h"
#include "network/replication/world_state.h"

namespace {

bool g_loopback = false;
bool g_attached = false;
int32_t g_machine = -1;

void MirrorImpact(const NetMessage* m) {
  if (!m->payload || !m->payloadLength) return;
  const uint32_t length = m->payloadLength < kNetImpactBytes ? m->payloadLength : kNetImpactBytes;
  BitReader r;
  BitReader_Init(&r, static_cast<const uint8_t*>(m->payload), length * 8);
  DecalImpact impact;
  if (!ImpactEvent_Read(&impact, &r)) return;
  if (NetReplication_Tracing())
    Console_PrintfNarrow("Network.TraceReplication: mirror: decal impact of set %u at %.2f %.2f %.2f", impact.decalId,
                         impact.position.x, impact.position.y, impact.position.z);
  // The mirror places what it receives, as a client does; its own physics
  // is this machine's, which places the host's.
  WorldState_PlaceImpact(impact);
}

void MirrorSnapshot(const NetMessage* m) {
  if (!NetReplication_Tracing()) return;
  uint32_t events = 0;
  if (m->payload && m->payloadLength) {
    BitReader r;
    BitReader_Init(&r, static_cast<const uint8_t*>(m->payload), m->payloadLength * 8);
    events = BitReader_ReadBits(&r, 5) + 1;
    for (uint32_t i = 0; i < events; ++i) {
      ContactEvent e;
      if (!ContactEvent_Read(&e, &r)) break;
      Console_PrintfNarrow("Network.TraceReplication: mirror: contact effect of %u on %u, flags %08x", e.a, e.b,
                           e.flags);
    }
  }
  if (!events) Console_PrintfNarrow("Network.TraceReplication: mirror: no contact effect running");
}

class LoopbackTransport : public NetRouteHooks {
 public:
  bool HasOtherMachines() override { return true; }
  bool Send(const NetMessage* m) override { return Mirror(m), true; }
  bool SendToMachine(const NetMessage* m, int32_t machine) override {
    if (machine == g_machine) Mirror(m);
    return true;
  }
  void Mirror(const NetMessage* m) {
    if (!m) return;
    switch (m->type) {
      case kNetMsgBundle:
        NetReplication_ApplyBundleMirrored(m->payload, m->payloadLength, m->time);
        break;
      case kNetMsgContactSnapshot:
        MirrorSnapshot(m);
        break;
      case kNetMsgDecalImpact:
        MirrorImpact(m);
        break;
      default:
        break;
    }
  }
};
LoopbackTransport g_transport;

}  // namespace

bool NetLoopback_Enabled() { return g_loopback; }

void NetLoopback_Attach() {
  if (!g_loopback || g_attached || !NetGame_Get()) return;
  const uint32_t players[1] = {kNetLoopbackPlayer};
  g_machine = NetGame_AddMachine(players, 1, nullptr);
  if (g_machine <= 0) {
    Console_PrintfNarrow("Network.Loopback: no machine slot for the mirror");
    return;
  }
  NetMessage_SetRouteHooks(&g_transport);
  g_attached = true;
  Console_PrintfNarrow("Network.Loopback: the mirror is machine %d, player %u", g_machine, kNetLoopbackPlayer);
}

void NetLoopback_Detach() {
  if (!g_attached) return;
  NetMessage_SetRouteHooks(nullptr);
  g_attached = false;
  g_machine = -1;
}

void NetLoopback_RegisterConsole() {
  if (Console_FindVariable(u"Network.Loopback")) return;
  ConsoleVariable* v = Console_RegisterVariable(u"Network.Loopback", kConsoleVarBool, ConsoleVarDesc_Bool(&g_loopback));
  ConsoleVariable_SetHelp(v, "Begins the next game as the host of a network game whose one client is a mirror here.");
}
