// The level's environment geometry as the scene draws it: the items of the
// loaded environment list (one indexed range of the shared buffers each,
// with two materials and a box) sorted into categories by material, a
// four-wide box tree over their boxes, a background job that marks the
// items in view each frame, the opaque, water and transparent passes, the
// light and cascade shadow draws and the streaming priorities of their
// textures.
//
//   EnvGeometry_Install();              // follows every load and release of the list
//   EnvGeometry_StartVisibility();      // frame handler: submits the visibility job
//   EnvGeometry_OpaquePass();           // render step
//   EnvGeometry_TransparentPass();      // render step after the light drawing
//   EnvGeometry_Release();              // waits for the job, frees what it made
#pragma once
#include <cstdint>
#include <vector>

#include "foundation/math/vec.h"
#include "foundation/spatial/bvh4.h"
#include "render/core/resources/environment_geometry.h"

struct LightDrawEntry;
struct MaterialRecord;
struct ShadowCasterItem;

// One item of the list as stored (64 bytes): the loader's range record.
using EnvDrawItem = EnvironmentRange;
constexpr uint32_t kEnvItemNoSunShadow = 1u;  // options bit 0

constexpr uint32_t kEnvStartVisibilityKey = 0x1F61F48Du;  // update list
constexpr uint32_t kEnvOpaquePassKey = 0xA07F31CAu;       // first list
constexpr uint32_t kEnvTransparentPassKey = 0x36F2F1D1u;  // first list

// The categories of the sorted list: [0, plainCount) plain, then masked,
// decal, water and transparent ranges. A start of -1 marks an empty
// category (its end is then -1 + count).
struct EnvGeometryRanges {
  int32_t plainCount = 0;
  int32_t maskedStart = -1, maskedCount = 0, maskedEnd = -1;
  int32_t decalStart = -1, decalCount = 0, decalEnd = -1, firstBlendedDecal = -1;
  int32_t waterStart = -1, waterCount = 0, waterEnd = -1;
  int32_t transparentStart = -1, transparentCount = 0, transparentEnd = -1;
  bool rangesComputed = false;
  bool refractionVisible = false;
};
const EnvGeometryRanges* EnvGeometry_Ranges();

// ---- life
// Hooks the passes to the loader's list (after each load: the visibility
// arrays and the tree; before each release: EnvGeometry_Release).
void EnvGeometry_Install();
void EnvGeometry_AllocateVisibility();
// Builds the tree over the item boxes (boxes that are not finite count as
// empty); false when memory ran out (no tree).
bool EnvGeometry_BuildTree();
void EnvGeometry_CreateVisibilityJob();
void EnvGeometry_DestroyVisibilityJob();
// Waits for a pending visibility job, then frees the arrays and the tree
// and empties every range.
void EnvGeometry_Release();

// ---- visibility
void EnvGeometry_StartVisibility();
// The handler on a given frame number (tests).
void EnvGeometry_StartVisibilityOnFrame(uint32_t frame);
void EnvGeometry_RunVisibility();
void EnvGeometry_MarkVisible(uint32_t item);
void EnvGeometry_WaitVisibility();
// True while a submitted job has not been waited for.
bool EnvGeometry_VisibilityPending();

// ---- categories and passes
void EnvGeometry_ComputeRanges();
void EnvGeometry_OpaquePass();
void EnvGeometry_TransparentPass();
void EnvGeometry_Draw(uint32_t mode);  // 0 opaque, 1 transparent
void EnvGeometry_DrawWater();
bool EnvGeometry_DrawLightShadowFaces(LightDrawEntry* entry, uint32_t face);
void EnvGeometry_DrawLightShadow(LightDrawEntry* entry);
void EnvGeometry_DrawCascadeShadow(uint32_t row);

// ---- texture streaming: raises the priorities of the visible items'
// textures within the streaming distance of the view.
struct EnvStreamingView {
  Vec3 position{};
  Vec3 forward{0, 0, 1};
  float zoom = 1.0f;
};
void EnvGeometry_UpdateStreaming(float distance);
void EnvGeometry_UpdateStreamingFrom(const EnvStreamingView& view, float distance);
// The priority of one item (0: none), as the streaming update computes it.
uint32_t EnvGeometry_ItemPriority(const EnvDrawItem& item, const EnvStreamingView& view, float radius);

// ---- what the tests and the cascade culling read
uint32_t EnvGeometry_ItemCount();
const EnvDrawItem* EnvGeometry_Item(uint32_t index);  // null past the end
uint8_t* EnvGeometry_Visible();  // one byte per item, 255 in view (written by the job)
ShadowCasterItem* EnvGeometry_Casters();              // the cascade culling's list
const Bvh4* EnvGeometry_Tree();
// The item in leaf slot position p of the tree.
uint32_t EnvGeometry_LeafItem(uint32_t position);
// The draws and binds of the last pass (items drawn; buffer and material
// binds made).
struct EnvPassStats {
  std::vector<uint32_t> items;  // drawn, in order
  uint32_t indexBinds = 0, vertexBinds = 0, materialLookups = 0;
};
const EnvPassStats* EnvGeometry_LastPassStats();
// Prints the ranges drawn per pass ("Render.Environment.Trace").
bool* EnvGeometry_TraceSwitch();
