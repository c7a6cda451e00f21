/*
 * Computes what the HUD shows about the player's body and writes it to the shared variables of
 * Hud_Vars, with a few extra figures kept in a static read-out state. The first half holds small
 * rules that work from their arguments alone; the second half holds the frame's steps, which
 * gather actor, weapon, heart and wind data, pass it to those rules and store the results. Several
 * steps clear their switches before any early return, so a missing body or weapon hides the
 * element. HudReadouts_Update writes the clip and reserve figures that the weapon display step
 * reads back from the variables, so the order of those two decides whether it sees this frame's
 * counts or the last ones.
 */
#include "hud/core/hud_readouts.h"

#include <cmath>

#include "foundation/math/matrix3.h"
#include "foundation/math/screen_vector.h"
#include "game/weapons/firing/firearm_handling.h"
#include "physics/geometry/ray_query.h"
#include "physics/queries/ray_cast.h"
#include "foundation/time/clock.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/services/game_entities_areas.h"
#include "game/flow/player_queries.h"
#include "game/flow/services/game_player_controllers.h"
#include "game/flow/services/gui_service.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_difficulty.h"
#include "game/flow/services/game_multiplayer_server_settings.h"
#include "game/characters/shared/player_character_services.h"
#include "foundation/streams/attrib_set.h"
#include "game/player/controller/heart_rate.h"
#include "game/weapons/firing/firearm_ammo.h"
#include "game/weapons/firing/firearm_properties.h"
#include "game/weapons/items/thrown_item.h"
#include "game/weapons/items/weapon_base.h"
#include "game/weapons/items/weapon_def.h"
#include "game/weapons/items/weapon_holder.h"
#include "hud/callbacks/hud_callbacks.h"
#include "hud/core/hud_object.h"
#include "hud/core/hud_vars.h"
#include "hud/pages/in_game_pages.h"

namespace {

// Must survive between frames: the reload figure is measured against a start and end stored in an
// earlier frame, and a reset in mid-reload loses them.
HudReadoutState g_readouts;

// Both comparisons are false for NaN, so a NaN passes through unclamped.
float Clamp(float x, float lo, float hi) { return x < lo ? lo : (x > hi ? hi : x); }

// The reload figure of the current firearm: the share gone while it
// reloads; otherwise 0 and a reload planned from now.
void UpdateReloadMetric(Firearm* f) {
  HudReadoutState& r = g_readouts;
  const float now = GameClock_Time();
  // During a reload the stored start and end are only read. They were last written in the frame
  // before it began, with the clip count of that moment, so rounds going in do not move the
  // planned end.
  if ((f->secondWord & 0xFu) == kFirearmSubReload) {
    Hud_Vars().reloadingMetric = HudReload_Metric(now, r.reloadStart, r.reloadEnd);
    r.reloading = true;
    return;
  }
  Hud_Vars().reloadingMetric = 0.0f;
  r.reloading = false;
  r.reloadStart = now;
  // The event numbers are out of sequence on purpose: the parameters are start, per round, full
  // and end, so event 6 is the full reload and event 5 the closing part.
  r.reloadEnd = now + HudReload_Planned(f->FxEventLength(3), f->FxEventLength(4), f->FxEventLength(6),
                                        f->FxEventLength(5), Firearm_IsSingleRoundReload(f), Weapon_GetClipRounds(f),
                                        Weapon_GetClipCapacity(f));
}

}  // namespace

HudReadoutState& HudReadouts_State() { return g_readouts; }
void HudReadouts_Reset() { g_readouts = HudReadoutState(); }

bool HudActor_IsDowned(const Actor* a) { return a && a->stance == 3; }

// ---- the rules

float HudHeart_RateOfChange(int32_t rate, uint32_t last, float dt, float previous) {
  // The result is centred on 0.5, and a change of 50 beats per second reaches either end. From 60
  // to 61 in 0.1 s gives 10 * 0.02 = 0.2, hence 0.6. An unchanged whole rate keeps the previous
  // figure, except at 60, where it returns to the centre. A step of no length also keeps it, which
  // avoids dividing by zero.
  if (rate != int32_t(last)) {
    if (!(dt > 0.0f)) return previous;
    const float d = Clamp(float(rate - int32_t(last)) / dt * 0.02f, -1.0f, 1.0f);
    return 0.5f + d / 2.0f;
  }
  return rate == 60 ? 0.5f : previous;
}

