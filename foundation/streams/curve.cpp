/*
 * Evaluates, tabulates, integrates and stores time curves of one to four float components. A curve
 * can hold a key chain, a table of evenly spaced samples from t0 to t1, or both; shared templates
 * do most of the work and the named functions forward to them. After keys change, Resample must
 * run before the table shows it. Evaluate prefers keys and falls back to the table, while the
 * integral and the bounds read the table alone. Saving writes samples only and Load skips stored
 * keys, so a loaded curve answers from its table.
 */
#include "foundation/streams/curve.h"

#include <cmath>
#include <cstring>
#include <new>

#include "foundation/streams/chunk_stream.h"
#include "foundation/memory/heap.h"
#include "foundation/text/log_hook.h"

namespace {

// The four curve kinds share one implementation over N components.
template <class C>
struct CurveTraits;
template <>
struct CurveTraits<Curve> {
  using Key = CurveKey;
  using List = CurveKeyList;
  static constexpr uint32_t N = 1;
  static float* Values(Key* k) { return &k->value; }
  static const float* Values(const Key* k) { return &k->value; }
};
// Borrows the three-component key but uses two: AddKey copies N = 2 floats and leaves the third at
// zero. The table is still packed two floats to a sample.
template <>
struct CurveTraits<Vec2Curve> {
  using Key = Vec3CurveKey;
  using List = Vec3CurveKeyList;
  static constexpr uint32_t N = 2;
  static float* Values(Key* k) { return k->value; }
  static const float* Values(const Key* k) { return k->value; }
};
template <>
struct CurveTraits<Vec3Curve> {
  using Key = Vec3CurveKey;
  using List = Vec3CurveKeyList;
  static constexpr uint32_t N = 3;
  static float* Values(Key* k) { return k->value; }
  static const float* Values(const Key* k) { return k->value; }
};
template <>
struct CurveTraits<Vec4Curve> {
  using Key = Vec4CurveKey;
  using List = Vec4CurveKeyList;
  static constexpr uint32_t N = 4;
  static float* Values(Key* k) { return k->value; }
  static const float* Values(const Key* k) { return k->value; }
};

// Frees a key chain from its tail, then the list (iteratively: a long chain
// must not recurse).
template <class List>
void DeleteKeyList(List* list) {
  if (!list) return;
  auto* last = list->first;
  while (last && last->next) last = last->next;
  while (last) {
    auto* prev = last->previous;
    Heap_Free(last);
    last = prev;
  }
  // NewKeyList builds the list by placement new on heap memory, so its destructor is run by hand
  // before the memory goes back.
  list->~List();
  Heap_Free(list);
}

template <class List>
List* NewKeyList() {
  void* mem = Heap_Alloc(sizeof(List));
  return mem ? new (mem) List() : nullptr;
}

// Leaves the curve empty but reusable: with both pointers cleared, the destructor, which calls
// this again, cannot free them twice. t0 and t1 keep their values.
template <class C>
void Destruct(C* c) {
  Heap_Free(c->samples);
  c->samples = nullptr;
  c->sampleCount = 0;
  DeleteKeyList(c->keys);
  c->keys = nullptr;
}

// Replaces the table with n zeroed samples, so old samples are lost even when n is unchanged; keys
// are untouched. The count is set only once the memory exists, so a failed allocation leaves an
// empty table.
template <class C>
bool SetSampleCount(C* c, uint32_t n) {
  constexpr uint32_t N = CurveTraits<C>::N;
  Heap_Free(c->samples);
  c->samples = nullptr;
  c->sampleCount = 0;
  if (n == 0) return true;
  float* table = static_cast<float*>(Heap_AllocArray(sizeof(float) * N, n));
  if (!table) return false;
  std::memset(table, 0, sizeof(float) * N * uint64_t(n));
  c->samples = table;
  c->sampleCount = n;
  return true;
}

template <class C>
bool AddKey(C* c, const float* value, float time) {
  using T = CurveTraits<C>;
  // If the key allocation below fails, a newly made list stays behind empty, so readers must test
  // keys->first as well as keys.
  if (!c->keys) {
    c->keys = NewKeyList<typename T::List>();
    if (!c->keys) return false;
  }
  auto* key = static_cast<typename T::Key*>(Heap_Alloc(sizeof(typename T::Key)));
  if (!key) return false;
  std::memset(static_cast<void*>(key), 0, sizeof *key);
  std::memcpy(T::Values(key), value, sizeof(float) * T::N);
  key->time = time;
  auto* k = c->keys->first;
  if (!k) {
    c->keys->first = key;
    return true;
  }
  // After every following key of equal or smaller time; the first key is
  // never displaced.
  while (k->next && time >= k->next->time) k = k->next;
  // With keys at 0, 1 and 2, another at time 1 goes after the existing 1, so equal times stay in
  // insertion order. Both directions are linked because Evaluate and DeleteKeyList follow
  // previous.
  key->next = k->next;
  key->previous = k;
  if (k->next) k->next->previous = key;
  k->next = key;
  return true;
}

// Rewrites the outermost keys by carrying on the step between their two inner neighbours: values
// 9, 1, 4, 9 become -2, 1, 4, 7. Key times play no part.
template <class C>
void UpdateEndKeys(C* c) {
  using T = CurveTraits<C>;
  if (!c->keys) return;
  auto* first = c->keys->first;
  auto* second = first ? first->next : nullptr;
  auto* third = second ? second->next : nullptr;
  if (!third) return;  // needs three keys
  for (uint32_t i = 0; i < T::N; ++i) T::Values(first)[i] = 2.0f * T::Values(second)[i] - T::Values(third)[i];
  auto* last = third;
  while (last->next) last = last->next;
  auto* sl = last->previous;
  auto* tl = sl->previous;
  // With three keys, tl is the first key, already rewritten above, so the last value stays as it
  // was: 9, 1, 4 gives first = -2, then last = 2 * 1 + 2 = 4.
  for (uint32_t i = 0; i < T::N; ++i) T::Values(last)[i] = 2.0f * T::Values(sl)[i] - T::Values(tl)[i];
}

// Maps t to a fractional index p and blends the two samples around it. Five samples over 0 to 2 at
// t = 0.75 give p = 0.375 * 4 = 1.5, halfway between samples 1 and 2.
template <class C>
void SampleTable(const C* c, float* out, float t) {
  constexpr uint32_t N = CurveTraits<C>::N;
  if (!c->samples || c->sampleCount == 0) {
    for (uint32_t i = 0; i < N; ++i) out[i] = 0.0f;
    return;
  }
  const int32_t a = int32_t(c->sampleCount - 1);
  const float span = c->t1 - c->t0;
  float p;
  if (span == 0.0f) {
    // A table over a single instant: the first sample up to it, the last after.
    p = t > c->t0 ? float(a) : 0.0f;
  } else {
    p = (t - c->t0) / span * float(a);
  }
  const float* s;
  // NaN and far-out values must be caught before the cast to int32_t, which is undefined for them.
  // The p >= a test also keeps s0[k + N] inside the table, since i is then at most a - 1.
  if (!(p == p) || p <= -1.0f) {
    s = c->samples;  // NaN or before the table (index below 0)
  } else if (p >= float(a)) {
    s = c->samples + uint64_t(a) * N;
  } else {
    const int32_t i = int32_t(p);  // toward zero: p in (-1, 0) extrapolates from index 0
    const float f = p - float(i);
    const float* s0 = c->samples + uint64_t(i) * N;
    for (uint32_t k = 0; k < N; ++k) out[k] = (1.0f - f) * s0[k] + f * s0[k + N];
    return;
  }
  for (uint32_t k = 0; k < N; ++k) out[k] = s[k];
}

// Walks to the segment holding t, so keys must ascend in time. A t before the first key stays on
// the first segment with a negative u and extrapolates: keys 2 at time 0 and 4 at time 1 give 0 at
// t = -1.
template <class C>
void Evaluate(const C* c, float* out, float t) {
  using T = CurveTraits<C>;
  if (!c->keys || !c->keys->first) {
    SampleTable(c, out, t);
    return;
  }
  const auto* k = c->keys->first;
  while (k->next && t > k->next->time) k = k->next;
  const auto* n = k->next;
  if (!n || n->time == k->time) {
    // Past the last key the last value holds; two keys at one instant have
    // no segment between them.
    std::memcpy(out, T::Values(k), sizeof(float) * T::N);
    return;
  }
  const float u = (t - k->time) / (n->time - k->time);
  // A segment with a key on both sides uses a Catmull-Rom cubic; the others fall through to an
  // unclamped straight line. For InitLinear from 0 to 10 at t = 0.5 the points are -10, 0, 10, 20,
  // so A = B = 0 and v = 20 * 0.5 * 0.5 = 5.
  if (k->previous && n->next) {
    const float* p0 = T::Values(k->previous);
    const float* p1 = T::Values(k);
    const float* p2 = T::Values(n);
    const float* p3 = T::Values(n->next);
    const float u2 = u * u;
    const float u3 = u2 * u;
    const uint32_t flags = c->keys->flags;
    for (uint32_t i = 0; i < T::N; ++i) {
      const float A = ((3.0f * p1[i] - 3.0f * p2[i]) + p3[i]) - p0[i];
      const float B = ((2.0f * p0[i] - 5.0f * p1[i]) + 4.0f * p2[i]) - p3[i];
      float v = (A * u3 + B * u2 + (p2[i] - p0[i]) * u) * 0.5f + p1[i];
      // Each component is held to the same scalar bounds. The negated test also turns NaN into the
      // minimum.
      if ((flags & kCurveClampMin) && !(v > c->keys->minimum)) v = c->keys->minimum;
      if ((flags & kCurveClampMax) && v >= c->keys->maximum) v = c->keys->maximum;
      out[i] = v;
    }
    return;
  }
  const float* a = T::Values(k);
  const float* b = T::Values(n);
  for (uint32_t i = 0; i < T::N; ++i) out[i] = (1.0f - u) * a[i] + u * b[i];
}

// Rebuilds the table from the keys. Returning early without keys leaves a loaded table alone, and
// it means Evaluate below works from keys and never reads the table being overwritten.
template <class C>
void Resample(C* c) {
  constexpr uint32_t N = CurveTraits<C>::N;
  if (!c->keys || !c->keys->first || c->sampleCount == 0) return;
  if (!c->samples) {
    // Saved first because SetSampleCount clears the count on failure and the message still needs
    // it.
    const uint32_t n = c->sampleCount;
    if (!SetSampleCount(c, n)) {
      Log_Printf("Out of memory resampling a curve of %u samples\n", n);
      return;
    }
  }
  // A lone sample is taken at time 0, whatever t0 is; the loop would divide by last = 0.
  if (c->sampleCount == 1) {
    Evaluate(c, c->samples, 0.0f);
    return;
  }
  const float last = float(c->sampleCount - 1);
  for (uint32_t i = 0; i < c->sampleCount; ++i) {
    const float f = float(i) / last;
    float time;
    // The ends take t0 and t1 exactly, free of rounding from the blend. Five samples over 0 to 2
    // fall at 0, 0.5, 1, 1.5 and 2.
    if (c->t0 == c->t1 || f <= 0.0f) {
      time = c->t0;
    } else if (f >= 1.0f) {
      time = c->t1;
    } else {
      time = (1.0f - f) * c->t0 + f * c->t1;
    }
    Evaluate(c, c->samples + uint64_t(i) * N, time);
  }
}

// Deep copy: keys are added again one by one, and samples are copied, not recomputed. When an
// allocation fails, dst has neither keys nor samples but already carries src's t0 and t1.
template <class C>
bool Assign(C* dst, const C* src) {
  using T = CurveTraits<C>;
  if (dst == src) return true;
  Destruct(dst);
  dst->t0 = src->t0;
  dst->t1 = src->t1;
  if (!SetSampleCount(dst, src->sampleCount)) return false;
  if (src->keys) {
    dst->keys = NewKeyList<typename T::List>();
    if (!dst->keys) {
      Destruct(dst);
      return false;
    }
    dst->keys->minimum = src->keys->minimum;
    dst->keys->maximum = src->keys->maximum;
    dst->keys->flags = src->keys->flags & (kCurveClampMin | kCurveClampMax);
    for (const auto* k = src->keys->first; k; k = k->next) {
      if (!AddKey(dst, T::Values(k), k->time)) {
        Destruct(dst);
        return false;
      }
    }
  }
  if (src->sampleCount) std::memcpy(dst->samples, src->samples, sizeof(float) * T::N * uint64_t(src->sampleCount));
  return true;
}

// Builds a line from a at time 0 to b at time 1, with outer keys at -1 and 2 to give that span
// neighbours on both sides. The key at -1 is added first because AddKey puts nothing ahead of the
// first key. a and b must not point into c's own keys or table, which are freed before they are
// read.
template <class C>
bool InitLinear(C* c, uint32_t n, const float* a, const float* b) {
  constexpr uint32_t N = CurveTraits<C>::N;
  Destruct(c);
  c->keys = NewKeyList<typename CurveTraits<C>::List>();
  c->t0 = 0.0f;
  c->t1 = 1.0f;
  if (!c->keys || !SetSampleCount(c, n)) {
    Destruct(c);
    return false;
  }
  float outerA[N], outerB[N];
  for (uint32_t i = 0; i < N; ++i) {
    outerA[i] = 2.0f * a[i] - b[i];
    outerB[i] = 2.0f * b[i] - a[i];
  }
  if (!AddKey(c, outerA, -1.0f) || !AddKey(c, a, 0.0f) || !AddKey(c, b, 1.0f) || !AddKey(c, outerB, 2.0f)) {
    Destruct(c);
    return false;
  }
  UpdateEndKeys(c);
  Resample(c);
  return true;
}

// Unlike ChunkReader_SkipChecked, refuses an oversized skip without moving or failing the stream.
// The 32-bit limit is tested separately because a stream of unknown length reports UINT64_MAX as
// available.
bool SkipChecked(ChunkReader* r, uint64_t n) {
  if (n == 0) return true;
  if (n > ChunkReader_BytesAvailable(r) || n > 0xFFFFFFFFull) return false;
  return r->Skip(uint32_t(n)) == uint32_t(n);
}

// Reads a record and keeps just its samples; t0 and t1 stay as the caller had them. Old contents
// are dropped first, so a refused record leaves the curve empty.
template <class C>
bool Load(C* c, ChunkReader* r) {
  constexpr uint32_t N = CurveTraits<C>::N;
  constexpr uint64_t kKeyBytes = 4 * (N + 1);
  Destruct(c);
  uint32_t header = 0;
  ChunkReader_ReadU32(r, &header);
  if (r->state == kChunkFailed) return false;
  uint64_t skip = 0;
  // The first word selects the layout: a small value is itself the key count, a middle one is
  // followed by the count, and a larger one by a word that is dropped. A key takes N values and a
  // time, so 3 keys of a one-component curve skip 3 * 8 = 24 bytes.
  if (header < kCurveHeaderKeyCount) {
    skip = uint64_t(header) * kKeyBytes;
  } else if (header <= kCurveHeaderKeysAndBlock) {
    uint32_t n = 0;
    ChunkReader_ReadU32(r, &n);
    skip = uint64_t(n) * kKeyBytes + (header == kCurveHeaderKeysAndBlock ? 12 : 0);
  } else {
    uint32_t unused = 0;
    ChunkReader_ReadU32(r, &unused);
  }
  if (r->state == kChunkFailed) return false;
  if (!SkipChecked(r, skip)) {
    Log_Printf("Curve record: %llu bytes of keys do not fit in what is left\n", static_cast<unsigned long long>(skip));
    return false;
  }
  uint32_t m = 0;
  ChunkReader_ReadU32(r, &m);
  if (r->state == kChunkFailed) return false;
  const uint64_t bytes = uint64_t(m) * N * sizeof(float);
  // Checked before allocating, so a corrupt count cannot ask for a huge table.
  if (m > kCurveMaxSamples || bytes > ChunkReader_BytesAvailable(r)) {
    Log_Printf("Curve record: %u samples refused\n", m);
    return false;
  }
  if (!SetSampleCount(c, m)) {
    Log_Printf("Curve record: out of memory for %u samples\n", m);
    return false;
  }
  if (m && !ChunkReader_ReadChecked(r, c->samples, uint32_t(bytes))) {
    Destruct(c);
    return false;
  }
  return true;
}

}  // namespace

