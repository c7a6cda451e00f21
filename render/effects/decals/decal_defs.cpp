/*
 * Turns the loaded decal records into two flat tables, one of materials and one of variants, and
 * answers decal requests from them. DecalDefs_Build fills both and also writes firstVariant and
 * materialIndex back into the loaded sets, so picking a variant depends on a build having run. A
 * request then passes through DecalRequest_Init, a set lookup that yields a variant, and a basis
 * made from normal, up and roll. The last functions pack a request's variant, scale and angle into
 * a few bits and read them back with some rounding.
 */
#include "render/effects/decals/decal_defs.h"

#include <cmath>
#include <vector>

#include "foundation/math/quat.h"
#include "foundation/streams/bit_stream.h"
#include "foundation/time/random.h"
#include "render/effects/decals/decal_mesh.h"
#include "render/scene/instances/instances.h"
#include "resources/assets/decal_chunks.h"
#include "resources/services/render_service.h"

namespace {

constexpr float kTwoPi = 6.2831855f;
// Slightly more than kTwoPi, so a random roll can pass a full turn; the writer wraps it before
// encoding.
constexpr float kRandomRollRange = 6.284f;
constexpr float kMinFade = 0.001f;

// The lookups hand out pointers into these vectors, so a build or a release invalidates them.
std::vector<DecalMaterial> g_materials;
std::vector<DecalVariant> g_variants;

// The next 31-bit value of the engine's generator.
uint32_t DecalRandom31() { return Random_Next() >> 1; }

DecalMaterial DefaultMaterial() { return DecalMaterial{0, 1, kMinFade, kMinFade, 0.0f, 0, 0, 0, 0}; }

DecalMaterial MaterialFrom(const DecalType& t) {
  DecalMaterial m;
  m.renderMaterialId = t.renderMaterialId;
  m.capacity = t.capacity;
  // Zero, negative and NaN fades all fail the comparison and become kMinFade.
  m.fadeIn = t.fadeIn > 0.0f ? t.fadeIn : kMinFade;
  m.fadeOut = t.fadeOut > 0.0f ? t.fadeOut : kMinFade;
  // The -1 marks a missing lifetime; DecalMaterial_Lifetime turns it into the endless value on
  // use.
  m.lifetime = t.hasLifetime ? t.lifetime : -1.0f;
  m.wobbleFrequencyU = t.wobble[0];
  m.wobbleFrequencyV = t.wobble[1];
  m.wobbleAmplitudeU = t.wobble[2];
  m.wobbleAmplitudeV = t.wobble[3];
  return m;
}

// Mirroring is folded into the origin and the sign of the step, so the mirror bits are not copied
// to the variant's flags. With v 0.25 and height 0.5, local V 0 to 1 runs from 0.75 down to 0.25;
// kDecalMirrorV makes it run from 0.25 up to 0.75.
DecalVariant VariantFrom(const DecalAtlasRect& r, uint32_t materialIndex, bool restrict) {
  DecalVariant d{};
  d.originU = r.u;
  d.stepU = r.width;
  // The atlas V axis runs opposite to the decal's.
  d.originV = r.v + r.height;
  d.stepV = -r.height;
  if (r.flags & kDecalMirrorU) {
    d.originU = r.u + r.width;
    d.stepU = -r.width;
  }
  if (r.flags & kDecalMirrorV) {
    d.originV = r.v;
    d.stepV = r.height;
  }
  d.halfU = r.halfU;
  d.halfV = r.halfV;
  d.halfDepth = (r.halfU + r.halfV) * 0.5f;
  d.materialIndex = int32_t(materialIndex);
  d.flags = kDecalSampleAmbient | (restrict ? kDecalRestrictToGroup : 0u);
  return d;
}

// The instanced scenery fades and sizes its own decals from the variant of
// the placement (its kind is the variant's table index).
void PublishInstanceDefinitions() {
  std::vector<InstanceDecalDefinition> defs(g_variants.size());
  for (size_t i = 0; i < g_variants.size(); ++i) {
    const DecalVariant& v = g_variants[i];
    // Not null here, because the build puts the default entry in the material table first. Variant
    // 0 has index -1 and gets that default too.
    const DecalMaterial* m = DecalDefs_Material(v.materialIndex);
    defs[i] = InstanceDecalDefinition{m->lifetime, m->fadeIn, m->fadeOut, v.halfU, v.halfV, v.halfDepth};
    // The variant's atlas rectangle and its material's render material, so
    // a decal on an instance shows the same texels as on the level.
    defs[i].uvRect[0] = v.originU;
    defs[i].uvRect[1] = v.originV;
    defs[i].uvRect[2] = v.stepU;
    defs[i].uvRect[3] = v.stepV;
    defs[i].materialId = m->renderMaterialId;
  }
  InstanceDecals_SetDefinitions(defs.data(), uint32_t(defs.size()));
}

// The quaternion takes the sine and cosine of half the angle, and it is a pure rotation only if
// the axis has unit length. A zero yaw leaves the basis untouched.
void RotateBasis(Matrix3* basis, const DecalRequest& request, const Vec3& axis) {
  const float half = request.yaw * 0.5f;
  if (half == 0.0f) return;
  const float s = std::sin(half);
  const Quat q{axis.x * s, axis.y * s, axis.z * s, std::cos(half)};
  Matrix3 r;
  Quat_ToMatrix3(q, &r);
  Matrix3_Mul(r, basis, *basis);
}

}  // namespace

