// The firearm's blueprint properties, the scoring settings of the game
// type, the hit-part and difficulty scales and the blueprint class tests.
#include "game/weapons/firing/firearm_properties.h"

#include <initializer_list>

#include "animation/character/char_anim_ctrl.h"
#include "app/console.h"
#include "foundation/streams/attrib_set.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_difficulty.h"
#include "game/flow/services/game_multiplayer_server_settings.h"
#include "game/weapons/damage/damage_apply.h"
#include "game/weapons/firing/scope_glint.h"
#include "game/weapons/items/weapon_base.h"
#include "resources/blueprint.h"

namespace {
constexpr float kPropDegToRad = 0.017453292f;
constexpr uint32_t kWeaponBlueprintRegistry = 0x9372777Fu;
constexpr uint32_t kProjectileBlueprintRegistry = 0x2D6282F8u;
constexpr uint32_t kDefaultMuzzleBone = 0xF650EB61u;
constexpr uint32_t kScoreMultiplierKey = 0x97E32DD3u;  // "ScoreMultiplier"

float PropDeg(const AttribSet* e, uint32_t key, float defaultDegrees) {
  return AttribSet_GetFloat(e, key, defaultDegrees) * kPropDegToRad;
}
// Writes the bit in both directions, so a property read as false also clears a flag that an
// earlier apply had set; the other bits of the word stay as they were.
void PropFlag(uint32_t* word, uint32_t bit, bool on) { *word = on ? (*word | bit) : (*word & ~bit); }

ScoringSettings g_scoring;
// Tells a finished read from an untouched g_scoring, whose values alone can't show it because a
// read that found nothing leaves the defaults in place.
bool g_scoringRead = false;
// The mode-settings keys by mode index; the data names them (0: none).
const uint32_t kModeSettingsKeys[kModeSettingsCount] = {0, 0, 0, 0};

// Each read passes the field's present value as its default, so a property absent from the
// blueprint keeps what the field held. That is the struct's default only because the settings are
// fresh at the first read and rebuilt by ScoringSettings_Reset before another.
void ReadScoring(ScoringSettings* s) {
  const uint32_t type = GameType_Current();
  // The test comes before type is used as an index into kGameModeHashes; 14 is the last game type
  // accepted.
  if (type >= kScoringGameTypes) {
    Console_PrintfNarrow("Scoring settings: game type %u has no settings; the defaults apply", type);
    return;
  }
  const AttribSet* e = Blueprint_FindProperty(kModeSettingsBlueprintClass, kGameModeHashes[type]);
  if (!e) return;
  for (uint32_t k = 0; k < 5; ++k) {
    // The five keys of each array are consecutive numbers, so k = 2 reads 0xDBE7F8F7 here and
    // 0x3A4AE9B1 for the distance points.
    s->scoreFactors[k] = AttribSet_GetFloat(e, 0xDBE7F8F5u + k, s->scoreFactors[k]);
    s->distancePoints[k] = AttribSet_GetFloat(e, 0x3A4AE9AFu + k, s->distancePoints[k]);
  }
  s->legs = AttribSet_GetFloat(e, 0x0801FC92u, s->legs);
  s->arms = AttribSet_GetFloat(e, 0x9E4B8784u, s->arms);
  s->head = AttribSet_GetFloat(e, 0x8AF39980u, s->head);
  s->chest = AttribSet_GetFloat(e, 0x06AD31BFu, s->chest);
  s->gut = AttribSet_GetFloat(e, 0x90858374u, s->gut);
  s->multiKillFactor = AttribSet_GetFloat(e, 0x3B4A62E9u, s->multiKillFactor);
  s->streakCap = AttribSet_GetInt(e, 0xB8B23523u, s->streakCap);
  s->streakFactor = AttribSet_GetFloat(e, 0xB5C88922u, s->streakFactor);
  s->distanceExponent = AttribSet_GetFloat(e, 0x024C350Eu, s->distanceExponent);
  s->itemHitScore = AttribSet_GetFloat(e, 0x4BB7649Eu, s->itemHitScore);
  s->movingTargetFactor = AttribSet_GetFloat(e, 0xE96BC77Eu, s->movingTargetFactor);
  s->scoreStep = AttribSet_GetFloat(e, 0x5E67CC59u, s->scoreStep);
  s->ownerFlagFactor = AttribSet_GetFloat(e, 0xBE4BC22Cu, s->ownerFlagFactor);
}
}  // namespace

