// PfxEffectParams: what a placed particle effect is made of, held by the
// effect entity, its runtime object and the containers' effect blocks (where
// it is known as the effect placement). Its stream record carries the
// owner's position and packed rotation in the middle, so both are passed in
// and out:
//
//   PfxEffectParams p;
//   Vec3 at; Matrix3 turn;
//   if (!EffectPlacement_Load(&p, reader, &at, &turn)) ...;   // v0..1
//   EffectPlacement_Save(p, writer, at, turn);                 // v1
#pragma once
#include <cstdint>

#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"
#include "resources/effects/fx_target.h"

class ChunkReader;
using ChunkWriter = ChunkReader;
class OrientedSpline;

constexpr uint32_t kPfxParamsVersion = 1;
// flags
constexpr uint32_t kPfxFlagStartsActive = 0x1;  // old bodies only
constexpr uint32_t kPfxFlagEffect1000 = 0x4;
constexpr uint32_t kPfxFlagEffect2000 = 0x8;
constexpr uint32_t kPfxFlagHasPath = 0x10;
// The network form's bit block is written into a buffer of this size.
constexpr uint32_t kPfxNetBytes = 96;

class PfxEffectParams {
 public:
  PfxEffectParams() = default;
  PfxEffectParams(const PfxEffectParams&) = delete;
  PfxEffectParams& operator=(const PfxEffectParams&) = delete;
  // Deletes the path.
  virtual ~PfxEffectParams();
  virtual bool Read(ChunkReader* reader, Vec3* position, Matrix3* rotation);
  virtual bool Write(ChunkWriter* writer, const Vec3& position, const Matrix3& rotation) const;
  virtual bool ReadNet(ChunkReader* reader, Vec3* position, Matrix3* rotation);
  virtual bool WriteNet(ChunkWriter* writer, const Vec3& position, const Matrix3& rotation) const;

  uint32_t templateHash = 0;
  Vec3 planePoint{0, 0, 0};
  Vec3 planeNormal{0, 0, 0};
  FxTarget target;
  float minRestartDelay = 0.0f;
  float maxRestartDelay = 0.0f;  // 0: never restarted by the runtime object
  OrientedSpline* path = nullptr;  // owned; present exactly with kPfxFlagHasPath
  uint32_t flags = 0;
};
using EffectPlacement = PfxEffectParams;

// The stream record (versions 0 and 1 read alike). False, the placement and
// the outputs unchanged, for a later version, a path that does not read or a
// stream that ran out.
bool EffectPlacement_Load(EffectPlacement* placement, ChunkReader* reader, Vec3* position, Matrix3* rotation);
bool EffectPlacement_Save(const EffectPlacement& placement, ChunkWriter* writer, const Vec3& position,
                          const Matrix3& rotation);
// The network form: the template, the target's network form, the flags, the
// path, then a counted bit block of the placement (n = 0 keeps position,
// rotation, plane and delays). False, nothing changed, for a block longer
// than its bytes or than kPfxNetBytes and for a cut stream.
bool EffectPlacement_ReadNet(EffectPlacement* placement, ChunkReader* reader, Vec3* position, Matrix3* rotation);
bool EffectPlacement_WriteNet(const EffectPlacement& placement, ChunkWriter* writer, const Vec3& position,
                              const Matrix3& rotation);

// The packed rotation of entity streams (Quat_Compress32 of the matrix).
uint32_t PackedRotation_FromMatrix(const Matrix3& rotation);
Matrix3 PackedRotation_ToMatrix(uint32_t packed);
