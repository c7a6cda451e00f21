/*
 * Keeps sound definitions and samples in two registries, fills them from loaded records, and picks
 * children and random values when a sound plays. Definitions are entered through counted holders,
 * so an alias can share one; samples are entered directly. Records link members by lookup and skip
 * ids not found, so samples and inner definitions have to be loaded before the containers that
 * name them.
 */
#include "audio/voices/sound_def.h"

#include <cstring>
#include <new>

#include "audio/core/sound_system.h"
#include "audio/voices/sound_mix.h"
#include "foundation/containers/resource_registry.h"
#include "foundation/text/name_hash.h"

namespace {

struct SoundDefHolder {
  SoundDef* def;
};

// refCount counts holders, not uses as a child. A definition with one alias stands at 2: releasing
// either id leaves it alive, releasing the other then deletes it.
void SoundDefHolder_Release(void* object) {
  SoundDefHolder* h = static_cast<SoundDefHolder*>(object);
  if (h->def && --h->def->refCount == 0) delete h->def;
  delete h;
}

ResourceRegistryTable<1024> g_soundDefs(&SoundDefHolder_Release);
ResourceRegistryTable<1024> g_soundSamples([](void* object) { delete static_cast<SoundSample*>(object); });

// Reinterprets the bits instead of converting the number: 0x3F800000 gives 1.0. memcpy avoids the
// aliasing rules a pointer cast would break.
float SoundWordFloat(uint32_t w) {
  float f;
  std::memcpy(&f, &w, sizeof f);
  return f;
}

// Enters a new holder of the definition; false when no entry could be made.
bool InsertDefHolder(uint32_t id, SoundDef* def) {
  SoundDefHolder* h = new (std::nothrow) SoundDefHolder{def};
  if (!h) return false;
  ++def->refCount;
  void* held = nullptr;
  if (ResourceRegistry_Insert(&g_soundDefs, id, h, &held) != kResourceInserted) {
    // Undone by hand, not through SoundDefHolder_Release, which would delete a new definition when
    // its count returns to 0; SoundDef_FindOrCreate deletes it itself on false.
    --def->refCount;
    delete h;
    return held != nullptr;
  }
  return true;
}

}  // namespace

// Only the array of children is owned; the definitions and samples it points to belong to their
// registries.
SoundDef::~SoundDef() {
  delete curve;
  delete shuffle;
  delete[] modulation;
  delete[] children;
}

Random* Sound_Random() {
  static Random generator{0x2F6B1C3Du, 0x5A17E4B9u};
  return &generator;
}
void Sound_SeedRandom(uint32_t s0, uint32_t s1) { *Sound_Random() = Random{s0, s1}; }

float Sound_RandomDraw() { return float(Random_Step(Sound_Random()) >> 1) * (1.0f / 2147483648.0f); }
float Sound_RandomRange(float lo, float hi) { return lo + Sound_RandomDraw() * (hi - lo); }

SoundDef* SoundDef_Find(uint32_t id) {
  SoundDefHolder* h = static_cast<SoundDefHolder*>(ResourceRegistry_Find(&g_soundDefs, id));
  return h ? h->def : nullptr;
}

SoundDef* SoundDef_FindOrCreate(const char* name, bool* existed, uint32_t hash) {
  if (hash == 0 && name) hash = NameHash_Compute(name);
  if (SoundDefHolder* h = static_cast<SoundDefHolder*>(ResourceRegistry_Find(&g_soundDefs, hash))) {
    // Without the mark, releasing the context that first loaded the definition could delete it
    // while the current one still needs it.
    ResourceRegistry_Insert(&g_soundDefs, hash, nullptr);  // marks the current context
    if (existed) *existed = true;
    return h->def;
  }
  if (existed) *existed = false;
  SoundDef* d = new (std::nothrow) SoundDef;
  if (!d) return nullptr;
  d->hash = hash;
  if (!InsertDefHolder(hash, d)) {
    delete d;
    return nullptr;
  }
  return d;
}

SoundSample* SoundSample_Find(uint32_t id) { return static_cast<SoundSample*>(ResourceRegistry_Find(&g_soundSamples, id)); }

SoundSample* SoundSample_FindOrCreateHash(uint32_t hash, bool* existed) {
  if (SoundSample* s = SoundSample_Find(hash)) {
    ResourceRegistry_Insert(&g_soundSamples, hash, nullptr);
    if (existed) *existed = true;
    return s;
  }
  if (existed) *existed = false;
  SoundSample* s = new (std::nothrow) SoundSample;
  if (!s) return nullptr;
  s->id = hash;
  if (ResourceRegistry_Insert(&g_soundSamples, hash, s) != kResourceInserted) {
    delete s;
    return nullptr;
  }
  return s;
}

SoundSample* SoundSample_FindOrCreate(const char* name, bool* existed) {
  return SoundSample_FindOrCreateHash(NameHash_Compute(name ? name : ""), existed);
}

