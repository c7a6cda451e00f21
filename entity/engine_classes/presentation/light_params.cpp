/*
 * Stores the settings of a light and runs its switch state, which is the part that changes while
 * the game plays. The settings go through two formats: a versioned chunk layout, where Load
 * accepts older layouts and Save writes the newest, and a compact network form made of a
 * bit-packed block followed by the two curves. The switch state starts from the settings' colour,
 * intensity and radius; play and transition calls then only set flags, start values and targets,
 * and LightSwitchState_Update moves the current values towards them. In both formats the reader
 * and the writer must list the fields in the same order, since nothing in the data names a field.
 */
#include "entity/engine_classes/presentation/light_params.h"

#include <cmath>
#include <cstring>

#include "foundation/streams/bit_stream.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/time/clock.h"
#include "network/base/net_bits.h"

namespace {
// Pi / 180. Angles are held in radians; only chunk versions up to 10 stored degrees, so only Load
// uses this.
constexpr float kDegrees = 0.017453292f;
// Size of the bit-packed block's buffer when writing, and the largest block length accepted when
// reading. A larger block needs the new limit on both ends.
constexpr uint32_t kLightNetBytes = 400;

bool StreamOk(const ChunkReader* r) { return r->state != kChunkFailed; }
void ReadF(ChunkReader* r, float* v) { ChunkReader_ReadF32(r, v); }
void ReadFs(ChunkReader* r, float* v, int n) {
  for (int i = 0; i < n; ++i) ChunkReader_ReadF32(r, &v[i]);
}
void WriteFs(ChunkWriter* w, const float* v, int n) {
  for (int i = 0; i < n; ++i) ChunkWriter_WriteF32(w, v[i]);
}

// Both curves get equal start and end values, so they begin flat: 1 in all four colour channels
// and 0 for the flicker.
void BuildDefaultCurves(LightParams* p) {
  const float one[4] = {1, 1, 1, 1};
  Vec4Curve_InitLinear(&p->colourCurve, 16, one, one);
  Curve_InitLinear(&p->flickerCurve, 16, 0.0f, 0.0f);
}

void WriteQuat(BitWriter* w, const Quat& q) { BitWriter_WriteBits(w, Quat_Compress32(q), 32); }
Quat ReadQuat(BitReader* r) {
  Quat q;
  Quat_Decompress32(BitReader_ReadBits(r, 32), &q);
  return q;
}
float ReadPacked(BitReader* r) {
  float v = 0.0f;
  BitReader_ReadPackedFloat(r, &v);
  return v;
}
void ReadPackedN(BitReader* r, float* v, int n) {
  for (int i = 0; i < n; ++i) v[i] = ReadPacked(r);
}
void WritePackedN(BitWriter* w, const float* v, int n) {
  for (int i = 0; i < n; ++i) BitWriter_WritePackedFloat(w, v[i]);
}
// A presence bit, then 32 bits; a clear bit leaves the hash as it was.
void ReadOptionalHash(BitReader* r, uint32_t* hash) {
  if (BitReader_ReadBit(r)) *hash = BitReader_ReadBits(r, 32);
}
// Packs three angles as one rotation in 32 bits instead of three floats. ReadEulerQuat is its
// counterpart and gives back the angles of the compressed rotation, so they can differ slightly
// from those written.
void WriteEulerQuat(BitWriter* w, const float* angles) {
  Quat q;
  Quat_FromEuler(&q, Vec3{angles[0], angles[1], angles[2]});
  WriteQuat(w, q);
}
void ReadEulerQuat(BitReader* r, float* angles) {
  Vec3 e;
  Quat_ToEuler(ReadQuat(r), &e);
  angles[0] = e.x;
  angles[1] = e.y;
  angles[2] = e.z;
}
// With e = 1 the first term drops out and the result is b itself, so a finished transition lands
// on its target without rounding error.
void Lerp3(float* out, const float* a, const float* b, float e) {
  for (int i = 0; i < 3; ++i) out[i] = (1.0f - e) * a[i] + e * b[i];
}
}  // namespace

LightParams::LightParams() { BuildDefaultCurves(this); }
LightParams::~LightParams() = default;

// Returns an already constructed record to its defaults. It must be constructed because the first
// step destructs its curves.
void LightParams_Init(LightParams* p) {
  LightParams_Release(p);
  // Plain fields from a default record; the curves are rebuilt in place.
  LightParams d;
  Vec4Curve_Assign(&p->colourCurve, &d.colourCurve);
  Curve_Assign(&p->flickerCurve, &d.flickerCurve);
  LightParams_Copy(p, d);
  // LightParams_Copy masks two flag bits out, so the default flags are assigned again in full.
  p->flags = d.flags;
}

// Touches only the two curves; the plain fields keep their values until something overwrites them.
void LightParams_Release(LightParams* p) {
  Vec4Curve_Destruct(&p->colourCurve);
  Curve_Destruct(&p->flickerCurve);
}

