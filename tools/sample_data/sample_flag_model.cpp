#include "tools/sample_data/sample_flag_model.h"

#include "foundation/text/name_hash.h"
#include "tools/chunk_builder.h"
#include "tools/model_chunk_writer.h"
#include "tools/skin_mesh_writer.h"
#include "tools/table_chunk_writer.h"

namespace {

// The pickup definitions' model attribute (the pickup's first model).
constexpr uint32_t kPickupDefinitionModel = 0x0035E57Du;

}  // namespace

void SampleFlag_Model(ChunkBuilder& b) {
  SkinnedModelDesc model;
  model.name = kSampleFlagModel;
  model.parents = {-1};
  model.locals.resize(1);
  ModelWriter_Hskn(b, model);
  // The pole stands on the pickup's place (y points down) and the cloth
  // hangs from its top along +x.
  const uint32_t pole = NameHash_Compute("sample flag pole");
  const uint32_t cloth = NameHash_Compute("sample flag cloth");
  const float w = 0.03f, top = -kSampleFlagPole;
  const float poleBox[6] = {-w, top, -w, w, 0.0f, w};
  const float clothBox[6] = {w, top, -0.01f, w + kSampleFlagClothWidth, top + kSampleFlagClothHeight, 0.01f};
  // A flat stand a metre square under it: a player reaches the flag from
  // any side of it, as the reach of the pickup's bounds.
  const float standBox[6] = {-0.5f, -0.02f, -0.5f, 0.5f, 0.0f, 0.5f};
  SkinMeshDesc mesh;
  SkinMeshWriter_AddBox(&mesh, pole, standBox, standBox + 3, 0);
  SkinMeshWriter_AddBox(&mesh, pole, poleBox, poleBox + 3, 0);
  SkinMeshWriter_AddBox(&mesh, cloth, clothBox, clothBox + 3, 0);
  SkinMeshWriter_Resource(b, kSampleFlagModel, mesh);
  MaterialWriterRecord poleRecord{pole, 0, {}, 0, 0, 0, 0};
  MaterialWriterRecord clothRecord{cloth, 0, {}, 0, 0, 0, 0};
  const float poleAlbedo[3] = {0.30f, 0.22f, 0.14f}, clothAlbedo[3] = {0.92f, 0.92f, 0.90f};
  for (int k = 0; k < 3; ++k) {
    poleRecord.albedo[k] = poleAlbedo[k];
    clothRecord.albedo[k] = clothAlbedo[k];
  }
  poleRecord.albedo[3] = clothRecord.albedo[3] = 0.0f;
  TableChunkWriter_Materials(b, 29, {poleRecord, clothRecord});
}

AttribWriterEntry SampleFlag_ModelEntry() {
  return AttribWriterEntry::Make(kPickupDefinitionModel, AttribWriterValue::Hash(NameHash_Compute(kSampleFlagModel)));
}
