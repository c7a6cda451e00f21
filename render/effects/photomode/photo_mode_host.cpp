/*
 * Carries out photo mode's requests by passing them to the engine's camera, physics, input, HUD,
 * audio and profile services. Between calls it keeps a little state of its own: the probe body,
 * the pushed input context, a copy of the player camera's settings, the white point and the music
 * flag. Calls come in pairs: Probe_Create before the other probe calls, PlayerCamera_Keep before
 * PlayerCamera_Restore, and Input_SetActive(true) before Input_Read can evaluate the pad. The
 * functions at the end hand out this host unless another has been installed.
 */
#include "render/effects/photomode/photo_mode_host.h"

#include "animation/services/camera_service.h"
#include "app/input/input_context.h"
#include "app/input/input_device.h"
#include "app/input/menu_contexts.h"
#include "app/window.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/time/clock.h"
#include "game/cameras/bulletcam/bullet_cam_director.h"
#include "game/cameras/view/camera.h"
#include "game/cameras/view/player_camera.h"
#include "game/characters/actor/actor.h"
#include "game/flow/levels/current_level.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/profile/profile.h"
#include "game/flow/profile/stats_block.h"
#include "game/flow/services/game_player_controllers.h"
#include "game/flow/services/frontend_service.h"
#include "game/flow/services/gui_service.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_optics.h"
#include "game/flow/services/hud_screens.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_game_settings.h"
#include "game/player/controller/player_controller.h"
#include "game/player/controller/player_look.h"
#include "physics/bodies/body_integration.h"
#include "physics/bodies/body_placement.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/solver/keyframed_move.h"
#include "physics/world/physics_world.h"
#include "render/core/draw2d/screen.h"
#include "render/core/options/graphics_options.h"
#include "render/effects/fullscreen/fsfx_mix.h"
#include "render/effects/fullscreen/fsfx_preset.h"
#include "render/effects/photomode/photo_mode_look.h"
#include "render/scene/world/screen_fade.h"
#include "resources/blueprint.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_music.h"
#include "resources/services/audio_world.h"
#include "resources/text/text_table.h"