Curve::~Curve() { Destruct(this); }
Vec2Curve::~Vec2Curve() { Destruct(this); }
Vec3Curve::~Vec3Curve() { Destruct(this); }
Vec4Curve::~Vec4Curve() { Destruct(this); }

// ---- one component ---------------------------------------------------------

bool Curve_InitLinear(Curve* c, uint32_t sampleCount, float start, float end) {
  return InitLinear(c, sampleCount, &start, &end);
}
bool Curve_AddKey(Curve* c, float value, float time) { return AddKey(c, &value, time); }
void Curve_UpdateEndKeys(Curve* c) { UpdateEndKeys(c); }
bool Curve_SetSampleCount(Curve* c, uint32_t sampleCount) { return SetSampleCount(c, sampleCount); }
void Curve_Resample(Curve* c) { Resample(c); }
float Curve_Evaluate(const Curve* c, float t) {
  float v;
  Evaluate(c, &v, t);
  return v;
}
float Curve_SampleTable(const Curve* c, float t) {
  float v;
  SampleTable(c, &v, t);
  return v;
}
bool Curve_Assign(Curve* dst, const Curve* src) { return Assign(dst, src); }
void Curve_Destruct(Curve* c) { Destruct(c); }
// Null when the allocation fails. Pair with Curve_Delete, which runs the destructor; Heap_Free
// alone would leak the keys and samples.
Curve* Curve_New() {
  void* mem = Heap_Alloc(sizeof(Curve));
  return mem ? new (mem) Curve() : nullptr;
}
void Curve_Delete(Curve* c) {
  if (!c) return;
  c->~Curve();
  Heap_Free(c);
}
bool Curve_Load(Curve* c, ChunkReader* stream) { return Load(c, stream); }
void CurveKeyList_Delete(CurveKeyList* list) { DeleteKeyList(list); }

