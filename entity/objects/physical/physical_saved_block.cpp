// The saved block of a PhysicalObject: version 30 written, versions 16 to 30
// read. The fields after the Entity block are read into a staging record and
// taken over only when the whole block was read, so a refused block (an
// unknown version, an impossible count, a short stream) leaves the object's
// own fields as they were; the behaviour instance reads its own block in
// place.
#include <cmath>
#include <cstring>

#include "app/console.h"
#include "entity/objects/physical/physical_object.h"
#include "entity/objects/physical/physical_services.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "foundation/time/random.h"
#include "physics/bodies/body_placement.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"

namespace {
constexpr uint16_t kPhysBlockNoScript = 0xFFFF;

// The defaults stand in for fields an older version lacks. Versions 16 and 17 carry no velocity,
// spin or sleep byte, so asleep stays true and PhysicalObject_FinishLoad sets no velocities for
// them.
struct PhysBlockStage {
  Vec3 position{0, 0, 0};
  Quat rotation = Quat_Identity();
  Vec3 velocity{0, 0, 0};
  Vec3 spin{0, 0, 0};
  bool asleep = true;
  float health = 1.0f;
  float maxHealth = 1.0f;
  uint32_t models[3] = {0, 0, 0};
  uint32_t animId = 0;
  uint32_t animFlags = 0;
  uint32_t shapeKey = 0;
  uint32_t localFlags = 0;
  uint32_t netFlags = 0;
  float animElapsed = 0.0f;
  uint16_t texAnimSpeed = 0;
  uint8_t texAnimIndex = 0;
  uint32_t linkCount = 0;
  float animEnd = 1.0f;
  WaypointLinkRef* links = nullptr;
  uint32_t namedCount = 0;
  NamedLink* named = nullptr;
  // Tells a list that was read and is empty from a version without the list; the former replaces
  // the object's named links, the latter keeps them.
  bool namedRead = false;
};

// Before version 25 the animation flags were an older set.
uint32_t PhysBlockConvertAnimFlags(uint32_t old) {
  // The base bits are set whatever the old value was, and three old bits move to new places: old
  // 0x5 gives 0x9 | 0x10000 | 0x20000 = 0x30009. Other old bits are dropped.
  uint32_t flags = 0x9u;
  if (old & 0x1u) flags |= 0x10000u;
  if (old & 0x4u) flags |= 0x20000u;
  if (old & 0x400u) flags |= 0x40000u;
  return flags;
}

// Reads in exactly the order PhysicalObject_Save writes, with branches for older layouts. On
// false, s.links and s.named may already be allocated; the caller frees them. The behaviour
// instance is started, loaded or stopped on the object itself, so that part is not undone by a
// later failure.
bool PhysBlockReadFields(PhysicalObject* o, RecordReader& in, uint32_t version, PhysBlockStage& s) {
  s.position = in.V3();
  {
    // Declarators are initialised from left to right, which fixes the stream order as x, y, z, w.
    const float x = in.F32(), y = in.F32(), z = in.F32(), w = in.F32();
    s.rotation = Quat{x, y, z, w};
  }
  if (version >= 18) {
    s.velocity = in.V3();
    s.spin = in.V3();
    s.asleep = in.U8() != 0;
  }
  s.health = in.F32();
  // Version 16 has no maximum, so the current health serves as both: a saved 0.5 gives health 0.5
  // and maximum 0.5.
  s.maxHealth = version >= 17 ? in.F32() : s.health;
  if (version <= 20) {
    in.U32();
    s.models[0] = in.U32();
  } else {
    if (version <= 22) in.U32();
    const uint32_t count = in.U32();
    // The product is taken in 64 bits because a 32-bit one could wrap: a count of 0x40000001 times
    // 4 would come out as 4 and pass.
    if (!in.Has(uint64_t(count) * 4)) return false;
    for (uint32_t i = 0; i < count; ++i) {
      // Every entry is consumed even when it is not kept, so the fields behind the list stay
      // aligned. With a count of 5 the first three are stored and two are dropped; with a count of
      // 1 the other two stay 0.
      const uint32_t model = in.U32();
      if (i < 3) s.models[i] = model;
    }
  }
  s.animId = in.U32();
  if (version <= 22) in.U32();
  s.animFlags = in.U32();
  s.shapeKey = in.U32();
  s.localFlags = in.U32() & ~kPhysLocalLinksBlocked;
  s.netFlags = in.U32();
  s.animElapsed = in.F32();
  s.texAnimSpeed = in.U16();
  s.texAnimIndex = in.U8();
  // The count was a single byte before version 20; the padding below makes up for the difference
  // in alignment.
  s.linkCount = version >= 20 ? in.U32() : in.U8();
  s.animEnd = in.F32();
  in.Pad4();
  // The ok test comes first because a count from a failed read must not size an allocation. Each
  // link takes 4 bytes, two 16-bit words.
  if (!in.ok || !in.Has(uint64_t(s.linkCount) * 4)) return false;
  if (s.linkCount) {
    s.links = static_cast<WaypointLinkRef*>(Heap_AllocArray(sizeof(WaypointLinkRef), s.linkCount));
    if (!s.links) return false;
    for (uint32_t i = 0; i < s.linkCount; ++i) {
      s.links[i].node = in.U16();
      s.links[i].link = in.U16();
    }
  }
  if (version >= 19) {
    if (s.localFlags & kPhysLocalHasBehaviour) {
      // From version 23 on a missing instance is started here so that it can read its block; for
      // versions 19 to 22 the block is read by an instance that already exists.
      if (version >= 23 && !o->behaviour) o->StartBehaviour();
      if (o->behaviour && !o->behaviour->Load(in.r)) return false;
    } else {
      o->StopBehaviour();
    }
  }
  if (version >= 23) {
    s.namedRead = true;
    s.namedCount = in.U32();
    // An entry is 6 bytes in the stream, a 32-bit key and a 16-bit script, whatever the size of
    // NamedLink in memory.
    if (!in.Has(uint64_t(s.namedCount) * 6)) return false;
    if (s.namedCount) {
      s.named = static_cast<NamedLink*>(Heap_AllocArray(sizeof(NamedLink), s.namedCount));
      if (!s.named) return false;
      for (uint32_t i = 0; i < s.namedCount; ++i) {
        s.named[i].key = in.U32();
        const uint16_t script = in.U16();
        // Version 23 already has the script word, so it must be consumed, but its value is
        // replaced by the no-script mark.
        s.named[i].script = version >= 24 ? script : kPhysBlockNoScript;
      }
    }
    const uint32_t legacy = in.U32();
    // These entries vary in length, so this bounds the count by 8 bytes an entry and the loop also
    // stops at the first failed read. Their contents are discarded.
    if (!in.Has(uint64_t(legacy) * 8)) return false;
    for (uint32_t i = 0; i < legacy && in.ok; ++i) {
      ChunkReader_SkipString(in.r);
      in.U32();
    }
    // A nonzero byte overrides the elapsed time read earlier with a random start between 0 and 10.
    if (version >= 28 && in.U8() != 0) s.animElapsed = Random_Float01() * 10.0f;
  }
  return in.ok;
}
}  // namespace

