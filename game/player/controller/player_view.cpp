// The view step: the scope, aim and binocular slots choose the view mode,
// which sets the camera mode, the body's view flags, the action-trigger
// keys and the breath.
#include "animation/services/engine_entity_service.h"
#include "foundation/time/clock.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_falling.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/actor/actor_voice.h"
#include "game/characters/actor/actor_weapons.h"
#include "game/characters/moves/actor_move_set.h"
#include "game/player/controller/heart_rate.h"
#include "game/player/controller/player_controller.h"
#include "game/player/controller/player_weapons.h"
#include "game/player/controller/player_world.h"
#include "animation/services/game_weapons_hands.h"
#include "game/characters/services/game_weapons_slots.h"
#include "game/characters/services/game_weapons_sights.h"
#include "game/flow/services/gui_service.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_optics.h"
#include "game/flow/services/hud_screens.h"
#include "animation/services/camera_service.h"
#include "resources/services/renderer_services.h"

namespace {

constexpr uint32_t kVwScopeUp = 0xe2f3a466;
constexpr uint32_t kVwScopeDown = 0xf49473ad;
constexpr uint32_t kVwBinosUp = 0x29a5e10a;
constexpr uint32_t kVwBinosDown = 0x57aa1751;

// Does nothing for a body without a heart-rate model or one whose breath isn't held.
void VwReleaseBreath(Actor* body) {
  if (HeartRateModel* h = HeartRate_Of(body))
    if (h->breathHeld) HeartRate_SetBreathHeld(h, false);
}

bool VwHeld(const PlayerController* pc, uint32_t slot) { return PlayerController_GetActionValue(pc, slot) > 0.0f; }

constexpr uint32_t kVwSoundRaise = 0xd4f61b1d;
constexpr uint32_t kVwSoundLower = 0xd4f61ccf;
constexpr uint32_t kVwSoundAimUp = 0x8c7e6f79;
constexpr uint32_t kVwSoundAimDown = 0x56846680;

// A player-controlled body's view voice line, over its current one.
void VwVoice(Actor* a, uint32_t line) {
  // Muted bodies and those not under player control keep their current voice line.
  if (a->voiceMuted || !Actor_IsPlayerControlled(a)) return;
  a->voiceLine = 18;
  Actor_PlayVoice(a, line);
}

void VwSound(uint32_t hash) { PlayerWorld_Get()->Sound_PlayEvent(hash, kEntityGuidNone, 1.0f); }

constexpr uint32_t kVwBinocularsPage = 0x9656e430;

// The zoom scale the HUD shows: the scope's field of view over the
// reference zoom times the current zoom, the binoculars' zoom while their
// page is up, 0.3 otherwise. A reference of 0 or less (blueprint data)
// counts as none rather than dividing by it.
float VwZoomScale(const PlayerController* pc, Actor* body, uint32_t weaponClass) {
  GameWeaponsSights* weapons = GameWeaponsSights_Get();
  const uint32_t item = Actor_GetWeaponItem(body);
  // For example, a scope value of 10 over a reference of 40 at zoom 2 gives 0.5. A class 1 weapon
  // that fails this test ends at 0.3, since the next one needs class 11.
  if (weaponClass == 1 && pc->viewMode == 3 && pc->zoomReference > 0.0f)
    return weapons->Firearm_ScopeFov(body->weaponHolder, item) / pc->zoomReference *
           weapons->Firearm_CurrentZoom(body->weaponHolder, item);
  GuiService* gui = GuiService_Get();
  if (weaponClass == 11 && gui->GUIMenu_IsPageOpen(kVwBinocularsPage) && !gui->GUIMenu_IsPageClosing(kVwBinocularsPage))
    return weapons->Firearm_CurrentZoom(body->weaponHolder, item);
  return 0.3f;
}

}  // namespace

