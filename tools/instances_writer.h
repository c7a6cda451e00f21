// Writer of the instanced scenery's "INST" chunk body (versions 0 to 2) for
// tests, fuzz seeds and the sample level. Trees are built from the items'
// boxes by InstancesWriter_BuildTrees; a test may then edit nodes, counts
// or indices to write a chunk that claims what it does not hold.
//
//   InstancesWriter w;
//   w.types = {{}};
//   w.sets[0].instances = {{{0, 0, 5}}};
//   std::vector<uint8_t> body = InstancesWriter_Body(w);
#pragma once
#include <cstdint>
#include <vector>

#include "tools/collision_mesh_writer.h"

class ChunkBuilder;

struct InstancesWriterInstance {
  float position[3] = {0, 0, 0};
  float matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // rows
  uint32_t type = 0;
  bool hidden = false;
  float radius = 1.0f;  // half size of its box in the tree
  float sh[12] = {};    // red, green, blue spherical-harmonic lighting
  uint32_t itemFlags = 0;  // 0x2000000 casts no light shadow, 0x4000000 small
};
struct InstancesWriterType {
  uint32_t capacity = 64;
  uint32_t partCount = 0, firstPart = 0;
  uint32_t flags = 0;  // bit 0 sways
  float drawDistance = 100.0f;
  float stiffness = 1.0f;
};
// A mesh part with its draw words (written instead of partMaterials when
// the list is not empty).
struct InstancesWriterPart {
  uint32_t material = 0;
  uint32_t indexCount = 0, baseVertex = 0, startIndex = 0;
  int32_t lodMin = 0, lodMax = 0x7FFFFFFF;
  uint32_t flags = 0;  // bit 0 faces the camera, bit 1 two-sided, bit 2 the simple mesh
};
struct InstancesWriterTriangle {
  uint16_t a = 0, b = 1, c = 2, d = 0xFFFF;
  uint32_t material = 0;
  uint16_t flags = 0;  // bit 0 double-sided
};
struct InstancesWriterCollision {
  std::vector<float> vertices;  // x, y, z per vertex
  std::vector<InstancesWriterTriangle> triangles;
  std::vector<CollisionMeshTreeNode> tree;
  bool buildTree = true;
};
struct InstancesWriterSet {
  std::vector<InstancesWriterInstance> instances;
  std::vector<CollisionMeshTreeNode> tree;
  bool buildTree = true;
};
struct InstancesWriter {
  uint32_t version = 2;
  InstancesWriterSet sets[2];
  std::vector<InstancesWriterType> types;
  std::vector<uint32_t> partMaterials;
  std::vector<InstancesWriterPart> parts;
  std::vector<InstancesWriterCollision> collision;  // one per type from version 1 (missing: empty)
  int64_t storedFirstCount = -1;                    // >= 0: the stored instance count of set 1
};

// A four-wide tree over the boxes (min x, max x, min y, max y, min z, max z
// each), one item per leaf slot, root first and children after parents.
std::vector<CollisionMeshTreeNode> InstancesWriter_BuildTree(const std::vector<float>& boxes6);
// Fills every tree still marked buildTree from its items.
void InstancesWriter_BuildTrees(InstancesWriter* w);
std::vector<uint8_t> InstancesWriter_Body(InstancesWriter w);
// A v2 scenery of a few trees, rocks and bushes.
InstancesWriter InstancesWriter_Sample();
void InstancesWriter_SampleChunk(ChunkBuilder& b);
std::vector<std::vector<uint8_t>> InstancesWriter_FuzzSeeds();
