/*
 * Carries out the simple actions of an actor's behaviour tree and builds game task nodes from a
 * type number. A node is constructed in caller memory of the size the same table reports; its
 * Start then either settles the task at once or posts an action message to the brain, and Update
 * polls until that move has stopped. Turret, body and sniper point ids live in the shared
 * AIActorBrain, not in the nodes, so a task acts on whatever the brain holds when it runs. Saved
 * state passes through one common head that decides between failing, leaving the node as it is and
 * reading on.
 */
#include "ai/actors/tasks/ai_actor_tasks.h"

#include <new>

#include "ai/actors/tasks/actor_state_tasks.h"
#include "ai/actors/brains/ai_actor_brain.h"
#include "ai/actors/tasks/say_line.h"
#include "ai/actors/tasks/grenade_reaction_task.h"
#include "ai/actors/tasks/actor_decorators.h"
#include "ai/actors/tasks/phase_cycle.h"
#include "ai/actors/tasks/brain_conditions.h"
#include "ai/actors/tasks/cover_position_tasks.h"
#include "ai/actors/tasks/actor_walker.h"
#include "ai/actors/tasks/shoot_task.h"
#include "ai/actors/tasks/tactical_path_tasks.h"
#include "ai/actors/tasks/turn_to_task.h"
#include "ai/actors/tasks/sniper_tasks.h"
#include "ai/actors/tasks/leave_volume_task.h"
#include "ai/actors/movement/character_move_task.h"
#include "ai/behaviour/game/bt_game_defs.h"
#include "ai/behaviour/nodes/bt_common_def.h"
#include "animation/services/engine_entity_service.h"
#include "foundation/ids/entity_ids.h"
#include "game/characters/services/game_weapons_slots.h"
#include "game/characters/services/game_weapons_item_state.h"
#include "foundation/math/quat.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "game/characters/character/character.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/characters/char_physics.h"

// ---- the common rules -----------------------------------------------------------------

BTTaskLoadHead BTGameTask_LoadHead(BTBoundNode* node, ChunkReader* reader, RecordReader& in, uint32_t oldest,
                                   uint32_t newest, uint32_t* version) {
  *version = in.U32();
  if (!in.ok) return BTTaskLoadHead::kFailed;
  // A version out of range is not an error: kKeep makes Load return true with the rest of the
  // record unread. Form B accepts 1 to 1, so a version 0 record ends here.
  if (*version < oldest || *version > newest) return BTTaskLoadHead::kKeep;
  const uint32_t bound = in.U32();
  if (!in.ok) return BTTaskLoadHead::kFailed;
  if (bound != 0) return BTTaskLoadHead::kKeep;
  return BTNode_LoadBound(node, reader) ? BTTaskLoadHead::kRead : BTTaskLoadHead::kFailed;
}

bool BTGameTaskNode::Load(ChunkReader* reader) {
  RecordReader in{reader};
  // A accepts versions 0 to 1, B only 1, C and D only 0. The version Save writes must stay inside
  // this range, or a node would skip its own record.
  const uint32_t newest = form == 'A' || form == 'B' ? 1 : 0;
  const uint32_t oldest = form == 'B' ? 1 : 0;
  uint32_t version = 0;
  const BTTaskLoadHead head = BTGameTask_LoadHead(this, reader, in, oldest, newest, &version);
  // kKeep counts as a successful load and kFailed as a failed one; neither reaches the extra word
  // of form C.
  if (head != BTTaskLoadHead::kRead) return head == BTTaskLoadHead::kKeep;
  if (form != 'C') return true;
  const uint32_t word = in.U32();
  return in.ok && LoadWord(word);
}

// The order must mirror Load: version, zero word, bound state, then the form C word. A non-zero
// second word would make Load leave the bound state unread.
void BTGameTaskNode::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, form == 'A' || form == 'B' ? 1 : 0);
  ChunkWriter_WriteU32(w, 0);
  BTNode_SaveBound(this, w);
  if (form == 'C') ChunkWriter_WriteU32(w, SaveWord());
}