void DecalDefs_Build() {
  const DecalTypeTable* types = Decals_Types();
  const DecalSetTable* sets = Decals_Sets();
  g_materials.assign(1, DefaultMaterial());
  for (uint32_t i = 0; i < types->count; ++i) g_materials.push_back(MaterialFrom(types->types[i]));

  // Starts at 1 for the reserved entry 0, and sums in 64 bits so that large counts cannot wrap.
  uint64_t total = 1;
  for (uint32_t s = 0; s < sets->count; ++s) total += sets->sets[s].variantCount;
  g_variants.assign(size_t(total), DecalVariant{});
  g_variants[0].materialIndex = -1;
  g_variants[0].flags = kDecalSampleAmbient;
  uint32_t placed = 0;
  for (uint32_t s = 0; s < sets->count; ++s) {
    DecalSet& set = sets->sets[s];
    // Sets lie back to back after entry 0: with 3 and 2 variants the table has 6 entries, and
    // firstVariant is 1 and then 4.
    set.firstVariant = placed + 1;
    // Index 0, the default material, stays when no record matches the set's materialId. With
    // duplicate ids the first record wins.
    set.materialIndex = 0;
    bool restrict = false;
    for (uint32_t m = 0; m < types->count; ++m)
      if (types->types[m].materialId == set.materialId) {
        set.materialIndex = m + 1;
        restrict = types->types[m].restrictToGroup;
        break;
      }
    for (uint32_t j = 0; j < set.variantCount; ++j)
      g_variants[set.firstVariant + j] = VariantFrom(set.variants[j], set.materialIndex, restrict);
    placed += set.variantCount;
  }
  // Must follow the loops above, since it reads both finished tables.
  PublishInstanceDefinitions();
  Decals_DeleteStatic();
}

void DecalDefs_Release() {
  g_materials.clear();
  g_materials.shrink_to_fit();
  g_variants.clear();
  g_variants.shrink_to_fit();
  InstanceDecals_SetDefinitions(nullptr, 0);
  Decals_FreeTables();
}

const DecalMaterial* DecalDefs_Material(int32_t index) {
  if (g_materials.empty()) return nullptr;
  return index >= 0 && size_t(index) < g_materials.size() ? &g_materials[size_t(index)] : &g_materials[0];
}

uint32_t DecalDefs_MaterialCount() { return uint32_t(g_materials.size()); }

const DecalVariant* DecalDefs_Variants(uint32_t* count) {
  *count = uint32_t(g_variants.size());
  return g_variants.empty() ? nullptr : g_variants.data();
}

DecalSet* Decal_FindSet(uint32_t setId) {
  const DecalSetTable* sets = Decals_Sets();
  for (uint32_t i = 0; i < sets->count; ++i)
    if (sets->sets[i].setId == setId) return &sets->sets[i];
  return nullptr;
}

DecalRequest* DecalRequest_Init(DecalRequest* request, uint32_t setId, int32_t variant, float angle, int32_t group) {
  request->size = 1.0f;
  request->yaw = angle;
  request->group = group;
  request->set = setId;
  // A variant of -1 survives the unsigned field: the pick casts it back to negative and chooses at
  // random.
  request->variant = uint32_t(variant);
  const DecalSet* set = Decal_FindSet(setId);
  if (set && set->randomRoll) request->yaw = float(DecalRandom31()) * (1.0f / 2147483648.0f) * kRandomRollRange;
  return request;
}

const DecalVariant* Decal_PickModelDefinition(const DecalRequest& request) {
  const DecalSet* set = Decal_FindSet(request.set);
  if (!set || g_variants.empty()) return nullptr;
  const int32_t asked = int32_t(request.variant);
  uint32_t index = 0;
  if (asked >= 0 && uint32_t(asked) < set->variantCount)
    index = uint32_t(asked);
  else if (set->variantCount)
    index = DecalRandom31() % set->variantCount;
  // With firstVariant 4 and 2 variants, asking for 1 gives entry 5, while asking for -1 or 2 gives
  // 4 or 5 at random. An entry past the table falls back to entry 0.
  const uint64_t entry = uint64_t(set->firstVariant) + index;
  return entry < g_variants.size() ? &g_variants[size_t(entry)] : &g_variants[0];
}

