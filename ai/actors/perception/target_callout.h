// Target callouts: when a soldier's current target is perceived anew he
// calls it out with a voice line chosen by how it is known (footsteps,
// gunfire, an explosion, seen near or far, a comrade's body), his alert
// state and whether the target is the player. The line comes from the
// soldier's voice set and plays on his body; the Character keeps the code
// of the callout (0 to 28) as its last line, also when no line was found.
//
//   AITargetCallout_Run(targeting, bestSeen, bestHeard);   // end of a choice
//   AITargetCallout_Speak(targeting, NameHash_Compute("Other_Explosion"), 27);
#pragma once
#include <cstdint>

class AITargeting;
class AIActorTargeting;
struct AIKnownTarget;

constexpr uint32_t kCalloutExplosionCode = 27;
constexpr uint32_t kCalloutAllyCorpseCode = 28;

// Nothing during a cutscene, while the callout gate is closed, for the
// player's Character, a blocked or dead one; else the line under the key
// plays when the voice set has one, and the code is kept.
void AITargetCallout_Speak(AITargeting* targeting, uint32_t lineKey, uint32_t code);
// The callout rules for the current target of the choice just made.
void AITargetCallout_Run(AIActorTargeting* targeting, AIKnownTarget* bestSeen, AIKnownTarget* bestHeard);
