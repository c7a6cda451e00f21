// The bullet camera's director, shots and path replay: a recording test
// kind stands in for the shot kinds, a recorded path stands in for the
// bullet, and the delayed message queue holds the shot's damage messages.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "animation/services/game_characters_gestures.h"
#include "animation/services/game_player_local.h"
#include "animation/services/game_player_manager.h"
#include "animation/services/net_service.h"
#include "foundation/spatial/spline.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/time/clock.h"
#include "game/cameras/bulletcam/bullet_cam_director.h"
#include "game/cameras/bulletcam/bullet_cam_path.h"
#include "game/cameras/bulletcam/bullet_cam_shot.h"
#include "game/cameras/bulletcam/flight_shots.h"
#include "game/cameras/game_cameras.h"
#include "game/cameras/tests/bullet_cam_test_support.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_bullet_cam.h"
#include "game/characters/actor/actor_damage.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/character/character.h"
#include "app/console_registry.h"
#include "game/characters/services/game_player_body_control.h"
#include "game/characters/services/game_player_heart_rate.h"
#include "game/characters/services/game_player_room_tests.h"
#include "game/flow/player_queries.h"
#include "game/flow/services/game_player_context_move.h"
#include "game/flow/services/game_player_controllers.h"
#include "game/flow/services/game_player_input_state.h"
#include "game/flow/services/game_player_records.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_answers.h"
#include "game/flow/game_flow.h"
#include "game/flow/levels/delayed_messages.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_answers.h"
#include "game/weapons/damage/bullet_hit_detail.h"
#include "game/weapons/damage/damage_records.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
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
#include "resources/blueprint.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_answers.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_answers.h"
#include "resources/tests/model_test_support.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"
#include "tools/testsupport/player_seams.h"

namespace bullet_cam_test {

// ---- the recording kind: registered under its own hash and, for the
// session's restriction, under one restricted and one other kind.
constexpr uint32_t kRecordingKind = 0x5eed0001u;
// Start and end calls of all recording shots land here in the order they happen, so a test can
// check how the director hands over between shots. SetUp clears it, because it outlives each
// fixture.
std::vector<std::string> g_log;

// The camera it computes is a plain function of elapsed: the bullet moves 100 units along z for
// each second of shot time. A test can therefore read a shot's progress from the director's bullet
// position; 0.0625 s elapsed shows as z = 6.25.
class RecordingShot : public BulletCamShot {
 public:
  uint32_t TypeHash() const override { return kind; }
  // The hit set wins over the travel set, and the travel set over the startup set. If all three
  // are null, Load receives null.
  void Init(const AttribSet* startup, const AttribSet* travel, const AttribSet* hit) override {
    Load(hit ? hit : travel ? travel : startup);
  }
  // The base Start has to run first, as it puts elapsed back to zero. The step table below
  // restarts one shot object for each row and relies on that.
  void Start() override {
    BulletCamShot::Start();
    g_log.push_back("start " + name);
  }
  void End() override { g_log.push_back("end " + name); }
  // The camera sits one unit to the side of the bullet at the same z, with an identity basis, so
  // no result depends on a real shot's framing.
  void ComputeCamera(Vec3* bulletPosition, Vec3* bulletDirection, Vec3* cameraPosition, Matrix3* basis) override {
    *bulletPosition = Vec3{0, 0, 100.0f * elapsed};
    *bulletDirection = Vec3{0, 0, 1};
    *cameraPosition = Vec3{1, 0, 100.0f * elapsed};
    *basis = Matrix3_Identity();
  }
  // A field rather than a constant, so that a derived type can report another hash without
  // overriding TypeHash.
  uint32_t kind = kRecordingKind;
  std::string name;
};
// A recording shot with its hash chosen at compile time. The clone test instantiates it with a
// hash that has no registration here, to reach the branch where no factory is found.
template <uint32_t Kind>
class RecordingKind : public RecordingShot {
 public:
  RecordingKind() { kind = Kind; }
};

// The factory must stay above the registration. Objects at namespace scope in one source file are
// constructed in the order they are written, and the registration takes the factory's address.
BulletCamShotFactory<RecordingShot> g_recordingFactory;
BulletCamShotRegistration g_recordingRegistration(kRecordingKind, &g_recordingFactory);

// ---- doubles: a local player with a controller and its skip action, a
// session, the rules and voices.
class CamPlayer : public GamePlayerManager,
                  public GamePlayerLocal,
                  public GamePlayerControllers,
                  public GamePlayerInputState,
                  public GamePlayerBodyControl {
 public:
  bool LocalPlayerManagerExists() override { return true; }
  uint32_t LocalPlayerEntityId() override { return 5000; }
  // The controller is a mere token: a non-null address that stands for "there is a controller".
  // Controller_ActionValue ignores the pointer it gets back, so nothing in this double reads it as
  // a PlayerController.
  PlayerController* LocalPlayer_Controller() override { return reinterpret_cast<PlayerController*>(&skip); }
  // Slot 20 alone reports the skip value; other slots read as released, so a director asking for a
  // different action would fail the skip test.
  float Controller_ActionValue(PlayerController*, uint32_t slot) override { return slot == 20 ? skip : 0.0f; }
  // Counted rather than ignored, because the end of a shot is expected to refresh the bindings
  // exactly once.
  void LocalController_RefreshBindingsIfChanged() override { ++bindingRefreshes; }
  float skip = 0.0f;
  int bindingRefreshes = 0;
};

class CamRules : public GameMultiplayerAnswers {
 public:
  // The arguments are ignored. Setting allow to false makes the rules refuse the camera while a
  // shot is already running, which is the last row of the skip test.
  bool PlayerManager_ShouldStartBulletCam(uint32_t, float, uint32_t, bool) override { return allow; }
  bool allow = true;
};

class CamSession : public NetService {
 public:
  bool Lobby_HasGameSession() override { return true; }
  uint32_t LobbyPlayerCount() override { return 3; }
  // The lobby reports three entries, so valid indices are 0 to 2. Setting restricting to 99
  // matches none of them and gives a session in which nobody restricts long shots.
  bool PlayerListEntry_RestrictsLongShots(uint32_t index) override { return index == restricting; }
  uint32_t restricting = 1;
};

class CamAudio : public AudioAnswers {
 public:
  // Every sound hash resolves to a non-null token, so a lookup can't be the reason a sound stays
  // silent. Play ignores the definition it is handed.
  const AudioSoundDefinition* FindDefinition(uint32_t) override { return reinterpret_cast<const AudioSoundDefinition*>(this); }
  // The handle is recorded before it is overwritten with -1. In the other order the list would
  // hold nothing but -1 and could not tell which voice was stopped.
  void StopVoice(int32_t* handle, float, uint32_t) override {
    stopped.push_back(*handle);
    *handle = -1;
  }
  void SoundMix_Deactivate(uint32_t snapshot, float) override { mixes.push_back(snapshot); }
  // Handles count up from 100, and the number is taken before the position is pushed, so the first
  // voice played gets 100. The crossing sound test relies on that value.
  void Play(const AudioSoundDefinition*, int32_t* handle, const Vec3& position, float, uint32_t) override {
    *handle = int32_t(100 + played.size());
    played.push_back(position);
  }
  std::vector<Vec3> played;
  std::vector<int32_t> stopped;
  std::vector<uint32_t> mixes;
};

// Accepts any message and does nothing with it. The tests watch what leaves the delayed queue, not
// what arrives at the other end.
bool CamRoute(NetMessage*) { return true; }

// The doubles are members of the fixture, so they live exactly as long as one test, and the seams
// that point to them must be cleared before it goes away.
class BulletCamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ActorSets_Init();
    // A step of 0.125 s is a power of two, so sums of steps are exact in a float. That is why many
    // tests may compare times with EXPECT_EQ instead of a tolerance.
    ASSERT_TRUE(Time_SetFixedStep(0.125f));
    Time_Init();
    Time_SetScale(1.0f);
    Time_EndFrame();
    GamePlayerManager_Install(&player);
    GamePlayerLocal_Install(&player);
    GamePlayerControllers_Install(&player);
    GamePlayerInputState_Install(&player);
    GamePlayerBodyControl_Install(&player);
    GameMultiplayerAnswers_Install(&rules);
    AudioAnswers_Install(&audio);
    ASSERT_TRUE(NetGame_Begin(&CamRoute));
    DelayedMessages_Reset();
    GameType_Reset();
    g_log.clear();
    // Created after the doubles are installed. A shot picks up the local director in its
    // constructor, so shots that need one have to be made after this point.
    BulletCamDirector_CreateLocal();
    director = BulletCamDirector_Local();
  }
  void TearDown() override {
    // The director goes first, while the seams are still installed and the actors named by its
    // path still exist. Deleting the bodies before it would leave its ids pointing at actors that
    // are gone.
    BulletCamDirector_DestroyLocal();
    for (Actor* a : bodies) delete a;
    DelayedMessages_Clear();
    NetGame_End();
    PlayerSeams_Reset();
    GameMultiplayerAnswers_Install(nullptr);
    AudioAnswers_Install(nullptr);
    NetService_Install(nullptr);
    GameType_Reset();
    // The pause flag, the time scale and the fixed step are global state. Left as a test set them,
    // they would carry over into the next test.
    GameFlow_Vars().pauseFlag = 0;
    Time_SetScale(1.0f);
    Time_SetFixedStep(0.0f);
  }
  // Hands the shot to the director and returns the same pointer, so the test can still adjust
  // fields or read them. The test must not delete it.
  RecordingShot* Queue(const char* name, float duration, float timeScale = 0.05f) {
    RecordingShot* s = new RecordingShot;
    s->name = name;
    s->duration = duration;
    s->timeScale = timeScale;
    EXPECT_TRUE(BulletCamDirector_QueueShot(director, s));
    return s;
  }
  // Starts the first queued shot directly, without going through the director's own way of
  // beginning a sequence. At least one shot must be queued. Later shots are started by the
  // director's Update.
  void Begin() { director->shots[0]->Start(); }
  // Frames of the fixed step; the number it took the director to go idle.
  int RunUntilIdle(int limit = 100) {
    int n = 0;
    // The limit stops a shot that never ends from hanging the run. In that case the limit itself
    // comes back, so a comparison with the expected frame count fails. The frame is closed before
    // each Update, so that the director sees a new step.
    while (BulletCamDirector_Busy(director) && n < limit) {
      Time_EndFrame();
      director->Update();
      ++n;
    }
    return n;
  }
  // The fixture owns the actor and deletes it in TearDown. Because bodies live that long, a test
  // that loops needs a fresh guid for each pass.
  Actor* Body(uint32_t guid, float health = 100.0f) {
    Actor* a = new Actor(guid);
    a->health = health;
    bodies.push_back(a);
    return a;
  }
  // Points lie on the z axis, so the distance along the path equals the difference in z. The extra
  // argument carries the target and kill bits.
  static BulletPathEvent Point(uint32_t kind, float z, uint32_t guid = 0, uint32_t extra = 0, uint32_t part = 5) {
    return BulletCamTest_Point(kind, Vec3{0, 0, z}, guid, extra, part);
  }
  // The list comes in by value, and its events are destroyed once the director has been given
  // them, so the director's path must hold hit details of its own. A caller that attached a detail
  // leaves its release to this loop.
  void SetPath(std::vector<BulletPathEvent> points) {
    BulletCamDirector_SetPath(director, points.data(), uint32_t(points.size()));
    for (BulletPathEvent& e : points) BulletPathEvent_Destroy(&e);
  }
  // Messages posted under the shot's tag with their path index.
  void PostUnderShotTag(std::vector<uint32_t> indices) {
    // A fresh tag is taken before anything is posted, and the director is told of it, so that it
    // can find these messages among others in the queue.
    director->shotTag = DelayedMessages_NextTag();
    for (uint32_t i : indices) {
      NetMessage* m = NetMessage_Alloc(40000, 4, 0, &i);
      m->destination = kNetDestSystem;
      // The ten second delay is longer than the tests that post messages ever run, so a message
      // leaves the queue because the director took it out and not because it fell due. The path
      // index is also the payload, which Queued reads back.
      DelayedMessages_Post(m, 10.0f, i);
    }
  }
  std::vector<uint32_t> Queued() {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < DelayedMessages_Count(); ++i) {
      uint32_t v = 0;
      // Copying the four bytes avoids assuming that the payload is aligned for a uint32_t. The
      // indices come back in queue order.
      std::memcpy(&v, DelayedMessages_At(i)->payload, 4);
      out.push_back(v);
    }
    return out;
  }
  CamPlayer player;
  CamRules rules;
  CamAudio audio;
  std::vector<Actor*> bodies;
  BulletCamDirector* director = nullptr;
};

