// The soldier's move task: the walk, its turn on the spot, gait, arrival
// facing, stream and the factory's constructor (see the header).
#include "ai/actors/movement/character_move_task.h"

#include <cmath>
#include <cstring>
#include <new>

#include "ai/actors/brains/ai_actor_brain.h"
#include "ai/actors/movement/path_detour_geometry.h"
#include "ai/actors/perception/ai_targeting.h"
#include "ai/actors/perception/known_target.h"
#include "ai/behaviour/core/bt_instance.h"
#include "ai/behaviour/game/bt_game_defs.h"
#include "ai/behaviour/nodes/bt_common_def.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/navigation/waypoint_table.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/clock.h"
#include "animation/moves/engine_move.h"
#include "game/characters/moves/move_controller.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/actor/actor_weapons.h"
#include "game/characters/character/character.h"
#include "network/base/net_message.h"

namespace {

constexpr float kFullTurnLook = 62.831856f;  // 20 pi: the look may sweep anywhere
constexpr float kTurnDot = 0.4f;
constexpr float kTargetKnownAge = 1.0f;
constexpr float kTurnSuppressLength = 5.0f;
constexpr float kArrivalFacingLength = 2.0f;
constexpr uint32_t kMoveFinishedBit = 0x2;
constexpr uint32_t kCoverPosture = 3;
constexpr uint32_t kSlowOnlyBit = 1u << 11;
constexpr uint32_t kNoLink = kEntityGuidNone;
constexpr uint32_t kMoveRequester = 1;

bool IsGraphPoint(const PolylineNode* n) { return (n->flags & kPolylineDetourPoint) == 0; }

// The three linked ids the turn's codes read: the turret manned, the
// vehicle sat in, the partner (999 none).
uint32_t LinkedId(const Character* c, int which) {
  if (!c) return kNoLink;
  const EntityGuid id = which == 0 ? c->turretId : which == 1 ? c->seatVehicleId : c->partnerId;
  return id == kEntityGuidNone ? kNoLink : id;
}

void PutU32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

}  // namespace

// The current target answers first and alone: when it is the id asked for but older than maxAge,
// the knowledge is not searched.
bool AIActorBrain_IsTargetKnown(AIActorBrain* brain, uint32_t id, float maxAge) {
  if (!brain || !brain->targeting || id == kEntityGuidNone) return false;
  const AIKnownTarget* current = brain->targeting->GetCurrentTarget();
  if (current && current->entityId == id) return current->age <= maxAge;
  const AIKnownTarget* known = AIKnowledge_FindTarget(brain->targeting, id, false);
  return known && known->age <= maxAge;
}

// Gait from pace and way left: 1 below 0.05, 3 above 0.95, 2 between. With slowDown a pace of 1
// gives 3 at 6 m from the goal, 2 at 4 m and 1 at 2 m. slowOnly holds the result at 1. Zero is not
// returned; callers set it themselves for standing.
int32_t CharacterMoveTask_Gait(float pace, float remaining, bool slowDown, bool slowOnly) {
  int32_t gait = pace < 0.05f ? 1 : pace > 0.95f ? 3 : 2;
  if (slowDown) {
    if (gait == 3 && remaining < 5.0f) gait = 2;
    if (remaining < 2.5f) return 1;
  }
  if (slowOnly && gait >= 2) gait = 1;
  return gait;
}

// The first match wins, so the cover posture hides a manned turret, and a turret hides a vehicle
// seat. Codes 1 and 2 are postures 0 and 1 without either; a remaining posture gives 7 when there
// is no partner and the alert state is 0, else 0.
int32_t CharacterMoveTask_TurnPostureCode(CharacterMoveTask* task) {
  AIActorBrain* brain = task->Brain();
  const Character* c = brain ? brain->character : nullptr;
  const uint32_t posture = c ? c->postureType : 0;
  if (posture == kCoverPosture) return 6;
  if (LinkedId(c, 0) != kNoLink) return 8;
  if (LinkedId(c, 1) != kNoLink) return 9;
  if (posture == 0) return 1;
  if (posture == 1) return 2;
  if (LinkedId(c, 2) == kNoLink) return brain && brain->alertState == 0 ? 7 : 0;
  return 0;
}

