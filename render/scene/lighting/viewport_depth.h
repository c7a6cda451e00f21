// The far-background viewport: passes that must lie behind the whole scene
// (the sky, camera-relative particles) draw with the current viewport's
// minimum depth raised to 0.999, and put the viewport back afterwards.
//
//   Viewport_ClampFarDepth();
//   ... draw the background ...
//   Viewport_Restore();
#pragma once

constexpr float kViewportFarMinDepth = 0.999f;

// Saves the renderer's current viewport and re-applies it with its minimum
// depth raised to 0.999 (maximum kept), recorded as the current viewport.
// Nothing without a render device.
void Viewport_ClampFarDepth();
// Re-applies the saved viewport and records it. Nothing without a device.
void Viewport_Restore();
