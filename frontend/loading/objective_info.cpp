/*
 * Parses an "oinf" chunk into objectives sorted by number plus map icons, and hands the result
 * from the reading thread to the adopting one through a single staged record. ObjectiveInfo_Read
 * parses into a local record, then moves it into the staging slot under the lock.
 * ObjectiveInfo_AdoptStaged later moves it out, once per staging, and ObjectiveInfo_DropStaged
 * discards whatever is waiting. A newer read replaces a record that was not yet adopted.
 */
#include "frontend/loading/objective_info.h"

#include <mutex>

#include "app/console.h"
#include "foundation/streams/chunk_stream.h"
#include "game/flow/game_flow.h"
#include "game/flow/levels/game_type.h"

namespace {

constexpr uint32_t kRecordWords = 4;
constexpr uint32_t kIconBytes = 28;

// Guards both the staged record and its flag, which must change together.
std::mutex g_objectiveStagingLock;
ObjectiveInfoRecord g_objectiveStaging;
bool g_objectiveStaged = false;

bool ReadWords(ChunkReader* s, uint32_t* out, uint32_t n) {
  // The product is widened to 64 bits so a huge n cannot wrap past the check; on failure nothing
  // is consumed.
  if (uint64_t(n) * 4 > ChunkReader_BytesLeft(s)) return false;
  for (uint32_t i = 0; i < n; ++i) ChunkReader_ReadU32(s, &out[i]);
  return true;
}

bool ReadFloats(ChunkReader* s, float* out, uint32_t n) {
  if (uint64_t(n) * 4 > ChunkReader_BytesLeft(s)) return false;
  for (uint32_t i = 0; i < n; ++i) ChunkReader_ReadF32(s, &out[i]);
  return true;
}

// Before the first entry whose number is greater (signed difference), so
// equal numbers keep the file's order.
void InsertSorted(Array<ObjectiveInfo>& list, const ObjectiveInfo& info) {
  if (list.capacity == 0) return;
  uint32_t at = list.count;
  for (uint32_t i = 0; i < list.count; ++i) {
    // The signed view puts 0xFFFFFFFF before 0: 0 - 0xFFFFFFFF is 1, which is greater than 0.
    if (int32_t(list[i].number - info.number) > 0) {
      at = i;
      break;
    }
  }
  if (at == list.count) Array_Append(list, info);
  else Array_InsertAt(list, at, info);
}

bool Stop(const char* what) {
  Console_PrintfNarrow("Objective info: %s runs past the \"oinf\" chunk; the rest is dropped", what);
  return false;
}

}  // namespace

ObjectiveInfoRecord::~ObjectiveInfoRecord() { ObjectiveInfoRecord_Clear(this); }

void ObjectiveInfoRecord_Clear(ObjectiveInfoRecord* r) {
  Array_Free(r->objectives);
  Array_Free(r->icons);
  r->current = r->completed = 0;
  r->iconCapacity = 0;
  r->setsGameCounts = r->setsGameIcons = 0;
}

// Moves the arrays rather than copying them and leaves the source empty. The two records must
// differ, since the target is cleared first.
void ObjectiveInfoRecord_Take(ObjectiveInfoRecord* to, ObjectiveInfoRecord* from) {
  ObjectiveInfoRecord_Clear(to);
  to->objectives = static_cast<Array<ObjectiveInfo>&&>(from->objectives);
  to->icons = static_cast<Array<LoadingMapIcon>&&>(from->icons);
  to->current = from->current;
  to->completed = from->completed;
  to->iconCapacity = from->iconCapacity;
  to->setsGameCounts = from->setsGameCounts;
  to->setsGameIcons = from->setsGameIcons;
  ObjectiveInfoRecord_Clear(from);
}

