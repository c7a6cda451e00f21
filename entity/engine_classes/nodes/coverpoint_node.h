// CoverpointNode (class 56): an oriented node where an AI character takes
// cover. Baked grids say, per direction, how far the line of sight is clear:
// the main grid over a cone in front of the cover, one grid per lean-out
// side. IsCoveredFrom tells whether a threat is screened, CanEngageFrom
// whether it can also be fired at from a side.
#pragma once
#include "entity/engine_classes/nodes/oriented_node.h"

constexpr uint16_t kCoverpointNodeClassId = 56;
constexpr uint32_t kCoverpointNodeVersion = 12;

constexpr uint32_t kCoverFlagLow = 0x1u;
constexpr uint32_t kCoverFlagSideShift = 1;
constexpr uint32_t kCoverFlagSideMask = 0x6u;
constexpr uint32_t kCoverFlagGrids = 0x8u;
constexpr uint32_t kCoverMaxSides = 2;

struct CoverCell {
  uint8_t clear = 0;    // metres free of obstruction along the cell's direction
  uint8_t limit = 250;
};

struct CoverSide {
  float offset[3] = {0.0f, 0.0f, 0.0f};  // lean-out position in the node's frame
  float euler[3] = {0.0f, 0.0f, 0.0f};   // the cone's orientation, radians
  float hAngle = 90.0f;
  float vAngle = 60.0f;
  uint32_t rows = 4, cols = 8, allocRows = 4, allocCols = 8;
  float cosHalfH = 0.70710677f;
  float halfVRad = 0.7853982f;
};

class CoverpointNode : public OrientedNode {
 public:
  CoverpointNode(EntityGuid guid, uint16_t classId = kCoverpointNodeClassId);
  ~CoverpointNode() override;
  bool IsA(uint32_t cls) override { return cls == kCoverpointNodeClassId || OrientedNode::IsA(cls); }
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;

  virtual bool IsCoveredFrom(const Vec3& point);
  virtual bool CanEngageFrom(const Vec3& point);
  virtual uint32_t DefaultRows() { return 4; }
  virtual uint32_t DefaultCols() { return 16; }
  virtual float CoverHeight();
  virtual float AimHeight();

  uint32_t SideCount() const { return (coverFlags & kCoverFlagSideMask) >> kCoverFlagSideShift; }

  float cosHalfH = 0.70710677f;
  float hAngle = 90.0f;
  float halfVRad = 0.7853982f;
  float vAngle = 90.0f;
  float minRange = 0.0f;
  float coverRange = 40.0f;
  uint32_t rows = 4, cols = 16, allocRows = 4, allocCols = 16;
  uint32_t coverFlags = 0xFFFF0000u;
  CoverSide sides[kCoverMaxSides];
  bool sideFlag[kCoverMaxSides] = {false, false};
  CoverCell* grid = nullptr;                              // rows x cols, owned
  CoverCell* sideGrids[kCoverMaxSides] = {nullptr, nullptr};  // each side's rows x cols
};

Entity* CoverpointNode_Create(EntityGuid guid);
CoverpointNode* CoverpointNode_FindById(EntityGuid guid);
void CoverpointNode_UpdateDerivedAngles(CoverpointNode* node);
// The grid cell a direction from the node falls into; false (-1, -1) when
// it falls into none.
bool CoverpointNode_MainCell(const CoverpointNode* node, const Vec3& direction, int32_t* row, int32_t* col);
bool CoverpointNode_SideCell(const CoverpointNode* node, uint32_t side, const Vec3& direction, int32_t* row,
                             int32_t* col);
// A cell of the main grid (side -1) or of a side grid; {0, 250} when the
// grid is not allocated.
CoverCell CoverpointNode_Cell(const CoverpointNode* node, int32_t side, uint32_t row, uint32_t col);
// The lean-out position of a used side in the world; false past the sides.
bool CoverpointNode_SidePosition(const CoverpointNode* node, uint32_t side, Vec3* out);
