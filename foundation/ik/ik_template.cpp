/*
 * Reads limb templates from a chunk stream, keeps them in a map by key and builds sets of IK
 * chains from them to move a model. A template is read and registered first; IkChainSet_Create
 * then looks it up and has each limb make its chain through the installed factory. Each update
 * advances the fade, prepares the chains, eases the body toward its offset, and only then solves
 * and applies the chains on the moved body. A set deletes the chains it made itself and merely
 * resets those bound from outside.
 */
#include "foundation/ik/ik_template.h"

#include <cmath>
#include <new>

#include "foundation/ik/ik_chain.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/text/log_hook.h"
#include "foundation/time/clock.h"

namespace {
AvlMap g_ikTemplates;
// True while IkTemplates_Clear walks the map, so that IkTemplate_Destroy does not remove nodes
// from under the walk.
bool g_ikClearing = false;
IkChainFactory* g_ikFactory = nullptr;

constexpr uint32_t kIkBoneNameBytes = 2048;

bool IkReadBones(ChunkReader* r, uint32_t n, uint32_t** out) {
  if (n == 0) return true;
  *out = static_cast<uint32_t*>(Heap_AllocArray(4, n));
  if (!*out) return false;
  // Single reads are not checked; the limb reader tests the stream state once at its end. A list
  // left partly filled belongs to the limb and is freed by its destructor.
  for (uint32_t i = 0; i < n; ++i) ChunkReader_ReadU32(r, &(*out)[i]);
  return true;
}

// The names are read only to move the stream past them. The state test ends the loop early once
// the stream has failed.
void IkSkipStrings(ChunkReader* r, uint32_t count) {
  char buffer[kIkBoneNameBytes];
  for (uint32_t i = 0; i < count && r->state != kChunkFailed; ++i) ChunkReader_ReadString(r, buffer, sizeof buffer);
}

void IkDestroyTemplateNode(uint32_t, void** value, void*) {
  IkTemplate* t = static_cast<IkTemplate*>(*value);
  IkTemplate_Destroy(t);
}
}  // namespace

void IkChains_SetFactory(IkChainFactory* factory) { g_ikFactory = factory; }
IkChainFactory* IkChains_Factory() { return g_ikFactory; }

// ---- Limb definitions ------------------------------------------------------

IkLimbDef::~IkLimbDef() {
  Heap_Free(bones);
  Heap_Free(secondBones);
}

void IkLimbDef::Apply(IkChain* c) const {
  // Bit 0 maps directly, but bits 1 and 2 are inverted: definition flags 0 set both
  // kIkChainFlag1000 and kIkChainFlag2000, while 7 leaves only kIkChainBodyOffset of the three.
  // Other chain flags are kept.
  c->flags = (flags & 1) ? (c->flags | kIkChainBodyOffset) : (c->flags & ~kIkChainBodyOffset);
  c->flags = !(flags & 2) ? (c->flags | kIkChainFlag1000) : (c->flags & ~kIkChainFlag1000);
  c->flags = !(flags & 4) ? (c->flags | kIkChainFlag2000) : (c->flags & ~kIkChainFlag2000);
  for (int i = 0; i < 7; ++i) c->params[i] = t[i];
  // Replaces the raw copy made by the loop: this parameter is stored in degrees and used in
  // radians, so 90 becomes about 1.5708.
  c->params[4] = t[4] * 0.017453292f;
}