// Performs the change from the old mode o to the new one. The modes are 1 plain, 2 aim, 3 scope
// and 4 binoculars; any other value takes the default branch with camera mode 3. Sounds and voice
// depend on both ends of the change, so o must be read before viewMode is written.
void PlayerController_SetViewMode(PlayerController* pc, uint32_t mode) {
  const uint32_t o = pc->viewMode;
  if (mode == o) return;
  EngineEntityService* keys = EngineEntityService_Get();
  if (mode == 3) keys->ActionTrigger_FireByKey(kVwScopeUp);
  if (o == 3) {
    keys->ActionTrigger_FireByKey(kVwScopeDown);
    SceneService_Get()->Stereo_SetAllowed(true);  // out of the scope the stereo pair may show again
  }
  if (mode == 4) keys->ActionTrigger_FireByKey(kVwBinosUp);
  if (o == 4) keys->ActionTrigger_FireByKey(kVwBinosDown);
  pc->timeInViewMode = 0.0f;
  Actor* body = ActorRegistry_Find(pc->bodyId);
  PlayerCameraView cam;
  // Without a body or a camera view, viewMode keeps its old value.
  if (!body || !CameraService_Get()->PlayerCamera_View(body, &cam)) return;
  pc->viewMode = mode;
  switch (mode) {
    case 4:
      body->flags = (body->flags & ~kActorFlag5) | kActorFlag7;
      // The scope and the binoculars share camera mode 1, so going from one to the other doesn't
      // set it again.
      if (cam.mode != 1) CameraService_Get()->PlayerCamera_SetMode(body, 1, true);
      if (o == 1 || o == 5) {
        VwVoice(body, 9);
        VwSound(kVwSoundRaise);
      }
      VwReleaseBreath(body);
      break;
    case 3:
      body->flags |= kActorFlag5;
      if (cam.mode != 1) CameraService_Get()->PlayerCamera_SetMode(body, 1, !pc->forcedScope);
      // Going from the binoculars to the scope plays no raise sound, since an optic is already up.
      if (o == 1 || o == 2 || o == 5) {
        VwVoice(body, 9);
        VwSound(kVwSoundRaise);
      }
      break;
    case 2:
      body->flags |= kActorFlag5;
      if (cam.mode != 2) CameraService_Get()->PlayerCamera_SetMode(body, 2, true);
      if (o == 3 || o == 4) {
        // The lowering line replaces only a voice line numbered above 8.
        if (body->voiceLine > 8) VwVoice(body, 8);
        VwSound(kVwSoundLower);
      }
      VwSound(kVwSoundAimUp);
      VwReleaseBreath(body);
      break;
    default:
      body->flags &= ~(kActorFlag5 | kActorFlag7);
      // Mode 1 uses camera mode 0 and the remaining modes camera mode 3. The last argument is
      // false when the change is directly between those two cameras.
      if (mode == 1 && cam.mode != 0) CameraService_Get()->PlayerCamera_SetMode(body, 0, cam.mode != 3);
      else if (mode != 1 && cam.mode != 3) CameraService_Get()->PlayerCamera_SetMode(body, 3, cam.mode != 0);
      if (o == 3 || o == 4) {
        if (body->voiceLine > 8) VwVoice(body, 8);
        VwSound(kVwSoundLower);
      }
      if (o == 2) VwSound(kVwSoundAimDown);
      VwReleaseBreath(body);
      break;
  }
}

