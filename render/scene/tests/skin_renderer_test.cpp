// The skinned mesh renderer on the device stand-in: mesh payloads written by
// the skin mesh writer (what each payload consumes, and the refusals), the
// mesh table's resource contexts, the palette and transform layouts at their
// byte offsets, and the draws a model makes: which submeshes draw with which
// start index in the opaque, translucent and shadow passes, the level of
// detail by distance, and the batched run's palette buffers.
#include <cmath>
#include <cstring>
#include <vector>

#include "animation/model/model_instance.h"
#include "foundation/containers/resource_registry.h"
#include "foundation/streams/memory_stream.h"
#include "game/cameras/view/camera.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/materials/material_binding.h"
#include "render/core/tests/render_fixture.h"
#include "render/scene/meshes/skin_mesh.h"
#include "render/scene/meshes/skin_renderer.h"
#include "resources/materials/material_table.h"
#include "resources/models/skinned_model.h"
#include "tools/skin_mesh_writer.h"
#include "game/cameras/tests/camera_snapshot.h"

namespace skin_renderer_test {

// The draw tests choose how a submesh behaves by giving it one of these ids, 201 to 207. SetUp
// enters a material record for each, so a new id also needs a MakeMaterial call there.
enum : uint32_t { kOpaque = 201, kNoShadow, kNoColour, kGlassPrePass, kGlass, kAlphaTested, kOverlay };

// Fills the record for an id whether or not the table already has it: when the create call returns
// null, the record handed back through `existing` is used instead. The default transparency of -1
// stands for no transparency texture. The ASSERT leaves this helper alone, so SetUp carries on
// after a failure here.
void MakeMaterial(uint32_t id, uint32_t blend, uint32_t flags, uint32_t drawKind, int32_t transparency = -1) {
  MaterialRecord* existing = nullptr;
  MaterialRecord* m = Material_GetOrCreate(id, &existing);
  if (!m) m = existing;
  ASSERT_NE(m, nullptr);
  m->blendMode = blend;
  m->flags = flags;
  // As the draw tests show, 0 draws in colour and shadow passes, 1 stays out of shadows and 2
  // stays out of colour.
  m->wordC = drawKind;
  m->textureIndex[kSlotTransparency] = transparency;
}

// A payload on a stream entered as a chunk body of its own size.
struct Payload {
  // The stream is built on the address of the member `data`, not of the argument, so the argument
  // may be a temporary. This needs `data` declared ahead of `stream`: members are initialised in
  // declaration order, and the other way round the stream would read a vector that does not exist
  // yet.
  explicit Payload(const std::vector<uint8_t>& bytes) : data(bytes), stream(data.data(), uint32_t(data.size())) {
    ChunkReader_EnterBody(&stream, uint32_t(data.size()));
  }
  std::vector<uint8_t> data;
  MemReadStream stream;
};

class SkinRendererTest : public RenderTest {
 protected:
  CameraSnapshot cameras_;  // put back after TearDown
  // Start comes before SkinRenderer_Init because the renderer makes its objects only on a ready
  // device; the last test shows Init leaving them null otherwise. The camera sits at the origin
  // and the view factor is 1, so a model's z is simply its distance, 10 to begin with.
  void SetUp() override {
    RenderTest::SetUp();
    Start();
    SkinRenderer_Init();
    MakeMaterial(kOpaque, 0, 0, 0);
    MakeMaterial(kNoShadow, 0, 0, 1);
    MakeMaterial(kNoColour, 0, 0, 2);
    MakeMaterial(kGlassPrePass, 2, 0x02, 0);
    MakeMaterial(kGlass, 2, 0, 0);
    MakeMaterial(kAlphaTested, 0, 0, 0, 3);
    MakeMaterial(kOverlay, 2, 0x01, 0);
    Camera_Reset();
    Camera_SetPosition(Vec3{0, 0, 0}, true);
    ModelLod_SetViewFactor(1.0f, 1.0f);
    skeleton.nameHash = kMeshId;
    skeleton.boneCount = 1;
    model.skeletons[0] = &skeleton;
    model.position = Vec3{0, 0, 10};
  }
  // The frame state, batch state, mesh table and view factor outlive the fixture, so whatever a
  // test changed is put back here. Releases run from the meshes through the renderer and materials
  // to the device in the base class, the reverse of how SetUp made them. The model's slots are
  // emptied first because they point at skeletons it does not own.
  void TearDown() override {
    model.skeletons[0] = model.skeletons[1] = model.skeletons[2] = nullptr;
    SkinRenderer_FrameState()->translucentOverride = false;
    *SkinRenderer_Batch() = SkinBatchState();
    SkinMeshTable_Clear();
    SkinRenderer_Release();
    Materials_Release(true);
    ModelLod_SetViewFactor(1.0f, 1.0f);
    RenderTest::TearDown();
  }
  // Registers the mesh the writer's desc makes under the model's id.
  void LoadMesh(const SkinMeshDesc& desc, uint32_t id = kMeshId) {
    // The payload's bytes go away when this function returns while the mesh stays in the table, so
    // the mesh must not depend on them. `existed` starts as true so that an Acquire which fails to
    // write it is caught.
    Payload p(SkinMeshWriter_Payload(desc));
    bool existed = true;
    SkinMesh* mesh = SkinMeshTable_Acquire(id, &existed);
    ASSERT_NE(mesh, nullptr);
    ASSERT_FALSE(existed);
    ASSERT_TRUE(SkinMesh_Read(mesh, &p.stream));
  }
  // The (count, start) of the indexed draws since the last call.
  std::vector<std::pair<uint32_t, uint32_t>> TakeDraws() {
    // Draws() gives the whole record since the start of the test, and seen_ marks how much of it
    // was handed out. TakeRecords moves the same mark, so a draw is returned by one of the two
    // helpers, once.
    std::vector<std::pair<uint32_t, uint32_t>> out;
    const std::vector<gpu::DrawRecord> all = Draws();
    for (size_t i = seen_; i < all.size(); ++i) out.push_back({all[i].count, all[i].start});
    seen_ = all.size();
    return out;
  }
  std::vector<gpu::DrawRecord> TakeRecords() {
    const std::vector<gpu::DrawRecord> all = Draws();
    std::vector<gpu::DrawRecord> out(all.begin() + long(seen_), all.end());
    seen_ = all.size();
    return out;
  }
  // The model's skeleton carries this value as its nameHash, which is how a draw finds the mesh
  // that LoadMesh registered.
  static constexpr uint32_t kMeshId = 0x5A17u;
  SkinnedModel skeleton;
  ModelInstance model;
  size_t seen_ = 0;
};

using Draw = std::pair<uint32_t, uint32_t>;

// ---- payloads and the table ---------------------------------------------------

TEST_F(SkinRendererTest, PayloadsAreReadOrRefusedByWhatTheyHold) {
  // Two submeshes of three indices each over the same three vertices: six indices in all. The
  // refused cases below each break one thing in a copy of it.
  const SkinMeshDesc two = SkinMeshWriter_Triangles({kOpaque, kGlass});
  struct Case {
    const char* what;
    SkinMeshDesc desc;
    bool ok;
    uint32_t submeshes;  // after the read: a refused mesh keeps none
  };
  std::vector<Case> cases;
  cases.push_back({"two triangles", two, true, 2});
  SkinMeshDesc empty;
  empty.storedVertexCount = 99;  // never read with no submeshes
  empty.storedIndexCount = 99;
  cases.push_back({"no submeshes", empty, true, 0});
  SkinMeshDesc shortVertices = two;
  // The count is raised while the payload still holds three vertices: 1000 of them at 36 bytes
  // would take 36000 bytes.
  shortVertices.storedVertexCount = 1000;
  cases.push_back({"more vertices than the payload holds", shortVertices, false, 0});
  SkinMeshDesc longRanges = two;
  // The second submesh starts at index 3, so six indices would end at 9, past the 6 stored.
  longRanges.submeshes[1].indexCount = 6;
  cases.push_back({"submesh ranges past the indices", longRanges, false, 0});
  SkinMeshDesc wildIndex = two;
  // With three vertices the valid indices are 0 to 2, so 3 is the smallest one that must be
  // refused.
  wildIndex.indices[4] = 3;
  cases.push_back({"an index past the vertices", wildIndex, false, 0});
  SkinMeshDesc shortSubmeshes = two;
  shortSubmeshes.storedSubmeshCount = 50;
  cases.push_back({"more submeshes than the payload holds", shortSubmeshes, false, 0});
  for (const Case& c : cases) {
    Payload p(SkinMeshWriter_Payload(c.desc));
    SkinMesh mesh;
    EXPECT_EQ(SkinMesh_Read(&mesh, &p.stream), c.ok) << c.what;
    EXPECT_EQ(mesh.submeshCount, c.submeshes) << c.what;
    if (c.ok) {
      EXPECT_EQ(p.stream.Tell(), p.data.size()) << c.what << ": the whole payload is consumed";
    }
    // Refused meshes are released too, so SkinMesh_Release has to cope with a mesh whose read
    // stopped part of the way.
    SkinMesh_Release(&mesh);
  }
  // The extra blocks of 0, 2 and 1 words take 4 + 4 + 8 + 4 + 4 bytes after
  // the indices.
  SkinMeshDesc extra = two;
  extra.extraBlockWords = {0, 2, 1};
  const std::vector<uint8_t> bytes = SkinMeshWriter_Payload(extra);
  Payload p(bytes);
  SkinMesh mesh;
  ASSERT_TRUE(SkinMesh_Read(&mesh, &p.stream));
  // 20 leading bytes, two submeshes of 24, three vertices of 36, six 16-bit indices and the 24
  // bytes of extra blocks: 20 + 48 + 108 + 12 + 24 = 212.
  EXPECT_EQ(p.stream.Tell(), 20u + 2 * 24 + 3 * 36 + 6 * 2 + 24);
  EXPECT_EQ(mesh.vertexCount, 3u);
  EXPECT_EQ(mesh.indices[5], 2u);
  EXPECT_EQ(mesh.vertexBytes[36], uint8_t(7)) << "the CPU copy holds the vertex bytes";
  SkinMesh_Release(&mesh);
  EXPECT_EQ(mesh.vertexBuffer, nullptr);
}

TEST_F(SkinRendererTest, AMeshStaysWhileAnyContextThatReadItIsLoaded) {
  ResourceRegistry_SetCurrentContext(1);
  LoadMesh(SkinMeshWriter_Triangles({kOpaque}));
  ResourceRegistry_SetCurrentContext(2);
  bool existed = false;
  // Acquiring a present id returns the registered mesh and adds the current context to its mask.
  // Contexts 1 and 2 set bits 1 and 2, hence 0x6. `existed` starts as false here, the opposite of
  // the answer expected.
  SkinMesh* again = SkinMeshTable_Acquire(kMeshId, &existed);
  EXPECT_TRUE(existed);
  EXPECT_EQ(again, SkinMeshTable_Find(kMeshId));
  EXPECT_EQ(SkinMeshTable_ContextMask(kMeshId), 0x6u);
  SkinMeshTable_ReleaseContext(1);
  EXPECT_NE(SkinMeshTable_Find(kMeshId), nullptr) << "the second context still holds it";
  // A different mesh under a present id is released, the registered one stays.
  SkinMesh* other = new SkinMesh;
  // The table takes over `other` even though it does not keep it, so the test must not delete it.
  EXPECT_TRUE(SkinMeshTable_Insert(kMeshId, other));
  EXPECT_EQ(SkinMeshTable_Find(kMeshId), again);
  SkinMeshTable_ReleaseContext(2);
  EXPECT_EQ(SkinMeshTable_Find(kMeshId), nullptr);
  EXPECT_EQ(SkinMeshTable_Count(), 0u);
  // The current context is shared by the whole registry; left at 2, it would be the context of
  // meshes that later tests load.
  ResourceRegistry_SetCurrentContext(kNoResourceContext);
}

TEST_F(SkinRendererTest, MaterialQueriesWalkFirstThenSecondIdsInOrder) {
  // Id 0 means no material and is passed over: submesh 0 gives 11 then 12, submesh 1 has two zeros
  // and gives nothing, submesh 2 gives 13.
  SkinMeshDesc d = SkinMeshWriter_Triangles({11, 0, 13});
  d.submeshes[0].secondMaterial = 12;
  d.submeshes[1].secondMaterial = 0;
  LoadMesh(d);
  uint32_t ids[8] = {};
  EXPECT_EQ(SkinRenderer_ListMaterialIds(&skeleton, 8, ids), 3u);
  EXPECT_EQ(ids[0], 11u);
  EXPECT_EQ(ids[1], 12u);
  EXPECT_EQ(ids[2], 13u);
  // The room given caps both what is written and the count returned, so 2 comes back although the
  // mesh has three ids.
  EXPECT_EQ(SkinRenderer_ListMaterialIds(&skeleton, 2, ids), 2u);
  SkinnedModel unknown;
  unknown.nameHash = 0x999u;
  EXPECT_EQ(SkinRenderer_ListMaterialIds(&unknown, 8, ids), 0u);
  std::vector<uint32_t> asked;
  // A lambda without captures can be passed as a plain function pointer, so the list it fills
  // travels through the context argument.
  auto record = [](uint32_t id, void* c) {
    static_cast<std::vector<uint32_t>*>(c)->push_back(id);
    return id == 12u;
  };
  // The walk ends at the first id the callback accepts: 12 is accepted, so 13 is not asked about.
  EXPECT_TRUE(SkinMesh_AnyMaterial(SkinMeshTable_Find(kMeshId), record, &asked));
  EXPECT_EQ(asked, (std::vector<uint32_t>{11, 12}));
}

// ---- constants ------------------------------------------------------------------------

TEST(SkinConstantsLayout, BonesAreThreeTransposedRowsWithTheBlendInRowTwo) {
  // Every element encodes its own place, 100 x bone + 10 x row + column, so a wrong value shows
  // where it was taken from: 130 is bone 1, row 3, column 0.
  Mat44 bones[2];
  for (int b = 0; b < 2; ++b)
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) bones[b].m[r][c] = float(100 * b + 10 * r + c);
  ModelInstance model;
  float blend[1] = {0.25f};
  model.markedBones.weights = blend;
  model.markedBones.count = 1;
  SkinConstants k{};
  SkinConstants_SetBones(&k, bones, 2, &model);
  // The weights are a local array the model merely borrows, so they are detached before the model
  // is destroyed.
  model.markedBones.weights = nullptr;
  model.markedBones.count = 0;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&k);
  // Reads by byte offset, not by member name, because the shader sees only the offsets: reordering
  // SkinConstants would still compile but fail here.
  auto at = [&](uint32_t offset) {
    float f;
    std::memcpy(&f, bytes + offset, 4);
    return f;
  };
  // Bone 0 at byte 160: (m00, m10, m20, tx), (m01, m11, m21, ty), (m02, m12, 1 - b, tz).
  const float bone0[12] = {0, 10, 20, 30, 1, 11, 21, 31, 2, 12, 0.75f, 32};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(at(160 + 4 * i), bone0[i]) << "bone 0 value " << i;
  // A bone takes 12 floats, 48 bytes. Byte 40 is the z of its third row, 1 - 0 = 1 for a bone
  // without a blend value, and byte 12 is the x translation in its first row.
  EXPECT_EQ(at(160 + 48 + 40), 1.0f) << "a bone past the blend values blends with 0";
  EXPECT_EQ(at(160 + 48 + 12), 130.0f);
}

