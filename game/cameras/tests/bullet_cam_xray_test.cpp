// The X-ray organs over writer-made organ sets and a target whose X-ray
// model carries the organs' bones: the line search (the nearest three in
// order, exclusive organs, missing bones), a replay's organs, the pieces
// and the achievement events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/model/model_instance.h"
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
#include "animation/tests/anim_test_support.h"
#include "game/cameras/bulletcam/bullet_cam_director.h"
#include "game/cameras/bulletcam/bullet_cam_record.h"
#include "game/cameras/bulletcam/bullet_cam_start.h"
#include "game/cameras/bulletcam/bullet_cam_xray.h"
#include "game/cameras/bulletcam/bullet_cam_shot.h"
#include "game/cameras/bulletcam/cutscene_shots.h"
#include "game/cameras/bulletcam/impact_shot.h"
#include "game/cameras/game_cameras.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_answers.h"
#include "game/cameras/tests/bullet_cam_test_support.h"
#include "game/characters/actor/actor.h"
#include "game/flow/levels/delayed_messages.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_answers.h"
#include "network/base/net_game.h"
#include "resources/blueprint.h"
#include "tools/blueprint_writer.h"

namespace bullet_cam_xray_test {

constexpr uint32_t kTarget = 7200;
constexpr uint32_t kHalfX = 0xf1543dd3u, kHalfY = 0x263a7914u, kHalfZ = 0x5b20b455u;
constexpr uint32_t kBone = 0x714f9fb5u, kPiece = 0xe7814c81u, kAchievement = 0x35e448cbu;

class XRayEntities : public GameEntitiesXRay {
 public:
  uint32_t Character_XRayModel(uint32_t guid) override { return guid == kTarget ? NameHash_Compute("xbody_xray") : 0; }
  bool Body_XRayCapable(uint32_t) override { return true; }
  void XRayState_Enable(uint32_t, const Vec3&, bool showsPiece) override { enabled.push_back(showsPiece); }
  void XRayState_SetView(uint32_t guid, ObjectModel* reference, const Vec3&, const Vec3&, const Matrix3&,
                         float strength) override {
    views.push_back({guid, reference, strength});
  }
  struct View {
    uint32_t guid;
    ObjectModel* reference;
    float strength;
  };
  std::vector<bool> enabled;
  std::vector<View> views;
};

class Achievements : public GameMultiplayerAnswers {
 public:
  void AchievementEvent_Dispatch(uint32_t eventId, int32_t, float) override { events.push_back(eventId); }
  void GameCallback_Invoke(uint32_t key) override { events.push_back(key); }
  std::vector<uint32_t> events;
};

bool XRayRoute(NetMessage*) { return true; }

// One organ: its bone on the X-ray model at `at` (none: no bone there).
struct Organ {
  const char* name;
  Vec3 at;
  bool exclusive = false;
  bool pieceAtStart = false;
  bool hasBone = true;
};

class BulletCamXRayTest : public AnimTestBase {
 protected:
  void SetUp() override {
    AnimTestBase::SetUp();
    ActorSets_Init();
    ASSERT_TRUE(NetGame_Begin(&XRayRoute));
    DelayedMessages_Reset();
    GameEntitiesXRay_Install(&entities);
    GameMultiplayerAnswers_Install(&mp);
    BulletCamDirector_CreateLocal();
    d = BulletCamDirector_Local();
    AddSkeleton("xbody", 1);
    AddSkeleton("xbody_xray", 1);
    target = new Actor(kTarget);
    target->renderModel.modelInstance = ModelInstance_Construct(NameHash_Compute("xbody"));  // owned by the body
    ASSERT_TRUE(target->renderModel.modelInstance);
    // The bullet enters at z = -1 and leaves at z = 1 along +z.
    std::vector<BulletPathEvent> p = {
        BulletCamTest_Point(kBulletPathMuzzle, Vec3{0, 0, -10}),
        BulletCamTest_Point(kBulletPathEntityEntry, Vec3{0, 0, -1}, kTarget, kBulletPathTargetBit),
        BulletCamTest_Point(kBulletPathEntityExit, Vec3{0, 0, 1}, kTarget)};
    BulletCamDirector_SetPath(d, p.data(), uint32_t(p.size()));
    for (BulletPathEvent& e : p) BulletPathEvent_Destroy(&e);
    BulletCamDirector_SetTarget(d, kTarget);
  }
  void TearDown() override {
    BulletCamDirector_DestroyLocal();
    delete target;
    Blueprints_ReleaseAll();
    DelayedMessages_Clear();
    NetGame_End();
    GameMultiplayerAnswers_Install(nullptr);
    GameEntitiesPlaneProbes_Install(nullptr);
    GameEntitiesXRay_Install(nullptr);
    GameEntitiesGhosts_Install(nullptr);
    GameEntitiesPlayerInfo_Install(nullptr);
    GameEntitiesPlayerTeams_Install(nullptr);
    GameEntitiesNetPlayers_Install(nullptr);
    GameEntitiesContacts_Install(nullptr);
    GameEntitiesDamage_Install(nullptr);
    GameEntitiesPhysObjects_Install(nullptr);
    GameEntitiesPickups_Install(nullptr);
    GameEntitiesTraps_Install(nullptr);
    GameEntitiesAreas_Install(nullptr);
    GameEntitiesAirlocks_Install(nullptr);
    GameEntitiesTriggers_Install(nullptr);
    GameEntitiesViewpoints_Install(nullptr);
    GameEntitiesSquads_Install(nullptr);
    AnimTestBase::TearDown();
  }
  // The organ sets (each an Actor, with a box of half-size 0.5, a piece and
  // an achievement event named after it) and their bones on the X-ray model.
  void Organs(const std::vector<Organ>& organs) {
    BlueprintWriterBlueprint bp;
    bp.key = kXRayOrganBlueprint;
    bp.name = "XRayOrgan";
    BlueprintWriterProperty& actor = bp.properties.emplace_back();
    actor.key = actor.set.key = kXRayOrganKind;
    actor.set.name = "Actor";
    std::vector<LocatorDesc> bones;
    for (const Organ& o : organs) {
      BlueprintWriterProperty& p = bp.properties.emplace_back();
      p.key = p.set.key = NameHash_Compute(o.name);
      p.set.parentKey = kXRayOrganKind;
      p.set.name = o.name;
      const std::string bone = std::string(o.name) + ".bone";
      auto add = [&](uint32_t key, AttribWriterValue v) { p.set.entries.push_back(AttribWriterEntry::Make(key, v)); };
      add(kHalfX, AttribWriterValue::Float(0.5f));
      add(kHalfY, AttribWriterValue::Float(0.5f));
      add(kHalfZ, AttribWriterValue::Float(0.5f));
      add(kBone, AttribWriterValue::Hash(NameHash_Compute(bone.c_str())));
      add(kPiece, AttribWriterValue::Hash(NameHash_Compute((std::string(o.name) + ".piece").c_str())));
      add(kAchievement, AttribWriterValue::Hash(Event(o.name)));
      if (o.exclusive) add(kXRayExclusive, AttribWriterValue::Bool(true));
      if (o.pieceAtStart) add(kXRayShowPieceAtStart, AttribWriterValue::Bool(true));
      if (o.hasBone) bones.push_back(Point(bone.c_str(), -1, o.at));
    }
    ChunkBuilder b;
    BlueprintWriter_WriteChunk(b, 3, false, {bp});
    ASSERT_TRUE(LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* r) { return Blueprint_HandleChunk(h, r); }));
    AddLocators("xbody_xray", bones);
  }
  static uint32_t Event(const char* organ) { return NameHash_Compute((std::string(organ) + ".event").c_str()); }
  std::vector<uint32_t> Chosen() const {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < d->organCount; ++i) out.push_back(d->organs[i].nameHash);
    return out;
  }
  static uint32_t H(const char* name) { return NameHash_Compute(name); }

  XRayEntities entities;
  Achievements mp;
  BulletCamDirector* d = nullptr;
  Actor* target = nullptr;
};