// ---- the task ----------------------------------------------------------------------------

CharacterMoveTask::CharacterMoveTask(BTInstance* instance, uint32_t type) : BTMoveNode(instance, type) {
  AddBehaviour(&follow);
  AddBehaviour(&second);
}

CharacterMoveTask::~CharacterMoveTask() = default;

AIActorBrain* CharacterMoveTask::Brain() { return static_cast<AIActorBrain*>(instance); }

Aabb CharacterMoveTask::LocalBox() {
  // Used when the actor reports no bounds: 0.6 m wide and 1.8 m high, with y pointing down so that
  // the feet are at 0 and the head at -1.8.
  Aabb box{-0.3f, 0.3f, -1.8f, 0.0f, -0.3f, 0.3f};
  Aabb world{};
  if (instance->GetActorBounds(&world)) {
    const Vec3 p = instance->GetActorPosition(0);
    box = Aabb{world.minX - p.x, world.maxX - p.x, world.minY - p.y, world.maxY - p.y, world.minZ - p.z,
               world.maxZ - p.z};
  }
  return box;
}

void CharacterMoveTask::CurrentMove(bool* turning, bool* otherMove) {
  *turning = *otherMove = false;
  AIActorBrain* brain = Brain();
  Actor* a = brain->RefreshActor();
  const EngineMove* m = a && a->moveController ? a->moveController->current : nullptr;
  if (!m) return;
  static const uint32_t kTurn = NameHash_Compute("Corvane_Move_AITurn");
  // A turn with its finished bit set counts as neither kind, so walking can go on while that move
  // is still current.
  if (m->moveId == kTurn) *turning = (m->flags & kMoveFinishedBit) == 0;
  else *otherMove = true;
}

bool CharacterMoveTask::Start() {
  BTNode::Start();
  AIActorBrain* brain = Brain();
  Actor* a = brain->RefreshActor();
  Character* c = brain->character;
  if (!a || !c) return true;
  int32_t code = 0;
  Actor_CurrentMoveState(a, &code);
  const bool armed = c->weaponHolder != nullptr;
  if ((code == 0 || code == 1 || code == 2 || code == 7) && armed && !Actor_IsWeaponBusy(a)) {
    if (NetMessage* m = NetMessage_Alloc(kActorReadyMessage, 0, 0, nullptr)) {
      m->destination = c->guid;
      m->target = c->guid;
      m->flags |= kNetMessageReliable;
      NetMessage_Route(m, true, true);
    }
  }
  return true;
}

bool CharacterMoveTask::PlanPathToPoint(const Vec3& point) { return BTMoveNode::PlanPathTo(Ground_SnapPoint(point)); }

uint32_t CharacterMoveTask::RequestPathToPoint(const Vec3& point) {
  return BTMoveNode::RequestPathTo(Ground_SnapPoint(point));
}

bool CharacterMoveTask::MoveToWithOrientation(const Vec3& position, const Matrix3& orientation) {
  if (!PlanPathTo(position)) return false;
  // Set after planning, so a failed plan leaves these two fields alone.
  hasArrivalOrientation = 1;
  arrivalOrientation = orientation;
  return true;
}

bool CharacterMoveTask::StartMoving() {
  const bool started = BTMoveNode::StartMoving();
  Update(Time_GetFrameElapsed());
  mode = 1;
  Brain()->lookRange = kFullTurnLook;
  forceNextMove = 1;
  detourActive = 0;
  detourObstacle = kEntityGuidNone;
  detourPoint = nullptr;
  return started;
}

bool CharacterMoveTask::StopMoving() {
  BTMoveNode::StopMoving();
  AIActorBrain* brain = Brain();
  if (brain->character) brain->character->gait = 0;
  turnSuppressed = 0;
  hasArrivalOrientation = 0;
  arrivalOrientation = Matrix3_Identity();
  detourActive = 0;
  detourObstacle = kEntityGuidNone;
  // The cursor steps off the detour point before the pointer is forgotten; the node itself stays
  // in the path.
  if (detourPoint && detourPoint == cursor && cursor->prev) {
    cursor = cursor->prev;
    moveFlags |= kBTMoveCursorMoved;
  }
  detourPoint = nullptr;
  brain->lookRange = kFullTurnLook;
  brain->SetActorVelocity(Vec3{0, 0, 0}, BTCommandPriority{0, kMoveRequester});
  mode = 0;
  return true;
}

