// The shared services: team counts by game type, the game kinds, the clip
// size, the prints left after a surface that leaves footprints, a far
// body's silence, and the idle wait with its restart.
#include <gtest/gtest.h>

#include <vector>

#include "animation/services/camera_service.h"
#include "animation/services/game_entities_plane_probes.h"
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
#include "game/characters/services/game_entities_squads.h"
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
#include "foundation/memory/heap.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/text/name_hash.h"
#include "animation/model/model_instance.h"
#include "animation/playback/anim_set.h"
#include "animation/playback/blend_link.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_messages.h"
#include "game/characters/actor/actor_view_answers.h"
#include "network/base/net_message.h"
#include "resources/animation/animation_chunks.h"
#include "resources/models/model_chunks.h"
#include "tools/model_chunk_writer.h"
#include "game/characters/shared/player_character_services.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/ai_service.h"
#include "resources/blueprint.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_answers.h"
#include "resources/tests/model_test_support.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"

namespace {

// The answer must also hold for types outside the usual range: -1 reaches GameType_Set as
// 0xFFFFFFFF through the unsigned cast and still counts as one team, while 14 and 15 have none.
TEST(SharedPlayerServices, TeamCountsAndGameKinds) {
  const struct {
    int32_t type;
    uint8_t teams;
  } cases[] = {{14, 0}, {12, 2}, {3, 1}, {-1, 1}, {4, 2}, {5, 1}, {13, 2}, {0, 1}, {15, 0}};
  for (const auto& c : cases) {
    GameType_Set(uint32_t(c.type));
    EXPECT_EQ(GameType_GetTeamCount(), c.teams) << c.type;
  }
  // The loop ends on type 15, so this reset is what brings the next two checks back to the default
  // state, in which neither kind holds.
  GameType_Reset();
  EXPECT_FALSE(Game_IsAdversarial());
  EXPECT_FALSE(Game_IsCoop());
  GameType_SetSinglePlayer(false);
  GameType_ApplyFlags(2);
  EXPECT_TRUE(Game_IsCoop());
  // 6 is the 2 of the cooperative case plus 4. The adversarial bit wins: Game_IsCoop turns false
  // although the 2 is still set.
  GameType_ApplyFlags(6);
  EXPECT_TRUE(Game_IsAdversarial());
  EXPECT_FALSE(Game_IsCoop());
  // The game type is global state, so it is put back for whatever test runs next.
  GameType_Reset();
  EXPECT_FLOAT_EQ(TurnOffsets[2].z, 0.296f);
}

// Offers two sources for the clip size at once: the item's attribute set, null until a test
// assigns one, and a stored size of 30. The test can then tell from the number which source was
// used.
class ClipWeapons : public GameWeaponsItemState {
 public:
  const AttribSet* WeaponItem_AttribSet(WeaponHolder*, uint32_t) override { return set; }
  int32_t WeaponItem_StoredClipSize(WeaponHolder*, uint32_t) override { return 30; }
  const AttribSet* set = nullptr;
};

TEST(SharedPlayerServices, ClipSizeFromTheItemsSetOrItsOwn) {
  ClipWeapons weapons;
  GameWeaponsItemState_Install(&weapons);
  EXPECT_EQ(WeaponItem_GetClipSize(nullptr, 1), 30);
  AttribSet empty;
  // An attribute set that exists takes precedence even when it holds no entries. The result is
  // then the default of 10, not the stored 30.
  weapons.set = &empty;
  EXPECT_EQ(WeaponItem_GetClipSize(nullptr, 1), 10);
  GameWeaponsHands_Install(nullptr);
  GameWeaponsModule_Install(nullptr);
  GameWeaponsDamageRecords_Install(nullptr);
  GameWeaponsHolders_Install(nullptr);
  GameWeaponsSlots_Install(nullptr);
  GameWeaponsPickups_Install(nullptr);
  // `weapons` is a local of this test, so its pointer has to leave the service before the function
  // returns. The calls around it clear the other weapon services too.
  GameWeaponsItemState_Install(nullptr);
  GameWeaponsItemControl_Install(nullptr);
  GameWeaponsSights_Install(nullptr);
  GameWeaponsItemBodies_Install(nullptr);
  GameWeaponsProjectiles_Install(nullptr);
}

class PrintDecals : public RenderEffectsAnswers {
 public:
  // A nonzero key counts as an existing decal set; key 0, as the mud entry has it, finds none.
  bool Decal_FindSet(uint32_t key, DecalSetInfo*) override { return key != 0; }
  bool Decal_Place(const DecalRequest& r) override {
    // Keeping the set key of each placed decal, in order, lets a test count the prints and see
    // whose decal set was used.
    placed.push_back(r.set);
    return true;
  }
  std::vector<uint32_t> placed;
};

// Stands at the origin until a test moves it, which keeps the footprint range test out of the way
// of tests that are not about distance.
class FarCamera : public CameraService {
 public:
  bool CurrentCameraTransform(Vec3* p, Matrix3* m) override {
    *p = at;
    *m = Matrix3_Identity();
    return true;
  }
  Vec3 at{0, 0, 0};
};

// Replaces the blueprint's footprint table with three hand-made entries, so the surfaces and decal
// keys are known numbers. The table, the switch and the two services are global, and TearDown has
// to restore all of them.
class FootprintsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RenderEffectsAnswers_Install(&decals);
    CameraService_Install(&camera);
    // Drops a table that an earlier test may have left, before its entries pointer is overwritten
    // below.
    FootprintTable_Release();
    FootprintTable* t = Footprints_Table();
    t->entries = static_cast<FootprintEntry*>(Heap_AllocArray(sizeof(FootprintEntry), 3));
    t->count = 3;
    // Marks the hand-filled table as finished, so that no blueprint has to be loaded for these
    // tests.
    t->built = true;
    // The second value is the surface number passed to FootprintState_OnSurface: 5 for the mud and
    // 7 for the floor. The floor carries two decal sets, 0x51 for other bodies and 0x52 for the
    // player's.
    t->entries[0] = FootprintEntry{1, 0, 0, 0, 0, 0, 0};      // plain ground
    t->entries[1] = FootprintEntry{2, 5, 0, 0, 1, 0, 2};      // mud: leaves two prints per foot
    t->entries[2] = FootprintEntry{3, 7, 0x51, 0x52, 0, 1, 0};  // a floor that takes prints
    ActorSets_Init();
    body = new Actor(470);
  }
  void TearDown() override {
    delete body;
    FootprintTable_Release();
    // One test turns the global switch on; left on, it would let feet print in later tests without
    // having stepped in mud.
    Footprints_SetGlobalSwitch(false);
    CameraService_Install(nullptr);
    RenderEffectsAnswers_Install(nullptr);
  }
  PrintDecals decals;
  FarCamera camera;
  Actor* body = nullptr;
};

