// The ghost image: its state record (short, empty, non-finite, quaternions
// normalised), the entity's answers, and the body over a player double: it
// copies the character's model once and moves it with later states, shows
// only with players and the camera far enough, dissolves slowly when hidden
// by message and fast when a player walks up, and is the partner's tinted
// ghost only for another player's character.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "animation/model/model_instance.h"
#include "animation/services/camera_service.h"
#include "animation/services/game_entities_plane_probes.h"
#include "game/cameras/services/game_entities_x_ray.h"
#include "game/flow/services/game_entities_ghosts.h"
#include "game/flow/services/game_entities_player_info.h"
#include "game/characters/services/game_entities_player_teams.h"
#include "game/flow/services/game_entities_net_players.h"
#include "animation/services/game_player_local.h"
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
#include "game/entities/base/tests/game_entity_test_support.h"
#include "game/entities/effects/plane_probe.h"
#include "foundation/time/clock.h"
#include "game/entities/world/ghost_image.h"
#include "network/base/net_message.h"
#include "render/effects/base/effect_instance.h"
#include "resources/blueprint.h"
#include "resources/chunk_dispatcher.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"
#include "tools/testsupport/game_entity_seams.h"

namespace {

// Drives the ghost image from both ends: the entity that sends its state, and the body that
// receives states and draws a copy of a character's model. Doubles for the players, the camera and
// the character supply what the body asks for each frame, so a test moves them and then runs a
// number of updates. State messages set the wish to be visible; the updates decide whether the
// ghost is really shown. The body's plane probe carries the dissolve between the two. The fixture
// holds the model and the loaded dissolve definition that the body needs.
constexpr EntityGuid kGhost = 8800;
constexpr EntityGuid kCharacter = 8801;
// Kept apart from the character's GUID: a lookup returns the owning record and the body as two
// different numbers.
constexpr uint32_t kLocalPlayer = 8900;

// Players: one record per character, each at a place; the local player's
// record is kLocalPlayer.
class PlayerDouble : public GameEntitiesPlayerInfo, public GamePlayerLocal {
 public:
  // With no places there are no players, so a test that sets none is never held back by the
  // distance to a player.
  uint32_t PlayerInfo_Count() override { return uint32_t(places.size()); }
  bool PlayerInfo_Get(uint32_t index, PlayerInfoView* out) override {
    if (index >= places.size()) return false;
    *out = PlayerInfoView{};
    // The view is zeroed first, so the body flag and the place are the only things a reader finds
    // filled in.
    out->bodyExists = 1;
    out->position[0] = places[index].x;
    out->position[1] = places[index].y;
    out->position[2] = places[index].z;
    return true;
  }
  bool PlayerInfo_FindByEntityOrBody(uint32_t guid, uint32_t* entity, uint32_t* body) override {
    // Any other GUID is answered with false, and the two outputs are left as they were.
    if (guid != kCharacter) return false;
    *entity = characterOwner;
    *body = kCharacter;
    return true;
  }
  uint32_t LocalPlayerEntityId() override { return kLocalPlayer; }
  std::vector<Vec3> places;
  // The local player owns the character by default, which makes the ghost the player's own.
  // Another id here turns it into the partner's.
  uint32_t characterOwner = kLocalPlayer;
};

class CameraDouble : public CameraService {
 public:
  bool ActiveCamera(Vec3* position, float* halfFov, float* scale) override {
    *position = at;
    *halfFov = 0.5f;
    *scale = viewScale;
    return true;
  }
  // A hundred units away at scale 1, well beyond the limit of 5, so the camera hides the ghost
  // only in tests that move it.
  Vec3 at{0, 0, 100};
  float viewScale = 1.0f;
};

class CharacterDouble : public GameObject {
 public:
  // EntityCore is a virtual base, so this most derived class has to construct it itself; whatever
  // GameObject passes to it is ignored.
  CharacterDouble(EntityGuid id, ModelInstance* m) : EntityCore(32001, id), GameObject(id), model(m) {}
  ObjectModel* GetModelInstance() override { return model; }
  ModelInstance* model;
};

class GhostImageTest : public GameEntitiesTest {
 protected:
  void SetUp() override {
    GameEntitiesTest::SetUp();
    // One double serves two interfaces, so the player list and the local player's id cannot
    // disagree.
    GameEntitiesPlayerInfo_Install(&players_);
    GamePlayerLocal_Install(&players_);
    CameraService_Install(&camera_);
    Fx_SetEnabled(true);
    LoadDissolveDefinition();
    model_ = ModelInstance_Construct(0);
  }
  void TearDown() override {
    // The base teardown goes first, while the model, the effects and the installed doubles that
    // kept objects may refer to still exist. The doubles are fixture members, so the seams must
    // let go of them before the fixture is destroyed.
    GameEntitiesTest::TearDown();
    delete model_;
    Fx_ClearDirectEffects();
    Blueprints_ReleaseAll();
    CameraService_Install(nullptr);
    GamePlayerLocal_Install(nullptr);
    GameEntitySeams_Reset();
  }
  // Builds a small blueprint file in memory and loads it through the regular chunk reader, so the
  // dissolve is found the same way as in shipped data. The handler must be registered before the
  // first chunk is dispatched.
  void LoadDissolveDefinition() {
    ChunkDispatcher_Reset();
    ASSERT_TRUE(Blueprint_InstallChunkHandler());
    BlueprintWriterBlueprint bp;
    bp.key = kGhostDissolveTable;
    BlueprintWriterProperty& p = bp.properties.emplace_back();
    p.key = p.set.key = kGhostDissolveEntry;
    ChunkBuilder b;
    b.FileHeader();
    BlueprintWriter_WriteChunk(b, 3, false, {bp});
    b.EndMarker();
    // Held by the fixture rather than by this function, so the bytes stay valid for the whole
    // test.
    file_ = b.Take();
    MemReadStream s(file_.data(), uint32_t(file_.size()));
    ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
    while (Chunk_Dispatch(&s, -1)) {
    }
  }
  // Always writes the complete record and only announces the given length. A length of 35 is thus
  // a good record cut short and 0 an empty one, which tests the length check separately from the
  // contents.
  NetMessage* State(bool visible, const Vec3& at, uint32_t length = kGhostImageStateBytes, Quat q = Quat_Identity()) {
    GhostImageState s;
    s.visible = visible;
    s.character = kCharacter;
    s.position = at;
    s.orientation = q;
    uint8_t bytes[kGhostImageStateBytes];
    GhostImageState_Write(s, bytes);
    return Msg(152, kGhost, bytes, length, kNetMachineLocal, kGhostImageClassId);
  }
  // The body is made by a visible state, as it would be by a message, and then looked up by GUID.
  // It is placed but not shown until an update has run.
  GhostImageBody* Body(const Vec3& at) {
    RuntimeObject* made = GhostImageBody_CreateOnState(State(true, at));
    EXPECT_NE(made, nullptr);
    Keep(made);
    return GhostImageBody_FindByGuid(kGhost);
  }
  void Frames(GhostImageBody* b, int n) {
    for (int i = 0; i < n; ++i) GhostImageBody_Update(b);
  }
  PlayerDouble players_;
  CameraDouble camera_;
  ModelInstance* model_ = nullptr;
  std::vector<uint8_t> file_;
};

TEST_F(GhostImageTest, TheStateRecordRefusesShortAndNonFiniteAndNormalisesTheQuaternion) {
  GhostImageState s;
  s.visible = true;
  s.character = 77;
  // Length 2 along z, so normalising must give exactly 1.
  s.orientation = Quat{0, 0, 2, 0};
  s.position = Vec3{1, 2, 3};
  uint8_t bytes[kGhostImageStateBytes];
  GhostImageState_Write(s, bytes);
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(bytes[1] | bytes[2] | bytes[3], 0) << "padding is not written";
  GhostImageState back;
  ASSERT_TRUE(GhostImageState_Read(bytes, kGhostImageStateBytes, &back));
  EXPECT_EQ(back.character, 77u);
  EXPECT_EQ(back.orientation.z, 1.0f);
  EXPECT_EQ(back.position.y, 2.0f);
  // The record takes 36 bytes: flag and padding 4, character 4, quaternion 16 and position 12. 35
  // is one byte short.
  EXPECT_FALSE(GhostImageState_Read(bytes, 35, &back));
  s.orientation = Quat{0, 0, 0, 0};
  GhostImageState_Write(s, bytes);
  ASSERT_TRUE(GhostImageState_Read(bytes, kGhostImageStateBytes, &back));
  EXPECT_EQ(back.orientation.w, 1.0f) << "a zero quaternion is the identity";
  // The writer passes a NaN through; it is the reader that refuses the record.
  s.position.x = std::numeric_limits<float>::quiet_NaN();
  GhostImageState_Write(s, bytes);
  EXPECT_FALSE(GhostImageState_Read(bytes, kGhostImageStateBytes, &back));
}

TEST_F(GhostImageTest, TheEntityAnnouncesByActivationAndAnswersAStateRequest) {
  GhostImage* g = Keep(GhostImage_Spawn(kGhost, Vec3{1, 0, 0}, Matrix3_Identity(), kCharacter));
  ASSERT_NE(g, nullptr);
  EXPECT_TRUE(g->IsReplicated());
  EXPECT_FALSE(g->HasRuntimeClass());
  EXPECT_EQ(g->characterGuid, kCharacter);
  // The identity matrix given to the spawn is kept as a quaternion, hence a w of 1.
  EXPECT_EQ(g->orientation.w, 1.0f);
  EXPECT_EQ(GhostImage_FindByGuid(kGhost), g);
  // Message 156 asks for the state and needs no payload.
  EXPECT_TRUE(g->HandleMessage(Msg(156, kGhost, nullptr, 0)));
}

// The network pass (ten times a second) sends the reliable state only when
// it changed or once it is 5 s old; the owner's and a request's always go.
TEST_F(GhostImageTest, TheNetworkPassRepeatsAnUnchangedStateOnlyEveryFiveSeconds) {
  StartGame();
  NetGame_Get()->networked = true;
  struct Sent : NetDeliveryHooks {
    bool SendMessage(NetMessage* m) override {
      // Counts only reliable states. Other traffic of the pass is accepted as delivered but does
      // not disturb the totals.
      if (m->type == 152 && (m->flags & kNetMessageReliable)) ++states;
      return true;
    }
    int states = 0;
  } sent;
  NetDeliveryHooks_Install(&sent);
  FrameClock clock;
  FrameClock_Copy(&clock);
  // Time is now read from this local clock, so writing its milliseconds moves time without
  // waiting.
  FrameClock_ReadFrom(&clock);
  const int32_t start = clock.milliseconds;
  GhostImage* g = Keep(GhostImage_Spawn(kGhost, Vec3{1, 0, 0}, Matrix3_Identity(), kCharacter));
  struct Step {
    int32_t atMs;
    bool move;     // the owner moves the ghost by hand first
    bool request;  // a state request (156) first
    int sentTotal;
  };
  const Step steps[] = {
      {0, false, false, 1},      // the first pass sends
      {100, false, false, 1},    // unchanged
      {4900, false, false, 1},   // still unchanged
      {5000, false, false, 2},   // 5 s old: repeated
      {5100, true, false, 3},    // moved: sent by the pass
      {5200, false, true, 4},    // a request always answers
      {5300, false, false, 4},
  };
  for (const Step& st : steps) {
    clock.milliseconds = start + st.atMs;
    // Writes the field directly and tells nobody, so the pass has to notice the change by itself.
    if (st.move) g->position.x += 1.0f;
    if (st.request) {
      EXPECT_TRUE(g->HandleMessage(Msg(156, kGhost, nullptr, 0)));
    }
    g->NetUpdate();
    // Totals are cumulative. The step at 5200 adds exactly one although both the request and the
    // pass run in it, so the answer is not sent twice.
    EXPECT_EQ(sent.states, st.sentTotal) << "at " << st.atMs << " ms";
  }
  // Played alone every pass sends: the ghost's copy takes the pose anew.
  NetGame_Get()->networked = false;
  g->NetUpdate();
  EXPECT_EQ(sent.states, 5);
  // The clock and the hooks are locals of this test, so both must be unhooked before it returns.
  FrameClock_ReadFrom(nullptr);
  NetDeliveryHooks_Install(nullptr);
}

TEST_F(GhostImageTest, NeverShownWithAPlayerWithinTwoOrTheCameraTooNear) {
  CharacterDouble* c = Keep(new CharacterDouble(kCharacter, model_));
  (void)c;
  GhostImageBody* b = Body(Vec3{0, 0, 0});
  ASSERT_NE(b->model, nullptr);
  ASSERT_NE(b->probe, nullptr);
  players_.places = {Vec3{1.5f, 0, 0}};
  // Five frames instead of one, to show that the ghost stays hidden for as long as the condition
  // holds.
  Frames(b, 5);
  EXPECT_FALSE(b->shown) << "a player stands within 2.0";
  players_.places = {Vec3{2.5f, 0, 0}};
  camera_.at = Vec3{0, 0, 6};
  camera_.viewScale = 0.5f;  // 6 x 0.5 = 3, not above 5
  Frames(b, 5);
  EXPECT_FALSE(b->shown) << "the camera is too near by the view's scale";
  camera_.viewScale = 1.0f;
  // Now 6 x 1 = 6 is above 5 and the player at 2.5 is outside 2.0, so a single frame is enough.
  Frames(b, 1);
  EXPECT_TRUE(b->shown);
}

TEST_F(GhostImageTest, HidingByMessageDissolvesSlowlyAndAPlayerWalkingUpFast) {
  Keep(new CharacterDouble(kCharacter, model_));
  GhostImageBody* b = Body(Vec3{0, 0, 0});
  ASSERT_NE(b->probe, nullptr);
  Frames(b, 1);
  ASSERT_TRUE(b->shown);
  b->HandleMessage(State(false, Vec3{0, 0, 0}));
  EXPECT_FALSE(b->visible);
  // Rising is the dissolve under way. By message it runs at normal speed with its effects on.
  EXPECT_EQ(b->probe->state, kPlaneProbeRising);
  EXPECT_EQ(b->probe->speedScale, 1.0f);
  EXPECT_EQ(b->probe->effectsOn, 1);

  b->HandleMessage(State(true, Vec3{0, 0, 0}));
  EXPECT_FALSE(b->shown);
  EXPECT_EQ(b->probe->state, kPlaneProbeDissolved) << "a running dissolve ends at once";
  Frames(b, 1);
  ASSERT_TRUE(b->shown);
  EXPECT_EQ(b->probe->speedScale, 8.0f) << "it materialises again, fast";
  // One unit away, inside the limit of 2. This dissolve runs at eight times the speed and without
  // effects.
  players_.places = {Vec3{0, 1, 0}};
  Frames(b, 1);
  EXPECT_FALSE(b->shown);
  EXPECT_EQ(b->probe->speedScale, 8.0f);
  EXPECT_EQ(b->probe->effectsOn, 0);
}

TEST_F(GhostImageTest, TheModelPassesDrawTheGhostWhileItShowsOrDissolvesAndNoLongerOnceGone) {
  Keep(new CharacterDouble(kCharacter, model_));
  GhostImageBody* b = Body(Vec3{0, 0, 0});
  ASSERT_NE(b->probe, nullptr);
  // Whether the passes' list of hooks holds the ghost's, active.
  auto drawn = [&] {
    for (BodyRenderHook* h = BodyRenderHooks_FirstListed(); h; h = h->listNext)
      if (h == &b->hook) return h->IsActive();
    return false;
  };
  EXPECT_FALSE(drawn()) << "placed, not shown yet";
  Frames(b, 1);
  ASSERT_TRUE(b->shown);
  EXPECT_TRUE(drawn()) << "shown";
  b->HandleMessage(State(false, Vec3{0, 0, 0}));
  Frames(b, 1);
  // The hook must outlast the hide, or the model would vanish at once and the dissolve would never
  // be seen.
  EXPECT_TRUE(drawn()) << "dissolving";
  // Moves the probe ten seconds on in one step instead of counting frames; the body needs one more
  // update to take the end into account.
  PlaneProbe_UpdateBy(b->probe, 10.0f);  // the rise runs out
  Frames(b, 1);
  EXPECT_EQ(b->probe->state, kPlaneProbeDissolved);
  EXPECT_FALSE(drawn()) << "gone";
}

TEST_F(GhostImageTest, ASecondStateMovesTheGhostWithoutRebuildingAndAMissingBodyKeepsTheModel) {
  GhostImageBody* b = Body(Vec3{0, 0, 0});
  // The body is still made, so a later state can supply the model once the character exists.
  EXPECT_EQ(b->model, nullptr) << "no character body yet: nothing to copy";
  CharacterDouble* c = Keep(new CharacterDouble(kCharacter, model_));
  b->HandleMessage(State(true, Vec3{1, 0, 0}));
  ModelInstance* first = b->model;
  ASSERT_NE(first, nullptr);
  b->HandleMessage(State(true, Vec3{4, 0, 0}, kGhostImageStateBytes, Quat{0, 1, 0, 0}));
  EXPECT_EQ(b->model, first);
  EXPECT_EQ(b->ghostPosition.x, 4.0f);
  // The quaternion is a half turn about y, which takes the x axis to its opposite: 1 - 2 x 1 = -1.
  EXPECT_NEAR(b->ghostRotation.m[0][0], -1.0f, 1e-5f);
  // Taken off the fixture's list before deletion, so teardown does not touch it again.
  Forget(c);
  delete c;
  b->HandleMessage(State(true, Vec3{9, 0, 0}));
  EXPECT_EQ(b->model, first);
  EXPECT_EQ(b->ghostPosition.x, 4.0f) << "the old model and transform stay";
  // Short, empty and foreign states change nothing; an empty one is still
  // taken. A state comes from the host or the ghost's owner.
  StartGame();
  NetGame_Get()->hostPlayerId = 0;
  NetMessage* foreign = State(false, Vec3{7, 0, 0});
  // Player 5 is not the host, which was set to 0 above.
  foreign->sender = 5;
  EXPECT_TRUE(b->HandleMessage(foreign));
  EXPECT_TRUE(b->HandleMessage(State(false, Vec3{7, 0, 0}, 35)));
  EXPECT_TRUE(b->HandleMessage(State(false, Vec3{7, 0, 0}, 0)));
  // Each of the three states asked for hiding. True from the handler means only that the message
  // was consumed; the ghost's state did not change.
  EXPECT_TRUE(b->visible);
}

TEST_F(GhostImageTest, OnlyAnotherPlayersGhostIsThePartnersTintedModel) {
  StartGame();
  NetGame_Get()->networked = true;
  Keep(new CharacterDouble(kCharacter, model_));
  GhostImage_SetMaterialHook(true);
  // The own ghost comes first and the partner's second. Both use the same GUID, so the first body
  // must be gone before the next is created and looked up.
  for (bool own : {true, false}) {
    players_.characterOwner = own ? kLocalPlayer : kLocalPlayer + 1;
    GhostImageBody* b = Body(Vec3{0, 0, 0});
    Frames(b, 1);
    ASSERT_TRUE(b->shown);
    // Starts at zero, so the ones checked below can only come from the call.
    float colour[4] = {};
    EXPECT_EQ(GhostImage_PartnerModel() == b->model, !own);
    EXPECT_EQ(GhostImage_ModelColour(b->model, colour), !own);
    if (!own) {
      EXPECT_EQ(colour[0], 1.0f);
      EXPECT_EQ(colour[1], 0.0f);
      EXPECT_EQ(colour[3], 1.0f);
    }
    Forget(b);
    delete b;
    // Deleting the body also clears the partner's model, so no pointer to a destroyed copy
    // remains.
    EXPECT_EQ(GhostImage_PartnerModel(), nullptr);
  }
  // The hook is global and is switched off for the tests that follow.
  GhostImage_SetMaterialHook(false);
}

}  // namespace