// Five organs crossed: the three nearest to the line stay, ordered along the
// bullet; an organ whose bone the X-ray model lacks is never chosen, however
// near; the X-ray model is bound only for the search.
TEST_F(BulletCamXRayTest, TheLineSearchKeepsTheNearestThreeInOrderAlongTheBullet) {
  Organs({{"far.side", Vec3{0.4f, 0, -0.2f}},
          {"front", Vec3{0.1f, 0, -0.5f}},
          {"wide", Vec3{0.3f, 0, 0.6f}},
          {"back", Vec3{0.0f, 0, 0.8f}},
          {"middle", Vec3{0.2f, 0, 0.2f}},
          {"boneless", Vec3{0, 0, 0}, false, false, false},
          {"missed", Vec3{3.0f, 0, 0}}});
  EXPECT_EQ(BulletCamDirector_SelectOrgans(d, nullptr), nullptr) << "no rule set named";
  EXPECT_EQ(Chosen(), (std::vector<uint32_t>{H("front"), H("middle"), H("back")}));
  EXPECT_FLOAT_EQ(d->organs[0].position.z, -0.5f);
  EXPECT_FLOAT_EQ(d->organs[2].position.z, 0.8f);
  EXPECT_FALSE(d->organListReplaced);
  EXPECT_EQ(target->renderModel.modelInstance->modelHashes[2], 0u) << "slot 2 restored";
  // Damaging the chosen organs raises their events: the choice is local.
  BulletCamDirector_DamageOrgan(d, 0);
  BulletCamDirector_DamageOrgan(d, 2);
  EXPECT_EQ(mp.events, (std::vector<uint32_t>{Event("front"), Event("back")}));
}