// ---- vector curves -----------------------------------------------------------

bool Vec2Curve_AddKey(Vec2Curve* c, const float* value, float time) { return AddKey(c, value, time); }
void Vec2Curve_UpdateEndKeys(Vec2Curve* c) { UpdateEndKeys(c); }
bool Vec2Curve_SetSampleCount(Vec2Curve* c, uint32_t n) { return SetSampleCount(c, n); }
void Vec2Curve_Resample(Vec2Curve* c) { Resample(c); }
void Vec2Curve_Evaluate(const Vec2Curve* c, float* out, float t) { Evaluate(c, out, t); }
void Vec2Curve_SampleTable(const Vec2Curve* c, float* out, float t) { SampleTable(c, out, t); }
bool Vec2Curve_Assign(Vec2Curve* dst, const Vec2Curve* src) { return Assign(dst, src); }
void Vec2Curve_Destruct(Vec2Curve* c) { Destruct(c); }
bool Vec2Curve_Load(Vec2Curve* c, ChunkReader* stream) { return Load(c, stream); }

bool Vec3Curve_AddKey(Vec3Curve* c, const float* value, float time) { return AddKey(c, value, time); }
void Vec3Curve_UpdateEndKeys(Vec3Curve* c) { UpdateEndKeys(c); }
bool Vec3Curve_SetSampleCount(Vec3Curve* c, uint32_t n) { return SetSampleCount(c, n); }
void Vec3Curve_Resample(Vec3Curve* c) { Resample(c); }
void Vec3Curve_Evaluate(const Vec3Curve* c, float* out, float t) { Evaluate(c, out, t); }
void Vec3Curve_SampleTable(const Vec3Curve* c, float* out, float t) { SampleTable(c, out, t); }
bool Vec3Curve_Assign(Vec3Curve* dst, const Vec3Curve* src) { return Assign(dst, src); }
void Vec3Curve_Destruct(Vec3Curve* c) { Destruct(c); }
bool Vec3Curve_Load(Vec3Curve* c, ChunkReader* stream) { return Load(c, stream); }

