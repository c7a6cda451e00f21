// The sense settings of a targeting object: the AI.Vision, AI.Hearing and
// AI.Touch blocks of the actor's blueprint for its sense state (2 while just
// alerted, else the alert state), each read again only when that state
// changed, and the hearing ranges and memory times they give.
//
//   AISenseSettings s{brain};
//   AISenseSettings_Refresh(&s);                    // at each targeting update
//   float r = AISenseSettings_GetHearingRange(&s, 2);
#pragma once
#include <cstdint>

class AIActorBrain;
struct AttribSet;

// Sense state 4: no block chosen yet (the first refresh reads all three).
constexpr uint32_t kAISenseStateUnread = 4;

struct AISenseSettings {
  AIActorBrain* brain = nullptr;
  const AttribSet* vision = nullptr;
  const AttribSet* hearing = nullptr;
  const AttribSet* touch = nullptr;
  uint32_t visionState = kAISenseStateUnread;
  uint32_t hearingState = kAISenseStateUnread;
  uint32_t touchState = kAISenseStateUnread;
};

uint32_t AISenseSettings_SenseState(const AISenseSettings* s);
void AISenseSettings_Refresh(AISenseSettings* s);
// The hearing range of a stimulus kind: the block's range times the
// difficulty's scale for the kind; 0 without a block (1e30 for kind 65540).
float AISenseSettings_GetHearingRange(const AISenseSettings* s, uint32_t kind);
// Age.Maximum of the hearing block (30) times the difficulty's memory scale.
float AISenseSettings_HearingMemory(const AISenseSettings* s);