// Copies field by field, so a new field must be added here by hand. Init relies on this function
// too: a field missing from the list would neither be copied nor return to its default.
void LightParams_Copy(LightParams* dst, const LightParams& s) {
  // Copying a record onto itself would hand memcpy and the curve assignments the same object as
  // source and destination.
  if (dst == &s) return;
  dst->kind = s.kind;
  // Bits 0 and 13 are not passed on to the copy: flags of 0x2005 arrive as 0x0004.
  dst->flags = s.flags & ~0x2001u;
  dst->position = s.position;
  dst->rotation = s.rotation;
  dst->distanceA = s.distanceA;
  dst->distanceB = s.distanceB;
  std::memcpy(dst->swingAxes, s.swingAxes, sizeof s.swingAxes);
  std::memcpy(dst->spinRates, s.spinRates, sizeof s.spinRates);
  std::memcpy(dst->swingAmplitudes, s.swingAmplitudes, sizeof s.swingAmplitudes);
  dst->motionTimeOffset = s.motionTimeOffset;
  dst->radius = s.radius;
  dst->clipBox = s.clipBox;
  dst->clipRotation = s.clipRotation;
  dst->spotInnerAngle = s.spotInnerAngle;
  dst->spotOuterAngle = s.spotOuterAngle;
  dst->textureHashA = s.textureHashA;
  dst->textureHashB = s.textureHashB;
  dst->textureValue = s.textureValue;
  dst->projectorTextureHashA = s.projectorTextureHashA;
  dst->projectorTextureHashB = s.projectorTextureHashB;
  dst->projectorValueA = s.projectorValueA;
  dst->projectorValueB = s.projectorValueB;
  dst->projectorNear = s.projectorNear;
  dst->projectorFar = s.projectorFar;
  dst->projectorFov = s.projectorFov;
  dst->projectorInnerAngle = s.projectorInnerAngle;
  dst->projectorValueC = s.projectorValueC;
  dst->projectorValueD = s.projectorValueD;
  dst->animRateA = s.animRateA;
  dst->animRateB = s.animRateB;
  dst->animOffsetA = s.animOffsetA;
  dst->animOffsetB = s.animOffsetB;
  dst->falloffStart = s.falloffStart;
  dst->falloffShape = s.falloffShape;
  dst->intensity = s.intensity;
  std::memcpy(dst->colour, s.colour, sizeof s.colour);
  dst->cyclePeriod = s.cyclePeriod;
  dst->cycleOffset = s.cycleOffset;
  Vec4Curve_Assign(&dst->colourCurve, &s.colourCurve);
  Curve_Assign(&dst->flickerCurve, &s.flickerCurve);
  dst->darkTimeMin = s.darkTimeMin;
  dst->darkTimeMax = s.darkTimeMax;
  dst->litTimeMin = s.litTimeMin;
  dst->litTimeMax = s.litTimeMax;
  dst->parentGuid = s.parentGuid;
  dst->parentOffset = s.parentOffset;
  dst->parentBoneHash = s.parentBoneHash;
  dst->lightShaftGuid = s.lightShaftGuid;
  dst->interaction = s.interaction;
  dst->visRecordScale = s.visRecordScale;
  dst->visRecordTextureHash = s.visRecordTextureHash;
  dst->visRecordValue = s.visRecordValue;
  dst->extraLayerEnabled = s.extraLayerEnabled;
  dst->extraLayerTextureHash = s.extraLayerTextureHash;
  std::memcpy(dst->extraLayerValues, s.extraLayerValues, sizeof s.extraLayerValues);
}

