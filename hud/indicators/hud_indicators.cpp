/*
 * Draws the HUD's marks for things in the world: objectives, ammunition, damage directions, flags,
 * tags, the bullet-drop point, team mates and the awareness model. The flat marks mostly follow
 * one path: a world position is projected to pixels, tested against a rectangle taken from a page
 * element, and a cached page element is moved there and drawn, or clamped to the rectangle's edge.
 * Those elements are shared templates, so position, alpha and rotation stay in them after a draw.
 * Ind_g_trail carries waypoint changes from one call to the next, and HudMp_State carries the flag
 * carrier found by the team-mate pass to the flag pass.
 */
#include "hud/indicators/hud_indicators.h"

#include <cmath>

#include "animation/character/char_anim_ctrl.h"
#include "animation/model/model_instance.h"
#include "animation/services/camera_service.h"
#include "entity/core/entity_set.h"
#include "entity/engine_classes/objectives/objective_marker.h"
#include "entity/engine_classes/objectives/objective_runtime.h"
#include "foundation/math/angle.h"
#include "foundation/math/quat.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/math/screen_vector.h"
#include "foundation/text/text_format.h"
#include "foundation/time/clock.h"
#include "game/characters/actor/actor.h"
#include "game/characters/shared/player_character_services.h"
#include "game/cameras/view/camera.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/actor/actor_points.h"
#include "hud/core/hud_readouts.h"
#include "game/weapons/items/weapon_holder.h"
#include "entity/objects/pickups/pickup_object.h"
#include "game/entities/objects/pickup.h"
#include "game/entities/objects/pickup_rules.h"
#include "game/entities/players/player_info.h"
#include "game/entities/players/player_record.h"
#include "game/entities/world/ammo_marker.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/profile/benchmark.h"
#include "game/flow/services/game_multiplayer_difficulty.h"
#include "game/flow/services/game_multiplayer_flags.h"
#include "game/flow/services/game_multiplayer_game_settings.h"
#include "game/flow/services/game_multiplayer_server_settings.h"
#include "hud/indicators/hud_mode_notices.h"
#include "physics/geometry/ray_query.h"
#include "physics/queries/ray_cast.h"
#include "game/entities/world/objective_marker.h"
#include "game/flow/levels/game_type.h"
#include "game/player/manager/local_player_manager.h"
#include "gui/elements/menu_image.h"
#include "gui/manager/gui_menu.h"
#include "gui/manager/page_layout.h"
#include "gui/elements/menu_text.h"
#include "hud/core/hud_feedback.h"
#include "hud/core/hud_object.h"
#include "hud/core/hud_vars.h"
#include "hud/pages/in_game_pages.h"
#include "render/scene/meshes/skin_gui_pass.h"

