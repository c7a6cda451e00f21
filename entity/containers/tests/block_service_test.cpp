// The container service as models carrying a container drive it. Built
// alone: the service header and the block definitions share a type name.
#include <gtest/gtest.h>

#include "entity/containers/blocks/block_service.h"
#include "entity/containers/blocks/group_block.h"
#include "entity/containers/definitions/block_definition.h"
#include "entity/containers/definitions/cona_chunk.h"
#include "entity/containers/definitions/definition_table.h"
#include "entity/containers/factory/container_factory.h"
#include "entity/objects/services/object_services.h"
#include "foundation/containers/resource_registry.h"
#include "foundation/streams/memory_stream.h"
#include "resources/chunk_dispatcher.h"
#include "tools/chunk_builder.h"
#include "tools/cona_writer.h"

namespace {

// The builder's bytes are a whole chunk: a tag, 16 header bytes, then the payload, and they must
// be read in that order before ConaChunk_Load takes over.
bool Load(ChunkBuilder& b) {
  const std::vector<uint8_t> bytes = b.Bytes();
  MemReadStream s(bytes.data(), uint32_t(bytes.size()));
  ChunkHeader h{};
  h.headerSize = 16;
  if (!ChunkReader_ReadTag(&s) || !ChunkReader_ReadHeader(&s, h.words, 16)) return false;
  return ConaChunk_Load(h, &s);
}

struct Counter : ContainerBlockVisitor {
  void Visit(ContainerBlock*) override { ++seen; }
  int seen = 0;
};

TEST(ContainerBlockService, AContainerOnAModelIsABlockTreeUnderItsOwnOwner) {
  // The factory, the definition table and the current resource context are global, so the test
  // sets them up first and resets the last two at its end.
  ContainerFactory_InstallEngineCreators();
  BlockDefinitionTable_Clear();
  ResourceRegistry_SetCurrentContext(0);
  ChunkBuilder body, group;
  ConaWriter_Body(body, 1, 7811, 0, 0x10);
  // The same body id is listed twice, and each entry becomes a block of its own.
  ConaWriter_Group(group, 1, 7810, {7811, 7811});
  ASSERT_TRUE(Load(body));
  ASSERT_TRUE(Load(group));

  ContainerService* c = ContainerBlocks_Service();
  ContainerDefinition* d = c->DefinitionCreate();
  ASSERT_NE(d, nullptr);
  ContainerRuntime* r = c->RuntimeCreate(7810, d);
  ASSERT_NE(r, nullptr);
  c->DefinitionSetRuntime(d, r);
  const uint32_t on[] = {kStateOn};
  c->RuntimeSetBlockList(r, 1, on);
  c->RuntimeBuild(r);
  EXPECT_EQ(c->RuntimeType(r), 7810u);
  EXPECT_FALSE(c->RuntimeSimulating(r));
  Counter all;
  c->RuntimeVisitBlocks(r, &all);
  // The group itself and its two bodies.
  EXPECT_EQ(all.seen, 3);
  c->RuntimeSetTransform(r, Vec3{1, 2, 3}, Matrix3_Identity(), false);
  // The runtime handle is the root block itself. The cast holds only because 7810 is a group
  // definition.
  auto* root = reinterpret_cast<GroupBlock*>(r);
  ASSERT_NE(root->children.data[1], nullptr);
  EXPECT_FLOAT_EQ(root->children.data[1]->position.z, 3);
  EXPECT_EQ(c->BlockKind(root->children.data[1]), kContainerBlockPhysical);
  EXPECT_EQ(c->BlockId(root->children.data[1]), 7811u);
  // Switched off, the bodies go.
  const uint32_t off[] = {kStateOff};
  c->RuntimeSetBlockList(r, 1, off);
  Counter none;
  c->RuntimeVisitBlocks(r, &none);
  // Only the group block is left; it outlives its children, so the runtime can be switched on
  // again.
  EXPECT_EQ(none.seen, 1);
  // The teardown flag is held around the destruction and must be lowered afterwards, since it
  // belongs to the service and not to this runtime.
  c->SetTeardown(true);
  EXPECT_TRUE(ContainerBlocks_Rebuilding());
  c->RuntimeDestroy(r);
  c->SetTeardown(false);
  c->DefinitionDestroy(d);
  // Checked before the table is cleared: both the runtime and its definition are gone, so no use
  // of the group may remain.
  EXPECT_EQ(BlockDefinitionTable_Find(7810)->useCount, 0);
  BlockDefinitionTable_Clear();
  ResourceRegistry_SetCurrentContext(kNoResourceContext);
}

}  // namespace
