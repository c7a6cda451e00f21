// The wounds a hit or a death leaves on a body: parts broken off its model,
// the thrown item a soldier lets go of, the marks its death counts and the
// death report of a network game.
#include <vector>

#include "animation/character/char_anim_ctrl.h"
#include "animation/model/model_instance.h"
#include "animation/playback/anim_set.h"
#include "animation/services/camera_service.h"
#include "game/flow/services/damage_record.h"
#include "animation/services/game_characters_gestures.h"
#include "animation/services/game_player_local.h"
#include "animation/services/game_player_manager.h"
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
#include "game/characters/services/game_weapons_projectiles.h"
#include "entity/core/entity_set.h"
#include "entity/placed/query_tree.h"
#include "foundation/math/quat.h"
#include "foundation/streams/attrib_set.h"
#include "game/characters/actor/actor_damage.h"
#include "game/characters/character/character_damage.h"
#include "game/characters/moves/carry_moves.h"
#include "game/characters/services/game_player_body_control.h"
#include "game/characters/services/game_player_heart_rate.h"
#include "game/characters/services/game_player_room_tests.h"
#include "game/characters/tests/characters_test_support.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/profile/stats_block.h"
#include "game/flow/services/game_player_context_move.h"
#include "game/flow/services/game_player_controllers.h"
#include "game/flow/services/game_player_input_state.h"
#include "game/flow/services/game_player_records.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_answers.h"
#include "network/base/net_game.h"
#include "physics/geometry/ray_query.h"
#include "resources/blueprint.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_answers.h"
#include "resources/tests/model_test_support.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"
#include "tools/testsupport/player_seams.h"

namespace {
constexpr uint32_t kWoundTestBlast = 0x5E7B0001u;

struct BreakingEffects : RenderEffectsAnswers {
  void Model_BreakOffPart(ObjectModel* model, int32_t part) override { breaks.push_back({model, part}); }
  std::vector<std::pair<ObjectModel*, int32_t>> breaks;
};
struct ShotCamera : CameraService {
  bool BulletCam_ShotRunning() override { return running; }
  bool running = false;
};
// An item in the "Item" group of kind, busy and released as set.
struct ThrowingWeapons : GameWeaponsHands, GameWeaponsDamageRecords, GameWeaponsSlots, GameWeaponsItemState {
  uint32_t WeaponSlot_CurrentItem(WeaponHolder*, uint32_t slot) override { return slot == kWeaponGroupItem ? 41 : 0; }
  uint32_t Item_KindCode(Actor*) override { return kind; }
  bool WeaponItem_IsBusy(WeaponHolder*, uint32_t, bool) override { return busy; }
  bool WeaponItem_IsReleased(WeaponHolder*, uint32_t) override { return released; }
  void WeaponItem_RequestRelease(WeaponHolder*, uint32_t item) override { requests.push_back(item); }
  void DamageRecord_ReportDeath(const DamageRecord&, uint32_t victim) override { reported.push_back(victim); }
  uint32_t kind = 2;
  bool busy = true, released = false;
  std::vector<uint32_t> requests, reported;
};
struct MarkTable : HudAnswers {
  bool Marks_PlacedBy(uint32_t body, uint32_t player) override { return body == markedBody && player == placer; }
  uint32_t Marks_CountUnresolved(uint32_t body) override { return body == markedBody ? unresolved : 0; }
  uint32_t markedBody = 999, placer = 999, unresolved = 0;
};
struct LocalPlayer : public GamePlayerLocal, public GamePlayerControllers {
  bool IsLocalPlayerEntity(uint32_t id) override { return id == local; }
  uint32_t LocalPlayerEntityId() override { return local; }
  uint32_t local = 999;
};

class ActorWoundsTest : public CharactersTest {
 protected:
  void SetUp() override {
    CharactersTest::SetUp();
    BlueprintWriterBlueprint types;
    types.key = kDamageTypeCategory;
    BlueprintWriterProperty& t = types.properties.emplace_back();
    t.key = t.set.key = kWoundTestBlast;
    t.set.entries.push_back(AttribWriterEntry::Make(kDamageTypeIsExplosive, AttribWriterValue::Bool(true)));
    ChunkBuilder b;
    BlueprintWriter_WriteChunk(b, 3, false, {types});
    ASSERT_TRUE(LoadBuilt(b, &Blueprint_HandleChunk));
    RenderEffectsAnswers_Install(&effects_);
    CameraService_Install(&camera_);
    GameWeaponsHands_Install(&weapons_);
    GameWeaponsDamageRecords_Install(&weapons_);
    GameWeaponsSlots_Install(&weapons_);
    GameWeaponsItemState_Install(&weapons_);
    HudAnswers_Install(&marks_);
    GamePlayerLocal_Install(&player_);
    GamePlayerControllers_Install(&player_);
  }
  void TearDown() override {
    RenderEffectsAnswers_Install(nullptr);
    CameraService_Install(nullptr);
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
    GameWeaponsProjectiles_Install(nullptr);
    HudAnswers_Install(nullptr);
    PlayerSeams_Reset();
    Blueprints_ReleaseAll();
    GameType_Reset();
    CharactersTest::TearDown();
  }
  // A soldier (or a player's body) with a controller over a bare model.
  Actor* Body(EntityGuid guid, bool soldier) {
    Actor* a = Keep(new Actor(guid));
    a->flags |= soldier ? kActorFlagAIBody : kActorFlagPlayerBody;
    a->animController = new CharAnimCtrl(a);
    a->animController->model = ModelInstance_Construct(0);
    return a;
  }
  static DamageRecord Hit(uint32_t type, float reaction, int32_t part) {
    DamageRecord r;
    r.header[0] = 7;
    r.header[1] = 999;
    r.header[3] = type;
    DamageRecord_SetAmount(&r, 10.0f);
    DamageRecord_SetDirection(&r, Vec3{0, 0, 1});
    DamageRecord_SetReactionStrength(&r, reaction);
    DamageRecord_SetHitPart(&r, part);
    return r;
  }
  BreakingEffects effects_;
  ShotCamera camera_;
  ThrowingWeapons weapons_;
  MarkTable marks_;
  LocalPlayer player_;
};
}  // namespace

