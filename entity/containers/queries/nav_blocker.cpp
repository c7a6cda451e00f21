/*
 * Finds the waypoint links that a container's body and volume blocks obstruct and adds them to an
 * output set under the block's path. For a suitable block the scan gets the body or the volume
 * shapes plus a grown box, and the waypoint tree is queried with both box and scan. TestBody and
 * TestShapes handle one waypoint, casting rays along its outgoing links at several heights. The
 * scan carries the state between these steps, so it has to be filled before the query.
 */
#include "entity/containers/queries/nav_blocker.h"

#include "entity/containers/blocks/body_block.h"
#include "entity/containers/blocks/volume_block.h"
#include "entity/containers/definitions/block_definition.h"
#include "entity/containers/definitions/definition_types.h"
#include "entity/objects/physical/physical_services.h"
#include "entity/volumes/volume.h"
#include "foundation/math/matrix3.h"
#include "foundation/navigation/waypoint_table.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/geometry/box_volume.h"
#include "physics/geometry/ray_tests.h"

namespace {

// Factors for the waypoint's KindHeight vector, not distances: 0 casts from the waypoint itself,
// 1.5 from one and a half vectors away.
const float kNavBlockerVolumeHeights[] = {0.0f, 0.5f, 1.0f, 1.5f};
const float kNavBlockerBodyHeights[] = {0.0f, 0.5f};

// Widens the box by one and a half radii on all sides, so waypoints standing just outside the
// obstacle are found too; a radius of 0.4 adds 0.6.
Aabb NavBlockerGrow(const Aabb& box) {
  const float g = 1.5f * NavLinkService_Get()->Radius();
  return Aabb{box.minX - g, box.maxX + g, box.minY - g, box.maxY + g, box.minZ - g, box.maxZ + g};
}

void NavBlockerRecord(NavBlockerScan* scan, uint32_t waypoint, uint16_t link) {
  BlockedLinkSet* out = scan->output;
  if (!out) return;
  if (out->count == out->capacity) Array_ReservePtr(*out, out->count + 16);
  BlockedLinkSet_Insert(out, BlockedLink{scan->blockKey, uint16_t(waypoint), link});
}

// Whether the ray from start along the unit direction meets a shape of the
// volume no farther than length.
bool NavBlockerShapesHit(const Volume* v, const Vec3& start, const Vec3& dir, float length) {
  float nearest = 1e30f;
  for (uint32_t i = 0; i < v->shapeCount; ++i) {
    const VolumeShape* s = v->shapes[i];
    if (!s) continue;
    float t = 0.0f;
    Vec3 point{}, normal{};
    uint8_t inside = 0;
    if (s->RayCast(start, dir, &t, &point, &inside, &normal) && t < nearest) nearest = t;
  }
  // With no hit, nearest is still 1e30, so the test fails for any realistic length.
  return nearest <= length;
}

// Whether the ray (start, unit direction) blocks a link of the length.
using NavBlockerRayFn = bool (*)(const void* context, const Vec3& start, const Vec3& dir, float length);

// Runs the link loop of a waypoint: for each link to a waypoint of the
// table with a non-zero length, the heights in turn until `blocks` says the
// ray from that height blocks it.
void NavBlockerEachLink(NavBlockerScan* scan, uint32_t waypoint, const float* heights, int heightCount,
                        NavBlockerRayFn blocks, const void* context) {
  const WaypointTable* table = WaypointTable_Get();
  if (!table || !table->waypoints || waypoint >= table->count) return;
  const Waypoint& from = table->waypoints[waypoint];
  if (!from.links) return;
  const Vec3 probe = NavLinkService_Get()->KindHeight(uint16_t(waypoint));
  for (uint16_t k = 0; k < from.linkCount; ++k) {
    const uint16_t target = from.links[k].target;
    // A target outside the table is skipped without renumbering: k stays the index into
    // from.links, and that is what gets recorded.
    if (target >= table->count) continue;
    Vec3 dir = Vec3_Sub(Waypoint_Position(table->waypoints[target]), Waypoint_Position(from));
    const float length = Vec3_Normalize(&dir);
    // Two waypoints at one spot give no direction to cast along; the negated test also drops a NaN
    // length.
    if (!(length > 0.0f)) continue;
    for (int h = 0; h < heightCount; ++h) {
      const Vec3 start = Vec3_Add(Waypoint_Position(from), Vec3_Scale(probe, heights[h]));
      if (blocks(context, start, dir, length)) {
        NavBlockerRecord(scan, waypoint, k);
        // One blocked height is enough; stopping here keeps the link from being recorded again for
        // the next height.
        break;
      }
    }
  }
}

bool NavBlockerVolumeRay(const void* context, const Vec3& start, const Vec3& dir, float length) {
  const auto* scan = static_cast<const NavBlockerScan*>(context);
  float t = 0.0f;
  // The box is a quick way out before the shapes are tried. It is the grown box, so hitting it
  // alone doesn't block the link.
  if (!Aabb_RayIntersect(start, dir, scan->bounds, &t, nullptr, nullptr, nullptr) || t > length) return false;
  return NavBlockerShapesHit(static_cast<const Volume*>(scan->shapes), start, dir, length);
}

// The body's box in its own frame, its centre and its axes.
struct NavBlockerBodyFrame {
  Aabb local;
  Vec3 centre;
  Matrix3 axes;
};

bool NavBlockerBodyRay(const void* context, const Vec3& start, const Vec3& dir, float length) {
  const auto* f = static_cast<const NavBlockerBodyFrame*>(context);
  // Into the body's frame: R^T (start - centre), R^T dir.
  const Vec3 o = Vec3_MulMatrix3(Vec3_Sub(start, f->centre), f->axes);
  // The direction is rotated but not shifted, and a rotation keeps lengths, so t can be compared
  // with the link's length in the world.
  const Vec3 d = Vec3_MulMatrix3(dir, f->axes);
  float t = 0.0f;
  return Aabb_RayIntersect(o, d, f->local, &t, nullptr, nullptr, nullptr) && t <= length;
}

}  // namespace

