// The soldiers' trace (test tooling, "AI.TraceActors", off by default):
// per soldier, at most once a second unless what it prints changed, a line
// with its position, facing, alert state and its route's next node, and a
// line with its target and how it is known (seen, heard, touched; told by
// a comrade) and the task it runs (the deepest active node's runtime type
// and state); a line when it takes or leaves a cover; a line for every shot
// it asks of its weapon, one when its squad is told it calmed down and one
// for each route it plans over the tactical nodes (its nodes, or none); for
// a vehicle's main gun, a line when it asks for a shell and one when it
// holds its aim while the shell waits though its target is lost. With
// it, the test hook "Corvane.Test.NearestWaypoint X Y Z": the nearest
// waypoint to a point beside the whole search box's walk.
//
//   AIActorTrace_Think(brain, dt);            // the brain's think
//   AIActorTrace_Shot(brain, targetId, 3);    // the shooting task fires
#pragma once
#include <cstdint>

class AIActorBrain;
struct Vec3;

void AIActorTrace_Register();
bool AIActorTrace_On();
void AIActorTrace_Think(AIActorBrain* brain, float dt);
void AIActorTrace_Shot(AIActorBrain* brain, uint32_t targetId, uint32_t action);
void AIActorTrace_Calmed(AIActorBrain* brain, uint32_t squadId);
void AIActorTrace_Route(AIActorBrain* brain, const Vec3& to, uint32_t mode, bool planned);
// held false: the shell asked for at the point; true: the aim held there.
void AIActorTrace_MainGun(uint32_t vehicleId, const Vec3& at, bool held);
