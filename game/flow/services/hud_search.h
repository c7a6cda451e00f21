// The search triggers' HUD: the search progress and the carried, collected
// and misplaced parts; the HUD answers it.
// The null default answers "absent" (see docs/seams.md).
#pragma once
#include "game/flow/services/hud_service.h"

class HudSearch {
 public:
  virtual ~HudSearch() = default;
  // The search places' variables: the progress bar ("Qel.HUD.DisplaySearchProgressBar",
  // "Qel.HUD.SearchProgress" 0..1, the placing text of "Qel.HUD.ProgressBarText"),
  // the carried part ("Qel.HUD.CarryingPart"), the part-collected message
  // ("Qel.HUD.DisplayPartCollectedMessage"; when shown the place-part warning
  // goes, its timer restarts and whether the local player searched is kept)
  // and the place-part warning ("Qel.HUD.DisplayPlacePartWarningMessage", its
  // timer restarted; not while the collected message is up).
  virtual void HudSearch_Progress(bool /*shown*/, float /*progress*/, bool /*placing*/) {}
  virtual void HudSearch_CarryingPart(bool /*carrying*/) {}
  virtual void HudSearch_PartCollected(bool /*shown*/, bool /*localSearcher*/) {}
  virtual void HudSearch_PlacePartWarning() {}
};

HudSearch* HudSearch_Get();
void HudSearch_Install(HudSearch* service);
