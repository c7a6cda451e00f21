// Effect limit groups: the effect-groups blueprint gathers effect templates
// into groups that cap how many instances of the group run at once. At the
// soft limit the oldest running member is asked to stop; at the capacity
// (the hard limit) the oldest member is stopped at once and leaves.
//
//   FxGroups_Build();                        // level start: from the blueprint
//   uint32_t id = EffectInstance_Start(...); // joins its template's group
//   FxGroups_Release();                      // level end: templates unbound
//
// Built per level on the main thread; a template's group pointer is valid
// only while the groups exist.
#pragma once
#include <cstdint>
#include <vector>

// The effect-groups blueprint and the property keys its child sets use.
constexpr uint32_t kFxGroupsBlueprint = 0xC3D21196u;
constexpr uint32_t kFxGroupCapacityKey = 0xC1B443D0u;
constexpr uint32_t kFxGroupLowThresholdKey = 0x0020BF97u;

struct FxGroupMember {
  uint32_t effectId = 0;
  float spawnTime = 0.0f;  // game time at start
  uint8_t stopping = 0;
};

struct FxGroup {
  FxGroupMember* members = nullptr;  // room for `capacity`
  uint32_t softLimit = 0;            // min(capacity, low threshold)
  uint32_t capacity = 0;             // the hard limit
  uint32_t memberCount = 0;
  std::vector<uint32_t> templates;   // hashes of the templates in the group
};

// A group with room for `capacity` members and no members; false when the
// room cannot be allocated (the group then holds none).
bool FxGroup_Construct(FxGroup* group, uint32_t lowThreshold, uint32_t capacity);
// Called before a member is added once the count has reached the soft limit:
// a member whose effect is gone is dropped and nothing else happens;
// otherwise the oldest member (not stopping, or any with `hard`) receives
// the stop command (at once with `hard`, which also removes it).
void FxGroup_Evict(FxGroup* group, bool hard);
// A started effect of one of the group's templates: evicts at the soft
// limit (hard at the capacity), then appends the member while the count is
// below the capacity.
void FxGroup_Join(FxGroup* group, uint32_t effectId);
// A destroyed effect leaves its group (the last member moves into its place).
void FxGroup_RemoveMember(FxGroup* group, uint32_t effectId);

// The level's group list.
bool FxGroupList_Reserve(uint32_t count);
// Inserts at index (clamped to the count); the slot, or null when the list
// cannot grow.
FxGroup** FxGroupList_InsertAt(uint32_t index, FxGroup* group);
uint32_t FxGroups_Count();
FxGroup* FxGroups_Get(uint32_t index);

// Builds the groups from the blueprint (nothing without it); groups of an
// earlier build are released first.
void FxGroups_Build();
// Frees every group and unbinds its templates.
void FxGroups_Release();