// The factor is three times pi, so one cycle takes two thirds of a second: on for a third, off for
// a third, starting with on at time 0.
bool HudHeart_BlinkOn(float t) { return std::sin(t * 9.424778f) >= 0.0f; }

// Maps no lateral wind to 0.5 and full wind to 0 or 1 by its sign: 25 against a full 50 gives
// 0.75. There is no clamp, so wind beyond full leaves that range.
float HudWind_Strength(float lateral, float full) { return full > 0.0f ? lateral / full * 0.5f + 0.5f : 0.5f; }
float HudWind_Direction(float s) { return s > 0.5f ? 1.0f : (s < 0.5f ? -1.0f : 0.0f); }

// Projects the wind on the right axis of a frame built from the level part of the facing, so
// looking up or down does not change the reading. Still air returns before the division by its
// speed, and a facing with no level part falls back to the +Z direction.
float HudWind_Lateral(float wx, float wy, float wz, float fx, float fz) {
  const float s = std::sqrt(wx * wx + wy * wy + wz * wz);
  if (s == 0.0f) return 0.0f;
  Matrix3 m;
  const float fl = std::sqrt(fx * fx + fz * fz);
  Matrix3_FromDirection(&m, fl > 0.0f ? Vec3{fx / fl, 0.0f, fz / fl} : Vec3{0.0f, 0.0f, 1.0f});
  const Vec3 right{m.m[0][0], m.m[1][0], m.m[2][0]};
  return (wx / s * right.x + wy / s * right.y + wz / s * right.z) * s;
}

// 0.5625 is 9/16, so on a 16:9 screen the divisor is 1 and both scalars match. At 4:3 it is 0.75,
// and x becomes a third larger than y.
float HudReticule_ScalarX(float y, float aspect) { return aspect > 0.0f ? y / (aspect * 0.5625f) : y; }

HudReticuleSwitches HudReticule_Switches(uint32_t aimTarget, bool alive, bool aiming, uint32_t viewState) {
  HudReticuleSwitches out;
  // 999 stands for no target. A target wins over the aiming case and shows the reticule without
  // the fade, even when the body is not alive.
  if (aimTarget != 999) out.show = true;
  else if (alive && (aiming || viewState == 2)) out.show = out.fadeOnWeaponUse = true;
  return out;
}

// The always switch skips every other condition, the held breath included. Otherwise the aiming
// aid must be on, and a tactical blueprint, if there is one, must not forbid the marker.
bool HudBulletDrop_Allowed(const HudBulletDropRules& r) {
  if (r.always) return true;
  if (!r.aimingAid || (r.tactical && !AttribSet_GetBool(r.tactical, 0x0FFA2A28u, true))) return false;
  // Outside adversarial games the weapon difficulty must exist and let the
  // wind act; adversarial games always have it.
  const bool wind = r.windOn && (r.adversarial || (r.weaponDifficulty && AttribSet_GetBool(r.weaponDifficulty, 0x8837EEB1u, true)));
  // A missing weapon blueprint lets bullet drop count, whereas for wind it counts only in
  // adversarial games.
  const bool drop = r.bulletDropOn && (!r.weaponDifficulty || AttribSet_GetBool(r.weaponDifficulty, 0xA5344705u, true));
  return (wind || drop) && r.breathHeld;
}

// The 0.1 margin keeps the surface the round lands on from hiding its own marker: with the point
// at 50, a hit at 49.95 is clear and one at 49.8 is obscured.
bool HudBulletDrop_Obscured(float hitDistance, float pointDistance) { return hitDistance < pointDistance - 0.1f; }

