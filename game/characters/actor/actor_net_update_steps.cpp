// The steps of a body's update record (message 152) that reach beyond the
// body's own flags: the network-driven physics mark, the corpse notice, the
// scope overlay, the animation record, the speed mode of a running move
// request, the fall hand-over and the re-enabled physics body.
#include "game/characters/actor/actor_net_update_steps.h"

#include <cmath>
#include <cstring>

#include "animation/services/camera_service.h"
#include "entity/objects/services/object_model.h"
#include "game/flow/services/damage_record.h"
#include "animation/character/char_anim_ctrl.h"
#include "app/console.h"
#include "app/console_registry.h"
#include "entity/core/entity_delivery.h"
#include "entity/placed/transform_history.h"
#include "foundation/math/quat.h"
#include "game/characters/actor/actor_messages.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_damage.h"
#include "game/characters/actor/actor_hit_reactions.h"
#include "game/characters/actor/actor_falling.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/actor/actor_update.h"
#include "game/characters/character/character.h"
#include "game/characters/character/character_net.h"
#include "game/characters/character/corpse_loot.h"
#include "game/characters/moves/carry_moves.h"
#include "game/characters/moves/game_move.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_notices.h"
#include "game/flow/services/hud_optics.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_scores.h"
#include "network/base/net_game.h"
#include "physics/bodies/physics_handle.h"
#include "physics/characters/char_physics.h"

namespace {
constexpr uint32_t kUpdateNetDriven = 1u << 18;
constexpr uint32_t kUpdateScoped = 1u << 24;
constexpr uint32_t kScopeShake = 0xC7C559DFu;

uint32_t RecordU32(const uint8_t* r, uint32_t at) {
  uint32_t v;
  std::memcpy(&v, r + at, 4);
  return v;
}
float RecordF32(const uint8_t* r, uint32_t at) {
  float v;
  std::memcpy(&v, r + at, 4);
  return v;
}
// The network's replication trace, read by its name (the network comes
// later in the build).
bool BoolVariable(const char16_t* name) {
  ConsoleVariable* v = Console_FindVariable(name);
  return v && v->type == kConsoleVarBool && *static_cast<const bool*>(v->desc.storage);
}
bool ReplicationTracing() { return BoolVariable(u"Network.TraceReplication"); }
// The match rules' trace, read by its name too.
bool RulesTracing() { return BoolVariable(u"Corvane.TraceRules"); }
}  // namespace

bool ActorNet_HasAuthority() { return !NetGame_IsNetworked() || NetGame_IsHost(); }

bool ActorNetUpdate_Teleports(const Actor* a, bool allowTeleport) {
  if (!allowTeleport || !a->history) return false;
  if (Actor_IsDeadReplicated(a) || a->health <= 0.0f) return true;
  const GameMove* move = Actor_GetCurrentMove(a);
  return !(move && (move->flags & kMovePositionKindMask) == kMovePositionModeBlend);
}

void ActorNetUpdate_NetDriven(Actor* a, bool driven) {
  if (!Actor_IsPlayerBody(a) || ActorNet_HasAuthority()) return;
  if (driven == ((a->flags & kUpdateNetDriven) != 0)) return;
  if (driven) a->flags |= kUpdateNetDriven;
  else a->flags &= ~kUpdateNetDriven;
  if (!a->charPhysics) return;
  if (driven) CharPhysics_AcquireFlag(a->charPhysics, 0);
  else CharPhysics_ReleaseFlag(a->charPhysics, 0, false);
}

void ActorNetUpdate_CorpsePlaced(Actor* a, bool placed, float carryStart) {
  const bool was = a->corpsePlaced != 0;
  a->corpsePlaced = placed ? 1 : 0;
  a->carriesFlag = placed ? 1 : 0;  // the body's flag-carrier byte
  if (placed != was && RulesTracing())
    Console_PrintfNarrow("Corvane.TraceRules: body %u %s", a->guid, placed ? "carries a flag" : "no longer carries a flag");
  if (placed != was) {
    const float time = GameMultiplayerScores_Get()->ModeClock() + a->flagCarryStart;
    HudNotices_Get()->Notice_PostModeEvent(a->GetHealth() <= 0.0f, 0, 0, a->playerId, time, 0);
    if (was) Actor_ClearTeamMarkers(a);
  }
  a->flagCarryStart = carryStart;
}

void ActorNetUpdate_ScopeOverlay(Actor* a) {
  if (!Actor_IsPlayerControlled(a)) return;
  const bool on = (a->flags & kUpdateScoped) != 0;
  if (a->hud) HudOptics_Get()->Hud_SetScopeOverlay(a->hud, on);
  CameraService* cameras = CameraService_Get();
  if (on && a->soundIdA == -1) {
    a->soundIdA = cameras->CameraShake_StartFor(kScopeShake, kEntityGuidNone);
  } else if (!on && a->soundIdA != -1) {
    cameras->CameraShake_Stop(a->soundIdA);
    a->soundIdA = -1;
  }
}

void Actor_PlayAnimRecord(Actor* a, float start, uint32_t index, const Vec3& position, const Quat& rotation,
                          uint32_t flags) {
  AnimSequenceRequest request;
  // A start time the sender cannot have meant counts as none.
  request.startTime = std::isfinite(start) ? start : -1e30f;
  request.sequenceId = index;
  request.parameters[0] = flags & 7u;
  request.position = position;
  request.rotation = rotation;
  a->PlayAnimSequence(request);
}

