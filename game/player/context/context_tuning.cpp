// The context-move tuning: compiled-in defaults, replaced once per run by
// the first level whose tuning set exists.
#include <cmath>
#include <cstddef>

#include "foundation/streams/attrib_set.h"
#include "game/player/context/context_move.h"
#include "resources/blueprint.h"
#include "physics/characters/box_shapes.h"

namespace {

// Filled by position, so these must stay in the field order of ContextMoveTuning. The values are
// already in their final form, with angles as cosines or sines, and do not pass through Convert.
constexpr ContextMoveTuning kDefaults = {
    1.5f,  0.7071068f, 0.7071068f, 2.1f,       1.0f,       -0.258819f, 0.7071068f, 1.8f, 1.4f, 0.8660254f,
    0.9238795f, 0.8660254f, 0.8660254f, 0.9848077f, 2.5f,  8,          0.8660254f, 0.8660254f, 0.8660254f,
    0.9f,  1.0f,       -0.258819f, -1.0f,      0.1f,       1.5f,       1.0f,       0.5f, 0.75f, 0.25f,
    1.0f,  1.0f,       2.5f,       1.0f,       0.3f,       0.5f,       0.1f,       0.25f, 0.75f, 2.0f,
    0.9848077f, 0.0871557f, 2.5f, 0.3f,       0.3f,       1.0f,       1.0f,       0.56f, 0.34f, 0.5f};
// The box reaches one unit up from the ground point, as up is negative y, and is uneven in x and
// z, so its sides cannot be swapped.
constexpr ContextBox kDefaultProbeBox = {-0.3f, 0.45f, -1.0f, 0.0f, -0.375f, 0.5f};

// kInt marks a row stored as an integer. The loader handles it apart from Convert, which returns
// floats.
enum Conversion : uint8_t { kPlain, kCos, kNegCos, kSin, kHalfCos, kInt };
struct TuningRow {
  uint32_t key;
  Conversion conversion;
  // Given in the units of the set, before conversion: a fallback of 45 on a kCos row ends up as
  // 0.7071.
  float fallback;
  size_t offset;
};
// The offset comes from the field's name, so rows may stand in any order. The field must be a
// float, or a 32-bit integer for kInt, because the loader writes through a cast pointer.
#define ROW(name, key, conv, fallback) {key, conv, fallback, offsetof(ContextMoveTuning, name)}
// In the order of the keys as the set is read.
constexpr TuningRow kRows[] = {
    ROW(StealthKillReach, 0xab86de0e, kPlain, 0), ROW(StealthKillBehindCos, 0x2a0efa7b, kCos, 0),
    ROW(StealthKillFacingCos, 0xcc445fdb, kCos, 0), ROW(ProneDiveExtra, 0xfe9d1bb6, kPlain, 0),
    ROW(GroundProbeDepth, 0x80b9bb2b, kPlain, 0), ROW(CornerWallCos, 0x980f1cb4, kNegCos, 0),
    ROW(MaxSlopeCos, 0x857488bb, kCos, 0), ROW(StandBoxDepth, 0xb126c47f, kPlain, 0),
    ROW(StandBoxRise, 0x81833c4d, kPlain, 0), ROW(MountBehindCos, 0xe856e5c3, kCos, 0),
    ROW(MountFacingCos, 0x8a8c4b23, kCos, 0), ROW(EmergeSideCosA, 0x5f54a7e9, kCos, 45),
    ROW(EmergeSideCosB, 0x8b96b67a, kCos, 45), ROW(CoverSideCos, 0x570f6c6d, kCos, 0),
    ROW(MountReach, 0xb63c5bc6, kPlain, 0), ROW(CoverSearchSteps, 0xde718751, kInt, 0),
    ROW(CoverInputCos, 0x5bc7c4e7, kCos, 0), ROW(ExitCoverCosA, 0xae93778e, kCos, 45),
    ROW(ExitCoverCosB, 0x2431db75, kCos, 45), ROW(ProneTurnInset, 0x4accefca, kPlain, 0),
    ROW(ProneTurnReach, 0xe1c24536, kPlain, 0), ROW(CoverWallCos, 0x7e076694, kNegCos, 105),
    ROW(CoverSearchHalfCos, 0xfe4693a8, kHalfCos, 0), ROW(ProbeMargin, 0x7bcd6395, kPlain, 0),
    ROW(CoverSearchFar, 0x0a1461d0, kPlain, 0), ROW(CoverSearchNear, 0x6e61fe9b, kPlain, 0),
    ROW(ExitCoverPushTime, 0xdf3109c6, kPlain, 0), ROW(DropLandingDepth, 0xc12d28fd, kPlain, 0),
    ROW(DropProbeReach, 0x30e87953, kPlain, 0), ROW(PlatformDepth, 0xfc9e45ad, kPlain, 0),
    ROW(PlatformWidth, 0xfb90e2aa, kPlain, 0), ROW(ClimbHeightHigh, 0xd1fdced0, kPlain, 0),
    ROW(StepHeight, 0xdcb95a46, kPlain, 0), ROW(VaultDropAllowance, 0xf2d41e7a, kPlain, 0),
    ROW(VaultLandingDepth, 0x8635ef0c, kPlain, 0), ROW(ObstacleSideBoxWidth, 0xc7da1927, kPlain, 0),
    ROW(ObstacleNear, 0xc6ccb624, kPlain, 0), ROW(ObstacleReach, 0x0a76a653, kPlain, 0),
    ROW(ClimbHeightLow, 0x2f215c99, kPlain, 0), ROW(RetestDirectionCos, 0x82cf1cd6, kCos, 0),
    ROW(WallTiltSin, 0x1e705d08, kSin, 0), ROW(RunAtWallReach, 0x4009ff57, kPlain, 0),
    ROW(EmergeSideReachA, 0x8b8138be, kPlain, 1.0f), ROW(EmergeSideReachB, 0x2709662d, kPlain, 1.5f),
    ROW(CoverHeight, 0xb37dc800, kPlain, 0), ROW(CoverProbeLength, 0x71fa37cd, kPlain, 0),
    ROW(EmergeStepReach, 0x2b1c0125, kPlain, 0), ROW(ObstacleSideSpacing, 0x0832de77, kPlain, 0),
};
#undef ROW

constexpr uint32_t kTakedownKeyA = 0x8318e217;
constexpr uint32_t kTakedownKeyB = 0xe059c20c;
constexpr uint32_t kOffsetX = 0x4488fec4;
constexpr uint32_t kOffsetZ = 0x4488fec6;
constexpr float kDegrees = 0.017453292f;
constexpr float kPi = 3.14159265f;

// Each member has a default, so assigning a fresh TuningState is a full reset.
struct TuningState {
  ContextMoveTuning tuning = kDefaults;
  ContextBox probeBox = kDefaultProbeBox;
  uint32_t takedownKeys[2] = {};
  float takedownOffsets[2][2] = {};
  // Once true, Load returns at once until a reset clears it.
  bool latched = false;
};
TuningState g_tuning;

// Turns degrees into the values the tests compare with dot products. kNegCos gives the cosine of
// the supplement, so 75 becomes -0.2588 and 105 becomes 0.2588. kSin turns 5 into 0.0872, and
// kHalfCos halves the angle first, so 45 gives cos 22.5, or 0.9239.
float Convert(Conversion c, float v) {
  switch (c) {
    case kCos: return std::cos(v * kDegrees);
    case kNegCos: return std::cos(kPi - v * kDegrees);
    case kSin: return std::cos(kPi / 2 - v * kDegrees);
    case kHalfCos: return std::cos(v * kDegrees * 0.5f);
    default: return v;
  }
}

}  // namespace

