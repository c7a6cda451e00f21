/*
 * Writes volumes, region sets and their packed trees into a caller's chunk builder, and assembles
 * fuzz seeds from them. The volume and region-set writers put their items first and the tree last,
 * and the version decides whether a tree is written at all. Tree counts are written as given and
 * not checked against the nodes, so callers must keep them in step.
 */
#include "tools/volume_writer.h"

#include "tools/chunk_builder.h"

void PackedBoxTreeWriter_Write(ChunkBuilder& b, uint32_t leafCount, const float root6[6],
                               const std::vector<PackedBoxNodeRecord>& nodes) {
  b.U32(leafCount);
  // An empty tree is the count word alone; nodes passed with it are ignored.
  if (leafCount == 0) return;
  b.Floats6(root6);
  for (const PackedBoxNodeRecord& n : nodes) {
    for (uint8_t s : n.minStep) b.U8(s);
    for (uint8_t s : n.maxStep) b.U8(s);
    b.U16(n.first).U16(n.second).U8(n.flags);
    // A node's fields take 11 bytes, so one that starts at an even offset gets a pad byte. In a
    // fresh builder the first node runs from 28 to 39 and is padded to 40.
    if (b.Size() & 1u) b.U8(0);
  }
}

void PackedAabbTreeWriter_Write(ChunkBuilder& b, uint32_t nodeCount, const float root6[6],
                                const std::vector<int8_t>& nodeBytes) {
  b.U32(nodeCount).Floats6(root6);
  // Nodes are stored in pairs, rounded up: 3 nodes give 2 records, 24 bytes, of which 18 come from
  // nodes and 6 are filler. Widening before the + 1 keeps the largest count from wrapping to 0.
  const uint64_t bytes = (uint64_t(nodeCount) + 1) / 2 * 12;
  for (uint64_t i = 0; i < bytes; ++i) b.U8(i < nodeBytes.size() ? uint8_t(nodeBytes[i]) : 0);
}

void VolumeWriter_Write(ChunkBuilder& b, const VolumeRecord& v) {
  b.U32(v.version);
  // Only version 1 has the tree flag, and only then can a tree follow the shapes.
  if (v.version == 1) b.U32(v.tree ? 1u : 0u);
  b.U32(uint32_t(v.shapes.size()));
  for (const VolumeShapeRecord& s : v.shapes) {
    b.U32(s.type);
    // An empty slot or an unknown type is its type word alone.
    if (s.type == 0 || s.type > 3) continue;
    b.U32(s.version);
    // A shape of another version stops after the version word, with no fields or rotation.
    if (s.version != 0) continue;
    // Writes as many floats as the caller gave, so a wrong length shifts whatever comes after.
    for (float f : s.fields) b.F32(f);
    for (float f : s.rotation) b.F32(f);
  }
  if (v.version == 1 && v.tree) PackedAabbTreeWriter_Write(b, v.treeNodes, v.treeRoot, v.treeBytes);
}

void RegionSetWriter_Write(ChunkBuilder& b, const RegionSetRecordWriter& set) {
  b.U32(set.version).U32(uint32_t(set.regions.size()));
  for (const RegionRecordWriter& r : set.regions) {
    if (!r.prefix.empty()) b.Bytes(r.prefix.data(), uint32_t(r.prefix.size()));
    b.U32(r.version);
    // For other versions only the version word is written, still between prefix and suffix.
    if (r.version == 1) {
      b.U32(r.id).U32(uint32_t(r.boxes.size())).U32(r.flags);
      // Each box comes out as ten floats. Missing ones are 0 except the last, which is 1, so a box
      // of six bounds gets the identity rotation.
      for (const std::vector<float>& box : r.boxes)
        for (size_t i = 0; i < 10; ++i) b.F32(i < box.size() ? box[i] : (i == 9 ? 1.0f : 0.0f));
      b.String(r.name.c_str());
    }
    if (!r.suffix.empty()) b.Bytes(r.suffix.data(), uint32_t(r.suffix.size()));
  }
  if (set.version > 0) PackedBoxTreeWriter_Write(b, set.treeLeaves, set.treeRoot, set.treeNodes);
}

