// The sense settings of a targeting object: the AI.Vision, AI.Hearing and
// AI.Touch blocks of the actor's blueprint for its sense state (2 while just
// alerted, else the alert state), each read again only when that state
// changed, and the hearing ranges and memory times they give.
//
//   AISenseSettings s{brain};
//   AISenseSettings_Refresh(&s);                    // at each targeting update
//   float r = AISenseSettings_GetHearingRange(&s, 2);
//   for (const AIVisionCone& c : s.cones) ...       // the vision block's cones
#pragma once
#include <cstdint>

#include "foundation/containers/array.h"

class AIActorBrain;
struct AttribSet;

// Sense state 4: no block chosen yet (the first refresh reads all three).
constexpr uint32_t kAISenseStateUnread = 4;

// One vision cone: range, the tangents of half the horizontal angle, of the
// upward and of the downward angle, the score at distance 0 and at the range.
struct AIVisionCone {
  float range = 0.0f;
  float tanHorizontal = 0.0f;
  float tanUp = 0.0f;
  float tanDown = 0.0f;
  float rangeScore = 0.0f;
  float minScore = 0.0f;
};

struct AISenseSettings {
  AIActorBrain* brain = nullptr;
  const AttribSet* vision = nullptr;
  const AttribSet* hearing = nullptr;
  const AttribSet* touch = nullptr;
  uint32_t visionState = kAISenseStateUnread;
  uint32_t hearingState = kAISenseStateUnread;
  uint32_t touchState = kAISenseStateUnread;
  Array<AIVisionCone> cones;  // of the vision block, read when it changes
};

uint32_t AISenseSettings_SenseState(const AISenseSettings* s);
void AISenseSettings_Refresh(AISenseSettings* s);
// The hearing range of a stimulus kind: the block's range times the
// difficulty's scale for the kind; 0 without a block (1e30 for kind 65540).
float AISenseSettings_GetHearingRange(const AISenseSettings* s, uint32_t kind);
// Age.Maximum of the hearing block (30) times the difficulty's memory scale.
float AISenseSettings_HearingMemory(const AISenseSettings* s);

// Refills the cones from the vision block: as many as consecutive
// "Cone.%02d.Range" keys from 00, ranges times the difficulty's scale.
void AISenseSettings_ReadCones(AISenseSettings* s);
// Whether the actor's blueprint has the sight sensor pass over bodies.
bool AISenseSettings_IgnoresBodies(const AISenseSettings* s);

// The count and curve the brain spreads over its numbered steps. The AI
// settings blueprint is the class-3112 blueprint the actor's blueprint names
// under 0xf576fb10. Count: its int 0x05c81e57 plus the difficulty's int
// 0x31f1139d (both 0 when absent). Curve value of step n: 1 when the count
// is 0 or below n, 0 for n = 0, else the curve its hash 0x42e2dfea names (in
// class 3112) at (n - 1) / count, 1 without that curve.
int32_t AISenseSettings_GetCount(const AISenseSettings* s);
float AISenseSettings_GetCurveValue(const AISenseSettings* s, int32_t n);

// The sight values of the vision block for one pass, scaled by difficulty.
struct AISightValues {
  float threshold;      // CanSee.Threshold (1; 100 without a block)
  float detectionTime;  // CanSee.Timer (20)
  float closeRange;     // the current target stays seen within it (2)
  float cover, crouched, prone, standing, movement;
  float lightExponent, lightMin, lightMax, lightPenalty;
  float memory;         // Age.Maximum (1e30: never)
};
void AISenseSettings_SightValues(const AISenseSettings* s, AISightValues* out);
