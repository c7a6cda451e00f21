// The weapon presentation with recording services: sound words and their
// fallbacks, the fire loop's single voice, the bullet camera's silence, the
// character animation table, the shared definitions, and the scope glint's
// brightness over its cones.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "animation/services/camera_service.h"
#include "animation/services/game_characters_gestures.h"
#include "animation/services/game_player_local.h"
#include "animation/services/game_player_manager.h"
#include "animation/services/vehicle_service.h"
#include "game/characters/actor/actor.h"
#include "game/characters/services/game_player_body_control.h"
#include "game/characters/services/game_player_heart_rate.h"
#include "game/characters/services/game_player_room_tests.h"
#include "game/flow/services/game_player_context_move.h"
#include "game/flow/services/game_player_controllers.h"
#include "game/flow/services/game_player_input_state.h"
#include "game/flow/services/game_player_records.h"
#include "game/player/controller/player_controller.h"
#include "game/weapons/firing/firearm_ammo.h"
#include "game/weapons/firing/firearm_fire.h"
#include "game/weapons/firing/scope_glint.h"
#include "game/weapons/firing/weapon_fx.h"
#include "game/weapons/tests/firearm_test_support.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_answers.h"
#include "tools/testsupport/player_seams.h"

namespace {

// Sounds known by hash; voices play until a test stops them.
struct FxAudio : AudioAnswers {
  std::map<uint32_t, AudioSoundDefinition> known;
  std::set<int32_t> playing;
  std::vector<uint32_t> played;
  std::vector<float> volumes;
  int32_t nextVoice = 1;
  const AudioSoundDefinition* FindDefinition(uint32_t hash) override {
    auto it = known.find(hash);
    return it == known.end() ? nullptr : &it->second;
  }
  void Play(const AudioSoundDefinition* d, int32_t* handle, const Vec3&, float volume, uint32_t) override {
    played.push_back(d->hash);
    volumes.push_back(volume);
    *handle = nextVoice++;
    playing.insert(*handle);
  }
  void StopVoice(int32_t* handle, float, uint32_t) override {
    playing.erase(*handle);
    *handle = -1;
  }
  bool VoicePlaying(int32_t voice) override { return playing.count(voice) != 0; }
  void DetachVoice(int32_t* handle) override {
    detached.push_back(*handle);
    *handle = -1;
  }
  std::vector<int32_t> detached;
  void Know(uint32_t hash) { known[hash] = AudioSoundDefinition{hash, false}; }
};

// A body with a muzzle, a table of character animations and a glint view.
struct FxBody : WeaponFxHost {
  bool local = false, ownerLocal = false, busy = false;
  std::map<uint32_t, uint32_t> anims;  // key -> animation
  std::vector<uint32_t> started;
  std::vector<float> effectScale, effectValue2;
  Vec3 aimPoint{0, 0, 0}, aim{0, 0, 1}, player{0, 0, 10};
  bool UsedLocally(Firearm*) override { return local; }
  bool OwnerBodyLocal(Firearm*) override { return ownerLocal; }
  bool DirectorBusy() override { return busy; }
  bool BoneTransform(Firearm*, void*, uint32_t, Vec3* pos, Matrix3* rot) override {
    *pos = Vec3{1, 2, 3};
    *rot = Matrix3_Identity();
    return true;
  }
  uint32_t ResolveCharAnim(Firearm*, uint32_t key) override {
    auto it = anims.find(key);
    return it == anims.end() ? 0 : it->second;
  }
  bool PlayCharAnim(Firearm*, uint32_t anim, uint32_t, float, float, bool, bool, float, uint32_t keys[2]) override {
    started.push_back(anim);
    keys[0] = anim;
    return true;
  }
  bool StartEffectAtBone(Firearm*, void*, uint32_t, uint32_t, const Vec3&, const Matrix3&, uint32_t, float scale,
                         float value2) override {
    effectScale.push_back(scale);
    effectValue2.push_back(value2);
    return true;
  }
  bool GlintView(Firearm*, Vec3* a, Vec3* d, Vec3* p) override {
    *a = aimPoint;
    *d = aim;
    *p = player;
    return true;
  }
};

constexpr uint32_t kFxKey = 0x7A11u;

class WeaponFxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AudioAnswers_Install(&audio);
    WeaponFxHost_Install(&body);
    WeaponFxDefCache_Clear();
    fx = WeaponFx_Create(nullptr, kFxKey, nullptr);
  }
  void TearDown() override {
    WeaponFx_Destroy(fx);
    WeaponFxDefCache_Clear();
    WeaponFxHost_Install(nullptr);
    AudioAnswers_Install(nullptr);
  }
  uint32_t* words() { return fx->def->words; }
  FxAudio audio;
  FxBody body;
  WeaponFx* fx = nullptr;
};

