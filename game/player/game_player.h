// Puts the player in place for the program: the one service that answers
// the seams the characters, animation and game flow ask of the local player
// (GamePlayer_InstallService), and the input shell's player services.
//
//   GamePlayer_Install();    // the program's main, after GameCharacters_Install
//   GamePlayer_SetLocalController(pc, managerId);   // the player manager
#pragma once

#include "animation/services/game_player_local.h"
#include "animation/services/game_player_manager.h"
#include "app/input/player_input.h"
#include "game/characters/services/game_player_body_control.h"
#include "game/characters/services/game_player_heart_rate.h"
#include "game/characters/services/game_player_room_tests.h"
#include "game/flow/services/game_player_context_move.h"
#include "game/flow/services/game_player_controllers.h"
#include "game/flow/services/game_player_input_state.h"
#include "game/flow/services/game_player_records.h"

class PlayerController;

// The player library's answers to the seams of the local player, its
// controllers and its body's context movement (one object answers them all).
class GamePlayerService : public GamePlayerManager,
                          public GamePlayerLocal,
                          public GamePlayerRecords,
                          public GamePlayerControllers,
                          public GamePlayerInputState,
                          public GamePlayerBodyControl,
                          public GamePlayerHeartRate,
                          public GamePlayerContextMove,
                          public GamePlayerRoomTests {
 public:
  // ---- the local player's controller (its player manager sets it)
  PlayerController* LocalPlayer_Controller() override;
  int32_t Controller_ViewMode(PlayerController* controller) override;
  bool LocalControllerExists() override;
  bool IsLocalPlayerEntity(uint32_t entityId) override;
  bool LocalPlayer_MoveInput(uint32_t bodyId, float* lengthSq) override;
  void PlayerControllers_Update() override;
  void PlayerControllers_LateUpdate() override;
  bool LocalController_ReadSettings() override;
  void LocalController_RefreshBindingsIfChanged() override;
  void RegisterControllerVariables() override;
  // ---- the saved input state ("inpt")
  void WriteInputStateBody(ChunkWriter* writer) override;
  bool ReadInputStateBody(ChunkReader* reader) override;
  // ---- the bindings of the controller's four contexts
  void BindingSet_Load(void* controller, uint32_t group, uint32_t slotFlag, uint32_t setHash) override;
  // ---- what a body asks of its player's records
  void Controller_SetActionBlocked(PlayerController* pc, uint32_t slot, bool blocked) override;
  void Controller_SetLookAt(PlayerController* pc, bool follow, float cone, uint32_t target) override;
  void Controller_ClearLookAt(PlayerController* pc) override;
  void Controller_SetFlag5Word(PlayerController* pc, uint32_t value) override;
  void Controller_ClearBlockAllTimer(PlayerController* pc) override;
  void HeartRate_ResetToResting(void* heartRate) override;
  // ---- the context movement of the local player's body (context/)
  void* ContextMoveState_Create(Actor* actor) override;
  void ContextMoveState_Destroy(void* state) override;
  void ContextMoveState_Refresh(Actor* actor) override;
  void ContextMoveTuning_Load() override;
  void ContextMove_Evaluate(Actor* actor) override;
  bool ContextMove_TestDropLanding(Actor* actor) override;
  bool ContextMove_TestPlacement(Actor* body, Vec3* point, Quat* rotation, int32_t placementType,
                                 float tolerance) override;
  bool ContextMove_SetStanceAction(Actor* actor, uint32_t action) override;
  bool ContextMove_Commit(Actor* actor, bool promote) override;
  float ContextMove_RayTest(const Vec3& origin, const Vec3& direction, float length, uint32_t ignoreId,
                            uint16_t group) override;
  bool Actor_PostActionMessage(int32_t type, Actor* actor, uint32_t arg, const Vec3* positionOverride,
                               bool useKeyA) override;
  void ContextMove_TakedownOffset(bool keyA, float* x, float* z) override;
  // ---- the stance tests of the context movement (a body without a
  // context-move state has room)
  bool ContextMove_TestStanceBox(Actor* actor, bool standing) override;
  bool ContextMove_TestStand(Actor* actor) override;
  bool ContextMove_SetCrouch(Actor* actor) override;
  // ---- the prone tests of the context movement: room to lie down and to
  // turn the lying body (a body without a record passes)
  bool ContextMove_TestProne(Actor* actor, int32_t kind) override;
  bool ContextMove_TestTurnByAngle(Actor* actor, float angle) override;
  // ---- end of the context movement
  void* HeartRate_Construct(Actor* actor) override;
  void HeartRate_Update(void* heartRate) override;
  void HeartRate_Destroy(void* heartRate) override;
  bool LocalPlayerManagerExists() override;
  // ---- what the bodies ask of the local controller and heart rate
  // (player_answers.cpp)
  void PlayerController_Reset(PlayerController* pc) override;
  void PlayerController_SetViewMode(PlayerController* pc, int32_t mode) override;
  void Controller_ClearFirstFrameFlag(PlayerController* pc) override;
  void Controller_ClearPendingWeapon(PlayerController* pc) override;
  void LocalPlayer_SetBodyId(uint32_t bodyId) override;
  bool HeartRate_Raised(void* heartRate) override;
  bool Controller_InteractionHandled(PlayerController* pc) override;
  float Controller_ActionValue(PlayerController* pc, uint32_t slot) override;
  void ContextMove_SetRequest(Actor* actor, uint32_t action, const Vec3& direction) override;
  // ---- the local player manager (manager/local_player_manager.cpp)
  void LocalPlayerManager_Create() override;
  void LocalPlayerManager_Destroy() override;
  void LocalPlayerManager_Update() override;
  uint32_t LocalPlayerEntityId() override;
  bool LocalPlayerSpawned() override;
  // The manager's two progress counters and its hold tag are its bullet-
  // camera director's: the shots queued, the shots done, and the running
  // shot's tag, whose delayed messages wait for the replayed bullet.
  bool LocalPlayer_Counters(uint32_t* first, uint32_t* second) override;
  uint32_t LocalPlayer_HoldTag() override;
  bool LocalPlayer_BodyPosition(Vec3* position) override;
  uint32_t LocalPlayer_BodyId() override;
  // ---- the playing frame's photo-mode keys and the breath's time factor
  void LocalController_UpdatePhotoModeKeys() override;
  float BreathTimeFactor() override;
  // ---- the local player manager's bullet-camera shots, from its director
  // (the camera service's)
  bool BulletCameraShotsQueued() override;
  void LocalPlayer_HandleMessage(uint16_t type, const void* payload, uint32_t size, uint32_t sender) override;
};

// The input shell's questions about the local controller.
class GamePlayerInput : public PlayerInputServices {
 public:
  PlayerController* LocalController() override;
  InputContext* InputContextOf(PlayerController* controller) override;
  bool IsActionBlocked(PlayerController* controller, uint32_t action) override;
};

void GamePlayer_Install();
// The controller input the context movement reads (from GamePlayer_Install).
void GamePlayer_InstallAnswers();
// The installed service (the program's one; tests may install their own).
GamePlayerService* GamePlayer_Service();
// Installs one service into every seam it answers (null: the null defaults).
void GamePlayer_InstallService(GamePlayerService* service);
GamePlayerInput* GamePlayer_Input();
// The local player manager's controller and entity id (null, 999: none).
// The controller stays the caller's.
void GamePlayer_SetLocalController(PlayerController* controller, uint32_t managerId);