namespace {

// The objective markers' trail: the last next-waypoint objective and marker
// position, and the reached waypoint flashed at its kept position.
struct Ind_TrailState {
  // Gates the waypoint tracking and the flash. While it is false, objective markers are drawn only
  // when infoShown is set. HudIndicator_ResetTrail keeps it and clears the rest.
  bool trailLevel = false;
  // Guid of the objective whose waypoint was last kept. Cleared once that objective is found
  // reached, so that the same waypoint does not start a second flash.
  uint32_t lastObjective = kEntityGuidNone;
  // Used only as the sign that a flash is running; the place to draw it comes from reachedAt.
  uint32_t reachedObjective = kEntityGuidNone;
  Vec3 kept{0, 0, 0};
  Vec3 reachedAt{0, 0, 0};
  // False until a waypoint has been kept, because zeros in kept could also be a real position.
  bool hasKept = false;
};
Ind_TrailState Ind_g_trail;

bool Ind_Multiplayer() { return !GameType_IsSinglePlayer(); }

// Null without a manager, without a body or when the registry does not know the body, so each
// caller has to test the result before use.
Actor* Ind_LocalActor() {
  LocalPlayerManager* m = LocalPlayerManager_Get();
  return m && m->bodyId != kEntityGuidNone ? ActorRegistry_Find(m->bodyId) : nullptr;
}

// The type test is what makes the later casts valid: elements asked for as 1001 are used as
// MenuImage, those asked for as 1002 as MenuText. A missing element and one of another type both
// give null, and callers then draw nothing for it.
MenuElement* Ind_Template(uint32_t slot, uint32_t page, uint16_t type) {
  MenuElement* e = InGamePage_GetCachedElement(slot, page, true);
  return e && e->typeId == type ? e : nullptr;
}

// The screen rectangle of a Custom element; false without it.
bool Ind_ScreenRect(uint32_t slot, float out[4]) {
  MenuElement* e = Ind_Template(slot, kIndicatorPage, 1007);
  if (!e) return false;
  for (int i = 0; i < 4; ++i) out[i] = e->rect[i];
  return true;
}

// Projects a world point: pixels and the depth; true when it lies in front
// and inside the rectangle (edges included).
bool Ind_Project(const Vec3& world, const float rect[4], Vec3* out) {
  *out = world;
  // The projection works in place. When it fails only z is forced to -1, while x and y stay as the
  // projection left them; callers still hand them to Ind_EdgePlace to find the direction.
  if (!ScreenPoint_ProjectMirrored(out)) {
    out->z = -1.0f;
    return false;
  }
  return out->z >= 0.0f && out->x >= rect[0] && out->x <= rect[2] && out->y >= rect[1] && out->y <= rect[3];
}

// The edge clamp of an off-screen point: the icon's top-left corner inside
// the rectangle by half its size, and the angle toward the point.
void Ind_EdgePlace(const Vec3& p, const float rect[4], const MenuElement* icon, float* left, float* top, float* angle) {
  // The rectangle is left, top, right, bottom. The offset is taken from its middle, and the angle
  // is measured from straight up, which is (0, -1) because pixel y grows downward.
  const float halfW = 0.5f * (rect[2] - rect[0]), halfH = 0.5f * (rect[3] - rect[1]);
  const float cx = rect[0] + halfW, cy = rect[1] + halfH;
  float dx = p.x - cx, dy = p.y - cy;
  const float a = Vec2_AngleTo(0.0f, -1.0f, dx, dy);
  ScreenVector_ClampToBorder(&dx, &dy, a);
  const float w = HudIndicator_Width(icon), h = HudIndicator_Height(icon);
  // Keeps the whole icon inside. For a rectangle of 0, 0, 1000, 600 and a 40 by 40 icon, dx is
  // held within 480 of the middle; a point far to the right then gives left = 500 + 480 - 20 =
  // 960, and the icon ends exactly at 1000.
  dx = std::fmax(0.5f * w - halfW, std::fmin(halfW - 0.5f * w, dx));
  dy = std::fmax(0.5f * h - halfH, std::fmin(halfH - 0.5f * h, dy));
  *left = cx + dx - 0.5f * w;
  *top = cy + dy - 0.5f * h;
  *angle = a;
}

void Ind_SetRotation(MenuElement* e, float angle) {
  // Only images have an angle. The objective edge element is fetched without a type test, so
  // another type must pass through here unchanged instead of being cast.
  if (e->typeId == 1001) static_cast<MenuImage*>(e)->angle = angle;
}

void Ind_DrawCentred(MenuElement* e, const Vec3& p, float alpha, uint32_t mode) {
  HudIndicator_DrawAt(e, p.x - 0.5f * HudIndicator_Width(e), p.y - 0.5f * HudIndicator_Height(e), alpha, mode);
}

Vec3 Ind_MarkerPosition(ObjectiveMarker* m) {
  // The runtime object's position wins over the marker's own stored one, which serves only when no
  // runtime object exists for the guid.
  if (ObjectiveMarkerRuntime* r = ObjectiveMarkerRuntime_FindByGuid(m->guid)) return r->GetPosition();
  return m->position;
}

// Gives the icon type that selects the element slot. Markers of another class and negative icon
// types both fall back to 0, which also keeps a negative value from turning into a huge unsigned
// one.
uint32_t Ind_MarkerType(ObjectiveMarker* m) {
  if (m->classId == kObjectiveMarkerClassId) {
    const int32_t icon = static_cast<CorvaneObjectiveMarker*>(m)->iconType;
    return icon < 0 ? 0u : uint32_t(icon);
  }
  return 0;
}

// Draws the flash at the place kept when the waypoint was reached, not at the current waypoint.
// The end test below runs even when that place is off screen and nothing is drawn.
void Ind_DrawWaypointFlash(float globalAlpha, const float rect[4]) {
  if (Ind_g_trail.reachedObjective == kEntityGuidNone) return;
  MenuElement* flash = InGamePage_GetCachedElement(kIndicatorSlotWaypointFlash, kIndicatorPage, true);
  if (!flash) return;
  Vec3 p;
  if (Ind_Project(Ind_g_trail.reachedAt, rect, &p)) Ind_DrawCentred(flash, p, globalAlpha, 0);
  // The flash has run once its first animation reports nothing left.
  MenuElement* a = MenuElement_FindChildById(flash, kIndicatorFlashAnimA);
  // A flash without its animation child ends at once; otherwise reachedObjective would stay set
  // with nothing to end it.
  if (!a || !(a->GetEventDuration(0) > 0.0f)) Ind_g_trail.reachedObjective = kEntityGuidNone;
}

}  // namespace

// Uses the laid-out rectangle, and the element's bounds when that rectangle has no positive width.
// An element with a rectangle of 0 to 0 and bounds of 0 to 32 is 32 wide; after one
// HudIndicator_DrawAt its rectangle holds that width itself.
float HudIndicator_Width(const MenuElement* e) {
  const float w = e->rect[2] - e->rect[0];
  return w > 0.0f ? w : e->bounds[2] - e->bounds[0];
}
float HudIndicator_Height(const MenuElement* e) {
  const float h = e->rect[3] - e->rect[1];
  return h > 0.0f ? h : e->bounds[3] - e->bounds[1];
}

void HudIndicator_DrawAt(MenuElement* e, float left, float top, float alpha, uint32_t mode) {
  // Both sizes are read before the rectangle changes, because they are derived from it: setting
  // the left edge first would alter the width. The new rectangle and alpha remain in the element
  // after the draw, so a caller that needs the old colour has to save it.
  const float w = HudIndicator_Width(e), h = HudIndicator_Height(e);
  e->rect[0] = left;
  e->rect[1] = top;
  e->rect[2] = left + w;
  e->rect[3] = top + h;
  e->colour[3] = alpha;
  e->Draw(0xFFFFFFFFu, mode, nullptr);
}

// Forgets the kept waypoint and stops a running flash, so positions from before the reset cannot
// start a new one.
void HudIndicator_ResetTrail() {
  const bool level = Ind_g_trail.trailLevel;
  Ind_g_trail = Ind_TrailState{};
  Ind_g_trail.trailLevel = level;
}

// ---- the figures

float HudIndicator_ObjectiveRangeAlpha(uint32_t n, float range, float baseAlpha, float globalAlpha) {
  // Full alpha up to half the range, then a linear fall to zero at the range. With range 100, base
  // 0.8 and global 1, n = 50 gives 1, n = 60 gives 40 / 50 * 0.8 = 0.64 and n = 100 gives 0. A
  // range of zero or less switches the fading off.
  if (!(range > 0.0f)) return globalAlpha;
  const float whole = float(n);
  // The negative value is a signal, not an alpha: HudIndicator_RenderObjectives skips the marker
  // when it sees it.
  if (whole > range) return -1.0f;
  const float half = 0.5f * range;
  if (whole > half) return (range - whole) / half * baseAlpha * globalAlpha;
  return globalAlpha;
}

