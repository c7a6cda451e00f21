// The bodies a bullet meets, as the program answers them: game-entity
// bodies by GUID (health, the blueprint's `Score` and `BulletCamBlueprint`,
// velocity, holder, bones, armour scale, tanks) and the bodies around a
// point. Installed by
// Weapons_Install.
//
//   BulletTargets_InstallGame();   // start-up
#pragma once
#include <cstdint>

#include "game/weapons/damage/bullet_hit_detail.h"
#include "game/weapons/firing/bullet_damage.h"

struct BodyHitPartRecord;

// The bullets' view of a body's hit-part record: the part bytes (the first
// 78 parts), the exit point, word A = the entry surface key and word B =
// the exit surface key (the tables the entry and exit wound effects are
// drawn from), the item bone = the nearest ray-tested attachment node's id
// and its depth = that node's distance along the ray (-1 and 0 without
// one), the last word = the hit part of the last entry when it is an exit
// (-1 otherwise), and the hit entries in order (position, normal, surface
// key, part, distance as depth, the exit byte as marked), linked in
// `entries` (which must hold the body's entry count).
void HitPartRecord_FromBody(const BodyHitPartRecord& body, HitPartRecord* out, BulletHitEntry* entries);

class GameBulletTargets : public BulletTargets {
 public:
  // The body's record when its ray test filled it this frame (null
  // otherwise); valid until the next call for the same body.
  const HitPartRecord* HitPartRecordOf(uint32_t guid) override;
  float Health(uint32_t guid) override;
  float Score(uint32_t guid) override;
  Vec3 Velocity(uint32_t guid) override;
  WeaponHolder* HolderOf(uint32_t guid) override;
  bool BonePosition(uint32_t guid, uint32_t bone, Vec3* out) override;
  float ArmourScale(uint32_t guid, uint32_t damageType) override;
  bool ControlQueryB(uint32_t guid) override;
  // The body's weak-spot query for the part the sub-part id names.
  bool WeakSpot(uint32_t guid, int32_t subPart) override;
  // A character's speed level (0 still .. 3 running); 0 for other bodies.
  int32_t MovementLevel(uint32_t guid) override;
  // The id of the player (its PLAYERINFO entity) controlling the body; 999
  // for a body no player controls.
  uint32_t PlayerId(uint32_t guid) override;
  bool IsTank(uint32_t guid) override;
  bool IsVehicle(uint32_t guid) override;
  bool TankIntact(uint32_t guid) override;
  uint32_t BulletCamKey(uint32_t guid) override;
  const AttribSet* Blueprint(uint32_t guid) override;
  bool Position(uint32_t guid, Vec3* out) override;
  void CountNearby(const Vec3& centre, float radius, uint32_t ignore, bool admitTanks, uint32_t* characters,
                   uint32_t* vehicles, float* scoreSum) override;

 private:
  struct Converted {
    uint32_t guid = 0;
    uint32_t frame = 0;
    HitPartRecord record;
    BulletHitEntry entries[64];
  };
  Converted converted_[4];
  uint32_t nextSlot_ = 0;
};

void BulletTargets_InstallGame();
// The program's one (the start-up check compares it with the installed one).
GameBulletTargets* BulletTargets_Game();
