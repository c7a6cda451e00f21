// Animation event effects: footstep keys by intensity, the 15 m limit of
// particles and debris, and shakes at any distance.
#include <gtest/gtest.h>

#include <vector>

#include "animation/character/anim_event_effects.h"
#include "animation/services/camera_service.h"
#include "animation/services/game_entities_plane_probes.h"
#include "animation/services/game_entities_contacts.h"
#include "animation/services/game_entities_phys_objects.h"
#include "physics/geometry/ray_query.h"
#include "physics/queries/ray_cast.h"
#include "animation/tests/char_extras_support.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_answers.h"

// Puts the viewer at eye, which tests move to change the distance to the actor, and records the
// key of each shake that is started.
class EventFxTestCamera : public CameraService {
 public:
  bool CurrentCameraTransform(Vec3* p, Matrix3* r) override {
    *p = eye;
    *r = Matrix3_Identity();
    return true;
  }
  // The position is dropped, as the tests count shakes and do not check where they start.
  void CameraShake_StartAt(uint32_t bp, const Vec3&) override { shakes.push_back(bp); }
  Vec3 eye{0, 0, 0};
  std::vector<uint32_t> shakes;
};

// Accepts each effect and records it. CanStartEffect answers true, so when nothing is spawned, the
// event code made that choice.
class EventFxTestEffects : public RenderEffectsAnswers {
 public:
  bool CanStartEffect() override { return true; }
  uint32_t Spawn(const Vec3&, const Matrix3&, uint32_t templateId, uint32_t kind, uint32_t) override {
    spawned.push_back(templateId);
    kinds.push_back(kind);
    return 1;
  }
  // Parallel lists: the same index in both belongs to one Spawn call.
  std::vector<uint32_t> spawned, kinds;
};

// Scenery under the actor: a ray hit 0.4 m along any ray, on material 77.
class EventFxTestScenery : public InstancedSceneryRays {
 public:
  // Records the ray before deciding on a hit, so origins counts the casts made, including those
  // that miss.
  bool RayCast(const RayQuery& q, RayHit* hit) override {
    origins.push_back(q.origin);
    directions.push_back(q.direction);
    // Reports a hit only when it is nearer than the distance already in hit, so the caller has to
    // fill that in first with its range or its best hit so far.
    if (!(0.4f < hit->distance)) return false;
    hit->distance = 0.4f;
    hit->materialId = 77;
    return true;
  }
  std::vector<Vec3> origins, directions;
};

// TimedPhysObject_SpawnAt fills this by position in a braced list, so the order of the fields must
// match the order there.
struct EventFxTestSpawn {
  Vec3 position, velocity;
  uint32_t effectKey, tableKey, decalSurface, source, target, kind;
  int32_t bone;
};

class EventFxTestEntities : public GameEntitiesContacts {
 public:
  // The third vector and the final bool are not recorded, so no test can check them.
  void TimedPhysObject_SpawnAt(const Vec3& position, const Vec3& velocity, const Vec3&, uint32_t effectKey,
                               uint32_t tableKey, uint32_t decalSurface, uint32_t source, uint32_t target,
                               uint32_t kind, int32_t bone, bool) override {
    spawns.push_back({position, velocity, effectKey, tableKey, decalSurface, source, target, kind, bone});
  }
  // A value used nowhere else here, so finding it in tableKey proves that the fallback was asked
  // for.
  uint32_t DefaultPhysObjectValue() override { return 555; }
  std::vector<EventFxTestSpawn> spawns;
};

class AnimEventEffectsTest : public CharRagdollTest {
 protected:
  void SetUp() override {
    CharRagdollTest::SetUp();
    CameraService_Install(&camera);
    RenderEffectsAnswers_Install(&effects);
  }
  // The services were given pointers to members of this fixture, so they are detached before those
  // members are destroyed.
  void TearDown() override {
    RenderEffectsAnswers_Install(nullptr);
    CameraService_Install(nullptr);
    CharRagdollTest::TearDown();
  }
  EventFxTestCamera camera;
  EventFxTestEffects effects;
};