// Works in stages: the slots and toggles give wantedView, the weapon and the body's moves narrow
// it to w, and SetViewMode applies w unless the last change is too recent. The optic's page and
// the zoom then follow the mode actually in force. Photo mode or a missing camera view skips it
// all, the mode timer included.
void PlayerController_UpdateViewMode(PlayerController* pc, Actor* body) {
  PlayerCameraView cam;
  if (RendererServices_Get()->PhotoMode_IsActive() || !CameraService_Get()->PlayerCamera_View(body, &cam)) return;
  pc->timeInViewMode += FrameClock_Get().frameDelta;
  const bool turret = body->turretId != kEntityGuidNone;
  // Read once, so a weapon selected or put away further down counts only from the next frame.
  const uint32_t weaponClass = PlayerWeapon_Class(body);
  const bool scopeCapable = weaponClass == 1;
  const bool B = VwHeld(pc, kActAdsOrScope);
  // While a bullet camera shot runs the slots aren't read, and wantedView and the toggles keep
  // their values.
  if (!CameraService_Get()->BulletCam_ShotRunning()) {
    const bool C = VwHeld(pc, kActScopeToggle), D = VwHeld(pc, kActAdsOnly), E = VwHeld(pc, kActAdsToggle);
    const bool F = VwHeld(pc, kActBinoculars), G = VwHeld(pc, kActBinocularsToggle);
    // Whether the body carries binoculars. They are class 3 in this lookup, while
    // PlayerWeapon_Class gives 11 for them in hand.
    const bool H = body->weaponHolder &&
                   GameWeaponsSlots_Get()->WeaponSlot_FindItemIdByClass(body->weaponHolder, kWeaponGroupWeapon, 3) != 0;
    if ((body->flags & kActorFlagNetworkDriven) || body->heldBodyId != kEntityGuidNone || body->stance == 3 ||
        body->speedMode == 3 || PlayerWorld_Get()->GameEnding()) {
      // The toggles are cleared too, so an old one doesn't bring a view back when the state ends.
      pc->wantedView = 1;
      pc->scopeToggle = pc->aimToggle = pc->binocularToggle = 0;
    } else {
      const bool anyHold = (F && H) || B || D;
      // Held slots rank binoculars, scope, aim. Each clears the toggles, so letting go returns to
      // the plain view rather than to an earlier toggle. On a turret the first two are ignored and
      // aim is wanted by itself unless the body is in move state 21.
      if (F && H && !turret) pc->wantedView = 4, pc->scopeToggle = pc->aimToggle = pc->binocularToggle = 0;
      else if (B && !turret) pc->wantedView = 3, pc->scopeToggle = pc->aimToggle = pc->binocularToggle = 0;
      else if (D || (turret && !Actor_IsCurrentMoveState21(body)))
        pc->wantedView = 2, pc->scopeToggle = pc->aimToggle = pc->binocularToggle = 0;
      else pc->wantedView = 1;
      // Toggle slots count only while no hold slot is in use.
      if (G && H && !anyHold && !turret) {
        pc->binocularToggle = !pc->binocularToggle;
        pc->scopeToggle = pc->aimToggle = 0;
      }
      if (pc->binocularToggle) pc->wantedView = 4;
      PlayerController_Variables().zoomScale = VwZoomScale(pc, body, weaponClass);
      bool aimToggleKey = E;
      // With a scope-capable weapon the first press wants view 3 and the second goes back to 1.
      // With any other weapon the same slot acts as the aim toggle and wants view 2.
      if (C && !anyHold) {
        if (scopeCapable) {
          pc->scopeToggle = !pc->scopeToggle;
          pc->aimToggle = 0;
        } else {
          aimToggleKey = true;
        }
        pc->binocularToggle = 0;
      }
      if (pc->scopeToggle) {
        // A scope toggle left on when the weapon changes to one without a scope becomes an aim
        // toggle.
        if (scopeCapable) pc->wantedView = 3;
        else pc->scopeToggle = 0, pc->aimToggle = 1;
      }
      // Handled after the scope toggle, so if both slots fire in one frame the aim toggle wins.
      if (aimToggleKey && !anyHold) {
        pc->aimToggle = !pc->aimToggle;
        pc->scopeToggle = pc->binocularToggle = 0;
      }
      if (pc->aimToggle) pc->wantedView = 2;
    }
  }
  // While the scope slot is held, this switches between scope and aim. Releasing the slot resets
  // it, so the next hold starts in the scope.
  if (pc->wantedView == 3 && B) {
    if (PlayerController_GetActionValue(pc, kActScopeAdsToggle) > 0.0f) pc->altScopeToggle = !pc->altScopeToggle;
    if (pc->altScopeToggle) pc->wantedView = 2;
  } else {
    pc->altScopeToggle = 0;
  }
  // Overrides the slots and toggles, but the weapon and move limits below still apply.
  if (pc->forcedScope) pc->wantedView = 3;
  // Changes within 0.2 s of the last one wait, with two exceptions.
  bool heldOff = pc->timeInViewMode <= 0.2f;
  // Lets a quick move from plain view through aim to scope go on while the camera is still
  // blending out of mode 0.
  if (heldOff && pc->viewMode == 2 && pc->wantedView == 3 && cam.previousMode == 0 && cam.blending) heldOff = false;
  // The same on the way back, from camera mode 1 through aim to the plain view.
  if (heldOff && pc->viewMode == 2 && pc->wantedView == 1 && cam.previousMode == 1 && cam.blending) heldOff = false;
  // Despite its name, this guards both taking the binoculars out and putting them away.
  const bool putAway = !Actor_IsWeaponBusy(body) && Actor_CurrentMoveOption10(body) && !PlayerItem_InAction(body) &&
                       !turret && !heldOff && pc->pendingWeaponId == 0;
  uint32_t w = pc->wantedView;
  bool urgent = false;
  // The view and the weapon change in turn. If view 4 is wanted with a rifle in hand, the
  // binoculars are selected and w stays 1; once the class reads 11, w stays 4 and the view opens.
  // The way back also holds w at 1 while they are put away.
  if (w != 4 && weaponClass == 11) {
    w = 1;
    if (putAway) GameWeaponsSlots_Get()->WeaponSlot_PutAway(body->weaponHolder, kWeaponGroupWeapon);
  } else if (w == 4 && weaponClass != 11) {
    if (putAway) {
      const uint32_t binoculars = Actor_GetWeaponIdByClass(body, 3);
      if (binoculars)
        GameWeaponsSlots_Get()->WeaponSlot_Select(body->weaponHolder, kWeaponGroupWeapon, binoculars, true);
    }
    w = 1;
  }
  if (w == 3 && !scopeCapable) w = 2;
  // Move state 20 rules out aiming, except on a turret.
  if (w == 2 && Actor_IsCurrentMoveState20(body)) w = turret ? 2 : 1;
  // These limits come last and so override even a forced scope. Only move state 14 also skips the
  // 0.2 s wait.
  if ((body->flags & kActorFlagBit19) || Actor_IsCurrentMoveState14(body) || !Actor_CurrentMoveOption10(body)) {
    w = 1;
    urgent = Actor_IsCurrentMoveState14(body);
  } else if (PlayerItem_InAction(body) || Actor_GetPostureCode(body) != 0 || body->stance == 3) {
    w = 1;
  }
  // The scope can't stay up once a class 1 weapon is no longer in hand, so this change doesn't
  // wait.
  if (pc->viewMode == 3 && weaponClass != 1) urgent = true;
  if (urgent || !heldOff || pc->forcedScope) PlayerController_SetViewMode(pc, w);
  // The optic's page, asked for every frame while the optic is up (the
  // first frame without the request closes it).
  if (pc->viewMode == 3)
    HudScreens_Get()->InGamePage_Request(2, 0);
  else if (pc->viewMode == 4 && weaponClass == 11)
    HudScreens_Get()->InGamePage_Request(6, 0);
  // Zoom.
  const uint32_t item = Actor_GetWeaponItem(body);
  if (pc->viewMode == 2 || pc->viewMode == 3) {
    PlayerController_UpdateZoom(pc, body);
    // The camera is read again because the mode change and the zoom step may have altered it since
    // the top of the method.
    if (CameraService_Get()->PlayerCamera_View(body, &cam) && cam.zoomed) HudOptics_Get()->Hud_HideScopeHint();
  } else if (pc->viewMode == 4 && weaponClass == 11) {
    if (CameraService_Get()->PlayerCamera_View(body, &cam) && cam.zoomed) HudOptics_Get()->Hud_HideScopeHint();
    PlayerController_UpdateZoom(pc, body);
  } else if (w == 1 && item && (weaponClass == 1 || weaponClass == 11) &&
             !(weaponClass == 1 && GameWeaponsSights_Get()->Firearm_NoScope(body->weaponHolder, item))) {
    // Back in the plain view the zoom is reset, so the next use of the optic doesn't start at the
    // old level.
    pc->zoomLevel = GameWeaponsSights_Get()->Firearm_ResetZoom(body->weaponHolder, item);
    CameraService_Get()->PlayerCamera_SetZoom(body, pc->zoomLevel, true);
  }
}

