// What the sound, dialogue and music chunks hand to the audio system. The
// chunk readers fill plain records (below) field by field; the services take
// them. A service that takes a record owns it (true); one that refuses it
// (false) leaves it with the caller, which deletes it. The audio system
// installs its services at start-up; the defaults know nothing and take
// nothing, and blocks in the audio system's own format (DSP parameter
// blocks, master and global effect blocks, music cues and logic graphs,
// message scripts) are then refused with their chunk. Tests install
// recording doubles. The audio system's own seams are the audio_*.h headers
// beside this one; its answers object (audio_answers.h) installs into all of
// them at once.
#pragma once
#include <cstdint>

#include "foundation/ids/entity_ids.h"
#include "foundation/math/vec.h"
#include "foundation/time/random.h"
#include "resources/sound/sound_curve.h"

class ChunkReader;
using ChunkWriter = ChunkReader;
class LogicGraph;
struct RayHit;

// ---- sound data -------------------------------------------------------------

struct SoundSampleRecord {
  uint32_t nameHash = 0;
  uint32_t wordA = 0;
  float volumeFactor = 1.0f;
  float pitchFactor = 1.0f;
  bool flag1 = false;
  uint32_t wordB = 0;
  bool flag2 = false;
};

struct SoundDefMember {
  uint32_t id;
  uint32_t kind;  // 0: a sound sample, else a sound definition
};

struct SoundDefRecord {
  uint32_t id = 0;
  uint32_t nameHash = 0;
  uint32_t words[23] = {};  // definition words 1..22 in words[1..22]
  uint32_t kind = 0;
  uint32_t kindWords[6] = {};  // kind 5 only
  uint32_t flags = 0;
  bool looped = false;
  uint32_t modeWord = 0;
  uint32_t modeValue = 0;
  uint32_t secondModeValue = 0;
  float rangeStart = 0.0f;
  float rangeEnd = 0.0f;
  SoundDefMember* members = nullptr;  // null when empty
  uint32_t memberCount = 0;
  uint32_t categoryHash = 0;  // 0: the default category
  float maxDistance = 0.0f;   // 1e30 or more: unlimited
  uint32_t maxVoices = 0;
  uint32_t voiceGroupKey = 0;
  uint8_t byte1 = 0;
  uint32_t stealPolicy = 0;
  bool hasDistanceCurve = false;
  SoundCurve distanceCurve;  // x in distance units
  float minRetrigger = 0.0f;

  SoundDefRecord() = default;
  ~SoundDefRecord();
  SoundDefRecord(const SoundDefRecord&) = delete;
  SoundDefRecord& operator=(const SoundDefRecord&) = delete;
};

// The settings of a volume category or of one entry of a mix snapshot.
struct SoundCategorySettings {
  float value1 = 1.0f;
  float value2 = 0.5f;
  uint32_t words[3] = {};
  bool flags[7] = {false, false, false, false, true, true, true};  // flags 1..7
  float reverbSend = 1.0f;
  float environmentSend = 1.0f;
};

struct SoundCategoryRecord {
  uint32_t nameHash = 0;
  uint32_t parentHash = 0;
  int32_t parent = -1;  // index in the mixer's category array, -1 for none
  bool codeControlled = false;
  SoundCategorySettings settings;
};

struct SoundMixEntry {
  uint32_t categoryWord = 0;
  uint32_t word1 = 0;
  float value2 = 0.0f;
  uint32_t word3 = 0;
  bool flags[7] = {false, false, false, false, true, true, true};
  float value5 = 1.0f;
  float value6 = 1.0f;
};

struct SoundMixSnapshot {
  uint32_t nameHash = 0;
  uint32_t word = 0;
  SoundMixEntry* entries = nullptr;
  uint32_t entryCount = 0;
  uint8_t priority = 1;
  float fadeIn = 1.0f, fadeOut = 1.0f;
  float duration = 0.0f;  // 0: stays until deactivated
  uint32_t environmentChain = 0;
  bool ducking = true;

  SoundMixSnapshot() = default;
  ~SoundMixSnapshot();
  SoundMixSnapshot(const SoundMixSnapshot&) = delete;
  SoundMixSnapshot& operator=(const SoundMixSnapshot&) = delete;
};

