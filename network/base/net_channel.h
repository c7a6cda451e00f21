// Packing, the per-machine channels and the receive side of the router.
//
// A channel collects the small messages for one machine and reliability in
// a 1168-byte batch. A flush sends a lone message as itself and two or more
// as one message of type 154 whose payload is the packed batch:
//
//   NetChannel_Queue(channel, message);   // packed in (the caller keeps it)
//   NetGame_FlushChannels();              // each batch to its machine
//
// Packed header (MSB first, padded to a byte, then the payload): 9-bit type
// (game types from 32768 as type - 32553), a subtype flag with 8 bits (from
// 32768 as subtype - 32670), destination and target each a flag and a
// var-uint (999: flag only), a time bit (always 1) with the 32-bit time, a
// payload flag with a form bit and an 11-bit length.
//
// Received wire messages are stamped with the machine they came from, a
// batch is unpacked into its messages, and everything waits in the receive
// queue for the network game's receive step.
#pragma once
#include <cstdint>

struct NetMessage;

constexpr uint32_t kNetBatchBytes = 1168;
constexpr uint16_t kNetBatchType = 154;
constexpr uint16_t kNetBundleType = 155;
// A wire message of this size or more is not sent.
constexpr uint32_t kNetWireLimitBytes = 2048;
constexpr uint32_t kNetWireHeaderBytes = 20;

struct NetChannel {
  uint8_t buffer[kNetBatchBytes];
  uint32_t used = 0;
  uint32_t count = 0;
  uint32_t machine = 0;
  bool reliable = false;
};

// A message header as it travels on its own (the transport's datagrams
// carry it in front of the payload).
struct NetWireHeader {
  uint32_t destination = 999;
  uint32_t target = 999;
  uint16_t type = 0;
  uint16_t subtype = 0;
  uint32_t length = 0;  // bits 0..30; bit 31 set on the reliable channel
  float time = 0.0f;
};

// Where a channel's wire messages leave the machine: the transport installs
// one; the default has no connection and sends nothing.
class NetWireSink {
 public:
  virtual ~NetWireSink() = default;
  virtual bool SendWire(uint32_t /*machine*/, const NetWireHeader& /*header*/, const uint8_t* /*payload*/,
                        bool /*reliable*/) {
    return false;
  }
};
void NetWireSink_Install(NetWireSink* sink);
// Whether this thread's messages are sent alone, never batched: those of a
// thread other than the one that made the game window.
bool NetChannel_SendsAlone();
// Main thread: while set, every queued message is sent alone (the loader
// thread's sends, when they go out; see NetMessage_FlushLoaderSends).
void NetChannel_SetSendAlone(bool alone);

uint32_t NetMessage_PackedSize(bool hasSubtype, uint32_t destination, uint32_t target, uint32_t length);
// Bytes written, 0 when they do not fit in `capacity`.
uint32_t NetMessage_Pack(uint8_t* buffer, uint32_t capacity, const NetMessage* message);
// Reads a packed header from `size` bytes; answers the offset of the first
// whole byte behind it, 0 when the header does not fit. `packedCount` is 0
// for raw payload bytes; for a packed payload (form 1) it is kNetPackedForm
// with the count of packed bytes that follow, and the header's length is
// the structure size of the message's descriptor (0 without one).
// A batch entry whose payload is packed by the message's descriptor (form
// 1): the header, then packedBytes of packed fields. Bytes written, 0 when
// they do not fit.
uint32_t NetMessage_PackPacked(uint8_t* buffer, uint32_t capacity, const NetMessage* message, const uint8_t* packed,
                               uint32_t packedBytes);
constexpr uint32_t kNetPackedForm = 0x80000000u;
uint32_t NetMessage_UnpackHeader(const uint8_t* bytes, uint32_t size, bool reliable, NetWireHeader* out,
                                 uint32_t* packedCount);

// Channels of the network game (made and destroyed with it).
bool NetChannelSet_Create(uint32_t machines);
void NetChannelSet_Destroy();
NetChannel* NetChannel_Of(uint32_t machine, bool reliable);
// The caller keeps the message.
void NetChannel_Queue(NetChannel* channel, const NetMessage* message);
void NetChannel_Flush(NetChannel* channel);
bool NetChannel_Send(NetChannel* channel, const NetMessage* message);
void NetGame_FlushChannels();

// Unpacks a batch's entries in order, each handed to `take` (which takes
// the message); a batch inside, or an entry that does not fit, drops the
// rest with a console line. The caller keeps the batch.
void NetBatch_Unpack(const NetMessage* batch, void (*take)(NetMessage* message, void* context), void* context);
// Takes the message: a batch is unpacked into its messages (a batch inside,
// or a header that does not fit, drops the rest); anything else is queued.
void NetMessage_Receive(NetMessage* message);
// One message off the wire from machine `machine` (the index of the machine
// its connection serves); `payloadSize` is what arrived behind the header.
void NetMessage_ReceiveWire(uint32_t machine, const NetWireHeader& header, const uint8_t* payload,
                            uint32_t payloadSize, bool reliable);
// The oldest queued message, or null; the caller takes it.
NetMessage* NetReceiveQueue_Pop();
void NetReceiveQueue_Clear();
// Routes every queued message in arrival order (freed after, not
// re-stamped). The authority routes what came from other machines only
// for destinations 0, 3 and 12 up; a client only what its server sent.
// Nothing while a load runs on the loader thread: the messages wait, in
// their order, for the first call after it.
void NetGame_DrainReceived();
