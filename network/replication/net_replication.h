// Replication bundles: on the authority of a networked game the entities'
// unreliable state messages (type 152 and the other described types) are
// offered here instead of being sent whole; only the fields that changed
// since the last pass go out, per receiving player, packed into one bundle
// (system message 155) per send tick. The receiving machine rebuilds each
// object's whole state from its baseline and delivers it as an ordinary
// entity message.
//
//   NetReplication_Start();          // the network game begins
//   NetReplication_BeginFrame();     // every frame, before the entities post
//   NetReplication_Offer(message);   // the router: true when taken
//   NetReplication_EndFrame();       // the send tick: the bundles go out
//   NetReplication_ApplyBundle(payload, length, time);  // system message 155
//   NetReplication_Stop();           // every descriptor destroyed
//
// Far objects are updated less often for a player, every object sends a
// complete update every 5 seconds and each change goes out in the next
// three passes as well.
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"
#include "foundation/streams/bit_stream.h"

struct NetMessage;
struct NetReplObject;
struct NetReplBaseline;

constexpr uint32_t kNetBundleBytes = 1024;
constexpr uint32_t kNetBundleMaxEntries = 255;
constexpr uint32_t kNetReplDefaultClassId = 32770;
constexpr uint16_t kNetMsgBundle = 155;

struct NetReplicationBundle {
  BitWriter writer;
  uint8_t buffer[kNetBundleBytes] = {};
  uint32_t objectEntries = 0;
  uint32_t timeEntries = 0;
  float time = 0.0f;
  uint8_t timeDeltaPending = 0;
  uint8_t hasViewpoint = 0;
  Vec3 viewpoint{0, 0, 0};
  uint32_t playerId = 999;
};

// Where the placed objects are: the receiving player's character (a
// viewpoint while its scale is above 0) and whether distance levels apply
// to an object at a squared distance. The default knows no object.
class NetReplicationWorld {
 public:
  virtual ~NetReplicationWorld() = default;
  // The live placed object of the GUID: its position and scale.
  virtual bool FindObject(uint32_t /*guid*/, Vec3* /*position*/, float* /*scale*/) { return false; }
  virtual bool DistanceThrottled(uint32_t /*guid*/, float /*distanceSquared*/) { return false; }
};
void NetReplication_SetWorld(NetReplicationWorld* world);

// The game asks for one bundle per player (before its first network game).
void NetReplication_SetPerPlayerRequested(bool requested);

void NetReplication_Start();
void NetReplication_Stop();
bool NetReplication_Started();
bool NetReplication_PerPlayer();
void NetReplication_BeginFrame();
void NetReplication_EndFrame();
bool NetReplication_Offer(NetMessage* message);
bool NetReplication_Encode(NetReplObject* record, NetMessage* message);
void NetReplication_ApplyBundle(const void* payload, uint32_t length, float time);
// The same into the baselines only: the states rebuilt are not delivered
// (a mirror of another machine inside this program).
void NetReplication_ApplyBundleMirrored(const void* payload, uint32_t length, float time);

void NetReplicationBundle_Construct(NetReplicationBundle* bundle);
void NetReplicationBundle_Destruct(NetReplicationBundle* bundle);
void NetReplicationBundle_Open(NetReplicationBundle* bundle, uint32_t player);
void NetReplication_SendBundle(NetReplicationBundle* bundle, uint32_t kind, uint32_t target);
void NetReplication_WriteEntryHeader(NetReplicationBundle* bundle);
void NetReplication_WriteTimeDelta(NetReplicationBundle* bundle);
void NetReplication_WriteFieldIndex(uint32_t index);
bool NetReplication_EndObject(bool delta, bool resume);
void NetReplication_DeliverState(NetReplBaseline* baseline, const uint8_t* structure, float time);

// The writer of a slot (null outside 0..count-1), for tests and traces.
const NetReplicationBundle* NetReplication_Writer(uint32_t slot);
uint32_t NetReplication_WriterCount();

// "Network.TraceReplication": a console line per bundle sent and received
// and per object rebuilt.
void NetReplication_SetTrace(bool on);
// The trace follows the console variable's storage from then on.
void NetReplication_SetTraceSwitch(const bool* on);
bool NetReplication_Tracing();
