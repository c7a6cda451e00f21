// The fixture of the actor tasks' tests: a test brain that stands in for
// the Actor body (recording the actions posted), a weapon slot double, real
// Characters, and tasks bound to definitions saved by the game classes.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ai/actors/brains/ai_actor_brain.h"
#include "ai/actors/tasks/ai_actor_tasks.h"
#include "ai/behaviour/ai_behaviour.h"
#include "ai/behaviour/core/bt_instance.h"
#include "ai/behaviour/core/bt_registry.h"
#include "ai/behaviour/core/tests/bt_insert_tree.h"
#include "ai/behaviour/game/bt_game_defs.h"
#include "ai/behaviour/nodes/bt_common_def.h"
#include "animation/services/engine_entity_service.h"
#include "animation/services/game_weapons_hands.h"
#include "foundation/ids/entity_ids.h"
#include "game/flow/services/game_weapons_module.h"
#include "game/flow/services/game_weapons_damage_records.h"
#include "animation/services/game_weapons_holders.h"
#include "game/characters/services/game_weapons_slots.h"
#include "game/characters/services/game_weapons_pickups.h"
#include "game/characters/services/game_weapons_item_state.h"
#include "game/characters/services/game_weapons_item_control.h"
#include "game/characters/services/game_weapons_sights.h"
#include "game/characters/services/game_weapons_item_bodies.h"
#include "game/weapons/services/game_weapons_combat.h"
#include "game/characters/services/game_weapons_projectiles.h"
#include "game/characters/tests/characters_test_support.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/characters/char_physics.h"

// Lets a test run one actor task without a real Actor body: the brain double answers queries from
// plain fields and records what a task posts, and the slot double does the same for the weapon.
// The fixture installs the slot double in four weapon services and ties the brain to a real
// Character. Its Task saves a definition, registers it as a one-node tree and instantiates that,
// so a node gets its settings through the save format. Nodes made this way are kept in made_ and
// destroyed first in TearDown.
class AIActorTestBrain : public AIActorBrain {
 public:
  AIActorTestBrain() : AIActorBrain(nullptr) {}
  Actor* RefreshActor() override { return actor; }
  bool PostActionMessage(int32_t actionType, uint32_t arg, bool flag) override {
    posts.push_back({actionType, arg, flag});
    return accept;
  }
  bool IsMoveRunning(int32_t) override { return moving; }
  // Takes Vec3 values alone: a null pointer or another variant type is refused and leaves no
  // record.
  bool SetVariable(const BTVarKey& key, const VariantPtr* value) override {
    const VariantVec3Value* v = value ? Variant_Cast<VariantVec3Value>(value->value) : nullptr;
    if (!v) return false;
    written.push_back({key.scope, key.name, Vec3{v->payload.x, v->payload.y, v->payload.z}});
    return true;
  }
  struct Post {
    int32_t type;
    uint32_t arg;
    bool flag;
  };
  struct Write {
    uint32_t scope, name;
    Vec3 value;
  };
  uint32_t CurrentMoveId() override { return currentMove; }
  // The bytes are copied, so a test can look at them after the task's own buffer is gone.
  bool PostToOwner(uint16_t type, const void* payload, uint32_t size) override {
    const uint8_t* p = static_cast<const uint8_t*>(payload);
    sent.push_back({type, std::vector<uint8_t>(p, p + size)});
    return true;
  }
  bool SetProperty(uint32_t nameHash, const VariantPtr* value) override {
    const VariantInt* i = value ? Variant_Cast<VariantInt>(value->value) : nullptr;
    // A missing or non-integer value is recorded as -1, and the call is recorded even when
    // acceptProperty makes it fail.
    properties.push_back({nameHash, i ? i->payload : -1});
    return acceptProperty;
  }
  struct Sent {
    uint16_t type;
    std::vector<uint8_t> payload;
  };
  struct Property {
    uint32_t name;
    int32_t value;
  };
  std::vector<Sent> sent;
  std::vector<Property> properties;
  uint32_t currentMove = 0;
  bool acceptProperty = true;
  std::vector<Post> posts;
  std::vector<Write> written;
  bool accept = true;
  bool moving = false;

  // The grenade reaction's doubles: one grenade, the actor's place and
  // facing requests, and the target check.
  bool GrenadePosition(uint32_t id, Vec3* out) override {
    // Fails for another id or an absent grenade and then leaves out untouched. Whether the grenade
    // is live is a separate flag, so a test can have one that is present but spent.
    if (id != grenadeId || !grenadePresent) return false;
    *out = grenadeAt;
    return true;
  }
  bool GrenadeIsLive(uint32_t id) override { return id == grenadeId && grenadeLive; }
  Vec3 GetActorPosition(uint32_t) override { return actorAt; }
  Matrix3 GetActorOrientation() override { return Matrix3_Identity(); }
  void SetActorFacing(const Vec3& direction, const BTCommandPriority& request) override {
    // The directions pile up while the priority keeps the latest request alone.
    facings.push_back(direction);
    facingCode = request.priority;
  }
  bool IsTargetValid(uint32_t id, float) override {
    // Notes which id was checked, whatever the answer; the second argument plays no part.
    validityAsked = id;
    return targetValid;
  }
  // The targeting object's current target (999: none).
  uint32_t GetTargetId() override { return currentTarget; }
  uint32_t currentTarget = kEntityGuidNone;
  uint32_t validityAsked = 0;
  uint32_t grenadeId = 77;
  bool grenadePresent = true;
  bool grenadeLive = true;
  Vec3 grenadeAt{0, 0, 0};
  Vec3 actorAt{0, 0, 0};
  std::vector<Vec3> facings;
  uint32_t facingCode = 0;
  bool targetValid = false;
};

