/*
 * Evaluates texture animations kept in a registry by name hash and leaves the result in one shared
 * output record. A new animation starts without sequences; TextureAnim_AllocSequences and then
 * TextureAnimSequence_AllocFrames give it storage to fill. TextureAnim_Play picks the sequence and
 * speed, and TextureAnim_Evaluate finds the animation, samples it at its state's time and
 * remembers the outcome for the current frame. The time is only wrapped or clamped here, not
 * advanced, so the caller moves it on. Each successful evaluation overwrites the shared output, so
 * read it before the next one.
 */
#include "foundation/graphics/texture_anim.h"

#include <cmath>
#include <cstring>
#include <new>

#include "foundation/containers/resource_registry.h"
#include "foundation/memory/heap.h"
#include "foundation/time/clock.h"
#include "foundation/time/random.h"

namespace {

constexpr uint32_t kTextureAnimExtensionSize = 28;

void TextureAnimSequences_Free(TextureAnim* anim) {
  // The frame arrays go first, as their only pointers lie in the sequence array.
  for (uint32_t i = 0; i < anim->sequenceCount; ++i) Heap_Free(anim->sequences[i].frames);
  Heap_Free(anim->sequences);
  anim->sequences = nullptr;
  anim->sequenceCount = 0;
}

void TextureAnim_Destroy(void* object) {
  TextureAnim* anim = static_cast<TextureAnim*>(object);
  TextureAnimSequences_Free(anim);
  Heap_Free(anim->extension);
  anim->~TextureAnim();
  Heap_Free(anim);
}

void* TextureAnim_CreateNamed(void* context) {
  void* memory = Heap_Alloc(sizeof(TextureAnim));
  if (!memory) return nullptr;
  TextureAnim* anim = new (memory) TextureAnim();
  if (!String_Construct(&anim->name, static_cast<const char*>(context))) {
    // The extension and sequences are still null here, so the normal destroy path also serves a
    // half-built animation.
    TextureAnim_Destroy(anim);
    return nullptr;
  }
  return anim;
}

ResourceRegistryTable<1024> g_textureAnims(&TextureAnim_Destroy);

struct TextureAnimCache {
  uint32_t hash = 0;
  const TextureAnimState* state = nullptr;
  uint32_t frame = 0;
  bool valid = false;
  bool result = false;
};
TextureAnimCache g_textureAnimCache;
TextureAnimOutput g_textureAnimOutput;

float TextureAnim_Clamp(float x, float lo, float hi) { return x < lo ? lo : (x > hi ? hi : x); }

}  // namespace

ResourceRegistry* TextureAnim_Registry() { return &g_textureAnims; }

bool TextureAnim_FindOrCreate(const char* name, TextureAnim** out) {
  bool created = false;
  *out = static_cast<TextureAnim*>(ResourceRegistry_FindOrCreate(
      &g_textureAnims, name, &TextureAnim_CreateNamed, const_cast<char*>(name ? name : ""), &created));
  if (created) {
    (*out)->extension = Heap_Alloc(kTextureAnimExtensionSize);
    // If this allocation fails the animation is still kept and reported as created, so users of
    // the extension must expect null.
    if ((*out)->extension) std::memset((*out)->extension, 0, kTextureAnimExtensionSize);
  }
  return created;
}

TextureAnim* TextureAnim_Find(uint32_t hash) {
  return static_cast<TextureAnim*>(ResourceRegistry_Find(&g_textureAnims, hash));
}

bool TextureAnim_AllocSequences(TextureAnim* anim, uint32_t count) {
  // The old sequences are gone even when the allocation below fails; the animation is then empty,
  // not unchanged.
  TextureAnimSequences_Free(anim);
  if (count == 0) return true;
  void* memory = Heap_AllocArray(sizeof(TextureAnimSequence), count);
  if (!memory) return false;
  anim->sequences = static_cast<TextureAnimSequence*>(memory);
  for (uint32_t i = 0; i < count; ++i) new (&anim->sequences[i]) TextureAnimSequence();
  anim->sequenceCount = count;
  return true;
}

bool TextureAnimSequence_AllocFrames(TextureAnimSequence* sequence, int32_t count) {
  Heap_Free(sequence->frames);
  sequence->frames = nullptr;
  sequence->frameCount = 0;
  // Zero is a valid way to clear the frames; a negative count also clears them but reports
  // failure.
  if (count <= 0) return count == 0;
  void* memory = Heap_AllocArray(sizeof(TextureAnimFrame), uint64_t(count));
  if (!memory) return false;
  std::memset(memory, 0, sizeof(TextureAnimFrame) * uint64_t(count));
  sequence->frames = static_cast<TextureAnimFrame*>(memory);
  sequence->frameCount = count;
  return true;
}

