// The game's X-ray probe events of a cutscene: 1001 drives a character's
// probe between two bones of its model, 1002 lets another actor's model
// feed a probe and 1003 undoes that link. Loaded from the chunks the
// cutscene writer makes, run on characters with real models; the probes
// are records of a game-entity double.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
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
#include "app/console.h"
#include "entity/objects/game_object.h"
#include "game/flow/sound_handle_holder.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/name_hash.h"
#include "game/cameras/cutscene/cutscene_actor.h"
#include "game/cameras/cutscene/cutscene_game.h"
#include "game/cameras/cutscene/cutscene_loader.h"
#include "game/cameras/cutscene/cutscene_parts.h"
#include "game/cameras/cutscene/cutscene_player.h"
#include "resources/chunk_dispatcher.h"
#include "tools/chunk_builder.h"
#include "tools/cutscene_chunk_writer.h"
#include "game/cameras/tests/cutscene_test_support.h"

namespace cutscene_probe_events {

bool NoFile(const char*) { return false; }

// What the cutscene set on one probe.
struct ProbeRecord {
  ModelInstance* model = nullptr;
  Vec3 first{0, 0, 0}, second{0, 0, 0}, origin{0, 0, 0}, direction{0, 0, 0};
  float firstValue = -1.0f, secondValue = -1.0f;
  bool active = true;
  bool destroyed = false;
};

// Hands out probe records (as opaque probes) and records what is set on them.
struct ProbeEntities : GameEntitiesPlaneProbes {
  std::vector<std::unique_ptr<ProbeRecord>> records;
  static ProbeRecord* R(PlaneProbe* p) { return reinterpret_cast<ProbeRecord*>(p); }
  PlaneProbe* PlaneProbe_CreateForModel(ModelInstance* model) override {
    records.push_back(std::make_unique<ProbeRecord>());
    records.back()->model = model;
    return reinterpret_cast<PlaneProbe*>(records.back().get());
  }
  void PlaneProbe_Destroy(PlaneProbe* p) override { R(p)->destroyed = true; }
  void PlaneProbe_SetFirstPoint(PlaneProbe* p, const Vec3& v) override { R(p)->first = v; }
  void PlaneProbe_SetSecondPoint(PlaneProbe* p, const Vec3& v) override { R(p)->second = v; }
  void PlaneProbe_SetSecondValue(PlaneProbe* p, float v) override { R(p)->secondValue = v; }
  void PlaneProbe_SetActive(PlaneProbe* p, bool on) override { R(p)->active = on; }
  void PlaneProbe_SetOrigin(PlaneProbe* p, const Vec3& v) override { R(p)->origin = v; }
  void PlaneProbe_SetDirectionPoint(PlaneProbe* p, const Vec3& v) override { R(p)->direction = v; }
  void PlaneProbe_SetFirstValue(PlaneProbe* p, float v) override { R(p)->firstValue = v; }
  void PlaneProbe_SetModel(PlaneProbe* p, ModelInstance* m) override { R(p)->model = m; }
};

void ExpectNear(const Vec3& a, const Vec3& b) {
  EXPECT_NEAR(a.x, b.x, 2e-3f);
  EXPECT_NEAR(a.y, b.y, 2e-3f);
  EXPECT_NEAR(a.z, b.z, 2e-3f);
}

class CutsceneProbeEventsTest : public AnimTestBase {
 protected:
  ProbeEntities entities;
  uint32_t boneA = 0, boneB = 0;
  void SetUp() override {
    AnimTestBase::SetUp();
    if (!Console_IsInitialised()) Console_Init();
    AddSkeleton("hero", 3);  // bones 0, 1, 2 one apart along y
    AddLocators("hero", {Point("root", 0), Point("tip", 2)});
    boneA = NameHash_Compute("root");
    boneB = NameHash_Compute("tip");
    ChunkDispatcher_Reset();
    CutsceneLoader_Install();
    CutsceneActor_SetResourceLoader(&NoFile);
    GameEntitiesPlaneProbes_Install(&entities);
  }
  void TearDown() override {
    CutsceneRegistry_Clear();
    ChunkDispatcher_Reset();
    CutsceneActor_SetResourceLoader(nullptr);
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
  // Two characters with the "hero" model: "hero" and "xray".
  static CutsceneDesc Desc() {
    CutsceneDesc c;
    c.name = "probes";
    c.length = 20.0f;
    c.modelNames.items = {{0, "hero"}};
    const float a[3] = {0, 0, 0}, b[3] = {0, 0, 0.001f};  // standing (almost) still
    for (const char* name : {"hero", "xray"}) {
      CutsceneActorDesc& actor = c.actors.emplace_back();
      actor.type = 2;
      actor.name = name;
      actor.version = 26;
      actor.models = {0};
      actor.tracks.push_back(CutsceneWriter_StraightTrack(a, b, 0.0f, 20.0f));
    }
    return c;
  }
  static CutscenePlayer* Load(const CutsceneDesc& c) { return CutsceneTest_Load(c); }
  static CutsceneEventCommonDesc At(const char* target) {
    CutsceneEventCommonDesc d;
    d.target = target;
    return d;
  }
  static GameCutsceneCharacterActor* Actor(CutscenePlayer* p, uint32_t i) {
    EXPECT_TRUE(p->actors[i]->IsGameCharacter());
    return static_cast<GameCutsceneCharacterActor*>(p->actors[i]);
  }
  // Loads the cutscene (all its events read) and starts it.
  void Start(const CutsceneDesc& c, uint32_t events, CutscenePlayer** p, GameCutsceneCharacterActor** hero,
             GameCutsceneCharacterActor** xray) {
    *p = Load(c);
    ASSERT_NE(*p, nullptr);
    ASSERT_EQ((*p)->eventCount, events);
    CutscenePlayer_Start(*p, false);
    *hero = Actor(*p, 0);
    *xray = Actor(*p, 1);
  }
  // Gives a started actor a probe of its own model, as an earlier event would.
  ProbeRecord* Hold(GameCutsceneCharacterActor* a) {
    GameCutsceneActor_HoldProbe(a, entities.PlaneProbe_CreateForModel(a->model));
    return ProbeEntities::R(GameCutsceneActor_HeldProbe(a));
  }
  void Bones(ModelInstance* m, Vec3* a, Vec3* b) const {
    ASSERT_TRUE(ModelInstance_FindBoneByHash(m, boneA, a, nullptr, true, -1));
    ASSERT_TRUE(ModelInstance_FindBoneByHash(m, boneB, b, nullptr, true, -1));
    ASSERT_NEAR(Vec3_Length(Vec3_Sub(*b, *a)), 2.0f, 1e-4f);
  }
};

// A fresh probe (not kept) made at Fire spreads from bone A to bone B over
// the spread time and grows to its scale over the grow time; a grow time
// of 0 leaves its value at 0. The body layouts with and without the word of
// version 14 and the two words before the bones all read alike.
TEST_F(CutsceneProbeEventsTest, AFreshProbeSpreadsBetweenTheBonesAndGrows) {
  struct Case {
    uint32_t version, layout;
    float growTime;
    float valueAt2, valueAt5;  // elapsed 1 s and 4 s with scale 0.5
  } kCases[] = {{14, 2, 4.0f, 0.125f, 0.5f}, {11, 1, 2.0f, 0.25f, 0.5f}, {14, 2, 0.0f, 0.0f, 0.0f}};
  for (const Case& k : kCases) {
    SCOPED_TRACE(testing::Message() << "version " << k.version << " layout " << k.layout << " grow " << k.growTime);
    CutsceneDesc c = Desc();
    CutscenePlaneProbeEventDesc probe;
    probe.layout = k.layout;
    probe.spreadTime = 2.0f;
    probe.scale = 0.5f;
    probe.growTime = k.growTime;
    probe.boneA = boneA;
    probe.boneB = boneB;
    c.events.push_back(CutsceneWriter_PlaneProbeEvent(1.0f, k.version, At("hero"), probe));
    CutscenePlayer* p = Load(c);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->eventCount, 1u);
    entities.records.clear();
    CutscenePlayer_Start(p, false);
    GameCutsceneCharacterActor* hero = Actor(p, 0);
    ASSERT_NE(hero->model, nullptr);
    CutscenePlayer_Update(p, 2.0f);
    ASSERT_EQ(entities.records.size(), 1u);
    ProbeRecord* r = entities.records[0].get();
    EXPECT_EQ(r->model, hero->model);
    EXPECT_EQ(hero->model->stateFlags & 1u, 1u);
    EXPECT_EQ(r->secondValue, 0.0f);
    EXPECT_FALSE(r->active);
    Vec3 a, b;
    Bones(hero->model, &a, &b);
    ExpectNear(r->origin, a);
    ExpectNear(r->first, a);
    ExpectNear(r->second, Vec3_Lerp(a, b, 0.5f));
    ExpectNear(r->direction, r->second);
    EXPECT_FLOAT_EQ(r->firstValue, k.valueAt2);
    CutscenePlayer_Update(p, 3.0f);
    ExpectNear(r->second, b);
    EXPECT_FLOAT_EQ(r->firstValue, k.valueAt5);
    ModelInstance* model = hero->model;
    p->events[0]->Stop();
    EXPECT_EQ(model->stateFlags & 1u, 0u);
    EXPECT_TRUE(r->destroyed);
    EXPECT_EQ(GameCutsceneActor_HeldProbe(hero), nullptr);
    CutscenePlayer_Stop(p);
    CutsceneRegistry_Clear();
  }
}

// A kept probe is driven from where it stands (first and second point,
// second value, active by value) and only cleared at Stop; one not kept is
// freed.
TEST_F(CutsceneProbeEventsTest, AKeptProbeIsClearedAtStopAndAnotherFreed) {
  for (uint8_t keep : {uint8_t(1), uint8_t(0)}) {
    SCOPED_TRACE(testing::Message() << "keep " << int(keep));
    CutsceneDesc c = Desc();
    CutscenePlaneProbeEventDesc probe;
    probe.spreadTime = 4.0f;
    probe.scale = 2.0f;
    probe.growTime = 2.0f;
    probe.keep = keep;
    probe.boneA = boneA;
    probe.boneB = boneB;
    c.events.push_back(CutsceneWriter_PlaneProbeEvent(1.0f, 14, At("hero"), probe));
    CutscenePlayer* p = Load(c);
    ASSERT_NE(p, nullptr);
    entities.records.clear();
    CutscenePlayer_Start(p, false);
    GameCutsceneCharacterActor* hero = Actor(p, 0);
    ProbeRecord* r = Hold(hero);
    CutscenePlayer_Update(p, 2.0f);
    ASSERT_EQ(entities.records.size(), 1u) << "a held probe is not made again";
    Vec3 a, b;
    Bones(hero->model, &a, &b);
    ExpectNear(r->first, a);
    ExpectNear(r->second, Vec3_Lerp(a, b, 0.25f));
    if (keep) {
      EXPECT_FLOAT_EQ(r->secondValue, 1.0f);
      EXPECT_TRUE(r->active);
      EXPECT_EQ(r->firstValue, -1.0f) << "a kept probe's fresh value is left alone";
    } else {
      EXPECT_FLOAT_EQ(r->firstValue, 1.0f);
      EXPECT_EQ(r->secondValue, 0.0f);
      EXPECT_FALSE(r->active);
    }
    p->events[0]->Stop();
    EXPECT_EQ(r->destroyed, !keep);
    EXPECT_EQ(GameCutsceneActor_HeldProbe(hero) != nullptr, keep != 0);
    if (keep) {
      EXPECT_EQ(r->secondValue, 0.0f);
      EXPECT_FALSE(r->active);
    }
    CutscenePlayer_Stop(p);
    if (keep) {
      EXPECT_EQ(r->model, nullptr) << "a probe kept past Stop lets go of the freed body";
    }
    CutsceneRegistry_Clear();
  }
}

// 1002 points the source's probe at the target's model and links the two;
// its Stop undoes both. 1003 unlinks; without a link before it it changes
// nothing.
TEST_F(CutsceneProbeEventsTest, LinkAndUnlinkFeedAnotherActorsProbe) {
  CutsceneDesc c = Desc();
  c.events.push_back(CutsceneWriter_ProbeLinkEvent(1.0f, 14, At("hero"), "xray"));
  c.events.push_back(CutsceneWriter_ProbeUnlinkEvent(3.0f, 11, At("hero")));
  CutscenePlayer* p = nullptr;
  GameCutsceneCharacterActor *hero = nullptr, *xray = nullptr;
  ASSERT_NO_FATAL_FAILURE(Start(c, 2u, &p, &hero, &xray));
  ProbeRecord* r = Hold(xray);
  ASSERT_EQ(r->model, xray->model);
  CutscenePlayer_Update(p, 1.5f);
  EXPECT_EQ(r->model, hero->model);
  EXPECT_EQ(hero->linkedActor, xray);
  p->events[0]->Stop();
  EXPECT_EQ(r->model, nullptr);
  EXPECT_EQ(hero->linkedActor, nullptr);
  // Linked again, then 1003 at 3 s.
  p->events[0]->Fire(p);
  ASSERT_EQ(hero->linkedActor, xray);
  CutscenePlayer_Update(p, 2.0f);
  EXPECT_EQ(hero->linkedActor, nullptr);
  EXPECT_EQ(r->model, nullptr);
  CutscenePlayer_Stop(p);
}

TEST_F(CutsceneProbeEventsTest, AnUnlinkWithoutALinkChangesNothing) {
  CutsceneDesc c = Desc();
  c.events.push_back(CutsceneWriter_ProbeUnlinkEvent(1.0f, 14, At("hero")));
  CutscenePlayer* p = nullptr;
  GameCutsceneCharacterActor *hero = nullptr, *xray = nullptr;
  ASSERT_NO_FATAL_FAILURE(Start(c, 1u, &p, &hero, &xray));
  ProbeRecord* heroProbe = Hold(hero);
  ProbeRecord* xrayProbe = Hold(xray);
  CutscenePlayer_Update(p, 1.5f);
  EXPECT_EQ(hero->linkedActor, nullptr);
  EXPECT_EQ(heroProbe->model, hero->model);
  EXPECT_EQ(xrayProbe->model, xray->model);
  EXPECT_FALSE(heroProbe->destroyed);
  EXPECT_FALSE(xrayProbe->destroyed);
  CutscenePlayer_Stop(p);
}

// The model's step runs with the actor's holder current while it holds a
// probe (the holder joins the list of holders once); without one the step
// pushes nothing.
TEST_F(CutsceneProbeEventsTest, TheModelsStepRunsUnderTheHolderOnlyWhileAProbeIsHeld) {
  CutscenePlayer* p = nullptr;
  GameCutsceneCharacterActor *hero = nullptr, *xray = nullptr;
  ASSERT_NO_FATAL_FAILURE(Start(Desc(), 0u, &p, &hero, &xray));
  hero->FrameStep();
  EXPECT_EQ(hero->holder.pushedOnce, 0);
  Hold(hero);
  hero->FrameStep();
  hero->FrameStep();
  EXPECT_EQ(hero->holder.pushedOnce, 1);
  EXPECT_EQ(SoundHandleHolder_First(), &hero->holder);
  EXPECT_EQ(hero->holder.listNext, nullptr);  // listed once
  EXPECT_EQ(SoundHandleHolder_Current(), nullptr);
  xray->FrameStep();
  EXPECT_EQ(xray->holder.pushedOnce, 0);
  CutscenePlayer_Stop(p);
  CutsceneRegistry_Clear();  // the actors go: their holders leave the list
  EXPECT_EQ(SoundHandleHolder_First(), nullptr);
}

// The game's character hides the level object its linked GUID names while
// it plays, and shows it again at Stop.
TEST_F(CutsceneProbeEventsTest, TheGameCharacterHidesItsLevelObjectWhilePlaying) {
  auto* object = new GameObject(8200);
  CutsceneDesc c = Desc();
  c.actors[0].linkedGuid = 8200;
  c.actors[1].linkedGuid = 8201;  // no such object: hiding stays pending
  CutscenePlayer* p = nullptr;
  GameCutsceneCharacterActor *hero = nullptr, *xray = nullptr;
  ASSERT_NO_FATAL_FAILURE(Start(c, 0u, &p, &hero, &xray));
  EXPECT_NE(object->suppression & (1u << 2), 0u);
  EXPECT_EQ(hero->hidePending, 0);
  EXPECT_EQ(xray->hidePending, 1);
  CutscenePlayer_Stop(p);
  EXPECT_EQ(object->suppression & (1u << 2), 0u);
  delete object;
}

}  // namespace cutscene_probe_events
