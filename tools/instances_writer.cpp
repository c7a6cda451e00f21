/*
 * Writes a scenery chunk body: instance lists, types, mesh parts, the instance trees and, per
 * type, collision data with its own tree. Missing trees are first built from the items' boxes,
 * then everything is written in one pass whose contents depend on the version. The body does not
 * store that version, so whoever wraps it has to pass it on, as the chunk and seed functions do.
 * Tree leaves refer to items by position in their list, so reordering a list after its tree is
 * built breaks the tree.
 */
#include "tools/instances_writer.h"

#include <algorithm>
#include <cstring>

#include "tools/chunk_builder.h"

namespace {

// binary16 of a value in the normal range or zero, mantissa truncated.
uint16_t WriterHalf(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  const uint16_t sign = uint16_t((bits >> 16) & 0x8000u);
  const int32_t e = int32_t((bits >> 23) & 0xFF) - 127;
  // Values below the smallest normal half become signed zero instead of a denormal.
  if (e < -14) return sign;
  if (e > 15) return uint16_t(sign | 0x7C00u);
  return uint16_t(sign | uint32_t(e + 15) << 10 | ((bits & 0x7FFFFFu) >> 13));
}

// Union of `count` boxes from `first` on. It starts inverted, with min above max, so that the
// first box replaces both ends.
void Box(const std::vector<float>& boxes, size_t first, size_t count, float out[6]) {
  out[0] = out[2] = out[4] = 1e30f;
  out[1] = out[3] = out[5] = -1e30f;
  for (size_t i = first; i < first + count; ++i) {
    for (int k = 0; k < 6; k += 2) {
      out[k] = std::min(out[k], boxes[i * 6 + k]);
      out[k + 1] = std::max(out[k + 1], boxes[i * 6 + k + 1]);
    }
  }
}

// Splits a run of items into up to four consecutive groups of ceil(count / 4), without sorting. 24
// items give four groups of 6, each of those three groups of 2, and each of those two leaves: 1 +
// 4 + 12 = 17 nodes. The node is added before its children, so the root is node 0.
uint32_t Build(const std::vector<float>& boxes, size_t first, size_t count, std::vector<CollisionMeshTreeNode>* nodes) {
  const uint32_t index = uint32_t(nodes->size());
  nodes->push_back({});
  for (auto& row : (*nodes)[index].rows)
    for (float& f : row) f = 0.0f;
  for (uint32_t& c : (*nodes)[index].child) c = 0;
  const size_t per = count <= 4 ? 1 : (count + 3) / 4;
  for (uint32_t k = 0; k < 4; ++k) {
    const size_t start = first + k * per;
    if (start >= first + count) break;
    const size_t n = std::min(per, first + count - start);
    float b[6];
    Box(boxes, start, n, b);
    // The low byte tells leaf from node: item 3 is 0x301, node 2 is 0x200. An unused slot stays 0,
    // which cannot be mistaken for a child because node 0 is the root. Indices have 24 bits.
    const uint32_t word = n == 1 ? uint32_t(start << 8 | 1) : Build(boxes, start, n, nodes) << 8;
    // Looked up again by index, because the recursion may have grown the vector and moved the
    // nodes.
    CollisionMeshTreeNode& node = (*nodes)[index];
    node.child[k] = word;
    // Rows: min x, min y, min z, max x, max y, max z.
    node.rows[0][k] = b[0], node.rows[1][k] = b[2], node.rows[2][k] = b[4];
    node.rows[3][k] = b[1], node.rows[4][k] = b[3], node.rows[5][k] = b[5];
  }
  return index;
}

// An empty tree still writes its three head words, with a node count of 0.
void Tree(ChunkBuilder& b, const std::vector<CollisionMeshTreeNode>& nodes) {
  b.U32(2).U32(uint32_t(nodes.size())).U32(0);
  for (const CollisionMeshTreeNode& n : nodes) {
    for (const auto& row : n.rows)
      for (float f : row) b.F32(f);
    for (uint32_t w : n.child) b.U32(w);
    b.Zeros(16);
  }
}

void Instances(ChunkBuilder& b, const std::vector<InstancesWriterInstance>& list, int64_t stored) {
  b.U32(stored >= 0 ? uint32_t(stored) : uint32_t(list.size()));
  for (const InstancesWriterInstance& i : list) {
    b.F32(i.position[0]).F32(i.position[1]).F32(i.position[2]);
    // Each matrix row is padded to four halves, which makes an instance 88 bytes: 12 position, 24
    // matrix, 48 lighting and 4 for the last word.
    for (int r = 0; r < 3; ++r) b.U16(WriterHalf(i.matrix[r * 3])).U16(WriterHalf(i.matrix[r * 3 + 1])).U16(WriterHalf(i.matrix[r * 3 + 2])).U16(0);
    for (float f : i.sh) b.F32(f);
    // Type in bits 0 to 23, hidden in bit 24, item flags from bit 25 up. The masks keep the fields
    // apart, so bit 24 of itemFlags is ignored. Type 1 with 0x2000000 gives 0x02000001.
    b.U32((i.type & 0xFFFFFFu) | (i.hidden ? 1u << 24 : 0u) | (i.itemFlags & 0xFE000000u));
  }
}

}  // namespace

