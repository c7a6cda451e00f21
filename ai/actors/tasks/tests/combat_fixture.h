// The fixture of the combat tasks' tests: a soldier brain whose muzzle, body
// target points and target the test sets, and a weapon double with a
// magazine, an item type and a record of the fire requests.
#pragma once
#include <map>
#include <new>

#include "ai/actors/tasks/shoot_task.h"
#include "ai/actors/tasks/services/game_entities_sniper_points.h"
#include "animation/services/sniper_point_view.h"
#include "ai/actors/tasks/tests/ai_actor_fixture.h"
#include "ai/behaviour/locomotion/bt_move_node.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/memory/heap.h"
#include "foundation/time/random.h"
#include "game/characters/services/game_weapons_slots.h"
#include "game/characters/services/game_weapons_item_state.h"
#include "game/characters/services/game_weapons_item_control.h"
#include "game/weapons/services/game_weapons_combat.h"

inline bool CombatNear(Vec3 a, Vec3 b) { return Vec3_DistanceSq(a, b) < 1e-8f; }

class CombatTestBrain : public AIActorTestBrain {
 public:
  bool MuzzleTransform(bool turretGun, Vec3* position, Matrix3* rotation) override {
    turretAsked = turretGun;
    if (!hasMuzzle) return false;
    *position = muzzle;
    *rotation = Matrix3_Identity();  // forward +z, side +x, up +y
    return true;
  }
  Vec3 BodyTargetOf(Character* other) override { return other->position; }
  Vec3 EyesOf(Character* other) override { return other->position; }
  bool GetActorBounds(Aabb* out) override {
    *out = Aabb{-0.5f, 0.5f, -1.0f, 1.0f, -0.5f, 0.5f};
    return true;
  }
  // The move child (kind 5) plans every path it is asked for.
  class MoveDouble : public BTMoveNode {
   public:
    using BTMoveNode::BTMoveNode;
    bool PlanPathTo(const Vec3& point) override {
      goal = point;
      return true;
    }
    Vec3 goal{0, 0, 0};
  };
  uint32_t GetNodeSize(uint32_t type) override {
    return type == 5 ? uint32_t(sizeof(MoveDouble)) : AIActorTestBrain::GetNodeSize(type);
  }
  BTNode* CreateNodeAt(uint32_t type, void* memory) override {
    if (type == 5 && memory) return new (memory) MoveDouble(this, 5);
    return AIActorTestBrain::CreateNodeAt(type, memory);
  }
  uint32_t GetTargetId() override { return targetId; }
  void PushActorMode(uint32_t value) override { modes.push_back(int32_t(value)); }
  void PopActorMode() override { modes.push_back(-1); }
  // The tactical-node graph: the nodes picked, where nodes stand, the
  // directions asked for and the route a search lays down.
  uint32_t TacticalNode_PickStart(TacticalPath* path, const Vec3& point, const Vec3& direction) override {
    startDirections.push_back(direction);
    if (realGraph) return AIActorBrain::TacticalNode_PickStart(path, point, direction);
    return startNode;
  }
  uint32_t TacticalNode_PickGoal(TacticalPath* path, const Vec3& point, const Vec3& direction) override {
    goalDirections.push_back(direction);
    if (realGraph) return AIActorBrain::TacticalNode_PickGoal(path, point, direction);
    return goalNode;
  }
  bool TacticalRoute_SearchByHops(TacticalPath* path) override { return Search(path, false); }
  bool TacticalRoute_SearchFlanking(TacticalPath* path) override { return Search(path, true); }
  bool Search(TacticalPath* path, bool flanking) {
    searches.push_back(flanking);
    if (realGraph)
      return flanking ? AIActorBrain::TacticalRoute_SearchFlanking(path) : AIActorBrain::TacticalRoute_SearchByHops(path);
    if (!searchFinds) return false;
    SetRoute(routeNodes);
    return true;
  }
  void SetRoute(const std::vector<uint32_t>& ids) {
    ResetRoute();
    route.nodes = static_cast<uint32_t*>(Heap_Alloc(sizeof(uint32_t) * (ids.size() + 1)));
    for (size_t i = 0; i < ids.size(); ++i) route.nodes[i] = ids[i];
    route.count = uint32_t(ids.size());
    route.cursor = 0;
  }
  bool TacticalNodePosition(uint32_t id, Vec3* out) override {
    if (realGraph) return AIActorBrain::TacticalNodePosition(id, out);
    if (id != startNode || !startExists) return false;
    *out = startAt;
    return true;
  }
  uint32_t startNode = 31, goalNode = 32;
  bool startExists = true;
  Vec3 startAt{1, 0, 0};
  bool searchFinds = true;
  std::vector<uint32_t> routeNodes{31, 40, 32};
  std::vector<Vec3> startDirections, goalDirections;
  std::vector<bool> searches;
  // The tactical-node graph: the brain's own picks and searches over the
  // game entity service's nodes in place of the ones above.
  bool realGraph = false;

