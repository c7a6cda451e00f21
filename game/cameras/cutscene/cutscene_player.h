// One cutscene: its actors, events, audio stream, subtitle line and clock.
// The loaders fill it from the "CUTS" chunk and its parts; the cutscene
// controller starts, seeks, skips and stops it; while it plays it is a
// member of the update registry (foundation/updates/update_registry.h),
// which steps it once per frame.
//
//   CutscenePlayer* p = CutsceneRegistry_FindByName("intro");
//   CutscenePlayer_Start(p, true);
//   ... UpdateRegistry_Update() each frame ...
//   CutscenePlayer_Skip(p);
#pragma once
#include <cstdint>

#include "entity/scripts/message_scripts.h"
#include "foundation/containers/string.h"
#include "foundation/updates/update_registry.h"
#include "game/cameras/cutscene/string_list.h"

class ChunkReader;
class CutsceneActor;
class CutsceneEvent;
struct ChunkHeader;
struct Vec3;

// "CUTS" flags.
constexpr uint32_t kCutsceneLengthFromTracks = 0x1;
constexpr uint32_t kCutsceneLooping = 0x2;
constexpr uint32_t kCutsceneUsesCameras = 0x4;
constexpr uint32_t kCutsceneKeepDialogueVoices = 0x800;
constexpr uint32_t kCutsceneIgnoreCameras = 0x2000;
constexpr uint32_t kCutsceneOffsetFromCamera = 0x4000;
constexpr uint32_t kCutsceneLoopToStartOffset = 0x8000;
constexpr uint32_t kCutsceneStepUnscaled = 0x10000;
constexpr uint32_t kCutsceneStepPausable = 0x20000;
constexpr uint32_t kCutsceneReleaseSounds = 0x40000;
constexpr uint32_t kCutsceneHorizontalFov = 0x80000;
constexpr uint32_t kSoundMixNone = 0x5C13D641u;
constexpr uint32_t kSoundCategoryCutscene = 0x25C2AF8Au;
constexpr uint32_t kSoundCategoryCutsceneFallback = 0xBF8D2A62u;

class CutscenePlayer;

// One of the cutscene's own tracks (besides its actors' tracks): a type, a
// done flag and an operation that runs it once with the cutscene. A skipped
// cutscene runs its one-off tracks (kCutsceneOneOffTrack) so that their
// effect holds although the cutscene never played.
class CutscenePlayerTrack {
 public:
  explicit CutscenePlayerTrack(uint32_t trackType) : type(trackType) {}
  virtual ~CutscenePlayerTrack() = default;
  virtual void Run(CutscenePlayer* /*player*/) {}

  uint32_t type;
  uint8_t done = 0;
};
constexpr uint32_t kCutsceneOneOffTrack = 4;

struct CutsceneStats {
  uint32_t active = 0;
  uint32_t totalTriangles = 0;
  uint32_t maxTriangles = 0;
  float minFps = 1e30f;
  float totalFps = 0.0f;
  uint32_t frames = 0;
};

class CutscenePlayer : public UpdateRegistryObject {
 public:
  CutscenePlayer();
  ~CutscenePlayer() override;
  CutscenePlayer(const CutscenePlayer&) = delete;
  CutscenePlayer& operator=(const CutscenePlayer&) = delete;

  // The update registry's step: the frame's time step.
  void Update(float) override { UpdateStep(-1.0f); }

  virtual void ReleaseResourceNames();
  virtual void Start(bool fromController);
  virtual void Stop();
  virtual void Skip();
  virtual float AudioVolumeScale() { return 1.0f; }
  virtual void RunMessageScript();
  virtual void UpdateStep(float dt);
  virtual void FrameStep();
  virtual void SubmitModels();
  virtual void DrawSubtitle();
  virtual void StreamTextures();
  virtual void DrawText(const char16_t* text, float alpha);
  virtual bool UsesCameras();
  virtual bool HasAudio() { return hasAudio != 0; }
  virtual bool DefersAudioStart() { return true; }
  virtual bool ExtraFlag() { return extraFlag != 0; }
  virtual void SetStatistics(bool on);
  // The "CUTS" body after the name and the kind words; false when the
  // chunk is refused (a count it cannot hold, a stream that failed).
  virtual bool Load(ChunkReader* r, const ChunkHeader& header);
  virtual bool ReplacesDialogue() { return true; }
  // Each actor's model and animation files (done by the first Start).
  virtual void LoadResources();

