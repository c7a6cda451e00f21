// The HUD's world-anchored icons: objective markers with their distance
// labels, team-mate markers and names, ammunition-marker, flag and tag-value
// indicators, the bullet-drop marker, the damage directions and the 3D
// awareness model. Each draw takes a template element of the in-game
// element table, moves it and draws it once per icon, so one element draws
// many icons in a frame.
//
//   HudIndicator_RenderObjectives();   // "Qel.HUD.RenderObjectiveIndicator"
//   HudIndicator_RenderAmmoMarkers();  // "Qel.HUD.RenderAmmoIndicators"
//
// Main thread, while the GUI draws the "hud" pages or the player manager
// renders.
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"

struct MenuElement;

// The page of the indicators' template elements and its slots.
constexpr uint32_t kIndicatorPage = 8;
constexpr uint32_t kIndicatorSlotScreen = 47;
constexpr uint32_t kIndicatorSlotObjectiveScreen = 26;
constexpr uint32_t kIndicatorSlotObjectiveEdge = 30;
constexpr uint32_t kIndicatorSlotObjectiveLabel = 31;
constexpr uint32_t kIndicatorSlotWaypoint = 28;
constexpr uint32_t kIndicatorSlotWaypointIcon = 87;
constexpr uint32_t kIndicatorSlotWaypointFlash = 88;
constexpr uint32_t kIndicatorSlotAmmo = 68;
constexpr uint32_t kIndicatorSlotTagValue = 81;
constexpr uint32_t kIndicatorSlotHomeBase = 86;
// The team-mate name of adversarial games (a Text element).
constexpr uint32_t kIndicatorSlotMateName = 78;
// The bullet-drop marker's template: slot 9 of the scope's page.
constexpr uint32_t kBulletDropMarkerSlot = 9, kBulletDropMarkerPage = 2;
// The trail level's name hash and its flash's two child animations.
constexpr uint32_t kIndicatorTrailLevel = 0x047DF14Fu;
constexpr uint32_t kIndicatorFlashAnimA = 0x1290DD27u, kIndicatorFlashAnimB = 0x138A3513u;
// The kind hashes: the low-ammunition pickups and the flags ("flag").
constexpr uint32_t kIndicatorLowAmmoKind = 0x242F4854u;
constexpr uint32_t kIndicatorFlagKind = 0x002FFF6Cu;

void HudIndicator_RenderObjectives();
void HudIndicator_RenderTeamMates();
bool HudIndicator_RenderAmmoMarkers();
void HudIndicator_RenderFlags();
void HudIndicator_RenderTagValues();
void HudIndicator_RenderDamageDirections();
void HudBulletDrop_RenderMarker(void* hud);
// The awareness model under the local body, queued for the frame's GUI pass
// (the player manager's render step calls it).
void HudAwarenessModel_Render(void* hud);
// The awareness model's holder: an instance of the model 0x081EFD14 when it
// is loaded (else null), and its end.
constexpr uint32_t kHudAwarenessModelHash = 0x081EFD14u;
void* HudAwarenessModel_Create();
void HudAwarenessModel_Destroy(void* holder);
// The objective markers' trail state back to none (the HUD object's
// construction).
void HudIndicator_ResetTrail();

// ---- the figures behind the draws

// A marker's alpha in game type 2 without the objective info: skipped
// (negative) beyond the range, weighted beyond half of it; a range of 0 or
// less means no limit.
float HudIndicator_ObjectiveRangeAlpha(uint32_t wholeMetres, float range, float baseAlpha, float globalAlpha);
// An ammunition indicator's alpha at distance d with the fade distance:
// 1 beyond the fade, fading to 0 at 2 m, clamped to 0..1; a fade of 2 m or
// less fades nothing.
float HudIndicator_AmmoAlpha(float d, float fade, float globalAlpha);
// A team-mate marker's factor u at distance r in an adversarial game
// (fade start, fade length), weighted for an enemy carrier by its angle off
// the facing (radians).
float HudIndicator_TeamFade(float r, float fadeStart, float fadeLength, bool enemyCarrier, float carrierAngle);
// The awareness model's tilt timer: advanced while the pitch p (degrees)
// is at least `up` and the forward does not point upwards, run back while
// p is at most `down` (or it points upwards), up to `tiltTime`. Returns the
// tilt in degrees, 0..maxTilt.
float HudAwareness_StepTilt(float* timer, float pitch, bool pointsUp, float dt, float up, float down, float tiltTime,
                            float maxTilt);
// The awareness model's height drop by posture (0, 1, other).
float HudAwareness_Drop(uint32_t posture);

// Element helpers of the draws: width and height (rectangle, else bounds),
// and the element placed with its top-left corner at (x, y) and drawn.
float HudIndicator_Width(const MenuElement* e);
float HudIndicator_Height(const MenuElement* e);
void HudIndicator_DrawAt(MenuElement* e, float left, float top, float alpha, uint32_t mode);
