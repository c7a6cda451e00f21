// The bodies' poses the sight passes look at, built once a frame before the
// AI runs: every running Character's body whose pose is out of date has it
// built on the task system's workers (one model a work item), and the pose
// modifiers, IK and the push of bone transforms into attachments, which
// touch other objects, follow on the main thread in the registry's order.
// A sight pass then finds each target's "Eyes" bone in a pose already made
// instead of building it when it first asks, so the frame's pose work is
// shared out among the workers, with the same poses at every worker count.
//
//   AISight_PoseBodies();   // at the start of the AI update
#pragma once
#include <cstdint>

// Builds the out-of-date poses; answers how many were built.
uint32_t AISight_PoseBodies();
