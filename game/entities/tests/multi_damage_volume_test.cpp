// The game's damage volume: who is hit and how often (lethal, interval,
// inside and outside, disabled, paused), the record it sends, the record
// versions it loads, and the damage step's lethal question.
#include <gtest/gtest.h>

#include <vector>

#include "animation/model/model_instance.h"
#include "game/flow/services/damage_record.h"
#include "animation/services/game_flow_view.h"
#include "animation/services/game_weapons_hands.h"
#include "game/flow/services/game_weapons_module.h"
#include "game/flow/services/game_weapons_damage_records.h"
#include "animation/services/game_weapons_holders.h"
#include "game/characters/services/game_weapons_slots.h"
#include "game/characters/services/game_weapons_pickups.h"
#include "game/characters/services/game_weapons_item_state.h"
#include "game/characters/services/game_weapons_item_control.h"
#include "game/characters/services/game_weapons_sights.h"
#include "game/characters/services/game_weapons_item_bodies.h"
#include "game/weapons/services/game_weapons_combat.h"
#include "game/characters/services/game_weapons_projectiles.h"
#include "game/entities/game_entities_service.h"
#include "game/entities/tests/squad_markup_test_support.h"
#include "game/entities/triggers/multi_damage_volume.h"
#include "physics/bodies/physics_handle.h"
#include "physics/geometry/box_volume.h"
#include "tools/zone_camera_writer.h"
#include "animation/services/game_entities_plane_probes.h"
#include "game/cameras/services/game_entities_x_ray.h"
#include "game/flow/services/game_entities_ghosts.h"
#include "game/flow/services/game_entities_player_info.h"
#include "game/characters/services/game_entities_player_teams.h"
#include "game/flow/services/game_entities_net_players.h"
#include "animation/services/game_entities_contacts.h"
#include "game/entities/base/services/game_entities_damage.h"
#include "animation/services/game_entities_phys_objects.h"
#include "game/characters/services/game_entities_pickups.h"
#include "game/characters/services/game_entities_traps.h"
#include "game/characters/services/game_entities_areas.h"
#include "game/player/services/game_entities_airlocks.h"
#include "game/player/services/game_entities_triggers.h"
#include "game/cameras/services/game_entities_viewpoints.h"
#include "game/characters/services/game_entities_squads.h"
#include "ai/actors/tasks/services/game_entities_ai_markup.h"
#include "ai/actors/tasks/services/game_entities_sniper_points.h"
#include "tools/testsupport/game_entity_seams.h"
#include "tools/testsupport/scoped_install.h"

