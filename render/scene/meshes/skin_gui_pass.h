// The skinned models of the GUI's pass: a menu's model view and the HUD's
// awareness model draw their posed model into the GUI's own colour target
// (the one bound while the menus draw), not into the scene's deferred
// targets, which the menus never show. Between Begin and End every colour
// draw of the skinned renderer comes here: the skin vertex program, the
// camera's viewport in pixels of the bound target, a depth buffer of the
// pass's own (cleared by Begin) that keeps the nearest of both faces, no blending, and a
// forward light of the menus' own: the material's albedo under an ambient
// term and one key light from above the viewer's left shoulder, written as
// the display shows it (the final target's linear view, as the 2D batches).
//
//   SkinGuiPass_Begin();                 // after the camera and viewport are set
//   ModelInstance_RefreshPose(m, ...);   // the skinning hand-off draws here
//   SkinGuiPass_End();                   // targets, viewport and states back
//
// A model posed before the menus draw (the HUD's, in the player's render
// step) is queued for the frame and drawn when the GUI's pass starts:
//
//   SkinGuiPass_Queue(model);            // this frame, under the current camera
//   SkinGuiPass_DrawQueued();            // the GUI's pass, before its pages, over the scene's depth
//   SkinGuiPass_Forget(model);           // its owner frees it
//
// Main thread, inside a frame; nothing is drawn while the renderer is
// inactive.
#pragma once
#include <cstdint>

class GpuDepthTarget;
class ModelInstance;
struct Mat44;
struct PosePalette;
struct SkinnedModel;

// "SkinGuiParams" at pixel slot 7 (64 bytes): the albedo (rgb, alpha), the
// direction towards the key light (world, unit), its colour, the ambient.
constexpr uint32_t kSkinGuiParamsSlot = 7;
struct SkinGuiParams {
  float albedo[4];
  float lightDirection[4];
  float lightColour[4];
  float ambient[4];
};
static_assert(sizeof(SkinGuiParams) == 64, "SkinGuiParams is 64 bytes");
constexpr uint32_t kSkinGuiQueueSize = 8;

// The lit colour of one surface point (the program's arithmetic): albedo x
// (ambient + light colour x max(n . l, 0)), alpha the albedo's.
void SkinGuiPass_Shade(const SkinGuiParams& params, const float normal[3], float out[4]);
// A linear colour channel as the display shows it (sRGB encoded, clamped to
// 0..1): what the program writes.
float SkinGuiPass_ToDisplay(float linear);
// The direction towards the key light for a camera orientation (rows: right,
// up, forward): up and to the left, behind the viewer.
void SkinGuiPass_LightDirection(const float right[3], const float up[3], const float forward[3], float out[3]);

// False (and nothing bound) without an active renderer or a colour target.
// `overScene`: a model standing in the world (the HUD's) is tested against
// the scene's depth (where it does not match the target, a copy of it read
// at each pixel's scaled place), so the walls and bodies in front of it
// hide it; a model view's draws over the menus alone.
bool SkinGuiPass_Begin(bool overScene = false);
// Whether the scene's depth serves a w x h target as it is: its size, all
// of it drawn (no render scale below 1).
bool SkinGuiPass_SceneDepthFits(const GpuDepthTarget* scene, uint32_t w, uint32_t h);
// Fills `own` with the scene's depth read, for each of its pixels, at the
// nearest place of the scene's drawn area (its size over the render scale's
// part of the scene's); false (nothing written) when the formats or pixel
// sizes differ or a memory is missing.
bool SkinGuiPass_CopyScaledDepth(GpuDepthTarget* scene, GpuDepthTarget* own);
void SkinGuiPass_End();
bool SkinGuiPass_Active();
// The colour draw of one LOD in the pass (the skinned renderer's colour
// draw comes here while the pass is active).
void SkinGuiPass_DrawLod(ModelInstance* model, const SkinnedModel* lod, const PosePalette* pose, const Mat44* bones);
// Models drawn by the pass since Begin (tests and traces).
uint32_t SkinGuiPass_ModelsDrawn();

// A model for this frame's GUI pass (at most kSkinGuiQueueSize; a model
// already queued is kept once). False when the queue is full.
bool SkinGuiPass_Queue(ModelInstance* model);
// Draws this frame's queued models under the current camera, one pass per
// model, and empties the queue; models queued in an earlier frame are
// dropped undrawn.
void SkinGuiPass_DrawQueued();
void SkinGuiPass_Forget(ModelInstance* model);
uint32_t SkinGuiPass_QueuedCount();

void SkinGuiPass_RegisterPrograms();
void SkinGuiPass_Release();
