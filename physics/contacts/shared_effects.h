// Effects on bodies that several of the step's jobs can reach at once.
//
// Static and kinematic bodies join no island, so the island solves running
// on several workers can touch the same one (a kinematic carrier under
// bodies of many islands); while keyframed groups are moved, a body outside
// the group being moved (a static, kinematic or flagged body) is shared the
// same way. While such a phase runs, the touch notes, keep-awake flags and
// wakes meant for a shared body are queued instead of written, so a shared
// body reads the same during the whole phase on every worker. When the job
// is done the world's thread applies the queue: flags are ORed in, wakes
// made, and queued touch records enter the touched list in ascending body
// id, so the outcome is the same for any number of workers.
//
//   SharedEffects_BeginPhase();               // before submitting the job
//   ... in the job: if (SharedEffects_Deferring()) SharedEffects_QueueTouch(b, other);
//   PhysicsJob_Wait(job);
//   SharedEffects_EndPhase();                 // applies what was queued
#pragma once
#include <cstdint>

struct PhysicsBody;

// The world's thread, around a job whose workers may share bodies.
void SharedEffects_BeginPhase();
void SharedEffects_EndPhase();
// True between the two calls above.
bool SharedEffects_Deferring();
// Static and kinematic bodies: those no island owns.
bool SharedEffects_IslandShared(const PhysicsBody* body);

// Safe from any number of workers at once during a phase. Flags are ORed in
// when the phase ends; a queued wake wakes the body then (PhysicsBody_Wake);
// a queued touch notes `other` as PhysicsBody_NoteTouch would.
void SharedEffects_QueueFlags(PhysicsBody* body, uint32_t flags);
void SharedEffects_QueueWake(PhysicsBody* body);
void SharedEffects_QueueTouch(PhysicsBody* body, const PhysicsBody* other);
