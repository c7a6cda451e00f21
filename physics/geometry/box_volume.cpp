#include "physics/geometry/box_volume.h"

#include <cmath>

BoxVolume::~BoxVolume() = default;

void BoxVolume_SetBox(BoxVolume* v, const Aabb& box) {
  v->box = box;
  if (v->box.maxX == v->box.minX) v->box.maxX = v->box.minX + 0.001f;
  if (v->box.maxY == v->box.minY) v->box.maxY = v->box.minY + 0.001f;
  if (v->box.maxZ == v->box.minZ) v->box.maxZ = v->box.minZ + 0.001f;
  const float hx = (v->box.maxX - v->box.minX) * 0.5f, hy = (v->box.maxY - v->box.minY) * 0.5f,
              hz = (v->box.maxZ - v->box.minZ) * 0.5f;
  v->radius = std::sqrt(hx * hx + hy * hy + hz * hz);
}

void BoxVolume_Construct(BoxVolume* v, const Aabb& box) {
  v->materialFlags = 0;
  v->materialId = 0;
  BoxVolume_SetBox(v, box);
}
