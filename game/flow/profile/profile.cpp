/*
 * Owns the single static profile record, gives it its start values, and pushes its settings into
 * the controller, camera, render, audio and difficulty services. A static object runs
 * Profile_InitDefaults during start-up; Profile_Reset later rebuilds progress and options on
 * request. Edited copies come back through Profile_SetOptions and Profile_SetProgress, which
 * compare member by member and raise `changed`; of the code here, only Profile_InitDefaults lowers
 * it. Setting options applies them at once, while a record that was filled directly needs
 * Profile_ApplyLoaded. The shake switch g_cameraShakeOn remembers the last applied option, so
 * running shakes are stopped only when it goes from on to off.
 */
#include "game/flow/profile/profile.h"

#include <cstddef>
#include <cstring>
#include <iterator>

#include "animation/services/camera_service.h"
#include "app/input/key_bindings.h"
#include "app/platform_glue/platform_glue.h"
#include "app/settings/display_settings.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/time/clock.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/profile/loadout.h"
#include "game/flow/services/game_player_controllers.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_difficulty.h"
#include "resources/blueprint.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_mixer.h"
#include "resources/services/render_service.h"

// The level lists answer the campaign and co-op positions of a level.
int32_t LevelList_IndexOf(uint32_t levelId, bool coop);

