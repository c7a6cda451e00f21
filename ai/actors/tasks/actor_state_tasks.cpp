/*
 * Runs a soldier's weapon, revive and move work as behaviour-tree tasks and writes brain values.
 * Start resets the node's own state and tests whether the work can begin; the tasks that take time
 * then poll the weapon, item or body in Update until they call Succeed or Finish. Finish takes a
 * failure flag, so Finish(true) means failed and Finish(!ok) passes a result on. No node keeps a
 * pointer between updates: the holder, weapon or body is looked up again, since it can vanish
 * while a task runs.
 */
#include "ai/actors/tasks/actor_state_tasks.h"

#include "ai/actors/brains/ai_actor_brain.h"
#include "ai/actors/tasks/say_line.h"
#include "ai/behaviour/game/bt_game_defs.h"
#include "foundation/ids/entity_ids.h"
#include "game/characters/services/game_entities_squads.h"
#include "game/characters/services/game_weapons_slots.h"
#include "game/characters/services/game_weapons_item_state.h"
#include "game/characters/services/game_weapons_item_control.h"
#include "game/weapons/services/game_weapons_combat.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "foundation/text/name_hash.h"
#include "entity/core/entity_set.h"
#include "game/characters/character/character.h"
#include "game/characters/character/character_registry.h"
#include "game/characters/character/character_agent.h"
#include "game/characters/character/character_posture.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_difficulty.h"

// ---- 1003 -------------------------------------------------------------------------------

bool BTReloadNode::Load(ChunkReader* reader) {
  // A version above 2 is accepted with the rest left unread. The word after the version is
  // inverted: 0 means that bound state follows, anything else that there is none to read.
  RecordReader in{reader};
  const uint32_t version = in.U32();
  if (!in.ok) return false;
  if (version > 2) return true;
  const uint32_t bound = in.U32();
  if (!in.ok) return false;
  return bound != 0 || BTNode_LoadBound(this, reader);
}

// Writes the zero word that makes Load read the bound state after it. Phase and interruptible are
// not written, so a newly built node that is loaded begins at phase 1.
void BTReloadNode::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 2);
  ChunkWriter_WriteU32(w, 0);
  BTNode_SaveBound(this, w);
}

bool BTReloadNode::Start() {
  BTNode::Start();
  phase = 1;
  WeaponHolder* holder = nullptr;
  const uint32_t weapon = AIActorTasks_CurrentWeapon(Brain(), &holder);
  if (!weapon) {
    interruptible = 1;
    return false;
  }
  if (GameWeaponsCombat_Get()->WeaponItem_NeedsNoReload(holder, weapon)) {
    Succeed();
    interruptible = 1;
  } else {
    interruptible = 0;
  }
  return true;
}

void BTReloadNode::Update(float) {
  WeaponHolder* holder = nullptr;
  const uint32_t weapon = AIActorTasks_CurrentWeapon(Brain(), &holder);
  // A weapon lost in mid-reload moves any phase to 0, whose default branch fails the task and lets
  // it be interrupted.
  if (!weapon) phase = 0;
  switch (phase) {
    case 1:
      // The request waits for an idle weapon. The same idle test in phase 2 then marks the end of
      // the reload, and success follows one update later, in phase 3.
      if (AIActorTasks_ItemIdle(GameWeaponsItemState_Get()->WeaponItem_StateWord(holder, weapon))) {
        GameWeaponsItemControl_Get()->WeaponItem_RequestAction(holder, weapon, 1, 0);
        phase = 2;
      }
      Character_SayLine(Brain()->character, 36, 0x367DEDA8u, false);
      break;
    case 2:
      if (AIActorTasks_ItemIdle(GameWeaponsItemState_Get()->WeaponItem_StateWord(holder, weapon))) {
        phase = 3;
        interruptible = 1;
      }
      break;
    case 3: Succeed(); break;
    default:
      interruptible = 1;
      Finish(true);
      break;
  }
}

bool BTReloadNode::CanInterrupt() { return interruptible != 0 || Brain()->reactingToGrenade != 0; }

// ---- 1012 -------------------------------------------------------------------------------

