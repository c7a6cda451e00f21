/*
 * Reads emitter, particle and trail definitions from versioned chunks and picks texture frames for
 * playback. The three definition readers consume fields strictly in file order, so data that is
 * not kept must still be read or skipped to leave the next field in place. Particles and trails
 * share FrameTable_Read for their texture section. Loading fills the frame array that
 * FrameTable_Find and FrameTable_FindPair later search, either by frame rate or by start time. A
 * reader that returns false may leave its definition partly filled.
 */
#include "resources/effects/effect_definitions.h"

#include <climits>
#include <cstring>

#include "foundation/memory/allocator.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/text/name_hash.h"
#include "resources/chunk_body.h"
#include "resources/services/texture_service.h"

namespace {

// Widened before the multiplication so that a large count cannot wrap to a short skip.
void FxSkipWords(ChunkReader* r, uint32_t count) { ChunkBody_Skip(r, uint64_t(count) * 4); }

// Loads into a temporary only to move the reader past the curve, whose length depends on its
// contents.
bool FxDropCurve(ChunkReader* r) {
  Curve c;
  return Curve_Load(&c, r);
}
bool FxDropVec2Curve(ChunkReader* r) {
  Vec2Curve c;
  return Vec2Curve_Load(&c, r);
}
bool FxDropVec3Curve(ChunkReader* r) {
  Vec3Curve c;
  return Vec3Curve_Load(&c, r);
}
// A curve of which only the value at time 0 is kept.
bool FxCurveAtZero(ChunkReader* r, float* out) {
  Curve c;
  if (!Curve_Load(&c, r)) return false;
  *out = Curve_Evaluate(&c, 0.0f);
  return true;
}

// Size of one stored frame: the five floats FrameTable_Read takes per entry. ReadCount uses it to
// hold the count against the chunk before memory is reserved.
constexpr uint32_t kFxFrameBytes = 5 * 4;

}  // namespace

FrameTable::~FrameTable() {
  if (frames) Allocator_FreeArray(allocator, frames);
}

// Grows to exactly the capacity asked for and never shrinks. The old array is freed only after the
// copy, so a failed allocation leaves the table as it was.
bool FrameTable_Reserve(FrameTable* table, uint32_t capacity) {
  if (capacity <= table->frameCapacity) return true;
  auto* items = static_cast<TextureFrame*>(Allocator_AllocArray(table->allocator, sizeof(TextureFrame), capacity));
  if (!items) return false;
  if (table->frameCount) std::memcpy(items, table->frames, sizeof(TextureFrame) * table->frameCount);
  if (table->frames) Allocator_FreeArray(table->allocator, table->frames);
  table->frames = items;
  table->frameCapacity = capacity;
  return true;
}

bool FrameTable_Read(FrameTable* table, ChunkReader* r) {
  const uint32_t v = ChunkBody_U32(r);
  // Outside versions 1 to 3 nothing more is read and the table keeps its values; this is not an
  // error in itself.
  if (v == 0 || v > 3) return ChunkBody_Ok(r);
  char name[2049];
  ChunkReader_ReadString(r, name, sizeof name);
  // An empty name means no texture and gives slot -1 without asking the service.
  table->texture = name[0] ? TextureStreamingService_Get()->FindSlot(NameHash_ComputeNoExtension(name)) : -1;
  table->blendMode = ChunkBody_U32(r);
  // A frame section of another form simply ends (the table stays without
  // frames); a count past the chunk refuses the block.
  if (ChunkBody_U32(r) == 1) {
    uint32_t count = 0;
    if (!ChunkBody_ReadCount(r, kFxFrameBytes, &count, "texture frame count larger than the chunk; refused"))
      return false;
    // New frames go after those already in the table, so the capacity must cover both.
    if (!FrameTable_Reserve(table, table->frameCount + count)) return false;
    for (uint32_t i = 0; i < count; ++i) {
      TextureFrame& f = table->frames[table->frameCount++];
      f.ua = ChunkBody_F32(r);
      f.va = ChunkBody_F32(r);
      f.ub = ChunkBody_F32(r);
      f.vb = ChunkBody_F32(r);
      f.startTime = ChunkBody_F32(r);
    }
  }
  // Version 3 stores the rate as a curve where earlier versions store a plain float.
  if (v >= 3) {
    if (!FxCurveAtZero(r, &table->frameRate)) return false;
  } else {
    table->frameRate = ChunkBody_F32(r);
  }
  table->loopFrames = ChunkBody_U8(r) != 0;
  table->framesByRate = ChunkBody_U8(r) != 0;
  table->crossfadeFrames = ChunkBody_U8(r) != 0;
  if (v >= 2) table->randomStartFrame = ChunkBody_U8(r) != 0;
  if (v >= 3) FxSkipWords(r, 1);
  return ChunkBody_Ok(r);
}