// ---- the shot base

TEST_F(BulletCamTest, AStepPastTheEndEndsExactlyAndHandsBackTheRest) {
  // This shot is never queued. Update is called on it directly, and the step is passed by pointer
  // so that the unused part can be written back.
  RecordingShot shot;
  shot.duration = 0.5f;
  struct Row {
    std::vector<float> steps;
    bool running;
    float rest;
  };
  // With a duration of 0.5, one step of 0.75 ends the shot and leaves 0.25 for the next one. Two
  // steps of 0.25 land exactly on the end, which already counts as ended and leaves nothing.
  const Row rows[] = {{{0.25f}, true, 0.0f}, {{0.25f, 0.25f}, false, 0.0f}, {{0.75f}, false, 0.25f}};
  for (const Row& r : rows) {
    shot.Start();
    bool running = true;
    float step = 0.0f;
    for (float s : r.steps) {
      step = s;
      running = shot.Update(&step);
    }
    EXPECT_EQ(running, r.running);
    EXPECT_EQ(step, r.rest);
    // An ended shot stops at its duration: after the 0.75 step elapsed reads 0.5, not 0.75.
    EXPECT_EQ(shot.elapsed, r.running ? 0.25f : 0.5f);
  }
}

TEST_F(BulletCamTest, CommonFieldsLoadWithDefaultsClampsAndLerps) {
  BulletCamTestSet none;
  none.F("Duration", 2.0f);
  RecordingShot a;
  BulletCamShot_LoadCommon(&a, &none.set);
  // Angles are written in degrees and kept in radians, and 0.017453292 is pi / 180. With no field
  // of view in the set, the initial angle falls back to 46.7 degrees.
  EXPECT_NEAR(a.fovInitial, 46.7f * 0.017453292f, 1e-7f);
  EXPECT_EQ(a.clearFraction, 1.0f);
  // One value below the allowed range and one above it: 0 is raised to 0.00001, so the fraction
  // never becomes zero, and 3 is lowered to 1.
  for (float raw : {0.0f, 3.0f}) {
    BulletCamTestSet s;
    s.F("Duration", 2.0f).F("Camera.FieldOfView.Initial", 40.0f).F("Camera.FieldOfView.Final", 60.0f);
    s.F("Bullet.SpinRate", 180.0f).F(kShotPropClearFraction, raw);
    RecordingShot b;
    BulletCamShot_LoadCommon(&b, &s.set);
    EXPECT_EQ(b.clearFraction, raw == 0.0f ? 0.00001f : 1.0f);
    EXPECT_NEAR(b.spinRate, 3.14159265f, 1e-5f);
    b.elapsed = 0.5f;
    // Half a second of a two second shot is a quarter of the way, so the angle is 40 + 0.25 * (60
    // - 40) = 45 degrees.
    EXPECT_NEAR(b.FieldOfView(), 45.0f * 0.017453292f, 1e-6f);
    EXPECT_TRUE(b.Prepare(nullptr, 0, 0, false));
  }
  // Without a duration there is no fraction to interpolate by. The angle stays at its initial
  // value however large elapsed is, and Prepare refuses the shot.
  RecordingShot zero;
  zero.fovInitial = 0.5f;
  zero.fovFinal = 1.0f;
  zero.elapsed = 3.0f;
  EXPECT_FALSE(zero.Prepare(nullptr, 0, 0, false)) << "duration 0";
  EXPECT_EQ(zero.FieldOfView(), 0.5f);
}