TEST(SkinConstantsLayout, TransformsUseTheCamerasPerspective) {
  Camera camera{};
  camera.halfFovY = 0.5f;
  camera.aspect = 2.0f;
  camera.nearClip = 1.0f;
  camera.farClip = 101.0f;
  const Mat44 p = SkinRenderer_Projection(camera);
  // The tangent of a quarter turn less the half angle is the cotangent, about 1.83. With near 1
  // and far 101, depth scales by 101 / 100 = 1.01 and shifts by -1.01, so z = 1 gives 0 and z =
  // 101 gives (102.01 - 1.01) / 101 = 1.
  const float c = std::tan(1.5707964f - 0.5f);
  EXPECT_FLOAT_EQ(p.m[0][0], c / 2.0f);
  EXPECT_FLOAT_EQ(p.m[1][1], -c);
  EXPECT_FLOAT_EQ(p.m[2][2], 1.01f);
  EXPECT_FLOAT_EQ(p.m[2][3], 1.0f);
  EXPECT_FLOAT_EQ(p.m[3][2], -1.01f);
  EXPECT_EQ(p.m[3][3], 0.0f);
  Mat44 world = Mat44_Identity();
  world.m[3][0] = 5.0f;
  Mat44 viewProjection = Mat44_Identity();
  viewProjection.m[0][0] = 2.0f;
  SkinConstants k{};
  SkinConstants_SetTransformsWith(&k, world, viewProjection);
  EXPECT_EQ(k.world[12], 5.0f);
  // The translation of 5 is doubled by the view-projection. Multiplied in the other order it would
  // stay 5.
  EXPECT_EQ(k.worldViewProj[12], 10.0f) << "world x view-projection, row vectors";
}

