// A bullet's visible trail: its path becomes a spline of one of 100 pooled
// slots and a trail effect runs on it. A ricochet splits the trail in two,
// one part up to the ricochet point and one for the rest. In adversarial
// games the effect travels along the path at the muzzle velocity and the
// second part waits for the first to arrive; elsewhere the effect lies on the
// whole path at once and only ages. Arriving shot traces (32863 / 32864)
// start theirs the same way.
//
//   BulletTrails_Init();            // level start: 100 empty slots
//   ShotTrace t = ...;              // damage_records.h
//   BulletTrail_Spawn(t);           // nothing while "BulletTrails" is off
//   BulletTrails_Update(dt, gameDt);  // each frame (the weapons' step)
#pragma once
#include <cstdint>

class Spline;
struct ShotTrace;

constexpr uint32_t kBulletTrailSlots = 100;

// One pooled trail: effect id 0 is free; a waiting slot (elapsed below 0)
// holds the template it will start instead of an effect id.
struct BulletTrailSlot {
  Spline* spline = nullptr;
  uint32_t effectId = 0;
  float speed = 0.0f;
  float elapsed = 0.0f;
};

// Makes the splines (once) and clears every slot.
void BulletTrails_Init();
// The number of trail parts started or scheduled (0, 1 or 2): none while the
// server setting is off, for a trace without points or without a trail
// effect, or when no slot can be had.
uint32_t BulletTrail_Spawn(const ShotTrace& trace);
// Ages and moves the trails; dt is the frame time, gameDt the game's (0
// while paused), which alone runs the waiting parts down.
void BulletTrails_Update(float dt, float gameDt);
// A slot for a new trail: a free one, else the one running longest (its
// effect told to stop); -1 when every slot waits to start.
int32_t BulletTrails_FindSlot();
// Frees every started slot whose effect has gone.
void BulletTrails_ReleaseFinished();
const BulletTrailSlot& BulletTrails_Slot(uint32_t index);