const AttribSet* Weapon_GetBlueprint(const Firearm* f) { return Blueprint_FindProperty(kWeaponBlueprintRegistry, f->id); }

const AttribSet* Firearm::BlueprintEntry() const { return Weapon_GetBlueprint(this); }

void Firearm::ApplyBlueprint() { Firearm_ApplyBlueprint(this); }

const AttribSet* Firearm_ApplyBlueprint(Firearm* f) {
  // The call is qualified because a plain f->ApplyBlueprint() would reach Firearm::ApplyBlueprint,
  // which calls this function again and would never end.
  f->WeaponBase::ApplyBlueprint();
  (void)ScoringSettings_Get();
  // The glint angles follow the tactical difficulty in force now.
  ScopeGlint_ReadSettings();
  const AttribSet* e = Weapon_GetBlueprint(f);
  // Without a blueprint the function stops here: props and the clip keep what they had, while the
  // base, the scoring settings and the glint angles have already been handled.
  if (!e) return nullptr;
  FirearmProperties& p = f->props;
  p.muzzleVelocity = AttribSet_GetFloat(e, 0xDA28923Eu, 300.0f);
  p.rateOfFire = AttribSet_GetFloat(e, 0xAAB7656Du, 0.0f);
  p.ammoType = AttribSet_GetHash(e, 0xA2AC3708u, 0);
  f->clipCapacity = AttribSet_GetInt(e, 0x1DFDA195u, 10);
  // The clamp has to come before the clip is filled: a size of -5 becomes 0, and clipRounds then
  // starts at 0 too.
  if (f->clipCapacity < 0) f->clipCapacity = 0;  // a negative size in the data holds nothing
  // Every apply fills the clip again, so calling this on a firearm in use discards its current
  // round count.
  f->clipRounds = f->clipCapacity;
  p.projectilesPerShot = AttribSet_GetInt(e, 0xBDF7C4B3u, 0);
  p.burstMin = AttribSet_GetInt(e, 0x38928185u, 0);
  p.burstMax = AttribSet_GetInt(e, 0x0A876B17u, 0);
  PropFlag(&f->flagWord, kFirearmFullAuto, AttribSet_GetBool(e, 0x1C3963E8u, false));
  PropFlag(&f->flagWord, kFirearmAutoReload, AttribSet_GetBool(e, 0x8CB0C66Du, false));
  PropFlag(&f->flagWord, kFirearmSilenced, AttribSet_GetBool(e, 0xE780E30Du, false));
  PropFlag(&f->flagWord, kFirearmNoRoundTaken, AttribSet_GetBool(e, 0x3F527AF7u, false));
  p.fireIntervalFromFx = AttribSet_GetBool(e, 0xDA7B9D28u, false);
  p.lowAmmoThreshold = AttribSet_GetFloat(e, 0x50FA6128u, 0.0f);
  p.canReload = AttribSet_GetBool(e, 0x3600E569u, true);
  p.reloadSingleBullet = AttribSet_GetBool(e, 0xC1447763u, false);
  // The spread angles and their defaults are degrees in the data and radians in props, so a
  // missing maximum spread of 1 degree is stored as about 0.01745.
  p.minSpread = PropDeg(e, 0x42091245u, 0.0f);
  p.maxSpread = PropDeg(e, 0x13FDFBD7u, 1.0f);
  p.baseSpread = PropDeg(e, 0x05A4D784u, 1.0f);
  p.spreadIncrement = PropDeg(e, 0xCEF714D6u, 1.0f);
  p.scaleIncrementByStance = AttribSet_GetBool(e, 0xA858679Cu, false);
  p.spreadCooldownDelay = AttribSet_GetFloat(e, 0x12F4DE65u, 1.0f);
  // The order of the keys decides which slot of spreadFactors each property fills, so an entry
  // can't be moved without changing what the readers of that slot get.
  static const uint32_t kSpreadFactorKeys[6] = {0xA434E780u, 0xCC3922DEu, 0xA45FE232u,
                                                0x265737EDu, 0x1A02BFE7u, 0x1A027E0Cu};
  for (uint32_t k = 0; k < 6; ++k) p.spreadFactors[k] = AttribSet_GetFloat(e, kSpreadFactorKeys[k], 1.0f);
  p.spreadCooldown = AttribSet_GetFloat(e, 0x554CD5DEu, 1.0f);
  p.updateFactor = AttribSet_GetFloat(e, 0x9E05EFBEu, 1.0f);
  // The aim and sway values are the player camera's aim and shoulder
  // offsets, three components each.
  static const uint32_t kAimSwayKeys[15] = {0xD351C48Au, 0xB4E3A269u, 0x96758048u, 0x18F5684Eu, 0x00973EADu,
                                            0xE839150Cu, 0x49978CD0u, 0x93C92611u, 0xDDFABF52u, 0x3D98CADAu,
                                            0x399A59B9u, 0x359BE898u, 0x01F3BF26u, 0xCF9E20E7u, 0x9D4882A8u};
  for (uint32_t k = 0; k < 15; ++k) p.aimSway[k] = AttribSet_GetFloat(e, kAimSwayKeys[k], 0.0f);
  Vec3* offsets[5] = {&f->aimOffsetA, &f->aimOffsetB, &f->shoulderOffsets[0], &f->shoulderOffsets[1],
                      &f->shoulderOffsets[2]};
  // Cuts the flat list of fifteen floats into five vectors: k = 1 takes entries 3, 4 and 5 for
  // aimOffsetB, and k = 4 takes 12, 13 and 14 for the last shoulder offset. The key order above
  // must keep x, y, z together.
  for (uint32_t k = 0; k < 5; ++k) *offsets[k] = Vec3{p.aimSway[3 * k], p.aimSway[3 * k + 1], p.aimSway[3 * k + 2]};
  p.muzzleBone = AttribSet_GetHash(e, 0x3A2380F6u, 0);
  // Catches a property that is present but zero as well as a missing one, so muzzleBone is not
  // left at 0.
  if (p.muzzleBone == 0) p.muzzleBone = kDefaultMuzzleBone;
  p.dryFireSound = AttribSet_GetHash(e, 0x8AE88296u, 0);
  p.dryFireSoundPlayer = AttribSet_GetHash(e, 0x48D1CA41u, 0);
  p.recoilCurve = AttribSet_GetHash(e, 0x01B978A2u, 0);
  p.aiAccuracyCurve = AttribSet_GetHash(e, 0x2AF0EE4Eu, 0);
  p.aiAccuracyDistance = AttribSet_GetFloat(e, 0x46E3066Eu, 200.0f);
  p.aiLowTargetFactor = AttribSet_GetFloat(e, 0xC2CF3763u, 1.0f);
  p.maxHeadshotRange = AttribSet_GetFloat(e, 0x475035BFu, 0.0f);
  p.scoreMultiplier = AttribSet_GetFloat(e, kScoreMultiplierKey, 1.0f);
  const AttribSet* difficulty = GameMultiplayerDifficulty_Get()->Difficulty_GetWeaponBlueprint();
  // The weapon's own factor scales the difficulty's value. With neither set the result is 1.0 *
  // 0.15 = 0.15; a weapon factor of 2.0 with a difficulty value of 0.3 gives 0.6. A missing
  // difficulty blueprint and a missing property in it both count as 0.15.
  p.spine02Factor = AttribSet_GetFloat(e, 0xEEAE0E4Fu, 1.0f) *
                    (difficulty ? AttribSet_GetFloat(difficulty, 0x8C4E4E5Du, 0.15f) : 0.15f);
  p.spine01Factor = AttribSet_GetFloat(e, 0x1A408E94u, 1.0f) *
                    (difficulty ? AttribSet_GetFloat(difficulty, 0x8464A3D0u, 0.15f) : 0.15f);
  p.explosion[0] = AttribSet_GetFloat(e, 0x3E470834u, 0.0f);
  p.explosion[1] = AttribSet_GetFloat(e, 0x66D5678Cu, 0.0f);
  p.radialNear = AttribSet_GetFloat(e, 0xEAE512D6u, 0.0f);
  p.radialFar = AttribSet_GetFloat(e, 0x5C3EDFA5u, 0.0f);
  p.projectileType = AttribSet_GetHash(e, 0x3E123CA3u, 3);
  p.clipAttachment = AttribSet_GetHash(e, 0xA3C6D6C1u, 0);
  // The marker bone is a property of the clip attachment's blueprint, not of the weapon's. With no
  // attachment key, or a key that finds nothing, clipMarkerBone keeps its former value.
  if (const AttribSet* clip = p.clipAttachment ? Blueprint_FindProperty(kAttachmentBlueprintClass, p.clipAttachment)
                                               : nullptr)
    f->clipMarkerBone = AttribSet_GetHash(clip, 0x0E875596u, 0);
  p.roundAttachment = AttribSet_GetHash(e, 0xBDA2FCA3u, 0);
  p.scopeAttachment = AttribSet_GetHash(e, 0xC80FBE77u, 0);
  p.pickupWeapon = AttribSet_GetHash(e, 0x5E55B5FBu, 0);
  p.pickupAmmo = AttribSet_GetHash(e, 0x62FD9289u, 0);
  // Falls back to the value already held, unlike the reads around it, which go back to a constant.
  p.endOfShotValue = AttribSet_GetFloat(e, 0xE9CB929Eu, p.endOfShotValue);
  p.furtherKey = AttribSet_GetHash(e, 0x2D39C978u, 0);
  // The caller gets null for a zero key, for a key the weapon registry doesn't hold and for a
  // firearm without a blueprint, so null alone doesn't tell which case it was.
  return p.furtherKey ? Blueprint_FindProperty(kWeaponBlueprintRegistry, p.furtherKey) : nullptr;
}

