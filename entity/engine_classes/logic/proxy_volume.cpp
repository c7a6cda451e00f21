/*
 * Relays a message to the entities found inside a volume at that moment. For each message the
 * handler walks the entity sets afresh, drops pending entities, applies the class filter, and runs
 * the geometric test only on what is left, so no membership has to be kept up to date. Containers
 * are tested block by block through a callback, other entities by their position property. Load
 * builds the class set in ascending order, and the filter's binary search depends on that order.
 */
#include "entity/engine_classes/logic/proxy_volume.h"

#include <new>

#include "app/console.h"
#include "entity/core/entity_set.h"
#include "entity/engine_classes/logic/proxy_trigger.h"
#include "entity/engine_classes/logic/template_entity.h"
#include "entity/objects/physical/physical_object.h"
#include "entity/objects/physical/physics_object.h"
#include "entity/objects/services/object_services.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/variant.h"

namespace {
// Context handed through the block visitor's void pointer. It lives on the caller's stack, so it
// is valid only during the visit.
struct ProxyVolumeBlocks {
  const Volume* volume;
  uint32_t visited;
  uint32_t inside;
  bool allInside;
};

bool ProxyVolumeVisitBlock(void* context, const Vec3& position) {
  auto* b = static_cast<ProxyVolumeBlocks*>(context);
  // Counted before the test, so a container whose first block is outside ends with 1 and is not
  // taken for one without blocks.
  ++b->visited;
  if (!Volume_ContainsPoint(b->volume, position)) {
    b->allInside = false;
    return false;  // later blocks are no longer counted
  }
  ++b->inside;
  return true;
}

// An entity without the position property, or with one that is not a three-float value, counts as
// outside. The value is released on each path, also when the property was not found.
bool ProxyVolumePositionInside(const Volume* volume, Entity* entity) {
  VariantPtr value{};
  bool inside = false;
  if (entity->GetProperty(kEntityPropPosition, &value, nullptr)) {
    if (const VariantVec3Value* p = Variant_Cast<VariantVec3Value>(value.value))
      inside = Volume_ContainsPoint(volume, Vec3{p->payload.x, p->payload.y, p->payload.z});
  }
  VariantPtr_Release(&value);
  return inside;
}
}  // namespace

ClassObjectTable* ProxyVolume_Table() {
  static ClassObjectTable table;
  // The static initialiser runs once, on the first call, so the table is set up before the first
  // constructor inserts into it.
  static bool made = ClassObjectTable_Init(&table, 64);
  (void)made;
  return &table;
}

ProxyVolume::ProxyVolume(EntityGuid id) : Entity(kProxyVolumeClassId, id) {
  ClassObjectTable_Insert(ProxyVolume_Table(), this);
}

ProxyVolume::~ProxyVolume() {
  ClassObjectTable_Remove(ProxyVolume_Table(), this);
  delete[] classSet;
}

Entity* ProxyVolume_Create(EntityGuid guid) { return new (std::nothrow) ProxyVolume(guid); }

bool ProxyVolume::HandleMessage(NetMessage* message) { return ProxyVolume_HandleMessage(this, message); }

// Finds the first set entry not below classId. With {11, 34, 96} and 34: mid 1 gives hi 1, mid 0
// gives lo 1, and entry 1 matches, so mode 1 keeps it and mode 0 drops it. With an empty set mode
// 0 keeps every class and mode 1 none.
bool ProxyVolume_Keeps(const ProxyVolume* proxy, uint16_t classId) {
  if (proxy->mode > 1) return true;
  uint32_t lo = 0, hi = proxy->classCount;
  while (lo < hi) {
    const uint32_t mid = (lo + hi) / 2;
    if (proxy->classSet[mid] < classId) lo = mid + 1;
    else hi = mid;
  }
  const bool inSet = lo < proxy->classCount && proxy->classSet[lo] == classId;
  return proxy->mode == 1 ? inSet : !inSet;
}