// The mixer the "SDMX" chunk fills.
struct SoundMixerRecord {
  uint32_t word = 0;
  // The master effect settings of the last chunk (version 9 on), until the
  // audio has taken them when it resets the mix base.
  float master[4] = {};
  bool masterRead = false;
  SoundCategoryRecord* categories = nullptr;
  uint32_t categoryCount = 0;
  SoundMixSnapshot* snapshots = nullptr;
  uint32_t snapshotCount = 0;
  uint32_t globalWords[4] = {};

  SoundMixerRecord() = default;
  ~SoundMixerRecord();
  SoundMixerRecord(const SoundMixerRecord&) = delete;
  SoundMixerRecord& operator=(const SoundMixerRecord&) = delete;
};

// A placed sound emitter (a phonon): a sound definition at a position,
// heard in a sphere or a box, started by range, by trigger regions and by
// its sound controller. The chunk reader fills the placed fields; the audio
// system keeps the record as its phonon and drives the rest.
struct PhononRecord {
  uint32_t guid = 0;
  uint32_t soundId = 0;
  bool hasSound = false;        // a sound definition of soundId exists
  void* definition = nullptr;   // the audio system's, looked up as it takes the record
  float position[3] = {};
  float minDistance = 0.0f, maxDistance = 0.0f;  // a sphere's attenuation
  float keepRange = 0.0f;       // flag bit 7: heard on out to this distance once playing
  float innerExtents[3] = {};   // a box's half extents; the outer box is the audible region
  float outerExtents[3] = {};
  float radius = 0.0f;          // the outer half extents' length (box), else the maximum distance
  void* volume = nullptr;       // the zone volume set, from the volume service
  float orientation[4] = {0.0f, 0.0f, 0.0f, 1.0f};  // of an oriented box (flag bit 4)
  float zoneFalloff = 0.0f;
  float repeatInterval = 0.0f;  // seconds of real time, 0 = none
  uint32_t flags = 0;           // see kPhonon* below
  float triggerRadius = 0.0f;   // flag bit 8
  float triggerBox[6] = {};     // flag bit 9: minimum x y z, maximum x y z
  // ---- what the audio system and the level's sound controllers switch,
  // move and retrigger.
  int32_t voiceId = -1;         // -1 while it holds no voice
  float lastStartTime = -1e30f; // real time
  uint8_t triggerPending = 1;
  uint8_t armed = 0;            // left the trigger region since the last start
  uint8_t loaded = 0;           // set by the reader, cleared by the next update
  uint8_t active = 0;           // from flag bit 1 as loaded; the controllers switch it
};
constexpr uint32_t kPhononBox = 1u << 0;
constexpr uint32_t kPhononActiveAtLoad = 1u << 1;
constexpr uint32_t kPhononZone = 1u << 2;
constexpr uint32_t kPhononZoneInverted = 1u << 3;
constexpr uint32_t kPhononOriented = 1u << 4;
constexpr uint32_t kPhononRepeat = 1u << 5;
constexpr uint32_t kPhononStartInRegion = 1u << 6;
constexpr uint32_t kPhononKeepRange = 1u << 7;
constexpr uint32_t kPhononTriggerSphere = 1u << 8;
constexpr uint32_t kPhononTriggerBox = 1u << 9;

// ---- sounds played by objects ----------------------------------------------

struct AudioSoundDefinition {
  uint32_t hash;
  bool looped;
  float maxDistance = 0.0f;  // audible range
  uint32_t groupMode = 0;    // 1: a limited voice group
  uint32_t groupLimit = 0;   // 0: the default limit
  uint32_t groupKey = 0;     // 0: the definition's own id
};
struct SoundEvent {
  uint32_t hash;
};
// Event handles below this number are simple instances, which never match
// an event hash.
constexpr int32_t kSoundEventFirstFull = 50;

// ---- dialogue -----------------------------------------------------------------

struct DialogueLineRef {
  uint32_t lineId = 0;
  float value = 0.0f;
  uint8_t byte = 0;
};

struct DialogueEventRecord {
  uint32_t nameHash = 0;
  uint32_t kind = 0;
  uint32_t word2 = 0;
  uint8_t byte1 = 100;
  uint8_t byte2 = 100;
  bool flag = false;
  DialogueLineRef* lines = nullptr;
  uint32_t lineCount = 0;
  uint32_t soundId = 0x5C13D641u;
  uint32_t word3 = 0;
  uint32_t word4 = 0;
  bool shuffled = false;     // kind 3 with lines: lines are picked through `sequence`
  RandomSequence sequence;  // a shuffled order over the lines without repeats