// Reads the part common to all limb kinds. The stream has no field tags, so the order of reads is
// the format, and values a version lacks keep the definition's defaults. A false return may leave
// the definition partly filled; it must then be destroyed, not used.
bool IkLimbDef_Read(IkLimbDef* d, ChunkReader* r) {
  uint32_t v = 0;
  ChunkReader_ReadU32(r, &v);
  if (v > 5) return false;
  ChunkReader_ReadU32(r, &d->n);
  ChunkReader_ReadU32(r, &d->flags);
  const bool twoLists = (d->flags & 8) != 0;
  // n = 0 with a second list would ask for n - 1 (about four billion) names.
  if (twoLists && d->n == 0) {
    Log_Printf("IKTM: limb with a second bone list and no bones, refused");
    return false;
  }
  // Each bone costs at least its index(es) and a name word.
  const uint64_t perBone = twoLists ? 16 : 8;
  // Checked before allocating, so a corrupt count cannot ask for a huge array. The product is
  // 64-bit and cannot wrap: 1000 bones with two lists need 16000 bytes left.
  if (uint64_t(d->n) * perBone > ChunkReader_BytesLeft(r)) {
    Log_Printf("IKTM: bone count %u beyond the chunk, refused", d->n);
    return false;
  }
  if (!IkReadBones(r, d->n, &d->bones)) return false;
  if (twoLists && !IkReadBones(r, d->n, &d->secondBones)) return false;
  ChunkReader_ReadF32(r, &d->t[0]);
  ChunkReader_ReadF32(r, &d->t[1]);
  if (v >= 1) {
    ChunkReader_ReadF32(r, &d->t[2]);
    ChunkReader_ReadF32(r, &d->t[3]);
  }
  // Version 4 has t[5] and t[6] but not t[4], so the version tests do not simply rise with the
  // index.
  if (v >= 5) ChunkReader_ReadF32(r, &d->t[4]);
  if (v >= 3) {
    ChunkReader_ReadF32(r, &d->t[5]);
    ChunkReader_ReadF32(r, &d->t[6]);
  }
  if (v >= 2) ChunkReader_ReadU32(r, &d->chainKey);
  IkSkipStrings(r, d->n);
  // The second list stores one name fewer than it has bones; the check above guarantees n is at
  // least 1 here.
  if (twoLists) IkSkipStrings(r, d->n - 1);
  // Version 3 stores these two values but they are overridden. They are still read above to keep
  // the stream in step.
  if (v == 3) {
    d->t[5] = 0.05f;
    d->t[6] = 0.5f;
  }
  return r->state != kChunkFailed;
}

bool IkLimbKind0::Read(ChunkReader* r) {
  uint32_t w = 0;
  ChunkReader_ReadU32(r, &w);
  if (!IkLimbDef_Read(this, r)) return false;
  ChunkReader_ReadVec3(r, &direction.x);
  extra = 0.0f;
  // The kind's own version word, read ahead of the common part, decides whether this last value is
  // present.
  if (w != 0) ChunkReader_ReadF32(r, &extra);
  return r->state != kChunkFailed;
}

bool IkLimbKind1::Read(ChunkReader* r) {
  uint32_t w = 0;
  ChunkReader_ReadU32(r, &w);
  // Only version 0 of this kind is accepted.
  if (w != 0 || !IkLimbDef_Read(this, r)) return false;
  ChunkReader_ReadU32(r, &word);
  ChunkReader_ReadU32(r, &flagWord);
  ChunkReader_SkipString(r);
  return r->state != kChunkFailed;
}

bool IkLimbKind2::Read(ChunkReader* r) {
  uint32_t w = 0;
  ChunkReader_ReadU32(r, &w);
  if (w > 4 || !IkLimbDef_Read(this, r)) return false;
  uint32_t dropped = 0;
  // Versions below 3 carry a word that is no longer used but must be consumed. Version 1 thus has
  // that word and two floats, version 3 five floats and no such word, and version 4 adds the sixth
  // value and the flag.
  if (w < 3) ChunkReader_ReadU32(r, &dropped);
  if (w >= 1) {
    ChunkReader_ReadF32(r, &five[0]);
    ChunkReader_ReadF32(r, &five[1]);
  }
  if (w >= 2)
    for (int i = 2; i < 5; ++i) ChunkReader_ReadF32(r, &five[i]);
  if (w >= 4) {
    ChunkReader_ReadF32(r, &sixth);
    ChunkReader_ReadBool(r, &flag);
  }
  return r->state != kChunkFailed;
}

IkChain* IkLimbKind0::Create(IkModel*) {
  if (!g_ikFactory) return nullptr;
  Vec3 d = direction;
  const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // Works on a copy, so the template keeps the direction as read: (0, 3, 4) is passed as (0, 0.6,
  // 0.8). A zero direction is passed on unchanged instead of being divided by 0.
  if (len != 0.0f) d = {d.x / len, d.y / len, d.z / len};
  IkChain* c = g_ikFactory->CreateKind0(bones, secondBones, n, d, extra);
  if (c) Apply(c);
  return c;
}

IkChain* IkLimbKind1::Create(IkModel* model) {
  if (!g_ikFactory) return nullptr;
  IkChain* c = g_ikFactory->CreateKind1(bones, secondBones, n, word, model, (flagWord & 1) != 0);
  if (c) Apply(c);
  return c;
}

