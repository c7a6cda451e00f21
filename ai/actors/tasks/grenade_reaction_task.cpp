/*
 * Watches for a live grenade nearby and drives the soldier's reaction through a small state
 * machine. Update picks up a grenade from the brain's stimulus memory and then calls Step until a
 * phase has to wait. Step plans an escape path with a child move node and two waypoint queries,
 * and from the answer either runs or cowers. grenadeId tells whether a grenade is being handled,
 * and Reset gives up that grenade together with the child and the queries. The moves themselves
 * are requested by messages posted to the brain's owner.
 */
#include "ai/actors/tasks/grenade_reaction_task.h"

#include <cstring>

#include "ai/actors/brains/ai_actor_brain.h"
#include "ai/actors/navigation/polyline_list.h"
#include "ai/actors/navigation/waypoint_graph.h"
#include "ai/actors/navigation/waypoint_query_node.h"
#include "ai/actors/tasks/say_line.h"
#include "ai/behaviour/core/bt_def_node.h"
#include "ai/behaviour/nodes/bt_movement_nodes.h"
#include "ai/behaviour/locomotion/bt_move_node.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "foundation/text/name_hash.h"
#include "game/characters/character/character.h"
#include "game/characters/character/character_posture.h"

namespace {
constexpr uint32_t kGrenadeLine = 0x6927231Fu;
constexpr uint32_t kGrenadeLineCode = 26;
constexpr uint32_t kActorBone = 0x002FBC62u;
// Serves twice: as the distance at which a grenade is noticed and as the radius the escape query
// has to leave.
constexpr float kGrenadeRadius = 15.0f;
constexpr float kFacedDot = 0.9986290f;   // within 3 degrees
constexpr float kBehindDot = -0.866f;     // beyond 150 degrees
constexpr uint32_t kMoveStopType = 187;
constexpr uint32_t kMoveRequestType = 186;

// The hash is computed on the first call and kept in the function's static; the two functions
// below do the same.
uint32_t ReactionMove() {
  static const uint32_t h = NameHash_Compute("Corvane_Move_GrenadeReaction");
  return h;
}
uint32_t LookAroundMove() {
  static const uint32_t h = NameHash_Compute("Corvane_Move_LookAround");
  return h;
}
uint32_t PosAndOriMove() {
  static const uint32_t h = NameHash_Compute("Corvane_GenericMove_With_Pos_And_Ori");
  return h;
}


// The unit vector from a to b; zero when they coincide.
Vec3 UnitFromTo(const Vec3& a, const Vec3& b) {
  Vec3 d = Vec3_Sub(b, a);
  Vec3_Normalize(&d);
  return d;
}
}  // namespace

// Queries are handed back through the instance, so nothing can be returned when there is none.
// Reset nulls both pointers, which keeps this from destroying them a second time.
BTGrenadeReactionNode::~BTGrenadeReactionNode() {
  if (instance) {
    if (fleeQuery) instance->DestroyWaypointQuery(fleeQuery);
    if (avoidQuery) instance->DestroyWaypointQuery(avoidQuery);
  }
}

bool BTGrenadeReactionNode::Load(ChunkReader* reader) {
  RecordReader in{reader};
  uint32_t version = 0;
  const BTTaskLoadHead head = BTGameTask_LoadHead(this, reader, in, 1, 2, &version);
  if (head != BTTaskLoadHead::kRead) return head == BTTaskLoadHead::kKeep;
  const uint32_t p = in.U32();
  const uint32_t id = in.U32();
  Vec3 dir{0, 0, 0};
  // Version 1 records hold no direction, so it loads as zero. The queries are not part of any
  // version; planning without a move child creates them again.
  if (version == 2) {
    dir.x = in.F32();
    dir.y = in.F32();
    dir.z = in.F32();
  }
  if (!in.ok) return false;
  phase = p;
  grenadeId = id;
  fleeDirection = dir;
  return true;
}

void BTGrenadeReactionNode::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 2);
  ChunkWriter_WriteU32(w, 0);
  BTNode_SaveBound(this, w);
  ChunkWriter_WriteU32(w, phase);
  ChunkWriter_WriteU32(w, grenadeId);
  ChunkWriter_WriteF32(w, fleeDirection.x);
  ChunkWriter_WriteF32(w, fleeDirection.y);
  ChunkWriter_WriteF32(w, fleeDirection.z);
}

bool BTGrenadeReactionNode::Start() {
  BTNode::Start();
  BTDefNode* d = GetDefinition();
  if (!d || !d->IsA(1031)) return false;
  grenadeId = kEntityGuidNone;
  phase = kGrenadeWatching;
  return true;
}

void BTGrenadeReactionNode::Stop() {
  flags &= ~kBTNodeActive;
  // The child must be stopped before Reset, which removes it.
  if (BTMoveNode* move = BTMovement_FindMoveChild(this)) move->StopMoving();
  Reset();
}