namespace {
// The probe body's flag changes (their meanings are the physics side's).
constexpr uint32_t kHostProbeFlagsCleared =
    0x800u | 0x8000u | 0x100000u | 0x200000u | 0x400000u | 0x800000u | 0x1000000u | 0x40000000u;
// No bit here is also in the cleared masks, so clearing and setting in one expression cannot
// cancel each other.
constexpr uint32_t kHostProbeFlagsSet = 0x1000u | 0x200u;
// Without it the probe records no touch points of the static world.
constexpr uint32_t kHostProbeTouchPoints = 0x10000u;
// Stored on the body as its inverse: 1 / 50 = 0.02.
constexpr float kHostProbeMass = 50.0f;
constexpr uint32_t kHostProbeCacheSize = 64;
// The mouse's right button on the keyboard-and-mouse device.
constexpr uint32_t kHostCursorControl = 257;
constexpr uint32_t kControlTextTable = 0x0033155Fu;

class HostEngineHost final : public PhotoModeHost {
 public:
  float RealTime() override { return FrameClock_Get().realTotal; }
  float RealDelta() override { return FrameClock_Get().frameDelta; }
  // Both tests are needed: a fade whose state is still set but whose time has run out counts as
  // finished.
  bool ScreenFadeRunning() override {
    const ScreenFade* f = ScreenFade_Get();
    return f->state != kScreenFadeNone && f->timeLeft > 0.0f;
  }
  bool SinglePlayer() override { return GameType_IsSinglePlayer(); }
  uint32_t GameType() override { return GameType_Current(); }
  uint32_t LevelHash() override { return Level_CurrentId(); }
  bool CutsceneRunning() override { return CameraService_Get()->Cutscene_Playing(); }
  // Progress is the elapsed share of the whole shot: 1.5 s elapsed with 4.5 s remaining gives 1.5
  // / 6 = 0.25. It is written only when the result is true, and stays 0 when there is no local
  // director or the total is not positive, which also avoids a division by zero.
  bool BulletCamRunning(float* progress) override {
    if (!CameraService_Get()->BulletCam_ShotRunning()) return false;
    *progress = 0.0f;
    if (const BulletCamDirector* d = BulletCamDirector_Local()) {
      const float elapsed = BulletCamDirector_GetElapsedTime(d);
      const float total = elapsed + BulletCamDirector_GetRemainingTime(d);
      if (total > 0.0f) *progress = elapsed / total;
    }
    return true;
  }
  // The actor is looked up afresh by the controller's body id on each call, so no pointer is held
  // across frames. On false, out is left as it was.
  bool LocalActor(PhotoModeActor* out) override {
    PlayerController* pc = GamePlayerControllers_Get()->LocalPlayer_Controller();
    Actor* body = pc ? ActorRegistry_Find(pc->bodyId) : nullptr;
    if (!body) return false;
    out->position = body->GetPosition();
    out->dead = Actor_IsDead(body);
    out->posture = body->posture;
    return true;
  }
  PhotoModeCamera Camera() override {
    // The leading :: is needed because the method Camera hides the type of that name inside this
    // class.
    const ::Camera* c = Camera_Current();
    PhotoModeCamera out;
    out.position = c->position;
    out.rotation = c->orientation;
    out.euler = c->euler;
    out.quat = c->quat;
    // The engine camera stores half the horizontal angle, while photo mode works with the full
    // one: a half angle of 0.725 comes out as 1.45.
    out.fov = 2.0f * c->halfFovX;
    return out;
  }
  void Camera_SetPosition(const Vec3& position) override { ::Camera_SetPosition(position, false); }
  void Camera_SetRotation(const Matrix3& rotation) override {
    // An unchanged rotation returns early, so the camera is not marked as changed for nothing.
    if (!Matrix3_Differs(rotation, Camera_Current()->orientation)) return;
    Camera_SetOrientation(rotation);
    Camera_SetChanged();
  }
  void Camera_SetFov(float fov) override {
    // Compares the same doubled value that Camera() reports, so handing back a fov just read there
    // is a no-op.
    if (2.0f * Camera_Current()->halfFovX == fov) return;
    Camera_SetFovX(fov, 1.0f);
    Camera_SetChanged();
  }
  // ---- the probe
  bool Probe_Create(const Vec3& position, const Matrix3& rotation, BoxVolume* shape) override {
    // The old probe goes first, so at most one exists. A null shape therefore also leaves no probe
    // behind, and the caller gets false.
    Probe_Destroy();
    if (!shape) return false;
    probe_ = PhysicsHandle_Create(kPhysicsBodyKeyframed);
    if (!probe_) return false;
    PhysicsHandle_SetShape(probe_, shape);
    PhysicsHandle_SetPosition(probe_, position);
    PhysicsHandle_SetOrientation(probe_, rotation);
    PhysicsHandle_SetVelocities(probe_, Vec3{0, 0, 0}, Vec3{0, 0, 0});
    if (PhysicsBody* b = probe_->body) {
      // Clears both masks and then sets the wanted bits; flags outside the masks keep the values
      // the new body came with.
      b->flags = (b->flags & ~(kHostProbeFlagsCleared | kHostProbeTouchPoints)) | kHostProbeFlagsSet;
      b->options &= ~(kBodyOptionContinuous | kBodyOptionResponse);
      b->inverseMass = 1.0f / kHostProbeMass;
      PhysicsBody_UpdateInertia(b);
      OverlapCache_Clear(&b->overlapCache);
      b->overlapCache.size = kHostProbeCacheSize;
    }
    return true;
  }
  void Probe_Destroy() override {
    if (probe_) PhysicsHandle_Destroy(probe_);
    // Nulling the pointer makes a second destroy harmless and turns the other probe calls into
    // no-ops or zero results.
    probe_ = nullptr;
  }
  // Zero stands for a missing probe as well as for the origin, so callers must rely on the result
  // of Probe_Create to tell them apart.
  Vec3 Probe_Position() override { return probe_ ? PhysicsHandle_GetPosition(probe_) : Vec3{0, 0, 0}; }
  void Probe_SetPosition(const Vec3& p) override {
    if (probe_) PhysicsHandle_SetPosition(probe_, p);
  }
  void Probe_SetRotation(const Matrix3& m) override {
    if (probe_) PhysicsHandle_SetOrientation(probe_, m);
  }
  Vec3 Probe_Velocity() override { return probe_ ? PhysicsHandle_GetLinearVelocity(probe_) : Vec3{0, 0, 0}; }
  void Probe_SetVelocity(const Vec3& v) override {
    if (probe_) PhysicsHandle_SetLinearVelocity(probe_, v);
  }
  // The keyframed sweep of the probe alone: it starts by pushing the box out
  // of what it stands in and stops short of what it meets, so no push is
  // left for the caller.
  Vec3 Probe_Step(float /*dt*/) override {
    if (!probe_ || !probe_->body) return Vec3{0, 0, 0};
    // Each step starts from no contacts: what the last one touched is gone.
    PhysicsBody_ClearContacts(probe_->body);
    // Immediate mode is on only around this one move. Afterwards it is set to false, not to its
    // earlier value, so it must not be expected to stay on across a step.
    Physics_SetImmediateMode(true);
    PhysicsBody_MoveKeyframed(probe_->body);
    Physics_SetImmediateMode(false);
    return Vec3{0, 0, 0};
  }
  // ---- input: the keyboard context is the photo-mode set on the context
  // stack (the frame's stack walk evaluates it); the pad context stays off
  // the stack and photo mode evaluates it itself.
  void Input_SetActive(bool on) override {
    InputContext* pad = Input_PhotoModePadContext();
    if (!pad) return;
    if (on) {
      InputContext_Reset(pad);
      InputContext_ActivateChain(pad);
    } else {
      InputContext_DeactivateChain(pad);
    }
  }
  // Set 1 is the photo-mode set: pushed over the game's own contexts, whose
  // registry the stack switches off while it holds anything; set 0 pops it.
  void SetInputSet(uint32_t set) override {
    // Popping before pushing keeps at most one push outstanding, so asking for set 1 twice does
    // not stack the context twice. Any set other than 1 ends here with nothing pushed.
    if (pushedSet_) InputContext_Pop(pushedSet_);
    pushedSet_ = nullptr;
    if (set != 1) return;
    pushedSet_ = Input_PhotoModeKeyboardContext();
    if (pushedSet_) InputContext_Push(pushedSet_);
  }
  // Merges both devices per action, the larger magnitude winning with its sign kept: keyboard 0.4
  // and pad -0.7 give -0.7, and a tie keeps the keyboard. Only the pad is evaluated here; the
  // keyboard values are those left by the stack walk, so this should run after it. Indexes beyond
  // a context's own action count read as 0, and out must have room for count values.
  void Input_Read(float* out, uint32_t count) override {
    const InputContext* kb = Input_PhotoModeKeyboardContext();
    InputContext* pad = Input_PhotoModePadContext();
    if (pad && pad->active) InputContext_Evaluate(pad);
    for (uint32_t i = 0; i < count; ++i) {
      float v = kb && kb->values && i < kb->actionCount ? kb->values[i] : 0.0f;
      const float p = pad && pad->values && i < pad->actionCount ? pad->values[i] : 0.0f;
      if ((p < 0 ? -p : p) > (v < 0 ? -v : v)) v = p;
      out[i] = v;
    }
  }
  bool PadInUse() override { return Input_PadActive(); }
  bool Control257Down() override { return InputDevice_IsControlDown(Input_Device(0), kHostCursorControl); }
  // The profile's inverted-look option, or the look's own.
  bool PitchInverted() override { return Profile_Get().options.optionA != 0 || Look_UserOptions().invertY; }
  // ---- presets of the game mix
  void Preset_Activate(uint32_t id, float weight) override {
    if (FSFXPresetMix* mix = FSFXPresetMix_Find(kFsfxGameMixKey)) FSFXPresetMix_Activate(mix, id, weight, 0.0f);
  }
  void Preset_Effects(uint32_t id, uint32_t /*type*/, std::vector<FSFXEffect*>* out) override {
    FSFX_CopyPresetEntries(out, id);
  }
  // The hash is read only after the entry's type is confirmed. 0 means that the set or entry was
  // not found, or that the entry holds another type.
  uint32_t LookPresetId(uint32_t blueprint, uint32_t property) override {
    const AttribSet* set = Blueprint_FindProperty(kPhotoLookBlueprintClass, blueprint);
    const AttribEntry* e = set ? AttribSet_FindEntry(set, property, true) : nullptr;
    return e && e->value.type == kAttribType_Hash ? e->value.hash : 0u;
  }
  // ---- display
  void SetBrightness(float b) override {
    if (GraphicsOptions_Get()->brightness != b) Render_SetBrightness(b);
  }
  float DisplayBrightness() override { return GraphicsOptions_Get()->brightness; }
  // Gives back what SetDisplayValues last stored, or 200 before its first call.
  float DisplayWhitePoint() override { return whitePoint_; }
  void SetDisplayValues(float brightness, float whitePoint) override {
    whitePoint_ = whitePoint;
    SetBrightness(brightness);
  }
  bool MultiplayerPermitsPhotoMode() override {
    return GameMultiplayerGameSettings_Get()->GameSettings_PhotoModeAllowed();
  }
  void ApplyDisplayOptions() override { FrontEndService_Get()->FrontendOptions_ApplyDisplay(false); }
  // ---- pages: open, and active (open and not closing)
  bool ScopePageActive() override { return PageOpenAndActive(kPhotoScopePage); }
  bool BinocularsPageOpen() override { return PageOpen(kPhotoBinocularsPage); }
  void CloseScope() override { HudOptics_Get()->HudScope_Close(true); }
  void CloseBinoculars() override { HudOptics_Get()->HudBinoculars_Close(true); }
  bool PageOpenAndActive(uint32_t page) override {
    // A page can be closing while it still reports open, hence the second test.
    return GuiService_Get()->GUIMenu_IsPageOpen(page) && !GuiService_Get()->GUIMenu_IsPageClosing(page);
  }
  bool PageOpen(uint32_t page) override { return GuiService_Get()->GUIMenu_IsPageOpen(page); }
  void ClosePage(uint32_t page) override { GuiService_Get()->GUIMenu_ClosePage(page, true); }
  void CloseOverlayPage() override {
    if (FrontEndService_Get()->FrontendMP_IsOverlayPageOpen()) FrontEndService_Get()->FrontendMP_CloseOverlayPage();
  }
  void RequestInGamePage(uint32_t page) override { HudScreens_Get()->InGamePage_Request(page, 0); }
  void FlushHudRequests() override { HudScreens_Get()->HudScreen_FlushRequests(); }
  void RequestPause() override { WindowServices_Get().InGamePage_RequestPause(); }
  void SetAudioPhotoFlag(bool on) override { AudioWorld_Get()->SetPhotoMode(on); }
  // ---- the controller and the player camera
  // The controller's photo-mode byte is the block flag of its binoculars
  // toggle: entering photo mode sets it, leaving clears it.
  void Controller_SetPhotoFlag(bool on) override {
    if (PlayerController* pc = GamePlayerControllers_Get()->LocalPlayer_Controller())
      pc->actionBlocked[kActBinocularsToggle] = on ? 1 : 0;
  }
  void PlayerCamera_Keep() override {
    // Dropped first, so a failed keep also discards any earlier copy and a later restore does
    // nothing.
    keptCamera_ = false;
    PlayerCamera* cam = LocalPlayerCamera(&keptBody_);
    if (!cam) return;
    PlayerCamera_CopySettings(&spareCamera_, *cam);
    keptCamera_ = true;
  }
  void PlayerCamera_Restore() override {
    if (!keptCamera_) return;
    // One keep serves one restore; a second restore returns at the test above.
    keptCamera_ = false;
    uint32_t body = 0;
    PlayerCamera* cam = LocalPlayerCamera(&body);
    // The settings go back only to the body they came from. If the local player has a different
    // body id by now, the copy is dropped instead of overwriting the new camera.
    if (cam && body == keptBody_) PlayerCamera_CopySettings(cam, spareCamera_);
    spareCamera_ = PlayerCamera{};
  }
  // ---- music
  bool MusicPaused() override { return musicPaused_; }
  void MusicPause() override {
    AudioMusic_Get()->Music_Pause();
    musicPaused_ = true;
  }
  void MusicResume() override {
    AudioMusic_Get()->Music_Resume();
    musicPaused_ = false;
  }
  // ---- statistics and the profile
  void Stats_Add(uint32_t counter, int32_t amount) override { ::Stats_Add(int32_t(counter), amount); }
  // Hands out a pointer into the profile itself. Writes through it do not mark the profile, so
  // follow them with ProfileLookChanged.
  uint32_t* ProfileLookBlock() override { return Profile_Get().photoMode; }
  void ProfileLookChanged() override { Profile_Get().changed = 1; }
  const char16_t* ControlText(uint32_t id) override { return TextTable_Find(kControlTextTable, id); }
  bool ReadBackBuffer(RenderReadBack* out) override { return Render_ReadBackBuffer(out); }