// Reads the layout of version v, which the caller supplies because Save does not write it. Each
// version test must stay at its place in the sequence, as one field read too many or too few
// shifts everything after it.
bool LightParams_Load(LightParams* p, ChunkReader* r, uint32_t v) {
  // An unknown version counts as success: nothing is read and the record stays as it was.
  if (v == 0 || v > kLightParamsVersion) return true;
  // Version 1 holds only the curves and the interaction record. For it, the code up to the curves
  // reads nothing and only sets projectorValueB and visRecordValue.
  const bool full = v >= 2;
  if (full) {
    ChunkReader_ReadU32(r, &p->kind);
    ChunkReader_ReadU32(r, &p->flags);
    ReadFs(r, &p->position.x, 1);
    ReadF(r, &p->position.y);
    ReadF(r, &p->position.z);
    for (auto& row : p->rotation.m) ReadFs(r, row, 3);
    ReadF(r, &p->distanceA);
    ReadF(r, &p->distanceB);
  }
  if (v >= 11) {
    // From version 11 on, the three swing switches share one word, bit i for axis i: a mask of 5
    // turns on axes 0 and 2. All rates follow, then all amplitudes, already in radians.
    uint32_t mask = 0;
    ChunkReader_ReadU32(r, &mask);
    for (int i = 0; i < 3; ++i) p->swingAxes[i] = (mask >> i) & 1u;
    ReadFs(r, p->spinRates, 3);
    ReadFs(r, p->swingAmplitudes, 3);
  } else if (full) {
    // Versions 2 to 10 store switch, rate and amplitude together for each axis, with the angles in
    // degrees: a rate of 90 becomes about 1.571.
    for (int i = 0; i < 3; ++i) {
      uint32_t swing = 0;
      ChunkReader_ReadU32(r, &swing);
      p->swingAxes[i] = swing != 0 ? 1 : 0;
      ReadF(r, &p->spinRates[i]);
      ReadF(r, &p->swingAmplitudes[i]);
      p->spinRates[i] *= kDegrees;
      p->swingAmplitudes[i] *= kDegrees;
    }
  }
  if (full) {
    ReadF(r, &p->motionTimeOffset);
    ReadF(r, &p->radius);
  }
  if (v >= 8) {
    ReadF(r, &p->spotInnerAngle);
    ReadF(r, &p->spotOuterAngle);
    // Only versions 8 to 10 convert here, since the spot angles do not exist in the chunk before 8
    // and are in radians from 11 on.
    if (v <= 10) {
      p->spotInnerAngle *= kDegrees;
      p->spotOuterAngle *= kDegrees;
    }
  }
  if (v >= 9) {
    // A string precedes each of these hashes in the chunk. It is not kept, but it must be stepped
    // over to reach the hash.
    ChunkReader_SkipString(r);
    ChunkReader_ReadU32(r, &p->textureHashA);
  }
  if (v >= 10) {
    ChunkReader_SkipString(r);
    ChunkReader_ReadU32(r, &p->textureHashB);
    ReadF(r, &p->textureValue);
  }
  if (v >= 3) {
    // The box is stored as minimum and maximum per axis, not as two corner points.
    ReadF(r, &p->clipBox.minX);
    ReadF(r, &p->clipBox.maxX);
    ReadF(r, &p->clipBox.minY);
    ReadF(r, &p->clipBox.maxY);
    ReadF(r, &p->clipBox.minZ);
    ReadF(r, &p->clipBox.maxZ);
  }
  if (full) {
    ReadF(r, &p->clipRotation.x);
    ReadF(r, &p->clipRotation.y);
    ReadF(r, &p->clipRotation.z);
    ReadF(r, &p->clipRotation.w);
    ChunkReader_ReadU32(r, &p->projectorTextureHashA);
    ChunkReader_ReadU32(r, &p->projectorTextureHashB);
    ReadF(r, &p->projectorValueA);
  }
  // Before version 13 one value served for both, so the second takes over the first. This has to
  // come after projectorValueA is read.
  if (v >= 13) ReadF(r, &p->projectorValueB);
  else p->projectorValueB = p->projectorValueA;
  if (full) {
    ReadF(r, &p->projectorNear);
    ReadF(r, &p->projectorFar);
    // Versions 2 to 16 have four more bytes here that no field takes. The skips of 4 bytes up to
    // version 13 and of 24 bytes for versions 5 to 16 further down are of the same kind.
    if (v <= 16) ChunkReader_SkipChecked(r, 4);
    ReadF(r, &p->projectorFov);
    ReadF(r, &p->projectorInnerAngle);
    if (v <= 10) {
      p->projectorFov *= kDegrees;
      p->projectorInnerAngle *= kDegrees;
    }
    ReadF(r, &p->projectorValueC);
    ReadF(r, &p->projectorValueD);
    ChunkReader_ReadU32(r, &p->parentGuid);
    ReadF(r, &p->parentOffset.x);
    ReadF(r, &p->parentOffset.y);
    ReadF(r, &p->parentOffset.z);
    ChunkReader_ReadU32(r, &p->parentBoneHash);
  }
  if (v >= 7) ChunkReader_ReadU32(r, &p->lightShaftGuid);
  if (full && v <= 13) ChunkReader_SkipChecked(r, 4);
  if (full) {
    ReadF(r, &p->visRecordScale);
    ChunkReader_ReadU32(r, &p->visRecordTextureHash);
  }
  if (v >= 6) ReadF(r, &p->visRecordValue);
  else p->visRecordValue = 0.0f;
  if (full) {
    ReadF(r, &p->falloffStart);
    ReadF(r, &p->falloffShape);
    ReadF(r, &p->intensity);
    ReadFs(r, p->colour, 3);
    ReadF(r, &p->cyclePeriod);
    ReadF(r, &p->cycleOffset);
    ReadF(r, &p->darkTimeMin);
    ReadF(r, &p->darkTimeMax);
    ReadF(r, &p->litTimeMin);
    ReadF(r, &p->litTimeMax);
  }
  if (v >= 4) {
    ReadF(r, &p->animRateA);
    ReadF(r, &p->animRateB);
    ReadF(r, &p->animOffsetA);
    ReadF(r, &p->animOffsetB);
  } else if (full) {
    p->animRateA = p->animRateB = p->animOffsetA = p->animOffsetB = 0.0f;
  }
  if (v >= 5 && v <= 16) ChunkReader_SkipChecked(r, 24);
  if (full)
    for (int i = 0; i < 3; ++i) ChunkReader_SkipString(r);
  // The reads so far are not checked one by one. This single test covers them and keeps the curve
  // loaders from starting on a failed stream.
  if (!StreamOk(r)) return false;
  bool ok = Vec4Curve_Load(&p->colourCurve, r);
  // The call stands before && so that it runs even when the previous load failed; with ok first,
  // it would be skipped.
  ok = Curve_Load(&p->flickerCurve, r) && ok;
  ok = LightInteraction_Read(&p->interaction, r) && ok;
  // Interaction records before version 14 keep only bits 1 and 4: flags of 0x1F become 0x12.
  if (v < 14) p->interaction.flags &= 0x12u;
  // The extra layer was added at the end, behind the interaction record, so older chunks simply
  // stop before it.
  if (v >= 18) {
    uint8_t on = 0;
    ChunkReader_ReadU8(r, &on);
    p->extraLayerEnabled = on != 0;
    ChunkReader_ReadU32(r, &p->extraLayerTextureHash);
    ReadFs(r, p->extraLayerValues, 3);
  }
  return ok && StreamOk(r);
}

