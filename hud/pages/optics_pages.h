// The binoculars and scope pages' handlers: while an optic is up its page
// takes the "hud" page down, blends a depth-of-field preset in over a
// quarter second, plays the scope's entry effect along its curve and ages
// the scope's ammunition and stance read-outs.
//
//   ScopePage_Register();          // "HUD.Scope.OnInit" ... once
//   ScopePage_OnInit();            // the page opened
//   ScopePage_OnUpdate(dt);        // every frame while open
//   ScopePage_OnDeInit();
//
// Main thread.
#pragma once
#include <cstdint>

struct Curve;

// The in-game page ids of the scope and binoculars pages.
constexpr uint32_t kScopePageId = 0xC4C126C5u;
constexpr uint32_t kBinocularsPageId = 0x9656E430u;  // "Binoculars"

struct OpticTuning {
  uint32_t presetId = 0;
  float nearStart = -9999.9f, nearEnd = -10.0f, farStart = 20.0f, farEnd = 50.0f;
  float blendTime = 0.0f;
  // The scope only.
  uint32_t entryPresetId = 0;
  float entryDuration = 1.0f, entryTimer = 0.0f;
  const Curve* entryCurve = nullptr;
  float displayTime = 3.0f;
};
OpticTuning& BinocularsPage_Tuning();
OpticTuning& ScopePage_Tuning();

// The four distances at a blend time, near and far offsets added, scaled
// in, then shifted past the limit (the pages' rule).
void OpticTuning_Values(const OpticTuning& tuning, float nearOffset, float farOffset, float limit, float out[4]);

void BinocularsPage_Register();
void ScopePage_Register();
void ScopePage_RegisterVariables();

void BinocularsPage_OnInit();
void BinocularsPage_OnUpdate(float dt);
void BinocularsPage_OnDeInit();
void ScopePage_OnInit();
void ScopePage_OnUpdate(float dt);
void ScopePage_OnDeInit();
void ScopePage_RenderAwarenessMeter2D();
// The player controller's restart of the entry effect.
void ScopePage_RestartEntry();


// "Qel.HUD.Scope.DisplayHeartBeat".
bool& ScopePage_DisplayHeartBeat();
