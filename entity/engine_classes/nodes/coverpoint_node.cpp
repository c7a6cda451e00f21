/*
 * Decides whether a cover position screens a character from a threat, and whether the threat can
 * be fired at from there, using baked grids of clear distances. Both queries turn the threat into
 * a unit direction and a distance in whole metres, find the cell that direction falls into, and
 * compare the cell's clear distance with that byte. Load fills angles, sides and grids from a
 * versioned stream, then derives the cosines and half angles the cone tests read. It also enters
 * enabled nodes in the table searched by GUID; the destructor takes the node out and frees its
 * grids.
 */
#include "entity/engine_classes/nodes/coverpoint_node.h"

#include <cmath>
#include <initializer_list>
#include <new>

#include "ai/actors/system/ai_tuning.h"
#include "app/console.h"
#include "entity/engine_classes/core/class_object_table.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/chunk_stream.h"

namespace {
constexpr float kCoverDegToRad = 0.017453292f;
constexpr float kCoverMaxDistance = 250.0f;

ClassObjectTable* CoverpointTable() {
  static ClassObjectTable table;
  // The static initialiser runs on the first call, so the table is ready before its first use
  // whatever order the program's globals are built in.
  static bool made = ClassObjectTable_Init(&table, 64);
  (void)made;
  return &table;
}

// Rounding can push the dot product of two unit vectors just past 1, for which acos and asin
// return NaN; 1.0000001 becomes 1 here.
float CoverClamp(float v) { return v < -1.0f ? -1.0f : v > 1.0f ? 1.0f : v; }

// The pointers are nulled because Load may run again and the destructor frees them too;
// CoverpointNode_Cell then answers {0, 250} for each grid.
void CoverFreeGrids(CoverpointNode* n) {
  Heap_Free(n->grid);
  n->grid = nullptr;
  for (CoverCell*& g : n->sideGrids) {
    Heap_Free(g);
    g = nullptr;
  }
}

CoverCell* CoverNewGrid(uint32_t rows, uint32_t cols) {
  // Two 32-bit counts are multiplied in 64 bits, so the product cannot wrap. Null comes back both
  // for an empty grid and for a failed allocation, so a caller has to look at the cell count to
  // tell them apart.
  const uint64_t cells = uint64_t(rows) * cols;
  if (cells == 0) return nullptr;
  auto* g = static_cast<CoverCell*>(Heap_AllocArray(sizeof(CoverCell), cells));
  if (g)
    for (uint64_t i = 0; i < cells; ++i) g[i] = CoverCell{};
  return g;
}

// Fills a grid of rows x cols cells from the stream (bytes, or f32 values
// truncated to a byte); a grid that cannot fit in what is left is refused.
bool CoverReadGrid(CoverpointNode* n, ChunkReader* r, uint32_t rows, uint32_t cols, bool floats, CoverCell** out) {
  const uint64_t cells = uint64_t(rows) * cols;
  // Each cell holds two values, so it takes 8 bytes as floats and 2 as bytes: a 4 x 16 grid needs
  // 512 or 128 bytes. The test comes before the allocation, so a corrupt size does not reserve
  // memory.
  if (cells * (floats ? 8u : 2u) > ChunkReader_BytesAvailable(r)) {
    Console_PrintfNarrow("CoverpointNode %u: a %u x %u grid past the end of its data dropped", n->guid, rows, cols);
    return false;
  }
  // With no out pointer the cells are still read, which moves the stream past a grid the node does
  // not keep.
  CoverCell* g = out ? CoverNewGrid(rows, cols) : nullptr;
  if (out && cells && !g) return false;
  for (uint64_t i = 0; i < cells; ++i) {
    uint8_t v[2] = {0, 250};
    for (uint8_t& b : v) {
      if (floats) {
        float f = 0.0f;
        ChunkReader_ReadF32(r, &f);
        // Values are clamped before the cast, since converting an out-of-range float to a byte is
        // undefined: 300 gives 255, -1 gives 0, 12.9 gives 12. NaN fails both comparisons and
        // gives 0.
        b = f >= 255.0f ? 255 : f >= 0.0f ? uint8_t(f) : 0;
      } else {
        ChunkReader_ReadU8(r, &b);
      }
    }
    if (g) g[i] = CoverCell{v[0], v[1]};
  }
  if (out) *out = g;
  return true;
}

// The cell of a cone: forward, right and up are the frame's columns 2, 0, 1.
bool CoverConeCell(const Matrix3& m, float cosHalfH, float hAngleDeg, float vAngleDeg, float halfVRad, uint32_t rows,
                   uint32_t cols, bool verticalLimit, const Vec3& d, int32_t* row, int32_t* col) {
  *row = *col = -1;
  const float len = Vec3_Length(d);
  if (len > kCoverMaxDistance) return false;
  const Vec3 fwd = Matrix3_Column(m, 2), right = Matrix3_Column(m, 0), up = Matrix3_Column(m, 1);
  // Only the horizontal parts are compared, so a direction has to lie within half the horizontal
  // angle of forward; d is expected to be of unit length.
  if (fwd.x * d.x + fwd.z * d.z < cosHalfH) return false;
  if (verticalLimit) {
    const float s = len > 0.0f ? CoverClamp((std::fabs(d.y) - fwd.y) / len) : 0.0f;
    if (std::asin(s) > halfVRad) return false;
  }
  // Checked before the divisions by rows and cols below.
  if (rows == 0 || cols == 0) return false;
  const float vRad = vAngleDeg * kCoverDegToRad, hRad = hAngleDeg * kCoverDegToRad;
  Quat q;
  Vec3 e, f;
  // Forward is turned back by half of each angle, giving the edges of the cone. Angles measured
  // from an edge run from 0 to the full angle, so they divide straight into rows and columns.
  Quat_FromAxisAngle(&q, right, -vRad * 0.5f);
  Quat_RotateVec3(q, &e, fwd);
  Quat_FromAxisAngle(&q, up, -hRad * 0.5f);
  Quat_RotateVec3(q, &f, fwd);
  const float a = std::acos(CoverClamp(Vec3_Dot(e, d)));
  const float b = std::acos(CoverClamp(f.x * d.x + f.z * d.z));
  // With 90 degrees over 4 rows a row spans 22.5 degrees, so 50 degrees from the edge gives 2.2
  // and row 2. A zero angle gives -1, which the range test rejects.
  const float rf = vRad > 0.0f ? a / (vRad / float(rows)) : -1.0f;
  const float cf = hRad > 0.0f ? b / (hRad / float(cols)) : -1.0f;
  // Written as negated ranges so that NaN is refused as well.
  if (!(rf >= 0.0f && rf <= float(rows)) || !(cf >= 0.0f && cf <= float(cols))) return false;
  int32_t r = int32_t(rf), c = int32_t(cf);
  // A direction exactly on the far edge gives an index equal to the count, such as 4 of 4 rows,
  // and belongs to the last cell.
  if (r == int32_t(rows)) r = int32_t(rows) - 1;
  if (c == int32_t(cols)) c = int32_t(cols) - 1;
  *row = r;
  *col = c;
  return true;
}

// Distance in whole metres as a byte: 255 from 256 m on.
uint8_t CoverDistanceByte(float dist) { return dist > 255.0f ? 255 : uint8_t(dist); }

Vec3 CoverPosition(const CoverpointNode* n) { return Vec3{n->position[0], n->position[1], n->position[2]}; }
}  // namespace