float HudIndicator_AmmoAlpha(float d, float fade, float globalAlpha) {
  float a = 1.0f;
  // Fades the marker out as the player comes near, reaching zero at distance 2. With fade 10, d =
  // 10 gives 1, d = 6 gives 1 - 4 / 8 = 0.5, and d = 1 falls below zero and is clamped. A fade of
  // 2 or less is left out, since the divisor would be zero or negative.
  if (d <= fade && fade > 2.0f) a = 1.0f - (fade - d) / (fade - 2.0f);
  if (!(a >= 0.0f)) a = 0.0f;
  if (a > 1.0f) a = 1.0f;
  return a * globalAlpha;
}

float HudIndicator_TeamFade(float r, float fadeStart, float fadeLength, bool enemyCarrier, float angle) {
  float u = 1.0f;
  if (fadeLength > 0.0f) {
    // With a start of 20 and a length of 50, r = 45 gives f = 0.5 and so u = 0.5. The cap at 0.9
    // keeps a far mate at 0.1 instead of letting him vanish.
    float f = (r - fadeStart) / fadeLength;
    if (f < 0.0f) f = 0.0f;
    if (f > 0.9f) f = 0.9f;
    u = 1.0f - f;
  }
  if (enemyCarrier) {
    // An enemy carrier also fades with the view angle in radians: 1 straight ahead, 0.5 at an
    // eighth of pi, 0 from a quarter of pi on. This factor has no lower limit above zero, so he
    // can disappear completely.
    float c = 1.0f - angle * 4.0f / 3.14159265f;
    if (c < 0.0f) c = 0.0f;
    if (c > 1.0f) c = 1.0f;
    u *= c;
  }
  return u;
}

float HudAwareness_StepTilt(float* timer, float pitch, bool pointsUp, float dt, float up, float down, float tiltTime,
                            float maxTilt) {
  // The timer is the memory of the tilt between calls and stays within 0 and tiltTime. Between
  // down and up it is left alone, so a pitch wavering around one threshold does not make the model
  // rock: with 14 and 12.5, a pitch of 13 holds the present tilt unless the body points up, which
  // winds it back.
  if (pitch >= up && !pointsUp) {
    *timer += dt;
    if (*timer > tiltTime) *timer = tiltTime;
  } else if (pitch <= down || pointsUp) {
    *timer -= dt;
    if (*timer < 0.0f) *timer = 0.0f;
  }
  // Guards the division. Otherwise the tilt is the timer's share of the maximum: 0.25 of 0.5
  // seconds with a maximum of 30 gives 15.
  if (!(tiltTime > 0.0f)) return 0.0f;
  float b = *timer / tiltTime * maxTilt;
  if (b < 0.0f) b = 0.0f;
  if (b > maxTilt) b = maxTilt;
  return b;
}

float HudAwareness_Drop(uint32_t posture) {
  const HudTuning& t = Hud_State().tuning;
  // Postures from 2 upward share the third entry, which keeps the index inside the table.
  return posture < 2 ? t.awarenessDrop[posture] : t.awarenessDrop[2];
}

// ---- objective markers