TEST_F(BulletCamTest, ShotsAreMadeByTypeAndRestrictedKindsStayOutOfARestrictingSession) {
  // The pointer starts as a junk non-null value, so finding null afterwards proves that a failed
  // creation writes its output instead of leaving it alone.
  BulletCamShot* shot = reinterpret_cast<BulletCamShot*>(1);
  BulletCamTestSet unknown;
  unknown.H("Type", 0x12345678u);
  EXPECT_FALSE(BulletCamShot_CreateFromBlueprint(&unknown.set, &shot, true));
  EXPECT_EQ(shot, nullptr);
  BulletCamTestSet untyped;
  EXPECT_FALSE(BulletCamShot_CreateFromBlueprint(&untyped.set, &shot, false));
  EXPECT_FALSE(BulletCamShot_CreateFromBlueprint(nullptr, &shot, false));

  CamSession session;
  NetService_Install(&session);
  GameType_SetSinglePlayer(false);
  struct Row {
    uint32_t type;
    bool checkNetwork;
    uint32_t restricting;
    bool made;
  };
  // A shot is refused when three things meet: its kind is restricted, the caller asks for the
  // network check, and some lobby entry restricts long shots. Rows two and three each remove one
  // of the last two conditions, and the remaining rows use kinds that aren't restricted.
  const Row rows[] = {
      {kShotImpactOrbit, true, 1, false}, {kShotImpactOrbit, false, 1, true}, {kShotImpactOrbit, true, 99, true},
      {kShotFlightSide, true, 1, true},   {kRecordingKind, true, 1, true},
  };
  for (const Row& r : rows) {
    session.restricting = r.restricting;
    BulletCamTestSet s;
    s.H("Type", r.type);
    shot = nullptr;
    EXPECT_EQ(BulletCamShot_CreateFromBlueprint(&s.set, &shot, r.checkNetwork), r.made) << std::hex << r.type;
    ASSERT_EQ(shot != nullptr, r.made);
    if (shot) {
      EXPECT_EQ(shot->TypeHash(), r.type);
    }
    // The caller owns a shot made from a blueprint. In the refused row the pointer is null, and
    // deleting null does nothing.
    delete shot;
  }
  // A single-player game has no session to restrict anything.
  GameType_SetSinglePlayer(true);
  BulletCamTestSet s;
  s.H("Type", kShotImpactOrbit);
  // The session is still installed and restricting is still 1 from the last row, so the
  // single-player flag is the one thing that lets this orbit shot through.
  ASSERT_TRUE(BulletCamShot_CreateFromBlueprint(&s.set, &shot, true));
  delete shot;
}

TEST_F(BulletCamTest, ACloneIsTheSameKindWithEveryField) {
  FlightSideShot shot;
  ASSERT_EQ(shot.director, director) << "the local director, taken at construction";
  shot.duration = 1.5f;
  shot.elapsed = 0.25f;
  shot.timeScale = 0.1f;
  shot.spinRate = 2.0f;
  shot.fovFinal = 0.9f;
  shot.offsetInitial = 3.0f;
  shot.offsetFinal = 4.0f;
  shot.clearFraction = 0.5f;
  BulletCamShot* copy = BulletCamShot_Clone(&shot);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->TypeHash(), kShotFlightSide);
  EXPECT_EQ(copy->director, director);
  // Compares ten floats in one go, starting at duration. This needs those fields to stay adjacent
  // and in the same order; moving or inserting a field there changes what is compared.
  EXPECT_EQ(std::memcmp(&copy->duration, &shot.duration, sizeof(float) * 10), 0);
  delete copy;
  // Cloning goes through the factory found by the shot's hash, so a kind that was never registered
  // gives null instead of a shot of the wrong type.
  RecordingKind<0x0badbeefu> orphan;
  EXPECT_EQ(BulletCamShot_Clone(&orphan), nullptr) << "no factory for its kind";
}

// ---- the timeline

TEST_F(BulletCamTest, AShotLastsItsDurationInRealTimeAtAnyTimeScale) {
  // The second pass slows the game to a hundredth. If the shot were timed with scaled time it
  // would need far more than four frames, and the count below would fail.
  for (float gameScale : {1.0f, 0.01f}) {
    Time_SetScale(gameScale);
    Queue("only", 0.5f, 0.05f);
    Begin();
    Time_EndFrame();
    director->Update();
    EXPECT_EQ(BulletCam_TimeScale(), 0.05f) << "the shot's scale while it runs";
    // One frame was already run by hand to read the scale, hence the + 1: four frames of 0.125 s
    // make up the 0.5 s duration.
    EXPECT_EQ(RunUntilIdle() + 1, 4) << "four frames of 0.125 s at game scale " << gameScale;
    EXPECT_EQ(BulletCam_TimeScale(), 1.0f);
  }
  Time_SetScale(1.0f);
  Queue("still", 1.0f, 0.0f);
  Begin();
  Time_EndFrame();
  director->Update();
  EXPECT_EQ(BulletCam_TimeScale(), kBulletCamMinTimeScale) << "a shot's scale of 0 stays above 0";
}

TEST_F(BulletCamTest, ALongFrameEndsOneShotAndStartsTheNextWithTheRest) {
  // The frame of 0.1875 s is longer than the first shot. That shot uses 0.125 and hands back
  // 0.0625, which the second shot consumes in the same Update.
  ASSERT_TRUE(Time_SetFixedStep(0.1875f));
  Queue("first", 0.125f);
  Queue("second", 0.5f);
  Begin();
  Time_EndFrame();
  director->Update();
  EXPECT_EQ(g_log, (std::vector<std::string>{"start first", "end first", "start second"}));
  EXPECT_EQ(director->currentShot, 1u);
  EXPECT_EQ(director->shots[1]->elapsed, 0.0625f);
  // Elapsed time covers the whole sequence, 0.125 + 0.0625 = 0.1875. The remaining time is what
  // the second shot has left, 0.5 - 0.0625 = 0.4375.
  EXPECT_EQ(BulletCamDirector_GetElapsedTime(director), 0.1875f);
  EXPECT_EQ(BulletCamDirector_GetRemainingTime(director), 0.4375f);
  EXPECT_NEAR(director->bulletPosition.z, 6.25f, 1e-5f) << "the camera of the shot now running";
}

