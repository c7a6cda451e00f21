/*
 * Keeps five keyed tables of audio records, and picks and preloads the variants of sound events
 * from them. Data records are copied into heap objects and handed to Register, which takes
 * ownership. An event reaches its sound by ids alone, from variant to line, then from the line to
 * its storage record and its wave, so a link that isn't in the tables just means nothing to
 * preload. SoundEvent_ChooseVariant returns the variant prepared by an earlier call and starts
 * loading the following one on a worker queue, while a use count on the wave decides when it is
 * loaded and unloaded.
 */
#include "audio/data/dialogue_tables.h"

#include <cstring>
#include <mutex>
#include <new>

#include "audio/device/wave_data.h"
#include "foundation/containers/resource_registry.h"
#include "foundation/tasks/thread.h"
#include "foundation/tasks/worker_queue.h"
#include "foundation/text/name_hash.h"

namespace {
// A function static, so the lock exists at its first use whatever the order of static
// initialisation. It has to be recursive: an event dropped under the lock looks up its line
// through Find, which locks again.
std::recursive_mutex& TablesLock() {
  static std::recursive_mutex m;
  return m;
}

// The registry holds untyped pointers; deleting through the real type is what runs the record's
// destructor and frees the strings and arrays it owns.
template <class T>
void DestroyRecord(void* object) {
  delete static_cast<T*>(object);
}

ResourceRegistryTable<256> g_streams(&DestroyRecord<StreamDef>);
ResourceRegistryTable<1024> g_events(&DestroyRecord<SoundEventDef>);
ResourceRegistryTable<1024> g_lines(&DestroyRecord<DialogueLine>);
ResourceRegistryTable<16> g_lineTypes(&DestroyRecord<DialogueLineType>);
ResourceRegistryTable<16> g_storage(&DestroyRecord<DialogueStorage>);

// Registers a new record; a key already there keeps its first record and
// gains the current context's bit, the new one is destroyed.
template <class T>
bool Register(ResourceRegistry* table, uint32_t key, T* record) {
  if (!record) return false;
  AudioTablesScope lock;
  // The record belongs to this function whatever the outcome. True can also mean that it was
  // deleted as a duplicate, so a caller must not use its pointer afterwards but look the key up
  // again.
  switch (ResourceRegistry_Insert(table, key, record)) {
    case kResourceInserted:
      return true;
    case kResourceDuplicate:
      delete record;
      return true;
    default:
      delete record;
      return false;
  }
}

template <class T>
T* Find(const ResourceRegistry* table, uint32_t key) {
  AudioTablesScope lock;
  return static_cast<T*>(ResourceRegistry_Find(table, key));
}

// Reinterprets the bits instead of converting the number: the word 0x3F800000 becomes 1.0f, not
// 1065353216.0f.
float WordFloat(uint32_t w) {
  float f;
  std::memcpy(&f, &w, sizeof f);
  return f;
}
}  // namespace

AudioTablesScope::AudioTablesScope() { TablesLock().lock(); }
AudioTablesScope::~AudioTablesScope() { TablesLock().unlock(); }

StreamDef::~StreamDef() { delete[] path; }
DialogueLine::~DialogueLine() { delete[] subtitle; }
SoundEventDef::~SoundEventDef() {
  // Must come before the arrays are freed, because the preloaded wave is found through variants. A
  // record that was never triggered still has nextIndex -1, so nothing is released for it.
  SoundEvent_DropPreload(this);
  delete[] variants;
  delete[] viewLines;
}

uint32_t DialogueDefaultId() {
  static const uint32_t id = NameHash_Compute("Default");
  return id;
}

ResourceRegistry* DialogueLines_Registry() { return &g_lines; }
ResourceRegistry* DialogueLineTypes_Registry() { return &g_lineTypes; }
ResourceRegistry* DialogueStorage_Registry() { return &g_storage; }
ResourceRegistry* SoundEvents_Registry() { return &g_events; }
ResourceRegistry* StreamDefs_Registry() { return &g_streams; }

bool DialogueTables_Touch(ResourceRegistry* table, uint32_t id) {
  AudioTablesScope lock;
  void* there = ResourceRegistry_Find(table, id);
  if (!there) return false;
  // Inserting the object that is already stored takes the registry's duplicate path, which adds
  // the current context to the entry without replacing it.
  ResourceRegistry_Insert(table, id, there);
  return true;
}

