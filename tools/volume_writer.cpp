#include "tools/volume_writer.h"

#include "tools/chunk_builder.h"

void PackedBoxTreeWriter_Write(ChunkBuilder& b, uint32_t leafCount, const float root6[6],
                               const std::vector<PackedBoxNodeRecord>& nodes) {
  b.U32(leafCount);
  if (leafCount == 0) return;
  b.Floats6(root6);
  for (const PackedBoxNodeRecord& n : nodes) {
    for (uint8_t s : n.minStep) b.U8(s);
    for (uint8_t s : n.maxStep) b.U8(s);
    b.U16(n.first).U16(n.second).U8(n.flags);
    if (b.Size() & 1u) b.U8(0);
  }
}

void PackedAabbTreeWriter_Write(ChunkBuilder& b, uint32_t nodeCount, const float root6[6],
                                const std::vector<int8_t>& nodeBytes) {
  b.U32(nodeCount).Floats6(root6);
  const uint64_t bytes = (uint64_t(nodeCount) + 1) / 2 * 12;
  for (uint64_t i = 0; i < bytes; ++i) b.U8(i < nodeBytes.size() ? uint8_t(nodeBytes[i]) : 0);
}

void VolumeWriter_Write(ChunkBuilder& b, const VolumeRecord& v) {
  b.U32(v.version);
  if (v.version == 1) b.U32(v.tree ? 1u : 0u);
  b.U32(uint32_t(v.shapes.size()));
  for (const VolumeShapeRecord& s : v.shapes) {
    b.U32(s.type);
    if (s.type == 0 || s.type > 3) continue;
    b.U32(s.version);
    if (s.version != 0) continue;
    for (float f : s.fields) b.F32(f);
    for (float f : s.rotation) b.F32(f);
  }
  if (v.version == 1 && v.tree) PackedAabbTreeWriter_Write(b, v.treeNodes, v.treeRoot, v.treeBytes);
}

void RegionSetWriter_Write(ChunkBuilder& b, const RegionSetRecordWriter& set) {
  b.U32(set.version).U32(uint32_t(set.regions.size()));
  for (const RegionRecordWriter& r : set.regions) {
    b.U32(r.version);
    if (r.version != 1) continue;
    b.U32(r.id).U32(uint32_t(r.boxes.size())).U32(r.flags);
    for (const std::vector<float>& box : r.boxes)
      for (size_t i = 0; i < 10; ++i) b.F32(i < box.size() ? box[i] : (i == 9 ? 1.0f : 0.0f));
    b.String(r.name.c_str());
  }
  if (set.version > 0) PackedBoxTreeWriter_Write(b, set.treeLeaves, set.treeRoot, set.treeNodes);
}