// There are two separate ways to pause, a game time scale of zero and the flow's pause flag, and
// each has to hold the director on its own. One frame runs first, so the held value is 0.125 and
// not the initial zero.
TEST_F(BulletCamTest, PausedTheDirectorHoldsStillAndKeepsTheShotsScale) {
  for (int way = 0; way < 2; ++way) {
    Queue("held", 1.0f, 0.25f);
    Begin();
    Time_EndFrame();
    director->Update();
    const float elapsed = director->shots[0]->elapsed;
    if (way == 0) Time_SetScale(0.0f);
    else GameFlow_Vars().pauseFlag = 1;
    for (int i = 0; i < 3; ++i) {
      Time_EndFrame();
      director->Update();
    }
    EXPECT_EQ(director->shots[0]->elapsed, elapsed);
    EXPECT_EQ(BulletCam_TimeScale(), 0.25f);
    Time_SetScale(1.0f);
    GameFlow_Vars().pauseFlag = 0;
    // Ends the held shot so that the second pass begins with an idle director and its new shot is
    // again the first in the list.
    BulletCam_EndShot(director, false);
  }
}

TEST_F(BulletCamTest, ThePlayerSkipsOnlyInAdversarialGames) {
  struct Row {
    uint32_t gameType;
    float skipAction;
    bool rulesAllow;
    bool skipped;
  };
  // Game type 0 ignores the skip action even when it is fully pressed. In type 4 either the action
  // or a refusal by the rules ends the shot, and with neither it goes on.
  const Row rows[] = {{0, 1.0f, true, false}, {4, 1.0f, true, true}, {4, 0.0f, true, false}, {4, 0.0f, false, true}};
  for (const Row& r : rows) {
    GameType_Set(r.gameType);
    GameType_ApplyFlags(r.gameType);
    GameType_SetSinglePlayer(false);
    player.skip = r.skipAction;
    rules.allow = r.rulesAllow;
    // Five seconds is far more than the single frame that follows, so an idle director after it
    // can only mean that the shot was skipped.
    Queue("long", 5.0f);
    Begin();
    Time_EndFrame();
    director->Update();
    EXPECT_EQ(!BulletCamDirector_Busy(director), r.skipped) << "game type " << r.gameType;
    // Rows that weren't skipped still have a shot running. It is ended here so that the next row's
    // shot is the first in the list.
    BulletCam_EndShot(director, false);
  }
}

TEST_F(BulletCamTest, TheEndRestoresTimeVoicesHoldsAndReleasesOnlyWithRestore) {
  for (bool restore : {false, true}) {
    // The guids differ between the two passes because the actors of the first pass stay alive
    // until TearDown.
    Actor* shooter = Body(restore ? 7003 : 7001);
    Actor* victim = Body(restore ? 7004 : 7002);
    // The director isn't told about the victim separately. It has to find the body whose hold must
    // be released through the guid in this path point.
    SetPath({Point(kBulletPathMuzzle, 0), Point(kBulletPathEntityEntry, 30, victim->guid, kBulletPathTargetBit)});
    director->shooterId = shooter->guid;
    Actor_BeginBulletCamHold(shooter, Vec3{0, 0, 0}, Matrix3_Identity(), false, true);
    Actor_BeginBulletCamHold(victim, Vec3{0, 0, 0}, Matrix3_Identity(), false, true);
    PostUnderShotTag({1, 1});
    ASSERT_GT(director->shotTag, 0xFFFFu) << "a player manager's tag needs all its bits";
    Queue("end", 1.0f);
    Begin();
    Time_EndFrame();
    director->Update();
    ASSERT_LT(BulletCam_TimeScale(), 1.0f);
    // The five voices get the handles 10 to 14, which count as playing because they aren't -1. The
    // end has to stop each one and write -1 back.
    int32_t* voices[5] = {&director->flightVoice, &director->flightVoice2, &director->impactVoice,
                          &director->crossingVoice, &director->phaseVoice};
    for (int i = 0; i < 5; ++i) *voices[i] = 10 + i;
    director->mixActive = 1;
    // Cleared just before the end, so that the count of five covers this call alone and not voices
    // stopped earlier.
    audio.stopped.clear();
    BulletCam_EndShot(director, restore);
    EXPECT_EQ(BulletCam_TimeScale(), 1.0f);
    for (int32_t* v : voices) EXPECT_EQ(*v, -1);
    EXPECT_EQ(audio.stopped.size(), 5u);
    EXPECT_EQ(audio.mixes.back(), kBulletCamMixSnapshot);
    EXPECT_FALSE(Actor_IsBulletCamHeld(shooter));
    EXPECT_FALSE(Actor_IsBulletCamHeld(victim));
    EXPECT_EQ(director->shooterId, 999u);
    EXPECT_EQ(director->pointCount, 0u);
    // With restore, both messages posted under the shot's tag leave the queue. Without it they
    // stay, and the Clear below removes them so the next pass counts from zero.
    EXPECT_EQ(DelayedMessages_Count(), restore ? 0u : 2u);
    DelayedMessages_Clear();
  }
}

TEST_F(BulletCamTest, TheEndFreesEachHitDetailOnce) {
  Actor* victim = Body(7010, 0.0f);
  std::vector<BulletPathEvent> points = {Point(kBulletPathMuzzle, 0),
                                         Point(kBulletPathEntityEntry, 30, victim->guid, kBulletPathTargetBit)};
  points[1].detail = new BulletHitDetail;
  BulletHitEntry inner;
  // The appended entry gives the detail an inner list as well, so the release has to deal with
  // both the detail and what it holds.
  BulletHitDetail_Append(points[1].detail, inner);
  // The local vector still holds its events here, but they aren't destroyed again: SetPath has
  // already done that for the list it was passed.
  SetPath(points);
  ASSERT_NE(director->path[1].detail, nullptr);
  BulletCam_EndShot(director, true);
  EXPECT_EQ(director->path[1].detail, nullptr) << "the destructor must not free it again";
  EXPECT_EQ(victim->flags & kActorBulletCamEndFlags, 0u) << "the victim's pending death played, its hold ended";
}

// ---- the rest of the end: hold times, the effect hook, the HUD, bindings

class CamEndHud : public HudAnswers {
 public:
  void InGamePage_Request(uint32_t page, int32_t) override { pages.push_back(page); }
  bool Hud_SuppressedAfterShot() override { return suppressed; }
  void Hud_RestoreSavedState() override { ++restores; }
  std::vector<uint32_t> pages;
  int restores = 0;
  bool suppressed = false;
};

class CamEndEffects : public RenderEffectsAnswers {
 public:
  void EffectLayerOverride_Destroy() override { ++overrideDestroyed; }
  void KillCamMarker_Set(uint32_t key) override { markers.push_back(key); }
  int overrideDestroyed = 0;
  std::vector<uint32_t> markers;
};

// The session's two players: the local one and the partner.
class CamEndPlayers : public GameEntitiesNetPlayers {
 public:
  uint32_t NetPlayerRecords_Count() override { return 2; }
  bool NetPlayerRecords_At(uint32_t index, NetPlayerRecordView* out) override {
    // The ids match the characters created in the test, and 5000 is also what CamPlayer reports as
    // the local player. That match is how the end can tell the local player from the partner.
    out->entityId = index == 0 ? 5000 : 6000;
    return true;
  }
};