// The flag is cleared after finishing, so the node ends without Failed whatever its flags held
// before.
void BTGameTaskNode::Succeed() {
  Finish(false);
  flags &= ~kBTNodeFailed;
}

// The downcast is unchecked: these nodes must run under an AIActorBrain. A null instance stays
// null.
AIActorBrain* BTGameTaskNode::Brain() { return static_cast<AIActorBrain*>(instance); }

namespace {
// Tests the instance first because the brain pointer is dereferenced right away.
Character* TaskCharacter(BTGameTaskNode* node) { return node->instance ? node->Brain()->character : nullptr; }
}  // namespace

// The holder is nulled before anything else, so a caller that gets 0 for a missing brain or
// character also gets a null holder.
uint32_t AIActorTasks_CurrentWeapon(AIActorBrain* brain, WeaponHolder** holder) {
  *holder = nullptr;
  return brain && brain->character ? Character_GetCurrentWeapon(brain->character, holder) : 0;
}

// ---- 1006 -------------------------------------------------------------------------------

void BTSwitchWeaponNode::Bind(BTDefNode* definition) {
  // A definition of another type leaves the class as it was, either the default 0 or the value a
  // load restored.
  if (definition && definition->IsA(1006)) weaponClass = static_cast<BTSwitchWeaponDef*>(definition)->weaponClass;
}

// Settles within the call: the switch is either accepted by the slot service or the task fails, so
// no Update is needed.
bool BTSwitchWeaponNode::Start() {
  BTNode::Start();
  Character* c = TaskCharacter(this);
  WeaponHolder* holder = c ? c->weaponHolder : nullptr;
  const uint32_t item = holder ? GameWeaponsSlots_Get()->WeaponSlot_CurrentItem(holder, kWeaponGroupHash) : 0;
  // Switching needs a current item, the expected group kind, an idle item and a class from 0 to 2.
  // For example state word 0x60030 is idle, since bits 17 to 20 and bits 4 to 7 both give 3, while
  // 0x60040 gives 4 in the low field and fails the task.
  if (!item || GameWeaponsSlots_Get()->WeaponSlot_GroupKind(holder, kWeaponGroupHash) != kWeaponGroupKind ||
      !AIActorTasks_ItemIdle(GameWeaponsItemState_Get()->WeaponItem_StateWord(holder, item)) || weaponClass > 2) {
    Finish(true);
    return false;
  }
  const uint32_t next = GameWeaponsSlots_Get()->WeaponSlot_FindItemIdByClass(holder, kWeaponGroupHash, weaponClass);
  const bool selected = GameWeaponsSlots_Get()->WeaponSlot_SelectItem(holder, kWeaponGroupHash, next, false);
  if (selected) Succeed();
  else Finish(true);
  return selected;
}

// ---- 1013 -------------------------------------------------------------------------------

bool BTPointBeforeNodeNode::Start() {
  BTNode::Start();
  BTDefNode* d = GetDefinition();
  // With a definition of another type nothing is computed or stored, and the task still finishes
  // without failure.
  if (!d->IsA(1013)) {
    Finish(false);
    return true;
  }
  auto* def = static_cast<BTPointBeforeNodeDef*>(d);
  bool ok = false;
  VariantPtr v{nullptr};
  // The node id must arrive as a UInt32 variant; another type leaves ok false. The payload is
  // copied out here because the variant is released just below.
  if (BTParam_Evaluate(&def->node, this, &v, nullptr) && v.value && v.value->TypeId() == kVariantType_UInt32) {
    nodeId = static_cast<const VariantUInt32*>(v.value)->payload;
    ok = BTParam_EvalFloat(&def->distance, this, &distance);
  }
  // Released outside the branch so that a value of the wrong type is given back too.
  VariantPtr_Release(&v);
  Vec3 position{0, 0, 0};
  uint32_t packed = 0;
  if (ok && EngineEntityService_Get()->Node_GetTransform(nodeId, &position, &packed)) {
    Quat q;
    // The service returns the rotation packed in 32 bits, so it is expanded to a quaternion and
    // then a matrix to get at an axis.
    Quat_Decompress32(packed, &q);
    Matrix3 m;
    Quat_ToMatrix3(q, &m);
    // Steps back along the node's third axis. With the node at (10, 0, 5), that axis (0, 0, 1) and
    // distance 2, the point is (10, 0, 3); a negative distance lands on the other side.
    const Vec3 point = Vec3_Sub(position, Vec3_Scale(Matrix3_Column(m, 2), distance));
    VariantPtr value{nullptr};
    VariantPtr_SetVec3(&value, point.x, point.y, point.z);
    const BTVarKey key{def->outputScope, def->outputName};
    // The targets are tried in order and the first that accepts the key ends the search. If none
    // takes it, the task fails although the point was computed.
    ok = SetVariable(key, &value) || BTNode_SetVariable(this, key, &value) ||
         (instance && instance->SetVariable(key, &value));
    VariantPtr_Release(&value);
  }
  Finish(!ok);
  return ok;
}