// The reference points into g_tuning itself, so a caller that keeps it sees the new values after a
// load, set or reset.
const ContextMoveTuning& ContextMove_Tuning() { return g_tuning.tuning; }
const ContextBox& ContextProbeBox_Get() { return g_tuning.probeBox; }
// True picks index 0 and false index 1, the order in which Load fills both arrays. The key is 0
// until a set supplies one.
uint32_t ContextMove_TakedownKey(bool keyA) { return g_tuning.takedownKeys[keyA ? 0 : 1]; }
void ContextMove_TakedownOffset(bool keyA, float* x, float* z) {
  *x = g_tuning.takedownOffsets[keyA ? 0 : 1][0];
  *z = g_tuning.takedownOffsets[keyA ? 0 : 1][1];
}

void ContextMoveTuning_Reset() { g_tuning = TuningState{}; }
// Latching here keeps a later Load from overwriting the given values. The probe box and takedown
// data are not touched.
void ContextMoveTuning_Set(const ContextMoveTuning& tuning) {
  g_tuning.tuning = tuning;
  g_tuning.latched = true;
}

void ContextMoveTuning_Load() {
  if (g_tuning.latched) return;
  const AttribSet* set = Blueprint_FindProperty(kContextMovesClass, kContextTuningSet);
  // Returns without latching, so the defaults stay in force and a later call can try again.
  if (!set) return;
  ContextMoveTuning& t = g_tuning.tuning;
  char* base = reinterpret_cast<char*>(&t);
  // Once the set exists, each row is overwritten. A missing key takes the row's fallback and not
  // the compiled-in default: a plain row without one gets 0, and a kCos row with fallback 0 gets
  // cos 0, which is 1.
  for (const TuningRow& row : kRows) {
    if (row.conversion == kInt) {
      *reinterpret_cast<int32_t*>(base + row.offset) = AttribSet_GetInt(set, row.key, int32_t(row.fallback));
      continue;
    }
    *reinterpret_cast<float*>(base + row.offset) =
        Convert(row.conversion, AttribSet_GetFloat(set, row.key, row.fallback));
  }
  // The probe box: a definition of its own key only (the box cache answers
  // a default box for any key, which must not replace ours).
  if (const AttribSet* box = Blueprint_FindProperty(kBoxShapeBlueprintKey, kContextProbeBoxKey)) {
    ContextBox& b = g_tuning.probeBox;
    b.minX = AttribSet_GetFloat(box, kBoxShapeAttrMinX, -kBoxShapeDefaultHalfSize);
    b.maxX = AttribSet_GetFloat(box, kBoxShapeAttrMaxX, kBoxShapeDefaultHalfSize);
    b.minY = AttribSet_GetFloat(box, kBoxShapeAttrMinY, -kBoxShapeDefaultHalfSize);
    b.maxY = AttribSet_GetFloat(box, kBoxShapeAttrMaxY, kBoxShapeDefaultHalfSize);
    b.minZ = AttribSet_GetFloat(box, kBoxShapeAttrMinZ, -kBoxShapeDefaultHalfSize);
    b.maxZ = AttribSet_GetFloat(box, kBoxShapeAttrMaxZ, kBoxShapeDefaultHalfSize);
    // BodyDepth has no row of its own and follows the box just read: a minZ of -0.375 gives 0.385.
    // Without a box definition it keeps its earlier value.
    t.BodyDepth = std::fabs(b.minZ) + 0.01f;
  } else {
    g_tuning.probeBox = kDefaultProbeBox;
  }
  const uint32_t keys[2] = {kTakedownKeyA, kTakedownKeyB};
  for (int i = 0; i < 2; ++i) {
    const uint32_t key = AttribSet_GetHash(set, keys[i], 0);
    g_tuning.takedownKeys[i] = key;
    const AttribSet* offsets = key ? Blueprint_FindProperty(kContextMovesClass, key) : nullptr;
    // The key is stored even if no offset set belongs to it, and the offsets then keep their
    // earlier values, 0 after a reset.
    if (!offsets) continue;
    g_tuning.takedownOffsets[i][0] = AttribSet_GetFloat(offsets, kOffsetX, 0.0f);
    g_tuning.takedownOffsets[i][1] = AttribSet_GetFloat(offsets, kOffsetZ, 0.0f);
  }
  // Set last, after the rows, the box and the takedown data are all in place.
  g_tuning.latched = true;
}
