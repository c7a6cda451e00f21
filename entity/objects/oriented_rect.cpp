/*
 * Converts minimum and maximum corners to centre and half extents: x from 2 to 6 gives centre 4
 * and half extent 2.
 */
#include "entity/objects/oriented_rect.h"

void OrientedRect_InitFromRect(OrientedBox* out, const Aabb& r) {
  out->halfExtents = Vec4{(r.maxX - r.minX) * 0.5f, (r.maxY - r.minY) * 0.5f, (r.maxZ - r.minZ) * 0.5f, 0.0f};
  out->centre = Vec4{(r.minX + r.maxX) * 0.5f, (r.minY + r.maxY) * 0.5f, (r.minZ + r.maxZ) * 0.5f, 0.0f};
  out->axes[0] = Vec4{1.0f, 0.0f, 0.0f, 0.0f};
  out->axes[1] = Vec4{0.0f, 1.0f, 0.0f, 0.0f};
  out->axes[2] = Vec4{0.0f, 0.0f, 1.0f, 0.0f};
}
