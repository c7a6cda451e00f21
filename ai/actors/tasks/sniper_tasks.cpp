// The sniper-point tasks (see the header).
#include "ai/actors/tasks/sniper_tasks.h"

#include <cmath>
#include <initializer_list>

#include "ai/actors/brains/ai_actor_brain.h"
#include "ai/actors/tasks/shoot_task.h"
#include "ai/behaviour/locomotion/bt_move_node.h"
#include "ai/actors/tasks/services/game_entities_sniper_points.h"
#include "animation/services/sniper_point_view.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/math/matrix3.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "foundation/streams/variant.h"
#include "foundation/time/random.h"
#include "game/characters/character/character.h"
#include "game/entities/base/game_entity.h"

namespace {

// Cosines of 8, 11 and 50 degrees. ChoosePosture compares them with the horizontal length of a
// unit direction, so a larger value means a flatter shot, upwards or downwards alike.
constexpr float kCos8 = 0.990268f;
constexpr float kCos11 = 0.9816271f;
constexpr float kCos50 = 0.6427876f;
// About 8 degrees: the muzzle must point this close to lookDirection before ShootStep adds the
// shooting child.
constexpr float kAimDot = 0.9902f;
constexpr uint32_t kPositionPropertyKey = 0x02A6AF24u;
constexpr uint32_t kSniperPointProperty = 0x9C9A3590u;
constexpr uint32_t kExtraTargetProperty = 0xDE3B92CCu;

float LookInterval() { return 5.0f + 4.0f * Random_Float01(); }

bool PointView(uint32_t id, SniperPointView* out) {
  return id != kEntityGuidNone && GameEntitiesSniperPoints_Get()->SniperPoint_Find(id, out);
}

// A point a sniper may move to: there, usable and free.
bool FreePoint(uint32_t id, SniperPointView* out) {
  return PointView(id, out) && SniperPoint_IsUsable(*out) && !SniperPoint_IsOccupied(*out);
}

}  // namespace

uint32_t SniperTasks_IndexOfPosture(uint32_t posture) { return posture == 0 ? 1 : posture == 1 ? 2 : 0; }
// Undoes the mapping above for indices 0 to 2. Index 3, the value for no choice, would come out as
// posture 1, so ApplyPosture turns it away first.
uint32_t SniperTasks_PostureOfIndex(uint32_t index) { return index == 0 ? 2 : index == 1 ? 0 : 1; }

// ---- shared -----------------------------------------------------------------------------

bool BTSniperPointTask::UsablePoint(SniperPointView* out) {
  return PointView(sniperPointId, out) && SniperPoint_IsUsable(*out);
}

Vec3 BTSniperPointTask::Eyes() { return instance->GetActorPosition(kEyesBone); }

// Slot 8 stands for no slot. The present posture and facing are tried first, so a Character that
// already stands well keeps both; the fallback may pick another index, which TakeSlot then
// applies.
bool BTSniperPointTask::FindAnySlot() {
  GameEntitiesSniperPoints* entities = GameEntitiesSniperPoints_Get();
  Character* c = Brain()->character;
  postureIndex = SniperTasks_IndexOfPosture(c ? c->postureType : 2);
  const Vec3 facing = Matrix3_Column(instance->GetActorOrientation(), 2);
  uint32_t found = 8;
  if (entities->SniperPoint_FindSlot(sniperPointId, postureIndex, facing, &found)) {
    candidateSlot = found;
    desiredPostureIndex = postureIndex;
    lookDirection = facing;
  } else {
    SniperPointView point;
    if (PointView(sniperPointId, &point))
      for (uint32_t index : {2u, 1u, 0u})
        if (entities->SniperPoint_FindSlot(sniperPointId, index, point.facing, &found)) {
          candidateSlot = found;
          desiredPostureIndex = index;
          lookDirection = point.facing;
          break;
        }
  }
  return candidateSlot != 8;
}

void BTSniperPointTask::ApplyPosture() {
  // Index 3 means that no posture was chosen; without the range test it would be turned into a
  // real posture.
  if (desiredPostureIndex == postureIndex || desiredPostureIndex > 2) return;
  if (Character* c = Brain()->character) Character_SetPosture(c, SniperTasks_PostureOfIndex(desiredPostureIndex));
  postureIndex = desiredPostureIndex;
}