// A hit with a reaction strength breaks the hit part off a soldier's model
// and marks its controller; a player's body, a hit without reaction or
// without a part, and a hit under a running bullet-camera shot of an
// externally placed body break nothing.
TEST_F(ActorWoundsTest, AHitBreaksTheHitPartOffASoldier) {
  struct Row {
    bool soldier;
    float reaction;
    int32_t part;
    bool broken;
  } rows[] = {{true, 1.0f, 5, true}, {false, 1.0f, 5, false}, {true, 0.0f, 5, false}, {true, 1.0f, -1, false}};
  EntityGuid guid = 9950;
  for (const Row& row : rows) {
    Actor* a = Body(guid++, row.soldier);
    effects_.breaks.clear();
    Actor_OnDamaged(a, Hit(0, row.reaction, row.part), false);
    ASSERT_EQ(effects_.breaks.size(), row.broken ? 1u : 0u) << row.soldier << " " << row.part;
    EXPECT_EQ((a->animController->updateFlags & 0x4u) != 0, row.broken);
    if (!row.broken) continue;
    EXPECT_EQ(effects_.breaks[0].first, a->animController->model);
    EXPECT_EQ(effects_.breaks[0].second, row.part);
  }
  Actor* placed = Body(guid, true);
  placed->externallyPlaced = 1;
  camera_.running = true;
  effects_.breaks.clear();
  Actor_OnDamaged(placed, Hit(0, 1.0f, 5), false);
  EXPECT_TRUE(effects_.breaks.empty());
}

// A blast kills a soldier in pieces (every part), unless a bullet-camera
// shot is running; a player's body keeps its parts.
TEST_F(ActorWoundsTest, ABlastDeathBreaksEveryPartOffASoldier) {
  Actor_OnKilled(Body(9960, true), Hit(kWoundTestBlast, 0.0f, -1));
  ASSERT_EQ(effects_.breaks.size(), 1u);
  EXPECT_EQ(effects_.breaks[0].second, -1);
  effects_.breaks.clear();
  Actor_OnKilled(Body(9961, false), Hit(kWoundTestBlast, 0.0f, -1));
  Actor_OnKilled(Body(9962, true), Hit(0, 0.0f, -1));
  camera_.running = true;
  Actor_OnKilled(Body(9963, true), Hit(kWoundTestBlast, 0.0f, -1));
  EXPECT_TRUE(effects_.breaks.empty());
}

