// The light tree: the shared two-child box tree over the accepted lights of
// the pool (leaf payloads are Light records), rebuilt after every change of
// the light set and at least every 101st update, refitted in between.
#pragma once
#include <cstdint>

#include "physics/geometry/bvh_tree.h"
#include "render/scene/lights/light.h"

// LightTree::lastUpdate.
enum : uint8_t { kLightTreeUpdateNone = 0, kLightTreeUpdateBuilt = 1, kLightTreeUpdateRefitted = 2 };

// A build that needs a deeper stack leaves the tree empty.
constexpr uint32_t kLightTreeStackLimit = 31;

struct LightTree {
  BvhTree bvh;
  // ---- what the last update did (a statistic for the lighting trace).
  uint8_t lastUpdate = kLightTreeUpdateNone;
};

// Null before LightSystem_Init and after LightSystem_Shutdown.
LightTree* Light_Tree();

void LightTree_Clear(LightTree* tree);
// Builds over the iterator's records (a recording iterator remembers the
// frame's camera light). False only when memory ran out or the tree would
// be too deep; the tree is then empty.
bool LightTree_Build(LightTree* tree, bool recordCamera);
void LightTree_Refit(LightTree* tree);
// Frame handler: locks the set, then rebuilds or refits the tree.
void LightTree_Update();
// Its stage in the update list (the name hash of "LightTree_Update"), right
// before the environment's visibility stage 0x1F61F48D; the frame's drawing
// unlocks the set after the scene (LightSystem_Unlock).
constexpr uint32_t kLightTreeUpdateStage = 0x7119F5B4u;
constexpr uint32_t kLightTreeUpdateBeforeStage = 0x1F61F48Du;

using LightTreeFrustumFn = void (*)(void* context, Light* light, uint32_t planeMask);
// Every leaf whose box is not wholly outside the current view planes.
void LightTree_QueryFrustum(const LightTree* tree, LightTreeFrustumFn fn, void* context);
using LightTreePointFn = void (*)(void* context, Light* light);
// Every leaf whose box holds the point (inclusive).
void LightTree_VisitPoint(const LightTree* tree, const Vec3& point, LightTreePointFn fn, void* context);
