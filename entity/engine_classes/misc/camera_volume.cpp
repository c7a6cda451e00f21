/*
 * Keeps a prioritised region for cameras in two parts that share one GUID. The entity handles
 * activation and passes it on with messages 3 and 4; the runtime object owns the volume and the
 * priority and answers point tests. Both parts read the same saved data: the entity's Load reads
 * past the region, while the runtime object's Load keeps it. On saving, the entity looks up the
 * runtime object by GUID and writes its region.
 */
#include "entity/engine_classes/misc/camera_volume.h"

#include "entity/engine_classes/core/update_set.h"
#include "foundation/streams/chunk_stream.h"
#include "network/base/net_message.h"

namespace {
// The set finds its items by this key, so a runtime object's guid must not change while it is in
// the table.
uint32_t CameraVolumeRuntimeKey(const void* item) { return static_cast<const CameraVolumeRuntime*>(item)->guid; }

// Messages 3 and 4 to the runtime parts of the GUID on every machine.
void CameraVolumePost(CameraVolume* v, uint16_t type) {
  NetMessage* m = NetMessage_Alloc(type, 0, 0, nullptr);
  if (!m) return;
  m->flags |= kNetMessageReliable;
  m->destination = kNetDestLocalObject;
  m->target = v->guid;
  NetMessage_Route(m, true, true);
}

// What the runtime part reads after the state block.
void CameraVolumeReadRegion(ChunkReader* reader, uint32_t version, Volume* volume, int32_t* priority) {
  if (version >= 1) {
    // The priority follows the volume in the data and is read only if the volume loaded; otherwise
    // it keeps its value.
    if (Volume_Load(volume, reader)) ChunkReader_ReadI32(reader, priority);
    return;
  }
  CameraVolume_LoadLegacyList(reader, volume, priority);
}
}  // namespace

// ---- CameraVolume --------------------------------------------------------------

CameraVolume::CameraVolume(EntityGuid id) : Trigger(kCameraVolumeClassId, id) { CameraVolume_Construct(this, id); }

void CameraVolume_Construct(CameraVolume* v, EntityGuid guid) {
  v->classId = kCameraVolumeClassId;
  v->guid = guid;
  // The entity has no work per frame, so it stays out of the update set.
  EngineClass_LeaveUpdateSet(v);
}

bool CameraVolume::HandleMessage(NetMessage* message) { return CameraVolume_HandleMessage(this, message); }
void CameraVolume::OnActivate() { CameraVolume_OnActivate(this); }
void CameraVolume::OnDeactivate() { CameraVolume_OnDeactivate(this); }

bool CameraVolume_HandleMessage(CameraVolume* v, NetMessage* message) {
  if (!message) return false;
  if (EntityCore_IsPending(v) || EntityLevel_IsClearing()) return true;
  if (message->type == 3) {
    // A 3 that reaches an entity already running is ignored, so its own posted message cannot
    // start another round; 4 works the same way when it is stopped.
    if (!EntityCore_IsRunning(v)) v->OnActivate();
    return true;
  }
  if (message->type == 4) {
    if (EntityCore_IsRunning(v)) v->OnDeactivate();
    return true;
  }
  return false;
}

// A change of state runs OnActivated (or OnDeactivated), which ends in this
// operation again and sends the message there: it goes out once.
void CameraVolume_OnActivate(CameraVolume* v) {
  const bool wasRunning = EntityCore_IsRunning(v);
  EntityCore_SetActive(v, true);
  // Going from stopped to running, the nested call finds wasRunning true and posts, and this outer
  // one does not. If the activation did not take hold, no nested call has posted, so the outer one
  // does.
  if (wasRunning || !EntityCore_IsRunning(v)) CameraVolumePost(v, 3);
}

void CameraVolume_OnDeactivate(CameraVolume* v) {
  const bool wasRunning = EntityCore_IsRunning(v);
  EntityCore_SetActive(v, false);
  // The mirror image: the nested call finds the entity already stopped and posts the 4.
  if (!wasRunning || EntityCore_IsRunning(v)) CameraVolumePost(v, 4);
}

void CameraVolume::Save(ChunkWriter* writer) {
  ChunkWriter_WriteU32(writer, kCameraVolumeVersion);
  Trigger_Save(this, writer);
  CameraVolumeRuntime* runtime = CameraVolumeRuntime_FindByGuid(guid);
  if (!runtime) {
    // Without a live runtime object a single 0 stands in place of the region, and no priority
    // follows.
    ChunkWriter_WriteU32(writer, 0);
    return;
  }
  Volume_Save(&runtime->volume, writer);
  ChunkWriter_WriteI32(writer, runtime->priority);
}

