// Decal definitions: the runtime tables built from the loaded "DCAL" records
// (resources/assets/decal_chunks.h), the lookups of a set and its variants,
// the orientation of a request in the world and the request's share of the
// replicated decal message.
//
//   DecalRequest r;
//   DecalRequest_Init(&r, setId, -1, 0.0f, 0);           // any variant
//   const DecalVariant* v = nullptr;
//   if (Decal_PickDefinition(&v, r)) {
//     DecalPlacement p;
//     p.variant = v;
//     p.position = hitPoint;
//     if (Decal_OrientByNormalAndUp(&p, v, normal, up, r)) Decal_Place(&p);  // decal_place.h
//   }
//
// Table indices stay valid until the next build (a new "DCAL" chunk), which
// also drops every static decal. Main thread.
#pragma once
#include <cstdint>

#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"

struct BitReader;
struct BitWriter;
struct DecalRequest;
struct DecalSet;
class ModelInstance;

// One entry of the material table: entry 0 is the default, entry i + 1 comes
// from material record i.
struct DecalMaterial {
  uint32_t renderMaterialId;
  int32_t capacity;
  float fadeIn;    // at least 0.001
  float fadeOut;   // at least 0.001
  float lifetime;  // -1: no lifetime (counts as 10000 s)
  float wobbleFrequencyU, wobbleFrequencyV;
  float wobbleAmplitudeU, wobbleAmplitudeV;
};

// Variant flags.
constexpr uint32_t kDecalMirrorU = 1;
constexpr uint32_t kDecalMirrorV = 2;
constexpr uint32_t kDecalSampleAmbient = 4;
constexpr uint32_t kDecalRestrictToGroup = 0x10;

// One entry of the variant table (entry 0: zero sizes, material index -1).
// An atlas coordinate is origin + step x the local coordinate, which runs
// from 0 to 1 across the decal box.
struct DecalVariant {
  float originU, originV, stepU, stepV;
  float halfV, halfU;  // world units at scale 1
  float halfDepth;     // the mean of the two
  int32_t materialIndex;  // 0: none
  uint32_t flags;
};

// A placement on the static world, built by callers from a request and a
// hit. The basis columns are the decal's U axis, V axis and projection axis.
struct DecalPlacement {
  const DecalVariant* variant = nullptr;  // null: place nothing
  Vec3 position{};
  Matrix3 basis = Matrix3_Identity();
  float scale = 1.0f;
  int32_t group = 0;
};

// A placement on an animated model.
struct ModelDecalRequest {
  float scale = 1.0f;
  Vec3 position{};
  Matrix3 basis = Matrix3_Identity();
  ModelInstance* model = nullptr;
  const DecalVariant* variant = nullptr;
};

// A negative lifetime counts as this many seconds wherever one is used.
constexpr float kDecalEndlessLifetime = 10000.0f;
inline float DecalMaterial_Lifetime(const DecalMaterial& m) {
  return m.lifetime < 0.0f ? kDecalEndlessLifetime : m.lifetime;
}

// Builds both tables from the loaded records and drops every static decal.
void DecalDefs_Build();
// Frees both tables and the loaded records.
void DecalDefs_Release();

// The material entry of an index (entry 0 when out of range; null before
// the first build).
const DecalMaterial* DecalDefs_Material(int32_t index);
uint32_t DecalDefs_MaterialCount();
// The variant table (null and 0 before the first build).
const DecalVariant* DecalDefs_Variants(uint32_t* count);

// The first loaded set with the id, or null.
DecalSet* Decal_FindSet(uint32_t setId);
// Scale 1, the given values; a set with random roll replaces the angle by
// a random one in [0, 6.284).
DecalRequest* DecalRequest_Init(DecalRequest* request, uint32_t setId, int32_t variant, float angle, int32_t group);
// The variant of the request's set (its index when in range, else a random
// one), also written to *out; null (and *out untouched) without the set.
const DecalVariant* Decal_PickDefinition(const DecalVariant** out, const DecalRequest& request);
const DecalVariant* Decal_PickModelDefinition(const DecalRequest& request);

// Turns the basis about the unit axis by the request's roll angle.
void Decal_RandomiseRotation(DecalPlacement* placement, const DecalVariant* variant, const DecalRequest& request,
                             const Vec3& axis);
void ModelDecal_Roll(ModelDecalRequest* model, const DecalVariant* variant, const DecalRequest& request,
                     const Vec3& axis);
// U = up x n, V = n x U, projection axis n, then the roll about n. False for
// a zero normal or an up along it.
bool Decal_OrientByNormalAndUp(DecalPlacement* placement, const DecalVariant* variant, const Vec3& normal,
                               const Vec3& up, const DecalRequest& request);

// The request's share of the replicated decal message: the 7-bit variant,
// the scale and the angle (DecalRequest_Read reads the 32-bit set id first).
void DecalRequest_WriteScaleAngle(const DecalRequest& request, BitWriter* writer);
void DecalRequest_ReadScaleAngle(DecalRequest* request, BitReader* reader);
void DecalRequest_Read(DecalRequest* request, BitReader* reader);
// The 8-bit codes of the message.
uint32_t DecalScale_Encode(float scale);
float DecalScale_Decode(uint32_t code);
uint32_t DecalAngle_Encode(float angle);  // angle in [0, 2 pi)
float DecalAngle_Decode(uint32_t code);
