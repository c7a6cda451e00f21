// The shoot-at-target task (see the header).
#include "ai/actors/tasks/shoot_task.h"

#include "ai/actors/brains/ai_actor_trace.h"

#include <algorithm>
#include <cmath>

#include "ai/actors/brains/ai_actor_brain.h"
#include "ai/actors/system/ai_tuning.h"
#include "ai/behaviour/game/bt_game_defs.h"
#include "ai/behaviour/nodes/bt_param_values.h"
#include "foundation/ids/entity_ids.h"
#include "game/characters/services/game_weapons_item_state.h"
#include "game/characters/services/game_weapons_item_control.h"
#include "game/weapons/services/game_weapons_combat.h"
#include "entity/core/entity_set.h"
#include "foundation/math/matrix3.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/curve.h"
#include "foundation/streams/record_reader.h"
#include "foundation/streams/variant.h"
#include "foundation/time/random.h"
#include "game/characters/character/character.h"
#include "game/entities/base/game_entity.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_difficulty.h"

namespace {

// The facing request of the shooting task (its node type).
constexpr uint32_t kShootFacingRequester = 1002;

// Null when the node has no definition of type 1002. Callers then fall back: Start takes the
// brain's target, TargetDead treats a dead target as the end, and Fire does not use the alternate
// fire.
BTShootAtTargetDef* ShootDef(BTNode* node) {
  BTDefNode* d = node->GetDefinition();
  return d && d->IsA(1002) ? static_cast<BTShootAtTargetDef*>(d) : nullptr;
}

}  // namespace

// Tests a point against the muzzle's axes: column 2 is forward, 0 sideways and 1 up. Side and up
// are checked separately as sines, so the region is a four-sided pyramid and not a round cone.
// Example: a point 10 ahead and 1 to the side has length 10.05 and a side sine of about 0.0995,
// which must be below coneSinHalfA.
bool ShootTask_InLineOfFire(const Vec3& muzzle, const Matrix3& rotation, const Vec3& point, float reachSq) {
  const AITuning* tuning = AITuning_Get();
  const Vec3 v = Vec3_Sub(point, muzzle);
  const float q = Vec3_Dot(v, v);
  // A mate at the muzzle gives no direction to measure; he stands in the
  // line of fire all the same.
  if (q < 1e-6f) return true;
  if (q > reachSq || q > tuning->sharedRange * tuning->sharedRange) return false;
  const float forward = Vec3_Dot(v, Matrix3_Column(rotation, 2));
  // Needed because side and up are taken without sign: a point straight behind the muzzle has 0
  // for both and would otherwise pass.
  if (forward < 0.0f) return false;
  const float length = std::sqrt(q);
  const float side = std::fabs(Vec3_Dot(v, Matrix3_Column(rotation, 0))) / length;
  const float up = std::fabs(Vec3_Dot(v, Matrix3_Column(rotation, 1))) / length;
  return side < tuning->coneSinHalfA && up < tuning->coneSinHalfB;
}

bool BTShootAtTargetNode::Load(ChunkReader* reader) {
  RecordReader in{reader};
  const uint32_t version = in.U32();
  if (!in.ok) return false;
  // A newer version is accepted with nothing further read, so the node keeps the values it has.
  if (version > 2) return true;
  const uint32_t bound = in.U32();
  if (!in.ok) return false;
  if (bound == 0 && !BTNode_LoadBound(this, reader)) return false;
  // Records before version 2 carry one parameter to step over here and no finishWhenEmpty byte, so
  // that field keeps its value. The fields are assigned only after the last read succeeded.
  if (version < 2 && !BTState_DropParams(reader, 1)) return false;
  const uint32_t target = in.U32();
  const uint8_t finish = version == 2 ? in.U8() : finishWhenEmpty;
  if (!in.ok) return false;
  targetId = target;
  finishWhenEmpty = finish;
  return true;
}

void BTShootAtTargetNode::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 2);
  // The 0 word tells Load that the bound state follows. Only the target and the finish flag are
  // kept after it; the firing state and delays are not written.
  ChunkWriter_WriteU32(w, 0);
  BTNode_SaveBound(this, w);
  ChunkWriter_WriteU32(w, targetId);
  ChunkWriter_WriteU8(w, finishWhenEmpty);
}