void HudIndicator_RenderObjectives() {
  HudVars& v = Hud_Vars();
  HudState& s = Hud_State();
  if (!v.enable) return;
  const bool info = s.infoShown != 0;
  // Two uses share this function: following the waypoint on a trail level, and the info display
  // with distances and edge arrows. With neither active there is nothing to draw.
  if (!Ind_g_trail.trailLevel && !info) return;
  Actor* local = Ind_LocalActor();
  float rect[4];
  if (!local || !Ind_ScreenRect(kIndicatorSlotObjectiveScreen, rect)) return;
  const Vec3 from = static_cast<GameObject*>(local)->GetPosition();
  const float global = v.globalAlpha;
  // The fade by range applies only in multiplayer of type 2 and gives way while info is shown, so
  // that far objectives appear there at full alpha.
  const bool ranged = Ind_Multiplayer() && GameType_Current() == 2 && !info;
  // Step 1: the last next-waypoint objective reached.
  if (Ind_g_trail.trailLevel && Ind_g_trail.lastObjective != kEntityGuidNone) {
    ObjectiveRuntime* last = ObjectiveRuntime_FindByGuid(Ind_g_trail.lastObjective);
    // This has to run before the marker loop, which overwrites kept with the new waypoint:
    // reachedAt must take the old place. Clearing lastObjective keeps the loop from flashing the
    // same waypoint again when it sees the position change.
    if (last && last->state == 2) {
      Ind_g_trail.reachedObjective = Ind_g_trail.lastObjective;
      Ind_g_trail.reachedAt = Ind_g_trail.kept;
      Ind_g_trail.lastObjective = kEntityGuidNone;
    }
  }
  const uint32_t count = ObjectiveList_Count();
  for (uint32_t i = 0; i < count; ++i) {
    ObjectiveRuntime* o = ObjectiveList_At(i);
    if (!o || o->state != 1) continue;
    for (uint32_t k = 0; k < o->markers.count; ++k) {
      ObjectiveMarker* m = HudObjectiveMarker_Find(uint32_t(o->markers.items[k]));
      if (!m || !EntityCore_IsRunning(m)) continue;
      HudMarkerChoice choice;
      choice.markerChoice = o->hasAreaMarkers;
      choice.hasTargets = o->hasAreaMarkers;
      choice.isChosen = o->selectedMarker == m->guid;
      uint32_t slot = HudObjectiveMarker_GetElementSlot(Ind_MarkerType(m), choice);
      // Slots above 88 are treated as no icon for this marker. The test comes before the slot is
      // used for a page lookup.
      if (slot > 88) continue;
      const Vec3 world = Ind_MarkerPosition(m);
      if (slot == kIndicatorSlotWaypoint) {
        slot = kIndicatorSlotWaypointIcon;
        if (Ind_g_trail.trailLevel) {
          // The coordinates are compared exactly, so any change counts as a new waypoint. The old
          // place then flashes, provided that lastObjective is still set; the first waypoint seen
          // has no old place and is only kept.
          const bool moved = !Ind_g_trail.hasKept || world.x != Ind_g_trail.kept.x || world.y != Ind_g_trail.kept.y ||
                             world.z != Ind_g_trail.kept.z;
          if (moved && Ind_g_trail.hasKept && Ind_g_trail.lastObjective != kEntityGuidNone) {
            Ind_g_trail.reachedObjective = Ind_g_trail.lastObjective;
            Ind_g_trail.reachedAt = Ind_g_trail.kept;
          }
          Ind_g_trail.kept = world;
          Ind_g_trail.hasKept = true;
          Ind_g_trail.lastObjective = o->guid;
        }
      }
      MenuElement* icon = InGamePage_GetCachedElement(slot, kIndicatorPage, true);
      if (!icon) continue;
      const float d = Vec3_Length(Vec3_Sub(world, from));
      // Whole metres, cut off rather than rounded: 12.9 shows as 12. The same number feeds the
      // range fade. The test also turns a NaN distance into 0, whose conversion would be
      // undefined.
      const uint32_t n = d > 0.0f ? uint32_t(d) : 0u;
      float alpha = global;
      if (ranged) {
        alpha = HudIndicator_ObjectiveRangeAlpha(n, s.tuning.objectiveMarkerRange, s.objectiveMarkerBaseAlpha, global);
        if (alpha < 0.0f) continue;
      }
      Vec3 p;
      if (Ind_Project(world, rect, &p)) {
        const float iconH = HudIndicator_Height(icon);
        if (info) {
          if (MenuElement* label = Ind_Template(kIndicatorSlotObjectiveLabel, kIndicatorPage, 1002)) {
            char16_t text[16];
            String_FormatWide(text, u"%um", 16, 1, n);
            MenuText_SetText(static_cast<MenuText*>(label), text);
            // The label is centred one icon height below the point. With the point at y = 100, a
            // 32 high icon covers 84 to 116, and a 16 high label starts at 100 + 32 - 8 = 124.
            HudIndicator_DrawAt(label, p.x - 0.5f * HudIndicator_Width(label), p.y + iconH - 0.5f * HudIndicator_Height(label),
                                global, 0);
          }
        }
        Ind_DrawCentred(icon, p, alpha, 0);
      } else if (info) {
        MenuElement* edge = InGamePage_GetCachedElement(kIndicatorSlotObjectiveEdge, kIndicatorPage, true);
        if (!edge) continue;
        float left = 0, top = 0, angle = 0;
        Ind_EdgePlace(p, rect, edge, &left, &top, &angle);
        Ind_SetRotation(edge, -angle);
        HudIndicator_DrawAt(edge, left, top, global, 0);
      }
    }
  }
  // Drawn after the loop, so a waypoint change found there flashes in the same call.
  if (Ind_g_trail.trailLevel) Ind_DrawWaypointFlash(global, rect);
}

// ---- ammunition markers

bool HudIndicator_RenderAmmoMarkers() {
  HudVars& v = Hud_Vars();
  HudState& s = Hud_State();
  Actor* local = Ind_LocalActor();
  MenuElement* icon = Ind_Template(kIndicatorSlotAmmo, kIndicatorPage, 1001);
  // The result is true on each path, including those that draw nothing, so it does not tell
  // whether a marker appeared.
  if (!local || !icon) return true;
  const uint32_t type = GameType_Current();
  const bool showAll = (Ind_Multiplayer() || type == 1 || type == 2) && s.showAll;
  const Vec3 from = static_cast<GameObject*>(local)->GetPosition();
  CameraService* cameras = CameraService_Get();
  EntitySetListWalk walk(AmmoMarkerBody_Set(), true);
  while (void* member = walk.Next()) {
    AmmoMarkerBody* body = static_cast<AmmoMarkerBody*>(static_cast<RuntimeObject*>(member));
    const Vec3 at = body->GetPosition();
    const float d = Vec3_Length(Vec3_Sub(at, from));
    // Low ammunition or showAll lifts the range limit. A marker far away then reaches
    // HudIndicator_AmmoAlpha with d above the fade distance and gets the full global alpha.
    if (!(d <= s.tuning.ammoMarkerRange || v.lowAmmoVar || showAll)) continue;
    if (!cameras->Camera_SphereInFrustum(at, 0.0f)) continue;
    Vec3 p = at;
    // No screen rectangle is used here: a marker in view is drawn where it projects, and one out
    // of view gets no edge icon.
    if (!ScreenPoint_ProjectMirrored(&p) || p.z < 0.0f) continue;
    Ind_DrawCentred(icon, p, HudIndicator_AmmoAlpha(d, s.tuning.ammoMarkerFade, v.globalAlpha), 0);
  }
  return true;
}

// ---- damage directions

void HudIndicator_RenderDamageDirections() {
  HudObject* hud = Hud_Current();
  if (!hud || !hud->damageDirections) return;
  MenuElement* e = Ind_Template(43, 2, 1001);
  if (!e) return;
  // The template's page (the scope's) is laid out only while it is open:
  // otherwise it is laid out here so that the template has its place.
  if (!(e->rect[2] > e->rect[0]))
    if (MenuPage* page = GUIMenu_FindPage(InGamePageTable[2])) MenuPage_Layout(page);
  // One image serves all entries and is drawn again for each, with only its angle changed. Its
  // place comes from the page layout, which is why HudIndicator_DrawAt is not used.
  for (uint32_t i = 0; i < hud->damageDirectionCount; ++i) {
    Ind_SetRotation(e, hud->damageDirections[i].angle);
    e->Draw(0xFFFFFFFFu, 0, nullptr);
  }
}

