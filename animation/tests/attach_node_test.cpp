// Attachment nodes on writer-made skeletons: where a node lands, how it
// follows the pose, cloning, cycles; then the bone queries and the ray test
// that read through the nodes.
#include "animation/model/attach_node.h"
#include "animation/model/object_lookup.h"
#include "foundation/containers/id_pool.h"
#include "animation/tests/anim_test_support.h"
#include "physics/geometry/ray_query.h"
#include "physics/geometry/ray_read_only.h"
#include "physics/geometry/ray_tests.h"

#include <cstring>
#include <thread>

// A point node that counts its deletions.
class AttachTestNode : public PointAttachNode {
 public:
  explicit AttachTestNode(int* deleted) : PointAttachNode(0x7E570001), deleted(deleted) {}
  ~AttachTestNode() override {
    if (deleted) ++*deleted;
  }
  AttachNode* Clone(ObjectModel* newOwner) override {
    auto* n = new AttachTestNode(deleted);
    AttachNode_CopyConstruct(n, this);
    n->parent = newOwner;
    if (nextSibling) n->nextSibling = nextSibling->Clone(newOwner);
    return n;
  }
  int* deleted;
};

class AttachNodeTest : public AnimTestBase {
 protected:
  void SetUp() override {
    AnimTestBase::SetUp();
    AddSkeleton("body", 4);
    AddSkeleton("body_extra", 4);
    AddSkeleton("gun", 2);
    AddLocators("body", {Point("hand", 3, Vec3{0.5f, 0, 0}), Point("root_pt", -1, Vec3{0, 0, 2})});
    AddLocators("body_extra", {Point("hip", 1)});
    AddLocators("gun", {Point("muzzle", 1, Vec3{0, 0.5f, 0})});
    std::vector<BoneBoxDesc> boxes(4, BoneBoxDesc{{-0.25f, 0.25f, 0, 1, -0.25f, 0.25f}, kBoneBoxUsed});
    AddBoneBoxes("body", boxes);
    AddBoneBoxes("gun", {BoneBoxDesc{{-0.1f, 0.1f, 0, 1, -0.1f, 0.1f}, kBoneBoxUsed},
                         BoneBoxDesc{{-0.1f, 0.1f, 0, 1, -0.1f, 0.1f}, kBoneBoxUsed}});
    AddTurnClip("body_turn", 4, 0.8f);
    body = ModelInstance_Construct(Hash("body"));
    ASSERT_TRUE(ModelInstance_SetModel(body, Hash("body_extra"), 1));
    ModelInstance_SetTransform(body, Vec3{10, 0, 0}, Matrix3_Identity());
  }
  void TearDown() override {
    delete body;
    AnimTestBase::TearDown();
  }
  void Frame(float dt) {
    ModelInstance_Update(body, dt);
    ModelInstance_RefreshPose(body, 0, nullptr);
  }
  // A gun hung on the hand, owned by its node.
  ChildInstanceAttach* HangGun(int32_t attachId = 0) {
    auto* node = new ChildInstanceAttach(ModelInstance_Construct(Hash("gun")), true);
    node->SetAttachId(attachId);
    EXPECT_TRUE(node->Attach(body, Hash("hand"), true));
    return node;
  }
  ModelInstance* body = nullptr;
};

TEST_F(AttachNodeTest, WhereANodeLands) {
  int deleted = 0;
  // A point of skeleton slot 1.
  auto* hip = new AttachTestNode(&deleted);
  ASSERT_TRUE(hip->Attach(body, Hash("hip"), true));
  EXPECT_EQ(body->nodes, hip);
  EXPECT_EQ(hip->skeletonSlot, 1);
  EXPECT_EQ(hip->pointIndex, 0);
  EXPECT_TRUE(hip->flags & kAttachOwnsSelf);
  // A point only the hung gun has: the node joins the gun's chain.
  ChildInstanceAttach* gun = HangGun();
  EXPECT_EQ(gun->child->parentInstance, body);
  auto* flash = new AttachTestNode(&deleted);
  ASSERT_TRUE(flash->Attach(body, Hash("muzzle"), true));
  EXPECT_EQ(flash->parent, gun->child);
  EXPECT_EQ(gun->child->nodes, flash);
  EXPECT_EQ(body->nodes, gun);
  EXPECT_TRUE(flash->flags & kAttachOwnsSelf);
  // No point anywhere: refused; a self-owning node is deleted.
  AttachTestNode kept(nullptr);
  EXPECT_FALSE(kept.Attach(body, Hash("nowhere"), false));
  EXPECT_FALSE(kept.IsAttached());
  const int before = deleted;
  EXPECT_FALSE((new AttachTestNode(&deleted))->Attach(body, Hash("nowhere"), true));
  EXPECT_EQ(deleted, before + 1);
  // Twice, or on nothing: refused.
  EXPECT_FALSE(hip->Attach(body, Hash("hip"), true));
  EXPECT_FALSE(kept.Attach(nullptr, Hash("hip"), false));
  // Detaching a self-owning node deletes it.
  hip->Detach();
  EXPECT_EQ(deleted, before + 2);
}

