// The game's volume trigger (class 78, "OrvexEntityClass_VolumeTrigger"):
// the engine's volume trigger told what to look for by a trigger-by mask
// (bits 0..10; higher bits are ignored, the first bit that finds something
// decides):
//   0 the character of the specific GUID   1 any player's character
//   2 any character (character tree)       3 the vehicle `vehicleGuid`
//   4 every player with a character (1000)  5, 6 the characters of players
//   1000 and 1001                          7, 8 a player of role 1, role 0
//   9 any non-player character             10 trip mines, tested by the
//   runtime objects on every machine (also makes the entity replicated, so
//   it does no tests of its own).
//
//   Entity* e = CorvaneVolumeTrigger_Create(guid);   // class table
//   EntityGuid inside = VolumeTrigger_FindInside(t);  // 999: nothing
//
// The helpers at the end are shared by the game's triggers: who may send
// them a message from another machine.
#pragma once
#include <cstdint>

#include "entity/engine_classes/logic/volume_trigger.h"
#include "foundation/ids/entity_ids.h"

class GameEntity;
struct EntitySet;

constexpr uint32_t kCorvaneVolumeTriggerVersion = 1;
constexpr uint32_t kVolumeTriggerDefaultMask = 0x2u;
constexpr uint32_t kVolumeTriggerMaskBits = 0x7FFu;  // bits 0..10
constexpr uint32_t kVolumeTriggerMaskTripMines = 0x400u;
// The answer of mask bit 4 when every player with a character is inside.
constexpr EntityGuid kVolumeTriggerAllPlayers = 1000;
// The bone whose position is a trip mine's test point.
constexpr uint32_t kTripMineTestBone = 0x0037B085u;
// The kind word of the local player's item that the runtime test looks for.
constexpr uint32_t kVolumeTriggerItemKind = 9;

class CorvaneVolumeTrigger : public VolumeTrigger {
 public:
  explicit CorvaneVolumeTrigger(EntityGuid guid);
  ~CorvaneVolumeTrigger() override;

  void InitialiseState() override;
  bool HandleMessage(NetMessage* message) override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  void WriteState(ChunkWriter* writer) override;
  // Nothing from a network client's copy (TriggerMessage_AnnouncesHere).
  void SendRuntimeCreate(uint32_t playerId, bool notInGuidTable) override;
  EntityGuid FindTriggeringObject() override;
  int32_t QueryCount() override;
  // Traced under "Corvane.TraceTriggers", then the event links.
  void OnTrigger() override;

  uint32_t triggerMask = kVolumeTriggerDefaultMask;
  EntityGuid vehicleGuid = kEntityGuidNone;
};

class CorvaneVolumeTriggerRuntime : public VolumeTriggerRuntime {
 public:
  explicit CorvaneVolumeTriggerRuntime(EntityGuid guid);
  ~CorvaneVolumeTriggerRuntime() override;

  bool HandleMessage(NetMessage* message) override;
  bool ReadState(ChunkReader* reader) override;
  bool MayFireEvents(uint16_t /*eventKey*/) override { return (flags & kVolumeTriggerReplicated) != 0; }
  bool EvaluateCondition() override;

  uint32_t triggerMask = kVolumeTriggerDefaultMask;
};

Entity* CorvaneVolumeTrigger_Create(EntityGuid guid);
RuntimeObject* CorvaneVolumeTriggerRuntime_Create(NetMessage* message);
// Running, and a player or with health above 0; then the body's model box
// (rotated, as world bounds) against the volume's shapes, else the position.
bool VolumeTrigger_IsInside(VolumeTrigger* trigger, GameEntity* object, bool isPlayer);
EntityGuid VolumeTrigger_FindInside(CorvaneVolumeTrigger* trigger);
// One count per set bit: a character matched by two bits counts twice.
int32_t VolumeTrigger_CountInside(CorvaneVolumeTrigger* trigger);
// The runtime objects' test (mask bit 10): the local player's "Item" of
// kind 9 whose in-world object is inside, else a trip-mine body inside.
bool VolumeTrigger_RuntimeTest(CorvaneVolumeTriggerRuntime* object);
// The first half of it: the local actor's current "Item" of kind 9 has an
// in-world object (the weapon service's answer) inside the volume.
bool VolumeTrigger_LocalItemInside(VolumeTriggerRuntime* object);
// The live entities and runtime objects (8 buckets each).
EntitySet* CorvaneVolumeTriggerRegistry();
EntitySet* CorvaneVolumeTriggerRuntimeRegistry();

// ---- who may send a trigger a message from another machine
// The host's messages: made here while this machine hosts (a single
// machine hosts its own game), or sent by the host's machine.
bool TriggerMessage_FromHost(const NetMessage* message);
// Whether this machine's copy of a replicated trigger announces its runtime
// objects: not a network client's. Its runtime objects take the entity's
// word from the host only (the host's entity announces them at the join
// and after), so what the client's own copy of the level's entity said
// would only be dropped there, or, coming after the host's, undo it.
bool TriggerMessage_AnnouncesHere();
// Made here, or sent by the machine that owns the actor.
bool TriggerMessage_FromOwnerOf(const NetMessage* message, EntityGuid actor);
// Prints "<what>: message <type> from machine <sender> dropped: <why>";
// answers true (handled) so that the message goes no further.
bool TriggerMessage_Drop(const NetMessage* message, const char* what, const char* why);
// A reliable trigger message of the GUID with an optional actor word: to the
// host's entity (the destination holds the GUID) or to every runtime
// object (destination kind 2). Dropped silently when the pool is empty.
void TriggerMessage_Send(EntityGuid guid, uint16_t type, const EntityGuid* actor, bool toRuntimes);

// The class rows of the game's triggers (both class tables): the volume
// trigger, the airlock, the interaction and search triggers with their
// create-on-153 runtime objects, the state trigger with its entity only.
constexpr const char* kCorvaneVolumeTriggerClassName = "OrvexEntityClass_VolumeTrigger";
void GameTriggers_RegisterClasses();
// "Corvane.TraceTriggers": the volume and state triggers print a line each
// time they fire their event links (registered with the game's entities).
bool* GameTriggers_TraceSwitch();