// ---- flags and dropped tags (the pickups of kinds 6 and 7)

namespace {

uint32_t Ind_LocalPlayer() {
  Actor* a = Ind_LocalActor();
  return a ? a->playerId : kEntityGuidNone;
}
// Gives kPlayerTeamNone when the actor, the player or his record is missing.
// HudIndicator_RenderFlags skips flags without a team before comparing, so a local player without
// a team owns no flag there.
uint32_t Ind_LocalTeam() {
  PlayerInfo* p = Ind_LocalPlayer() == kEntityGuidNone ? nullptr : PlayerInfo_FindById(Ind_LocalPlayer());
  return p && p->record ? p->record->team : kPlayerTeamNone;
}

// Size of the arrays on the stack below, and the count passed along with them; the two have to
// stay equal.
constexpr uint32_t kIndMaxPickups = 256;

}  // namespace

void HudIndicator_RenderFlags() {
  const uint32_t type = GameType_Current();
  if (type != 8 && type != 12) return;
  float rect[4];
  if (!Ind_ScreenRect(kIndicatorSlotScreen, rect)) return;
  const float global = Hud_Vars().globalAlpha;
  const uint32_t localTeam = Ind_LocalTeam();
  CorvanePickupObjectBody* bodies[kIndMaxPickups];
  const uint32_t n = CorvanePickupObjectBodies_List(bodies, kIndMaxPickups);
  // ownSeen stays false when the own flag is taken, since taken flags are skipped in the loop. The
  // home base test after the loop depends on this.
  bool ownSeen = false, ownAtBase = true;
  for (uint32_t i = 0; i < n; ++i) {
    CorvanePickupObjectBody* b = bodies[i];
    // A taken flag is hidden: its carrier's mark stands for it.
    if (b->kind != kPickupKindFlag || !EntityCore_IsRunning(b) || (b->state & kPickupStateTaken)) continue;
    const uint32_t team = CorvanePickupObjectBody_Team(b);
    if (team == kPlayerTeamNone) continue;
    const bool atBase = (b->bodyPickupFlags & kPickupBodyUnowned) != 0;
    const bool own = team == localTeam;
    // The one flag lying off its base: its drop is timed from when it is
    // first seen.
    HudMpState& mp = HudMp_State();
    if (type == 12 && !atBase && mp.droppedFlag != b->guid) {
      mp.droppedFlag = b->guid;
      mp.dropTime = GameClock_Time();
    }
    if (own) {
      ownSeen = true;
      ownAtBase = atBase;
    }
    // Slots 84 and 85 are also what Ind_CarrierSlot returns, so a flag away from its base has the
    // same icon lying on the ground as on a carrier.
    const uint32_t slot = own ? (atBase ? 82u : 84u) : (atBase ? 83u : 85u);
    MenuElement* icon = Ind_Template(slot, kIndicatorPage, 1001);
    Aabb bounds;
    b->GetBounds(&bounds);
    // A flag without a model has empty bounds: its place stands for them.
    const bool empty = bounds.minX > bounds.maxX || bounds.minY > bounds.maxY || bounds.minZ > bounds.maxZ;
    // Flags outside the camera's view are dropped here. The edge placement below therefore serves
    // only those in view whose own point falls outside the rectangle.
    if (!icon || !(empty ? CameraService_Get()->Camera_SphereInFrustum(b->GetPosition(), 0.0f)
                         : Camera_IsBoxInFrustum(bounds)))
      continue;
    Vec3 p;
    if (Ind_Project(b->GetPosition(), rect, &p)) {
      Ind_DrawCentred(icon, p, global, 0);
    } else {
      float left = 0, top = 0, angle = 0;
      Ind_EdgePlace(p, rect, icon, &left, &top, &angle);
      HudIndicator_DrawAt(icon, left, top, global, 2);
    }
  }
  // The home base while the own flag is away.
  const HudMpState& mp = HudMp_State();
  // The own flag away: lying off its base, or carried (not seen, with a
  // carrier on the field).
  if (ownSeen ? ownAtBase : !(mp.hasCarrier || mp.carrierSeen)) return;
  // Outside type 8 the base is shown only to players of the active team.
  if (type != 8 && GameMultiplayerGameSettings_Get()->GameMode_ActiveTeam() != int32_t(localTeam)) return;
  MenuElement* base = Ind_Template(kIndicatorSlotHomeBase, kIndicatorPage, 1001);
  Vec3 at;
  // Unlike the flags, the base gets no test against the view, so its icon sits on the edge when
  // the player looks elsewhere.
  if (!base || !GameMultiplayerFlags_Get()->Flag_BasePosition(localTeam, &at)) return;
  Vec3 p;
  if (Ind_Project(at, rect, &p)) {
    Ind_DrawCentred(base, p, global, 0);
  } else {
    float left = 0, top = 0, angle = 0;
    Ind_EdgePlace(p, rect, base, &left, &top, &angle);
    HudIndicator_DrawAt(base, left, top, global, 2);
  }
}

