// The bodies' poses the sight passes look at, built once a frame before the
// AI runs: every running Character's body animated this frame whose pose is
// out of date has it
// built on the task system's workers (four models a work item; a level of
// fewer than 48 such bodies builds them on the main thread), and the pose
// modifiers, IK and the push of bone transforms into attachments, which
// touch other objects, follow on the main thread in the registry's order.
// A sight pass then finds each target's "Eyes" bone in a pose already made
// instead of building it when it first asks, so the frame's pose work is
// shared out among the workers, with the same poses at every worker count.
//
// The world place of a body's "Eyes" bone is then kept while the body's
// pose and place stay as they were, so the many sensors that look at one
// body in a frame find it once.
//
//   AISight_PoseBodies();   // at the start of the AI update
//   Vec3 eyes;
//   if (AISight_FindEyes(model, &eyes)) ...
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"

class ObjectModel;

// Builds the out-of-date poses; answers how many were built.
uint32_t AISight_PoseBodies();

// The model's "Eyes" bone in the world (ObjectModel_FindBoneByHash with
// world flag and no attachment filter), from the kept place when the model,
// its skeletons, pose counters, position and orientation are unchanged this
// frame and the bone is the model's own; false when the bone is not found.
// Main thread only.
bool AISight_FindEyes(ObjectModel* model, Vec3* out);
