// The light-shaft entries' tree and frame pass, and the cone meshes the
// light-shaft renderer draws. The entries and their pool are in
// render/scene/lights/light_shaft_record.h (early in the link order, so the
// entities and containers that own shafts reach them); the tree is the one
// of vis_tree.h over their world boxes.
//
//   LightShafts_RenderFrame();   // render stage: rebuild or refit, cull, draw
//
// Main thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "render/scene/lights/light_shaft_record.h"
#include "render/scene/visibility/vis_tree.h"

// The per-frame pass: the tree rebuilt after changes (or refitted), the
// renderer's frame begun, the tree culled, texture slot 10 unbound and the
// renderer's closing rasterizer state set.
void LightShafts_RenderFrame();
void LightShaftTree_Build();
void LightShaftTree_Refit();
void LightShaftTree_Cull();
// Frees the nodes and resets the tree state (refit limit 100).
void LightShaftTree_Release();
VisTree* LightShaftTree_Get();
// The leaf action: nothing while the shaft is not shown; else its owner is
// told, the shaft is drawn and its flare (when on) submitted at the
// position plus the flare's offset.
void LightShaftObject_DrawVisible(LightShaftObject* entry);
// Engine reset: every entry destroyed, the blocks freed, the tree released.
void LightShafts_EmptyPool();
// Engine shutdown: the same, and the pool object freed.
void LightShafts_FreePool();

// Seven floats per vertex: sin a, cos a, 0, u, t, 1 - t, t.
constexpr uint32_t kLightShaftConeVertexFloats = 7;
// Writes `rings` bands of 2 (segments + 2) vertices each: one strip from ring
// 0 to ring `rings`, odd rings turned by half a segment, each band's ends
// doubled to join the next.
void LightShaft_BuildConeMesh(uint32_t segments, uint32_t rings, std::vector<float>* out);