// A soldier hit while its thrown item is busy and not yet let go asks the
// item to let go; any other item, an idle or released one, or a player's
// body asks nothing.
TEST_F(ActorWoundsTest, ASoldierHitWhileThrowingLetsGo) {
  struct Row {
    bool soldier;
    uint32_t kind;
    bool busy, released, asked;
  } rows[] = {{true, 2, true, false, true},
              {true, 5, true, false, false},
              {true, 2, false, false, false},
              {true, 2, true, true, false},
              {false, 2, true, false, false}};
  EntityGuid guid = 9970;
  for (const Row& row : rows) {
    Actor* a = Body(guid++, row.soldier);
    a->weaponHolder = reinterpret_cast<WeaponHolder*>(a);  // only passed back to the double
    weapons_.kind = row.kind;
    weapons_.busy = row.busy;
    weapons_.released = row.released;
    weapons_.requests.clear();
    Actor_OnDamaged(a, Hit(0, 0.0f, -1), false);
    a->weaponHolder = nullptr;
    EXPECT_EQ(weapons_.requests, row.asked ? std::vector<uint32_t>{41} : std::vector<uint32_t>{}) << row.kind;
  }
}

// In an adversarial network game a body the local player marked counts 46
// and the death is reported through the weapons; a kill by a soldier of the
// local player's side counts 52 for each unresolved mark. Single-player
// counts neither 46 nor a report.
TEST_F(ActorWoundsTest, MarksOnADeadBodyAndTheDeathReport) {
  Actor* local = Body(9980, false);
  local->faction = 1;
  player_.local = 9980;
  Actor* mate = Body(9981, true);
  mate->faction = 1;
  Actor* victim = Body(9982, true);
  victim->faction = 2;
  marks_.markedBody = 9982;
  marks_.placer = 9980;
  marks_.unresolved = 3;
  DamageRecord r = Hit(0, 0.0f, -1);
  r.header[0] = 9981;  // the team mate's kill
  const uint32_t before46 = Stats_LevelBlock().counters[46], before52 = Stats_LevelBlock().counters[52];
  Actor_OnKilled(victim, r);
  EXPECT_EQ(Stats_LevelBlock().counters[46], before46);
  EXPECT_EQ(Stats_LevelBlock().counters[52], before52 + 3);
  EXPECT_TRUE(weapons_.reported.empty());
  // A kill by the local player itself resolves nothing as a team mate's.
  Actor* second = Body(9983, true);
  second->faction = 2;
  marks_.markedBody = 9983;
  r.header[0] = 9980;
  Actor_OnKilled(second, r);
  EXPECT_EQ(Stats_LevelBlock().counters[52], before52 + 3);
  GameType_SetSinglePlayer(false);
  GameType_Set(4);
  GameType_ApplyFlags(4);
  ASSERT_TRUE(GameType_IsAdversarial());
  Actor* third = Body(9984, true);
  marks_.markedBody = 9984;
  Actor_OnKilled(third, r);
  EXPECT_EQ(Stats_LevelBlock().counters[46], before46 + 1);
  EXPECT_EQ(weapons_.reported, std::vector<uint32_t>{9984});
}

// The local player's kills count only across teams: a same-team kill, and
// a kill by a soldier, count nothing.
TEST_F(ActorWoundsTest, TheLocalPlayersKillsCountOnlyAcrossTeams) {
  Actor* local = Body(9985, false);
  local->faction = 1;
  player_.local = 9985;
  Actor* soldier = Body(9986, true);
  soldier->faction = 2;
  struct Row {
    uint32_t attacker, faction;
    bool counted;
  } rows[] = {{9985, 1, false}, {9985, 2, true}, {9986, 1, false}};
  EntityGuid guid = 9987;
  for (const Row& row : rows) {
    Actor* victim = Body(guid++, true);
    victim->faction = row.faction;
    DamageRecord r = Hit(0, 0.0f, -1);
    r.header[0] = row.attacker;
    const uint32_t before = Stats_LevelBlock().counters[0];
    Actor_OnKilled(victim, r);
    EXPECT_EQ(Stats_LevelBlock().counters[0], before + (row.counted ? 1u : 0u)) << row.attacker << " " << row.faction;
  }
}

// A ragdoll body picked up leaves the corpse set, plays its last pose
// beneath the animation and stands where the carrier's parent places it;
// without a parent it keeps its own place.
TEST_F(ActorWoundsTest, LeavingTheRagdollFollowsTheParent) {
  Actor* a = Body(9990, true);
  a->ragdollLatched = 1;
  ASSERT_TRUE(EntitySet_InsertRuntimeUnique(CorpseSet(), a));
  FixedTransformSource parent;
  parent.position = Vec3{3, 0, 4};
  Quat_FromAxisAngle(&parent.rotation, Vec3{0, 1, 0}, 1.5707964f);
  Actor_LeaveRagdoll(a, &parent);
  EXPECT_EQ(a->ragdollLatched, 0);
  EXPECT_EQ(EntitySet_FindRuntimeByGuid(CorpseSet(), a->guid), nullptr);
  EXPECT_NE(AnimSet_FindInstance(&a->animController->model->animSet, kAnimStoredPoseId), nullptr);
  EXPECT_FLOAT_EQ(a->GetPosition().x, 3.0f);
  EXPECT_FLOAT_EQ(a->GetPosition().z, 4.0f);
  EXPECT_NEAR(Matrix3_Column(a->GetOrientation(), 2).x, 1.0f, 1e-5f);
  Actor* b = Body(9991, true);
  b->SetTransform(Vec3{1, 0, 2}, Matrix3_Identity());
  b->ragdollLatched = 1;
  Actor_LeaveRagdoll(b, nullptr);
  EXPECT_FLOAT_EQ(b->GetPosition().x, 1.0f);
  EXPECT_FLOAT_EQ(b->GetPosition().z, 2.0f);
}