// Intensity comes from the actor's stance and speed level, and together with the event bit it
// selects the key. Stance 1 gives 0 and stance 0 gives 1. Stance 2 follows the speed: level 1
// gives 2 and level 3 gives 4. An id that matches no actor gives 2.
TEST_F(AnimEventEffectsTest, FootstepKeysFollowTheIntensity) {
  EXPECT_EQ(CharAnim_StepIntensity(1), 2);  // unknown actor
  actor.stance = 1;
  EXPECT_EQ(CharAnim_StepIntensity(4242), 0);
  EXPECT_EQ(CharAnim_EventKey(0, 0), 0xBEC2FEC1u);
  actor.stance = 0;
  EXPECT_EQ(CharAnim_StepIntensity(4242), 1);
  actor.stance = 2;
  actor.speedLevel = 3;
  EXPECT_EQ(CharAnim_StepIntensity(4242), 4);
  EXPECT_EQ(CharAnim_EventKey(0, 4), 0x1EA0801Du);
  actor.speedLevel = 1;
  EXPECT_EQ(CharAnim_StepIntensity(4242), 2);
  EXPECT_EQ(CharAnim_EventKey(1, 2), 0x61EB7483u);
  // A key of 0 means that the event bit has no effect. The next test fires this bit and expects
  // nothing to start.
  EXPECT_EQ(CharAnim_EventKey(6, 2), 0u);
  EXPECT_EQ(CharAnim_EventKey(28, 2), 0xA3441B6Fu);
}

TEST_F(AnimEventEffectsTest, EffectsNearShakesAtAnyDistance) {
  const uint32_t pfx = NameHash_Continue(NameHash_Compute("pfx"), ".01");
  // The owner's blueprint names the event entry; the table holds its effect and shake.
  BlueprintWriterBlueprint table;
  table.key = kAnimEventTable;
  BlueprintWriterProperty& p = table.properties.emplace_back();
  // The lookup takes two steps. Event bit 0 at intensity 4 gives key 0x1EA0801D, the owner's entry
  // under that key names stepfx, and this property of the event table turns stepfx into the dust
  // effect and the thump shake. All these hashes must agree or nothing fires.
  p.key = p.set.key = Hash("stepfx");
  p.set.entries = {HashEntry(pfx, Hash("dust")), HashEntry(109399814, Hash("thump"))};
  actor.blueprintKey = Hash("fxsoldier");
  actor.nameKey = Hash("fxsoldier.main");
  BlueprintWriterBlueprint owner;
  owner.key = actor.blueprintKey;
  BlueprintWriterProperty& o = owner.properties.emplace_back();
  o.key = o.set.key = actor.nameKey;
  o.set.entries = {HashEntry(0x1EA0801D, Hash("stepfx"))};
  ChunkBuilder b;
  BlueprintWriter_WriteChunk(b, 3, false, {table, owner});
  ASSERT_TRUE(LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* r) { return Blueprint_HandleChunk(h, r); }));
  ModelInstance model;
  actor.rendered = &model;
  // Level 3 makes bit 0 resolve to 0x1EA0801D, the one key the owner's blueprint defines.
  actor.speedLevel = 3;
  Actor* a = reinterpret_cast<Actor*>(&actor);
  CharAnim_FireEvents(a, 1u);  // sprint footstep, camera at the actor
  ASSERT_EQ(effects.spawned.size(), 1u);
  EXPECT_EQ(effects.spawned[0], Hash("dust"));
  EXPECT_EQ(effects.kinds[0], 15u);
  EXPECT_EQ(camera.shakes.size(), 1u);
  camera.eye = Vec3{20, 0, 0};  // 20 m away: only the shake
  CharAnim_FireEvents(a, 1u);
  // The recorders are not cleared between calls, so an unchanged 1 means no new particle, while
  // shakes rises from 1 to 2.
  EXPECT_EQ(effects.spawned.size(), 1u);
  EXPECT_EQ(camera.shakes.size(), 2u);
  CharAnim_FireEvents(a, 1u << 6);  // a bit without a key
  EXPECT_EQ(camera.shakes.size(), 2u);
  // This also drops the pointer to the local model, which is destroyed before the fixture's actor.
  actor.rendered = nullptr;  // no model: nothing
  CharAnim_FireEvents(a, 1u);
  EXPECT_EQ(camera.shakes.size(), 2u);
}

