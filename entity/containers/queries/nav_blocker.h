// The waypoint links a container block stands in the way of. A body block
// blocks with its body's box, a volume block with its shapes; each tests
// the links of the waypoints its grown box meets (the waypoint tree's box
// query) with rays at a few heights along each link.
//
//   BlockedLinkSet found;
//   NavBlocker_CollectVisitor visitor(&found);
//   block->Walk(&visitor, nullptr);    // {path id, waypoint, link}, sorted
//
// Installed as the containers' collector (ContainerNav_SetCollector) by
// Containers_Install.
#pragma once
#include <cstdint>

#include "entity/containers/blocks/container_block.h"
#include "entity/engine_classes/misc/container_support.h"

struct PhysicsHandle;
class Volume;

// The scan of one block: body set for a body block, shapes for a volume
// block; bounds is the grown box the waypoints were queried with.
class NavBlockerScan final : public WaypointBoxScan {
 public:
  void TestBody(uint32_t waypoint) override;
  void TestShapes(uint32_t waypoint) override;
};

// Considers one block (bodies and volumes; other kinds are ignored) and
// adds the links it covers to scan->output.
void NavBlocker_Collect(NavBlockerScan* scan, ContainerBlock* block);
// Volume blocks with option A; body blocks with option A or C, a body
// (body flag 0x10 clear) and a shape.
void NavBlocker_TestVolume(NavBlockerScan* scan, ContainerBlock* block);
void NavBlocker_TestBody(NavBlockerScan* scan, ContainerBlock* block);
// The link tests of one waypoint: rays from 0, 0.5, 1 and 1.5 probe
// heights against the grown box and then every shape (nearest hit within
// the link); rays from 0 and 0.5 heights against the body's own box in its
// frame. Links of length 0 are skipped.
void NavBlocker_TestLinksAgainstBox(NavBlockerScan* scan, uint32_t waypoint);
void NavBlocker_TestLinksAgainstBody(NavBlockerScan* scan, uint32_t waypoint);

class NavBlocker_CollectVisitor final : public BlockVisitor {
 public:
  explicit NavBlocker_CollectVisitor(BlockedLinkSet* out) { scan.output = out; }
  void Visit(ContainerBlock* block) override { NavBlocker_Collect(&scan, block); }
  NavBlockerScan scan;
};

// The containers' collector: the block and its sub-blocks.
void NavBlocker_CollectLinks(ContainerBlock* block, BlockedLinkSet* out);