  DialogueEventRecord() = default;
  ~DialogueEventRecord();
  DialogueEventRecord(const DialogueEventRecord&) = delete;
  DialogueEventRecord& operator=(const DialogueEventRecord&) = delete;
};
// Room for `count` line references (false when memory runs out).
bool DialogueEventLines_Alloc(DialogueEventRecord* event, uint32_t count);

struct DialogueSettingsRecord {
  uint32_t nameHash = 0;
  uint32_t secondNameHash = 0;
  uint32_t words[11] = {0, 0x3F800000u, 0x40A00000u, 0x41F00000u};  // words 1..10; 1, 2, 3 = 1.0, 5.0, 30.0
};

struct DialogueSettingsFlagsRecord {
  uint32_t nameHash = 0;
  bool first = false;
  bool second = false;
};

struct DialogueLineRecord {
  uint32_t nameHash = 0;
  uint32_t word1 = 0;
  uint32_t soundId = 0x5C13D641u;
  uint32_t waveId = 0;
  bool flag = false;
  uint32_t word3 = 0;
  uint32_t word4 = 0;
  uint32_t word5 = 0;
  char16_t* subtitle = nullptr;  // zero-terminated
  uint32_t subtitleLength = 0;   // characters before the terminator

  DialogueLineRecord() = default;
  ~DialogueLineRecord();
  DialogueLineRecord(const DialogueLineRecord&) = delete;
  DialogueLineRecord& operator=(const DialogueLineRecord&) = delete;
};

// What a dialogue controller reads of a dialogue definition.
struct DialogueDefView {
  const uint32_t* lineIds = nullptr;  // the line records' line ids
  uint32_t lineCount = 0;
  uint32_t mode = 3;  // 0 sequential, 1 cyclic, 2 weighted random, 3 shuffled
  float repeatDelay = 0.0f;
  uint8_t chance = 100;
  uint8_t priority = 100;
  uint32_t soundEvent = 0x5C13D641u;
};

// What system message 202 asks of the dialogue player.
struct DialoguePlayRequest {
  uint32_t lineId = 0;
  uint32_t speakerGuid = kEntityGuidNone;
  uint8_t priority = 100;
  uint32_t soundEvent = 0;
  uint32_t requestedIndex = 0;  // the line's index + 1 when asked for by index, else 0
  uint32_t askerGuid = kEntityGuidNone;  // the entity the answer 175 goes to
};

class DialogueService {
 public:
  virtual ~DialogueService() = default;
  virtual bool Present() { return false; }
  // Each Exists marks a found object as used by the current resource context.
  virtual bool EventExists(uint32_t /*nameHash*/) { return false; }
  virtual bool AddEvent(DialogueEventRecord* /*event*/) { return false; }
  virtual bool SettingsExists(uint32_t /*nameHash*/) { return false; }
  virtual bool AddSettings(DialogueSettingsRecord* /*settings*/) { return false; }
  virtual bool SettingsFlagsExists(uint32_t /*nameHash*/) { return false; }
  virtual bool AddSettingsFlags(DialogueSettingsFlagsRecord* /*flags*/) { return false; }
  virtual bool LineExists(uint32_t /*nameHash*/) { return false; }
  virtual bool AddLine(DialogueLineRecord* /*line*/) { return false; }
  // The sound id of a loaded line, false when it is not loaded.
  virtual bool LineSoundId(uint32_t /*lineId*/, uint32_t* /*soundId*/) { return false; }
  // Message-script records of old "DLEV" versions (read and freed). False:
  // refused.
  virtual bool SkipMessageScript(ChunkReader* /*r*/) { return false; }
  // ---- the dialogue controllers: a dialogue definition by id and the
  // speaker of a line record (none by default).
  virtual const DialogueDefView* DialogueDef_Find(uint32_t /*dialogueId*/) { return nullptr; }
  virtual bool DialogueLine_Find(uint32_t /*lineId*/, uint32_t* /*speakerId*/) { return false; }
  // ---- the dialogue player (system messages 202 and 203): a line to play
  // for the speaker entity that asked, which the player answers with entity
  // message 175 when the line ends or is rejected; false when no player
  // took it (the null default), so the asker is answered at once.
  virtual bool DialoguePlayer_Play(const DialoguePlayRequest& /*request*/) { return false; }
  virtual void DialoguePlayer_Stop(uint32_t /*lineId*/) {}
  // ---- the sound events' system messages 74, 75, 80, 209 and 210 (the
  // payload as sent, `target` the message's target id); the default drops
  // them.
  virtual void SoundEvent_HandleMessage(uint32_t /*type*/, const uint8_t* /*payload*/, uint32_t /*size*/,
                                        uint32_t /*target*/) {}
  // ---- "DLIG": the saved slots of the dialogue players (instance false, 6
  // slots) and sound-event instances (4 slots): whether one is saved, its
  // record, freeing it, and a new one read into the empty slot (false:
  // refused); stopping them all before a restore.
  virtual bool SavedSlotActive(bool /*instance*/, uint32_t /*slot*/) { return false; }
  virtual void WriteSavedSlot(bool /*instance*/, uint32_t /*slot*/, ChunkWriter* /*writer*/) {}
  virtual void ReleaseSavedSlot(bool /*instance*/, uint32_t /*slot*/) {}
  virtual bool RestoreSavedSlot(bool /*instance*/, uint32_t /*slot*/, ChunkReader* /*reader*/) { return false; }
  virtual void StopAllDialogue() {}
};

