// A firearm's blueprint properties, the game-type scoring settings that the
// bullet code uses for score and hit-part scales, the difficulty scales and
// the blueprint class tests.
//
//   const AttribSet* furtherKey = Firearm_ApplyBlueprint(f);   // once, at initialise
//   const ScoringSettings& s = ScoringSettings_Get();          // read once per run
//   float scale = HitParts_MaxDamageScale(record);
#pragma once
#include <cstdint>

#include "game/weapons/damage/bullet_hit_detail.h"  // kHitPartCount

struct AttribSet;
class Firearm;

constexpr uint32_t kModeSettingsBlueprintClass = 0x72ADFECFu;
constexpr uint32_t kScoringGameTypes = 15;
constexpr uint32_t kModeSettingsCount = 4;

// The firearm's blueprint (weapon blueprints 0x9372777f, its id); null
// when it has none.
const AttribSet* Weapon_GetBlueprint(const Firearm* f);
// Runs the weapon base's initialise, then copies the firearm properties
// into its fields and fills the clip. The further blueprint key's node, or
// null without a blueprint.
const AttribSet* Firearm_ApplyBlueprint(Firearm* f);
// Single-round reloading as the settings allow it: off when the weapon
// difficulty ignores it or the server setting is off.
bool Firearm_IsSingleRoundReload(const Firearm* f);

struct ScoringSettings {
  float scoreFactors[5] = {1, 20, 40, 100, 100};
  float distancePoints[5] = {50, 100, 150, 200, 300};
  float legs = 1.5f, arms = 1.0f, head = 3.0f, chest = 2.5f, gut = 2.0f;
  float multiKillFactor = 0.5f;
  int32_t streakCap = 4;
  float streakFactor = 0.5f;
  float distanceExponent = 1.05f;
  float itemHitScore = 1.0f;
  float movingTargetFactor = 1.0f;
  float scoreStep = 5.0f;
  float ownerFlagFactor = 1.5f;
};

// The settings of the current game type, read on the first call (later
// calls keep them); the defaults when the game type is outside the key
// table or its blueprint is missing.
const ScoringSettings& ScoringSettings_Get();
// Forgets what was read, so the next call reads again (level tests).
void ScoringSettings_Reset();
// The mode-settings blueprint of a mode index; null for key 0, a missing
// blueprint or an index outside the table (said on the console).
const AttribSet* ModeSettings_GetBlueprint(uint32_t modeIndex);

// The hit-part score scale of a hit part's group.
float HitPart_ScoreScale(int32_t hitPart);
// Over the set bytes of a hit-part record (one byte per hit part):
// the largest score scale, at least 1.0; the largest damage scale of the
// weapon difficulty's resistance classes for the damage type, 0 when none.
float HitParts_MaxDamageScale(const uint8_t* record);
float HitParts_MaxDifficultyScale(const uint8_t* record, uint32_t damageType);
// The product of the AI, weapon and tactical difficulties' ScoreMultiplier.
float Difficulty_GetScoreMultiplier();

// Whether a blueprint key is a weapon kind (by itself or its class chain in
// the weapon or projectile blueprints), and whether either holds it.
bool BlueprintClass_IsWeaponKind(uint32_t key);
bool BlueprintClass_Exists(uint32_t key);
