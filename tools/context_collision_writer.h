// A small builder of level collision for the context-move tests: floors,
// walls, ledges and boxes as quads whose faces point out of the solid, each
// with its surface flags, written through the "PHEN" writer. y points down:
// a box standing on the floor at y = 0 spans y from -height to 0.
//
//   PhenWriterLevel level;
//   ContextCollision_AddFloor(&level, 20.0f);
//   ContextCollision_AddBox(&level, {-0.5f, -1.0f, 1.0f}, {0.5f, 0.0f, 1.4f});  // waist high
//   std::vector<uint8_t> file = PhenWriter_File(level);
#pragma once
#include <cstdint>
#include <vector>

#include "foundation/math/vec.h"
#include "tools/blueprint_writer.h"
#include "tools/world_collision_writer.h"

// One quad a, b, c, d (in order round its edge), turned to face `outward`.
void ContextCollision_AddQuad(PhenWriterLevel* level, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 outward,
                              uint16_t surfaceFlags = 0);
// A floor square of half size `half` at height y, facing up (-y).
void ContextCollision_AddFloor(PhenWriterLevel* level, float half, float y = 0.0f, uint16_t surfaceFlags = 0);
// The six faces of the box from lo to hi, each facing out.
void ContextCollision_AddBox(PhenWriterLevel* level, Vec3 lo, Vec3 hi, uint16_t surfaceFlags = 0);
// A wall across the z axis at depth z, spanning x in [x0, x1] and y from
// -height to 0, facing -z (towards a body standing before it at smaller z).
void ContextCollision_AddWallZ(PhenWriterLevel* level, float z, float x0, float x1, float height,
                               uint16_t surfaceFlags = 0);

// ---- the context-move blueprint class (0x43563E73): the obstacle boxes
// the vault, mantle, climb and drop tests sweep (in the basis facing into
// the obstacle, z into it, y down) and the tuning set (0x090A20D2).
struct ContextCollisionBox {
  uint32_t key;
  float minX, maxX, minY, maxY, minZ, maxZ;
};
// The boxes of a body some 1.8 m tall: landing, ledge, vaulting, mantling,
// climbing and carried-body boxes.
const std::vector<ContextCollisionBox>& ContextCollision_ObstacleBoxes();
// A set of the six box bounds under the box keys the shapes use.
AttribWriterSet ContextCollision_BoxSet(const ContextCollisionBox& box);
// The tuning set as level data holds it: every key, angles in degrees.
// The values are the compiled-in defaults, except that the cover tests'
// wall-to-ground angle is 105 degrees (the value the loader falls back on),
// so that flat ground counts as ground at a wall's foot.
AttribWriterSet ContextCollision_TuningSet();
// The class with the obstacle boxes and, when `withTuning`, the tuning set.
BlueprintWriterBlueprint ContextCollision_MovesBlueprint(bool withTuning = true);
