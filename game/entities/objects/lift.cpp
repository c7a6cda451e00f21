// The game's lift pair: the engine lift's logic part chained with the game
// entity (messages, update, enable step, saved record and full state) and
// the lift's body with its sound voice, their registries, the host-only
// rule for the lift's messages and the class table's row of class 21.
#include "game/entities/objects/lift.h"

#include <new>

#include "app/console.h"
#include "entity/core/entity_registry.h"
#include "entity/core/entity_set.h"
#include "entity/objects/services/object_model.h"
#include "entity/objects/services/object_services.h"
#include "foundation/streams/chunk_stream.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "resources/services/audio_voices.h"

namespace {
// The game lift's type answer beside class 21 (the engine lift shares the
// class id and the lift registry).
constexpr uint32_t kCorvaneLiftTypeId = 0x4C494654u;
constexpr float kLiftTraceStep = 1.0f;
bool g_traceLifts = false;

EntitySet* LiftBodySet() {
  static EntitySet set;
  static bool made = (EntitySet_InitRuntime(&set, 4), true);
  (void)made;
  return &set;
}

// The lift's messages and its body's state and sounds come only from the
// host (this machine's own messages included).
bool LiftMessageFromHost(EntityGuid guid, const NetMessage* m, const char* half) {
  if (m->sender == kNetMachineLocal || NetGame_FromThisMachine(m)) return true;
  const NetGame* game = NetGame_Get();
  if (!game || m->sender == game->hostPlayerId) return true;
  Console_PrintfNarrow("Message %u for lift %s %u from machine %u dropped: only the host sends it", uint32_t(m->type),
                       half, guid, m->sender);
  return false;
}

bool LiftHostOnlyType(uint32_t type) {
  return (type >= kLiftMsgStart && type <= kLiftMsgOptions) || type == kLiftMsgGoTo;
}

// Prints a move of kLiftTraceStep or more since the last print.
void LiftTraceMove(const char* what, EntityGuid guid, const Vec3& at, Vec3* last) {
  if (!g_traceLifts || Vec3_Length(Vec3_Sub(at, *last)) < kLiftTraceStep) return;
  *last = at;
  Console_PrintfNarrow("Corvane.TraceLifts: %s %u at (%.1f, %.1f, %.1f)", what, guid, double(at.x), double(at.y),
                       double(at.z));
}
}  // namespace

bool* Lifts_TraceSwitch() { return &g_traceLifts; }

// ---- registries -----------------------------------------------------------------------------

CorvaneLift* CorvaneLiftRegistry_Find(EntityGuid guid) {
  if (guid == kEntityGuidNone || EntityLevel_IsClearing()) return nullptr;
  Entity* e = Lift_FindByGuid(guid);
  if (!e || EntityCore_IsPending(e) || !e->IsA(kCorvaneLiftTypeId)) return nullptr;
  return static_cast<CorvaneLift*>(static_cast<GameEntity*>(static_cast<PhysicalObject*>(e)));
}

EntitySet* LiftBodyRegistry() { return LiftBodySet(); }

LiftBody* LiftBodyRegistry_Find(EntityGuid guid) {
  if (guid == kEntityGuidNone || EntityLevel_IsClearing()) return nullptr;
  RuntimeObject* o = EntitySet_FindRuntimeByGuid(LiftBodySet(), guid);
  if (!o || EntityCore_IsPending(o)) return nullptr;
  return static_cast<LiftBody*>(o);
}

void LiftBodyRegistry_Clear() { EntitySet_Clear(LiftBodySet()); }

// ---- the entity -------------------------------------------------------------------------------

CorvaneLift::CorvaneLift(EntityGuid id) : GameEntity(kLiftClassId, id) { LiftPart_Construct(this, this); }

CorvaneLift::~CorvaneLift() { LiftPart_Destruct(this, this); }

bool CorvaneLift::IsA(uint32_t id) { return id == kCorvaneLiftTypeId || GameEntity::IsA(id); }

Entity* CorvaneLift_Create(EntityGuid guid) {
  CorvaneLift* lift = new (std::nothrow) CorvaneLift(guid);
  if (!lift) return nullptr;
  // A second lift under a live GUID would stay alive but unfound.
  if (!lift->inRegistry || !lift->registered) {
    Console_PrintfNarrow("Lift %u: a live object has this GUID; not made", guid);
    delete lift;
    return nullptr;
  }
  return lift;
}

void CorvaneLift::InitialiseState() { LiftPart_Restart(this, this); }

bool CorvaneLift_HandleMessage(CorvaneLift* lift, NetMessage* m) {
  if (!m) return false;
  if (LiftHostOnlyType(m->type)) {
    if (!LiftMessageFromHost(lift->guid, m, "entity")) return true;
    const bool wasMoving = (lift->liftFlags & kLiftMoving) != 0;
    LiftPart_HandleMessage(lift, lift, m);
    const bool moving = (lift->liftFlags & kLiftMoving) != 0;
    if (g_traceLifts && moving != wasMoving)
      Console_PrintfNarrow("Corvane.TraceLifts: lift %u %s (message %u)", lift->guid, moving ? "starts" : "stops",
                           uint32_t(m->type));
    return true;
  }
  return GameEntity_HandleMessage(lift, m);
}