// ---- 1015 -------------------------------------------------------------------------------

bool BTNoOpNode::Start() {
  BTNode::Start();
  Finish(false);
  return true;
}

// ---- 1016, 1017 -----------------------------------------------------------------------

bool BTMountTurretNode::Start() {
  BTNode::Start();
  AIActorBrain* brain = Brain();
  Character* c = brain->character;
  if (brain->turretId == kEntityGuidNone || !c) {
    Finish(true);
    return false;
  }
  // Posture and actor are brought up to date before the message is posted.
  Character_SetPosture(c, 2, nullptr, true);
  brain->RefreshActor();
  brain->PostActionMessage(20, brain->turretId, true);
  // Makes CanInterrupt answer false until Update has seen the character on the turret.
  finished = 0;
  return true;
}

void BTMountTurretNode::Update(float) {
  AIActorBrain* brain = Brain();
  brain->RefreshActor();
  // 20 is the number Start posted; the two must change together, or the wait would watch another
  // move.
  if (brain->IsMoveRunning(20)) return;
  // The end of the move alone does not count as success: the character must actually hold the
  // turret the brain asked for.
  if (brain->character && brain->character->turretId == brain->turretId) {
    finished = 1;
    Succeed();
  }
}

bool BTDismountTurretNode::Start() {
  BTNode::Start();
  AIActorBrain* brain = Brain();
  if (brain->turretId == kEntityGuidNone || !brain->character) {
    Finish(true);
    return false;
  }
  // A character that is not on the brain's turret has nothing to leave, so no move is posted.
  // Update still runs and clears the brain's turret state once the character holds no turret;
  // finished keeps its value on this path.
  if (brain->character->turretId != brain->turretId) return true;
  brain->RefreshActor();
  brain->PostActionMessage(21, kEntityGuidNone, true);
  // The brain counts as leaving, and no longer as manning, from the moment the move is posted;
  // Update resets the leaving mark at the end.
  brain->turretLeaving = 1;
  brain->turretManned = 0;
  finished = 0;
  return true;
}

void BTDismountTurretNode::Update(float) {
  AIActorBrain* brain = Brain();
  brain->RefreshActor();
  if (brain->IsMoveRunning(21)) return;
  if (brain->character && brain->character->turretId == kEntityGuidNone) {
    finished = 1;
    // The turret id is given up only after the character is off it, because Start compares against
    // this id to decide whether a move is needed.
    brain->turretId = kEntityGuidNone;
    brain->turretRequested = brain->turretManned = brain->turretLeaving = 0;
    Succeed();
  }
}

// ---- 1019, 1020 -----------------------------------------------------------------------

namespace {
// Walks from character to physics body and gives null if any link on the way is missing, including
// a null character.
PhysicsBody* CharacterBody(Character* c) {
  return c && c->physics && c->physics->handle ? c->physics->handle->body : nullptr;
}
}  // namespace

