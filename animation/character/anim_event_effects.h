// Animation event effects: the event bits of a character's animations
// (footsteps and other body events) turned into the effect definitions of
// its blueprint: a particle effect at a bone, debris dropped onto the ground
// below it, and a camera shake. With "Anim.TraceEvents" on (test tooling,
// off by default) each effect played prints the body, the event, where it
// plays and where the body stands.
#pragma once
#include <cstdint>

struct Actor;

constexpr uint32_t kAnimEventTable = 0xAA13E996;  // "AnimationEvent"

// The footstep intensity 0..4 of an actor by GUID.
int32_t CharAnim_StepIntensity(uint32_t guid);
// The blueprint key of an event bit (footsteps through the intensity); 0 none.
uint32_t CharAnim_EventKey(uint32_t bit, int32_t intensity);
void CharAnim_FireEvents(Actor* actor, uint32_t bitMask);
void CharAnim_FireEvent(uint32_t key, Actor* actor);
// Registers "Anim.TraceEvents" (once).
void CharAnim_RegisterEventTrace();
