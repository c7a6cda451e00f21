/*
 * Caps how many effects of a set of templates run at once. FxGroups_Build makes one group per
 * child set of the blueprint and points the listed templates at it; a started effect then joins
 * its group, which first evicts a member once the soft limit is reached. Members are known by
 * effect id only, and stops go through the command queue, so an evicted effect runs on until the
 * queue is applied. The group list is plain shared state without a lock.
 */
#include "render/effects/base/fx_groups.h"

#include <cstring>

#include "foundation/containers/array.h"
#include "foundation/memory/allocator.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/clock.h"
#include "render/effects/base/effect_placement.h"
#include "resources/blueprint.h"
#include "resources/effects/fx_templates.h"

namespace {

struct FxGroupList {
  FxGroup** items = nullptr;
  uint32_t capacity = 0;
  uint32_t count = 0;
};
FxGroupList g_fxGroups;

// Moves the last member into the gap, so members are in no age order and the oldest has to be
// searched for by spawnTime. Removing index 0 of {A, B, C} leaves {C, B}. The index must be below
// memberCount.
void FxGroupRemoveAt(FxGroup* group, uint32_t index) {
  group->members[index] = group->members[group->memberCount - 1];
  --group->memberCount;
}

void FxGroupDestroy(FxGroup* group) {
  if (group->members) Allocator_FreeArray(nullptr, group->members);
  delete group;
}

// A child set of the blueprint: it has entries and derives from the root set.
bool FxGroupIsChildSet(const AttribSet* set, const AttribSet* root) {
  if (!set || set == root || set->count == 0) return false;
  // A set without a parent pointer is matched by key instead. A root key of 0 matches nothing,
  // else every parentless set with parentKey 0 would count as a child.
  return set->parent == root || (set->parent == nullptr && root->key != 0 && set->parentKey == root->key);
}

}  // namespace

bool FxGroup_Construct(FxGroup* group, uint32_t lowThreshold, uint32_t capacity) {
  group->softLimit = capacity < lowThreshold ? capacity : lowThreshold;
  // Stays 0 until the array exists, so after a failed allocation FxGroup_Join finds no room and
  // never writes through the null pointer.
  group->capacity = 0;
  group->memberCount = 0;
  group->members = nullptr;
  if (capacity == 0) return true;
  group->members = static_cast<FxGroupMember*>(Allocator_AllocArray(nullptr, sizeof(FxGroupMember), capacity));
  if (!group->members) return false;
  group->capacity = capacity;
  return true;
}

void FxGroup_Evict(FxGroup* group, bool hard) {
  int64_t oldest = -1;
  float oldestTime = 1e30f;
  for (uint32_t i = 0; i < group->memberCount; ++i) {
    const FxGroupMember& m = group->members[i];
    // The walk ends at the first gone member, even if a candidate was already found, because one
    // free place is all that the caller needs.
    if (!Fx_FindEffect(m.effectId)) {
      // An effect that ended on its own: its place is free, nobody stops.
      FxGroupRemoveAt(group, i);
      return;
    }
    if ((hard || !m.stopping) && m.spawnTime < oldestTime) {
      oldest = i;
      oldestTime = m.spawnTime;
    }
  }
  // Without a candidate the command goes to effect 0, which nobody holds.
  const uint32_t target = oldest >= 0 ? group->members[oldest].effectId : 0;
  if (target != 0) Fx_QueueFinish(target, hard);
  if (oldest < 0) return;
  // A hard eviction frees the place now. A soft one keeps the member counted until its effect is
  // gone, and the mark makes the next soft eviction pick the next oldest.
  if (hard)
    FxGroupRemoveAt(group, uint32_t(oldest));
  else
    group->members[oldest].stopping = 1;
}

void FxGroup_Join(FxGroup* group, uint32_t effectId) {
  // With a soft limit of 3 and a capacity of 5, the fourth effect asks the oldest to stop and
  // still joins; the sixth, if nobody has left, removes the oldest at once and takes its place.
  if (group->memberCount >= group->softLimit) FxGroup_Evict(group, group->memberCount >= group->capacity);
  // Still needed after an eviction: a group with capacity 0 has no array and nobody to evict.
  if (group->memberCount < group->capacity)
    group->members[group->memberCount++] = FxGroupMember{effectId, GameClock_Time(), 0};
}

