// The hit-part fixture: a body whose model is a test-made instance with
// three levels over a chain of bones, written with the model writers.
#pragma once
#include <gtest/gtest.h>

#include "animation/model/model_instance.h"
#include "game/entities/base/body_hit_parts.h"
#include "game/entities/base/tests/game_entity_test_support.h"
#include "physics/geometry/ray_query.h"
#include "resources/models/model_chunks.h"
#include "resources/tests/model_test_support.h"
#include "tools/model_chunk_writer.h"

// A body whose model is a test-made instance.
class HitPartsTestBody : public GameEntityBody {
 public:
  explicit HitPartsTestBody(EntityGuid guid) : EntityCore(2, guid), GameEntityBody(2, guid) {}
  ObjectModel* GetModelInstance() override { return model; }
  ObjectModel* model = nullptr;
};

inline void AddChain(const char* name, uint32_t bones) {
  SkinnedModelDesc d;
  d.name = name;
  for (uint32_t b = 0; b < bones; ++b) {
    d.parents.push_back(int32_t(b) - 1);
    BoneDesc bone;
    bone.position[1] = b == 0 ? 0.0f : 1.0f;
    d.locals.push_back(bone);
  }
  ChunkBuilder c;
  ModelWriter_Hskn(c, d);
  ASSERT_TRUE(LoadBuilt(c, [](const ChunkHeader& h, ChunkReader* r) { return SkinnedModelChunk_Load(h, r) != nullptr; }));
}

inline void AddBoxes(const char* name, const std::vector<BoneBoxDesc>& boxes) {
  ChunkBuilder c;
  ModelWriter_Hsbb(c, name, boxes);
  ASSERT_TRUE(LoadBuilt(c, &BoneBoxChunk_Load));
}

// Three levels over a chain of three bones standing along +y from (10, 0,
// 0): level 0 a narrow box on every bone, level 1 a wide box round bone 1
// only (the narrow one nests inside it), level 2 no shapes.
class BodyHitPartsTest : public GameEntitiesTest {
 protected:
  void SetUp() override {
    GameEntitiesTest::SetUp();
    ModelTables_ClearAll();
    AddChain("hp_body", 3);
    AddChain("hp_body_b", 3);
    AddChain("hp_body_c", 3);
    const BoneBoxDesc narrow{{-0.25f, 0.25f, 0, 1, -0.25f, 0.25f}, kBoneBoxUsed};
    const BoneBoxDesc unused{{0, 0, 0, 0, 0, 0}, 0};
    AddBoxes("hp_body", {narrow, narrow, narrow});
    AddBoxes("hp_body_b", {unused, BoneBoxDesc{{-0.5f, 0.5f, 0, 1, -0.5f, 0.5f}, kBoneBoxUsed}, unused});
    model = ModelInstance_Construct(NameHash_Compute("hp_body"));
    ASSERT_TRUE(model);
    ASSERT_TRUE(ModelInstance_SetModel(model, NameHash_Compute("hp_body_b"), 1));
    ASSERT_TRUE(ModelInstance_SetModel(model, NameHash_Compute("hp_body_c"), 2));
    body = Keep(new HitPartsTestBody(8400));
    body->model = model;
    body->SetTransform(Vec3{10, 0, 0}, Matrix3_Identity());
    body->placedFlags |= kPlacedQueryVisible;
    body->health = 100.0f;
    ModelInstance_SetTransform(model, Vec3{10, 0, 0}, Matrix3_Identity());
    ModelInstance_Update(model, 0.0f);
    ModelInstance_RefreshPose(model, 0, nullptr);
    BodyRay_Globals() = BodyRayGlobals{};
  }
  void TearDown() override {
    BodyRay_Globals() = BodyRayGlobals{};
    GameEntitiesTest::TearDown();
    delete model;
    ModelTables_ClearAll();
  }
  bool Cast(Vec3 origin, RayHit* hit) {
    RayQuery q{};
    q.origin = origin;
    q.direction = Vec3{0, 0, 1};
    q.maxDistance = 100.0f;
    q.includeMask = -1;
    RayHit_Reset(hit, q);
    return body->TestQuery(q, hit);
  }
  ModelInstance* model = nullptr;
  HitPartsTestBody* body = nullptr;
};

