// The per-frame list of contacts flagged for reporting. The steps of a frame
// push events from several jobs at once (a compare-and-swap on the head);
// game code reads the list once per frame between the frames' steps; the
// world empties it before the next frame's steps.
//
//   for (const ImpactEvent* e = ImpactEvents_Head(); e; e = e->next) ...
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"

struct ImpactEvent {
  Vec4 point;             // mean of the contact points
  Vec4 relativeVelocity;  // per second
  Vec4 normal;
  uint32_t firstOwner;
  uint32_t secondOwner;
  int32_t firstBodyId;
  int32_t secondBodyId;
  int32_t extra;  // 0 between bodies; the static triangle key for world touches
  ImpactEvent* next;
};

// A record from the event pool (content undefined), null when the pool is
// out of memory.
ImpactEvent* ImpactEvent_Allocate();
// Pushes the event at the head of the global list; safe from any thread.
void ImpactEvent_Push(ImpactEvent* event);
ImpactEvent* ImpactEvents_Head();
uint32_t ImpactEvents_Count();
// Empties the list and returns every record to the pool.
void ImpactEvents_FreePool();