// Stepping on surface 5 loads each foot with two prints, and stepping on surface 7 spends them.
// Four floor steps with two feet make eight calls, but only the first two of each foot place a
// decal, hence 2 x 2 = 4.
TEST_F(FootprintsTest, AfterLeavingMudEachFootLeavesItsCountOfPrints) {
  FootprintState state;
  state.owner = body;
  const Matrix3 m = Matrix3_Identity();
  for (uint32_t foot = 0; foot < 2; ++foot) FootprintState_OnSurface(&state, foot, 5, Vec3{0, 0, 0}, m);
  for (int step = 0; step < 4; ++step)
    for (uint32_t foot = 0; foot < 2; ++foot) FootprintState_OnSurface(&state, foot, 7, Vec3{0, 0, 0}, m);
  EXPECT_EQ(decals.placed.size(), 4u);  // two per foot, switch off
  for (uint32_t key : decals.placed) EXPECT_EQ(key, 0x51u);  // the others' decal set
  // The foot remembers the surface it last touched; here the floor has replaced the mud.
  EXPECT_EQ(state.feet[0].previousSurface, 7);
  // With the switch on, the player's body prints with its own set.
  decals.placed.clear();
  // Foot 0 has already spent its two mud prints, so the decal expected below does not come from
  // that count. The player flag also changes the key from 0x51 to 0x52.
  body->flags |= kActorFlagPlayerControlled;
  Footprints_SetGlobalSwitch(true);
  FootprintState_OnSurface(&state, 0, 7, Vec3{0, 0, 0}, m);
  ASSERT_EQ(decals.placed.size(), 1u);
  EXPECT_EQ(decals.placed[0], 0x52u);
}