const DecalVariant* Decal_PickDefinition(const DecalVariant** out, const DecalRequest& request) {
  const DecalVariant* v = Decal_PickModelDefinition(request);
  if (v) *out = v;
  return v;
}

void Decal_RandomiseRotation(DecalPlacement* placement, const DecalVariant*, const DecalRequest& request,
                             const Vec3& axis) {
  RotateBasis(&placement->basis, request, axis);
}

void ModelDecal_Roll(ModelDecalRequest* model, const DecalVariant*, const DecalRequest& request, const Vec3& axis) {
  RotateBasis(&model->basis, request, axis);
}

// Both inputs may have any non-zero length. V needs no normalising, as n and t are already
// perpendicular unit vectors. Normal (0,0,1) with up (0,1,0) gives U (1,0,0) and V (0,1,0). On
// failure the basis is left as it was.
bool Decal_OrientByNormalAndUp(DecalPlacement* placement, const DecalVariant* variant, const Vec3& normal,
                               const Vec3& up, const DecalRequest& request) {
  Vec3 n = normal;
  if (Vec3_Normalize(&n) == 0.0f) return false;
  Vec3 t = Vec3_Cross(up, n);
  if (Vec3_Normalize(&t) == 0.0f) return false;
  Matrix3_SetColumn(&placement->basis, 0, t);
  Matrix3_SetColumn(&placement->basis, 1, Vec3_Cross(n, t));
  Matrix3_SetColumn(&placement->basis, 2, n);
  Decal_RandomiseRotation(placement, variant, request, n);
  return true;
}

// ---- the replicated share -------------------------------------------------------

uint32_t DecalScale_Encode(float scale) {
  if (!(scale > 0.0f)) return 0;
  if (scale >= 10.0f) return 255;
  // Codes 1 to 254 split the range 0 to 10 into equal steps, with 0 and 255 kept for the two ends.
  // Scale 2 gives 51.8, cut to 51.
  return uint32_t(int32_t(scale * 0.1f * 254.0f + 1.0f));
}

float DecalScale_Decode(uint32_t code) {
  if (code == 0) return 0.0f;
  if (code == 255) return 10.0f;
  // Subtracting 0.5 returns the middle of the step, which halves the worst error: code 51 decodes
  // to about 1.988.
  return (float(code) - 0.5f) * 10.0f / 254.0f;
}

uint32_t DecalAngle_Encode(float angle) {
  if (!(angle > 0.0f)) return 0;
  if (angle >= kTwoPi) return 255;
  // Same scheme over one turn: half a turn gives code 128, which decodes to about 3.154.
  return uint32_t(int32_t(angle / kTwoPi * 254.0f + 1.0f));
}

float DecalAngle_Decode(uint32_t code) {
  if (code == 0) return 0.0f;
  if (code == 255) return kTwoPi;
  return (float(code) - 0.5f) * kTwoPi / 254.0f;
}

void DecalRequest_WriteScaleAngle(const DecalRequest& request, BitWriter* writer) {
  // Seven bits turn -1 into 127, which is out of range for a set of up to 127 variants, so the
  // receiver also picks at random.
  BitWriter_WriteBits(writer, request.variant & 0x7Fu, 7);
  const float scale = request.size;
  // A scale within one percent of 1 costs a single bit and is read back as exactly 1.
  if (scale >= 0.99f && scale <= 1.01f) {
    BitWriter_WriteBits(writer, 0, 1);
  } else {
    BitWriter_WriteBits(writer, 1, 1);
    BitWriter_WriteBits(writer, DecalScale_Encode(scale), 8);
  }
  // fmod keeps the sign of its input, so a negative angle is shifted up by one turn: -1 becomes
  // about 5.283.
  float a = std::fmod(request.yaw, kTwoPi);
  if (a < 0.0f) a += kTwoPi;
  if (a == 0.0f) {
    BitWriter_WriteBits(writer, 0, 1);
  } else {
    BitWriter_WriteBits(writer, 1, 1);
    BitWriter_WriteBits(writer, DecalAngle_Encode(a), 8);
  }
}

// Must read the fields in the order and widths the writer uses, or everything after them in the
// stream is misread. The group is not part of the message and keeps its value.
void DecalRequest_ReadScaleAngle(DecalRequest* request, BitReader* reader) {
  request->variant = BitReader_ReadBits(reader, 7);
  request->size = BitReader_ReadBit(reader) ? DecalScale_Decode(BitReader_ReadBits(reader, 8)) : 1.0f;
  request->yaw = BitReader_ReadBit(reader) ? DecalAngle_Decode(BitReader_ReadBits(reader, 8)) : 0.0f;
}

void DecalRequest_Read(DecalRequest* request, BitReader* reader) {
  request->set = BitReader_ReadBits(reader, 32);
  DecalRequest_ReadScaleAngle(request, reader);
}