std::vector<CollisionMeshTreeNode> InstancesWriter_BuildTree(const std::vector<float>& boxes6) {
  std::vector<CollisionMeshTreeNode> nodes;
  if (!boxes6.empty()) Build(boxes6, 0, boxes6.size() / 6, &nodes);
  return nodes;
}

// Clears each buildTree mark once the tree is made, so a later call keeps it. To write an edited
// tree, call this first, change the nodes, then call InstancesWriter_Body.
void InstancesWriter_BuildTrees(InstancesWriter* w) {
  for (InstancesWriterSet& s : w->sets) {
    if (!s.buildTree) continue;
    std::vector<float> boxes;
    for (const InstancesWriterInstance& i : s.instances)
      for (int k = 0; k < 3; ++k) boxes.insert(boxes.end(), {i.position[k] - i.radius, i.position[k] + i.radius});
    s.tree = InstancesWriter_BuildTree(boxes);
    s.buildTree = false;
  }
  for (InstancesWriterCollision& c : w->collision) {
    if (!c.buildTree) continue;
    std::vector<float> boxes;
    for (const InstancesWriterTriangle& t : c.triangles) {
      float b[6] = {1e30f, -1e30f, 1e30f, -1e30f, 1e30f, -1e30f};
      for (uint16_t v : {t.a, t.b, t.c, t.d}) {
        // Skips an absent fourth corner (0xFFFF) and indices past the vertex list. With 12 floats,
        // vertex 3 ends at element 11 and counts, while vertex 4 is skipped.
        if (v == 0xFFFF || size_t(v) * 3 + 2 >= c.vertices.size()) continue;
        for (int k = 0; k < 3; ++k) {
          b[k * 2] = std::min(b[k * 2], c.vertices[v * 3 + k]);
          b[k * 2 + 1] = std::max(b[k * 2 + 1], c.vertices[v * 3 + k]);
        }
      }
      // Added even when no corner was usable, with the box still inverted, so that box numbers
      // keep matching triangle numbers.
      boxes.insert(boxes.end(), b, b + 6);
    }
    c.tree = InstancesWriter_BuildTree(boxes);
    c.buildTree = false;
  }
}

// Takes the writer by value: trees built here go into the copy, and the caller's object keeps its
// marks and empty trees.
std::vector<uint8_t> InstancesWriter_Body(InstancesWriter w) {
  InstancesWriter_BuildTrees(&w);
  ChunkBuilder b;
  Instances(b, w.sets[0].instances, w.storedFirstCount);
  // The second set stores its true count; storedFirstCount applies to the first set alone.
  if (w.version >= 2) Instances(b, w.sets[1].instances, -1);
  b.U32(uint32_t(w.types.size()));
  for (const InstancesWriterType& t : w.types) {
    b.U32(t.capacity).U32(t.partCount).U32(t.firstPart).U32(t.flags).F32(t.drawDistance).Zeros(12);
    b.F32(t.stiffness).Zeros(12);
  }
  if (!w.parts.empty()) {
    b.U32(uint32_t(w.parts.size()));
    for (const InstancesWriterPart& p : w.parts)
      b.U32(p.material).U32(0).U32(p.indexCount).U32(0).U32(p.baseVertex).U32(0).U32(p.startIndex)
          .U32(uint32_t(p.lodMin)).U32(uint32_t(p.lodMax)).U32(p.flags);
  } else {
    b.U32(uint32_t(w.partMaterials.size()));
    // Pads to 40 bytes, the size of the ten words of a full part, so both forms have the same
    // stride.
    for (uint32_t m : w.partMaterials) b.U32(m).Zeros(36);
  }
  Tree(b, w.sets[0].tree);
  if (w.version >= 2) Tree(b, w.sets[1].tree);
  if (w.version >= 1) {
    for (size_t t = 0; t < w.types.size(); ++t) {
      const InstancesWriterCollision empty;
      // Runs over the types, not the collision list: a type without an entry writes zero counts
      // and an empty tree, and entries beyond the last type are not written.
      const InstancesWriterCollision& c = t < w.collision.size() ? w.collision[t] : empty;
      b.U32(uint32_t(c.triangles.size())).U32(uint32_t(c.vertices.size() / 3));
      // All flags come first as one run, then the corner and material records of 12 bytes each.
      for (const InstancesWriterTriangle& tri : c.triangles) b.U16(tri.flags);
      for (const InstancesWriterTriangle& tri : c.triangles) b.U16(tri.a).U16(tri.b).U16(tri.c).U16(tri.d).U32(tri.material);
      for (float f : c.vertices) b.F32(f);
      Tree(b, c.tree);
    }
  }
  return b.Take();
}