// ---- draws ------------------------------------------------------------------------------

TEST_F(SkinRendererTest, HiddenSubmeshesAdvanceTheStartIndexOfTheNext) {
  // The five triangles start at 0, 3, 6, 9 and 12. The mask hides the second and the material
  // keeps out the fourth, yet the others keep their own starts, 0, 6 and 12.
  LoadMesh(SkinMeshWriter_Triangles({kOpaque, kOpaque, kOpaque, kNoColour, kOpaque}));
  SkinMesh* mesh = SkinMeshTable_Find(kMeshId);
  // A slot of -1 ties the submesh to no mask byte, so it is shown.
  mesh->submeshes[0].visibilitySlot = -1;
  mesh->submeshes[1].visibilitySlot = 1;  // byte 1 is 0
  mesh->submeshes[2].visibilitySlot = 5;  // past the three bytes: shown
  model.partMaskCount = 3;
  model.partMask[0] = model.partMask[2] = 1;
  model.partMask[1] = 0;
  SkinRenderer_DrawModel(&model, 1);
  EXPECT_EQ(TakeDraws(), (std::vector<Draw>{{3, 0}, {3, 6}, {3, 12}}));
  // The translucent pass draws none of these opaque materials.
  SkinRenderer_FrameState()->translucentOverride = true;
  SkinRenderer_DrawModel(&model, 1);
  EXPECT_TRUE(TakeDraws().empty());
}

