// Music: streamed, bar-aware, layered. A track is up to three layer streams
// played in sync with a tempo and four marks; two players (current and
// incoming) carry the tracks; the game asks for music states (cross-fade,
// switch, fade out, layer change) that wait in a queue of at most 10 and
// run one at a time on the sound frame.
//
//   Music_Init();
//   Music_CreateTrack(...); MusicState_Load(reader);   // the music chunks
//   Music_RequestState(NameHash_Compute("Alert"));
//   Music_Update();                                    // each sound frame
#pragma once
#include <cstdint>

class ChunkReader;
using ChunkWriter = ChunkReader;

constexpr uint32_t kMusicLayers = 3;
constexpr uint32_t kMusicQueueMax = 10;
constexpr uint32_t kMusicCurvePoints = 16;
constexpr uint32_t kMusicDefaultCategory = 0xB39A6962u;
constexpr uint32_t kMusicCategoryFallback = 0x636EE25u;

struct MusicCurve {
  uint32_t count = 0;
  float x[kMusicCurvePoints] = {};
  float y[kMusicCurvePoints] = {};
};
void MusicCurve_Add(MusicCurve* c, float x, float y);  // appended, sorted by x
float MusicCurve_Evaluate(const MusicCurve* c, float x);
float MusicCurve_SettledX(const MusicCurve* c);

struct MusicTrack {
  MusicTrack* next = nullptr;
  char name[128] = {};
  uint32_t id = 0;
  char layers[kMusicLayers][128] = {};
  float loopStart = 0.0f, loopEnd = 0.0f, start = 0.0f, end = 0.0f;
  float volume = 1.0f;
  float layerVolumes[kMusicLayers] = {1.0f, 1.0f, 1.0f};
  float tempo = 60.0f;
  int32_t beatsPerBar = 4;
  bool fade = true;
  uint32_t category = kMusicDefaultCategory;
};
float MusicTrack_BarLength(const MusicTrack* t);
float MusicTrack_SnapToBar(const MusicTrack* t, float seconds);

struct MusicPlayer {
  MusicTrack* track = nullptr;
  int32_t voices[kMusicLayers] = {-1, -1, -1};
  int32_t nextVoices[kMusicLayers] = {-1, -1, -1};
  bool looping = true, playing = false, startPending = false;
  float nextBarLine = -1.0f;
  bool barCrossed = false;
  int32_t nextState = 0;  // 0 none, 1 preparing, 2 ready
  bool loopPending = false;
  float nextStart = 0.0f;
  float layerVolumes[kMusicLayers] = {1.0f, 1.0f, 1.0f};
  int32_t startMode = 2;  // 0 loop start, 1 loop end, 2 start mark
  bool finished = false;
};
bool MusicPlayer_Open(MusicPlayer* p, MusicTrack* track);
void MusicPlayer_Start(MusicPlayer* p);
void MusicPlayer_Update(MusicPlayer* p);
void MusicPlayer_PrepareNext(MusicPlayer* p, float start);
void MusicPlayer_SwapToNext(MusicPlayer* p);
float MusicPlayer_Position(const MusicPlayer* p);
bool MusicPlayer_IsPending(const MusicPlayer* p);
void MusicPlayer_Free(MusicPlayer* p);

enum MusicKind : int32_t { kMusicCrossfade = 0, kMusicSwitch = 1, kMusicFadeOut = 2, kMusicLayerFade = 3 };

struct MusicState {
  MusicState* next = nullptr;
  uint32_t id = 0;
  int32_t kind = 0;
  bool queueing = true;
  uint32_t outSnapshot = 0, inSnapshot = 0;
  float inSnapshotTime = 0.0f;
  // kind 0 and 1
  uint32_t newTrack = 0;
  float outroTime = 10.0f, leadTime = 20.0f, startTime = 30.0f;
  bool intro = true, loop = true, startAtStart = true;
  bool silent[kMusicLayers] = {};
  MusicCurve fadeOut, fadeIn;
  // kind 2 (curve in fadeOut)
  bool waitForBar = false, immediateOutro = false;
  // kind 3
  int32_t layerModes[kMusicLayers] = {};
  MusicCurve layerCurves[kMusicLayers];
};

struct MusicRequest {
  MusicRequest* next = nullptr;
  bool started = false;
  uint32_t stateId = 0;
  float elapsed = -1.0f;
};

void Music_Init();
void Music_Shutdown();
bool Music_Initialised();
void Music_Update();
// Tracks and states (the music chunks); a later one with the same id
// shadows an earlier one.
MusicTrack* Music_CreateTrack(const char* name);
MusicTrack* Music_FindTrack(uint32_t id);
MusicState* Music_CreateState();
MusicState* Music_FindState(uint32_t id);
bool MusicState_Load(ChunkReader* r);
bool Music_RequestState(uint32_t stateId);
void Music_HandleRequest(uint32_t stateId, bool stopZone);  // message 107
void Music_SelectZone(uint32_t zoneId);                     // message 134
void Music_StopGraph();
void Music_StopAll();
int32_t Music_Pause();
int32_t Music_Resume();
bool Music_TryCut();
// "DYMG": the music state of a saved game.
void Music_Save(ChunkWriter* w);
bool Music_Load(ChunkReader* r);

// Inspection.
MusicPlayer* Music_Player(uint32_t slot);
const MusicRequest* Music_CurrentRequest();
uint32_t Music_QueueCount();
uint32_t Music_QueuedState(uint32_t index);
int32_t Music_PauseDepth();
int32_t Music_RestoreStep();
// The device the players use; tests give their own.
struct MusicDevice {
  int32_t (*open)(uint32_t streamHash, float start) = nullptr;
  void (*stop)(int32_t voice) = nullptr;
  bool (*pending)(int32_t voice) = nullptr;
  bool (*playing)(int32_t voice) = nullptr;
  float (*position)(int32_t voice) = nullptr;
  void (*start)(int32_t voice) = nullptr;
  void (*volume)(int32_t voice, float volume) = nullptr;
  void (*effect0)(int32_t voice, bool on) = nullptr;
  float (*frameTime)() = nullptr;  // real frame time, seconds
};
void Music_SetDevice(const MusicDevice* device);  // null: the audio device
void Music_InstallService();