bool Vec4Curve_InitLinear(Vec4Curve* c, uint32_t n, const float* start, const float* end) {
  return InitLinear(c, n, start, end);
}
bool Vec4Curve_AddKey(Vec4Curve* c, const float* value, float time) { return AddKey(c, value, time); }
void Vec4Curve_UpdateEndKeys(Vec4Curve* c) { UpdateEndKeys(c); }
bool Vec4Curve_SetSampleCount(Vec4Curve* c, uint32_t n) { return SetSampleCount(c, n); }
void Vec4Curve_Resample(Vec4Curve* c) { Resample(c); }
void Vec4Curve_Evaluate(const Vec4Curve* c, float* out, float t) { Evaluate(c, out, t); }
void Vec4Curve_SampleTable(const Vec4Curve* c, float* out, float t) { SampleTable(c, out, t); }
bool Vec4Curve_Assign(Vec4Curve* dst, const Vec4Curve* src) { return Assign(dst, src); }
void Vec4Curve_Destruct(Vec4Curve* c) { Destruct(c); }
bool Vec4Curve_Load(Vec4Curve* c, ChunkReader* stream) { return Load(c, stream); }

void Vec3CurveKeys_Delete(Vec3CurveKeyList* list) { DeleteKeyList(list); }
void Vec4CurveKeys_Delete(Vec4CurveKeyList* list) { DeleteKeyList(list); }

