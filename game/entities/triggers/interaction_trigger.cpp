/*
 * Runs a trigger that a player sets off by asking to interact, split between an entity on the host
 * and a runtime object. The runtime object tests the local player's place and facing, queues the
 * prompt and, once a request is set, triggers and sends message 5 with the actor's guid. The
 * entity checks that the sender owns that actor, fires its event links and sends message 5 in
 * turn; message 10 does the same for the untrigger. The triggered flag on both sides keeps a
 * repeated message 5 from firing again. What the entity writes as state must match, field for
 * field, what the runtime object reads.
 */
#include "game/entities/triggers/interaction_trigger.h"

#include <cmath>
#include <cstring>
#include <new>

#include "entity/core/entity_set.h"
#include "entity/engine_classes/engine_classes.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/streams/chunk_stream.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_control.h"
#include "game/entities/game_entities_service.h"
#include "game/entities/triggers/volume_trigger.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_prompts.h"
#include "game/player/manager/local_player_manager.h"
#include "network/base/net_message.h"
#include "resources/text/text_table.h"

namespace {
struct ItRegistries {
  EntitySet entities;
  EntitySet runtimes;
  ItRegistries() {
    EntitySet_InitEntities(&entities, 3);
    EntitySet_InitRuntime(&runtimes, 3);
  }
  ~ItRegistries() {
    EntitySet_Destroy(&entities);
    EntitySet_Destroy(&runtimes);
  }
};
ItRegistries& ItRegs() {
  static ItRegistries r;
  return r;
}

// Shared by Save and WriteState, so the order here is fixed by two readers:
// InteractionTrigger::Load and InteractionTriggerRuntime::ReadState. It writes 25 bytes: 1 for the
// flag, 4 for the angle, 12 for the direction and 8 for the two text words.
void ItWriteFields(ChunkWriter* w, uint8_t facingRequired, float maxAngle, const Vec3& d, uint32_t table,
                   uint32_t key) {
  ChunkWriter_WriteU8(w, facingRequired);
  ChunkWriter_WriteF32(w, maxAngle);
  ChunkWriter_WriteF32(w, d.x);
  ChunkWriter_WriteF32(w, d.y);
  ChunkWriter_WriteF32(w, d.z);
  ChunkWriter_WriteU32(w, table);
  ChunkWriter_WriteU32(w, key);
}

bool ItInvert(uint32_t flags) { return (flags & kVolumeTriggerInvert) != 0; }
}  // namespace

// The actor word of messages 5 (and 32896): 4 bytes when present. False for
// any other length (the message is then dropped whole).
bool TriggerMessage_ActorPayload(const NetMessage* m, EntityGuid* actor, bool* present) {
  *present = false;
  if (!m->payload || m->payloadLength == 0) return true;
  if (m->payloadLength != 4) return false;
  // Copied as bytes because the payload need not be aligned for a 32-bit read.
  std::memcpy(actor, m->payload, 4);
  *present = true;
  return true;
}

EntitySet* InteractionTriggerRegistry() { return &ItRegs().entities; }
EntitySet* InteractionTriggerRuntimeRegistry() { return &ItRegs().runtimes; }

InteractionTrigger* InteractionTrigger_Find(EntityGuid guid) {
  return static_cast<InteractionTrigger*>(EntitySet_FindEntityByGuid(InteractionTriggerRegistry(), guid));
}

// Null when there is no player manager, when the player has no body, or when the body's guid isn't
// in the actor registry. Callers must allow for all three.
Actor* InteractionTrigger_LocalActor() {
  LocalPlayerManager* m = LocalPlayerManager_Get();
  return m && m->bodyId != kEntityGuidNone ? ActorRegistry_Find(m->bodyId) : nullptr;
}

// ---- the host's entity

InteractionTrigger::InteractionTrigger(EntityGuid id, uint16_t cls) : VolumeTrigger(cls, id) {
  flags |= kVolumeTriggerReplicated;
  EntitySet_InsertEntity(InteractionTriggerRegistry(), this);
}

InteractionTrigger::~InteractionTrigger() { EntitySet_RemoveEntityBoth(InteractionTriggerRegistry(), this); }

Entity* InteractionTrigger_Create(EntityGuid guid) { return new (std::nothrow) InteractionTrigger(guid); }

bool InteractionTrigger::HandleMessage(NetMessage* m) { return InteractionTrigger_HandleMessage(this, m); }

