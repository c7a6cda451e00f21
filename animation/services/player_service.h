// What animation and game flow need of the player subsystem: local-player
// records, controllers and their components. The null default has none.
// Tests install recording doubles; null restores the default.
#pragma once
#include <cstdint>

struct Actor;
class PlayerController;
struct Vec3;
struct Matrix3;
struct Quat;

class ChunkReader;
using ChunkWriter = ChunkReader;

// One binding of an input binding group: its kind (4 has a value and two
// axis values that point at their own slots when unbound).
struct InputBindingRecord {
  int32_t kind = 0;
  float value0 = 0.0f;
  float axis[2] = {};
  float* axisTarget[2] = {};
};

class PlayerService {
 public:
  virtual ~PlayerService() = default;
  // The gesture component of a character (16 empty slots when made), made
  // and destroyed with the character's animation controller.
  virtual void Gesture_Create(Actor* /*actor*/) {}
  virtual void Gesture_Destroy(Actor* /*actor*/) {}
  // The gesture component of a character: per-frame update and whether its
  // gesture pose needs the aim centred.
  virtual void Gesture_Update(Actor* /*actor*/, float /*dt*/) {}
  virtual bool Gesture_WantsCentredAim(Actor* /*actor*/) { return false; }
  // The local player's two progress counters; false without a local player.
  virtual bool LocalPlayer_Counters(uint32_t* /*first*/, uint32_t* /*second*/) { return false; }
  // The local player manager, its spawn and start state (0 reset, 1 set up,
  // 2 started).
  virtual bool LocalPlayerManagerExists() { return false; }
  virtual bool LocalPlayerSpawned() { return false; }
  virtual int32_t PlayerStartState() { return 0; }
  virtual void SetPlayerStartState(int32_t /*state*/) {}
  // Whether the entity id is the local player's entity or the body it
  // controls.
  virtual bool IsLocalPlayerEntity(uint32_t /*entityId*/) { return false; }
  // The squared length of the local player's movement input when the body
  // is the body the local player controls; false otherwise.
  virtual bool LocalPlayer_MoveInput(uint32_t /*bodyId*/, float* /*lengthSq*/) { return false; }
  // The context movement's ray probe from a point along a direction over a
  // length, ignoring the body id: the free fraction, 999 when nothing is hit.
  virtual float ContextMove_RayTest(const Vec3& /*origin*/, const Vec3& /*direction*/, float /*length*/,
                                    uint32_t /*ignoreId*/, uint16_t /*group*/) {
    return 999.0f;
  }
  // Player-info records: any paused, any asking for the pause page, and the
  // local player's record.
  virtual bool PlayerInfo_AnyPaused() { return false; }
  virtual bool PlayerInfo_AnyWantsPausePage() { return false; }
  virtual bool LocalPlayerInfoExists() { return false; }
  // The local player controller's and the HUD's per-frame pause steps.
  virtual void PauseStep() {}
  // Resets the local player manager's spawn for a new start.
  virtual void ResetSpawn() {}
  // The player manager's respawn value (cleared by a restart) and its
  // restart mode (the restart runs from the level start or not).
  virtual void ClearRespawnValue() {}
  virtual void SetRestartMode(bool /*fromStart*/) {}
  // The local player's per-level character data.
  virtual void ResetLevelCharacterData() {}
  // A live actor whose player-controlled test passes with the two values
  // of a camera shake.
  virtual bool IsPlayerControlledActor(uint32_t /*entityId*/, float /*a*/, float /*b*/) { return false; }
  // The local player manager has bullet-camera shots queued.
  virtual bool BulletCameraShotsQueued() { return false; }
  // The start point of the local player's start index in the level's
  // start-point set; false when there is none.
  virtual bool LocalStartPoint(Vec3* /*position*/, Matrix3* /*orientation*/) { return false; }
  // The local player's body camera, updated; false without a body.
  virtual bool BodyCameraTransform(Vec3* /*position*/, Matrix3* /*orientation*/) { return false; }
  // The player controller's input binding groups (1..4): the primary
  // (slot flag 0) and alternate (slot flag 1, made when missing) binding
  // sets loaded by name hash, then applied; binding i (0..9) of group 1.
  virtual void BindingSet_Load(void* /*controller*/, uint32_t /*group*/, uint32_t /*slotFlag*/, uint32_t /*setHash*/) {}
  virtual void Bindings_Apply(void* /*controller*/) {}
  virtual InputBindingRecord* Binding_Get(void* /*controller*/, uint32_t /*group*/, uint32_t /*index*/) {
    return nullptr;
  }
  // The per-player records: the local slot (0 or 1), whether a record is in
  // use, its two state objects (which 0 or 1): the current state (false
  // when the object is absent), setting it directly, or through the
  // object's state-change operation.
  virtual int32_t LocalPlayerSlot() { return -1; }
  virtual bool PlayerRecord_InUse(int32_t /*slot*/) { return false; }
  virtual bool PlayerStateObject_State(int32_t /*slot*/, int32_t /*which*/, int32_t* /*state*/) { return false; }
  virtual void PlayerStateObject_SetDirect(int32_t /*slot*/, int32_t /*which*/, int32_t /*state*/) {}
  virtual void PlayerStateObject_Change(int32_t /*slot*/, int32_t /*which*/, int32_t /*state*/) {}
  // The local player controller's saved input-state body; false when the
  // manager or its controller is missing (nothing is written then).
  virtual bool LocalControllerExists() { return false; }
  virtual void WriteInputStateBody(ChunkWriter* /*writer*/) {}
  // The four level records the local player keeps (two counters, a value,
  // a counter); a restored checkpoint keeps them over the stored level
  // statistics. False without a local player.
  virtual bool LocalPlayer_LevelRecords(uint32_t* /*first*/, uint32_t* /*second*/, float* /*third*/,
                                        uint32_t* /*fourth*/) {
    return false;
  }
  // The local player's controller re-reads its settings from the profile;
  // false without a local player or controller.
  virtual bool LocalController_ReadSettings() { return false; }
  // The end of a bullet-camera shot: the local controller's input bindings
  // reloaded when they changed while the shot ran (nothing otherwise).
  virtual void LocalController_RefreshBindingsIfChanged() {}
  // The local player manager's 32-bit entity id (999 without one) and the
  // tag of the delayed messages it holds back while its second progress
  // counter is below the first.
  virtual uint32_t LocalPlayerEntityId() { return 999; }
  // The local player is in its special view (null: no local player, not in
  // it).
  virtual bool LocalPlayer_InSpecialView() { return false; }
  // The local player's PlayerController (null without a local player) and
  // its view mode (0 when unknown).
  virtual PlayerController* LocalPlayer_Controller() { return nullptr; }
  virtual int32_t Controller_ViewMode(PlayerController* /*controller*/) { return 0; }
  virtual uint32_t LocalPlayer_HoldTag() { return 0; }
  // The player controllers' update of every live, active player manager.
  virtual void PlayerControllers_Update() {}
  virtual void SetRespawnBlocked(bool /*blocked*/) {}
  // The queued bullet-camera shots of the local player: elapsed and
  // remaining seconds; false without a local player manager.
  virtual bool BulletCam_ShotTimes(float* /*elapsed*/, float* /*remaining*/) { return false; }
  // The local player manager's message handler (system message 32899),
  // with the machine the message came from.
  virtual void LocalPlayer_HandleMessage(uint16_t /*type*/, const void* /*payload*/, uint32_t /*size*/,
                                         uint32_t /*sender*/) {}
  // The local player's body position; false without a player or body.
  virtual bool LocalPlayer_BodyPosition(Vec3* /*position*/) { return false; }
  // ---- start-up loading
  // Reads the player setting taken from its blueprint at the end of start-up.
  virtual void ReadStartupSetting() {}
  virtual void RegisterControllerVariables() {}
  // ---- what a body asks of its player's records: the controller's action
  // blocks, look-at and forced scope, the word mirroring the body's flag
  // bit 5, its block-all timer; the heart-rate record's reset to resting.
  virtual void Controller_SetActionBlocked(PlayerController* /*pc*/, uint32_t /*slot*/, bool /*blocked*/) {}
  virtual void Controller_SetLookAt(PlayerController* /*pc*/, bool /*follow*/, float /*cone*/, uint32_t /*target*/) {}
  virtual void Controller_ClearLookAt(PlayerController* /*pc*/) {}
  virtual void Controller_SetFlag5Word(PlayerController* /*pc*/, uint32_t /*value*/) {}
  virtual void Controller_ClearBlockAllTimer(PlayerController* /*pc*/) {}
  virtual void HeartRate_ResetToResting(void* /*heartRate*/) {}
  // ---- the context movement of a player's body (its record is the body's
  // contextMove): the per-frame evaluation, the room tests (true: there is
  // room) and the stance actions it commits; without the context movement
  // every test passes and every commit goes through.
  virtual void ContextMove_Evaluate(Actor* /*actor*/) {}
  virtual bool ContextMove_TestDropLanding(Actor* /*actor*/) { return false; }
  virtual bool ContextMove_TestProne(Actor* /*actor*/, int32_t /*mode*/) { return true; }
  virtual bool ContextMove_TestStanceBox(Actor* /*actor*/, bool /*standing*/) { return true; }
  virtual bool ContextMove_TestStand(Actor* /*actor*/) { return true; }
  virtual bool ContextMove_SetCrouch(Actor* /*actor*/) { return true; }
  virtual bool ContextMove_SetStanceAction(Actor* /*actor*/, uint32_t /*action*/) { return true; }
  virtual bool ContextMove_Commit(Actor* /*actor*/, bool /*fromNetwork*/) { return true; }
  virtual bool ContextMove_TestTurnByAngle(Actor* /*actor*/, float /*angle*/) { return true; }
  // ---- the local controller's saved input state ("inpt"): reads the body
  // of the chunk; false when refused or without a controller.
  virtual bool ReadInputStateBody(ChunkReader* /*reader*/) { return false; }
  // ---- the context movement's record of the local player's body (made
  // when the body becomes the local player's, freed with its control), its
  // per-frame snapshot, the tuning read at each level start (latched after
  // the first success), the move starts code asks of AI bodies (true: a
  // start was posted) and the takedown alignment offsets (x, z; key A or B).
  virtual void* ContextMoveState_Create(Actor* /*actor*/) { return nullptr; }
  virtual void ContextMoveState_Destroy(void* /*state*/) {}
  virtual void ContextMoveState_Refresh(Actor* /*actor*/) {}
  virtual void ContextMoveTuning_Load() {}
  virtual bool Actor_PostActionMessage(int32_t /*type*/, Actor* /*actor*/, uint32_t /*arg*/,
                                       const Vec3* /*positionOverride*/, bool /*useKeyA*/) {
    return false;
  }
  virtual void ContextMove_TakedownOffset(bool /*keyA*/, float* x, float* z) { *x = *z = 0.0f; }
  // ---- the player-only records of a body and its controller, as a body
  // switches role, respawns or updates: the heart-rate record (made for the
  // local player's body with the context-move state above; null while the
  // player code is absent, and a body without them skips their steps), the
  // heart rate's frame step, the controller's reset, view mode, first-frame
  // flag and pending weapon switch, and the local player's body id.
  virtual void* HeartRate_Construct(Actor* /*actor*/) { return nullptr; }
  virtual void HeartRate_Destroy(void* /*heartRate*/) {}
  virtual void HeartRate_Update(void* /*heartRate*/) {}
  virtual void PlayerController_Reset(PlayerController* /*pc*/) {}
  virtual void PlayerController_SetViewMode(PlayerController* /*pc*/, int32_t /*mode*/) {}
  virtual void Controller_ClearFirstFrameFlag(PlayerController* /*pc*/) {}
  virtual void Controller_ClearPendingWeapon(PlayerController* /*pc*/) {}
  virtual void LocalPlayer_SetBodyId(uint32_t /*bodyId*/) {}
  // ---- the local player object as the game's properties read it: whether
  // it exists, and the value it holds for a key (false: none held).
  virtual bool LocalPlayerObjectExists() { return false; }
  virtual bool LocalPlayer_HeldValue(uint32_t /*key*/, int32_t* /*value*/) { return false; }
  // The heart-rate record reports its raised state.
  virtual bool HeartRate_Raised(void* /*heartRate*/) { return false; }
  // ---- the interaction search: an interaction was handled this frame
  // (the controller's flag 0x40); the value of an action slot (0 when
  // blocked, absent or beyond the context's actions); the context-move
  // request set to an action with a unit direction.
  virtual bool Controller_InteractionHandled(PlayerController* /*pc*/) { return false; }
  virtual float Controller_ActionValue(PlayerController* /*pc*/, uint32_t /*slot*/) { return 0.0f; }
  virtual void ContextMove_SetRequest(Actor* /*actor*/, uint32_t /*action*/, const Vec3& /*direction*/) {}
  // ---- the local player manager as the multiplayer rules' defaults run
  // it: made at level set-up, freed at teardown, and each frame binding the
  // body it controls (none by default).
  virtual void LocalPlayerManager_Create() {}
  virtual void LocalPlayerManager_Destroy() {}
  virtual void LocalPlayerManager_Update() {}
  // The local controller's photo-mode keys, once per playing frame; the
  // breath's time factor the single-player time scale is multiplied by (1
  // without a player).
  virtual void LocalController_UpdatePhotoModeKeys() {}
  virtual float BreathTimeFactor() { return 1.0f; }
  // ---- trap placement: whether the body may place a trap of the placement
  // type within the tolerance, updating the point and orientation it would
  // take. The null default passes and leaves both as they are.
  // Whether an occupied body may throw from where it stands (the context
  // move's test); the null answer lets it.
  virtual bool ContextMove_CanThrowFromHere(Actor* /*actor*/) { return true; }
  virtual bool ContextMove_TestPlacement(Actor* /*body*/, Vec3* /*point*/, Quat* /*rotation*/,
                                         int32_t /*placementType*/, float /*tolerance*/) {
    return true;
  }
};

PlayerService* PlayerService_Get();
void PlayerService_Install(PlayerService* service);