// Draws the number on each tag that passes three tests in order of cost: near the view's middle, a
// clear ray from the camera, and a valid projection. One label serves all tags, so its colour is
// saved before the loop and put back after it.
void HudIndicator_RenderTagValues() {
  const uint32_t type = GameType_Current();
  if ((type != 9 && type != 10) || !GameMultiplayerServerSettings_Get()->ServerSettings_MultiTagDisplay()) return;
  MenuElement* label = Ind_Template(kIndicatorSlotTagValue, kIndicatorPage, 1002);
  Actor* local = Ind_LocalActor();
  if (!label || !local) return;
  ScreenServices& screen = ScreenServices_Get();
  const Vec3 eye = screen.CameraPosition();
  Vec3 forward = screen.CameraForward();
  forward.y = 0.0f;
  const float flat = Vec3_Length(forward);
  // Looking straight up or down leaves no flat direction to compare with, and the division below
  // would be by zero.
  if (!(flat > 0.0f)) return;
  forward = Vec3{forward.x / flat, 0.0f, forward.z / flat};
  const uint32_t localPlayer = Ind_LocalPlayer(), localTeam = Ind_LocalTeam();
  const float original[4] = {label->colour[0], label->colour[1], label->colour[2], label->colour[3]};
  CorvanePickupObjectBody* bodies[kIndMaxPickups];
  const uint32_t n = CorvanePickupObjectBodies_List(bodies, kIndMaxPickups);
  for (uint32_t i = 0; i < n; ++i) {
    CorvanePickupObjectBody* b = bodies[i];
    // A tag not yet collected: unclaimed and not taken.
    if (b->kind != kPickupKindTag || (b->bodyPickupFlags & kPickupBodyClaimed) || (b->state & kPickupStateTaken))
      continue;
    const Vec3 at = b->GetPosition();
    Vec3 to = Vec3_Sub(at, eye);
    to.y = 0.0f;
    const float len = Vec3_Length(to);
    if (!(len > 0.0f)) continue;
    const float c = (to.x * forward.x + to.z * forward.z) / len;
    // Both directions are flat and of unit length, so c is the cosine of the angle between them:
    // tags more than 45 degrees to either side of the view are skipped, whatever their height.
    if (c < std::cos(3.14159265f / 4.0f)) continue;
    // Only a tag in the open: nothing between the camera and its foot.
    const Vec3 foot{at.x, at.y - 1.2f, at.z};
    const Vec3 ray = Vec3_Sub(foot, eye);
    const float d = Vec3_Length(ray);
    if (!(d > 0.0f)) continue;
    RayQuery q{};
    q.origin = eye;
    q.direction = Vec3{ray.x / d, ray.y / d, ray.z / d};
    // The local body often stands between the camera and the tag, so it must not count as an
    // obstacle.
    q.ignoreGuid = local->guid;
    q.maxDistance = d + 0.25f;
    q.flags = 8;
    q.includeMask = -1;
    RayHit hit{};
    RayHit_Reset(&hit, q);
    RayQuery_Cast(q, &hit);
    // Anything met closer than the ray's full length hides the tag. With the foot 10 away the ray
    // runs to 10.25. RayHit_Reset takes the query, so it has to follow the setting of q and
    // precede the cast.
    if (hit.distance < q.maxDistance) continue;
    Vec3 p = at;
    if (!ScreenPoint_ProjectMirrored(&p) || p.z < 0.0f) continue;
    char16_t text[16];
    // Its value: the tags it holds, what its taker counts.
    String_FormatWide(text, u"%d", 16, 1, b->quantity);
    MenuText_SetText(static_cast<MenuText*>(label), text);
    float colour[4] = {original[0], original[1], original[2], original[3]};
    // In type 9 a tag belongs to a player, in type 10 to a team. A tag that is not ours turns red
    // only in type 9; in type 10 it keeps the label's own colour.
    const bool ours = type == 9 ? b->ownerId == localPlayer : CorvanePickupObjectBody_Team(b) == localTeam;
    if (ours) {
      const float blue[4] = {0.4f, 0.6f, 1.0f, 0.5f};
      for (int k = 0; k < 4; ++k) colour[k] = blue[k];
    } else if (type == 9) {
      const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
      for (int k = 0; k < 4; ++k) colour[k] = red[k];
    }
    // Only the three colour parts are copied, because HudIndicator_DrawAt writes the alpha from
    // its argument.
    for (int k = 0; k < 3; ++k) label->colour[k] = colour[k];
    HudIndicator_DrawAt(label, p.x - 0.5f * HudIndicator_Width(label), p.y - 0.5f - HudIndicator_Height(label), colour[3], 0);
  }
  // The label is a cached element. Without this, the next call would take the last tag's colour
  // for the original.
  for (int k = 0; k < 4; ++k) label->colour[k] = original[k];
}

// ---- the bullet-drop marker

void HudBulletDrop_RenderMarker(void* hudObject) {
  HudObject* hud = static_cast<HudObject*>(hudObject);
  if (!hud || !hud->actor || !Hud_Vars().showBulletDropMarker) return;
  WeaponHolder* holder = nullptr;
  const uint32_t id = Actor_GetWeaponItemOf(hud->actor, &holder);
  // An item id alone is not enough: the holder must also still contain that item, or no marker is
  // drawn.
  if (!id || !holder || !WeaponHolder_FindItem(holder, id)) return;
  MenuElement* e = InGamePage_GetCachedElement(kBulletDropMarkerSlot, kBulletDropMarkerPage, true);
  if (!e) return;
  // A copy, because the projection overwrites its argument and bulletDropPoint has to remain a
  // world position.
  Vec3 p = Hud_State().bulletDropPoint;
  if (!Camera_ProjectToScreen(&p, true) || p.z < 0.0f) return;
  // A square of a fiftieth of the screen's height around the point.
  const float half = hud->screenHeight * 0.01f;
  e->rect[0] = p.x - half;
  e->rect[1] = p.y - half;
  e->rect[2] = p.x + half;
  e->rect[3] = p.y + half;
  e->Draw(0xFFFFFFFFu, 2, nullptr);
}

// ---- team mates