TEST_F(BulletCamTest, TheEndGivesHoldTimesTheirBaseOnTheHostAndTheHudComesBack) {
  CamEndHud hud;
  CamEndEffects effects;
  CamEndPlayers players;
  HudAnswers_Install(&hud);
  RenderEffectsAnswers_Install(&effects);
  GameEntitiesNetPlayers_Install(&players);
  bool hudEnabled = true;
  // The console keeps the address of a local variable, so the registration must be undone before
  // this function returns.
  Console_RegisterVariable(u"Corvane.HUD.Enable", kConsoleVarBool, ConsoleVarDesc_Bool(&hudEnabled), 0, false);
  Character* local = new Character(5000);
  Character* partner = new Character(6000);
  struct Row {
    bool restore, host, shared, override, suppressed;
    float localDelay, partnerDelay;
    bool hudBack;
  };
  const Row rows[] = {
      {true, true, true, false, false, 1.0f, 1.0f, true},     // the host, a shared shot: both players
      {true, true, false, false, false, 1.0f, 9.0f, true},    // an unshared one: the local player only
      {true, false, true, false, false, 9.0f, 9.0f, true},    // not the host: the hold times stay
      {false, true, true, false, false, 9.0f, 9.0f, true},    // no restore: they stay
      {true, true, true, true, false, 1.0f, 1.0f, false},     // the game's override keeps the HUD hidden
      {true, true, true, false, true, 1.0f, 1.0f, false},     // so does the HUD's suppression flag
  };
  for (const Row& r : rows) {
    // Nine differs from the base value of 1, so a row shows whether the end wrote the delay or
    // left it as it was.
    local->reviveDelay = partner->reviveDelay = 9.0f;
    NetGame_Get()->host = r.host;
    Game_SetHudOverride(r.override);
    hud.suppressed = r.suppressed;
    hud.pages.clear();
    hud.restores = 0;
    effects.overrideDestroyed = 0;
    effects.markers.clear();
    player.bindingRefreshes = 0;
    // Switched off before each shot, so that finding it on afterwards proves that the end turned
    // it back on.
    hudEnabled = false;
    Queue("end", 1.0f);
    Begin();
    // Set after the shot has started and before it ends. The end reads it to choose between both
    // players and the local one, then clears it.
    director->sharedShot = r.shared ? 1 : 0;
    BulletCam_EndShot(director, r.restore);
    EXPECT_EQ(local->reviveDelay, r.localDelay);
    EXPECT_EQ(partner->reviveDelay, r.partnerDelay);
    EXPECT_EQ(effects.overrideDestroyed, 1) << "the effect layer override hook goes with the shot";
    EXPECT_EQ(effects.markers, std::vector<uint32_t>{0}) << "the kill-camera marker is cleared";
    EXPECT_EQ(hud.pages, r.hudBack ? std::vector<uint32_t>{0} : std::vector<uint32_t>{});
    EXPECT_EQ(hud.restores, r.hudBack ? 1 : 0);
    EXPECT_EQ(hudEnabled, r.hudBack);
    EXPECT_EQ(player.bindingRefreshes, 1);
    EXPECT_EQ(director->sharedShot, 0);
  }
  // An idle director ending nothing leaves the HUD alone.
  hud.pages.clear();
  // The last row left the HUD suppressed. Both reasons for keeping it hidden are removed, so an
  // empty page list can only come from the director being idle.
  Game_SetHudOverride(false);
  hud.suppressed = false;
  BulletCam_EndShot(director, true);
  EXPECT_TRUE(hud.pages.empty());
  delete local;
  delete partner;
  Console_UnregisterVariable(u"Corvane.HUD.Enable");
  NetGame_Get()->host = true;
  // The doubles are locals of this test, so the seams that point to them have to be cleared before
  // it returns. Of the GameEntities seams below only the net players one was installed here;
  // clearing the others changes nothing for this test.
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
  RenderEffectsAnswers_Install(nullptr);
  HudAnswers_Install(nullptr);
}

TEST_F(BulletCamTest, APointsBodyHitRecordComesFromThePath) {
  director->trackedGuid = 4242;
  // Points 1 and 3 lie exactly where their predecessors do, at z = 0 and z = 8, so they have no
  // direction to normalise. Points 2 and 4 lie further along and give a direction of +1 on z.
  SetPath({Point(kBulletPathMuzzle, 0), Point(kBulletPathEntityEntry, 0, 7, 0, 9),
           Point(kBulletPathEntityEntry, 8, 7, kBulletPathKillBit, 77), Point(kBulletPathEntityExit, 8, 7, 0, 78),
           Point(kBulletPathEntityExit, 9, 7, 0, 120)});
  struct Row {
    uint32_t index;
    float impulse;
    int32_t zone;
    float directionZ;
  };
  // Entry points report their part as the hit zone, 9 and 77 here. Exit points report -1, although
  // their parts are set to 78 and 120.
  const Row rows[] = {{1, 1.0f, 9, 0.0f}, {2, 0.0f, 77, 1.0f}, {3, 1.0f, -1, 0.0f}, {4, 0.0f, -1, 1.0f}};
  for (const Row& r : rows) {
    const BodyHitRecord h = BulletCamDirector_PointRecord(director, r.index, 7, r.impulse);
    EXPECT_EQ(h.hitZone, r.zone) << r.index;
    EXPECT_EQ(h.hitZone2, r.zone);
    EXPECT_EQ(h.impulse, r.impulse);
    EXPECT_EQ(h.hit.direction[2], r.directionZ) << "unit, from the previous point; zero when they meet";
    EXPECT_EQ(h.hit.normal[2], 1.0f);
    EXPECT_EQ(h.hit.base.instigator, 4242u);
    EXPECT_EQ(h.hit.position[2], director->path[r.index].position.z);
    EXPECT_EQ(h.target, 7u);
    EXPECT_EQ(h.range, -1.0f);
  }
}

TEST_F(BulletCamTest, TheCameraServiceAnswersFromTheLocalDirector) {
  GameCameraService service;
  float elapsed = -1.0f, remaining = -1.0f;
  EXPECT_FALSE(service.BulletCam_ShotRunning());
  // With an idle director the call still succeeds and fills in its outputs. The initial -1 shows
  // that the zero was really written.
  ASSERT_TRUE(service.BulletCam_ShotTimes(&elapsed, &remaining));
  EXPECT_EQ(remaining, 0.0f);
  Queue("a", 0.5f, 0.2f);
  Queue("b", 0.25f, 0.2f);
  Begin();
  Time_EndFrame();
  director->Update();
  EXPECT_TRUE(service.BulletCam_ShotRunning());
  // Asked a second time to show that the question itself doesn't change the answer.
  EXPECT_TRUE(service.BulletCam_ShotRunning());
  EXPECT_EQ(service.BulletCam_TimeFactor(), 0.2f);
  ASSERT_TRUE(service.BulletCam_ShotTimes(&elapsed, &remaining));
  EXPECT_EQ(elapsed, 0.125f);
  // The first shot has 0.5 - 0.125 = 0.375 left, and the queued second one adds its full 0.25.
  EXPECT_EQ(remaining, 0.625f);
  service.BulletCam_EndShot(false);
  EXPECT_FALSE(service.BulletCam_ShotRunning());
  EXPECT_EQ(service.BulletCam_TimeFactor(), 1.0f);
  service.BulletCam_DestroyDirector();
  EXPECT_FALSE(service.BulletCam_ShotTimes(&elapsed, &remaining)) << "no director without a player manager";
  service.BulletCam_CreateDirector();
  // The fixture's pointer dangles from the moment the service destroys the director until it is
  // fetched again here. Nothing may use it in between.
  director = BulletCamDirector_Local();
}

