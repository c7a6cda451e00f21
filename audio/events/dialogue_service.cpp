/*
 * Connects the game's dialogue service to the audio tables and to the event and line players. One
 * stateless object forwards lookups, record adds, play and stop requests and saved-slot work to
 * free functions; installing it also gives the event code its way to find a speaker's position.
 * The frame functions map the sound frame's steps onto the same players. Reset keeps the tables
 * and drops the preloads, while shutdown clears the tables once the players have stopped.
 */
#include "audio/events/dialogue_service.h"

#include "audio/data/dialogue_tables.h"
#include "audio/events/sound_events.h"
#include "entity/core/entity_core.h"
#include "entity/core/entity_delivery.h"
#include "entity/core/entity_set.h"
#include "resources/services/audio_service.h"

namespace {
// Some methods here share their name with a free function and hide it, so the calls to those
// functions need the leading `::`.
class AudioDialogueService : public DialogueService {
 public:
  bool Present() override { return true; }
  bool EventExists(uint32_t hash) override { return DialogueTables_Touch(SoundEvents_Registry(), hash); }
  // The add runs first, as an argument, so Take deletes the record only after its values were
  // copied. On false the record still belongs to the caller.
  bool AddEvent(DialogueEventRecord* e) override { return Take(e, SoundEvent_AddRecord(*e)); }
  bool SettingsExists(uint32_t hash) override { return DialogueTables_Touch(DialogueLineTypes_Registry(), hash); }
  bool AddSettings(DialogueSettingsRecord* s) override { return Take(s, DialogueLineType_AddRecord(*s)); }
  bool SettingsFlagsExists(uint32_t hash) override { return DialogueTables_Touch(DialogueStorage_Registry(), hash); }
  bool AddSettingsFlags(DialogueSettingsFlagsRecord* f) override { return Take(f, DialogueStorage_AddRecord(*f)); }
  bool LineExists(uint32_t hash) override { return DialogueTables_Touch(DialogueLines_Registry(), hash); }
  bool AddLine(DialogueLineRecord* l) override { return Take(l, DialogueLine_AddRecord(*l)); }
  // The id given out is the line's lineTypeId, not its streamId. An unknown line leaves the output
  // untouched.
  bool LineSoundId(uint32_t lineId, uint32_t* soundId) override {
    AudioTablesScope lock;
    const DialogueLine* line = ::DialogueLine_Find(lineId);
    if (!line) return false;
    *soundId = line->lineTypeId;
    return true;
  }
  // The view is a member of the definition, so the pointer is good only while that definition
  // exists.
  const DialogueDefView* DialogueDef_Find(uint32_t id) override {
    const SoundEventDef* e = SoundEvent_Find(id);
    return e ? &e->view : nullptr;
  }
  bool DialogueLine_Find(uint32_t lineId, uint32_t* speakerId) override {
    const DialogueLine* line = ::DialogueLine_Find(lineId);
    if (!line) return false;
    *speakerId = line->speakerId;
    return true;
  }
  // False means only that the line is unknown. True does not promise speech: a refusal by priority
  // reaches the asker as a message.
  bool DialoguePlayer_Play(const DialoguePlayRequest& r) override {
    AudioTablesScope lock;
    const DialogueLine* line = ::DialogueLine_Find(r.lineId);
    if (!line) return false;
    // requestedIndex comes back to the asker as the reply value, and soundEvent is used as the
    // line type id, where 0 selects the default type.
    Dialogue_PlayLine(line, r.lineId, r.speakerGuid, r.askerGuid, r.requestedIndex, r.priority, r.soundEvent);
    return true;
  }
  void DialoguePlayer_Stop(uint32_t lineId) override {
    // The id goes low byte first: 0x01020304 becomes 04 03 02 01. Message 203 then ends the first
    // slot player with that line.
    const uint8_t payload[4] = {uint8_t(lineId), uint8_t(lineId >> 8), uint8_t(lineId >> 16), uint8_t(lineId >> 24)};
    SoundEvent_HandleMessage(203, payload, 4, kSpeakerNone);
  }
  void SoundEvent_HandleMessage(uint32_t type, const uint8_t* payload, uint32_t size, uint32_t target) override {
    ::SoundEvent_HandleMessage(type, payload, size, target);
  }
  bool SavedSlotActive(bool instance, uint32_t slot) override { return DialogueSaved_Active(instance, slot); }
  void WriteSavedSlot(bool instance, uint32_t slot, ChunkWriter* w) override {
    DialogueSaved_Write(instance, slot, w);
  }
  void ReleaseSavedSlot(bool instance, uint32_t slot) override { DialogueSaved_Release(instance, slot); }
  bool RestoreSavedSlot(bool instance, uint32_t slot, ChunkReader* r) override {
    return DialogueSaved_Restore(instance, slot, r);
  }
  void StopAllDialogue() override {
    SoundEvent_StopAll();
    SoundEvents_DropAllPreloads();
  }

 private:
  // A record the tables took is theirs to free (the values are copied).
  template <class T>
  static bool Take(T* record, bool taken) {
    if (taken) delete record;
    return taken;
  }
};
AudioDialogueService g_dialogue;

// A speaker is the live object of its GUID, else the network's destination
// object of it; a speaker that is gone or has no place answers false.
bool SpeakerEntityPosition(uint32_t guid, Vec3* position) {
  RuntimeObject* o = EntitySet_FindRuntimeByGuid(EntitySets_Runtime(), guid);
  if (!o) o = DestinationObject_FindByGuid(guid);
  float xyz[3];
  if (!o || !o->GetPosition(xyz)) return false;
  *position = Vec3{xyz[0], xyz[1], xyz[2]};
  return true;
}
}  // namespace

void SoundEvents_InstallService() {
  DialogueService_Install(&g_dialogue);
  // Without this hook only players with a position of their own have a place, and a positional
  // line that relies on its speaker stays silent.
  SoundEvent_SetSpeakerPositionHook(SpeakerEntityPosition);
}

void SoundEvents_FrameInit() { SoundEvent_InitSlots(); }

// The subtitle is drawn by the scene renderer's frame (`Subtitle_Draw`),
// after the update that cleared the game's show flag.
void SoundEvents_FrameUpdate() { SoundEvent_Update(); }

void SoundEvents_FrameReset() {
  SoundEvent_StopAll();
  SoundEvents_DropAllPreloads();
}

void SoundEvents_FrameShutdown() {
  // Stopping comes first because ending a player looks up its line and type. With the tables
  // already cleared, lip syncs would stay on the faces and mix snapshots would stay active.
  SoundEvent_StopAll();
  DialogueTables_Clear();
}
