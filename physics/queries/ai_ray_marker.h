// The AI ray marker: a flag of the ray module that perception raises while
// it casts its line-of-sight rays, so that a surface or an entity's own ray
// test can tell an AI's look from a bullet or a camera probe.
//
//   AIRayMarker_Set(true);
//   RayQuery_Cast(q, &hit);
//   AIRayMarker_Set(false);
#pragma once

void AIRayMarker_Set(bool raised);
bool AIRayMarker_IsSet();
