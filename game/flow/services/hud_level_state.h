// The HUD's level state the game flow keeps: whether the HUD exists, the
// pages hidden and tables cleared at a level's start, the tutorial level,
// the level timer, icons, the inventory and the HUD's two game messages; the
// HUD answers it.
// The null default answers "absent" (see docs/seams.md).
#pragma once
#include "game/flow/services/hud_service.h"

class HudLevelState {
 public:
  virtual ~HudLevelState() = default;
  // Whether the in-game HUD object exists.
  virtual bool HudExists() { return false; }
  virtual void HideInGamePages() {}
  virtual void ClearInventory() {}
  virtual void ClearLevelByte() {}
  virtual void ClearPendingMarker() {}
  virtual void ClearInGamePageTables() {}
  // The in-game screen (the pause page's state) and the page requests back
  // to a level's start: called as a level starts (its intro, also after a
  // restart) and as it is torn down.
  virtual void InGameScreen_Reset() {}
  // The HUD's answer to "Frontend.IsCurrentMissionTutorial".
  virtual void SetTutorialLevel(bool /*tutorial*/) {}
  virtual uint32_t LevelTimerValue() { return 0; }
  virtual void RefreshIcons() {}
  // The inventory HUD's add-item operation on the loadout page's selection.
  virtual void Inventory_AddItem(uint32_t /*itemId*/, uint32_t /*count*/) {}
  // The HUD's handlers of system messages 32910 and 32911 (the shot
  // scores of a kill: to its victim, to the player who tagged the victim).
  virtual void HandleMessageA(const NetMessage* /*message*/) {}
  virtual void HandleMessageB(const NetMessage* /*message*/) {}
};

HudLevelState* HudLevelState_Get();
void HudLevelState_Install(HudLevelState* service);
