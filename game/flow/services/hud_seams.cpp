// The null defaults of the HUD's seams and the installed pointers.
#include "game/flow/services/hud_answers.h"
#include "game/flow/services/null_defaults.h"

namespace {
// Keeps one current object for each HUD seam and hands it to callers through a getter. Each seam
// pairs a built-in default with a pointer, and an install call moves only the pointer, so the
// default stays ready to be put back. The pointers are borrowed: nothing here deletes an installed
// object, so it must outlive its installation. Access takes no lock.
struct HudSeams {
  HudPrompts defaultHudPrompts;
  // Points into this same struct, so a copy of the struct would still refer to the source's
  // defaults.
  HudPrompts* hudPrompts = &defaultHudPrompts;
  HudLevelState defaultHudLevelState;
  HudLevelState* hudLevelState = &defaultHudLevelState;
  HudNotices defaultHudNotices;
  HudNotices* hudNotices = &defaultHudNotices;
  HudPlayerObject defaultHudPlayerObject;
  HudPlayerObject* hudPlayerObject = &defaultHudPlayerObject;
  HudHitIndicators defaultHudHitIndicators;
  HudHitIndicators* hudHitIndicators = &defaultHudHitIndicators;
  HudMarkers defaultHudMarkers;
  HudMarkers* hudMarkers = &defaultHudMarkers;
  HudPickupNotices defaultHudPickupNotices;
  HudPickupNotices* hudPickupNotices = &defaultHudPickupNotices;
  HudScreens defaultHudScreens;
  HudScreens* hudScreens = &defaultHudScreens;
  HudOptics defaultHudOptics;
  HudOptics* hudOptics = &defaultHudOptics;
  HudSearch defaultHudSearch;
  HudSearch* hudSearch = &defaultHudSearch;
  HudLastShot defaultHudLastShot;
  HudLastShot* hudLastShot = &defaultHudLastShot;
};
HudSeams g_hudSeams;
}  // namespace

// Not null, since the pointer starts at the default and the installer replaces null. A caller that
// keeps the result goes on using the old object after a later install.
HudPrompts* HudPrompts_Get() { return g_hudSeams.hudPrompts; }
void HudPrompts_Install(HudPrompts* service) {
  g_hudSeams.hudPrompts = service ? service : &g_hudSeams.defaultHudPrompts;
}
HudLevelState* HudLevelState_Get() { return g_hudSeams.hudLevelState; }
void HudLevelState_Install(HudLevelState* service) {
  g_hudSeams.hudLevelState = service ? service : &g_hudSeams.defaultHudLevelState;
}
HudNotices* HudNotices_Get() { return g_hudSeams.hudNotices; }
void HudNotices_Install(HudNotices* service) {
  g_hudSeams.hudNotices = service ? service : &g_hudSeams.defaultHudNotices;
}
HudPlayerObject* HudPlayerObject_Get() { return g_hudSeams.hudPlayerObject; }
void HudPlayerObject_Install(HudPlayerObject* service) {
  g_hudSeams.hudPlayerObject = service ? service : &g_hudSeams.defaultHudPlayerObject;
}
HudHitIndicators* HudHitIndicators_Get() { return g_hudSeams.hudHitIndicators; }
void HudHitIndicators_Install(HudHitIndicators* service) {
  g_hudSeams.hudHitIndicators = service ? service : &g_hudSeams.defaultHudHitIndicators;
}
HudMarkers* HudMarkers_Get() { return g_hudSeams.hudMarkers; }
void HudMarkers_Install(HudMarkers* service) {
  g_hudSeams.hudMarkers = service ? service : &g_hudSeams.defaultHudMarkers;
}
HudPickupNotices* HudPickupNotices_Get() { return g_hudSeams.hudPickupNotices; }
void HudPickupNotices_Install(HudPickupNotices* service) {
  g_hudSeams.hudPickupNotices = service ? service : &g_hudSeams.defaultHudPickupNotices;
}
HudScreens* HudScreens_Get() { return g_hudSeams.hudScreens; }
void HudScreens_Install(HudScreens* service) {
  // Also decides what HudScreens_IsNullDefault reports.
  g_hudSeams.hudScreens = service ? service : &g_hudSeams.defaultHudScreens;
}
HudOptics* HudOptics_Get() { return g_hudSeams.hudOptics; }
void HudOptics_Install(HudOptics* service) { g_hudSeams.hudOptics = service ? service : &g_hudSeams.defaultHudOptics; }
HudSearch* HudSearch_Get() { return g_hudSeams.hudSearch; }
void HudSearch_Install(HudSearch* service) { g_hudSeams.hudSearch = service ? service : &g_hudSeams.defaultHudSearch; }
HudLastShot* HudLastShot_Get() { return g_hudSeams.hudLastShot; }
void HudLastShot_Install(HudLastShot* service) {
  g_hudSeams.hudLastShot = service ? service : &g_hudSeams.defaultHudLastShot;
}

// Each call converts the pointer to a different base, which may adjust its address; a null pointer
// stays null through the conversion, so each installer then picks its own default. Doubles
// installed earlier for single seams are replaced, while one installed afterwards overrides just
// its own seam.
void HudAnswers_Install(HudAnswers* service) {
  HudPrompts_Install(service);
  HudLevelState_Install(service);
  HudNotices_Install(service);
  HudPlayerObject_Install(service);
  HudHitIndicators_Install(service);
  HudMarkers_Install(service);
  HudPickupNotices_Install(service);
  HudScreens_Install(service);
  HudOptics_Install(service);
  HudSearch_Install(service);
  HudLastShot_Install(service);
}
// Compares addresses, not types: a separate plain HudScreens object gives false although it
// behaves the same. The other seams have no influence on the answer.
bool HudScreens_IsNullDefault() { return g_hudSeams.hudScreens == &g_hudSeams.defaultHudScreens; }