TEST_F(AttachNodeTest, NodesFollowThePose) {
  int deleted = 0;
  auto* hand = new AttachTestNode(&deleted);
  auto* root = new AttachTestNode(&deleted);
  auto* fixed = new AttachTestNode(&deleted);
  ASSERT_TRUE(hand->Attach(body, Hash("hand"), true));
  ASSERT_TRUE(root->Attach(body, Hash("root_pt"), true));
  fixed->flags |= kAttachFixedPosition;
  fixed->storedPosition = Vec3{1, 2, 3};
  ASSERT_TRUE(fixed->Attach(body, Hash("hand"), true));
  Play(body, "body_turn", 10);
  Frame(0.5f);
  Vec3 p, expect;
  Matrix3 r, er;
  ASSERT_TRUE(AttachNode_GetWorldTransform(hand, &p, &r));
  ASSERT_TRUE(ModelInstance_FindBoneByHash(body, Hash("hand"), &expect, &er, true, -1));
  EXPECT_NEAR(p.x, expect.x, 1e-4f);
  EXPECT_NEAR(p.y, expect.y, 1e-4f);
  EXPECT_EQ(hand->poseRevision, int32_t(body->animSet.poseCounter));
  // A fixed position is a world position; the rotation still follows.
  ASSERT_TRUE(AttachNode_GetWorldTransform(fixed, &p, &r));
  EXPECT_EQ(p.x, 1.0f);
  EXPECT_EQ(p.z, 3.0f);
  EXPECT_NEAR(r.m[0][1], er.m[0][1], 1e-4f);
  // A root point from a world-space pose keeps its model-space position.
  PoseBuffer* pose = ModelInstance_Pose(body);
  BoneTransform scratch[4];
  for (int b = 0; b < 4; ++b) scratch[b] = pose->bones[b];
  ASSERT_TRUE(root->UpdateFromPose(scratch, body->skeletons[0], true));
  EXPECT_FALSE(root->flags & kAttachWorldPose);
  EXPECT_EQ(root->storedPosition.z, 2.0f);
  ASSERT_TRUE(hand->UpdateFromPose(scratch, body->skeletons[0], true));
  EXPECT_TRUE(hand->flags & kAttachWorldPose);
}

TEST_F(AttachNodeTest, ChildUpdatesOncePerFrameAndFinishedNodesLeave) {
  ChildInstanceAttach* gun = HangGun();
  const float t0 = gun->child->clock.time;
  Frame(0.25f);
  EXPECT_FLOAT_EQ(gun->child->clock.time, t0 + 0.25f);
  gun->Update(0.25f, false);  // the same frame: nothing
  EXPECT_FLOAT_EQ(gun->child->clock.time, t0 + 0.25f);
  gun->Update(0.25f, true);
  EXPECT_FLOAT_EQ(gun->child->clock.time, t0 + 0.5f);

  // An effect that is gone is removed by the owner's update.
  auto* fx = new EffectAttach(0, 0);
  ASSERT_TRUE(fx->Attach(body, Hash("hand"), false));
  EXPECT_TRUE(fx->IsFinished());  // no effect system: never started
  Frame(0.0f);
  EXPECT_EQ(body->nodes, gun);
}