bool StreamDef_FindOrCreate(const char* name, const char* path, uint32_t offset, bool loop) {
  const uint32_t id = NameHash_Compute(name);
  // Avoids building a record that would be thrown away. The lock is released again before Register
  // takes it, so another thread may add the same id in between; the duplicate case there covers
  // that.
  if (DialogueTables_Touch(&g_streams, id)) return true;
  StreamDef* s = new (std::nothrow) StreamDef;
  if (!s) return false;
  // A null path is stored as an empty string, so a registered stream has a terminated path in
  // either case.
  const size_t n = path ? std::strlen(path) : 0;
  s->path = new (std::nothrow) char[n + 1];
  if (!s->path) {
    delete s;
    return false;
  }
  if (n) std::memcpy(s->path, path, n);
  s->path[n] = 0;
  s->offset = offset;
  s->loop = loop;
  return Register(&g_streams, id, s);
}
StreamDef* StreamDef_Find(uint32_t id) { return Find<StreamDef>(&g_streams, id); }

bool DialogueLine_AddRecord(const DialogueLineRecord& r) {
  DialogueLine* l = new (std::nothrow) DialogueLine;
  if (!l) return false;
  l->id = r.nameHash;
  l->speakerId = r.word1;
  l->lineTypeId = r.soundId;
  l->streamId = r.waveId;
  l->showSubtitle = r.flag;
  l->lipSyncId = r.word3;
  l->subtitleDuration = WordFloat(r.word5);
  if (r.subtitle && r.subtitleLength) {
    // The length counts 16-bit units, hence the doubled byte count in the copy. It is widened
    // before the 1 for the terminator is added, so that a length of 0xFFFFFFFF can't wrap to an
    // empty array.
    l->subtitle = new (std::nothrow) char16_t[uint64_t(r.subtitleLength) + 1];
    if (!l->subtitle) {
      delete l;
      return false;
    }
    std::memcpy(l->subtitle, r.subtitle, size_t(r.subtitleLength) * 2);
    l->subtitle[r.subtitleLength] = 0;
    l->subtitleLength = r.subtitleLength;
  }
  return Register(&g_lines, l->id, l);
}
DialogueLine* DialogueLine_Find(uint32_t id) { return Find<DialogueLine>(&g_lines, id); }

bool DialogueLineType_AddRecord(const DialogueSettingsRecord& r) {
  DialogueLineType* t = new (std::nothrow) DialogueLineType;
  if (!t) return false;
  t->id = r.nameHash;
  t->categoryId = r.secondNameHash;
  // Words 1 to 3 hold float bits, those from 5 on are taken as plain integers, and words 0 and 4
  // are not read.
  t->volume = WordFloat(r.words[1]);
  t->minDistance = WordFloat(r.words[2]);
  t->maxDistance = WordFloat(r.words[3]);
  t->flags = r.words[5];
  t->snapshotId = r.words[6];
  t->effectChainId = r.words[7];
  t->introSound = r.words[8];
  t->startSound = r.words[9];
  t->outroSound = r.words[10];
  return Register(&g_lineTypes, t->id, t);
}
DialogueLineType* DialogueLineType_Find(uint32_t id) { return Find<DialogueLineType>(&g_lineTypes, id); }

bool DialogueStorage_AddRecord(const DialogueSettingsFlagsRecord& r) {
  DialogueStorage* s = new (std::nothrow) DialogueStorage;
  if (!s) return false;
  s->id = r.nameHash;
  s->streamed = r.first;
  s->preloaded = r.second;
  return Register(&g_storage, s->id, s);
}
DialogueStorage* DialogueStorage_Find(uint32_t id) { return Find<DialogueStorage>(&g_storage, id); }

