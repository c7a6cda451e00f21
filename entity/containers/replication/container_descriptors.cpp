#include "entity/containers/replication/container_descriptors.h"

#include "entity/objects/services/net_msg_desc.h"

namespace {
constexpr uint32_t kChannelDescriptorFields = 8;
constexpr uint32_t kStateUpdateFields = 11;
constexpr uint32_t kMultiUpdateFields = 24;
constexpr uint32_t kStateUpdateBytes = 40;
constexpr uint32_t kMultiUpdateBytes = 172;

void ContainerDescribeChannelBytes(NetMsgDescService* s, NetMsgDesc* d) {
  s->AddField(d, kNetFieldBytes, 0, 8, 8, 1, 0.0f, 0.0f);
}
}  // namespace

NetMsgField ContainerDescriptor_PositionRecord(uint8_t typeCode, uint32_t offset) {
  NetMsgField f;
  f.typeCode = typeCode;
  f.offset = uint16_t(offset);
  f.storageBits = 96;
  f.wireBits = 96;
  f.flags = 2;
  f.length = 96;
  f.precision = kContainerPositionPrecision;
  return f;
}

namespace {
bool ContainerDescribeChannelsMade(uint32_t messageType, uint32_t classId, uint32_t* packed) {
  NetMsgDescService* s = NetMsgDescService_Get();
  NetMsgDesc* d = s->Create(messageType, classId, kChannelDescriptorFields, 8);
  if (!d) return false;
  ContainerDescribeChannelBytes(s, d);
  *packed = s->Finalise(d);
  return true;
}
}  // namespace

uint32_t ContainerMessage_DescribeChannels(uint32_t messageType, uint32_t classId) {
  uint32_t packed = 0;
  ContainerDescribeChannelsMade(messageType, classId, &packed);
  return packed;
}

void ContainerStateUpdate_Describe(NetMsgDesc* d) {
  NetMsgDescService* s = NetMsgDescService_Get();
  ContainerDescribeChannelBytes(s, d);
  s->AddRecord(d, ContainerDescriptor_PositionRecord(kNetFieldPosition, 8));
  s->AddField(d, kNetFieldQuaternion, 20, 128, 1, 2, 1e-4f, 0.0f);
  s->AddField(d, kNetFieldPathId, 36, 32, 1, 1, 0.0f, 0.0f);
}

void ContainerMultiUpdate_Describe(NetMsgDesc* d) {
  NetMsgDescService* s = NetMsgDescService_Get();
  ContainerDescribeChannelBytes(s, d);
  // The count: 0 to 5 in the 3 bits that hold 6 values.
  NetMsgField count;
  count.typeCode = kNetFieldUnsigned;
  count.offset = 8;
  count.storageBits = 32;
  count.wireBits = 3;
  count.flags = 1;
  count.length = 32;
  s->AddRecord(d, count);
  for (uint32_t i = 0; i < 5; ++i) {
    s->AddRecord(d, ContainerDescriptor_PositionRecord(kNetFieldOptionalPosition, 12 + 32 * i));
    s->AddField(d, kNetFieldOptionalQuaternion, 24 + 32 * i, 128, 1, 2, 1e-4f, 0.0f);
    s->AddField(d, kNetFieldPathId, 40 + 32 * i, 32, 1, 1, 0.0f, 0.0f);
  }
}

bool ContainerMessage_BuildDescriptor(uint32_t messageType, uint32_t classId) {
  uint32_t packed = 0;
  if (messageType == 152) return ContainerDescribeChannelsMade(messageType, classId, &packed);
  if (messageType != 196 && messageType != 197) return false;
  NetMsgDescService* s = NetMsgDescService_Get();
  const bool single = messageType == 196;
  NetMsgDesc* d = s->Create(messageType, classId, single ? kStateUpdateFields : kMultiUpdateFields,
                            single ? kStateUpdateBytes : kMultiUpdateBytes);
  if (!d) return false;
  if (single)
    ContainerStateUpdate_Describe(d);
  else
    ContainerMultiUpdate_Describe(d);
  s->Finalise(d);
  return true;
}
