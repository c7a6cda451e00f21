/*
 * Converts an effect placement to and from two stream layouts: a versioned one for level data and
 * saves, and a compact one for the network with quantised vectors and packed floats. Position and
 * rotation belong to the caller and pass through as separate arguments. Both readers collect into
 * locals and store only once the stream has proved good, so a failed read leaves the old placement
 * intact. The parameters own their path, and a successful read replaces it.
 */
#include "entity/engine_classes/presentation/pfx_effect_params.h"

#include <new>

#include "foundation/math/quat.h"
#include "foundation/spatial/oriented_spline.h"
#include "foundation/streams/bit_stream.h"
#include "foundation/streams/chunk_stream.h"
#include "network/base/net_bits.h"
#include "resources/effects/fx_target.h"

namespace {
bool PfxStreamOk(ChunkReader* s) { return s->state != kChunkFailed; }

void PfxReadVec3(ChunkReader* r, Vec3* v) {
  float f[3] = {};
  ChunkReader_ReadVec3(r, f);
  *v = Vec3{f[0], f[1], f[2]};
}
void PfxWriteVec3(ChunkWriter* w, const Vec3& v) {
  const float f[3] = {v.x, v.y, v.z};
  ChunkWriter_WriteVec3(w, f);
}

// A path read fresh from the stream (null when it does not read).
OrientedSpline* PfxReadPath(ChunkReader* r) {
  // A failed allocation and a failed read both give null, and callers treat either as a failed
  // placement. A partly read path is deleted here.
  auto* path = new (std::nothrow) OrientedSpline;
  if (!path) return nullptr;
  if (!path->Read(r) || !PfxStreamOk(r)) {
    delete path;
    return nullptr;
  }
  return path;
}

// Takes ownership of the new path; null simply drops the old one. The argument must not be the
// path already held, because that is deleted first.
void PfxTakePath(PfxEffectParams* p, OrientedSpline* path) {
  delete p->path;
  p->path = path;
}
}  // namespace

PfxEffectParams::~PfxEffectParams() { delete path; }

bool PfxEffectParams::Read(ChunkReader* r, Vec3* position, Matrix3* rotation) {
  return EffectPlacement_Load(this, r, position, rotation);
}
bool PfxEffectParams::Write(ChunkWriter* w, const Vec3& position, const Matrix3& rotation) const {
  return EffectPlacement_Save(*this, w, position, rotation);
}
bool PfxEffectParams::ReadNet(ChunkReader* r, Vec3* position, Matrix3* rotation) {
  return EffectPlacement_ReadNet(this, r, position, rotation);
}
bool PfxEffectParams::WriteNet(ChunkWriter* w, const Vec3& position, const Matrix3& rotation) const {
  return EffectPlacement_WriteNet(*this, w, position, rotation);
}

// Squeezes the rotation into 32 bits through a quaternion. This loses precision, so a matrix that
// goes out and back can differ slightly.
uint32_t PackedRotation_FromMatrix(const Matrix3& rotation) {
  Quat q;
  Matrix3_ToQuat(&q, rotation);
  return Quat_Compress32(q);
}

Matrix3 PackedRotation_ToMatrix(uint32_t packed) {
  Quat q;
  Quat_Decompress32(packed, &q);
  Matrix3 m;
  Quat_ToMatrix3(q, &m);
  return m;
}

// Lower versions are read with the same layout as the current one; only higher ones are refused.
bool EffectPlacement_Load(EffectPlacement* p, ChunkReader* r, Vec3* position, Matrix3* rotation) {
  uint32_t version = 0;
  ChunkReader_ReadU32(r, &version);
  if (!PfxStreamOk(r) || version > kPfxParamsVersion) return false;
  uint32_t templateHash = 0, packed = 0, flags = 0;
  Vec3 at, planePoint, planeNormal;
  FxTarget target;
  float delays[2] = {};
  ChunkReader_ReadU32(r, &templateHash);
  PfxReadVec3(r, &at);
  ChunkReader_ReadU32(r, &packed);
  PfxReadVec3(r, &planePoint);
  PfxReadVec3(r, &planeNormal);
  if (!FxTarget_Read(&target, r)) return false;
  ChunkReader_ReadF32(r, &delays[0]);
  ChunkReader_ReadF32(r, &delays[1]);
  ChunkReader_ReadU32(r, &flags);
  if (!PfxStreamOk(r)) return false;
  // The path is read last, after every other check, so no failing return has an allocated path to
  // free.
  OrientedSpline* path = nullptr;
  if (flags & kPfxFlagHasPath) {
    path = PfxReadPath(r);
    if (!path) return false;
  }
  // From here nothing can fail, so the placement changes as a whole.
  p->templateHash = templateHash;
  *position = at;
  *rotation = PackedRotation_ToMatrix(packed);
  p->planePoint = planePoint;
  p->planeNormal = planeNormal;
  p->target = target;
  p->minRestartDelay = delays[0];
  p->maxRestartDelay = delays[1];
  p->flags = flags;
  PfxTakePath(p, path);
  return true;
}