namespace {
struct DecalEffects : RenderEffectsAnswers {
  bool Decal_FindSet(uint32_t key, DecalSetInfo* out) override {
    out->variantCount = 1;
    return key == 0x5E7B0002u;
  }
  bool Decal_Place(const DecalRequest&) override { return ++world, true; }
  bool Decal_PlaceOnModel(const DecalRequest&, ObjectModel* model) override { return models.push_back(model), true; }
  int world = 0;
  std::vector<ObjectModel*> models;
};
uint32_t g_woundRayOwner = 0;
// The entity pass of a ray outside a game: everything is hit 1 m out, by
// the owner named (0: the static world).
bool WoundRayPass(const RayQuery& query, RayHit* hit) {
  if (g_woundRayOwner != 0 && query.ignoreGuid == g_woundRayOwner) return false;
  hit->distance = 1.0f;
  hit->ownerGuid = g_woundRayOwner;
  hit->worldHit = g_woundRayOwner == 0;
  return true;
}
}  // namespace

// The blood decal of a hit goes on the model of the body the ray meets (the
// wounded body itself included), else on the world.
TEST_F(ActorWoundsTest, BloodGoesOnTheModelOfTheBodyTheRayMeets) {
  BlueprintWriterBlueprint decals;
  decals.key = kBloodDecalBlueprint;
  BlueprintWriterProperty& e = decals.properties.emplace_back();
  e.key = e.set.key = kBloodDecalBlueprint;
  e.set.entries.push_back(AttribWriterEntry::Make(kBloodDecalSet, AttribWriterValue::Hash(0x5E7B0002u)));
  ChunkBuilder b;
  BlueprintWriter_WriteChunk(b, 3, false, {decals});
  ASSERT_TRUE(LoadBuilt(b, &Blueprint_HandleChunk));
  DecalEffects fx;
  RenderEffectsAnswers_Install(&fx);
  NetGame_End();  // outside a game the ray's entity pass is the physical one
  PlacedObject_SetPhysicalRayPass(&WoundRayPass);
  Actor* victim = Keep(new Actor(9995));
  Keep(new Actor(9996));  // the attacker: another body
  Actor* behind = Keep(new Actor(9997));
  ObjectModel* model = ModelInstance_Construct(0);
  behind->renderModel.modelInstance = model;  // owned by the body
  DamageRecord r = Hit(0, 0.0f, -1);
  r.header[0] = 9996;
  g_woundRayOwner = 9997;
  Actor_OnDamaged(victim, r, false);
  EXPECT_EQ(fx.models, std::vector<ObjectModel*>{model});
  EXPECT_EQ(fx.world, 0);
  g_woundRayOwner = 0;
  Actor_OnDamaged(victim, r, false);
  EXPECT_EQ(fx.world, 1);
  EXPECT_EQ(fx.models.size(), 1u);
  // The ray starts on the wound: the wounded body is not skipped.
  ObjectModel* own = ModelInstance_Construct(0);
  victim->renderModel.modelInstance = own;
  g_woundRayOwner = victim->guid;
  Actor_OnDamaged(victim, r, false);
  EXPECT_EQ(fx.models, (std::vector<ObjectModel*>{model, own}));
  EXPECT_EQ(fx.world, 1);
  g_woundRayOwner = 0;
  PlacedObject_SetPhysicalRayPass(nullptr);
}

// The bullet camera shows a character's body through the X-ray view only
// when the body has a model to draw it with.
TEST_F(ActorWoundsTest, OnlyABodyWithAModelShowsTheXRay) {
  Actor* a = Keep(new Actor(9998));
  EXPECT_FALSE(a->XRayCapable());
  a->renderModel.modelInstance = ModelInstance_Construct(0);  // owned by the body
  EXPECT_TRUE(a->XRayCapable());
}