// Always writes the newest layout, so a field added or moved here needs a new version number and a
// matching branch in PhysBlockReadFields.
void PhysicalObject_Save(PhysicalObject* o, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kPhysicalObjectBlockVersion);
  o->Entity::Save(w);
  const Vec3 position = o->GetWorldPosition();
  ChunkWriter_WriteVec3(w, &position.x);
  Quat q;
  Matrix3_ToQuat(&q, o->GetOrientation());
  const float length = std::sqrt(Quat_Dot(q, q));
  // Normalised before writing; a zero length is left alone because dividing by it would give no
  // usable numbers.
  if (length > 0.0f) q = Quat{q.x / length, q.y / length, q.z / length, q.w / length};
  const float quat[4] = {q.x, q.y, q.z, q.w};
  ChunkWriter_WriteVec4(w, quat);
  const Vec3 velocity = o->GetVelocity();
  const Vec3 spin = o->GetAngularVelocity();
  ChunkWriter_WriteVec3(w, &velocity.x);
  ChunkWriter_WriteVec3(w, &spin.x);
  const PhysicsBody* body = o->handle ? Physics_GetBody(o->handle->bodyId) : nullptr;
  // An object without a body is written as asleep, so loading does not apply the velocities.
  ChunkWriter_WriteU8(w, (!body || (body->flags & kBodyAsleep)) ? 1 : 0);
  ChunkWriter_WriteF32(w, o->GetHealth());
  ChunkWriter_WriteF32(w, o->maxHealth);
  ChunkWriter_WriteU32(w, 3);
  for (uint32_t model : o->models) ChunkWriter_WriteU32(w, model);
  ChunkWriter_WriteU32(w, o->animId);
  ChunkWriter_WriteU32(w, o->animFlags);
  ChunkWriter_WriteU32(w, o->shapeKey);
  ChunkWriter_WriteU32(w, o->localFlags);
  ChunkWriter_WriteU32(w, o->netFlags);
  ChunkWriter_WriteF32(w, o->animElapsed);
  ChunkWriter_WriteU16(w, o->texAnimSpeed);
  ChunkWriter_WriteU8(w, o->texAnimIndex);
  ChunkWriter_WriteU32(w, o->blockedLinkCount);
  ChunkWriter_WriteF32(w, o->animEnd);
  // Brings the links to a 4-byte boundary, as Pad4 does on reading: at offset 5 three bytes are
  // written, at offset 8 none.
  for (uint32_t pad = (4 - (w->Tell() & 3)) & 3; pad > 0; --pad) ChunkWriter_WriteU8(w, 0);
  for (uint32_t i = 0; i < o->blockedLinkCount; ++i) {
    ChunkWriter_WriteU16(w, o->blockedLinks[i].node);
    ChunkWriter_WriteU16(w, o->blockedLinks[i].link);
  }
  if ((o->localFlags & kPhysLocalHasBehaviour) && o->behaviour) o->behaviour->Save(w);
  ChunkWriter_WriteU32(w, uint32_t(o->namedLinkCount));
  for (int32_t i = 0; i < o->namedLinkCount; ++i) {
    ChunkWriter_WriteU32(w, o->namedLinks[i].key);
    ChunkWriter_WriteU16(w, o->namedLinks[i].script);
  }
  // An empty list of the old string entries and a zero random-start byte; the reader expects both,
  // and the zero byte keeps the saved elapsed time.
  ChunkWriter_WriteU32(w, 0);
  ChunkWriter_WriteU8(w, 0);
}