// Writes the layout that Load expects for the current version, without the version number itself.
// Changing the order or adding a field here calls for a new version and a matching branch in Load.
void LightParams_Save(const LightParams& p, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, p.kind);
  ChunkWriter_WriteU32(w, p.flags);
  WriteFs(w, &p.position.x, 1);
  ChunkWriter_WriteF32(w, p.position.y);
  ChunkWriter_WriteF32(w, p.position.z);
  for (const auto& row : p.rotation.m) WriteFs(w, row, 3);
  ChunkWriter_WriteF32(w, p.distanceA);
  ChunkWriter_WriteF32(w, p.distanceB);
  uint32_t mask = 0;
  // Packs the switches the way Load unpacks them: axes 1, 0, 1 give 1 | 4 = 5. Any nonzero switch
  // counts as on.
  for (int i = 0; i < 3; ++i) mask |= p.swingAxes[i] ? 1u << i : 0u;
  ChunkWriter_WriteU32(w, mask);
  WriteFs(w, p.spinRates, 3);
  WriteFs(w, p.swingAmplitudes, 3);
  ChunkWriter_WriteF32(w, p.motionTimeOffset);
  ChunkWriter_WriteF32(w, p.radius);
  ChunkWriter_WriteF32(w, p.spotInnerAngle);
  ChunkWriter_WriteF32(w, p.spotOuterAngle);
  // Stands where Load skips a string. The same marker is written before textureHashB and three
  // times ahead of the curves, and leaving one out would shift all later reads.
  ChunkWriter_WriteU32(w, kChunkNullString);
  ChunkWriter_WriteU32(w, p.textureHashA);
  ChunkWriter_WriteU32(w, kChunkNullString);
  ChunkWriter_WriteU32(w, p.textureHashB);
  ChunkWriter_WriteF32(w, p.textureValue);
  const float box[6] = {p.clipBox.minX, p.clipBox.maxX, p.clipBox.minY, p.clipBox.maxY, p.clipBox.minZ, p.clipBox.maxZ};
  WriteFs(w, box, 6);
  const float rot[4] = {p.clipRotation.x, p.clipRotation.y, p.clipRotation.z, p.clipRotation.w};
  WriteFs(w, rot, 4);
  ChunkWriter_WriteU32(w, p.projectorTextureHashA);
  ChunkWriter_WriteU32(w, p.projectorTextureHashB);
  const float proj[] = {p.projectorValueA, p.projectorValueB,  p.projectorNear,     p.projectorFar,
                        p.projectorFov,    p.projectorInnerAngle, p.projectorValueC, p.projectorValueD};
  WriteFs(w, proj, 8);
  ChunkWriter_WriteU32(w, p.parentGuid);
  const float off[3] = {p.parentOffset.x, p.parentOffset.y, p.parentOffset.z};
  WriteFs(w, off, 3);
  ChunkWriter_WriteU32(w, p.parentBoneHash);
  ChunkWriter_WriteU32(w, p.lightShaftGuid);
  ChunkWriter_WriteF32(w, p.visRecordScale);
  ChunkWriter_WriteU32(w, p.visRecordTextureHash);
  ChunkWriter_WriteF32(w, p.visRecordValue);
  const float tail[] = {p.falloffStart, p.falloffShape, p.intensity,   p.colour[0],  p.colour[1],  p.colour[2],
                        p.cyclePeriod,  p.cycleOffset,  p.darkTimeMin, p.darkTimeMax, p.litTimeMin, p.litTimeMax,
                        p.animRateA,    p.animRateB,    p.animOffsetA, p.animOffsetB};
  WriteFs(w, tail, 16);
  for (int i = 0; i < 3; ++i) ChunkWriter_WriteU32(w, kChunkNullString);
  Vec4Curve_Save(&p.colourCurve, w);
  Curve_SaveKeys(&p.flickerCurve, w);
  LightInteraction_Write(p.interaction, w);
  ChunkWriter_WriteU8(w, p.extraLayerEnabled ? 1 : 0);
  ChunkWriter_WriteU32(w, p.extraLayerTextureHash);
  WriteFs(w, p.extraLayerValues, 3);
}