namespace {

// Zeroed before any constructor runs, so the reference from Profile_Get is valid even during
// static initialization; the start values follow from g_profileStartValues below.
Profile g_profile;
bool g_cameraShakeOn = true;

constexpr uint32_t kProfilePlayerBlueprint = 0xC53E9AE1;
constexpr uint32_t kProfileControlSettings = 0xC3E17480;
constexpr uint32_t kProfileSensitivityA = 0xAB311FE8;
constexpr uint32_t kProfileSensitivityB = 0xB2E2C547;
// Subtitles are on by default in this menu language.
constexpr uint32_t kProfileSubtitleLanguage = 7;

// Copies the bits instead of converting the value: 1.0f gives 0x3F800000, not 1. Photo-mode words
// are stored as such bit patterns.
uint32_t ProfileFloatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// The byte range of one member, for ProfileBytesDiffer. A member without a row in its table is
// invisible to the comparison, so a change to it alone would not raise `changed`; a new field
// needs a new row.
struct ProfileFieldSpan {
  size_t offset;
  size_t size;
};

// Every member of ProfileProgress (padding bytes between members never count).
const ProfileFieldSpan kProfileProgressSpans[] = {
    {offsetof(ProfileProgress, collectedA), sizeof(ProfileProgress::collectedA)},
    {offsetof(ProfileProgress, collectedB), sizeof(ProfileProgress::collectedB)},
    {offsetof(ProfileProgress, createdDay), sizeof(ProfileProgress::createdDay)},
    {offsetof(ProfileProgress, createdMonth), sizeof(ProfileProgress::createdMonth)},
    {offsetof(ProfileProgress, createdYear), sizeof(ProfileProgress::createdYear)},
    {offsetof(ProfileProgress, reserved1), sizeof(ProfileProgress::reserved1)},
    {offsetof(ProfileProgress, spareWord), sizeof(ProfileProgress::spareWord)},
    {offsetof(ProfileProgress, currentLevel), sizeof(ProfileProgress::currentLevel)},
    {offsetof(ProfileProgress, furthestLevel), sizeof(ProfileProgress::furthestLevel)},
    {offsetof(ProfileProgress, currentCoopLevel), sizeof(ProfileProgress::currentCoopLevel)},
    {offsetof(ProfileProgress, furthestCoopLevel), sizeof(ProfileProgress::furthestCoopLevel)},
    {offsetof(ProfileProgress, levelFlags), sizeof(ProfileProgress::levelFlags)},
    {offsetof(ProfileProgress, levelWords), sizeof(ProfileProgress::levelWords)},
    {offsetof(ProfileProgress, unlockedWeapons), sizeof(ProfileProgress::unlockedWeapons)},
    {offsetof(ProfileProgress, newWeapons), sizeof(ProfileProgress::newWeapons)},
    {offsetof(ProfileProgress, dialogueTextEnabled), sizeof(ProfileProgress::dialogueTextEnabled)},
    {offsetof(ProfileProgress, subtitlesEnabled), sizeof(ProfileProgress::subtitlesEnabled)},
    {offsetof(ProfileProgress, reserved2), sizeof(ProfileProgress::reserved2)},
    {offsetof(ProfileProgress, reserved3), sizeof(ProfileProgress::reserved3)},
    {offsetof(ProfileProgress, spawnOption), sizeof(ProfileProgress::spawnOption)},
    {offsetof(ProfileProgress, controllerOption), sizeof(ProfileProgress::controllerOption)},
    {offsetof(ProfileProgress, frontEndOption), sizeof(ProfileProgress::frontEndOption)},
    {offsetof(ProfileProgress, tutorialsEnabled), sizeof(ProfileProgress::tutorialsEnabled)},
    {offsetof(ProfileProgress, tutorialFlags), sizeof(ProfileProgress::tutorialFlags)},
    {offsetof(ProfileProgress, displayObjectiveMarkers), sizeof(ProfileProgress::displayObjectiveMarkers)},
    {offsetof(ProfileProgress, hideAdsOnStartup), sizeof(ProfileProgress::hideAdsOnStartup)},
    {offsetof(ProfileProgress, tutorialFlagCount), sizeof(ProfileProgress::tutorialFlagCount)},
    {offsetof(ProfileProgress, difficulty), sizeof(ProfileProgress::difficulty)},
    {offsetof(ProfileProgress, coopDifficulty), sizeof(ProfileProgress::coopDifficulty)},
    {offsetof(ProfileProgress, altDifficulty), sizeof(ProfileProgress::altDifficulty)},
    {offsetof(ProfileProgress, settingsPreset), sizeof(ProfileProgress::settingsPreset)},
    {offsetof(ProfileProgress, loadoutRifle), sizeof(ProfileProgress::loadoutRifle)},
    {offsetof(ProfileProgress, loadoutSecondary), sizeof(ProfileProgress::loadoutSecondary)},
    {offsetof(ProfileProgress, loadoutPistol), sizeof(ProfileProgress::loadoutPistol)},
    {offsetof(ProfileProgress, loadoutItems), sizeof(ProfileProgress::loadoutItems)},
    {offsetof(ProfileProgress, loadoutItemCounts), sizeof(ProfileProgress::loadoutItemCounts)},
    {offsetof(ProfileProgress, hasCustomLoadout), sizeof(ProfileProgress::hasCustomLoadout)},
    {offsetof(ProfileProgress, loadoutWordA), sizeof(ProfileProgress::loadoutWordA)},
    {offsetof(ProfileProgress, loadoutWordB), sizeof(ProfileProgress::loadoutWordB)},
    {offsetof(ProfileProgress, adversarialBulletCam), sizeof(ProfileProgress::adversarialBulletCam)},
    {offsetof(ProfileProgress, keepScopeZoomLevel), sizeof(ProfileProgress::keepScopeZoomLevel)},
    {offsetof(ProfileProgress, bulletCamFrequency), sizeof(ProfileProgress::bulletCamFrequency)},
};

// Every member of ProfileOptions (padding bytes between members never count).
const ProfileFieldSpan kProfileOptionsSpans[] = {
    {offsetof(ProfileOptions, optionWord), sizeof(ProfileOptions::optionWord)},
    {offsetof(ProfileOptions, optionA), sizeof(ProfileOptions::optionA)},
    {offsetof(ProfileOptions, optionB), sizeof(ProfileOptions::optionB)},
    {offsetof(ProfileOptions, optionC), sizeof(ProfileOptions::optionC)},
    {offsetof(ProfileOptions, reduceMouseLag), sizeof(ProfileOptions::reduceMouseLag)},
    {offsetof(ProfileOptions, optionD), sizeof(ProfileOptions::optionD)},
    {offsetof(ProfileOptions, optionE), sizeof(ProfileOptions::optionE)},
    {offsetof(ProfileOptions, cameraShake), sizeof(ProfileOptions::cameraShake)},
    {offsetof(ProfileOptions, sensitivity1), sizeof(ProfileOptions::sensitivity1)},
    {offsetof(ProfileOptions, sensitivity2), sizeof(ProfileOptions::sensitivity2)},
    {offsetof(ProfileOptions, sensitivity3), sizeof(ProfileOptions::sensitivity3)},
    {offsetof(ProfileOptions, sensitivity4), sizeof(ProfileOptions::sensitivity4)},
    {offsetof(ProfileOptions, optionF), sizeof(ProfileOptions::optionF)},
    {offsetof(ProfileOptions, optionValue1), sizeof(ProfileOptions::optionValue1)},
    {offsetof(ProfileOptions, optionValue2), sizeof(ProfileOptions::optionValue2)},
    {offsetof(ProfileOptions, optionG), sizeof(ProfileOptions::optionG)},
};

// Compares only the listed ranges and stops at the first that differs. In ProfileProgress the two
// collected arrays fill bytes 0..136 and createdDay starts at 140, so bytes 137..139 are padding
// that a memcmp of the whole struct would wrongly count. Floats are compared as bits: 0.0f and
// -0.0f differ.
bool ProfileBytesDiffer(const void* a, const void* b, const ProfileFieldSpan* spans, size_t count) {
  const uint8_t* pa = static_cast<const uint8_t*>(a);
  const uint8_t* pb = static_cast<const uint8_t*>(b);
  for (size_t i = 0; i < count; ++i) {
    if (std::memcmp(pa + spans[i].offset, pb + spans[i].offset, spans[i].size) != 0) return true;
  }
  return false;
}

// The three custom ids are filled along with the id, although ProfileProgress_ApplyDifficulty
// reads them only when the id is 0.
void ProfileDifficultyFill(ProfileDifficulty& d) {
  d.id = d.customWeaponSettings = d.customTacticalSettings = d.customAiSettings = kDifficultyMedium;
}

// The step shared by Profile_SetOptions and Profile_ApplyLoaded. The controller call receives no
// options, so the block passed in directly feeds only the camera shake and the mouse-lag setting.
void ProfileApplyControllerAndRender(const ProfileOptions& options) {
  GamePlayerControllers_Get()->LocalController_ReadSettings();
  Profile_ApplyCameraShake(options);
  RenderService_Get()->SetReduceMouseLag(options.reduceMouseLag != 0);
}

// The profile exists with its start values before anything reads it.
struct ProfileStartValues {
  // Runs during static initialization, so everything Profile_InitDefaults calls, such as
  // Blueprint_FindProperty and CameraService_Get, has to work that early.
  ProfileStartValues() { Profile_InitDefaults(); }
};
ProfileStartValues g_profileStartValues;

}  // namespace

