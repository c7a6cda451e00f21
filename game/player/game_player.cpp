// The player library's start-up installation: its service answers the
// local player's seams, and its input answers the shell's questions.
#include "game/player/game_player.h"

#include "animation/services/camera_service.h"
#include "app/input/input_context.h"
#include "foundation/text/name_hash.h"
#include "game/characters/actor/actor.h"
#include "game/player/controller/heart_rate.h"
#include "game/player/controller/player_controller.h"
#include "game/player/controller/player_world.h"
#include "game/player/manager/local_player_manager.h"
#include "entity/core/entity_core.h"
#include "network/base/net_message.h"

namespace {
GamePlayerService g_playerService;
GamePlayerInput g_playerInput;
// Borrowed, not owned: the local player manager creates the controller and sets this to null
// before deleting it, so every use here tests it first.
PlayerController* g_localController = nullptr;
// This can be kPlayerNone while a controller exists: attaching a manager sets the controller
// alone, and the id follows once a body is bound.
uint32_t g_localManagerId = kPlayerNone;

// Groups count from 1. Any other number, 0 included, gives null, which BindingSet_Load takes as
// nothing to load.
InputContext* GpContextOfGroup(PlayerController* pc, uint32_t group) {
  switch (group) {
    case 1: return pc->gameplayContext;
    case 2: return pc->cutsceneContext;
    case 3: return pc->deathCamContext;
    case 4: return pc->bulletCamContext;
    default: return nullptr;
  }
}
}  // namespace

GamePlayerService* GamePlayer_Service() { return &g_playerService; }

// Each call takes the service as a different one of its base classes, so a new seam needs both a
// base in the class and a line here.
void GamePlayer_InstallService(GamePlayerService* service) {
  GamePlayerManager_Install(service);
  GamePlayerLocal_Install(service);
  GamePlayerRecords_Install(service);
  GamePlayerControllers_Install(service);
  GamePlayerInputState_Install(service);
  GamePlayerBodyControl_Install(service);
  GamePlayerHeartRate_Install(service);
  GamePlayerContextMove_Install(service);
  GamePlayerRoomTests_Install(service);
}
GamePlayerInput* GamePlayer_Input() { return &g_playerInput; }

void GamePlayer_SetLocalController(PlayerController* controller, uint32_t managerId) {
  g_localController = controller;
  // Without a controller the id passed in is dropped, so an old manager id cannot outlive its
  // controller.
  g_localManagerId = controller ? managerId : kPlayerNone;
}

void GamePlayer_Install() {
  GamePlayer_InstallService(&g_playerService);
  PlayerInputServices_Install(&g_playerInput);
  HeartRate_RegisterCommand();
  GamePlayer_InstallAnswers();
}

PlayerController* GamePlayerService::LocalPlayer_Controller() { return g_localController; }
int32_t GamePlayerService::Controller_ViewMode(PlayerController* pc) { return pc ? int32_t(pc->viewMode) : 0; }
bool GamePlayerService::LocalControllerExists() { return g_localController != nullptr; }

bool GamePlayerService::IsLocalPlayerEntity(uint32_t id) {
  // An unbound controller's body id and the manager id can both be kPlayerNone, so without this
  // test "none" would count as the local player.
  if (!g_localController || id == kPlayerNone) return false;
  return id == g_localManagerId || id == g_localController->bodyId;
}

bool GamePlayerService::LocalPlayer_MoveInput(uint32_t bodyId, float* lengthSq) {
  // On false the output is left untouched, so the caller must check the result before reading it.
  if (!g_localController || bodyId != g_localController->bodyId) return false;
  *lengthSq = Vec3_LengthSq(g_localController->moveInput);
  return true;
}

void GamePlayerService::PlayerControllers_Update() {
  PlayerController* pc = g_localController;
  if (!pc) return;
  Actor* body = ActorRegistry_Find(pc->bodyId);
  if (!body) return;
  // The context is selected before the update, so the update runs with this frame's choice.
  PlayerController_SelectInputContext(pc);
  NetMessage* m = PlayerController_Update(pc, pc->bodyId);
  if (!m) return;
  // From here the message leaves by one of three ways: posted to the manager entity, freed when
  // there is no manager id, or routed by id.
  if (Entity* manager = Entity_FindByGuid(g_localManagerId)) {
    Entity_PostMessage(manager, m, pc->bodyId);
    return;
  }
  // A client's player manager is no level entity (its player record came
  // from the host): the state goes from its id all the same, or the host's
  // copy of this player's body would never walk.
  if (g_localManagerId == kPlayerNone) {
    NetMessage_Free(m);
    return;
  }
  m->destination = pc->bodyId;
  m->target = g_localManagerId;
  NetMessage_Route(m, true, true);
}

void GamePlayerService::PlayerControllers_LateUpdate() {
  PlayerController* pc = g_localController;
  if (!pc) return;
  // The body is looked up by id again instead of being kept from the update, as it may be gone by
  // now.
  if (Actor* body = ActorRegistry_Find(pc->bodyId)) PlayerController_UpdateAimTarget(pc, body);
}