TEST_F(WeaponFxTest, SoundsFollowTheLocalWordTheRemoteWordAndTheShootFallback) {
  // Event 9: local word 30, remote word 11; event 10 has no sound of its own.
  words()[30] = 0x30u;
  words()[11] = 0x11u;
  words()[31] = 0x31u;  // names no known sound
  audio.Know(0x30u);
  audio.Know(0x11u);
  const struct {
    bool local;
    uint32_t event;
    uint32_t sound;
  } kCases[] = {{true, 9, 0x30u}, {false, 9, 0x11u}, {true, 10, 0x30u}, {false, 10, 0x11u}};
  for (const auto& c : kCases) {
    body.local = c.local;
    audio.played.clear();
    WeaponFx_OnEvent(fx, c.event);
    EXPECT_EQ(audio.played, (std::vector<uint32_t>{c.sound})) << c.event << " local " << c.local;
  }
  // Events below 7 and the zoom words without sounds play nothing.
  audio.played.clear();
  WeaponFx_PlaySound(fx, 6, 1.0f);
  WeaponFx_OnEvent(fx, kWeaponFxZoomIn);
  EXPECT_TRUE(audio.played.empty());
}

TEST_F(WeaponFxTest, TheFireLoopKeepsOneVoiceAndTheBulletCameraSilencesTheShooter) {
  words()[10] = 0x10u;
  audio.Know(0x10u);
  for (int frame = 0; frame < 5; ++frame) WeaponFx_OnEvent(fx, kWeaponFxFireLoop);
  EXPECT_EQ(audio.played.size(), 1u);
  EXPECT_TRUE(WeaponFx_IsSoundPlaying(fx, kWeaponFxFireLoop));
  WeaponFx_StopAll(fx, 0.1f);
  EXPECT_FALSE(WeaponFx_IsSoundPlaying(fx, -1));
  // A shot of the local body while the director runs a shot: volume 0.
  body.ownerLocal = true;
  body.busy = true;
  WeaponFx_OnEvent(fx, kWeaponFxFireLoop);
  body.ownerLocal = false;
  WeaponFx_StopSound(fx, -1);
  WeaponFx_OnEvent(fx, kWeaponFxFireLoop);
  EXPECT_EQ(audio.volumes, (std::vector<float>{1.0f, 0.0f, 1.0f}));
}

TEST_F(WeaponFxTest, CharacterAnimationsFallBackAndTakeTheirBlends) {
  body.anims = {{0x5C8D4F2Du, 44}, {0xA0ACD2C5u, 99}, {0xEB0D023Au, 55}};
  float in = 0, out = 0;
  bool flag = false;
  uint32_t delta = 0;
  // Event 6 without its own animation plays event 4's; event 5 has one, so
  // 4 blends out at once; event 10 falls back to 9.
  EXPECT_EQ(WeaponFx_GetCharAnim(fx, 6, &in, &out, &flag, &delta), 44u);
  EXPECT_FLOAT_EQ(in, 0.2f);
  EXPECT_FLOAT_EQ(out, 0.0f);
  EXPECT_FALSE(flag);
  EXPECT_EQ(WeaponFx_GetCharAnim(fx, 10, &in, &out, &flag, &delta), 99u);
  EXPECT_FLOAT_EQ(in, 0.05f);
  EXPECT_FLOAT_EQ(out, 0.1f);
  EXPECT_TRUE(flag);
  EXPECT_EQ(WeaponFx_GetCharAnim(fx, 7, &in, &out, &flag, &delta), 0u);
  WeaponFx_OnEvent(fx, 6);
  EXPECT_EQ(body.started, (std::vector<uint32_t>{44}));
  EXPECT_EQ(fx->lastEvent, 6u);
  // Nothing plays for an event without animations: its length is 0.
  EXPECT_FLOAT_EQ(WeaponFx_GetModelAnimLength(fx, kWeaponFxShoot), 0.0f);
  EXPECT_FALSE(WeaponFx_IsModelAnimPlaying(fx, -1));
}

