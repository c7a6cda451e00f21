// What the mesh renderers' tests share: written skin meshes registered in
// the mesh table (one triangle per submesh, each with its material), and a
// node that hangs one model on another.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "animation/model/model_instance.h"
#include "entity/objects/services/object_model.h"
#include "foundation/streams/memory_stream.h"
#include "render/scene/meshes/skin_mesh.h"
#include "tools/skin_mesh_writer.h"

inline void SkinMeshTest_LoadTriangles(uint32_t id, const std::vector<uint32_t>& materials) {
  const std::vector<uint8_t> bytes = SkinMeshWriter_Payload(SkinMeshWriter_Triangles(materials));
  MemReadStream s(bytes.data(), uint32_t(bytes.size()));
  ChunkReader_EnterBody(&s, uint32_t(bytes.size()));
  bool existed = false;
  SkinMesh* mesh = SkinMeshTable_Acquire(id, &existed);
  ASSERT_NE(mesh, nullptr);
  ASSERT_TRUE(SkinMesh_Read(mesh, &s));
}

// A node that hands one model to the visitor, as the child attachments do.
class HungModel : public AttachNode {
 public:
  HungModel(ModelInstance* child, int32_t id) : AttachNode(0x1234u), child_(child) { attachId = id; }
  void VisitForRender(RenderVisitor* visitor, int32_t pass, uint32_t flags) override {
    visitor->Visit(child_, pass, flags);
  }

 private:
  ModelInstance* child_;
};
