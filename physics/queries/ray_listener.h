// The one watcher of the static rays that some callers report (a debug view
// draws them): each report hands it the ray, its result and the entity
// classes the caller stands for. Nothing is installed by default, and a
// report without a watcher costs one test.
//
//   RayListener_Install(&DrawRay, view);   // view comes back as `data`
//   ... RayQuery_CastStatic(q, &hit);
//   const uint32_t classes[1] = {32769};
//   RayListener_Notify(q, hit, classes, 1);
//   RayListener_Install(nullptr, nullptr);
#pragma once
#include <cstdint>

struct RayQuery;
struct RayHit;

using RayListenerFn = void (*)(void* data, const RayQuery& query, const RayHit& hit, const uint32_t* classes,
                               uint32_t classCount);

// Installs the watcher with its own data (null: none). Main thread.
void RayListener_Install(RayListenerFn fn, void* data);
bool RayListener_Installed();
// Hands the ray to the watcher, when there is one.
void RayListener_Notify(const RayQuery& query, const RayHit& hit, const uint32_t* classes, uint32_t classCount);