TEST_F(WeaponFxTest, ModelAnimationWordsFallBack) {
  words()[44] = 1;
  words()[48] = 4;
  words()[53] = 9;
  words()[62] = 18;
  const uint32_t kExpected[kWeaponFxEventCount] = {1, 1, 1, 0, 4, 0, 4, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 18};
  for (uint32_t e = 0; e < kWeaponFxEventCount; ++e) EXPECT_EQ(WeaponFx_GetModelAnimId(fx, e), kExpected[e]) << e;
}

class WeaponFxFirearmTest : public FirearmsTest {};

TEST_F(WeaponFxFirearmTest, TwoFirearmsOfAKindShareOneDefinitionUntilTheLevelEnds) {
  WeaponFxDefCache_Clear();
  Firearm* a = Weapon_Create(kRifleA, slot);
  ASSERT_NE(a, nullptr);
  a->CreateFx();
  ASSERT_NE(a->GetFx(), nullptr);
  // A second rifle of the same kind in another holder's slot.
  WeaponHolder* other = WeaponHolder_Create();
  WeaponSlot* otherSlot = WeaponSlot_Create(other, kWeaponGroupWeapon, 0, true);
  Firearm* b = Weapon_Create(kRifleA, otherSlot);
  ASSERT_NE(b, nullptr);
  b->CreateFx();
  WeaponFx* fa = static_cast<WeaponFx*>(a->GetFx());
  WeaponFx* fb = static_cast<WeaponFx*>(b->GetFx());
  EXPECT_EQ(fa->def, fb->def);
  EXPECT_EQ(WeaponFxDefCache_Count(), 1u);
  EXPECT_EQ(fa->def->words[kFxWordKey], kRifleA);
  Weapons_Service()->ScopeGlints_Reset();  // level teardown
  EXPECT_EQ(WeaponFxDefCache_Count(), 0u);
  // The presentations keep the record they hold until they go.
  EXPECT_EQ(fa->def->words[kFxWordKey], kRifleA);
  WeaponFx_OnEvent(fa, kWeaponFxShoot);
  WeaponHolder_Free(other);
}

TEST_F(WeaponFxFirearmTest, FiringStartsTheLoopOnceTheStartIsOverAndTheLastRoundFallsBack) {
  FxAudio audio;
  FxBody fxBody;
  AudioAnswers_Install(&audio);
  WeaponFxHost_Install(&fxBody);
  WeaponFxDefCache_Clear();
  Firearm* f = Weapon_Create(kRifleA, slot);
  ASSERT_NE(f, nullptr);
  f->CreateFx();
  WeaponFx* fx = static_cast<WeaponFx*>(f->GetFx());
  fx->def->words[9] = 0x7u;    // event 7 heard from another user's weapon
  fx->def->words[10] = 0x8u;   // the loop
  fx->def->words[11] = 0x9u;   // the shot
  for (uint32_t h : {0x7u, 0x8u, 0x9u}) audio.Know(h);
  f->clipRounds = 5;
  f->StartFiringFx();
  f->UpdateFiringFx();
  EXPECT_EQ(audio.played, (std::vector<uint32_t>{0x7u})) << "no loop while the start plays";
  audio.playing.clear();  // the start is over
  for (int frame = 0; frame < 3; ++frame) f->UpdateFiringFx();
  EXPECT_EQ(audio.played, (std::vector<uint32_t>{0x7u, 0x8u}));
  f->clipRounds = 0;
  f->PlayFireFx();
  EXPECT_EQ(audio.played.back(), 0x9u) << "the last round's event has the shot's sound";
  WeaponHolder_DeleteAllSlots(holder);  // the presentation goes with its firearm
  slot = nullptr;
  WeaponFxDefCache_Clear();
  WeaponFxHost_Install(nullptr);
  AudioAnswers_Install(nullptr);
}