class CamEffects : public RenderEffectsAnswers {
 public:
  uint32_t Spawn(const Vec3& position, const Matrix3& orientation, uint32_t templateId, uint32_t kind,
                 uint32_t) override {
    // Column 2 of the orientation is its forward axis; it is kept instead of the whole matrix
    // because the direction of the trail is all the test checks.
    spawns.push_back({position, Matrix3_Column(orientation, 2), templateId, kind});
    return 77;
  }
  // Records the id before zeroing it, for the same reason as the voices above.
  void QueueRemove(uint32_t* id) override {
    removed.push_back(*id);
    *id = 0;
  }
  struct Made {
    Vec3 position, forward;
    uint32_t templateId, kind;
  };
  std::vector<Made> spawns;
  std::vector<uint32_t> removed;
};

TEST_F(BulletCamTest, TheNextShotRespawnsTheTrailAndTheBulletSpinsTumblesAndCrosses) {
  CamEffects effects;
  RenderEffectsAnswers_Install(&effects);
  ASSERT_TRUE(Time_SetFixedStep(0.1875f));
  Queue("first", 0.125f)->spinRate = 2.0f;
  Queue("second", 1.0f)->spinRate = 2.0f;
  // Trail 3 poses as the effect left over from an earlier stretch of flight. Moving on to the next
  // shot has to remove it and spawn a new one from the template, which gets the id 77.
  director->trailEffect = 5;
  director->trailEffectId = 3;
  director->crossingTime = 0.5f;
  director->crossingSound = 0x99u;
  Begin();
  Time_EndFrame();
  director->Update();
  ASSERT_EQ(effects.removed, (std::vector<uint32_t>{3}));
  ASSERT_EQ(effects.spawns.size(), 1u);
  EXPECT_NEAR(effects.spawns[0].position.z, 6.25f - 10.0f, 1e-5f) << "ten units behind the bullet";
  EXPECT_NEAR(effects.spawns[0].forward.z, -1.0f, 1e-6f) << "facing back along its path";
  EXPECT_EQ(effects.spawns[0].kind, 15u);
  EXPECT_EQ(director->trailEffectId, 77u);
  EXPECT_FALSE(director->respawnTrail);
  // The angle grows by the spin rate times the real step, 2 * 0.1875 = 0.375. Both shots have the
  // same rate, so it doesn't matter that the frame is split between them.
  EXPECT_NEAR(director->spinAngle, 0.375f, 1e-6f);
  EXPECT_EQ(director->tumbleAngle, 0.0f) << "no tumble before the first hit";
  // Tumbling is gated on this flag. From here each frame turns the bullet back by 0.8 * 2 * 0.1875
  // = 0.3, which makes -1.2 after the four frames below.
  director->hitStarted = 1;
  std::vector<size_t> playedAfter;
  for (int i = 0; i < 4; ++i) {
    Time_EndFrame();
    director->Update();
    playedAfter.push_back(audio.played.size());
  }
  EXPECT_NEAR(director->tumbleAngle, -4 * 0.8f * 2.0f * 0.1875f, 1e-5f);
  // The second shot starts this loop with 0.9375 s left, and the four frames bring that to 0.75,
  // 0.5625, 0.375 and 0.1875. The third is the first one at or under the crossing time of 0.5.
  EXPECT_EQ(playedAfter, (std::vector<size_t>{0, 0, 1, 1})) << "the crossing sound once, when 0.5 s remain";
  EXPECT_EQ(director->crossingVoice, 100);
  BulletCam_EndShot(director, false);
  EXPECT_EQ(effects.removed.back(), 77u);
  RenderEffectsAnswers_Install(nullptr);
}

// ---- the path walk

class BulletCamWalkTest : public BulletCamTest {
 protected:
  // Muzzle, a soldier on the way (entry 1, exit 2), the target (entry 3,
  // exit 4) and a wall behind it.
  void SetUp() override {
    // The base has to run first, since it prepares the actor sets in which the two bodies are then
    // created.
    BulletCamTest::SetUp();
    onTheWay = Body(7101);
    target = Body(7102);
  }
  // The flags apply to the soldier on the way; the target always carries both the target and the
  // kill bit. Indices 1 to 4 match the message indices the tests post.
  void Path(uint32_t wayFlags) {
    SetPath({Point(kBulletPathMuzzle, 0), Point(kBulletPathEntityEntry, 20, onTheWay->guid, wayFlags),
             Point(kBulletPathEntityExit, 20.5f, onTheWay->guid),
             Point(kBulletPathEntityEntry, 40, target->guid, kBulletPathTargetBit | kBulletPathKillBit),
             Point(kBulletPathEntityExit, 40.5f, target->guid), Point(kBulletPathSurfaceHit, 60)});
    // The walk needs to know the target in order to leave it alone: passing the target's points
    // releases messages but applies no hit to it.
    director->targetId = target->guid;
  }
  // Places the bullet by hand and walks the path once, so these tests need no running shot or
  // clock.
  void BulletAt(float z) {
    director->bulletPosition = Vec3{0, 0, z};
    BulletCamDirector_WalkPath(director);
  }
  Actor* onTheWay = nullptr;
  Actor* target = nullptr;
};

TEST_F(BulletCamWalkTest, AVictimOnTheWayIsHitWhenPassedAndMessagesGoByPathIndex) {
  // The trace by position: z = 10 passes the muzzle only, z = 25 passes points 1 and 2 at 20 and
  // 20.5, and z = 45 passes points 3 and 4 at 40 and 40.5. The wall at 60 is never reached.
  Path(0);
  PostUnderShotTag({1, 2, 3, 4});
  BulletAt(10);
  EXPECT_EQ(onTheWay->flags & (kActorFlagExternalRagdoll | kActorFlagDeathReactionSent), 0u) << "not at the start";
  EXPECT_EQ(Queued(), (std::vector<uint32_t>{1, 2, 3, 4}));
  BulletAt(25);
  EXPECT_EQ(director->passedIndex, 2u);
  EXPECT_EQ(Queued(), (std::vector<uint32_t>{3, 4}));
  EXPECT_TRUE(onTheWay->flags & kActorFlagExternalRagdoll) << "a hit reaction";
  EXPECT_FALSE(onTheWay->flags & kActorFlagDeathReactionSent);
  EXPECT_TRUE(director->exitShown) << "the bullet left through an exit";
  EXPECT_EQ(target->flags & kActorFlagDeathReactionSent, 0u) << "the target waits for its own shot";
  BulletAt(45);
  EXPECT_EQ(Queued(), (std::vector<uint32_t>{}));
  EXPECT_EQ(target->flags & kActorFlagDeathReactionSent, 0u) << "the target is the hit shot's to apply";
}

TEST_F(BulletCamWalkTest, AKillOnTheWayIsAKillAndADyingVictimGetsNoSecond) {
  Path(kBulletPathKillBit);
  BulletAt(25);
  EXPECT_TRUE(onTheWay->flags & kActorFlagDeathReactionSent);
  EXPECT_FALSE(onTheWay->flags & kActorFlagExternalRagdoll);

  BulletCam_EndShot(director, false);
  // The flags are overwritten, not added to, which wipes the marks of the first kill. The
  // comparison at the end can then be exact: the walk may add the released flag and nothing else.
  onTheWay->flags = kActorFlagDeadReplicated;
  Path(kBulletPathKillBit);
  BulletAt(25);
  EXPECT_EQ(onTheWay->flags, kActorFlagDeadReplicated | kActorFlagDeathReleased) << "released, nothing applied";
}