bool BTShootAtTargetNode::Start() {
  BTNode::Start();
  AIActorBrain* brain = Brain();
  if (BTShootAtTargetDef* def = ShootDef(this)) {
    VariantPtr v{nullptr};
    // When the parameter gives no entity reference, targetId keeps its earlier value.
    if (BTParam_Evaluate(&def->target, this, &v, nullptr))
      if (const VariantEntityRef* ref = Variant_Cast<VariantEntityRef>(v.value)) targetId = ref->payload.guid;
    VariantPtr_Release(&v);
    finishWhenEmpty = def->finishWhenEmpty;
  } else {
    targetId = brain->GetTargetId();
  }
  // Only the outermost of nested shooting nodes raises the weapon, and so
  // only it waits for the first aim.
  Character* c = brain->character;
  // Remembers whether the weapon was already up, for Stop to restore.
  savedWeaponRaised = c && (c->stateFlags & kCharStateWeaponRaised) ? 1 : 0;
  aimDelay = 0.0f;
  if (c && !savedWeaponRaised) {
    c->stateFlags |= kCharStateWeaponRaised;
    aimDelay = 0.3f;
  }
  firing = 0;
  // State 1 waits for the aim delay and a clear shot, 2 reloads through the child 1003, and 3
  // fires.
  state = 1;
  preShotDelay = 0.0f;
  glintDelayStarted = holdFireSent = 0;
  return true;
}

void BTShootAtTargetNode::Stop() {
  BTNode_RemoveChild(this, 1003);
  AIActorBrain* brain = Brain();
  if (Character* c = brain->character) {
    // Puts the raised bit back as Start found it. An inner shooting node found it set and leaves
    // it set; the outer one found it clear and lowers the weapon.
    c->stateFlags = (c->stateFlags & ~kCharStateWeaponRaised) | (savedWeaponRaised ? kCharStateWeaponRaised : 0u);
  }
  // The trigger is released only if this node pulled it. The current weapon is asked for again,
  // and there may be none by now.
  if (firing) {
    WeaponHolder* holder = nullptr;
    if (const uint32_t weapon = AIActorTasks_CurrentWeapon(brain, &holder))
      GameWeaponsCombat_Get()->WeaponItem_StopFiring(holder, weapon);
    firing = 0;
  }
  flags &= ~kBTNodeActive;
}

// A target that is no longer registered does not count as dead. With failWhenTargetDead off, a
// dead one does not end the task either.
bool BTShootAtTargetNode::TargetDead() {
  GameEntity* target = targetId != kEntityGuidNone ? GameEntityRegistry_Find(targetId) : nullptr;
  if (!target || target->GetHealth() > 0.0f) return false;
  BTShootAtTargetDef* def = ShootDef(this);
  return !def || def->failWhenTargetDead;
}

bool BTShootAtTargetNode::FriendlyInLineOfFire() {
  AIActorBrain* brain = Brain();
  Character* self = brain->character;
  WeaponHolder* holder = nullptr;
  const uint32_t weapon = AIActorTasks_CurrentWeapon(brain, &holder);
  if (!self || !weapon) return false;
  Vec3 muzzle{0, 0, 0};
  Matrix3 rotation = Matrix3_Identity();
  // Without a muzzle transform nothing can be measured, and the line counts as clear.
  if (!brain->MuzzleTransform(GameWeaponsCombat_Get()->WeaponItem_Type(holder, weapon) == 4, &muzzle, &rotation))
    return false;
  GameEntity* target = targetId != kEntityGuidNone ? GameEntityRegistry_Find(targetId) : nullptr;
  // The target's distance limits the search, so mates beyond him do not hold the fire. Without a
  // target only the tuning's shared range limits it.
  float reachSq = 1e30f;
  if (target) {
    const Vec3 d = Vec3_Sub(target->position, muzzle);
    reachSq = Vec3_Dot(d, d);
  }
  const uint32_t team = Character_GetTeam(self);
  EntitySetListWalk walk(CharacterRegistry(), true);
  while (void* entry = walk.Next()) {
    Character* mate = static_cast<Character*>(static_cast<Entity*>(entry));
    if (mate == self || !mate->inRegistry || mate->GetHealth() <= 0.0f || Character_GetTeam(mate) != team) continue;
    if (ShootTask_InLineOfFire(muzzle, rotation, brain->BodyTargetOf(mate), reachSq)) return true;
  }
  return false;
}

bool BTShootAtTargetNode::CanShoot() {
  WeaponHolder* holder = nullptr;
  const uint32_t weapon = AIActorTasks_CurrentWeapon(Brain(), &holder);
  // The weapon and magazine are checked first, which spares the walk over all Characters when
  // there is nothing to shoot with.
  if (!weapon || GameWeaponsCombat_Get()->WeaponItem_MagazineCount(holder, weapon) == 0) return false;
  return !FriendlyInLineOfFire() && !TargetDead();
}