void CameraVolume::Load(ChunkReader* reader) {
  uint32_t version = 0;
  ChunkReader_ReadU32(reader, &version);
  Trigger_Load(this, reader);
  // Repeated after the base load, so the entity is out of the set whatever that load did.
  EngineClass_LeaveUpdateSet(this);
  // The region is the runtime part's: read past it.
  Volume dropped;
  int32_t priority = 0;
  // Region and priority are read into locals only to leave the reader behind them.
  CameraVolumeReadRegion(reader, version, &dropped, &priority);
}

// ---- CameraVolumeRuntime -------------------------------------------------------

HashSet* CameraVolumeRuntime_Table() {
  static HashSet table;
  static bool made = HashSet_Init(&table, 16, &CameraVolumeRuntimeKey);
  (void)made;
  return &table;
}

CameraVolumeRuntime::CameraVolumeRuntime(EntityGuid id) : RuntimeTriggerCore(kCameraVolumeClassId, id) {
  CameraVolumeRuntime_Construct(this, id);
}

// Leaving the table here keeps lookups from returning a destroyed object.
CameraVolumeRuntime::~CameraVolumeRuntime() { HashSet_Remove(CameraVolumeRuntime_Table(), this); }

void CameraVolumeRuntime_Construct(CameraVolumeRuntime* r, EntityGuid guid) {
  r->classId = kCameraVolumeClassId;
  r->guid = guid;
  Volume_Clear(&r->volume);
  r->filterGuid = kEntityGuidNone;
  r->priority = kCameraVolumeDefaultPriority;
  // Removing first keeps a second call from entering the object twice. The guid is set earlier
  // because the table's key is read from it.
  HashSet_Remove(CameraVolumeRuntime_Table(), r);
  HashSet_Add(CameraVolumeRuntime_Table(), r);
}

CameraVolumeRuntime* CameraVolumeRuntime_FindByGuid(EntityGuid guid) {
  if (guid == kEntityGuidNone || EntityLevel_IsClearing()) return nullptr;
  auto* r = static_cast<CameraVolumeRuntime*>(HashSet_Find(CameraVolumeRuntime_Table(), guid));
  // An object awaiting destruction is treated as absent.
  return r && !EntityCore_IsPending(r->Core()) ? r : nullptr;
}

bool CameraVolumeRuntime::TestPoint(const Vec3& point, int32_t* best, EntityGuid objectGuid) {
  return CameraVolumeRuntime_TestPoint(this, point, best, objectGuid);
}

bool CameraVolumeRuntime_TestPoint(CameraVolumeRuntime* r, const Vec3& point, int32_t* best, EntityGuid objectGuid) {
  // The priority must be strictly higher: with best at 5, a volume of priority 5 is refused and
  // one of 6 raises best to 6. Passing the same best through several volumes thus leaves the
  // highest, and the first of equals wins. The costlier containment test comes last.
  if (!EntityCore_IsRunning(r->Core()) || !(*best < r->priority)) return false;
  if (r->filterGuid != kEntityGuidNone && r->filterGuid != objectGuid) return false;
  if (!Volume_ContainsPoint(&r->volume, point)) return false;
  *best = r->priority;
  return true;
}

void CameraVolumeRuntime::Load(ChunkReader* reader) { CameraVolumeRuntime_Load(this, reader); }

void CameraVolumeRuntime_Load(CameraVolumeRuntime* r, ChunkReader* reader) {
  uint32_t version = 0;
  ChunkReader_ReadU32(reader, &version);
  // The qualified name calls the base version directly; a virtual call would come back to this
  // function without end.
  r->RuntimeTriggerCore::Load(reader);
  CameraVolumeReadRegion(reader, version, &r->volume, &r->priority);
}

bool CameraVolume_LoadLegacyList(ChunkReader* reader, Volume* volume, int32_t* priority) {
  uint32_t listVersion = 0;
  ChunkReader_ReadU32(reader, &listVersion);
  // For an unknown newer list nothing more is read, and volume and priority stay as they were.
  if (listVersion > kCameraVolumeLegacyListVersion) return true;
  // Defaults come first, so a version 0 list, which has neither boxes nor priority, gives an empty
  // volume at the default priority.
  Volume_Clear(volume);
  *priority = kCameraVolumeDefaultPriority;
  if (listVersion >= 1) {
    uint32_t count = 0;
    ChunkReader_ReadU32(reader, &count);
    // The box count is bounded by the data before anything is made.
    if (!Volume_LoadLegacyBoxes(volume, reader, count)) return false;
  }
  // Only lists from version 2 on carry a priority; a version 1 list keeps the default set above.
  if (listVersion >= 2) ChunkReader_ReadI32(reader, priority);
  return true;
}
