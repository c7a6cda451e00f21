// Decodes arbitrary bits with a descriptor that holds every field code:
// byte 0 picks a field list (with its resume bit) or the packed payload
// form through a batch of the router; the rest is the stream. Nothing is
// read or written outside the structure and no message is left out of the
// pool.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/streams/bit_stream.h"
#include "network/base/net_channel.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "network/replication/net_field_codec.h"
#include "network/replication/net_msg_table.h"

namespace {
constexpr uint32_t kFuzzClass = 901;
constexpr uint32_t kGuardBytes = 32;

NetMsgDesc* FuzzDescriptor() {
  static NetMsgDesc* d = nullptr;
  if (d) return d;
  NetMsgDescTable_Install();
  d = NetMsgDesc_Create(152, kFuzzClass, 30, 0);
  uint32_t offset = 0;
  for (uint8_t code = 0; code <= 23; ++code) {
    NetMsgField f;
    f.typeCode = code;
    f.offset = uint16_t(offset);
    f.flags = code == 6 ? 4 : 1;
    f.storageBits = code <= 1 ? 8 : code <= 3 ? 16 : 32;
    if (code >= 7 && code <= 12 && code != 11) f.storageBits = uint8_t(NetMsgField_ValueBytes(f) * 8);
    f.wireBits = code == 13 ? 12 : code == 14 ? 7 : code == 16 ? 20 : f.storageBits;
    f.length = code == 17 ? 16 : f.storageBits;
    f.firstBit = code == 16 ? 5 : 0;
    f.minimum = -8.0f;
    f.maximum = 8.0f;
    f.groupWidths[0] = 9;
    f.groupWidths[1] = 11;
    NetMsgDesc_AddRecord(d, f);
    offset += NetMsgField_ValueBytes(f);
  }
  d->structSize = offset;
  NetMsgDesc_Finalise(d);
  return d;
}

bool FuzzSystemHandler(NetMessage*) { return true; }
void FuzzTake(NetMessage* m, void*) { NetMessage_Free(m); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 2048) return 0;
  NetMsgDesc* d = FuzzDescriptor();
  const uint8_t mode = data[0];
  const uint8_t* rest = data + 1;
  const uint32_t restSize = uint32_t(size - 1);
  if (mode % 2 == 0) {
    std::vector<uint8_t> structure(d->structSize + kGuardBytes, 0xA5);
    uint8_t resume = 0;
    BitReader r;
    BitReader_Init(&r, rest, restSize * 8);
    const int32_t n = NetMsgDesc_ReadFields(d, structure.data(), &resume, &r);
    if (n > int32_t(restSize * 8 / 6 + d->fieldCount) || resume > 1) abort();
    for (uint32_t i = 0; i < kGuardBytes; ++i)
      if (structure[d->structSize + i] != 0xA5) abort();
    return 0;
  }
  if (!NetGame_Begin(&FuzzSystemHandler)) return 0;
  // Direct decoding, then the same bytes as a form-1 entry of a batch.
  NetMessage* m = NetMessage_Alloc(152, d->structSize, kFuzzClass, nullptr);
  if (m) {
    if (!NetMsgDesc_DecodePacked(m, restSize, rest)) abort();
    NetMessage_Free(m);
  }
  NetMessage* header = NetMessage_Alloc(152, 0, kFuzzClass, nullptr);
  std::vector<uint8_t> batch(kNetBatchBytes + 2048, 0);
  const uint32_t used =
      header ? NetMessage_PackPacked(batch.data(), uint32_t(batch.size()), header, rest, restSize > 2047 ? 2047 : restSize)
             : 0;
  if (header) NetMessage_Free(header);
  if (used) {
    NetMessage* b = NetMessage_Alloc(kNetBatchType, used, 0, batch.data());
    if (b) {
      NetBatch_Unpack(b, &FuzzTake, nullptr);
      NetMessage_Free(b);
    }
  }
  if (NetMessagePool_FreeCount(NetGame_Get()->pool) != kNetGamePoolMessages) abort();
  NetGame_End();
  return 0;
}