// The weapon slot of one current item whose state word the test sets.
class AIActorSlotWeapons : public GameWeaponsSlots,
                           public GameWeaponsItemState,
                           public GameWeaponsItemControl,
                           public GameWeaponsCombat {
 public:
  // Any group but the weapon group reads as empty, item 0.
  uint32_t WeaponSlot_CurrentItem(WeaponHolder*, uint32_t slot) override {
    return slot == kWeaponGroupHash ? currentItem : 0;
  }
  uint32_t WeaponItem_StateWord(WeaponHolder*, uint32_t) override { return stateWord; }
  uint32_t WeaponSlot_GroupKind(WeaponHolder*, uint32_t) override { return groupKind; }
  // The id carries the flags the caller searched with: flags of 2 come back as item 42, which then
  // shows up in selected.
  uint32_t WeaponSlot_FindItemIdByClass(WeaponHolder*, uint32_t, uint32_t flags) override { return 40 + flags; }
  bool WeaponSlot_SelectItem(WeaponHolder*, uint32_t, uint32_t id, bool instant) override {
    selected.push_back(id);
    lastInstant = instant;
    return true;
  }
  bool WeaponItem_RequestAction(WeaponHolder*, uint32_t itemId, uint32_t action, uint32_t) override {
    // Item and action share one number, item 5 with action 1 giving 501, which can be read back as
    // long as the action stays below 100.
    actions.push_back(itemId * 100 + action);
    return true;
  }
  bool WeaponItem_NeedsNoReload(WeaponHolder*, uint32_t) override { return full; }
  std::vector<uint32_t> actions;
  bool full = false;
  uint32_t currentItem = 5;
  uint32_t stateWord = 0x60030;  // idle: item state 3, action code 3
  uint32_t groupKind = kWeaponGroupKind;
  std::vector<uint32_t> selected;
  bool lastInstant = true;
};

class AIActorTasksTest : public CharactersTest {
 protected:
  void SetUp() override {
    CharactersTest::SetUp();
    AIBehaviour_RegisterClasses();
    BTGameDefs_Install();
    BTInstance_RegisterNodeSizes();
    // Tree ids start again at 300 for each test, so trees left from an earlier one must not be
    // found under them.
    BTDefinitionRegistry_Clear();
    GameWeaponsSlots_Install(&weapons);
    GameWeaponsItemState_Install(&weapons);
    GameWeaponsItemControl_Install(&weapons);
    GameWeaponsCombat_Install(&weapons);
    character = MakeCharacter(500);
    brain.character = character;
    brain.actor = Keep(new Actor(501));
  }
  void TearDown() override {
    // Nodes go before everything else, while the definitions they are bound to, the brain they run
    // on and the services are still in place.
    for (BTNode* n : made_) BTNode_Destroy(n);
    GameWeaponsHands_Install(nullptr);
    GameWeaponsModule_Install(nullptr);
    GameWeaponsDamageRecords_Install(nullptr);
    GameWeaponsHolders_Install(nullptr);
    // The slot double is a member of the fixture, so no service may keep pointing at it. Services
    // that SetUp does not install are cleared as well, in case a test installed its own.
    GameWeaponsSlots_Install(nullptr);
    GameWeaponsPickups_Install(nullptr);
    GameWeaponsItemState_Install(nullptr);
    GameWeaponsItemControl_Install(nullptr);
    GameWeaponsSights_Install(nullptr);
    GameWeaponsItemBodies_Install(nullptr);
    GameWeaponsCombat_Install(nullptr);
    GameWeaponsProjectiles_Install(nullptr);
    EngineEntityService_Install(nullptr);
    BTDefinitionRegistry_Clear();
    BTDefFactory_SetGame(nullptr);
    CharactersTest::TearDown();
  }
  // A task bound to a definition of the type (its body saved from def, or
  // from a fresh one).
  BTNode* Task(uint32_t code, BTDefNode* def = nullptr) {
    // The count of nodes made so far gives each task its own tree id: 300, 301 and so on.
    BTNode* n = TaskOn(&brain, 300 + uint32_t(made_.size()), code, def);
    if (n) made_.push_back(n);
    return n;
  }
  // A task of the type on an instance, as the registry's tree of the id
  // (its body saved from def, or from a fresh one; def is taken).
  static BTNode* TaskOn(BTInstance* instance, uint32_t treeId, uint32_t code, BTDefNode* def) {
    BTDefNode* d = def ? def : BTDefNode_Create(code, code);
    MemReadStream* w = MemReadStream_Create(256, true);
    d->Save(w);
    BTNodeSpec spec = BTTreeWriter_Node(code, code);
    // Copies the bytes written, up to position, and not the whole 256 the stream was created with.
    spec.body.assign(w->data, w->data + w->position);
    delete w;
    // The definition passed in ends here, so callers must hand over one from the heap and not
    // touch it again.
    delete d;
    EXPECT_NE(BTTest_InsertTree(treeId, spec), nullptr);
    bool ok = true;
    // Starts from the registry's root and not from the spec, so the node works on the definition
    // that was read back.
    BTNode* n = BTInstance_InstantiateTree(instance, BTDefinitionRegistry_Find(treeId)->root, treeId, &ok);
    EXPECT_TRUE(ok && n) << code;
    return n;
  }
  static bool Done(BTNode* n) { return (n->flags & kBTNodeDone) != 0; }
  // Failed is a flag of its own beside Done, so a test of success checks for Done without Failed.
  // A refused Start can leave Done unset, as the reload without a weapon does.
  static bool Failed(BTNode* n) { return (n->flags & kBTNodeFailed) != 0; }

  AIActorSlotWeapons weapons;
  AIActorTestBrain brain;
  Character* character = nullptr;
  std::vector<BTNode*> made_;
};
