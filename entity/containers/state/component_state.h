// The component-state block of a container's stored body: the runtime state
// of its component tree (moved pieces, locks, health, joint values, driver
// poses) as a presence word, post-order records with 16-byte headers and a
// terminator. Checkpoints and saved games carry it inside the entity body.
//
//   ComponentState_Save(w, root, ownerGuid);        // presence 0 without root
//   ComponentStateCounts counts;
//   if (!ComponentState_Load(r, root, &counts)) ... // refused: r is failed
//
// Block: u32 presence (0 no tree, 1 records follow, 2+ nothing follows),
// records, u32 0xFFFFFFFF (only after presence 1). Record header:
// {u16 payload size, u16 version, u32 path id, u32 definition id, u32 type}.
// Group (type 3) version 2: u32 content bits, then bit 0 transform (52
// bytes), bit 1 locks (mask, n, n hashes), bit 2 driver pose (40); versions
// 0 and 1 (read only) hold position and rotation, 1 adds the velocities.
// Body (1): version = content bits, bit 0 transform (52), bit 1 kept value
// (4); version 0 (read only) position and rotation. Health (12) and simple
// joint (18): version 0, the value. Joint (17): version 1, value, frames
// flag, two {position, rotation} frames when flagged; version 0 the value.
#pragma once
#include <cstdint>

class ChunkReader;
using ChunkWriter = ChunkReader;
class ContainerComponent;
class ComponentGroup;
class BodyComponent;
class JointComponent;
struct DriverPoseRecord;

constexpr uint32_t kComponentStateTerminator = 0xFFFFFFFFu;
constexpr uint32_t kComponentRecordHeaderBytes = 16;
constexpr uint32_t kComponentGroupStateVersion = 2;
constexpr uint32_t kComponentJointStateVersion = 1;

// What a load found, for the container entity's own counters.
struct ComponentStateCounts {
  uint32_t movingParts = 0;
  uint32_t lockedGroups = 0;
  uint32_t driverPoses = 0;
};

// Writes presence 1, the root's records and the terminator, or presence 0
// without a root. The driver poses of group blocks come from the container
// object that each group names by the GUID it was attached with (ownerGuid,
// the container's own, is the same GUID).
void ComponentState_Save(ChunkWriter* w, ContainerComponent* root, uint32_t ownerGuid);

// Reads the block into the tree under root (null: every record is skipped).
// Records that match no component are skipped by their size; every record
// resumes at its header plus its size, whatever its component read. The
// whole block is read and checked before anything is applied: false when it
// is cut or a size passes what the stream holds (the reader is then failed
// and the tree is as it was).
bool ComponentState_Load(ChunkReader* r, ContainerComponent* root, ComponentStateCounts* counts);

// Reads past the block without applying it.
bool ComponentState_Skip(ChunkReader* r);

// The record header of a component.
void ComponentState_WriteRecordHeader(ContainerComponent* c, ChunkWriter* w, uint32_t payloadSize, uint32_t version);

// Each component type's records. HealthComponent_SaveState serves the
// simple joint (type 18) too.
void ComponentGroup_SaveState(ComponentGroup* g, ChunkWriter* w);
void BodyComponent_SaveState(BodyComponent* c, ChunkWriter* w);
void HealthComponent_SaveState(ContainerComponent* c, ChunkWriter* w);
void JointComponent_SaveState(JointComponent* c, ChunkWriter* w);

// Each reads one payload of the version from r (which holds exactly the
// payload) and counts what it restored. False when the version is not one
// it reads or the payload is shorter than its contents: the component is
// then left as it was.
bool ComponentGroup_LoadState(ComponentGroup* g, ChunkReader* r, uint32_t version, ComponentStateCounts* counts);
bool BodyComponent_LoadState(BodyComponent* c, ChunkReader* r, uint32_t version, ComponentStateCounts* counts);
bool HealthComponent_LoadState(ContainerComponent* c, ChunkReader* r, uint32_t version, ComponentStateCounts* counts);
bool SimpleJointComponent_LoadState(ContainerComponent* c, ChunkReader* r, uint32_t version,
                                    ComponentStateCounts* counts);
bool JointComponent_LoadState(JointComponent* c, ChunkReader* r, uint32_t version, ComponentStateCounts* counts);

// The driver pose the group block at the path supplies, from the root block
// of the live container object of the GUID (through the block tree
// service): only a group block with flags 0x20000 and 0x40000 and no driver
// child. False without such a block (the null block tree finds none).
bool ComponentState_FindDriverPose(uint32_t ownerGuid, int32_t pathId, DriverPoseRecord* out);