TEST_F(BulletCamWalkTest, SegmentsRunToTheTargetThenFromEntityToEntity) {
  Path(0);
  // The soldier at z = 20 doesn't cut the segment short, so it runs from the muzzle at 0 to the
  // target's entry at 40. Each further call continues from where the last segment ended.
  ASSERT_TRUE(BulletCamDirector_BuildSegment(director));
  EXPECT_EQ(director->segmentEndIndex, 3u) << "the muzzle's segment ends at the final target";
  EXPECT_NEAR(director->segmentLength, 40.0f, 1e-3f);
  // The path code's shared segment points at the director's own spline, so the two must be
  // replaced together.
  EXPECT_EQ(BulletCamPath_Segment()->spline, director->segmentSpline);
  ASSERT_TRUE(BulletCamDirector_BuildSegment(director));
  EXPECT_EQ(director->segmentEndIndex, 5u) << "no entity behind the target: the path's end";
  EXPECT_FALSE(BulletCamDirector_BuildSegment(director));
  BulletCamDirector_UpdateTarget(director);
  EXPECT_EQ(director->targetId, 999u);
}

TEST_F(BulletCamWalkTest, ThinningKeepsFifteenUnitsAndTheEnd) {
  std::vector<BulletPathEvent> points;
  for (int i = 0; i <= 10; ++i) points.push_back(Point(kBulletPathSurfaceHit, 5.0f * float(i)));
  Vec3 out[kBulletCamThinMax];
  // Points lie 5 units apart from 0 to 50. After 0, 15 and 30 the point at 45 would also be far
  // enough away, but the end at 50 is listed in its place, so the last gap is 20.
  ASSERT_EQ(BulletPath_Thin(out, points.data(), 0, 10), 4u);
  const float expected[4] = {0, 15, 30, 50};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i].z, expected[i]);
  ASSERT_EQ(BulletPath_Thin(out, points.data(), 0, 1), 2u) << "two close points stay two knots";
  EXPECT_EQ(out[1].z, 5.0f);
  Vec3 direction{9, 9, 9};
  // A segment that starts and ends at the same index has no length. The direction is written as
  // zero, which the prefilled nines would reveal if it were left alone, and a null spline is
  // accepted.
  EXPECT_EQ(BulletCamPath_SetSegment(points.data(), 4, 4, &direction, nullptr), 0.0f);
  EXPECT_EQ(Vec3_LengthSq(direction), 0.0f);

  SetPath({Point(kBulletPathMuzzle, 0), Point(kBulletPathSurfaceHit, 5)});
  ASSERT_TRUE(BulletCamDirector_BuildSegment(director));
  // Thinning leaves two knots, and the spline built from them has four control points. The extra
  // ones must not change the length, which stays 5.
  EXPECT_EQ(director->segmentSpline->controlPointCount, 4u);
  EXPECT_NEAR(director->segmentLength, 5.0f, 1e-4f);
}

TEST_F(BulletCamWalkTest, AnOrbitSampleBeforeEveryCurveUsesAngleZero) {
  std::vector<BulletPathEvent> points = {Point(kBulletPathMuzzle, 0), Point(kBulletPathSurfaceHit, 30)};
  Spline spline;
  Vec3 direction;
  BulletCamSegment* s = BulletCamPath_Segment();
  s->orbitAngle = 1.0f;  // left from an earlier segment
  BulletCamPath_SetSegment(points.data(), 0, 1, &direction, &spline);
  // The points can go as soon as the segment is set, because the samples below are taken from the
  // spline and not from the events.
  for (BulletPathEvent& e : points) BulletPathEvent_Destroy(&e);
  s->radii[0] = BulletCamOrbitRadius{0.0f, 100.0f, 2.0f, 2.0f};
  s->radiusCount = 1;
  // The curve covers the distances 10 to 20 and turns the angle from 0 to 1.5. The three orbit
  // samples below lie before, inside and after it.
  BulletCamPath_AddOrbitCurve(10.0f, 20.0f, 0.0f, 1.5f);
  Vec3 p;
  BulletCamPath_Sample(&p, true, 5.0f);
  EXPECT_EQ(s->orbitAngle, 0.0f);
  // The sample lies at 5 along the segment, and angle zero puts the radius of 2 straight ahead of
  // it: 5 + 2 = 7.
  EXPECT_NEAR(p.z, 7.0f, 1e-3f) << "radius 2 straight ahead along the segment";
  EXPECT_NEAR(p.x, 0.0f, 1e-4f);
  BulletCamPath_Sample(&p, true, 15.0f);
  // Half way through the curve the angle isn't half of 1.5. The curve eases with a square root, so
  // it has already reached 1.5 * sqrt(0.5), about 1.06.
  const float halfWay = 1.5f * std::sqrt(0.5f);
  EXPECT_NEAR(s->orbitAngle, halfWay, 1e-6f);
  BulletCamPath_Sample(&p, true, 25.0f);
  EXPECT_NEAR(s->orbitAngle, halfWay, 1e-6f) << "past every curve the last angle stays";
  BulletCamPath_Sample(&p, false, 80.0f);
  EXPECT_NEAR(p.z, 30.0f, 1e-3f) << "clamped to the segment";
  // The shared segment still points at the spline on this stack frame, so it has to be cleared
  // before the function returns.
  BulletCamPath_Clear();
}

TEST_F(BulletCamWalkTest, TheWoundListTakesTheDetailAndStopsAtEight) {
  std::vector<BulletPathEvent> points = {Point(kBulletPathMuzzle, 0),
                                         Point(kBulletPathEntityEntry, 40, target->guid, kBulletPathTargetBit, 12),
                                         Point(kBulletPathEntityExit, 41, target->guid, 0, 13)};
  // The director's function is called directly because the fixture's SetPath would destroy the
  // points, and this test changes and reuses them twice.
  BulletCamDirector_SetPath(director, points.data(), 3);
  BulletCamDirector_SetTarget(director, target->guid);
  ASSERT_EQ(director->woundCount, 2u) << "no detail: entry and exit";
  // Without a detail the bones come from the path points' own parts, 12 at the entry and 13 at the
  // exit. With one, the entry bone comes from hitPartA instead.
  EXPECT_EQ(director->wounds[0].bone, 12);
  EXPECT_EQ(director->wounds[1].bone, 13);
  EXPECT_TRUE(director->wounds[1].exit);

  points[1].detail = new BulletHitDetail;
  BulletHitDetail* detail = points[1].detail;
  detail->hitPartA = 21;
  detail->hitPartB = 22;
  detail->subPart = 31;
  detail->lastWord = 32;
  detail->hitKey = 41;
  detail->exitKey = 42;
  // The director works on its own copy of the path, so the detail added to the local points
  // doesn't reach it until the path is set again. Setting the target then rebuilds the list.
  BulletCamDirector_SetPath(director, points.data(), 3);
  BulletCamDirector_SetTarget(director, target->guid);
  ASSERT_EQ(director->woundCount, 2u);
  EXPECT_EQ(director->wounds[0].bone, 21);
  EXPECT_EQ(director->wounds[0].effect, 31);
  EXPECT_EQ(director->wounds[1].effect, 32);
  EXPECT_EQ(director->woundEffectIds[1], 42u);

  // Ten inner hits, the first at the entry: the entry and seven more fill
  // the eight places; the ninth and tenth and the exit are not listed.
  BulletHitDetail* full = new BulletHitDetail;
  // The inner hits run from z = 40 to 40.45, between the entry at 40 and the exit at 41. Parts 50
  // to 59 show which of them were listed.
  for (int i = 0; i < 10; ++i) {
    BulletHitEntry e;
    e.position[2] = 40.0f + 0.05f * float(i);
    e.hitPart = 50 + i;
    BulletHitDetail_Append(full, e);
  }
  // Frees the previous detail before the pointer is replaced; otherwise nothing would refer to it
  // any more.
  BulletPathEvent_Destroy(&points[1]);
  points[1].detail = full;
  BulletCamDirector_SetPath(director, points.data(), 3);
  BulletCamDirector_SetTarget(director, target->guid);
  ASSERT_EQ(director->woundCount, kBulletCamMaxWounds);
  // Place 0 is the entry wound. The first inner hit, part 50, lies at the same spot and is
  // skipped, so place 1 holds part 51 and place 7 holds part 57.
  EXPECT_EQ(director->wounds[1].bone, 51);
  EXPECT_EQ(director->wounds[7].bone, 57);
  EXPECT_FALSE(director->wounds[7].exit);
  EXPECT_EQ(director->wounds[0].effect, -1) << "the skipped first hit leaves the entry as it was";
  for (BulletPathEvent& e : points) BulletPathEvent_Destroy(&e);
}

