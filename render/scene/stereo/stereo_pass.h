// The stereoscopic pair: with stereo output on, the finished scene is turned
// into a left image (into the main colour target) and a right image (into
// the second-eye target) by one full-screen reprojection, each pixel moved
// across by a parallax that grows with its distance beyond the zero-parallax
// plane; at composite time the second-eye overlay stages (the engine's
// second stage list) are drawn again into the second-eye target.
//
//   Stereo_RenderEyes(flush);          // before the overlay's back buffer
//   Stereo_RenderSecondEyeStages();    // at the frame's composite
//
// Main thread, inside the frame. "Render.Stereo.Trace" prints each pass.
#pragma once
#include <cstdint>

#include "render/core/frame/stereo_resources.h"

struct StereoState {
  bool eyesRendered = false;
  bool secondEyeInProgress = false;
  bool allowed = true;  // StereoAllowed
  uint32_t eyePasses = 0, secondEyePasses = 0;
};
StereoState* Stereo_State();
bool* Stereo_TraceSwitch();

void Stereo_RenderEyes(bool flush);
void Stereo_RenderSecondEyeStages();
// StereoAllowed: the player controller and the HUD set it.
void Stereo_SetAllowed(bool allowed);
bool Stereo_Allowed();

// The reprojection's programs for the device stand-in's rasteriser.
void Stereo_RegisterPrograms();

// The constants for render size W x H, the camera's near and far planes and
// the strength.
StereovisionConsts Stereo_BuildConstants(float width, float height, float nearClip, float farClip, float strength);
// The view distance of a depth-buffer value.
float Stereo_ViewDistance(const StereovisionConsts& k, float depth);
// The horizontal parallax of a pixel at depth-buffer value d (in texture
// units).
float Stereo_Parallax(const StereovisionConsts& k, float depth);
// The reprojection of one pixel: `depthAt(u)` gives the scene's depth-buffer
// value at u (on row v); out the u at which each eye samples the colour.
using StereoDepthFn = float (*)(float u, const void* context);
void Stereo_EyeCoordinates(const StereovisionConsts& k, float u, StereoDepthFn depthAt, const void* context,
                           float* leftU, float* rightU);