 private:
  // Writes bodyId only when a camera is found; on null the caller's value stays untouched.
  static PlayerCamera* LocalPlayerCamera(uint32_t* bodyId) {
    PlayerController* pc = GamePlayerControllers_Get()->LocalPlayer_Controller();
    Actor* body = pc ? ActorRegistry_Find(pc->bodyId) : nullptr;
    if (!body || !body->playerCamera) return nullptr;
    *bodyId = pc->bodyId;
    return static_cast<PlayerCamera*>(body->playerCamera);
  }
  PhysicsHandle* probe_ = nullptr;
  // Set only while a push made by SetInputSet is outstanding, so that the same context is popped
  // later.
  InputContext* pushedSet_ = nullptr;
  PlayerCamera spareCamera_;
  uint32_t keptBody_ = 0;
  bool keptCamera_ = false;
  float whitePoint_ = 200.0f;
  bool musicPaused_ = false;
};
HostEngineHost g_hostEngineHost;
PhotoModeHost* g_hostHost = &g_hostEngineHost;
}  // namespace

PhotoModeHost* PhotoModeHost_Get() { return g_hostHost; }
// Null brings the engine host back. The pointer is stored without taking ownership, so an
// installed host must outlive its use. State is not carried over: a probe or a pushed input set
// stays with the host that made it.
void PhotoModeHost_Install(PhotoModeHost* host) { g_hostHost = host ? host : &g_hostEngineHost; }
PhotoModeHost* PhotoModeHost_Engine() { return &g_hostEngineHost; }