InstancesWriter InstancesWriter_Sample() {
  InstancesWriter w;
  // Rocks (solid, a unit quad facing up), trees (sway) and bushes (sway).
  w.types = {{64, 1, 0, 0, 150.0f, 1.0f}, {64, 1, 1, 1, 120.0f, 2.0f}, {64, 1, 2, 1, 100.0f, 1.0f}};
  // Rocks: the simple mesh's quad; trees: the full mesh's cross; bushes:
  // its quad turned to the camera, drawn out to 80 m. All two-sided.
  w.parts = {{0x11110001u, 6, 0, 0, 0, 0x7FFFFFFF, 4 | 2},
             {0x11110002u, 12, 0, 6, 0, 0x7FFFFFFF, 2},
             {0x11110003u, 6, 0, 0, 0, 80 * 128, 1 | 2}};
  InstancesWriterCollision quad;
  quad.vertices = {-1, 0, -1, 1, 0, -1, 1, 0, 1, -1, 0, 1};
  // One record using all four corners, so it covers the whole quad.
  quad.triangles = {{0, 3, 2, 1, 0x22220001u, 0}};
  w.collision = {quad, {}, {}};
  for (int i = 0; i < 24; ++i) {
    InstancesWriterInstance in;
    // A grove ahead of the yard, 40 to 64 m out, left of the walls.
    in.position[0] = float(i % 6) * 3.0f - 14.0f;
    in.position[2] = float(i / 6) * 8.0f + 40.0f;
    // With six columns and three types, every column holds a single type. Instance 7 lies in
    // column 1 of row 1, at x -11 and z 48, with type 1.
    in.type = uint32_t(i % 3);
    // A soft sky light from above, a little warmer in red.
    in.sh[3] = 0.55f, in.sh[7] = 0.5f, in.sh[11] = 0.45f;
    in.sh[1] = in.sh[5] = in.sh[9] = 0.2f;
    if (i == 7) in.itemFlags = 0x2000000u;   // casts no light shadow
    if (i == 8) in.itemFlags = 0x4000000u;   // small
    w.sets[0].instances.push_back(in);
    // The second set gets the 12 even-numbered instances, which still cover all three types.
    if (i % 2 == 0) w.sets[1].instances.push_back(in);
  }
  return w;
}

void InstancesWriter_SampleChunk(ChunkBuilder& b) {
  const std::vector<uint8_t> body = InstancesWriter_Body(InstancesWriter_Sample());
  // The chunk version 2 has to equal the sample's default version, since it is what tells the
  // body's layout.
  b.Begin("INST", 2, 0).Bytes(body.data(), uint32_t(body.size())).End();
}

std::vector<std::vector<uint8_t>> InstancesWriter_FuzzSeeds() {
  // A version byte, then the body.
  std::vector<std::vector<uint8_t>> seeds;
  // Version 0 has one instance set and no collision, 1 adds the collision, 2 adds the second set
  // and its tree.
  for (uint32_t v = 0; v <= 2; ++v) {
    InstancesWriter w = InstancesWriter_Sample();
    w.version = v;
    std::vector<uint8_t> s{uint8_t(v)};
    const std::vector<uint8_t> body = InstancesWriter_Body(w);
    s.insert(s.end(), body.begin(), body.end());
    seeds.push_back(s);
  }
  return seeds;
}
