// The level's occluder mesh ("OCMH"): world positions and, by version,
// u32 triangle indices (version 0) or u16 index groups of four (version 1
// on; the fourth 0xFFFF for a triangle).
//
//   OccluderMeshDesc m;
//   OccluderWriter_AddQuad(&m, {-5, -5, 10}, {5, -5, 10}, {5, 5, 10}, {-5, 5, 10});
//   OccluderWriter_Chunk(b, m);   // version 1
#pragma once
#include <cstdint>
#include <vector>

class ChunkBuilder;

struct OccluderPoint {
  float x, y, z;
};

struct OccluderMeshDesc {
  uint32_t version = 1;
  std::vector<OccluderPoint> positions;
  // Version 1 on: the u16 slots as written; version 0: the u32 indices.
  std::vector<uint32_t> indices;
  // A stored vertex or index count other than the one written (-1: none).
  int64_t vertexCountOverride = -1;
  int64_t indexCountOverride = -1;
};

// Appends the quad a-b-c-d as one group (version 1 on) or two triangles
// a-b-c, c-d-a (version 0).
void OccluderWriter_AddQuad(OccluderMeshDesc* mesh, OccluderPoint a, OccluderPoint b, OccluderPoint c,
                            OccluderPoint d);
// Appends the triangle a-b-c.
void OccluderWriter_AddTriangle(OccluderMeshDesc* mesh, OccluderPoint a, OccluderPoint b, OccluderPoint c);
// The payload alone (for the reader's tests) and the whole chunk.
std::vector<uint8_t> OccluderWriter_Body(const OccluderMeshDesc& mesh);
void OccluderWriter_Chunk(ChunkBuilder& b, const OccluderMeshDesc& mesh);

// The sample level's occluders: the waist-high wall of its collision (x 0.9,
// y -2 to 0, z -3 to 3; y is down) as one quad for each of its two sides.
void OccluderWriter_SampleChunk(ChunkBuilder& b);
// Seeds of fuzz_occluders_fuzz: a version byte, then the sample mesh's
// payload in that version.
std::vector<std::vector<uint8_t>> OccluderWriter_FuzzSeeds();