// The player's view as the recoil reads it: its field of view (negative:
// no view record), the scope and the view record's state.
class RecoilView : public FiringWorld {
 public:
  bool IsPlayerOwned(Firearm*) override { return true; }
  bool ViewFieldOfView(Firearm*, float* radians) override {
    if (fovDegrees < 0.0f) return false;
    *radians = fovDegrees * 0.017453292f;
    return true;
  }
  bool LocalPlayerScoped(Firearm*) override { return scoped; }
  int32_t ViewState(Firearm*) override { return viewState; }
  float fovDegrees = -1.0f;
  bool scoped = false;
  int32_t viewState = 0;
};
class RecoilPlayer : public GamePlayerLocal, public GamePlayerControllers {
 public:
  PlayerController* LocalPlayer_Controller() override { return &pc; }
  bool IsLocalPlayerEntity(uint32_t id) override { return id == 5000; }  // the fixture's holder
  PlayerController pc;
};

TEST_F(WeaponFxFirearmTest, RecoilFollowsTheCurveAtTheZoomAndKicksTheScopedView) {
  Blueprints_ReleaseAll();
  BlueprintWriterBlueprint weapons = FirearmBlueprints();
  BlueprintWriterCurve& curve = weapons.curves.emplace_back();
  curve.key = NameHash_Compute("recoil");
  curve.kind = 1;
  curve.record.samples = {0.0f, 2.0f};  // 2 x the zoom fraction
  ItemsTest_LoadDefinitions({weapons});
  RecoilView view;
  RecoilPlayer player;
  FiringWorld_Install(&view);
  GamePlayerLocal_Install(&player);
  GamePlayerControllers_Install(&player);
  WeaponItems_SetFrameDelta(0.25f);
  Firearm* f = Weapon_Create(kRifleA, slot);
  ASSERT_NE(f, nullptr);
  f->CreateFx();
  WeaponFx* fx = static_cast<WeaponFx*>(f->GetFx());
  f->props.recoilCurve = NameHash_Compute("recoil");
  f->fovFullZoom = 10.0f;
  f->fovZoom0 = 60.0f;
  const struct {
    float fovDegrees, zoom;
  } kZoom[] = {{-1.0f, 1.0f}, {35.0f, 0.5f}, {5.0f, 0.0f}, {90.0f, 1.0f}};
  for (const auto& z : kZoom) {
    view.fovDegrees = z.fovDegrees;
    EXPECT_NEAR(Firearm_ZoomFraction(f), z.zoom, 1e-5f) << z.fovDegrees;
    EXPECT_NEAR(Firearm_RecoilCurveValue(f), 2.0f * z.zoom, 1e-5f) << z.fovDegrees;
  }
  // Equal zoom limits leave nothing to divide by: as if not zoomed.
  f->fovZoom0 = 10.0f;
  EXPECT_EQ(Firearm_ZoomFraction(f), 1.0f);
  f->fovZoom0 = 60.0f;

  // Firing starts with the view's value; automatic fire takes it anew once
  // a second has run.
  view.fovDegrees = 35.0f;
  f->clipRounds = 5;
  f->StartFiringFx();
  EXPECT_NEAR(fx->recoil, 1.0f, 1e-5f);
  EXPECT_EQ(f->recoilTimer, 1.0f);
  view.fovDegrees = 10.0f;
  f->secondWord = (f->secondWord & ~0xFu) | kFirearmSubAutoFire;
  for (int frame = 0; frame < 3; ++frame) f->UpdateFiringFx();
  EXPECT_NEAR(fx->recoil, 1.0f, 1e-5f) << "three quarters of a second";
  f->UpdateFiringFx();
  EXPECT_NEAR(fx->recoil, 0.0f, 1e-5f);
  EXPECT_EQ(f->recoilTimer, 1.0f);

  // Only the local player's scoped shot in view state 1 kicks its view.
  view.fovDegrees = 35.0f;
  f->PlayFireFx();
  view.scoped = true;
  view.viewState = 2;
  f->PlayFireFx();
  EXPECT_EQ(player.pc.kickImpulse, 0.0f);
  view.viewState = 1;
  f->PlayFireFx();
  EXPECT_NEAR(player.pc.kickImpulse, 0.01f, 1e-6f);

  WeaponHolder_DeleteAllSlots(holder);
  slot = nullptr;
  WeaponItems_SetFrameDelta(-1.0f);
  PlayerSeams_Reset();
  FiringWorld_Install(nullptr);
}