void CharacterMoveTask::SetMoveState(uint32_t state) {
  // Worked out before the base call, which may change moveState.
  const bool leaving = moveState == kBTMoveStateMoving && state != kBTMoveStateMoving;
  BTMoveNode::SetMoveState(state);
  if (leaving && Brain()->character) Brain()->character->gait = 0;
}

void CharacterMoveTask::Update(float dt) {
  // A sidestep round a character no longer registered is dropped before the base update runs.
  // Corner detours leave detourPoint null and are not touched here.
  if (detourActive && detourPoint && detourObstacle != kEntityGuidNone && !CharacterRegistry_Find(detourObstacle)) {
    DropDetourPoint();
    detourActive = 0;
    detourObstacle = kEntityGuidNone;
  }
  BTMoveNode::Update(dt);
}

void CharacterMoveTask::Tick(float /*dt*/) { PlanDetours(); }

// The way left along the path decides, but during a detour the straight distance counts as well,
// since corners lengthen the path: with radius 1 and the goal 0.8 m off, a 3 m way round still
// arrives. Without a cursor the way left is 0, which also counts as arrived.
float CharacterMoveTask::CheckArrival() {
  const Vec3 p = instance->GetActorPosition(0);
  const float remaining = cursor ? Polyline_RemainingLength(cursor, p) : 0.0f;
  const Vec3 goal = path.tail ? path.tail->position : Vec3{0, 0, 0};
  const float r = arrivalRadius;
  if (remaining > r && !(detourActive && Vec3_LengthSq(Vec3_Sub(goal, p)) <= r * r)) return 0.0f;
  // A goal the soldier would circle at its pace: the look may sweep round.
  if (AIActorBrain_IsInsideTurningCircle(Brain(), goal)) Brain()->lookRange = kFullTurnLook;
  moveFlags |= kBTMoveArrived;
  return 1.0f;
}

bool CharacterMoveTask::Load(ChunkReader* reader) {
  RecordReader in{reader};
  if (ChunkReader_BytesAvailable(reader) < 4) return BTMoveNode::Load(reader);
  const uint32_t peek = reader->PeekU32();
  // A first number below the version is taken for a stream without this header, and as it was just
  // peeked the base reads it again. A higher one gives up after the version: nothing is loaded,
  // yet the call returns true.
  if (peek < kCharacterMoveTaskVersion) return BTMoveNode::Load(reader);
  in.U32();
  if (peek != kCharacterMoveTaskVersion) return true;
  if (!BTMoveNode::Load(reader)) return false;
  const uint32_t m = in.U32();
  const bool force = in.U8() != 0;
  const bool suppressed = in.U8() != 0;
  const bool hasOrientation = in.U8() != 0;
  Matrix3 o;
  for (auto& row : o.m)
    for (float& v : row) v = in.F32();
  // Everything is read into locals first, so a record that ends early leaves these members
  // unchanged, though the base part is already loaded.
  if (!in.ok) return false;
  mode = int32_t(m);
  forceNextMove = force;
  turnSuppressed = suppressed;
  hasArrivalOrientation = hasOrientation;
  arrivalOrientation = o;
  return true;
}

// The order has to match Load: version, base data, mode, the three bytes, then the matrix row by
// row.
void CharacterMoveTask::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kCharacterMoveTaskVersion);
  BTMoveNode::Save(w);
  ChunkWriter_WriteU32(w, uint32_t(mode));
  ChunkWriter_WriteU8(w, forceNextMove);
  ChunkWriter_WriteU8(w, turnSuppressed);
  ChunkWriter_WriteU8(w, hasArrivalOrientation);
  for (const auto& row : arrivalOrientation.m)
    for (float v : row) ChunkWriter_WriteF32(w, v);
}