bool Firearm_IsSingleRoundReload(const Firearm* f) {
  // Without a blueprint the stored flag is the whole answer, and neither the difficulty nor the
  // server setting is asked.
  if (!Weapon_GetBlueprint(f)) return f->props.reloadSingleBullet;
  const AttribSet* difficulty = GameMultiplayerDifficulty_Get()->Difficulty_GetWeaponBlueprint();
  // The difficulty can only switch single-round reloading off; when it doesn't, the server setting
  // and the weapon's own flag must both be true.
  if (difficulty && AttribSet_GetBool(difficulty, 0xF5ECE2B5u, false)) return false;
  return GameMultiplayerServerSettings_Get()->ServerSettings_SingleBulletReload() && f->props.reloadSingleBullet;
}

// ---- scoring settings -------------------------------------------------------------

const ScoringSettings& ScoringSettings_Get() {
  if (!g_scoringRead) {
    // Set whatever ReadScoring finds, so an unknown game type prints its console line once instead
    // of on every hit that asks for a scale.
    g_scoringRead = true;
    ReadScoring(&g_scoring);
  }
  // Callers get a reference to the shared object, so one kept across ScoringSettings_Reset shows
  // the defaults and later the newly read values.
  return g_scoring;
}

void ScoringSettings_Reset() {
  // Clearing the flag alone would not be enough: ReadScoring falls back on the present values, so
  // a property missing for the next game type would inherit the previous type's number.
  g_scoring = ScoringSettings{};
  g_scoringRead = false;
}

