// PlayerController: turns the local player's input into actions of the
// player's body. It owns four input contexts of 80 actions each (the action
// slots), picks the current one by situation, blocks actions while the game
// requires it, and runs seven steps a frame in a fixed order: look,
// movement, posture, view mode, weapon, item, interaction. It keeps a small
// saved state (chunk "inpt") and, at the message system's send rate, hands
// back the player-state message for the body.
//
//   PlayerController* pc = PlayerController_New(managerId);
//   pc->bodyId = bodyGuid;
//   PlayerController_Reset(pc);                  // at every spawn
//   ... every frame:
//   PlayerController_SelectInputContext(pc);
//   if (NetMessage* m = PlayerController_Update(pc, pc->bodyId)) post it;
//   PlayerController_Delete(pc);
//
// The player manager owns the controller; main thread only.
#pragma once
#include <cstdint>

#include "foundation/ids/entity_ids.h"
#include "foundation/math/vec.h"

struct Actor;
class ChunkReader;
using ChunkWriter = ChunkReader;
class InputContext;
struct NetMessage;

constexpr uint32_t kPlayerActionCount = 80;
constexpr uint32_t kPlayerNone = kEntityGuidNone;

// The action slots the game reads (the slot table's names).
enum PlayerAction : uint32_t {
  kActLookRl = 0, kActLookUd = 1, kActLookRlAds = 2, kActLookUdAds = 3, kActLookRlScoped = 4,
  kActLookUdScoped = 5, kActLookRlTurret = 6, kActLookUdTurret = 7, kActLookRlBreath = 8,
  kActLookUdBreath = 9, kActMoveFb = 10, kActMoveRl = 11, kActZoomIo = 12, kActAdsOrScope = 13,
  kActAdsOnly = 14, kActBinoculars = 15, kActPause = 16, kActWeaponLast = 21, kActWeaponNext = 22,
  kActWeaponRifle = 23, kActWeaponPistol = 24, kActWeaponOther = 25, kActItemLast = 26, kActItemNext = 27,
  kActSlow = 28, kActFast = 29, kActCrouch = 30, kActProne = 31, kActReload = 32, kActFire = 33,
  kActWeaponAlt = 34, kActUseItem = 35, kActUseItemBegin = 36, kActContextMove = 37, kActObjectives = 38,
  kActRevealHud = 39, kActMpChat = 40, kActEmptyLung = 44, kActInteract = 45, kActCover = 46,
  kActMpTeamChat = 48, kActZoomInTap = 51, kActZoomOutTap = 52, kActScopeAdsToggle = 53,
  kActWeaponDirectLast = 54, kActWeaponDirectNext = 55, kActZoomIn = 56, kActZoomOut = 57,
  kActScopeToggle = 59, kActAdsToggle = 60, kActSelectGrenade = 61, kActSearch = 62,
  kActBinocularsToggle = 63, kActCancelItem = 64, kActFastToggle = 65, kActMpOverlay = 66,
  kActSelectFrag = 67, kActSelectStick = 68, kActSelectRock = 69, kActSelectMine = 70, kActSelectTrip = 71,
  kActSelectTnt = 72, kActBinocularsEnable = 76, kActTogglePhotoMode = 78, kActTogglePhotoModeAlt = 79,
};

// The slot names in slot order (NameHash values), through which binding
// data addresses a slot.
extern const uint32_t kPlayerActionNames[kPlayerActionCount];

// `flags` bits.
constexpr uint32_t kPcFlagWallStop = 0x10u;
constexpr uint32_t kPcFlagWallSpeedMask = 0xEu;  // bits 1..3: the wanted speed of the wall test
constexpr uint32_t kPcFlagProneLatch = 0x20u;
constexpr uint32_t kPcFlagInteraction = 0x40u;
constexpr uint32_t kPcFlagFrame = 0x80u;

// The Actor flag bits the controller sets or reads.
constexpr uint32_t kActorFlagIdle = 0x400u;      // bit 10
constexpr uint32_t kActorFlagBit6 = 0x40u;       // bit 6
constexpr uint32_t kActorFlagBit19 = 0x80000u;   // bit 19

class PlayerController {
 public:
  uint32_t ownerIndex = 0;
  uint32_t bodyId = kPlayerNone;
  Vec3 moveDir{0, 0, 0};
  Vec3 moveInput{0, 0, 0};
  InputContext* gameplayContext = nullptr;  // owned, as are the three below
  InputContext* cutsceneContext = nullptr;
  InputContext* deathCamContext = nullptr;
  InputContext* bulletCamContext = nullptr;
  InputContext* currentContext = nullptr;
  uint8_t actionBlocked[kPlayerActionCount] = {};
  float blockAllTimer = 1.0f;
  float lookAccum = 0.0f;
  float noLookTime = 0.0f;
  float swayOffset[2] = {0, 0};  // yaw, pitch
  float swayPhase[2] = {0, 0};
  float swayFade = 0.0f;
  float swaySuppress = 0.0f;
  float kickImpulse = 0.0f;
  float drift[2] = {0, 0};
  float driftVelocity[2] = {0, 0};
  float lastHealth = 0.0f;
  uint32_t viewMode = 1;
  float timeInViewMode = 0.0f;
  uint32_t wantedView = 1;
  uint8_t altScopeToggle = 0;
  uint8_t scopeToggle = 0;
  uint8_t aimToggle = 0;
  uint8_t binocularToggle = 0;
  float zoomLevel = 0.0f;
  float zoomReference = 0.0f;
  uint32_t pendingWeaponId = 0;
  float weaponSwitchDelay = 0.0f;
  // The profile's settings changed while a bullet-camera shot ran: the
  // bindings are reloaded when the shot ends.
  uint8_t bindingsChanged = 0;
  uint8_t lookAtOn = 0;
  uint8_t forcedScope = 0;
  uint32_t lookAtTarget = kPlayerNone;
  float lookAtCone = 0.0f;
  uint8_t deathCamOn = 0;
  float sprintUsed = 0.0f;
  float sprintMax = 5.0f;
  float exhaustRecovery = 3.0f;
  float exhaustTimer = 0.0f;
  float sprintTurnScale = 0.0f;
  uint8_t exhausted = 0;
  uint8_t sprintToggle = 0;
  uint32_t flags = 0;
  // The end-to-end runs' trigger ("Corvane.Test.FireAt"): the firearm's
  // trigger is held for this many more frames whatever the input says.
  uint8_t testFire = 0;
};

