// The game's camera volume (class 51) in both halves: CorvaneCameraVolume,
// the engine's CameraVolume entity with the game's Load and Save, and
// CorvaneCameraVolumeBody, the engine's run-time camera volume with a
// CameraVolumeSettings record. The settings travel in the level chunk after
// the engine data: the entity reads past them, the body keeps the defaults
// of construction, and a save writes the body's settings back.
//
//   CameraVolumeSettings s;
//   CameraVolumeSettings_Load(&s, reader);   // version 2 (1 upgraded)
#pragma once
#include <cstdint>

#include "entity/engine_classes/misc/camera_volume.h"

constexpr uint32_t kCameraVolumeSettingsVersion = 2;
constexpr int32_t kCameraVolumeSettingsMaxIds = 4;
constexpr uint32_t kCameraVolumeSettingsUpgradeFlag = 0x10u;  // mode 2 read as mode 3
// A leading chunk word above this is consumed before the engine data.
constexpr uint32_t kCorvaneCameraVolumeMarker = 999;
constexpr const char* kCameraVolumeClassName = "OrvexEntityClass_CameraVolume";

class CameraVolumeSettings {
 public:
  virtual ~CameraVolumeSettings() = default;
  virtual void Save(ChunkWriter* writer);
  virtual void Load(ChunkReader* reader);

  uint32_t mode = 0;  // 0 to 3
  uint32_t flags = 0;
  float valueA = 1.0f;
  float angleA = 1.0471976f;
  uint32_t targetGuid = 999;
  int32_t idCount = 0;  // 0 to 4
  // Mode 0.
  float valueB = 0.0f;
  float angleB = 0.5235988f;
  float valueC = 6.0f;
  // Mode 1.
  float point[3] = {0, 0, 0};
  // Modes 2 and 3.
  float points[4][3] = {};
  float valueD = 2.0f;
  uint32_t wordE = 0;
  uint32_t ids[kCameraVolumeSettingsMaxIds] = {999, 999, 999, 999};
};

void CameraVolumeSettings_Reset(CameraVolumeSettings* settings);
// Version 2 (version 1: value A 2.0, no ids; other versions reset the
// record); at most four ids kept, a negative count reads none; a sub-version
// that does not fit the mode resets the record.
void CameraVolumeSettings_Load(CameraVolumeSettings* settings, ChunkReader* reader);
void CameraVolumeSettings_Save(CameraVolumeSettings* settings, ChunkWriter* writer);

class CorvaneCameraVolume : public CameraVolume {
 public:
  explicit CorvaneCameraVolume(EntityGuid guid);
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
};

class CorvaneCameraVolumeBody : public CameraVolumeRuntime {
 public:
  explicit CorvaneCameraVolumeBody(EntityGuid guid);
  ~CorvaneCameraVolumeBody() override;
  bool HandleMessage(NetMessage* message) override;

  CameraVolumeSettings settings;
};

Entity* CorvaneCameraVolume_Create(EntityGuid guid);
void CorvaneCameraVolume_Load(CorvaneCameraVolume* volume, ChunkReader* reader);
void CorvaneCameraVolume_Save(CorvaneCameraVolume* volume, ChunkWriter* writer);
// The class table's run-time creator from the level chunk: the body with
// that GUID, loaded with the engine layout (the settings stay the defaults).
RuntimeObject* CorvaneCameraVolumeBody_CreateFromChunk(EntityGuid guid, ChunkReader* reader);
// The live body of a GUID, or null.
CorvaneCameraVolumeBody* CorvaneCameraVolumeBody_Find(EntityGuid guid);
