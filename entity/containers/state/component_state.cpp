// The saved component state: the writers of each component type, the block
// framing, and the loader that matches records to components by path,
// definition id and type.
//
// Loading reads the whole block into memory first and checks its framing
// (every size against what the stream holds, the terminator): a cut block
// is refused before any component changes. Each record's payload is then
// handed to its component through a reader that holds exactly the payload,
// so a record always ends at its header plus its size, whatever its
// component read, and a component never reads into the next record.
#include "entity/containers/state/component_state.h"

#include <cstring>

#include "entity/containers/bindings/block_tree.h"
#include "entity/containers/blocks/group_block.h"
#include "entity/containers/components/container_component.h"
#include "entity/containers/components/leaf_components.h"
#include "entity/containers/definitions/block_definition.h"
#include "foundation/containers/array.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/streams/record_reader.h"
#include "foundation/text/log_hook.h"

namespace {

// Position 12, rotation 16 and two velocities of 12 bytes each; StateWriteTransform must write
// exactly this many, since the sizes in the record headers are built from it.
constexpr uint32_t kSavedTransformBytes = 52;
constexpr uint32_t kSavedDriverPoseBytes = 40;
// Two lock bits per channel, bits 0 to 14 and 16 to 30. Bits 15 and 31 are left out, so a mask
// holding nothing else does not count as locked.
constexpr uint32_t kSavedLockBits = 0x7FFF7FFFu;
constexpr uint32_t kSavedLockWide = 0x80000000u;

void StateWriteTransform(ChunkWriter* w, const TransformRecord& t) {
  ChunkWriter_WriteVec3(w, &t.position.x);
  ChunkWriter_WriteVec4(w, &t.rotation.x);
  ChunkWriter_WriteVec3(w, &t.linearVelocity.x);
  ChunkWriter_WriteVec3(w, &t.angularVelocity.x);
}

Quat StateReadQuat(RecordReader& in) {
  const float x = in.F32(), y = in.F32(), z = in.F32(), w = in.F32();
  return Quat{x, y, z, w};
}

// Position and rotation, then both velocities when asked; the velocities of
// `t` stay as they are otherwise.
void StateReadTransform(RecordReader& in, TransformRecord* t, bool velocities) {
  t->position = in.V3();
  t->rotation = StateReadQuat(in);
  if (velocities) {
    t->linearVelocity = in.V3();
    t->angularVelocity = in.V3();
  }
}

// The component's record, or a fresh one with the identity rotation.
TransformRecord StateTransformOrInit(const TransformRecord* held) {
  // The loaders read into this copy, so a payload that runs out half way leaves the component's
  // own record untouched.
  TransformRecord t;
  if (held)
    t = *held;
  else
    TransformRecord_Init(&t);
  return t;
}

// Takes a loaded transform into the component's record, made when missing.
bool StateStoreTransform(TransformRecord** record, const TransformRecord& loaded) {
  if (!*record) {
    void* mem = Heap_Alloc(sizeof(TransformRecord));
    if (!mem) return false;
    *record = static_cast<TransformRecord*>(mem);
  }
  **record = loaded;
  return true;
}

// Loaders call this after their last read and before their first write to the component; on true
// they must return without applying anything.
bool StateRecordShort(const RecordReader& in, const ContainerComponent* c, const char* kind) {
  if (in.ok) return false;
  Log_Printf("Containers: saved %s record at path %d is shorter than what it announces; it is skipped\n", kind,
             c->pathId);
  return true;
}

uint32_t StateDefinitionId(const ContainerComponent* c) { return c->definition ? c->definition->id : 0; }

}  // namespace

// ---- writing ---------------------------------------------------------------------

void ComponentState_WriteRecordHeader(ContainerComponent* c, ChunkWriter* w, uint32_t payloadSize, uint32_t version) {
  // The size is cut to 16 bits, so a payload holds at most 65535 bytes, and it must equal what the
  // caller writes next, because the loader finds the following header by it. Size and version form
  // the word that is compared with the terminator, so they must never both be 0xFFFF.
  ChunkWriter_WriteU16(w, uint16_t(payloadSize));
  ChunkWriter_WriteU16(w, uint16_t(version));
  ChunkWriter_WriteU32(w, uint32_t(c->pathId));
  ChunkWriter_WriteU32(w, StateDefinitionId(c));
  ChunkWriter_WriteU32(w, c->Type());
}