TEST_F(FootprintsTest, AFarBodyLeavesNone) {
  FootprintState state;
  state.owner = body;
  // Starts above zero so that the 0 checked below proves a reset and not just an untouched field.
  state.feet[0].printsToLeave = 3;
  // 41 is just beyond the default range of 40 that the last check confirms.
  camera.at = Vec3{0, 0, 41};
  FootprintState_ProbeFoot(&state, 0);
  EXPECT_EQ(state.feet[0].printsToLeave, 0);  // the records are cleared
  EXPECT_TRUE(decals.placed.empty());
  EXPECT_FLOAT_EQ(Footprints_Range(), 40.0f);
}

// The wait depends on the owner: 0.5 s with kActorFlagAIBody and 3 s without. Until it has passed,
// IdleAnimPlayer_Step answers -1; then it returns the index it was given.
TEST(IdleAnimPlayer, WaitsHalfASecondForAnAIBodyAndThreeForOthersAndRestartsOnNewLayers) {
  ActorSets_Init();
  Actor* ai = new Actor(480);
  ai->flags |= kActorFlagAIBody;
  Actor* other = new Actor(481);
  for (Actor* a : {ai, other}) {
    // The player is local to the pass, so it is destroyed before its body is deleted after the
    // loop.
    IdleAnimPlayer p(a);
    // Reporting the player's own snapshot back means that the first step sees no change of layers,
    // so nothing restarts the wait.
    AnimLayerList layers = p.snapshot;
    const float wait = a == ai ? 0.5f : 3.0f;
    float t = 0.0f;
    int32_t index = -1;
    // The time is added after the step that answers, so the AI body answers on its 4th step (4 x
    // 0.125 = 0.5) and the other on its 24th (3.0). The 10 s bound ends the loop if no answer ever
    // comes.
    while (index == -1 && t < 10.0f) {
      index = IdleAnimPlayer_Step(&p, true, layers, 2, 0.125f);
      t += 0.125f;
    }
    EXPECT_FLOAT_EQ(t, wait);  // exact steps of 1/8 s
    EXPECT_EQ(index, 2);
    // A change of the model's layers restarts the wait.
    layers.count = 1;
    layers.layers[0] = AnimLayer{0x99, 1};
    // The step that notices the new layers does not count its own 0.1 s: the idle time is exactly
    // 0 afterwards.
    EXPECT_EQ(IdleAnimPlayer_Step(&p, true, layers, 2, 0.1f), -1);
    EXPECT_EQ(p.idleTime, 0.0f);
    // One step of 5 s is longer than either wait, yet a body that is not idle gets no animation.
    EXPECT_EQ(IdleAnimPlayer_Step(&p, false, layers, 2, 5.0f), -1);  // not idle
  }
  delete ai;
  delete other;
}