bool HudWeaponDisplay_Worthy(uint32_t w) {
  // The state word packs four-bit fields: state from bit 4, type from bit 13, phase from bit 17.
  // The word 0xC010 unpacks to type 6 and state 1, which counts; with state 0 or 3 and the same
  // type it would not, unless the phase were 6.
  const uint32_t state = (w >> 4) & 0xFu, type = (w >> 13) & 0xFu, phase = (w >> 17) & 0xFu;
  return (state >= 5 && state <= 7) || phase == 6 || (type == 6 && state != 0 && state != 3);
}

HudWeaponDisplayWake HudWeaponDisplay_Wake(const HudWeaponDisplayInput& in) {
  if (in.weapon) {
    const bool worthy = HudWeaponDisplay_Worthy(in.weaponWord);
    const bool none = in.clip == 0 && in.reserve == 0;
    // With clip and reserve both empty, only the weapon's own activity wakes the display;
    // otherwise the empty clip would hold it open for good. An empty clip with rounds in reserve
    // does restart the hold on each call, so the display stays up until the reload.
    if ((none && worthy) || (!none && (in.reloading || worthy || in.clip == 0))) return HudWeaponDisplayWake::kRestartHold;
  }
  // Reached only when the weapon gave no reason. It shows the display but leaves the hold timer
  // where it was.
  if (in.heldThrown && HudWeaponDisplay_Worthy(in.heldWord)) return HudWeaponDisplayWake::kShow;
  return HudWeaponDisplayWake::kNone;
}

// Counts only while the display is up and the timer is below the hold time. On expiry with
// ammunition left the timer returns to 0, ready for a full hold next time. With none left it is
// parked at the hold time, where this function no longer counts, so a display shown again stays
// until something resets the timer.
void HudWeaponDisplay_Hold(bool* display, float* timer, uint8_t* showAll, float holdTime, bool countsLeft, float dt) {
  if (!*display || !(*timer < holdTime)) return;
  *timer += dt;
  if (*timer < holdTime) return;
  *display = false;
  *showAll = 0;
  *timer = countsLeft ? 0.0f : holdTime;
}

int32_t HudFuse_Shown(uint32_t state, float left) {
  if (state == 2) return int32_t(left);
  if (state == 4) return int32_t(std::ceil(left));
  return 0;
}

float HudReload_Planned(float start, float perRound, float full, float end, bool perRoundReload, int32_t rounds,
                        int32_t capacity) {
  float t = start;
  // A round-by-round reload counts the missing rounds and ignores the full length. With 3 of 5
  // rounds, a start of 0.5, 0.6 per round and an end of 0.4, the plan is 0.5 + 1.2 + 0.4 = 2.1
  // seconds.
  if (perRoundReload) {
    for (int32_t n = rounds; n < capacity; ++n) t += perRound;
  } else {
    t += full;
  }
  return t + end;
}

float HudReload_Metric(float now, float start, float end) {
  const float span = end - start;
  // An empty or negative span counts as finished. The clamp below holds the figure at 1 when a
  // reload outlasts its plan.
  if (!(span > 0.0f)) return 1.0f;
  return Clamp((now - start) / span, 0.0f, 1.0f);
}

HudCoopReadout HudCoop_Readout(const HudCoopActorState& local, const HudCoopActorState& partner) {
  HudCoopReadout out;
  // The order of the tests sets the priority: a death on either side blanks the read-out, and a
  // revive hides the bleed-out.
  if (local.dead || partner.dead) return out;
  if (local.reviving || partner.reviving) {
    // When both are marked as reviving, the partner's timer is used. With 1 second left of 4 the
    // progress is 0.75; a duration of zero counts as complete.
    const HudCoopActorState& who = partner.reviving ? partner : local;
    out.revive = true;
    const float left = who.reviveLeft > 0.0f ? who.reviveLeft : 0.0f;
    out.progress = who.reviveDuration > 0.0f ? 1.0f - left / who.reviveDuration : 1.0f;
    return out;
  }
  // Shown only when exactly one of the two is downed; with both down there is no countdown.
  if (local.downed != partner.downed) {
    out.bleedout = true;
    out.bleedoutSeconds = local.downed ? local.bleedoutLeft : partner.bleedoutLeft;
  }
  return out;
}