// Steps the zoom on the weapon, then copies the result to the controller and the camera. It acts
// only in camera mode 1, so in the aim view, whose camera mode is 2, it returns early.
void PlayerController_UpdateZoom(PlayerController* pc, Actor* body) {
  if ((body->flags & kActorFlagNetworkDriven) || body->heldBodyId != kEntityGuidNone) return;
  PlayerCameraView cam;
  const uint32_t item = Actor_GetWeaponItem(body);
  if (!CameraService_Get()->PlayerCamera_View(body, &cam) || cam.mode != 1 || !item) return;
  WeaponHolder* holder = body->weaponHolder;
  if (pc->forcedScope) {
    // A forced scope asks for a step inward on every call, whatever the zoom slots say.
    GameWeaponsSights_Get()->Firearm_ZoomStep(holder, item, true, false);
  } else if (pc->viewMode == 4) {
    bool changed =
        GameWeaponsSights_Get()->Firearm_ZoomStep(holder, item, PlayerController_GetActionValue(pc, kActZoomIn) > 0.0f,
                                                  PlayerController_GetActionValue(pc, kActZoomOut) > 0.0f);
    const float io = PlayerController_GetActionValue(pc, kActZoomIo);
    // The analogue slot adds to the button step, and its sign gives the direction.
    if (io != 0.0f && GameWeaponsSights_Get()->Firearm_ZoomBy(holder, item, io)) changed = true;
    if (changed) {
      GameWeaponsHands_Get()->Sight_PlayAnimation(body, io >= 0.0f ? 13 : 14, 0.0f);
      HudOptics_Get()->Hud_BinocularZoomChanged();
    }
  } else {
    bool in = PlayerController_GetActionValue(pc, kActZoomInTap) > 0.0f;
    bool out = PlayerController_GetActionValue(pc, kActZoomOutTap) > 0.0f;
    // The hold slots are read only when neither tap slot is active, so a tap takes precedence.
    if (!in && !out) {
      in = PlayerController_GetActionValue(pc, kActZoomIn) > 0.0f;
      out = PlayerController_GetActionValue(pc, kActZoomOut) > 0.0f;
    }
    const bool changed = GameWeaponsSights_Get()->Firearm_ZoomStep(holder, item, in, out);
    if (changed) GameWeaponsHands_Get()->Sight_PlayAnimation(body, in ? 13 : 14, 0.0f);
    // Called with changed false as well, so the indicator hears about frames without a step.
    HudOptics_Get()->Hud_ScopeZoomIndicator(changed);
  }
  // Read back from the weapon rather than computed here, so the controller and the camera get the
  // level the weapon really reached.
  pc->zoomLevel = GameWeaponsSights_Get()->Firearm_CurrentZoom(holder, item);
  CameraService_Get()->PlayerCamera_SetZoom(body, pc->zoomLevel, pc->viewMode == 4 || pc->forcedScope);
}