void FxGroup_RemoveMember(FxGroup* group, uint32_t effectId) {
  for (uint32_t i = 0; i < group->memberCount; ++i) {
    if (group->members[i].effectId == effectId) {
      FxGroupRemoveAt(group, i);
      return;
    }
  }
}

bool FxGroupList_Reserve(uint32_t count) {
  if (count <= g_fxGroups.capacity) return true;
  // The old array is freed only after the copy, so a failed allocation leaves the list as it was.
  auto** items = static_cast<FxGroup**>(Allocator_AllocArray(nullptr, sizeof(FxGroup*), count));
  if (!items) return false;
  if (g_fxGroups.count) std::memcpy(items, g_fxGroups.items, sizeof(FxGroup*) * g_fxGroups.count);
  if (g_fxGroups.items) Allocator_FreeArray(nullptr, g_fxGroups.items);
  g_fxGroups.items = items;
  g_fxGroups.capacity = count;
  return true;
}

FxGroup** FxGroupList_InsertAt(uint32_t index, FxGroup* group) {
  // Grows 0, 4, 8, 16 and so on. Growth moves the array, so a slot returned earlier is valid only
  // until then.
  if (g_fxGroups.count == g_fxGroups.capacity && !FxGroupList_Reserve(g_fxGroups.capacity ? g_fxGroups.capacity * 2 : 4))
    return nullptr;
  if (index > g_fxGroups.count) index = g_fxGroups.count;
  std::memmove(g_fxGroups.items + index + 1, g_fxGroups.items + index, sizeof(FxGroup*) * (g_fxGroups.count - index));
  g_fxGroups.items[index] = group;
  ++g_fxGroups.count;
  return &g_fxGroups.items[index];
}

uint32_t FxGroups_Count() { return g_fxGroups.count; }

FxGroup* FxGroups_Get(uint32_t index) { return index < g_fxGroups.count ? g_fxGroups.items[index] : nullptr; }

void FxGroups_Build() {
  FxGroups_Release();
  const AttribSet* root = Blueprint_FindRootProperty(kFxGroupsBlueprint);
  if (!root) return;
  const uint32_t sets = Blueprint_PropertyCount(kFxGroupsBlueprint);
  uint32_t children = 0;
  for (uint32_t i = 0; i < sets; ++i)
    if (FxGroupIsChildSet(Blueprint_PropertyAt(kFxGroupsBlueprint, i), root)) ++children;
  // Room for all children is made up front, so the inserts below need not grow the list.
  if (!FxGroupList_Reserve(children)) return;
  const NameHash listKey = NameHash_Compute("EffectTemplate");
  for (uint32_t i = 0; i < sets; ++i) {
    const AttribSet* set = Blueprint_PropertyAt(kFxGroupsBlueprint, i);
    if (!FxGroupIsChildSet(set, root)) continue;
    const int32_t capacity = AttribSet_GetInt(set, kFxGroupCapacityKey, 0);
    const int32_t low = AttribSet_GetInt(set, kFxGroupLowThresholdKey, 0);
    auto* group = new FxGroup;
    // Negative numbers from data mean no room.
    if (!FxGroup_Construct(group, low > 0 ? uint32_t(low) : 0u, capacity > 0 ? uint32_t(capacity) : 0u) ||
        !FxGroupList_InsertAt(g_fxGroups.count, group)) {
      FxGroupDestroy(group);
      continue;
    }
    Array<int32_t> hashes;
    Attrib_ReadNumberedIntList(set, listKey, 0, &hashes);
    for (uint32_t j = 0; j < hashes.count; ++j) {
      EffectTemplate* t = EffectTemplate_FindMutable(uint32_t(hashes[j]), false);
      if (!t) continue;
      group->templates.push_back(uint32_t(hashes[j]));
      // A template listed by two sets ends up with the later group.
      t->group = group;
    }
  }
}

void FxGroups_Release() {
  for (uint32_t i = 0; i < g_fxGroups.count; ++i) {
    FxGroup* group = g_fxGroups.items[i];
    // Templates are looked up again by hash, so one that has left the store is skipped. This comes
    // before the group is freed, so that no template found here keeps a dangling pointer.
    for (uint32_t hash : group->templates)
      if (EffectTemplate* t = EffectTemplate_FindMutable(hash, false)) t->group = nullptr;
    FxGroupDestroy(group);
  }
  if (g_fxGroups.items) Allocator_FreeArray(nullptr, g_fxGroups.items);
  g_fxGroups = FxGroupList{};
}