// Relies on candidateSlot, desiredPostureIndex and lookDirection having been filled by FindAnySlot
// or ChoosePosition.
void BTSniperPointTask::TakeSlot() {
  BTCommandPriority look;
  look.priority = 1;
  instance->SetActorFacing(lookDirection, look);
  slot = candidateSlot;
  ApplyPosture();
}

// Picks a slot for the present posture index and turns the actor to it. On false the facing and
// the timer stay as they were, and both callers then fail the node.
bool BTSniperPointTask::LookAround() {
  GameEntitiesSniperPoints* entities = GameEntitiesSniperPoints_Get();
  const uint32_t next = entities->SniperPoint_PickLookSlot(sniperPointId, postureIndex, Brain()->look);
  Vec3 direction{0, 0, 0};
  if (next == 8 || !entities->SniperPoint_GetLookPoint(sniperPointId, postureIndex, next, &direction)) return false;
  BTCommandPriority look;
  look.priority = 1;
  instance->SetActorFacing(direction, look);
  lookTimer = LookInterval();
  return true;
}

// ---- 1027 -------------------------------------------------------------------------------

bool BTWatchFromSniperPointNode::Start() {
  BTNode::Start();
  AIActorBrain* brain = Brain();
  // Keeps a copy of the id, so that Update notices when the brain has been given another point.
  sniperPointId = brain->sniperPointId;
  SniperPointView point;
  if (!UsablePoint(&point)) {
    brain->sniperPointId = kEntityGuidNone;
    Finish(true);
    return false;
  }
  if (!FindAnySlot()) {
    Finish(true);
    return false;
  }
  TakeSlot();
  lookTimer = LookInterval();
  return true;
}

void BTWatchFromSniperPointNode::Update(float dt) {
  AIActorBrain* brain = Brain();
  SniperPointView point;
  if (brain->sniperPointId != sniperPointId) {
    Finish(true);
  } else if (!UsablePoint(&point)) {
    // A lost point counts as success and is cleared from the brain, whereas a point replaced by
    // another one fails the node.
    brain->sniperPointId = kEntityGuidNone;
    Succeed();
  }
  lookTimer -= dt;
  // LookAround runs once the timer has dropped below zero and restarts it on success.
  if (lookTimer < 0.0f && !LookAround()) Finish(true);
  if (brain->ShouldShowScopeGlint()) brain->ShowScopeGlint();
}

// ---- 1028 -------------------------------------------------------------------------------

bool BTSnipeFromSniperPointNode::Load(ChunkReader* reader) {
  RecordReader in{reader};
  const uint32_t version = in.U32();
  if (!in.ok) return false;
  // A later version is accepted with nothing read past its version word, so mode keeps its value.
  if (version > 1) return true;
  const uint32_t m = in.U32();
  const uint32_t bound = in.U32();
  if (!in.ok) return false;
  // Stored after both words have been read, so a record that ends early leaves mode unchanged.
  mode = m;
  // A zero word means that the bound state follows, which is what Save writes; with any other
  // value there is none to read.
  return bound != 0 || BTNode_LoadBound(this, reader);
}

void BTSnipeFromSniperPointNode::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 1);
  ChunkWriter_WriteU32(w, mode);
  ChunkWriter_WriteU32(w, 0);
  BTNode_SaveBound(this, w);
}

// Draws from an inclusive range. With shotsMin 3 and shotsMax 5 the divisor is 3 and the result 3,
// 4 or 5; with 4 and 2, high is raised to 4, the divisor is 1 and the result is 4. Raising high
// keeps the divisor from reaching zero.
void BTSnipeFromSniperPointNode::NewShots() {
  AIActorBrain* brain = Brain();
  const int32_t low = brain->shotsMin;
  const int32_t high = brain->shotsMax > low ? brain->shotsMax : low;
  brain->shotsLeft = low + int32_t(Random_Next() % uint32_t(high - low + 1));
}