// ---- the frame's steps

void HudHeart_Update(HudObject* hud, const HeartRateModel* h, float dt, float gameTime, bool scopeOpen,
                     uint32_t viewState) {
  HudVars& v = Hud_Vars();
  if (!hud || !h) return;
  v.heartBeat = h->beatOn != 0;
  const int32_t rate = int32_t(h->rate);
  g_readouts.heartRate = rate;
  // The blink latches on a beat pulse and lasts until the view mode leaves 3 or the breath can be
  // held. emptyLungPossible still has the value of the previous call here, since it is written
  // further down.
  if (viewState == 3 && !v.emptyLungPossible) {
    if (h->beatPulse > 0.0f) hud->heartBlink = 1;
  } else {
    hud->heartBlink = 0;
  }
  const bool alive = hud->actor && Actor_Health(hud->actor) > 0.0f;
  if (scopeOpen && alive) {
    // Advances by beats, not seconds: at 90 beats a minute, 0.02 s adds 0.03. Subtracting 1 at the
    // wrap, instead of setting 0, keeps the remainder so the animation does not drift from the
    // rate.
    v.heartRateAnimTimer += h->rate / 60.0f * dt;
    if (v.heartRateAnimTimer > 1.0f) v.heartRateAnimTimer -= 1.0f;
  } else {
    v.heartRateAnimTimer = 0.0f;
  }
  v.heartBeatOn = !hud->heartBlink || HudHeart_BlinkOn(gameTime);
  const bool rested = h->recovery <= 0.0f;
  // Both need a finished recovery and a rate strictly below the allowed one; focus time below also
  // needs the rate under the steady limit.
  v.emptyLungPossible = v.targetAssistPossible = rested && h->holdAllowed > h->rate;
  v.focusTimePossible = rested && h->rate < h->holdAllowed && h->rate < h->steadyLimit;
  v.emptyLungActive = h->breathHeld != 0;
  v.focusModeActive = h->steady != 0;
  v.heartRateScale = Clamp(h->rate * 0.01f, 0.0f, 1.0f);
  // Must come before lastHeartRate is refreshed on the next line, or the two rates would always be
  // equal and no change would show.
  v.bpmRateOfChange = HudHeart_RateOfChange(rate, hud->lastHeartRate, dt, v.bpmRateOfChange);
  hud->lastHeartRate = uint32_t(rate < 0 ? 0 : rate);
  if (v.emptyLungSaturateAtDuration > 0.0f)
    v.emptyLungDurationParametric = Clamp(h->heldTime / v.emptyLungSaturateAtDuration, 0.0f, 1.0f);
}

void HudObject_UpdateHeartAndBreath(HudObject* hud) {
  if (!hud || !hud->actor) return;
  const HeartRateModel* h = HeartRate_Of(hud->actor);
  if (!h) return;
  // Without a player controller the view stays 0, which also ends the heart blink.
  uint32_t view = 0;
  if (PlayerController* pc = Actor_GetControllerIfPlayer(hud->playerId))
    view = uint32_t(GamePlayerControllers_Get()->Controller_ViewMode(pc));
  const bool scope = GuiService_Get()->GUIMenu_IsPageOpen(InGamePageTable[2]);
  HudHeart_Update(hud, h, GameClock_Step(), GameClock_Time(), scope, view);
}

void HudObject_UpdateWindMeter(HudObject* hud) {
  HudVars& v = Hud_Vars();
  Vec3 wind{0, 0, 0};
  // Without wind the meter is hidden, while the strength and direction keep their last values.
  // This step never turns the meter on.
  if (!hud || !hud->actor || !GameEntitiesAreas_Get()->WindAffector_Current(&wind)) {
    v.displayWindMeter = false;
    return;
  }
  const Matrix3 m = hud->actor->GetOrientation();
  // The body's facing is the third column of its orientation; its height part is left out, as the
  // rule works on the level.
  hud->lateralWind = HudWind_Lateral(wind.x, wind.y, wind.z, m.m[0][2], m.m[2][2]);
  v.windStrength = HudWind_Strength(hud->lateralWind, Hud_State().tuning.windFull);
  v.windDirection = HudWind_Direction(v.windStrength);
}