// Accepts versions 8 to 14. The version only decides which extra fields lie between the common
// ones.
bool EmitterDef_Read(EmitterDef* d, ChunkReader* r, uint32_t version) {
  if (version < 8 || version > 14) return false;
  if (!Curve_Load(&d->speed, r) || !Vec3Curve_Load(&d->direction, r) || !Curve_Load(&d->speedVariance, r) ||
      !Vec3Curve_Load(&d->spread, r) || !Curve_Load(&d->rate, r) || !Curve_Load(&d->spawnChance, r) ||
      !Curve_Load(&d->acceleration, r))
    return false;
  if (version >= 10 && !FxDropVec3Curve(r)) return false;
  if (!Curve_Load(&d->noise, r)) return false;
  // From version 9 on, drag is a curve placed here; version 8 has a single float further down,
  // after the duration. The value waits in a local until that point.
  float dragAtZero = 0.0f;
  if (version >= 9 && !FxCurveAtZero(r, &dragAtZero)) return false;
  for (float& f : d->accelDirection) f = ChunkBody_F32(r);
  d->particleDefId = ChunkBody_U32(r);
  d->duration = ChunkBody_F32(r);
  d->drag = version == 8 ? ChunkBody_F32(r) : dragAtZero;
  d->bounce = ChunkBody_F32(r);
  d->friction = ChunkBody_F32(r);
  d->timeScale = ChunkBody_F32(r);
  d->inheritVelocity = ChunkBody_F32(r);
  d->noiseFrequency = ChunkBody_F32(r);
  d->activeNear = ChunkBody_F32(r);
  d->activeFar = ChunkBody_F32(r);
  d->activeFadeTime = ChunkBody_F32(r);
  d->maxParticles = ChunkBody_U32(r);
  d->sourceEmitterIndex = int32_t(ChunkBody_U32(r));
  d->windFactor = ChunkBody_F32(r);
  d->flags = ChunkBody_U32(r);
  // The additions accumulate: version 12 skips 1 + 3 = 4 words and version 14 skips 6.
  if (version >= 11) FxSkipWords(r, 1);
  if (version >= 12) FxSkipWords(r, 3);
  if (version >= 13) FxSkipWords(r, 1);
  if (version >= 14) FxSkipWords(r, 1);
  return ChunkBody_Ok(r);
}

