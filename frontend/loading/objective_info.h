// The level's objective information for the loading-screen map: the "oinf"
// chunk (versions 0 to 2, u32 little-endian words) read into an objective
// list sorted by number, the current and completed counts and the map icon
// records.
//
//   version 0: N, current, N x {number, text table, text key, target}
//   version 1: each record followed by P (at most 8 kept) and P x {x, y, z}
//   version 2: then M and M x {x, y, z, dx, dy, dz, flag}
//
// The chunk is read on the loader thread into a staging record; the main
// thread adopts it at its next loading step (ObjectiveInfo_AdoptStaged).
#pragma once
#include <cstdint>

#include "foundation/containers/array.h"
#include "hud/map/map_screen.h"

class ChunkReader;

constexpr uint32_t kObjectiveInfoMaxPositions = 8;
constexpr uint32_t kObjectiveInfoMaxVersion = 2;

struct ObjectiveInfo {
  uint32_t number = 0;
  uint32_t table = 0;
  uint32_t key = 0;
  uint32_t target = 0;  // 0: no counter
  uint32_t positionCount = 0;
  float positions[kObjectiveInfoMaxPositions][3] = {};
};

using LoadingMapIcon = MapIconRecord;

struct ObjectiveInfoRecord {
  ObjectiveInfoRecord() = default;
  ObjectiveInfoRecord(const ObjectiveInfoRecord&) = delete;
  ObjectiveInfoRecord& operator=(const ObjectiveInfoRecord&) = delete;
  ~ObjectiveInfoRecord();
  Array<ObjectiveInfo> objectives;
  uint32_t current = 0;
  uint32_t completed = 0;
  Array<LoadingMapIcon> icons;
  uint32_t iconCapacity = 0;
  // What the read asks of the game's objective state: its current and
  // completed counts set from the file, its map icons replaced.
  uint8_t setsGameCounts = 0;
  uint8_t setsGameIcons = 0;
};
void ObjectiveInfoRecord_Clear(ObjectiveInfoRecord* record);
// Moves everything of `from` into `to` (from is left empty).
void ObjectiveInfoRecord_Take(ObjectiveInfoRecord* to, ObjectiveInfoRecord* from);

// Reads a chunk body into `out` (emptied first). A version above 2 reads
// nothing and answers false; a count larger than what the chunk has left
// ends the read there, keeping what was read (false, with a message).
bool ObjectiveInfo_ReadInto(ChunkReader* stream, uint32_t version, bool singlePlayer, bool continuing,
                            ObjectiveInfoRecord* out);

// The level-chunk hook's reader (loader thread): reads into the staging
// record for the main thread.
void ObjectiveInfo_Read(ChunkReader* stream, uint32_t version);
// Main thread: moves a staged record into `to`; false when none is staged.
bool ObjectiveInfo_AdoptStaged(ObjectiveInfoRecord* to);
// Drops a staged record nobody adopted.
void ObjectiveInfo_DropStaged();