// On a false return the record keeps what was read before the stop, so a short chunk still yields
// its leading objectives.
bool ObjectiveInfo_ReadInto(ChunkReader* s, uint32_t version, bool singlePlayer, bool continuing,
                            ObjectiveInfoRecord* out) {
  ObjectiveInfoRecord_Clear(out);
  if (version > kObjectiveInfoMaxVersion) {
    Console_PrintfNarrow("Objective info: \"oinf\" version %u is not read", version);
    return false;
  }
  uint32_t head[2] = {};
  if (!ReadWords(s, head, 2)) return Stop("the header");
  const uint32_t n = head[0];
  out->current = head[1];
  out->completed = 0;
  // Version 2 sets the counts even when continuing from a checkpoint; older versions leave them
  // alone then.
  out->setsGameCounts = version == 2 || !continuing;
  const uint64_t smallest = version == 0 ? kRecordWords * 4 : kRecordWords * 4 + 4;
  // Bounds the count before memory is reserved for it: at version 1, n = 10 needs at least 200
  // bytes left.
  if (uint64_t(n) * smallest > ChunkReader_BytesLeft(s)) return Stop("the objective count");
  if (n && !Array_Reserve(out->objectives, n)) return false;
  for (uint32_t i = 0; i < n; ++i) {
    ObjectiveInfo info;
    uint32_t words[kRecordWords];
    if (!ReadWords(s, words, kRecordWords)) return Stop("an objective");
    info.number = words[0];
    info.table = words[1];
    info.key = words[2];
    info.target = words[3];
    if (version >= 1) {
      uint32_t p = 0;
      if (!ReadWords(s, &p, 1)) return Stop("an objective");
      if (uint64_t(p) * 12 > ChunkReader_BytesLeft(s)) return Stop("a position count");
      const uint32_t kept = p < kObjectiveInfoMaxPositions ? p : kObjectiveInfoMaxPositions;
      // The result can be ignored because the check on p already covers these bytes. With p = 10,
      // 96 bytes are read and 24 skipped.
      ReadFloats(s, &info.positions[0][0], kept * 3);
      // Positions past the eighth are read and dropped: the next record
      // starts after them.
      if (p > kept) ChunkReader_SkipChecked(s, (p - kept) * 12);
      info.positionCount = kept;
    }
    InsertSorted(out->objectives, info);
  }
  if (version == 2) {
    uint32_t m = 0;
    if (!ReadWords(s, &m, 1)) return Stop("the icon count");
    if (uint64_t(m) * kIconBytes > ChunkReader_BytesLeft(s)) return Stop("the icon count");
    // Single player keeps one icon, the first whose flag is 0. Otherwise m = 3 admits flags 0 to
    // 2.
    out->iconCapacity = singlePlayer ? 1 : m;
    // If the reserve fails, capacity 0 makes the loop read the icons without storing them.
    if (out->iconCapacity && !Array_Reserve(out->icons, out->iconCapacity)) out->iconCapacity = 0;
    for (uint32_t i = 0; i < m; ++i) {
      LoadingMapIcon icon;
      ReadFloats(s, icon.position, 3);
      ReadFloats(s, icon.direction, 3);
      ReadWords(s, &icon.flag, 1);
      if (out->iconCapacity != 0 && icon.flag < out->iconCapacity && out->icons.count < out->iconCapacity)
        Array_Append(out->icons, icon);
    }
    out->setsGameIcons = !continuing;
  }
  return true;
}

void ObjectiveInfo_Read(ChunkReader* stream, uint32_t version) {
  ObjectiveInfoRecord read;
  const bool sp = GameType_IsSinglePlayer();
  // Only an unknown version returns early; a record cut short is still staged.
  const bool continuing = GameFlow_Vars().loadCheckpointAtStart != 0;
  // A version this reader does not know changes nothing.
  if (!ObjectiveInfo_ReadInto(stream, version, sp, continuing, &read) && version > kObjectiveInfoMaxVersion) return;
  std::lock_guard<std::mutex> hold(g_objectiveStagingLock);
  ObjectiveInfoRecord_Take(&g_objectiveStaging, &read);
  g_objectiveStaged = true;
}

bool ObjectiveInfo_AdoptStaged(ObjectiveInfoRecord* to) {
  std::lock_guard<std::mutex> hold(g_objectiveStagingLock);
  // With nothing staged, the caller's record stays untouched.
  if (!g_objectiveStaged) return false;
  ObjectiveInfoRecord_Take(to, &g_objectiveStaging);
  g_objectiveStaged = false;
  return true;
}

void ObjectiveInfo_DropStaged() {
  std::lock_guard<std::mutex> hold(g_objectiveStagingLock);
  ObjectiveInfoRecord_Clear(&g_objectiveStaging);
  g_objectiveStaged = false;
}
