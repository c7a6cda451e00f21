// The narrow phase of a body pair inside an island solve: the test that
// suits the two shape kinds, the contact rows it hands the solver, the
// impact event of the frame and the contact's effects on both bodies
// (waking, keeping awake, touch notes, support and riding on carriers).
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"

struct BodyPairEntry;
struct PhysicsBody;
struct SolverWorkspace;

// True when the pair has no contact in this step.
bool Narrowphase_TestPair(BodyPairEntry* pair, SolverWorkspace* workspace);
// Contact rows (both bodies with collision response) and the pair's impact
// event of the frame. The normal points from the second body to the first.
void Narrowphase_ReportContacts(BodyPairEntry* pair, PhysicsBody* first, PhysicsBody* second, const Vec4* firstPoints,
                                const Vec4* secondPoints, uint32_t count, Vec4 normal, float depth);
void Narrowphase_ApplyContactEffects(PhysicsBody* first, PhysicsBody* second, Vec4 normal);
// The swept separating-axis test of two boxes over the step; false when
// separated, else the time of impact (0 when overlapping at the end of the
// step), the normal (from the second box toward the first) and the depth.
bool Narrowphase_SweptBoxAxes(const PhysicsBody* first, const PhysicsBody* second, float* time, Vec4* normal,
                              float* depth);