bool ComponentState_FindDriverPose(uint32_t ownerGuid, int32_t pathId, DriverPoseRecord* out) {
  ContainerBlockTree* tree = ContainerBlockTree_Get();
  ContainerBlock* root = tree->ObjectRoot(ownerGuid);
  ContainerBlock* block = root ? tree->FindByPath(root, PathId_ToCode(pathId)) : nullptr;
  if (!block || block->TypeId() != kBlockType_Group) return false;
  const GroupBlock* g = static_cast<const GroupBlock*>(block);
  const uint32_t wanted = kGroupDriverPoseValid | kGroupDriverPoseTaken;
  // Both flags have to be set, not just one. The output is written only past this test, so a
  // caller must look at the result before using the pose.
  if ((g->flags & wanted) != wanted || g->driverChild != kGroupNoChild) return false;
  out->pathId = pathId;
  out->rotation = g->driver.quaternion;
  out->centre = g->driver.centre;
  out->position = g->driver.position;
  return true;
}

void ComponentGroup_SaveState(ComponentGroup* g, ChunkWriter* w) {
  // Children go first, which yields the post-order stream; their records stand beside the group's
  // and not inside its payload, so they add nothing to its size.
  for (ContainerComponent* c : g->children)
    if (c) c->SaveState(w);
  DriverPoseRecord pose;
  const bool hasPose = ComponentState_FindDriverPose(g->ownerGuid, g->pathId, &pose);
  const bool hasLocks = (g->lockMask & kSavedLockBits) != 0;
  // The header goes out before the payload, so the size is summed here in step with the writes
  // below, starting with 4 bytes for the content word. A transform and locks over three channels
  // give 4 + 52 + 8 + 12 = 76.
  uint32_t bits = 0, size = 4;
  if (g->transform) bits |= 1u, size += kSavedTransformBytes;
  if (hasLocks) {
    // Repeats the clamping of StateVector_Write, which stores at least one and at most
    // kStateChannels values; if the two differed, the header would announce the wrong size.
    const uint32_t n = g->state.count < kStateChannels ? g->state.count : kStateChannels;
    bits |= 2u;
    size += 8 + 4 * (n ? n : 1);
  }
  if (hasPose) bits |= 4u, size += kSavedDriverPoseBytes;
  if (!bits) return;
  ComponentState_WriteRecordHeader(g, w, size, kComponentGroupStateVersion);
  ChunkWriter_WriteU32(w, bits);
  if (g->transform) StateWriteTransform(w, *g->transform);
  if (hasLocks) {
    // Bit 31 only marks locks loaded since the last merge: every load sets
    // it again, so it is not stored.
    ChunkWriter_WriteU32(w, g->lockMask & ~kSavedLockWide);
    StateVector_Write(&g->state, w);
  }
  if (hasPose) {
    ChunkWriter_WriteVec4(w, &pose.rotation.x);
    ChunkWriter_WriteVec3(w, &pose.centre.x);
    ChunkWriter_WriteVec3(w, &pose.position.x);
  }
}

void BodyComponent_SaveState(BodyComponent* c, ChunkWriter* w) {
  const bool keeps = BodyComponent_KeepsValue(c->definition) && c->keptValue != 0.0f;
  // The content bits double as the version: 1 is a transform (52 bytes), 2 a kept value (4), 3
  // both (56). Zero must not be written, since version 0 is read as a bare position and rotation.
  const uint32_t bits = (c->transform ? 1u : 0u) | (keeps ? 2u : 0u);
  if (!bits) return;
  ComponentState_WriteRecordHeader(c, w, (c->transform ? kSavedTransformBytes : 0) + (keeps ? 4 : 0), bits);
  if (c->transform) StateWriteTransform(w, *c->transform);
  if (keeps) ChunkWriter_WriteF32(w, c->keptValue);
}