// Decides by message type who may speak. Message 5 is taken from the host or from the owner of the
// actor it names, message 10 from the host or the owner of the current interactor, and other types
// from the host alone.
bool InteractionTrigger_HandleMessage(InteractionTrigger* t, NetMessage* m) {
  if (m && m->type == 5) {
    EntityGuid actor = kEntityGuidNone;
    bool present = false;
    if (!TriggerMessage_ActorPayload(m, &actor, &present))
      return TriggerMessage_Drop(m, "Interaction trigger", "bad payload length");
    // A request names the actor of the machine that sends it.
    if (!TriggerMessage_FromHost(m) && !(present && TriggerMessage_FromOwnerOf(m, actor)))
      return TriggerMessage_Drop(m, "Interaction trigger", "the actor is not the sender's");
    // The first request wins: while the trigger is set, a later one is consumed without replacing
    // the interactor. The interactor is stored before OnTrigger so that it is already in place
    // when the event links fire.
    if (EntityCore_IsRunning(t) && !(t->flags & kVolumeTriggerTriggered)) {
      if (present) t->interactor = actor;
      t->OnTrigger();
    }
    return true;
  }
  if (m && m->type == 10 && !TriggerMessage_FromHost(m) && !TriggerMessage_FromOwnerOf(m, t->interactor))
    return TriggerMessage_Drop(m, "Interaction trigger", "not from the interactor's machine");
  if (m && m->type != 10 && !TriggerMessage_FromHost(m))
    return TriggerMessage_Drop(m, "Interaction trigger", "not from the host");
  return t->VolumeTrigger::HandleMessage(m);
}

void InteractionTrigger::Save(ChunkWriter* writer) {
  ChunkWriter_WriteU32(writer, kInteractionTriggerVersion);
  VolumeTrigger::Save(writer);
  ItWriteFields(writer, facingRequired, maxAngle, facingDirection, promptTextTable, promptTextKey);
}

void InteractionTrigger::Load(ChunkReader* reader) {
  uint32_t version = 0;
  ChunkReader_ReadU32(reader, &version);
  VolumeTrigger::Load(reader);
  // Set again after the base load, in case the flags it read lack this bit.
  flags |= kVolumeTriggerReplicated;
  ChunkReader_ReadU8(reader, &facingRequired);
  ChunkReader_ReadF32(reader, &maxAngle);
  ChunkReader_ReadF32(reader, &facingDirection.x);
  ChunkReader_ReadF32(reader, &facingDirection.y);
  ChunkReader_ReadF32(reader, &facingDirection.z);
  // Version 0 ends at the direction and keeps the text words it had.
  if (version >= 1) {
    ChunkReader_ReadU32(reader, &promptTextTable);
    ChunkReader_ReadU32(reader, &promptTextKey);
  }
  // Version 1 alone carries one more word, which must be read to keep the stream in step. A value
  // above kInteractionLegacyPromptLast clears both text words.
  if (version == 1) {
    uint32_t legacyPrompt = 0;
    ChunkReader_ReadU32(reader, &legacyPrompt);
    if (legacyPrompt > kInteractionLegacyPromptLast) promptTextTable = promptTextKey = 0;
  }
}

void InteractionTrigger::SendRuntimeCreate(uint32_t playerId, bool notInGuidTable) {
  if (TriggerMessage_AnnouncesHere()) VolumeTrigger::SendRuntimeCreate(playerId, notInGuidTable);
}

void InteractionTrigger::WriteState(ChunkWriter* writer) {
  VolumeTrigger::WriteState(writer);
  ItWriteFields(writer, facingRequired, maxAngle, facingDirection, promptTextTable, promptTextKey);
}

void InteractionTrigger::SendInitialState(uint8_t state) {
  VolumeTrigger::SendInitialState(state);
  // This calls the override above, so the TriggerMessage_AnnouncesHere test still applies.
  if (state == 1 && IsReplicated()) SendRuntimeCreate(kEntityGuidNone, false);
}
void InteractionTrigger::OnTrigger() { InteractionTrigger_OnTrigger(this); }
void InteractionTrigger::OnUntrigger() { InteractionTrigger_OnUntrigger(this); }

void InteractionTrigger_OnTrigger(InteractionTrigger* t) {
  // Makes the links fire once per change of state, however often the trigger is called.
  if (t->flags & kVolumeTriggerTriggered) return;
  EngineClass_FireEventLinks(t, kTriggerKeyTriggered);
  t->flags |= kVolumeTriggerTriggered;
  TriggerMessage_Send(t->guid, 5, nullptr, true);
}

void InteractionTrigger_OnUntrigger(InteractionTrigger* t) {
  if (!(t->flags & kVolumeTriggerTriggered)) return;
  EngineClass_FireEventLinks(t, kTriggerKeyUntriggered);
  t->flags &= ~kVolumeTriggerTriggered;
  t->triggeringGuid = kEntityGuidNone;
  // A once-only trigger is switched off here and not when it fires, so its untriggered links still
  // get their turn.
  if (t->flags & kVolumeTriggerOnce) EntityCore_SetActive(t, false);
  // Cleared so that the former interactor's machine has no further say over message 10.
  t->interactor = kEntityGuidNone;
  TriggerMessage_Send(t->guid, 10, nullptr, true);
}

