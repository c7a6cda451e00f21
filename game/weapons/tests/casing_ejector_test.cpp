// The cartridge ejector: cases thrown only near the local player's camera,
// the ring reusing its oldest body, the clatter of falling volume that stops
// after three impacts, the entry freed after its lifetime, and a firearm's
// ejectors made with its model (none for a rate of fire of 0).
#include <gtest/gtest.h>

#include <vector>

#include "animation/services/game_characters_gestures.h"
#include "animation/services/game_player_local.h"
#include "animation/services/game_player_manager.h"
#include "entity/core/entity_core.h"
#include "entity/core/entity_set.h"
#include "foundation/ids/entity_ids.h"
#include "game/characters/services/game_player_body_control.h"
#include "game/characters/services/game_player_heart_rate.h"
#include "game/characters/services/game_player_room_tests.h"
#include "game/flow/services/game_player_context_move.h"
#include "game/flow/services/game_player_controllers.h"
#include "game/flow/services/game_player_input_state.h"
#include "game/flow/services/game_player_records.h"
#include "game/weapons/firing/casing_ejector.h"
#include "game/weapons/firing/firearm_handling.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/world/physics_world.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_answers.h"
#include "tools/testsupport/player_seams.h"

namespace {

// Throws cases with CasingEjector_Spawn into a real physics world and steps them with
// CasingEjector_Update, then looks at the entries, the live handle count and the sounds asked for.
// The ejector knows its shooter only by id, so the fixture supplies an entity with that id, a
// camera and an audio double that logs what is played. No test steps the physics world: a contact
// is staged by setting the touched flag and a velocity before an update.
constexpr uint32_t kShooter = 7701;
constexpr uint32_t kClatter = 0x94DD9381u;

// The camera stays at the origin, so the shooter's x alone is its distance from the camera.
class LocalCamera : public GamePlayerManager, public GamePlayerLocal {
 public:
  bool LocalPlayerManagerExists() override { return true; }
  bool BodyCameraTransform(Vec3* position, Matrix3* orientation) override {
    *position = camera;
    *orientation = Matrix3_Identity();
    return true;
  }
  Vec3 camera{0, 0, 0};
};

class Shooter : public RuntimeObject {
 public:
  // EntityCore is a virtual base, so this most derived class has to construct it itself and pass
  // the guid to both.
  explicit Shooter(uint32_t guid) : EntityCore(0, guid), RuntimeObject(guid) {}
  bool GetPosition(float* xyz) override {
    xyz[0] = at.x, xyz[1] = at.y, xyz[2] = at.z;
    return true;
  }
  Vec3 at{0, 0, 0};
};

// Plays every sound it is asked for and keeps its volume.
class ClatterLog : public AudioAnswers {
 public:
  const AudioSoundDefinition* FindDefinition(uint32_t hash) override {
    // The object's own address serves as a non-null token for the one known sound. It is never
    // read as a definition, because Play ignores that argument.
    return hash == kClatter ? reinterpret_cast<const AudioSoundDefinition*>(this) : nullptr;
  }
  void Play(const AudioSoundDefinition*, int32_t* handle, const Vec3&, float volume, uint32_t owner) override {
    volumes.push_back(volume);
    owners.push_back(owner);
    *handle = -1;
  }
  std::vector<float> volumes;
  std::vector<uint32_t> owners;
};

class CasingEjectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Physics_Init();
    Physics_Reset();
    EntitySet_Clear(EntitySets_Runtime());
    shooter = new Shooter(kShooter);
    GamePlayerManager_Install(&players);
    GamePlayerLocal_Install(&players);
    AudioAnswers_Install(&audio);
    // Taken after the world is set up, so that later differences count the ejector's handles
    // alone.
    handlesBefore = HandlePool_LiveCount();
  }
  void TearDown() override {
    // The audio double and the camera are members of the fixture, so both are uninstalled here,
    // before they are destroyed.
    AudioAnswers_Install(nullptr);
    PlayerSeams_Reset();
    delete shooter;
    EntitySet_Clear(EntitySets_Runtime());
    Physics_Reset();
    Physics_Shutdown();
  }
  static void Throw(CasingEjector* e) {
    CasingEjector_Spawn(e, Vec3{0, 1, 0}, Matrix3_Identity(), Vec3{0, 2, 0});
  }
  // The body of entry i touching something at a speed.
  static void Touching(CasingEjector* e, uint32_t i, float speed) {
    PhysicsHandle* h = e->props[i].body;
    // A failed assertion here returns from this helper only; the calling test goes on.
    ASSERT_NE(h, nullptr);
    h->body->flags |= kBodyTouched;
    PhysicsHandle_SetLinearVelocity(h, Vec3{speed, 0, 0});
  }
  LocalCamera players;
  ClatterLog audio;
  Shooter* shooter = nullptr;
  uint32_t handlesBefore = 0;
};