// The alias gets its own holder, so it keeps the target alive after the target's own id is
// released. An unknown target enters nothing; an id already taken keeps its entry and is only
// marked for the current context.
void SoundDef_AddAlias(uint32_t aliasId, uint32_t targetId) {
  SoundDef* target = SoundDef_Find(targetId);
  if (!target) return;
  if (ResourceRegistry_Find(&g_soundDefs, aliasId)) {
    ResourceRegistry_Insert(&g_soundDefs, aliasId, nullptr);
    return;
  }
  InsertDefHolder(aliasId, target);
}

// The array grows by one through a copy and stays as it was if allocation fails. Pointers returned
// earlier by SoundDef_SelectChild point into the old array and dangle after a successful call.
bool SoundDef_AddChild(SoundDef* def, SoundDef* childDef, SoundSample* sample) {
  if (!def || (!childDef && !sample) || childDef == def) return false;
  SoundChild* grown = new (std::nothrow) SoundChild[def->childCount + 1];
  if (!grown) return false;
  for (uint32_t i = 0; i < def->childCount; ++i) grown[i] = def->children[i];
  grown[def->childCount] = SoundChild{childDef, sample};
  delete[] def->children;
  def->children = grown;
  ++def->childCount;
  if (def->kind == 4) {
    // The permutation spans the children.
    const uint32_t kind = def->kind;
    // SoundDef_SetKind returns at once for an unchanged kind, so kind moves to 2 to force a
    // rebuild. It frees a shuffle only when leaving kind 4, which it no longer sees, so the old
    // one is freed here.
    def->kind = 2;
    delete def->shuffle;
    def->shuffle = nullptr;
    SoundDef_SetKind(def, kind);
  }
  return true;
}

void SoundDef_SetKind(SoundDef* def, uint32_t kind) {
  if (def->kind == kind) return;
  if (def->kind == 4) {
    delete def->shuffle;
    def->shuffle = nullptr;
  }
  if (def->kind == 5) {
    delete[] def->modulation;
    def->modulation = nullptr;
  }
  def->kind = kind;
  if (kind == 4 && def->childCount) {
    def->shuffle = new (std::nothrow) RandomSequence;
    if (def->shuffle) {
      def->shuffle->n = int32_t(def->childCount);
      RandomSequence_Begin(def->shuffle, Sound_Random());
    }
  }
  if (kind == 5) {
    def->modulation = new (std::nothrow) float[6];
    if (def->modulation)
      for (int i = 0; i < 6; ++i) def->modulation[i] = 1.0f;
  }
}

const SoundChild* SoundDef_SelectChild(SoundDef* def) {
  if (!def || def->childCount == 0) return nullptr;
  const uint32_t n = def->childCount;
  uint32_t index = 0;
  switch (def->kind) {
    case 1: index = 0; break;
    // lastChild starts at 0, so a new container of 3 plays 1, 2, 0.
    case 2: index = (def->lastChild + 1) % n; break;
    case 3: index = (Random_Step(Sound_Random()) >> 1) % n; break;
    case 4:
      if (n >= 2 && def->shuffle) {
        RandomSequence* s = def->shuffle;
        // A negative value marks a used-up permutation; a new one is started and drawn from.
        auto next = [s]() {
          int32_t v = RandomSequence_Next(s);
          if (v < 0) {
            RandomSequence_Begin(s, Sound_Random());
            v = RandomSequence_Next(s);
          }
          return v < 0 ? 0u : uint32_t(v);
        };
        index = next();
        // Stops a repeat where two permutations meet: after 0, 2, 1 a new one opening with 1 moves
        // on by one draw. A single child would have to repeat, hence n >= 2.
        if (index == def->lastChild) index = next();
      }
      break;
    default: index = 0; break;
  }
  if (index >= n) index = 0;
  def->lastChild = index;
  return &def->children[index];
}

void SoundDef_ApplyParams(const SoundDef* def, SoundParams* p) {
  // Factors multiply and delays add, so nested containers build up: volumes 0.5 and 0.8 give 0.4.
  // Curve and pan below are overwritten, so the last definition applied decides them.
  p->volume *= Sound_RandomRange(def->volumeMin, def->volumeMax);
  p->pitch *= Sound_RandomRange(def->pitchMin, def->pitchMax);
  p->delay += Sound_RandomRange(def->delayMin, def->delayMax);
  // Bits 1 to 7 of the parameters stay set only if each definition applied allows them. Bits 1 to
  // 5 carry over directly; 9 and 10 stand for 6 and 7, which mean other things in a definition.
  // The default 0x434 gives 0x34 | 0x80 = 0xB4, so 0xFE becomes 0xB4.
  uint32_t keep = def->flags & 0x3Eu;
  if (def->flags & (1u << 9)) keep |= 1u << 6;
  if (def->flags & (1u << 10)) keep |= 1u << 7;
  p->flags = (p->flags & ~0xFEu) | (p->flags & keep);
  if (!p->category) p->category = def->category ? def->category
                                   : def->categoryHash ? SoundCategory_Find(def->categoryHash)
                                                       : nullptr;
  p->curve = (def->flags & kSoundDefUseCurve) ? def->curve : nullptr;
  p->panX = def->panX;
  p->panY = def->panY;
}

