// One fixed physics step on four scenes, in our world and (ORVEX_BENCH_BULLET)
// in Bullet's discrete dynamics world built the same way: step 1/90 s,
// gravity 10, 20 solver passes, box friction 1 and restitution 0.5, bone
// friction 4 and restitution 0, the same box sizes and a static floor.
//   Boxes1000: 1,000 boxes dropped in loose layers (awake, many contacts);
//   Pile300:   300 boxes in 5x5 layers, stepped until all of them sleep;
//   Ragdolls64: 64 ragdolls of 19 bodies with cone joints dropped in a heap;
//   Sweep5000: 5,000 weightless bodies moving apart through the broadphase.
// Every row first runs the scene's settling steps untimed, then times one
// step per iteration. Beside the time each row prints the end state in the
// same terms for both engines: boxes (or bones) resting on the floor, those
// more than 0.05 inside it and those through it, and the pairs of bodies
// whose boxes overlap as the broadphase found them (ours counts body pairs
// only: ragdoll bones are not bodies), so a fast but wrong step shows. Our
// rows take the worker count as argument (0: the main thread alone);
// Bullet runs on one thread.
//
// Our world's up is -y (gravity pulls toward +y) with the floor at y = 0;
// Bullet's scene is the mirror image (up +y), which the checks undo.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_ragdoll_model.h"

#include "foundation/math/matrix3.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/tasks/task_system.h"
#include "foundation/text/name_hash.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/bodies/ragdoll_defs.h"
#include "physics/contacts/body_pairs.h"
#include "physics/contacts/impact_events.h"
#include "physics/geometry/box_volume.h"
#include "physics/ragdolls/ragdoll.h"
#include "physics/world/broadphase.h"
#include "physics/world/physics_world.h"
#include "physics/world/world_collision.h"
#include "platform/thread.h"
#include "resources/chunk_dispatcher.h"
#include "tools/chunk_builder.h"
#include "tools/ragdoll_def_writer.h"
#include "tools/world_collision_writer.h"

#if defined(ORVEX_BENCH_BULLET) && ORVEX_BENCH_BULLET
#include <btBulletDynamicsCommon.h>
#endif

