/*
 * Turns a mesh description into a versioned byte stream: counts and presence words first, then
 * defaults, bounds, vertices, quads and the optional arrays, and last a tree for versions 12 and
 * 13. The description is written largely as given, so keeping array lengths and indices consistent
 * is up to the caller. The grid helper supplies a consistent mesh, which the seed function then
 * varies by version.
 */
#include "tools/collision_mesh_writer.h"

#include <cmath>

#include "tools/chunk_builder.h"
#include "tools/volume_writer.h"

CollisionMeshDesc CollisionMeshDesc_Grid(uint32_t nx, uint32_t nz, float cell) {
  CollisionMeshDesc d;
  for (uint32_t z = 0; z <= nz; ++z)
    for (uint32_t x = 0; x <= nx; ++x) {
      d.vertices.push_back(float(x) * cell);
      d.vertices.push_back(0.0f);
      d.vertices.push_back(float(z) * cell);
    }
  for (uint32_t z = 0; z < nz; ++z)
    for (uint32_t x = 0; x < nx; ++x) {
      // Corners run around the cell: with nx = 3, the cell x = 1, z = 1 has a = 5 and gives 5, 6,
      // 10, 9. Indices are 16 bits and 0xFFFF marks a triangle, so keep the grid below 65536
      // vertices.
      const uint16_t a = uint16_t(z * (nx + 1) + x);
      d.quads.insert(d.quads.end(), {a, uint16_t(a + 1), uint16_t(a + nx + 2), uint16_t(a + nx + 1)});
    }
  return d;
}

void CollisionMeshWriter_Write(ChunkBuilder& b, const CollisionMeshDesc& d) {
  const uint32_t vertexCount = uint32_t(d.vertices.size() / 3), quadCount = uint32_t(d.quads.size() / 4);
  float bounds[6], radius = d.radius;
  for (int k = 0; k < 6; ++k) bounds[k] = d.bounds[k];
  if (d.computeBounds && vertexCount > 0) {
    for (int a = 0; a < 3; ++a) bounds[2 * a] = bounds[2 * a + 1] = d.vertices[a];
    for (uint32_t v = 0; v < vertexCount; ++v)
      for (int a = 0; a < 3; ++a) {
        const float x = d.vertices[3 * v + a];
        if (x < bounds[2 * a]) bounds[2 * a] = x;
        if (x > bounds[2 * a + 1]) bounds[2 * a + 1] = x;
      }
    float sum = 0.0f;
    for (int a = 0; a < 3; ++a) {
      const float h = (bounds[2 * a + 1] - bounds[2 * a]) * 0.5f;
      sum += h * h;
    }
    // Half the box diagonal plus a small margin: a 2 x 2 grid of unit cells has half extents 1, 0,
    // 1 and gets about 1.415.
    radius = std::sqrt(sum) + 0.001f;
  }
  b.U32(d.version);
  // An override replaces only the stored word; the arrays below keep their real lengths.
  b.U32(d.vertexCountOverride != 0xFFFFFFFFu ? d.vertexCountOverride : vertexCount);
  b.U32(d.quadCountOverride != 0xFFFFFFFFu ? d.quadCountOverride : quadCount);
  // These presence words have to agree with the conditions that write the arrays further down.
  b.U32(d.quadFlags.empty() ? 0 : 1);
  b.U32(d.skippedWords ? 1 : 0);
  b.U32(d.quadMaterials.empty() ? 0 : 1);
  b.U16(d.defaultFlags).U16(0);
  b.U32(d.defaultMaterial);
  b.Floats6(bounds);
  b.F32(radius);
  for (float v : d.vertices) b.F32(v);
  for (uint16_t q : d.quads) b.U16(q);
  for (uint16_t f : d.quadFlags) b.U16(f);
  if (d.skippedWords) b.Zeros(quadCount * 2);
  for (uint32_t m : d.quadMaterials) b.U32(m);
  b.U32(0);
  b.U32(d.extraWords ? 1 : 0);
  if (d.extraWords) b.Zeros(quadCount * 4);
  // Each node takes 128 bytes: 96 of rows, 16 of child words and 16 zeros. Versions 10 and 11 end
  // without a tree.
  if (d.version == 13) {
    b.U32(2).U32(uint32_t(d.treeNodes.size())).U32(d.treeExtra);
    for (const CollisionMeshTreeNode& n : d.treeNodes) {
      for (const auto& row : n.rows)
        for (float f : row) b.F32(f);
      for (uint32_t w : n.child) b.U32(w);
      b.Zeros(16);  // stamps
    }
  } else if (d.version == 12) {
    PackedAabbTreeWriter_Write(b, d.oldTreeNodes, bounds, {});
  }
}

std::vector<std::vector<uint8_t>> CollisionMeshWriter_FuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  for (uint32_t v = 10; v <= 13; ++v) {
    CollisionMeshDesc d = CollisionMeshDesc_Grid(v == 13 ? 2 : 3, 2, 1.0f);
    d.version = v;
    d.quads[3] = 0xFFFFu;
    // The mask gives each version its own flags: 11 & 5 = 1, 12 & 5 = 4, 13 & 5 = 5.
    if (v >= 11) d.quadFlags.assign(d.quads.size() / 4, uint16_t(v & 5));
    if (v == 11) d.skippedWords = d.extraWords = true;
    if (v == 12) {
      d.quadMaterials.assign(d.quads.size() / 4, 7);
      d.oldTreeNodes = 3;
    }
    if (v == 13) {
      CollisionMeshTreeNode root{};
      for (int k = 0; k < 4; ++k) {
        // Rows 0 to 2 stay zero, so each slot's box spans 0 to 2, 0 to 1 and 0 to 2, which
        // encloses the whole 2 x 2 grid.
        root.rows[3][k] = 2.0f;
        root.rows[4][k] = 1.0f;
        root.rows[5][k] = 2.0f;
        // One quad per slot, starting at quad k: slot 2 stores 0x201.
        root.child[k] = 1u | (uint32_t(k) << 8);
      }
      d.treeNodes = {root};
    }
    ChunkBuilder b;
    CollisionMeshWriter_Write(b, d);
    seeds.push_back(b.Take());
  }
  return seeds;
}
