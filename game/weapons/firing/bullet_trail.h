// A bullet's visible trail, started from its shot trace: one trail effect
// from the muzzle and, after a ricochet, a second one from the ricochet
// point. Arriving shot traces (32863 / 32864) start theirs the same way.
//
//   ShotTrace t = ...;              // damage_records.h
//   BulletTrail_Spawn(t);           // nothing while "BulletTrails" is off
#pragma once
#include <cstdint>

struct ShotTrace;

// The number of trail effects started (0, 1 or 2): none while the server
// setting is off, for a trace without points or without a trail effect.
uint32_t BulletTrail_Spawn(const ShotTrace& trace);
