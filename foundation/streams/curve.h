// Curves: a time (usually 0 to 1) mapped to a value of one to four
// components. A curve holds a sorted key list evaluated with Catmull-Rom
// interpolation and a table of evenly spaced samples over [t0, t1] evaluated
// linearly. Curves built at run time keep their keys and fill the table from
// them; curves read from resource files keep only the table.
//
//   Curve c;                          // empty, t0 = 0, t1 = 1
//   Curve_InitLinear(&c, 16, 0.f, 1.f);
//   float v = Curve_Evaluate(&c, 0.3f);
//
//   Curve d;                          // built by hand
//   Curve_AddKey(&d, 0.f, 0.f); ...   // first key first
//   Curve_UpdateEndKeys(&d);
//   Curve_SetSampleCount(&d, 32);
//   Curve_Resample(&d);
//
// All arithmetic is single precision in the order written in curve.cpp, so
// results match the data tools bit for bit. Stream records (every word
// little-endian, N components):
//   u32 H; H < 10000: H keys of N + 1 floats (components, time);
//   H = 10000: u32 n, n keys; H = 10001: u32 n, n keys, 12 bytes;
//   H >= 10002: one u32 (written as 1); then u32 m and m samples of N floats.
// Loading keeps only the table; t0 and t1 keep their values.
#pragma once
#include <cstdint>

class ChunkReader;

// Stream record headers.
constexpr uint32_t kCurveHeaderKeyCount = 10000;
constexpr uint32_t kCurveHeaderKeysAndBlock = 10001;
constexpr uint32_t kCurveHeaderTableOnly = 10002;  // and above
// Largest sample table a record may carry.
constexpr uint32_t kCurveMaxSamples = 1u << 22;

// Clamp bits of a key list (applied to Catmull-Rom segments only).
constexpr uint32_t kCurveClampMin = 1;
constexpr uint32_t kCurveClampMax = 2;

struct CurveKey {
  float value;
  float time;
  CurveKey* next;
  CurveKey* previous;
};

struct CurveKeyList {
  CurveKey* first = nullptr;
  float minimum = 0.0f;
  float maximum = 0.0f;
  uint32_t flags = 0;
};

// Keys of two- and three-component curves (z unused by two components).
struct Vec3CurveKey {
  float value[3];
  float time;
  Vec3CurveKey* next;
  Vec3CurveKey* previous;
};

struct Vec4CurveKey {
  float value[4];
  float time;
  Vec4CurveKey* next;
  Vec4CurveKey* previous;
};

struct Vec3CurveKeyList {
  Vec3CurveKey* first = nullptr;
  float minimum = 0.0f;
  float maximum = 0.0f;
  uint32_t flags = 0;
};

struct Vec4CurveKeyList {
  Vec4CurveKey* first = nullptr;
  float minimum = 0.0f;
  float maximum = 0.0f;
  uint32_t flags = 0;
};

// What every curve kind holds; List is its key list type. A curve owns its
// table, key list and keys (aligned heap) and is not copied implicitly.
template <class List>
struct CurveData {
  List* keys = nullptr;
  uint32_t sampleCount = 0;
  float* samples = nullptr;  // sampleCount samples of N consecutive floats (x, y, z, w)
  float t0 = 0.0f;
  float t1 = 1.0f;

  CurveData() = default;
  CurveData(const CurveData&) = delete;
  CurveData& operator=(const CurveData&) = delete;
};

// N = 1.
struct Curve : CurveData<CurveKeyList> {
  ~Curve();
};
// N = 2 (the keys' z is unused).
struct Vec2Curve : CurveData<Vec3CurveKeyList> {
  ~Vec2Curve();
};
// N = 3.
struct Vec3Curve : CurveData<Vec3CurveKeyList> {
  ~Vec3Curve();
};
// N = 4.
struct Vec4Curve : CurveData<Vec4CurveKeyList> {
  ~Vec4Curve();
};

// ---- one component ---------------------------------------------------------

// Rebuilds the curve as a ramp from start (time 0) to end (time 1) with keys
// and a table of sampleCount samples. False when memory runs out (the curve
// is then empty).
bool Curve_InitLinear(Curve* c, uint32_t sampleCount, float start, float end);
// Inserts a key after every key whose time is at or below `time` (the first
// key always stays first). False when memory runs out.
bool Curve_AddKey(Curve* c, float value, float time);
// First key = 2 * second - third, last = 2 * second-to-last - third-to-last.
// Does nothing with fewer than three keys.
void Curve_UpdateEndKeys(Curve* c);
// Replaces the table by sampleCount zeroed samples. False when memory runs out
// (the curve then has no table).
bool Curve_SetSampleCount(Curve* c, uint32_t sampleCount);
// Fills the table from the keys (allocating it when the curve has a sample
// count but no table). Nothing without keys.
void Curve_Resample(Curve* c);
// From the keys when there are any, else from the table.
float Curve_Evaluate(const Curve* c, float t);
// From the table alone; 0 for a curve without samples.
float Curve_SampleTable(const Curve* c, float t);
// Deep copy. False when memory runs out (dst is then empty).
bool Curve_Assign(Curve* dst, const Curve* src);
// Frees the table and the key list (the curve becomes empty, t0 and t1 kept).
void Curve_Destruct(Curve* c);
// A new empty curve on the heap (null when memory runs out); Curve_Delete
// destroys and frees it.
Curve* Curve_New();
void Curve_Delete(Curve* c);
// Replaces the curve by a record read from the stream (see the file comment).
// False for a refused record (keys or samples that do not fit in what is left
// of the chunk, more than kCurveMaxSamples samples, a stream that failed):
// the curve is then empty and the stream stands inside the record.
bool Curve_Load(Curve* c, ChunkReader* stream);

