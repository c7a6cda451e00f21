// The local player's own records: its entity id and body, its progress and
// level counters, the values it holds, its views and its movement input. The
// player library answers it; the null default has no local player.
//
//   const uint32_t local = GamePlayerLocal_Get()->LocalPlayerEntityId();
#pragma once
#include <cstdint>

struct Vec3;
struct Matrix3;

class GamePlayerLocal {
 public:
  virtual ~GamePlayerLocal() = default;
  // The local player manager's 32-bit entity id (999 without one).
  virtual uint32_t LocalPlayerEntityId() { return 999; }
  // Whether the entity id is the local player's entity or the body it
  // controls.
  virtual bool IsLocalPlayerEntity(uint32_t /*entityId*/) { return false; }
  // The body the local player controls, set as a body becomes his.
  virtual void LocalPlayer_SetBodyId(uint32_t /*bodyId*/) {}
  // The id of the body the local player controls (999 without one); in a
  // network game it is not the player's own id.
  virtual uint32_t LocalPlayer_BodyId() { return 999; }
  // The local player's body position; false without a player or body.
  virtual bool LocalPlayer_BodyPosition(Vec3* /*position*/) { return false; }
  // The local player's two progress counters; false without a local player.
  virtual bool LocalPlayer_Counters(uint32_t* /*first*/, uint32_t* /*second*/) { return false; }
  // The four level records the local player keeps (two counters, a value,
  // a counter); a restored checkpoint keeps them over the stored level
  // statistics. False without a local player.
  virtual bool LocalPlayer_LevelRecords(uint32_t* /*first*/, uint32_t* /*second*/, float* /*third*/,
                                        uint32_t* /*fourth*/) {
    return false;
  }
  // The tag of the delayed messages the local player holds back while his
  // second progress counter is below the first.
  virtual uint32_t LocalPlayer_HoldTag() { return 0; }
  // The local player's per-level character data.
  virtual void ResetLevelCharacterData() {}
  // The local player object as the game's properties read it: whether
  // it exists, and the value it holds for a key (false: none held).
  virtual bool LocalPlayerObjectExists() { return false; }
  virtual bool LocalPlayer_HeldValue(uint32_t /*key*/, int32_t* /*value*/) { return false; }
  // The local player is in its special view (null: no local player, not in
  // it).
  virtual bool LocalPlayer_InSpecialView() { return false; }
  // A live actor whose player-controlled test passes with the two values
  // of a camera shake.
  virtual bool IsPlayerControlledActor(uint32_t /*entityId*/, float /*a*/, float /*b*/) { return false; }
  // The local player's body camera, updated; false without a body.
  virtual bool BodyCameraTransform(Vec3* /*position*/, Matrix3* /*orientation*/) { return false; }
  // The squared length of the local player's movement input when the body
  // is the body the local player controls; false otherwise.
  virtual bool LocalPlayer_MoveInput(uint32_t /*bodyId*/, float* /*lengthSq*/) { return false; }
  // The breath's time factor the single-player time scale is multiplied by
  // (1 without a player).
  virtual float BreathTimeFactor() { return 1.0f; }
};

GamePlayerLocal* GamePlayerLocal_Get();
void GamePlayerLocal_Install(GamePlayerLocal* service);
