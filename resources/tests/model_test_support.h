// Shared by the model, animation and region tests: feeding one built chunk
// to a handler, and a fixture that empties every model-side table.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "foundation/containers/resource_registry.h"
#include "foundation/ik/ik_template.h"
#include "foundation/streams/memory_stream.h"
#include "resources/animation/animation.h"
#include "resources/chunk_dispatcher.h"
#include "resources/models/skinned_model.h"
#include "resources/regions/corona_chunk.h"
#include "resources/regions/query_cache.h"
#include "resources/regions/region_table.h"
#include "tools/chunk_builder.h"

using ModelTestHandler = bool (*)(const ChunkHeader&, ChunkReader*);

// Reads the first chunk of the bytes with its tag's header size, runs the
// handler and checks that it stayed inside the chunk.
inline bool LoadChunk(const std::vector<uint8_t>& bytes, ModelTestHandler fn) {
  MemReadStream s(bytes.data(), uint32_t(bytes.size()));
  if (!ChunkReader_ReadTag(&s)) return false;
  ChunkHeader h{};
  h.headerSize = ChunkDispatcher_HeaderSize(s.lastTag);
  if (!ChunkReader_ReadHeader(&s, h.words, h.headerSize)) return false;
  const bool ok = fn(h, &s);
  EXPECT_TRUE(ChunkReader_SkipToEnd(&s)) << "handler read past the chunk";
  return ok;
}

inline bool LoadBuilt(ChunkBuilder& b, ModelTestHandler fn) { return LoadChunk(b.Bytes(), fn); }

inline void ModelTables_ClearAll() {
  BoneRemap_Clear();
  ResourceRegistry_Clear(SkinnedModels_Registry());
  ResourceRegistry_Clear(Animations_Registry());
  IkTemplates_Clear();
  RegionTable_Clear();
  QueryCache_Clear(ChoiceQueryCache_Get());
  QueryCache_Clear(AnimQueryCache_Get());
  Coronas_Clear();
}

class ModelTablesTest : public ::testing::Test {
 protected:
  void SetUp() override { ModelTables_ClearAll(); }
  void TearDown() override { ModelTables_ClearAll(); }
};