namespace {
// Sixteen values are written out; the language fills the remaining six of the 22 words with zero.
const float kProfilePhotoStart[kProfilePhotoModeWords] = {0.5f, 200.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f,
                                                          1.45f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f};
}  // namespace

// Words 6, 11, 14 and 17..22 (counting from 1) are integers 0: the same bits as 0.0f.
uint32_t Profile_PhotoModeStartWord(uint32_t index) {
  // An index of 22 or more answers 0 instead of reading past the table.
  return index < kProfilePhotoModeWords ? ProfileFloatBits(kProfilePhotoStart[index]) : 0u;
}
// The indices here count from 0, so integer words 6, 11 and 14 are indices 5, 10 and 13, and 16
// upwards are integers too. Index 4 also starts at zero but is a float, so the type cannot be told
// from the start value.
bool Profile_PhotoModeWordIsFloat(uint32_t index) {
  return index < 16 && index != 5 && index != 10 && index != 13;
}

Profile& Profile_Get() { return g_profile; }
bool CameraShake_Enabled() { return g_cameraShakeOn; }

// Clears the whole record first, then sets the fields that must not start at zero. Unlike
// ProfileProgress_Reset it unlocks no weapons, sets no default loadout and leaves the creation
// date at zero.
void Profile_InitDefaults() {
  Profile& p = g_profile;
  std::memset(&p, 0, sizeof(p));
  p.valid = 1;
  p.changed = 0;
  for (uint32_t i = 0; i < kProfilePhotoModeWords; ++i) p.photoMode[i] = Profile_PhotoModeStartWord(i);

  ProfileProgress& g = p.progress;
  g.spawnOption = 1;
  g.controllerOption = 1;
  g.tutorialsEnabled = 1;
  g.displayObjectiveMarkers = 1;
  g.hideAdsOnStartup = 1;
  g.tutorialFlagCount = kProfileTutorialFlags;
  ProfileDifficultyFill(g.difficulty);
  ProfileDifficultyFill(g.coopDifficulty);
  ProfileDifficultyFill(g.altDifficulty);
  g.settingsPreset = 2;
  g.adversarialBulletCam = 1;
  g.keepScopeZoomLevel = 1;
  g.bulletCamFrequency = 2;

  for (float& v : p.volumes) v = 1.0f;
  // The clear above also wiped this pointer, so it has to be set again after it. The profile only
  // points at the shared object and does not own it.
  p.display = &g_displaySettings;
  ProfileOptions_Reset(p.options, false);
  for (StatsBlock& s : p.stats) Stats_Clear(s);
  p.lastSavedSlot = 1;
  // The global and the camera service are set together, so that the early return in
  // Profile_ApplyCameraShake starts from a matching pair.
  g_cameraShakeOn = true;
  CameraService_Get()->CameraShake_SetProfileSwitch(true);
}

