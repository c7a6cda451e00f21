// Texture animations: sequences of frames of texture-coordinate values that
// a texture steps or blends through over time, looping, playing back and
// forth or jittering. Animations are kept by name hash in a context-owned
// resource registry (filled by the "TXAN" chunk reader), driven by play
// messages and evaluated by the material and rendering code:
//
//   TextureAnim* anim = nullptr;
//   if (TextureAnim_FindOrCreate("water", &anim)) { ...fill its sequences... }
//   if (TextureAnim_Evaluate(hash, nullptr)) {          // own playback state
//     const TextureAnimOutput& o = TextureAnim_Output(); // u, v, flags, mask
//   }
//
// Main thread only (rendering and messages).
#pragma once
#include <cstdint>

#include "foundation/containers/string.h"

class ResourceRegistry;

// Frame: values u and v, the fraction of the duration at which it begins
// (ascending within a sequence), its flags and flag mask.
struct TextureAnimFrame {
  float u;
  float v;
  float start;
  uint32_t flags;
  uint32_t flagMask;
};

constexpr uint8_t kTextureAnimLoop = 1;
constexpr uint8_t kTextureAnimBlend = 2;
constexpr uint8_t kTextureAnimJitter = 4;
constexpr uint8_t kTextureAnimPingPong = 8;  // forward then back: 2 x duration

struct TextureAnimSequence {
  int32_t frameCount = 0;
  TextureAnimFrame* frames = nullptr;  // heap array of frameCount frames
  float duration = 0.0f;               // seconds
  uint8_t flags = kTextureAnimLoop;
};

// Playback state: time in seconds and the sequence played.
struct TextureAnimState {
  float time = 0.0f;
  int32_t reserved = -1;
  uint32_t sequence = 0;
};

struct TextureAnim {
  String name;
  uint32_t sequenceCount = 0;
  TextureAnimSequence* sequences = nullptr;
  TextureAnimState state;
  float speed = 1.0f;
  void* extension = nullptr;  // 28-byte extension record, owned
};

// The four values an evaluation leaves, read right after it succeeded. The
// frame's effective flag bits are flags & ~flagMask.
struct TextureAnimOutput {
  float u;
  float v;
  uint32_t flags;
  uint32_t flagMask;
};

// The play message: animation hash, speed in percent, sequence index.
struct TextureAnimPlayMessage {
  uint32_t animHash;
  int16_t speedPercent;
  uint8_t sequence;
};

// The registry of animations (1024 buckets), released by resource context.
ResourceRegistry* TextureAnim_Registry();
// True when a new animation was made (named by a copy of `name`, inserted
// for the current resource context); false with the existing one. *out is
// null only when no animation could be made.
bool TextureAnim_FindOrCreate(const char* name, TextureAnim** out);
TextureAnim* TextureAnim_Find(uint32_t hash);
// Allocates count sequences (defaults: loop, no frames), replacing earlier
// ones; false when out of memory.
bool TextureAnim_AllocSequences(TextureAnim* anim, uint32_t count);
// Allocates count zeroed frames for a sequence, replacing earlier ones.
bool TextureAnimSequence_AllocFrames(TextureAnimSequence* sequence, int32_t count);

// Evaluates the animation of `hash` with `state` (its own state when null).
// The same hash and state within one frame give the cached result.
bool TextureAnim_Evaluate(uint32_t hash, TextureAnimState* state);
// Evaluates one animation with a state, without the cache.
bool TextureAnim_EvaluateState(TextureAnim* anim, TextureAnimState* state);
const TextureAnimOutput& TextureAnim_Output();
// Forgets the cached evaluation (after the animations were replaced).
void TextureAnim_ResetCache();

void TextureAnim_Play(const TextureAnimPlayMessage& message);
// Releases every animation.
void TextureAnim_ReleaseAll();
