/*
 * Gives a damage volume its place in a class table, its stored form and its frame step. The
 * virtual Update, Load and Save forward to free functions, which a derived class can call from its
 * own overrides. The owned Volume may be null when its allocation failed, so the functions that
 * use it check first.
 */
#include "entity/engine_classes/misc/multi_damage_volume.h"

#include <new>

#include "entity/engine_classes/core/volume_follow.h"
#include "foundation/streams/chunk_stream.h"

ClassObjectTable* MultiDamageVolume_Table() {
  static ClassObjectTable table;
  static bool made = ClassObjectTable_Init(&table, 128);
  (void)made;
  return &table;
}

MultiDamageVolumeEntity::MultiDamageVolumeEntity(EntityGuid id) : Trigger(kMultiDamageVolumeClassId, id) {
  volume = new (std::nothrow) Volume();
  ClassObjectTable_Insert(MultiDamageVolume_Table(), this);
}

MultiDamageVolumeEntity::~MultiDamageVolumeEntity() {
  // Done here as well as in the function a derived destructor may call, so the entity is out of
  // the table before its volume goes.
  MultiDamageVolumeEntity_RemoveFromTable(this);
  delete volume;
}

void MultiDamageVolumeEntity_RemoveFromTable(MultiDamageVolumeEntity* e) {
  ClassObjectTable_Remove(MultiDamageVolume_Table(), e);
}

MultiDamageVolumeEntity* MultiDamageVolumeEntity_FindById(EntityGuid guid) {
  return static_cast<MultiDamageVolumeEntity*>(ClassObjectTable_Find(MultiDamageVolume_Table(), guid));
}

void MultiDamageVolumeEntity::Update() { MultiDamageVolumeEntity_Update(this); }
void MultiDamageVolumeEntity::Load(ChunkReader* reader) { MultiDamageVolumeEntity_Load(this, reader); }
void MultiDamageVolumeEntity::Save(ChunkWriter* writer) { MultiDamageVolumeEntity_Save(this, writer); }

void MultiDamageVolumeEntity_Update(MultiDamageVolumeEntity* e) {
  // Damage comes first, so it works with the volume where the last frame left it. Following the
  // object goes on even while the entity is stopped.
  if (EntityCore_IsRunning(e)) e->DamageStep();
  if (e->volume)
    EngineClass_FollowObject(e->volume, e->followGuid, (e->flags & kMultiDamageVolumeFollowRotation) != 0,
                             &e->lastPosition, &e->lastRotation);
}

void MultiDamageVolumeEntity_Load(MultiDamageVolumeEntity* e, ChunkReader* reader) {
  Trigger_Load(e, reader);
  uint32_t version = 0, legacyWord = 0;
  ChunkReader_ReadU32(reader, &version);
  ChunkReader_ReadU32(reader, &e->subclassFlags);
  ChunkReader_ReadU32(reader, &e->flags);
  // Version 0 has one more word between the flags and subclassWord; reading it out of turn would
  // shift everything after it.
  if (version == 0) ChunkReader_ReadU32(reader, &legacyWord);
  ChunkReader_ReadU32(reader, &e->subclassWord);
  // Versions 0 and 1 store no followed object, so these fields keep the values they had.
  if (version >= 2) {
    ChunkReader_ReadU32(reader, &e->followGuid);
    ChunkReader_ReadF32(reader, &e->lastPosition.x);
    ChunkReader_ReadF32(reader, &e->lastPosition.y);
    ChunkReader_ReadF32(reader, &e->lastPosition.z);
    ChunkReader_ReadF32(reader, &e->lastRotation.x);
    ChunkReader_ReadF32(reader, &e->lastRotation.y);
    ChunkReader_ReadF32(reader, &e->lastRotation.z);
    ChunkReader_ReadF32(reader, &e->lastRotation.w);
  }
  // Without a volume the stored one is left unread in the stream.
  if (!e->volume) return;
  if (version == 0) {
    // The older volume form: the legacy word counts its boxes (bounded by
    // the data).
    Volume_Clear(e->volume);
    Volume_LoadLegacyBoxes(e->volume, reader, legacyWord);
    e->flags &= ~0x3u;
  } else {
    Volume_Load(e->volume, reader);
  }
}

void MultiDamageVolumeEntity_Save(MultiDamageVolumeEntity* e, ChunkWriter* writer) {
  Trigger_Save(e, writer);
  ChunkWriter_WriteU32(writer, kMultiDamageVolumeVersion);
  ChunkWriter_WriteU32(writer, e->subclassFlags);
  ChunkWriter_WriteU32(writer, e->flags);
  ChunkWriter_WriteU32(writer, e->subclassWord);
  ChunkWriter_WriteU32(writer, e->followGuid);
  ChunkWriter_WriteF32(writer, e->lastPosition.x);
  ChunkWriter_WriteF32(writer, e->lastPosition.y);
  ChunkWriter_WriteF32(writer, e->lastPosition.z);
  ChunkWriter_WriteF32(writer, e->lastRotation.x);
  ChunkWriter_WriteF32(writer, e->lastRotation.y);
  ChunkWriter_WriteF32(writer, e->lastRotation.z);
  ChunkWriter_WriteF32(writer, e->lastRotation.w);
  // An empty volume stands in for a missing one, so the block still ends with the volume Load
  // expects.
  Volume none;
  Volume_Save(e->volume ? e->volume : &none, writer);
}