CoverpointNode::CoverpointNode(EntityGuid id, uint16_t cls) : OrientedNode(id, cls) {}

CoverpointNode::~CoverpointNode() {
  ClassObjectTable_Remove(CoverpointTable(), this);
  CoverFreeGrids(this);
}

Entity* CoverpointNode_Create(EntityGuid guid) { return new (std::nothrow) CoverpointNode(guid); }

CoverpointNode* CoverpointNode_FindById(EntityGuid guid) {
  return static_cast<CoverpointNode*>(ClassObjectTable_Find(CoverpointTable(), guid));
}

// Has to run after any change to the angles or the side count, because the cone tests read only
// the derived values. A horizontal angle of 90 degrees gives cos 45 = 0.7071, and a vertical one
// of 60 gives 0.5236 radians.
void CoverpointNode_UpdateDerivedAngles(CoverpointNode* n) {
  n->cosHalfH = std::cos(n->hAngle * kCoverDegToRad * 0.5f);
  n->halfVRad = n->vAngle * kCoverDegToRad * 0.5f;
  for (uint32_t s = 0; s < n->SideCount(); ++s) {
    n->sides[s].cosHalfH = std::cos(n->sides[s].hAngle * kCoverDegToRad * 0.5f);
    n->sides[s].halfVRad = n->sides[s].vAngle * kCoverDegToRad * 0.5f;
  }
}