// The idle test that the look and aim blending asks each frame.
TEST(IdleAnimPlayer, PlaysOnceTheWaitHasPassedWithARunningAnimation) {
  ActorSets_Init();
  Actor* ai = new Actor(482);
  ai->flags |= kActorFlagAIBody;
  Actor* other = new Actor(483);
  enum Anim { kNone, kRunning, kFinished };
  // Playing needs three things together: the settled time has reached the owner's wait, a
  // component exists, and its animation has not finished. Reaching the wait exactly is enough. At
  // 0.6 s the two owners differ, since 0.6 is past 0.5 but short of 3.0.
  struct Case {
    const char* what;
    Actor* owner;
    float settled;
    Anim anim;
    bool playing;
  } cases[] = {
      {"AI, settled time equal to the wait", ai, 0.5f, kRunning, true},
      {"other, settled time equal to the wait", other, 3.0f, kRunning, true},
      {"AI at 0.6 s", ai, 0.6f, kRunning, true},
      {"other at 0.6 s", other, 0.6f, kRunning, false},
      {"AI just below the wait", ai, 0.49f, kRunning, false},
      {"no component past the wait", other, 5.0f, kNone, false},
      {"a finished animation past the wait", other, 5.0f, kFinished, false},
  };
  for (const Case& c : cases) {
    IdleAnimPlayer p(c.owner);
    // Sets the settled time directly instead of stepping up to it, so values on and just below the
    // limit can be tested exactly.
    p.idleTime = c.settled;
    if (c.anim != kNone) {
      // The player owns the component and deletes it at the end of the pass, so there is no delete
      // here.
      p.component = new AnimComponentBase;
      p.component->finished = c.anim == kFinished;
    }
    EXPECT_EQ(IdleAnimComponent_IsPlaying(&p), c.playing) << c.what;
    EXPECT_EQ(p.idleTime, c.settled) << c.what;  // no side effects
  }
  EXPECT_FALSE(IdleAnimComponent_IsPlaying(nullptr));

  // A changed report stops the test at once, while the component still
  // holds its animation.
  IdleAnimPlayer p(ai);
  p.component = new AnimComponentBase;
  AnimLayerList layers = p.snapshot;
  // Five steps give 0.625 s, past the AI wait of 0.5 s. The layers equal the snapshot throughout,
  // so the time adds up without a restart.
  for (int i = 0; i < 5; ++i) IdleAnimPlayer_Step(&p, true, layers, 1, 0.125f);
  EXPECT_TRUE(IdleAnimComponent_IsPlaying(&p));
  layers.count = 1;
  layers.layers[0] = AnimLayer{0x42, 2};
  IdleAnimPlayer_Step(&p, true, layers, 1, 0.125f);
  EXPECT_NE(p.component, nullptr);
  EXPECT_FALSE(IdleAnimComponent_IsPlaying(&p));
  delete ai;
  delete other;
}

// Destroying a player deletes the component it owns and never its owner;
// the sanitizer build shows a leak or a double free.
TEST(IdleAnimPlayer, DestroyDeletesTheComponentOnlyAndLeavesTheOwner) {
  ActorSets_Init();
  Actor* owner = new Actor(484);
  // Both passes use the same owner, so the second also shows that a body can get a new player once
  // its former one is gone.
  for (bool withComponent : {false, true}) {
    IdleAnimPlayer* p = new IdleAnimPlayer(owner);
    if (withComponent) p->component = new AnimComponentBase;
    // Constructing the player is enough to register it under its owner, and the destructor takes
    // it out again; no separate call is needed.
    EXPECT_EQ(IdleAnimPlayer_Of(owner), p);
    delete p;
    EXPECT_EQ(IdleAnimPlayer_Of(owner), nullptr);
    // Reading the owner after the player's deletion makes the sanitizer report a player that
    // deleted its owner as well.
    EXPECT_EQ(owner->guid, 484u);
  }
  delete owner;
}

// The gestures that each body's animation controller makes are found again
// by that body and destroyed with it, however many bodies a battle holds
// (a full list once left the later bodies' players made and never freed).
TEST(IdleAnimPlayer, EveryBodyOfABattleFindsAndDestroysItsOwnGestures) {
  ActorSets_Init();
  CharactersGestureAnswers gestures;
  std::vector<Actor*> bodies;
  for (uint32_t i = 0; i < 130; ++i) bodies.push_back(new Actor(5000 + i));
  // All 130 players are made before the first lookup, so each one has to be found among the full
  // number.
  for (Actor* a : bodies) gestures.Gesture_Create(a);
  for (Actor* a : bodies) {
    IdleAnimPlayer* p = IdleAnimPlayer_Of(a);
    ASSERT_NE(p, nullptr) << "body " << a->guid;
    EXPECT_EQ(p->owner, a);
    gestures.Gesture_Create(a);  // a second Init keeps the one player
    EXPECT_EQ(IdleAnimPlayer_Of(a), p);
  }
  for (Actor* a : bodies) {
    // Players are removed one at a time while those of later bodies are still registered, so a
    // removal that disturbed another entry would show in a later pass.
    gestures.Gesture_Destroy(a);
    EXPECT_EQ(IdleAnimPlayer_Of(a), nullptr) << "body " << a->guid;
  }
  for (Actor* a : bodies) delete a;
}

}  // namespace