void HudObject_UpdateReticule(HudObject* hud) {
  HudVars& v = Hud_Vars();
  v.showAimReticule = v.fadeReticuleOnWeaponUse = false;
  if (!hud || !hud->actor) return;
  uint32_t view = 0;
  if (PlayerController* pc = Actor_GetControllerIfPlayer(hud->playerId))
    view = uint32_t(GamePlayerControllers_Get()->Controller_ViewMode(pc));
  // A body under the aim ray shows the reticule; else the raised weapon
  // (the aiming flag the view modes 2 and 3 set) shows it, fading on use.
  const HudReticuleSwitches r = HudReticule_Switches(hud->actor->aimTargetId, Actor_Health(hud->actor) > 0.0f,
                                                     (hud->actor->flags & kActorFlag5) != 0, view);
  v.showAimReticule = r.show;
  v.fadeReticuleOnWeaponUse = r.fadeOnWeaponUse;
  WeaponHolder* holder = nullptr;
  const uint32_t id = Actor_GetWeaponItemOf(hud->actor, &holder);
  WeaponItem* item = id && holder ? WeaponHolder_FindItem(holder, id) : nullptr;
  Firearm* f = WeaponBase_Cast(item) ? Firearm_Cast(item) : nullptr;
  // Without a firearm the two scalars keep their last values; the show and fade switches are
  // already set.
  if (!f) return;
  const float reference = Hud_State().tuning.referenceSpread;
  // The spread as a share of the tuned reference: half the reference spread gives 0.5.
  v.reticuleScalarY = reference > 0.0f ? f->currentSpread / reference : 0.0f;
  // Before a screen size is known, 16:9 is assumed, which makes both scalars equal.
  const float aspect = hud->screenHeight > 0.0f ? hud->screenWidth / hud->screenHeight : 16.0f / 9.0f;
  v.reticuleScalarX = HudReticule_ScalarX(v.reticuleScalarY, aspect);
}

void HudObject_UpdateExplosiveTimer(HudObject* hud) {
  HudVars& v = Hud_Vars();
  v.showExplosiveTimer = false;
  v.showGrenadeIndicator = 0;
  if (!hud || !hud->actor) return;
  WeaponHolder* holder = nullptr;
  // Called only for the holder it fills in; the item looked up in that holder is the held one, not
  // the weapon.
  Actor_GetWeaponItemOf(hud->actor, &holder);
  const uint32_t id = Actor_GetHeldItem(hud->actor);
  WeaponItem* item = id && holder ? WeaponHolder_FindItem(holder, id) : nullptr;
  // A thrown item cooked in the hand by the player's use (state 6 from a
  // sub-state request) shows the whole seconds its fuse has left, unless the
  // body is in move state 13.
  if (!item || WeaponItem_S(item) != 6 || WeaponItem_Phase(item) != 6) return;
  if (ThrownItem* t = ThrownItem_Cast(item); t && !Actor_IsCurrentMoveState13(hud->actor))
    v.showGrenadeIndicator = HudFuse_Shown(2, t->fuse);
}