bool CoverpointNode_MainCell(const CoverpointNode* n, const Vec3& d, int32_t* row, int32_t* col) {
  return CoverConeCell(OrientedNode_Matrix(n), n->cosHalfH, n->hAngle, n->vAngle, n->halfVRad, n->rows, n->cols, true,
                       d, row, col);
}

bool CoverpointNode_SideCell(const CoverpointNode* n, uint32_t side, const Vec3& d, int32_t* row, int32_t* col) {
  *row = *col = -1;
  if (side >= n->SideCount()) return false;
  const CoverSide& s = n->sides[side];
  Matrix3 m;
  // The side's cone is oriented by its own angles alone; the node's rotation is not applied to it.
  Matrix3_FromEuler(Vec3{s.euler[0], s.euler[1], s.euler[2]}, &m);
  return CoverConeCell(m, s.cosHalfH, s.hAngle, s.vAngle, s.halfVRad, s.rows, s.cols, false, d, row, col);
}

// Row and column are not checked here: they must come from a successful cell lookup or stay below
// the grid's own counts. Cells lie row by row, so row 2, column 5 of a 16-column grid is index 37.
CoverCell CoverpointNode_Cell(const CoverpointNode* n, int32_t side, uint32_t row, uint32_t col) {
  const CoverCell* g = side < 0 ? n->grid : n->sideGrids[side];
  const uint32_t cols = side < 0 ? n->cols : n->sides[side].cols;
  if (!g) return CoverCell{};
  return g[uint64_t(row) * cols + col];
}

bool CoverpointNode_SidePosition(const CoverpointNode* n, uint32_t side, Vec3* out) {
  if (side >= n->SideCount()) return false;
  const float* o = n->sides[side].offset;
  *out = Vec3_Add(CoverPosition(n), Matrix3_MulVec3(OrientedNode_Matrix(n), Vec3{o[0], o[1], o[2]}));
  return true;
}

bool CoverpointNode::IsCoveredFrom(const Vec3& t) {
  const Matrix3 m = OrientedNode_Matrix(this);
  const Vec3 fwd = Matrix3_Column(m, 2);
  const Vec3 big = Vec3_Sub(t, CoverPosition(this));
  // Without grids the cover is a flat wedge that starts at minRange. Scaling cosHalfH by the
  // distance avoids a division: at 10 m and 0.7071, a forward part of 8 is covered and one of 6 is
  // not.
  if (!(coverFlags & kCoverFlagGrids)) {
    const float h = std::sqrt(big.x * big.x + big.z * big.z);
    if (h < minRange) return false;
    return h * cosHalfH <= fwd.x * big.x + fwd.z * big.z;
  }
  const float dist = Vec3_Length(big);
  const Vec3 d = dist > 0.0f ? Vec3_Scale(big, 1.0f / dist) : big;
  if (Vec3_Dot(fwd, d) < cosHalfH) return false;
  // Beyond the distance the grids describe, being inside the cone is enough.
  if (dist > kCoverMaxDistance) return true;
  const uint8_t k = CoverDistanceByte(dist);
  int32_t row, col;
  // The threat is screened when the clear line ends short of it: with 12 m clear, a threat at 20.7
  // m counts as 20 and is covered, while one at 12.9 m counts as 12 and is not.
  if (CoverpointNode_MainCell(this, d, &row, &col)) return CoverpointNode_Cell(this, -1, row, col).clear < k;
  // Inside the cone but in no cell, only a threat less than a metre away counts as uncovered.
  return k != 0;
}