  String nameText;
  String resourceFolder;
  uint32_t actorCount = 0;
  CutsceneActor** actors = nullptr;  // owned; null entries for actors never read
  uint32_t eventCount = 0;
  CutsceneEvent** events = nullptr;  // owned
  String audioName;
  int32_t voice = -1;
  float volume = 1.0f;
  float startOffset = 0.0f;
  float length = 0.0f;
  uint32_t cutsceneFlags = 0x204;
  MessageScript script{0, nullptr};
  StringList modelNames, modelPaths, animNames, animPaths;
  int32_t reservedWord = -1;
  uint32_t mixSnapshot = 0;
  uint32_t activeMixSnapshot = 0;
  uint8_t playing = 0;
  uint8_t started = 0;
  float time = 0.0f;
  uint8_t hasAudio = 0;
  uint8_t extraFlag = 0;
  float audioStartOffset = 0.0f;
  uint32_t subtitleHash = 0;
  float subtitleFrom = 0.0f;
  float subtitleUntil = 0.0f;
  uint8_t audioPending = 0;
  uint8_t seeking = 0;
  uint8_t quietSeek = 0;
  int32_t optionMask = -1;
  CutsceneActor* currentCamera = nullptr;
  uint32_t scriptSubject = 999;
  uint32_t headerWords[3] = {};
  CutsceneStats* stats = nullptr;  // owned
  int32_t cameraActorCount = -1;
  uint8_t countedAsCameraCutscene = 0;
  float savedNear = -1.0f;
  float savedFar = -1.0f;
  uint8_t firstUpdateDone = 0;
  uint8_t skipNextUpdate = 0;
  uint32_t startFrame = 0;
  float boundsMin[3] = {};
  float boundsMax[3] = {};
  // The last clip planes refused (said once on the console until they change).
  float refusedNear = -1.0f;
  float refusedFar = -1.0f;
  uint8_t resourcesLoaded = 0;
  // Its actors are physical objects (they replicate themselves): the
  // machine that owns the game state plays it directly.
  uint8_t physicalActors = 0;
  uint32_t trackCount = 0;
  CutscenePlayerTrack** tracks = nullptr;  // owned
};

void CutscenePlayer_Start(CutscenePlayer* p, bool fromController);
void CutscenePlayer_Stop(CutscenePlayer* p);
void CutscenePlayer_Skip(CutscenePlayer* p);
// A negative dt takes the frame's step.
void CutscenePlayer_Update(CutscenePlayer* p, float dt);
void CutscenePlayer_Seek(CutscenePlayer* p, float time);
int32_t CutscenePlayer_CountCameras(CutscenePlayer* p);
bool CutscenePlayer_FindCameraActor(CutscenePlayer* p, uint32_t nameHash);
// Exact, case-sensitive.
CutsceneActor* CutscenePlayer_FindActorByName(CutscenePlayer* p, const char* name);
void CutscenePlayer_SetCameraPlanes(CutscenePlayer* p, float nearClip, float farClip);
void CutscenePlayer_SetStatistics(CutscenePlayer* p, bool on);
// Appends one of the cutscene's own tracks (the player owns it); false
// without a track or memory.
bool CutscenePlayer_AddTrack(CutscenePlayer* p, CutscenePlayerTrack* track);
// Runs once each track of that type not yet done and marks it done;
// answers how many ran.
uint32_t CutscenePlayer_RunTracksOnce(CutscenePlayer* p, uint32_t type);
// A cutscene start message: unless it plays already, starts it (from the
// controller when the start time is 0) with the option mask, statistics on
// for the first of the two start messages, and for another start time a
// seek there, quiet with flags bit 1. A quiet seek to or past the end of a
// cutscene that does not loop starts no audio.
void CutscenePlayer_StartFromMessage(CutscenePlayer* p, float startTime, int32_t optionMask, uint8_t flags,
                                     bool firstMessage);
// Subtitle alpha at the player's time: min(4 x the nearer edge time, 1).
float CutscenePlayer_SubtitleAlpha(const CutscenePlayer* p);
// The playing registry is the update registry; these add and remove.
void CutscenePlayer_Register(CutscenePlayer* p);
void CutscenePlayer_Unregister(CutscenePlayer* p);

// Running camera cutscenes (started cutscenes with camera actors).
uint32_t Cutscene_CameraCutsceneCount();
// Whether any loaded cutscene plays: a member of the update registry that
// the cutscene registry knows.
bool Cutscene_AnyPlaying();
// Where the actor of a playing cutscene stands that plays the entity of a
// GUID (its linked entity); false when no playing cutscene has one.
bool Cutscene_ActorPositionByGuid(uint32_t guid, Vec3* out);
// Stops every playing cutscene (a level unloads: its linked entities are
// shown again, voices, mix snapshots and the camera count released).
void Cutscene_StopAll();
// The game's statistics hook: cutscenes keep statistics only while it is on.
void Cutscene_SetStatisticsHook(bool present);
// Bounds of the wait for a cutscene's audio stream at start: real
// milliseconds (monotonic clock) and pumps of the sound mix.
constexpr uint32_t kCutsceneAudioWaitMs = 1000;
constexpr uint32_t kCutsceneAudioWaitPumps = 2000;

// While suspended, cutscene cameras follow their tracks but leave the view
// camera alone.
void Cutscene_SetViewUpdatesSuspended(bool suspended);
bool Cutscene_ViewUpdatesSuspended();