// Fills a local bit buffer first and then sends its length, its bytes and the curves. The length
// has to come first so that ReadNet knows where the curves start.
bool LightParams_WriteNet(const LightParams& p, ChunkWriter* out) {
  uint8_t buffer[kLightNetBytes] = {};
  BitWriter bw;
  BitWriter* w = &bw;
  BitWriter_Init(w, buffer, sizeof buffer, false);
  // Only the low four bits of kind travel, so it must stay within 0 to 15 to arrive unchanged. The
  // flags are masked to the network set and take 17 bits.
  BitWriter_WriteBits(w, p.kind & 0xFu, 4);
  BitWriter_WriteBits(w, p.flags & kLightFlagsNet, 17);
  NetBits_WriteQuantisedVector(p.position, w);
  // The nine matrix floats of the chunk format shrink to a 32-bit quaternion here, and ReadNet
  // expands it to a matrix again.
  Quat q;
  Matrix3_ToQuat(&q, p.rotation);
  WriteQuat(w, q);
  BitWriter_WritePackedFloat(w, p.distanceA);
  BitWriter_WritePackedFloat(w, p.distanceB);
  for (uint8_t a : p.swingAxes) BitWriter_WriteBits(w, a ? 1u : 0u, 1);
  WriteEulerQuat(w, p.spinRates);
  WriteEulerQuat(w, p.swingAmplitudes);
  const float motion[4] = {p.motionTimeOffset, p.radius, p.spotInnerAngle, p.spotOuterAngle};
  WritePackedN(w, motion, 4);
  NetBits_WriteOptionalUInt32(p.textureHashA, w);
  NetBits_WriteOptionalUInt32(p.textureHashB, w);
  BitWriter_WritePackedFloat(w, p.textureValue);
  const float box[6] = {p.clipBox.minX, p.clipBox.maxX, p.clipBox.minY, p.clipBox.maxY, p.clipBox.minZ, p.clipBox.maxZ};
  // The box is sent as raw float bits and so arrives exactly, unlike the values sent in packed
  // form. The memcpy gets at the bits without breaking the aliasing rules.
  for (float b : box) {
    uint32_t bits;
    std::memcpy(&bits, &b, 4);
    BitWriter_WriteBits(w, bits, 32);
  }
  WriteQuat(w, p.clipRotation);
  NetBits_WriteOptionalUInt32(p.projectorTextureHashA, w);
  NetBits_WriteOptionalUInt32(p.projectorTextureHashB, w);
  const float proj[] = {p.projectorValueA, p.projectorValueB,     p.projectorNear,   p.projectorFar,
                        p.projectorFov,    p.projectorInnerAngle, p.projectorValueC, p.projectorValueD};
  WritePackedN(w, proj, 8);
  NetBits_WriteVarUInt(p.parentGuid, w);
  NetBits_WriteQuantisedVector(p.parentOffset, w);
  BitWriter_WriteBits(w, p.parentBoneHash, 32);
  NetBits_WriteVarUInt(p.lightShaftGuid, w);
  BitWriter_WritePackedFloat(w, p.visRecordScale);
  NetBits_WriteOptionalUInt32(p.visRecordTextureHash, w);
  BitWriter_WritePackedFloat(w, p.visRecordValue);
  const float tail[] = {p.falloffStart, p.falloffShape, p.intensity,   p.colour[0],  p.colour[1],  p.colour[2],
                        p.cyclePeriod,  p.cycleOffset,  p.darkTimeMin, p.darkTimeMax, p.litTimeMin, p.litTimeMax,
                        p.animRateA,    p.animRateB,    p.animOffsetA, p.animOffsetB};
  WritePackedN(w, tail, 16);
  BitWriter_WriteBits(w, p.interaction.flags & 0x1Fu, 5);
  WritePackedN(w, p.interaction.values, 3);
  BitWriter_WriteBits(w, p.extraLayerEnabled ? 1u : 0u, 1);
  BitWriter_WriteBits(w, p.extraLayerTextureHash, 32);
  WritePackedN(w, p.extraLayerValues, 3);
  const uint32_t n = BitWriter_BytesUsed(w);
  ChunkWriter_WriteU32(out, n);
  if (n) out->Write(n, buffer);
  // The curves are written straight to the chunk by their own save functions, so they do not count
  // towards the 400 bytes of the block.
  Vec4Curve_Save(&p.colourCurve, out);
  Curve_SaveKeys(&p.flickerCurve, out);
  return StreamOk(out);
}