bool CorvaneLift::HandleMessage(NetMessage* message) { return CorvaneLift_HandleMessage(this, message); }

void CorvaneLift_Update(CorvaneLift* lift) {
  const bool wasMoving = (lift->liftFlags & kLiftMoving) != 0;
  LiftPart_Update(lift, lift);
  const bool moving = (lift->liftFlags & kLiftMoving) != 0;
  if (wasMoving) {
    LiftTraceMove("lift", lift->guid, lift->GetWorldPosition(), &lift->tracedAt);
    if (g_traceLifts && !moving) Console_PrintfNarrow("Corvane.TraceLifts: lift %u stops", lift->guid);
  }
  // Network play sends the lift's full state from the GUID table's state
  // pass; a game played alone runs no network frame to drive that pass, so
  // the lift sends it itself on every step it travels and on the one it
  // stops (its body on this machine is made from the first).
  if ((wasMoving || moving) && !NetGame_IsNetworked()) LiftPart_Announce(lift, lift);
  lift->GameEntity::Update();
}

void CorvaneLift::Update() { CorvaneLift_Update(this); }

void CorvaneLift_Save(CorvaneLift* lift, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 0);
  LiftPart_Save(lift, lift, w);
  GameEntity_Save(lift, w);
}

bool CorvaneLift_Load(CorvaneLift* lift, ChunkReader* r) {
  uint32_t version = 0;
  if (!ChunkReader_ReadChecked(r, &version, 4)) {
    Console_PrintfNarrow("Lift %u: record missing", lift->guid);
    return false;
  }
  if (!LiftPart_Load(lift, lift, r)) return false;
  if (!GameEntity_Load(lift, r)) return false;
  lift->tracedAt = lift->GetWorldPosition();
  return true;
}

void CorvaneLift::Load(ChunkReader* reader) { CorvaneLift_Load(this, reader); }
void CorvaneLift::Save(ChunkWriter* writer) { CorvaneLift_Save(this, writer); }
void CorvaneLift::NetUpdate() { LiftPart_Announce(this, this); }

// ---- the body ---------------------------------------------------------------------------------

LiftBody::LiftBody() : EntityCore(kLiftClassId, kEntityGuidNone), GameEntityBody(kLiftClassId, kEntityGuidNone) {
  voice = -1;
  inRegistry = EntitySet_InsertRuntimeUnique(LiftBodySet(), this);
}

LiftBody::~LiftBody() {
  if (voice != -1) AudioVoices_Get()->StopVoice(&voice, -1.0f, 1);
  voice = -1;
  if (inRegistry) EntitySet_RemoveRuntimeBoth(LiftBodySet(), this);
}

RuntimeObject* LiftBody_Create(NetMessage* message) {
  LiftBody* body = new (std::nothrow) LiftBody();
  if (!body) return nullptr;
  if (!body->inRegistry || !body->registered) {
    Console_PrintfNarrow("Lift body %u: a live body has this GUID; not made", body->guid);
    delete body;
    return nullptr;
  }
  if (g_traceLifts) Console_PrintfNarrow("Corvane.TraceLifts: lift body %u made", body->guid);
  if (message) body->HandleMessage(message);
  body->tracedAt = body->GetPosition();
  if (ObjectModel* model = body->GetModelInstance()) ObjectModel_SetTransform(model, body->GetPosition(), body->GetOrientation());
  return body;
}

bool LiftBody_HandleMessage(LiftBody* body, NetMessage* m) {
  if (!m) return false;
  if ((m->type == 152 || m->type == 191) && !LiftMessageFromHost(body->guid, m, "body")) return true;
  if (VoicedGameObject_HandleMessage(body, &body->voice, m)) {
    if (m->type == 152) LiftTraceMove("lift body", body->guid, body->GameObject::GetPosition(), &body->tracedAt);
    return true;
  }
  return GameEntityBody_HandleMessage(body, m);
}

bool LiftBody::HandleMessage(NetMessage* message) { return LiftBody_HandleMessage(this, message); }

void LiftBody_Step(LiftBody* body) { VoicedGameObject_StepVoice(body, body->voice); }

void LiftBody::Update() { LiftBody_Step(this); }

// ---- class table ------------------------------------------------------------------------------

void Lifts_RegisterClasses() {
  EntityRegistry_RegisterEntity(EntityClassEntry{kLiftClassId, kLiftClassName, &CorvaneLift_Create, nullptr});
  EntityRegistry_RegisterRuntime(RuntimeClassEntry{kLiftClassId, kLiftClassName, &LiftBody_Create, nullptr, nullptr});
}
