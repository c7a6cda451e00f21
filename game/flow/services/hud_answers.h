// The HUD's answers to the game: one object that answers every HUD seam
// (the HUD's, and the recording doubles of tests), installed into all of
// them at once.
#pragma once
#include "game/flow/services/hud_prompts.h"
#include "game/flow/services/hud_level_state.h"
#include "game/flow/services/hud_notices.h"
#include "game/flow/services/hud_player_object.h"
#include "game/flow/services/hud_hit_indicators.h"
#include "game/flow/services/hud_markers.h"
#include "game/flow/services/hud_pickup_notices.h"
#include "game/flow/services/hud_screens.h"
#include "game/flow/services/hud_optics.h"
#include "game/flow/services/hud_search.h"
#include "game/flow/services/hud_last_shot.h"

class HudAnswers : public HudPrompts,
                   public HudLevelState,
                   public HudNotices,
                   public HudPlayerObject,
                   public HudHitIndicators,
                   public HudMarkers,
                   public HudPickupNotices,
                   public HudScreens,
                   public HudOptics,
                   public HudSearch,
                   public HudLastShot {};

// Installs one object into every seam above (null: the null defaults).
void HudAnswers_Install(HudAnswers* service);