TEST_F(AttachNodeTest, CloningCopiesTheChainInOrder) {
  int deleted = 0;
  AttachTestNode* nodes[3];
  for (int i = 0; i < 3; ++i) {
    nodes[i] = new AttachTestNode(&deleted);
    nodes[i]->SetAttachId(i + 1);
    ASSERT_TRUE(nodes[i]->Attach(body, Hash("hand"), false));
  }
  ModelInstance* copy = ModelInstance_CopyConstruct(body);
  ASSERT_NE(copy, nullptr);
  int n = 0;
  for (AttachNode* c = copy->nodes; c; c = c->nextSibling, ++n) {
    EXPECT_EQ(c->attachId, 3 - n);
    EXPECT_EQ(c->parent, copy);
    EXPECT_TRUE(c->flags & kAttachOwnsSelf);
    EXPECT_TRUE(c->flags & kAttachOwnsContent);
  }
  EXPECT_EQ(n, 3);
  delete copy;
  EXPECT_EQ(deleted, 3);  // the copies, not the originals
  EXPECT_EQ(body->nodes, nodes[2]);
  for (AttachTestNode* node : nodes) delete node;
}

// Chains come from data: a node that would hang an instance below itself is
// refused, and the walks through hung instances stop at a bounded depth.
TEST_F(AttachNodeTest, CyclesAreRefused) {
  auto* gun = new ChildInstanceAttach(ModelInstance_Construct(Hash("gun")), true);
  ASSERT_TRUE(gun->Attach(body, Hash("hand"), false));
  auto* back = new ChildInstanceAttach(body, false);
  EXPECT_FALSE(back->Attach(gun->child, Hash("muzzle"), false));
  EXPECT_FALSE(back->IsAttached());
  delete back;
  auto* self = new OffsetChildAttach(body, false);
  EXPECT_FALSE(self->AttachAtOffset(body, Vec3{0, 0, 0}, Quat_Identity(), 0, false));
  delete self;
  EXPECT_FALSE(ModelInstance_AttachAtBone(gun->child, body, Vec3{0, 0, 0}, Quat_Identity(), 0));
  EXPECT_EQ(body->parentInstance, nullptr);
  // ModelInstance_DetachInstance finds the gun and its node lets it go.
  EXPECT_TRUE(ModelInstance_DetachInstance(body, gun->child));
  EXPECT_EQ(gun->child->parentInstance, nullptr);
  EXPECT_EQ(body->nodes, nullptr);
  delete gun;
}

TEST_F(AttachNodeTest, FindingThroughHungInstances) {
  ChildInstanceAttach* gun = HangGun(7);
  Frame(0.0f);
  Vec3 p;
  Matrix3 r;
  // Restricted to node 7: the gun's point is found, the body's own is not.
  EXPECT_TRUE(ModelInstance_FindBoneByHash(body, Hash("muzzle"), &p, &r, true, 7));
  EXPECT_FALSE(ModelInstance_FindBoneByHash(body, Hash("hand"), &p, &r, true, 7));
  EXPECT_FALSE(ModelInstance_FindBoneByHash(body, Hash("muzzle"), &p, &r, true, 8));
  // The muzzle in world space: the hand's world transform, then the gun's point.
  Vec3 hand, muzzleOnGun;
  ASSERT_TRUE(ModelInstance_FindBoneByHash(body, Hash("hand"), &hand, nullptr, true, -1));
  ASSERT_TRUE(ModelInstance_FindBoneByHash(gun->child, Hash("muzzle"), &muzzleOnGun, nullptr, false, -1));
  ASSERT_TRUE(ModelInstance_FindBoneByHash(body, Hash("muzzle"), &p, nullptr, true, -1));
  EXPECT_NEAR(p.x, hand.x + muzzleOnGun.x, 1e-4f);
  EXPECT_NEAR(p.y, hand.y + muzzleOnGun.y, 1e-4f);
  EXPECT_TRUE(ModelInstance_HasPoint(body, Hash("muzzle")));
  EXPECT_FALSE(ModelInstance_HasPoint(gun->child, Hash("hand")));
  EXPECT_EQ(ModelInstance_FindAttachment(body, 7), gun);

  // Through a node with a fixed world position: that position in model
  // space, then the child's point.
  gun->flags |= kAttachFixedPosition;
  gun->storedPosition = Vec3{12, 3, 0};
  ASSERT_TRUE(ModelInstance_FindBoneByHash(body, Hash("muzzle"), &p, nullptr, false, -1));
  EXPECT_NEAR(p.x, 2.0f + muzzleOnGun.x, 1e-4f);
  EXPECT_NEAR(p.y, 3.0f + muzzleOnGun.y, 1e-4f);
}

