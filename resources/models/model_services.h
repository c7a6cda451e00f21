// What the model and animation code asks of later subsystems, behind narrow
// interfaces with "absent" defaults:
// - CollisionMeshReader: the reader of model collision meshes ("HSKN"
//   per-bone and bounds meshes). The stream reader (CollisionMesh_Load) is
//   installed from the start; tests install their own. Absent (null): a
//   chunk that carries a mesh is refused.
// - ModelMaterialSource: the scene renderer's render meshes (two material ids
//   per mesh entry) and the material table. Absent: no model has materials.
// - AnimationTagIndex: the animation tag-set index of the choice rules.
//   Absent: nothing is indexed.
#pragma once
#include <cstdint>

class ChunkReader;
class CollisionMesh;
struct Animation;

class CollisionMeshReader {
 public:
  virtual ~CollisionMeshReader() = default;
  // Reads one mesh from the stream; null when the data is refused.
  virtual CollisionMesh* Read(ChunkReader* stream) = 0;
  virtual void Destroy(CollisionMesh* mesh) = 0;
};
void ModelServices_SetCollisionMeshReader(CollisionMeshReader* reader);
CollisionMeshReader* ModelServices_CollisionMeshReader();
// The reader of the mesh streams: a mesh of versions 10 to 13 is kept; any
// other version, or data the mesh loader refuses, makes Read answer null
// (the stream position after an unknown version is not known).
CollisionMeshReader* ModelServices_StreamMeshReader();

// The fields of a material record the model queries read.
struct ModelMaterialInfo {
  uint32_t textureAnimationHash;
  uint32_t wordI;
  uint32_t optionFlags;
};

constexpr uint32_t kDefaultMaterialId = 0x5C13D641u;

class ModelMaterialSource {
 public:
  virtual ~ModelMaterialSource() = default;
  // Mesh entries of the render mesh registered under the model's name hash,
  // -1 when there is none.
  virtual int32_t MeshEntryCount(uint32_t modelNameHash) = 0;
  // The two material ids of one entry.
  virtual void MeshEntryMaterials(uint32_t modelNameHash, int32_t entry, uint32_t out[2]) = 0;
  // Material_Find (id, remap): through the material override table.
  virtual const ModelMaterialInfo* FindRemapped(uint32_t id) = 0;
  // The material table itself; null when absent.
  virtual const ModelMaterialInfo* Find(uint32_t id) = 0;
};
void ModelServices_SetMaterialSource(ModelMaterialSource* source);

class AnimationTagIndex {
 public:
  virtual ~AnimationTagIndex() = default;
  virtual void AddAnimation(Animation* animation) = 0;
  virtual void RemoveAnimation(Animation* animation) = 0;
};
void ModelServices_SetAnimationTagIndex(AnimationTagIndex* index);
AnimationTagIndex* ModelServices_AnimationTagIndex();

// Material properties ModelMaterials_Any asks for.
enum ModelMaterialProperty : uint32_t {
  kMaterialAnimated = 0,  // the texture-animation hash is not 0
  kMaterialWordI = 1,     // word I is not 0 and option flag bit 0 is clear
};
struct SkinnedModel;
// True when a material of the model's render mesh has the property.
bool ModelMaterials_Any(const SkinnedModel* model, bool remap, ModelMaterialProperty property);