namespace {

// The icon slot of a team mate on screen and off it.
// A flag carrier's icon: the own flag away (84) or the enemy's (85), by
// whose flag he carries.
uint32_t Ind_CarrierSlot(bool mate, uint32_t localTeam) {
  // In type 8 a mate can only be holding the other side's flag and an enemy ours. In the other
  // modes the flag in play is the active team's, so who carries it does not matter.
  bool theirs = mate;
  if (GameType_Current() != 8)
    theirs = GameMultiplayerGameSettings_Get()->GameMode_ActiveTeam() != int32_t(localTeam);
  return theirs ? 85u : 84u;
}

// In a co-op match the state shows only on screen: 45 for a mate on his feet, 23 for one downed or
// dead, and 52 at the edge in either case. In adversarial modes a downed mate keeps the live icon
// 79, and only a dead one gets 80.
uint32_t Ind_MateSlot(bool adversarial, bool dead, bool downed, bool onScreen) {
  if (onScreen) {
    if (dead || downed) return adversarial ? (dead ? 80u : 79u) : 23u;
    return adversarial ? 79u : 45u;
  }
  if (!adversarial) return 52u;
  return dead ? 80u : 79u;
}

}  // namespace

// Walks the other players, keeps team mates and flag carriers, and places an icon above each or on
// the screen's edge. It also refreshes carrierSeen for the flag pass and the buddy values in
// HudVars.
void HudIndicator_RenderTeamMates() {
  if (!Ind_Multiplayer()) return;
  Actor* local = Ind_LocalActor();
  const PlayerInfo* localInfo = local ? PlayerInfo_FindById(local->playerId) : nullptr;
  float rect[4];
  if (!localInfo || !Ind_ScreenRect(kIndicatorSlotScreen, rect)) return;
  HudVars& v = Hud_Vars();
  const HudTuning& t = Hud_State().tuning;
  const bool adversarial = GameType_IsAdversarial();
  const bool teamGame = GameType_IsTeamGame(GameType_Current());
  const uint32_t localTeam = localInfo->record ? localInfo->record->team : kPlayerTeamNone;
  const Vec3 from = static_cast<GameObject*>(local)->GetPosition();
  ScreenServices& screen = ScreenServices_Get();
  const Vec3 eye = screen.CameraPosition(), forward = screen.CameraForward();
  HudMpState& mp = HudMp_State();
  // Starts again on each run with the local player's own state, because the walk skips him.
  // Without this fresh start an old carrier would count forever.
  mp.carrierSeen = local->carriesFlag != 0;
  EntitySetListWalk walk(PlayerInfo_RecordSet(), true);
  while (void* member = walk.Next()) {
    const PlayerInfo* info = static_cast<const PlayerInfo*>(static_cast<RuntimeObject*>(member));
    if (info == localInfo) continue;
    Actor* body = ActorRegistry_Find(EntityGuid(info->playerId));
    if (!body || body == local) continue;
    // A team mate: the own team in a team game, anyone in a co-op match.
    const bool sameTeam = info->record && localTeam != kPlayerTeamNone && info->record->team == localTeam;
    // Two players without a team do not match, since sameTeam needs the local team to be known.
    const bool mate = teamGame ? sameTeam : !adversarial;
    // A dead carrier has dropped his flag (his last records may still say
    // he holds it).
    const bool dead = Actor_IsDead(body), downed = !dead && HudActor_IsDowned(body);
    const bool carrier = body->carriesFlag != 0 && !dead;
    // Set before the filters below, so that a carrier who gets no icon is still known to
    // HudIndicator_RenderFlags.
    if (carrier) mp.carrierSeen = true;
    if (!mate && !carrier) continue;
    const Vec3 at = static_cast<GameObject*>(body)->GetPosition();
    const float r = Vec3_Length(Vec3_Sub(at, from));
    // An enemy carrier shows only near the view's middle: by the angle
    // between the view's flat forward and the way to him.
    float angle = 0.0f;
    if (carrier && !mate) {
      const float ax = std::atan2(forward.x, forward.z), bx = std::atan2(at.x - from.x, at.z - from.z);
      // Two headings can differ by up to a full turn, so the result is folded to at most pi:
      // headings of 3.0 and -3.0 differ by 6.0, which becomes 0.28. The way to him is measured
      // from the local body here, while the name test further down measures from the camera.
      angle = std::fabs(bx - ax);
      if (angle > 3.14159265f) angle = 6.28318531f - angle;
    }
    const float u =
        adversarial ? HudIndicator_TeamFade(r, t.teamFadeStart, t.teamFadeLength, carrier && !mate, angle) : 1.0f;
    Vec3 point{0, 0, 0};
    Actor_GetTagMarkerPoint(body, &point);
    Vec3 p;
    const bool onScreen = Ind_Project(point, rect, &p);
    // An enemy carrier off screen gets no edge icon; only mates do.
    if (!onScreen && !mate) continue;
    // A co-op carrier off screen falls through to Ind_MateSlot and gets the ordinary edge icon 52.
    const uint32_t slot = carrier && (onScreen || adversarial) ? Ind_CarrierSlot(mate, localTeam)
                                                                        : Ind_MateSlot(adversarial, dead, downed, onScreen);
    MenuElement* icon = Ind_Template(slot, kIndicatorPage, 1001);
    if (!icon) continue;
    const float alpha = u * v.globalAlpha;
    if (onScreen) {
      if (!adversarial) {
        v.buddyIsIncap = dead || downed;
        // Distance as a share of 50, held within 0 and 1: 25 gives 0.5. With several mates on
        // screen, the last one reached by the walk decides both buddy values.
        float d = r * 0.02f;
        v.buddyDistanceParametric = d < 0.0f ? 0.0f : d > 1.0f ? 1.0f : d;
      }
      const float w = HudIndicator_Width(icon), h = HudIndicator_Height(icon);
      Ind_SetRotation(icon, 0.0f);
      // The icon stands on the point with its lower edge, unlike the marks drawn by
      // Ind_DrawCentred; the name then goes directly above it.
      HudIndicator_DrawAt(icon, p.x - 0.5f * w, p.y - h, alpha, 2);
      // The name over a live mate near the view's middle.
      MenuElement* name = adversarial && !dead ? Ind_Template(kIndicatorSlotMateName, kIndicatorPage, 1002) : nullptr;
      if (name && info->record) {
        const float ax = std::atan2(forward.x, forward.z), bx = std::atan2(at.x - eye.x, at.z - eye.z);
        float angle = std::fabs(bx - ax);
        if (angle > 3.14159265f) angle = 6.28318531f - angle;
        // The name fades from the middle outward: with a half angle of 0.2, an angle of 0.05
        // leaves 0.75 of the icon's alpha. The strict comparison also keeps a half angle of zero
        // away from the division.
        if (angle < t.teamNameHalfAngle) {
          MenuText_SetText(static_cast<MenuText*>(name), info->record->displayName);
          HudIndicator_DrawAt(name, p.x - 0.5f * HudIndicator_Width(name), p.y - h - HudIndicator_Height(name),
                              (1.0f - angle / t.teamNameHalfAngle) * alpha, 0);
        }
      }
    } else {
      float left = 0, top = 0, angle = 0;
      Ind_EdgePlace(p, rect, icon, &left, &top, &angle);
      // Only the co-op edge icon turns toward the mate; the adversarial icons stay upright.
      Ind_SetRotation(icon, adversarial ? 0.0f : -angle);
      HudIndicator_DrawAt(icon, left, top, alpha, 2);
    }
  }
}