IkChain* IkLimbKind2::Create(IkModel*) {
  if (!g_ikFactory) return nullptr;
  IkChain* c = g_ikFactory->CreateKind2(bones, secondBones, n, five, sixth, flag);
  if (c) {
    // Survives the Apply below, which touches only its own three flag bits.
    if (flag) c->flags |= kIkChainKind2Bool;
    Apply(c);
  }
  return c;
}

IkLimbDef* IkLimbDef_Create(uint32_t kind) {
  switch (kind) {
    case 0: return new (std::nothrow) IkLimbKind0;
    case 1: return new (std::nothrow) IkLimbKind1;
    case 2: return new (std::nothrow) IkLimbKind2;
    // An unknown kind makes the whole template fail to read, as the size of its data is not known
    // and it cannot be skipped.
    default: return nullptr;
  }
}

// ---- Templates -------------------------------------------------------------

IkTemplate* IkTemplate_Create(uint32_t key, const char* name) {
  // The new template is not yet in the map; IkTemplate_Register puts it there, and until then
  // IkTemplates_Find does not return it.
  IkTemplate* t = new (std::nothrow) IkTemplate;
  if (!t) return nullptr;
  t->key = key;
  String_Assign(&t->name, name);
  return t;
}

IkTemplate* IkTemplates_Find(uint32_t key) {
  void** slot = AvlMap_Find(&g_ikTemplates, key);
  return slot ? static_cast<IkTemplate*>(*slot) : nullptr;
}

bool IkTemplate_Register(IkTemplate* t) { return AvlMap_Insert(&g_ikTemplates, t->key, t) != nullptr; }
bool IkTemplate_Unregister(uint32_t key) { return AvlMap_Remove(&g_ikTemplates, key); }
int32_t IkTemplates_Count() { return g_ikTemplates.count; }

void IkTemplate_Destroy(IkTemplate* t) {
  if (!t) return;
  // Entries may be null after a failed read; deleting null does nothing.
  for (uint32_t i = 0; i < t->limbCount; ++i) delete t->limbs[i];
  Heap_Free(t->limbs);
  t->limbs = nullptr;
  // Only unregister the template itself, never another one under its key.
  if (!g_ikClearing && IkTemplates_Find(t->key) == t) IkTemplate_Unregister(t->key);
  delete t;
}

void IkTemplates_Clear() {
  g_ikClearing = true;
  // The templates are destroyed first, while the map's nodes still lead to them; then the nodes
  // go, and the map is set up again for new registrations.
  AvlMap_ForEachAll(&g_ikTemplates, &IkDestroyTemplateNode);
  AvlMap_Destroy(&g_ikTemplates);
  AvlMap_Init(&g_ikTemplates, true);
  g_ikClearing = false;
}

bool IkTemplate_Read(IkTemplate* t, ChunkReader* r) {
  uint32_t v = 0, count = 0;
  ChunkReader_ReadU32(r, &v);
  if (v != 0) return false;
  ChunkReader_ReadU32(r, &t->word);
  ChunkReader_ReadU32(r, &count);
  // A limb is at least a kind, two versions, n, flags and t0, t1.
  if (uint64_t(count) * 28 > ChunkReader_BytesLeft(r)) return false;
  if (count == 0) return r->state != kChunkFailed;
  t->limbs = static_cast<IkLimbDef**>(Heap_AllocArray(sizeof(IkLimbDef*), count));
  if (!t->limbs) return false;
  for (uint32_t i = 0; i < count; ++i) t->limbs[i] = nullptr;
  // Set before any limb is read, with all entries null, so that IkTemplate_Destroy can release a
  // template whose reading stopped halfway.
  t->limbCount = count;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t kind = 0;
    ChunkReader_ReadU32(r, &kind);
    IkLimbDef* d = IkLimbDef_Create(kind);
    if (!d) return false;
    // Stored before its data is read, so a failing limb is still owned and freed by the template.
    t->limbs[i] = d;
    if (!d->Read(r)) return false;
  }
  return true;
}

// ---- Chain sets -------------------------------------------------------------

