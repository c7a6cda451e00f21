// The waypoint links a container's blocks cover (the entity's navBlocks, a
// BlockedLinkSet sorted by path id) and the switching of their blocking as
// components come to rest or leave it and as the container activates and
// deactivates. The waypoint table counts the blocks on each link.
//
//   Container_CollectNavBlocks(c, pathId);        // the block's links, once each
//   Container_SetNavBlocking(c, pathId, d, true); // container.h
//   Container_SwitchNavBlocks(c, false);          // deactivation
//
// The links a block covers come from the installed collector (the block
// queries' waypoint scan, NavBlocker_CollectLinks, installed with the
// containers); without one nothing is collected.
#pragma once
#include <cstdint>

#include "entity/engine_classes/misc/container_support.h"

class Container;
class ContainerBlock;

// Appends to `out` the links the block (and its sub-blocks) covers, as
// {path id, waypoint, link} entries.
using ContainerNavCollectFn = void (*)(ContainerBlock* block, BlockedLinkSet* out);
void ContainerNav_SetCollector(ContainerNavCollectFn collect);  // null: none
ContainerNavCollectFn ContainerNav_Collector();

// Adds the links covered by the block at the path to navBlocks (a link
// already held under the path is not added again). False without a
// container object, a block at the path or any covered link (the list
// stays as it was); else whether navBlocks holds anything.
bool Container_CollectNavBlocks(Container* c, int32_t pathId);
// Activation (on) and deactivation (off): every body and volume component
// that blocks navigation is switched to (on and not at rest).
void Container_SwitchNavBlocks(Container* c, bool on);
// Whether a stored entry names a link of the loaded waypoint table.
bool ContainerNav_LinkExists(const BlockedLink& entry);