void ActorNetUpdate_AnimRecord(Actor* a, const uint8_t* record) {
  Vec3 position;
  Quat rotation;
  std::memcpy(&position, record + kCreateAnimPosition, 12);
  std::memcpy(&rotation, record + kCreateAnimRotation, 16);
  Actor_PlayAnimRecord(a, RecordF32(record, kCreateAnimStart), RecordU32(record, kCreateAnimIndex), position, rotation,
                       RecordU32(record, kCreateAnimFlags));
}

uint32_t ActorNetUpdate_SpeedMode(const Actor* a, uint32_t recordMode) {
  if (!(a->flags & kUpdateNetDriven)) return recordMode;
  Vec3 direction{0, 0, 0};
  int32_t mode = 0;
  return Actor_GetMoveRequest(a, &direction, &mode) ? uint32_t(mode) : recordMode;
}

void ActorNetUpdate_Airborne(Actor* a, bool airborne) {
  const bool was = (a->flags & kActorFlagAirborne) != 0;
  if (airborne == was) return;
  if (airborne) {
    a->flags |= kActorFlagAirborne;
    Actor_RequestFallMove(a);
  } else {
    a->flags &= ~kActorFlagAirborne;
    Actor_ForwardFallDamage(a, a->GetPosition().y - a->fallStartHeight);
  }
}

void ActorNetUpdate_EnableBody(Actor* a) {
  if (!Actor_IsPlayerBody(a) || Actor_IsPlayerControlled(a) || a->GetHealth() <= 0.0f) return;
  if (a->charPhysics && a->charPhysics->handle && a->charPhysics->handle->body)
    PhysicsHandle_SetDisabled(a->charPhysics->handle, false);
}

void ActorNetUpdate_FallWhenDead(Actor* a, const NetDeathPlace* place) {
  if (ActorNet_HasAuthority() || !(a->GetHealth() <= 0.0f)) return;
  if (Actor_IsLocalPlayers(a) && !(a->flags & kUpdateNetDriven)) return;
  if (Actor_IsRagdolled(a)) {
    // The host's hit message, which came first, began the fall where the
    // history draws the copy (behind the host's records, and they a frame
    // behind the soldier): a fall only just begun is moved to begin where
    // the host's did, and lies where the host's lies.
    if (place && a->history && Actor_MoveFreshFall(a, place->position) && ReplicationTracing()) {
      Console_PrintfNarrow("Network.TraceReplication: body %u falls from %.2f %.2f %.2f", a->guid,
                           double(place->position.x), double(place->position.y), double(place->position.z));
    }
    return;
  }
  // The copy is drawn from its history, a delay behind the host's records
  // (on a machine that lags, seconds behind them): falling from there it
  // would lie where the soldier stood a moment before he died, for good,
  // since the host sends no record of a dead soldier's body. It falls from
  // where the host's record says he died.
  if (place && a->history) {
    Quat q = place->rotation;
    Quat_Normalize(&q);
    Matrix3 rotation;
    Quat_ToMatrix3(q, &rotation);
    Actor_SetTransform(a, place->position, rotation);
    if (a->charPhysics) CharPhysics_SetTransform(a->charPhysics, q, place->position, true);
  }
  // The host decided the death and sends no damage record of it here: the
  // death reaction of a lethal hit plays without one (no hit part, no
  // push), once; a hit message that came first played it already. The
  // body is not marked dead here: the host's hit message, which may come
  // after this record, marks it and runs the kill's notices.
  if (!(a->flags & kActorFlagDeathReactionSent)) {
    DamageRecord r;
    r.header[0] = r.header[1] = r.header[2] = kEntityGuidNone;
    DamageRecord_SetHitPoint(&r, a->GetPosition());
    DamageRecord_SetHitPart(&r, -1);
    Actor_OnDamageReaction(a, r);
  }
  // A death move hands the body to its ragdoll when it ends; without one
  // the body falls now (every record asks again until it lies).
  CharAnimCtrl* c = a->animController;
  if (!Actor_IsRagdolled(a) && c && !(c->deathAnimId && CharAnimCtrl_IsDeathAnimRunning(c)))
    Actor_StartRagdoll(a, Vec3{0, 0, 0}, a->GetPosition(), nullptr, nullptr);
  if (Actor_IsRagdolled(a) && ReplicationTracing()) {
    const Vec3 at = a->GetPosition();
    Console_PrintfNarrow("Network.TraceReplication: body %u falls at %.2f %.2f %.2f", a->guid, double(at.x),
                         double(at.y), double(at.z));
  }
}

void ActorNetUpdate_TakeOverFromRecords(Actor* a) {
  if (!a->placedByRecords || !a->history || !Actor_IsLocalPlayers(a)) return;
  a->placedByRecords = 0;
  if (a->history->newest == kTransformHistoryEmpty) return;
  Matrix3 rotation;
  Quat_ToMatrix3(TransformHistory_LatestRotation(a->history), &rotation);
  const Vec3 position = TransformHistory_LatestPosition(a->history);
  Actor_SetTransform(a, position, rotation);
  if (a->charPhysics) CharPhysics_SetTransform(a->charPhysics, TransformHistory_LatestRotation(a->history), position, true);
}

void ActorNetUpdate_AskFirstState(Actor* a) {
  if (ActorNet_HasAuthority() || (a->bodyFlags & kBodyFlagInitialState) || CharacterRegistry_Find(a->guid)) return;
  // A copy made from an update record (the host made the soldier before
  // this machine joined, or its announcement was lost) knows neither its
  // entry nor its model: the host's Character sends its first state on
  // request (asked again at most once a window while none has come).
  RuntimeClass_RequestAnnounce(a->guid, a->classId);
}
