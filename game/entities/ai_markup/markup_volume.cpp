/*
 * Keeps an oriented node and a markup volume in entity sets from construction to destruction, and
 * loads and saves both as versioned chunks. A point query goes from the registry through the
 * virtual ContainsPoint to the owned Volume. A volume's two flags are not in its chunk: they are
 * read from its blueprint at load and at state initialisation, and the character query at the end
 * copies them out.
 */
#include "game/entities/ai_markup/markup_volume.h"

#include <new>

#include "entity/core/entity_set.h"
#include "entity/volumes/volume.h"
#include "foundation/streams/chunk_stream.h"
#include "game/entities/game_character_methods.h"
#include "resources/blueprint.h"
#include "foundation/streams/attrib_set.h"

namespace {
struct MarkupSets {
  EntitySet oriented, volumes;
  MarkupSets() {
    EntitySet_InitEntities(&oriented, 2);
    EntitySet_InitEntities(&volumes, 5);
  }
  ~MarkupSets() {
    EntitySet_Destroy(&oriented);
    EntitySet_Destroy(&volumes);
  }
};
// The sets are built on the first call, so an entity constructed during static initialisation
// still finds them ready.
MarkupSets& MarkupSetsGet() {
  static MarkupSets s;
  return s;
}
}  // namespace

// ---- the oriented node

CorvaneOrientedNode::CorvaneOrientedNode(EntityGuid id) : OrientedNode(id, kCorvaneOrientedNodeClassId) {
  EntitySet_InsertEntity(&MarkupSetsGet().oriented, this);
}

CorvaneOrientedNode::~CorvaneOrientedNode() { EntitySet_RemoveEntityBoth(&MarkupSetsGet().oriented, this); }

Entity* CorvaneOrientedNode_Create(EntityGuid guid) { return new (std::nothrow) CorvaneOrientedNode(guid); }

void CorvaneOrientedNode::Load(ChunkReader* r) {
  uint32_t version = 0;
  ChunkReader_ReadU32(r, &version);
  OrientedNode_LoadBlock(this, r);
  // The base block is read for each version, but one other than 1 or 2 leaves the settings as they
  // were.
  if (version != 1 && version != 2) return;
  ChunkReader_ReadI32(r, &settingA);
  ChunkReader_ReadI32(r, &settingB);
  ChunkReader_ReadF32(r, &settingC);
  ChunkReader_ReadF32(r, &settingD);
  ChunkReader_ReadU32(r, &flagWord);
  if (version == 1) {
    uint32_t dropped = 0;  // a word the first version kept before E
    ChunkReader_ReadU32(r, &dropped);
  }
  ChunkReader_ReadI32(r, &settingE);
}

// The field order has to match Load. The version written is 2, so the extra word of version 1 is
// left out.
void CorvaneOrientedNode::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kCorvaneOrientedNodeVersion);
  OrientedNode_SaveBlock(this, w);
  ChunkWriter_WriteI32(w, settingA);
  ChunkWriter_WriteI32(w, settingB);
  ChunkWriter_WriteF32(w, settingC);
  ChunkWriter_WriteF32(w, settingD);
  ChunkWriter_WriteU32(w, flagWord);
  ChunkWriter_WriteI32(w, settingE);
}

// ---- the markup volume

EntitySet* MarkupVolumeRegistry() { return &MarkupSetsGet().volumes; }

// The allocation may yield null instead of throwing, which is why the point test, Load and Save
// check volume first.
MarkupVolume::MarkupVolume(EntityGuid id) : Entity(kMarkupVolumeClassId, id), volume(new (std::nothrow) Volume()) {
  EntitySet_InsertEntity(MarkupVolumeRegistry(), this);
}

MarkupVolume::~MarkupVolume() {
  // Leaving the registry first means a search cannot reach an entity whose volume is already
  // deleted.
  EntitySet_RemoveEntityBoth(MarkupVolumeRegistry(), this);
  delete volume;
}

Entity* MarkupVolume_Create(EntityGuid guid) { return new (std::nothrow) MarkupVolume(guid); }

MarkupVolume* MarkupVolume_FindById(EntityGuid guid) {
  return static_cast<MarkupVolume*>(EntitySet_FindEntityByGuid(MarkupVolumeRegistry(), guid));
}

bool MarkupVolume::ContainsPoint(const Vec3& point) { return MarkupVolume_ContainsPoint(this, point); }

bool MarkupVolume_ContainsPoint(MarkupVolume* v, const Vec3& point) {
  return v->volume && Volume_ContainsPoint(v->volume, point);
}

void MarkupVolume_ReadFlags(MarkupVolume* v) {
  const AttribSet* set = Blueprint_FindProperty(v->blueprintKey, v->blueprintEntry);
  v->flag1 = set && AttribSet_GetBool(set, kMarkupVolumeFlag1Key, false);
  v->flag2 = set && AttribSet_GetBool(set, kMarkupVolumeFlag2Key, false);
}

void MarkupVolume::InitialiseState() { MarkupVolume_ReapplyEnabled(this); }

void MarkupVolume_ReapplyEnabled(MarkupVolume* v) {
  // Bit 0 of ownState alone decides: 5 makes the entity active, 4 inactive.
  EntityCore_SetActive(v, (v->ownState & 1) != 0);
  MarkupVolume_ReadFlags(v);
}

MarkupVolume* MarkupVolume_FindContaining(const Vec3& point, EntityGuid preferredGuid) {
  // Trying the preferred volume first keeps a caller in the same one where two overlap: a point in
  // both A and B with B preferred gives B, even if the walk would meet A first.
  if (MarkupVolume* preferred = MarkupVolume_FindById(preferredGuid))
    if (preferred->ContainsPoint(point)) return preferred;
  EntitySetBucketWalk walk(MarkupVolumeRegistry(), true);
  while (void* member = walk.Next()) {
    MarkupVolume* v = static_cast<MarkupVolume*>(static_cast<Entity*>(member));
    if (v->ContainsPoint(point)) return v;
  }
  return nullptr;
}

void MarkupVolume::Load(ChunkReader* r) {
  uint32_t version = 0;
  ChunkReader_ReadU32(r, &version);
  Entity::Load(r);
  if (version == 1) {
    ChunkReader_ReadVec3(r, position);
    ChunkReader_ReadI32(r, &setting);
    if (volume) Volume_Load(volume, r);
  }
  MarkupVolume_ReadFlags(this);
}

void MarkupVolume::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kMarkupVolumeVersion);
  Entity::Save(w);
  ChunkWriter_WriteVec3(w, position);
  ChunkWriter_WriteI32(w, setting);
  if (volume) Volume_Save(volume, w);
  else {
    // A null volume is saved as an empty one, so the chunk keeps the volume block that Load reads
    // after setting.
    Volume empty;
    Volume_Save(&empty, w);
  }
}

// The Character keeps the id of the volume it stands in and copies its two
// flags; it clears them itself when no volume holds it.
bool GameCharacterMethods::MarkupVolume_FindContaining(const Vec3& position, uint32_t currentId, uint32_t* id,
                                                       bool flags[2]) {
  // The leading :: picks the free function; without it the name would resolve to this method. When
  // nothing is found, id and flags stay untouched.
  MarkupVolume* v = ::MarkupVolume_FindContaining(position, currentId);
  if (!v) return false;
  if (id) *id = v->guid;
  if (flags) {
    flags[0] = v->flag1;
    flags[1] = v->flag2;
  }
  return true;
}
