// The actor brain's life: its start and enable, the think with the facing
// update, the think, sense and avoid timers, the tree stack's pending id,
// the squad join and the claimed nodes.
#include <cmath>
#include <new>

#include "ai/actors/brains/ai_actor_brain.h"
#include "ai/actors/brains/ai_actor_trace.h"
#include "ai/actors/brains/ai_module.h"
#include "ai/actors/perception/ai_targeting.h"
#include "ai/behaviour/core/bt_node.h"
#include "ai/behaviour/core/bt_owner.h"
#include "ai/behaviour/core/bt_registry.h"
#include "animation/services/engine_entity_service.h"
#include "foundation/ids/entity_ids.h"
#include "game/characters/services/game_entities_squads.h"
#include "foundation/memory/heap.h"
#include "foundation/time/random.h"
#include "foundation/time/timer_list.h"
#include "foundation/values/named_value_set.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_movement.h"
#include "game/characters/character/character.h"
#include "game/characters/character/character_agent.h"

namespace {

constexpr float kLifeTwoPi = 6.28318530718f;
constexpr float kLifePi = 3.14159265359f;
constexpr float kSenseInterval = 0.3f;
constexpr float kAvoidInterval = 0.1f;

float LifeYaw(const Vec3& v) { return (v.x == 0.0f && v.z == 0.0f) ? 0.0f : std::atan2(v.x, v.z); }
// Wrapped into (-pi, pi].
float LifeWrap(float a) {
  a = std::fmod(a + kLifePi, kLifeTwoPi);
  if (a <= 0.0f) a += kLifeTwoPi;
  return a - kLifePi;
}
// v turned about the vertical axis (the yaw grows from z towards x).
Vec3 LifeTurnY(const Vec3& v, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return Vec3{v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
}
float LifeClamp1(float v) { return v < -1.0f ? -1.0f : v > 1.0f ? 1.0f : v; }

void ThinkTimer(void* user, float dt) {
  AIActorBrain* brain = static_cast<AIActorBrain*>(user);
  if (brain->ThinksThisTick()) brain->Tick(dt);
}
void SenseTimer(void* user, float /*dt*/) { static_cast<AIActorBrain*>(user)->UpdateTargeting(); }
void AvoidTimer(void* user, float /*dt*/) { static_cast<AIActorBrain*>(user)->CollectObstacles(); }

void LifeRemoveTimer(TimerList* list, int32_t* id) {
  if (*id >= 0 && list) TimerList_Remove(list, *id);
  *id = -1;
}

}  // namespace

AIActorBrain::~AIActorBrain() {
  // The base destructor cannot reach this class's timers.
  StopUpdates();
  delete targeting;
  targeting = nullptr;
  NamedValueSet_Delete(localValues);
  localValues = nullptr;
  ClearClaimedNodes();
  Heap_Free(claimedNodes);
  claimedNodes = nullptr;
  claimedCapacity = 0;
  ReleaseCombatState();
}

void AIActorBrain::Init() {
  // The character's tree, unless one was set or restored.
  if (defaultTreeId == 0) defaultTreeId = BTInstance::GetDefaultTreeId();
  CreateTargeting();
  ResetRoute();
  // The profile is read when the Character's blueprint is applied
  // (ApplySettings).
}

void AIActorBrain::CreateTargeting() {
  if (targeting) return;
  targeting = new (std::nothrow) AIActorTargeting(this);
  if (!targeting) return;
  targeting->CreateSensors();
  targeting->Configure();
}

void AIActorBrain::UpdateTargeting() {
  if (targeting) targeting->Update(kSenseInterval);
}

bool AIActorBrain::ThinksThisTick() { return character && character->IsAlive(); }

void AIActorBrain::Begin() {
  if (GetDefaultTreeId() == kAIActorDefaultTree) defaultTreeId = kAIActorReplacementTree;
  BTInstance::Begin();
  if (busy) flags |= kBTInstanceSaveTrees;
}

void AIActorBrain::OnEnable(NetMessage* /*message*/) {
  Begin();
  StartUpdates();
  RefreshActor();
  const int32_t top = burstMax > burstMin ? burstMax : burstMin;
  burstIndex = burstMin + int32_t(Random_Float01() * float(top - burstMin + 1));
  if (burstIndex > top) burstIndex = top;
  JoinSquad();
}

void AIActorBrain::OnDisable(NetMessage* /*message*/) {
  StopUpdates();
  ReleasePartner();
  BTInstance_PopAll(this);
  pendingTreeId = -1;
  if (character && !character->IsAlive()) {
    if (SquadRecord* squad = Character_GetSquad(character))
      GameEntitiesSquads_Get()->Squad_MemberLeft(squad, character->guid);
  }
  // A soldier put to sleep keeps only what he knows of his target.
  AIActorTargeting_ForgetAllButTarget(targeting);
}

void AIActorBrain::Shutdown(NetMessage* message) {
  BTInstance::Shutdown(message);
  pendingTreeId = -1;
  if (targeting) targeting->Forget();
  ResetRoute();
}

void AIActorBrain::PostLoad() {
  if (pendingTreeId != -1 && treeStack) {
    if (treeStack->GetTreeId() != uint32_t(pendingTreeId)) BTInstance_PushTree(this, uint32_t(pendingTreeId), false);
    pendingTreeId = -1;
  }
  BTInstance::PostLoad();
  if (RefreshActor()) {
    const Matrix3 orientation = actor->GetOrientation();
    SetActorOrientation(orientation, BTCommandPriority{1, 0});
    const Vec3 forward = Matrix3_Column(orientation, 2);
    facingGoal = facing = forward;
    look = forward;
  }
  EngineEntityService* nodes = EngineEntityService_Get();
  for (uint32_t i = 0; i < claimedCount; ++i)
    if (nodes->Node_FindById(claimedNodes[i])) nodes->Node_SetOccupied(claimedNodes[i], true);
}

void AIActorBrain::Update(float dt) {
  RefreshActor();
  // The targeting's per-think hook: the sight keeps its seen records on
  // their characters between the sense timer's updates.
  if (targeting) targeting->Refresh(dt);
  // Like the instance's own channels, the facing and look owners order only
  // the requests of one update: a turn that held the facing does not keep
  // the next walk from steering.
  if ((flags & kBTInstanceEnabled) && !(flags & kBTInstancePaused)) {
    facingOwner = lookOwner = 0;
    lookRequested = 0;
  }
  BTInstance::Update(dt);
  UpdateFacing(dt);
  if ((flags & kBTInstanceEnabled) && !(flags & kBTInstancePaused)) {
    lookGoal = look;
    if (actor) Actor_SetLookPoint(actor, look, kLookSampleNow);
    UpdateTurretFlags();
    // A partner that is gone or dead is let go.
    if (partnerId != kEntityGuidNone) {
      Character* partner = CharacterRegistry_Find(partnerId);
      if (!partner || !partner->IsAlive()) ReleasePartner();
    }
  }
  UpdatePlayerAwareness();
  if (missCooldown > 0.0f) missCooldown -= dt;
  glintTimer -= dt;
  flags = busy ? (flags | kBTInstanceSaveTrees) : (flags & ~kBTInstanceSaveTrees);
  AIActorTrace_Think(this, dt);
}

void AIActorBrain::UpdateFacing(float dt) {
  if (!actor) {
    facing = facingGoal;
    LookAlongFacing();
  } else {
    uint32_t state = 0;
    float rate = kLifeTwoPi;
    for (const FacingSlot& slot : actor->facing)
      if (slot.state != 0) {
        state = slot.state;
        rate = slot.range;
        break;
      }
    if (state == 1) {
      const Vec3 forward = Matrix3_Column(actor->GetOrientation(), 2);
      // The goal turns with the body.
      if (bodyForwardValid) facingGoal = LifeTurnY(facingGoal, LifeWrap(LifeYaw(forward) - LifeYaw(bodyForward)));
      bodyForward = forward;
      bodyForwardValid = 1;
      // Then towards the body's forward, at most at the body's turn rate.
      const float step = rate * dt;
      float angle = LifeWrap(LifeYaw(forward) - LifeYaw(facingGoal));
      angle = angle > step ? step : angle < -step ? -step : angle;
      Vec3 turned = LifeTurnY(facingGoal, angle);
      const float length = std::sqrt(turned.x * turned.x + turned.y * turned.y + turned.z * turned.z);
      if (length > 0.0f) turned = Vec3{turned.x / length, turned.y / length, turned.z / length};
      facing = turned;
      SetActorFacing(turned, BTCommandPriority{0, 0});
      look = forward;
    } else {
      bodyForwardValid = 0;
      facing = facingGoal;
      LookAlongFacing();
    }
  }
  // The character turns its body towards its desired facing.
  if (character) character->facing = Vec3{LifeClamp1(facingGoal.x), LifeClamp1(facingGoal.y), LifeClamp1(facingGoal.z)};
}

// A body that is not walking looks where it is told to face, unless a task
// asked for a look of its own this update: a soldier who turns to his
// target aims and throws at it, not along the way he last walked.
void AIActorBrain::LookAlongFacing() {
  if (lookRequested) return;
  const float length = std::sqrt(facing.x * facing.x + facing.y * facing.y + facing.z * facing.z);
  if (length > 1e-4f) look = Vec3{facing.x / length, facing.y / length, facing.z / length};
}

void AIActorBrain::StartUpdates() {
  if (timerId < 0) {
    if (TimerList* list = AITimersThink()) {
      timerId = TimerList_Add(list, 0.0f, FunctionTimerCallback(&ThinkTimer, this));
      timerList = timerId >= 0 ? list : nullptr;
    }
  }
  if (targetingTimerId < 0)
    if (TimerList* list = AITimersSense())
      targetingTimerId = TimerList_Add(list, kSenseInterval, FunctionTimerCallback(&SenseTimer, this));
  if (avoidTimerId < 0)
    if (TimerList* list = AITimersAvoid())
      avoidTimerId = TimerList_Add(list, kAvoidInterval, FunctionTimerCallback(&AvoidTimer, this));
  flags |= kBTInstanceUpdatesOn;
}

void AIActorBrain::StopUpdates() {
  LifeRemoveTimer(timerList, &timerId);
  timerList = nullptr;
  LifeRemoveTimer(AITimersSense(), &targetingTimerId);
  LifeRemoveTimer(AITimersAvoid(), &avoidTimerId);
  flags &= ~kBTInstanceUpdatesOn;
}

void AIActorBrain::PushTree(uint32_t treeId) {
  if (BTInstance_PushTree(this, treeId, false)) pendingTreeId = int32_t(treeId);
}

void AIActorBrain::PopTree() {
  const BTNode* below = treeStack ? treeStack->nextInStack : nullptr;
  pendingTreeId = below ? int32_t(const_cast<BTNode*>(below)->GetTreeId()) : -1;
  BTInstance_PopTree(this);
}

void AIActorBrain::JoinSquad() {
  if (!character) return;
  GameEntitiesSquads* entities = GameEntitiesSquads_Get();
  SquadRecord* squad = Character_GetSquad(character);
  if (squad && entities->Squad_Accepts(squad, character->guid) && !entities->Squad_HasMember(squad, character->guid))
    entities->Squad_AddMember(squad, character->guid);
}

bool AIActorBrain::ClaimNode(uint32_t nodeId) {
  for (uint32_t i = 0; i < claimedCount; ++i)
    if (claimedNodes[i] == nodeId) return true;
  if (claimedCount == claimedCapacity) {
    const uint32_t capacity = claimedCapacity ? claimedCapacity * 2 : 4;
    uint32_t* grown = static_cast<uint32_t*>(Heap_AllocArray(sizeof(uint32_t), capacity));
    if (!grown) return false;
    for (uint32_t i = 0; i < claimedCount; ++i) grown[i] = claimedNodes[i];
    Heap_Free(claimedNodes);
    claimedNodes = grown;
    claimedCapacity = capacity;
  }
  claimedNodes[claimedCount++] = nodeId;
  return true;
}

void AIActorBrain::ClearClaimedNodes() { claimedCount = 0; }