TEST_F(SkinRendererTest, DrawModesSplitColourAndShadowPasses) {
  LoadMesh(SkinMeshWriter_Triangles({kNoShadow, kNoColour, kAlphaTested}));
  SkinRenderer_DrawModel(&model, 1);
  EXPECT_EQ(TakeDraws(), (std::vector<Draw>{{3, 0}, {3, 6}}));
  SkinRenderer_DrawShadow(&model, Mat44_Identity());
  const std::vector<gpu::DrawRecord> shadow = TakeRecords();
  // An ASSERT, since the lines below index both records. In them shaders[0] is the pixel shader
  // and shaders[1] the vertex shader.
  ASSERT_EQ(shadow.size(), 2u);
  EXPECT_EQ(shadow[0].start, 3u) << "draw mode 2 draws in shadows, draw mode 1 does not";
  EXPECT_EQ(shadow[0].shaders[0], 0u) << "plain casters draw without a pixel shader";
  EXPECT_EQ(shadow[1].start, 6u);
  EXPECT_NE(shadow[1].shaders[0], 0u) << "a transparency texture draws with the alpha-tested shaders";
  EXPECT_EQ(shadow[1].shaders[1], SkinRenderer_Objects()->alphaShadowVs->shader->Hash());
}

TEST_F(SkinRendererTest, TranslucentPrePassMaterialsDrawDepthFirst) {
  LoadMesh(SkinMeshWriter_Triangles({kGlassPrePass, kGlass, kOpaque, kOverlay}));
  SkinRenderer_FrameState()->translucentOverride = true;
  SkinRenderer_DrawModel(&model, 1);
  const std::vector<gpu::DrawRecord> r = TakeRecords();
  // The submeshes start at 0, 3, 6 and 9. Start 0 appears twice, first with colour writes off and
  // then blended; the opaque one at 6 and the overlay at 9 are absent.
  ASSERT_EQ(r.size(), 3u) << "pre-pass glass depth, then both glasses in colour; overlays are never translucent";
  EXPECT_EQ(r[0].start, 0u);
  EXPECT_EQ(r[0].blend, SkinRenderer_Objects()->noColour->state);
  EXPECT_EQ(r[1].start, 0u);
  EXPECT_NE(r[1].blend, SkinRenderer_Objects()->noColour->state);
  EXPECT_EQ(r[2].start, 3u);
}