// Exclusive organs replace the ordinary ones whichever the sets' order.
TEST_F(BulletCamXRayTest, AnExclusiveOrganAfterTwoOrdinaryOnesLeavesOnlyExclusiveOrgans) {
  Organs({{"lung", Vec3{0, 0, -0.5f}}, {"rib", Vec3{0.1f, 0, 0.5f}}, {"heart.x", Vec3{0.3f, 0, 0}, true},
          {"spine.x", Vec3{0.4f, 0, 0.4f}, true}});
  BulletCamDirector_SelectOrgans(d, nullptr);
  EXPECT_EQ(Chosen(), (std::vector<uint32_t>{H("heart.x"), H("spine.x")}));
  EXPECT_TRUE(d->organListReplaced);
}

// A replay shows the sender's organs (placed on this machine's bones, a
// name without a set at the entry point) although the line search would
// choose others, and damaging them raises no events.
TEST_F(BulletCamXRayTest, AReplayShowsTheSendersOrgansAndRaisesNoEvents) {
  Organs({{"front", Vec3{0, 0, -0.5f}}, {"missed", Vec3{3.0f, 0, 0}}});
  BulletCamShotRecord record;
  record.organCount = 2;
  record.organs[0] = H("missed");
  record.organs[1] = H("unknown");
  BulletCamDirector_SelectOrgans(d, &record);
  EXPECT_EQ(Chosen(), (std::vector<uint32_t>{H("missed"), H("unknown")}));
  EXPECT_FLOAT_EQ(d->organs[0].position.x, 3.0f);
  EXPECT_FLOAT_EQ(d->organs[1].position.z, -1.0f) << "the entry point";
  EXPECT_FALSE(d->selectingOrgans);
  BulletCamDirector_DamageOrgan(d, 0);
  BulletCamDirector_DamageOrgan(d, 1);
  EXPECT_TRUE(mp.events.empty());
  EXPECT_TRUE(d->hitStarted);
}

