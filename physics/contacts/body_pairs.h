// Body pairs: one record per pair of bodies whose boxes overlapped, kept in
// a global list from the first step in which they meet until one of the two
// bodies is freed; and the island joins the broadphase pass makes for them.
//
//   BodyPairEntry* e = BodyPair_Get(a, b);   // the broadphase's report
//   ... island solve: Narrowphase_TestPair(e, workspace)
//   BodyPairs_PruneStale(stepCounter);       // pairs not found this step go
//
// The key orders pairs by (second id, first id). It is 64 bits wide so that
// any two body ids give distinct keys; for ids below 65536 it orders pairs as
// first + 65536 * second does.
#pragma once
#include <cstdint>

#include "physics/world/physics_world.h"

struct SolverWorkspace;

// The part of a pair handed to islands and the narrow phase.
struct BodyPairEntry {
  uint32_t stepStamp;  // the world's step counter when last found
  int32_t impactFrame;  // frame of the last impact event; -1 when made
  uint64_t key;
  PhysicsBody* first;
  PhysicsBody* second;
  float reducedMass;  // 1 / (sum of inverse masses), or 0
  SolverWorkspace* workspace;  // of the island solve that last tested it
  uint32_t filedStep;  // step counter + 1 when last filed in an island
};

struct BodyPair {
  uint64_t key;
  BodyPair* next;      // the global pair list
  BodyPair* hashNext;  // the key index's bucket chain
  BodyPairEntry entry;
};

inline uint64_t BodyPair_Key(int32_t firstId, int32_t secondId) {
  return (uint64_t(uint32_t(secondId)) << 32) | uint32_t(firstId);
}

// The pair of the ordered bodies (made when missing), stamped with the step
// counter and filed in the bodies' island; null when the two do not pair
// (disabled, ignored, category/mask, boxes apart) or no record can be had.
BodyPairEntry* BodyPair_Get(PhysicsBody* first, PhysicsBody* second);
// Unlinks and returns the pairs whose step stamp differs from the stamp.
void BodyPairs_PruneStale(uint32_t stepCounter);
// Removes every pair that involves the body, waking both bodies.
void PhysicsBody_RemovePairs(PhysicsBody* body);
// Returns every pair to the pool at once (world reset and shutdown).
void BodyPairs_FreeAll();
uint32_t BodyPairs_Count();
BodyPair* BodyPairs_Head();
// The pair of the key, or null (through the key index).
BodyPair* BodyPairs_Find(uint64_t key);

// Puts both bodies into one island (static and kinematic bodies never join).
void Island_Join(PhysicsBody* first, PhysicsBody* second);
// Joins the islands and files the entry in the island's pair list once (in
// no order until Island_SortPairs).
void Island_AddPair(PhysicsBody* first, PhysicsBody* second, BodyPairEntry* entry);
// Orders the island's pair list by pair key; the step does it for every
// island once the pairs of the step are filed.
void Island_SortPairs(PhysicsIsland* island);

// A node of an island's contact-pair list (cut from the island arena); the
// island's listA holds these.
struct BodyPairIslandNode {
  PhysicsIslandEntry link;  // key: the low 32 bits of the pair key
  BodyPairEntry* entry;
};
inline BodyPairIslandNode* BodyPairIslandNode_From(PhysicsIslandEntry* e) {
  return reinterpret_cast<BodyPairIslandNode*>(e);
}