// ---- timing curves -----------------------------------------------------------

void Curve_ClampKeys(Curve* c) {
  CurveKeyList* list = c->keys;
  if (!list || !list->first) return;
  uint32_t n = 0;
  for (CurveKey* k = list->first; k; k = k->next) ++n;
  if (n < 4) return;
  // Runs from the second key to the one before the last, so the end keys may stay outside the
  // bounds: with a minimum of 0, values -3, -1, 5, 8 become -3, 0, 5, 8. The table is not
  // refreshed.
  for (CurveKey* k = list->first->next; k && k->next; k = k->next) {
    if ((list->flags & kCurveClampMin) && k->value < list->minimum) k->value = list->minimum;
    if ((list->flags & kCurveClampMax) && k->value > list->maximum) k->value = list->maximum;
  }
}

// Trapezoid sum of the table from t0 to t. Samples 0, 2, 4 over 0 to 2 at t = 1.5 give 1 for the
// first step plus 0.5 * (2 + 3) * 0.5 = 1.25, so 2.25. Outside the table the nearest end sample is
// held, and before t0 the width is negative.
float Curve_Integrate(const Curve* c, float t) {
  const uint32_t n = c->sampleCount;
  if (n == 0 || !c->samples) return 0.0f;
  const float* s = c->samples;
  if (n == 1) return (t - c->t0) * s[0];
  if (t <= c->t0) return (t - c->t0) * s[0];
  const float h = (c->t1 - c->t0) / float(n - 1);
  float sum = 0.0f;
  float x = c->t0;
  for (uint32_t i = 0; i + 1 < n; ++i) {
    if (t <= x + h) {
      const float f = h > 0.0f ? (t - x) / h : 0.0f;
      const float end = s[i] + f * (s[i + 1] - s[i]);
      return sum + (t - x) * (s[i] + end) * 0.5f;
    }
    sum += h * (s[i] + s[i + 1]) * 0.5f;
    x += h;
  }
  return sum + (t - c->t1) * s[n - 1];
}