bool CoverpointNode::CanEngageFrom(const Vec3& t) {
  if (!(coverFlags & kCoverFlagGrids)) return false;
  const Vec3 big = Vec3_Sub(t, CoverPosition(this));
  const float dist = Vec3_Length(big);
  const Vec3 d = dist > 0.0f ? Vec3_Scale(big, 1.0f / dist) : big;
  const uint8_t k = CoverDistanceByte(dist);
  const bool c = IsCoveredFrom(t);
  if (k > 250 && c) return true;
  bool e = false;
  for (uint32_t s = 0; s < SideCount(); ++s) {
    int32_t row, col;
    // The comparison is strict: with 30 m clear, a threat at 29.9 m can be engaged and one at 30.9
    // m cannot. Direction and distance are taken from the node, not from the lean-out position.
    if (CoverpointNode_SideCell(this, s, d, &row, &col) && k < CoverpointNode_Cell(this, int32_t(s), row, col).clear)
      e = true;
  }
  return SideCount() == 0 ? c : c && e;
}

float CoverpointNode::CoverHeight() {
  return (coverFlags & kCoverFlagLow) ? AITuning_Get()->lowCoverHeight : AITuning_Get()->highCoverHeight;
}

float CoverpointNode::AimHeight() {
  return (coverFlags & kCoverFlagLow) ? AITuning_Get()->lowCoverAimHeight : AITuning_Get()->highCoverHeight;
}

void CoverpointNode::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kCoverpointNodeVersion);
  OrientedNode_SaveBlock(this, w);
  ChunkWriter_WriteF32(w, hAngle);
  ChunkWriter_WriteF32(w, minRange);
  ChunkWriter_WriteF32(w, coverRange);
  ChunkWriter_WriteU32(w, coverFlags);
  const uint32_t n = SideCount();
  for (uint32_t s = 0; s < n; ++s) ChunkWriter_WriteU8(w, sideFlag[s] ? 1 : 0);
  for (uint32_t s = 0; s < n; ++s) {
    const CoverSide& d = sides[s];
    ChunkWriter_WriteVec3(w, d.offset);
    ChunkWriter_WriteVec3(w, d.euler);
    ChunkWriter_WriteF32(w, d.hAngle);
    ChunkWriter_WriteF32(w, d.vAngle);
    for (uint32_t v : {d.rows, d.cols, d.allocRows, d.allocCols}) ChunkWriter_WriteU32(w, v);
  }
  // Load makes the same test on the flag, so nothing may be written after the sides when it is
  // unset.
  if (!(coverFlags & kCoverFlagGrids)) return;
  ChunkWriter_WriteU32(w, rows);
  ChunkWriter_WriteU32(w, cols);
  // Index -1 is the main grid, followed by the sides. A grid that was not allocated is written as
  // {0, 250} cells, so the stream still has the size its counts promise.
  for (int32_t g = -1; g < int32_t(n); ++g) {
    const uint32_t gr = g < 0 ? rows : sides[g].rows, gc = g < 0 ? cols : sides[g].cols;
    // A grid of no columns has no cells, however many rows it names.
    if (gc == 0) continue;
    for (uint32_t r = 0; r < gr; ++r)
      for (uint32_t c = 0; c < gc; ++c) {
        const CoverCell cell = CoverpointNode_Cell(this, g, r, c);
        ChunkWriter_WriteU8(w, cell.clear);
        ChunkWriter_WriteU8(w, cell.limit);
      }
  }
  ChunkWriter_WriteU32(w, allocRows);
  ChunkWriter_WriteU32(w, allocCols);
}