// Mirrors LightParams_WriteNet call for call. The bit block carries no markers, so one read of a
// different width would garble everything behind it. On an early false return, p is untouched.
bool LightParams_ReadNet(LightParams* p, ChunkReader* in) {
  uint32_t n = 0;
  // The length word itself needs four bytes.
  if (ChunkReader_BytesLeft(in) < 4) return false;
  ChunkReader_ReadU32(in, &n);
  // The bit block never exceeds the writer's buffer nor the bytes left.
  if (n > kLightNetBytes || n > ChunkReader_BytesLeft(in)) return false;
  uint8_t buffer[kLightNetBytes] = {};
  if (n && !ChunkReader_ReadChecked(in, buffer, n)) return false;
  BitReader br;
  BitReader* r = &br;
  // The reader takes its size in bits. With n at most 400 this is at most 3200, so the product
  // cannot overflow.
  BitReader_Init(r, buffer, n * 8);
  p->kind = BitReader_ReadBits(r, 4);
  p->flags = BitReader_ReadBits(r, 17);
  NetBits_ReadQuantisedVector(&p->position, r);
  Quat_ToMatrix3(ReadQuat(r), &p->rotation);
  p->distanceA = ReadPacked(r);
  p->distanceB = ReadPacked(r);
  for (uint8_t& a : p->swingAxes) a = BitReader_ReadBit(r) ? 1 : 0;
  ReadEulerQuat(r, p->spinRates);
  ReadEulerQuat(r, p->swingAmplitudes);
  p->motionTimeOffset = ReadPacked(r);
  p->radius = ReadPacked(r);
  p->spotInnerAngle = ReadPacked(r);
  p->spotOuterAngle = ReadPacked(r);
  ReadOptionalHash(r, &p->textureHashA);
  ReadOptionalHash(r, &p->textureHashB);
  p->textureValue = ReadPacked(r);
  float box[6];
  for (float& b : box) {
    const uint32_t bits = BitReader_ReadBits(r, 32);
    std::memcpy(&b, &bits, 4);
  }
  p->clipBox = Aabb{box[0], box[1], box[2], box[3], box[4], box[5]};
  p->clipRotation = ReadQuat(r);
  ReadOptionalHash(r, &p->projectorTextureHashA);
  ReadOptionalHash(r, &p->projectorTextureHashB);
  float proj[8];
  ReadPackedN(r, proj, 8);
  p->projectorValueA = proj[0];
  p->projectorValueB = proj[1];
  p->projectorNear = proj[2];
  p->projectorFar = proj[3];
  p->projectorFov = proj[4];
  p->projectorInnerAngle = proj[5];
  p->projectorValueC = proj[6];
  p->projectorValueD = proj[7];
  p->parentGuid = NetBits_ReadVarUInt(r);
  NetBits_ReadQuantisedVector(&p->parentOffset, r);
  p->parentBoneHash = BitReader_ReadBits(r, 32);
  p->lightShaftGuid = NetBits_ReadVarUInt(r);
  p->visRecordScale = ReadPacked(r);
  ReadOptionalHash(r, &p->visRecordTextureHash);
  p->visRecordValue = ReadPacked(r);
  float tail[16];
  // The indices below follow the order of the tail array in WriteNet; the colour takes entries 3
  // to 5, which is why cyclePeriod continues at 6.
  ReadPackedN(r, tail, 16);
  p->falloffStart = tail[0];
  p->falloffShape = tail[1];
  p->intensity = tail[2];
  std::memcpy(p->colour, &tail[3], sizeof p->colour);
  p->cyclePeriod = tail[6];
  p->cycleOffset = tail[7];
  p->darkTimeMin = tail[8];
  p->darkTimeMax = tail[9];
  p->litTimeMin = tail[10];
  p->litTimeMax = tail[11];
  p->animRateA = tail[12];
  p->animRateB = tail[13];
  p->animOffsetA = tail[14];
  p->animOffsetB = tail[15];
  p->interaction.flags = BitReader_ReadBits(r, 5);
  ReadPackedN(r, p->interaction.values, 3);
  p->extraLayerEnabled = BitReader_ReadBit(r);
  p->extraLayerTextureHash = BitReader_ReadBits(r, 32);
  ReadPackedN(r, p->extraLayerValues, 3);
  bool ok = Vec4Curve_Load(&p->colourCurve, in);
  ok = Curve_Load(&p->flickerCurve, in) && ok;
  return ok;
}

// ---- the switch state ---------------------------------------------------------------

void LightSwitchState_Reset(LightSwitchState* s, const LightParams& p) {
  s->flags = 0;
  s->playDirection = 1.0f;
  s->playProgress = 0.0f;
  s->transitionStart = 0.0f;
  s->transitionDuration = 0.0f;
  s->transitionMask = 0;
  for (int i = 0; i < 3; ++i) s->startColour[i] = s->targetColour[i] = s->currentColour[i] = p.colour[i];
  s->startIntensity = s->targetIntensity = s->currentIntensity = p.intensity;
  s->startRadius = s->targetRadius = s->currentRadius = p.radius;
}

