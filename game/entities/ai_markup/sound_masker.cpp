/*
 * Keeps every sound masker in one registry and answers whether a stimulus at a point is hidden
 * from the AI. The constructor enters a masker in the registry and the destructor takes it out, so
 * SoundMasker_IsMasked needs no list from its caller. The query skips maskers that are not
 * running, tests area before kind, and stops at the first match. Update moves a following masker,
 * and the query then measures from that new position.
 */
#include "game/entities/ai_markup/sound_masker.h"

#include <new>

#include "entity/core/entity_set.h"
#include "entity/volumes/volume.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/streams/chunk_stream.h"

namespace {
struct MaskerRegistry {
  EntitySet set;
  MaskerRegistry() { EntitySet_InitEntities(&set, 3); }
  ~MaskerRegistry() { EntitySet_Destroy(&set); }
};

// The maskBits bit of a stimulus kind; 0 for a kind never masked.
uint32_t MaskerKindBit(uint32_t kind) {
  switch (kind) {
    case 1:
    case 0x10000: return 1u << 1;
    case 2: return 1u << 2;
    case 3: return 1u << 3;
    case 4: return 1u << 4;
    case 0x10001: return 1u << 5;
    case 0x10002: return 1u << 6;
    case 0x10003: return 1u << 7;
    case 0x10004: return 1u << 8;
    case 0x10005: return 1u << 9;
    default: return 0;
  }
}
}  // namespace

EntitySet* SoundMaskerRegistry() {
  static MaskerRegistry r;
  return &r.set;
}

SoundMasker::SoundMasker(EntityGuid id) : Node(id, kSoundMaskerClassId), volume(new (std::nothrow) Volume()) {
  // Unlike a plain node a masker keeps updating: it may follow an object.
  if (!(regFlags & kEntityRegInUpdateSet)) {
    EntitySet_InsertEntity(EntitySets_Update(), this);
    regFlags |= kEntityRegInUpdateSet;
  }
  EntitySet_InsertEntity(SoundMaskerRegistry(), this);
}

SoundMasker::~SoundMasker() {
  // Leaves the registry before the volume goes, so a query cannot reach a masker whose volume is
  // already deleted.
  EntitySet_RemoveEntityBoth(SoundMaskerRegistry(), this);
  delete volume;
}

Entity* SoundMasker_Create(EntityGuid guid) { return new (std::nothrow) SoundMasker(guid); }

void SoundMasker::Update() { SoundMasker_Update(this); }
bool SoundMasker::VolumeContains(const Vec3& point) { return SoundMasker_VolumeContains(this, point); }

void SoundMasker_Update(SoundMasker* m) {
  if (!EntityCore_IsRunning(m) || m->follow == kEntityGuidNone) return;
  RuntimeObject* o = EntitySet_FindRuntimeByGuid(EntitySets_Runtime(), m->follow);
  float at[3];
  // The position changes only when the followed object is found and gives one; otherwise the
  // masker stays at its last place.
  if (o && o->Core()->GetPosition(at))
    for (int i = 0; i < 3; ++i) m->position[i] = at[i];
}

bool SoundMasker_VolumeContains(SoundMasker* m, const Vec3& point) {
  return m->volume && Volume_ContainsPoint(m->volume, point);
}

bool SoundMasker_MasksKind(const SoundMasker* m, uint32_t kind) {
  // An unlisted kind has bit 0 as its result, so only kSoundMaskAll can mask it.
  return (m->maskBits & kSoundMaskAll) || (m->maskBits & MaskerKindBit(kind));
}

bool SoundMasker_IsMasked(const Vec3& p, uint32_t kind) {
  EntitySetBucketWalk walk(SoundMaskerRegistry(), true);
  while (void* member = walk.Next()) {
    SoundMasker* m = static_cast<SoundMasker*>(static_cast<Entity*>(member));
    if (!EntityCore_IsRunning(m)) continue;
    bool covered = m->useVolume && m->VolumeContains(p);
    if (!covered) {
      const Vec3 d{p.x - m->position[0], p.y - m->position[1], p.z - m->position[2]};
      // Squared lengths avoid a square root. The edge is outside: with radius 3, a squared
      // distance of 8.9 is covered and 9 is not.
      covered = Vec3_LengthSq(d) < m->radius * m->radius;
    }
    if (covered && SoundMasker_MasksKind(m, kind)) return true;
  }
  return false;
}

void SoundMasker::Load(ChunkReader* r) {
  Node_LoadBlock(this, r);
  // Starts at a value other than kSoundMaskerVersion, so a read that leaves it untouched ends the
  // load. The node block is loaded by then, and the masker's own fields keep their values.
  uint32_t version = 0xFFFFFFFFu;
  ChunkReader_ReadU32(r, &version);
  if (version != kSoundMaskerVersion) return;
  if (volume) Volume_Load(volume, r);
  ChunkReader_ReadI32(r, &mode);
  ChunkReader_ReadBool(r, &useVolume);
  ChunkReader_ReadF32(r, &radius);
  ChunkReader_ReadU32(r, &follow);
  ChunkReader_ReadU32(r, &maskBits);
}

void SoundMasker::Save(ChunkWriter* w) {
  Node_SaveBlock(this, w);
  ChunkWriter_WriteU32(w, kSoundMaskerVersion);
  if (volume) Volume_Save(volume, w);
  else {
    // Without a volume an empty one is written, which keeps the block's layout the same for Load.
    Volume empty;
    Volume_Save(&empty, w);
  }
  ChunkWriter_WriteI32(w, mode);
  ChunkWriter_WriteU8(w, useVolume ? 1 : 0);
  ChunkWriter_WriteF32(w, radius);
  ChunkWriter_WriteU32(w, follow);
  ChunkWriter_WriteU32(w, maskBits);
}

// ---- the service's answer for the AI's stimuli
#include "game/entities/game_entities_service.h"

bool GameEntitiesService::SoundMasker_IsMasked(const Vec3& point, uint32_t kind) {
  // The leading :: picks the free function; without it the name would find this method and recurse
  // without end.
  return ::SoundMasker_IsMasked(point, kind);
}
