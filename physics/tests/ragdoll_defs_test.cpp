// Ragdoll definitions read from "RAGD" chunks made by the writer and fed
// through the chunk dispatcher: fields and defaults of every version, the
// joint order, the first-name rule, the inertia, hostile indices, counts and
// truncations, and failed allocations.
#include "physics/bodies/ragdoll_defs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/engine.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/name_hash.h"
#include "resources/chunk_dispatcher.h"
#include "tools/chunk_builder.h"
#include "tools/ragdoll_def_writer.h"

class RagdollDefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RagdollDefs_Clear();
    ChunkDispatcher_Reset();
    ASSERT_TRUE(RagdollDefs_Install());
    live_ = Heap_LiveBlocks();
  }
  void TearDown() override {
    RagdollDefs_Clear();
    ChunkDispatcher_Reset();
    Engine_ClearSteps();
    EXPECT_EQ(Heap_LiveBlocks(), live_) << "ragdoll definitions leaked";
  }

  // Dispatches a chunk file; a chunk whose records run past its end stops
  // the file (the stream fails), anything else is read to the end marker.
  static void LoadFile(const std::vector<uint8_t>& file, bool toTheEnd = true) {
    MemReadStream s(file.data(), uint32_t(file.size()));
    ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
    int guard = 0;
    while (Chunk_Dispatch(&s, -1) && ++guard < 100) {
    }
    EXPECT_EQ(s.state, toTheEnd ? kChunkEnd : kChunkFailed);
  }
  static void Load(std::initializer_list<RagdollWriterDef> defs, bool toTheEnd = true) {
    ChunkBuilder b;
    b.FileHeader();
    for (const RagdollWriterDef& d : defs) RagdollDefWriter_Chunk(b, d);
    b.EndMarker();
    LoadFile(b.Take(), toTheEnd);
  }
  static const RagdollDef* Find(const std::string& name) { return RagdollDef_Find(NameHash_Compute(name.c_str())); }

  int64_t live_ = 0;
};

namespace {

bool RagdollTestRowsEqual(const Matrix3& m, const float* rows9) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      if (m.m[r][c] != rows9[3 * r + c]) return false;
  return true;
}

bool RagdollTestIsIdentity(const Matrix3& m) {
  const float id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  return RagdollTestRowsEqual(m, id);
}

}  // namespace

TEST_F(RagdollDefsTest, BelowVersionTenTheDefinitionStaysEmpty) {
  Load({RagdollDefWriter_Sample(9, "old")});
  const RagdollDef* def = Find("old");
  ASSERT_NE(def, nullptr);
  EXPECT_STREQ(String_Text(&def->name), "old");
  EXPECT_EQ(def->mappingCount, 0u);
  EXPECT_EQ(def->boneCount, 0u);
  EXPECT_EQ(def->jointCount, 0u);
  EXPECT_EQ(def->mappings, nullptr);
}