void NavBlocker_TestLinksAgainstBox(NavBlockerScan* scan, uint32_t waypoint) {
  if (!scan->shapes) return;
  NavBlockerEachLink(scan, waypoint, kNavBlockerVolumeHeights, 4, &NavBlockerVolumeRay, scan);
}

void NavBlocker_TestLinksAgainstBody(NavBlockerScan* scan, uint32_t waypoint) {
  auto* handle = static_cast<PhysicsHandle*>(const_cast<void*>(scan->body));
  if (!handle || !handle->body || !handle->shape) return;
  // The box in the body's own frame is used here, so a tilted body blocks by its turned box and
  // not by the box that served the waypoint query.
  const NavBlockerBodyFrame frame{handle->shape->box, PhysicsHandle_GetPosition(handle),
                                  PhysicsHandle_GetOrientation(handle)};
  NavBlockerEachLink(scan, waypoint, kNavBlockerBodyHeights, 2, &NavBlockerBodyRay, &frame);
}

void NavBlockerScan::TestBody(uint32_t waypoint) { NavBlocker_TestLinksAgainstBody(this, waypoint); }
void NavBlockerScan::TestShapes(uint32_t waypoint) { NavBlocker_TestLinksAgainstBox(this, waypoint); }

void NavBlocker_TestVolume(NavBlockerScan* scan, ContainerBlock* block) {
  if (!block->definition || !block->definition->IsOptionASet()) return;
  auto* volume = static_cast<VolumeBlock*>(block);
  // The rebuild comes before the bounds are read, so the query box fits the rebuilt shapes.
  VolumeBlock_Rebuild(volume);
  Aabb bounds;
  Volume_GetBounds(&volume->volume, &bounds);
  if (!Aabb_IsValid(bounds)) return;
  // Just one of body and shapes is set during a query; the test for the other kind returns at
  // once.
  scan->body = nullptr;
  scan->shapes = &volume->volume;
  scan->bounds = NavBlockerGrow(bounds);
  WaypointTree_QueryBox(scan->bounds, scan);
  scan->shapes = nullptr;
}

void NavBlocker_TestBody(NavBlockerScan* scan, ContainerBlock* block) {
  auto* body = static_cast<BodyBlock*>(block);
  const BodyDefinition* d = body->Definition();
  if (!BlockDefinition_BlocksNavigation(d) || (d->bodyFlags & kBodyDefNoBody)) return;
  PhysicsHandle* handle = body->body;
  if (!handle || !handle->body || !handle->shape) return;
  scan->shapes = nullptr;
  scan->body = handle;
  scan->bounds = NavBlockerGrow(handle->body->box);
  WaypointTree_QueryBox(scan->bounds, scan);
  scan->body = nullptr;
}

void NavBlocker_Collect(NavBlockerScan* scan, ContainerBlock* block) {
  if (!scan || !block) return;
  // Set before the tests, since NavBlockerRecord files the links under this key.
  scan->blockKey = uint32_t(block->path);
  const uint32_t type = block->TypeId();
  if (type == kBlockType_Body) NavBlocker_TestBody(scan, block);
  else if (type == kBlockType_Volume) NavBlocker_TestVolume(scan, block);
}

void NavBlocker_CollectLinks(ContainerBlock* block, BlockedLinkSet* out) {
  if (!block || !out) return;
  NavBlocker_CollectVisitor visitor(out);
  block->Walk(&visitor, nullptr);
}