TEST_F(AttachNodeTest, BonesByIndexInBothPoseSpaces) {
  Matrix3 turn;
  Matrix3_FromEuler(Vec3{0, 1.0f, 0}, &turn);
  ModelInstance_SetTransform(body, Vec3{10, 0, 0}, turn);
  Play(body, "body_turn", 10);
  Frame(0.5f);
  PoseBuffer* pose = ModelInstance_Pose(body);
  const BoneTransform b0 = pose->bones[0];
  Vec3 p;
  Matrix3 r;
  ASSERT_TRUE(ModelInstance_GetBoneTransformByIndex(body, 0, &p, &r, true));
  const Vec3 expect = Vec3_Add(body->position, Matrix3_MulVec3(turn, b0.position));
  EXPECT_NEAR(p.x, expect.x, 1e-5f);
  EXPECT_NEAR(p.z, expect.z, 1e-5f);
  ASSERT_TRUE(ModelInstance_GetBoneTransformByIndex(body, 0, &p, &r, false));
  EXPECT_NEAR(p.y, b0.position.y, 1e-6f);
  // A world-space pose asked in model space comes back through the inverse.
  pose->header |= kPoseWorldSpace;
  pose->bones[0].position = expect;
  ASSERT_TRUE(ModelInstance_GetBoneTransformByIndex(body, 0, &p, &r, false));
  EXPECT_NEAR(p.x, b0.position.x, 1e-4f);
  EXPECT_NEAR(p.y, b0.position.y, 1e-4f);
  EXPECT_NEAR(p.z, b0.position.z, 1e-4f);
  EXPECT_FALSE(ModelInstance_GetBoneTransformByIndex(body, 4, &p, &r, true));
  EXPECT_FALSE(ModelInstance_GetBoneTransformByIndex(body, -1, &p, &r, true));
  // TransformByBone expresses a model-space transform in the bone's frame.
  pose->header &= ~kPoseWorldSpace;
  pose->bones[0] = b0;
  Quat q;
  ASSERT_TRUE(ModelInstance_TransformByBone(body, b0.position, b0.rotation, 0, &p, &q));
  EXPECT_NEAR(Vec3_Length(p), 0.0f, 1e-5f);
  EXPECT_NEAR(std::fabs(q.w), 1.0f, 1e-5f);
}

