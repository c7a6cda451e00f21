// The shoot-at-target task (1002): fires the soldier's current weapon at a
// target with an aim delay, a distance-dependent pause between shots from
// the brain's fire-timing values, reloads through a child (1003) when the
// magazine runs dry, and holds fire while a team mate stands in the line
// of fire. A sniper's shot may wait for its scope glint first.
//
//   BTNode* shoot = BTNode_AddChild(parent, 1002);   // fires at the brain's target
#pragma once
#include <cstdint>

#include "ai/actors/tasks/ai_actor_tasks.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"

class Character;

constexpr uint32_t kMuzzleBone = 0x0001A7D2u;
constexpr uint32_t kEyesBone = 0x002FBC62u;
// Bit 2 of the Character's state word: the weapon is raised.
constexpr uint32_t kCharStateWeaponRaised = 0x4u;
// The tactical blueprint's sniper pre-shot delay.
constexpr uint32_t kPreShotDelayKey = 0x1C4938ABu;

class BTShootAtTargetNode final : public BTGameTaskNode {
 public:
  BTShootAtTargetNode(BTInstance* instance, uint32_t type) : BTGameTaskNode(instance, type, 'A') {}
  // Version 2 written ({2, 0, bound state, targetId, finishWhenEmpty});
  // versions 0 and 1 carry a parameter record before the target, dropped.
  bool Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  bool Start() override;
  void Stop() override;
  void Update(float dt) override;
  // A round in the magazine, no mate in the line of fire and, where the
  // definition asks, a living target.
  bool CanShoot();
  bool FriendlyInLineOfFire();

  uint32_t targetId = kEntityGuidNone;
  uint8_t firing = 0;
  uint8_t finishWhenEmpty = 0;
  float preShotDelay = 0.0f;
  uint8_t glintDelayStarted = 0;
  uint8_t holdFireSent = 0;
  uint8_t savedWeaponRaised = 0;
  uint32_t state = 1;  // 1 aim, 2 reload, 3 fire, else done
  float aimDelay = 0.0f;

 private:
  void Fire(float dt);
  void KeepFacingTarget();
  bool TargetDead();
  void ChooseNextPause();
};

// The friendly-fire cone: whether a point lies in the line of fire from a
// muzzle (position, rotation whose columns are side, up and forward) within
// the squared reach of the target. A point at the muzzle itself counts.
bool ShootTask_InLineOfFire(const Vec3& muzzle, const Matrix3& rotation, const Vec3& point, float reachSq);

// The unit vector along v; v itself when it has no length.
inline Vec3 CombatTasks_UnitOrZero(Vec3 v) {
  if (Vec3_LengthSq(v) != 0.0f) Vec3_Normalize(&v);
  return v;
}