// ---- the awareness model

namespace {
constexpr uint32_t kAwarenessAllowedKey = 0x58178130u;
// The pitch (degrees) above which the model tilts in, and below which it
// tilts back.
constexpr float kAwarenessTiltUp = 14.0f, kAwarenessTiltDown = 12.5f;
}  // namespace

void HudAwarenessModel_Render(void* hudObject) {
  HudObject* hud = static_cast<HudObject*>(hudObject);
  if (!hud || Benchmark_IsRunning()) return;
  HudVars& v = Hud_Vars();
  // 1. A tactical difficulty that forbids the meter switches it off.
  const AttribSet* tactical = GameMultiplayerDifficulty_Get()->Difficulty_GetTacticalBlueprint();
  if (tactical && !AttribSet_GetBool(tactical, kAwarenessAllowedKey, true)) {
    // Clears the variable itself instead of only skipping this draw, so the meter stays off until
    // something sets it again. Without a tactical blueprint the variable is left as it is.
    v.displayAwarenessMeter = false;
    return;
  }
  // 2. A body that is not lying wounded, with an animation controller that
  // still animates it (a ragdolling one has no use for the meter).
  Actor* actor = hud->actor;
  ModelInstance* model = static_cast<ModelInstance*>(hud->awarenessModel);
  if (!v.displayAwarenessMeter || !actor || !model || actor->stance == 3) return;
  const CharAnimCtrl* controller = actor->animController;
  if (!controller || CharAnimCtrl_State(controller) == kCharAnimRagdoll) return;
  // 3. Under the body by its posture's drop (y points down).
  Vec3 at = static_cast<GameObject*>(actor)->GetPosition();
  at.y += HudAwareness_Drop(actor->posture);
  // 4. Level, or tilted about the controller's side axis while the body
  // looks down (its forward's angle below the horizontal).
  Matrix3 orientation = Matrix3_Identity();
  HudState& s = Hud_State();
  // With this switched off the model stays level, and the tilt timer is not stepped but keeps its
  // value.
  if (v.rotateAwarenessMeterWithCamera) {
    const Vec3 forward = controller->forward;
    const float flat = std::sqrt(forward.x * forward.x + forward.z * forward.z);
    // The absolute value removes the sign, so pointsUp has to carry the direction separately. A
    // forward of (0, 0.26, 0.97) gives about 15 degrees downward, enough to tilt the model in.
    const float pitch = std::atan2(std::fabs(forward.y), flat) * 57.2957795f;
    const bool pointsUp = forward.y < 0.0f;
    const float tilt = HudAwareness_StepTilt(&s.awarenessTiltTimer, pitch, pointsUp, FrameClock_Get().frameDelta,
                                             kAwarenessTiltUp, kAwarenessTiltDown, s.tuning.awarenessTiltTime,
                                             s.tuning.awarenessMaxTilt);
    if (tilt > 0.0f) {
      Quat q;
      // Quat_FromAxisAngle is given radians here, hence the division; the tilt itself is kept in
      // degrees.
      Quat_FromAxisAngle(&q, controller->side, -tilt / 57.2957795f);
      Quat_ToMatrix3(q, &orientation);
    }
  }
  // 5. Posed, then drawn in the GUI's pass of this frame, over the scene.
  ModelInstance_SetTransform(model, at, orientation);
  ModelInstance_RefreshPose(model, 0x2000000u, nullptr);
  SkinGuiPass_Queue(model);
}

// Gives null when the skeleton is not available, in which case HudAwarenessModel_Render draws
// nothing. The caller owns the result and has to hand it to HudAwarenessModel_Destroy.
void* HudAwarenessModel_Create() {
  if (!Skeleton_FindByHash(kHudAwarenessModelHash)) return nullptr;
  return ModelInstance_Construct(kHudAwarenessModelHash);
}

void HudAwarenessModel_Destroy(void* holder) {
  ModelInstance* model = static_cast<ModelInstance*>(holder);
  if (!model) return;
  // Must come before the delete: HudAwarenessModel_Render may have queued this model, and the pass
  // would otherwise be left with a pointer to freed memory.
  SkinGuiPass_Forget(model);
  delete model;
}