namespace {

// Records each show or hide call. The test can then see that a frame without a change makes no
// call at all, which the final state alone would not reveal.
class GhostEntities : public GameEntitiesGhosts {
 public:
  uint32_t GhostImage_Spawn(uint32_t) override { return 880; }
  void GhostImage_Show(uint32_t id, bool visible, const Vec3& p, const Quat&) override {
    shows.push_back(visible);
    at = p;
    EXPECT_EQ(id, 880u);
  }
  std::vector<bool> shows;
  Vec3 at{0, 0, 0};
};

// The position and the seen flag are written whatever the answer is; `lost` alone is the return
// value. The test can so combine lost and seen freely.
class GhostAi : public AiService {
 public:
  bool AIKnowledge_LastLossOfSight(uint32_t body, bool* s, Vec3* p) override {
    asked = body;
    *s = seen;
    *p = lastKnown;
    return lost;
  }
  bool seen = false, lost = false;
  uint32_t asked = 0;
  Vec3 lastKnown{4, 0, 2};
};

// The image acts on changes only: it is shown once when the player is lost, stays put while shown,
// and is hidden once when the player is seen.
TEST(GhostImage, ShowsAtTheLastKnownPlaceAndHidesWhenSeen) {
  GhostEntities entities;
  GhostAi ai;
  GameEntitiesGhosts_Install(&entities);
  AiService_Install(&ai);
  GhostImageLink link;
  GhostImage_Create(&link, 3);
  EXPECT_EQ(link.entityId, 880u);
  GhostImage_Update(&link);  // nobody lost the player: nothing to hide
  EXPECT_TRUE(entities.shows.empty());
  EXPECT_EQ(ai.asked, 3u) << "the soldiers' knowledge of the ghost's own player";
  ai.lost = true;
  GhostImage_Update(&link);
  ASSERT_EQ(entities.shows.size(), 1u);
  EXPECT_TRUE(link.visible);
  EXPECT_FLOAT_EQ(entities.at.x, 4.0f);
  ai.lastKnown = Vec3{9, 0, 9};
  GhostImage_Update(&link);  // already shown: it stays where it was
  EXPECT_EQ(entities.shows.size(), 1u);
  // `lost` is still true here, so being seen has to outweigh the loss of sight for the image to
  // hide.
  ai.seen = true;
  GhostImage_Update(&link);
  // Stops the test if the second call did not come, since the next line reads shows[1].
  ASSERT_EQ(entities.shows.size(), 2u);
  EXPECT_FALSE(entities.shows[1]);
  EXPECT_FALSE(link.visible);
  // Both services point at locals of this test and have to be cleared before it returns.
  AiService_Install(nullptr);
  GameEntitiesPlaneProbes_Install(nullptr);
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
  GameEntitiesSquads_Install(nullptr);
}

}  // namespace