// With keepFlags set, optionB, optionC, reduceMouseLag and optionD keep the caller's values; the
// other fields assigned here are reset either way.
void ProfileOptions_Reset(ProfileOptions& o, bool keepFlags) {
  o.optionWord = 0;
  o.optionA = 0;
  if (!keepFlags) {
    o.optionB = 1;
    o.optionC = 0;
    o.reduceMouseLag = 0;
    o.optionD = 0;
  }
  o.optionE = 1;
  o.cameraShake = 1;
  o.sensitivity1 = o.sensitivity2 = o.sensitivity3 = o.sensitivity4 = 0.5f;
  // Key A feeds sensitivities 1 and 3, key B feeds 2 and 4. The last three reads pass the
  // sensitivity1 just read where the first passes 0.5, so sensitivity1 must be read first. If the
  // property is not found, all four stay at 0.5.
  const AttribSet* set = Blueprint_FindProperty(kProfilePlayerBlueprint, kProfileControlSettings);
  if (set) {
    o.sensitivity1 = AttribSet_GetFloat(set, kProfileSensitivityA, 0.5f);
    o.sensitivity2 = AttribSet_GetFloat(set, kProfileSensitivityB, o.sensitivity1);
    o.sensitivity3 = AttribSet_GetFloat(set, kProfileSensitivityA, o.sensitivity1);
    o.sensitivity4 = AttribSet_GetFloat(set, kProfileSensitivityB, o.sensitivity1);
  }
}

// Starts a new game's progress and stamps it with the current local date. The three difficulty
// choices, frontEndOption and the loadoutWord pair are not assigned here.
void ProfileProgress_Reset(ProfileProgress& g) {
  std::memset(g.collectedA, 0, sizeof(g.collectedA));
  std::memset(g.collectedB, 0, sizeof(g.collectedB));
  const LocalDateTime& now = Time_GetLocalDateTime();
  g.createdDay = now.day;
  g.createdMonth = now.month;
  g.createdYear = now.year;
  g.currentLevel = g.furthestLevel = g.currentCoopLevel = g.furthestCoopLevel = 0;
  std::memset(g.levelFlags, 0, sizeof(g.levelFlags));
  std::memset(g.levelWords, 0, sizeof(g.levelWords));
  std::memset(g.unlockedWeapons, 0, sizeof(g.unlockedWeapons));
  std::memset(g.newWeapons, 0, sizeof(g.newWeapons));
  g.dialogueTextEnabled = 0;
  g.subtitlesEnabled = Platform_CurrentLanguage() == kProfileSubtitleLanguage ? 1 : 0;
  g.spawnOption = 1;
  g.controllerOption = 0;
  g.tutorialsEnabled = 1;
  std::memset(g.tutorialFlags, 0, sizeof(g.tutorialFlags));
  g.displayObjectiveMarkers = 1;
  g.hideAdsOnStartup = 1;
  g.tutorialFlagCount = kProfileTutorialFlags;
  g.settingsPreset = 2;
  g.adversarialBulletCam = 1;
  g.keepScopeZoomLevel = 1;
  g.bulletCamFrequency = 2;
  g.hasCustomLoadout = 0;
  Profile_UnlockWeapons(g, kLoadoutDefaultUnlocks);
  // Cleared a second time, after the unlock, so that no weapon of the starting set is left listed
  // as new.
  std::memset(g.newWeapons, 0, sizeof(g.newWeapons));
  ProfileProgress_SetDefaultLoadout(g);
}

