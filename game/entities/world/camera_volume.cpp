/*
 * Reads and writes the camera volume's settings record and ties it to the engine's entity and
 * body. The record holds a version, the shared fields, a list of ids and a sub-version whose
 * layout depends on the mode. Entity and body share a guid: saving the entity finds the body in
 * the registry kept here and writes that body's settings after the engine data. Load must consume
 * what Save writes in the same order, so the two change together.
 */
#include "game/entities/world/camera_volume.h"

#include <new>

#include "entity/core/entity_set.h"
#include "foundation/streams/chunk_stream.h"
#include "game/entities/base/host_messages.h"
#include "network/base/net_message.h"

namespace {
// Built on the first call, so a body made early finds an initialised set. Only the body's
// constructor inserts here, which makes the cast in CorvaneCameraVolumeBody_Find valid.
EntitySet& BodyRegistry() {
  static struct Registry {
    EntitySet set;
    Registry() { EntitySet_InitRuntime(&set, 4); }
    ~Registry() { EntitySet_Destroy(&set); }
  } registry;
  return registry.set;
}

void ReadPoint(ChunkReader* reader, float* p) { ChunkReader_ReadVec3(reader, p); }
void WritePoint(ChunkWriter* writer, const float* p) { ChunkWriter_WriteVec3(writer, p); }
}  // namespace

// ---- the settings record

void CameraVolumeSettings::Save(ChunkWriter* writer) { CameraVolumeSettings_Save(this, writer); }
void CameraVolumeSettings::Load(ChunkReader* reader) { CameraVolumeSettings_Load(this, reader); }

void CameraVolumeSettings_Reset(CameraVolumeSettings* s) {
  // Every field back to its default (a field added later included).
  *s = CameraVolumeSettings();
}

void CameraVolumeSettings_Load(CameraVolumeSettings* s, ChunkReader* reader) {
  uint32_t version = 0;
  ChunkReader_ReadU32(reader, &version);
  // The layout after an unknown version is not known either, so nothing more is read and the
  // reader stays just past the version word.
  if (version != 1 && version != 2) {
    CameraVolumeSettings_Reset(s);
    return;
  }
  ChunkReader_ReadU32(reader, &s->mode);
  ChunkReader_ReadU32(reader, &s->flags);
  ChunkReader_ReadF32(reader, &s->valueA);
  // The stored float is read first to keep the reader in step, then replaced.
  if (version == 1) s->valueA = 2.0f;
  ChunkReader_ReadF32(reader, &s->angleA);
  ChunkReader_ReadU32(reader, &s->targetGuid);
  int32_t count = 0;
  if (version == 2) ChunkReader_ReadI32(reader, &count);
  // The count is data: a negative one reads no ids, and the ids stop where
  // the stored record ends.
  if (count < 0) count = 0;
  int32_t kept = 0;
  for (int32_t i = 0; i < count && ChunkReader_BytesAvailable(reader) >= 4; ++i) {
    uint32_t id = 0;
    ChunkReader_ReadU32(reader, &id);
    // Ids past the fourth are read but not kept, so that the sub-version after them is found: six
    // stored ids consume 24 bytes and leave four in the record.
    if (kept < kCameraVolumeSettingsMaxIds) s->ids[kept++] = id;
  }
  s->idCount = count > kCameraVolumeSettingsMaxIds ? kCameraVolumeSettingsMaxIds : count;
  // A record that ends early lowers the count to the ids really read: a count of 4 with two ids
  // left gives 2.
  if (kept < s->idCount) s->idCount = kept;
  uint32_t sub = 0;
  ChunkReader_ReadU32(reader, &sub);
  bool read = false;
  if (s->mode == 0 && sub == 0) {
    ChunkReader_ReadF32(reader, &s->valueB);
    ChunkReader_ReadF32(reader, &s->angleB);
    ChunkReader_ReadF32(reader, &s->valueC);
    read = true;
  } else if (s->mode == 1 && sub == 0) {
    ReadPoint(reader, s->point);
    read = true;
  } else if (s->mode == 2 || s->mode == 3) {
    for (auto& p : s->points) ReadPoint(reader, p);
    read = true;
    if (sub == 2) {
      ChunkReader_ReadF32(reader, &s->valueD);
      ChunkReader_ReadU32(reader, &s->wordE);
    } else if (sub == 1) {
      ChunkReader_ReadF32(reader, &s->valueD);
      s->wordE = 0;
    } else if (sub == 0) {
      s->valueD = 2.0f;
      s->wordE = 0;
    }
  }
  // Modes 2 and 3 share one layout, so the change of mode can wait until the points are read. With
  // the flag cleared, a later save stores plain mode 3.
  if (s->flags & kCameraVolumeSettingsUpgradeFlag) {
    if (s->mode == 2) s->mode = 3;
    s->flags &= ~kCameraVolumeSettingsUpgradeFlag;
  }
  // A mismatch, such as mode 1 with sub-version 2, shows only after the shared fields are filled
  // in; the reset drops those too.
  if (!read) CameraVolumeSettings_Reset(s);
}