void HudObject_UpdateWeaponDisplay(HudObject* hud, float dt) {
  HudVars& v = Hud_Vars();
  HudState& st = Hud_State();
  if (hud && hud->actor) {
    HudWeaponDisplayInput in;
    WeaponHolder* holder = nullptr;
    const uint32_t id = Actor_GetWeaponItemOf(hud->actor, &holder);
    if (WeaponItem* w = id && holder ? WeaponHolder_FindItem(holder, id) : nullptr; w && w->kind == 0) {
      // The weapon counts only while its slot still names it as current; otherwise the rule
      // ignores its state and ammunition.
      in.weapon = w->slot && w->slot->currentItem == w->id;
      in.weaponWord = w->state;
      Firearm* f = WeaponBase_Cast(w) ? Firearm_Cast(w) : nullptr;
      in.reloading = f && (f->secondWord & 0xFu) == kFirearmSubReload;
      in.clip = v.remainingAmmoInClipVar;
      in.reserve = v.remainingAmmoVar;
    }
    const uint32_t held = Actor_GetHeldItem(hud->actor);
    if (WeaponItem* i = held && holder ? WeaponHolder_FindItem(holder, held) : nullptr; i && i->kind == 2) {
      in.heldThrown = true;
      in.heldWord = i->state;
    }
    const HudWeaponDisplayWake wake = HudWeaponDisplay_Wake(in);
    if (wake != HudWeaponDisplayWake::kNone) v.displayWeaponsAndAmmo = true;
    if (wake == HudWeaponDisplayWake::kRestartHold) st.weaponHoldTimer = 0.0f;
  }
  // Runs without a body too, so a display left open still times out.
  HudWeaponDisplay_Hold(&v.displayWeaponsAndAmmo, &st.weaponHoldTimer, &st.showAll, st.tuning.weaponDisplayHold,
                        v.remainingAmmoInClipVar != 0 || v.remainingAmmoVar != 0, dt);
  if (v.displayPetalGraph && st.weaponHighlightTimer < 2.0f) {
    st.weaponHighlightTimer += dt;
    if (st.weaponHighlightTimer >= 2.0f) {
      v.displayPetalGraph = false;
      st.weaponHighlightTimer = 0.0f;
    }
  }
}

void HudObject_UpdateBulletDropMarker(HudObject* hud) {
  HudVars& v = Hud_Vars();
  // Cleared first, so each early return below leaves the marker hidden.
  v.showBulletDropMarker = v.bulletDropMarkerObscured = false;
  if (!hud || !hud->actor) return;
  GameMultiplayerServerSettings* mp = GameMultiplayerServerSettings_Get();
  HudBulletDropRules rules;
  rules.always = v.alwaysShowBulletDropMarker;
  rules.aimingAid = mp->ServerSettings_AimAssist();
  rules.windOn = mp->ServerSettings_WindStrength() != 0;
  rules.bulletDropOn = mp->ServerSettings_BulletDrop();
  rules.adversarial = Game_IsAdversarial();
  rules.tactical = GameMultiplayerDifficulty_Get()->Difficulty_GetTacticalBlueprint();
  rules.weaponDifficulty = GameMultiplayerDifficulty_Get()->Difficulty_GetWeaponBlueprint();
  const HeartRateModel* heart = HeartRate_Of(hud->actor);
  rules.breathHeld = heart && heart->breathHeld;
  if (!HudBulletDrop_Allowed(rules)) return;
  // A current weapon shows the marker only with a predicted impact point:
  // the firearm's scoped trajectory preview that ended on something.
  WeaponHolder* holder = nullptr;
  const uint32_t id = Actor_GetWeaponItemOf(hud->actor, &holder);
  if (WeaponItem* item = id && holder ? WeaponHolder_FindItem(holder, id) : nullptr) {
    Firearm* f = WeaponBase_Cast(item) ? Firearm_Cast(item) : nullptr;
    if (!f || !(f->flagWord & kFirearmPreviewHit)) return;
    Hud_State().bulletDropPoint = f->previewPoint;
    // Behind geometry when the ray from the camera stops short of it.
    const Vec3 eye = ScreenServices_Get().CameraPosition();
    const Vec3 to = Vec3_Sub(f->previewPoint, eye);
    const float d = Vec3_Length(to);
    // An impact point at the camera itself has no direction, and scaling by 1 / d would divide by
    // zero.
    if (d > 0.0f) {
      RayQuery q{};
      q.origin = eye;
      q.direction = Vec3_Scale(to, 1.0f / d);
      // The player's own body is left out of the cast, so it cannot count as cover in front of the
      // point.
      q.ignoreGuid = hud->actor->guid;
      q.maxDistance = d;
      q.flags = 8;
      q.includeMask = -1;
      RayHit hit{};
      RayHit_Reset(&hit, q);
      RayQuery_Cast(q, &hit);
      v.bulletDropMarkerObscured = HudBulletDrop_Obscured(hit.distance, d);
    }
  }
  v.showBulletDropMarker = true;
}

