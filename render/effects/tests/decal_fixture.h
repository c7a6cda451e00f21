// The decal tests' data: "DCAL" chunks and static collision made with the
// project's writers and run through the chunk dispatcher, the post effects'
// installation (which hooks the decal tables to the chunk reader and puts
// the effect service in place), and a game clock the tests advance.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/streams/memory_stream.h"
#include "foundation/time/clock.h"
#include "physics/world/world_collision.h"
#include "render/effects/decals/decal_defs.h"
#include "render/effects/decals/decal_mesh.h"
#include "render/effects/decals/decal_place.h"
#include "render/effects/render_effects.h"
#include "resources/assets/asset_chunks_init.h"
#include "resources/assets/decal_chunks.h"
#include "resources/chunk_dispatcher.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_answers.h"
#include "tools/asset_chunk_writer.h"
#include "tools/chunk_builder.h"
#include "tools/world_collision_writer.h"

namespace decal_fixture {

inline void Dispatch(const std::vector<uint8_t>& file) {
  MemReadStream s(file.data(), uint32_t(file.size()));
  ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
  int guard = 0;
  while (Chunk_Dispatch(&s, -1) && ++guard < 100) {
  }
}

inline void LoadDecals(const std::vector<DecalWriterType>& materials, const std::vector<DecalWriterSet>& sets,
                       uint32_t version = 5) {
  ChunkBuilder b;
  b.FileHeader();
  DecalWriter_Chunk(b, version, materials, sets);
  b.EndMarker();
  Dispatch(b.Take());
}

inline void LoadCollision(const PhenWriterLevel& level) { Dispatch(PhenWriter_File(level)); }

// A triangle through `centre` whose winding normal (B - A) x (C - A) is the
// unit vector n, with legs of `size` along two tangents.
inline void AddTriangle(PhenWriterLevel* level, Vec3 centre, Vec3 n, float size, uint32_t group = 0,
                        uint16_t flags = 0) {
  Vec3 helper = std::fabs(n.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
  Vec3 t1 = Vec3_Normalized(Vec3_Cross(helper, n));
  Vec3 t2 = Vec3_Cross(n, t1);
  const Vec3 a = Vec3_Sub(centre, Vec3_Scale(Vec3_Add(t1, t2), size * 0.3f));
  const uint32_t base = uint32_t(level->vertices.size());
  level->vertices.push_back(a);
  level->vertices.push_back(Vec3_Add(a, Vec3_Scale(t1, size)));
  level->vertices.push_back(Vec3_Add(a, Vec3_Scale(t2, size)));
  PhenWriterRecord r{base, base + 1, base + 2};
  r.materialId = group;
  r.surfaceFlags = flags;
  level->records.push_back(r);
}

// A triangle given by its corners (winding as given).
inline void AddCorners(PhenWriterLevel* level, Vec3 a, Vec3 b, Vec3 c, uint32_t group = 0, uint16_t flags = 0) {
  const uint32_t base = uint32_t(level->vertices.size());
  level->vertices.push_back(a);
  level->vertices.push_back(b);
  level->vertices.push_back(c);
  PhenWriterRecord r{base, base + 1, base + 2};
  r.materialId = group;
  r.surfaceFlags = flags;
  level->records.push_back(r);
}

// One material (id 1, render material 500) and one set (id 10) of a single
// square variant half 1 x 1 in the world.
inline DecalWriterType Material(uint32_t id = 1, int32_t capacity = 64) {
  DecalWriterType t;
  t.name = "m";
  t.materialId = id;
  t.renderMaterialId = 500 + id;
  t.capacity = capacity;
  return t;
}
inline DecalWriterSet Set(uint32_t setId = 10, uint32_t materialId = 1, uint32_t variants = 1, float half = 1.0f) {
  DecalWriterSet s;
  s.name = "s";
  s.setId = setId;
  s.materialId = materialId;
  s.randomRoll = 0;
  for (uint32_t i = 0; i < variants; ++i) s.rects.push_back({0.25f * float(i), 0.5f, 0.25f, 0.5f, 0, half, half});
  return s;
}

// The variant the request picks, placed at p with the projection axis w.
inline DecalPlacement Placement(uint32_t setId, Vec3 p, Vec3 w, float scale = 1.0f, int32_t group = 0) {
  DecalRequest r;
  r.set = setId;
  r.variant = 0;
  r.yaw = 0.0f;
  DecalPlacement placement;
  Decal_PickDefinition(&placement.variant, r);
  placement.position = p;
  Matrix3_FromDirection(&placement.basis, w);
  placement.scale = scale;
  placement.group = group;
  return placement;
}

// Advances the game clock in fixed steps of 0.2 s.
inline void AdvanceGameTime(float seconds) {
  for (float t = 0.0f; t < seconds - 1e-4f; t += 0.2f) Time_EndFrame();
}

// The chunk handlers, the post effects' installation, a fixed-step game
// clock from 0 and the node pool; and their removal.
inline void DecalModules_SetUp() {
  ChunkDispatcher_Reset();
  AssetChunks_InstallHandlers();
  ASSERT_TRUE(WorldCollision_Install());
  RenderEffects_Install();
  ASSERT_TRUE(Time_SetFixedStep(0.2f));
  Time_Init();
  DecalNodes_Init();
}
inline void DecalModules_TearDown() {
  Decals_Release();
  DecalDefs_Release();
  WorldCollision_Free();
  DecalServices_Install(nullptr);
  RenderEffectsAnswers_Install(nullptr);
  ChunkDispatcher_Reset();
  Time_SetFixedStep(0.0f);
}

class DecalTest : public ::testing::Test {
 protected:
  void SetUp() override { DecalModules_SetUp(); }
  void TearDown() override { DecalModules_TearDown(); }
  static DecalMesh* Head() { return DecalRenderer_Get()->head; }
  static uint32_t MeshCount() {
    uint32_t n = 0;
    for (DecalMesh* m = Head(); m; m = m->next) ++n;
    return n;
  }
};

}  // namespace decal_fixture