CharacterMoveSettings CharacterMoveTask::Settings() {
  CharacterMoveSettings s = settings;
  AITask_FindModifierValue(this, &s);
  return s;
}

// The first child of the settings type decides and later ones are not looked at. The order of the
// definition's parameters is fixed: p[0] turnOnSpot, p[1] slowDown, p[2] faceArrival. On false,
// out is untouched.
bool AITask_FindModifierValue(BTNode* task, CharacterMoveSettings* out) {
  for (BTNode* c = task->firstChild; c; c = c->nextSibling) {
    if (c->type != kMoveSettingsNodeType) continue;
    BTDefNode* d = c->GetDefinition();
    if (!d->IsA(kMoveSettingsNodeType)) return false;
    const BTParam* p = static_cast<BTFlagGateDef*>(d)->p;
    bool* switches[3] = {&out->turnOnSpot, &out->slowDown, &out->faceArrival};
    for (int i = 0; i < 3; ++i) {
      bool value = true;
      // An absent binding, or one that gives no bool, leaves the switch on.
      *switches[i] = !BTParam_EvalBool(&p[i], c, &value) || value;
    }
    return true;
  }
  return false;
}

uint32_t CharacterMoveTask_Size() { return sizeof(CharacterMoveTask); }

BTNode* CharacterMoveTask_ConstructAt(void* memory, BTInstance* instance, uint32_t type) {
  return new (memory) CharacterMoveTask(instance, type);
}

// ---- the path follower ---------------------------------------------------------------------

CharacterPathFollow::CharacterPathFollow(CharacterMoveTask* task) : PathFollowBehaviour(task), task(task) {}

bool CharacterPathFollow::IsPathClearTo(const PolylineNode* node) {
  for (const PolylineNode* a = owner->cursor; a && a != node && a->next; a = a->next) {
    const PolylineNode* b = a->next;
    if (!IsWaypointUsable(a) || !IsWaypointUsable(b)) return false;
    if (a->waypoint == b->waypoint) continue;
    const WaypointLink* link = WaypointTable_FindLink(a->waypoint, b->waypoint);
    // Two graph nodes with no link between them break the path. A detour point carries just the
    // nearest waypoint, so a stretch that touches one may lack a link.
    if (link ? !IsLinkUsable(link) : IsGraphPoint(a) && IsGraphPoint(b)) return false;
  }
  return true;
}

void CharacterPathFollow::CheckProgress(float dt) {
  bool turning = false, otherMove = false;
  task->CurrentMove(&turning, &otherMove);
  if (turning || otherMove) {
    // Standing still for a turn or another move is not being stuck, so the time starts again from
    // zero.
    stuckTime = 0.0f;
    return;
  }
  CheckStuck(dt);
}