IkChainSet* IkChainSet_Create(uint32_t key, IkModel* model) {
  const IkTemplate* t = IkTemplates_Find(key);
  if (!t) return nullptr;
  IkChainSet* set = new (std::nothrow) IkChainSet;
  if (!set) return nullptr;
  AvlMap_Init(&set->map, true);
  // A limb that yields no chain does not fail the set: without a factory the result is a valid set
  // with no chains.
  IkChainSet_Instantiate(t, set, model);
  return set;
}

void IkChainSet_Destroy(IkChainSet* set) {
  if (!set) return;
  // The chains must be dealt with before the set, as its list is the way to reach them.
  IkChainSet_Clear(set);
  delete set;
}

void IkChainSet_Instantiate(const IkTemplate* t, IkChainSet* set, IkModel* model) {
  for (uint32_t i = 0; i < t->limbCount; ++i) {
    IkLimbDef* d = t->limbs[i];
    if (!d) continue;
    IkChain* c = d->Create(model);
    if (!c) continue;
    // Marks the chain for deletion in IkChainSet_Clear.
    c->flags |= kIkChainOwnedBySet;
    c->BindSkeleton(model);
    IkChainSet_AddChain(set, c, d->chainKey);
  }
}

void IkChainSet_AddChain(IkChainSet* set, IkChain* chain, uint32_t key) {
  // One walk both rejects a chain already in the list and finds the end, so chains are updated in
  // the order they were added.
  IkChain** link = &set->head;
  for (; *link; link = &(*link)->nextInSet)
    if (*link == chain) return;
  chain->nextInSet = nullptr;
  *link = chain;
  // A chain without a key, or one added while the map is being iterated, is still updated through
  // the list but cannot be found by key.
  if (key != 0 && !AvlMap_IsIterated(&set->map)) AvlMap_Insert(&set->map, key, chain);
}

bool IkChainSet_BindChain(IkChainSet* set, IkModel* model, IkChain* chain, uint32_t key) {
  // Unlike IkChainSet_AddChain, this refuses a zero key, a key in use and a map being iterated, so
  // a newly bound chain is meant to be findable.
  if (!set || !chain || key == 0 || AvlMap_IsIterated(&set->map) || IkChainSet_FindChain(set, key)) return false;
  // The caller keeps ownership: clearing the set resets this chain instead of deleting it.
  chain->flags &= ~kIkChainOwnedBySet;
  chain->BindSkeleton(model);
  IkChainSet_AddChain(set, chain, key);
  return true;
}

IkChain* IkChainSet_FindChain(const IkChainSet* set, uint32_t key) {
  void** slot = AvlMap_Find(&set->map, key);
  return slot ? static_cast<IkChain*>(*slot) : nullptr;
}

bool IkChainSet_EnableChain(IkChainSet* set, uint32_t key, bool enable) {
  IkChain* c = IkChainSet_FindChain(set, key);
  if (!c) return false;
  // The disabled bit is separate from the inactive bit that updates set and clear, so the choice
  // made here lasts across frames.
  if (enable)
    c->state &= uint8_t(~kIkChainDisabled);
  else
    c->state |= kIkChainDisabled;
  return true;
}

void IkChainSet_Clear(IkChainSet* set) {
  IkChain* c = set->head;
  while (c) {
    // Read before the chain may be deleted.
    IkChain* next = c->nextInSet;
    c->nextInSet = nullptr;
    if (c->flags & kIkChainOwnedBySet)
      delete c;
    else
      c->Reset();
    c = next;
  }
  set->head = nullptr;
  AvlMap_Destroy(&set->map);
  // Leaves the map empty, so later lookups cannot reach deleted chains.
  set->map.root = nullptr;
  set->map.count = 0;
}

void IkChainSet_AdvanceFade(IkChainSet* s, float d) {
  if (s->fadeState == kIkFadeIn) {
    // With a fade time of 0.5 and a step of 0.1 the weight rises by 0.2. A time that is not
    // positive skips the division and finishes the fade at once.
    if (s->fadeTime > 0.0f) s->fadeWeight += d / s->fadeTime;
    if (!(s->fadeTime > 0.0f) || s->fadeWeight > 1.0f) {
      s->fadeWeight = 1.0f;
      s->fadeState = kIkFadeOn;
    }
  } else if (s->fadeState == kIkFadeOut) {
    if (s->fadeTime > 0.0f) s->fadeWeight -= d / s->fadeTime;
    if (!(s->fadeTime > 0.0f) || s->fadeWeight < 0.0f) {
      s->fadeWeight = 0.0f;
      s->fadeState = kIkFadeOff;
    }
  }
}

