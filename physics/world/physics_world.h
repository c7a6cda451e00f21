// The one physics world: clock, gravity, the three body lists, the island
// arena and the four jobs. Once per frame Physics_Update feeds the frame time
// into the accumulator and Physics_Step runs the due fixed steps of 1/90 s,
// at most seven a frame.
//
//   Physics_Init();                 // engine start-up
//   ... each frame: Physics_Update();
//   Physics_Reset();                // level unload
//   Physics_Shutdown();
//
// No handle operation may run while Physics_Step runs.
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"
#include "physics/bodies/physics_body.h"

class PhysicsJob;
struct RagdollInstance;

constexpr float kPhysicsStepLength = 1.0f / 90.0f;
constexpr uint32_t kPhysicsMaxStepsPerFrame = 7;
constexpr float kPhysicsDefaultGravity = 10.0f;
constexpr float kPhysicsMinTime = 0.00001f;
constexpr uint32_t kPhysicsIslandArenaSize = 0x20000;

struct PhysicsIslandBodyNode {
  PhysicsBody* body;
  PhysicsIslandBodyNode* next;
};
struct PhysicsIslandRagdollNode {
  PhysicsIslandRagdollNode* next;
  RagdollInstance* ragdoll;
};
// Entries of the island's constraint and contact lists (filled by the
// contact and constraint code); the ordered list is kept by key.
struct PhysicsIslandEntry {
  PhysicsIslandEntry* next;
  uint32_t key;
};

// A group of bodies solved together in one step; cut from the island arena.
struct PhysicsIsland {
  PhysicsIslandBodyNode* bodies;
  PhysicsIslandEntry* ordered;
  PhysicsIslandEntry* listA;
  PhysicsIslandEntry* listB;
  PhysicsIslandRagdollNode* ragdolls;
  PhysicsIsland* next;
  uint8_t flags;
};
static_assert(sizeof(PhysicsIsland) == 56);
static_assert(sizeof(PhysicsIslandBodyNode) == 16);

struct PhysicsWorld {
  float accumulator;
  // The game time the accumulator was last fed at: the body states belong
  // to this time less the accumulator, whenever they are read (a reader
  // before this frame's step would stamp them with the frame's time, its
  // length too late).
  float accumulatorTime;
  float gravityMagnitude;
  Vec4 gravityDirection;
  Vec4 gravityPerStep;
  float gravityStepScalar;
  float stepLength;
  float timeScale;
  uint32_t stepCounter;
  float stepsThisFrame;
  uint8_t staticGridDirty;
  uint8_t firstStepOfFrame;
  uint8_t dynamicGridValid;
  uint8_t immediateMode;
  uint8_t inStep;  // Physics_Step is running
  PhysicsBodyList staticBodies;
  PhysicsBodyList dynamicBodies;
  PhysicsBodyList kinematicBodies;
  PhysicsIsland* islands;
  uint8_t* islandArenaBegin;
  uint8_t* islandArenaCursor;
  uint8_t* islandArenaEnd;
  PhysicsJob* bodyJob;
  PhysicsJob* islandJob;
  PhysicsJob* keyframedJob;
  PhysicsJob* ragdollJob;
  uint32_t frameQueryCount;
  // The normal of the last world contact found in immediate mode.
  Vec4 lastContactNormal;
  // Counters since Physics_Init (the shutdown line, tests).
  uint64_t stepsTaken;
  uint64_t framePrePasses;
  uint64_t ragdollPostStepPasses;
};

PhysicsWorld* Physics_World();
// Steps since start-up whose dynamic grid pass was served by the fill and
// reports kept from the step before (every body asleep where it slept).
uint64_t Physics_KeptRestingFills();

void Physics_Init();
void Physics_Reset();
void Physics_Shutdown();
void Physics_Update();
void Physics_Step();
// 1.0 while immediateMode is set, else timeScale.
float Physics_GetTimeScale();
// The game-state reset and the bullet camera put gravity back to 10.
void Physics_ResetGravity();
// Photo mode runs a single-body move outside the step with this set.
void Physics_SetImmediateMode(bool on);
// Moves every list of `from` into `into`; `from` stays on the list, empty.
void PhysicsIsland_Merge(PhysicsIsland* into, PhysicsIsland* from);
// A fresh zeroed island pushed on the island list, or null when the arena
// is exhausted.
PhysicsIsland* PhysicsIsland_Create();
// A zeroed node of an island list cut from the island arena (16-byte
// aligned sizes keep the arena aligned); null when the arena is exhausted.
void* PhysicsIsland_AllocateNode(uint32_t size);
// Puts the body into the island; false when the arena is exhausted.
bool PhysicsIsland_AddBody(PhysicsIsland* island, PhysicsBody* body);
// The frame's keyframed islands: every keyframed body with a shape gets an
// island (gravity into its free velocity, its box grown for the frame), and
// older islands whose bodies' boxes touch it absorb it.
void Physics_BuildKeyframedIslands();
// Releases every island and node at once.
void PhysicsIsland_ResetArena();
// Asserts that no step is running (handle operations and queries).
void Physics_AssertOutsideStep();

// The job callbacks.
void PhysicsJob_IntegrateBody(void* body, void* successor);
void PhysicsJob_AdvanceKeyframedGroup(void* island, void* successor);
