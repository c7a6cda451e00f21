// CollisionMesh: the triangle mesh a model carries as the collision shape of
// a bone (or of the whole model). Triangles are stored as quads of four
// 16-bit vertex indices (D = 0xFFFF: the single triangle ABC, else ABC and
// CDA) with optional per-quad collision flags and material ids, under a
// four-wide box tree whose leaf slots cover runs of consecutive quads.
//
// It is a BoxVolume: the base's box is the mesh's local bounds, its radius
// the bounding radius, its material flags and id the mesh's defaults, so
// the base's box-only and sphere-only ray tests apply to it unchanged.
//
//   CollisionMesh* mesh = new CollisionMesh;
//   uint32_t version = 0;
//   if (!CollisionMesh_Load(mesh, stream, &version)) ...   // empty, reported
//   if (mesh->RayCast(&position, &rotation, query, &hit)) ... // nearer hit
//   BoxTriangle tris[64];
//   BoxTriangle* cursor = tris;
//   uint32_t n = mesh->GetTriangles(64, &cursor, position, &rotation);
//   delete mesh;                                           // frees the arrays
//
// Effective flags of a quad: its own flags (or the default flags) OR the
// flags the material table gives its material id (or the default material);
// the table is reached through a lookup that the material module installs.
// Bit 0 marks a double-sided surface for the world casts; bit 2 keeps a quad
// out of GetTriangles. Rays count both faces of every triangle.
#pragma once
#include <cstdint>

#include "foundation/spatial/bvh4.h"
#include "physics/geometry/box_volume.h"

class ChunkReader;

constexpr uint32_t kShapeTypeCollisionMesh = 0x4853454Du;  // "MESH"

constexpr uint32_t kCollisionMeshMinVersion = 10;
constexpr uint32_t kCollisionMeshMaxVersion = 13;
// D of a quad that is a single triangle.
constexpr uint16_t kCollisionMeshNoD = 0xFFFFu;
// Quads with this flag bit stay out of GetTriangles.
constexpr uint16_t kCollisionMeshNoPhysics = 0x4u;
// Deepest stored tree accepted (levels below the root): the ray walk's
// fixed stack of pending nodes then always suffices.
constexpr uint32_t kCollisionMeshMaxTreeDepth = 40;
// Leaf slots of the tree built on load hold at most this many quads.
constexpr uint32_t kCollisionMeshLeafMax = 3;

struct CollisionMeshQuad {
  uint16_t a, b, c, d;
};
static_assert(sizeof(CollisionMeshQuad) == 8);

class CollisionMesh : public BoxVolume {
 public:
  ~CollisionMesh() override;
  // CollisionMesh_GetTriangles.
  uint32_t GetTriangles(int32_t count, BoxTriangle** cursor, const Vec3& position, const Matrix3* rotation) override;
  // CollisionMesh_RayTest (null position or rotation: none).
  bool RayCast(const Vec3* position, const Matrix3* rotation, const RayQuery& ray, RayHit* hit) override;
  uint32_t TypeId() const override { return kShapeTypeCollisionMesh; }

  uint16_t defaultFlags() const { return materialFlags; }
  uint32_t defaultMaterial() const { return materialId; }

  uint32_t vertexCount = 0;
  Vec3* vertices = nullptr;  // vertexCount x (x, y, z)
  uint32_t quadCount = 0;
  CollisionMeshQuad* quads = nullptr;
  uint16_t* quadFlags = nullptr;       // quadCount entries, or null
  Bvh4 tree;                           // leaf slots: (count, first quad)
  uint32_t* quadMaterials = nullptr;   // quadCount entries, or null
};

// The mesh behind a shape, or null when the shape is not a mesh.
CollisionMesh* CollisionMesh_FromShape(BoxVolume* shape);

// The material table's flags of a material id (0 for an unknown id).
using CollisionMeshMaterialFlagsFn = uint32_t (*)(uint32_t materialId);
// Installs the lookup (null: no material adds flags).
void CollisionMesh_SetMaterialFlagsLookup(CollisionMeshMaterialFlagsFn lookup);

// Reads one mesh stream (versions 10 to 13) into an empty mesh; *outVersion
// (may be null) receives the version read. Refused, with a log line and the
// mesh left empty: any other version, counts whose data pass the stream's
// end, a quad index at or past the vertex count, and a stored tree whose
// children or leaves leave its nodes or quads, that names a node twice or is
// deeper than kCollisionMeshMaxTreeDepth.
bool CollisionMesh_Load(CollisionMesh* mesh, ChunkReader* stream, uint32_t* outVersion);
// Frees the vertex, quad, flag and material arrays and the tree; the mesh is
// then empty (it never hits and gives no triangles).
void CollisionMesh_Destroy(CollisionMesh* mesh);

// The ray test in the owner's frame (position and rotation rows of the
// mesh): true when a quad was hit nearer than hit->distance; the hit then
// holds the distance, parts -1, the quad's effective flags and material id,
// and the world normal of the quad's first triangle.
bool CollisionMesh_RayTest(CollisionMesh* mesh, const Vec3& position, const Matrix3& rotation, const RayQuery& query,
                           RayHit* hit);
// World-space triangles for the physics: ABC, then CDA for a quad with D,
// each with the unit normal of ABC, skipping quads with flag bit 2; stops
// when maxCount triangles are written. Returns the number written.
uint32_t CollisionMesh_GetTriangles(const CollisionMesh* mesh, int32_t maxCount, BoxTriangle** cursor,
                                    const Vec3& position, const Matrix3* rotation);
uint16_t CollisionMesh_QuadFlags(const CollisionMesh* mesh, uint32_t quad);
uint32_t CollisionMesh_QuadMaterial(const CollisionMesh* mesh, uint32_t quad);
// Unit normal of the quad's first triangle, (B - A) x (C - A) normalised.
void CollisionMesh_QuadNormal(const CollisionMesh* mesh, uint32_t quad, Vec3* out);
// Ray (local frame) against one quad, both faces: true when it hit in
// [0, *best); *best then holds the distance. Quads whose effective flags
// share a bit with excludeMask are skipped.
bool CollisionMesh_TestQuad(const CollisionMesh* mesh, const Vec3& origin, const Vec3& direction, uint32_t quad,
                            uint32_t excludeMask, float* best);