bool ProxyVolume_Contains(const ProxyVolume* proxy, Entity* entity) {
  if (entity->classId == kContainerClassId) {
    ProxyVolumeBlocks blocks{&proxy->volume, 0, 0, true};
    if (!ContainerService_Get()->VisitBlockPositions(entity, &ProxyVolumeVisitBlock, &blocks)) return false;
    if (blocks.visited == 0) return ProxyVolumePositionInside(&proxy->volume, entity);
    return blocks.allInside;
  }
  if (entity->classId == kPhysicsObjectClassId) {
    PhysicalObject* object = PhysicalObject_FindByGuid(entity->guid);
    // A tinted physics object is never inside, wherever it is. When no object is found for the
    // GUID, the position alone decides.
    if (object && (object->netFlags & kPhysNetTinted)) return false;
  }
  return ProxyVolumePositionInside(&proxy->volume, entity);
}

// Returns false even when clones were sent. The clearing test is repeated for each member, so a
// clearing that begins during the walk stops further forwarding.
bool ProxyVolume_HandleMessage(ProxyVolume* proxy, NetMessage* m) {
  if (EntityLevel_IsClearing()) return false;
  EntitySetListWalk walk(EntitySets_All(), true);
  while (void* member = walk.Next()) {
    Entity* e = static_cast<Entity*>(member);
    if (EntityCore_IsPending(e) || EntityLevel_IsClearing()) continue;
    if (!ProxyVolume_Keeps(proxy, e->classId)) continue;
    if (ProxyVolume_Contains(proxy, e) && m) EngineClass_Forward(m, e->guid, kEntityGuidNone);
  }
  return false;
}

void ProxyVolume::Load(ChunkReader* reader) {
  uint32_t version = 0;
  ChunkReader_ReadU32(reader, &version);
  // Returns before anything is changed. Version 1 ends after the volume, leaving mode 0 with an
  // empty set, which keeps every class.
  if (version == 0 || version > kProxyVolumeVersion) return;
  Entity::Load(reader);
  Volume_Load(&volume, reader);
  delete[] classSet;
  classSet = nullptr;
  classCount = 0;
  mode = 0;
  if (version < 2) return;
  uint32_t setVersion = 0;
  ChunkReader_ReadU32(reader, &setVersion);
  if (setVersion == 1) {
    uint32_t n = 0;
    ChunkReader_ReadU32(reader, &n);
    // Multiplied in 64 bits: 0x80000000 classes would wrap to 0 bytes in 32 bits and pass the
    // check.
    if (uint64_t(n) * 2 > ChunkReader_BytesAvailable(reader)) {
      Console_PrintfNarrow("ProxyVolume %u: %u classes do not fit the data; none read", guid, n);
      ChunkReader_SkipChecked(reader, 0xFFFFFFFFu);
      return;
    }
    classSet = n ? new (std::nothrow) uint16_t[n] : nullptr;
    if (n && !classSet) return;
    for (uint32_t i = 0; i < n; ++i) {
      uint16_t id = 0;
      ChunkReader_ReadU16(reader, &id);
      // Inserted in ascending order.
      uint32_t at = classCount;
      // Reading 96, 11, 34 gives {96}, {11, 96}, {11, 34, 96}. An equal id goes behind its twin,
      // which the search tolerates.
      while (at > 0 && classSet[at - 1] > id) {
        classSet[at] = classSet[at - 1];
        --at;
      }
      classSet[at] = id;
      ++classCount;
    }
  }
  ChunkReader_ReadU32(reader, &mode);
}

void ProxyVolume::Save(ChunkWriter* writer) {
  ChunkWriter_WriteU32(writer, kProxyVolumeVersion);
  Entity::Save(writer);
  Volume_Save(&volume, writer);
  // The set's own version, and the only one for which Load reads a count and ids.
  ChunkWriter_WriteU32(writer, 1);
  ChunkWriter_WriteU32(writer, classCount);
  for (uint32_t i = 0; i < classCount; ++i) ChunkWriter_WriteU16(writer, classSet[i]);
  ChunkWriter_WriteU32(writer, mode);
}