TEST_F(RagdollDefsTest, EachFieldAppearsWithItsVersion) {
  // Every version from 10 to 19 of the same definition: a field the version
  // lacks keeps its default, one it has keeps the written value.
  for (uint32_t v = 10; v <= 19; ++v) {
    SCOPED_TRACE(testing::Message() << "version " << v);
    RagdollWriterDef w = RagdollDefWriter_Sample(v, ("v" + std::to_string(v)).c_str());
    w.mappings[1].secondIndex = 2;
    Load({w});
    const RagdollDef* def = Find(w.name);
    ASSERT_NE(def, nullptr);
    ASSERT_EQ(def->mappingCount, 3u);
    ASSERT_EQ(def->boneCount, 2u);
    ASSERT_EQ(def->jointCount, 1u);

    const RagdollBoneMapping& m = def->mappings[1];
    EXPECT_EQ(m.boneIndex, 1u);
    EXPECT_EQ(m.localOffset.y, 0.25f);
    EXPECT_EQ(m.localOffset.w, 0.0f);
    EXPECT_EQ(m.secondIndex, v >= 15 ? 2u : kRagdollBoneNone);
    EXPECT_EQ(def->mappings[2].boneIndex, kRagdollBoneFollowsParent);

    const RagdollBoneDef& b = def->bones[1];
    EXPECT_EQ(b.skeletonBone, 1u);
    EXPECT_EQ(b.boxFlag, 0u);
    EXPECT_EQ(b.position.z, 0.5f);
    EXPECT_EQ(b.inverseMass, v >= 14 ? 0.5f : kRagdollDefaultInverseMass);
    EXPECT_EQ(b.linearDamping, v >= 19 ? 0.02f : kRagdollDefaultDamping);
    EXPECT_FLOAT_EQ(b.localInverseInertia.x, 2.5f * b.inverseMass / (0.05f * 0.05f));

    const RagdollJointDef& j = def->joints[0];
    const RagdollWriterJoint& wj = w.joints[0];
    EXPECT_EQ(j.boneA, 0u);
    EXPECT_EQ(j.boneB, 1u);
    EXPECT_EQ(j.thirdWord, 5u);
    EXPECT_EQ(j.anchorA.y, 0.1f);
    EXPECT_EQ(j.anchorB.y, -0.1f);
    EXPECT_TRUE(v >= 12 ? RagdollTestRowsEqual(j.rotationA, wj.rotationA) : RagdollTestIsIdentity(j.rotationA));
    if (v >= 13) {
      EXPECT_TRUE(RagdollTestRowsEqual(j.rotationB, wj.rotationB));
    } else if (v == 12) {
      EXPECT_TRUE(RagdollTestRowsEqual(j.rotationB, wj.rotationA));  // B = A
    } else {
      EXPECT_TRUE(RagdollTestIsIdentity(j.rotationB));
    }
    if (v >= 11) {
      EXPECT_TRUE(RagdollTestRowsEqual(j.frameA, wj.frameA));
      EXPECT_TRUE(RagdollTestRowsEqual(j.frameB, wj.frameB));
      EXPECT_EQ(j.flag, 2u);
      EXPECT_EQ(j.twistLimit, 0.5f);
      EXPECT_EQ(j.swingLimit1, 0.75f);
      EXPECT_EQ(j.swingLimit2, 1.0f);
    } else {
      // Version 10: identity frames, limits 0 and flag 1.
      EXPECT_TRUE(RagdollTestIsIdentity(j.frameA));
      EXPECT_TRUE(RagdollTestIsIdentity(j.frameB));
      EXPECT_EQ(j.flag, 1u);
      EXPECT_EQ(j.twistLimit, 0.0f);
      EXPECT_EQ(j.swingLimit1, 0.0f);
      EXPECT_EQ(j.swingLimit2, 0.0f);
    }
  }
  EXPECT_EQ(RagdollDefs_Count(), 10u);
}

TEST_F(RagdollDefsTest, JointsAreOrderedByTheirSmallerBone) {
  // (3, 1), (0, 2), (none, 4) become (0, 2), (3, 1), (none, 4): the joint
  // with a missing bone sorts by its other index, 4.
  RagdollWriterDef w = RagdollDefWriter_Sample(19, "sorted");
  w.mappings.resize(5);
  for (uint32_t i = 0; i < 5; ++i) w.mappings[i].boneIndex = i;
  w.bones.resize(5);
  for (uint32_t i = 0; i < 5; ++i) w.bones[i].skeletonBone = i;
  w.joints.resize(3);
  const uint32_t pairs[3][2] = {{3, 1}, {0, 2}, {kRagdollBoneNone, 4}};
  for (uint32_t i = 0; i < 3; ++i) {
    w.joints[i].boneA = pairs[i][0];
    w.joints[i].boneB = pairs[i][1];
    w.joints[i].thirdWord = 100 + i;
  }
  Load({w});
  const RagdollDef* def = Find("sorted");
  ASSERT_NE(def, nullptr);
  ASSERT_EQ(def->jointCount, 3u);
  EXPECT_EQ(def->joints[0].thirdWord, 101u);
  EXPECT_EQ(def->joints[1].thirdWord, 100u);
  EXPECT_EQ(def->joints[2].thirdWord, 102u);

  // A missing bone goes last only when its other index is the largest.
  RagdollJointDef a{}, b{};
  a.boneA = kRagdollBoneNone;
  a.boneB = 1;
  b.boneA = 3;
  b.boneB = 2;
  EXPECT_EQ(RagdollJointDef_CompareByBone(&a, &b), -1);
  EXPECT_EQ(RagdollJointDef_CompareByBone(&b, &a), 1);
  EXPECT_EQ(RagdollJointDef_CompareByBone(&a, &a), 0);
  a.boneB = kRagdollBoneNone;
  EXPECT_EQ(RagdollJointDef_CompareByBone(&a, &b), 1);
}