// Rebuilds the record but does not push volumes or options to their services; Profile_ApplyLoaded
// does that. Photo mode, `changed` and lastSavedSlot are not written here.
void Profile_Reset(Profile& p) {
  p.tutorialPromptShown = 0;
  p.tutorialPromptArmed = 0;
  Stats_Clear(p.stats[kStatsAllKinds]);
  ProfileProgress_Reset(p.progress);
  for (float& v : p.volumes) v = 1.0f;
  ProfileOptions_Reset(p.options, false);
  // ProfileOptions_Reset does not touch these last four fields, so the full reset sets them
  // itself.
  p.options.optionF = 0;
  p.options.optionValue1 = 0.5f;
  p.options.optionValue2 = 0.5f;
  p.options.optionG = 0;
  // The key-binding and display calls take no profile: they act on shared settings, whichever
  // record was passed in.
  KeyBindings_ResetToDefault();
  DisplaySettings_ResetDefaults();
  DisplaySettings_Read();
}

void Profile_ApplyCameraShake(const ProfileOptions& options) {
  const bool on = options.cameraShake != 0;
  // The shakes' outputs follow the switch; turning it off also stops every
  // running shake.
  CameraService_Get()->CameraShake_SetProfileSwitch(on);
  // Applying the same value again ends here. With the switch on, a first call with cameraShake 0
  // goes on to stop the shakes; a second such call returns early.
  if (on == g_cameraShakeOn) return;
  g_cameraShakeOn = on;
  if (!on) CameraService_Get()->CameraShake_StopAll();
}

// The comparison has to come before the copy, since afterwards the two blocks would always match.
// Passing p.options itself is allowed: nothing differs, the copy is skipped because memcpy must
// not overlap, and the settings are still applied. The return value is the resulting mouse-lag
// setting, not success.
bool Profile_SetOptions(Profile& p, const ProfileOptions& options) {
  if (ProfileBytesDiffer(&p.options, &options, kProfileOptionsSpans, std::size(kProfileOptionsSpans))) p.changed = 1;
  if (&p.options != &options) std::memcpy(&p.options, &options, sizeof(ProfileOptions));
  ProfileApplyControllerAndRender(p.options);
  return p.options.reduceMouseLag != 0;
}

bool ProfileOptions_Differ(const ProfileOptions& a, const ProfileOptions& b) {
  return ProfileBytesDiffer(&a, &b, kProfileOptionsSpans, std::size(kProfileOptionsSpans));
}
bool ProfileProgress_Differ(const ProfileProgress& a, const ProfileProgress& b) {
  return ProfileBytesDiffer(&a, &b, kProfileProgressSpans, std::size(kProfileProgressSpans));
}

// Stores and marks only. A changed difficulty takes effect through
// ProfileProgress_ApplyDifficulty, which is a separate call.
void Profile_SetProgress(Profile& p, const ProfileProgress& progress) {
  if (ProfileBytesDiffer(&p.progress, &progress, kProfileProgressSpans, std::size(kProfileProgressSpans))) p.changed = 1;
  if (&p.progress != &progress) std::memcpy(&p.progress, &progress, sizeof(ProfileProgress));
}