namespace {
// The item of the Character's "Item" group (0: none) and its holder.
uint32_t ThrownItem(AIActorBrain* brain, WeaponHolder** holder) {
  Character* c = brain->character;
  *holder = c ? c->weaponHolder : nullptr;
  return *holder ? GameWeaponsSlots_Get()->WeaponSlot_CurrentItem(*holder, kWeaponGroupItem) : 0;
}

// Whether a landing at `landing` leaves the thrower and every living
// soldier of his side (his squad's and the other squads') outside a blast
// of `radius`.
bool BlastSparesSide(Character* self, const Vec3& landing, float radius) {
  const float reachSq = radius * radius;
  const uint32_t side = self->GetFaction();
  EntitySetListWalk walk(CharacterRegistry(), true);
  while (void* entry = walk.Next()) {
    Character* mate = static_cast<Character*>(static_cast<Entity*>(entry));
    // Two soldiers without a squad both hold kEntityGuidNone, which must not make them squad
    // mates.
    const bool squadMate = self->squadId != kEntityGuidNone && mate->squadId == self->squadId;
    const bool ally = squadMate || mate->GetFaction() == side;
    // The thrower is tested whatever his health; others count only when alive and allied.
    if (!mate->inRegistry || (mate != self && (mate->GetHealth() <= 0.0f || !ally))) continue;
    const Vec3 d = Vec3_Sub(mate->position, landing);
    // Squares are compared and the edge counts as outside: with radius 5, a mate 3 and 4 units off
    // on two axes gives 25 < 25, so he is spared.
    if (Vec3_Dot(d, d) < reachSq) return false;
  }
  return true;
}
}  // namespace

// A thrown item goes where the soldier last perceived his current target:
// refused when that lies beyond the throw's reach or when the blast where
// it would come down reaches him or a soldier of his side. Without a target the
// throw follows his look.
bool AimThrowAtTarget(AIActorBrain* brain, WeaponHolder* holder, uint32_t item) {
  AIPerceptionMemory target;
  if (!brain->character || !brain->CurrentTargetMemory(&target)) return true;
  Vec3 landing{0, 0, 0};
  float radius = 0.0f;
  if (!GameWeaponsItemControl_Get()->WeaponItem_AimThrow(holder, item, &target.position, &landing, &radius))
    return false;
  return BlastSparesSide(brain->character, landing, radius);
}

bool BTUseItemNode::Start() {
  BTNode::Start();
  // Stays 1 until the action request is accepted, so a refused start leaves the node
  // interruptible.
  finished = 1;
  releaseSent = 0;
  postTimer = 0.0f;
  timerStarted = 0;
  seenInUse = 0;
  AIActorBrain* brain = Brain();
  WeaponHolder* holder = nullptr;
  item = ThrownItem(brain, &holder);
  const uint32_t weapon = holder ? GameWeaponsSlots_Get()->WeaponSlot_CurrentItem(holder, kWeaponGroupHash) : 0;
  const bool weaponIdle =
      weapon && AIActorTasks_ItemIdle(GameWeaponsItemState_Get()->WeaponItem_StateWord(holder, weapon));
  GameWeaponsItemControl* control = GameWeaponsItemControl_Get();
  // The order matters: the throw is aimed before the action is requested, and the request comes
  // last so that no failed check leaves an action under way.
  if (!weaponIdle || !item || !control->WeaponItem_CanUse(holder, item) || !AimThrowAtTarget(brain, holder, item) ||
      !control->WeaponItem_RequestAction(holder, item, 1, 0)) {
    Vec3 unused{0, 0, 0};
    float none = 0.0f;
    if (item) control->WeaponItem_AimThrow(holder, item, nullptr, &unused, &none);
    Finish(true);
    return false;
  }
  const AttribSet* difficulty = GameMultiplayerDifficulty_Get()->Difficulty_GetAIBlueprint();
  const float pause = difficulty ? AttribSet_GetFloat(difficulty, kItemUsePauseKey, kItemUsePause) : kItemUsePause;
  // Reached only once the request has gone through, so a refused throw does not make the squad
  // wait.
  if (SquadRecord* squad = Character_GetSquad(brain->character))
    GameEntitiesSquads_Get()->Squad_SetItemUsePause(squad, pause);
  finished = 0;
  return true;
}