namespace {

constexpr float kStep = 1.0f / 90.0f;

// ---- the scenes, engine-neutral (up is +height) --------------------------------

struct SceneBox {
  float x, height, z;  // centre; height above the floor
  float half;          // cube half extent
  float vx, vheight, vz;
  bool weightless;
};

enum Scene { kBoxes1000, kPile300, kRagdolls64, kSweep5000 };

struct SceneTiming {
  int settle;  // untimed steps before the timed ones
};

SceneTiming Scene_Timing(Scene s) {
  switch (s) {
    case kBoxes1000: return {60};    // the lower layers land, the upper still fall
    case kPile300: return {720};     // 8 s: the whole pile asleep
    case kRagdolls64: return {90};   // 1 s: the heap has formed
    case kSweep5000: return {10};
  }
  return {0};
}

// A small deterministic generator shared by both engines' scenes.
uint32_t NextRandom(uint32_t* s) {
  *s = *s * 1664525u + 1013904223u;
  return *s >> 8;
}
float RandomUnit(uint32_t* s) { return float(NextRandom(s) & 0xFFFF) / 65535.0f; }

std::vector<SceneBox> Scene_Boxes(Scene s) {
  std::vector<SceneBox> out;
  if (s == kBoxes1000) {
    // 10 layers of 10 x 10 boxes 1.5 apart, a layer every 1.5 units.
    for (int i = 0; i < 1000; ++i) {
      const int layer = i / 100, col = i % 100;
      out.push_back({-7.0f + 1.5f * float(col % 10) + 0.1f * float(layer % 3), 0.6f + 1.5f * float(layer),
                     -7.0f + 1.5f * float(col / 10) - 0.1f * float(layer % 2), 0.5f, 0, 0, 0, false});
    }
  } else if (s == kPile300) {
    // 12 layers of 5 x 5 touching boxes.
    for (int i = 0; i < 300; ++i) {
      const int layer = i / 25, col = i % 25;
      out.push_back({-2.0f + float(col % 5), 0.5f + float(layer), -2.0f + float(col / 5), 0.5f, 0, 0, 0, false});
    }
  } else if (s == kSweep5000) {
    // Weightless boxes of 0.4 spread through a 60 x 16 x 60 volume, each
    // moving at up to 3 units per second: a few touch now and then.
    uint32_t seed = 12345;
    for (int i = 0; i < 5000; ++i) {
      SceneBox b;
      b.x = -30.0f + 60.0f * RandomUnit(&seed);
      b.height = 2.0f + 16.0f * RandomUnit(&seed);
      b.z = -30.0f + 60.0f * RandomUnit(&seed);
      b.half = 0.2f;
      b.vx = 3.0f * (RandomUnit(&seed) - 0.5f) * 2.0f;
      b.vheight = 1.0f * (RandomUnit(&seed) - 0.5f);
      b.vz = 3.0f * (RandomUnit(&seed) - 0.5f) * 2.0f;
      b.weightless = true;
      out.push_back(b);
    }
  }
  return out;
}

// The 19-body ragdoll: bone offsets from the parent (up is +height), the
// bones are spheres of radius 0.08 except the pelvis, chest and head (0.12).
struct BoneSpec {
  int parent;
  float x, height, z;
  float radius;
};
const BoneSpec kHumanoid[19] = {
    {-1, 0, 0, 0, 0.12f},        // 0 pelvis
    {0, 0, 0.2f, 0, 0.08f},      // 1 spine
    {1, 0, 0.2f, 0, 0.12f},      // 2 chest
    {2, 0, 0.2f, 0, 0.08f},      // 3 neck
    {3, 0, 0.18f, 0, 0.12f},     // 4 head
    {2, 0.17f, 0.08f, 0, 0.08f},   // 5 left clavicle
    {5, 0.18f, 0, 0, 0.08f},     // 6 left upper arm
    {6, 0.28f, 0, 0, 0.08f},     // 7 left forearm
    {7, 0.25f, 0, 0, 0.08f},     // 8 left hand
    {2, -0.17f, 0.08f, 0, 0.08f},  // 9 right clavicle
    {9, -0.18f, 0, 0, 0.08f},    // 10
    {10, -0.28f, 0, 0, 0.08f},   // 11
    {11, -0.25f, 0, 0, 0.08f},   // 12
    {0, 0.12f, -0.08f, 0, 0.08f},  // 13 left thigh
    {13, 0, -0.42f, 0, 0.08f},   // 14 left calf
    {14, 0, -0.4f, 0.05f, 0.08f},  // 15 left foot
    {0, -0.12f, -0.08f, 0, 0.08f}, // 16 right thigh
    {16, 0, -0.42f, 0, 0.08f},   // 17
    {17, 0, -0.4f, 0.05f, 0.08f},  // 18
};

// Where ragdoll i's pelvis starts: columns of a 4 x 4 grid, 4 layers.
void Ragdoll_Start(int i, float* x, float* height, float* z) {
  *x = -1.5f + float(i % 4) * 1.0f;
  *z = -1.5f + float((i / 4) % 4) * 1.0f;
  *height = 1.2f + 1.4f * float(i / 16);
}

#if defined(ORVEX_BENCH_BULLET) && ORVEX_BENCH_BULLET
void Bone_World(int bone, float* x, float* height, float* z) {
  *x = *height = *z = 0;
  for (int b = bone; b >= 0; b = kHumanoid[b].parent) {
    *x += kHumanoid[b].x;
    *height += kHumanoid[b].height;
    *z += kHumanoid[b].z;
  }
}
#endif

// The state check of both engines: counted over boxes or bones by their
// bottom's height above the floor.
struct StateCheck {
  int resting = 0;  // bottom within 0.05 of the floor
  int inside = 0;   // bottom more than 0.05 below it
  int through = 0;  // centre below it
  int pairs = 0;    // pairs of bodies whose boxes overlap (the broadphase's finds)
  int asleep = 0;   // bodies the engine has put to sleep
  void Add(float centreHeight, float half) {
    const float bottom = centreHeight - half;
    if (std::fabs(bottom) <= 0.05f) ++resting;
    if (bottom < -0.05f) ++inside;
    if (centreHeight < 0.0f) ++through;
  }
  void Report(benchmark::State& state) const {
    state.counters["resting"] = double(resting);
    state.counters["inside"] = double(inside);
    state.counters["through"] = double(through);
    state.counters["pairs"] = double(pairs);
    state.counters["asleep"] = double(asleep);
  }
};

// ---- our world ---------------------------------------------------------------

// The humanoid's skeleton for our ragdolls (our up is -y).
struct HumanoidSkeleton {
  int32_t parents[19];
  Vec4 offsets[19];
  HumanoidSkeleton() {
    for (int b = 0; b < 19; ++b) {
      parents[b] = kHumanoid[b].parent;
      offsets[b] = Vec4{kHumanoid[b].x, -kHumanoid[b].height, kHumanoid[b].z, 0};
    }
  }
};
const HumanoidSkeleton kHumanoidSkeleton;

void Ours_Dispatch(const std::vector<uint8_t>& file) {
  MemReadStream s(file.data(), uint32_t(file.size()));
  if (!ChunkReader_ReadFileHeader(&s)) return;
  for (int guard = 0; guard < 100 && Chunk_Dispatch(&s, -1); ++guard) {
  }
}

// A 100 x 100 floor at y = 0 around the origin, without holes.
void Ours_Floor() {
  WorldCollision_Free();
  ChunkDispatcher_Reset();
  WorldCollision_Install();
  RagdollDefs_Install();
  const uint32_t n = 100;
  PhenWriterLevel level = PhenWriter_Grid(n, n, 1.0f, 0.0f);
  for (Vec3& v : level.vertices) {
    v.x -= float(n) / 2.0f;
    v.z -= float(n) / 2.0f;
  }
  PhenWriter_FillGridHoles(&level, n);
  Ours_Dispatch(PhenWriter_File(level));
}

const RagdollDef* Ours_HumanoidDef() {
  RagdollWriterDef d;
  d.name = "bench humanoid";
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (uint32_t i = 0; i < 19; ++i) {
    RagdollWriterMapping m;
    m.boneIndex = i;
    d.mappings.push_back(m);
    RagdollWriterBone b;
    b.skeletonBone = i;
    b.boxFlag = 0;
    b.halfExtents[0] = b.halfExtents[1] = b.halfExtents[2] = kHumanoid[i].radius;
    b.inverseMass = 1.0f;
    b.linearDamping = 0.008f;
    d.bones.push_back(b);
    if (kHumanoid[i].parent < 0) continue;
    RagdollWriterJoint j;
    j.boneA = uint32_t(kHumanoid[i].parent);
    j.boneB = i;
    // The joint sits halfway between the two bones.
    j.anchorA[0] = 0.5f * kHumanoid[i].x;
    j.anchorA[1] = -0.5f * kHumanoid[i].height;
    j.anchorA[2] = 0.5f * kHumanoid[i].z;
    for (int k = 0; k < 3; ++k) j.anchorB[k] = -j.anchorA[k];
    std::memcpy(j.frameA, identity, sizeof(identity));
    std::memcpy(j.frameB, identity, sizeof(identity));
    j.swingLimit1 = j.swingLimit2 = 0.5f;
    j.twistLimit = 0.3f;
    d.joints.push_back(j);
  }
  ChunkBuilder b;
  b.FileHeader();
  RagdollDefWriter_Chunk(b, d);
  b.EndMarker();
  Ours_Dispatch(b.Take());
  return RagdollDef_Find(NameHash_Compute("bench humanoid"));
}

struct OursWorld {
  explicit OursWorld(uint32_t workers) {
    TaskSystem_Shutdown();
    PlatThread_OverrideHardwareThreads(workers + 1);
    TaskSystem_Init();
    Physics_Init();
    Physics_Reset();
    Broadphase_SetPairReporter(nullptr);
    Ours_Floor();
  }
  ~OursWorld() {
    for (int32_t id : ragdolls) RagdollPool_Release(id);
    for (PhysicsHandle* h : handles) PhysicsHandle_Destroy(h);
    ImpactEvents_FreePool();
    Physics_Reset();
    Physics_Shutdown();
    for (BoxVolume* s : shapes) delete s;
    RagdollDefs_Clear();
    WorldCollision_Free();
    ChunkDispatcher_Reset();
    TaskSystem_Shutdown();
    PlatThread_OverrideHardwareThreads(0);
  }
  BoxVolume* Shape(float half) {
    for (size_t i = 0; i < shapes.size(); ++i)
      if (shapeHalves[i] == half) return shapes[i];
    BoxVolume* s = new BoxVolume;
    BoxVolume_Construct(s, Aabb{-half, half, -half, half, -half, half});
    shapes.push_back(s);
    shapeHalves.push_back(half);
    return s;
  }
  void AddBox(const SceneBox& sb) {
    PhysicsHandle* h = PhysicsHandle_Create(kPhysicsBodyDynamic);
    if (!h || !h->body) return;
    PhysicsHandle_SetShape(h, Shape(sb.half));
    const Vec3 at{sb.x, -sb.height, sb.z};
    PhysicsHandle_Teleport(h, at);
    h->body->box = Aabb{at.x - sb.half, at.x + sb.half, at.y - sb.half, at.y + sb.half, at.z - sb.half, at.z + sb.half};
    if (sb.weightless) h->body->flags &= ~kBodyGravity;
    PhysicsHandle_Wake(h);
    if (sb.vx != 0 || sb.vheight != 0 || sb.vz != 0) PhysicsHandle_SetLinearVelocity(h, Vec3{sb.vx, -sb.vheight, sb.vz});
    handles.push_back(h);
    halves.push_back(sb.half);
  }
  void AddRagdolls(int count) {
    const RagdollDef* def = Ours_HumanoidDef();
    models.assign(size_t(count), BenchRagdollModel(19, kHumanoidSkeleton.parents, kHumanoidSkeleton.offsets));
    for (int i = 0; i < count; ++i) {
      float x, height, z;
      Ragdoll_Start(i, &x, &height, &z);
      const int32_t id = RagdollDef_Spawn(def, &models[size_t(i)], Vec4{x, -height, z, 0}, Matrix3_Identity(), 0.0f);
      if (RagdollInstance* r = RagdollPool_GetById(id)) {
        r->flags &= ~kRagdollNoRagdolls;
        ragdolls.push_back(id);
      }
    }
  }
  void Step() {
    PhysicsWorld* w = Physics_World();
    w->timeScale = 1.0f;
    w->accumulator += w->stepLength;
    Physics_Step();
    ImpactEvents_FreePool();
  }
  StateCheck Check() const {
    StateCheck c;
    for (size_t i = 0; i < handles.size(); ++i) {
      c.Add(-handles[i]->body->centre.y, halves[i]);
      if (handles[i]->body->flags & kBodyAsleep) ++c.asleep;
    }
    for (int32_t id : ragdolls)
      if (const RagdollInstance* r = RagdollPool_GetById(id))
        for (uint32_t b = 0; b < r->boneCount; ++b) c.Add(-r->bones[b].position.y, r->bones[b].def->halfExtents.x);
    c.pairs = int(BodyPairs_Count());
    return c;
  }
  std::vector<PhysicsHandle*> handles;
  std::vector<float> halves;
  std::vector<BoxVolume*> shapes;
  std::vector<float> shapeHalves;
  std::vector<BenchRagdollModel> models;
  std::vector<int32_t> ragdolls;
};

// Builds the scene in the world, runs the settling steps, times one step
// per iteration and reports the end state.
template <class World>
void RigidStep_Run(benchmark::State& state, World& world, Scene scene) {
  if (scene == kRagdolls64)
    world.AddRagdolls(64);
  else
    for (const SceneBox& b : Scene_Boxes(scene)) world.AddBox(b);
  for (int i = 0; i < Scene_Timing(scene).settle; ++i) world.Step();
  TaskSystem_ResetCounters();
  for (auto _ : state) world.Step();
  world.Check().Report(state);
  // Runner entries the timed steps posted to the task workers, per step.
  const double steps = double(state.iterations() ? state.iterations() : 1);
  state.counters["posted"] = double(TaskSystem_Counters().entriesPosted) / steps;
}

template <Scene kScene>
void BM_RigidStep_Ours(benchmark::State& state) {
  OursWorld world(uint32_t(state.range(0)));
  RigidStep_Run(state, world, kScene);
}

// ---- Bullet -------------------------------------------------------------------

#if defined(ORVEX_BENCH_BULLET) && ORVEX_BENCH_BULLET
// Per-second damping that keeps the same share per 1/90 s step as ours.
float Bullet_Damping(float keptPerStep) { return 1.0f - std::pow(keptPerStep, 90.0f); }

struct BulletWorld {
  BulletWorld()
      : dispatcher(&config),
        world(&dispatcher, &broadphase, &solver, &config),
        floorShape(btVector3(50, 1, 50)) {
    world.setGravity(btVector3(0, -10, 0));
    world.getSolverInfo().m_numIterations = 20;
    btTransform t;
    t.setIdentity();
    t.setOrigin(btVector3(0, -1, 0));
    floor = new btRigidBody(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, &floorShape));
    floor->setWorldTransform(t);
    floor->setFriction(1.0f);
    floor->setRestitution(1.0f);  // Bullet multiplies the two bodies' values
    world.addRigidBody(floor);
  }
  ~BulletWorld() {
    for (int i = world.getNumConstraints() - 1; i >= 0; --i) {
      btTypedConstraint* c = world.getConstraint(i);
      world.removeConstraint(c);
      delete c;
    }
    for (int i = world.getNumCollisionObjects() - 1; i >= 0; --i) {
      btCollisionObject* o = world.getCollisionObjectArray()[i];
      world.removeCollisionObject(o);
      delete o;
    }
    for (btCollisionShape* s : shapes) delete s;
  }
  btRigidBody* Body(btCollisionShape* shape, const btVector3& at, float friction, float restitution,
                    float linearKept, float angularKept) {
    btVector3 inertia(0, 0, 0);
    shape->calculateLocalInertia(1.0f, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, shape, inertia);
    info.m_friction = friction;
    info.m_restitution = restitution;
    info.m_linearDamping = Bullet_Damping(linearKept);
    info.m_angularDamping = Bullet_Damping(angularKept);
    btRigidBody* b = new btRigidBody(info);
    btTransform t;
    t.setIdentity();
    t.setOrigin(at);
    b->setWorldTransform(t);
    world.addRigidBody(b);
    return b;
  }
  void AddBox(const SceneBox& sb) {
    btCollisionShape* shape = nullptr;
    for (size_t i = 0; i < shapes.size(); ++i)
      if (shapeHalves[i] == sb.half) shape = shapes[i];
    if (!shape) {
      shape = new btBoxShape(btVector3(sb.half, sb.half, sb.half));
      shapes.push_back(shape);
      shapeHalves.push_back(sb.half);
    }
    btRigidBody* b = Body(shape, btVector3(sb.x, sb.height, sb.z), 1.0f, 0.5f, 0.999f, 0.99f);
    if (sb.weightless) b->setGravity(btVector3(0, 0, 0));
    b->setLinearVelocity(btVector3(sb.vx, sb.vheight, sb.vz));
    boxes.push_back(b);
    halves.push_back(sb.half);
  }
  void AddRagdolls(int count) {
    std::vector<btCollisionShape*> boneShapes;
    for (const BoneSpec& s : kHumanoid) {
      btCollisionShape* shape = new btSphereShape(s.radius);
      shapes.push_back(shape);
      boneShapes.push_back(shape);
    }
    for (int i = 0; i < count; ++i) {
      float px, ph, pz;
      Ragdoll_Start(i, &px, &ph, &pz);
      btRigidBody* bones[19];
      for (int b = 0; b < 19; ++b) {
        float x, h, z;
        Bone_World(b, &x, &h, &z);
        bones[b] = Body(boneShapes[size_t(b)], btVector3(px + x, ph + h, pz + z), 4.0f, 0.0f, 0.992f, 0.992f);
        boneBodies.push_back(bones[b]);
        boneHalves.push_back(kHumanoid[b].radius);
      }
      for (int b = 1; b < 19; ++b) {
        const BoneSpec& s = kHumanoid[b];
        btTransform fa, fb;
        fa.setIdentity();
        fb.setIdentity();
        fa.setOrigin(btVector3(0.5f * s.x, 0.5f * s.height, 0.5f * s.z));
        fb.setOrigin(btVector3(-0.5f * s.x, -0.5f * s.height, -0.5f * s.z));
        btConeTwistConstraint* c = new btConeTwistConstraint(*bones[s.parent], *bones[b], fa, fb);
        c->setLimit(0.5f, 0.5f, 0.3f);
        world.addConstraint(c, true);  // joined bones do not collide
      }
    }
  }
  void Step() { world.stepSimulation(kStep, 1, kStep); }
  StateCheck Check() {
    StateCheck c;
    for (size_t i = 0; i < boxes.size(); ++i) {
      c.Add(boxes[i]->getWorldTransform().getOrigin().y(), halves[i]);
      if (boxes[i]->getActivationState() == ISLAND_SLEEPING) ++c.asleep;
    }
    for (size_t i = 0; i < boneBodies.size(); ++i)
      c.Add(boneBodies[i]->getWorldTransform().getOrigin().y(), boneHalves[i]);
    // Body pairs only: the floor is a body here but the static world in ours.
    btOverlappingPairCache* cache = world.getBroadphase()->getOverlappingPairCache();
    btBroadphasePairArray& found = cache->getOverlappingPairArray();
    for (int i = 0; i < found.size(); ++i)
      if (found[i].m_pProxy0->m_clientObject != floor && found[i].m_pProxy1->m_clientObject != floor) ++c.pairs;
    return c;
  }
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher;
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world;
  btBoxShape floorShape;
  btRigidBody* floor = nullptr;
  std::vector<btCollisionShape*> shapes;
  std::vector<float> shapeHalves;
  std::vector<btRigidBody*> boxes;
  std::vector<float> halves;
  std::vector<btRigidBody*> boneBodies;
  std::vector<float> boneHalves;
};

