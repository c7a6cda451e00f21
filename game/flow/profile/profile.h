// The player profile: the one record the game keeps about the player from
// one run to the next (progress, collectibles, unlocks and the custom
// loadout, difficulties, options, volumes, photo-mode and display settings,
// statistics). There is exactly one, a static object living for the whole
// run; the front end edits copies of its parts and hands them back through
// Profile_SetOptions and Profile_SetProgress, the game reads it directly.
//
//   Profile& p = Profile_Get();
//   ProfileOptions o = p.options;  o.cameraShake = 0;
//   Profile_SetOptions(p, o);       // sets p.changed when o differs
//
// The stored form (save slot 0) is written field by field by the profile
// save file; its block versions are declared here with the record.
//
// Main thread only.
#pragma once
#include <cstdint>

#include "game/flow/profile/difficulty_ids.h"
#include "game/flow/profile/stats_block.h"

struct DisplaySettings;

// Versions of the stored record and its blocks.
constexpr uint32_t kProfileRecordVersion = 100009;
constexpr uint32_t kProfileRecordOldestVersion = 100000;
constexpr uint32_t kProfileProgressVersion = 48;
constexpr uint32_t kProfileProgressOldestVersion = 12;
constexpr uint32_t kProfileVolumesVersion = 2;
constexpr uint32_t kProfileDisplayVersion = 5;
constexpr uint32_t kProfileOptionsVersion = 15;
constexpr uint32_t kProfilePhotoModeVersion = 2;
constexpr uint32_t kProfileKeyBindingVersion = 8;

constexpr uint32_t kProfileCollectedACount = 37;
constexpr uint32_t kProfileCollectedBCount = 100;
constexpr uint32_t kProfileLevelFlagCount = 16;
constexpr uint32_t kProfileLevelWordCount = 11;
constexpr uint32_t kProfileWeaponSlots = 32;
constexpr uint32_t kProfileLoadoutItems = 6;
constexpr uint32_t kProfileTutorialFlags = 9;
constexpr uint32_t kProfilePhotoModeWords = 22;


// One difficulty choice: the blueprint id (0 = custom) and the three
// sub-blueprint ids of the custom form.
struct ProfileDifficulty {
  uint32_t id;
  uint32_t customWeaponSettings;
  uint32_t customTacticalSettings;
  uint32_t customAiSettings;
};

struct ProfileProgress {
  uint8_t collectedA[kProfileCollectedACount];
  uint8_t collectedB[kProfileCollectedBCount];
  uint32_t createdDay;    // day of month - 1
  uint32_t createdMonth;  // month - 1
  uint32_t createdYear;
  uint32_t reserved1;
  uint32_t spareWord;
  uint32_t currentLevel;
  uint32_t furthestLevel;
  uint32_t currentCoopLevel;
  uint32_t furthestCoopLevel;
  uint8_t levelFlags[kProfileLevelFlagCount];
  uint32_t levelWords[kProfileLevelWordCount];
  uint32_t unlockedWeapons[kProfileWeaponSlots];
  uint32_t newWeapons[kProfileWeaponSlots];
  uint8_t dialogueTextEnabled;
  uint8_t subtitlesEnabled;
  uint8_t reserved2;
  uint8_t reserved3;
  uint8_t spawnOption;
  uint8_t controllerOption;
  uint8_t frontEndOption;
  uint8_t tutorialsEnabled;
  uint8_t tutorialFlags[kProfileTutorialFlags];
  uint8_t displayObjectiveMarkers;
  uint8_t hideAdsOnStartup;
  uint32_t tutorialFlagCount;
  ProfileDifficulty difficulty;      // single-player
  ProfileDifficulty coopDifficulty;  // co-op games
  ProfileDifficulty altDifficulty;   // a second single-player choice
  uint32_t settingsPreset;
  uint32_t loadoutRifle;
  uint32_t loadoutSecondary;
  uint32_t loadoutPistol;
  uint32_t loadoutItems[kProfileLoadoutItems];
  uint8_t loadoutItemCounts[kProfileLoadoutItems];
  uint8_t hasCustomLoadout;
  uint32_t loadoutWordA;  // loadout page's last choice, single-player
  uint32_t loadoutWordB;  // the same in adversarial games
  // The game options page's own fields (stored from version 48; older
  // profiles keep the start values).
  uint8_t adversarialBulletCam;
  uint8_t keepScopeZoomLevel;  // written together with the byte before it
  int32_t bulletCamFrequency;  // 0..3
};

// The block shared as a whole with the option pages.
struct ProfileOptions {
  uint32_t optionWord;
  uint8_t optionA;  // inverted look
  uint8_t optionB;
  uint8_t optionC;
  uint8_t reduceMouseLag;
  uint8_t optionD;
  uint8_t optionE;
  uint8_t cameraShake;
  float sensitivity1;
  float sensitivity2;
  float sensitivity3;
  float sensitivity4;
  uint8_t optionF;
  float optionValue1;
  float optionValue2;
  uint8_t optionG;
};

// The four sound categories the profile volumes drive, in volume order.
constexpr uint32_t kProfileVolumeCategories[4] = {0xDD311953, 0xCC48DB33, 0xD2E24374, 0x06B2E132};

struct Profile {
  uint8_t valid;
  uint8_t changed;
  uint32_t photoMode[kProfilePhotoModeWords];  // f32 or i32 words (bit patterns)
  ProfileProgress progress;
  float volumes[4];
  // The display-settings object itself: the shell's one instance, of which
  // the profile stores four values.
  DisplaySettings* display;
  ProfileOptions options;
  StatsBlock stats[4];  // all kinds, single-player, co-op, adversarial
  uint8_t tutorialPromptShown;
  uint8_t tutorialPromptArmed;
  int32_t lastSavedSlot;
};

Profile& Profile_Get();

// The values at program start (run once before anything reads the profile;
// tests run it to start again).
void Profile_InitDefaults();
void Profile_Reset(Profile& profile);
void ProfileProgress_Reset(ProfileProgress& progress);
void ProfileOptions_Reset(ProfileOptions& options, bool keepFlags);
bool Profile_SetOptions(Profile& profile, const ProfileOptions& options);
// Member-wise comparisons (padding never counts), the tests the two
// setters above mark the profile changed by.
bool ProfileOptions_Differ(const ProfileOptions& a, const ProfileOptions& b);
bool ProfileProgress_Differ(const ProfileProgress& a, const ProfileProgress& b);
void Profile_SetProgress(Profile& profile, const ProfileProgress& progress);
void Profile_ApplyLoaded(Profile& profile);
void Profile_ApplyVolumes(const float volumes[4]);
// The camera-shake option against the global switch; a switch turned off
// stops every running shake.
void Profile_ApplyCameraShake(const ProfileOptions& options);
void ProfileProgress_SetLevel(ProfileProgress& progress, uint32_t levelId, bool completed);
void ProfileProgress_ApplyDifficulty(const ProfileProgress& progress, bool useAlt);

// The game's global camera-shake switch (on at start).
bool CameraShake_Enabled();

// The level being played: the single-player or the co-op one.
uint32_t Profile_CurrentLevelId(bool coop);
void Profile_SetCurrentLevelId(bool coop, uint32_t levelId);
// "Player.ChangeInvertedLook": flips optionA.
void Profile_ToggleInvertedLook();

// The photo-mode word at program start (its bit pattern), and whether the
// word holds a float (the others are integers).
uint32_t Profile_PhotoModeStartWord(uint32_t index);
bool Profile_PhotoModeWordIsFloat(uint32_t index);