TEST_F(AttachNodeTest, RayTestTable) {
  ChildInstanceAttach* gun = HangGun(5);
  gun->flags |= kAttachRayTest;
  Frame(0.0f);
  // The chain stands along +y from (10, 0, 0); the hand (bone 3) at y 3.
  struct Case {
    const char* what;
    Vec3 origin;
    uint32_t flags;
    uint32_t ignoreBone;  // 0: none, else bone + 1
    int32_t part;
    int32_t sub;
    bool hit;
  } cases[] = {
      {"sphere only", {10, 1.5f, -10}, RayQueryFlags::SphereOnly, 0, -1, -1, true},
      {"bone box", {10, 1.5f, -10}, 0, 0, 1, -1, true},
      {"ignored bone", {10, 1.5f, -10}, 0, 2, -1, -1, false},
      {"miss", {20, 1.5f, -10}, 0, 0, -1, -1, false},
      {"hung gun beside the hand", {10.5f, 3.5f, -10}, 0, 0, 3, 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::memset(body->rayIgnoreMask, 0, sizeof(body->rayIgnoreMask));
    if (c.ignoreBone) body->rayIgnoreMask[0] = 1u << (c.ignoreBone - 1);
    RayQuery q{};
    q.origin = c.origin;
    q.direction = Vec3{0, 0, 1};
    q.maxDistance = 100.0f;
    q.flags = c.flags;
    RayHit hit;
    RayHit_Reset(&hit, q);
    EXPECT_EQ(ModelInstance_RayTest(body, body->position, body->rotation, q, &hit), c.hit);
    if (!c.hit) continue;
    EXPECT_EQ(hit.partIndex, c.part);
    EXPECT_EQ(hit.subObjectId, c.sub);
    EXPECT_LT(hit.distance, 10.0f);
  }
  // The nearest hit wins: a hit already closer is kept.
  RayQuery q{};
  q.origin = Vec3{10, 1.5f, -10};
  q.direction = Vec3{0, 0, 1};
  q.maxDistance = 100.0f;
  RayHit hit;
  RayHit_Reset(&hit, q);
  hit.distance = 1.0f;
  EXPECT_FALSE(ModelInstance_RayTest(body, body->position, body->rotation, q, &hit));
  EXPECT_EQ(hit.distance, 1.0f);
}

// A cast inside a read-only scope on another thread: the same answer as
// the main thread's cast on a model that is current, a give-up (and no
// write) on one that is not.
TEST_F(AttachNodeTest, ReadOnlyRayTestAnswersOrGivesUp) {
  ChildInstanceAttach* gun = HangGun(5);
  gun->flags |= kAttachRayTest;
  Frame(0.0f);
  auto query = [](const Vec3& origin) {
    RayQuery q{};
    q.origin = origin;
    q.direction = Vec3{0, 0, 1};
    q.maxDistance = 100.0f;
    return q;
  };
  struct Answer {
    bool met = false;
    bool gaveUp = false;
    RayHit hit{};
    Vec3 bone{0, 0, 0};
  };
  auto readOnly = [&](const RayQuery& q, const Vec3& place) {
    Answer a;
    std::thread([&] {
      const RayPlaces none{};
      RayReadOnlyScope scope(&none);
      RayHit_Reset(&a.hit, q);
      a.met = ModelInstance_RayTest(body, place, body->rotation, q, &a.hit);
      a.gaveUp = scope.GaveUp();
      Matrix3 r;
      ModelInstance_BoneQueryTransform(3, &a.bone, &r);
    }).join();
    return a;
  };
  const Vec3 origins[] = {{10, 1.5f, -10}, {10.5f, 3.5f, -10}, {20, 1.5f, -10}};
  for (const Vec3& origin : origins) {
    SCOPED_TRACE(origin.x + origin.y);
    const RayQuery q = query(origin);
    RayHit main;
    RayHit_Reset(&main, q);
    const bool met = ModelInstance_RayTest(body, body->position, body->rotation, q, &main);
    const Answer a = readOnly(q, body->position);
    EXPECT_FALSE(a.gaveUp);
    EXPECT_EQ(a.met, met);
    EXPECT_EQ(a.hit.distance, main.distance);
    EXPECT_EQ(a.hit.partIndex, main.partIndex);
    EXPECT_EQ(a.hit.subObjectId, main.subObjectId);
    EXPECT_EQ(std::memcmp(&a.hit.normal, &main.normal, sizeof main.normal), 0);
  }
  // Each thread its own scratch: the worker's cast leaves the main
  // thread's bones where the main thread put them.
  const Vec3 shifted = Vec3_Add(body->position, Vec3{0, 0, 50});
  ModelInstance_ComputeBoneWorldTransforms(body, ModelInstance_Pose(body), shifted, body->rotation);
  const Answer worker = readOnly(query(origins[0]), body->position);
  Vec3 mainBone;
  Matrix3 r;
  ModelInstance_BoneQueryTransform(3, &mainBone, &r);
  EXPECT_NEAR(mainBone.z - worker.bone.z, 50.0f, 1e-4f);

  // Asked at another place, or after the pose moved on: it gives up and
  // writes nothing.
  const uint32_t revision = body->transformRevision;
  const Vec3 before = body->position;
  EXPECT_TRUE(readOnly(query(origins[0]), Vec3{12, 0, 0}).gaveUp);
  EXPECT_EQ(body->transformRevision, revision);
  EXPECT_EQ(body->position.x, before.x);
  Frame(0.1f);
  const ModelBounds bounds = body->bounds;
  EXPECT_TRUE(readOnly(query(origins[0]), body->position).gaveUp);
  EXPECT_EQ(std::memcmp(&bounds, &body->bounds, sizeof bounds), 0);
  // The main thread's cast brings it up to date; then it answers again.
  RayHit main;
  RayHit_Reset(&main, query(origins[0]));
  ModelInstance_RayTest(body, body->position, body->rotation, query(origins[0]), &main);
  EXPECT_FALSE(readOnly(query(origins[0]), body->position).gaveUp);
}

// The ray test passes over the bone boxes a ray stays far from: rays aimed
// at the corners and faces of every box of a turned pose (just inside, just
// outside, grazing), from near and far, their reach ending before, at and
// past the box, get the nearest hit that testing every box gives.
TEST_F(AttachNodeTest, PassedOverBonesNeverHideAHit) {
  Play(body, "body_turn", 10);
  Frame(0.4f);
  const Skeleton* s = body->skeletons[0];
  ASSERT_NE(s, nullptr);
  const int32_t n = s->boneCount;
  // Every box tested in turn (past the model's sphere), in the bones' places
  // the model's own test takes.
  auto reference = [&](const RayQuery& q, float* distance, int32_t* part) {
    float enter = 0.0f;
    if (body->bounds.radius < 0.0f || !Ray_SphereTest(q.origin, q.direction, body->bounds.centre, body->bounds.radius, &enter))
      return false;
    bool any = false;
    float best = q.maxDistance;
    for (int32_t i = 0; i < n; ++i) {
      Vec3 bp;
      Matrix3 br;
      ModelInstance_BoneQueryTransform(i, &bp, &br);
      const Matrix3 inv = Matrix3_Transpose(br);
      const Vec3 lo = Matrix3_MulVec3(inv, Vec3_Sub(q.origin, bp));
      const Vec3 ld = Matrix3_MulVec3(inv, q.direction);
      float t = 0.0f;
      uint8_t inside = 0;
      Vec3 normal;
      if (!Aabb_RayIntersect(lo, ld, s->boneBoxes[i].box, &t, nullptr, &inside, &normal) || !(t < best)) continue;
      best = t;
      *part = i;
      any = true;
    }
    *distance = best;
    return any;
  };
  const Vec3 froms[] = {{0, 0.3f, 0}, {-150, 40, 90}, {10.1f, 1.2f, 0.05f}, {30, -2, -6}};
  const float nudges[] = {-1e-3f, -1e-5f, 0.0f, 1e-5f, 1e-3f, 0.02f};
  int hits = 0, rays = 0;
  for (int32_t bone = 0; bone < n; ++bone) {
    // The bones' places, as the model's own test takes them.
    ModelInstance_ComputeBoneWorldTransforms(body, ModelInstance_Pose(body), body->position, body->rotation);
    Vec3 bp;
    Matrix3 br;
    ModelInstance_BoneQueryTransform(bone, &bp, &br);
    const Aabb& b = s->boneBoxes[bone].box;
    for (int corner = 0; corner < 8; ++corner) {
      for (float nudge : nudges) {
        const Vec3 local{(corner & 1 ? b.maxX : b.minX) * (1.0f + nudge), (corner & 2 ? b.maxY : b.minY) + nudge,
                         (corner & 4 ? b.maxZ : b.minZ) * (1.0f - nudge)};
        const Vec3 target = Vec3_Add(bp, Matrix3_MulVec3(br, local));
        for (const Vec3& from : froms) {
          Vec3 d = Vec3_Sub(target, from);
          const float length = Vec3_Normalize(&d);
          for (float reach : {length * 0.5f, length - 1e-3f, length, length + 1e-3f, length * 3.0f}) {
            RayQuery q{};
            q.origin = from;
            q.direction = d;
            q.maxDistance = reach;
            RayHit hit;
            RayHit_Reset(&hit, q);
            const bool met = ModelInstance_RayTest(body, body->position, body->rotation, q, &hit);
            float distance = 0.0f;
            int32_t part = -1;
            const bool expect = reference(q, &distance, &part);
            ++rays;
            ASSERT_EQ(met, expect) << "bone " << bone << " corner " << corner << " reach " << reach;
            if (!met) continue;
            ++hits;
            EXPECT_EQ(std::memcmp(&hit.distance, &distance, sizeof distance), 0);
            EXPECT_EQ(hit.partIndex, part);
          }
        }
      }
    }
  }
  // Both kinds were asked: rays that meet a box and rays that pass it.
  EXPECT_GT(hits, rays / 4);
  EXPECT_LT(hits, rays);
}

class AttachNodeTestScene : public SceneService {
 public:
  AttachNodeTestScene() { IdPool_Init(&pool, &type, 16, 0); }
  ~AttachNodeTestScene() override { IdPool_Shutdown(&pool); }
  IdPool* VisRecordPool() override { return &pool; }
  void VisibilityRemoveObject(int32_t* handle) override {
    IdPool_Release(&pool, *handle);
    *handle = -1;
  }
  int32_t VisRecordClone(int32_t id) override {
    VisRecord* from = VisRecordPool_GetById(nullptr, id);
    const int32_t copy = IdPool_Allocate(&pool);
    if (from && copy != -1) *VisRecordPool_GetById(nullptr, copy) = *from;
    return copy;
  }
  IdPoolElementType type{sizeof(VisRecord), nullptr, nullptr};
  IdPool pool;
};

// Visibility records by pool id: live ids resolve, -1, released ids and ids
// outside every block do not; a record node writes its point into its record.
TEST_F(AttachNodeTest, VisibilityRecordsByPoolId) {
  AttachNodeTestScene scene;
  EXPECT_EQ(VisRecordPool_GetById(nullptr, 0), nullptr);  // no renderer
  SceneService_Install(&scene);
  const int32_t a = IdPool_Allocate(&scene.pool), b = IdPool_Allocate(&scene.pool);
  EXPECT_NE(VisRecordPool_GetById(nullptr, a), nullptr);
  EXPECT_EQ(VisRecordPool_GetById(nullptr, -1), nullptr);
  EXPECT_EQ(VisRecordPool_GetById(nullptr, 500), nullptr);
  IdPool_Release(&scene.pool, b);
  EXPECT_EQ(VisRecordPool_GetById(nullptr, b), nullptr);  // freed, inside the block's range

  auto* node = new VisRecordAttach(a);
  node->flags |= kAttachOwnsContent;
  ASSERT_TRUE(node->Attach(body, Hash("hand"), false));
  Frame(0.0f);
  Vec3 hand;
  ASSERT_TRUE(ModelInstance_FindBoneByHash(body, Hash("hand"), &hand, nullptr, true, -1));
  EXPECT_NEAR(VisRecordPool_GetById(nullptr, a)->position.y, hand.y, 1e-5f);
  ModelInstance* copy = ModelInstance_CopyConstruct(body);
  auto* cloned = static_cast<VisRecordAttach*>(copy->nodes);
  EXPECT_NE(cloned->recordId, a);
  EXPECT_NE(VisRecordPool_GetById(nullptr, cloned->recordId), nullptr);
  const int32_t copyId = cloned->recordId;
  delete copy;  // the copy owns its record and releases it
  EXPECT_EQ(VisRecordPool_GetById(nullptr, copyId), nullptr);
  node->ReleaseContent();
  EXPECT_EQ(node->recordId, -1);
  EXPECT_EQ(VisRecordPool_GetById(nullptr, a), nullptr);
  delete node;
  SceneService_Install(nullptr);
}

// A relative child captures, on its first update, the world point in its
// bone's frame and its turn against the owner; both stay fixed after that.
TEST_F(AttachNodeTest, RelativeChildCapturesOnce) {
  ModelInstance* gun = ModelInstance_Construct(Hash("gun"));
  Matrix3 turn;
  Matrix3_FromEuler(Vec3{0, 0.5f, 0}, &turn);
  ModelInstance_SetTransform(gun, Vec3{10, 3, 0}, turn);
  ModelInstance_SyncAnimSet(gun);
  auto* node = new RelativeChildAttach(gun, true, Vec3{10, 4.5f, 0}, 1);
  ASSERT_TRUE(node->Attach(body, Hash("hand"), true));
  EXPECT_EQ(node->GetTypeId(), kAttachTypeRelativeChild);
  Frame(0.0f);
  EXPECT_EQ(node->relativeWord & 0x30000u, 0x30000u);
  // Bone 1 of the gun sits 1 above its origin: the point is 0.5 above it.
  EXPECT_NEAR(node->relativeOffset.y, 0.5f, 1e-4f);
  EXPECT_NEAR(Vec3_Length(Vec3{node->relativeOffset.x, 0, node->relativeOffset.z}), 0.0f, 1e-4f);
  Quat expect;
  Matrix3_ToQuat(&expect, turn);
  EXPECT_NEAR(std::fabs(Quat_Dot(node->relativeRotation, expect)), 1.0f, 1e-4f);
  const Vec3 captured = node->relativeOffset;
  Frame(0.1f);
  EXPECT_EQ(node->relativeOffset.y, captured.y);
  EXPECT_EQ(node->storedRotation.w, node->relativeRotation.w);  // model space: the captured turn
}

// A hung instance destroyed by someone else leaves its owner's chain, and
// the node that owned it does not destroy it a second time.
TEST_F(AttachNodeTest, DestroyedChildLeavesItsNode) {
  ChildInstanceAttach* gun = HangGun();
  delete gun->child;  // gun is gone with it (it owned itself)
  EXPECT_EQ(body->nodes, nullptr);
  auto* kept = new ChildInstanceAttach(ModelInstance_Construct(Hash("gun")), true);
  ASSERT_TRUE(kept->Attach(body, Hash("hand"), false));
  delete kept->child;
  EXPECT_EQ(kept->child, nullptr);
  EXPECT_FALSE(kept->IsAttached());
  delete kept;
}