// Writes no keys, whatever the name says: two header words, the sample count and the samples. A
// count without a table is saved as 0.
void Curve_SaveKeys(const Curve* c, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kCurveHeaderTableOnly + 1);
  ChunkWriter_WriteU32(w, 1);
  const uint32_t n = c->samples ? c->sampleCount : 0;
  ChunkWriter_WriteU32(w, n);
  for (uint32_t i = 0; i < n; ++i) ChunkWriter_WriteF32(w, c->samples[i]);
}

void Vec4Curve_Save(const Vec4Curve* c, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kCurveHeaderTableOnly + 1);
  ChunkWriter_WriteU32(w, 1);
  const uint32_t n = c->samples ? c->sampleCount : 0;
  ChunkWriter_WriteU32(w, n);
  for (uint32_t i = 0; i < n * 4; ++i) ChunkWriter_WriteF32(w, c->samples[i]);
}

// ---- compact records of the container definitions' curves ----------------------

namespace {

template <class Key>
uint32_t KeyCount(const Key* k) {
  uint32_t n = 0;
  for (; k; k = k->next) ++n;
  return n;
}

bool SameVec4(const float* a, const float* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3]; }

void WriteCompactHeader(ChunkWriter* w, uint32_t n) {
  ChunkWriter_WriteU32(w, kCurveHeaderTableOnly + 1);
  ChunkWriter_WriteU32(w, 1);
  ChunkWriter_WriteU32(w, n);
}

}  // namespace

// Compares exactly, with no tolerance. Keys, when present, decide alone, the outer ones included.
// An empty curve evaluates to 0 and counts as constant.
bool Curve_IsConstant(const Curve* c) {
  const float v0 = Curve_Evaluate(c, c->t0);
  if (c->keys && c->keys->first) {
    for (const CurveKey* k = c->keys->first; k; k = k->next) {
      if (k->value != v0) return false;
    }
    return true;
  }
  for (uint32_t i = 0; c->samples && i < c->sampleCount; ++i) {
    if (c->samples[i] != v0) return false;
  }
  return true;
}

bool Vec4Curve_IsConstant(const Vec4Curve* c) {
  float v0[4];
  Vec4Curve_Evaluate(c, v0, c->t0);
  if (c->keys && c->keys->first) {
    for (const Vec4CurveKey* k = c->keys->first; k; k = k->next) {
      if (!SameVec4(k->value, v0)) return false;
    }
    return true;
  }
  for (uint32_t i = 0; c->samples && i < c->sampleCount; ++i) {
    if (!SameVec4(&c->samples[4 * i], v0)) return false;
  }
  return true;
}

