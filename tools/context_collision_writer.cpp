/*
 * Builds test collision geometry and context-move data as in-memory writer structures. Floors,
 * walls and boxes all come down to one quad routine, which settles the winding and appends to the
 * caller's level, so calls can be mixed in any order and only add to what is there. The other half
 * packs the obstacle boxes and the tuning values into keyed sets, and the blueprint function
 * gathers those sets as properties, one property per set.
 */
#include "tools/context_collision_writer.h"

void ContextCollision_AddQuad(PhenWriterLevel* level, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 outward,
                              uint16_t flags) {
  // The writer's face normal is (b - a) x (c - a): reverse the winding when
  // it points into the solid.
  if (Vec3_Dot(Vec3_Cross(Vec3_Sub(b, a), Vec3_Sub(c, a)), outward) < 0.0f) {
    // Swapping b and d walks the same edge loop backwards from a, so the shape stays and only the
    // normal flips. For a box's y1 face the corners give a normal along -y while outward is +y, so
    // a, b, c, d becomes a, d, c, b.
    const Vec3 t = b;
    b = d;
    d = t;
  }
  // Taken before the pushes, so the record's indices start at this quad's first vertex. Corners
  // are not shared between quads: a box adds 24 vertices and 6 records.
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

// lo must be the smaller corner on every axis. The outward vectors are fixed per face, so swapped
// corners would turn those faces into the solid.
void ContextCollision_AddBox(PhenWriterLevel* level, Vec3 lo, Vec3 hi, uint16_t flags) {
  const float x0 = lo.x, x1 = hi.x, y0 = lo.y, y1 = hi.y, z0 = lo.z, z1 = hi.z;
  ContextCollision_AddQuad(level, {x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}, {0, -1, 0}, flags);
  ContextCollision_AddQuad(level, {x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}, {0, 1, 0}, flags);
  ContextCollision_AddQuad(level, {x0, y0, z0}, {x0, y1, z0}, {x0, y1, z1}, {x0, y0, z1}, {-1, 0, 0}, flags);
  ContextCollision_AddQuad(level, {x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}, {1, 0, 0}, flags);
  ContextCollision_AddQuad(level, {x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}, {0, 0, -1}, flags);
  ContextCollision_AddQuad(level, {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, {0, 0, 1}, flags);
}

// One quad, not a slab: it has a face towards -z and nothing behind it. Pass height as a positive
// number, since y is negated here to go up.
void ContextCollision_AddWallZ(PhenWriterLevel* level, float z, float x0, float x1, float height, uint16_t flags) {
  ContextCollision_AddQuad(level, {x0, 0, z}, {x1, 0, z}, {x1, -height, z}, {x0, -height, z}, {0, 0, -1}, flags);
}

const std::vector<ContextCollisionBox>& ContextCollision_ObstacleBoxes() {
  static const std::vector<ContextCollisionBox> boxes = {
      {0x4fb5df88, -0.3f, 0.3f, -1.8f, -0.1f, 0.0f, 0.3f},     // landing behind the obstacle
      {0x3653fa97, -0.3f, 0.3f, -2.8f, -1.3f, 0.0f, 0.3f},     // standing on a waist-high ledge
      {0x3f1a0f83, -0.3f, 0.3f, -1.8f, -1.0f, -0.2f, 0.6f},    // the vaulting body
      {0xe45e0c42, -0.3f, 0.3f, -1.8f, -1.0f, -0.2f, 0.6f},
      {0x6c8bd467, -0.3f, 0.3f, -3.0f, -1.25f, 0.2f, 0.8f},    // the mantling body
      {0x0ABD79D7, -0.3f, 0.3f, -0.5f, -0.05f, -0.3f, -0.05f},  // the climbing hands
      {0xF92D4FBE, -0.3f, 0.3f, -3.9f, -2.15f, 0.2f, 0.8f},    // standing on a low ledge
      {0xC894CCBE, -0.3f, 0.3f, -4.4f, -2.65f, 0.2f, 0.8f},    // standing on a high ledge
      {0xDD0103BF, -0.3f, 0.3f, -0.6f, -0.1f, 0.4f, 1.2f},     // a carried body put down ahead
      {0xAB1016A8, 0.4f, 1.2f, -0.6f, -0.1f, -0.3f, 0.3f},     // ... or beside
  };
  return boxes;
}

AttribWriterSet ContextCollision_BoxSet(const ContextCollisionBox& b) {
  AttribWriterSet set;
  set.key = b.key;
  // Keys and values are paired by position, minimum before maximum for x, y and z, so both arrays
  // must be reordered together.
  const uint32_t keys[6] = {0x47E96FB3u, 0x47E96EC5u, 0x47E9E412u, 0x47E9E324u, 0x47EA5871u, 0x47EA5783u};
  const float values[6] = {b.minX, b.maxX, b.minY, b.maxY, b.minZ, b.maxZ};
  for (int i = 0; i < 6; ++i) set.entries.push_back(AttribWriterEntry::Make(keys[i], AttribWriterValue::Float(values[i])));
  return set;
}

AttribWriterSet ContextCollision_TuningSet() {
  struct Value {
    uint32_t key;
    float value;
  };
  static const Value kValues[] = {
      {0xab86de0e, 1.5f},  {0x2a0efa7b, 45.0f}, {0xcc445fdb, 45.0f}, {0xfe9d1bb6, 2.1f},  {0x80b9bb2b, 1.0f},
      {0x980f1cb4, 75.0f}, {0x857488bb, 45.0f}, {0xb126c47f, 1.8f},  {0x81833c4d, 1.4f},  {0xe856e5c3, 30.0f},
      {0x8a8c4b23, 22.5f}, {0x5f54a7e9, 30.0f}, {0x8b96b67a, 30.0f}, {0x570f6c6d, 10.0f}, {0xb63c5bc6, 2.5f},
      {0x5bc7c4e7, 30.0f}, {0xae93778e, 30.0f}, {0x2431db75, 30.0f}, {0x4accefca, 0.9f},  {0xe1c24536, 1.0f},
      {0x7e076694, 105.0f}, {0xfe4693a8, 360.0f}, {0x7bcd6395, 0.1f}, {0x0a1461d0, 1.5f}, {0x6e61fe9b, 1.0f},
      {0xdf3109c6, 0.5f},  {0xc12d28fd, 0.75f}, {0x30e87953, 0.25f}, {0xfc9e45ad, 1.0f},  {0xfb90e2aa, 1.0f},
      {0xd1fdced0, 2.5f},  {0xdcb95a46, 1.0f},  {0xf2d41e7a, 0.3f},  {0x8635ef0c, 0.5f},  {0xc7da1927, 0.1f},
      {0xc6ccb624, 0.25f}, {0x0a76a653, 0.75f}, {0x2f215c99, 2.0f},  {0x82cf1cd6, 10.0f}, {0x1e705d08, 5.0f},
      {0x4009ff57, 2.5f},  {0x8b8138be, 0.3f},  {0x2709662d, 0.3f},  {0xb37dc800, 1.0f},  {0x71fa37cd, 1.0f},
      {0x2b1c0125, 0.34f}, {0x0832de77, 0.5f},
  };
  AttribWriterSet set;
  set.key = 0x090A20D2u;
  for (const Value& v : kValues) set.entries.push_back(AttribWriterEntry::Make(v.key, AttribWriterValue::Float(v.value)));
  // The table above holds floats only, so the one integer entry is appended by hand, which makes
  // 48 entries in all.
  set.entries.push_back(AttribWriterEntry::Make(0xde718751u, AttribWriterValue::Int(8)));  // search directions
  return set;
}

BlueprintWriterBlueprint ContextCollision_MovesBlueprint(bool withTuning) {
  BlueprintWriterBlueprint bp;
  bp.key = 0x43563E73u;
  bp.name = "contextmoves";
  std::vector<AttribWriterSet> sets;
  // The tuning set goes first when wanted, giving 11 properties; without it only the 10 obstacle
  // boxes remain.
  if (withTuning) sets.push_back(ContextCollision_TuningSet());
  for (const ContextCollisionBox& b : ContextCollision_ObstacleBoxes()) sets.push_back(ContextCollision_BoxSet(b));
  for (const AttribWriterSet& set : sets) {
    BlueprintWriterProperty& p = bp.properties.emplace_back();
    // The property carries the same key as the set it holds, so the two cannot drift apart.
    p.key = set.key;
    p.set = set;
  }
  return bp;
}