void SoundSample_ApplyParams(const SoundSample* sample, SoundParams* p) {
  p->volume *= sample->volume;
  p->pitch *= sample->pitch;
}

uint32_t SoundDef_GroupLimit(const SoundDef* def) {
  return def->groupLimit ? def->groupLimit : Sound_DefaultGroupLimit();
}
uint32_t SoundDef_GroupKey(const SoundDef* def) { return def->groupKey ? def->groupKey : def->hash; }

bool SoundDef_RollChance(const SoundDef* def) {
  if (def->chance >= 100) return true;
  // The roll is 1 to 100: a chance of 30 passes on 1 to 30, and a chance of 0 on nothing.
  const uint32_t r = Random_Step(Sound_Random()) >> 1;
  return (r % 100) + 1 <= def->chance;
}

bool SoundDef_FromRecord(const SoundDefRecord& r) {
  bool existed = false;
  SoundDef* d = SoundDef_FindOrCreate(nullptr, &existed, r.id);
  // An id already present counts as loaded and keeps its first values.
  if (!d || existed) return d != nullptr;
  d->volumeMin = SoundWordFloat(r.words[1]);
  d->volumeMax = SoundWordFloat(r.words[2]);
  d->pitchMin = SoundWordFloat(r.words[3]);
  d->pitchMax = SoundWordFloat(r.words[4]);
  d->delayMin = SoundWordFloat(r.words[5]);
  d->delayMax = SoundWordFloat(r.words[6]);
  d->panX = SoundWordFloat(r.words[7]);
  d->panY = SoundWordFloat(r.words[8]);
  d->flags = r.flags;
  d->looped = r.looped;
  d->minDistance = r.rangeStart;
  d->maxDistance3D = r.rangeEnd;
  for (uint32_t i = 0; i < r.memberCount && r.members; ++i) {
    const SoundDefMember& m = r.members[i];
    if (m.kind != 0) {
      if (SoundDef* c = SoundDef_Find(m.id)) SoundDef_AddChild(d, c, nullptr);
    } else if (SoundSample* s = SoundSample_Find(m.id)) {
      SoundDef_AddChild(d, nullptr, s);
    }
  }
  // Set after the children, so a kind 4 container is shuffled once over the full count instead of
  // on each add.
  SoundDef_SetKind(d, r.kind);
  if (r.kind == 5 && d->modulation)
    for (int i = 0; i < 6; ++i) d->modulation[i] = SoundWordFloat(r.kindWords[i]);
  d->category = nullptr;
  d->categoryHash = r.categoryHash;
  d->maxDistance = r.maxDistance;
  d->groupLimit = r.maxVoices;
  // A key equal to the id is stored as 0, which SoundDef_GroupKey turns back into the same number.
  d->groupKey = r.voiceGroupKey == r.id ? 0 : r.voiceGroupKey;
  d->chance = r.byte1;
  d->durationMin = SoundWordFloat(r.words[12]);
  d->durationMax = SoundWordFloat(r.words[13]);
  d->stimulusKind = r.words[14];
  d->effectChain = r.words[15];
  d->fadeIn = SoundWordFloat(r.words[16]);
  d->fadeOut = SoundWordFloat(r.words[17]);
  d->stealPolicy = r.stealPolicy;
  d->groupMode = r.stealPolicy;
  d->introId = r.words[19];
  d->endId = r.words[20];
  d->snapshotId = r.words[21];
  d->snapshotFade = r.words[21] ? SoundWordFloat(r.words[22]) : -1.0f;
  if (r.hasDistanceCurve) {
    d->curve = new (std::nothrow) SoundCurve(r.distanceCurve);
  }
  d->twoD = r.modeWord;
  d->panMode = r.modeValue;
  d->twoDOption = r.secondModeValue;
  d->retrigger = r.minRetrigger;
  return true;
}

bool SoundSample_FromRecord(const SoundSampleRecord& r) {
  bool existed = false;
  SoundSample* s = SoundSample_FindOrCreateHash(r.nameHash, &existed);
  if (!s || existed) return s != nullptr;
  if (r.wordA) s->waveId = r.wordA;
  s->pitch = r.pitchFactor;
  s->volume = r.volumeFactor;
  s->looping = r.flag1;
  s->maxPlayTime = SoundWordFloat(r.wordB);
  s->streamed = r.flag2;
  return true;
}

void SoundDefTable_ReleaseContext(int32_t context) {
  ResourceRegistry_ReleaseContext(&g_soundDefs, context);
  ResourceRegistry_ReleaseContext(&g_soundSamples, context);
}

void SoundDefTable_Clear() {
  ResourceRegistry_Clear(&g_soundDefs);
  ResourceRegistry_Clear(&g_soundSamples);
}

// Counts ids, so an alias adds one though it shares its definition.
uint32_t SoundDefTable_Count() { return g_soundDefs.count; }