void IkChainSet_Update(IkChainSet* set, IkModel* model, void* pose) {
  IkChainSet_UpdateWith(set, model, pose, FrameClock_Get().gameDelta, Time_GetScale());
}

void IkChainSet_UpdateWith(IkChainSet* s, IkModel* model, void* pose, float d, float timeScale) {
  IkChainSet_AdvanceFade(s, d);
  // Written so that a weight that is no number also counts as off. The fade has already advanced,
  // so it keeps running while the set is off.
  if (!(s->weight > 0.0f)) {
    s->bodyOffset = {0.0f, 0.0f, 0.0f};
    return;
  }
  for (IkChain* c = s->head; c; c = c->nextInSet) c->Prepare(model, pose);
  float a = s->dropOverride;
  // An exact comparison with the marker for no override. Any other value is used as the drop
  // directly and the chains are not asked.
  if (a == kIkNoDropOverride) {
    // Stays this low when no chain contributes, which fails the range test below. Otherwise the
    // largest height difference wins: 0.1 and 0.3 give 0.3.
    a = -1e30f;
    for (IkChain* c = s->head; c; c = c->nextInSet) {
      Vec3 target;
      if (!c->FindTarget(&target)) {
        c->state |= kIkChainInactive;
        continue;
      }
      if (IkChain_IsActive(c) && c->IsReachable() && (c->flags & kIkChainBodyOffset))
        a = std::fmax(a, target.y - c->ReferencePoint().y);
    }
  }
  const Vec3& o = s->bodyOffset;
  // Also entered while an old offset remains, so the body eases back instead of snapping when the
  // drop ends.
  if (o.x * o.x + o.y * o.y + o.z * o.z > 1e-10f || (a > 0.01f && a < 2.0f * s->dropLimit)) {
    // Beyond the limit the drop shrinks again: with a limit of 0.5, a drop of 0.7 becomes 0.3, and
    // from 1.0 on it is 0.
    if (a > s->dropLimit) a = 2.0f * s->dropLimit - a;
    a = std::fmax(a, 0.0f);
    const float ty = a * s->weight * s->fadeWeight;
    // The share of the way covered per update: at time scale 1 it is 0.2, so a target of 0.3 gives
    // 0.06 from rest and then 0.108. At scale 0 the offset stands still.
    float m = timeScale * 0.2f;
    m = m < 0.0f ? 0.0f : (m > 1.0f ? 1.0f : m);
    s->bodyOffset = {o.x * (1.0f - m), ty * m + o.y * (1.0f - m), o.z * (1.0f - m)};
    if (model) {
      const Vec3 p = model->Position();
      model->SetPosition({p.x + s->bodyOffset.x, p.y + s->bodyOffset.y, p.z + s->bodyOffset.z});
      model->PushBoneTransforms();
      // Into the model's frame: the inverse of its rotation.
      const Matrix3 r = Quat_ToRowMatrix3(model->Orientation());
      const Vec3& b = s->bodyOffset;
      // Dotting with the rows applies the transpose, which for a rotation is the inverse.
      const Vec3 local{b.x * r.m[0][0] + b.y * r.m[0][1] + b.z * r.m[0][2],
                       b.x * r.m[1][0] + b.y * r.m[1][1] + b.z * r.m[1][2],
                       b.x * r.m[2][0] + b.y * r.m[2][1] + b.z * r.m[2][2]};
      for (IkChain* c = s->head; c; c = c->nextInSet) {
        c->SetBodyOffset(local);
        // Lets every chain take part again; those still without a target get the bit back in the
        // loop below.
        c->state &= uint8_t(~kIkChainInactive);
      }
    }
  }
  // Targets are looked up again because the body may have moved since the first pass.
  for (IkChain* c = s->head; c; c = c->nextInSet) {
    if (!c->FindTarget(nullptr)) {
      c->state |= kIkChainInactive;
      continue;
    }
    if (IkChain_IsActive(c) && c->IsReachable()) {
      c->Solve();
      // Takes the set's weight alone; the fade weight scales only the body offset.
      c->Apply(s->weight);
    }
  }
}
