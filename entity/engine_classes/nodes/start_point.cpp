/*
 * Keeps three kinds of placed marker, each in a table of its own that the constructor joins and
 * the destructor leaves. Load fills in the placement afterwards from versioned chunk data. The
 * queries at the end read only those tables, so an object can be found as soon as it is
 * constructed, even before it is loaded. The entity and runtime forms of the start point share the
 * helpers that read the placement and the old active word, which keeps their layouts the same.
 */
#include "entity/engine_classes/nodes/start_point.h"

#include <new>

#include "entity/core/entity_globals.h"
#include "entity/engine_classes/core/update_set.h"
#include "foundation/streams/chunk_stream.h"

namespace {
// The set holds plain void pointers, so the cast is right only for items added as
// StartPointRuntime pointers, as the constructor does.
uint32_t StartPointRuntimeKey(const void* item) { return static_cast<const StartPointRuntime*>(item)->guid; }

// Reads 12 floats, 48 bytes: the position, then the matrix row by row. StartPointEntity::Save
// writes the same order.
void StartPointReadPlacement(ChunkReader* r, Vec3* position, Matrix3* rotation) {
  ChunkReader_ReadF32(r, &position->x);
  ChunkReader_ReadF32(r, &position->y);
  ChunkReader_ReadF32(r, &position->z);
  for (int row = 0; row < 3; ++row)
    for (int c = 0; c < 3; ++c) ChunkReader_ReadF32(r, &rotation->m[row][c]);
}

// Versions 0 and 1 carry the old start-active word after the placement.
void StartPointReadLegacyActive(ChunkReader* r, uint32_t version, EntityCore* core) {
  // Must run straight after the placement, since in versions 0 and 1 the word follows it directly.
  // A zero word is read but changes nothing: it does not switch the object off.
  if (version > 1) return;
  uint32_t active = 0;
  ChunkReader_ReadU32(r, &active);
  if (active) {
    core->ownState = 1;
    // Clearing the bit marks the new state as not yet announced.
    core->coreFlags &= ~kCoreFlagStateAnnounced;
  }
}
}  // namespace

ClassObjectTable* StartPointEntity_Table() {
  static ClassObjectTable table;
  // The static initialiser runs ClassObjectTable_Init once, on the first call, so the table is
  // ready whichever caller comes first. The other two table functions work the same way.
  static bool made = ClassObjectTable_Init(&table, 8);
  (void)made;
  return &table;
}

HashSet* StartPointRuntime_Table() {
  static HashSet table;
  static bool made = HashSet_Init(&table, 4, &StartPointRuntimeKey);
  (void)made;
  return &table;
}

ClassObjectTable* TeleportDestination_Table() {
  static ClassObjectTable table;
  static bool made = ClassObjectTable_Init(&table, 16);
  (void)made;
  return &table;
}

// ---- StartPointEntity ----------------------------------------------------------

StartPointEntity::StartPointEntity(EntityGuid id) : Entity(kStartPointClassId, id) {
  ClassObjectTable_Insert(StartPointEntity_Table(), this);
  EngineClass_LeaveUpdateSet(this);
}

StartPointEntity::~StartPointEntity() { ClassObjectTable_Remove(StartPointEntity_Table(), this); }

Entity* StartPointEntity_Create(EntityGuid guid) { return new (std::nothrow) StartPointEntity(guid); }

void StartPointEntity::Load(ChunkReader* reader) {
  uint32_t version = 0;
  ChunkReader_ReadU32(reader, &version);
  // Version 0 has no base block, so reading one would consume the placement. A version above the
  // current one still has its base read here, but keeps its default placement because of the next
  // check.
  if (version > 0) Entity::Load(reader);
  if (version > kStartPointVersion) return;
  StartPointReadPlacement(reader, &position, &rotation);
  StartPointReadLegacyActive(reader, version, this);
}

void StartPointEntity::Save(ChunkWriter* writer) {
  ChunkWriter_WriteU32(writer, kStartPointVersion);
  Entity::Save(writer);
  ChunkWriter_WriteF32(writer, position.x);
  ChunkWriter_WriteF32(writer, position.y);
  ChunkWriter_WriteF32(writer, position.z);
  for (int row = 0; row < 3; ++row)
    for (int c = 0; c < 3; ++c) ChunkWriter_WriteF32(writer, rotation.m[row][c]);
}

// ---- StartPointRuntime ---------------------------------------------------------

StartPointRuntime::StartPointRuntime(EntityGuid id) : EntityCore(kStartPointClassId, id), RuntimeObject(id) {
  // A runtime start point begins with both states at 1. The old active word can therefore only
  // clear the announced flag on a fresh object; a zero word leaves it at 1.
  ownState = 1;
  inheritedState = 1;
  HashSet_Add(StartPointRuntime_Table(), this);
}

