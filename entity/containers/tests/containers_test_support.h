// Helpers of the container definition tests: reading a built "CONA" chunk
// or a bare stored form, saving a definition to bytes, and a fresh table.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "entity/containers/blocks/container_block.h"
#include "entity/containers/definitions/block_definition.h"
#include "entity/containers/definitions/cona_chunk.h"
#include "entity/containers/definitions/definition_table.h"
#include "entity/containers/definitions/definition_types.h"
#include "foundation/containers/resource_registry.h"
#include "foundation/streams/memory_stream.h"
#include "resources/blueprint.h"
#include "resources/chunk_dispatcher.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"
#include "tools/cona_writer.h"

// Hands the first chunk of `bytes` (no file header) to the "CONA" reader.
inline bool LoadConaBytes(const std::vector<uint8_t>& bytes) {
  MemReadStream s(bytes.data(), uint32_t(bytes.size()));
  ChunkHeader h{};
  h.headerSize = 16;
  if (!ChunkReader_ReadTag(&s) || !ChunkReader_ReadHeader(&s, h.words, 16)) return false;
  return ConaChunk_Load(h, &s);
}
inline bool LoadCona(ChunkBuilder& b) { return LoadConaBytes(b.Bytes()); }

// Loads one blueprint chunk of `bp` (format 3) through the blueprint reader.
inline bool ContainersTest_LoadBlueprint(const BlueprintWriterBlueprint& bp) {
  ChunkBuilder b;
  BlueprintWriter_WriteChunk(b, 3, false, {bp});
  MemReadStream s(b.Bytes().data(), b.Size());
  if (!ChunkReader_ReadTag(&s)) return false;
  ChunkHeader h{};
  h.headerSize = ChunkDispatcher_HeaderSize(s.lastTag);
  return ChunkReader_ReadHeader(&s, h.words, h.headerSize) && Blueprint_HandleChunk(h, &s);
}

// Loads a bare stored form (`skip` leading bytes stand before it) into a
// new definition of `type`; *consumed gets the bytes read.
inline BlockDefinition* LoadForm(uint32_t type, const std::vector<uint8_t>& bytes, bool* ok,
                                 uint32_t skip = 0, uint32_t* consumed = nullptr) {
  MemReadStream s(bytes.data(), uint32_t(bytes.size()));
  s.Skip(skip);
  ChunkReader_EnterBody(&s, uint32_t(bytes.size()) - skip);
  BlockDefinition* d = BlockDefinition_Create(type);
  *ok = d && d->Load(&s);
  if (consumed) *consumed = s.Tell() - skip;
  return d;
}

inline std::vector<uint8_t> SaveForm(const BlockDefinition* d) {
  MemReadStream* w = MemReadStream_Create(64, true);
  ChunkReader_EnterBody(w, 0);
  w->state = kChunkWriting;
  d->Save(w);
  std::vector<uint8_t> out(w->data, w->data + w->position);
  delete w;
  return out;
}

// The bytes a builder function puts down.
inline std::vector<uint8_t> FormBytes(const std::function<void(ChunkBuilder&)>& f) {
  ChunkBuilder b;
  f(b);
  return b.Take();
}

class ContainerTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ContainerFactory_InstallEngineDefinitions();
    BlockDefinitionTable_Clear();
    ResourceRegistry_SetCurrentContext(0);
  }
  void TearDown() override {
    BlockDefinitionTable_Clear();
    ResourceRegistry_SetCurrentContext(kNoResourceContext);
  }
};

// ---- block trees ---------------------------------------------------------------

#include "entity/containers/blocks/body_block.h"
#include "entity/containers/blocks/group_block.h"
#include "entity/containers/factory/container_factory.h"
#include "entity/containers/runtime/container_runtime.h"
#include "network/base/net_game.h"
#include "resources/models/model_chunks.h"
#include "resources/tests/model_test_support.h"
#include "tools/model_chunk_writer.h"

// The network game's handler of the tests that need its object.
inline bool ContainersTest_NoHandler(NetMessage*) { return true; }

// Definitions registered straight into the table, and block trees built
// from them under one block owner.
class BlockTreeTest : public ContainerTableTest {
 protected:
  void SetUp() override {
    ContainerTableTest::SetUp();
    ContainerFactory_InstallEngineCreators();
    ContainerRuntime_Reset();
  }
  void TearDown() override {
    if (root_) BlockDefinitionTable_ReleaseInstance(root_);
    owner_.root = nullptr;
    ContainerRuntime_Reset();
    NetGame_End();
    ModelTables_ClearAll();
    ContainerTableTest::TearDown();
  }
  static GroupDefinition* Group(uint32_t id, std::initializer_list<uint32_t> children) {
    auto* g = static_cast<GroupDefinition*>(BlockDefinition_Create(kBlockType_Group));
    g->id = id;
    Array_ReserveInt(g->children, uint32_t(children.size()));
    for (uint32_t c : children) Array_Append(g->children, int32_t(c));
    EXPECT_TRUE(BlockDefinitionTable_Register(g));
    return g;
  }
  static BodyDefinition* Body(uint32_t id, uint32_t bodyFlags) {
    auto* b = static_cast<BodyDefinition*>(BlockDefinition_Create(kBlockType_Body));
    b->id = id;
    b->bodyFlags = bodyFlags;
    EXPECT_TRUE(BlockDefinitionTable_Register(b));
    return b;
  }
  static InstanceDefinition* Instance(uint32_t id, uint32_t referenced, uint32_t flags) {
    auto* d = static_cast<InstanceDefinition*>(BlockDefinition_Create(kBlockType_Instance));
    d->id = id;
    d->referencedId = referenced;
    d->instanceFlags = flags;
    EXPECT_TRUE(BlockDefinitionTable_Register(d));
    return d;
  }
  static BlockDefinition* Plain(uint32_t type, uint32_t id) {
    BlockDefinition* d = BlockDefinition_Create(type);
    d->id = id;
    EXPECT_TRUE(BlockDefinitionTable_Register(d));
    return d;
  }
  // A one-bone skeleton that body blocks take as their model.
  static uint32_t AddModel(const char* name) {
    if (SkinnedModels_FindByName(name)) return NameHash_Compute(name);
    SkinnedModelDesc d;
    d.name = name;
    d.parents.push_back(-1);
    d.locals.push_back(BoneDesc{});
    ChunkBuilder b;
    ModelWriter_Hskn(b, d);
    EXPECT_TRUE(LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* r) { return SkinnedModelChunk_Load(h, r) != nullptr; }));
    return NameHash_Compute(name);
  }
  // The tree of a definition as the container object holds it.
  ContainerBlock* Build(uint32_t id) {
    root_ = BlockDefinitionTable_Instantiate(id, &owner_, nullptr);
    owner_.root = root_;
    return root_;
  }
  static bool Switch(ContainerBlock* b, uint32_t state) {
    StateVector v;
    v.values[0] = state;
    return b->ApplyStates(&v);
  }

  BlockOwner owner_;
  ContainerBlock* root_ = nullptr;
};