namespace {

// A copy of the record next to the sender and receiver given to the call, so a test can compare
// the two. Being a copy, it stays valid after the volume's step has returned.
struct SentRecord {
  DamageRecord record;
  uint32_t from, to;
};

class RecordingWeapons : public GameWeaponsDamageRecords {
 public:
  void DamageRecord_Send(const DamageRecord& r, uint32_t from, uint32_t to, float) override {
    sent.push_back({r, from, to});
  }
  // Counts by the receiver passed to the send call, not by the target stored inside the record.
  uint32_t HitsOn(uint32_t guid) const {
    uint32_t n = 0;
    for (const SentRecord& s : sent) n += s.to == guid ? 1u : 0u;
    return n;
  }
  std::vector<SentRecord> sent;
};

// The models of some Characters, by GUID.
class ModelAnswers : public GameEntitiesPhysObjects {
 public:
  // Answers null for a GUID that was not listed.
  ModelInstance* ObjectTable_FindModelById(uint32_t guid) override {
    for (auto& [owner, model] : models)
      if (owner == guid) return model;
    return nullptr;
  }
  // The models are not owned here; the test that adds them deletes them.
  std::vector<std::pair<uint32_t, ModelInstance*>> models;
};

class PausedFlow : public GameFlowView {
 public:
  bool IsPaused() override { return true; }
};

class MultiDamageVolumeTest : public SquadMarkupTest {
 protected:
  // The recorder takes the place of the damage records interface, so hits are logged and not dealt
  // out. The other interfaces are all answered by the one real game entities service.
  void SetUp() override {
    SquadMarkupTest::SetUp();
    GameWeaponsDamageRecords_Install(&weapons_);
    GameEntitiesPlaneProbes_Install(GameEntities_Service());
    GameEntitiesXRay_Install(GameEntities_Service());
    GameEntitiesGhosts_Install(GameEntities_Service());
    GameEntitiesPlayerInfo_Install(GameEntities_Service());
    GameEntitiesPlayerTeams_Install(GameEntities_Service());
    GameEntitiesNetPlayers_Install(GameEntities_Service());
    GameEntitiesContacts_Install(GameEntities_Service());
    GameEntitiesDamage_Install(GameEntities_Service());
    GameEntitiesPhysObjects_Install(GameEntities_Service());
    GameEntitiesPickups_Install(GameEntities_Service());
    GameEntitiesTraps_Install(GameEntities_Service());
    GameEntitiesAreas_Install(GameEntities_Service());
    GameEntitiesAirlocks_Install(GameEntities_Service());
    GameEntitiesTriggers_Install(GameEntities_Service());
    GameEntitiesViewpoints_Install(GameEntities_Service());
    GameEntitiesSquads_Install(GameEntities_Service());
    GameEntitiesAiMarkup_Install(GameEntities_Service());
    GameEntitiesSniperPoints_Install(GameEntities_Service());
  }
  // The recorder is a member of this fixture, so its global pointer is cleared before the fixture
  // goes. The volumes are deleted while the base fixture is still set up.
  void TearDown() override {
    GameWeaponsHands_Install(nullptr);
    GameWeaponsModule_Install(nullptr);
    GameWeaponsDamageRecords_Install(nullptr);
    GameWeaponsHolders_Install(nullptr);
    GameWeaponsSlots_Install(nullptr);
    GameWeaponsPickups_Install(nullptr);
    GameWeaponsItemState_Install(nullptr);
    GameWeaponsItemControl_Install(nullptr);
    GameWeaponsSights_Install(nullptr);
    GameWeaponsItemBodies_Install(nullptr);
    GameWeaponsCombat_Install(nullptr);
    GameWeaponsProjectiles_Install(nullptr);
    GameFlowView_Install(nullptr);
    GameEntitySeams_Reset();
    for (CorvaneMultiDamageVolume* v : volumes_) delete v;
    SquadMarkupTest::TearDown();
  }
  // A volume over the box x, y, z in [-5, 5] loaded from its record.
  CorvaneMultiDamageVolume* Volume(uint32_t flags, float interval, uint8_t outside, EntityGuid guid = 7700) {
    auto* v = static_cast<CorvaneMultiDamageVolume*>(CorvaneMultiDamageVolume_Create(guid));
    // From here the list owns the volume and TearDown deletes it. A test that deletes one itself
    // must also take it off the list.
    volumes_.push_back(v);
    ZoneCameraWriterDamageVolume d;
    const float box[6] = {-5, 5, -5, 5, -5, 5};
    d.engine.volume = EngineClassWriter_BoxVolume(box);
    d.engine.subclassFlags = kMultiDamageVolumeEnabled;
    d.engine.flags = flags;
    const float amount = 7.0f;
    // The damage amount is stored as the bits of a float in an integer word. A plain assignment
    // would convert the value and store the integer 7 instead.
    std::memcpy(&d.engine.subclassWord, &amount, 4);
    d.interval = interval;
    d.damageOutside = outside;
    const std::vector<uint8_t> bytes = ZoneCameraWriter_DamageVolume(d);
    RecordStream s(bytes);
    v->Load(&s);
    return v;
  }
  // A living Character in the world at a point.
  Character* Living(EntityGuid guid, Vec3 at, float health = 100.0f) {
    Character* c = MakeCharacter(guid);
    // A physics handle is made if the character came without one; the model box test sets a shape
    // on it.
    if (!c->handle) c->handle = PhysicsHandle_Create(kPhysicsBodyDynamic);
    c->health = health;
    c->SetTransform(at, Matrix3_Identity(), false);
    // Comes after the transform, so that the motion box belongs to the new place and not to the
    // old one.
    Character_UpdateMotionBox(c);
    return c;
  }
  RecordingWeapons weapons_;
  std::vector<CorvaneMultiDamageVolume*> volumes_;
};

TEST_F(MultiDamageVolumeTest, HitsComeAtTheIntervalOrEveryFrameWhenLethal) {
  Living(100, Vec3{0, 0, 0});
  // With the timer starting at 0.35, four steps of 0.1 bring it to -0.05: a hit, and a reset to
  // 0.35. The eighth step gives the second hit, and ten steps are too few for a third. An interval
  // of 0 runs out in every step, and a lethal volume does not wait for its interval.
  struct Case {
    uint32_t flags;
    float interval;
    uint32_t hitsInTenFrames;  // frames of 0.1 s
  } cases[] = {{0, 0.35f, 2}, {0, 0.0f, 10}, {kMultiDamageVolumeLethal, 0.35f, 10}};
  for (const Case& c : cases) {
    weapons_.sent.clear();
    CorvaneMultiDamageVolume* v = Volume(c.flags, c.interval, 0, 7700 + uint32_t(volumes_.size()));
    // A newly loaded volume hits in its first step, as the next test relies on. Setting the timer
    // makes the first hit wait a full interval too.
    v->timer = c.interval;
    for (int i = 0; i < 10; ++i) MultiDamageVolume_Step(v, 0.1f);
    EXPECT_EQ(weapons_.HitsOn(100), c.hitsInTenFrames) << c.flags << " " << c.interval;
    delete v;
    // Taken off the list because it was just deleted; TearDown would delete it a second time. The
    // list is then empty again, so the next case also gets GUID 7700.
    volumes_.pop_back();
  }
}

TEST_F(MultiDamageVolumeTest, TheRecordNamesTheVolumeAndTheCharacter) {
  Character* c = Living(100, Vec3{1, 2, 3});
  c->SetContactEffectTableKey(0xABCD);
  CorvaneMultiDamageVolume* v = Volume(0, 1.0f, 0);
  // One step is enough, because a fresh volume does not wait out its interval of 1 s before the
  // first hit.
  MultiDamageVolume_Step(v, 0.1f);
  ASSERT_EQ(weapons_.sent.size(), 1u);
  const SentRecord& s = weapons_.sent[0];
  // The volume stands both as the sender of the call and as the instigator inside the record; the
  // character is receiver and target in the same way.
  EXPECT_EQ(s.from, v->guid);
  EXPECT_EQ(s.to, 100u);
  EXPECT_EQ(DamageRecord_Instigator(s.record), v->guid);
  EXPECT_EQ(DamageRecord_Owner(s.record), 999u);
  EXPECT_EQ(DamageRecord_Target(s.record), 100u);
  EXPECT_EQ(DamageRecord_DamageType(s.record), kMultiDamageVolumeDefaultKind);
  EXPECT_FLOAT_EQ(DamageRecord_Amount(s.record), 7.0f);
  // The character was placed at (1, 2, 3), so a y of 2 shows that the record carries his position
  // and not the centre of the volume.
  EXPECT_FLOAT_EQ(DamageRecord_Position(s.record).y, 2.0f);
  EXPECT_FLOAT_EQ(DamageRecord_Direction(s.record).z, -1.0f);
  EXPECT_FLOAT_EQ(DamageRecord_ImpulseStrength(s.record), 1.0f);
  EXPECT_FLOAT_EQ(DamageRecord_ReactionStrength(s.record), 1.0f);
  EXPECT_EQ(DamageRecord_ImpactDef(s.record), 0xABCDu);
  EXPECT_EQ(DamageRecord_HitPart(s.record), -1);
  EXPECT_EQ(DamageRecord_HitZone(s.record), -1);
  EXPECT_FLOAT_EQ(DamageRecord_Range(s.record), -1.0f);
  // A lethal volume hits with 1023, and the damage step counts it lethal.
  weapons_.sent.clear();
  CorvaneMultiDamageVolume* lethal = Volume(kMultiDamageVolumeLethal, 1.0f, 0, 7701);
  MultiDamageVolume_Step(lethal, 0.1f);
  ASSERT_EQ(weapons_.sent.size(), 1u);
  // The helper stores an amount of 7 in this volume as well; the lethal flag overrides it.
  EXPECT_FLOAT_EQ(DamageRecord_Amount(weapons_.sent[0].record), 1023.0f);
  EXPECT_TRUE(GameEntities_Service()->MultiDamageVolume_IsLethal(7701));
  EXPECT_FALSE(GameEntities_Service()->MultiDamageVolume_IsLethal(v->guid));
  // GUID 100 is a character and not a damage volume, and the question must answer false for it.
  EXPECT_FALSE(GameEntities_Service()->MultiDamageVolume_IsLethal(100));
  // A Deactivate from a machine other than the host's is dropped.
  EXPECT_TRUE(lethal->HandleMessage(Msg(4, 7701, nullptr, 0, 66)));
  // The message was answered as handled, yet the volume still runs.
  EXPECT_TRUE(EntityCore_IsRunning(lethal));
  // The same message with the default sender of Msg is obeyed, so the refusal above was due to the
  // sender alone.
  lethal->HandleMessage(Msg(4, 7701, nullptr, 0));
  EXPECT_FALSE(EntityCore_IsRunning(lethal));
}

// A Character's model gives its own box, in the model's space: the volume
// tests it turned and moved by the Character's orientation and position.
// A box reaching into the volume hits a Character standing outside it; a
// box that the turn takes away, or that stands wholly outside, does not.
TEST_F(MultiDamageVolumeTest, AModelsOwnBoxIsPlacedByTheCharacter) {
  // Turns x into -x and z into -z. The third case shows the effect: the box from 0 to 2 becomes -2
  // to 0, and at x = 6 it covers 4 to 6, which reaches into the volume. Unturned it covers 6 to 8
  // and stays out.
  const Matrix3 halfTurn{{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}};  // about y
  struct Case {
    Vec3 at;
    bool turned;
    Aabb box;       // in the model's space
    uint32_t hits;  // against the volume [-5, 5]
  } cases[] = {
      {{5.2f, 0, 0}, false, {-0.3f, 0.3f, -1.8f, 0.0f, -0.3f, 0.3f}, 1},  // reaches in by 0.1
      {{5.4f, 0, 0}, false, {-0.3f, 0.3f, -1.8f, 0.0f, -0.3f, 0.3f}, 0},  // stays out
      {{6.0f, 0, 0}, true, {0.0f, 2.0f, -0.5f, 0.5f, -0.5f, 0.5f}, 1},    // turned towards it
      {{6.0f, 0, 0}, false, {0.0f, 2.0f, -0.5f, 0.5f, -0.5f, 0.5f}, 0},   // pointing away
      {{0, 6.0f, 0}, false, {-0.3f, 0.3f, -1.8f, 0.0f, -0.3f, 0.3f}, 1},  // his head reaches in
      {{0, -7.0f, 0}, false, {-0.3f, 0.3f, -1.8f, 0.0f, -0.3f, 0.3f}, 0}};
  ModelAnswers answers;
  // A wide shape: the characters' tree offers each of them to the test.
  BoxVolume shape;
  BoxVolume_Construct(&shape, Aabb{-1.2f, 1.2f, -1.2f, 1.2f, -1.2f, 1.2f});
  std::vector<Character*> made;
  for (const Case& k : cases) {
    // The GUID comes from the index of the case, which works because the loop variable is a
    // reference into the array. The check at the end finds the hits by the same sum.
    const EntityGuid guid = 100 + uint32_t(&k - cases);
    Character* c = Living(guid, k.at);
    made.push_back(c);
    PhysicsHandle_SetShape(c->handle, &shape);
    if (k.turned) c->SetTransform(k.at, halfTurn, false);
    // Living has already done this, but before the shape and the turn were set. Without a second
    // update the motion box would still describe the old state.
    Character_UpdateMotionBox(c);
    ModelInstance* model = ModelInstance_Construct(0);
    model->bounds.box = k.box;
    // The sphere stands far off: only the box counts.
    model->bounds.centre = Vec3{100, 100, 100};
    model->bounds.radius = 0.5f;
    answers.models.push_back({guid, model});
  }
  CorvaneMultiDamageVolume* v = Volume(0, 1.0f, 0);
  {
    // The test's models answer during this one step. The block puts the former service back before
    // the models are deleted below.
    ScopedInstall<GameEntitiesPhysObjects> models(&GameEntitiesPhysObjects_Get, &GameEntitiesPhysObjects_Install, &answers);
    MultiDamageVolume_Step(v, 0.1f);
  }
  // Worked out for the first two cases: 5.2 - 0.3 = 4.9 lies inside the limit of 5, while 5.4 -
  // 0.3 = 5.1 does not. For the last two, y covers 4.2 to 6 and -8.8 to -7.
  for (const Case& k : cases)
    EXPECT_EQ(weapons_.HitsOn(100 + uint32_t(&k - cases)), k.hits) << k.at.x << " " << k.at.y << " " << k.turned;
  for (auto& [owner, model] : answers.models) delete model;
  // The shape lives on this test's stack while the characters stay until TearDown, so their
  // handles must let go of it first.
  for (Character* c : made) c->handle->shape = nullptr;
}

TEST_F(MultiDamageVolumeTest, InsideAndOutsideModesPickTheirCharacters) {
  Living(100, Vec3{0, 0, 0});          // inside, living
  Living(101, Vec3{0, 1, 0}, 0.0f);    // inside, dead
  Living(102, Vec3{20, 0, 0});         // outside, living
  Living(103, Vec3{30, 0, 0}, 0.0f);   // outside, dead
  // The inside mode asks for a living character within the box, so just the first of the four is
  // hit.
  MultiDamageVolume_Step(Volume(0, 1.0f, 0), 0.1f);
  EXPECT_EQ(weapons_.HitsOn(100), 1u);
  EXPECT_EQ(weapons_.HitsOn(101) + weapons_.HitsOn(102) + weapons_.HitsOn(103), 0u);
  // Cleared so that the counts below belong to the second volume. The first one still exists but
  // is not stepped again.
  weapons_.sent.clear();
  // Outside: every Character the inside test refuses, the dead ones too
  // (the damage step ignores those).
  MultiDamageVolume_Step(Volume(0, 1.0f, 1, 7701), 0.1f);
  EXPECT_EQ(weapons_.HitsOn(100), 0u);
  // He stands inside the box, but the inside test refuses the dead, and the outside mode takes
  // whoever that test refuses.
  EXPECT_EQ(weapons_.HitsOn(101), 1u);
  EXPECT_EQ(weapons_.HitsOn(102), 1u);
  EXPECT_EQ(weapons_.HitsOn(103), 1u);
}

TEST_F(MultiDamageVolumeTest, ADisabledVolumeCountsDownAndAPausedOneStands) {
  Living(100, Vec3{0, 0, 0});
  CorvaneMultiDamageVolume* v = Volume(0, 0.25f, 0);
  // Cleared after loading, because the helper stores the enabled flag in the record.
  v->subclassFlags &= ~kMultiDamageVolumeEnabled;
  v->timer = 0.25f;
  MultiDamageVolume_Step(v, 0.1f);
  EXPECT_FLOAT_EQ(v->timer, 0.15f);
  // 0.15 - 0.2 = -0.05, so the timer runs out and starts again at the full 0.25. The overrun of
  // 0.05 is not carried over.
  MultiDamageVolume_Step(v, 0.2f);
  EXPECT_FLOAT_EQ(v->timer, 0.25f);  // ran out and reset, nothing hit
  EXPECT_TRUE(weapons_.sent.empty());
  // While game time stands nothing changes, lethal or not.
  PausedFlow paused;
  GameFlowView_Install(&paused);
  // Enabled and lethal, the volume would hit in every running frame. An empty list below is
  // therefore due to the pause and to the step of zero length.
  v->subclassFlags |= kMultiDamageVolumeEnabled;
  v->flags |= kMultiDamageVolumeLethal;
  MultiDamageVolume_Step(v, 0.1f);
  // The paused flow is local to this test, so it is removed here. The next step then runs without
  // a pause but with a length of 0, and that too must neither hit nor move the timer.
  GameFlowView_Install(nullptr);
  MultiDamageVolume_Step(v, 0.0f);
  EXPECT_FLOAT_EQ(v->timer, 0.25f);
  EXPECT_TRUE(weapons_.sent.empty());
}

TEST_F(MultiDamageVolumeTest, RecordVersionsAndTheSavedForm) {
  // The writer gets an outside byte of 1 and kind 0x1234 in every row, so the expected values tell
  // what each version takes from the record. Inner version 4 gives the interval but leaves the
  // outside byte and the kind at their defaults; inner version 6 gives all three. Trigger version
  // 1 enables the volume although the stored bit is off.
  struct Case {
    uint32_t triggerVersion, inner;
    bool storedEnabled;
    bool enabled;
    float interval;
    uint8_t outside;
    uint32_t kind;
  } cases[] = {
      {1, 0, false, true, 1.0f, 0, kMultiDamageVolumeDefaultKind},   // old: enabled
      {2, 0, false, false, 1.0f, 0, kMultiDamageVolumeDefaultKind},  // no game block, bit kept
      {3, 0, true, true, 1.0f, 0, kMultiDamageVolumeDefaultKind},
      {4, 4, true, true, 2.5f, 0, kMultiDamageVolumeDefaultKind},
      {4, 6, false, false, 0.5f, 1, 0x1234u},
  };
  for (const Case& c : cases) {
    auto* v = static_cast<CorvaneMultiDamageVolume*>(CorvaneMultiDamageVolume_Create(7800));
    // Cleared so that a bit left by the constructor cannot pass for one that was loaded.
    v->subclassFlags = 0;  // the stored word decides
    ZoneCameraWriterDamageVolume d;
    d.engine.trigger.version = c.triggerVersion;
    const float box[6] = {-1, 1, -1, 1, -1, 1};
    d.engine.volume = EngineClassWriter_BoxVolume(box);
    d.engine.subclassFlags = c.storedEnabled ? kMultiDamageVolumeEnabled : 0;
    d.innerVersion = c.inner;
    d.interval = c.interval;
    d.damageOutside = 1;
    d.damageKind = 0x1234u;
    const std::vector<uint8_t> bytes = ZoneCameraWriter_DamageVolume(d);
    RecordStream s(bytes);
    v->Load(&s);
    // Whatever the version, the loader must stop exactly at the end of the record.
    EXPECT_EQ(s.position, bytes.size()) << c.triggerVersion;
    EXPECT_EQ((v->subclassFlags & kMultiDamageVolumeEnabled) != 0, c.enabled) << c.triggerVersion;
    EXPECT_FLOAT_EQ(v->interval, c.interval) << c.triggerVersion;
    EXPECT_EQ(v->damageOutside, c.outside) << c.triggerVersion;
    EXPECT_EQ(v->damageKind, c.kind) << c.triggerVersion;
    // Deleted within the loop, as it is not on the fixture's list and the next row creates GUID
    // 7800 again.
    delete v;
  }
  // Saved and loaded again: the same game block.
  CorvaneMultiDamageVolume* v = Volume(kMultiDamageVolumeLethal, 0.75f, 1);
  v->damageKind = 0x55u;
  std::vector<uint8_t> saved = Saved(v);
  auto* back = static_cast<CorvaneMultiDamageVolume*>(CorvaneMultiDamageVolume_Create(7801));
  // Put on the list at once, so that TearDown deletes it.
  volumes_.push_back(back);
  RecordStream s(saved);
  back->Load(&s);
  EXPECT_EQ(s.position, saved.size());
  EXPECT_FLOAT_EQ(back->interval, 0.75f);
  EXPECT_EQ(back->damageOutside, 1u);
  EXPECT_EQ(back->damageKind, 0x55u);
  // The flags word must be exactly the lethal bit, so no other bit may creep in on the way through
  // the saved form.
  EXPECT_EQ(back->flags, kMultiDamageVolumeLethal);
}

}  // namespace