void HealthComponent_SaveState(ContainerComponent* c, ChunkWriter* w) {
  float value;
  if (c->Type() == kBlockType_Health)
    value = static_cast<HealthComponent*>(c)->health;
  else if (c->Type() == kBlockType_SimpleJoint)
    value = static_cast<JointComponentBase*>(c)->value;
  else
    return;
  ComponentState_WriteRecordHeader(c, w, 4, 0);
  ChunkWriter_WriteF32(w, value);
}

void JointComponent_SaveState(JointComponent* c, ChunkWriter* w) {
  // The announced size uses sizeof(JointFrames) while the loop below writes 2 * (12 + 16) = 56
  // bytes, so the struct has to stay free of padding and further fields.
  ComponentState_WriteRecordHeader(c, w, c->frames ? 8 + sizeof(JointFrames) : 8, kComponentJointStateVersion);
  ChunkWriter_WriteF32(w, c->value);
  ChunkWriter_WriteU32(w, c->frames ? 1u : 0u);
  if (!c->frames) return;
  for (int i = 0; i < 2; ++i) {
    ChunkWriter_WriteVec3(w, &c->frames->position[i].x);
    ChunkWriter_WriteVec4(w, &c->frames->rotation[i].x);
  }
}

void ComponentState_Save(ChunkWriter* w, ContainerComponent* root, uint32_t) {
  if (!root) {
    ChunkWriter_WriteU32(w, 0);
    return;
  }
  ChunkWriter_WriteU32(w, 1);
  root->SaveState(w);
  ChunkWriter_WriteU32(w, kComponentStateTerminator);
}

// ---- reading each type -------------------------------------------------------------

bool ComponentGroup_LoadState(ComponentGroup* g, ChunkReader* r, uint32_t version, ComponentStateCounts* counts) {
  if (version > kComponentGroupStateVersion) return false;
  RecordReader in{r};
  // Versions 0 and 1 have no content word and hold just a transform, so they are read as if bit 0
  // alone were set; version 0 stops after position and rotation.
  const uint32_t bits = version == kComponentGroupStateVersion ? in.U32() : 1u;
  TransformRecord transform = StateTransformOrInit(g->transform);
  if (bits & 1u) StateReadTransform(in, &transform, version != 0);
  uint32_t mask = g->lockMask;
  StateVector vector = g->state;
  if (bits & 2u) {
    mask = in.U32();
    // The vector is read from the stream itself and not through the RecordReader, so its failure
    // has to be carried into in.ok for the common check below.
    if (in.ok && !StateVector_Read(&vector, r)) in.ok = false;
  }
  DriverPoseRecord pose{g->pathId, {0, 0, 0, 1}, {0, 0, 0}, {0, 0, 0}};
  if (bits & 4u) {
    pose.rotation = StateReadQuat(in);
    pose.centre = in.V3();
    pose.position = in.V3();
  }
  // Everything so far went into locals. From here on the component changes, and only a failed
  // allocation can still return false.
  if (StateRecordShort(in, g, "group")) return false;
  if (bits & 1u) {
    if (!StateStoreTransform(&g->transform, transform)) return false;
    if (counts) ++counts->movingParts;
  }
  if (bits & 2u) {
    // Bit 31 makes the next StateVector_Merge honour the locks in both halves of the mask; that
    // merge clears it again.
    g->lockMask = mask | kSavedLockWide;
    g->state = vector;
    if (counts && (mask & kSavedLockBits)) ++counts->lockedGroups;
  }
  if (bits & 4u) {
    if (!g->driverPose) {
      void* mem = Heap_Alloc(sizeof(DriverPoseRecord));
      if (!mem) return false;
      g->driverPose = static_cast<DriverPoseRecord*>(mem);
    }
    *g->driverPose = pose;
    if (counts) ++counts->driverPoses;
  }
  return true;
}

bool BodyComponent_LoadState(BodyComponent* c, ChunkReader* r, uint32_t version, ComponentStateCounts* counts) {
  if (version > 3) return false;
  RecordReader in{r};
  // Version 0 has a transform although its bit is clear, but without velocities: 28 bytes against
  // 52. Version 2 has the kept value alone.
  const bool hasTransform = version == 0 || (version & 1u);
  TransformRecord transform = StateTransformOrInit(c->transform);
  if (hasTransform) StateReadTransform(in, &transform, version != 0);
  const float kept = (version & 2u) ? in.F32() : c->keptValue;
  if (StateRecordShort(in, c, "body")) return false;
  if (hasTransform) {
    if (!StateStoreTransform(&c->transform, transform)) return false;
    if (counts) ++counts->movingParts;
  }
  c->keptValue = kept;
  return true;
}

