// The glint of a scoped rifle aimed at the player: a light effect at the
// scope whose brightness grows the more directly the rifle points at the
// local player, drawn by the weapon's presentation when the firearm asks.
//
//   ScopeGlint_RegisterVariables();   // game start
//   ScopeGlint_ReadSettings();        // a firearm applies its blueprint
//   ScopeGlint_Update(fx);            // this frame's glint
#pragma once
#include <cstdint>

struct WeaponFx;

// The cones and values every glint shares (radians and cosines).
struct ScopeGlintSettings {
  float innerAngle, innerCos;
  float outerAngle, outerCos;
  float viewConeCos;
  float glintValue;
  float innerMinBrightness, outerMinBrightness, aboutFireBrightness;
};
ScopeGlintSettings* ScopeGlint_Settings();

// "Corvane.ScopeGlint.InnerMinBrightness", ".OuterMinBrightness" and
// ".AboutFireBrightness" (0.1 to 1.0).
void ScopeGlint_RegisterVariables();
// The angles from the tactical-difficulty blueprint; nothing without one.
void ScopeGlint_ReadSettings();
// Back to the initial cones (level set-up and teardown).
void ScopeGlint_ResetSettings();
// The brightness for the cosine between the aim and the direction to the
// player; false outside the outer cone.
bool ScopeGlint_Brightness(float cosine, float* brightness);
// False when nothing was shown.
bool ScopeGlint_Update(WeaponFx* fx);