bool BTSnipeFromSniperPointNode::Start() {
  BTNode::Start();
  if (mode == 1) {
    // A move restored from a saved game does not resume.
    Finish(true);
    return false;
  }
  AIActorBrain* brain = Brain();
  // Must precede ChoosePosition, because ChoosePosture does nothing while the cooldown is above
  // zero.
  postureCooldown = 0.0f;
  sniperPointId = brain->sniperPointId;
  SniperPointView point;
  if (!UsablePoint(&point)) {
    brain->sniperPointId = kEntityGuidNone;
    Finish(true);
    return false;
  }
  if (!ChoosePosition()) {
    Finish(true);
    return false;
  }
  NewShots();
  // The first tick takes this below zero, which lets TargetStep move to a linked point straight
  // away if the target is hidden from here.
  relocateTimer = 0.0f;
  targetId = kEntityGuidNone;
  targetMemory = 0.0f;
  lookTimer = LookInterval();
  return true;
}

// Settles slot, posture and facing at the current point, both at the start and after a move. A
// visible target decides them; otherwise a slot chosen before the move is used, or a general
// search is made.
bool BTSnipeFromSniperPointNode::ChoosePosition() {
  AIActorBrain* brain = Brain();
  Character* c = brain->character;
  postureIndex = SniperTasks_IndexOfPosture(c ? c->postureType : 2);
  const uint32_t t = brain->GetTargetId();
  Character* target = t != kEntityGuidNone ? CharacterRegistry_Find(t) : nullptr;
  uint32_t seenSlot = 8, seenIndex = 3;
  if (target && c &&
      GameEntitiesSniperPoints_Get()->SniperPoint_CanSee(sniperPointId, t, c->guid, &seenSlot, &seenIndex)) {
    candidateSlot = seenSlot;
    desiredPostureIndex = seenIndex;
    // Set before ChoosePosture, which looks for slots along lookDirection.
    lookDirection = CombatTasks_UnitOrZero(Vec3_Sub(brain->EyesOf(target), Eyes()));
    ChoosePosture(t, seenIndex);
  }
  // A slot found before a move still counts if the target is out of sight on arrival.
  // RelocationCheck leaves 8 when the new point had no view, which leads to the search here.
  if (candidateSlot == 8 && !FindAnySlot()) return false;
  TakeSlot();
  return true;
}

// Sets desiredPostureIndex and nothing else; ApplyPosture or TakeSlot later changes the
// Character's posture.
void BTSnipeFromSniperPointNode::ChoosePosture(uint32_t target, uint32_t index) {
  AIActorBrain* brain = Brain();
  Character* other = target != kEntityGuidNone ? CharacterRegistry_Find(target) : nullptr;
  Vec3 muzzle{0, 0, 0};
  Matrix3 rotation = Matrix3_Identity();
  if (postureCooldown > 0.0f || !other || !brain->MuzzleTransform(false, &muzzle, &rotation)) return;
  const Vec3 eyes = brain->EyesOf(other);
  const Vec3 d = CombatTasks_UnitOrZero(Vec3_Sub(eyes, muzzle));
  // The horizontal part of a unit vector is the cosine of its elevation. A target 30 degrees up or
  // down gives 0.866, which lies between kCos50 and kCos11: index 0 then moves to 1 if that has a
  // slot, and index 1 stays.
  const float c = std::sqrt(d.x * d.x + d.z * d.z);
  GameEntitiesSniperPoints* entities = GameEntitiesSniperPoints_Get();
  bool has[3];
  for (uint32_t i = 0; i < 3; ++i) {
    uint32_t s = 8;
    has[i] = entities->SniperPoint_FindSlot(sniperPointId, i, lookDirection, &s);
  }
  uint32_t next = desiredPostureIndex;
  // The gap between 8 and 11 degrees stops the posture from flickering. At 10 degrees c is 0.985,
  // too small to enter index 2 and too large to leave it, so all three indices stay as they are.
  switch (index) {
    case 0:
      if (has[2] && c > kCos8) next = 2;
      else if (has[1] && c <= kCos11 && c >= kCos50) next = 1;
      break;
    case 1:
      if (has[2] && c > kCos8) next = 2;
      else if (has[0] && c <= kCos50) next = 0;
      break;
    case 2:
      if (c > kCos11) break;
      // Between 11 and 50 degrees a downward shot leaves index 2 at once, an upward one when c has
      // fallen to the brain's limit. Index 1 is preferred, then 0; with neither slot the posture
      // stays.
      if (c >= kCos50) {
        // Up is -y: a muzzle above the eyes has the smaller y.
        if (muzzle.y < eyes.y || c <= brain->sniperAimCosine) next = has[1] ? 1 : has[0] ? 0 : next;
      } else {
        // Beyond 50 degrees the preference turns round: index 0 comes before 1.
        next = has[0] ? 0 : has[1] ? 1 : next;
      }
      break;
    default:
      break;
  }
  if (next != desiredPostureIndex) {
    desiredPostureIndex = next;
    postureCooldown = 5.0f;
  }
}