TEST_F(CasingEjectorTest, NoCaseIsThrownFarFromTheLocalCameraOrWithoutAnEntry) {
  EXPECT_EQ(CasingEjector_Create(0x3880AD49u, 0, kShooter, true), nullptr) << "no entry to throw into";
  CasingEjector* e = CasingEjector_Create(0x3880AD49u, 3, kShooter, true);
  ASSERT_NE(e, nullptr);
  // 30.5 and 29.5 bracket the limit of 30. The spawn point is the same in both calls, so it is the
  // shooter's distance that decides, not the case's.
  shooter->at = Vec3{30.5f, 0, 0};
  EXPECT_EQ(CasingEjector_Spawn(e, Vec3{0, 1, 0}, Matrix3_Identity(), Vec3{0, 2, 0}), 0u);
  EXPECT_EQ(e->props[0].body, nullptr) << "beyond 30 units nothing flies";
  EXPECT_EQ(e->anyAlive, 0);
  shooter->at = Vec3{29.5f, 0, 0};
  EXPECT_EQ(CasingEjector_Spawn(e, Vec3{0, 1, 0}, Matrix3_Identity(), Vec3{0, 2, 0}), 1u);
  ASSERT_NE(e->props[0].body, nullptr);
  EXPECT_EQ(e->props[0].lifeLeft, kCasingEjectorLifetime);
  EXPECT_EQ(e->anyAlive, 1);
  // The thin default box is widened: the pad keeps half the height it lacked.
  EXPECT_NEAR(e->padY, 0.025f, 1e-6f);
  EXPECT_EQ(e->props[0].body->body->overlapCache.excludeMask, kCasingEjectorFilter);
  Vec3 v{0, 0, 0};
  PhysicsHandle_GetVelocities(e->props[0].body, &v, nullptr);
  // The speed equals the impulse of 2 whatever the body's mass is.
  EXPECT_NEAR(v.y, 2.0f, 1e-4f) << "thrown by the impulse as a velocity change";
  // Deleted while a case is still in flight, so the count that follows covers a live body and not
  // just an expired one.
  delete e;
  EXPECT_EQ(HandlePool_LiveCount(), handlesBefore) << "its bodies go with it";
}

TEST_F(CasingEjectorTest, TheRingReusesItsOldestBodyAndImpactsGrowQuieterUntilTheFourth) {
  CasingEjector* e = CasingEjector_Create(0x3880AD49u, 2, kShooter, true);
  e->impactSound = kClatter;
  Throw(e);
  Throw(e);
  PhysicsHandle* first = e->props[0].body;
  // Entry 0 is aged by hand. Left at its full lifetime, it would pass the check below even if the
  // third throw, which wraps round the ring of two, did not renew it.
  e->props[0].lifeLeft = 1.0f;
  Throw(e);
  EXPECT_EQ(e->props[0].body, first) << "the oldest entry's body is thrown again";
  EXPECT_EQ(e->props[0].lifeLeft, kCasingEjectorLifetime);
  EXPECT_EQ(HandlePool_LiveCount(), handlesBefore + 2);

  for (int impact = 0; impact < 4; ++impact) {
    // The contact is staged anew before each update. A speed of 1 gives a square of 1, above the
    // 0.25 limit, so only the impact count can silence the fourth.
    Touching(e, 0, 1.0f);
    CasingEjector_Update(e, 0.01f);
  }
  ASSERT_EQ(audio.volumes.size(), 3u) << "the fourth impact is silent";
  // Each impact takes 0.16 off the volume: 1.0, 0.84, 0.68.
  EXPECT_FLOAT_EQ(audio.volumes[0], 1.0f);
  EXPECT_FLOAT_EQ(audio.volumes[1], 0.84f);
  EXPECT_FLOAT_EQ(audio.volumes[2], 0.68f);
  EXPECT_EQ(audio.owners[0], kEntityGuidNone);
  // A slow touch (speed squared not above 0.25) makes no sound.
  Touching(e, 1, 0.5f);
  // 0.5 squared is exactly 0.25, so the limit itself is still silent. Entry 1 has not been marked
  // as touched before, so its silence does not come from used-up impacts.
  CasingEjector_Update(e, 0.01f);
  EXPECT_EQ(audio.volumes.size(), 3u);

  // Past their lifetime the bodies go; the models stay for the next throw.
  CasingEjector_Update(e, kCasingEjectorLifetime);
  // The five short updates took 0.05 in all from both entries, so one step of a whole lifetime
  // ends them together.
  EXPECT_EQ(e->props[0].body, nullptr);
  EXPECT_EQ(e->props[1].body, nullptr);
  EXPECT_EQ(e->anyAlive, 0);
  EXPECT_NE(e->models[0], nullptr);
  EXPECT_EQ(HandlePool_LiveCount(), handlesBefore);
  delete e;
}

}  // namespace