TEST_F(SkinRendererTest, SlotsBeyondTheirDrawDistanceAreSkipped) {
  LoadMesh(SkinMeshWriter_Triangles({kOpaque}));
  struct Case {
    float maxDistance, viewFactor, distance;
    bool drawn;
  } cases[] = {{0.0f, 1.0f, 5000.0f, true}, {50.0f, 0.25f, 190.0f, true}, {50.0f, 0.25f, 210.0f, false},
               {50.0f, 1.0f, 60.0f, false}};
  // The distance is scaled by the view factor before it meets the limit: 190 x 0.25 = 47.5 is
  // within 50, 210 x 0.25 = 52.5 is not. A limit of 0 means no limit, so 5000 still draws.
  for (const Case& c : cases) {
    skeleton.maxDistance = c.maxDistance;
    ModelLod_SetViewFactor(c.viewFactor, 1.0f);
    model.position = Vec3{0, 0, c.distance};
    SkinRenderer_DrawModel(&model, 1);
    EXPECT_EQ(TakeDraws().size(), c.drawn ? 1u : 0u) << "distance " << c.distance << " limit " << c.maxDistance;
  }
  // A further level past its switch distance draws its own mesh.
  LoadMesh(SkinMeshWriter_Triangles({kOpaque, kOpaque}), 0x5A18u);
  SkinnedModel level;
  level.nameHash = 0x5A18u;
  level.switchDistance = 20.0f;
  skeleton.nextLevel = &level;
  skeleton.maxDistance = 0.0f;
  ModelLod_SetViewFactor(1.0f, 1.0f);
  model.position = Vec3{0, 0, 25};
  SkinRenderer_DrawModel(&model, 1);
  // At distance 25, past the switch at 20, the two-triangle mesh replaces the first level's single
  // triangle. Drawing both levels would give 3.
  EXPECT_EQ(TakeDraws().size(), 2u);
  // `level` is a local while the skeleton belongs to the fixture, so the link is cut before it
  // dangles.
  skeleton.nextLevel = nullptr;
}