// Leaves phase alone, so callers that want to watch again set it themselves.
void BTGrenadeReactionNode::Reset() {
  grenadeId = kEntityGuidNone;
  if (instance) Brain()->reactingToGrenade = 0;
  // The child was given the queries for its path request, so it is removed before they are
  // destroyed.
  BTNode_RemoveChild(this, 5);
  if (instance) {
    if (fleeQuery) instance->DestroyWaypointQuery(fleeQuery);
    if (avoidQuery) instance->DestroyWaypointQuery(avoidQuery);
  }
  fleeQuery = avoidQuery = nullptr;
  fleeDirection = Vec3{0, 0, 0};
}

void BTGrenadeReactionNode::Say() {
  Character_SayLine(Brain()->character, kGrenadeLineCode, kGrenadeLine, false);
}

// 186 with the 72-byte record: the move's name hash first, the direction in
// the last three floats.
void BTGrenadeReactionNode::PostReactionMove() {
  // Zero-filled, so the bytes between the hash and the direction are sent as 0. The direction
  // takes 12 bytes at offset 60, which ends exactly at 72.
  uint8_t payload[72] = {};
  const uint32_t move = ReactionMove();
  std::memcpy(payload, &move, 4);
  const float dir[3] = {fleeDirection.x, fleeDirection.y, fleeDirection.z};
  std::memcpy(payload + 60, dir, sizeof(dir));
  Brain()->PostToOwner(kMoveRequestType, payload, sizeof(payload));
}

void BTGrenadeReactionNode::PostLookAround() {
  // Same message type as the reaction move, but the record is 60 bytes long because it carries no
  // direction.
  uint8_t payload[60] = {};
  const uint32_t move = LookAroundMove();
  std::memcpy(payload, &move, 4);
  Brain()->PostToOwner(kMoveRequestType, payload, sizeof(payload));
}

void BTGrenadeReactionNode::PostReactionStop() {
  const uint32_t payload[2] = {ReactionMove(), 0};
  Brain()->PostToOwner(kMoveStopType, payload, sizeof(payload));
}

void BTGrenadeReactionNode::Update(float dt) {
  if (flags & kBTNodeDone) return;
  AIActorBrain* brain = Brain();
  // The downed and the dead react no more.
  const Character* self = brain->character;
  // Returns before anything is changed, so phase and grenadeId stay as they are.
  if (self && (Character_LifeState(self) == kCharLifeDowned || self->health <= 0.0f)) return;
  // The id, not the phase, decides whether to look for a grenade: cowering ends with the id
  // cleared but the phase still at kGrenadeCower. While an id is held, including during the
  // look-around, no other grenade is considered.
  if (grenadeId == kEntityGuidNone) {
    // The grenade is the entity that made the stimulus (its thrower is the
    // memory's source).
    AIPerceptionMemory m;
    if (!brain->FindMemoryOfKind(kGrenadeStimulusKind, &m) || m.relatedId == kEntityGuidNone) return;
    // Distance is taken to the remembered position and compared squared, so the limit is 225 and a
    // grenade at exactly 15 m is ignored.
    const Vec3 d = Vec3_Sub(brain->GetActorPosition(0), m.position);
    if (!(Vec3_Dot(d, d) < kGrenadeRadius * kGrenadeRadius)) return;
    Vec3 at;
    if (!brain->GrenadePosition(m.relatedId, &at) || !brain->GrenadeIsLive(m.relatedId)) return;
    grenadeId = m.relatedId;
    phase = kGrenadePlan;
    facingTimer = 0.0f;
    brain->reactingToGrenade = 1;
  }
  if (grenadeId == kEntityGuidNone) return;
  // Several phases can pass in one update: a finished path goes from kGrenadePlan to
  // kGrenadeStartRun to kGrenadeRunning, which then waits while the grenade is present. Stopping
  // when the phase is unchanged is needed because kGrenadeFace returns true while it is still
  // turning and would otherwise loop forever.
  for (;;) {
    const uint32_t before = phase;
    if (!Step(dt) || phase == before || phase == kGrenadeWatching) break;
  }
}

