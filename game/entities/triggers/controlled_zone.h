// ControlledZone (class 32803): a site of the multiplayer game modes. It
// holds a position and zone words (ZoneRecord), a cylinder shape sized by
// the zone blueprint, a marker container whose block choices show whether
// the zone is live, a link to a further zone and a few flags. The match
// rules pick zones from the registry (ControlledZone_Find); in game type 11
// a zone announces itself with message 153 and every machine makes its
// ControlledZoneRuntime, which posts the HUD's zone notice.
//
//   ControlledZone* z = ControlledZone_Find(guid);
//   ControlledZone_SendState(z, 999, 1);   // game type 11 only
#pragma once
#include <cstdint>

#include "entity/core/entity_core.h"
#include "entity/volumes/volume.h"
#include "foundation/math/vec.h"

constexpr uint16_t kControlledZoneClassId = 32803;
constexpr const char* kControlledZoneClassName = "CORVANE_ENTITYCLASS_CONTROLLEDZONE";
constexpr uint32_t kZoneRecordVersion = 8;
constexpr uint32_t kControlledZoneVersion = 4;
constexpr uint32_t kControlledZoneGameType = 11;
constexpr uint32_t kZoneBlueprintCategory = 0x32965D56u;
constexpr uint32_t kZoneBlueprintEntry = 0x002E06D1u;
constexpr uint32_t kZoneBlueprintContainerKind = 0x43378A55u;
constexpr uint32_t kZoneBlueprintRadius = 0x1133B65Fu;
constexpr uint32_t kZoneBlueprintHeight = 0x005DDAF4u;
constexpr uint32_t kZoneStateBytes = 20;
constexpr uint32_t kZoneRecordBytes = 28;  // as saved: version and 24 bytes

struct ZoneRecord {
  uint32_t kind = 0;
  Vec3 position{0, 0, 0};
  uint32_t word = 0;
  uint32_t lastWord = 4;
};
// Versions up to 8 (a larger one reads nothing after its version word); the
// legacy blocks of versions up to 6 are read and dropped, their strings
// bounded by 2048 bytes and the record's end.
void ZoneRecord_Load(ZoneRecord* record, ChunkReader* reader);
void ZoneRecord_Save(const ZoneRecord& record, ChunkWriter* writer);

class ControlledZone : public Entity {
 public:
  explicit ControlledZone(EntityGuid guid);
  ~ControlledZone() override;

  void EnableUpdates() override;   // ControlledZone_Start
  void DisableUpdates() override;  // ControlledZone_Stop
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  bool HandleMessage(NetMessage* message) override;
  bool IsReplicated() override { return true; }
  void SendRuntimeCreate(uint32_t playerId, bool notInGuidTable) override;

  ZoneRecord zone;
  uint32_t wordA = 4;
  uint32_t wordB = 90;
  VolumeCylinder zoneShape;
  uint32_t settingWord = 0;
  uint32_t wordC = 4;
  uint8_t selectable = 1;
  uint8_t flagB = 1;
  uint8_t teamFlag = 0;
  EntityGuid linkedZone = kEntityGuidNone;
  EntityGuid marker = kEntityGuidNone;  // the marker container's entity
};

class ControlledZoneRuntime : public RuntimeObject {
 public:
  explicit ControlledZoneRuntime(EntityGuid guid);
  ~ControlledZoneRuntime() override;
  bool HandleMessage(NetMessage* message) override;

  ZoneRecord zone;
  uint32_t wordA = 4;
  uint32_t wordB = 90;
  EntityGuid linked = kEntityGuidNone;
  uint32_t spare[4] = {0, 0, 0, 0};
};

Entity* ControlledZone_Create(EntityGuid guid);
// The live zone of a GUID (null for 999, pending ones and while the level
// is cleared).
ControlledZone* ControlledZone_Find(EntityGuid guid);
ControlledZoneRuntime* ControlledZoneRuntime_Find(EntityGuid guid);
// The live zones in the registry's order (none while the level is cleared);
// their count, at most max written.
uint32_t ControlledZones_List(ControlledZone** out, uint32_t max);
void ControlledZone_Load(ControlledZone* zone, ChunkReader* reader);
void ControlledZone_Save(ControlledZone* zone, ChunkWriter* writer);
void ControlledZone_Start(ControlledZone* zone);
void ControlledZone_Stop(ControlledZone* zone);
// Only in game type 11: the ZoneRecord as message 153 to a player (999:
// everyone); flag bit 0 sends it reliably.
void ControlledZone_SendState(ControlledZone* zone, uint32_t destinationPlayer, uint32_t flags);
// The class table's descriptor (152 only: six fields, 20 bytes) and the
// runtime made from message 153 (the host's only).
bool ControlledZone_BuildDescriptor(uint32_t messageType, uint32_t classId);
RuntimeObject* ControlledZoneRuntime_CreateFrom153(NetMessage* message);
bool ControlledZoneRuntime_HandleMessage(ControlledZoneRuntime* runtime, NetMessage* message);
