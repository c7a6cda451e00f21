// A step listener that carries every keyframed and dynamic body inside its
// oriented box along with a fixed velocity: each step such a body is moved
// by velocity x step length (a move the step reads as velocity) and woken.
// Kinematic bodies are left alone.
//
//   PushVolume* v = PushVolume_Create(halfExtents, centre, rows, velocity);
//   StepListener_Register(v);           // the table owns it from here
#pragma once

#include "foundation/math/vec.h"
#include "physics/listeners/step_listener.h"

class PushVolume : public StepListener {
 public:
  void Step() override;

  Vec4 halfExtents{0, 0, 0, 0};
  Vec4 centre{0, 0, 0, 0};
  Vec4 rows[3] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  Vec4 velocity{0, 0, 0, 0};  // units per second
};

// A volume with the next listener id, flag 0x2 set and 0x1 clear.
PushVolume* PushVolume_Create(Vec4 halfExtents, Vec4 centre, const Vec4 rows[3], Vec4 velocity);
void PushVolume_Step(PushVolume* volume);