void DialogueService_Install(DialogueService* service);
DialogueService* DialogueService_Get();

// ---- music ----------------------------------------------------------------------

constexpr uint32_t kMusicSlots = 3;

struct MusicStateRecord {
  uint32_t version = 0;
  char name[128] = {};
  uint32_t layerCount = 0;
  char layers[kMusicSlots][128] = {};
  uint32_t words[8] = {};  // words 1..7 in words[1..7]
  uint32_t modes[5] = {0, 2, 2, 2, 2};  // modes 1..4 in modes[1..4]
  bool flag = true;
  uint32_t nameHashWord = 0xB39A6962u;
  float layerVolumes[kMusicSlots] = {1.0f, 1.0f, 1.0f};
};

class MusicService {
 public:
  virtual ~MusicService() = default;
  virtual bool Present() { return false; }
  virtual void SetMusicName(uint32_t /*slot*/, const char* /*name*/) {}
  virtual bool AddState(MusicStateRecord* /*state*/) { return false; }
  // One music cue in the music system's format. False: refused.
  virtual bool ReadCue(ChunkReader* /*r*/) { return false; }
  // A new logic graph owned by the music system (null: refused), which
  // loads itself from the stream (false when that fails).
  virtual void* CreateGraph() { return nullptr; }
  virtual bool LoadGraph(void* /*graph*/, ChunkReader* /*r*/) { return false; }
  virtual void DestroyGraph(void* /*graph*/) {}
  // ---- system messages 107 and 134: a music state requested (pending
  // requests dropped first when asked; false while music is off or the id is
  // unknown) and the dynamic music graph made current.
  virtual bool Music_RequestState(uint32_t /*stateId*/, bool /*dropPending*/) { return false; }
  virtual void Music_SelectGraph(uint32_t /*graphId*/) {}
  // ---- a saved game's music ("DYMG" payload) and stopping it all before
  // a restore.
  virtual void WriteSaved(ChunkWriter* /*writer*/) {}
  virtual bool ReadSaved(ChunkReader* /*reader*/) { return false; }
  virtual void StopAll() {}
};

void MusicService_Install(MusicService* service);
MusicService* MusicService_Get();

// ---- compound volumes ----------------------------------------------------------

// Volumes of sound zones and emitters in the entity framework's format.
class VolumeService {
 public:
  virtual ~VolumeService() = default;
  virtual bool Present() { return false; }
  // A volume read from the stream (null: refused or broken).
  virtual void* Load(ChunkReader* /*r*/) { return nullptr; }
  // Adds one box shape (six floats) with an orientation (four words) to a
  // volume, creating it when null; returns the volume.
  virtual void* AddBox(void* volume, const float* /*box6*/, const uint32_t* /*orientation4*/) { return volume; }
  virtual void Destroy(void* /*volume*/) {}
};

void VolumeService_Install(VolumeService* service);
VolumeService* VolumeService_Get();