// ---- the runtime object

InteractionTriggerRuntime::InteractionTriggerRuntime(EntityGuid id, uint16_t cls) : VolumeTriggerRuntime(cls, id) {
  EntitySet_InsertRuntime(InteractionTriggerRuntimeRegistry(), this);
}

InteractionTriggerRuntime::~InteractionTriggerRuntime() {
  EntitySet_RemoveRuntimeBoth(InteractionTriggerRuntimeRegistry(), this);
}

RuntimeObject* InteractionTriggerRuntime_Create(NetMessage* message) {
  if (!message || message->type != 153) return nullptr;
  auto* o = new (std::nothrow) InteractionTriggerRuntime(message->target);
  if (!o) return nullptr;
  o->ownState = 1;
  o->inheritedState = 1;
  o->HandleMessage(message);
  return o;
}

// The engine block, then the fields; a payload too short for them changes
// none of them.
bool InteractionTriggerRuntime::ReadState(ChunkReader* reader) {
  if (!VolumeTriggerRuntime::ReadState(reader)) return false;
  // 25 is the size ItWriteFields produces. Testing it before the first read is what keeps a short
  // payload from changing only some of the fields.
  if (ChunkReader_BytesAvailable(reader) < 25) return false;
  float angle = 0.0f;
  ChunkReader_ReadU8(reader, &facingRequired);
  ChunkReader_ReadF32(reader, &angle);
  ChunkReader_ReadF32(reader, &facingDirection.x);
  ChunkReader_ReadF32(reader, &facingDirection.y);
  ChunkReader_ReadF32(reader, &facingDirection.z);
  ChunkReader_ReadU32(reader, &promptTextTable);
  ChunkReader_ReadU32(reader, &promptTextKey);
  // The cosine is stored once so that the facing test needs only a dot product: a limit of 60
  // degrees becomes 0.5.
  cosMaxAngle = std::cos(angle * kInteractionDegrees);
  return true;
}

bool InteractionTriggerRuntime::HandleMessage(NetMessage* m) { return InteractionTriggerRuntime_HandleMessage(this, m); }
void InteractionTriggerRuntime::OnTrigger() { InteractionTriggerRuntime_OnTrigger(this); }
void InteractionTriggerRuntime::OnUntrigger() { InteractionTriggerRuntime_OnUntrigger(this); }
bool InteractionTriggerRuntime::ShouldTrigger() {
  // The flag is tested here because EnterTest looks only at the request and the stance.
  return !(flags & kVolumeTriggerTriggered) && InteractionTriggerRuntime_EnterTest(this);
}
bool InteractionTriggerRuntime::ShouldUntrigger() { return InteractionTriggerRuntime_LeaveTest(this); }
bool InteractionTriggerRuntime::EvaluateCondition() { return InteractionTriggerRuntime_LocalPlayerInside(this); }

bool InteractionTriggerRuntime_HandleMessage(InteractionTriggerRuntime* o, NetMessage* m) {
  // Stricter than the entity's handler: a runtime object takes nothing from another player's
  // machine, not even from the interactor's.
  if (m && !TriggerMessage_FromHost(m)) return TriggerMessage_Drop(m, "Interaction trigger runtime", "not from the host");
  if (m && m->type == 5) {
    EntityGuid actor = kEntityGuidNone;
    bool present = false;
    if (!TriggerMessage_ActorPayload(m, &actor, &present))
      return TriggerMessage_Drop(m, "Interaction trigger runtime", "bad payload length");
    if (EntityCore_IsRunning(o) && !(o->flags & kVolumeTriggerTriggered)) {
      if (present) o->interactor = actor;
      o->OnTrigger();
    }
    return true;
  }
  return o->VolumeTriggerRuntime::HandleMessage(m);
}

bool InteractionTriggerRuntime_LocalPlayerInside(InteractionTriggerRuntime* o) {
  Actor* a = InteractionTrigger_LocalActor();
  return a && o->ContainsPoint(a->GetPosition());
}

bool InteractionTriggerRuntime_FacingOk(InteractionTriggerRuntime* o) {
  Actor* a = InteractionTrigger_LocalActor();
  if (!a) return false;
  Vec3 facing = Matrix3_Column(a->GetOrientation(), 2);
  // Looking up or down must not count against the player, so only the ground direction is
  // compared. A facing of (0.6, 0.8, 0) becomes (0.6, 0, 0) and, scaled by its length of 0.6, (1,
  // 0, 0).
  facing.y = 0.0f;
  const float length = std::sqrt(facing.x * facing.x + facing.z * facing.z);
  // A facing straight up or down has no direction on the ground.
  if (!(length > 0.0f)) return false;
  facing = Vec3_Scale(facing, 1.0f / length);
  // A larger cosine means a smaller angle, so the player must be strictly inside the limit.
  // facingDirection is used as stored; the limit is a true angle only if that is a unit vector.
  return Vec3_Dot(facing, o->facingDirection) > o->cosMaxAngle;
}