void BTShootAtTargetNode::Update(float dt) {
  // firing is left set here, so Stop still releases the trigger of a burst under way.
  if (TargetDead()) {
    Finish(true);
    return;
  }
  AIActorBrain* brain = Brain();
  WeaponHolder* holder = nullptr;
  const uint32_t weapon = AIActorTasks_CurrentWeapon(brain, &holder);
  if (!weapon) {
    Finish(true);
    firing = 0;
    return;
  }
  // An empty magazine counts only once the item is idle, so the action under way ends first. State
  // 2 is left out because the reload is already running. With finishWhenEmpty the node succeeds
  // instead of reloading.
  if (GameWeaponsCombat_Get()->WeaponItem_MagazineCount(holder, weapon) == 0 && state != 2 &&
      AIActorTasks_ItemIdle(GameWeaponsItemState_Get()->WeaponItem_StateWord(holder, weapon))) {
    firing = 0;
    state = 2;
    if (finishWhenEmpty) {
      state = 1;
      Succeed();
      return;
    }
  }
  KeepFacingTarget();
  switch (state) {
    case 1:
      // Counts down past zero: a delay of 0.3 with steps of 0.125 gives 0.175, 0.05 and -0.075, so
      // the third update may go on to state 3. While CanShoot refuses, it is asked again at each
      // update. Firing begins one update later.
      aimDelay -= dt;
      if (aimDelay < 0.0f && CanShoot()) state = 3;
      break;
    case 2:
      // The first pass finds no child and adds it; later passes wait until it is done. Its result
      // is not looked at: if the magazine is still empty, the check above leads back to state 2.
      if (BTNode* reload = BTNode_FindChild(this, 1003, false)) {
        if (!(reload->flags & kBTNodeDone)) break;
        BTNode_RemoveChild(this, 1003);
        // Weapons of fire mode 0 wait 2 seconds after a reload, others may shoot at the next
        // update.
        aimDelay = GameWeaponsCombat_Get()->WeaponItem_FireMode(holder, weapon) == 0 ? 2.0f : 0.0f;
        state = 1;
      } else if (!BTNode_AddChild(this, 1003)) {
        Finish(true);
        state = 1;
      }
      break;
    case 3:
      Fire(dt);
      break;
    default:
      firing = 0;
      Succeed();
      break;
  }
}

// A soldier on foot keeps his body turned to a target Character while he
// shoots at it: his gun sends a shot along its own axis when the aim
// strays from it, so a target that moves would be missed by the whole
// burst.
void BTShootAtTargetNode::KeepFacingTarget() {
  AIActorBrain* brain = Brain();
  Character* c = brain->character;
  Character* target = targetId != kEntityGuidNone ? CharacterRegistry_Find(targetId) : nullptr;
  if (!c || !target || c->turretId != kEntityGuidNone) return;
  const Vec3 to = Vec3_Sub(target->GetWorldPosition(), c->GetWorldPosition());
  const Vec3 flat{to.x, 0.0f, to.z};
  // Height is dropped so that he turns without tilting. Within 0.1 units (0.01 squared) the flat
  // vector is too short to give a useful direction.
  if (Vec3_LengthSq(flat) > 0.01f) brain->SetActorFacing(flat, BTCommandPriority{0, kShootFacingRequester});
}

