#include "tools/context_collision_writer.h"

void ContextCollision_AddQuad(PhenWriterLevel* level, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 outward,
                              uint16_t flags) {
  // The writer's face normal is (b - a) x (c - a): reverse the winding when
  // it points into the solid.
  if (Vec3_Dot(Vec3_Cross(Vec3_Sub(b, a), Vec3_Sub(c, a)), outward) < 0.0f) {
    const Vec3 t = b;
    b = d;
    d = t;
  }
  const uint32_t base = uint32_t(level->vertices.size());
  level->vertices.push_back(a);
  level->vertices.push_back(b);
  level->vertices.push_back(c);
  level->vertices.push_back(d);
  PhenWriterRecord r{base, base + 1, base + 2, base + 3};
  r.surfaceFlags = flags;
  level->records.push_back(r);
}

void ContextCollision_AddFloor(PhenWriterLevel* level, float half, float y, uint16_t flags) {
  ContextCollision_AddQuad(level, {-half, y, -half}, {half, y, -half}, {half, y, half}, {-half, y, half}, {0, -1, 0},
                           flags);
}

void ContextCollision_AddBox(PhenWriterLevel* level, Vec3 lo, Vec3 hi, uint16_t flags) {
  const float x0 = lo.x, x1 = hi.x, y0 = lo.y, y1 = hi.y, z0 = lo.z, z1 = hi.z;
  ContextCollision_AddQuad(level, {x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}, {0, -1, 0}, flags);
  ContextCollision_AddQuad(level, {x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}, {0, 1, 0}, flags);
  ContextCollision_AddQuad(level, {x0, y0, z0}, {x0, y1, z0}, {x0, y1, z1}, {x0, y0, z1}, {-1, 0, 0}, flags);
  ContextCollision_AddQuad(level, {x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}, {1, 0, 0}, flags);
  ContextCollision_AddQuad(level, {x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}, {0, 0, -1}, flags);
  ContextCollision_AddQuad(level, {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, {0, 0, 1}, flags);
}

void ContextCollision_AddWallZ(PhenWriterLevel* level, float z, float x0, float x1, float height, uint16_t flags) {
  ContextCollision_AddQuad(level, {x0, 0, z}, {x1, 0, z}, {x1, -height, z}, {x0, -height, z}, {0, 0, -1}, flags);
}
