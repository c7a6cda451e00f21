// The bodies a bullet meets, as the program answers them: game-entity
// bodies by GUID (health, the blueprint's `Score` and `BulletCamBlueprint`,
// velocity, holder, bones, armour scale, tanks) and the bodies around a
// point. Installed by
// Weapons_Install.
//
//   BulletTargets_InstallGame();   // start-up
#pragma once
#include "game/weapons/firing/bullet_damage.h"

class GameBulletTargets : public BulletTargets {
 public:
  float Health(uint32_t guid) override;
  float Score(uint32_t guid) override;
  Vec3 Velocity(uint32_t guid) override;
  WeaponHolder* HolderOf(uint32_t guid) override;
  bool BonePosition(uint32_t guid, uint32_t bone, Vec3* out) override;
  float ArmourScale(uint32_t guid, uint32_t damageType) override;
  bool ControlQueryB(uint32_t guid) override;
  bool IsTank(uint32_t guid) override;
  bool TankIntact(uint32_t guid) override;
  uint32_t BulletCamKey(uint32_t guid) override;
  const AttribSet* Blueprint(uint32_t guid) override;
  bool Position(uint32_t guid, Vec3* out) override;
  void CountNearby(const Vec3& centre, float radius, uint32_t ignore, bool admitTanks, uint32_t* characters,
                   uint32_t* vehicles, float* scoreSum) override;
};

void BulletTargets_InstallGame();
// The program's one (the start-up check compares it with the installed one).
GameBulletTargets* BulletTargets_Game();