// Gives a Character's eyes, or the position property of another entity. On false, out is left
// untouched.
bool BTSnipeFromSniperPointNode::TargetPosition(uint32_t target, Vec3* out) {
  if (target == kEntityGuidNone) return false;
  if (Character* c = CharacterRegistry_Find(target)) {
    *out = Brain()->EyesOf(c);
    return true;
  }
  GameEntity* e = GameEntityRegistry_Find(target);
  if (!e) return false;
  VariantPtr v{nullptr};
  const VariantVec3Value* p = e->GetProperty(kPositionPropertyKey, &v, nullptr) ? Variant_Cast<VariantVec3Value>(v.value)
                                                                                 : nullptr;
  // Copied before the release, since p points into the value that v holds.
  if (p) *out = Vec3{p->payload.x, p->payload.y, p->payload.z};
  VariantPtr_Release(&v);
  return p != nullptr;
}

// Decides whether the brain's target can be engaged from here. targetId stays none unless a branch
// below accepts the target or its memory is still running.
void BTSnipeFromSniperPointNode::TargetStep() {
  AIActorBrain* brain = Brain();
  GameEntitiesSniperPoints* entities = GameEntitiesSniperPoints_Get();
  const uint32_t t = brain->GetTargetId();
  // The remembered time belongs to one target and must not carry over to the next.
  if (t != targetId) targetMemory = 0.0f;
  targetId = kEntityGuidNone;
  if (t == kEntityGuidNone) return;
  const uint32_t self = brain->character ? brain->character->guid : kEntityGuidNone;
  if (CharacterRegistry_Find(t)) {
    if (brain->IsTargetValid(t, 1.0f)) {
      ChoosePosture(t, postureIndex);
      targetMemory = brain->sniperTargetMemory;
      brain->sniperTargetHidden = 0;
      targetId = t;
      return;
    }
    // RelocationStep calls this while mode is still 1; the test keeps it from starting another
    // move then.
    if (mode != 1) {
      uint32_t s = 8, index = 3;
      if (entities->SniperPoint_CanSee(sniperPointId, t, self, &s, &index)) {
        ChoosePosture(t, postureIndex);
        brain->sniperTargetHidden = 0;
        targetId = t;
        return;
      }
      SniperPointView point;
      // The timer holds this move back for 12 seconds of mode 0 after RelocationCheck has ordered
      // one.
      if (relocateTimer < 0.0f && PointView(sniperPointId, &point)) {
        for (uint32_t link : point.links) {
          SniperPointView other;
          if (link == kEntityGuidNone || !FreePoint(link, &other)) continue;
          if (!entities->SniperPoint_CanSee(link, t, self, &s, &index)) continue;
          relocateTargetId = link;
          // Kept for ChoosePosition, which takes this slot and posture on arrival.
          candidateSlot = s;
          desiredPostureIndex = index;
          // On success SwitchMode has zeroed targetMemory, so the code after the loop leaves
          // targetId none while moving.
          if (!SwitchMode(1)) return;
          break;
        }
      }
    }
  } else {
    // A target that is not a Character counts while it lies in a sector of some posture index,
    // where 8 means outside. It causes no posture change and does not refill the memory.
    Vec3 at{0, 0, 0};
    if (TargetPosition(t, &at))
      for (uint32_t index : {2u, 1u, 0u})
        if (entities->SniperPoint_SectorOf(sniperPointId, index, at) != 8) {
          brain->sniperTargetHidden = 0;
          targetId = t;
          return;
        }
  }
  // A target lately valid stays selected, marked hidden, until its memory runs out.
  if (targetMemory > 0.0f) {
    brain->sniperTargetHidden = 1;
    targetId = t;
  }
}

void BTSnipeFromSniperPointNode::LookStep(float dt) {
  // Runs down even while a target is tracked, so a long engagement is followed by a look round as
  // soon as the target is lost.
  lookTimer -= dt;
  // Carries out the posture that TargetStep may just have chosen.
  ApplyPosture();
  Vec3 at{0, 0, 0};
  if (TargetPosition(targetId, &at)) {
    lookDirection = CombatTasks_UnitOrZero(Vec3_Sub(at, Eyes()));
    BTCommandPriority aim;
    aim.force = 1;
    aim.priority = 1;
    instance->SetActorFacing(lookDirection, aim);
  } else if (lookTimer < 0.0f && !LookAround()) {
    Finish(true);
  }
}