std::vector<std::vector<uint8_t>> VolumeWriter_FuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  VolumeRecord v;
  VolumeShapeRecord box, sphere, cyl;
  box.type = 1;
  box.fields = {0, 10, 0, 10, 0, 10};
  // Sine and cosine of 22.5 degrees: a 45 degree turn about y.
  box.rotation[1] = 0.3826834f;
  box.rotation[3] = 0.9238795f;
  sphere.type = 2;
  sphere.fields = {20, 5, 5, 4};
  cyl.type = 3;
  cyl.fields = {5, 5, 20, 3, 6};
  v.shapes = {box, sphere, VolumeShapeRecord{0, 0, {}, {0, 0, 0, 1}}};
  ChunkBuilder a;
  VolumeWriter_Write(a, v);
  seeds.push_back(a.Take());
  v.shapes = {box, sphere, cyl, box};
  v.tree = true;
  v.treeNodes = 3;
  const float root[6] = {0, 30, 0, 30, 0, 30};
  for (int i = 0; i < 6; ++i) v.treeRoot[i] = root[i];
  // Six bytes for each of the 3 nodes; the writer adds 6 zeros to fill the second record.
  v.treeBytes = {-60, 0, 0, 60, 0, 0, 0, 0, -60, 0, 0, 60, 0, 0, -60, 0, 0, 60};
  ChunkBuilder b;
  VolumeWriter_Write(b, v);
  seeds.push_back(b.Take());
  // The tree fields stay set, but a version 0 volume is written without flag or tree.
  v.version = 0;
  ChunkBuilder c;
  VolumeWriter_Write(c, v);
  seeds.push_back(c.Take());
  return seeds;
}

std::vector<std::vector<uint8_t>> RegionSetWriter_FuzzSeeds() {
  RegionSetRecordWriter set;
  RegionRecordWriter r0, r1;
  r0.id = 1;
  r0.flags = 1;
  r0.boxes = {{0, 4, 0, 4, 0, 4, 0, 0, 0, 1}};
  r1.id = 2;
  r1.boxes = {{2, 8, 0, 4, 0, 4, 0, 0.7071068f, 0, 0.7071068f}, {10, 12, 0, 1, 0, 1, 0, 0, 0, 1}};
  set.regions = {r0, r1};
  // One leaf per box: 1 in the first region and 2 in the second, joined by two nodes.
  set.treeLeaves = 3;
  const float root[6] = {0, 12, 0, 4, 0, 4};
  for (int i = 0; i < 6; ++i) set.treeRoot[i] = root[i];
  PackedBoxNodeRecord n0, n1;
  n0.flags = 0x40;
  n0.maxStep[0] = 64;
  n0.minStep[0] = 20;
  n0.flags |= 0x8;
  n0.first = 0;
  n0.second = 1;
  n1.flags = 0xC0;
  n1.first = 1;
  n1.second = 2;
  set.treeNodes = {n0, n1};
  std::vector<std::vector<uint8_t>> seeds;
  ChunkBuilder a;
  RegionSetWriter_Write(a, set);
  seeds.push_back(a.Take());
  // The same regions once more, now without the tree, which needs a version above 0.
  set.version = 0;
  ChunkBuilder b;
  RegionSetWriter_Write(b, set);
  seeds.push_back(b.Take());
  return seeds;
}

std::vector<std::vector<uint8_t>> PackedTreeWriter_FuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  const float root[6] = {0, 128, 0, 128, 0, 128};
  PackedBoxNodeRecord n0, n1;
  n0.maxStep[0] = 64;
  n0.minStep[0] = 64;
  n0.flags = 0x8 | 0x40;
  n0.first = 0;
  n0.second = 1;
  n1.minStep[1] = 64;
  n1.maxStep[1] = 64;
  n1.flags = 0x10 | 0xC0;
  n1.first = 1;
  n1.second = 2;
  ChunkBuilder a;
  // The selector byte goes in ahead of the tree, so it counts in the builder's size.
  a.U8(0);
  PackedBoxTreeWriter_Write(a, 3, root, {n0, n1});
  seeds.push_back(a.Take());
  ChunkBuilder b;
  b.U8(1);
  PackedAabbTreeWriter_Write(b, 3, root, {-63, 0, 0, 63, 0, 0, 0, 0, -63, 0, 0, 63, 0, 0, -63, 0, 0, 63});
  seeds.push_back(b.Take());
  return seeds;
}
