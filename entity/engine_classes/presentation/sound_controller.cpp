/*
 * Switches, moves and triggers a placed phonon through a level entity and a runtime object that
 * share one GUID. The entity handles messages 3, 4 and 5 by routing a message of the same type to
 * the runtime object, which looks up the phonon and changes its record. Message 153 carries the
 * state: WriteState fills it and ReadState applies it. Both classes hold the phonon's GUID, not a
 * pointer, so an action on a phonon that is not found does nothing to it.
 */
#include "entity/engine_classes/presentation/sound_controller.h"

#include <new>

#include "entity/core/entity_delivery.h"
#include "entity/engine_classes/core/engine_class_net.h"
#include "entity/engine_classes/core/runtime_trigger.h"
#include "entity/engine_classes/core/update_set.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_voices.h"
#include "resources/services/audio_world.h"

namespace {

void ReadXyz(ChunkReader* reader, float xyz[3]) {
  for (int k = 0; k < 3; ++k) ChunkReader_ReadF32(reader, &xyz[k]);
}

// The set hands items over as void pointers, so they must be stored as SoundControllerRuntime
// pointers; a base-class pointer could hold another address and give a wrong GUID.
uint32_t SoundControllerRuntimeKey(const void* item) {
  return static_cast<const SoundControllerRuntime*>(item)->guid;
}

void SoundControllerWriteState(Entity* entity, ChunkWriter* writer) {
  static_cast<SoundController*>(entity)->WriteState(writer);
}

// "Activate", "Deactivate" and "Trigger" for the runtime object of the GUID.
void SoundControllerForward(SoundController* controller, uint16_t type) {
  NetMessage* m = NetMessage_Alloc(type, 0, controller->classId, nullptr);
  if (!m) return;
  m->destination = kNetDestLocalObject;
  m->target = controller->guid;
  NetMessage_Route(m, true, true);
}
}  // namespace

PhononRecord* Phonon_FindByGuid(uint32_t guid) { return AudioWorld_Get()->Phonon_FindByGuid(guid); }

void Phonon_MoveTo(PhononRecord* phonon, const float xyz[3]) {
  for (int k = 0; k < 3; ++k) phonon->position[k] = xyz[k];
  // The record takes the position with or without a voice; -1 means there is no voice to move
  // along.
  if (phonon->voiceId != -1) AudioVoices_Get()->SetVoicePosition(phonon->voiceId, Vec3{xyz[0], xyz[1], xyz[2]});
}

PhononRecord* SoundController_PhononOf(uint32_t controllerGuid) {
  auto* o = static_cast<SoundControllerRuntime*>(HashSet_Find(SoundControllerRuntime_Table(), controllerGuid));
  return o ? Phonon_FindByGuid(o->phononGuid) : nullptr;
}

void SoundController_TriggerPhonon(uint32_t phononGuid) {
  PhononRecord* phonon = Phonon_FindByGuid(phononGuid);
  if (!phonon) return;
  phonon->active = 1;
  // The comparison is strict: with an interval of 2 and a last start at 10, a trigger at time 12
  // leaves the phonon active but requests no start, while one at 12.5 sets triggerPending. An
  // interval of 0 skips the test.
  if (phonon->repeatInterval != 0.0f &&
      !(AudioWorld_Get()->SoundTotalTime() > phonon->lastStartTime + phonon->repeatInterval))
    return;
  phonon->triggerPending = 1;
}

// ---- SoundControllerRuntime ------------------------------------------------------

HashSet* SoundControllerRuntime_Table() {
  static HashSet table;
  // The static initialiser runs HashSet_Init once, on the first call, so the table is ready
  // whichever caller comes first.
  static bool made = HashSet_Init(&table, 16, &SoundControllerRuntimeKey);
  (void)made;
  return &table;
}

SoundControllerRuntime::SoundControllerRuntime(EntityGuid id) : EntityCore(kSoundControllerClassId, id), RuntimeObject(id) {
  ownState = 1;
  inheritedState = 1;
}

