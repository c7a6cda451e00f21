// The body's small data-driven services: the effort voice (one sound at a
// time, by priority), the speed mode with its breathing rules, the local
// player's idle mix, the start of a revive, blueprint keys suffixed with the
// animation state or the movement, the animation tags that pick clips, and
// the parameters a body reads from its blueprint.
//
//   Actor_LoadVoiceKeys(a, voiceKey);
//   Actor_PlayVoice(a, kVoicePain);          // starts only over lower priority
//   Actor_SetSpeedMode(a, 2);                // running: the breath starts
//   Actor_UpdateVoice(a);                    // each frame
#pragma once
#include <cstdint>

struct AnimLayerList;

struct Actor;
struct AttribSet;
struct AttribValue;

constexpr uint32_t kVoiceCount = 18;
constexpr uint32_t kVoiceNone = 18;
constexpr uint32_t kVoiceDeathCry = 0;
constexpr uint32_t kVoicePain = 4;
constexpr uint32_t kVoiceFallScream = 6;
constexpr uint32_t kVoiceRunBreath = 12;
constexpr uint32_t kVoiceOutOfBreath = 13;
constexpr uint32_t kActorSoundsBlueprint = 0x75C9F779u;  // NameHash("ActorSounds")
constexpr uint32_t kIdleMixSnapshot = 0xB75BE0BBu;

void Actor_PlayVoice(Actor* actor, uint32_t index);
void Actor_UpdateVoice(Actor* actor);
// Stops the playing voice, makes index the voice line and plays its sound
// (18: silence), without the priority rules of Actor_PlayVoice: a holder's
// own switch between lines, such as the weapon's.
void Actor_SetVoiceLine(Actor* actor, uint32_t index);
void Actor_SetSpeedMode(Actor* actor, uint32_t mode);
void Actor_LoadVoiceKeys(Actor* actor, uint32_t voiceKey);
void Actor_SetIdleMix(Actor* actor, bool on);
void Actor_UpdateIdleMix(Actor* actor);
void Actor_SetReviving(Actor* actor, bool reviving);
void Actor_RandomiseAnimPhase(Actor* actor);

// The state name of an animation state code ("Invalid State" above 10).
const char* Actor_AnimStateName(uint32_t code);
// keyHash + "." + the state name, else keyHash itself.
bool Actor_FindStateProperty(Actor* actor, const AttribSet* set, uint32_t keyHash, AttribValue* out,
                             bool foldCoverSides);
// As above, an AI body's movement first trying ".Move" (and ".Move.Slow"
// walking) on each key.
bool Actor_FindLocomotionProperty(Actor* actor, const AttribSet* set, uint32_t keyHash, AttribValue* out,
                                  bool foldCoverSides);

// Appends the body's animation tags, each {name hash, 1}, while the list
// holds fewer than 16: its awareness, its weapon's tag, its stance and its
// speed.
void Actor_CollectAnimTags(Actor* actor, AnimLayerList* list);

void Actor_ApplyBlueprint(Actor* actor, const AttribSet* set);
void Actor_UpdateTrackers(Actor* actor);
