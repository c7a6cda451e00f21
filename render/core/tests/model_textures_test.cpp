// The texture requests of drawn model instances: each render part's two
// materials of the instance's first three model slots raise the streaming
// priority of their textures, weighted per material slot.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/services/camera_service.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/name_hash.h"
#include "render/core/textures/model_textures.h"
#include "resources/chunk_dispatcher.h"
#include "resources/materials/material_table.h"
#include "resources/textures/texture_streaming.h"
#include "tools/chunk_builder.h"
#include "tools/table_chunk_writer.h"
#include "tools/testsupport/test_roots.h"

namespace {

// Loads a small chunk file built in memory, holding two streamed textures and three materials, and
// checks how far a request for one drawn instance raises each texture's priority. The scene object
// stands in for the game's scene: it answers the part lookups and logs each model hash it is asked
// for, so a test sees both the lookups and their effect. SetUp must install the handlers before
// the chunks are dispatched and run one streaming frame before a request. The frame counter is
// fixed at 1, so the results don't depend on elapsed frames.
uint32_t g_modelTexturesFrame = 1;
uint32_t ModelTexturesTest_Frame() { return g_modelTexturesFrame; }

// Two drawn instances and the render parts of three models.
class ModelTexturesScene : public SceneService {
 public:
  uint32_t DrawnInstance_Count() override { return uint32_t(instances.size()); }
  bool DrawnInstance_Get(uint32_t index, SceneDrawnInstance* out) override {
    // Leaves the output untouched for an unknown index; the last test relies on this by asking for
    // index 1 of a single instance.
    if (index >= instances.size()) return false;
    *out = instances[index];
    return true;
  }
  uint32_t ModelRenderData_Parts(uint32_t modelHash, const ModelRenderPart** parts) override {
    // Logged before the search, so a hash that matches no model still appears in the log.
    asked.push_back(modelHash);
    for (const Model& m : models) {
      if (m.hash != modelHash) continue;
      *parts = m.parts.data();
      // A model without parts also gives 0, the same answer as an unknown model.
      return uint32_t(m.parts.size());
    }
    return 0;
  }
  struct Model {
    uint32_t hash;
    std::vector<ModelRenderPart> parts;
  };
  std::vector<SceneDrawnInstance> instances;
  std::vector<Model> models;
  std::vector<uint32_t> asked;
};

class ModelTexturesTest : public RootedTest {
 protected:
  void SetUp() override {
    ChunkDispatcher_Reset();
    TextureStreaming_SetFrameCounterSource(&ModelTexturesTest_Frame);
    ASSERT_TRUE(TextureStreaming_InstallHandlers());
    ASSERT_TRUE(Materials_InstallHandlers());
    ASSERT_TRUE(roots.WriteGameFile("stream/g0.str", std::string(4096, 'x')));
    // Two streamed textures, registered in the table.
    std::vector<StreamedTextureWriterRecord> records;
    for (uint32_t i = 0; i < 2; ++i) {
      const std::string name = "tex\\m" + std::to_string(i) + ".dds";
      TextureStreaming_AddTexture(name.c_str(), 2);
      // The materials below copy this hash from the record, so texture and material are joined by
      // the same extensionless value.
      records.push_back({NameHash_ComputeNoExtension(name.c_str()), i * 64, 64, 0, 0, 0, 0, 0});
    }
    // 0x99 holds texture 0 in slot 0 (weight 4), 0x98 texture 1 in slot 3
    // (weight 5), 0x97 texture 1 in slot 0.
    MaterialWriterRecord a{}, b{}, c{};
    a.id = 0x99;
    a.textureHash[0] = records[0].nameHash;
    b.id = 0x98;
    b.textureHash[3] = records[1].nameHash;
    c.id = 0x97;
    c.textureHash[0] = records[1].nameHash;
    ChunkBuilder f;
    f.FileHeader();
    TableChunkWriter_StreamedTextures(f, 4, {"stream\\g0.str"}, records);
    TableChunkWriter_Materials(f, 29, {a, b, c});
    f.EndMarker();
    Load(f.Take());
    TextureStreaming_BeginFrame();  // maps the table's slots to the records
    TextureStreaming_EndFrame();
    scene.models = {{0xA, {{0x99, 0x98}}}, {0xB, {}}, {0xD, {{0x97, 0}}}};
    SceneService_Install(&scene);
  }
  void TearDown() override {
    // The scene is a member of the fixture, so the installed pointer must go before the fixture is
    // destroyed.
    SceneService_Install(nullptr);
    TextureStreaming_Shutdown();
    Materials_Release(true);
    TextureStreaming_SetFrameCounterSource(nullptr);
    ChunkDispatcher_Reset();
  }
  static void Load(const std::vector<uint8_t>& file) {
    MemReadStream s(file.data(), uint32_t(file.size()));
    ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
    // Caps the loop at 100 dispatches, so a stream that never reports its end can't hang the test.
    int guard = 0;
    while (Chunk_Dispatch(&s, -1) && ++guard < 100) {
    }
  }
  static uint32_t Priority(uint32_t record) { return StreamedTexture_Get(record)->priority.load(); }
  ModelTexturesScene scene;
};

TEST_F(ModelTexturesTest, PartsOfTheFirstThreeSlotsRequestBothMaterials) {
  SceneDrawnInstance inst;
  inst.modelCount = 5;  // more slots than the record holds: three are asked
  inst.modelHashes[0] = 0xA;
  inst.modelHashes[1] = 0xB;
  inst.modelHashes[2] = 0xC;
  scene.instances = {inst};
  // Model 0xA's only part names 0x99 and 0x98: 100 times weight 4 gives 400 for texture 0, and 100
  // times weight 5 gives 500 for texture 1.
  ModelInstance_RequestMaterialTexturesAt(0, 100);
  EXPECT_EQ(scene.asked, (std::vector<uint32_t>{0xA, 0xB, 0xC}));
  EXPECT_EQ(Priority(0), 400u) << "the first material's slot 0";
  EXPECT_EQ(Priority(1), 500u) << "the second material's slot 3";
}

TEST_F(ModelTexturesTest, FewerSlotsAndUnknownInstancesAskNoMore) {
  SceneDrawnInstance inst;
  inst.modelCount = 1;
  inst.modelHashes[0] = 0xD;
  inst.modelHashes[1] = 0xA;  // past the instance's slot count
  scene.instances = {inst};
  ModelInstance_RequestMaterialTexturesAt(0, 10);
  EXPECT_EQ(scene.asked, (std::vector<uint32_t>{0xD}));
  // Only model 0xA leads to texture 0, so a priority here would mean the slot past the count was
  // read.
  EXPECT_EQ(Priority(0), 0u);
  // Material 0x97 holds texture 1 in slot 0: 10 times weight 4. The part's second material is 0
  // and adds nothing.
  EXPECT_EQ(Priority(1), 40u);
  scene.asked.clear();
  ModelInstance_RequestMaterialTexturesAt(1, 10);
  EXPECT_TRUE(scene.asked.empty()) << "an index the scene does not know requests nothing";
}

}  // namespace
