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
#include "resources/chunk_dispatcher.h"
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
