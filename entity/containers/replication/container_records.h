// The records a container (class 83) replicates itself with, addressed to
// its GUID: 152 carries the channel indices alone, 196 one moved piece, 197
// up to five, and 153 the full state from which every machine makes or
// refreshes its container object. The container captures them; the object
// applies them at the message's time.
//
//   ContainerStateUpdate u;
//   ContainerStateUpdate_Capture(&u, container);        // host
//   ContainerStateUpdate_Apply(&u, object, messageTime); // every machine
#pragma once
#include <cstdint>

#include "entity/containers/components/container_component.h"

class Container;
class ContainerObject;
class ChunkReader;
using ChunkWriter = ChunkReader;

static_assert(sizeof(TransformSnapshot) == 32);
constexpr uint32_t kContainerChannelBytes = 8;
constexpr uint32_t kContainerMultiUpdateMax = 5;
// The extra block of a full state: the container's own bytes, sized by a u8.
constexpr uint32_t kContainerExtraBlockMax = 255;

// An empty snapshot: zero position, identity rotation, path id -1.
inline void TransformSnapshot_Clear(TransformSnapshot* s) {
  s->position = Vec3{0.0f, 0.0f, 0.0f};
  s->rotation = Quat{0.0f, 0.0f, 0.0f, 1.0f};
  s->pathId = -1;
}

struct ContainerStateUpdate {  // message 196
  uint8_t channels[kContainerChannelBytes];
  TransformSnapshot snapshot;
};
static_assert(sizeof(ContainerStateUpdate) == 40);

struct ContainerMultiUpdate {  // message 197
  uint8_t channels[kContainerChannelBytes];
  uint32_t count;  // 0..5; snapshots at count and above are empty
  TransformSnapshot snapshots[kContainerMultiUpdateMax];
};
static_assert(sizeof(ContainerMultiUpdate) == 172);

struct ContainerSnapshot {  // fixed part of message 153
  uint32_t rootDefinitionId;
  uint8_t channelCount;
  uint8_t transformCount;
  uint8_t valueCount;
  uint8_t savedValueCount;
  uint8_t markCount;
  uint8_t lockCount;
  uint8_t driverPoseCount;
  uint8_t extraBytes;
  float position[3];
  float rotation[4];
  uint8_t moveDirection[4];  // packed unit vector, 17 bits MSB first
  float speed;
  uint8_t flags;  // bit 0 bodies held, bit 1 container flag 9, bit 2 flag 10
  uint8_t pad[3];
};
static_assert(sizeof(ContainerSnapshot) == 52);

// The container's state vector as eight channel indices of its root
// definition's state table.
void ContainerState_EncodeChannels(uint8_t out[kContainerChannelBytes], Container* container);

void ContainerStateUpdate_Capture(ContainerStateUpdate* record, Container* container);
void ContainerStateUpdate_Apply(const ContainerStateUpdate* record, ContainerObject* object, float time);
void ContainerMultiUpdate_Capture(ContainerMultiUpdate* record, Container* container);
void ContainerMultiUpdate_Apply(const ContainerMultiUpdate* record, ContainerObject* object, float time);

// The fixed part into `snapshot`, the variable part onto `variable`.
void ContainerSnapshot_Capture(ContainerSnapshot* snapshot, ChunkWriter* variable, Container* container);
// False, with nothing changed, when the variable part does not hold what the
// fixed part counts.
bool ContainerSnapshot_Apply(const ContainerSnapshot* snapshot, ChunkReader* variable, ContainerObject* object,
                             float time);
