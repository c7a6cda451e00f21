#include "ai/actors/tasks/actor_state_tasks.h"

#include "ai/actors/brains/ai_actor_brain.h"
#include "ai/actors/tasks/say_line.h"
#include "ai/behaviour/game/bt_game_defs.h"
#include "animation/services/weapon_service.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "game/characters/character/character.h"

namespace {
// The Character's current weapon (0: none) and its holder.
uint32_t CurrentWeapon(AIActorBrain* brain, WeaponHolder** holder) {
  Character* c = brain->character;
  *holder = c ? c->weaponHolder : nullptr;
  return *holder ? WeaponService_Get()->WeaponSlot_CurrentItem(*holder, kWeaponGroupHash) : 0;
}
}  // namespace

// ---- 1003 -------------------------------------------------------------------------------

bool BTReloadNode::Load(ChunkReader* reader) {
  RecordReader in{reader};
  const uint32_t version = in.U32();
  if (!in.ok) return false;
  if (version > 2) return true;
  const uint32_t bound = in.U32();
  if (!in.ok) return false;
  return bound != 0 || BTNode_LoadBound(this, reader);
}

void BTReloadNode::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 2);
  ChunkWriter_WriteU32(w, 0);
  BTNode_SaveBound(this, w);
}

bool BTReloadNode::Start() {
  BTNode::Start();
  phase = 1;
  WeaponHolder* holder = nullptr;
  const uint32_t weapon = CurrentWeapon(Brain(), &holder);
  if (!weapon) {
    interruptible = 1;
    return false;
  }
  if (WeaponService_Get()->WeaponItem_NeedsNoReload(holder, weapon)) {
    Succeed();
    interruptible = 1;
  } else {
    interruptible = 0;
  }
  return true;
}

void BTReloadNode::Update(float) {
  WeaponHolder* holder = nullptr;
  const uint32_t weapon = CurrentWeapon(Brain(), &holder);
  if (!weapon) phase = 0;
  WeaponService* weapons = WeaponService_Get();
  switch (phase) {
    case 1:
      if (AIActorTasks_ItemIdle(weapons->WeaponItem_StateWord(holder, weapon))) {
        weapons->WeaponItem_RequestAction(holder, weapon, 1, 0);
        phase = 2;
      }
      Character_SayLine(Brain()->character, 36, 0x367DEDA8u, false);
      break;
    case 2:
      if (AIActorTasks_ItemIdle(weapons->WeaponItem_StateWord(holder, weapon))) {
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

// ---- 1011 -------------------------------------------------------------------------------

bool BTSetBrainPropertyNode::Start() {
  BTNode::Start();
  BTDefNode* d = GetDefinition();
  bool ok = false;
  if (d->IsA(1011)) {
    VariantPtr value{nullptr};
    VariantPtr_SetInt(&value, 0);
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
  if (move != 0 && brain->CurrentMoveId() == move) {
    const uint32_t payload[2] = {move, 0};
    brain->PostToOwner(187, payload, sizeof(payload));
  }
  Finish(false);
  return true;
}