// Spawned wounds: the effect key of an entry or an exit wound, each wound
// once, only while a phase set gives the shot its gore.
class WoundWorld : public GameEntitiesContacts {
 public:
  void TimedPhysObject_SpawnAt(const Vec3& position, const Vec3&, const Vec3&, uint32_t effectKey, uint32_t tableKey,
                               uint32_t, uint32_t source, uint32_t target, uint32_t kind, int32_t boneHash,
                               bool) override {
    // The order follows the fields of Spawn, whose names differ from the parameters: the table key
    // lands in bone and the bone hash in effect.
    spawned.push_back({effectKey, tableKey, source, target, kind, uint32_t(boneHash), position.z});
  }
  struct Spawn {
    uint32_t effectKey, bone, source, target, kind, effect;
    float z;
  };
  std::vector<Spawn> spawned;
};

TEST_F(BulletCamWalkTest, WoundsSpawnOnceEachUpToTheirIndex) {
  // Builds a small blueprint in memory and sends it through the real chunk reader, so the director
  // finds its phase set by the usual lookup.
  BlueprintWriterBlueprint phases;
  phases.key = kBulletCamPhaseBlueprint;
  phases.name = "BulletCamPhase";
  BlueprintWriterProperty& hit = phases.properties.emplace_back();
  hit.key = hit.set.key = NameHash_Compute("Hit");
  // The value is never looked at. The entry just gives the "Hit" set some content, since having
  // the set is what allows the gore.
  hit.set.entries.push_back(AttribWriterEntry::Make(NameHash_Compute("Unused"), AttribWriterValue::Float(1.0f)));
  ChunkBuilder b;
  BlueprintWriter_WriteChunk(b, 3, false, {phases});
  ASSERT_TRUE(LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* r) { return Blueprint_HandleChunk(h, r); }));
  WoundWorld world;
  GameEntitiesContacts_Install(&world);
  std::vector<BulletPathEvent> points = {Point(kBulletPathMuzzle, 0),
                                         Point(kBulletPathEntityEntry, 40, target->guid, kBulletPathTargetBit, 12),
                                         Point(kBulletPathEntityExit, 41, target->guid, 0, 13)};
  points[1].detail = new BulletHitDetail;
  points[1].detail->hitPartA = 21;
  points[1].detail->hitPartB = 22;
  points[1].detail->subPart = 31;
  points[1].detail->lastWord = 32;
  points[1].detail->hitKey = 41;
  points[1].detail->exitKey = 42;
  BulletCamDirector_SetPath(director, points.data(), 3);
  // Without an actor of this id the test still works; the number only has to come back as the
  // source of the spawned wounds.
  director->shooterId = 7100;
  BulletCamDirector_SetTarget(director, target->guid);
  BulletCamDirector_SpawnWoundEffects(director, 0);
  EXPECT_TRUE(world.spawned.empty()) << "no phase set: no gore";
  director->hitPhaseKey = NameHash_Compute("Hit");
  // Index 0 covers the entry wound alone. The repeated call must add nothing, since a spawned
  // wound is remembered.
  BulletCamDirector_SpawnWoundEffects(director, 0);
  BulletCamDirector_SpawnWoundEffects(director, 0);
  ASSERT_EQ(world.spawned.size(), 1u) << "the entry wound, once";
  EXPECT_EQ(world.spawned[0].effectKey, 41u);
  EXPECT_EQ(world.spawned[0].bone, 21u);
  EXPECT_EQ(world.spawned[0].effect, 31u);
  EXPECT_EQ(world.spawned[0].source, 7100u);
  EXPECT_EQ(world.spawned[0].kind, 4u);
  BulletCamDirector_OnPass(director, 1);  // through the target: every wound left
  ASSERT_EQ(world.spawned.size(), 2u);
  EXPECT_EQ(world.spawned[1].effectKey, 42u) << "an exit wound takes the exit key";
  EXPECT_EQ(world.spawned[1].z, 41.0f);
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
  // Drops the phase blueprint loaded above, which is held globally and would otherwise still be
  // found by later tests.
  Blueprints_ReleaseAll();
  for (BulletPathEvent& e : points) BulletPathEvent_Destroy(&e);
}

TEST(SmoothCurve, EveryKindAndVariant) {
  struct Row {
    uint32_t kind, variant;
    float expected;
  };
  // At 3 on a range from 2 to 6 the fraction t is 0.25. Then s = 3t^2 - 2t^3 = 0.15625, and S =
  // 6t^5 - 15t^4 + 10t^3 = 0.103515625.
  const float s = 0.15625f, S = 0.103515625f;
  // Kinds 3 and 4 reshape s and S: variant 1 takes the square root, variant 2 takes 1 - sqrt(1 -
  // x), so 1 - 0.15625 gives the 0.84375 below. Kind 3 with variant 0 falls back to the plain
  // fraction, and the unknown kind 7 gives 0.
  const Row rows[] = {{0, 0, 0.25f},
                      {1, 0, s},
                      {2, 0, S},
                      {3, 1, std::sqrt(s)},
                      {4, 1, std::sqrt(S)},
                      {3, 2, 1.0f - std::sqrt(0.84375f)},
                      {4, 2, 1.0f - std::sqrt(0.896484375f)},
                      {3, 0, 0.25f},
                      {7, 1, 0.0f}};
  for (const Row& r : rows) {
    SmoothCurve c;
    c.kind = r.kind;
    c.variant = r.variant;
    c.start = 2.0f;
    c.end = 6.0f;
    c.from = 0.0f;
    c.to = 1.0f;
    EXPECT_NEAR(SmoothCurve_Evaluate(c, 3.0f), r.expected, 1e-6f) << r.kind << "/" << r.variant;
    // Outside the range the kind no longer matters: before the start the result is from, and at
    // the end it is to. Even kind 7, which gives 0 inside the range, returns 1 at the end.
    EXPECT_EQ(SmoothCurve_Evaluate(c, 1.0f), 0.0f);
    EXPECT_EQ(SmoothCurve_Evaluate(c, 6.0f), 1.0f);
  }
}

}  // namespace bullet_cam_test