namespace {

// The footprint table and the range read from a writer-made "footprints"
// blueprint: only sets with `surfaces` true make entries.
TEST(FootprintTable, BuiltFromTheBlueprintAndItsSettings) {
  FootprintTable_Release();
  BlueprintWriterBlueprint bp;
  bp.key = 0x677B2554u;
  bp.name = "footprints";
  // Adds a named set and returns a reference into bp.properties. Fill one set completely before
  // asking for the next: adding an element may move the earlier ones and leave the old reference
  // dangling.
  auto set = [&](const char* name) -> BlueprintWriterProperty& {
    BlueprintWriterProperty& p = bp.properties.emplace_back();
    p.key = p.set.key = NameHash_Compute(name);
    p.set.name = name;
    return p;
  };
  BlueprintWriterProperty& mud = set("mud");
  // The values differ so that each can be recognised in the built entry: 5 comes back as
  // surfaceKey, 0x51 as decalKey and 4 as printsLeft.
  mud.set.entries.push_back(AttribWriterEntry::Make(0x9FB3A966u, AttribWriterValue::Bool(true)));
  mud.set.entries.push_back(AttribWriterEntry::Make(0xAC705D67u, AttribWriterValue::Int(5)));
  mud.set.entries.push_back(AttribWriterEntry::Make(0x21446995u, AttribWriterValue::Hash(0x51)));
  mud.set.entries.push_back(AttribWriterEntry::Make(0x164EBB4Bu, AttribWriterValue::Bool(true)));
  mud.set.entries.push_back(AttribWriterEntry::Make(0xD9770544u, AttribWriterValue::Int(4)));
  BlueprintWriterProperty& settings = set("Settings");
  settings.set.entries.push_back(AttribWriterEntry::Make(0xDE853EF7u, AttribWriterValue::Float(25.0f)));
  ChunkBuilder b;
  BlueprintWriter_WriteChunk(b, 3, true, {bp});
  ASSERT_TRUE(LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* r) { return Blueprint_HandleChunk(h, r); }));
  FootprintTable_Build();
  Footprints_LoadSettings();
  const FootprintTable* t = Footprints_Table();
  // The blueprint holds two sets, but "Settings" has no true `surfaces` value, so it makes no
  // entry.
  ASSERT_EQ(t->count, 1u);
  EXPECT_EQ(t->entries[0].surfaceKey, 5);
  EXPECT_EQ(t->entries[0].decalKey, 0x51u);
  EXPECT_EQ(t->entries[0].leaveFootprints, 1);
  EXPECT_EQ(t->entries[0].printsLeft, 4);
  EXPECT_FLOAT_EQ(Footprints_Range(), 25.0f);
  // A second build must not append the mud entry again, which would give a count of 2.
  FootprintTable_Build();  // once per run
  EXPECT_EQ(Footprints_Table()->count, 1u);
  Blueprints_ReleaseAll();
  // With the blueprint released, loading the settings again falls back to 40. The range is global,
  // and AFarBodyLeavesNone expects that default.
  Footprints_LoadSettings();
  EXPECT_FLOAT_EQ(Footprints_Range(), 40.0f);
  FootprintTable_Release();
}