template <Scene kScene>
void BM_RigidStep_Bullet(benchmark::State& state) {
  BulletWorld world;
  RigidStep_Run(state, world, kScene);
}
#endif

// Every row times a fixed stretch of steps after its settling steps, so the
// repetitions of a row measure the same stretch of the scene. Wall time:
// with workers the step's work is spread over several threads.
#define RIGID_OURS(scene)                                                                                 \
  BENCHMARK_TEMPLATE(BM_RigidStep_Ours, scene)->Arg(0)->Arg(1)->Arg(4)->Iterations(60)->UseRealTime()->Unit( \
      benchmark::kMicrosecond)
RIGID_OURS(kBoxes1000);
RIGID_OURS(kPile300);
RIGID_OURS(kRagdolls64);
RIGID_OURS(kSweep5000);
#if defined(ORVEX_BENCH_BULLET) && ORVEX_BENCH_BULLET
#define RIGID_BULLET(scene) \
  BENCHMARK_TEMPLATE(BM_RigidStep_Bullet, scene)->Iterations(60)->UseRealTime()->Unit(benchmark::kMicrosecond)
RIGID_BULLET(kBoxes1000);
RIGID_BULLET(kPile300);
RIGID_BULLET(kRagdolls64);
RIGID_BULLET(kSweep5000);
#endif

}  // namespace