// ---- life cycle (player_controller.cpp)
void PlayerController_Construct(PlayerController* pc, uint32_t ownerIndex);
void PlayerController_Destruct(PlayerController* pc);
PlayerController* PlayerController_New(uint32_t ownerIndex);
void PlayerController_Delete(PlayerController* pc);
void PlayerController_Reset(PlayerController* pc);
void PlayerController_ClearMotion(PlayerController* pc);
void PlayerController_SelectInputContext(PlayerController* pc);
NetMessage* PlayerController_Update(PlayerController* pc, uint32_t bodyId);
void PlayerController_UpdatePhotoModeKeys(PlayerController* pc);
void PlayerController_RefreshSettings(PlayerController* pc);
// The player-state message of the body (32822 single-player or host, 32823
// on a client); null when the pool has none.
NetMessage* PlayerController_BuildStateMessage(Actor* body);
// The saved state (the body of chunk "inpt"). Reading takes version 0 only;
// a body too short for its fields, or for the flag count it gives, is
// refused whole (false) and changes nothing.
void PlayerController_WriteState(const PlayerController* pc, ChunkWriter* stream);
bool PlayerController_ReadState(PlayerController* pc, ChunkReader* stream);
void PlayerController_RegisterVariables();

// ---- the action slots (player_actions.cpp)
bool PlayerCtrl_IsActionBlocked(const PlayerController* pc, uint32_t slot);
float PlayerController_GetActionValue(const PlayerController* pc, uint32_t slot);
// Not blocked, in the context and not 0.
bool PlayerController_IsActionActive(const PlayerController* pc, uint32_t slot);
bool PlayerController_IsIdle(const PlayerController* pc);

// ---- the steps (player_movement.cpp, player_look.cpp, player_view.cpp,
// player_steps.cpp)
void PlayerController_UpdateMovement(PlayerController* pc, Actor* body);
void PlayerController_UpdateLook(PlayerController* pc, Actor* body);
// The body's aim target: the live body the look step's search finds along
// the view's aim ray (999 for none, in the scope and binocular views and for
// a dead body). Run once a frame after the animation and physics steps
// (GamePlayerControllers::PlayerControllers_LateUpdate): the search's bone
// queries then read the poses the frame has posed, and a resting look still
// follows a body walking into or out of the aim.
void PlayerController_UpdateAimTarget(PlayerController* pc, Actor* body);
void PlayerController_ApplyLookSensitivity(Actor* body, float* pitch, float* yaw);
// angles[0] pitch, angles[1] yaw.
void PlayerController_ApplyScopeSway(PlayerController* pc, float* angles, Actor* body);
// Zeroes the look accumulation, the sway offsets and timers, the drift and
// the health the sway saw last (the phases and fade stay).
void PlayerController_ClearSway(PlayerController* pc);
void PlayerController_LoadTuning(PlayerController* pc);
void PlayerController_UpdateViewMode(PlayerController* pc, Actor* body);
void PlayerController_SetViewMode(PlayerController* pc, uint32_t mode);
void PlayerController_UpdateZoom(PlayerController* pc, Actor* body);
float PlayerController_UpdatePosture(PlayerController* pc, Actor* body);
float PlayerController_UpdateWeaponGroup(PlayerController* pc, Actor* body);
void PlayerController_UpdateItemSelection(PlayerController* pc, Actor* body);
void PlayerController_UpdateInteraction(PlayerController* pc, Actor* body);

// ---- values the controller shares with the rest of the game
// The airlock outputs of the movement step, read by the character physics
// through its blocking-plane hook (with the block-all timer).
extern uint8_t airlockPushed;
extern Vec3 airlockPushDir;
// The single-player time scale and the zoomed field of view are multiplied
// by these (the heart-rate model writes them).
extern float timeFactor;
extern float fovFactor;
// The console variables of the controller.
struct PlayerControllerVariables {
  bool contextMovePrompted = true;
  bool useRunAtWallTests = true;
  float firstPersonTurnSpeedX = 0.0f;
  float firstPersonTurnSpeedY = 0.0f;
  float timeInLockedAirlock = 0.0f;
  float zoomScale = 0.0f;
  bool usingTeamChat = false;
  // The channel the chat page was last opened for and when (real time).
  uint32_t chatChannel = 0;
  float chatOpenTime = -1.0e30f;
};
PlayerControllerVariables& PlayerController_Variables();
// Publishes the airlock outputs and the block-all timer to the physics hook.
void PlayerController_PublishBlocking(const PlayerController* pc);