  Vec3 muzzle{0, 0, 0};
  bool hasMuzzle = true;
  bool turretAsked = false;
  uint32_t targetId = kEntityGuidNone;
  std::vector<int32_t> modes;
};

class CombatWeapons : public AIActorSlotWeapons {
 public:
  uint32_t WeaponItem_Type(WeaponHolder*, uint32_t) override { return itemType; }
  int32_t WeaponItem_FireMode(WeaponHolder*, uint32_t) override { return fireMode; }
  int32_t WeaponItem_MagazineCount(WeaponHolder*, uint32_t) override { return magazine; }
  bool WeaponItem_HasAltFire(WeaponHolder*, uint32_t) override { return altFire; }
  void WeaponItem_StopFiring(WeaponHolder*, uint32_t) override { ++stops; }
  bool WeaponItem_MuzzlePoint(WeaponHolder*, uint32_t, Vec3* out) override {
    if (hasMuzzlePoint) *out = muzzlePoint;
    return hasMuzzlePoint;
  }
  bool hasMuzzlePoint = false;
  Vec3 muzzlePoint{0, 0, 0};
  uint32_t itemType = 0;
  int32_t fireMode = 0;
  int32_t magazine = 10;
  bool altFire = false;
  int stops = 0;
};

// Sniper points: each sees the targets listed for it (with a slot and an
// index), has slots for the indices listed, and a look direction.
class SniperPointsDouble : public GameEntitiesSniperPoints {
 public:
  struct Seen {
    uint32_t slot, index;
  };
  bool SniperPoint_Find(uint32_t id, SniperPointView* out) override {
    auto p = points.find(id);
    if (p == points.end()) return false;
    *out = p->second;
    return true;
  }
  bool SniperPoint_CanSee(uint32_t id, uint32_t target, uint32_t, uint32_t* slot, uint32_t* index) override {
    auto s = sees.find(id * 10000 + target);
    if (!points.count(id) || s == sees.end()) return false;
    *slot = s->second.slot;
    *index = s->second.index;
    return true;
  }
  bool SniperPoint_FindSlot(uint32_t id, uint32_t index, const Vec3&, uint32_t* slot) override {
    if (!points.count(id) || index > 2 || !slotFor[index]) return false;
    *slot = index;
    return true;
  }
  uint32_t SniperPoint_SectorOf(uint32_t, uint32_t, const Vec3&) override { return 8; }
  uint32_t SniperPoint_PickLookSlot(uint32_t id, uint32_t, const Vec3&) override { return points.count(id) ? 4 : 8; }
  bool SniperPoint_GetLookPoint(uint32_t id, uint32_t, uint32_t, Vec3* direction) override {
    *direction = lookAt;
    return points.count(id) != 0;
  }
  void SniperPoint_SetOccupied(uint32_t id, bool on) override {
    auto p = points.find(id);
    if (p == points.end()) return;
    if (on) p->second.flags |= kSniperPointOccupied;
    else p->second.flags &= ~kSniperPointOccupied;
  }
  SniperPointView& Add(uint32_t id, Vec3 at) {
    SniperPointView& p = points[id];
    p.id = id;
    p.state[0] = p.state[1] = 1;
    p.position = at;
    return p;
  }
  std::map<uint32_t, SniperPointView> points;
  std::map<uint32_t, Seen> sees;  // key: point id * 10000 + target id
  bool slotFor[3] = {true, true, true};
  Vec3 lookAt{1, 0, 0};
};

class CombatTasksTest : public AIActorTasksTest {
 protected:
  void SetUp() override {
    AIActorTasksTest::SetUp();
    GameWeaponsSlots_Install(&combat);
    GameWeaponsItemState_Install(&combat);
    GameWeaponsItemControl_Install(&combat);
    GameWeaponsCombat_Install(&combat);
    character->weaponHolder = reinterpret_cast<WeaponHolder*>(&combat);  // never read: the service answers
    character->health = 100.0f;
    soldier.character = character;
    soldier.actor = brain.actor;
    Random_Seed(1234, 5678);
  }
  void TearDown() override {
    for (BTNode* n : mine_) BTNode_Destroy(n);
    character->weaponHolder = nullptr;
    AIActorTasksTest::TearDown();
  }
  // A task on the soldier's brain bound to a definition of the type.
  BTNode* SoldierTask(uint32_t code, BTDefNode* def = nullptr) {
    BTNode* n = TaskOn(&soldier, 700 + uint32_t(mine_.size()), code, def);
    if (n) mine_.push_back(n);
    return n;
  }
  // A team mate of the soldier at a point.
  Character* Mate(EntityGuid guid, Vec3 at) {
    Character* m = MakeCharacter(guid);
    m->faction = character->faction;
    m->position = at;
    m->health = 100.0f;
    return m;
  }

  CombatWeapons combat;
  CombatTestBrain soldier;
  std::vector<BTNode*> mine_;
};
