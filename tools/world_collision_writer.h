// Writer of "PHEN" static world collision chunks (version 8) on a
// ChunkBuilder: records, feature bytes and vertices as given, and the 4-wide
// box tree built with the engine's box-tree builder over the records'
// bounds (records reordered into the tree's leaf order). Tests, fuzz seeds
// and benchmarks make their levels with it; the raw form writes any tree
// (hostile data).
//
//   PhenWriterLevel level;
//   level.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
//   level.records.push_back(PhenWriterRecord{0, 1, 2, 3});
//   ChunkBuilder b;
//   b.FileHeader();
//   PhenWriter_Chunk(b, level);
//   b.EndMarker();
#pragma once
#include <cstdint>
#include <vector>

#include "foundation/math/vec.h"

class ChunkBuilder;
struct Bvh4;

struct PhenWriterRecord {
  uint32_t a = 0, b = 0, c = 0;
  uint32_t d = 0xFFFFFu;  // 0xFFFFF: a single triangle
  uint16_t surfaceFlags = 0;
  uint32_t materialId = 0;
  uint8_t features = 0;
};

struct PhenWriterLevel {
  std::vector<PhenWriterRecord> records;
  std::vector<Vec3> vertices;
};

// Reorders the records into leaf order and builds their tree; order (may be
// null) receives the new position of each old record. False when the
// builder ran out of memory.
bool PhenWriter_BuildTree(PhenWriterLevel* level, Bvh4* tree, std::vector<uint32_t>* order);
// The body as it stands: counts, records, feature bytes, vertices and the
// tree in stream form (version 2). recordCount / vertexCount override the
// stored counts when not ~0 (hostile data).
void PhenWriter_RawBody(ChunkBuilder& b, const PhenWriterLevel& level, const Bvh4& tree,
                        uint32_t recordCount = ~0u, uint32_t vertexCount = ~0u);
// A whole chunk with a built tree.
void PhenWriter_Chunk(ChunkBuilder& b, const PhenWriterLevel& level, uint32_t version = 8);
// A chunk file holding one chunk.
std::vector<uint8_t> PhenWriter_File(const PhenWriterLevel& level);
// A flat grid of nx x nz quads of `cell` units at height y (a ground plane,
// normals toward -y, which is up), with a hash of the cell as material id
// every seventh quad; some quads split into single triangles.
PhenWriterLevel PhenWriter_Grid(uint32_t nx, uint32_t nz, float cell, float y);
// Closes the holes of a grid of nx columns: every cell left with one triangle
// gets its other half as a single-triangle record (a floor without holes).
void PhenWriter_FillGridHoles(PhenWriterLevel* level, uint32_t nx);
// Chunk files for the fuzz target: a few small levels, a single triangle and
// an empty collision.
std::vector<std::vector<uint8_t>> PhenWriter_FuzzSeeds();