// True with out->read still false means a version older than the oldest supported: the Entity
// block was taken, nothing else was, and PhysicalObject_FinishLoad then does nothing.
bool PhysicalObject_ReadBlock(PhysicalObject* o, ChunkReader* r, PhysicalObjectLoadedState* out) {
  out->read = false;
  RecordReader in{r};
  const uint32_t version = in.U32();
  if (!in.ok) {
    Console_PrintfNarrow("Physical object %u: saved block missing", o->guid);
    return false;
  }
  // Runs before the version is judged, so the Entity part is loaded even when the rest is refused.
  o->Entity::Load(r);
  if (version < kPhysicalObjectBlockOldest) return true;
  if (version > kPhysicalObjectBlockVersion) {
    Console_PrintfNarrow("Physical object %u: saved block version %u not known (up to %u)", o->guid, version,
                         kPhysicalObjectBlockVersion);
    return false;
  }
  PhysBlockStage s;
  if (!PhysBlockReadFields(o, in, version, s)) {
    Heap_Free(s.links);
    Heap_Free(s.named);
    Console_PrintfNarrow("Physical object %u: saved block version %u refused (short or impossible count)", o->guid,
                         version);
    return false;
  }
  o->health = s.health;
  o->maxHealth = s.maxHealth;
  std::memcpy(o->models, s.models, sizeof(o->models));
  o->animId = s.animId;
  o->animFlags = version <= 24 ? PhysBlockConvertAnimFlags(s.animFlags) : s.animFlags;
  o->shapeKey = s.shapeKey;
  // The behaviour bit stays only where an instance exists to go with it.
  o->localFlags = (s.localFlags & ~kPhysLocalHasBehaviour) |
                  ((o->behaviour && (s.localFlags & kPhysLocalHasBehaviour)) ? kPhysLocalHasBehaviour : 0);
  o->netFlags = s.netFlags;
  o->animElapsed = s.animElapsed;
  o->texAnimSpeed = s.texAnimSpeed;
  o->texAnimIndex = s.texAnimIndex;
  o->animEnd = s.animEnd;
  // From here the object owns the staged array. The old one is freed first, since the pointer to
  // it is overwritten next.
  Heap_Free(o->blockedLinks);
  o->blockedLinks = s.links;
  o->blockedLinkCount = s.linkCount;
  if (s.namedRead) {
    Heap_Free(o->namedLinks);
    o->namedLinks = s.named;
    o->namedLinkCount = int32_t(s.namedCount);
  }
  out->read = true;
  out->version = version;
  out->position = s.position;
  out->rotation = s.rotation;
  out->velocity = s.velocity;
  out->spin = s.spin;
  out->asleep = s.asleep;
  return true;
}

// Second half of a load, kept apart so that a derived class can set up its body between reading
// the block and placing the object.
void PhysicalObject_FinishLoad(PhysicalObject* o, const PhysicalObjectLoadedState& state) {
  if (!state.read) return;
  PhysicalObject_RebuildShape(o);
  Matrix3 rotation;
  Quat_ToMatrix3(state.rotation, &rotation);
  if (o->handle) PhysicsHandle_Teleport(o->handle, state.position);
  o->SetWorldPosition(state.position);
  o->SetOrientation(rotation);
  if (!state.asleep) {
    o->SetLinearVelocity(state.velocity);
    o->SetAngularVelocity(state.spin);
  }
  uint32_t flags = o->netFlags;
  // Before version 27, Render4 is made to follow Render2 and NoRayNoBlock is cleared, so neither
  // of the next two steps applies to those versions. With NoRayNoBlock set, versions 27 and 28
  // lose both render bits and version 29 loses just Render2.
  if (state.version < 27) {
    flags = (flags & ~kPhysNetRender4) | ((flags & kPhysNetRender2) ? kPhysNetRender4 : 0);
    flags &= ~kPhysNetNoRayNoBlock;
  }
  if (state.version < 29 && (flags & kPhysNetNoRayNoBlock)) flags &= ~kPhysNetRender4;
  if (state.version < 30 && (flags & kPhysNetNoRayNoBlock)) flags &= ~kPhysNetRender2;
  o->netFlags = flags;
}

bool PhysicalObject_Load(PhysicalObject* o, ChunkReader* r) {
  PhysicalObjectLoadedState state;
  if (!PhysicalObject_ReadBlock(o, r, &state)) return false;
  PhysicalObject_FinishLoad(o, state);
  return true;
}

// The result is dropped here; a refused block shows in the console message alone.
void PhysicalObject::Load(ChunkReader* reader) { PhysicalObject_Load(this, reader); }
void PhysicalObject::Save(ChunkWriter* writer) { PhysicalObject_Save(this, writer); }