bool HealthComponent_LoadState(ContainerComponent* c, ChunkReader* r, uint32_t version, ComponentStateCounts*) {
  if (version != 0 || c->Type() != kBlockType_Health) return false;
  RecordReader in{r};
  const float value = in.F32();
  if (StateRecordShort(in, c, "health")) return false;
  HealthComponent* h = static_cast<HealthComponent*>(c);
  h->health = value;
  // The clamp works on the component, so it must follow the assignment.
  HealthComponent_Clamp(h);
  return true;
}

bool SimpleJointComponent_LoadState(ContainerComponent* c, ChunkReader* r, uint32_t version, ComponentStateCounts*) {
  if (version != 0 || c->Type() != kBlockType_SimpleJoint) return false;
  RecordReader in{r};
  const float value = in.F32();
  if (StateRecordShort(in, c, "joint")) return false;
  static_cast<JointComponentBase*>(c)->value = value;
  return true;
}

bool JointComponent_LoadState(JointComponent* c, ChunkReader* r, uint32_t version, ComponentStateCounts*) {
  if (version > kComponentJointStateVersion) return false;
  RecordReader in{r};
  const float value = in.F32();
  // Only version 1 has the flag word. For version 0, as for a clear flag, the frames the component
  // already holds stay as they are.
  const uint32_t framed = version == 1 ? in.U32() : 0u;
  JointFrames frames{};
  if (framed & 1u) {
    for (int i = 0; i < 2; ++i) {
      frames.position[i] = in.V3();
      frames.rotation[i] = StateReadQuat(in);
    }
  }
  if (StateRecordShort(in, c, "joint")) return false;
  if (framed & 1u) {
    if (!c->frames) {
      void* mem = Heap_Alloc(sizeof(JointFrames));
      if (!mem) return false;
      c->frames = static_cast<JointFrames*>(mem);
    }
    *c->frames = frames;
  }
  c->value = value;
  return true;
}

// ---- the components' operations ---------------------------------------------------------

void ComponentGroup::LoadState(ChunkReader* r, uint32_t version, ComponentStateCounts* counts) {
  // The result is dropped here and in the other wrappers, so a refused record does not stop the
  // load, which goes on with the next one.
  ComponentGroup_LoadState(this, r, version, counts);
}
void ComponentGroup::SaveState(ChunkWriter* w) { ComponentGroup_SaveState(this, w); }
void BodyComponent::LoadState(ChunkReader* r, uint32_t version, ComponentStateCounts* counts) {
  BodyComponent_LoadState(this, r, version, counts);
}
void BodyComponent::SaveState(ChunkWriter* w) { BodyComponent_SaveState(this, w); }
void HealthComponent::LoadState(ChunkReader* r, uint32_t version, ComponentStateCounts* counts) {
  HealthComponent_LoadState(this, r, version, counts);
}
void HealthComponent::SaveState(ChunkWriter* w) { HealthComponent_SaveState(this, w); }
void SimpleJointComponent::LoadState(ChunkReader* r, uint32_t version, ComponentStateCounts* counts) {
  SimpleJointComponent_LoadState(this, r, version, counts);
}
void SimpleJointComponent::SaveState(ChunkWriter* w) { HealthComponent_SaveState(this, w); }
void JointComponent::LoadState(ChunkReader* r, uint32_t version, ComponentStateCounts* counts) {
  JointComponent_LoadState(this, r, version, counts);
}
void JointComponent::SaveState(ChunkWriter* w) { JointComponent_SaveState(this, w); }

// ---- the block ---------------------------------------------------------------------