bool BTPickUpBodyNode::Start() {
  BTNode::Start();
  AIActorBrain* brain = Brain();
  Character* body = brain->bodyId != kEntityGuidNone ? CharacterRegistry_Find(brain->bodyId) : nullptr;
  PhysicsBody* carrierPhysics = CharacterBody(brain->character);
  PhysicsBody* bodyPhysics = CharacterBody(body);
  // Both bodies must exist before either is changed; a body id that no longer finds a character
  // ends in failure.
  if (carrierPhysics && bodyPhysics) {
    // Carrier and body no longer collide; the body ignores no other body.
    carrierPhysics->ignoredBodyId = bodyPhysics->id;
    bodyPhysics->ignoredBodyId = bodyPhysics->id;
    brain->RefreshActor();
    // An accepted message leaves the node running, and the shared Update of the carry tasks
    // finishes it. A refused one falls through to failure.
    if (brain->PostActionMessage(22, brain->bodyId, brain->bodyCarryFlag != 0)) return true;
  }
  Finish(true);
  return false;
}

bool BTDropBodyNode::Start() {
  BTNode::Start();
  AIActorBrain* brain = Brain();
  // Needs only the body id, not a live character behind it. The id is left in place, since Update
  // fails the task when it finds none.
  if (brain->bodyId != kEntityGuidNone) {
    brain->RefreshActor();
    if (brain->PostActionMessage(26, brain->bodyId, true)) return true;
  }
  Finish(true);
  return false;
}

// Shared by pick up and drop, which post different moves (22 and 26), so the wait passes -1
// instead of one of those numbers. A lost body id or a failed refresh is tested first and wins
// over a move that has just ended.
void BTBodyCarryNode::Update(float) {
  AIActorBrain* brain = Brain();
  if (brain->bodyId == kEntityGuidNone) {
    Finish(true);
    return;
  }
  if (!brain->RefreshActor()) {
    Finish(true);
    return;
  }
  if (!brain->IsMoveRunning(-1)) Succeed();
}

// ---- 1026 -------------------------------------------------------------------------------

bool BTReleaseSniperPointNode::Start() {
  BTNode::Start();
  // Clears only the brain's own id. It also succeeds when no point was held, so a tree may run it
  // unconditionally.
  Brain()->sniperPointId = kEntityGuidNone;
  Finish(false);
  return true;
}

// ---- the factory ----------------------------------------------------------------------

