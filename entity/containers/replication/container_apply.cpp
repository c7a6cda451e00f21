// The object's side of the container's replication records: each update is
// applied at the message's time, the full state in the order it was
// captured in.
#include "app/console.h"
#include "entity/containers/blocks/body_block.h"
#include "entity/containers/definitions/definition_table.h"
#include "entity/containers/definitions/definition_types.h"
#include "entity/containers/object/container_object.h"
#include "entity/containers/replication/container_records.h"
#include "foundation/streams/chunk_stream.h"

namespace {

bool ApplyChannels(const uint8_t channels[kContainerChannelBytes], ContainerObject* o, float time) {
  StateVector v;
  StateVector_Decode(channels, BlockDefinitionTable_Find(o->definitionId), ContainerObject_ChannelCount(o), &v);
  return ContainerObject_SetStateVector(o, &v, time);
}

bool ApplySnapshotFinite(const TransformSnapshot& s) {
  return ContainerObject_Finite(s.position) && ContainerObject_Finite(s.rotation);
}

}  // namespace

void ContainerStateUpdate_Apply(const ContainerStateUpdate* u, ContainerObject* o, float time) {
  if (!u || !o) return;
  const bool taken = ApplyChannels(u->channels, o, time);
  if (ApplySnapshotFinite(u->snapshot))
    ContainerObject_SetBlockTransform(o, uint32_t(u->snapshot.pathId), u->snapshot.position, u->snapshot.rotation,
                                      time);
  if (taken) ContainerObject_AfterStateChange(o);
}

void ContainerMultiUpdate_Apply(const ContainerMultiUpdate* u, ContainerObject* o, float time) {
  if (!u || !o) return;
  const bool taken = ApplyChannels(u->channels, o, time);
  const uint32_t n = u->count > kContainerMultiUpdateMax ? kContainerMultiUpdateMax : u->count;
  for (uint32_t i = 0; i < n; ++i) {
    if (!ApplySnapshotFinite(u->snapshots[i])) continue;
    ContainerObject_ApplyTransformArray(o, 1, &u->snapshots[i], time);
  }
  if (taken) ContainerObject_AfterStateChange(o);
}

bool ContainerSnapshot_Apply(const ContainerSnapshot* s, ChunkReader* variable, ContainerObject* o, float time) {
  if (!s || !variable || !o) return false;
  // Every count against the bytes there are, before anything changes.
  const uint32_t channels = s->channelCount < 1 ? 1u : (s->channelCount > kStateChannels ? kStateChannels : s->channelCount);
  const uint64_t needed = uint64_t(s->channelCount) * 4 + uint64_t(s->transformCount) * 32 +
                          uint64_t(s->valueCount) * 8 + uint64_t(s->driverPoseCount) * 44 + s->extraBytes +
                          uint64_t(s->lockCount) * 40 + uint64_t(s->markCount) * 4;
  if (needed > ChunkReader_BytesLeft(variable)) {
    Console_PrintfNarrow("Containers: the full state of %u holds %u bytes of %llu counted", o->guid,
                         ChunkReader_BytesLeft(variable), static_cast<unsigned long long>(needed));
    return false;
  }
  const Vec3 position{s->position[0], s->position[1], s->position[2]};
  Quat rotation{s->rotation[0], s->rotation[1], s->rotation[2], s->rotation[3]};
  if (!ContainerObject_Finite(position) || !ContainerObject_Finite(rotation) || !ContainerObject_Finite(s->speed)) {
    Console_PrintfNarrow("Containers: the full state of %u has a non-finite transform", o->guid);
    return false;
  }
  o->definitionId = s->rootDefinitionId;
  Quat_Normalize(&rotation);
  PlacedObject_SetTransformSample(o, position, rotation, time);
  ContainerObject_SetMotion(o, s->moveDirection, s->speed);
  o->renderFlags = (s->flags & 2) ? (o->renderFlags | kContainerRenderFlag9) : (o->renderFlags & ~kContainerRenderFlag9);
  o->renderFlags = (s->flags & 4) ? (o->renderFlags | kContainerRenderFlag10) : (o->renderFlags & ~kContainerRenderFlag10);
  StateVector v;
  v.count = channels;
  for (uint32_t i = 0; i < s->channelCount; ++i) {
    uint32_t value = 0;
    ChunkReader_ReadU32(variable, &value);
    if (i < kStateChannels) v.values[i] = value;
  }
  ContainerObject_ReadTransforms(o, s->transformCount, variable, time);
  ContainerObject_ReadHealthValues(o, s->savedValueCount, s->valueCount, variable, time);
  ContainerObject_ReadConstraintStates(o, s->driverPoseCount, variable, time);
  // The extra block is the container's own: the object reads it (the
  // engine object skips it). Its size is a u8 and was counted above.
  uint8_t extra[kContainerExtraBlockMax];
  if (s->extraBytes > 0 && ChunkReader_ReadChecked(variable, extra, s->extraBytes)) o->ReadState(extra, s->extraBytes);
  if (ContainerObject_SetStateVector(o, &v, time)) ContainerObject_AfterStateChange(o);
  ContainerObject_ReadGroupStates(o, s->lockCount, variable, time);
  ContainerObject_ReadMarkedBlocks(o, s->markCount, variable, time);
  const bool held = (s->flags & 1) != 0;
  if (held != (o->owner.held != 0)) {
    SetBodyHeldVisitor visitor(held);
    ContainerBlockTree_Collect(&o->owner, &visitor);
    o->owner.held = held ? 1 : 0;
  }
  return true;
}