TEST_F(AnimEventEffectsTest, DebrisDropsOntoTheGroundBelowNearbyEvents) {
  BlueprintWriterBlueprint table;
  table.key = kAnimEventTable;
  BlueprintWriterProperty& p = table.properties.emplace_back();
  p.key = p.set.key = Hash("pebbles");
  // This entry names the debris object. The table has no particle or shake entry for pebbles.
  p.set.entries = {HashEntry(0xA3D05343, Hash("pebble"))};
  actor.blueprintKey = Hash("dbsoldier");
  actor.nameKey = Hash("dbsoldier.main");
  BlueprintWriterBlueprint owner;
  owner.key = actor.blueprintKey;
  BlueprintWriterProperty& o = owner.properties.emplace_back();
  o.key = o.set.key = actor.nameKey;
  o.set.entries = {HashEntry(0x18E7614C, Hash("pebbles"))};  // event bit 2
  ChunkBuilder b;
  BlueprintWriter_WriteChunk(b, 3, false, {table, owner});
  ASSERT_TRUE(LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* r) { return Blueprint_HandleChunk(h, r); }));
  EventFxTestScenery scenery;
  EventFxTestEntities entities;
  Instances_SetRayService(&scenery);
  GameEntitiesContacts_Install(&entities);
  ModelInstance model;
  actor.rendered = &model;
  // Set away from the origin so that the ray and the spawn point can be seen to follow the actor.
  actor.position = Vec3{1, 2, 3};
  Actor* a = reinterpret_cast<Actor*>(&actor);

  CharAnim_FireEvents(a, 1u << 2);
  ASSERT_EQ(scenery.origins.size(), 1u);
  // The y axis points down: the ray starts 0.1 above the actor's y of 2 and runs towards +y.
  EXPECT_FLOAT_EQ(scenery.origins[0].y, 1.9f);
  EXPECT_FLOAT_EQ(scenery.directions[0].y, 1.0f);
  ASSERT_EQ(entities.spawns.size(), 1u);
  const EventFxTestSpawn& s = entities.spawns[0];
  EXPECT_FLOAT_EQ(s.position.x, 1.0f);
  // The debris appears three quarters of the way to the hit, not on the surface: 1.9 + 0.75 * 0.4
  // = 2.2.
  EXPECT_NEAR(s.position.y, 1.9f + 0.75f * 0.4f, 1e-5f);
  EXPECT_EQ(s.effectKey, Hash("pebble"));
  EXPECT_EQ(s.tableKey, 555u);  // an unknown material takes the game's default class
  // The material of the ray hit is passed on unchanged, even though it has no class of its own.
  EXPECT_EQ(s.decalSurface, 77u);
  EXPECT_EQ(s.kind, 3u);
  EXPECT_EQ(s.bone, -1);

  // Only x differs from the actor's position, so the distance is 20 - 1 = 19 m. Both counts stay
  // at 1 from the first event.
  camera.eye = Vec3{20, 2, 3};  // beyond 15 m: no ray, no debris
  CharAnim_FireEvents(a, 1u << 2);
  EXPECT_EQ(scenery.origins.size(), 1u);
  EXPECT_EQ(entities.spawns.size(), 1u);

  // The scenery, entities and model are locals that are gone before TearDown runs, so the actor
  // and the services must let go of them here.
  actor.rendered = nullptr;
  GameEntitiesPlaneProbes_Install(nullptr);
  GameEntitiesContacts_Install(nullptr);
  GameEntitiesPhysObjects_Install(nullptr);
  Instances_SetRayService(nullptr);
}