bool ParticleDef_Read(ParticleDef* d, ChunkReader* r, uint32_t version) {
  if (version < 18 || version > 27) return false;
  if (!Vec4Curve_Load(&d->colour, r)) return false;
  if (version >= 24 && !FxDropVec2Curve(r)) return false;
  if (version >= 20) {
    // The size is the first component of a pair curve.
    Vec2Curve pair;
    if (!Vec2Curve_Load(&pair, r)) return false;
    // The sample arrays must match in length before the copy. Pair samples are interleaved, so
    // three samples take their sizes from indices 0, 2 and 4.
    if (d->size.sampleCount != pair.sampleCount && !Curve_SetSampleCount(&d->size, pair.sampleCount)) return false;
    for (uint32_t i = 0; i < pair.sampleCount && d->size.samples; ++i) d->size.samples[i] = pair.samples[2 * i];
  } else if (!Curve_Load(&d->size, r)) {
    return false;
  }
  if (!Curve_Load(&d->rotation, r) || !Curve_Load(&d->sizeVariance, r)) return false;
  if (!FrameTable_Read(&d->frames, r)) return false;
  d->lifetime = ChunkBody_F32(r);
  d->lifetimeVariance = ChunkBody_F32(r);
  d->maxStretchTime = ChunkBody_F32(r);
  d->fixedAngle = ChunkBody_F32(r);
  d->angleSteps = ChunkBody_U32(r);
  if (version == 18) FxSkipWords(r, 1);
  d->nearFadeEnd = ChunkBody_F32(r);
  d->nearFadeStart = ChunkBody_F32(r);
  d->flags = ChunkBody_U32(r);
  d->farFadeStart = ChunkBody_F32(r);
  d->farFadeEnd = ChunkBody_F32(r);
  d->softDepthScale = ChunkBody_F32(r);
  d->spawnSound = ChunkBody_U32(r);
  if (version >= 21) FxSkipWords(r, 2);
  if (version >= 23) FxSkipWords(r, 1);
  // These words precede the version 25 block in the file, so the tests cannot be sorted by version
  // number.
  if (version >= 27) FxSkipWords(r, 2);
  if (version >= 25) {
    FxSkipWords(r, 1);
    if (!FxDropCurve(r) || !FxDropCurve(r) || !FxDropVec3Curve(r) || !FxDropCurve(r)) return false;
    FxSkipWords(r, 1);
  }
  return ChunkBody_Ok(r);
}

bool TrailDef_Read(TrailDef* d, ChunkReader* r, uint32_t version) {
  if (version != 8) return false;
  if (!Curve_Load(&d->offsetCurve, r)) return false;
  for (float& f : d->offsetDirection) f = ChunkBody_F32(r);
  if (!Curve_Load(&d->noiseCurve, r)) return false;
  d->noiseScaleXZ = ChunkBody_F32(r);
  d->noiseScaleY = ChunkBody_F32(r);
  d->noiseSpeed = ChunkBody_F32(r);
  if (!Vec3Curve_Load(&d->waveCurve, r)) return false;
  d->waveFrequency = ChunkBody_F32(r);
  if (!FrameTable_Read(&d->frames, r)) return false;
  d->uScroll = ChunkBody_F32(r);
  if (!Vec4Curve_Load(&d->colour, r) || !Curve_Load(&d->alphaCurve, r) || !Curve_Load(&d->widthCurve, r) ||
      !Curve_Load(&d->widthWaveCurve, r))
    return false;
  // The order of this list is the order of the floats in the file; rearranging it would load
  // values into the wrong fields.
  float* const tail[] = {&d->widthWaveSpeed, &d->widthWaveFrequency, &d->length,       &d->segmentLength,
                         &d->duration,       &d->trailLifetime,      &d->pointRate,    &d->nearFadeStart,
                         &d->nearFadeEnd,    &d->farFadeStart,       &d->farFadeEnd};
  for (float* f : tail) *f = ChunkBody_F32(r);
  d->flags = ChunkBody_U32(r);
  return ChunkBody_Ok(r);
}