// The item read-outs: the held item's count (100 for kind 12), name and
// image key; without one 0, none and the empty image.
static void UpdateItemReadouts(HudObject* hud, WeaponHolder* holder) {
  const uint32_t id = Actor_GetHeldItem(hud->actor);
  WeaponItem* item = id && holder ? WeaponHolder_FindItem(holder, id) : nullptr;
  HudVars& v = Hud_Vars();
  if (!item) {
    v.remainingItemCount = 0;
    g_readouts.itemName = nullptr;
    g_readouts.itemImage = 0xD980407Eu;
    return;
  }
  // The weapon type names the kind the read-outs tell apart (12: the
  // unlimited thrown item).
  v.remainingItemCount = item->weaponType == 12 ? 100 : item->count;
  g_readouts.itemName = WeaponItem_GetDisplayName(item);
  // The item's picture is named by its blueprint, as a weapon's is.
  const AttribSet* entry = item->BlueprintEntry();
  // An item without a blueprint entry gets image 0, which differs from the empty image key used
  // when there is no item.
  g_readouts.itemImage = entry ? AttribSet_GetHash(entry, kHudWeaponImageKey, 0) : 0;
}

// The HUD and its actor must both be set, as they are used here without a test. The item read-outs
// come first so that they are refreshed even on the early returns for binoculars and for no
// firearm.
void HudReadouts_Update(HudObject* hud) {
  HudVars& v = Hud_Vars();
  WeaponHolder* holder = nullptr;
  const uint32_t id = Actor_GetWeaponItemOf(hud->actor, &holder);
  UpdateItemReadouts(hud, holder);
  WeaponItem* item = id && holder ? WeaponHolder_FindItem(holder, id) : nullptr;
  Firearm* f = WeaponBase_Cast(item) ? Firearm_Cast(item) : nullptr;
  g_readouts.weaponName = item && item->weaponType != 11 ? WeaponItem_GetDisplayName(item) : nullptr;
  // Binoculars (weapon type 11) keep the figures of the weapon before them.
  if (item && item->weaponType == 11) return;
  if (!f) {
    v.remainingAmmoInClipVar = v.remainingAmmoVar = 0;
    v.lowAmmoVar = false;
    return;
  }
  v.remainingAmmoInClipVar = Weapon_GetClipRounds(f);
  UpdateReloadMetric(f);
  // A single shot leaving the rifle (firing, in its firing phase, the
  // single-fire step) shows the scope's ammunition read-out for the scope's
  // display time; with two rounds or fewer left it stays shown.
  const bool shot = WeaponItem_S(f) == 6 && WeaponItem_Phase(f) == 6 && (f->secondWord & 0xFu) == kFirearmSubSingleFire;
  v.rifleShotFired = shot;
  // With two rounds or fewer the timer is restarted on each call, so it cannot run out until the
  // clip is refilled or the weapon changes.
  if (shot || v.remainingAmmoInClipVar <= 2) {
    HudState& s = Hud_State();
    s.scopeDisplayAmmo = 1;
    s.scopeAmmoTimer = kHudScopeDisplayTime;
  }
  if (Firearm_HasInfiniteAmmo(f)) {
    v.remainingAmmoVar = 10000;
  } else {
    WeaponDef* def = holder->definitions ? WeaponDefTable_Get(holder->definitions, f->props.ammoType) : nullptr;
    const uint32_t reserve = def ? WeaponDef_CurrentAmmo(def) : 0;
    // The reserve is unsigned and the variable signed, so larger values are capped at the signed
    // maximum instead of turning negative. A missing ammunition definition counts as no reserve.
    v.remainingAmmoVar = reserve > 2147483647u ? 2147483647 : int32_t(reserve);
  }
  // Looks at the reserve alone: 30 rounds in the clip with none behind them still raise the flag,
  // and unlimited ammunition never does.
  v.lowAmmoVar = v.remainingAmmoVar == 0;
}
