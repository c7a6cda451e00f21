// Sound events and dialogue lines at run time: up to 4 event instances
// (ids from 50) and 6 dialogue players (ids from 0). A trigger picks a
// variant of the event and hands its line to a player, which plays the line
// type's intro sound, the line's voice with its start sound, then the outro;
// meanwhile it shows the subtitle and follows its speaker. Priorities decide
// whether a new line may interrupt a speaker. Main thread only.
//
//   int32_t h;
//   SoundEvent_Trigger(event, 0, guid, nullptr, &h);
//   ... each frame: SoundEvent_Update();
//   SoundEventHandle_Release(&h);      // let it finish alone
#pragma once
#include "foundation/ids/entity_ids.h"
#include <cstdint>

#include "foundation/math/vec.h"

struct SoundEventDef;
struct DialogueLine;
class ChunkReader;
using ChunkWriter = ChunkReader;

constexpr uint32_t kSoundEventInstances = 4;
constexpr uint32_t kDialoguePlayers = 6;
constexpr uint32_t kSpeakerNone = kEntityGuidNone;
constexpr uint32_t kDialogueReplyMessage = 175;
// Reply codes of message 175.
constexpr int32_t kDialogueEnded = 0;
constexpr int32_t kDialogueInterrupted = 1;
constexpr int32_t kDialogueRefused = 2;
constexpr int32_t kDialogueNotPlayed = 3;

// Player states.
constexpr uint32_t kPlayerIdle = 0, kPlayerIntro = 1, kPlayerLine = 2, kPlayerOutro = 3, kPlayerRestored = 4;
// Instance states.
constexpr uint32_t kInstancePlaying = 0, kInstanceWaiting = 1, kInstanceDone = 2;

struct SpeakerPair {
  uint32_t speakerId;
  uint32_t guid;
};
struct SpeakerMap {
  SpeakerPair* pairs = nullptr;  // owned
  uint32_t count = 0;
  ~SpeakerMap();
};

struct DialoguePlayer {
  uint32_t lineId = 0;
  uint32_t speaker = kSpeakerNone;
  uint32_t lineTypeId = 0;
  int32_t voice = -1;       // the line's device voice
  int32_t soundVoice = -1;  // the intro, start or outro sound
  bool startPending = false;
  Vec3 position{};
  bool hasPosition = false;
  bool snapshotActive = false;
  bool selfReleasing = false;
  uint32_t replyGuid = kSpeakerNone;
  uint32_t replyValue = 0;
  uint32_t priority = 0;
  float subtitleTimer = 0.0f;
  int32_t id = 0;
  uint32_t state = kPlayerIdle;
};

struct SoundEventInstance {
  uint32_t eventId = 0;
  int32_t variant = -1;
  DialoguePlayer* player = nullptr;  // owned
  float timer = 0.0f;
  uint32_t speaker = kSpeakerNone;
  SpeakerMap* map = nullptr;  // owned
  Vec3 position{};
  bool hasPosition = false;
  bool selfReleasing = false;
  uint32_t state = kInstanceDone;
  int32_t id = 50;
};

void SoundEvent_Trigger(SoundEventDef* event, uint32_t unused, uint32_t speaker, const Vec3* position,
                        int32_t* handle);
void Dialogue_PlayLine(const DialogueLine* line, uint32_t lineId, uint32_t speaker, uint32_t replyGuid,
                       uint32_t replyValue, uint32_t priority, uint32_t lineTypeId);
void SoundEventHandle_Stop(int32_t* handle);
void SoundEventHandle_Release(int32_t* handle);
bool SoundEvent_IsPlaying(int32_t id);
void SoundEvent_SetPosition(int32_t id, const Vec3& position);
// The event an instance id plays (0 for none).
uint32_t SoundEvent_InstanceEvent(int32_t id);
// A running instance or active player speaking for the GUID.
bool SoundEvent_SpeakerPlaying(uint32_t guid);
void SoundEvent_StopSpeaker(uint32_t guid);
void SoundEvent_StopAll();
void SoundEvent_Update();
// System messages 74, 75, 80, 202, 203, 209, 210 (payload as sent); the
// target is the message's target id.
void SoundEvent_HandleMessage(uint32_t type, const uint8_t* payload, uint32_t size, uint32_t target);
// Empties the slots without freeing (sound init).
void SoundEvent_InitSlots();

// The subtitle: shown by a line's start, drawn each frame (elapsed time
// counts in game time), cleared by the line's stop.
void SoundSubtitle_Show(const DialogueLine* line, float duration, bool fromLength);
void SoundSubtitle_Clear();
void SoundSubtitle_Draw();
// The draw with the frame's game time given.
void SoundSubtitle_DrawStep(float seconds);
// The text drawn now (empty when nothing shows), for the frame's draw and
// tests; the separators' part when the text has "|".
const char16_t* SoundSubtitle_Text();
const char16_t* SoundSubtitle_DrawnPart();
// The game's subtitle drawing; null: nothing is drawn.
void SoundSubtitle_SetHook(void (*hook)(const char16_t*));
// Where a speaker entity stands (false: it has no position or is gone).
using SpeakerPositionHook = bool (*)(uint32_t guid, Vec3* position);
void SoundEvent_SetSpeakerPositionHook(SpeakerPositionHook hook);

// Stops the line voice of every dialogue player (each goes on to its outro
// as a line that ended).
void SoundEvent_DropLineVoices();

// The slots, for saves and tests.
DialoguePlayer* DialoguePlayer_Slot(uint32_t slot);
SoundEventInstance* SoundEventInstance_Slot(uint32_t slot);

// Puts a new member into an empty slot (false: the slot is taken or out of
// range, the caller keeps it); frees a slot's member (silently).
bool DialoguePlayer_Place(uint32_t slot, DialoguePlayer* player);
bool SoundEventInstance_Place(uint32_t slot, SoundEventInstance* instance);
void DialoguePlayer_Free(uint32_t slot);
void SoundEventInstance_Free(uint32_t slot);

// "DLIG" version 2 (the chunk framing is the save writer's): a slot's
// player (instance false) or instance is saved when it is self-releasing;
// a restored one starts its line again from the intro. Restore fails on a
// short or broken record.
bool DialogueSaved_Active(bool instance, uint32_t slot);
void DialogueSaved_Write(bool instance, uint32_t slot, ChunkWriter* w);
bool DialogueSaved_Restore(bool instance, uint32_t slot, ChunkReader* r);
void DialogueSaved_Release(bool instance, uint32_t slot);