// Entry i of the volumes belongs to entry i of kProfileVolumeCategories, so both must keep the
// same order. The array needs four entries, and the values are passed on unclamped.
void Profile_ApplyVolumes(const float volumes[4]) {
  AudioMixer* audio = AudioMixer_Get();
  for (uint32_t i = 0; i < 4; ++i) audio->SoundCategory_SetVolume(kProfileVolumeCategories[i], volumes[i]);
}

// Brings the services in line with the record without raising `changed`. Difficulty and display
// settings are not applied here.
void Profile_ApplyLoaded(Profile& p) {
  Profile_ApplyVolumes(p.volumes);
  ProfileApplyControllerAndRender(p.options);
}

// The current level follows every call, completed or not; the furthest level only ever moves
// forward in list order. In single-player it may jump: with the furthest at position 3, completing
// position 5 records 5.
void ProfileProgress_SetLevel(ProfileProgress& g, uint32_t levelId, bool completed) {
  if (GameType_IsSinglePlayer()) {
    const int32_t f = LevelList_IndexOf(g.furthestLevel, false);
    const int32_t n = LevelList_IndexOf(levelId, false);
    g.currentLevel = levelId;
    if (completed && n > f) g.furthestLevel = levelId;
    return;
  }
  // Every other game type takes the co-op path. A stored level with a negative position counts as
  // position 0.
  int32_t a = LevelList_IndexOf(g.furthestLevel, false);
  if (a < 0) a = 0;
  int32_t b = LevelList_IndexOf(g.furthestCoopLevel, true);
  if (b < 0) b = 0;
  const int32_t e = LevelList_IndexOf(levelId, false);
  const int32_t c = LevelList_IndexOf(levelId, true);
  g.currentCoopLevel = levelId;
  // The level must lie beyond the co-op record and also be the next step of either list. With a =
  // 4 and b = 2, co-op position 3 passes as b + 1, while co-op position 5 passes only if its
  // campaign position is 5. A negative c always fails, since b is at least 0.
  if (completed && c > b && (e == a + 1 || c == b + 1)) g.furthestCoopLevel = levelId;
}

// An id of 0 selects the custom form with its three sub-ids; any other id is selected directly.
// useAlt matters only in single-player.
void ProfileProgress_ApplyDifficulty(const ProfileProgress& g, bool useAlt) {
  GameMultiplayerDifficulty* mp = GameMultiplayerDifficulty_Get();
  if (GameType_IsSinglePlayer()) {
    const ProfileDifficulty& d = useAlt ? g.altDifficulty : g.difficulty;
    if (d.id != 0) {
      mp->Difficulty_Select(false, d.id);
    } else {
      mp->Difficulty_SetCustom(false, d.customWeaponSettings, d.customTacticalSettings, d.customAiSettings);
    }
    return;
  }
  // Adversarial games leave the difficulty service as it is.
  if (GameType_IsFrontEndAdversarial()) return;
  const ProfileDifficulty& d = g.coopDifficulty;
  // Co-op gives the same choice to both values of the service's first argument, false and then
  // true; single-player sets only false.
  for (int copy = 0; copy < 2; ++copy) {
    if (d.id != 0) {
      mp->Difficulty_Select(copy == 1, d.id);
    } else {
      mp->Difficulty_SetCustom(copy == 1, d.customWeaponSettings, d.customTacticalSettings, d.customAiSettings);
    }
  }
}

uint32_t Profile_CurrentLevelId(bool coop) {
  return coop ? g_profile.progress.currentCoopLevel : g_profile.progress.currentLevel;
}

// Writes the live record directly: `changed` is not raised and the furthest level does not move.
void Profile_SetCurrentLevelId(bool coop, uint32_t levelId) {
  if (coop) {
    g_profile.progress.currentCoopLevel = levelId;
  } else {
    g_profile.progress.currentLevel = levelId;
  }
}

// Flips bit 0, so 0 and 1 swap. This writes the record directly, without the compare and apply
// steps of Profile_SetOptions.
void Profile_ToggleInvertedLook() { g_profile.options.optionA ^= 1; }
