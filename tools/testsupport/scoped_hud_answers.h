// Every seam of the HUD's answers as the scope found it, put back when the
// scope ends; the constructor installs one answers object (a test double)
// into all of them.
#pragma once
#include "game/flow/services/hud_answers.h"

class ScopedHudAnswers {
 public:
  explicit ScopedHudAnswers(HudAnswers* answers) { HudAnswers_Install(answers); }
  ~ScopedHudAnswers() {
    HudPrompts_Install(hudPrompts_);
    HudLevelState_Install(hudLevelState_);
    HudNotices_Install(hudNotices_);
    HudPlayerObject_Install(hudPlayerObject_);
    HudHitIndicators_Install(hudHitIndicators_);
    HudMarkers_Install(hudMarkers_);
    HudPickupNotices_Install(hudPickupNotices_);
    HudScreens_Install(hudScreens_);
    HudOptics_Install(hudOptics_);
    HudSearch_Install(hudSearch_);
    HudLastShot_Install(hudLastShot_);
  }
  ScopedHudAnswers(const ScopedHudAnswers&) = delete;
  ScopedHudAnswers& operator=(const ScopedHudAnswers&) = delete;

 private:
  HudPrompts* hudPrompts_ = HudPrompts_Get();
  HudLevelState* hudLevelState_ = HudLevelState_Get();
  HudNotices* hudNotices_ = HudNotices_Get();
  HudPlayerObject* hudPlayerObject_ = HudPlayerObject_Get();
  HudHitIndicators* hudHitIndicators_ = HudHitIndicators_Get();
  HudMarkers* hudMarkers_ = HudMarkers_Get();
  HudPickupNotices* hudPickupNotices_ = HudPickupNotices_Get();
  HudScreens* hudScreens_ = HudScreens_Get();
  HudOptics* hudOptics_ = HudOptics_Get();
  HudSearch* hudSearch_ = HudSearch_Get();
  HudLastShot* hudLastShot_ = HudLastShot_Get();
};