void CameraVolumeSettings_Save(CameraVolumeSettings* s, ChunkWriter* writer) {
  // Limited as in Load, so the count written matches the ids that follow and the loop stays inside
  // the array.
  int32_t count = s->idCount < 0 ? 0 : s->idCount;
  if (count > kCameraVolumeSettingsMaxIds) count = kCameraVolumeSettingsMaxIds;
  ChunkWriter_WriteU32(writer, kCameraVolumeSettingsVersion);
  ChunkWriter_WriteU32(writer, s->mode);
  ChunkWriter_WriteU32(writer, s->flags);
  ChunkWriter_WriteF32(writer, s->valueA);
  ChunkWriter_WriteF32(writer, s->angleA);
  ChunkWriter_WriteU32(writer, s->targetGuid);
  ChunkWriter_WriteI32(writer, count);
  for (int32_t i = 0; i < count; ++i) ChunkWriter_WriteU32(writer, s->ids[i]);
  if (s->mode == 0) {
    ChunkWriter_WriteU32(writer, 0);
    ChunkWriter_WriteF32(writer, s->valueB);
    ChunkWriter_WriteF32(writer, s->angleB);
    ChunkWriter_WriteF32(writer, s->valueC);
  } else if (s->mode == 1) {
    ChunkWriter_WriteU32(writer, 0);
    WritePoint(writer, s->point);
  } else if (s->mode <= 3) {
    ChunkWriter_WriteU32(writer, 2);
    for (const auto& p : s->points) WritePoint(writer, p);
    ChunkWriter_WriteF32(writer, s->valueD);
    ChunkWriter_WriteU32(writer, s->wordE);
  }
}

// ---- the entity

CorvaneCameraVolume::CorvaneCameraVolume(EntityGuid id) : CameraVolume(id) {}
void CorvaneCameraVolume::Load(ChunkReader* reader) { CorvaneCameraVolume_Load(this, reader); }
void CorvaneCameraVolume::Save(ChunkWriter* writer) { CorvaneCameraVolume_Save(this, writer); }

Entity* CorvaneCameraVolume_Create(EntityGuid guid) { return new (std::nothrow) CorvaneCameraVolume(guid); }

void CorvaneCameraVolume_Load(CorvaneCameraVolume* v, ChunkReader* reader) {
  // The peek leaves the word in place: 1000 or more is consumed as a marker, while 999 or less
  // stays as the start of the engine data.
  if (ChunkReader_BytesAvailable(reader) >= 4 && reader->PeekU32() > kCorvaneCameraVolumeMarker) {
    uint32_t marker = 0;
    ChunkReader_ReadU32(reader, &marker);
  }
  v->CameraVolume::Load(reader);
  // The settings are the body's: read past them.
  CameraVolumeSettings dropped;
  CameraVolumeSettings_Load(&dropped, reader);
}

void CorvaneCameraVolume_Save(CorvaneCameraVolume* v, ChunkWriter* writer) {
  v->CameraVolume::Save(writer);
  if (CorvaneCameraVolumeBody* body = CorvaneCameraVolumeBody_Find(v->guid))
    CameraVolumeSettings_Save(&body->settings, writer);
}

// ---- the body

CorvaneCameraVolumeBody::CorvaneCameraVolumeBody(EntityGuid id) : CameraVolumeRuntime(id) {
  EntitySet_InsertRuntime(&BodyRegistry(), this);
}

CorvaneCameraVolumeBody::~CorvaneCameraVolumeBody() { EntitySet_RemoveRuntimeBoth(&BodyRegistry(), this); }

bool CorvaneCameraVolumeBody::HandleMessage(NetMessage* message) {
  // A refused message of these types is reported as handled, so the engine's handler does not see
  // it. Other types, and a null message, go straight on.
  if (message && (message->type == 2 || message->type == 5 || message->type == 10) &&
      !HostMessage_Accepted(message, "camera volume", guid))
    return true;
  return CameraVolumeRuntime::HandleMessage(message);
}

RuntimeObject* CorvaneCameraVolumeBody_CreateFromChunk(EntityGuid guid, ChunkReader* reader) {
  auto* body = new (std::nothrow) CorvaneCameraVolumeBody(guid);
  if (body && reader) body->Load(reader);
  return body;
}

CorvaneCameraVolumeBody* CorvaneCameraVolumeBody_Find(EntityGuid guid) {
  return static_cast<CorvaneCameraVolumeBody*>(EntitySet_FindRuntimeByGuid(&BodyRegistry(), guid));
}