// The shot's own sound (word 41) at the muzzle: every shot of a weapon not
// in the local player's scope; a scoped local shot only while a player
// manager may still start bullet cameras (none here).
TEST_F(WeaponFxFirearmTest, TheShotSoundPlaysAtTheMuzzleUnlessTheLocalPlayerIsScoped) {
  FxAudio audio;
  FxBody fxBody;
  RecoilView view;
  AudioAnswers_Install(&audio);
  WeaponFxHost_Install(&fxBody);
  FiringWorld_Install(&view);
  WeaponFxDefCache_Clear();
  Firearm* f = Weapon_Create(kRifleA, slot);
  ASSERT_NE(f, nullptr);
  f->CreateFx();
  WeaponFx* fx = static_cast<WeaponFx*>(f->GetFx());
  fx->def->words[kFxWordShotSound] = 0x41u;
  fx->def->words[11] = 0x9u;  // event 9's own sound
  audio.Know(0x41u);
  audio.Know(0x9u);
  f->clipRounds = 5;
  f->PlayFireFx();
  EXPECT_EQ(audio.played, (std::vector<uint32_t>{0x41u, 0x9u}));
  EXPECT_EQ(audio.playing.count(fx->voices[kWeaponFxShoot]), 1u) << "only the event keeps its voice";
  // The shot's own voice is let go to finish alone (its slot frees itself).
  EXPECT_EQ(audio.detached, (std::vector<int32_t>{1}));
  audio.played.clear();
  view.scoped = true;
  f->PlayFireFx();
  EXPECT_EQ(audio.played, (std::vector<uint32_t>{0x9u}));
  // A word naming no known sound plays nothing of its own.
  view.scoped = false;
  fx->def->words[kFxWordShotSound] = 0x42u;
  audio.played.clear();
  f->PlayFireFx();
  EXPECT_EQ(audio.played, (std::vector<uint32_t>{0x9u}));
  WeaponHolder_DeleteAllSlots(holder);
  slot = nullptr;
  WeaponFxDefCache_Clear();
  FiringWorld_Install(nullptr);
  WeaponFxHost_Install(nullptr);
  AudioAnswers_Install(nullptr);
}

// The engine's firing world reads the view record of a player's body from
// its player camera: the mode as the state and the camera's field of view.
struct OwnerCamera : CameraService {
  bool PlayerCamera_View(Actor* body, PlayerCameraView* out) override {
    if (!body || body->guid != 9350) return false;
    *out = view;
    return true;
  }
  PlayerCameraView view;
};

TEST_F(WeaponFxFirearmTest, TheViewRecordIsTheOwnersPlayerCamera) {
  OwnerCamera camera;
  CameraService_Install(&camera);
  Firearm* f = Weapon_Create(kRifleA, slot);
  ASSERT_NE(f, nullptr);
  FiringWorld* w = FiringWorld_Get();
  float fov = -1.0f;
  EXPECT_EQ(w->ViewState(f), 0) << "no body";
  EXPECT_FALSE(w->ViewFieldOfView(f, &fov));
  Actor actor(9350);
  holder->actor = &actor;
  camera.view.mode = 1;
  EXPECT_EQ(w->ViewState(f), 1);
  EXPECT_FALSE(w->ViewFieldOfView(f, &fov)) << "the camera has not run yet";
  camera.view.fov = 35.0f * 0.017453292f;
  ASSERT_TRUE(w->ViewFieldOfView(f, &fov));
  EXPECT_FLOAT_EQ(fov, camera.view.fov);
  holder->actor = nullptr;
  WeaponHolder_DeleteAllSlots(holder);
  slot = nullptr;
  CameraService_Install(nullptr);
}