namespace {

// Reads the records up to the terminator into `block` (headers and
// payloads as stored), checking every size against what the stream holds.
bool StateReadBlock(ChunkReader* r, Array<uint8_t>& block) {
  for (;;) {
    uint8_t header[kComponentRecordHeaderBytes];
    // Only 4 bytes are read at first, because the terminator is a single word and may be the last
    // thing in the stream; asking for a full header would fail there.
    if (ChunkReader_BytesAvailable(r) < 4 || !ChunkReader_ReadChecked(r, header, 4)) {
      Log_Printf("Containers: saved component state ends before its terminator\n");
      r->state = kChunkFailed;
      return false;
    }
    uint32_t first;
    memcpy(&first, header, 4);
    if (first == kComponentStateTerminator) return true;
    // The low half is the size and the high half the version, the little-endian view of the two
    // 16-bit fields.
    const uint32_t size = first & 0xFFFFu;
    // Twelve header bytes remain besides the payload: size 40 leaves 52 to read and adds 56 to the
    // block. The check below precedes the reservation, so a size beyond the stream is refused
    // before it costs memory.
    const uint64_t rest = uint64_t(kComponentRecordHeaderBytes - 4) + size;
    if (ChunkReader_BytesAvailable(r) < rest) {
      Log_Printf("Containers: saved component record of %u bytes passes the end of the stored state\n", size);
      r->state = kChunkFailed;
      return false;
    }
    const uint64_t total = uint64_t(block.count) + kComponentRecordHeaderBytes + size;
    const uint64_t room = total > 2ull * block.capacity ? total : 2ull * block.capacity;
    if (total > 0x7FFFFFFFu || !Array_Reserve(block, uint32_t(room > 0x7FFFFFFFu ? total : room))) {
      Log_Printf("Containers: no memory for the saved component state\n");
      r->state = kChunkFailed;
      return false;
    }
    uint8_t* at = block.items + block.count;
    memcpy(at, header, 4);
    if (!ChunkReader_ReadChecked(r, at + 4, uint32_t(rest))) {
      Log_Printf("Containers: saved component state is cut inside a record\n");
      r->state = kChunkFailed;
      return false;
    }
    // The count grows only once the record is complete, and the terminator is not stored, so the
    // block holds whole records and nothing else.
    block.count = uint32_t(total);
  }
}

void StateApplyBlock(const Array<uint8_t>& block, ContainerComponent* root, ComponentStateCounts* counts) {
  uint32_t at = 0;
  while (at + kComponentRecordHeaderBytes <= block.count) {
    const uint8_t* h = block.items + at;
    uint16_t size, version;
    uint32_t path, definitionId, type;
    // Fields are copied out because a payload may have any length, which can leave the next header
    // unaligned.
    memcpy(&size, h, 2);
    memcpy(&version, h + 2, 2);
    memcpy(&path, h + 4, 4);
    memcpy(&definitionId, h + 8, 4);
    memcpy(&type, h + 12, 4);
    const uint8_t* payload = h + kComponentRecordHeaderBytes;
    // Advancing before the match test lets the continue below move on to the next record; the step
    // depends on the stored size alone.
    at += kComponentRecordHeaderBytes + size;
    ContainerComponent* c = root->FindChild(PathId_ToCode(int32_t(path)));
    // Path, definition id and type must all agree. A record whose component is gone or has changed
    // is passed over without a message and without failing the load.
    if (!c || !c->definition || c->definition->id != definitionId || c->Type() != type) continue;
    MemReadStream record(payload, size);
    c->LoadState(&record, version, counts);
  }
}

}  // namespace

bool ComponentState_Load(ChunkReader* r, ContainerComponent* root, ComponentStateCounts* counts) {
  // Reset first, so the counts are zero rather than stale when the load fails.
  if (counts) *counts = ComponentStateCounts{};
  uint32_t presence = 0;
  if (!ChunkReader_ReadChecked(r, &presence, 4)) {
    Log_Printf("Containers: saved component state is missing\n");
    r->state = kChunkFailed;
    return false;
  }
  if (presence != 1) return true;
  Array<uint8_t> block;
  if (!StateReadBlock(r, block)) return false;
  if (root) StateApplyBlock(block, root, counts);
  return true;
}

// With a null root the block is still read into memory and checked, so a cut block fails here just
// as in a load.
bool ComponentState_Skip(ChunkReader* r) { return ComponentState_Load(r, nullptr, nullptr); }
