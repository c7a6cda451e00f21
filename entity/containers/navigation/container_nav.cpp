/*
 * Turns the waypoint links that a container's blocks cover into blocked links and back again.
 * Collection asks the installed collector for one block's links and merges them into the sorted
 * navBlocks; switching walks the run of entries under one path and flips the links whose flag
 * differs from the wanted state. Activation and deactivation arrive through a visitor over body
 * and volume components, which passes on just the components whose own blocking flag has to
 * change. The container's activeNavBlocks moves up or down with every flip requested.
 */
#include "entity/containers/navigation/container_nav.h"

#include "app/console.h"
#include "entity/containers/blocks/container_block.h"
#include "entity/containers/components/container_component.h"
#include "entity/containers/definitions/block_definition.h"
#include "entity/containers/entity/container.h"
#include "entity/objects/physical/physical_services.h"
#include "foundation/navigation/waypoint_table.h"

namespace {
ContainerNavCollectFn g_containerNavCollect = nullptr;


// The first entry of the path (count when there is none).
uint32_t ContainerNavFirstOf(const BlockedLinkSet& set, int32_t pathId) {
  // Zero for waypoint and link gives the smallest key of the path. With paths 3, 3, 7 held, a
  // search for 7 gives index 2, and so does one for 5, so callers must compare blockKey before
  // they use the entry.
  return BlockedLink_LowerBound(set, 0, set.count, BlockedLink{uint32_t(pathId), 0, 0});
}

class ContainerNavSwitchVisitor : public ComponentVisitor {
 public:
  explicit ContainerNavSwitchVisitor(bool on) : on(on) {}
  void Visit(ContainerComponent* component) override {
    if (!BlockDefinition_BlocksNavigation(component->definition)) return;
    // Switching off clears blocking whatever the component is doing; switching on leaves out
    // components at rest.
    const bool wanted = on && !(component->flags & kComponentAtRest);
    if (wanted != ((component->flags & kComponentNavBlocking) != 0))
      ContainerComponent_SetNavBlocking(component, wanted);
  }
  bool on;
};
}  // namespace

void ContainerNav_SetCollector(ContainerNavCollectFn collect) { g_containerNavCollect = collect; }
ContainerNavCollectFn ContainerNav_Collector() { return g_containerNavCollect; }

bool ContainerNav_LinkExists(const BlockedLink& entry) {
  const WaypointTable* t = WaypointTable_Get();
  // The tests run from table to node to link, so each index is checked before it is used. A true
  // result also proves the table pointer non-null, which Container_SetNavBlocking relies on.
  return t && t->waypoints && entry.waypoint < t->count && t->waypoints[entry.waypoint].links &&
         entry.link < t->waypoints[entry.waypoint].linkCount;
}

bool Container_CollectNavBlocks(Container* c, int32_t pathId) {
  if (!c || pathId == -1) return false;
  ContainerObjectLink* link = ContainerObjectLink_Get();
  if (!link->Exists(c->guid, true)) return false;
  ContainerBlock* block = link->FindBlock(c->guid, pathId);
  if (!block || !g_containerNavCollect) return false;
  BlockedLinkSet found;
  g_containerNavCollect(block, &found);
  if (found.count == 0) {
    found.Release();
    return false;
  }
  BlockedLinkSet& held = c->navBlocks;
  for (const BlockedLink& entry : found) {
    bool present = false;
    // Entries of one path lie together, so the scan starts at the first and ends at the first
    // foreign key.
    for (uint32_t i = ContainerNavFirstOf(held, int32_t(entry.blockKey));
         i < held.count && held.items[i].blockKey == entry.blockKey && !present; ++i)
      present = held.items[i].waypoint == entry.waypoint && held.items[i].link == entry.link;
    if (present) continue;
    if (held.count == held.capacity) Array_ReservePtr(held, held.count + 1);
    if (!BlockedLinkSet_Insert(&held, entry))
      Console_PrintfNarrow("Container %u: no room for another blocked waypoint link", c->guid);
  }
  found.Release();
  return held.count != 0;
}

bool Container_SetNavBlocking(Container* c, int32_t pathId, const BlockDefinition* d, bool on) {
  if (!BlockDefinition_BlocksNavigation(d)) return true;
  // Collecting comes before the switch so that the new links are in the list when it is walked;
  // without option C just the links held already are switched.
  if (on && d->IsOptionCSet()) Container_CollectNavBlocks(c, pathId);
  if (c->navBlocks.count == 0) return false;
  const WaypointTable* t = WaypointTable_Get();
  const bool direct = d->IsOptionBSet();
  const BlockedLinkSet& held = c->navBlocks;
  for (uint32_t i = ContainerNavFirstOf(held, pathId); i < held.count && held.items[i].blockKey == uint32_t(pathId);
       ++i) {
    const BlockedLink& entry = held.items[i];
    // Stored entries name links of the level they were saved in: a node or
    // link the table lacks is skipped.
    if (!ContainerNav_LinkExists(entry)) {
      Console_PrintfNarrow("Container %u: blocked link %u.%u is not in the waypoint table; skipped", c->guid,
                           unsigned(entry.waypoint), unsigned(entry.link));
      continue;
    }
    const bool blocked = (t->waypoints[entry.waypoint].links[entry.link].flags & kWaypointLinkBlocked) != 0;
    // A link already in the wanted state is passed over, so activeNavBlocks does not move for it.
    if (on == blocked) continue;
    c->activeNavBlocks += on ? 1 : -1;
    if (direct) Waypoint_SetLinkBlocked(entry.waypoint, entry.link, on);
    else c->OnNavBlockChanged(&entry, pathId, d, on);
    // The trace reads the flag again after the switch, so it reports the outcome and not the
    // request.
    if (ContainerEntity_Tracing())
      Console_PrintfNarrow("Containers.EntityTrace: container %u block %d %s waypoint link %u.%u (now %s)", c->guid,
                           pathId, on ? "blocks" : "frees", unsigned(entry.waypoint), unsigned(entry.link),
                           (t->waypoints[entry.waypoint].links[entry.link].flags & kWaypointLinkBlocked) ? "blocked"
                                                                                                   : "free");
  }
  return true;
}

void Container_SwitchNavBlocks(Container* c, bool on) {
  if (!c || !c->root) return;
  ComponentFilter filter;
  filter.typeMask = (1u << kBlockType_Body) | (1u << kBlockType_Volume);
  filter.flags = 2;
  ContainerNavSwitchVisitor visitor(on);
  c->root->VisitFiltered(&visitor, filter);
}
