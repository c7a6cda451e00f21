// Writers of the records behind compound volumes and region sets: the two
// packed box-tree streams, volume records with their shapes, region and
// region-set records. For tests and fuzz seeds; they write through the
// chunk builder so the readers are held against an independent writer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class ChunkBuilder;

struct PackedBoxNodeRecord {
  uint8_t minStep[3] = {0, 0, 0};
  uint8_t maxStep[3] = {0, 0, 0};
  uint16_t first = 0, second = 0;
  uint8_t flags = 0;
};

// u32 leaf count; the root box (min x, max x, ...) unless the count is 0;
// the nodes, each with a pad byte when the builder's size is odd after
// its flags (the builder's start is the stream's start).
void PackedBoxTreeWriter_Write(ChunkBuilder& b, uint32_t leafCount, const float root6[6],
                               const std::vector<PackedBoxNodeRecord>& nodes);
// u32 inner-node count m, the bounds, (m + 1) / 2 records of 12 bytes from
// the node bytes (6 per node; missing bytes are zero).
void PackedAabbTreeWriter_Write(ChunkBuilder& b, uint32_t nodeCount, const float root6[6],
                                const std::vector<int8_t>& nodeBytes);

struct VolumeShapeRecord {
  uint32_t type = 1;     // 0 empty slot: nothing follows
  uint32_t version = 0;  // the shape record's version
  std::vector<float> fields;  // box: six (Aabb order); sphere: x, y, z, r; cylinder: x, y, z, r, h
  float rotation[4] = {0, 0, 0, 1};
};

struct VolumeRecord {
  uint32_t version = 1;
  bool tree = false;
  uint32_t treeNodes = 0;  // inner nodes of the packed tree
  float treeRoot[6] = {};
  std::vector<int8_t> treeBytes;
  std::vector<VolumeShapeRecord> shapes;
};
void VolumeWriter_Write(ChunkBuilder& b, const VolumeRecord& v);

struct RegionRecordWriter {
  uint32_t version = 1;
  uint32_t id = 0;
  uint32_t flags = 0;
  std::vector<std::vector<float>> boxes;  // ten floats each: Aabb order, rotation x, y, z, w
  std::string name = "region";
  std::vector<uint8_t> prefix, suffix;  // a derived class's words around the record
};
struct RegionSetRecordWriter {
  uint32_t version = 1;
  std::vector<RegionRecordWriter> regions;
  uint32_t treeLeaves = 0;
  float treeRoot[6] = {};
  std::vector<PackedBoxNodeRecord> treeNodes;
};
void RegionSetWriter_Write(ChunkBuilder& b, const RegionSetRecordWriter& set);

// Seed inputs of the fuzz targets: volume records (with and without a
// tree), region-set records, and packed trees (first byte 0: the two-child
// 12-byte node form, 1: the signed-byte form).
std::vector<std::vector<uint8_t>> VolumeWriter_FuzzSeeds();
std::vector<std::vector<uint8_t>> RegionSetWriter_FuzzSeeds();
std::vector<std::vector<uint8_t>> PackedTreeWriter_FuzzSeeds();