// Works from two facts, whether the item is idle and whether this node has fired. Idle and not
// fired: prepare and pull the trigger. Idle after firing: the burst is over, so choose a pause.
// Busy after firing: watch for mates stepping in.
void BTShootAtTargetNode::Fire(float dt) {
  AIActorBrain* brain = Brain();
  Character* c = brain->character;
  WeaponHolder* holder = nullptr;
  const uint32_t weapon = AIActorTasks_CurrentWeapon(brain, &holder);
  const bool idle = AIActorTasks_ItemIdle(GameWeaponsItemState_Get()->WeaponItem_StateWord(holder, weapon));
  if (idle && !firing) {
    // Asked again for each update of the preparation, because a mate may step in or the target die
    // during the delays.
    if (!CanShoot()) {
      state = 1;
      return;
    }
    // The first pass for a sniper only shows the glint and sets the delay, then returns.
    // glintDelayStarted keeps this to once per shot and is cleared when the trigger is pulled.
    if (GameWeaponsCombat_Get()->WeaponItem_Type(holder, weapon) == 1 && c && c->isSniper && !glintDelayStarted) {
      if (GameType_ScopeGlintEnabled()) {
        brain->ShowScopeGlint();
        const AttribSet* tactical = GameMultiplayerDifficulty_Get()->Difficulty_GetTacticalBlueprint();
        preShotDelay = tactical ? AttribSet_GetFloat(tactical, kPreShotDelayKey, 0.0f) : 0.0f;
      }
      glintDelayStarted = 1;
      return;
    }
    // With a delay of 0.5 and steps of 0.25, two updates count down to 0 and the third shoots.
    if (preShotDelay > 0.0f) {
      preShotDelay -= dt;
      return;
    }
    if (GameWeaponsCombat_Get()->WeaponItem_MagazineCount(holder, weapon) != 0 &&
        GameWeaponsCombat_Get()->WeaponItem_Category(holder, weapon) == 0) {
      BTShootAtTargetDef* def = ShootDef(this);
      const bool alternate = def && def->altFire && GameWeaponsCombat_Get()->WeaponItem_HasAltFire(holder, weapon);
      // The burst leaves along the Character's aim: point it where the brain
      // aims (the target, or a miss point beside it) before the trigger,
      // aimed from where the bullets leave (the gun's muzzle, below and
      // ahead of the eyes: aimed from the eyes, a shot at the eyes would
      // pass as far below them as the muzzle is).
      if (c) {
        // The start point is the weapon's own muzzle point, else the brain's muzzle transform,
        // else the eyes. The separate bone variable keeps the eyes' value when the transform
        // fails.
        Vec3 muzzle = brain->EyesOf(c), bone;
        Matrix3 rotation;
        if (!GameWeaponsCombat_Get()->WeaponItem_MuzzlePoint(holder, weapon, &muzzle) &&
            brain->MuzzleTransform(false, &bone, &rotation))
          muzzle = bone;
        Vec3 aim;
        brain->GetShotDirection(muzzle, &aim);
        // A zero direction is no aim, so the Character keeps his earlier one.
        if (Vec3_LengthSq(aim) > 0.0f) c->aimOffset = aim;
      }
      GameWeaponsItemControl_Get()->WeaponItem_RequestAction(holder, weapon, alternate ? 2 : 3, 0);
      AIActorTrace_Shot(brain, targetId, alternate ? 2 : 3);
      firing = 1;
      preShotDelay = 0.0f;
      glintDelayStarted = holdFireSent = 0;
    }
    return;
  }
  if (firing && idle) {
    firing = 0;
    ChooseNextPause();
    state = 1;
    return;
  }
  // A mate in the line stops the burst once, and holdFireSent prevents a repeat at every update.
  // firing stays set until the item is idle, so the normal pause follows.
  if (firing && !holdFireSent && FriendlyInLineOfFire()) {
    GameWeaponsCombat_Get()->WeaponItem_StopFiring(holder, weapon);
    holdFireSent = 1;
  }
}

// Sets aimDelay for the next wait in state 1. Snipers with fire mode 0 use the brain's fixed shot
// delay; everyone else gets a random pause from a range that can depend on distance.
void BTShootAtTargetNode::ChooseNextPause() {
  AIActorBrain* brain = Brain();
  Character* c = brain->character;
  WeaponHolder* holder = nullptr;
  const uint32_t weapon = AIActorTasks_CurrentWeapon(brain, &holder);
  GameWeaponsCombat* weapons = GameWeaponsCombat_Get();
  if (c && c->isSniper && weapons->WeaponItem_FireMode(holder, weapon) == 0) {
    // A shot at a named sniper target counts only while that target is a
    // Character.
    if (brain->sniperTargetId == kEntityGuidNone || CharacterRegistry_Find(brain->sniperTargetId)) {
      // Both counters stop at 0 instead of wrapping or going below it.
      if (brain->sniperShotCount > 0) --brain->sniperShotCount;
      if (brain->shotsLeft > 0) --brain->shotsLeft;
    }
    aimDelay = brain->sniperShotDelay;
    return;
  }
  GameEntity* target = targetId != kEntityGuidNone ? GameEntityRegistry_Find(targetId) : nullptr;
  // Stands in for the distance when there is no target or no Character to measure from.
  float d = 50.0f;
  if (target && c) d = std::sqrt(Vec3_LengthSq(Vec3_Sub(target->position, c->position)));
  const AIActorBrain::FireTiming& timing = brain->fireTiming[weapons->WeaponItem_Type(holder, weapon) == 4 ? 1 : 0];
  float range[2] = {timing.low, timing.high};
  if (timing.curve) {
    // The distance becomes a curve position from 0 to 1: 30 units with a scale of 60 gives 0.5,
    // and anything beyond 60 gives 1. A scale of 0 or less reads the start of the curve, avoiding
    // the division.
    const float x = timing.scale > 0.0f ? std::min(std::max(d / timing.scale, 0.0f), 1.0f) : 0.0f;
    Vec2Curve_Evaluate(timing.curve, range, x);
  }
  // A random point between both ends: a range of 1 to 3 with a random value of 0.5 gives a pause
  // of 2.
  aimDelay = range[0] + Random_Float01() * (range[1] - range[0]);
}
