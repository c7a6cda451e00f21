// The projectile tests' definitions: sets of the projectile blueprint
// written with the blueprint writer and loaded into the blueprint table.
#pragma once
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "game/weapons/projectiles/projectile_def.h"
#include "resources/blueprint.h"
#include "resources/tests/model_test_support.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"

using ProjectileTestSet = std::pair<uint32_t, std::vector<AttribWriterEntry>>;

inline void ProjectileTest_LoadDefinitions(std::vector<ProjectileTestSet> sets) {
  BlueprintWriterBlueprint b;
  b.key = kProjectileBlueprintKey;
  b.name = "Items";
  for (ProjectileTestSet& s : sets) {
    BlueprintWriterProperty& p = b.properties.emplace_back();
    p.key = p.set.key = s.first;
    p.set.entries = std::move(s.second);
  }
  ChunkBuilder c;
  BlueprintWriter_WriteChunk(c, 3, false, {b});
  ASSERT_TRUE(LoadBuilt(c, [](const ChunkHeader& h, ChunkReader* r) { return Blueprint_HandleChunk(h, r); }));
}