// Without 0xf7cfb16c nothing hangs at the X-ray start and each piece comes
// with its organ's damage; with it the piece hangs from the start and turns
// to its damaged list.
TEST_F(BulletCamXRayTest, PiecesHangOnlyWhenTheBulletReachesTheirOrganUnlessShownAtStart) {
  Organs({{"front", Vec3{0, 0, -0.5f}}, {"back", Vec3{0, 0, 0.5f}}});
  BulletCamDirector_SelectOrgans(d, nullptr);
  ASSERT_EQ(d->organCount, 2u);
  BulletCamDirector_ShowXRay(d, kTarget);
  EXPECT_EQ(d->xrayEntityId, kTarget);
  EXPECT_EQ(entities.enabled, std::vector<bool>{false});
  EXPECT_EQ(d->organs[0].piece, nullptr);
  EXPECT_EQ(d->organs[1].piece, nullptr);
  BulletCamDirector_DamageOrgan(d, 1);
  EXPECT_EQ(d->organs[0].piece, nullptr);
  ASSERT_NE(d->organs[1].piece, nullptr);
  EXPECT_TRUE(d->organs[1].piece->IsAttached());
  EXPECT_EQ(d->organs[1].piece->list.ids[0], kXRayPieceDamagedId);
  EXPECT_EQ(d->organs[1].piece->attachId, int32_t(1u - 0x3fe5c596u));
  BulletCamDirector_ClearXRay(d);
  EXPECT_EQ(d->organCount, 0u);
  EXPECT_EQ(d->xrayEntityId, 999u);
  EXPECT_EQ(target->renderModel.modelInstance->nodes, nullptr) << "the pieces are taken off";
  EXPECT_EQ(target->renderModel.modelInstance->modelHashes[2], 0u);
}

TEST_F(BulletCamXRayTest, AnOrganShownAtStartHangsItsPieceWhenTheViewBegins) {
  Organs({{"front", Vec3{0, 0, -0.5f}, false, true}, {"back", Vec3{0, 0, 0.5f}}});
  BulletCamDirector_SelectOrgans(d, nullptr);
  ASSERT_EQ(d->organCount, 2u);
  EXPECT_TRUE(d->organShowsPiece);
  BulletCamDirector_ShowXRay(d, kTarget);
  EXPECT_EQ(entities.enabled, std::vector<bool>{true});
  ASSERT_NE(d->organs[0].piece, nullptr);
  EXPECT_EQ(d->organs[0].piece->list.ids[0], kXRayPieceStartId);
  EXPECT_EQ(d->organs[1].piece, nullptr);
  BulletCamDirector_DamageOrgan(d, 0);
  EXPECT_EQ(d->organs[0].piece->list.ids[0], kXRayPieceDamagedId);
}

// ---- the frame's bullet model and X-ray view, reached through the camera
// service (the game frame's draw step and the player manager), not through
// the director's own update.

class ViewShot : public BulletCamShot {
 public:
  uint32_t TypeHash() const override { return 0x5eed0301u; }
  void Init(const AttribSet*, const AttribSet*, const AttribSet*) override {}
  void ComputeCamera(Vec3* bp, Vec3* bd, Vec3* cp, Matrix3* basis) override {
    *bp = Vec3{0, 0, 2};
    *bd = Vec3{0, 0, 1};
    *cp = Vec3{1, 0, 0};
    *basis = Matrix3_Identity();
  }
  void GetXRayView(Vec3* reference, Vec3* focus, Matrix3* frame, float* strength) override {
    *reference = *focus = Vec3{0, 0, 0};
    *frame = Matrix3_Identity();
    *strength = 0.75f;
  }
  void AfterXRayView() override { ++afterViews; }
  int afterViews = 0;
};

// The bullet model's tail bone sits half a unit behind it.
class TailModel : public ObjectModel {
 public:
  TailModel() : ObjectModel(0) {}
  bool FindBoneByHash(uint32_t bone, Matrix3* rotation, Vec3* at, uint32_t, int32_t) override {
    if (bone != kBulletModelTrailBone) return false;
    *rotation = this->rotation;
    *at = Vec3_Add(position, Vec3{0, 0, -0.5f});
    return true;
  }
};

class TrailEffects : public RenderEffectsAnswers {
 public:
  void SetEffectTransform(uint32_t id, const Vec3& at, const Matrix3&, uint32_t) override {
    moves.push_back({id, at});
  }
  struct Move {
    uint32_t id;
    Vec3 at;
  };
  std::vector<Move> moves;
};