const AttribSet* ModeSettings_GetBlueprint(uint32_t modeIndex) {
  if (modeIndex >= kModeSettingsCount) {
    Console_PrintfNarrow("Mode settings: index %u is outside the table", modeIndex);
    return nullptr;
  }
  const uint32_t key = kModeSettingsKeys[modeIndex];
  return key ? Blueprint_FindProperty(kModeSettingsBlueprintClass, key) : nullptr;
}

float HitPart_ScoreScale(int32_t hitPart) {
  const ScoringSettings& s = ScoringSettings_Get();
  const int32_t group = HitPart_GetGroup(hitPart);
  if (group >= 0 && group <= 3) return s.legs;
  if (group >= 4 && group <= 7) return s.arms;
  if (group == 8) return s.head;
  if (group == 9) return s.chest;
  return s.gut;
}

float HitParts_MaxDamageScale(const uint8_t* record) {
  // Starting at 1.0 makes it the floor: a null record, an empty one or parts scaled below 1 all
  // give 1.0. With the default settings, an arm (1.0) and the chest (2.5) set together give 2.5.
  float best = 1.0f;
  for (int32_t part = 0; record && part < int32_t(kHitPartCount); ++part)
    if (record[part]) {
      const float scale = HitPart_ScoreScale(part);
      if (scale > best) best = scale;
    }
  return best;
}

