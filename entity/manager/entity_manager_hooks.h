// The points where the entity manager calls into subsystems built after it
// (the physics world, the query and pickup trees, the engine entity
// classes). Each point holds one function, none by default: an empty point
// does nothing. The owners set their functions at start-up; tests set
// recording doubles.
//
//   EntityManagerHook_Install(kEntityManagerHookClearBroadphase, &Physics_ClearGrids);
#pragma once
#include <cstdint>

enum EntityManagerHookPoint : uint32_t {
  // Level clear: empty the physics world's three broadphase grids and mark
  // the static broadphase for rebuilding.
  kEntityManagerHookClearBroadphase = 0,
  // Level reset, in this order: free the query tree of the placed objects,
  // the pickup tree, and the table kept by an engine entity class.
  kEntityManagerHookFreeQueryTree = 1,
  kEntityManagerHookFreePickupTree = 2,
  kEntityManagerHookFreeEngineClassTable = 3,
  // Frame housekeeping: the dynamic lights update themselves.
  kEntityManagerHookLightPass = 4,
  // Frame housekeeping after the lights: the effect volumes weigh the camera
  // and switch their particle effects.
  kEntityManagerHookEffectVolumePass = 5,
  kEntityManagerHookCount = 6,
};

using EntityManagerHookFn = void (*)();
// Sets the point's function (null empties it); points out of range are
// ignored.
void EntityManagerHook_Install(EntityManagerHookPoint point, EntityManagerHookFn fn);
EntityManagerHookFn EntityManager_Hook(EntityManagerHookPoint point);
// Calls the point's function when it has one.
void EntityManager_CallHook(EntityManagerHookPoint point);
