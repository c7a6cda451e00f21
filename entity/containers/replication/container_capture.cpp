// The capture side of the container's replication records: what the
// container entity puts into messages 152, 196, 197 and 153.
#include "app/console.h"
#include "entity/containers/entity/container.h"
#include "entity/containers/replication/container_records.h"
#include "foundation/streams/bit_stream.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"

namespace {

uint32_t ContainerCaptureTransforms(Container* c, TransformSnapshot* out, uint32_t max) {
  for (uint32_t i = 0; i < max; ++i) TransformSnapshot_Clear(&out[i]);
  if (c->movingParts == 0 || !c->root) return 0;
  const uint32_t want = c->movingParts < max ? c->movingParts : max;
  TransformSnapshot* cursor = out;
  uint32_t remaining = want;
  c->root->CollectTransforms(&cursor, &remaining);
  return uint32_t(cursor - out);
}

uint8_t ContainerCaptureCount(uint32_t n) { return uint8_t(n > 255 ? 255 : n); }

// The container's own block (the engine container writes none), measured
// apart so that its size is known before it joins the variable part; a
// block the u8 size cannot count is left out.
void ContainerCaptureExtraBlock(ContainerSnapshot* snapshot, ChunkWriter* variable, Container* c) {
  snapshot->extraBytes = 0;
  MemReadStream* extra = MemReadStream_Create(kContainerExtraBlockMax + 1, true);
  if (!extra) return;
  ChunkReader_EnterBody(extra, 0);
  extra->state = kChunkWriting;
  c->WriteBodyState(extra);
  const uint32_t n = extra->position;
  if (n > kContainerExtraBlockMax) {
    Console_PrintfNarrow("Containers: the extra block of %u holds %u bytes (at most %u); not sent", c->guid, n,
                         kContainerExtraBlockMax);
  } else if (n > 0 && variable->Write(n, extra->data) == n) {
    snapshot->extraBytes = uint8_t(n);
  }
  delete extra;
}

}  // namespace

void ContainerState_EncodeChannels(uint8_t out[kContainerChannelBytes], Container* container) {
  StateVector_Encode(out, &container->state, Container_GetRootStateTable(container));
}

void ContainerStateUpdate_Capture(ContainerStateUpdate* record, Container* container) {
  ContainerState_EncodeChannels(record->channels, container);
  ContainerCaptureTransforms(container, &record->snapshot, 1);
}

void ContainerMultiUpdate_Capture(ContainerMultiUpdate* record, Container* container) {
  ContainerState_EncodeChannels(record->channels, container);
  record->count = ContainerCaptureTransforms(container, record->snapshots, kContainerMultiUpdateMax);
}

void ContainerSnapshot_Capture(ContainerSnapshot* snapshot, ChunkWriter* variable, Container* c) {
  *snapshot = ContainerSnapshot{};
  snapshot->rootDefinitionId = c->definitionId;
  snapshot->channelCount = uint8_t(c->state.count);
  snapshot->savedValueCount = ContainerCaptureCount(c->attachCount);
  snapshot->position[0] = c->position.x;
  snapshot->position[1] = c->position.y;
  snapshot->position[2] = c->position.z;
  snapshot->rotation[0] = c->rotation.x;
  snapshot->rotation[1] = c->rotation.y;
  snapshot->rotation[2] = c->rotation.z;
  snapshot->rotation[3] = c->rotation.w;
  BitWriter bits;
  BitWriter_Init(&bits, snapshot->moveDirection, sizeof snapshot->moveDirection, false);
  const float direction[3] = {c->moveDirection.x, c->moveDirection.y, c->moveDirection.z};
  BitWriter_WriteUnitVector(&bits, direction);
  snapshot->speed = c->moveVelocity.x * c->moveDirection.x + c->moveVelocity.y * c->moveDirection.y +
                    c->moveVelocity.z * c->moveDirection.z;
  snapshot->flags = uint8_t(((c->flags & kContainerHeld) ? 1 : 0) | ((c->flags & kContainerStoredFlag9) ? 2 : 0) |
                            ((c->flags & kContainerStoredFlag10) ? 4 : 0));

  for (uint32_t i = 0; i < c->state.count && i < kStateChannels; ++i) ChunkWriter_WriteU32(variable, c->state.values[i]);
  ComponentWriter w;
  w.stream = variable;
  if (c->root && c->movingParts != 0) {
    c->root->WriteTransforms(&w);
    snapshot->transformCount = ContainerCaptureCount(w.count);
  }
  if (c->root && c->attachCount != 0) {
    w.count = 0;
    c->root->WriteValues(&w);
    snapshot->valueCount = ContainerCaptureCount(w.count);
  }
  if (c->root && c->driverPoseCount != 0) {
    w.count = 0;
    c->root->WriteDriverPoses(&w);
    snapshot->driverPoseCount = ContainerCaptureCount(w.count);
  }
  ContainerCaptureExtraBlock(snapshot, variable, c);
  if (c->root && c->lockedGroups != 0) {
    w.count = 0;
    c->root->WriteStates(&w);
    snapshot->lockCount = ContainerCaptureCount(w.count);
  }
  if (c->root && c->markedCount != 0) {
    w.count = 0;
    c->root->WriteMarked(&w);
    snapshot->markCount = ContainerCaptureCount(w.count);
  }
}
