/*
 * Turns photo mode's look settings into weights and effect parameters on the game mix's presets,
 * and moves those settings between the console, the profile and the built-in option presets.
 * Console writes land directly in g_photoLook; g_photoPresets holds the preset ids and remembers
 * which filter, frame and grain are switched on. PhotoMode_FindLookPresets has to fill the ids
 * first, because id 0 makes an activation do nothing. PhotoMode_ApplyLook then pushes the look and
 * PhotoMode_UpdateOptions runs after it, so an option preset applied there shows in the next look
 * step. PhotoMode_BeginScreens and PhotoMode_EndScreens form a pair: the second puts back what the
 * first recorded. Field of view lives in PhotoMode_State(), and roll is held both there and in the
 * look.
 */
#include "render/effects/photomode/photo_mode_look.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/console.h"
#include "app/console_registry.h"
#include "foundation/text/name_hash.h"
#include "render/effects/fullscreen/fsfx_effect.h"
#include "render/effects/photomode/photo_mode.h"
#include "render/effects/photomode/photo_mode_host.h"

namespace {
// The console descriptors and both tables below hold addresses of fields in this one object, so it
// is changed in place and never replaced by another instance.
PhotoLook g_photoLook;
// The current* members name what was last switched on, so it can be switched off after the setting
// that chose it has changed.
PhotoLookPresets g_photoPresets;
// The display values photo mode used last (none before the first visit)
// and those it found at entry.
bool g_lookHaveLastDisplay = false;
float g_lookLastBrightness = 0.5f, g_lookLastWhitePoint = 200.0f;
float g_lookEntryBrightness = 0.5f, g_lookEntryWhitePoint = 200.0f;
// Set at entry when the HUD page was up or its return was already requested; the exit reads it to
// decide whether to ask for that page again.
bool g_lookRestoreHud = false;
bool g_lookRegistered = false;

constexpr uint32_t kLookHudPage = 0x000194F7u;
constexpr uint32_t kLookSecondHudPage = 0x694B6D1Du;
constexpr uint32_t kLookPhotoPageIndex = 14;
constexpr uint32_t kLookHudPageIndex = 0;
// Used for the vignette blueprint as well as the depth-of-field one.
constexpr uint32_t kLookDofProperty = 0x7A1617D9u;

// These strings are also hashed as property names in PhotoMode_FindLookPresets, so changing one
// changes which preset is found. Setting values are one higher than the array index: filter 13 is
// "Nostalgic", and 0 means no filter.
const char* const kLookFilterNames[kPhotoLookFilterCount] = {
    "Summer", "Winter", "Fall", "Bright", "Misty", "WWII", "Carmine", "Sepia", "Sepia2",
    "Glow", "Vibrant", "RGB", "Nostalgic", "Vintage", "B&W", "B&W_Pinhole", "B&W_HighContrast"};
const char* const kLookFrameNames[kPhotoLookFrameCount] = {"Letterbox", "Cinemascope", "Square", "Paper", "Briefing",
                                                        "Notepad", "Polaroid", "WII", "Logo"};

// One look variable: its name, storage, range and reset value.
struct LookLookVariable {
  const char16_t* name;
  // Selects the cast applied to storage, so it must match the field's real type: int32_t when
  // true, float when false.
  bool isInt;
  void* storage;
  float min, max;
  float reset;
  // PhotoMode_ResetAll writes the reset value only when this is true. Brightness and white point
  // are false because they go back to the values found at entry instead of to a constant.
  bool resettable;
};
// The ranges are repeated in kLookSavedWords for loaded profiles, so a range changed here has to
// be changed there too.
const LookLookVariable kLookVariables[] = {
    {u"Wendrak.PhotoMode.IsSnipingOrUsingBinoculars", true, &g_photoLook.isScoped, 0, 1, 0, false},
    {u"Wendrak.PhotoMode.Options", true, &g_photoLook.options, 0, 7, 0, false},
    {u"Wendrak.PhotoMode.Brightness", false, &g_photoLook.brightness, 0, 1, 0.5f, false},
    {u"Wendrak.PhotoMode.WhitePointNits", false, &g_photoLook.whitePointNits, 30, 370, 200, false},
    {u"Wendrak.PhotoMode.Contrast", false, &g_photoLook.contrast, -50, 50, 0, true},
    {u"Wendrak.PhotoMode.Saturation", false, &g_photoLook.saturation, 0, 2, 1, true},
    {u"Wendrak.PhotoMode.Blur", false, &g_photoLook.blur, -1, 1, 0, true},
    {u"Wendrak.PhotoMode.Exposure", false, &g_photoLook.exposure, -10, 10, 0, true},
    {u"Wendrak.PhotoMode.Filter", true, &g_photoLook.filter, 0, 17, 0, true},
    {u"Wendrak.PhotoMode.FilterIntensity", false, &g_photoLook.filterIntensity, 0, 1, 1, true},
    {u"Wendrak.PhotoMode.FilmGrain", false, &g_photoLook.filmGrain, 0, 1, 0, true},
    {u"Wendrak.PhotoMode.Roll", false, &g_photoLook.roll, -kPhotoModeAngleLimit, kPhotoModeAngleLimit, 0, true},
    {u"Wendrak.PhotoMode.DOF", true, &g_photoLook.dof, 0, 1, 0, true},
    {u"Wendrak.PhotoMode.Aperture", false, &g_photoLook.aperture, 1, 50, 1, true},
    {u"Wendrak.PhotoMode.FocalDistance", false, &g_photoLook.focalDistance, 1, 100, 1, true},
    {u"Wendrak.PhotoMode.Vignette", true, &g_photoLook.vignette, 0, 1, 0, true},
    {u"Wendrak.PhotoMode.VignetteSize", false, &g_photoLook.vignetteSize, 0, 1, 0, true},
    {u"Wendrak.PhotoMode.VignetteIntensity", false, &g_photoLook.vignetteIntensity, 0, 1, 1, true},
    {u"Wendrak.PhotoMode.HideBrom", true, &g_photoLook.hideBrom, 0, 1, 0, true},
    {u"Wendrak.PhotoMode.HideEnemies", true, &g_photoLook.hideEnemies, 0, 1, 0, true},
    {u"Wendrak.PhotoMode.Border", true, &g_photoLook.border, 0, 9, 0, true},
    {u"Wendrak.PhotoMode.Logo", true, &g_photoLook.logo, 0, 5, 0, true},
    {u"Wendrak.PhotoMode.LogoPlacement", true, &g_photoLook.logoPlacement, 0, 5, 0, true},
    {u"Wendrak.PhotoMode.MissionName", true, &g_photoLook.missionName, 0, 1, 0, true}};
constexpr const char16_t* kLookPresetName = u"Wendrak.PhotoMode.Preset";
constexpr const char16_t* kLookTextCommands[3] = {u"Wendrak.PhotoMode.FOVText", u"Wendrak.PhotoMode.RollText",
                                              u"Wendrak.PhotoMode.FocalDistanceText"};

// The saved block's order: each word's variable (null: the photo camera's
// field of view) with its range and reset value; words 5 and 18 index the
// filter and frame tables.
struct LookSavedWord {
  void* storage;
  bool isInt;
  float min, max, reset;
};
// Position is the storage format: moving or inserting a row makes blocks already saved load into
// the wrong fields. Every field addressed here must be four bytes wide and lie inside g_photoLook,
// because the converters copy four bytes at its offset.
const LookSavedWord kLookSavedWords[kPhotoLookSavedWords] = {
    {&g_photoLook.brightness, false, 0, 1, 0.5f},
    {&g_photoLook.whitePointNits, false, 30, 370, 200},
    {&g_photoLook.contrast, false, -50, 50, 0},
    {&g_photoLook.saturation, false, 0, 2, 1},
    {&g_photoLook.exposure, false, -10, 10, 0},
    {&g_photoLook.filter, true, 0, 17, 0},
    {&g_photoLook.filterIntensity, false, 0, 1, 1},
    {&g_photoLook.filmGrain, false, 0, 1, 0},
    {nullptr, false, kPhotoModeFovMin, kPhotoModeFovMax, 1.45f},
    {&g_photoLook.roll, false, -kPhotoModeAngleLimit, kPhotoModeAngleLimit, 0},
    {&g_photoLook.dof, true, 0, 1, 0},
    {&g_photoLook.aperture, false, 1, 50, 1},
    {&g_photoLook.focalDistance, false, 1, 100, 1},
    {&g_photoLook.vignette, true, 0, 1, 0},
    {&g_photoLook.vignetteSize, false, 0, 1, 0},
    {&g_photoLook.vignetteIntensity, false, 0, 1, 1},
    {&g_photoLook.hideBrom, true, 0, 1, 0},
    {&g_photoLook.hideEnemies, true, 0, 1, 0},
    {&g_photoLook.border, true, 0, 9, 0},
    {&g_photoLook.logo, true, 0, 5, 0},
    {&g_photoLook.logoPlacement, true, 0, 5, 0},
    {&g_photoLook.missionName, true, 0, 1, 0}};
// These follow the row order of the table above and must move with the filter and border rows.
constexpr uint32_t kLookSavedFilterWord = 5, kLookSavedBorderWord = 18;

// A NaN fails both comparisons and comes back unchanged, so PhotoLook_FromWords tests for it
// before calling.
float LookClampF(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// "Render.PhotoMode.Trace 1": each change of a look preset's weight in the
// game mix is printed.
bool g_lookTrace = false;
struct LookTraced {
  uint32_t id;
  float weight;
};
// Room for 64 different preset ids; once it is full, further ids are passed over without a trace
// line. Weights are recorded only while tracing is on, so after a pause the comparison is with the
// last traced weight.
LookTraced g_lookTraced[64];
uint32_t g_lookTracedCount = 0;
void LookTraceWeight(uint32_t id, float weight) {
  uint32_t i = 0;
  while (i < g_lookTracedCount && g_lookTraced[i].id != id) ++i;
  if (i == g_lookTracedCount) {
    if (i == 64) return;
    // Starting at weight 0 means the zero weights sent every frame for unused presets print
    // nothing, while the first non-zero weight does.
    g_lookTraced[g_lookTracedCount++] = LookTraced{id, 0.0f};  // unseen: off
  }
  if (g_lookTraced[i].weight == weight) return;
  g_lookTraced[i].weight = weight;
  Console_PrintfNarrow("PhotoMode: preset 0x%08X weight %.2f", id, double(weight));
}

// Id 0 stands for a preset that was not found or for nothing current, so callers pass ids without
// testing them first.
void LookActivate(uint32_t id, float weight) {
  if (!id) return;
  if (g_lookTrace) LookTraceWeight(id, weight);
  PhotoModeHost_Get()->Preset_Activate(id, weight);
}

// Runs fn on the preset's own effect objects, so what fn writes stays in the preset after the
// call. The type test is what the static_casts in the callbacks rely on; null entries are skipped.
template <class T>
void LookForEachEffect(uint32_t id, uint32_t type, T fn) {
  if (!id) return;
  std::vector<FSFXEffect*> effects;
  PhotoModeHost_Get()->Preset_Effects(id, type, &effects);
  for (FSFXEffect* e : effects)
    if (e && e->GetTypeId() == type) fn(e);
}

bool LookOnFovText(bool help) {
  if (help) return true;
  char text[32];
  PhotoMode_FormatFov(PhotoMode_State().fov, text, sizeof text);
  Console_PrintfNarrow("%s", text);
  return true;
}
bool LookOnRollText(bool help) {
  if (help) return true;
  char text[32];
  // Roll shares the field-of-view format, three decimals and no unit: 0.5 prints as "0.500".
  PhotoMode_FormatFov(g_photoLook.roll, text, sizeof text);
  Console_PrintfNarrow("%s", text);
  return true;
}
bool LookOnFocalDistanceText(bool help) {
  if (help) return true;
  char text[32];
  PhotoMode_FormatFocalDistance(g_photoLook.focalDistance, text, sizeof text);
  Console_PrintfNarrow("%s", text);
  return true;
}

// One option preset's values in the block's order (FOV, Roll and the
// mission name as the built-in table gives them).
struct LookOptionPreset {
  // Focal distance comes before aperture here, while kLookSavedWords has aperture first, so the
  // two layouts cannot be copied onto each other word for word.
  float brightness, whitePoint, contrast, saturation, exposure;
  int32_t filter;
  float filterIntensity, filmGrain, fov, roll;
  int32_t dof;
  float focalDistance, aperture;
  int32_t vignette;
  float vignetteSize, vignetteIntensity;
  int32_t border, logo, logoPlacement;
};
// Option values 1 to 3 pick rows 0 to 2. Row 0, for example, selects filter 13 ("Nostalgic") at
// intensity 0.8, frame 3 ("Square"), focal distance 1 with aperture 2.8, and a vignette of size
// 0.2.
const LookOptionPreset kLookOptionPresets[3] = {
    {0.4f, 180, -1.86f, 0.85f, 0, 13, 0.8f, 0.7f, 0.628f, 0, 1, 1, 2.8f, 1, 0.2f, 0.8f, 3, 4, 5},
    {0.4f, 180, -1.86f, 0.85f, 0, 0, 1.0f, 0.5f, 1.92f, 0, 1, 42, 50, 0, 0.5f, 0, 2, 0, 0},
    {0.4f, 180, -1.86f, 0.85f, 0, 7, 1.0f, 0.8f, 1.92f, 0, 1, 38, 30, 1, 0.1f, 0.8f, 8, 5, 4}};
}  // namespace

bool PhotoMode_TraceOn() { return g_lookTrace; }

PhotoLook& PhotoMode_Look() { return g_photoLook; }
PhotoLookPresets& PhotoMode_LookPresets() { return g_photoPresets; }

// Only memory is reset: presets already active in the mix stay active, and their ids are
// forgotten, so switch them off beforehand.
void PhotoMode_ResetLook() {
  g_photoLook = PhotoLook{};
  g_photoPresets = PhotoLookPresets{};
  g_lookHaveLastDisplay = false;
  g_lookLastBrightness = g_lookEntryBrightness = 0.5f;
  g_lookLastWhitePoint = g_lookEntryWhitePoint = 200.0f;
  g_lookRestoreHud = false;
}

// Takes the setting's value, not the array index: 1 gives "Summer", 17 gives "B&W_HighContrast",
// and 0 or 18 gives null.
const char* PhotoMode_FilterName(uint32_t index) {
  return index >= 1 && index <= kPhotoLookFilterCount ? kLookFilterNames[index - 1] : nullptr;
}
const char* PhotoMode_FrameName(uint32_t index) {
  return index >= 1 && index <= kPhotoLookFrameCount ? kLookFrameNames[index - 1] : nullptr;
}

// A second call does nothing until PhotoMode_UnregisterLookVariables has cleared the flag. The
// variables write straight into g_photoLook with no callback; the per-frame functions pick up the
// new values.
void PhotoMode_RegisterLookVariables() {
  if (g_lookRegistered) return;
  g_lookRegistered = true;
  for (const LookLookVariable& v : kLookVariables) {
    if (v.isInt)
      Console_RegisterVariable(v.name, kConsoleVarInt,
                               ConsoleVarDesc_Int(static_cast<int32_t*>(v.storage), int32_t(v.min), int32_t(v.max)));
    else
      Console_RegisterVariable(v.name, kConsoleVarFloat, ConsoleVarDesc_Float(static_cast<float*>(v.storage), v.min, v.max));
  }
  Console_RegisterVariable(u"Render.PhotoMode.Trace", kConsoleVarBool, ConsoleVarDesc_Bool(&g_lookTrace));
  ConsoleVariable* preset = Console_RegisterVariable(kLookPresetName, kConsoleVarInt, ConsoleVarDesc_Int(&g_photoLook.preset, 0, 3));
  // The preset variable needs a changed flag because applying it is a one-time action, unlike the
  // other settings, which are read again every frame. A rejected registration is left untouched.
  if (!Console_IsRejected(preset)) preset->changedFlag = &g_photoLook.presetChanged;
  const ConsoleNoArgFn texts[3] = {&LookOnFovText, &LookOnRollText, &LookOnFocalDistanceText};
  for (uint32_t i = 0; i < 3; ++i)
    Console_RegisterNewCommand(kLookTextCommands[i], ConsoleCommand_InitNoArg(new ConsoleCommand, kLookTextCommands[i], texts[i]));
}

void PhotoMode_UnregisterLookVariables() {
  if (!g_lookRegistered) return;
  g_lookRegistered = false;
  for (const LookLookVariable& v : kLookVariables) Console_UnregisterVariable(v.name);
  Console_UnregisterVariable(kLookPresetName);
  Console_UnregisterVariable(u"Render.PhotoMode.Trace");
  for (const char16_t* name : kLookTextCommands)
    if (ConsoleCommand* c = Console_FindCommand(name)) Console_UnregisterCommand(c);
}

// Stores 0 for each name the host cannot resolve, which turns that setting into a no-op instead of
// an error. The current* ids are left as they are, so a filter or frame still on can be switched
// off later.
void PhotoMode_FindLookPresets() {
  PhotoModeHost* h = PhotoModeHost_Get();
  const uint32_t adjustment = NameHash_Compute("Photomode_Adjustment");
  const uint32_t filters = NameHash_Compute("Photomode_Filters");
  const uint32_t frames = NameHash_Compute("Photomode_Frames");
  g_photoPresets.contrast = h->LookPresetId(adjustment, NameHash_Compute("Adjustment1"));
  g_photoPresets.saturation = h->LookPresetId(adjustment, NameHash_Compute("Saturate"));
  g_photoPresets.exposure = h->LookPresetId(adjustment, NameHash_Compute("Exposure"));
  g_photoPresets.dof = h->LookPresetId(NameHash_Compute("BP_Photomode_DOF"), kLookDofProperty);
  g_photoPresets.vignette = h->LookPresetId(NameHash_Compute("Photomode_Vignette"), kLookDofProperty);
  g_photoPresets.filmGrain = h->LookPresetId(filters, NameHash_Compute("FilmGrain"));
  // Slot 0 is skipped in both arrays so that a setting's value indexes them directly.
  for (uint32_t i = 1; i <= kPhotoLookFilterCount; ++i)
    g_photoPresets.filters[i] = h->LookPresetId(filters, NameHash_Compute(kLookFilterNames[i - 1]));
  for (uint32_t i = 1; i <= kPhotoLookFrameCount; ++i)
    g_photoPresets.frames[i] = h->LookPresetId(frames, NameHash_Compute(kLookFrameNames[i - 1]));
}

// Effect parameters are written before their preset is activated. Contrast, saturation, exposure,
// depth of field and vignette carry their strength in those parameters and run at weight 1; filter
// and film grain use the weight itself as strength. A setting at its neutral value sends weight 0
// on every call, which also switches off a preset left on earlier.
void PhotoMode_ApplyLook() {
  PhotoModeHost* h = PhotoModeHost_Get();
  PhotoLookPresets& p = g_photoPresets;
  const PhotoLook& l = g_photoLook;
  if (l.contrast != 0.0f) {
    LookForEachEffect(p.contrast, kFsfxBrightnessContrast, [&](FSFXEffect* e) {
      FSFXBrightnessContrast* bc = static_cast<FSFXBrightnessContrast*>(e);
      bc->v[kBcContrast] = l.contrast;
      // Brightness goes through SetBrightness below, so this preset is held to changing contrast
      // only.
      bc->v[kBcBrightness] = 0.0f;
    });
    LookActivate(p.contrast, 1.0f);
  } else {
    LookActivate(p.contrast, 0.0f);
  }
  h->SetBrightness(l.brightness);
  if (l.saturation != 1.0f) {
    LookForEachEffect(p.saturation, kFsfxCustomFilter,
                  [&](FSFXEffect* e) { static_cast<FSFXCustomFilter*>(e)->saturation = l.saturation; });
    LookActivate(p.saturation, 1.0f);
  } else {
    LookActivate(p.saturation, 0.0f);
  }
  if (l.exposure != 0.0f) {
    LookForEachEffect(p.exposure, kFsfxCustomFilter,
                  [&](FSFXEffect* e) { static_cast<FSFXCustomFilter*>(e)->exposure = l.exposure; });
    LookActivate(p.exposure, 1.0f);
  } else {
    LookActivate(p.exposure, 0.0f);
  }
  if (l.dof == 1) {
    LookForEachEffect(p.dof, kFsfxBokehDof, [&](FSFXEffect* e) {
      FSFXBokehDof* b = static_cast<FSFXBokehDof*>(e);
      // Four depths placed symmetrically around the focal distance, one and two apertures away.
      // Focal distance 42 with aperture 10 gives 22, 32, 52 and 62; a wide aperture can push the
      // near ones below zero, as 1 with 2.8 gives -4.6 and -1.8.
      b->v[kBkDepth0] = l.focalDistance - 2.0f * l.aperture;
      b->v[kBkDepth1] = l.focalDistance - l.aperture;
      b->v[kBkDepth2] = l.focalDistance + l.aperture;
      b->v[kBkDepth3] = l.focalDistance + 2.0f * l.aperture;
    });
    LookActivate(p.dof, 1.0f);
  } else {
    LookActivate(p.dof, 0.0f);
  }
  if (l.vignette == 1) {
    const float size = l.vignetteSize;
    // Blends linearly from scale 0.5 at size 0 to 2.0 at size 1 and holds those ends outside the
    // range. Size 0.2 gives 0.8 * 0.5 + 0.2 * 2 = 0.8.
    const float scale = size <= 0.0f ? 0.5f : (size >= 1.0f ? 2.0f : (1.0f - size) * 0.5f + size * 2.0f);
    LookForEachEffect(p.vignette, kFsfxTextureBlend, [&](FSFXEffect* e) {
      FSFXTextureBlend* t = static_cast<FSFXTextureBlend*>(e);
      t->blendAmount = l.vignetteIntensity;
      t->scaleX = t->scaleY = scale;
    });
    LookActivate(p.vignette, 1.0f);
  } else {
    LookActivate(p.vignette, 0.0f);
  }
  if (l.filter > 0) {
    const uint32_t id = l.filter <= int32_t(kPhotoLookFilterCount) ? p.filters[l.filter] : 0;
    // The old filter is switched off only when the choice has changed, so an unchanged filter is
    // not sent 0 and then its intensity in one step. An index past the table gives id 0, which
    // drops the old filter and activates nothing.
    if (p.currentFilter != id) LookActivate(p.currentFilter, 0.0f);
    LookActivate(id, l.filterIntensity);
    p.currentFilter = id;
  } else {
    LookActivate(p.currentFilter, 0.0f);
    p.currentFilter = 0;
  }
  if (l.filmGrain > 0.0f) {
    LookActivate(p.filmGrain, l.filmGrain);
    p.currentGrain = p.filmGrain;
  } else {
    LookActivate(p.currentGrain, 0.0f);
    p.currentGrain = 0;
  }
}

bool PhotoMode_IsScoped() {
  PhotoModeHost* h = PhotoModeHost_Get();
  return h->ScopePageActive() || h->BinocularsPageOpen();
}

void PhotoMode_UpdateOptions() {
  PhotoModeHost* h = PhotoModeHost_Get();
  PhotoModeState& s = PhotoMode_State();
  const Vec3 m = s.move;
  // Camera movement beyond a dead zone of 0.01 on some axis leaves the scope or binoculars; a
  // drift of 0.005 does not.
  if (std::fabs(m.x) > 0.01f || std::fabs(m.y) > 0.01f || std::fabs(m.z) > 0.01f) {
    // Only a page that is up and not already closing is closed here.
    const bool scope = h->ScopePageActive();
    const bool binoculars = h->PageOpenAndActive(kPhotoBinocularsPage);
    if (scope) h->CloseScope();
    if (binoculars) h->CloseBinoculars();
    if (scope || binoculars) {
      // savedFov is replaced too, because PhotoMode_ResetAll restores from it and would otherwise
      // bring back the earlier view. The range is updated once the new value is in place.
      s.fov = s.savedFov = kPhotoModeDefaultFov;
      PhotoMode_UpdateFovRange();
      s.repositionCamera = true;
    }
  }
  // Read after the closing above. It counts binoculars whose page is merely open, a looser test
  // than the one used to close them.
  g_photoLook.isScoped = PhotoMode_IsScoped() ? 1 : 0;
  const float* a = s.actions;
  // Eight rows, 0 to 7, wrapping both ways: next from 7 gives 0 and previous from 0 gives 7. When
  // both actions are set, next wins.
  if (a[kPhotoActNextRow] > 0.0f) g_photoLook.options = g_photoLook.options >= 7 ? 0 : g_photoLook.options + 1;
  else if (a[kPhotoActPreviousRow] > 0.0f) g_photoLook.options = g_photoLook.options <= 0 ? 7 : g_photoLook.options - 1;
  if (a[kPhotoActCapture] > 0.0f) s.capturing = true;
  PhotoLookPresets& p = g_photoPresets;
  if (g_photoLook.border > 0) {
    // Works like the filter choice: an index past the table becomes id 0, and the previous frame
    // is switched off only when the id differs.
    const uint32_t id = g_photoLook.border <= int32_t(kPhotoLookFrameCount) ? p.frames[g_photoLook.border] : 0;
    LookForEachEffect(id, kFsfxTextureBlend, [](FSFXEffect* e) { static_cast<FSFXTextureBlend*>(e)->border = true; });
    if (p.currentFrame != id) LookActivate(p.currentFrame, 0.0f);
    LookActivate(id, 1.0f);
    p.currentFrame = id;
  } else {
    LookActivate(p.currentFrame, 0.0f);
    p.currentFrame = 0;
  }
  // Runs after the frame handling above, so a border chosen by an option preset is activated on
  // the next call. The flag is cleared last, which makes each request apply once.
  if (g_photoLook.presetChanged) {
    PhotoMode_ApplyOptionPreset();
    g_photoLook.presetChanged = 0;
  }
  // Multiplayer goes on while photo mode is open, so losing the local player or its death ends the
  // visit. This comes last, so nothing here touches the state after PhotoMode_Exit.
  if (!h->SinglePlayer()) {
    PhotoModeActor actor;
    if (!h->LocalActor(&actor) || actor.dead) PhotoMode_Exit();
  }
}

void PhotoMode_ApplyOptionPreset() {
  const int32_t n = g_photoLook.preset;
  // The console's changed flag fires on a change only: the value goes back
  // to "none pending" so that writing the same preset again applies it again.
  g_photoLook.preset = -1;
  // Value 0 means the look saved in the profile; without a profile it changes nothing. Values
  // outside 0 to 3 are dropped.
  if (n == 0) {
    PhotoMode_LoadLook();
    return;
  }
  if (n < 1 || n > 3) return;
  const LookOptionPreset& o = kLookOptionPresets[n - 1];
  PhotoLook& l = g_photoLook;
  l.brightness = o.brightness;
  l.whitePointNits = o.whitePoint;
  l.contrast = o.contrast;
  l.saturation = o.saturation;
  l.exposure = o.exposure;
  l.filter = o.filter;
  l.filterIntensity = o.filterIntensity;
  l.filmGrain = o.filmGrain;
  // savedFov stays as it was, so PhotoMode_ResetAll can undo the preset's field of view.
  PhotoMode_State().fov = o.fov;
  l.roll = o.roll;
  // The camera's roll angle is kept separately and must follow the look's roll, here as in
  // PhotoMode_LoadLook.
  PhotoMode_State().angles.z = o.roll;
  l.dof = o.dof;
  l.focalDistance = o.focalDistance;
  l.aperture = o.aperture;
  l.vignette = o.vignette;
  l.vignetteSize = o.vignetteSize;
  l.vignetteIntensity = o.vignetteIntensity;
  l.border = o.border;
  l.logo = o.logo;
  l.logoPlacement = o.logoPlacement;
}

// Copies raw bits without limiting them; range checks happen only on the way back in. The out
// array must hold 22 words, and word 8 receives fov.
void PhotoLook_ToWords(const PhotoLook& look, float fov, uint32_t out[kPhotoLookSavedWords]) {
  for (uint32_t i = 0; i < kPhotoLookSavedWords; ++i) {
    const LookSavedWord& w = kLookSavedWords[i];
    // The table addresses the global look; the same field of `look`.
    const void* field = w.storage ? reinterpret_cast<const uint8_t*>(&look) +
                                        (static_cast<const uint8_t*>(w.storage) -
                                         reinterpret_cast<const uint8_t*>(&g_photoLook))
                                  : nullptr;
    if (!field) std::memcpy(&out[i], &fov, 4);
    else std::memcpy(&out[i], field, 4);
  }
}

// The look and fov pointers must both be valid, since word 8 is written through fov. Every word is
// written, so nothing of the earlier look survives in the saved fields, while fields outside the
// table, such as blur and options, keep their values.
void PhotoLook_FromWords(const uint32_t in[kPhotoLookSavedWords], PhotoLook* look, float* fov) {
  for (uint32_t i = 0; i < kPhotoLookSavedWords; ++i) {
    const LookSavedWord& w = kLookSavedWords[i];
    void* field = w.storage ? reinterpret_cast<uint8_t*>(look) +
                                  (static_cast<const uint8_t*>(w.storage) - reinterpret_cast<const uint8_t*>(&g_photoLook))
                            : static_cast<void*>(fov);
    if (w.isInt) {
      int32_t v;
      // Filter and border treat an out-of-range index as none, so 18 loads as filter 0 and not as
      // the last filter. Other integers are clamped: a logo of 9 becomes 5.
      std::memcpy(&v, &in[i], 4);
      // A filter or frame index outside its name table names nothing.
      if (i == kLookSavedFilterWord || i == kLookSavedBorderWord) v = (v < 0 || v > int32_t(w.max)) ? 0 : v;
      else v = v < int32_t(w.min) ? int32_t(w.min) : (v > int32_t(w.max) ? int32_t(w.max) : v);
      std::memcpy(field, &v, 4);
    } else {
      float v;
      std::memcpy(&v, &in[i], 4);
      // Subtracting a value from itself gives 0 only for finite numbers, so NaN and both
      // infinities take the reset value, while a finite 500 for white point is clamped to 370.
      v = (v - v == 0.0f) ? LookClampF(v, w.min, w.max) : w.reset;
      std::memcpy(field, &v, 4);
    }
  }
}

// Without a profile nothing is saved. The change notice comes after the write, so the block is
// complete when the host hears of it.
void PhotoMode_SaveLook() {
  uint32_t* block = PhotoModeHost_Get()->ProfileLookBlock();
  if (!block) return;
  PhotoLook_ToWords(g_photoLook, PhotoMode_State().fov, block);
  PhotoModeHost_Get()->ProfileLookChanged();
}

void PhotoMode_LoadLook() {
  const uint32_t* block = PhotoModeHost_Get()->ProfileLookBlock();
  if (!block) return;
  // Starts from the current view and is handed back through PhotoMode_State() only after the
  // conversion has replaced it with a value in range.
  float fov = PhotoMode_State().fov;
  PhotoLook_FromWords(block, &g_photoLook, &fov);
  PhotoMode_State().fov = fov;
  PhotoMode_State().angles.z = g_photoLook.roll;
}

// Brightness and white point return to what the display had at entry, and the field of view to
// savedFov. Only settings change here; the next look and option steps switch the presets off.
void PhotoMode_ResetAll() {
  PhotoModeState& s = PhotoMode_State();
  s.fov = s.savedFov;
  g_photoLook.whitePointNits = g_lookEntryWhitePoint;
  g_photoLook.brightness = g_lookEntryBrightness;
  g_photoLook.roll = 0.0f;
  s.angles.z = 0.0f;
  s.restrictCameraIndex = 4;
  for (const LookLookVariable& v : kLookVariables) {
    if (!v.resettable) continue;
    if (v.isInt) *static_cast<int32_t*>(v.storage) = int32_t(v.reset);
    else *static_cast<float*>(v.storage) = v.reset;
  }
}

// Switches off the look presets but not the frame, which PhotoMode_EndScreens handles. Forgetting
// the current filter and grain afterwards keeps later steps from switching them off again.
void PhotoMode_ClearLookPresets() {
  LookActivate(g_photoPresets.contrast, 0.0f);
  LookActivate(g_photoPresets.saturation, 0.0f);
  LookActivate(g_photoPresets.exposure, 0.0f);
  LookActivate(g_photoPresets.dof, 0.0f);
  LookActivate(g_photoPresets.vignette, 0.0f);
  LookActivate(g_photoPresets.filmGrain, 0.0f);
  LookActivate(g_photoPresets.currentFilter, 0.0f);
  g_photoPresets.currentFilter = 0;
  g_photoPresets.currentGrain = 0;
}

void PhotoMode_BeginScreens() {
  PhotoModeHost* h = PhotoModeHost_Get();
  h->Controller_SetPhotoFlag(true);
  h->PlayerCamera_Keep();
  h->ApplyDisplayOptions();
  // Recorded before the look's own values are chosen, because the exit and PhotoMode_ResetAll both
  // return to them. A later visit starts from the brightness and white point photo mode last used,
  // not from these.
  g_lookEntryBrightness = h->DisplayBrightness();
  g_lookEntryWhitePoint = h->DisplayWhitePoint();
  if (g_lookHaveLastDisplay) {
    g_photoLook.brightness = g_lookLastBrightness;
    g_photoLook.whitePointNits = g_lookLastWhitePoint;
  } else {
    g_photoLook.brightness = g_lookEntryBrightness;
    g_photoLook.whitePointNits = g_lookEntryWhitePoint;
  }
  g_lookRestoreHud = false;
  // Both conditions must be read before the page is closed and the request cleared, or the exit
  // could not tell that the HUD has to come back.
  if (h->PageOpenAndActive(kLookHudPage) || h->HudRestoreRequested()) {
    g_lookRestoreHud = true;
    h->ClosePage(kLookHudPage);
  }
  h->ClearHudRestoreRequest();
  h->CloseOverlayPage();
  if (h->PageOpen(kLookSecondHudPage)) h->ClosePage(kLookSecondHudPage);
  h->SetInputSet(1);
  if (!h->PageOpenAndActive(kPhotoModePage)) h->RequestInGamePage(kLookPhotoPageIndex);
  h->FlushHudRequests();
  h->ResetElement(kPhotoModePage, 0x0A55FD22u);
  h->ResetElement(kPhotoModePage, 0xA106CC34u);
  // The hide switches start off on each visit, whatever the last one left in them.
  g_photoLook.hideBrom = g_photoLook.hideEnemies = 0;
}

void PhotoMode_EndScreens() {
  PhotoModeHost* h = PhotoModeHost_Get();
  h->PlayerCamera_Restore();
  // Kept before the display goes back to its entry values, so the next visit can resume with photo
  // mode's own brightness and white point.
  g_lookLastBrightness = g_photoLook.brightness;
  g_lookLastWhitePoint = g_photoLook.whitePointNits;
  g_lookHaveLastDisplay = true;
  h->SetDisplayValues(g_lookEntryBrightness, g_lookEntryWhitePoint);
  h->SetBrightness(g_lookEntryBrightness);
  if (h->PageOpenAndActive(kPhotoModePage)) h->ClosePage(kPhotoModePage);
  h->SetInputSet(0);
  if (g_lookRestoreHud) {
    h->RequestInGamePage(kLookHudPageIndex);
    h->FlushHudRequests();
    g_lookRestoreHud = false;
  }
  // The frame preset is still on at this point and would stay over the game's picture if it were
  // not switched off here.
  LookActivate(g_photoPresets.currentFrame, 0.0f);
  g_photoPresets.currentFrame = 0;
  if (!h->FlowKeepsPhotoFlag()) h->Controller_SetPhotoFlag(false);
}

void PhotoMode_FormatFov(float fov, char* out, uint32_t size) { std::snprintf(out, size, "%.3f", double(fov)); }
// Shows half the stored value in metres, so a setting of 42 reads "21.0m". As with the other
// formatter, text that does not fit in size is cut short.
void PhotoMode_FormatFocalDistance(float focalDistance, char* out, uint32_t size) {
  std::snprintf(out, size, "%.1fm", double(focalDistance * 0.5f));
}