bool SoundEvent_AddRecord(const DialogueEventRecord& r) {
  SoundEventDef* e = new (std::nothrow) SoundEventDef;
  if (!e) return false;
  e->hash = r.nameHash;
  e->mode = r.kind;
  e->retrigger = WordFloat(r.word2);
  e->chance = r.byte1;
  e->priority = r.byte2;
  e->lineTypeId = r.soundId;
  e->minDelay = WordFloat(r.word3);
  e->maxDelay = WordFloat(r.word4);
  if (r.lineCount && r.lines) {
    e->variants = new (std::nothrow) SoundEventVariant[r.lineCount];
    if (!e->variants) {
      delete e;
      return false;
    }
    for (uint32_t i = 0; i < r.lineCount; ++i)
      e->variants[i] = {r.lines[i].lineId, r.lines[i].value, r.lines[i].byte};
    e->variantCount = r.lineCount;
    // A flat copy of the line ids, because the view wants a plain id array while variants
    // interleaves ids with pauses and weights. The view points into it, so it has to live as long
    // as the event.
    e->viewLines = new (std::nothrow) uint32_t[r.lineCount];
    if (!e->viewLines) {
      delete e;
      return false;
    }
    for (uint32_t i = 0; i < r.lineCount; ++i) e->viewLines[i] = r.lines[i].lineId;
  }
  e->view.lineIds = e->viewLines;
  e->view.lineCount = e->viewLines ? e->variantCount : 0;
  e->view.mode = e->mode;
  e->view.repeatDelay = e->retrigger;
  e->view.chance = e->chance;
  e->view.priority = e->priority;
  e->view.soundEvent = e->lineTypeId;
  if (e->mode == 3 && e->variantCount > 0) {
    e->shuffled = true;
    e->sequence.n = int32_t(e->variantCount);
    RandomSequence_Begin(&e->sequence);
  }
  return Register(&g_events, e->hash, e);
}
SoundEventDef* SoundEvent_Find(uint32_t id) { return Find<SoundEventDef>(&g_events, id); }

// Only proposes an index: apart from mode 3, which advances its shuffled sequence, the event is
// left unchanged. Modes other than 1, 2 and 3 give 0.
int32_t SoundEvent_PickNext(SoundEventDef* e, Random* generator) {
  const uint32_t n = e->variantCount;
  if (n == 0) return -1;
  Random* g = generator ? generator : Random_ForThisThread();
  switch (e->mode) {
    case 1:
      // Steps round in order: with 4 variants a lastIndex of 3 gives 0, and the initial -1 gives 0
      // as well.
      return int32_t(uint32_t(e->lastIndex + 1) % n);
    case 2: {
      uint32_t sum = 0;
      for (uint32_t i = 0; i < n; ++i) sum += e->variants[i].weight;
      const uint32_t r = Random_Step(g) >> 1;
      // With all weights zero there is nothing to divide by, so each variant gets the same share.
      if (sum == 0) return int32_t(r % n);
      // Walks the weights until the draw is used up. Weights 1, 3, 6 and a draw of 4 go 3, 0, -6
      // and pick index 2; a draw of 3 goes 2, -1 and picks index 1. The value must be signed to
      // fall below zero, and a variant of weight 0 is passed over.
      int64_t v = int64_t(r % sum);
      for (uint32_t i = 0; i < n; ++i) {
        v -= e->variants[i].weight;
        if (v < 0) return int32_t(i);
      }
      return int32_t(n - 1);
    }
    case 3: {
      if (n == 1) return 0;
      int32_t next = RandomSequence_Next(&e->sequence);
      // A negative result means the sequence is used up, so a new one is begun and its first
      // element taken.
      if (next < 0) {
        e->sequence.n = int32_t(n);
        RandomSequence_Begin(&e->sequence, g);
        next = RandomSequence_Next(&e->sequence);
      }
      return next < 0 ? 0 : next;
    }
    default:
      return 0;
  }
}

namespace {
// The preloaded wave of a variant, or null.
WaveData* PreloadWave(const SoundEventDef* e, int32_t index, bool needFile) {
  // Index -1 is a normal input here, as the nextIndex of an event with nothing prepared.
  if (!e || index < 0 || uint32_t(index) >= e->variantCount) return nullptr;
  const DialogueLine* line = DialogueLine_Find(e->variants[index].lineId);
  if (!line) return nullptr;
  const DialogueStorage* storage = DialogueStorage_Find(line->lineTypeId);
  if (!storage || !storage->preloaded) return nullptr;
  WaveData* w = WaveData_Find(line->streamId);
  return w && (!needFile || w->fileNameHash) ? w : nullptr;
}
void LoadJob(void* data, uint32_t) {
  WaveData* w = static_cast<WaveData*>(data);
  w->LoadFromFile();
  // The release store pairs with the acquire load in SoundResource_Release: whoever sees false
  // there also sees the finished load.
  w->jobPending.store(false, std::memory_order_release);
}
void UnloadJob(void* data, uint32_t) { static_cast<WaveData*>(data)->Unload(); }
WorkerQueue* Buffers() { return WorkerQueue_Named(kWorkerQueueDynamicAudio); }
}  // namespace

