// Writer of the instanced scenery's mesh resource items (kind 16 for the
// full format, 18 for the simple one): three counts (vertices, indices,
// instance capacity), then the vertices (24 or 16 bytes each) and the 16-bit
// indices, and the "RSCF" item that carries them. Counts can be stored apart
// from the data so that tests can write items that claim more than they hold.
//
//   InstancedMeshDesc m = InstancedMeshWriter_Quad(1, 256);
//   std::vector<uint8_t> payload = InstancedMeshWriter_Payload(m);
#pragma once
#include <cstdint>
#include <vector>

class ChunkBuilder;

struct InstancedMeshDesc {
  uint32_t format = 0;              // 0: 24-byte vertices, 1: 16-byte vertices
  uint32_t capacity = 64;           // instances per stream
  std::vector<uint8_t> vertexBytes;  // whole vertices of the format
  std::vector<uint16_t> indices;
  // Stored instead of the true counts when not negative.
  int64_t storedVertexCount = -1, storedIndexCount = -1;
};
uint32_t InstancedMeshWriter_VertexBytes(uint32_t format);
std::vector<uint8_t> InstancedMeshWriter_Payload(const InstancedMeshDesc& mesh);
// The "RSCF" item of type 0, kind 16 (format 0) or 18 (format 1), item
// format `itemFormat`, holding the payload.
void InstancedMeshWriter_Resource(ChunkBuilder& b, const char* name, const InstancedMeshDesc& mesh,
                                  uint32_t itemFormat = 0);
// Appends one vertex: position (x, y, z, sway weight) and uv as halves, the
// normal packed in 10-bit unsigned-normalised channels (tangent and binormal
// too in the full format).
void InstancedMeshWriter_AddVertex(InstancedMeshDesc* mesh, const float position[4], const float uv[2],
                                   const float normal[3]);
// A mesh of an upright unit quad (two triangles facing -z, from y 0 up to
// -1: up is -y), then a cross of two 1.5 m quads.
InstancedMeshDesc InstancedMeshWriter_Quad(uint32_t format, uint32_t capacity);
// Seeds of the instanced mesh fuzz target: the first byte selects the format
// (bit 0) and the item format (bit 1 set: 1), the rest is the payload.
std::vector<std::vector<uint8_t>> InstancedMeshWriter_FuzzSeeds();