StartPointRuntime::~StartPointRuntime() { HashSet_Remove(StartPointRuntime_Table(), this); }

RuntimeObject* StartPointRuntime_CreateFromChunk(EntityGuid guid, ChunkReader* reader) {
  StartPointRuntime* point = new (std::nothrow) StartPointRuntime(guid);
  // When allocation fails the reader is not advanced and the caller gets null.
  if (point) point->Load(reader);
  return point;
}

void StartPointRuntime::Load(ChunkReader* reader) {
  uint32_t version = 0;
  ChunkReader_ReadU32(reader, &version);
  if (version > 0) {
    // Only the blueprint reference of the base block is the runtime's.
    EntityBaseRecord base;
    // The whole base block has to be read to reach the placement, even though only two of its
    // values are kept. The record is temporary and is freed once they are copied.
    EntityCore_ReadBase(reader, &base);
    blueprintEntry = base.blueprintEntry;
    blueprintKey = base.blueprintKey;
    EntityBaseRecord_Free(&base);
  }
  if (version > kStartPointVersion) return;
  StartPointReadPlacement(reader, &position, &rotation);
  StartPointReadLegacyActive(reader, version, this);
}

// ---- TeleportDestination -------------------------------------------------------

TeleportDestination::TeleportDestination(EntityGuid id) : Entity(kTeleportDestinationClassId, id) {
  ClassObjectTable_Insert(TeleportDestination_Table(), this);
}

TeleportDestination::~TeleportDestination() { ClassObjectTable_Remove(TeleportDestination_Table(), this); }

Entity* TeleportDestination_Create(EntityGuid guid) { return new (std::nothrow) TeleportDestination(guid); }

void TeleportDestination::Load(ChunkReader* reader) {
  uint32_t version = 0;
  ChunkReader_ReadU32(reader, &version);
  // Unlike the start points, this refuses a newer version before the base block, so nothing past
  // the version word is read and the update set is not left.
  if (version > kTeleportDestinationVersion) return;
  if (version != 0) Entity::Load(reader);
  ChunkReader_ReadF32(reader, &position.x);
  ChunkReader_ReadF32(reader, &position.y);
  ChunkReader_ReadF32(reader, &position.z);
  // The quaternion is stored as x, y, z, w, so position and rotation take 28 bytes together.
  ChunkReader_ReadF32(reader, &rotation.x);
  ChunkReader_ReadF32(reader, &rotation.y);
  ChunkReader_ReadF32(reader, &rotation.z);
  ChunkReader_ReadF32(reader, &rotation.w);
  EngineClass_LeaveUpdateSet(this);
}

void TeleportDestination::Save(ChunkWriter* writer) {
  ChunkWriter_WriteU32(writer, kTeleportDestinationVersion);
  Entity::Save(writer);
  ChunkWriter_WriteF32(writer, position.x);
  ChunkWriter_WriteF32(writer, position.y);
  ChunkWriter_WriteF32(writer, position.z);
  ChunkWriter_WriteF32(writer, rotation.x);
  ChunkWriter_WriteF32(writer, rotation.y);
  ChunkWriter_WriteF32(writer, rotation.z);
  ChunkWriter_WriteF32(writer, rotation.w);
}

// ---- queries -------------------------------------------------------------------

StartPointEntity* StartPoint_FindNthRunning(uint32_t n) {
  ClassObjectTableWalk walk(StartPointEntity_Table());
  while (Entity* e = walk.Next()) {
    if (!EntityCore_IsRunning(e)) continue;
    // Only running points use up n. With A running, B stopped and C running, n = 1 passes A, skips
    // B and returns C.
    if (n-- == 0) return static_cast<StartPointEntity*>(e);
  }
  return nullptr;
}

StartPointRuntime* StartPointRuntime_FindNthRunning(uint32_t n) {
  // No runtime point is handed out while the level is being cleared, whatever the table still
  // holds.
  if (EntityLevel_IsClearing()) return nullptr;
  HashSetWalk walk(StartPointRuntime_Table());
  while (void* item = walk.Next()) {
    auto* point = static_cast<StartPointRuntime*>(item);
    // Pending points are passed over without using up n, just like stopped ones.
    if (EntityCore_IsPending(point) || !EntityCore_IsRunning(point)) continue;
    if (n-- == 0) return point;
  }
  return nullptr;
}

TeleportDestination* TeleportDestination_FindById(EntityGuid guid) {
  return static_cast<TeleportDestination*>(ClassObjectTable_Find(TeleportDestination_Table(), guid));
}
