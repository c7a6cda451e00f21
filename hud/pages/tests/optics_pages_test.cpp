// The optics pages: the blend-in of the four distances, the shift past the
// limit, the scope's entry effect and the read-out timers on a fixed step.
#include <set>

#include "game/characters/actor/actor.h"
#include "game/flow/services/gui_service.h"
#include "game/player/manager/local_player_manager.h"
#include "hud/core/hud_object.h"
#include "hud/core/hud_vars.h"
#include "hud/pages/in_game_pages.h"
#include "hud/pages/optics_pages.h"
#include "render/effects/fullscreen/fsfx_effect.h"
#include "render/effects/fullscreen/fsfx_preset.h"

namespace {

TEST(OpticsPages, DistancesBlendInOverAQuarterSecond) {
  OpticTuning t;
  t.nearStart = 40.0f;
  t.nearEnd = 50.0f;
  t.farStart = 0.0f;
  t.farEnd = 80.0f;
  float v[4];
  t.blendTime = 0.1f;
  OpticTuning_Values(t, 0.0f, 0.0f, -10000.0f, v);
  EXPECT_FLOAT_EQ(v[0], 16.0f);
  EXPECT_FLOAT_EQ(v[2], 0.0f);
  t.blendTime = 0.0f;
  OpticTuning_Values(t, 0.0f, 0.0f, -10000.0f, v);
  EXPECT_FLOAT_EQ(v[0], 0.0f);
  t.blendTime = 0.25f;
  OpticTuning_Values(t, 0.0f, 0.0f, -10000.0f, v);
  EXPECT_FLOAT_EQ(v[0], 40.0f);
  t.blendTime = 2.0f;
  OpticTuning_Values(t, 5.0f, -5.0f, -10000.0f, v);
  EXPECT_FLOAT_EQ(v[0], 45.0f);
  EXPECT_FLOAT_EQ(v[3], 75.0f);
}

TEST(OpticsPages, ValuesBelowTheLimitShiftAndFloorAtZero) {
  OpticTuning t;
  t.blendTime = 1.0f;
  t.nearStart = -30000.0f;
  t.nearEnd = -20000.0f;
  t.farStart = -5000.0f;
  t.farEnd = 100.0f;
  float v[4];
  OpticTuning_Values(t, 0.0f, 0.0f, -10000.0f, v);
  EXPECT_FLOAT_EQ(v[0], 0.0f);
  EXPECT_FLOAT_EQ(v[1], 0.0f);
  EXPECT_FLOAT_EQ(v[2], 5000.0f);
  EXPECT_FLOAT_EQ(v[3], 10100.0f);
}

TEST(OpticsPages, EntryEffectWaitsForItsRestartAndReadoutsClear) {
  HudState_Reset();
  ScopePage_OnInit();
  OpticTuning& t = ScopePage_Tuning();
  EXPECT_TRUE(Hud_Vars().inScope);
  EXPECT_FLOAT_EQ(t.entryTimer, t.entryDuration);  // off until restarted
  ScopePage_RestartEntry();
  EXPECT_FLOAT_EQ(t.entryTimer, 0.0f);
  HudState& s = Hud_State();
  s.scopeDisplayAmmo = 1;
  s.scopeAmmoTimer = t.displayTime;
  for (int i = 0; i < 29; ++i) ScopePage_OnUpdate(0.1f);
  EXPECT_EQ(s.scopeDisplayAmmo, 1);
  for (int i = 0; i < 2; ++i) ScopePage_OnUpdate(0.1f);
  EXPECT_EQ(s.scopeDisplayAmmo, 0);
  ScopePage_OnDeInit();
  EXPECT_FALSE(Hud_Vars().inScope);
  HudState_Reset();
}

// The binoculars' depth of field takes the local body's focus offsets: the
// near pair moves by the near offset, the far pair by the far one.
TEST(OpticsPages, TheBodysFocusOffsetsMoveTheDepthOfField) {
  const uint32_t kPreset = 0x0B1D0F00u;
  FSFXPreset* preset = FSFXPreset_Create();
  preset->id = kPreset;
  preset->effects.push_back(FSFXEffect_Create(kFsfxGaussianDof));
  FSFXPresetTable_Add(FSFXPresetTable_Get(), kPreset, preset);
  ASSERT_EQ(FSFX_FindPreset(kPreset), preset);
  auto* dof = static_cast<FSFXGaussianDof*>(preset->effects[0]);
  LocalPlayerManager_Create();
  LocalPlayerManager_Get()->bodyId = 9480;
  Actor body(9480);
  body.opticFocusNear = 3.0f;
  body.opticFocusFar = -15.0f;
  BinocularsPage_OnInit();
  OpticTuning& t = BinocularsPage_Tuning();
  const OpticTuning saved = t;
  t.presetId = kPreset;
  t.nearStart = 1.0f, t.nearEnd = 5.0f, t.farStart = 40.0f, t.farEnd = 60.0f;
  BinocularsPage_OnUpdate(0.5f);  // past the blend-in
  EXPECT_FLOAT_EQ(dof->focus[0], 4.0f);
  EXPECT_FLOAT_EQ(dof->focus[1], 8.0f);
  EXPECT_FLOAT_EQ(dof->focus[2], 25.0f);
  EXPECT_FLOAT_EQ(dof->focus[3], 45.0f);
  // Without the local body the page leaves the effect as it was.
  LocalPlayerManager_Get()->bodyId = kEntityGuidNone;
  body.opticFocusNear = 100.0f;
  BinocularsPage_OnUpdate(0.1f);
  EXPECT_FLOAT_EQ(dof->focus[0], 4.0f);
  BinocularsPage_OnDeInit();
  t = saved;
  LocalPlayerManager_Destroy();
  FSFXPresetTable_Clear(FSFXPresetTable_Get());
  HudState_Reset();
}

// The GUI's open pages.
class PagesGui : public GuiService {
 public:
  void GUIMenu_OpenPage(uint32_t id, int32_t, int32_t, bool) override { open.insert(id); }
  void GUIMenu_ClosePage(uint32_t id, bool) override { open.erase(id); }
  bool GUIMenu_IsPageOpen(uint32_t id) override { return open.count(id) != 0; }
  std::set<uint32_t> open;
};

TEST(OpticsPages, AnOpticsPageStaysOpenWhileAskedForEveryFrame) {
  PagesGui gui;
  GuiService_Install(&gui);
  gui.open = {kHudPageId};
  InGamePage_Request(2, 0);
  HudScreen_FlushRequests();
  EXPECT_TRUE(gui.GUIMenu_IsPageOpen(kScopePageId));
  InGamePage_Request(2, 0);
  HudScreen_FlushRequests();
  EXPECT_TRUE(gui.GUIMenu_IsPageOpen(kScopePageId));
  // The binoculars take over from the scope in one frame.
  InGamePage_Request(6, 0);
  HudScreen_FlushRequests();
  EXPECT_EQ(gui.open, (std::set<uint32_t>{kHudPageId, kBinocularsPageId}));
  // The first frame without a request closes it (the "hud" page comes back
  // only for a HUD that may return, which this fixture has none of).
  gui.open.erase(kHudPageId);
  HudScreen_FlushRequests();
  EXPECT_TRUE(gui.open.empty());
  GuiService_Install(nullptr);
}

}  // namespace