bool SoundEvent_VariantReady(const SoundEventDef* e, int32_t index) {
  WaveData* w = PreloadWave(e, index, false);
  return !w || w->IsReady();
}

void SoundEvent_AcquireVariant(const SoundEventDef* e, int32_t index) {
  WaveData* w = PreloadWave(e, index, true);
  if (!w) return;
  if (w->userCount == 0) {
    // Without a free slot the use isn't counted either, so a later release finds a count of 0 and
    // does nothing.
    if (!Semaphore_TryWait(&Buffers()->freeSlots)) return;
    // Set before posting, since the worker may finish at once; set afterwards, it could overwrite
    // the job's false and stay true.
    w->jobPending.store(true, std::memory_order_release);
    WorkerQueue_Post(Buffers(), &LoadJob, w, 0);
  }
  w->userCount++;
}

void SoundEvent_ReleaseVariant(const SoundEventDef* e, int32_t index) {
  if (WaveData* w = PreloadWave(e, index, true)) SoundResource_Release(w);
}

void SoundResource_Release(WaveData* w) {
  if (!w || w->userCount == 0) return;
  if (--w->userCount != 0) return;
  // The load may still be working on the wave, so the unload goes to the same queue instead of
  // running on this thread.
  if (w->jobPending.load(std::memory_order_acquire)) {
    if (Semaphore_TryWait(&Buffers()->freeSlots)) WorkerQueue_Post(Buffers(), &UnloadJob, w, 0);
    return;
  }
  w->Unload();
}

void SoundResource_WaitIdle(WaveData* w) {
  float budget = 2.0f;
  while (w && w->userCount > 0 && w->IsReady()) {
    Thread_SleepSeconds(0.05f);
    budget -= 0.05f;
    if (budget < 0.0f) break;
  }
}

int32_t SoundEvent_ChooseVariant(SoundEventDef* e, Random* generator) {
  if (!e || e->variantCount == 0) return -1;
  // Mode 0 plays the first variant without touching the history or preloading anything.
  if (e->mode == 0) return 0;
  int32_t candidate = e->nextIndex;
  if (candidate >= int32_t(e->variantCount)) candidate = -1;
  if (candidate < 0 && e->lastIndex < 0) {
    if (!SoundEvent_VariantReady(e, 0)) return -1;
    candidate = 0;
  } else if (candidate < 0) {
    candidate = 0;
  }
  // A prepared variant that isn't ready gives way to variant 0. The -1 returns come before any
  // state changes, so a later trigger tries the same nextIndex again.
  if (!SoundEvent_VariantReady(e, candidate)) {
    if (!SoundEvent_VariantReady(e, 0)) return -1;
    candidate = 0;
  }
  int32_t next = SoundEvent_PickNext(e, generator);
  // Keeps the prepared variant from being chosen twice running. In mode 1 with 3 variants,
  // lastIndex 0 and nextIndex 1, the pick is again 1, because lastIndex isn't updated yet, and
  // moves on to 2.
  if (e->variantCount > 1 && next == e->nextIndex) next = int32_t(uint32_t(next + 1) % e->variantCount);
  e->nextIndex = next;
  SoundEvent_AcquireVariant(e, next);
  e->lastIndex = candidate;
  return candidate;
}

void SoundEvent_DropPreload(SoundEventDef* e) {
  if (!e) return;
  // The release needs the old nextIndex to find the wave, so the indices are reset only
  // afterwards.
  if (WaveData* w = PreloadWave(e, e->nextIndex, true)) {
    SoundResource_Release(w);
    SoundResource_WaitIdle(w);
  }
  e->nextIndex = -1;
  e->lastIndex = -1;
  e->lastTriggerTime = 0.0f;
}

void SoundEvents_DropAllPreloads() {
  AudioTablesScope lock;
  for (uint32_t b = 0; b < g_events.bucketCount; ++b)
    for (ResourceEntry* en = g_events.buckets[b]; en; en = en->next)
      SoundEvent_DropPreload(static_cast<SoundEventDef*>(en->object));
}

void DialogueTables_Clear() {
  AudioTablesScope lock;
  // Events go first: dropping their preloads needs the line and storage records to find the waves.
  // The streams table is not emptied here.
  ResourceRegistry_Clear(&g_events);
  ResourceRegistry_Clear(&g_lines);
  ResourceRegistry_Clear(&g_lineTypes);
  ResourceRegistry_Clear(&g_storage);
}
