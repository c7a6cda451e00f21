/*
 * Turns the angle between a rifle's aim and the direction to the player into a brightness and
 * spawns a light effect of that strength at the scope bone. One shared settings object feeds all
 * glints: the tactical difficulty sets its cones, the console variables set its brightness floors,
 * and a reset restores only the cones. ScopeGlint_Update gets the view from the weapon effects
 * host, asks ScopeGlint_Brightness for the value and shows nothing outside the outer cone.
 */
#include "game/weapons/firing/scope_glint.h"

#include <cmath>

#include "app/console_registry.h"
#include "foundation/streams/attrib_set.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_difficulty.h"
#include "game/weapons/firing/weapon_fx.h"

namespace {

constexpr float kRadiansPerDegree = 0.017453292f;
constexpr float kInnerCap = 0.83f;

ScopeGlintSettings MakeDefaults() {
  ScopeGlintSettings s{};
  s.innerAngle = 5.0f * kRadiansPerDegree;
  s.innerCos = std::cos(s.innerAngle);
  s.outerAngle = 20.0f * kRadiansPerDegree;
  s.outerCos = std::cos(s.outerAngle);
  s.viewConeCos = s.outerCos;
  s.glintValue = 10.0f;
  s.innerMinBrightness = 0.6f;
  s.outerMinBrightness = 0.25f;
  s.aboutFireBrightness = 1.0f;
  return s;
}

ScopeGlintSettings g_settings = MakeDefaults();

}  // namespace

ScopeGlintSettings* ScopeGlint_Settings() { return &g_settings; }

void ScopeGlint_RegisterVariables() {
  // Settable from the console window's typed lines too.
  ConsoleScope scope(kConsoleDefaultContextMask | 1);
  Console_RegisterVariable(u"Corvane.ScopeGlint.InnerMinBrightness", kConsoleVarFloat,
                           ConsoleVarDesc_Float(&g_settings.innerMinBrightness, 0.1f, 1.0f));
  Console_RegisterVariable(u"Corvane.ScopeGlint.OuterMinBrightness", kConsoleVarFloat,
                           ConsoleVarDesc_Float(&g_settings.outerMinBrightness, 0.1f, 1.0f));
  Console_RegisterVariable(u"Corvane.ScopeGlint.AboutFireBrightness", kConsoleVarFloat,
                           ConsoleVarDesc_Float(&g_settings.aboutFireBrightness, 0.1f, 1.0f));
}

void ScopeGlint_ResetSettings() {
  const ScopeGlintSettings d = MakeDefaults();
  // Copied field by field because the three brightness values belong to the console variables;
  // assigning the whole struct would throw away what was typed there.
  g_settings.innerAngle = d.innerAngle;
  g_settings.innerCos = d.innerCos;
  g_settings.outerAngle = d.outerAngle;
  g_settings.outerCos = d.outerCos;
  g_settings.viewConeCos = d.viewConeCos;
  g_settings.glintValue = d.glintValue;
}

void ScopeGlint_ReadSettings() {
  const AttribSet* tactical = GameMultiplayerDifficulty_Get()->Difficulty_GetTacticalBlueprint();
  if (!tactical) return;
  g_settings.outerAngle = AttribSet_GetFloat(tactical, 0x9B6627C2u, 20.0f) * kRadiansPerDegree;
  // Each cosine must be renewed with its angle, since ScopeGlint_Brightness picks the cone by
  // cosine but blends by angle.
  g_settings.outerCos = std::cos(g_settings.outerAngle);
  g_settings.innerAngle = AttribSet_GetFloat(tactical, 0x9B0E559Du, 5.0f) * kRadiansPerDegree;
  g_settings.innerCos = std::cos(g_settings.innerAngle);
  g_settings.viewConeCos = std::cos(AttribSet_GetFloat(tactical, 0xBACC65F6u, 20.0f) * kRadiansPerDegree);
  g_settings.glintValue = AttribSet_GetFloat(tactical, 0x5F62566Fu, 10.0f);
}

bool ScopeGlint_Brightness(float c, float* brightness) {
  const ScopeGlintSettings& s = g_settings;
  // Written as a negation so that a NaN cosine is refused too.
  if (!(c >= s.outerCos)) return false;
  // A dot of two unit vectors can round just past 1.
  const float angle = std::acos(c > 1.0f ? 1.0f : c);
  const float inner = s.innerMinBrightness, outer = s.outerMinBrightness;
  float b;
  if (c >= s.innerCos) {
    // With the defaults, 2.5 degrees gives t = 0.5 and 0.5 * 0.6 + 0.5 = 0.8; 1 degree gives 0.92,
    // which the cap lowers to 0.83.
    const float t = s.innerAngle > 0.0f ? (s.innerAngle - angle) / s.innerAngle : 1.0f;
    if (inner == 1.0f || t <= 0.0f) b = inner;
    else if (t >= 1.0f) b = 1.0f;
    else b = (1.0f - t) * inner + t;
    if (b > kInnerCap) b = kInnerCap;
  } else {
    const float span = s.outerAngle - s.innerAngle;
    // With the defaults, 12.5 degrees gives t = 7.5 / 15 = 0.5 and a brightness of 0.5 * 0.25 +
    // 0.5 * 0.6 = 0.425. Cones of equal size give t = 0 and avoid the division.
    const float t = span > 0.0f ? (s.outerAngle - angle) / span : 0.0f;
    b = outer;
    if (outer != inner && t > 0.0f) b = t >= 1.0f ? inner : (1.0f - t) * outer + t * inner;
  }
  *brightness = b;
  return true;
}

bool ScopeGlint_Update(WeaponFx* fx) {
  if (!fx || !fx->def) return false;
  const uint32_t effect = fx->def->words[kFxWordGlintEffect], bone = fx->def->words[kFxWordGlintBone];
  if (effect == 0 || bone == 0) return false;
  Vec3 aimPoint, aim, player;
  if (!WeaponFxHost_Get()->GlintView(fx->weapon, &aimPoint, &aim, &player)) return false;
  Vec3 d = Vec3_Sub(player, aimPoint);
  Vec3_Normalize(&d);
  // Both vectors need unit length, or their dot product would not be the cosine that
  // ScopeGlint_Brightness expects.
  Vec3_Normalize(&aim);
  float b = 0.0f;
  if (!ScopeGlint_Brightness(Vec3_Dot(d, aim), &b)) return false;
  WeaponFx_SpawnEffectAtBone(fx, effect, bone, b, b + 0.17f);
  return true;
}