// Message 32888 makes the body's gesture player play the clip of that key
// on its model, on the idle's layers with a playing fade of 0.2 s each way;
// a key naming no clip leaves nothing behind, and a body without a model or
// without a player takes the message safely.
TEST(IdleAnimPlayer, TheClipMessagePlaysThatClipOnTheBodysModel) {
  ActorSets_Init();
  ModelTables_ClearAll();
  SkinnedModelDesc skeleton;
  skeleton.name = "gesture skeleton";
  // A single root bone is the whole skeleton; the clip below has one track to match.
  skeleton.parents = {-1};
  skeleton.locals.resize(1);
  ChunkBuilder sk;
  ModelWriter_Hskn(sk, skeleton);
  ASSERT_TRUE(LoadBuilt(sk, [](const ChunkHeader& h, ChunkReader* r) { return SkinnedModelChunk_Load(h, r) != nullptr; }));
  AnimationDesc clip;
  clip.name = "gesture wave";
  clip.tracks.push_back(AnimTrackDesc{});
  AnimKeyDesc k0, k1;
  k1.time = 1.0f;
  clip.trackKeys.push_back({k0, k1});
  ChunkBuilder cb;
  ModelWriter_Hanm(cb, clip);
  ASSERT_TRUE(LoadBuilt(cb, &AnimationChunk_Load));

  Actor* body = new Actor(486);
  ModelInstance* model = ModelInstance_Construct(NameHash_Compute("gesture skeleton"));
  ASSERT_NE(model, nullptr);
  body->renderModel.modelInstance = model;
  // The body's own animation plays beneath, as in play.
  const uint32_t wave = NameHash_Compute("gesture wave");
  // This instance has id 1 although it plays the same clip. A later search for the id `wave` can
  // therefore find only what the message started.
  ASSERT_NE(AnimSet_PlayAnim(&model->animSet, 1, 0, 0x40000, wave, new BlendLink(), nullptr, model), nullptr);
  IdleAnimPlayer* player = new IdleAnimPlayer(body);
  // Sends the key as the message's whole payload. The payload points at the lambda's own
  // parameter, which is valid because Actor_HandleMessage is called directly and the message is
  // not used after it returns.
  auto send = [&](uint32_t key) {
    NetMessage m{};
    m.type = 32888;
    m.target = m.destination = body->guid;
    m.payload = &key;
    m.payloadLength = sizeof(key);
    m.sender = kNetMachineLocal;
    return Actor_HandleMessage(body, &m);
  };
  EXPECT_TRUE(send(wave));
  AnimInstance* played = AnimSet_FindInstance(&model->animSet, wave);
  ASSERT_NE(played, nullptr);
  EXPECT_NE(played->clip, nullptr);
  EXPECT_EQ(played->sortKey, kIdleLayerMask);
  // The kNodeFirstFreeId bit belongs to the play request and is not kept on the instance, so it is
  // masked out of the expected flags.
  EXPECT_EQ(played->flags, kIdlePlayFlags & ~kNodeFirstFreeId);
  ASSERT_NE(played->inLink, nullptr);
  // The type has to be confirmed before the static_cast below, which checks nothing itself.
  ASSERT_EQ(played->inLink->TypeId(), kLinkPlaying);
  const auto* fade = static_cast<const FadeLink*>(played->inLink);
  EXPECT_FLOAT_EQ(fade->fadeInTime, 0.2f);
  EXPECT_FLOAT_EQ(fade->fadeOutTime, 0.2f);
  EXPECT_EQ(player->component, nullptr) << "the idle set's component is left alone";

  const uint32_t unknown = NameHash_Compute("no such gesture");
  // The message still counts as handled when its key names no clip; the missing instance is the
  // only sign that nothing played.
  EXPECT_TRUE(send(unknown));
  EXPECT_EQ(AnimSet_FindInstance(&model->animSet, unknown), nullptr);
  EXPECT_TRUE(send(0)) << "key 0 asks for the default clip, which this body lacks";
  EXPECT_EQ(AnimSet_FindInstance(&model->animSet, kIdleDefaultAnim), nullptr);

  delete player;
  EXPECT_TRUE(send(wave)) << "a body without a gesture player";
  // The body lets go of the model before the model is deleted, so the message sent below finds a
  // null pointer and not a dangling one.
  body->renderModel.modelInstance = nullptr;
  delete model;
  {
    // Gives the body a player again, so that the model is the only thing missing in this case.
    IdleAnimPlayer bare(body);
    EXPECT_TRUE(send(wave)) << "a body without a model";
  }
  // A null player is accepted and does nothing.
  IdleAnimPlayer_PlayAnim(nullptr, wave);
  delete body;
  ModelTables_ClearAll();
}

// Each frame's report is the body's tags gathered afresh: the same still
// body reports the same list (its awareness, stance and speed once), which
// the idle player keeps as its snapshot.
TEST(IdleAnimPlayer, EachFrameReportsTheBodysTagsOnce) {
  Actor* body = new Actor(487);
  body->health = 100.0f;
  // Stance 2 is reported as "Stand"; the awareness and speed left at their initial values give
  // "Passive" and "Idle".
  body->stance = 2;
  IdleAnimPlayer* player = new IdleAnimPlayer(body);
  // Three frames would leave nine layers if each report were added to the one before; the count
  // has to stay at 3.
  for (int frame = 0; frame < 3; ++frame) IdleAnimPlayer_Update(player, 0.1f);
  ASSERT_EQ(player->snapshot.count, 3u);
  EXPECT_EQ(player->snapshot.layers[0].id, NameHash_Compute("Passive"));
  EXPECT_EQ(player->snapshot.layers[1].id, NameHash_Compute("Stand"));
  EXPECT_EQ(player->snapshot.layers[2].id, NameHash_Compute("Idle"));
  // Index 3 lies just past the three reported layers, so this looks at an unused slot of the list,
  // which holds mode 4.
  EXPECT_EQ(player->snapshot.layers[3].mode, 4u);
  delete player;
  delete body;
}

}  // namespace