TEST_F(RagdollDefsTest, TheFirstDefinitionOfANameStays) {
  RagdollWriterDef first = RagdollDefWriter_Sample(19, "Soldier");
  RagdollWriterDef second = RagdollDefWriter_Sample(19, "soldier");  // the same name hash
  second.bones.resize(1);
  second.mappings[1].boneIndex = 0;
  RagdollWriterDef other = RagdollDefWriter_Sample(12, "other");
  Load({first, second, other});
  const RagdollDef* def = Find("soldier");
  ASSERT_NE(def, nullptr);
  EXPECT_STREQ(String_Text(&def->name), "Soldier");
  EXPECT_EQ(def->boneCount, 2u);
  ASSERT_NE(Find("other"), nullptr);
  EXPECT_EQ(RagdollDefs_Count(), 2u);
  EXPECT_EQ(ChunkDispatcher_RefusedCount(ChunkTag("RAGD")), 0u);
}

TEST_F(RagdollDefsTest, InertiaRaisesSmallExtents) {
  struct Case {
    const char* what;
    uint32_t box;
    float ext[3];
    float mass;
    float want[3];
  } cases[] = {
      {"sphere of 0.005 as 0.01", 0, {0.005f, 5, 5}, 1.0f, {25000, 25000, 25000}},
      {"sphere", 0, {0.5f, 0, 0}, 2.0f, {20, 20, 20}},
      {"box", 1, {1, 2, 3}, 1.0f, {3.0f / 13, 3.0f / 10, 3.0f / 5}},
      {"flat box", 1, {1, 0, 0.001f}, 1.0f, {3.0f / 0.0002f, 3.0f / 1.0001f, 3.0f / 1.0001f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RagdollBoneDef bone{};
    bone.boxFlag = c.box;
    bone.halfExtents = Vec4{c.ext[0], c.ext[1], c.ext[2], 0};
    bone.inverseMass = c.mass;
    RagdollBoneDef_UpdateInertia(&bone);
    EXPECT_FLOAT_EQ(bone.localInverseInertia.x, c.want[0]);
    EXPECT_FLOAT_EQ(bone.localInverseInertia.y, c.want[1]);
    EXPECT_FLOAT_EQ(bone.localInverseInertia.z, c.want[2]);
    EXPECT_EQ(bone.localInverseInertia.w, 0.0f);
  }
}

TEST_F(RagdollDefsTest, HostileIndicesAndCountsAreRefused) {
  struct Case {
    const char* what;
    void (*edit)(RagdollWriterDef*);
    bool breaksFile = false;  // records past the chunk's end fail the stream
  } cases[] = {
      {"mapping bone at the bone count", [](RagdollWriterDef* d) { d->mappings[0].boneIndex = 2; }},
      {"mapping bone far past", [](RagdollWriterDef* d) { d->mappings[0].boneIndex = 0x7FFFFFFDu; }},
      {"mapping bone above the special words", [](RagdollWriterDef* d) { d->mappings[0].boneIndex = 0x80000000u; }},
      {"joint bone A at the bone count", [](RagdollWriterDef* d) { d->joints[0].boneA = 2; }},
      {"joint bone B far past", [](RagdollWriterDef* d) { d->joints[0].boneB = 0xFFFFFFFFu; }},
      {"joint bone of the follow word", [](RagdollWriterDef* d) { d->joints[0].boneB = kRagdollBoneFollowsParent; }},
      {"bone skeleton index at the mapping count", [](RagdollWriterDef* d) { d->bones[1].skeletonBone = 3; }},
      {"mapping count past the chunk", [](RagdollWriterDef* d) { d->mappingCount = 0x10000000; }},
      {"bone count past the chunk", [](RagdollWriterDef* d) { d->boneCount = 0xFFFFFFFFu; }},
      {"joint count past the chunk", [](RagdollWriterDef* d) { d->jointCount = 1000; }},
      {"one joint more than written",
       [](RagdollWriterDef* d) {
         d->jointCount = 2;
         d->trailer1.assign(200, 'x');  // room enough for the count check
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RagdollDefs_Clear();
    RagdollWriterDef bad = RagdollDefWriter_Sample(19, "hostile");
    c.edit(&bad);
    const uint32_t refused = ChunkDispatcher_RefusedCount(ChunkTag("RAGD"));
    Load({bad, RagdollDefWriter_Sample(19, "after")}, !c.breaksFile);
    EXPECT_EQ(Find("hostile"), nullptr);
    EXPECT_EQ(Find("after") != nullptr, !c.breaksFile) << "the file goes on after a refused chunk";
    EXPECT_EQ(ChunkDispatcher_RefusedCount(ChunkTag("RAGD")), refused + 1);
    // The name is free again for a sound definition.
    Load({RagdollDefWriter_Sample(19, "hostile")});
    EXPECT_NE(Find("hostile"), nullptr);
  }
  // The two special words of a mapping are kept as read.
  RagdollWriterDef sound = RagdollDefWriter_Sample(19, "sound");
  sound.mappings.emplace_back();  // left to the animation
  Load({sound});
  const RagdollDef* def = Find("sound");
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(def->mappings[2].boneIndex, kRagdollBoneFollowsParent);
  EXPECT_EQ(def->mappings[3].boneIndex, kRagdollBoneNone);
}

TEST_F(RagdollDefsTest, EveryTruncationIsRefused) {
  // The body cut at every length short of its end, for the oldest and the
  // newest layout: the definition is refused. A count the rest cannot hold
  // is refused before reading; a record cut short fails the stream, which
  // ends the file.
  for (uint32_t v : {10u, 19u}) {
    ChunkBuilder body;
    RagdollDefWriter_Body(body, RagdollDefWriter_Sample(v, "cut"));
    const std::vector<uint8_t>& bytes = body.Bytes();
    const uint32_t nameBytes = 4;  // "cut" and its NUL
    for (uint32_t len = nameBytes; len < bytes.size(); ++len) {
      SCOPED_TRACE(testing::Message() << "version " << v << ", " << len << " of " << bytes.size() << " bytes");
      RagdollDefs_Clear();
      ChunkBuilder b;
      b.FileHeader().Begin("RAGD", v, 0).Bytes(bytes.data(), len).End();
      RagdollDefWriter_Chunk(b, RagdollDefWriter_Sample(v, "after"));
      b.EndMarker();
      MemReadStream s(b.Bytes().data(), b.Size());
      ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
      while (Chunk_Dispatch(&s, -1)) {
      }
      ASSERT_EQ(Find("cut"), nullptr);
      ASSERT_EQ(Find("after") != nullptr, s.state == kChunkEnd);
    }
  }
}

TEST_F(RagdollDefsTest, AFailedArrayAllocationLeavesCountZero) {
  // The reader allocates the mapping, bone and joint arrays in this order.
  // Without mappings or bones the other records name missing ones and the
  // definition is refused; without joints it is kept with none.
  ChunkBuilder body;
  RagdollDefWriter_Body(body, RagdollDefWriter_Sample(19, "mem"));
  for (int64_t failAt = 0; failAt < 3; ++failAt) {
    SCOPED_TRACE(testing::Message() << "allocation " << failAt << " fails");
    MemReadStream s(body.Bytes().data(), body.Size());
    ChunkReader_EnterBody(&s, body.Size());
    ChunkReader_SkipString(&s);
    RagdollDef def;
    Heap_FailAfter(failAt);
    const bool ok = RagdollDef_Read(&def, &s, 19);
    Heap_FailAfter(-1);
    EXPECT_EQ(ok, failAt == 2);
    if (failAt == 2) {
      EXPECT_EQ(def.mappingCount, 3u);
      EXPECT_EQ(def.boneCount, 2u);
      EXPECT_EQ(def.jointCount, 0u);
      EXPECT_EQ(def.joints, nullptr);
    } else {
      EXPECT_EQ(def.mappingCount + def.boneCount + def.jointCount, 0u);
    }
    EXPECT_NE(s.state, kChunkFailed) << "the records were read past";
    RagdollDef_FreeRecords(&def);
    String_Free(&def.name);
  }
}

TEST_F(RagdollDefsTest, FuzzSeedsLoadWhole) {
  for (const std::vector<uint8_t>& seed : RagdollDefWriter_FuzzSeeds()) {
    RagdollDefs_Clear();
    LoadFile(seed);
    const RagdollDef* def = Find("seed");
    ASSERT_NE(def, nullptr);
  }
  EXPECT_EQ(ChunkDispatcher_RefusedCount(ChunkTag("RAGD")), 0u);
}
