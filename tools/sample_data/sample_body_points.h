// The sample characters' body points: the eyes the soldiers aim at and see
// from, and the feet (bones 17 and 20, which the footprint probe takes by
// index) that the footsteps' dust rises at.
//
//   SampleBodyPoints_PlaceFeet(&skeleton);
//   points.push_back(SampleBodyPoints_Eyes());
#pragma once
#include <vector>

#include "tools/model_chunk_writer.h"

// Names of the feet's points (the footstep events' bone key).
extern const char* const kSampleLeftFootPoint;
extern const char* const kSampleRightFootPoint;

// Puts bones 17 (left) and 20 (right) of a skeleton of at least 21 bones
// under the hips at the soles, children of the root.
void SampleBodyPoints_PlaceFeet(SkinnedModelDesc* skeleton);
// "eyes" inside the head, 1.7 m up on the body's axis.
LocatorDesc SampleBodyPoints_Eyes();
// The two feet's points, on bones 17 and 20.
std::vector<LocatorDesc> SampleBodyPoints_Feet();