// Leaving the table here keeps SoundController_PhononOf from finding a destroyed object.
SoundControllerRuntime::~SoundControllerRuntime() { HashSet_Remove(SoundControllerRuntime_Table(), this); }

bool SoundControllerRuntime::HandleMessage(NetMessage* message) {
  return SoundControllerRuntime_HandleMessage(this, message);
}

// The object joins the table before it handles its creating message. A state that is too short is
// dropped, but the object stays, with its default phonon GUID of 999.
RuntimeObject* SoundControllerRuntime_Create(NetMessage* message) {
  if (!message || message->type != 153) return nullptr;
  auto* object = new (std::nothrow) SoundControllerRuntime(message->target);
  if (!object) return nullptr;
  HashSet_Add(SoundControllerRuntime_Table(), object);
  object->HandleMessage(message);
  return object;
}

// Reads the body in the order SoundController::Save writes it: trigger part, version, phonon GUID
// and, from version 1 on, the position. The object is made and keeps the GUID even when no phonon
// is found.
RuntimeObject* SoundControllerRuntime_CreateFromLevel(EntityGuid guid, ChunkReader* reader) {
  auto* object = new (std::nothrow) SoundControllerRuntime(guid);
  if (!object) return nullptr;
  if (NetGame_IsNetworked()) Entity_MarkReplicaPresent(guid);
  uint8_t state = 0;
  RuntimeTrigger_ReadStateBlock(reader, &state, nullptr);
  uint32_t version = 0;
  ChunkReader_ReadU32(reader, &version);
  ChunkReader_ReadU32(reader, &object->phononGuid);
  PhononRecord* phonon = Phonon_FindByGuid(object->phononGuid);
  if (version >= 1) {
    float xyz[3] = {0, 0, 0};
    ReadXyz(reader, xyz);
    if (phonon) Phonon_MoveTo(phonon, xyz);
  }
  if (phonon) phonon->active = state & 1u;
  HashSet_Add(SoundControllerRuntime_Table(), object);
  return object;
}

// The fields must be read in the order WriteState writes them, 1 + 1 + 4 + 12 = 18 bytes.
// HandleMessage checks the length before calling, since nothing here does.
void SoundControllerRuntime::ReadState(ChunkReader* reader) {
  uint8_t own = 0;
  uint8_t inherited = 0;
  ChunkReader_ReadU8(reader, &own);
  ChunkReader_ReadU8(reader, &inherited);
  uint8_t state = own;
  // Folds the inherited state into the own one: a clear inherited bit 0 clears bit 0, and a set
  // bit 1 sets bit 1. Own 1 with inherited 1 gives 1 and an active phonon; own 1 with inherited 0
  // gives 0 and with inherited 3 gives 3, both inactive.
  if (!(inherited & 1u)) state &= uint8_t(~1u);
  if (inherited & 2u) state |= 2u;
  ownState = state;
  coreFlags &= ~kCoreFlagStateAnnounced;
  ChunkReader_ReadU32(reader, &phononGuid);
  float xyz[3] = {0, 0, 0};
  ReadXyz(reader, xyz);
  PhononRecord* phonon = Phonon_FindByGuid(phononGuid);
  if (!phonon) return;
  Phonon_MoveTo(phonon, xyz);
  phonon->active = state == 1 ? 1 : 0;
}

bool SoundControllerRuntime_HandleMessage(SoundControllerRuntime* object, NetMessage* message) {
  if (!message) return RuntimeObject_HandleMessage(object, message);
  switch (message->type) {
    case 3:
    case 4:
      // A missing phonon still counts as handled, so the message does not go on to the base
      // handler.
      if (PhononRecord* phonon = Phonon_FindByGuid(object->phononGuid)) phonon->active = message->type == 3;
      return true;
    case 5:
      SoundController_TriggerPhonon(object->phononGuid);
      return true;
    case 153: {
      // A state shorter than its fields is dropped whole.
      if (!message->payload || message->payloadLength < kSoundControllerStateBytes) return true;
      MemReadStream s(message->payload, message->payloadLength);
      ChunkReader_EnterBody(&s, message->payloadLength);
      object->ReadState(&s);
      return true;
    }
    default:
      return RuntimeObject_HandleMessage(object, message);
  }
}