// Returns null only for an empty table. By rate, a = 0.5, lifetime 2 and rate 10 give step 10;
// with four frames and s = 1, looping picks (1 + 10) % 4 = 3, and without looping step 10 is held
// at the last frame, also 3.
const TextureFrame* FrameTable_Find(const FrameTable* t, float a, float lifetime, uint32_t s) {
  const uint32_t n = t->frameCount;
  if (n == 0) return nullptr;
  if (t->framesByRate) {
    const float x = a * lifetime * t->frameRate;
    // Truncated toward zero; a negative or huge product clamps into range.
    const uint32_t e = x > 0.0f ? (x < 4294967040.0f ? uint32_t(x) : UINT32_MAX) : 0u;
    // The 64-bit sum keeps s + e from wrapping before the modulo, which would shift the frame
    // picked.
    if (t->loopFrames) return &t->frames[uint32_t((uint64_t(s) + e) % n)];
    return &t->frames[e < n - 1 ? e : n - 1];
  }
  if (n == 1) return &t->frames[0];
  // Searching from the back finds the latest frame already started, given ascending start times.
  // With starts 0, 0.25 and 0.5, a = 0.3 picks frame 1. Frame 0 is the fallback even if its own
  // start lies later.
  for (uint32_t i = n - 1; i >= 1; --i)
    if (t->frames[i].startTime <= a) return &t->frames[i];
  return &t->frames[0];
}

// Gives two neighbouring frames and the weight of the first. An empty table returns false and
// leaves the outputs untouched. By rate, a position of 2.25 gives frames 2 and 3 with weight 0.75,
// if the table has both.
bool FrameTable_FindPair(const FrameTable* t, float a, float lifetime, const TextureFrame** frameA,
                         const TextureFrame** frameB, float* weightA, uint32_t s) {
  const uint32_t n = t->frameCount;
  if (n == 0) return false;
  if (t->framesByRate) {
    const float x = a * lifetime * t->frameRate;
    // Converting a float outside the int32 range is undefined, so the ends are clamped first.
    const int32_t e = x >= 2147483520.0f ? INT32_MAX : x <= -2147483520.0f ? INT32_MIN : int32_t(x);
    *weightA = 1.0f - (x - float(e));
    if (t->loopFrames) {
      // The index wraps as an unsigned word, as the frame count does.
      const uint64_t base = uint64_t(s) + uint64_t(uint32_t(e));
      *frameA = &t->frames[base % n];
      *frameB = &t->frames[(base + 1) % n];
    } else {
      // Without looping both indices stop at the last frame. With four frames, position 2.5 blends
      // 2 and 3, while 7.5 yields frame 3 twice, so the weight no longer matters.
      const int64_t last = int64_t(n) - 1;
      const int64_t ia = e < 0 ? 0 : (int64_t(e) < last ? e : last);
      const int64_t next = e == INT32_MAX ? 0 : int64_t(e) + 1;
      const int64_t ib = next < last ? (next < 0 ? 0 : next) : last;
      *frameA = &t->frames[ia];
      *frameB = &t->frames[ib];
    }
    return true;
  }
  const TextureFrame* last = &t->frames[n - 1];
  // No later frame exists to blend with, so both pointers name the last one.
  if (a >= last->startTime) {
    *frameA = *frameB = last;
    *weightA = 0.0f;
    return true;
  }
  // With starts 0, 0.25 and 0.5, a = 0.3 lies between frames 1 and 2, and the first weighs (0.5 -
  // 0.3) / 0.25 = 0.8. The comparison is strict: at exactly 0.25 the pair is 0 and 1 with weight
  // 0, which shows frame 1 alone.
  for (uint32_t i = n - 1; i >= 1; --i) {
    if (t->frames[i - 1].startTime < a) {
      const float span = t->frames[i].startTime - t->frames[i - 1].startTime;
      *frameA = &t->frames[i - 1];
      *frameB = &t->frames[i];
      *weightA = span != 0.0f ? (t->frames[i].startTime - a) / span : 1.0f;
      return true;
    }
  }
  *frameA = *frameB = &t->frames[0];
  *weightA = 1.0f;
  return true;
}

// The definition must come from new. Null is ignored.
void EmitterDef_Destroy(EmitterDef* def) { delete def; }
// Deleting the definition also runs the FrameTable destructor, which returns the frames to the
// allocator they came from.
void ParticleDef_Destroy(ParticleDef* def) { delete def; }
void TrailDef_Destroy(TrailDef* def) { delete def; }
