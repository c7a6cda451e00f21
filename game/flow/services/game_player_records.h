// The per-player records game flow reads and steps: the pause state of the
// player-info records, the local slot, whether a record is in use and its two
// state objects. The null default has no records.
//
//   if (GamePlayerRecords_Get()->PlayerInfo_AnyPaused()) ...
#pragma once
#include <cstdint>

class GamePlayerRecords {
 public:
  virtual ~GamePlayerRecords() = default;
  // Player-info records: any paused, any asking for the pause page, and the
  // local player's record.
  virtual bool PlayerInfo_AnyPaused() { return false; }
  virtual bool PlayerInfo_AnyWantsPausePage() { return false; }
  virtual bool LocalPlayerInfoExists() { return false; }
  // The local player controller's and the HUD's per-frame pause steps.
  virtual void PauseStep() {}
  // The per-player records: the local slot (0 or 1), whether a record is in
  // use, its two state objects (which 0 or 1): the current state (false
  // when the object is absent), setting it directly, or through the
  // object's state-change operation.
  virtual int32_t LocalPlayerSlot() { return -1; }
  virtual bool PlayerRecord_InUse(int32_t /*slot*/) { return false; }
  virtual bool PlayerStateObject_State(int32_t /*slot*/, int32_t /*which*/, int32_t* /*state*/) { return false; }
  virtual void PlayerStateObject_SetDirect(int32_t /*slot*/, int32_t /*which*/, int32_t /*state*/) {}
  virtual void PlayerStateObject_Change(int32_t /*slot*/, int32_t /*which*/, int32_t /*state*/) {}
};

GamePlayerRecords* GamePlayerRecords_Get();
void GamePlayerRecords_Install(GamePlayerRecords* service);
