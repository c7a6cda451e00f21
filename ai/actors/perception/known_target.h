// Known targets: one perceived entity as one sense knows it, drawn from the
// AI module's knowledge pool, with its checkpoint record (version 9) and the
// rule that merges the answers of sight, hearing and touch.
//
//   AIKnownTarget* t = AIKnowledgePool_Alloc();     // empty, serial 0
//   if (t) { t->serial = AIKnownTarget_NextSerial(); t->entityId = id; ... }
//   AIKnownTarget_Write(t, w);  ...  AIKnownTarget_Read(t, r);
//   AIKnownTarget* best = AIKnowledge_PickBetter(sight, hearing, touch);
#pragma once
#include <cstdint>

#include "foundation/ids/entity_ids.h"
#include "foundation/math/vec.h"
#include "foundation/streams/chunk_stream.h"

enum AIKnownSense : int32_t { kAISenseNone = -1, kAISenseSight = 0, kAISenseHearing = 1, kAISenseTouch = 2 };
enum AIKnownState : uint32_t {
  kAIKnownUnconfirmed = 0,
  kAIKnownPerceived = 1,
  kAIKnownRemembered = 2,
  kAIKnownDismissed = 3,
};
constexpr uint32_t kAIKnownTargetVersion = 9;
constexpr float kAIKnownNoTimer = 1e30f;

struct AIKnownTarget {
  uint32_t serial = 0;
  uint32_t entityId = kEntityGuidNone;
  uint32_t entityClass = 0;
  int32_t sense = kAISenseNone;
  uint32_t kind = 0;
  float age = 0.0f;
  float sinceNoticed = 0.0f;
  float sinceShared = 0.0f;
  float score = 0.0f;       // -1: not perceived in the current pass
  Vec3 knownPos{0, 0, 0};   // the aim point
  Vec3 sourcePos{0, 0, 0};  // where the perception came from
  Vec3 direction{0, 0, 0};  // perceiver to knownPos, unit
  float distance = 0.0f;
  float timer = kAIKnownNoTimer;  // sight detection countdown
  uint32_t state = kAIKnownUnconfirmed;
  uint8_t preferred = 0;          // matches the targeting filter
  uint32_t reporterId = kEntityGuidNone;      // 999: an own perception
  uint32_t sequence = 0;          // numbered sniper gunfire
  uint32_t originId = kEntityGuidNone;        // the id posted, before substitution
};

// The level's record counter: a new record takes the counter + 1.
uint32_t AIKnownTarget_NextSerial();
uint32_t AIKnownTarget_Counter();
void AIKnownTarget_SetCounter(uint32_t value);

void AIKnownTarget_Reset(AIKnownTarget* t);
void AIKnownTarget_CopyKeepSerial(AIKnownTarget* dst, const AIKnownTarget* src);
void AIKnownTarget_Write(const AIKnownTarget* t, ChunkWriter* w);
// Reads a record of versions 0..9 with the fallbacks of older versions and
// raises the counter to its serial. A newer version reads only its word and
// leaves the record as it was: false, and the caller stops its stream there
// (what follows is of an unknown layout). False too for a short stream.
bool AIKnownTarget_Read(AIKnownTarget* t, ChunkReader* r);

// The better of a sight, a hearing and a touch record of one entity (each
// may be null); may dismiss a dead-body sighting (state 3).
AIKnownTarget* AIKnowledge_PickBetter(AIKnownTarget* sight, AIKnownTarget* hearing, AIKnownTarget* touch);
