// InteractionTrigger (class 32794, "CORVANE_ENTITYCLASS_INTERACTION_TRIGGER"):
// a place the local player acts on. While the player stands in the volume
// (anywhere with the invert flag), facing the stored direction when asked,
// the HUD offers prompt 62; pressing interact fires the trigger for
// everybody. The host's entity never tests by itself (it is replicated):
// the runtime object on each machine decides from the local player's input
// and asks the host's entity (message 5 with the actor), which fires its
// event links and tells every runtime object.
//
//   // the player controller, each frame while the body is free:
//   GameEntitiesTriggers_Get()->InteractionTriggers_Update(body, interactPressed);
#pragma once
#include <cstdint>

#include "entity/engine_classes/logic/volume_trigger.h"
#include "foundation/ids/entity_ids.h"
#include "game/player/services/game_entities_triggers.h"

struct Actor;
struct EntitySet;

constexpr uint16_t kInteractionTriggerClassId = 32794;
constexpr const char* kInteractionTriggerClassName = "CORVANE_ENTITYCLASS_INTERACTION_TRIGGER";
constexpr uint32_t kInteractionTriggerVersion = 2;
// A version-1 record's legacy prompt numbers above this have no text.
constexpr uint32_t kInteractionLegacyPromptLast = 80;
constexpr uint32_t kInteractionPrompt = 62;
constexpr uint32_t kInteractionActionInteract = 45;
constexpr float kInteractionDegrees = 0.017453292f;

class InteractionTrigger : public VolumeTrigger {
 public:
  explicit InteractionTrigger(EntityGuid guid, uint16_t classId = kInteractionTriggerClassId);
  ~InteractionTrigger() override;

  bool HandleMessage(NetMessage* message) override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  void OnTrigger() override;
  void OnUntrigger() override;
  void WriteState(ChunkWriter* writer) override;
  // Nothing from a network client's copy (TriggerMessage_AnnouncesHere).
  void SendRuntimeCreate(uint32_t playerId, bool notInGuidTable) override;
  // Coming up active makes the runtime object that offers the prompt.
  void SendInitialState(uint8_t state) override;
  EntityGuid FindTriggeringObject() override { return kEntityGuidNone; }
  int32_t QueryCount() override { return 0; }
  virtual EntityGuid GetInteractor() { return interactor; }

  uint8_t facingRequired = 0;
  float maxAngle = 0.0f;
  Vec3 facingDirection{0, 0, 0};
  uint32_t promptTextTable = 0;
  uint32_t promptTextKey = 0;
  EntityGuid interactor = kEntityGuidNone;
};

class InteractionTriggerRuntime : public VolumeTriggerRuntime {
 public:
  explicit InteractionTriggerRuntime(EntityGuid guid, uint16_t classId = kInteractionTriggerClassId);
  ~InteractionTriggerRuntime() override;

  bool HandleMessage(NetMessage* message) override;
  void OnTrigger() override;
  void OnUntrigger() override;
  bool ReadState(ChunkReader* reader) override;
  bool ShouldTrigger() override;
  bool ShouldUntrigger() override;
  bool EvaluateCondition() override;

  EntityGuid interactor = kEntityGuidNone;
  uint8_t facingRequired = 0;
  float cosMaxAngle = 1.0f;
  Vec3 facingDirection{0, 0, 0};
  uint32_t promptTextTable = 0;
  uint32_t promptTextKey = 0;
  uint8_t requested = 0;
  uint8_t waitingForStance = 0;
};

Entity* InteractionTrigger_Create(EntityGuid guid);
RuntimeObject* InteractionTriggerRuntime_Create(NetMessage* message);
// The host's entity: 5 (from the machine of the actor it names) fires it.
bool InteractionTrigger_HandleMessage(InteractionTrigger* trigger, NetMessage* message);
void InteractionTrigger_OnTrigger(InteractionTrigger* trigger);
void InteractionTrigger_OnUntrigger(InteractionTrigger* trigger);
// The local player's actor (through the local player manager); null
// without one.
Actor* InteractionTrigger_LocalActor();
// The local actor's position lies in the volume.
bool InteractionTriggerRuntime_LocalPlayerInside(InteractionTriggerRuntime* object);
// The local actor's horizontal facing, normalised, against the stored
// direction: strictly above the cosine. False without a local actor or a
// facing with no horizontal part.
bool InteractionTriggerRuntime_FacingOk(InteractionTriggerRuntime* object);
// Whether this trigger takes the interaction this frame (prompt 62 queued).
bool InteractionTriggerRuntime_Offer(InteractionTriggerRuntime* object);
bool InteractionTriggerRuntime_EnterTest(InteractionTriggerRuntime* object);
bool InteractionTriggerRuntime_LeaveTest(InteractionTriggerRuntime* object);
void InteractionTriggerRuntime_OnTrigger(InteractionTriggerRuntime* object);
void InteractionTriggerRuntime_OnUntrigger(InteractionTriggerRuntime* object);
bool InteractionTriggerRuntime_HandleMessage(InteractionTriggerRuntime* object, NetMessage* message);
// The registries (8 buckets each); InteractionTrigger_Find by GUID.
EntitySet* InteractionTriggerRegistry();
EntitySet* InteractionTriggerRuntimeRegistry();
InteractionTrigger* InteractionTrigger_Find(EntityGuid guid);
// Steps 1 and 2 of the offers: occupancy (skipped with the invert flag),
// not triggered, the facing when required.
bool InteractionTriggerRuntime_MayOffer(InteractionTriggerRuntime* object);
// Queues prompt 62 with the trigger's text when the text exists and the
// action is enabled.
void InteractionTriggerRuntime_QueuePrompt(InteractionTriggerRuntime* object, uint32_t action);
// The actor word of a request: none, or exactly 4 bytes; false for any
// other length.
bool TriggerMessage_ActorPayload(const NetMessage* message, EntityGuid* actor, bool* present);