// Runs in two stages. From a standstill it may send a turn on the spot and return with the gait at
// 0; while that turn or another move plays, later calls return early. Otherwise it asks for facing
// and look along moveDirection, which ComputeSteering may have aimed at a detour point, and writes
// the gait.
void CharacterPathFollow::ApplyMotion() {
  AIActorBrain* brain = task->Brain();
  Character* c = brain->character;
  const CharacterMoveSettings settings = task->Settings();
  const Vec3 p = brain->GetActorPosition(0);
  const float remaining = task->cursor ? Polyline_RemainingLength(task->cursor, p) : 0.0f;
  int32_t gait = c ? c->gait : 0;
  bool turning = false, otherMove = false;
  task->CurrentMove(&turning, &otherMove);
  if (turning || otherMove) return;
  if (gait == 0 && !task->turnSuppressed) {
    bool consider = settings.turnOnSpot;
    // With a target known within the last second and more than 5 m to go, the character walks off
    // without turning first.
    if (AIActorBrain_IsTargetKnown(brain, brain->GetTargetId(), kTargetKnownAge) && remaining > kTurnSuppressLength) {
      task->turnSuppressed = 1;
      consider = false;
    }
    const Matrix3 o = brain->GetActorOrientation();
    const Vec3 forward = Vec3_Normalized(Matrix3_Column(o, 2));
    Vec3 toTarget = Vec3_Sub(lookAheadPoint, p);
    if (consider && Vec3_Normalize(&toTarget) > 0.0f) {
      float dot = Vec3_Dot(forward, toTarget);
      // Rounding can push the dot just past 1, where acos gives NaN.
      dot = dot < -1.0f ? -1.0f : dot > 1.0f ? 1.0f : dot;
      // A dot of 0.4 is about 66 degrees; smaller turns are made while walking.
      if (dot < kTurnDot) {
        float angle = std::acos(dot);
        // acos gives no side, so the sign comes from the first axis: a right-angle turn towards
        // its negative side gives about -1.57.
        if (Vec3_Dot(Matrix3_Column(o, 0), moveDirection) < 0.0f) angle = -angle;
        const bool goalAlong = Vec3_Dot(Vec3_Normalized(brain->facingGoal), toTarget) > kTurnDot;
        // The turn is sent when the facing goal already points roughly at the target, or when this
        // requester may not change the facing. Otherwise the walk below asks for the new facing
        // itself.
        if (goalAlong || !brain->CanOverride(brain->facingOwner, kMoveRequester)) {
          // Zero-filled: only the name, angle, stance and posture are written.
          if (NetMessage* m = NetMessage_Alloc(kAITurnMessage, kAITurnPayloadBytes, 0, nullptr)) {
            // The last value is 4 bytes at offset 68, so kAITurnPayloadBytes must be at least 72.
            auto* bytes = static_cast<uint8_t*>(m->payload);
            PutU32(bytes, NameHash_Compute("Corvane_Move_AITurn"));
            std::memcpy(bytes + 60, &angle, 4);
            const uint32_t stance =
                brain->justAlerted || LinkedId(c, 2) != kNoLink ? 2u : brain->alertState == 3 ? 0u : 3u;
            PutU32(bytes + 64, stance);
            PutU32(bytes + 68, uint32_t(CharacterMoveTask_TurnPostureCode(task)));
            // Keeps a second turn message from going out before the move starts; the walk clears
            // it below.
            task->turnSuppressed = 1;
            if (c) c->gait = 0;
            m->destination = kNetDestLocalObject;
            m->target = c ? c->guid : kEntityGuidNone;
            NetMessage_Route(m, true, true);
            return;
          }
        }
      }
    }
  }
  // Face and look along the way.
  const uint8_t force = task->forceNextMove;
  // Cleared once read, so one look request gets the raised priority and the next has 0 again.
  task->forceNextMove = 0;
  if (Vec3_Length(moveDirection) > 1e-5f) {
    // The second axis points down, so it is negated for up. The facing goal is the direction
    // flattened against it; SetActorFacing takes the direction as it is.
    const Vec3 up = Vec3_Scale(Matrix3_Column(brain->GetActorOrientation(), 1), -1.0f);
    brain->SetFacingGoal(Vec3_PerpendicularComponent(up, moveDirection), BTCommandPriority{0, kMoveRequester});
    brain->SetActorFacing(moveDirection, BTCommandPriority{0, kMoveRequester});
  }
  task->turnSuppressed = 0;
  brain->RequestLook(moveDirection, BTCommandPriority{force, kMoveRequester});
  gait = CharacterMoveTask_Gait(brain->GetEnclosingFactor(task), remaining, settings.slowDown,
                                c && (c->movementFlags & kSlowOnlyBit));
  // Over the last 2 m the arrival orientation's third axis is asked for after the facing along the
  // way, while the look request still follows the way.
  if (task->hasArrivalOrientation && remaining < kArrivalFacingLength && settings.faceArrival) {
    const Vec3 face = Matrix3_Column(task->arrivalOrientation, 2);
    brain->SetFacingGoal(face, BTCommandPriority{0, kMoveRequester});
    brain->SetActorFacing(face, BTCommandPriority{0, kMoveRequester});
  }
  // In cover the facing and look are still requested, but the gait stays 0.
  if (c && c->postureType == kCoverPosture) gait = 0;
  if (c) c->gait = gait;
}
