#include "tools/sample_data/sample_flag_model.h"

#include "foundation/text/name_hash.h"
#include "tools/chunk_builder.h"
#include "tools/effect_chunk_writer.h"
#include "tools/model_chunk_writer.h"
#include "tools/skin_mesh_writer.h"
#include "tools/table_chunk_writer.h"

namespace {

// The pickup definitions' model attribute (the pickup's first model).
constexpr uint32_t kPickupDefinitionModel = 0x0035E57Du;
// The flag definition's words of the sides' models and home effects.
constexpr uint32_t kFlagFriendlyModel = 0x160B112Du, kFlagEnemyModel = 0xC44C7ACEu;
constexpr uint32_t kFlagFriendlyHome = 0xE593789Bu, kFlagEnemyHome = 0xA403E5BCu;
constexpr uint32_t kTemplateLooping = 0x2;

struct FlagLook {
  const char* model;
  const char* cloth;
  float albedo[3];
};

// A pole on its stand with the cloth of the look; the cloth's material.
MaterialWriterRecord FlagModel(ChunkBuilder& b, const FlagLook& look, uint32_t pole) {
  SkinnedModelDesc model;
  model.name = look.model;
  model.parents = {-1};
  model.locals.resize(1);
  ModelWriter_Hskn(b, model);
  // The pole stands on the pickup's place (y points down) and the cloth
  // hangs from its top along +x.
  const uint32_t cloth = NameHash_Compute(look.cloth);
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
  SkinMeshWriter_Resource(b, look.model, mesh);
  MaterialWriterRecord record{cloth, 0, {}, 0, 0, 0, 0};
  for (int k = 0; k < 3; ++k) record.albedo[k] = look.albedo[k];
  record.albedo[3] = 0.0f;
  return record;
}

// The home glow: yellow sparks that swirl 0.3 m above the pole's top.
void FlagHomeEffect(ChunkBuilder& b) {
  ParticleDefWriter spark;
  spark.hash = NameHash_Compute("sample flag home particle");
  spark.name = "sample flag home particle";
  spark.lifetime = 1.0f;
  spark.colour = CurveWriter_Table(4, {1.0f, 0.95f, 0.3f, 1.0f, 1.0f, 0.9f, 0.2f, 0.6f});
  spark.size = CurveWriter_Table(2, {0.35f, 0.0f, 0.25f, 0.0f});
  spark.sizeVariance = CurveWriter_Table(1, {0.0f});
  spark.frames.texture = "Textures\\spark.tga";
  ParticleDefWriter_Write(b, spark);
  EmitterDefWriter glow;
  glow.hash = NameHash_Compute("sample flag home emitter");
  glow.name = "sample flag home emitter";
  glow.particleDefId = spark.hash;
  glow.rate = 24.0f;
  glow.speed = 0.1f;
  glow.spread = {1.0f, 1.0f, 0.0f};
  glow.duration = 1.0f;
  glow.maxParticles = 32;
  EmitterDefWriter_Write(b, glow);
  EffectTemplateWriter home;
  home.hash = NameHash_Compute(kSampleFlagHomeEffect);
  home.name = kSampleFlagHomeEffect;
  home.duration = 1.0f;
  home.flags = kTemplateLooping;
  home.entries.resize(1);
  home.entries[0].definitionId = glow.hash;
  home.entries[0].offset[1] = -(kSampleFlagPole + 0.3f);
  EffectTemplateWriter_Write(b, home);
}

}  // namespace

void SampleFlag_Model(ChunkBuilder& b) {
  const uint32_t pole = NameHash_Compute("sample flag pole");
  const FlagLook looks[] = {{kSampleFlagModel, "sample flag cloth", {0.92f, 0.92f, 0.90f}},
                            {kSampleFlagFriendlyModel, "sample flag friendly cloth", {0.15f, 0.80f, 0.20f}},
                            {kSampleFlagEnemyModel, "sample flag enemy cloth", {0.85f, 0.10f, 0.10f}}};
  std::vector<MaterialWriterRecord> materials;
  MaterialWriterRecord poleRecord{pole, 0, {}, 0, 0, 0, 0};
  const float poleAlbedo[3] = {0.30f, 0.22f, 0.14f};
  for (int k = 0; k < 3; ++k) poleRecord.albedo[k] = poleAlbedo[k];
  poleRecord.albedo[3] = 0.0f;
  materials.push_back(poleRecord);
  for (const FlagLook& look : looks) materials.push_back(FlagModel(b, look, pole));
  TableChunkWriter_Materials(b, 29, materials);
  FlagHomeEffect(b);
}

std::vector<AttribWriterEntry> SampleFlag_ModelEntries() {
  auto hash = [](uint32_t key, const char* name) {
    return AttribWriterEntry::Make(key, AttribWriterValue::Hash(NameHash_Compute(name)));
  };
  return {hash(kPickupDefinitionModel, kSampleFlagModel), hash(kFlagFriendlyModel, kSampleFlagFriendlyModel),
          hash(kFlagEnemyModel, kSampleFlagEnemyModel), hash(kFlagFriendlyHome, kSampleFlagHomeEffect),
          hash(kFlagEnemyHome, kSampleFlagHomeEffect)};
}