void BTSnipeFromSniperPointNode::ShootStep() {
  AIActorBrain* brain = Brain();
  Character* target = targetId != kEntityGuidNone ? CharacterRegistry_Find(targetId) : nullptr;
  bool valid = target && target->GetHealth() > 0.0f;
  // A target that is not a living Character is still shot at if the brain's extra target property
  // refers to it.
  if (!valid && targetId != kEntityGuidNone) {
    VariantPtr v{nullptr};
    const VariantEntityRef* ref =
        brain->GetProperty(kExtraTargetProperty, &v, nullptr) ? Variant_Cast<VariantEntityRef>(v.value) : nullptr;
    valid = ref && ref->payload.guid == targetId;
    VariantPtr_Release(&v);
  }
  if (!valid) {
    BTNode_RemoveChild(this, 1002);
    return;
  }
  // The alignment test below decides when shooting begins; a child already there is not removed
  // for drifting off the line.
  if (BTNode_FindChild(this, 1002, false)) return;
  Vec3 muzzle{0, 0, 0};
  Matrix3 rotation = Matrix3_Identity();
  Vec3 aim{0, 0, 0};
  if (brain->MuzzleTransform(false, &muzzle, &rotation)) aim = Matrix3_Column(rotation, 2);
  else brain->GetFacingTarget(&aim);
  Vec3 look = lookDirection;
  // Posture 1 compares headings alone. An aim of (0, 0.6, 0.8) against a look of (0, 0, 1) gives
  // 0.8 and would fail; flattened, both are (0, 0, 1) and pass.
  if (brain->character && brain->character->postureType == 1) {
    aim.y = look.y = 0.0f;
    aim = CombatTasks_UnitOrZero(aim);
    look = CombatTasks_UnitOrZero(look);
  }
  if (Vec3_Dot(aim, look) > kAimDot) BTNode_AddChild(this, 1002);
}

// Once the shots are used up, moves to a random free linked point that sees the target, or failing
// that to the nearest free one.
void BTSnipeFromSniperPointNode::RelocationCheck() {
  AIActorBrain* brain = Brain();
  const uint32_t t = brain->GetTargetId();
  SniperPointView point;
  if (brain->shotsLeft != 0 || t == 999 || !CharacterRegistry_Find(t) || !PointView(sniperPointId, &point)) return;
  GameEntitiesSniperPoints* entities = GameEntitiesSniperPoints_Get();
  const uint32_t self = brain->character ? brain->character->guid : kEntityGuidNone;
  uint32_t n = 0;
  // The loop below reads the first n entries, so the used links must fill the array from the
  // front.
  for (uint32_t link : point.links) n += link != kEntityGuidNone ? 1 : 0;
  uint32_t candidates[kSniperPointLinks];
  uint32_t count = 0;
  uint32_t nearest = kEntityGuidNone;
  float nearestSq = 0.0f;
  for (uint32_t i = 0; i < n; ++i) {
    SniperPointView other;
    if (!FreePoint(point.links[i], &other)) continue;
    uint32_t s = 8, index = 3;
    if (entities->SniperPoint_CanSee(point.links[i], t, self, &s, &index)) candidates[count++] = point.links[i];
    const float d = Vec3_DistanceSq(other.position, point.position);
    if (nearest == kEntityGuidNone || d < nearestSq) {
      nearest = point.links[i];
      nearestSq = d;
    }
  }
  if (count) {
    relocateTargetId = candidates[Random_Next() % count];
    // Asked again because s and index hold the answer for whichever link was checked last, not for
    // the one drawn.
    entities->SniperPoint_CanSee(relocateTargetId, t, self, &candidateSlot, &desiredPostureIndex);
  } else if (nearest != kEntityGuidNone) {
    relocateTargetId = nearest;
    // Clears the old point's choice, so that ChoosePosition searches afresh on arrival.
    candidateSlot = 8;
    desiredPostureIndex = 3;
  } else {
    // With no free link the node stays put; shotsLeft is still zero, so the check repeats on the
    // next tick.
    return;
  }
  relocateTimer = 12.0f;
  SwitchMode(1);
}