// Steps 1 and 2 of both offers: occupancy (not needed with the invert
// flag), not triggered, facing.
bool InteractionTriggerRuntime_MayOffer(InteractionTriggerRuntime* o) {
  if (!ItInvert(o->flags) && !InteractionTriggerRuntime_LocalPlayerInside(o)) return false;
  if (o->flags & kVolumeTriggerTriggered) return false;
  return !o->facingRequired || InteractionTriggerRuntime_FacingOk(o);
}

// Queues prompt 62 with the text when it exists and the action is enabled.
void InteractionTriggerRuntime_QueuePrompt(InteractionTriggerRuntime* o, uint32_t action) {
  HudPrompts* hud = HudPrompts_Get();
  // Nothing is queued without a text. The object's guid goes with the prompt, and OnTrigger uses
  // the same guid to remove it.
  if (!TextTable_Contains(o->promptTextTable, o->promptTextKey) || !hud->HudPrompt_IsActionEnabled(action)) return;
  hud->HudPrompt_Queue(kInteractionPrompt, TextTable_Find(o->promptTextTable, o->promptTextKey), 999, o->guid);
}

// True means the player may interact, not that a prompt is showing: QueuePrompt may have skipped
// it for a missing text or a disabled action.
bool InteractionTriggerRuntime_Offer(InteractionTriggerRuntime* o) {
  if (!InteractionTriggerRuntime_MayOffer(o)) return false;
  InteractionTriggerRuntime_QueuePrompt(o, kInteractionActionInteract);
  return true;
}

// Waiting for the stance change: over once the actor has left stance 1.
bool InteractionTriggerRuntime_EnterTest(InteractionTriggerRuntime* o) {
  // Normally the request alone decides. While waiting, the request is still set, so the actor's
  // stance has to hold the trigger back until it changes.
  if (!o->waitingForStance) return o->requested != 0;
  Actor* a = InteractionTrigger_LocalActor();
  return a ? a->stance != 1 : o->requested != 0;
}

bool InteractionTriggerRuntime_LeaveTest(InteractionTriggerRuntime* o) {
  if (!(o->flags & kVolumeTriggerTriggered)) return false;
  Actor* a = ActorRegistry_Find(o->interactor);
  // If the interactor is gone or no longer controlled by a player, this test doesn't untrigger the
  // object.
  if (!a || !Actor_IsPlayerControlled(a)) return false;
  // Without the invert flag this is true when the player is outside (false == false); with it,
  // when the player is inside (true == true).
  return InteractionTriggerRuntime_LocalPlayerInside(o) == ItInvert(o->flags);
}

// A request from an actor in stance 1 takes two calls. The first sets stance 0 and
// waitingForStance, takes the triggered flag back and sends nothing, with requested still 1. Once
// the stance has changed, EnterTest passes and the second call clears waitingForStance, records
// the interactor, clears the request and sends message 5.
void InteractionTriggerRuntime_OnTrigger(InteractionTriggerRuntime* o) {
  if (!(o->flags & kVolumeTriggerTriggered) && LocalPlayerManager_Get()) {
    o->flags |= kVolumeTriggerTriggered;
    o->waitingForStance = 0;
    Actor* a = InteractionTrigger_LocalActor();
    bool standingUp = false;
    if (o->requested && a) {
      a->interacting = 1;
      if (a->stance == 1) {
        Actor_SetStance(a, 0, false);
        o->waitingForStance = 1;
        // ShouldTrigger refuses a triggered object, so leaving the flag set would block the second
        // call.
        o->flags &= ~kVolumeTriggerTriggered;
        standingUp = true;
      }
    }
    if (!standingUp) {
      o->interactor = a ? a->guid : kEntityGuidNone;
      o->requested = 0;
      // The actor's guid must go along, because the entity refuses a message 5 from a player's
      // machine that names no actor of its own.
      if (a) TriggerMessage_Send(o->guid, 5, &a->guid, false);
    }
  }
  // Runs on every call, even when the object was already triggered, so a prompt left in the queue
  // is cleared too.
  HudPrompts_Get()->HudPrompt_Remove(kInteractionPrompt, o->guid);
}

void InteractionTriggerRuntime_OnUntrigger(InteractionTriggerRuntime* o) {
  if (!(o->flags & kVolumeTriggerTriggered)) return;
  o->interactor = kEntityGuidNone;
  o->flags &= ~kVolumeTriggerTriggered;
  // No actor is named here; the entity checks the sender against the interactor it stored itself.
  TriggerMessage_Send(o->guid, 10, nullptr, false);
}