bool LightSwitchState_Load(LightSwitchState* s, ChunkReader* r, uint32_t v) {
  ChunkReader_ReadU32(r, &s->flags);
  // Versions before 16 have 64 bytes here that no field takes.
  if (v < 16) ChunkReader_SkipChecked(r, 64);
  ReadF(r, &s->playDirection);
  ReadF(r, &s->playProgress);
  float elapsed = 0.0f;
  ReadF(r, &elapsed);
  // The chunk holds the start relative to the clock at saving, normally a negative number. A
  // transition begun at 100 and saved at 103 stores -3; loaded at clock 10 it starts at 7, with
  // three seconds already behind it.
  s->transitionStart = GameClock_Time() + elapsed;
  ReadF(r, &s->transitionDuration);
  ChunkReader_ReadU32(r, &s->transitionMask);
  ReadFs(r, s->startColour, 3);
  ReadF(r, &s->startIntensity);
  ReadF(r, &s->startRadius);
  ReadFs(r, s->targetColour, 3);
  ReadF(r, &s->targetIntensity);
  ReadF(r, &s->targetRadius);
  ReadFs(r, s->currentColour, 3);
  ReadF(r, &s->currentIntensity);
  ReadF(r, &s->currentRadius);
  return StreamOk(r);
}

void LightSwitchState_Save(const LightSwitchState& s, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, s.flags);
  ChunkWriter_WriteF32(w, s.playDirection);
  ChunkWriter_WriteF32(w, s.playProgress);
  // An absolute start time would mean nothing under another clock value, so the distance from now
  // is saved.
  ChunkWriter_WriteF32(w, s.transitionStart - GameClock_Time());
  ChunkWriter_WriteF32(w, s.transitionDuration);
  ChunkWriter_WriteU32(w, s.transitionMask);
  WriteFs(w, s.startColour, 3);
  ChunkWriter_WriteF32(w, s.startIntensity);
  ChunkWriter_WriteF32(w, s.startRadius);
  WriteFs(w, s.targetColour, 3);
  ChunkWriter_WriteF32(w, s.targetIntensity);
  ChunkWriter_WriteF32(w, s.targetRadius);
  WriteFs(w, s.currentColour, 3);
  ChunkWriter_WriteF32(w, s.currentIntensity);
  ChunkWriter_WriteF32(w, s.currentRadius);
}

// Advances playback and transition by one step. It returns false only in the call where a
// transition ends whose mask asks for deactivation; the flag is cleared by then, so the next call
// returns true again and the caller must act on that one answer.
bool LightSwitchState_Update(LightSwitchState* s, const LightParams& p) {
  s->phase = 0.0f;
  // A period of 0 or less has no phase and no playback time: the phase
  // stays 0 and a playback ends at once.
  const bool period = p.cyclePeriod > 0.0f;
  if (p.flags & kLightFlagFreePhase) {
    if (period) {
      // The phase follows the game clock alone and needs no stored progress. fmod keeps the sign
      // of its input: time 1, offset -2 and period 4 give -0.25, which the next line turns into
      // 0.75.
      float ph = std::fmod((GameClock_Time() + p.cycleOffset) / p.cyclePeriod, 1.0f);
      if (ph < 0.0f) ph += 1.0f;
      s->phase = ph;
    }
  } else {
    // The phase is taken before progress advances, so the first update of a playback still shows
    // its starting point.
    s->phase = s->playProgress;
    if (s->flags & kLightStatePlaying) {
      // Progress is a fraction of the period: a frame of 0.5 with a period of 2 adds 0.25 going
      // forward and subtracts it going backward.
      if (period) s->playProgress += FrameClock_Get().frameDelta / p.cyclePeriod * s->playDirection;
      else s->playProgress = s->playDirection > 0.0f ? 1.0f : 0.0f;
      // Either end stops the playback. The negated comparison is also true for NaN, which the
      // clamp below then turns into 0.
      if (s->playProgress >= 1.0f || !(s->playProgress > 0.0f)) {
        s->flags &= ~kLightStatePlaying;
        s->playProgress = s->playProgress >= 1.0f ? 1.0f : 0.0f;
      }
    }
  }
  if (!(s->flags & kLightStateTransition)) return true;
  // A duration of 0 or less counts as finished at once, which also avoids dividing by zero.
  const float t = s->transitionDuration > 0.0f ? (GameClock_Time() - s->transitionStart) / s->transitionDuration : 1.0f;
  bool answer = true;
  if (t >= 1.0f) {
    s->flags &= ~kLightStateTransition;
    answer = !(s->transitionMask & kLightMaskDeactivateAtEnd);
  }
  // The clamp keeps a late frame from overshooting the target, and a start time ahead of the clock
  // from extrapolating backwards. One second into a four-second change from intensity 2 to 6, e is
  // 0.25 and the result 0.75 * 2 + 0.25 * 6 = 3.
  const float e = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
  Lerp3(s->currentColour, s->startColour, s->targetColour, e);
  s->currentIntensity = (1.0f - e) * s->startIntensity + e * s->targetIntensity;
  s->currentRadius = (1.0f - e) * s->startRadius + e * s->targetRadius;
  return answer;
}

