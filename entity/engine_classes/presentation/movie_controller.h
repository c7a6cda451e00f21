// Movies on level surfaces. FMVController (class 86) is the level entity of
// a movie screen: its name, options and speakers; it forwards every message
// to its screen and fires key 13 when the screen reports the movie ended
// (message 208). FMVSpeaker (class 88) is a placed speaker with two sound
// values and the controllers that use it. On every machine the level data
// also makes their runtime objects: MovieScreenRuntime owns the movie
// player, which decodes into the streaming texture "/FMV_Output.bmp", and
// MovieSpeakerRuntime carries a speaker's place and values.
//
// Controllers and speakers hold each other's GUIDs in GuidSets (AvlMaps
// used as sets); a destroyed partner leaves the other's set.
#pragma once
#include <cstdint>

#include "entity/engine_classes/core/runtime_trigger.h"
#include "entity/engine_classes/misc/oriented_volume.h"
#include "foundation/containers/avl_map.h"
#include "foundation/containers/hash_set.h"
#include "foundation/containers/list.h"
#include "foundation/containers/string.h"

class FmvPlayer;

using GuidSet = AvlMap;

constexpr uint16_t kFMVControllerClassId = 86;
constexpr uint16_t kFMVSpeakerClassId = 88;
constexpr int32_t kFMVControllerVersion = 3;
constexpr int32_t kFMVSpeakerVersion = 1;
constexpr uint16_t kFmvPlayMessage = 111;
constexpr uint16_t kFmvStopMessage = 112;
constexpr uint16_t kFmvEndedMessage = 208;
constexpr uint16_t kFmvEndedKey = 13;
// Message 153 of a screen: the name in bytes 0-47, u32 mode at 48, f32
// start value at 52.
constexpr uint32_t kMovieScreenStateBytes = 56;
constexpr uint32_t kMovieScreenNameBytes = 48;
// The start value a save writes for a screen that plays: it plays again
// after loading.
constexpr float kMovieScreenResumeValue = 999.9f;

class FMVController : public Trigger {
 public:
  explicit FMVController(EntityGuid guid);
  ~FMVController() override;
  bool HandleMessage(NetMessage* message) override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;

  String movieName;
  uint32_t playMode = 0;
  GuidSet speakers;
  float startValue = -1.0f;
  uint32_t soundCategoryHash = 0;
  uint32_t mixSnapshotHash = 0;
};

class FMVSpeaker : public OrientedVolume {
 public:
  explicit FMVSpeaker(EntityGuid guid);
  ~FMVSpeaker() override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;

  float speakerValueA = 0.5f;
  float speakerValueB = 1.5f;
  GuidSet controllers;
};

class MovieScreenRuntime : public RuntimeTriggerCore {
 public:
  explicit MovieScreenRuntime(EntityGuid guid);
  ~MovieScreenRuntime() override;
  bool HandleMessage(NetMessage* message) override;
  void Update() override;
  void Load(ChunkReader* reader) override;
  // Created: the speakers go to the player.
  void Start() override;

  String movieName;
  uint32_t playMode = 0;
  bool playing = false;
  List speakers;  // GUIDs from the level data, in order
  float startValue = -1.0f;
  uint32_t soundCategoryHash = 0;
  uint32_t mixSnapshotHash = 0;
  FmvPlayer* player = nullptr;
};

class MovieSpeakerRuntime : public PositionedRuntimeTrigger {
 public:
  explicit MovieSpeakerRuntime(EntityGuid guid);
  ~MovieSpeakerRuntime() override;
  bool HandleMessage(NetMessage* message) override;
  void Load(ChunkReader* reader) override;

  float speakerValueA = 0.0f;
  float speakerValueB = 0.0f;
};

Entity* FMVController_Create(EntityGuid guid);
Entity* FMVSpeaker_Create(EntityGuid guid);
FMVController* FMVController_FindByGuid(EntityGuid guid);
FMVSpeaker* FMVSpeaker_FindByGuid(EntityGuid guid);
bool FMVController_HandleMessage(FMVController* controller, NetMessage* message);

RuntimeObject* MovieScreenRuntime_CreateFromLevel(EntityGuid guid, ChunkReader* reader);
RuntimeObject* MovieSpeakerRuntime_CreateFromLevel(EntityGuid guid, ChunkReader* reader);
MovieScreenRuntime* MovieScreenRuntime_FindByGuid(EntityGuid guid);
MovieSpeakerRuntime* MovieSpeakerRuntime_FindByGuid(EntityGuid guid);
bool MovieScreenRuntime_HandleMessage(MovieScreenRuntime* screen, NetMessage* message);
void MovieScreenRuntime_Update(MovieScreenRuntime* screen);
// A new player when the screen has none (with its mode, category, mix
// snapshot and speakers).
void MovieScreenRuntime_Start(MovieScreenRuntime* screen);
// Ends the mix snapshot and deletes the player (never the full-screen one).
void MovieScreenRuntime_Stop(MovieScreenRuntime* screen);
// Message 208 to the screen's own GUID (its controller on the host).
void MovieScreenRuntime_SendEnded(MovieScreenRuntime* screen);
void MovieScreenRuntime_LinkSpeakers(MovieScreenRuntime* screen);
