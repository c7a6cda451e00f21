/*
 * Builds message descriptors on the heap, appends fields up to a fixed capacity, totals their
 * widest wire size and holds the installed descriptor service. A descriptor goes from
 * NetMsgDesc_New through the two adders to NetMsgDesc_Finalise. NetMsgDesc_AddField reads a field
 * base shared by the whole module, which Finalise puts back to 0, so descriptors that use a base
 * are built one after another, not interleaved.
 */
#include "entity/objects/services/net_msg_desc.h"

#include <new>

#include "foundation/text/log_hook.h"
#include "network/base/net_bits.h"

namespace {
uint32_t g_netFieldBase = 0;
NetMsgDescService g_netDescNullService;
NetMsgDescService* g_netDescService = &g_netDescNullService;

// The sum is taken in 64 bits, so a huge count cannot wrap round and pass: 250 used of 255 with 6
// more makes 256 and is refused.
bool NetDescHasRoom(const NetMsgDesc* d, uint64_t more) {
  if (uint64_t(d->fieldCount) + more <= d->maxFields) return true;
  Log_Printf("Network: descriptor of message %u, class %u holds at most %u fields; %u more refused\n",
             d->messageType, d->classId, uint32_t(d->maxFields), uint32_t(more));
  return false;
}

// With 10, 10 and 8 integer bits and 4 fraction bits this gives 28 + 3 * 5 = 43.
uint32_t NetDescPositionBits() {
  const NetVectorQuantisation& q = NetBits_VectorQuantisation();
  return q.intBitsX + q.intBitsY + q.intBitsZ + 3 * (q.fractionBits + 1);
}
}  // namespace

NetMsgDesc* NetMsgDesc_New(uint32_t messageType, uint32_t classId, uint32_t maxFields, uint32_t structSize) {
  // Both fieldCount and maxFields are 8-bit, so 255 is the most they can express.
  if (maxFields > 255) return nullptr;
  NetMsgDesc* d = new (std::nothrow) NetMsgDesc;
  if (!d) return nullptr;
  d->fields = maxFields ? new (std::nothrow) NetMsgField[maxFields] : nullptr;
  if (maxFields && !d->fields) {
    delete d;
    return nullptr;
  }
  d->messageType = messageType;
  d->classId = classId;
  d->maxFields = uint8_t(maxFields);
  d->structSize = structSize;
  return d;
}

void NetMsgDesc_Delete(NetMsgDesc* d) {
  if (!d) return;
  delete[] d->fields;
  delete d;
}

bool NetMsgDesc_AddField(NetMsgDesc* d, uint32_t typeCode, uint32_t offset, uint32_t bits, uint32_t count,
                         uint8_t flags, float precision) {
  if (!NetDescHasRoom(d, count)) return false;
  const bool squared = typeCode == 7 || typeCode == 8 || typeCode == kNetFieldPosition ||
                       typeCode == kNetFieldOptionalPosition;
  for (uint32_t i = 0; i < count; ++i) {
    NetMsgField f;
    f.typeCode = uint8_t(typeCode);
    // Base 100, offset 16 and 32 bits give the offsets 116, 120 and 124 for three fields.
    f.offset = uint16_t(offset + g_netFieldBase + i * (bits / 8));
    f.storageBits = f.wireBits = f.length = uint8_t(bits);
    f.flags = flags;
    f.precision = squared ? precision * precision : precision;
    d->fields[d->fieldCount++] = f;
  }
  return true;
}

bool NetMsgDesc_AddRecord(NetMsgDesc* d, const NetMsgField& field) {
  if (!NetDescHasRoom(d, 1)) return false;
  d->fields[d->fieldCount++] = field;
  return true;
}

void NetMsgField_WireSize(const NetMsgField& f, uint32_t* fixedBytes, uint32_t* bits) {
  uint32_t bytes = 0, n = f.wireBits;
  switch (f.typeCode) {
    // Type 11 costs two whole bytes whatever its wireBits say.
    case 11:
      bytes = 2;
      n = 0;
      break;
    case kNetFieldPosition:
      n = NetDescPositionBits();
      break;
    case kNetFieldQuaternion:
    case 18:
      n = 32;
      break;
    case 17:
      bytes = f.length;
      n = 9;
      break;
    case kNetFieldPathId:
      n = 34;
      break;
    case kNetFieldOptionalPosition:
      n = 1 + NetDescPositionBits();
      break;
    case kNetFieldOptionalQuaternion:
      n = 33;
      break;
    default:
      break;
  }
  *fixedBytes = bytes;
  *bits = n;
}

uint32_t NetMsgDesc_Finalise(NetMsgDesc* d) {
  uint64_t bytes = 0, bits = 0;
  for (uint32_t i = 0; i < d->fieldCount; ++i) {
    uint32_t b = 0, n = 0;
    NetMsgField_WireSize(d->fields[i], &b, &n);
    bytes += b;
    bits += n;
  }
  // Bits are pooled over all fields before rounding up: three 5-bit fields make 15 bits and cost 2
  // bytes, not 3.
  d->packedSize = uint32_t(bytes + (bits + 7) / 8);
  g_netFieldBase = 0;
  return d->packedSize;
}

void NetMsgDesc_SetFieldBase(uint32_t base) { g_netFieldBase = base; }
uint32_t NetMsgDesc_FieldBase() { return g_netFieldBase; }

// Null brings back the null service, so NetMsgDescService_Get never answers null. The service is
// not owned and must outlive its installation.
void NetMsgDescService_Install(NetMsgDescService* service) {
  g_netDescService = service ? service : &g_netDescNullService;
}
NetMsgDescService* NetMsgDescService_Get() { return g_netDescService; }