bool EffectPlacement_Save(const EffectPlacement& p, ChunkWriter* w, const Vec3& position, const Matrix3& rotation) {
  ChunkWriter_WriteU32(w, kPfxParamsVersion);
  ChunkWriter_WriteU32(w, p.templateHash);
  PfxWriteVec3(w, position);
  ChunkWriter_WriteU32(w, PackedRotation_FromMatrix(rotation));
  PfxWriteVec3(w, p.planePoint);
  PfxWriteVec3(w, p.planeNormal);
  FxTarget_Write(p.target, w);
  ChunkWriter_WriteF32(w, p.minRestartDelay);
  ChunkWriter_WriteF32(w, p.maxRestartDelay);
  // The path flag says whether a path follows: it follows exactly when held.
  const uint32_t flags = p.path ? (p.flags | kPfxFlagHasPath) : (p.flags & ~kPfxFlagHasPath);
  ChunkWriter_WriteU32(w, flags);
  if (p.path) p.path->Write(w);
  return PfxStreamOk(w);
}

// The order is template, target, flags, optional path, a byte count and then the bit block. No
// version is written, so both ends must agree on this layout.
bool EffectPlacement_WriteNet(const EffectPlacement& p, ChunkWriter* w, const Vec3& position,
                              const Matrix3& rotation) {
  ChunkWriter_WriteU32(w, p.templateHash);
  FxTarget_WritePacked(p.target, w);
  // The flag is derived from the held path, as in the save, because the reader decides by it
  // whether to read a path.
  const uint32_t flags = p.path ? (p.flags | kPfxFlagHasPath) : (p.flags & ~kPfxFlagHasPath);
  ChunkWriter_WriteU32(w, flags);
  if (p.path) p.path->Write(w);
  // The bit block is built aside because its byte count has to go out before it.
  uint8_t buffer[kPfxNetBytes] = {};
  BitWriter bits;
  BitWriter_Init(&bits, buffer, sizeof buffer, false);
  NetBits_WriteQuantisedVector(position, &bits);
  BitWriter_WriteBits(&bits, PackedRotation_FromMatrix(rotation), 32);
  NetBits_WriteQuantisedVector(p.planePoint, &bits);
  NetBits_WriteQuantisedVector(p.planeNormal, &bits);
  BitWriter_WritePackedFloat(&bits, p.minRestartDelay);
  BitWriter_WritePackedFloat(&bits, p.maxRestartDelay);
  const uint32_t n = BitWriter_BytesUsed(&bits);
  ChunkWriter_WriteU32(w, n);
  if (n) w->Write(n, buffer);
  return PfxStreamOk(w);
}

bool EffectPlacement_ReadNet(EffectPlacement* p, ChunkReader* r, Vec3* position, Matrix3* rotation) {
  uint32_t templateHash = 0, flags = 0, n = 0;
  // Starts from the held target and is copied back only on success, so a broken message cannot
  // leave a half-read target behind.
  FxTarget target = p->target;
  if (ChunkReader_BytesAvailable(r) < 4) return false;
  ChunkReader_ReadU32(r, &templateHash);
  if (!FxTarget_ReadPacked(&target, r)) return false;
  if (ChunkReader_BytesAvailable(r) < 4) return false;
  ChunkReader_ReadU32(r, &flags);
  OrientedSpline* path = nullptr;
  if (flags & kPfxFlagHasPath) {
    path = PfxReadPath(r);
    if (!path) return false;
  }
  uint8_t buffer[kPfxNetBytes] = {};
  bool ok = ChunkReader_BytesAvailable(r) >= 4;
  if (ok) {
    ChunkReader_ReadU32(r, &n);
    // The count comes from the stream, so it is compared with the buffer size and the remaining
    // bytes before the read; the short-circuit keeps an oversized count from writing past the
    // buffer.
    ok = n <= kPfxNetBytes && n <= ChunkReader_BytesAvailable(r) && (n == 0 || r->Read(n, buffer) == n);
  }
  if (!ok) {
    // A path may already have been read at this point and is not yet owned by the placement, so it
    // is freed here.
    delete path;
    return false;
  }
  p->templateHash = templateHash;
  p->target = target;
  p->flags = flags;
  PfxTakePath(p, path);
  // An empty bit block is valid: template, target, flags and path are updated, while position,
  // rotation, plane and delays keep their values.
  if (n == 0) return true;
  BitReader bits;
  // The limit is in bits, so 20 received bytes give 160. Fields carry no tags and must be read in
  // exactly the order they were written.
  BitReader_Init(&bits, buffer, n * 8);
  NetBits_ReadQuantisedVector(position, &bits);
  *rotation = PackedRotation_ToMatrix(BitReader_ReadBits(&bits, 32));
  NetBits_ReadQuantisedVector(&p->planePoint, &bits);
  NetBits_ReadQuantisedVector(&p->planeNormal, &bits);
  BitReader_ReadPackedFloat(&bits, &p->minRestartDelay);
  BitReader_ReadPackedFloat(&bits, &p->maxRestartDelay);
  return true;
}
