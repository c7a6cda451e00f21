/*
 * Turns quads and triangles over a shared vertex list into collision chunks with a matching box
 * tree. PhenWriter_BuildTree sorts the records into leaf order, and PhenWriter_RawBody then writes
 * records and tree, which belong together: reordering the records after the build would break the
 * match. PhenWriter_Chunk joins the two steps on a copy and PhenWriter_File adds the file framing.
 * The grid functions produce test floors for this path.
 */
#include "tools/world_collision_writer.h"

#include "foundation/math/aabb.h"
#include "foundation/memory/heap.h"
#include "foundation/spatial/aabb_tree.h"
#include "foundation/spatial/bvh4.h"
#include "tools/chunk_builder.h"

bool PhenWriter_BuildTree(PhenWriterLevel* level, Bvh4* tree, std::vector<uint32_t>* order) {
  const uint32_t n = uint32_t(level->records.size());
  std::vector<AabbTreeItem> items(n);
  for (uint32_t i = 0; i < n; ++i) {
    const PhenWriterRecord& r = level->records[i];
    Aabb box = Aabb_Empty();
    const uint32_t corners[4] = {r.a, r.b, r.c, r.d};
    // Corners outside the vertex list are left out of the box. In levels of ordinary size this
    // also drops the 0xFFFFF marker of a single triangle.
    for (uint32_t k = 0; k < 4; ++k)
      if (corners[k] < level->vertices.size()) Aabb_AddPoint(&box, level->vertices[corners[k]]);
    // A record with no usable corner would leave the box empty, so it gets a zero box at the
    // origin and still has a place in the tree.
    if (!Aabb_IsValid(box)) box = Aabb{0, 0, 0, 0, 0, 0};
    items[i] = AabbTreeItem{Aabb_Centre(box), i, box};
  }
  std::vector<uint32_t> position(n);
  // On failure the level's records and order are left as they were.
  if (!AabbTree_Build(tree, items.data(), n, position.data())) return false;
  std::vector<PhenWriterRecord> sorted(n);
  // position maps old index to new: {2, 0, 1} moves old record 0 to place 2.
  for (uint32_t i = 0; i < n; ++i) sorted[position[i]] = level->records[i];
  level->records.swap(sorted);
  if (order) order->swap(position);
  return true;
}

void PhenWriter_RawBody(ChunkBuilder& b, const PhenWriterLevel& level, const Bvh4& tree, uint32_t recordCount,
                        uint32_t vertexCount) {
  // Overrides alter the stored numbers only; the loops write what the level holds.
  b.U32(recordCount != ~0u ? recordCount : uint32_t(level.records.size()));
  b.U32(vertexCount != ~0u ? vertexCount : uint32_t(level.vertices.size()));
  for (const PhenWriterRecord& r : level.records) {
    b.U16(uint16_t(r.a)).U16(uint16_t(r.b)).U16(uint16_t(r.c)).U16(uint16_t(r.d));
    // Indices are 20 bits wide: the low 16 went out above, and the top four of each are packed
    // here, a in the lowest nibble. 0x12345 splits into 0x2345 and 1; higher bits are lost.
    b.U16(uint16_t(((r.a >> 16) & 0xF) | (((r.b >> 16) & 0xF) << 4) | (((r.c >> 16) & 0xF) << 8) |
                   (((r.d >> 16) & 0xF) << 12)));
    b.U16(r.surfaceFlags).U32(r.materialId);
  }
  // Feature bytes form their own array after all records, in the same order.
  for (const PhenWriterRecord& r : level.records) b.U8(r.features);
  for (const Vec3& v : level.vertices) b.F32(v.x).F32(v.y).F32(v.z);
  b.U32(2).U32(tree.nodeCount).U32(tree.extra);
  if (tree.nodeCount) b.Bytes(tree.nodes, tree.nodeCount * uint32_t(sizeof(Bvh4Node)));
}