void CoverpointNode::Load(ChunkReader* r) {
  uint32_t version = 0;
  ChunkReader_ReadU32(r, &version);
  OrientedNode_LoadBlock(this, r);
  if (version >= 7 && version <= kCoverpointNodeVersion) {
    ChunkReader_ReadF32(r, &hAngle);
    ChunkReader_ReadF32(r, &minRange);
    ChunkReader_ReadF32(r, &coverRange);
    ChunkReader_ReadU32(r, &coverFlags);
    // The node holds two sides: a third stored one is read past and the
    // count kept at 2, so what is saved reads back whole.
    const uint32_t stored = SideCount();
    if (stored > kCoverMaxSides) {
      Console_PrintfNarrow("CoverpointNode %u: 3 sides stored, 2 kept", guid);
      coverFlags = (coverFlags & ~kCoverFlagSideMask) | (kCoverMaxSides << kCoverFlagSideShift);
    }
    // The two-bit side count is at most 3, so a single scratch record is enough for the side that
    // is read and dropped.
    CoverSide scratch;
    auto side = [&](uint32_t s) -> CoverSide& { return s < kCoverMaxSides ? sides[s] : scratch; };
    for (uint32_t s = 0; s < stored; ++s) {
      uint8_t b = 0;
      ChunkReader_ReadU8(r, &b);
      // Before version 10 the flag is bit 0x2 of the byte; later the whole byte is a boolean.
      if (s < kCoverMaxSides) sideFlag[s] = version >= 10 ? b != 0 : (b & 0x2u) != 0;
    }
    // Older streams pad the flag bytes to four: 1 side skips 3 bytes, 3 sides skip 1, and none
    // skips nothing.
    if (version <= 9) ChunkReader_SkipChecked(r, (4 - stored) % 4);
    for (uint32_t s = 0; s < stored; ++s) {
      CoverSide& d = side(s);
      ChunkReader_ReadVec3(r, d.offset);
      ChunkReader_ReadVec3(r, d.euler);
      if (version >= 11) {
        ChunkReader_ReadF32(r, &d.hAngle);
        ChunkReader_ReadF32(r, &d.vAngle);
        for (uint32_t* v : {&d.rows, &d.cols, &d.allocRows, &d.allocCols}) ChunkReader_ReadU32(r, v);
        // The stored allocation sizes are read to keep the stream in step, then replaced, since
        // the grids are allocated at exactly rows x cols.
        d.allocRows = d.rows;
        d.allocCols = d.cols;
      }
    }
    const bool grids = version == 8 || (version >= 9 && (coverFlags & kCoverFlagGrids));
    if (grids) {
      CoverFreeGrids(this);
      ChunkReader_ReadU32(r, &rows);
      ChunkReader_ReadU32(r, &cols);
      allocRows = rows;
      allocCols = cols;
      const bool floats = version <= 11;
      bool ok = CoverReadGrid(this, r, rows, cols, floats, &grid);
      for (uint32_t s = 0; ok && s < stored; ++s) {
        CoverSide& d = side(s);
        // Version 8 stores no sizes for the side grids; they share the main grid's.
        if (version == 8) {
          d.rows = d.allocRows = rows;
          d.cols = d.allocCols = cols;
        }
        ok = CoverReadGrid(this, r, d.rows, d.cols, floats, s < kCoverMaxSides ? &sideGrids[s] : nullptr);
      }
      if (!ok) {
        // A grid that does not fit leaves the cover point without grids.
        CoverFreeGrids(this);
        coverFlags &= ~kCoverFlagGrids;
        ChunkReader_SkipChecked(r, uint32_t(ChunkReader_BytesAvailable(r) & 0xFFFFFFFFu));
      } else if (version >= 10) {
        // These are the main grid's two allocation sizes that Save puts last; they were already
        // set from rows and cols.
        uint32_t ignored[2];
        ChunkReader_ReadU32(r, &ignored[0]);
        ChunkReader_ReadU32(r, &ignored[1]);
      } else if (version == 8) {
        uint32_t ignored = 0;
        ChunkReader_ReadU32(r, &ignored);
      }
    }
    if (version == 10)
      for (CoverSide& d : sides) {
        d.hAngle = 90.0f;
        d.vAngle = 60.0f;
      }
  }
  // Comes last because it needs the final side count and angles, including those filled in for
  // version 10.
  CoverpointNode_UpdateDerivedAngles(this);
  if (flags & kNodeFlagEnabled) ClassObjectTable_Insert(CoverpointTable(), this);
}