namespace {
// Placement new: nothing is allocated, so the memory must be large enough and aligned for T, and
// its owner stays responsible for it.
template <class T>
BTNode* Construct(void* memory, BTInstance* instance, uint32_t type) {
  return new (memory) T(instance, type);
}
// Size and constructor in a row must belong to the same class, because the caller allocates by one
// and the other builds into that memory.
struct TaskClass {
  uint32_t type;
  uint32_t size;
  BTNode* (*construct)(void*, BTInstance*, uint32_t);
};
// Type numbers must be unique, since the search stops at the first match; the order of rows does
// not matter otherwise.
const TaskClass kTaskClasses[] = {
    {1006, sizeof(BTSwitchWeaponNode), &Construct<BTSwitchWeaponNode>},
    {1013, sizeof(BTPointBeforeNodeNode), &Construct<BTPointBeforeNodeNode>},
    {1015, sizeof(BTNoOpNode), &Construct<BTNoOpNode>},
    {1016, sizeof(BTMountTurretNode), &Construct<BTMountTurretNode>},
    {1017, sizeof(BTDismountTurretNode), &Construct<BTDismountTurretNode>},
    {1019, sizeof(BTPickUpBodyNode), &Construct<BTPickUpBodyNode>},
    {1020, sizeof(BTDropBodyNode), &Construct<BTDropBodyNode>},
    {1026, sizeof(BTReleaseSniperPointNode), &Construct<BTReleaseSniperPointNode>},
    {1029, sizeof(BTSayLineNode), &Construct<BTSayLineNode>},
    // The weapon and state tasks.
    {1003, sizeof(BTReloadNode), &Construct<BTReloadNode>},
    {1011, sizeof(BTSetBrainPropertyNode), &Construct<BTSetBrainPropertyNode>},
    {1023, sizeof(BTSetCharacterFlagNode), &Construct<BTSetCharacterFlagNode>},
    {1025, sizeof(BTSetSniperPointNode), &Construct<BTSetSniperPointNode>},
    {1032, sizeof(BTSetBehaviourTagNode), &Construct<BTSetBehaviourTagNode>},
    {1035, sizeof(BTStopMoveNode), &Construct<BTStopMoveNode>},
    {1012, sizeof(BTUseItemNode), &Construct<BTUseItemNode>},
    {1021, sizeof(BTAttendBodyNode), &Construct<BTAttendBodyNode>},
    {111, sizeof(BTActorSendCommandNode), &Construct<BTActorSendCommandNode>},
    // The grenade reaction.
    {1031, sizeof(BTGrenadeReactionNode), &Construct<BTGrenadeReactionNode>},
    // Choices and phases: the phase cycle, the decorators, the conditions.
    {2000, sizeof(BTPhaseCycleNode), &Construct<BTPhaseCycleNode>},
    {3000, sizeof(BTWatchBodyNode), &Construct<BTWatchBodyNode>},
    {3001, sizeof(BTAttachToEntityNode), &Construct<BTAttachToEntityNode>},
    {3002, sizeof(BTFlagGateNode), &Construct<BTFlagGateNode>},
    {3003, sizeof(BTTagByOutcomeNode), &Construct<BTTagByOutcomeNode>},
    {806, sizeof(BTActorOccupyNodeNode), &Construct<BTActorOccupyNodeNode>},
    {901, sizeof(BTActorHasThreatNode), &Construct<BTActorHasThreatNode>},
    {905, sizeof(BTActorLineOfSightNode), &Construct<BTActorLineOfSightNode>},
    {4005, sizeof(BTTurretCanAimNode), &Construct<BTTurretCanAimNode>},
    {4003, sizeof(BTPerceivedWithinNode), &Construct<BTPerceivedWithinNode>},
    {4004, sizeof(BTWaypointQueryFindsNode), &Construct<BTWaypointQueryFindsNode>},
    {1014, sizeof(BTChooseCoverPositionNode), &Construct<BTChooseCoverPositionNode>},
    {4002, sizeof(BTNearCoverPositionNode), &Construct<BTNearCoverPositionNode>},
    {1030, sizeof(BTStepAsideNode), &Construct<BTStepAsideNode>},
    {6, sizeof(BTActorWalkerNode), &Construct<BTActorWalkerNode>},
    // Combat tasks.
    {1002, sizeof(BTShootAtTargetNode), &Construct<BTShootAtTargetNode>},
    {1009, sizeof(BTPlanTacticalPathNode), &Construct<BTPlanTacticalPathNode>},
    {1010, sizeof(BTAdvanceTacticalPathNode), &Construct<BTAdvanceTacticalPathNode>},
    {104, sizeof(BTGameTurnToNode), &Construct<BTGameTurnToNode>},
    {1027, sizeof(BTWatchFromSniperPointNode), &Construct<BTWatchFromSniperPointNode>},
    {1028, sizeof(BTSnipeFromSniperPointNode), &Construct<BTSnipeFromSniperPointNode>},
    {1034, sizeof(BTLeaveVolumeNode), &Construct<BTLeaveVolumeNode>},
    // The soldier's move task in place of the engine's move node.
    {5, sizeof(CharacterMoveTask), &CharacterMoveTask_ConstructAt},
};
const TaskClass* FindTask(uint32_t type) {
  for (const TaskClass& c : kTaskClasses)
    if (c.type == type) return &c;
  return nullptr;
}
}  // namespace

// 0 doubles as the answer that the type is unknown. Type 7, for example, has no row, so this gives
// 0 and AIActorTasks_CreateAt gives null.
uint32_t AIActorTasks_Size(uint32_t type) {
  const TaskClass* c = FindTask(type);
  return c ? c->size : 0;
}

// The memory must be at least AIActorTasks_Size of the same type; only null is checked here, not
// the size.
BTNode* AIActorTasks_CreateAt(uint32_t type, void* memory, BTInstance* instance) {
  const TaskClass* c = FindTask(type);
  return c && memory ? c->construct(memory, instance, type) : nullptr;
}