// ---- the scope glint -------------------------------------------------------------

float Cos(float degrees) { return std::cos(degrees * 0.017453292f); }

TEST(ScopeGlint, BrightnessOverTheCones) {
  ScopeGlintSettings* s = ScopeGlint_Settings();
  ScopeGlint_ResetSettings();
  const struct {
    float inner;
    float degrees;
    bool shown;
    float brightness;
  } kCases[] = {
      {0.6f, 0.0f, true, 0.83f},    // dead on: capped
      {0.6f, 5.0f, true, 0.6f},     // the inner edge
      {0.6f, 2.5f, true, 0.8f},     // halfway in
      {0.6f, 20.0f, true, 0.25f},   // the outer edge
      {0.6f, 12.5f, true, 0.425f},  // halfway between, no cap
      {0.6f, 21.0f, false, 0.0f},   // outside
      {1.0f, 0.0f, true, 0.83f},    // a flat inner cone
      {1.0f, 4.0f, true, 0.83f},
  };
  for (const auto& c : kCases) {
    s->innerMinBrightness = c.inner;
    float b = -1.0f;
    EXPECT_EQ(ScopeGlint_Brightness(Cos(c.degrees), &b), c.shown) << c.degrees;
    if (c.shown) {
      EXPECT_NEAR(b, c.brightness, 2e-3f) << c.degrees << " inner " << c.inner;
    }
  }
  // A dot rounded past 1 is dead on, not NaN.
  s->innerMinBrightness = 0.6f;
  float b = -1.0f;
  ASSERT_TRUE(ScopeGlint_Brightness(1.0000001f, &b));
  EXPECT_FLOAT_EQ(b, 0.83f);
}

// The shakes asked for: a turret's gun shakes at its operator.
struct ShakeLog : CameraService {
  int32_t CameraShake_StartFor(uint32_t key, uint32_t source) override {
    starts.push_back({key, source});
    return 5;
  }
  std::vector<std::pair<uint32_t, uint32_t>> starts;
};
struct OneTurret : VehicleService {
  TurretBody* TurretBodyRegistry_Find(uint32_t id) override {
    return id == 4100 ? reinterpret_cast<TurretBody*>(this) : nullptr;
  }
  uint32_t Turret_UserId(TurretBody*) override { return 4200; }
};

TEST_F(WeaponFxTest, ATurretsShakeStartsAtItsOperator) {
  ShakeLog shakes;
  OneTurret turrets;
  CameraService_Install(&shakes);
  VehicleService_Install(&turrets);
  words()[kFxWordShake] = 0x5A;
  WeaponFx_StartCameraShake(fx, 4100);
  WeaponFx_StartCameraShake(fx, 4300);
  VehicleService_Install(nullptr);
  CameraService_Install(nullptr);
  EXPECT_EQ(shakes.starts, (std::vector<std::pair<uint32_t, uint32_t>>{{0x5A, 4200}, {0x5A, 4300}}));
}

TEST_F(WeaponFxTest, TheGlintStartsAtItsBoneWithTheBrightnessAndASecondValue) {
  ScopeGlint_ResetSettings();
  ScopeGlint_Settings()->innerMinBrightness = 0.6f;
  EXPECT_FALSE(ScopeGlint_Update(fx)) << "no glint effect or bone";
  words()[kFxWordGlintEffect] = 0x61u;
  words()[kFxWordGlintBone] = 0x918FF0C0u;
  ASSERT_TRUE(ScopeGlint_Update(fx));
  ASSERT_EQ(body.effectScale.size(), 1u);
  EXPECT_NEAR(body.effectScale[0], 0.83f, 1e-5f);
  EXPECT_NEAR(body.effectValue2[0], 1.0f, 1e-5f);
  body.aim = Vec3{1, 0, 0};  // 90 degrees off the player
  EXPECT_FALSE(ScopeGlint_Update(fx));
  EXPECT_EQ(body.effectScale.size(), 1u);
}

}  // namespace