bool TextureAnim_EvaluateState(TextureAnim* anim, TextureAnimState* state) {
  if (!anim || !state || state->sequence >= anim->sequenceCount) return false;
  const TextureAnimSequence& seq = anim->sequences[state->sequence];
  // A sequence without frames has nothing to show.
  if (seq.frameCount <= 0 || !seq.frames) return false;
  const bool pingPong = (seq.flags & kTextureAnimPingPong) != 0;
  const bool repeats = (seq.flags & (kTextureAnimLoop | kTextureAnimPingPong)) != 0;
  const float c = seq.duration;
  // The length of one full cycle: a ping-pong sequence of 2 seconds repeats every 4.
  const float e = pingPong ? 2.0f * c : c;

  float t = state->time;
  if (t > e) {
    if (!repeats) {
      t = e;
    } else if (e == 0.0f) {
      t = 0.0f;
    } else {
      // With a cycle of 4, time 5 wraps to 1. A time of exactly 4 is not wrapped, so the end
      // itself can be shown. The clamp absorbs rounding errors.
      t = TextureAnim_Clamp(t - std::floor(t / e) * e, 0.0f, e);
    }
  } else if (t < 0.0f) {
    if (repeats && e != 0.0f) {
      // The cast truncates toward zero, hence the extra -1: with a cycle of 4, time -1 gives 0 - 1
      // = -1 cycles and becomes 3.
      t = TextureAnim_Clamp(t - float(int32_t(t / e) - 1) * e, 0.0f, e);
    } else {
      t = 0.0f;
    }
  }
  // Only the animation's own state gets the wrapped time back; a caller's state is left as it was.
  if (state == &anim->state) state->time = t;
  // The way back mirrors the way forward: with duration 2, time 3 is shown as 1.
  if (pingPong && t > c) t = std::fmin(std::fmax(e - t, 0.0f), c);

  // A zero duration shows the sequence at its start rather than dividing by 0.
  const float phase = c != 0.0f ? t / c : 0.0f;
  // Searches from the end for the last frame already begun: starts 0, 0.5 and 0.75 at phase 0.6
  // give index 1. Frame 0 is the fallback even if its start is later.
  int32_t index = seq.frameCount - 1;
  while (index > 0 && phase < seq.frames[index].start) --index;
  const TextureAnimFrame& frame = seq.frames[index];

  // Jitter takes precedence over blending. The last frame has no successor to blend with, so it is
  // held.
  if (seq.flags & kTextureAnimJitter) {
    const float r1 = Random_Float01();
    const float r2 = Random_Float01();
    g_textureAnimOutput.u = r1 * frame.u;
    g_textureAnimOutput.v = r2 * frame.v;
  } else if ((seq.flags & kTextureAnimBlend) && index + 1 < seq.frameCount) {
    const TextureAnimFrame& next = seq.frames[index + 1];
    // Starts 0.5 and 0.75 at phase 0.6 give x = 0.1 / 0.25 = 0.4.
    const float span = next.start - frame.start;
    // Frames that start together blend straight to the next one.
    const float x = span != 0.0f ? TextureAnim_Clamp((phase - frame.start) / span, 0.0f, 1.0f) : 1.0f;
    g_textureAnimOutput.u = frame.u + (next.u - frame.u) * x;
    g_textureAnimOutput.v = frame.v + (next.v - frame.v) * x;
  } else {
    g_textureAnimOutput.u = frame.u;
    g_textureAnimOutput.v = frame.v;
  }
  g_textureAnimOutput.flags = frame.flags;
  g_textureAnimOutput.flagMask = frame.flagMask;
  return true;
}

bool TextureAnim_Evaluate(uint32_t hash, TextureAnimState* state) {
  const uint32_t frameNumber = FrameClock_Get().frameCounter;
  TextureAnimCache& cache = g_textureAnimCache;
  // The key holds the state's address, not its contents, so a time changed within the same frame
  // does not cause a new evaluation. The cache has one entry and keeps only the success flag; the
  // values stay in the shared output.
  if (cache.valid && cache.hash == hash && cache.state == state && cache.frame == frameNumber) return cache.result;
  TextureAnim* anim = TextureAnim_Find(hash);
  // A miss is not cached, so an animation created later in the same frame is found.
  if (!anim) return false;
  const bool result = TextureAnim_EvaluateState(anim, state ? state : &anim->state);
  cache.hash = hash;
  cache.state = state;
  cache.frame = frameNumber;
  cache.result = result;
  cache.valid = true;
  return result;
}

const TextureAnimOutput& TextureAnim_Output() { return g_textureAnimOutput; }

void TextureAnim_ResetCache() { g_textureAnimCache = TextureAnimCache{}; }

void TextureAnim_Play(const TextureAnimPlayMessage& message) {
  TextureAnim* anim = TextureAnim_Find(message.animHash);
  if (!anim) return;
  // Playing the current sequence again changes only the speed and does not restart it. The index
  // is not checked here; evaluation fails if it is out of range.
  if (message.sequence != anim->state.sequence) {
    anim->state.sequence = message.sequence;
    anim->state.time = 0.0f;
  }
  anim->speed = float(message.speedPercent) * 0.01f;
}

void TextureAnim_ReleaseAll() {
  ResourceRegistry_Clear(&g_textureAnims);
  // Otherwise a cached success could still be returned this frame for an animation that no longer
  // exists.
  TextureAnim_ResetCache();
}