// The payload must hold 28 bytes: colour in floats 0 to 2, radius in 3, intensity in 4, duration
// in 5, then the mask at byte 24. It is copied out with memcpy, so it needs no alignment.
void LightSwitchState_SetTransition(LightSwitchState* s, const uint8_t* payload) {
  float f[6];
  uint32_t mask = 0;
  std::memcpy(f, payload, sizeof f);
  std::memcpy(&mask, payload + 24, 4);
  // Starting from the current values lets a new transition replace a running one without a jump.
  // The targets get the same values first, so a channel the mask does not name holds still; the
  // masked writes below must therefore come later.
  std::memcpy(s->startColour, s->currentColour, sizeof s->startColour);
  std::memcpy(s->targetColour, s->currentColour, sizeof s->targetColour);
  s->startIntensity = s->targetIntensity = s->currentIntensity;
  s->startRadius = s->targetRadius = s->currentRadius;
  s->transitionStart = GameClock_Time();
  s->transitionMask = mask;
  s->transitionDuration = f[5];
  s->flags |= kLightStateTransition;
  if (mask & kLightMaskColour) std::memcpy(s->targetColour, f, 12);
  if (mask & kLightMaskIntensity) s->targetIntensity = f[4];
  if (mask & kLightMaskRadius) s->targetRadius = f[3];
}

void LightSwitchState_PlayForward(LightSwitchState* s) {
  s->flags |= kLightStatePlaying;
  s->playDirection = 1.0f;
  // A playback stopped at either end, or holding NaN, begins again at 0, while one halfway at 0.4
  // continues from there.
  if (!(s->playProgress > 0.0f) || s->playProgress >= 1.0f) s->playProgress = 0.0f;
}

// Progress is not moved first, so after a completed forward run this goes from 1 back to 0.
void LightSwitchState_PlayBackward(LightSwitchState* s) {
  s->flags |= kLightStatePlaying;
  s->playDirection = -1.0f;
}

// Maps 0 to 1 onto a byte with rounding: 0.5 gives 127.5 and so 128. The limits are tested before
// the cast, and the negated test sends NaN to 0 as well.
uint8_t LightColour_Pack(float v) {
  const float x = v * 255.0f;
  if (!(x > 0.0f)) return 0;
  if (x >= 255.0f) return 255;
  return uint8_t(std::lround(x));
}

// Fills 16 bytes: play direction, three colour bytes, then intensity, radius and duration as raw
// floats. Targets are sent rather than current values, because the receiver runs the transition
// itself from whatever it shows at that moment.
void LightSwitchState_Pack(uint8_t* out, const LightSwitchState& s) {
  out[0] = 0;
  // Read back as a signed byte, 0xFF is -1 for backward; 0 means that nothing is playing.
  if (s.flags & kLightStatePlaying) out[0] = s.playDirection > 0.0f ? 1 : uint8_t(0xFF);
  for (int i = 0; i < 3; ++i) out[1 + i] = LightColour_Pack(s.targetColour[i]);
  std::memcpy(out + 4, &s.targetIntensity, 4);
  std::memcpy(out + 8, &s.targetRadius, 4);
  std::memcpy(out + 12, &s.transitionDuration, 4);
}

void LightSwitchState_ApplyPacked(const uint8_t* payload, LightSwitchState* s) {
  const int8_t play = int8_t(payload[0]);
  if (play != 0) {
    const float d = play == 1 ? 1.0f : -1.0f;
    if (d != s->playDirection) {
      s->flags |= kLightStatePlaying;
      if (d > 0.0f) {
        s->playDirection = 1.0f;
        if (!(s->playProgress > 0.0f) || s->playProgress >= 1.0f) s->playProgress = 0.0f;
      } else {
        s->playDirection = -1.0f;
      }
    }
  }
  float f[3];
  std::memcpy(f, payload + 4, sizeof f);
  // A repeated message must not restart a transition. The floats were sent bit for bit and can be
  // compared directly, but colours are compared as bytes: a target of 0.5 packs to 128, which
  // unpacks to about 0.502 and would never equal 0.5.
  bool same = f[0] == s->targetIntensity && f[1] == s->targetRadius && f[2] == s->transitionDuration;
  for (int i = 0; i < 3; ++i) same = same && LightColour_Pack(s->targetColour[i]) == payload[1 + i];
  if (same) return;
  s->flags |= kLightStateTransition;
  s->transitionMask = kLightMaskColour | kLightMaskRadius | kLightMaskIntensity;
  std::memcpy(s->startColour, s->currentColour, sizeof s->startColour);
  s->startIntensity = s->currentIntensity;
  s->startRadius = s->currentRadius;
  // The factor is 1 / 255, the inverse of LightColour_Pack, so the stored target packs to the same
  // byte when the message comes again.
  for (int i = 0; i < 3; ++i) s->targetColour[i] = float(payload[1 + i]) * 0.003921569f;
  s->targetIntensity = f[0];
  s->targetRadius = f[1];
  // The start time is not part of the message, so the transition runs its full duration from the
  // moment of arrival.
  s->transitionStart = GameClock_Time();
  s->transitionDuration = f[2];
}

// transitionStart is copied as an absolute clock time, so a running transition continues in the
// copy at the same point.
void LightSwitchState_Copy(LightSwitchState* dst, const LightSwitchState& src) { *dst = src; }