void CurveKeyList_Delete(CurveKeyList* list);

// ---- two, three and four components ------------------------------------------
// Same operations per component; values are arrays of N floats.

bool Vec2Curve_AddKey(Vec2Curve* c, const float* value, float time);
void Vec2Curve_UpdateEndKeys(Vec2Curve* c);
bool Vec2Curve_SetSampleCount(Vec2Curve* c, uint32_t sampleCount);
void Vec2Curve_Resample(Vec2Curve* c);
void Vec2Curve_Evaluate(const Vec2Curve* c, float* out, float t);
void Vec2Curve_SampleTable(const Vec2Curve* c, float* out, float t);
bool Vec2Curve_Assign(Vec2Curve* dst, const Vec2Curve* src);
void Vec2Curve_Destruct(Vec2Curve* c);
bool Vec2Curve_Load(Vec2Curve* c, ChunkReader* stream);

bool Vec3Curve_AddKey(Vec3Curve* c, const float* value, float time);
void Vec3Curve_UpdateEndKeys(Vec3Curve* c);
bool Vec3Curve_SetSampleCount(Vec3Curve* c, uint32_t sampleCount);
void Vec3Curve_Resample(Vec3Curve* c);
void Vec3Curve_Evaluate(const Vec3Curve* c, float* out, float t);
void Vec3Curve_SampleTable(const Vec3Curve* c, float* out, float t);
bool Vec3Curve_Assign(Vec3Curve* dst, const Vec3Curve* src);
void Vec3Curve_Destruct(Vec3Curve* c);
bool Vec3Curve_Load(Vec3Curve* c, ChunkReader* stream);

bool Vec4Curve_InitLinear(Vec4Curve* c, uint32_t sampleCount, const float* start, const float* end);
bool Vec4Curve_AddKey(Vec4Curve* c, const float* value, float time);
void Vec4Curve_UpdateEndKeys(Vec4Curve* c);
bool Vec4Curve_SetSampleCount(Vec4Curve* c, uint32_t sampleCount);
void Vec4Curve_Resample(Vec4Curve* c);
void Vec4Curve_Evaluate(const Vec4Curve* c, float* out, float t);
void Vec4Curve_SampleTable(const Vec4Curve* c, float* out, float t);
bool Vec4Curve_Assign(Vec4Curve* dst, const Vec4Curve* src);
void Vec4Curve_Destruct(Vec4Curve* c);
bool Vec4Curve_Load(Vec4Curve* c, ChunkReader* stream);

void Vec3CurveKeys_Delete(Vec3CurveKeyList* list);
void Vec4CurveKeys_Delete(Vec4CurveKeyList* list);

// ---- bounds over the start of a table ---------------------------------------
// The largest (smallest) value of the table over [t0, t]: every sample up to
// t and the value at t itself. 0 for a curve without samples.
float Curve_MaxUpTo(const Curve* c, float t);
float Curve_MinUpTo(const Curve* c, float t);
// The largest |x| and |y| components over [t0, t] in the same way.
void Vec3Curve_MaxAbsXY(const Vec3Curve* c, float t, float* outX, float* outY);

// ---- timing curves: clamping, integration and saving ---------------------------

using ChunkWriter = ChunkReader;
// Limits the inner key values (all but the first and last) to the enabled
// minimum and maximum of the key list; nothing for fewer than four keys.
void Curve_ClampKeys(Curve* c);
// The integral of the sampled table from t0 to t: trapezoids between
// samples, the last one partial; beyond the table's ends the end sample
// continues. A one-sample table gives (t - t0) x the sample, none 0.
float Curve_Integrate(const Curve* c, float t);
// Writes the curve in a form Curve_Load reads: marker 10003, version 1, the
// sample count and the samples.
void Curve_SaveKeys(const Curve* c, ChunkWriter* writer);
// The same record for four components: the samples x, y, z, w in turn.
void Vec4Curve_Save(const Vec4Curve* c, ChunkWriter* writer);

// ---- compact records of the container definitions' curves ----------------------

// True when every key equals the value at t0, or, without keys, every sample
// equals the table's value at t0 (a curve with neither is constant).
bool Curve_IsConstant(const Curve* c);
bool Vec4Curve_IsConstant(const Vec4Curve* c);
// Marker 10003, version 1, then n values: n = 1 (the value at t0) for a
// constant curve, n = 2 (the values at t0 and t1) for a curve of exactly
// four keys (two keys and the two end keys), else the sample table.
void Curve_SaveCompact(const Curve* c, ChunkWriter* writer);
void Vec4Curve_SaveCompact(const Vec4Curve* c, ChunkWriter* writer);
