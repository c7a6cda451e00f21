// Where a soldier stands at cover: the choose-cover-position task (1014)
// picks a standing position of a cover point and writes its place, its
// orientation and the cover moves to use there; the near-cover condition
// (4002) asks whether a cover point has a standing position near a point;
// the step-aside task (1030) walks the soldier a step to the left or right
// of a danger point, or straight away from it, to a free spot.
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
#include "foundation/ids/entity_ids.h"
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
  uint32_t coverId = kEntityGuidNone;
  Vec3 position{0, 0, 0};
  Quat orientation{0, 0, 0, 1};
  uint8_t hasThreatPoint = 1;
};

class BTNearCoverPositionNode final : public BTConditionNode {
 public:
  BTNearCoverPositionNode(BTInstance* instance, uint32_t type) : BTConditionNode(instance, type) {}
  bool Test(uint32_t reason) override;
};

class WaypointFilter;

// What the step aside asks of the world: how far the actor's shape gets
// along a motion before it meets something, the spot snapped to the
// waypoint plane, whether two points' waypoints are out of each other's
// range, and whether a ray (cast under the AI ray mode, ignoring the
// owner) meets something before its length less 1 m. The default asks the
// physics and the navigation; tests install their own.
class StepAsideWorld {
 public:
  virtual ~StepAsideWorld() = default;
  virtual float FreeTravel(BTInstance* instance, const Vec3& from, const Vec3& motion);
  virtual bool SnapToPlane(Vec3* point, const WaypointFilter* filter);
  virtual bool OutOfRange(const Vec3& a, const Vec3& b, const WaypointFilter* filter);
  virtual bool RayBlocked(const Vec3& origin, const Vec3& direction, float length, uint32_t ignoreGuid);
};
// Installs the world the step aside asks (null: the default).
void StepAside_SetWorld(StepAsideWorld* world);

class BTStepAsideNode final : public BTGameTaskNode {
 public:
  BTStepAsideNode(BTInstance* instance, uint32_t type) : BTGameTaskNode(instance, type, 'A') {}
  // {1, 0, bound state, point, destination, mode}; only version 1 read.
  bool Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  bool Start() override;
  void Stop() override;
  void Update(float dt) override;
  // The spot of a side (0 left, 1 right, 2 away); false when the way there
  // is not free or the spot does not snap within 0.5 m.
  bool Candidate(uint32_t side, Vec3* spot);
  // 2 out of range of the point, 1 seen from it through something, else 0.
  uint32_t Cost(const Vec3& spot);
  Vec3 point{0, 0, 0};
  Vec3 destination{0, 0, 0};
  uint32_t mode = 0;  // 0 idle, 1 planning, 2 moving
};
