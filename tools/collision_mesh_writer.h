// Writer of model collision mesh streams (the record a skeleton chunk
// carries per bone and for the whole model), for tests, fuzz seeds and the
// sample data. Written through the chunk builder, independent of the reader.
//
//   CollisionMeshDesc d = CollisionMeshDesc_Grid(4, 4, 1.0f);   // 16 quads
//   d.version = 13;
//   d.treeNodes = ...;                    // the stored tree of version 13
//   ChunkBuilder b;
//   CollisionMeshWriter_Write(b, d);
#pragma once
#include <cstdint>
#include <vector>

class ChunkBuilder;

// One node of a stored four-wide tree: six rows of four floats (min x, y,
// z, max x, y, z of the four slots) and four child words (low byte: quad
// count of a leaf slot; upper 24 bits: first quad, or the child node).
struct CollisionMeshTreeNode {
  float rows[6][4];
  uint32_t child[4];
};

struct CollisionMeshDesc {
  uint32_t version = 11;
  std::vector<float> vertices;    // x, y, z per vertex
  std::vector<uint16_t> quads;    // a, b, c, d per quad (d 0xFFFF: a triangle)
  uint32_t vertexCountOverride = 0xFFFFFFFFu;  // written in place of the real count
  uint32_t quadCountOverride = 0xFFFFFFFFu;
  std::vector<uint16_t> quadFlags;      // empty: none stored
  bool skippedWords = false;            // quadCount x 2 bytes
  std::vector<uint32_t> quadMaterials;  // empty: none stored
  bool extraWords = false;              // quadCount x 4 bytes
  uint16_t defaultFlags = 0;
  uint32_t defaultMaterial = 0;
  float bounds[6] = {};                 // min x, max x, min y, max y, min z, max z
  float radius = 0.0f;
  bool computeBounds = true;            // bounds and radius from the vertices
  // Version 13: the stored tree (Bvh4 stream version 2).
  std::vector<CollisionMeshTreeNode> treeNodes;
  uint32_t treeExtra = 0;
  // Version 12: inner nodes of the old packed tree (zero bytes).
  uint32_t oldTreeNodes = 0;
};

// A flat grid of nx x nz unit quads in the plane y = 0 (cell size `cell`).
CollisionMeshDesc CollisionMeshDesc_Grid(uint32_t nx, uint32_t nz, float cell);
void CollisionMeshWriter_Write(ChunkBuilder& b, const CollisionMeshDesc& d);
// Seeds of the collision-mesh fuzz target: versions 10 to 13 with flags,
// materials, skipped and extra words, an old packed tree and a stored tree.
std::vector<std::vector<uint8_t>> CollisionMeshWriter_FuzzSeeds();
