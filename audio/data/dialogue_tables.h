// The audio tables that data fills: stream definitions, dialogue lines,
// their line types and storage classes, and sound events. Each is a
// resource registry keyed by name hash with a context mask per entry, so
// releasing a resource context drops what only it loaded.
//
// The chunk readers fill the tables on the loader thread while the main
// thread triggers events: both sides hold an AudioTablesScope.
#pragma once
#include <cstdint>

#include "foundation/time/random.h"
#include "resources/services/audio_service.h"

class ResourceRegistry;

// Holds the tables' lock (recursive) for its lifetime.
class AudioTablesScope {
 public:
  AudioTablesScope();
  ~AudioTablesScope();
  AudioTablesScope(const AudioTablesScope&) = delete;
  AudioTablesScope& operator=(const AudioTablesScope&) = delete;
};

// One streamed sound stored in a resource file.
struct StreamDef {
  char* path = nullptr;  // owned
  uint32_t offset = 0;
  bool loop = false;
  ~StreamDef();
};

struct DialogueLine {
  uint32_t speakerId = 0;
  char16_t* subtitle = nullptr;  // owned, zero-terminated; null: none
  uint32_t subtitleLength = 0;
  uint32_t streamId = 0;
  uint32_t lipSyncId = 0;
  float subtitleDuration = 0.0f;
  bool showSubtitle = false;
  uint32_t lineTypeId = 0;
  uint32_t id = 0;
  ~DialogueLine();
};

// Line type flag bits.
constexpr uint32_t kLineTypeNonPositional = 1u << 0;
constexpr uint32_t kLineTypeHideSubtitles = 1u << 2;
constexpr uint32_t kLineTypeObstruction = 1u << 3;
constexpr uint32_t kLineTypeMuffling = 1u << 4;
constexpr uint32_t kLineTypeReverbSend = 1u << 5;
constexpr uint32_t kLineTypeSubtitleFromLength = 1u << 6;
constexpr uint32_t kLineTypeDuckSource = 1u << 7;

struct DialogueLineType {
  uint32_t id = 0;
  float volume = 1.0f;
  float minDistance = 5.0f, maxDistance = 30.0f;
  uint32_t flags = 0x38;
  uint32_t snapshotId = 0;
  uint32_t effectChainId = 0;
  uint32_t introSound = 0, startSound = 0, outroSound = 0;
  uint32_t categoryId = 0;
};

struct DialogueStorage {
  uint32_t id = 0;
  bool streamed = false;
  bool preloaded = false;
};

struct SoundEventVariant {
  uint32_t lineId = 0;
  float pause = 0.0f;
  uint8_t weight = 0;
};

// A named set of variants; the table's record begins with the event's hash.
struct SoundEventDef : SoundEvent {
  SoundEventVariant* variants = nullptr;  // owned
  uint32_t variantCount = 0;
  uint32_t lineTypeId = 0;
  uint32_t mode = 3;
  float retrigger = 0.0f;
  float minDelay = 0.0f, maxDelay = 0.0f;
  float lastTriggerTime = 0.0f;
  int32_t lastIndex = -1, nextIndex = -1;
  bool shuffled = false;
  RandomSequence sequence;
  uint8_t chance = 100, priority = 100;
  // What a dialogue controller reads of the event.
  DialogueDefView view;
  uint32_t* viewLines = nullptr;  // owned
  ~SoundEventDef();
};

// The name hash of "Default", the line type and storage of plain lines.
uint32_t DialogueDefaultId();

// Takes the record's values: the table owns the new entry (or, for a name
// already there, marks it for the current context). False: not registered.
bool StreamDef_FindOrCreate(const char* name, const char* path, uint32_t offset, bool loop);
StreamDef* StreamDef_Find(uint32_t id);
bool DialogueLine_AddRecord(const DialogueLineRecord& record);
DialogueLine* DialogueLine_Find(uint32_t id);
bool DialogueLineType_AddRecord(const DialogueSettingsRecord& record);
DialogueLineType* DialogueLineType_Find(uint32_t id);
bool DialogueStorage_AddRecord(const DialogueSettingsFlagsRecord& record);
DialogueStorage* DialogueStorage_Find(uint32_t id);
bool SoundEvent_AddRecord(const DialogueEventRecord& record);
SoundEventDef* SoundEvent_Find(uint32_t id);
// Marks an existing entry for the current context; false when absent.
bool DialogueTables_Touch(ResourceRegistry* table, uint32_t id);
ResourceRegistry* DialogueLines_Registry();
ResourceRegistry* DialogueLineTypes_Registry();
ResourceRegistry* DialogueStorage_Registry();
ResourceRegistry* SoundEvents_Registry();
ResourceRegistry* StreamDefs_Registry();

// The index of the variant to play now, or -1; the pick of the variant
// after it (random draws from `generator`, the thread's when null).
int32_t SoundEvent_ChooseVariant(SoundEventDef* event, Random* generator = nullptr);
int32_t SoundEvent_PickNext(SoundEventDef* event, Random* generator = nullptr);
// Whether a variant can play now: its line is not loaded, not preloaded,
// has no registered wave, or its wave is ready.
bool SoundEvent_VariantReady(const SoundEventDef* event, int32_t index);
// One use more or less of a preloaded variant's wave ("Dynamic audio
// buffers" loads and unloads it; without a free job slot nothing happens).
void SoundEvent_AcquireVariant(const SoundEventDef* event, int32_t index);
void SoundEvent_ReleaseVariant(const SoundEventDef* event, int32_t index);
class WaveData;
void SoundResource_Release(WaveData* wave);
// Waits (at most about 2 s) while the wave is used and ready.
void SoundResource_WaitIdle(WaveData* wave);
// Releases the preloaded next variant and forgets the event's play history
// (sound reset, save restore).
void SoundEvent_DropPreload(SoundEventDef* event);
void SoundEvents_DropAllPreloads();
// The four dialogue tables emptied (sound shutdown).
void DialogueTables_Clear();
