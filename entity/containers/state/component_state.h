// The component-state block of a container's stored body: the runtime state
// of its component tree (moved pieces, locks, health, joint values, driver
// poses) as a presence word, post-order records with 16-byte headers and a
// terminator. Checkpoints and saved games carry it inside the entity body.
//
//   ComponentState_Save(w, root, ownerGuid);        // presence 0 without root
//   ComponentStateCounts counts;
//   if (!ComponentState_Load(r, root, &counts)) ... // refused: r is failed
#pragma once
#include <cstdint>

class ChunkReader;
using ChunkWriter = ChunkReader;
class ContainerComponent;

// What a load found, for the container entity's own counters.
struct ComponentStateCounts {
  uint32_t movingParts = 0;
  uint32_t lockedGroups = 0;
  uint32_t driverPoses = 0;
};

// Writes presence 1, the root's records and the terminator, or presence 0
// without a root. ownerGuid names the container whose object supplies the
// driver poses of group blocks.
void ComponentState_Save(ChunkWriter* w, ContainerComponent* root, uint32_t ownerGuid);

// Reads the block into the tree under root (null: every record is skipped).
// Records that match no component are skipped by their size. False when the
// block is cut or malformed; the reader is then failed.
bool ComponentState_Load(ChunkReader* r, ContainerComponent* root, ComponentStateCounts* counts);

// Reads past the block without applying it.
bool ComponentState_Skip(ChunkReader* r);