void BTUseItemNode::Update(float dt) {
  WeaponHolder* holder = nullptr;
  item = ThrownItem(Brain(), &holder);
  if (!item) {
    Finish(true);
    return;
  }
  if (finished) return;
  const uint32_t word = GameWeaponsItemState_Get()->WeaponItem_StateWord(holder, item);
  if (WeaponItem_IsInUse(word, true) && !releaseSent) {
    GameWeaponsItemControl_Get()->WeaponItem_Change(holder, item, 0, 1);
    releaseSent = 1;
  }
  // An item that never held at its drawn-back state (its throw ran through
  // at once) is at rest again without a release: nothing is left to let go,
  // and waiting for the drawn-back state would hold the task, which cannot
  // be interrupted meanwhile, for good.
  if (WeaponItem_IsInUse(word, false)) seenInUse = 1;
  else if (seenInUse && !releaseSent && AIActorTasks_ItemIdle(word)) releaseSent = 1;
  // The state word was read before any release sent above, so idle here is judged on the state at
  // the start of this update.
  if (releaseSent && !timerStarted && AIActorTasks_ItemIdle(word)) {
    postTimer = kItemUseAfterRelease;
    timerStarted = 1;
  }
  if (postTimer > 0.0f) postTimer -= dt;
  // timerStarted is needed because postTimer is also 0 before the wait. With dt 0.5 the 2.5 s lose
  // their first 0.5 in the update that sets them, so the task succeeds in the fifth, counting that
  // one.
  if (postTimer <= 0.0f && releaseSent && timerStarted) {
    finished = 1;
    Succeed();
  }
}

bool BTUseItemNode::CanInterrupt() { return finished != 0 || Brain()->reactingToGrenade != 0; }

// ---- 1021 -------------------------------------------------------------------------------

bool BTAttendBodyNode::Start() {
  BTNode::Start();
  AIActorBrain* brain = Brain();
  Character* self = brain->character;
  Character* body = brain->bodyId != kEntityGuidNone ? CharacterRegistry_Find(brain->bodyId) : nullptr;
  if (self && body && brain->RefreshActor() && Character_LifeState(body) == kCharLifeDowned &&
      !brain->ActorIsBusy()) {
    // The body's revive starts: its assisting Character is this one and its
    // pending revive time its stored one.
    Character_StartRevive(body, self->guid, false, 0.0f);
    // Update waits on this link; were it not set here, the closing wait would begin at once.
    self->linkedCharacterId = brain->bodyId;
    waitTimer = kAttendBodyWait;
    return true;
  }
  Finish(true);
  return false;
}

void BTAttendBodyNode::Update(float dt) {
  AIActorBrain* brain = Brain();
  Character* self = brain->character;
  Character* body = brain->bodyId != kEntityGuidNone ? CharacterRegistry_Find(brain->bodyId) : nullptr;
  if (brain->bodyId == kEntityGuidNone || !self) {
    Finish(true);
    return;
  }
  if (!body || body->health <= 0.0f) {
    self->linkedCharacterId = kEntityGuidNone;
    Finish(true);
    return;
  }
  if (self->linkedCharacterId != kEntityGuidNone) return;
  // Counts only once the link is gone. The test is strictly below 0: with dt 0.5 the timer runs
  // 1.0, 0.5, 0, -0.5 and the task succeeds on the fourth update.
  waitTimer -= dt;
  if (waitTimer < 0.0f) Succeed();
}

// ---- 111 --------------------------------------------------------------------------------

namespace {
uint32_t PointForwardCommand() {
  static const uint32_t h = NameHash_Compute("Corvane_Move_PointForward");
  return h;
}
uint32_t ReturnToPassiveCommand() {
  static const uint32_t h = NameHash_Compute("Corvane_Move_ReturnToPassive");
  return h;
}
constexpr float kPointForwardRange = 20.0f;
}  // namespace

bool BTActorSendCommandNode::Load(ChunkReader* reader) {
  RecordReader in{reader};
  // Read only to step over it, as its value decides nothing; it must stay ahead of the base state,
  // where Save writes it.
  in.U32();  // the actor form's version word
  return in.ok && BTSendCommandNode::Load(reader);
}

void BTActorSendCommandNode::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 0);
  BTSendCommandNode::Save(w);
}

void BTActorSendCommandNode::Stop() {
  flags &= ~kBTNodeActive;
  AIActorBrain* brain = static_cast<AIActorBrain*>(instance);
  brain->RefreshActor();
  // Only the node's own command is stopped: if another has taken its place, nothing is posted.
  if (commandType != 0 && brain->RunningCommandType() == commandType) {
    const uint32_t payload[2] = {commandType, 0};  // the type, then a zero u16 and padding
    brain->PostToOwner(187, payload, sizeof(payload));
  }
}