float HitParts_MaxDifficultyScale(const uint8_t* record, uint32_t damageType) {
  const AttribSet* difficulty = GameMultiplayerDifficulty_Get()->Difficulty_GetWeaponBlueprint();
  // Splits the groups just as HitPart_ScoreScale does, so a change to the group numbers has to be
  // made in both. Without a difficulty blueprint every part gets class 0.
  auto armourClass = [&](int32_t group) {
    const uint32_t key = group >= 0 && group <= 3   ? 0xBFC56AF6u   // LegDamageResistance
                         : group >= 4 && group <= 7 ? 0xC8D6E744u   // ArmDamageResistance
                         : group == 8               ? 0x3596B2C8u   // HeadDamageResistance
                         : group == 9               ? 0xF19D69E9u   // ChestDamageResistance
                                                    : 0x1D2FEA2Eu;  // GutDamageResistance
    return difficulty ? AttribSet_GetHash(difficulty, key, 0) : 0u;
  };
  float best = 0.0f;
  bool any = false;
  for (int32_t part = 0; record && part < int32_t(kHitPartCount); ++part)
    if (record[part]) {
      const float scale = DamageScale_Get(armourClass(HitPart_GetGroup(part)), damageType);
      // The first set part replaces the initial 0.0 whatever its scale; without the any flag, a
      // scale below 0 would lose to a start value that belongs to no part.
      if (!any || scale > best) best = scale;
      any = true;
    }
  return best;
}

float Difficulty_GetScoreMultiplier() {
  GameMultiplayerDifficulty* mp = GameMultiplayerDifficulty_Get();
  float product = 1.0f;
  // A missing blueprint or a missing property counts as 1, so multipliers of 1.5 and 2.0 with no
  // tactical blueprint give 3.0.
  for (const AttribSet* b :
       {mp->Difficulty_GetAIBlueprint(), mp->Difficulty_GetWeaponBlueprint(), mp->Difficulty_GetTacticalBlueprint()})
    if (b) product *= AttribSet_GetFloat(b, kScoreMultiplierKey, 1.0f);
  return product;
}

// ---- blueprint class tests -----------------------------------------------------------

bool BlueprintClass_IsWeaponKind(uint32_t key) {
  static const uint32_t kWeaponKinds[10] = {0xBC2221D0u, 0x0001BE71u, 0xA9FC16EAu, 0xFAE6DD91u, 0x11F1AA37u,
                                            0x4F13499Eu, 0x00333763u, 0x44312B0Du, 0xCCCFAFDAu, 0xD5A6F5E5u};
  const AttribSet* found = Blueprint_FindProperty(kWeaponBlueprintRegistry, key);
  // The projectile registry is asked only when the weapon registry has nothing, so a key held by
  // both is judged by its weapon entry.
  if (!found) found = Blueprint_FindProperty(kProjectileBlueprintRegistry, key);
  for (uint32_t kind : kWeaponKinds) {
    // A key that is itself one of the kinds passes even when neither registry holds it, so this
    // can be true where BlueprintClass_Exists is false.
    if (key == kind) return true;
    if (found && (found->parentKey == kind || AttribSet_HasId(found, kind, false))) return true;
  }
  return false;
}

bool BlueprintClass_Exists(uint32_t key) {
  return Blueprint_FindProperty(kWeaponBlueprintRegistry, key) || Blueprint_FindProperty(kProjectileBlueprintRegistry, key);
}
