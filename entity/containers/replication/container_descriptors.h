// The message descriptors of a container's state updates (class 83): 152
// the eight channel bytes, 196 the channels and one transform snapshot, 197
// the channels, a snapshot count and five optional snapshots. The full
// state (153) is a stream and has none. The entity registry's container
// builder makes them when the network asks.
//
//   EntityRegistry_SetContainerDescriptorBuilder(&ContainerMessage_BuildDescriptor);
//   EntityClass_BuildNetDescriptor(197, 83);   // through NetMsgDescService_Get()
#pragma once
#include <cstdint>

struct NetMsgDesc;
struct NetMsgField;

// Positions are sent when they moved by at least 0.0075 (the stored value
// is its square).
constexpr float kContainerPositionPrecision = 5.625e-5f;

// Message 152 (8 fields, 8 bytes): makes and finalises the descriptor of the
// type and class; its packed size, 0 without descriptors.
uint32_t ContainerMessage_DescribeChannels(uint32_t messageType, uint32_t classId);
// Message 196 (11 fields, 40 bytes) and 197 (24 fields, 172 bytes) into a
// made descriptor.
void ContainerStateUpdate_Describe(NetMsgDesc* descriptor);
void ContainerMultiUpdate_Describe(NetMsgDesc* descriptor);
// The world-position record of a snapshot at a byte offset (type 12, or 20
// for the optional form).
NetMsgField ContainerDescriptor_PositionRecord(uint8_t typeCode, uint32_t offset);
// The registry's builder: 152, 196 and 197; false for any other type or
// without descriptors.
bool ContainerMessage_BuildDescriptor(uint32_t messageType, uint32_t classId);