bool GamePlayerService::LocalController_ReadSettings() {
  if (!g_localController) return false;
  // A running bullet-camera shot keeps the contexts it reads (its skip
  // action); the shot's end reloads them.
  if (CameraService_Get()->BulletCam_ShotRunning()) {
    // The flag puts the reload off until LocalController_RefreshBindingsIfChanged. The result is
    // still true: it tells that a controller exists, not that the settings were read.
    g_localController->bindingsChanged = 1;
    return true;
  }
  PlayerController_RefreshSettings(g_localController);
  return true;
}

void GamePlayerService::LocalController_RefreshBindingsIfChanged() {
  if (!g_localController || !g_localController->bindingsChanged) return;
  // Cleared before the refresh, so a change flagged during it is kept for the next call.
  g_localController->bindingsChanged = 0;
  PlayerController_RefreshSettings(g_localController);
}

void GamePlayerService::RegisterControllerVariables() { PlayerController_RegisterVariables(); }

void GamePlayerService::WriteInputStateBody(ChunkWriter* writer) {
  if (g_localController) PlayerController_WriteState(g_localController, writer);
}

bool GamePlayerService::ReadInputStateBody(ChunkReader* reader) {
  // False either when there is no controller, with the reader untouched, or when the controller's
  // own read fails.
  return g_localController && PlayerController_ReadState(g_localController, reader);
}

void GamePlayerService::BindingSet_Load(void* controller, uint32_t group, uint32_t slotFlag, uint32_t setHash) {
  PlayerController* pc = static_cast<PlayerController*>(controller);
  InputContext* c = pc ? GpContextOfGroup(pc, group) : nullptr;
  // A zero hash keeps the bindings already loaded.
  if (!c || setHash == 0) return;
  // Flag 1 loads into the context's parent, any other value into the context itself: group 2 with
  // flag 1 fills cutsceneContext->parent, with flag 0 cutsceneContext. The parent is made on first
  // need and reused afterwards.
  if (slotFlag == 1) {
    if (!c->parent) {
      c->parent = InputContext_Create(1);
      if (c->parent) InputContext_AllocActions(c->parent, kPlayerActionCount);
    }
    c = c->parent;
    if (!c) return;
  }
  InputContext_LoadFromBlueprint(c, setHash, kPlayerActionNames);
}

void GamePlayerService::Controller_SetActionBlocked(PlayerController* pc, uint32_t slot, bool blocked) {
  // The bound keeps the write inside actionBlocked; a slot past the end is ignored.
  if (pc && slot < kPlayerActionCount) pc->actionBlocked[slot] = blocked ? 1 : 0;
}

void GamePlayerService::Controller_SetLookAt(PlayerController* pc, bool follow, float cone, uint32_t target) {
  if (!pc) return;
  // Each call raises one of the two flags and leaves the other as it was, while both share one
  // target and cone. Controller_ClearLookAt drops both flags.
  if (follow) pc->lookAtOn = 1;
  else pc->forcedScope = 1;
  pc->lookAtTarget = target;
  // Only NaN differs from itself, so a NaN cone is stored as 0.
  pc->lookAtCone = cone == cone ? cone : 0.0f;
}

void GamePlayerService::Controller_ClearLookAt(PlayerController* pc) {
  if (pc) pc->lookAtOn = pc->forcedScope = 0;
}

void GamePlayerService::Controller_SetFlag5Word(PlayerController* pc, uint32_t value) {
  if (pc) pc->wantedView = value;
}

void GamePlayerService::Controller_ClearBlockAllTimer(PlayerController* pc) {
  if (pc) pc->blockAllTimer = 0.0f;
}

void GamePlayerService::HeartRate_ResetToResting(void* heartRate) {
  // The leading :: is needed: without it the name finds this method, whose void pointer parameter
  // accepts the model, and the call would recurse without end. HeartRate_Update needs it for the
  // same reason.
  if (heartRate) ::HeartRate_ResetToResting(static_cast<HeartRateModel*>(heartRate));
}

PlayerController* GamePlayerInput::LocalController() { return g_localController; }
InputContext* GamePlayerInput::InputContextOf(PlayerController* pc) { return pc ? pc->currentContext : nullptr; }
bool GamePlayerInput::IsActionBlocked(PlayerController* pc, uint32_t action) {
  // With no controller the action counts as not blocked.
  return pc && PlayerCtrl_IsActionBlocked(pc, action);
}

// The caller holds the model as an untyped pointer and must hand that same pointer back to
// HeartRate_Update and HeartRate_Destroy, which cast it without a check.
void* GamePlayerService::HeartRate_Construct(Actor* actor) { return HeartRate_New(actor); }
void GamePlayerService::HeartRate_Update(void* heartRate) {
  ::HeartRate_Update(static_cast<HeartRateModel*>(heartRate));
}
void GamePlayerService::HeartRate_Destroy(void* heartRate) {
  HeartRate_Delete(static_cast<HeartRateModel*>(heartRate));
}
// A controller is only ever set by its player manager.
bool GamePlayerService::LocalPlayerManagerExists() { return g_localController != nullptr; }

void GamePlayerService::LocalController_UpdatePhotoModeKeys() {
  if (g_localController) PlayerController_UpdatePhotoModeKeys(g_localController);
}

float GamePlayerService::BreathTimeFactor() { return timeFactor; }
