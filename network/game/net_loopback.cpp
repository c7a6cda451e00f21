#include "network/game/net_loopback.h"

#include <cstring>

#include "app/console.h"
#include "app/console_registry.h"
#include "foundation/streams/bit_stream.h"
#include "foundation/time/clock.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "network/contact_effects/contact_effect.h"
#include "network/contact_effects/contact_snapshot.h"
#include "network/replication/net_msg_table.h"
#include "network/replication/net_replication.h"
#include "network/replication/world_state.h"

namespace {

// The mirror's state: whether the next game begins with it, whether it is
// attached and its machine, and the contact effects it keeps of the host's
// snapshots in a table of its own (the host's are this machine's), with the
// time of the latest snapshot and the count last traced.
struct LoopbackState {
  bool enabled = false;
  bool attached = false;
  int32_t machine = -1;
  TimedContactTable* contacts = nullptr;
  float latestSnapshot = 0.0f;
  uint32_t contactsTraced = 0;
};
LoopbackState g_mirror;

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

// The mirror applies the host's snapshot as a client does, to its own
// table: it starts, moves and stops its copies of the host's effects there.
void MirrorSnapshot(const NetMessage* m) {
  const bool tracing = NetReplication_Tracing();
  if (tracing && !(m->payload && m->payloadLength))
    Console_PrintfNarrow("Network.TraceReplication: mirror: no contact effect running");
  if (!g_mirror.contacts) return;
  TimedContacts_UseTable(g_mirror.contacts);
  TimedContacts_Expire(GameClock_Time());
  WorldState_ReadSnapshot(m, &g_mirror.latestSnapshot, "mirror: ");
  const uint32_t held = TimedContacts_Count();
  TimedContacts_UseTable(nullptr);
  if (tracing && held != g_mirror.contactsTraced)
    Console_PrintfNarrow("Network.TraceReplication: mirror: %u contact effects held", held);
  g_mirror.contactsTraced = held;
}

class LoopbackTransport : public NetRouteHooks {
 public:
  bool HasOtherMachines() override { return true; }
  bool Send(const NetMessage* m) override { return Mirror(m), true; }
  bool SendToMachine(const NetMessage* m, int32_t machine) override {
    if (machine == g_mirror.machine) Mirror(m);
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

LoopbackTransport* Transport() {
  static LoopbackTransport transport;
  return &transport;
}

}  // namespace

bool NetLoopback_Enabled() { return g_mirror.enabled; }

void NetLoopback_Attach() {
  if (!g_mirror.enabled || g_mirror.attached || !NetGame_Get()) return;
  const uint32_t players[1] = {kNetLoopbackPlayer};
  g_mirror.machine = NetGame_AddMachine(players, 1, nullptr);
  if (g_mirror.machine <= 0) {
    Console_PrintfNarrow("Network.Loopback: no machine slot for the mirror");
    return;
  }
  NetMessage_SetRouteHooks(Transport());
  g_mirror.contacts = TimedContactTable_Create();
  g_mirror.latestSnapshot = 0.0f;
  g_mirror.contactsTraced = 0;
  g_mirror.attached = true;
  Console_PrintfNarrow("Network.Loopback: the mirror is machine %d, player %u", g_mirror.machine, kNetLoopbackPlayer);
}

void NetLoopback_Detach() {
  if (!g_mirror.attached) return;
  NetMessage_SetRouteHooks(nullptr);
  TimedContactTable_Destroy(g_mirror.contacts);
  g_mirror.contacts = nullptr;
  g_mirror.attached = false;
  g_mirror.machine = -1;
}

void NetLoopback_RegisterConsole() {
  if (Console_FindVariable(u"Network.Loopback")) return;
  ConsoleVariable* v =
      Console_RegisterVariable(u"Network.Loopback", kConsoleVarBool, ConsoleVarDesc_Bool(&g_mirror.enabled));
  ConsoleVariable_SetHelp(v, "Begins the next game as the host of a network game whose one client is a mirror here.");
}