// ---- SoundController ---------------------------------------------------------------

ClassObjectTable* SoundController_Table() {
  static ClassObjectTable table;
  static bool made = ClassObjectTable_Init(&table, 32);
  (void)made;
  return &table;
}

SoundController::SoundController(EntityGuid id) : Trigger(kSoundControllerClassId, id) {
  ClassObjectTable_Insert(SoundController_Table(), this);
}

SoundController::~SoundController() { ClassObjectTable_Remove(SoundController_Table(), this); }

Entity* SoundController_Create(EntityGuid guid) { return new (std::nothrow) SoundController(guid); }

bool SoundController::HandleMessage(NetMessage* message) {
  // Comes before the null check: while the entity is pending or the level is clearing, messages
  // count as handled and nothing is forwarded.
  if (EntityCore_IsPending(this) || EntityLevel_IsClearing()) return true;
  if (!message) return false;
  switch (message->type) {
    case 3:
      OnActivate();
      EntityCore_SetActive(this, true);
      return true;
    case 4:
      OnDeactivate();
      EntityCore_SetActive(this, false);
      return true;
    case 5:
      // A trigger also switches on a controller that is not running. No message 3 is sent from
      // here; message 5 makes the phonon active by itself.
      if (!EntityCore_IsRunning(this)) EntityCore_SetActive(this, true);
      OnTrigger();
      EngineClass_LeaveUpdateSet(this);
      return true;
    default:
      return Trigger_HandleMessage(this, message);
  }
}

void SoundController::OnActivate() { SoundControllerForward(this, 3); }
void SoundController::OnDeactivate() { SoundControllerForward(this, 4); }
void SoundController::OnTrigger() { SoundControllerForward(this, 5); }

void SoundController::Save(ChunkWriter* writer) {
  Trigger_Save(this, writer);
  ChunkWriter_WriteU32(writer, kSoundControllerVersion);
  ChunkWriter_WriteU32(writer, phononGuid);
  const PhononRecord* phonon = Phonon_FindByGuid(phononGuid);
  const float zero[3] = {0, 0, 0};
  // The controller has no position of its own, so the phonon's current one is written; without a
  // phonon, three zeros keep the body the same length.
  ChunkWriter_WriteVec3(writer, phonon ? phonon->position : zero);
}

void SoundController::Load(ChunkReader* reader) {
  Trigger_Load(this, reader);
  uint32_t version = 0;
  ChunkReader_ReadU32(reader, &version);
  ChunkReader_ReadU32(reader, &phononGuid);
  // The position is the runtime object's to apply.
  if (version > 0) ChunkReader_SkipChecked(reader, 12);
}

// The two state bytes go out unmerged; ReadState combines them on arrival.
void SoundController::WriteState(ChunkWriter* writer) {
  ChunkWriter_WriteU8(writer, ownState);
  ChunkWriter_WriteU8(writer, inheritedState);
  ChunkWriter_WriteU32(writer, phononGuid);
  const PhononRecord* phonon = Phonon_FindByGuid(phononGuid);
  const float zero[3] = {0, 0, 0};
  ChunkWriter_WriteVec3(writer, phonon ? phonon->position : zero);
}

void SoundController::SendRuntimeCreate(uint32_t playerId, bool) { SoundController_SendState(this, playerId, true); }

bool SoundController_SendState(SoundController* controller, uint32_t playerId, bool reliable) {
  return EngineClass_SendState(controller, playerId, reliable, &SoundControllerWriteState);
}