// Stores one value for a constant curve, the values at t0 and t1 for a four-key chain such as
// InitLinear builds, and otherwise the whole table. InitLinear from 0 to 10 stores 0 and 10. An
// empty curve becomes a single 0.
void Curve_SaveCompact(const Curve* c, ChunkWriter* w) {
  if (Curve_IsConstant(c)) {
    WriteCompactHeader(w, 1);
    ChunkWriter_WriteF32(w, Curve_Evaluate(c, c->t0));
  } else if (c->keys && KeyCount(c->keys->first) == 4) {
    WriteCompactHeader(w, 2);
    ChunkWriter_WriteF32(w, Curve_Evaluate(c, c->t0));
    ChunkWriter_WriteF32(w, Curve_Evaluate(c, c->t1));
  } else {
    Curve_SaveKeys(c, w);
  }
}

void Vec4Curve_SaveCompact(const Vec4Curve* c, ChunkWriter* w) {
  float v[4];
  if (Vec4Curve_IsConstant(c)) {
    WriteCompactHeader(w, 1);
    Vec4Curve_Evaluate(c, v, c->t0);
    ChunkWriter_WriteVec4(w, v);
  } else if (c->keys && KeyCount(c->keys->first) == 4) {
    WriteCompactHeader(w, 2);
    Vec4Curve_Evaluate(c, v, c->t0);
    ChunkWriter_WriteVec4(w, v);
    Vec4Curve_Evaluate(c, v, c->t1);
    ChunkWriter_WriteVec4(w, v);
  } else {
    Vec4Curve_Save(c, w);
  }
}

// ---- bounds over the start of a table ---------------------------------------

namespace {
// The index of the last sample at or before t (the table's own scale).
uint32_t LastSampleUpTo(uint32_t count, float t0, float t1, float t) {
  // Uses SampleTable's index scale, rounded down and held to 0..count - 1 before the cast. Five
  // samples over 0 to 2 at t = 1.2 give 2.4, so index 2; NaN gives 0.
  if (count <= 1) return 0;
  const float span = t1 - t0;
  float p = span == 0.0f ? (t > t0 ? float(count - 1) : 0.0f) : (t - t0) / span * float(count - 1);
  if (!(p == p) || p < 0.0f) p = 0.0f;
  if (p > float(count - 1)) p = float(count - 1);
  return uint32_t(p);
}
}  // namespace

// Between samples the table is linear, so its peak lies on a sample or at t itself, which is why
// the search starts from the value at t. Samples 0 and 10 over 0 to 1 at t = 0.3 give 3.
float Curve_MaxUpTo(const Curve* c, float t) {
  if (!c || !c->samples || c->sampleCount == 0) return 0.0f;
  float best = Curve_SampleTable(c, t);
  for (uint32_t i = 0, last = LastSampleUpTo(c->sampleCount, c->t0, c->t1, t); i <= last; ++i)
    if (c->samples[i] > best) best = c->samples[i];
  return best;
}

float Curve_MinUpTo(const Curve* c, float t) {
  if (!c || !c->samples || c->sampleCount == 0) return 0.0f;
  float best = Curve_SampleTable(c, t);
  for (uint32_t i = 0, last = LastSampleUpTo(c->sampleCount, c->t0, c->t1, t); i <= last; ++i)
    if (c->samples[i] < best) best = c->samples[i];
  return best;
}

// The two maxima are tracked apart and may come from different samples; the third component is
// ignored. A missing curve or table gives 0 for both, and either output pointer may be null.
void Vec3Curve_MaxAbsXY(const Vec3Curve* c, float t, float* outX, float* outY) {
  float x = 0.0f, y = 0.0f;
  if (c && c->samples && c->sampleCount) {
    float at[3];
    Vec3Curve_SampleTable(c, at, t);
    x = std::fabs(at[0]);
    y = std::fabs(at[1]);
    for (uint32_t i = 0, last = LastSampleUpTo(c->sampleCount, c->t0, c->t1, t); i <= last; ++i) {
      x = std::fmax(x, std::fabs(c->samples[3 * i]));
      y = std::fmax(y, std::fabs(c->samples[3 * i + 1]));
    }
  }
  if (outX) *outX = x;
  if (outY) *outY = y;
}