// One phase's step; false when it has nothing more to do this update.
bool BTGrenadeReactionNode::Step(float dt) {
  AIActorBrain* brain = Brain();
  Vec3 grenade{0, 0, 0};
  // Looked up afresh on each step; a grenade that no longer has a position counts as gone.
  const bool present = grenadeId != kEntityGuidNone && brain->GrenadePosition(grenadeId, &grenade);
  switch (phase) {
    case kGrenadeFace: {
      if (brain->CurrentMoveId() == PosAndOriMove()) {
        PostReactionStop();  // ends the positioning move
        Say();
        phase = kGrenadeCower;
        facingTimer = 0.0f;
        return true;
      }
      if (!present) {
        Reset();
        phase = kGrenadeWatching;
        return false;
      }
      const Vec3 dir = UnitFromTo(brain->GetActorPosition(kActorBone), grenade);
      Vec3 facing{0, 0, 0};
      // Read before the new target is set, so the test below compares the target left by earlier
      // calls with the present direction to the grenade.
      brain->GetFacingTarget(&facing);
      brain->SetActorFacing(dir, BTCommandPriority{0, 1002});
      facingTimer -= dt;
      if (Vec3_Dot(facing, dir) > kFacedDot && facingTimer <= 0.0f) {
        Say();
        phase = kGrenadeCower;
      }
      return true;
    }
    case kGrenadePlan: {
      if (!present) {
        Reset();
        phase = kGrenadeWatching;
        return false;
      }
      // The phase stays at kGrenadePlan, so planning is tried again on later updates until neither
      // condition holds.
      if (brain->IsMoveRunning(21) || (brain->character && brain->character->turretId != kEntityGuidNone)) return false;
      const Vec3 self = brain->GetActorPosition(0);
      const Vec3 forward = Matrix3_Column(brain->GetActorOrientation(), 2);
      // Height is dropped from both vectors so that the angle is measured on the ground plane
      // only.
      Vec3 f{forward.x, 0, forward.z};
      Vec3 toGrenade{grenade.x - self.x, 0, grenade.z - self.z};
      Vec3_Normalize(&f);
      Vec3_Normalize(&toGrenade);
      // With forward at (0, 0, 1), a grenade straight behind gives -1 and the soldier turns to it;
      // one directly to the side gives 0 and an escape path is planned.
      if (Vec3_Dot(f, toGrenade) < kBehindDot) {
        phase = kGrenadeFace;
        return true;
      }
      // The child also marks that the path was already requested: the first pass creates it with
      // the queries, later passes only poll it.
      BTMoveNode* move = BTMovement_FindMoveChild(this);
      if (!move) {
        BTNode* child = BTNode_AddChild(this, 5);
        move = child && child->IsA(5) ? static_cast<BTMoveNode*>(child) : nullptr;
        if (!move) {
          Say();
          phase = kGrenadeCower;
          return true;
        }
        WaypointQueryNode* q = brain->CreateWaypointQuery(51);
        if (q && q->IsA(51)) {
          auto* flee = static_cast<LeaveRadiusModifiedQuery*>(q);
          flee->startWaypoint = Waypoint_FindNearest(self, brain->GetNavFilter());
          flee->startPosition = self;
          flee->centre = grenade;
          flee->radius = kGrenadeRadius;
          flee->radiusSq = kGrenadeRadius * kGrenadeRadius;
          fleeQuery = q;
        } else {
          // A query of another type cannot be filled in, so it goes back to the brain at once and
          // fleeQuery stays null.
          if (q) brain->DestroyWaypointQuery(q);
          Say();
          phase = kGrenadeCower;
        }
        avoidQuery = brain->CreateWaypointQuery(511);
        if (fleeQuery) move->RequestPathByQuery(fleeQuery, avoidQuery);
        // The avoid query may exist by now even though the flight was given up; it is kept until
        // Reset or the destructor destroys it.
        if (phase == kGrenadeCower) return true;
      }
      if (!(move->flags & kBTNodeFailed)) {
        const uint32_t state = move->GetRequestState();
        // Still planning, so wait for a later update.
        if (state != kQueryFailed && state != kQueryDone) return false;
        if (state == kQueryDone && move->path.head) {
          PolylineNode* cursor = move->path.head;
          Vec3 closest{0, 0, 0};
          bool atEnd = false;
          Polyline_FindClosestPoint(&cursor, self, 0.0f, &closest, &atEnd, nullptr);
          const Vec3 away = Vec3_Sub(closest, grenade);
          const Vec3 near = Vec3_Sub(self, grenade);
          // The path is used only if its closest point is no nearer to the grenade than the
          // soldier is. Standing 5 m away, a closest point at 6 m is accepted and one at 4 m leads
          // to cowering.
          if (Vec3_Dot(away, away) >= Vec3_Dot(near, near)) {
            // Only this direction is used, sent along with the reaction move; the child is never
            // told to walk the path.
            fleeDirection = UnitFromTo(self, closest);
            Say();
            phase = kGrenadeStartRun;
            return true;
          }
        }
      }
      // Reached by a failed request, an empty path or a path that leads closer to the grenade.
      Say();
      phase = kGrenadeCower;
      return true;
    }
    case kGrenadeCower:
      if (present) {
        // Posted again whenever another move is current, so the soldier keeps cowering until the
        // grenade is gone.
        if (brain->CurrentMoveId() != ReactionMove()) PostReactionMove();
      } else {
        Reset();
        PostReactionStop();
      }
      return false;
    case kGrenadeStartRun:
      PostReactionMove();
      phase = kGrenadeRunning;
      return true;
    case kGrenadeRunning: {
      // Both must be over, the reaction move and the grenade, before the soldier goes on.
      if (brain->CurrentMoveId() == ReactionMove() || present) return false;
      // With a valid target the look-around is skipped and the node goes straight back to
      // watching.
      if (brain->IsTargetValid(brain->GetTargetId(), 5.0f)) {
        Reset();
        phase = kGrenadeWatching;
        return false;
      }
      PostLookAround();
      phase = kGrenadeLookAround;
      return true;
    }
    case kGrenadeLookAround:
      if (brain->CurrentMoveId() != LookAroundMove()) {
        Reset();
        phase = kGrenadeWatching;
      }
      return false;
    default:
      return false;
  }
}