TEST_F(BulletCamXRayTest, TheBulletModelAndTheXRayViewFollowTheShotThroughTheCameraService) {
  TrailEffects effects;
  RenderEffectsAnswers_Install(&effects);
  ViewShot* shot = new ViewShot;
  shot->duration = 1.0f;
  ASSERT_TRUE(BulletCamDirector_QueueShot(d, shot));
  shot->Start();
  TailModel* model = new TailModel;  // the director's from here on
  d->bulletModel = model;
  d->trailEffectId = 55;
  d->xrayEntityId = kTarget;
  d->spinAngle = 0.5f;
  d->Update();
  EXPECT_TRUE(entities.views.empty()) << "the director's update leaves the X-ray view to the player manager";
  EXPECT_EQ(model->position.z, 0.0f) << "and the bullet model to the game frame";
  EXPECT_EQ(d->bulletPosition.z, 2.0f);
  ASSERT_TRUE(d->exitShown) << "the bullet at z = 2 passed the exit";
  d->exitShown = 0;  // back before it, for the trail

  GameCameraService service;
  service.BulletCam_UpdateXRayView();
  ASSERT_EQ(entities.views.size(), 1u);
  EXPECT_EQ(entities.views[0].guid, kTarget);
  EXPECT_EQ(entities.views[0].reference, model) << "the bullet model is the view's reference model";
  EXPECT_EQ(entities.views[0].strength, 0.75f);
  EXPECT_EQ(shot->afterViews, 1);

  service.BulletCam_DrawStep();
  EXPECT_EQ(model->position.z, 2.0f);
  EXPECT_NE(model->rotation.m[0][0], 1.0f) << "turned by the spin";
  ASSERT_EQ(effects.moves.size(), 1u);
  EXPECT_EQ(effects.moves[0].id, 55u);
  EXPECT_EQ(effects.moves[0].at.z, 1.5f) << "the trail rides on the model's tail";
  d->exitShown = 1;
  service.BulletCam_DrawStep();
  EXPECT_EQ(effects.moves.size(), 1u) << "not after the exit";

  BulletCam_EndShot(d, false);
  service.BulletCam_DrawStep();
  service.BulletCam_UpdateXRayView();
  EXPECT_EQ(entities.views.size(), 1u) << "nothing while idle";
  RenderEffectsAnswers_Install(nullptr);
}

// The X-ray organ shot places the organ definitions on its live target:
// the ones within reach of the hit, nearest first; its impact model hangs
// at the impact bone from the impact on and is told "finished" at the end;
// the X-ray view looks at that bone.
TEST_F(BulletCamXRayTest, TheOrganShotChoosesPlacedOrgansAndHangsItsImpactModel) {
  Organs({{"lung", Vec3{0, 0, 0.6f}}, {"heart", Vec3{0, 0, 0.1f}}, {"knee", Vec3{0, 0, 5}}});
  XRayOrganShot s;
  s.director = d;
  s.duration = 3.0f;
  s.impactTime = 1.0f;
  s.useVignette = 1;
  s.vignetteMaxRadius = 2.0f;
  s.organMin = s.organMax = 10;
  s.organMaxDistance = 1.0f;
  s.hitPoint = Vec3{0, 0, 0};
  s.impactModel = H("impact.model");
  s.impactBone = H("heart.bone");
  s.Start();
  EXPECT_EQ(Chosen(), (std::vector<uint32_t>{H("heart"), H("lung")}));
  EXPECT_NEAR(s.organTimes[0], 1.0f + 0.1f / 2.0f * 2.0f, 1e-4f);
  ObjectModel* model = target->renderModel.modelInstance;
  float step = 0.5f;
  s.Update(&step);
  EXPECT_EQ(AttachNodeList_FindById(model->nodes, int32_t(kXRayImpactAttachId)), nullptr) << "before the impact";
  step = 0.6f;
  s.Update(&step);
  AttachNode* n = AttachNodeList_FindById(model->nodes, int32_t(kXRayImpactAttachId));
  ASSERT_NE(n, nullptr);
  s.Update(&step);
  EXPECT_EQ(n, AttachNodeList_FindById(model->nodes, int32_t(kXRayImpactAttachId))) << "hung once";
  Vec3 reference, focus;
  Matrix3 frame;
  float strength = 0.0f;
  s.GetXRayView(&reference, &focus, &frame, &strength);
  EXPECT_NEAR(reference.z, 0.1f, 1e-4f);
  s.End();
  const IdListAttachment* node = static_cast<const IdListAttachment*>(n);
  EXPECT_EQ(node->components[0].list.count, 1u);
  EXPECT_EQ(node->components[0].list.ids[0], kXRayImpactFinishedId);
}

}  // namespace bullet_cam_xray_test
