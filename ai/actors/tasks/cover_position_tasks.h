// Where a soldier stands at cover: the choose-cover-position task (1014)
// picks a standing position of a cover point and writes its place, its
// orientation and the cover moves to use there; the near-cover condition
// (4002) asks whether a cover point has a standing position near a point.
//
// The cover moves come from the AI tuning's `CoverMoveTable`: (first,
// second) move name hashes chosen by the side of the standing position (the
// dot product of the cover's first axis with cover position minus standing
// point) and by the cover point's flag bit 0 (low cover); only low cover has
// a centre pair.
#pragma once
#include <cstdint>

#include "ai/actors/tasks/ai_actor_tasks.h"
#include "ai/behaviour/nodes/bt_condition.h"
#include "foundation/math/quat.h"
#include "foundation/math/vec.h"

struct CoverpointView;

struct CoverMovePair {
  uint32_t first = 0;
  uint32_t second = 0;
};
// The second word of every cover move name pair written.
constexpr uint32_t kCoverMoveSecondWord = 0x002DC211u;

// The side value of a standing position.
float Cover_SideOf(const CoverpointView& cover, const Vec3& point);
// The pair of the tuning's table for a side sign (-1, 0 the centre, +1);
// false for the centre of a high cover.
bool Cover_MovePairBySign(const CoverpointView& cover, int sign, CoverMovePair* out);
// The pair for a side value (|s| < 0.1 the centre, s >= 0.1 the positive
// cell); false for the centre of a high cover.
bool Cover_MovePair(const CoverpointView& cover, float side, CoverMovePair* out);

class BTChooseCoverPositionNode final : public BTGameTaskNode {
 public:
  BTChooseCoverPositionNode(BTInstance* instance, uint32_t type) : BTGameTaskNode(instance, type, 'A') {}
  // {2, 0, bound state, threatPoint, coverId, position, orientation}; the
  // fields after the bound state only from version 2, versions above 2
  // ignored.
  bool Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  bool Start() override;
  Vec3 threatPoint{0, 0, 0};
  uint32_t coverId = 999;
  Vec3 position{0, 0, 0};
  Quat orientation{0, 0, 0, 1};
  uint8_t hasThreatPoint = 1;
};

class BTNearCoverPositionNode final : public BTConditionNode {
 public:
  BTNearCoverPositionNode(BTInstance* instance, uint32_t type) : BTConditionNode(instance, type) {}
  bool Test(uint32_t reason) override;
};
