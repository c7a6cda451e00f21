// The HUD's player read-outs: the heart's rate of change (and a paused
// frame), the wind across the facing, the reticule on 16:9 and 4:3, the
// planned reload and its figure, the fuse shown, the bullet-drop marker's
// rules, and the co-op read-outs.
#include <cmath>

#include "foundation/streams/attrib_set.h"
#include "game/player/controller/heart_rate.h"
#include "hud/core/hud_object.h"
#include "hud/core/hud_readouts.h"
#include "hud/core/hud_vars.h"

namespace {

TEST(HudReadoutsTest, TheHeartsRateOfChangeAndAPausedFrame) {
  struct Case {
    int32_t rate;
    uint32_t last;
    float dt, previous, want;
  } cases[] = {
      {63, 60, 1.0f / 60.0f, 0.2f, 1.0f},   // +3 in a frame: full scale
      {57, 60, 1.0f / 60.0f, 0.2f, 0.0f},   // -3: the bottom
      {61, 60, 1.0f, 0.2f, 0.51f},          // +1 in a second
      {60, 60, 1.0f / 60.0f, 0.2f, 0.5f},   // steady at 60
      {80, 80, 1.0f / 60.0f, 0.2f, 0.2f},   // steady elsewhere: kept
      {75, 60, 0.0f, 0.3f, 0.3f},           // no time passed: kept, never 1/0
  };
  for (const Case& c : cases) EXPECT_NEAR(HudHeart_RateOfChange(c.rate, c.last, c.dt, c.previous), c.want, 1e-5f);
  EXPECT_TRUE(HudHeart_BlinkOn(0.1f));
  EXPECT_FALSE(HudHeart_BlinkOn(0.5f));
}

TEST(HudReadoutsTest, TheHeartStepFollowsTheModel) {
  HudState_Reset();
  HudObject hud;
  HeartRateModel model;
  model.rate = 60.0f;
  hud.lastHeartRate = 60;
  HudHeart_Update(&hud, &model, 1.0f / 60.0f, 0.0f, false, 0);
  EXPECT_EQ(HudReadouts_State().heartRate, 60);
  EXPECT_FLOAT_EQ(Hud_Vars().bpmRateOfChange, 0.5f);
  model.rate = 63.7f;
  HudHeart_Update(&hud, &model, 1.0f / 60.0f, 0.0f, false, 0);
  EXPECT_EQ(HudReadouts_State().heartRate, 63);
  EXPECT_FLOAT_EQ(Hud_Vars().bpmRateOfChange, 1.0f);
  EXPECT_EQ(hud.lastHeartRate, 63u);
  EXPECT_NEAR(Hud_Vars().heartRateScale, 0.637f, 1e-5f);
  HudState_Reset();
}

TEST(HudReadoutsTest, WindAcrossTheFacingAndTheReticule) {
  // Along the facing: the middle of the meter.
  const float along = HudWind_Lateral(0, 0, 10, 0, 1);
  EXPECT_NEAR(along, 0.0f, 1e-5f);
  EXPECT_FLOAT_EQ(HudWind_Strength(along + 0.0f, 50.0f), 0.5f);
  EXPECT_EQ(HudWind_Direction(HudWind_Strength(0.0f, 50.0f)), 0.0f);
  // Square across: half the full strength fills a quarter either way.
  const float across = HudWind_Lateral(25, 0, 0, 0, 1);
  EXPECT_NEAR(std::fabs(across), 25.0f, 1e-4f);
  EXPECT_NEAR(HudWind_Lateral(-25, 0, 0, 0, 1), -across, 1e-4f);
  EXPECT_FLOAT_EQ(HudWind_Strength(25.0f, 50.0f), 0.75f);
  EXPECT_EQ(HudWind_Direction(0.75f), 1.0f);
  EXPECT_EQ(HudWind_Direction(0.25f), -1.0f);
  EXPECT_FLOAT_EQ(HudWind_Strength(25.0f, 0.0f), 0.5f);
  // Reticule: equal on 16:9, X 4/3 of Y on 4:3.
  EXPECT_NEAR(HudReticule_ScalarX(0.9f, 16.0f / 9.0f), 0.9f, 1e-5f);
  EXPECT_NEAR(HudReticule_ScalarX(0.9f, 4.0f / 3.0f), 1.2f, 1e-5f);
}

TEST(HudReadoutsTest, ReticuleShowsWhileAimingOrOnATarget) {
  struct Case {
    uint32_t target;
    bool alive, aiming;
    uint32_t view;
    bool show, fade;
  } cases[] = {
      {999, true, false, 1, false, false},  // walking about: no reticule
      {999, true, true, 3, true, true},     // through the scope
      {999, true, false, 2, true, true},    // view state 2 without the flag
      {999, false, true, 2, false, false},  // a dead body aims at nothing
      {6001, false, false, 1, true, false}, // an aim target shows it, no fade
      {6001, true, true, 2, true, false},
  };
  for (const Case& c : cases) {
    const HudReticuleSwitches r = HudReticule_Switches(c.target, c.alive, c.aiming, c.view);
    EXPECT_EQ(r.show, c.show) << c.target << " " << c.alive << c.aiming << c.view;
    EXPECT_EQ(r.fadeOnWeaponUse, c.fade) << c.target << " " << c.alive << c.aiming << c.view;
  }
}

TEST(HudReadoutsTest, ReloadPlanFigureAndFuse) {
  // 3 of 10 round by round: start, seven rounds, end.
  EXPECT_FLOAT_EQ(HudReload_Planned(1.0f, 0.5f, 3.0f, 0.75f, true, 3, 10), 1.0f + 3.5f + 0.75f);
  EXPECT_FLOAT_EQ(HudReload_Planned(1.0f, 0.5f, 3.0f, 0.75f, false, 3, 10), 4.75f);
  EXPECT_FLOAT_EQ(HudReload_Planned(1.0f, 0.5f, 3.0f, 0.75f, true, 10, 10), 1.75f);
  EXPECT_FLOAT_EQ(HudReload_Metric(12.0f, 10.0f, 14.0f), 0.5f);
  EXPECT_FLOAT_EQ(HudReload_Metric(20.0f, 10.0f, 14.0f), 1.0f);
  // A span of 0 (no animations known) is a finished reload, never 0/0.
  EXPECT_FLOAT_EQ(HudReload_Metric(10.0f, 10.0f, 10.0f), 1.0f);
  EXPECT_EQ(HudFuse_Shown(4, 2.2f), 3);
  EXPECT_EQ(HudFuse_Shown(2, 2.8f), 2);
  EXPECT_EQ(HudFuse_Shown(0, 2.8f), 0);
}

// A blueprint set holding one bool.
struct OneBool {
  explicit OneBool(uint32_t key, bool value) {
    AttribSet_Reserve(&set, 1);
    AttribEntry e{};
    e.key = key;
    AttribValue_SetBool(&e.value, value);
    AttribSet_AddEntry(&set, &e);
  }
  ~OneBool() { AttribSet_Clear(&set); }
  AttribSet set;
};

TEST(HudReadoutsTest, BulletDropMarkerRules) {
  OneBool noMarker(0x0FFA2A28u, false), noWind(0x8837EEB1u, false), noDrop(0xA5344705u, false), other(1u, true);
  const AttribSet* const N = nullptr;
  struct Case {
    const char* what;
    bool always, aid, wind, drop, adversarial, breath;
    const AttribSet* tactical;
    const AttribSet* weapon;
    bool shows;
  };
  const Case cases[] = {
      {"bullet drop applies without blueprints", false, true, true, true, false, true, N, N, true},
      {"the breath not held", false, true, true, true, false, false, N, N, false},
      {"forced, breath not held, aid off", true, false, true, true, false, false, N, N, true},
      {"the aiming aid off", false, false, true, true, false, true, N, N, false},
      {"the tactical blueprint refuses", false, true, true, true, false, true, &noMarker.set, N, false},
      {"a tactical blueprint without the bool", false, true, true, true, false, true, &other.set, N, true},
      {"no drop, wind without a weapon blueprint", false, true, true, false, false, true, N, N, false},
      {"no drop, wind by the weapon blueprint", false, true, true, false, false, true, N, &other.set, true},
      {"no drop, the blueprint stills the wind", false, true, true, false, false, true, N, &noWind.set, false},
      {"no drop, adversarial wind", false, true, true, false, true, true, N, N, true},
      {"no drop, adversarial, wind off", false, true, false, false, true, true, N, N, false},
      {"the blueprint drops no bullets, no wind", false, true, false, true, false, true, N, &noDrop.set, false},
  };
  for (const Case& c : cases) {
    HudBulletDropRules r;
    r.always = c.always, r.aimingAid = c.aid, r.windOn = c.wind, r.bulletDropOn = c.drop;
    r.adversarial = c.adversarial, r.breathHeld = c.breath, r.tactical = c.tactical, r.weaponDifficulty = c.weapon;
    EXPECT_EQ(HudBulletDrop_Allowed(r), c.shows) << c.what;
  }
  // Obscured only more than 0.1 m short of the point.
  EXPECT_FALSE(HudBulletDrop_Obscured(49.95f, 50.0f));
  EXPECT_TRUE(HudBulletDrop_Obscured(49.8f, 50.0f));
}

// A state word: current state, the last request's type, the request phase.
constexpr uint32_t Word(uint32_t state, uint32_t type, uint32_t phase) { return state << 4 | type << 13 | phase << 17; }

TEST(HudReadoutsTest, WeaponsDisplayWakesAndHolds) {
  using W = HudWeaponDisplayWake;
  const uint32_t ready = Word(3, 0, 3), firing = Word(6, 3, 6), subState = Word(3, 1, 6), type6 = Word(1, 6, 3),
                 type6Ready = Word(3, 6, 3), putAway = Word(0, 6, 0);
  EXPECT_FALSE(HudWeaponDisplay_Worthy(ready));
  EXPECT_TRUE(HudWeaponDisplay_Worthy(firing));
  EXPECT_TRUE(HudWeaponDisplay_Worthy(Word(5, 0, 0)));
  EXPECT_TRUE(HudWeaponDisplay_Worthy(Word(7, 0, 0)));
  EXPECT_TRUE(HudWeaponDisplay_Worthy(subState));
  EXPECT_TRUE(HudWeaponDisplay_Worthy(type6));
  EXPECT_FALSE(HudWeaponDisplay_Worthy(type6Ready));
  EXPECT_FALSE(HudWeaponDisplay_Worthy(putAway));
  struct Case {
    const char* what;
    bool weapon;
    uint32_t word;
    bool reloading;
    int32_t clip, reserve;
    bool held;
    uint32_t heldWord;
    W wake;
  };
  const Case cases[] = {
      {"a ready weapon with rounds", true, ready, false, 5, 30, false, 0, W::kNone},
      {"firing", true, firing, false, 4, 30, false, 0, W::kRestartHold},
      {"reloading", true, ready, true, 2, 30, false, 0, W::kRestartHold},
      {"an empty clip with a reserve", true, ready, false, 0, 30, false, 0, W::kRestartHold},
      {"out of ammunition, at rest", true, ready, false, 0, 0, false, 0, W::kNone},
      {"out of ammunition, pulling the trigger", true, firing, false, 0, 0, false, 0, W::kRestartHold},
      {"not the slot's current item", false, firing, true, 0, 30, false, 0, W::kNone},
      {"a grenade cooked", true, ready, false, 5, 30, true, firing, W::kShow},
      {"a grenade in the hand", true, ready, false, 5, 30, true, ready, W::kNone},
      {"the weapon's wake comes first", true, firing, false, 5, 30, true, firing, W::kRestartHold},
  };
  for (const Case& c : cases) {
    HudWeaponDisplayInput in;
    in.weapon = c.weapon, in.weaponWord = c.word, in.reloading = c.reloading, in.clip = c.clip, in.reserve = c.reserve;
    in.heldThrown = c.held, in.heldWord = c.heldWord;
    EXPECT_EQ(HudWeaponDisplay_Wake(in), c.wake) << c.what;
  }
  // The hold: 6 s, then off with the show-all flag; the timer starts again
  // with counts left and stays at the hold time without.
  bool shown = true;
  float timer = 5.5f;
  uint8_t showAll = 1;
  HudWeaponDisplay_Hold(&shown, &timer, &showAll, 6.0f, true, 0.25f);
  EXPECT_TRUE(shown);
  EXPECT_FLOAT_EQ(timer, 5.75f);
  HudWeaponDisplay_Hold(&shown, &timer, &showAll, 6.0f, true, 0.25f);
  EXPECT_FALSE(shown);
  EXPECT_EQ(showAll, 0);
  EXPECT_EQ(timer, 0.0f);
  shown = true, timer = 5.9f;
  HudWeaponDisplay_Hold(&shown, &timer, &showAll, 6.0f, false, 0.25f);
  EXPECT_FALSE(shown);
  EXPECT_EQ(timer, 6.0f);
  // Shown again without a restart (a grenade in use), it stays on.
  shown = true;
  HudWeaponDisplay_Hold(&shown, &timer, &showAll, 6.0f, false, 0.25f);
  EXPECT_TRUE(shown);
  EXPECT_EQ(timer, 6.0f);
}

TEST(HudReadoutsTest, CoopReadoutsByWhoIsDownOrRevived) {
  HudCoopActorState up{true, false, false, false, 0, 0, 10};
  HudCoopActorState down{true, false, true, false, 42.0f, 0, 10};
  HudCoopActorState dead{true, true, false, false, 0, 0, 10};
  HudCoopActorState revived{true, false, true, true, 30.0f, 2.5f, 10};
  HudCoopActorState none;
  struct Case {
    HudCoopActorState local, partner;
    bool bleedout, revive;
    float value;
  } cases[] = {
      {down, up, true, false, 42.0f},      // the local body bleeds out
      {up, down, true, false, 42.0f},      // the partner does
      {down, down, false, false, 0.0f},    // both down: neither shows
      {down, dead, false, false, 0.0f},    // a dead one: nothing
      {dead, none, false, false, 0.0f},
      {up, revived, false, true, 0.75f},   // the partner's revive
      {revived, up, false, true, 0.75f},   // the local one's
      {up, none, false, false, 0.0f},
  };
  for (const Case& c : cases) {
    const HudCoopReadout r = HudCoop_Readout(c.local, c.partner);
    EXPECT_EQ(r.bleedout, c.bleedout);
    EXPECT_EQ(r.revive, c.revive);
    if (c.bleedout) {
      EXPECT_FLOAT_EQ(r.bleedoutSeconds, c.value);
    }
    if (c.revive) {
      EXPECT_FLOAT_EQ(r.progress, c.value);
    }
  }
}

}  // namespace
