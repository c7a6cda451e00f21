// SoundController (class 14): level logic switches, moves and retriggers one
// placed sound emitter (phonon) of the audio system, found by GUID. Phonons
// play on every machine, so the work is done by SoundControllerRuntime, the
// runtime object made from the level data on every machine or from the
// entity's state (message 153). The level entity on the host only forwards
// "Activate", "Deactivate" and "Trigger" to it.
#pragma once
#include <cstdint>

#include "entity/core/entity_core.h"
#include "entity/engine_classes/core/trigger.h"
#include "foundation/containers/hash_set.h"

struct PhononRecord;

constexpr uint16_t kSoundControllerClassId = 14;
constexpr uint32_t kSoundControllerVersion = 1;
// Message 153 of the class: u8 own state, u8 inherited state, u32 phonon
// GUID, f32 x, y, z.
constexpr uint32_t kSoundControllerStateBytes = 18;

// The phonon of a GUID (the audio system's); null when there is none.
PhononRecord* Phonon_FindByGuid(uint32_t guid);
// Makes the phonon active and asks the audio system to play it, unless its
// repeat interval has not yet passed since its last start.
void SoundController_TriggerPhonon(uint32_t phononGuid);
// The controller's position for its phonon; a playing voice moves with it.
void Phonon_MoveTo(PhononRecord* phonon, const float xyz[3]);
// The phonon of the live controller runtime object of a GUID, or null.
PhononRecord* SoundController_PhononOf(uint32_t controllerGuid);

class SoundControllerRuntime : public RuntimeObject {
 public:
  explicit SoundControllerRuntime(EntityGuid guid);
  ~SoundControllerRuntime() override;
  bool HandleMessage(NetMessage* message) override;
  // The state payload of message 153.
  virtual void ReadState(ChunkReader* reader);

  uint32_t phononGuid = 999;
};

RuntimeObject* SoundControllerRuntime_Create(NetMessage* message);
RuntimeObject* SoundControllerRuntime_CreateFromLevel(EntityGuid guid, ChunkReader* reader);
bool SoundControllerRuntime_HandleMessage(SoundControllerRuntime* object, NetMessage* message);
// The 16-bucket table of the runtime objects, by GUID.
HashSet* SoundControllerRuntime_Table();

class SoundController : public Trigger {
 public:
  explicit SoundController(EntityGuid guid);
  ~SoundController() override;

  bool HandleMessage(NetMessage* message) override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  void SendRuntimeCreate(uint32_t playerId, bool notInGuidTable) override;
  void OnActivate() override;
  void OnDeactivate() override;
  void OnTrigger() override;
  // The state payload of message 153.
  virtual void WriteState(ChunkWriter* writer);

  uint32_t phononGuid = 999;
};

Entity* SoundController_Create(EntityGuid guid);
// Message 153 with the state, to everybody (999) or to one player's machine.
bool SoundController_SendState(SoundController* controller, uint32_t playerId, bool reliable);
ClassObjectTable* SoundController_Table();