bool BTActorSendCommandNode::CanInterrupt() {
  BTDefNode* d = GetDefinition();
  // Definitions of another form and those marked interruptible can be interrupted at any time; the
  // command rules below are for the rest.
  if (!d->IsA(111) || static_cast<BTSendCommandDef*>(d)->interruptible) return true;
  AIActorBrain* brain = static_cast<AIActorBrain*>(instance);
  const uint32_t command = static_cast<BTSendCommandDef*>(d)->commandType;
  if (command == PointForwardCommand()) {
    AIPerceptionMemory target;
    // Pointing forward gives way only to a current, valid target of a kind other than 3 and nearer
    // than 20 units. Squares are compared: offsets of 12 and 16 give 400, which is not below 400,
    // so the command holds.
    if (!brain->CurrentTargetMemory(&target) || target.state != 0 || target.kind == 3) return false;
    if (!brain->IsTargetValid(target.sourceId, 0.5f)) return false;
    const Vec3 self = brain->GetActorPosition(0);
    return Vec3_DistanceSq(self, target.position) < kPointForwardRange * kPointForwardRange;
  }
  if (command == ReturnToPassiveCommand()) return brain->alertLevel != 0;
  return false;
}

bool BTActorSendCommandNode::IsCommandComplete() {
  BTDefNode* d = GetDefinition();
  void* record = Record();
  // Anything missing counts as complete, so a caller waiting on the answer is not held up by a
  // command that cannot be judged. The form test must come before the cast.
  if (!record || !d->IsA(BTGameSendCommandDef::kForm)) return true;
  auto* def = static_cast<BTGameSendCommandDef*>(d);
  if (!def->gameData) return true;
  BTCommandType* kind = BTCommandType_Find(def->commandType);
  return !kind || kind->IsComplete(this, record, def->gameData);
}

// ---- 1011 -------------------------------------------------------------------------------

bool BTSetBrainPropertyNode::Start() {
  BTNode::Start();
  BTDefNode* d = GetDefinition();
  bool ok = false;
  if (d->IsA(1011)) {
    VariantPtr value{nullptr};
    VariantPtr_SetInt(&value, 0);
    // A failed evaluation skips the property write; the value is released either way.
    ok = BTParam_Evaluate(&static_cast<BTSetBrainPropertyDef*>(d)->param, this, &value, nullptr) &&
         Brain()->SetProperty(kBrainPropertyTaskValue, &value);
    VariantPtr_Release(&value);
  }
  Finish(!ok);
  return ok;
}

// ---- 1023 -------------------------------------------------------------------------------

bool BTSetCharacterFlagNode::Start() {
  BTNode::Start();
  if (Character* c = Brain()->character) c->stateFlags |= 0x400u;
  return true;
}

// ---- 1025 -------------------------------------------------------------------------------

bool BTSetSniperPointNode::Start() {
  BTNode::Start();
  BTDefNode* d = GetDefinition();
  bool ok = true;
  if (d->IsA(1025)) {
    VariantPtr v{nullptr};
    // The brain's point changes only for a value of exactly the unsigned 32-bit type; another type
    // fails the task and the old point stays.
    ok = BTParam_Evaluate(&static_cast<BTSetSniperPointDef*>(d)->param, this, &v, nullptr) && v.value &&
         v.value->TypeId() == kVariantType_UInt32;
    if (ok) Brain()->sniperPointId = value = static_cast<const VariantUInt32*>(v.value)->payload;
    VariantPtr_Release(&v);
  }
  Finish(!ok);
  return ok;
}

// ---- 1032 -------------------------------------------------------------------------------

bool BTSetBehaviourTagNode::Start() {
  BTNode::Start();
  BTDefNode* d = GetDefinition();
  if (!d->IsA(1032)) return false;
  Brain()->behaviourTag = static_cast<BTSetBehaviourTagDef*>(d)->value();
  Finish(false);
  return true;
}

// ---- 1035 -------------------------------------------------------------------------------

bool BTStopMoveNode::Start() {
  BTNode::Start();
  BTDefNode* d = GetDefinition();
  if (!d->IsA(1035)) {
    Finish(true);
    return false;
  }
  const uint32_t move = static_cast<BTStopMoveDef*>(d)->value();
  AIActorBrain* brain = Brain();
  brain->RefreshActor();
  // A named move that is not the running one needs no stopping, and the task still succeeds. An id
  // of 0 is ruled out first, since CurrentMoveId returns 0 when no move runs.
  if (move != 0 && brain->CurrentMoveId() == move) {
    const uint32_t payload[2] = {move, 0};
    brain->PostToOwner(187, payload, sizeof(payload));
  }
  Finish(false);
  return true;
}