bool BTSnipeFromSniperPointNode::SwitchMode(uint32_t next) {
  // Each mode owns one child, shooting (1002) in mode 0 and moving (5) in mode 1, and it goes
  // before the mode changes.
  if (mode == 0) BTNode_RemoveChild(this, 1002);
  if (mode == 1) BTNode_RemoveChild(this, 5);
  mode = next;
  if (next != 1) return true;
  AIActorBrain* brain = Brain();
  GameEntitiesSniperPoints* entities = GameEntitiesSniperPoints_Get();
  SniperPointView goal;
  BTNode* move = BTNode_AddChild(this, 5);
  if (!move || !PointView(relocateTargetId, &goal) || !static_cast<BTMoveNode*>(move)->PlanPathTo(goal.position)) {
    Finish(true);
    return false;
  }
  // The old point is released while sniperPointId still names it. The goal is marked at departure,
  // so that FreePoint refuses it to others during the walk.
  entities->SniperPoint_SetOccupied(sniperPointId, false);
  entities->SniperPoint_SetOccupied(goal.id, true);
  // Both ids change together; Tick fails the node when they differ.
  sniperPointId = brain->sniperPointId = goal.id;
  VariantPtr ref{nullptr};
  VariantPtr_SetEntityRef(&ref, goal.id, kSniperPointClass);
  brain->SetProperty(kSniperPointProperty, &ref);
  VariantPtr_Release(&ref);
  relocateTargetId = kEntityGuidNone;
  targetMemory = 0.0f;
  return true;
}

void BTSnipeFromSniperPointNode::RelocationStep() {
  BTNode* move = BTNode_FindChild(this, 5, false);
  if (move && !(move->flags & (kBTNodeDone | kBTNodeFailed))) return;
  if (!move || (move->flags & kBTNodeFailed)) {
    Finish(true);
    return;
  }
  // Called before mode returns to 0, so that it refreshes the target without ordering a further
  // move.
  TargetStep();
  if (!ChoosePosition()) {
    Finish(true);
    return;
  }
  NewShots();
  SwitchMode(0);
}

void BTSnipeFromSniperPointNode::Tick(float dt) {
  AIActorBrain* brain = Brain();
  SniperPointView point;
  if (!UsablePoint(&point)) {
    brain->sniperPointId = kEntityGuidNone;
    Finish(false);
  } else if (brain->sniperPointId != sniperPointId) {
    Finish(true);
  } else if (mode == 1) {
    RelocationStep();
  } else if (mode == 0) {
    relocateTimer -= dt;
    postureCooldown -= dt;
    targetMemory -= dt;
    TargetStep();
    // Every step may finish the node or switch to moving, so both conditions are tested again
    // before the next one.
    if (mode == 0 && !(flags & kBTNodeDone)) LookStep(dt);
    if (mode == 0 && !(flags & kBTNodeDone)) ShootStep();
    if (mode == 0 && !(flags & kBTNodeDone)) RelocationCheck();
    if (brain->ShouldShowScopeGlint()) brain->ShowScopeGlint();
  } else {
    Finish(true);
  }
  // Reached from all branches above, so the raised bit is also cleared in the tick that ends the
  // task or starts a move.
  if (Character* c = brain->character) {
    if (targetId != kEntityGuidNone && mode == 0 && !(flags & kBTNodeDone)) c->stateFlags |= kCharStateWeaponRaised;
    else c->stateFlags &= ~kCharStateWeaponRaised;
  }
}

void BTSnipeFromSniperPointNode::Stop() {
  AIActorBrain* brain = Brain();
  // Stopping on the way gives up the goal in the brain. mode returns to 0 because Start refuses to
  // run in mode 1.
  if (mode == 1) {
    brain->sniperPointId = kEntityGuidNone;
    mode = 0;
  }
  // The node's own id still names the goal after the brain's was cleared, so the goal is released
  // too.
  GameEntitiesSniperPoints_Get()->SniperPoint_SetOccupied(sniperPointId, false);
  if (Character* c = brain->character) c->stateFlags &= ~kCharStateWeaponRaised;
  BTNode_RemoveChild(this, 1002);
  BTNode_RemoveChild(this, 5);
  flags &= ~kBTNodeActive;
}