void PhenWriter_Chunk(ChunkBuilder& b, const PhenWriterLevel& level, uint32_t version) {
  // Building reorders the records, so a copy keeps the caller's level unchanged.
  PhenWriterLevel copy = level;
  Bvh4 tree;
  PhenWriter_BuildTree(&copy, &tree, nullptr);
  b.Begin("PHEN", version, 0);
  PhenWriter_RawBody(b, copy, tree);
  b.End();
  Bvh4_Free(&tree);
}

std::vector<uint8_t> PhenWriter_File(const PhenWriterLevel& level) {
  ChunkBuilder b;
  b.FileHeader();
  PhenWriter_Chunk(b, level);
  b.EndMarker();
  return b.Take();
}

PhenWriterLevel PhenWriter_Grid(uint32_t nx, uint32_t nz, float cell, float y) {
  PhenWriterLevel level;
  level.vertices.reserve(size_t(nx + 1) * (nz + 1));
  for (uint32_t z = 0; z <= nz; ++z)
    for (uint32_t x = 0; x <= nx; ++x) level.vertices.push_back(Vec3{float(x) * cell, y, float(z) * cell});
  level.records.reserve(size_t(nx) * nz);
  for (uint32_t z = 0; z < nz; ++z) {
    for (uint32_t x = 0; x < nx; ++x) {
      // Vertices run row by row, nx + 1 to a row. With nx = 3, cell (1, 1) has v = 5 and corners
      // 5, 6, 10, 9.
      const uint32_t v = z * (nx + 1) + x;
      PhenWriterRecord r;
      // (A, B, C) = (v, v + 1, v + row + 1): normal (B - A) x (C - A) = -y.
      r.a = v;
      r.b = v + 1;
      r.c = v + nx + 2;
      // Cells with (x + z) % 5 == 4, such as (4, 0), lose their fourth corner and leave a hole. A
      // 3 x 2 grid has none, as its sum reaches only 3.
      r.d = ((x + z) % 5 == 4) ? 0xFFFFFu : v + nx + 1;
      r.materialId = ((x * 31 + z) % 7 == 0) ? 0x1000u + x : 0u;
      r.features = uint8_t((x == 0 ? 0x01 : 0) | (z == 0 ? 0x08 : 0));
      level.records.push_back(r);
    }
  }
  return level;
}

void PhenWriter_FillGridHoles(PhenWriterLevel* level, uint32_t nx) {
  // The count is taken first because the added halves also carry 0xFFFFF and would otherwise be
  // split again. For the same reason, call this once per level.
  const size_t cells = level->records.size();
  for (size_t i = 0; i < cells; ++i) {
    const PhenWriterRecord& r = level->records[i];
    if (r.d != 0xFFFFFu) continue;
    // A copy, because push_back may move the records and invalidate r. It keeps the cell's
    // material and surface flags.
    PhenWriterRecord half = r;
    half.a = r.c;           // C, D, A of the cell
    // nx must be the value the grid was made with. For nx = 9, cell (4, 0) is 4, 5, 15 and its
    // other half 15, 14, 4.
    half.b = r.a + nx + 1;  // D: the next row
    half.c = r.a;
    half.features = 0;
    level->records.push_back(half);
  }
}

std::vector<std::vector<uint8_t>> PhenWriter_FuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  seeds.push_back(PhenWriter_File(PhenWriter_Grid(3, 2, 1.0f, 0.0f)));
  seeds.push_back(PhenWriter_File(PhenWriter_Grid(9, 9, 0.5f, 2.0f)));
  PhenWriterLevel one;
  one.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
  one.records.push_back(PhenWriterRecord{0, 1, 2, 0xFFFFFu, 0x1, 0, 0xFF});
  seeds.push_back(PhenWriter_File(one));
  seeds.push_back(PhenWriter_File(PhenWriterLevel()));
  return seeds;
}