TEST_F(SkinRendererTest, ABatchedRunBuildsEachPaletteOnceInItsOwnBuffer) {
  LoadMesh(SkinMeshWriter_Triangles({kOpaque, kOpaque}));
  ModelInstance second;
  second.skeletons[0] = &skeleton;
  second.position = Vec3{0, 0, 12};
  SkinBatchState* batch = SkinRenderer_Batch();
  batch->active = true;
  batch->runLength = 2;
  batch->submeshCount = 2;
  ModelInstance* run[2] = {&model, &second};
  std::vector<gpu::Resource*> bound;
  // Submeshes are the outer loop and instances the inner one: both models draw submesh 0, then
  // both draw submesh 1. The bound buffer is noted right after each draw, because the next draw
  // binds another.
  for (uint32_t k = 0; k < 2; ++k) {
    batch->submeshIndex = k;
    batch->fresh = true;
    for (uint32_t i = 0; i < 2; ++i) {
      batch->instanceIndex = i;
      SkinRenderer_DrawModel(run[i], 1);
      bound.push_back(RenderDevice_Get()->context->BoundConstantBuffer(gpu::kStageVertex, kSkinConstantsSlot));
    }
  }
  second.skeletons[0] = nullptr;
  EXPECT_EQ(TakeDraws(), (std::vector<Draw>{{3, 0}, {3, 0}, {3, 3}, {3, 3}}));
  const SkinRendererObjects* o = SkinRenderer_Objects();
  // The pool is indexed by the instance's place in the run, not by submesh, so submesh 1 finds the
  // same two buffers again.
  EXPECT_EQ(bound[0], o->palettePool[0]->buffer);
  EXPECT_EQ(bound[1], o->palettePool[1]->buffer);
  EXPECT_EQ(bound[2], o->palettePool[0]->buffer) << "the submesh-1 pass reuses the palette of submesh 0";
  EXPECT_EQ(bound[3], o->palettePool[1]->buffer);
}

TEST_F(SkinRendererTest, NothingIsMadeOrDrawnWithoutTheRenderer) {
  // The mesh is loaded while the device still works, so the empty draw list at the end is due to
  // the missing renderer and not to a missing mesh.
  LoadMesh(SkinMeshWriter_Triangles({kOpaque}));
  SkinRenderer_Release();
  RenderDevice_Get()->ready = false;
  SkinRenderer_Init();
  EXPECT_EQ(SkinRenderer_Objects()->skinVs, nullptr);
  Payload p(SkinMeshWriter_Payload(SkinMeshWriter_Triangles({kOpaque})));
  SkinMesh mesh;
  EXPECT_FALSE(SkinMesh_Read(&mesh, &p.stream));
  SkinRenderer_DrawModel(&model, 1);
  // Made ready again before the fixture's TearDown, which releases the rest through the usual
  // path.
  RenderDevice_Get()->ready = true;
  EXPECT_TRUE(TakeDraws().empty());
}

}  // namespace skin_renderer_test
