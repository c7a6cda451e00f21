// The query tree: the two-child box tree over the query set's placed
// objects (bvh_tree.h), rebuilt when membership changed, refitted once a
// frame and rebuilt after 100 refits. It serves the per-frame visibility
// walk (visible objects synchronise their models) and the entity pass of ray
// casts.
//
//   QueryTree_Refresh();                         // the game frame, after the camera
//   QueryTree_VisibilityWalk();                  // first-list stage 0xBF4A3073
//   if (PlacedObject_QueryAll(&query, &hit)) ... // the entity pass of a cast
//   QueryTree_Free();                            // level reset
#pragma once
#include <cstdint>

struct BvhTree;
struct RayQuery;
struct RayHit;
struct RayPlace;

constexpr uint32_t kStageVisibilityPass = 0xBF4A3073u;

// The tree record (nodes, counts, refit state, dirty flag).
BvhTree* QueryTree_Get();
void QueryTree_Refresh();
bool QueryTree_Build();
void QueryTree_Refit();
// Frees the nodes and zeroes the counts; the refit limit returns to 100.
void QueryTree_Free();
// Marks the tree for rebuilding (an object joined or left the query set).
void QueryTree_SetDirty();
// Walks the tree against the current view from all five planes, re-testing
// occlusion every 10 to 20 frames per node; calls SyncModel on the visible
// objects that are neither pending destruction nor suppressed.
void QueryTree_VisibilityWalk();
// The visibility pass of the frame: refreshes a dirty tree, then walks it.
void QueryTree_VisibilityPass();

// The entity pass of a ray cast: while a game runs, the query tree; outside
// a game the physical objects' pass. True when something was hit nearer.
bool PlacedObject_QueryAll(const RayQuery* query, RayHit* hit);

// The places of the query set's objects for a batch of read-only casts
// (ray_read_only.h), main thread: each taken with the getters a cast calls
// (which cache what they read, so a worker may not call them). Fills up to
// capacity places (in the set's order) and returns the set's member count;
// nothing outside a game.
uint32_t PlacedObject_TakeRayPlaces(RayPlace* out, uint32_t capacity);

// The ray pass over the physical-object set used outside a game (the
// physical objects install it; null: no hit).
using PhysicalObjectRayPass = bool (*)(const RayQuery& query, RayHit* hit);
void PlacedObject_SetPhysicalRayPass(PhysicalObjectRayPass pass);

// Binds QueryTree_VisibilityPass to first-list stage 0xBF4A3073 (false
// while the engine's stages are not registered).
bool QueryTree_BindVisibilityPass();
// Binds the visibility pass to its first-list stage at start-up and frees
// the tree at shutdown (called by the entity framework's install).
void PlacedObjects_Install();
