/*
 * Holds the state that all effects share: the request rings, the registries that map ids to
 * instances, the update list and the render layers. Callers mostly change an effect by pushing a
 * request with its id; Fx_ApplyCommands later drains the command ring and acts on the effects that
 * still exist. A spawn registers the instance in the main registry, which gives it its id, before
 * starting it, and the other registries reuse that id. Emitters enter a layer's list during the
 * update; the list is then sorted and drawn, with the heat haze entries left for a second pass.
 */
#include "render/effects/base/fx_system.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "app/engine.h"
#include "render/effects/base/effect_instance.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_world_steps.h"

namespace {

// Owns the rings' slots, the maps and the layer arrays, but not the instances: its destructor
// frees none of them, so Fx_DestroyAllInstances has to run before it.
struct FxSystemState {
  FxRing<FxCommand> commands;
  FxRing<FxSoundRequest> sounds;
  FxRing<FxTransformRequest> transforms;
  AvlMap registries[kFxRegistryCount];
  std::vector<EffectInstance*> updateList;
  EffectRenderList layers[kFxLayerCount];
  // Starts at 1 because id 0 means no effect.
  uint32_t nextId = 1;
  bool enabled = true;
  Vec3 wind{0, 0, 0};
  Vec3 camera{0, 0, 0};
  std::atomic<uint32_t> currentLayer{0};
  std::atomic<bool> heatHaze{false};
  bool sortByTexture = false;
  std::thread::id mainThread = std::this_thread::get_id();

  FxSystemState() {
    // The fill value names effect 0, which Fx_ApplyCommand never finds.
    FxRing_Init(&commands, 1024, FxCommand_Make(0, 0xFFFFFFFFu));
    FxRing_Init(&sounds, 32, FxSoundRequest{});
    FxRing_Init(&transforms, 1024, FxTransformRequest{});
    // The join command stops at this same size, so its push_back does not reallocate the list.
    updateList.reserve(kFxMaxLiveEffects);
    EffectRenderList_Construct(&layers[0], kFxLayer0Capacity);
    for (uint32_t i = 1; i < kFxLayerCount; ++i) EffectRenderList_Construct(&layers[i], kFxLayerCapacity);
  }
  ~FxSystemState() {
    for (AvlMap& m : registries) AvlMap_Destroy(&m);
    delete[] commands.slots;
    delete[] sounds.slots;
    delete[] transforms.slots;
    commands.slots = nullptr;
    sounds.slots = nullptr;
    transforms.slots = nullptr;
    for (EffectRenderList& l : layers) delete[] l.entries;
  }
};

// Built on first use, so code in another file's static initialisation can call in whatever the
// order.
FxSystemState& S() {
  static FxSystemState state;
  return state;
}

// Built before main, on the main thread.
const bool g_built = (S(), true);

EffectInstance* Lookup(const AvlMap* map, uint32_t id) {
  if (id == 0) return nullptr;
  void** slot = AvlMap_Find(map, id);
  return slot ? static_cast<EffectInstance*>(*slot) : nullptr;
}

}  // namespace

// Rounds up to a power of two, at least 16: 17 gives 32 and 1000 gives 1024. The stop at 2^30
// keeps the shift from overflowing to 0 and looping forever.
uint32_t FxRing_SlotCountFor(uint32_t requested) {
  uint32_t n = 16;
  while (n < requested && n < 0x40000000u) n <<= 1;
  return n;
}

FxRing<FxCommand>* Fx_CommandRing() { return &S().commands; }
FxRing<FxSoundRequest>* Fx_SoundRing() { return &S().sounds; }
FxRing<FxTransformRequest>* Fx_TransformRing() { return &S().transforms; }

void Fx_SetMainThread() { S().mainThread = std::this_thread::get_id(); }
bool Fx_OnMainThread() { return std::this_thread::get_id() == S().mainThread; }

// The id sits in the high 32 bits and the operation in the low 32. An effect that went away
// between push and apply is normal, and its command is dropped.
void Fx_ApplyCommand(FxCommand c) {
  const uint32_t id = uint32_t(c >> 32);
  const uint32_t op = uint32_t(c & 0xFFFFFFFFu);
  EffectInstance* fx = Fx_FindEffect(id);
  if (!fx) return;
  switch (op) {
    case kFxCommandJoinUpdate: {
      std::vector<EffectInstance*>& list = S().updateList;
      // The flag mirrors membership, so a repeated join does nothing and needs no search. When the
      // list is full the flag stays clear and a later join can succeed.
      if (!(fx->flags & kEffectInUpdateList) && list.size() < kFxMaxLiveEffects) {
        list.push_back(fx);
        fx->flags |= kEffectInUpdateList;
      }
      break;
    }
    case kFxCommandRestart:
      // An effect that is already running is left alone rather than thrown back to time 0.
      if (fx->state != kEffectActive) EffectInstance_Restart(fx);
      break;
    case kFxCommandStop: EffectInstance_Stop(fx, false); break;
    case kFxCommandStopNow: EffectInstance_Stop(fx, true); break;
    // Only marks the instance; it stays registered and can be found by id until a later pass
    // destroys it.
    case kFxCommandRemove: fx->state = kEffectEnded; break;
    case kFxCommandHide: fx->flags |= kEffectHidden; break;
    case kFxCommandShow: fx->flags &= ~kEffectHidden; break;
    default: break;
  }
}

void Fx_ApplyCommands() {
  FxCommand c;
  while (FxRing_Pop(&S().commands, &c)) Fx_ApplyCommand(c);
}

// ---- queue functions -----------------------------------------------------------

namespace {
// The answer tells only whether the ring took the command. Whether the id names a live effect is
// settled when the command is applied.
bool PushCommand(uint32_t id, uint32_t operation) {
  return FxRing_Push(&S().commands, FxCommand_Make(id, operation));
}
}  // namespace

bool Fx_QueueRestart(uint32_t effectId) { return PushCommand(effectId, kFxCommandRestart); }
bool Fx_QueueFinish(uint32_t effectId, bool immediate) {
  return PushCommand(effectId, immediate ? kFxCommandStopNow : kFxCommandStop);
}
bool Fx_QueueRemove(uint32_t* effectId) {
  if (!effectId || *effectId == 0) return false;
  const bool queued = PushCommand(*effectId, kFxCommandRemove);
  *effectId = 0;
  return queued;
}
bool Fx_QueueSetHidden(uint32_t effectId, bool hidden) {
  return PushCommand(effectId, hidden ? kFxCommandHide : kFxCommandShow);
}
bool Fx_QueueSound(uint32_t soundId, const Vec3& position) {
  return FxRing_Push(&S().sounds, FxSoundRequest{soundId, position});
}
bool Fx_QueueTransform(const FxTransformRequest& request) { return FxRing_Push(&S().transforms, request); }

// On the main thread a direct effect moves at once, and a gone effect clears the caller's id.
// Everything else, including every call from another thread, becomes a queued request.
bool Fx_SetEffectTransform(uint32_t* effectId, const Vec3& position, const Matrix3* orientation, bool snap) {
  if (!effectId || *effectId == 0) return false;
  // Off the main thread the registries are not ours to read (the main
  // thread may be inserting): the move is queued and the pass drops it
  // when the effect is gone.
  if (Fx_OnMainThread()) {
    if (EffectInstance* direct = Fx_FindDirectEffect(*effectId)) {
      EffectInstance_SetTransform(direct, position, orientation, snap);
      return true;
    }
    if (!Fx_FindEffect(*effectId)) {
      *effectId = 0;
      return false;
    }
  }
  FxTransformRequest request;
  request.effectId = *effectId;
  request.position = position;
  // The identity is only a filler when no rotation was given; hasOrientation tells that case from
  // a real identity rotation.
  request.orientation = orientation ? *orientation : Matrix3_Identity();
  request.hasOrientation = orientation ? 1 : 0;
  request.snap = snap ? 1 : 0;
  Fx_QueueTransform(request);
  return true;
}

bool Fx_SetEffectPosition(uint32_t* effectId, const Vec3& position) {
  if (!effectId || *effectId == 0) return false;
  if (Fx_OnMainThread() && !Fx_FindEffect(*effectId)) {
    *effectId = 0;
    return false;
  }
  // The remaining fields keep the request's defaults. Unlike Fx_SetEffectTransform, this queues
  // the move for direct effects too.
  FxTransformRequest request;
  request.effectId = *effectId;
  request.position = position;
  Fx_QueueTransform(request);
  return true;
}

// ---- registries ------------------------------------------------------------------

AvlMap* Fx_Registry(FxRegistryKind kind) { return &S().registries[kind < kFxRegistryCount ? uint32_t(kind) : 0u]; }

bool Fx_RegistryHas(uint32_t registry, uint32_t effectId) {
  if (registry >= kFxRegistryCount) return false;
  return Lookup(&S().registries[registry], effectId) != nullptr;
}

// The main registry hands out the id and writes it into the instance; the other kinds file the
// instance under that id, so main registration has to come first.
bool Fx_RegistryInsert(FxRegistryKind kind, EffectInstance* instance) {
  FxSystemState& s = S();
  if (kind == kFxRegistryMain) {
    AvlMap* main = &s.registries[kFxRegistryMain];
    // Inserting would change the tree under whoever is walking it, so the instance keeps id 0 and
    // the caller has to handle that.
    if (AvlMap_IsIterated(main)) return false;
    // Ids skip 0 and any id still held (the counter wraps after 2^32
    // constructions).
    for (uint32_t tries = 0; tries <= kFxMaxLiveEffects; ++tries) {
      // After 0xFFFFFFFF the counter wraps to 0, which is skipped, and then offers 1 if nobody
      // holds it. The bounded number of tries keeps a crowded id range from looping without end.
      const uint32_t id = s.nextId++;
      if (id == 0 || AvlMap_Find(main, id)) continue;
      if (!AvlMap_Insert(main, id, instance)) return false;
      instance->id = id;
      return true;
    }
    return false;
  }
  if (instance->id == 0) return false;
  return AvlMap_Insert(&s.registries[kind], instance->id, instance) != nullptr;
}

uint32_t Fx_LiveCount() { return uint32_t(S().registries[kFxRegistryMain].count); }
std::vector<EffectInstance*>* Fx_UpdateList() { return &S().updateList; }

EffectInstance* Fx_FindEffect(uint32_t effectId) { return Lookup(&S().registries[kFxRegistryMain], effectId); }
EffectInstance* Fx_FindDirectEffect(uint32_t effectId) {
  return Lookup(&S().registries[kFxRegistryDirect], effectId);
}

uint32_t Fx_NextId() { return S().nextId; }
// Ids of instances that are still registered are not handed out twice after this, since
// Fx_RegistryInsert skips any id in use.
void Fx_ResetIds() { S().nextId = 1; }
void Fx_SetNextId(uint32_t id) { S().nextId = id; }

bool Fx_CanStartEffect() {
  // Tests up front what would make registration fail or exceed the live limit, so that
  // Fx_SpawnEffect can refuse before it allocates anything.
  const AvlMap* main = &S().registries[kFxRegistryMain];
  return S().enabled && !AvlMap_IsIterated(main) && uint32_t(main->count) < kFxMaxLiveEffects;
}
void Fx_SetEnabled(bool enabled) { S().enabled = enabled; }

uint32_t Fx_SpawnEffect(const Vec3& position, const Matrix3& orientation, uint32_t templateId, const FxTarget* target,
                        uint16_t spawnFlags, uint32_t owner, FxSpawnListener* listener) {
  if (templateId == 0 || !Fx_CanStartEffect()) return 0;
  auto* fx = new EffectInstance;
  EffectInstance_Construct(fx, spawnFlags);
  if (fx->id == 0) {
    // Not registered: nobody could ever find or destroy it.
    delete fx;
    return 0;
  }
  EffectInstance_Start(fx, position, orientation, templateId, target, spawnFlags, owner);
  if (fx->state == kEffectEnded) return 0;  // the next pass destroys it
  // The listener hears only of effects that really started, with the id already set.
  if (listener) listener->OnEffectSpawned(fx);
  return fx->id;
}

void Fx_Unregister(EffectInstance* instance) {
  if (!instance) return;
  FxSystemState& s = S();
  const uint32_t id = instance->id;
  if (id != 0) {
    for (AvlMap& m : s.registries) {
      void** slot = AvlMap_Find(&m, id);
      // The pointer is compared as well as the id, so an entry that belongs to another instance
      // under the same id stays.
      if (slot && *slot == instance) AvlMap_Remove(&m, id);
    }
  }
  // Searched even for an instance with id 0. Erasing keeps the order of the remaining effects.
  auto& list = s.updateList;
  auto at = std::find(list.begin(), list.end(), instance);
  if (at != list.end()) list.erase(at);
}

void Fx_DestroyInstance(EffectInstance* instance) {
  if (!instance) return;
  // Leaves the registries first, so that no lookup can return an instance whose destructor is
  // already running.
  Fx_Unregister(instance);
  delete instance;
}

uint32_t Fx_RegisterDirectEffect(EffectInstance* instance) {
  // An instance that already has an id is taken to be in the main registry and is only added to
  // the direct one.
  if (instance->id == 0 && !Fx_RegistryInsert(kFxRegistryMain, instance)) return 0;
  Fx_RegistryInsert(kFxRegistryDirect, instance);
  return instance->id;
}

uint32_t Fx_DirectEffectCount() { return uint32_t(S().registries[kFxRegistryDirect].count); }

void Fx_UpdateDirectEffects(float dt, bool destroyDead) {
  AvlMapSnapshot snap;
  AvlMapSnapshot_Take(&snap, &S().registries[kFxRegistryDirect]);
  std::vector<EffectInstance*> dead;
  while (AvlMapNode* n = AvlMapSnapshot_Next(&snap)) {
    auto* fx = static_cast<EffectInstance*>(n->value);
    // States 0 and 1 advance; held effects (2) are kept but not stepped.
    if (fx->state <= kEffectEnding) fx->Update(dt);
    // The state is read again after the update, so an effect that ends in this step is destroyed
    // in this same call. The dead are gathered first because destroying one removes its node from
    // the registry being walked.
    if (destroyDead && fx->state == kEffectEnded) dead.push_back(fx);
  }
  AvlMapSnapshot_Release(&snap);
  for (EffectInstance* fx : dead) Fx_DestroyInstance(fx);
}

// Needs the update and drawing to be at rest, since it deletes instances that they reach through
// plain pointers. The rings are emptied first, so that old requests cannot reach later effects
// that get the same ids.
void Fx_DestroyAllInstances() {
  FxSystemState& s = S();
  FxCommand c;
  FxSoundRequest sound;
  FxTransformRequest move;
  while (FxRing_Pop(&s.sounds, &sound)) {
  }
  while (FxRing_Pop(&s.commands, &c)) {
  }
  while (FxRing_Pop(&s.transforms, &move)) {
  }
  std::vector<EffectInstance*> all;
  AvlMapSnapshot snap;
  // Instances are gathered from the main registry alone, so each is deleted once even when it is
  // in other registries too.
  AvlMapSnapshot_Take(&snap, &s.registries[kFxRegistryMain]);
  while (AvlMapNode* n = AvlMapSnapshot_Next(&snap)) all.push_back(static_cast<EffectInstance*>(n->value));
  AvlMapSnapshot_Release(&snap);
  // Cleared first, so that the destructors find nothing left to leave.
  for (AvlMap& m : s.registries) AvlMap_Destroy(&m);
  s.updateList.clear();
  for (EffectInstance* fx : all) delete fx;
  // Cleared again so that nothing a destructor may have registered meanwhile is left behind.
  for (AvlMap& m : s.registries) AvlMap_Destroy(&m);
  s.updateList.clear();
  // The layer lists hold plain emitter pointers, which now dangle.
  Fx_ResetRenderLists();
}

// Destroys every instance in the main registry, not just the direct ones.
void Fx_ClearDirectEffects() { Fx_DestroyAllInstances(); }

Vec3 Fx_Wind() { return S().wind; }
void Fx_SetWind(const Vec3& wind) { S().wind = wind; }

// ---- render layers ------------------------------------------------------------------

void EffectRenderList_Construct(EffectRenderList* list, uint32_t capacity) {
  // May be called again on a list to resize it; earlier entries are lost.
  delete[] list->entries;
  list->entries = new EffectRenderEntry[capacity];
  list->capacity = capacity;
  list->count.store(0);
}

EffectRenderList* Fx_Layer(uint32_t layer) { return layer < kFxLayerCount ? &S().layers[layer] : nullptr; }

EffectRenderList* Fx_RenderListFor(uint32_t effectFlags) {
  // The layer is a four-bit field starting at bit 11: flags 0x1800 give layer 3. The field can
  // hold values up to 15, so one beyond the last layer falls back to layer 0.
  const uint32_t layer = (effectFlags & kEffectLayerMask) >> kEffectLayerShift;
  return &S().layers[layer < kFxLayerCount ? layer : 0];
}

bool EffectRenderList_Add(EffectRenderList* list, EffectEmitter* emitter, uint32_t key) {
  if (!list) return false;
  // Each caller gets its own slot, so several threads can add without a lock. On overflow the
  // count still rises past the capacity, which is why the readers clamp it. The relaxed order
  // publishes no entry contents, so drawing must wait until the adders have been synchronised
  // with.
  const uint32_t slot = list->count.fetch_add(1, std::memory_order_relaxed);
  if (slot >= list->capacity) return false;
  list->entries[slot] = EffectRenderEntry{emitter, key};
  return true;
}

namespace {
constexpr uint32_t kFxClassMask = 0x0C000000u;
}

// Draws in descending key order and must run before EffectRenderList_DrawHeatHaze, which draws
// whatever the list still holds.
void EffectRenderList_SortAndDraw(EffectRenderList* list) {
  uint32_t count = list->count.load();
  if (count == 0) return;
  count = std::min(count, list->capacity);
  std::sort(list->entries, list->entries + count, [](const EffectRenderEntry& a, const EffectRenderEntry& b) {
    if (a.key != b.key) return a.key > b.key;
    // Equal keys are ordered by address, so the result does not depend on which thread added
    // first. std::less is used because a plain < on unrelated pointers has no guaranteed order.
    return std::less<const EffectEmitter*>()(a.emitter, b.emitter);
  });
  uint32_t haze = 0;
  while (haze < count && (list->entries[haze].key & kFxClassMask) == kFxClassMask) ++haze;
  for (uint32_t i = haze; i < count; ++i)
    if (list->entries[i].emitter) list->entries[i].emitter->Render();
  // Keeps the leading run that was skipped above. With 10 entries of which the first 2 have both
  // class bits, entries 2 to 9 are drawn and the count becomes 2.
  list->count.store(haze);
}

void EffectRenderList_DrawHeatHaze(EffectRenderList* list) {
  // Raised around the draw calls so that an emitter's Render can ask Fx_HeatHazePass which pass it
  // is in.
  S().heatHaze.store(true);
  const uint32_t count = std::min(list->count.load(), list->capacity);
  for (uint32_t i = 0; i < count; ++i)
    if (list->entries[i].emitter) list->entries[i].emitter->Render();
  list->count.store(0);
  S().heatHaze.store(false);
}

void Fx_ResetRenderLists() {
  for (EffectRenderList& l : S().layers) l.count.store(0);
}

uint32_t Fx_CurrentLayer() { return S().currentLayer.load(); }
void Fx_SetCurrentLayer(uint32_t layer) { S().currentLayer.store(layer); }
bool Fx_HeatHazePass() { return S().heatHaze.load(); }
void Fx_SetHeatHazePass(bool on) { S().heatHaze.store(on); }

uint32_t Fx_RenderSortKey(const Vec3& position, uint32_t blendMode, uint32_t texture, bool classOne,
                          uint32_t entryIndex) {
  uint32_t classBits = 0;
  // The order of the tests matters: blend mode 0 wins over classOne, and classOne wins over blend
  // mode 11.
  if (blendMode == 0)
    classBits = 0x08000000u;
  else if (classOne)
    classBits = 0x04000000u;
  else if (blendMode == 11)
    classBits = 0x0C000000u;
  // The position last given to Fx_SetCameraPosition, so that has to be set before the frame's keys
  // are made.
  const Vec3 c = S().camera;
  const float dx = position.x - c.x, dy = position.y - c.y, dz = position.z - c.z;
  float dist = std::sqrt(dx * dx + dy * dy + dz * dz);
  // Written as a negated test so that a NaN distance also becomes 0; converting NaN to an integer
  // below would be undefined.
  if (!(dist > 0.0f)) dist = 0.0f;
  if (dist > 10000.0f) dist = 10000.0f;
  const float d = dist * 0.0001f;
  // The texture's low 14 bits stand above a 16-bit distance: 2500 units give d = 0.25 and a
  // distance part of 16383.
  if (S().sortByTexture) return ((texture & 0x3FFFu) << 16) | uint32_t(d * 65535.0f) | classBits;
  // The low byte falls as the entry index rises: entry 0 gives 255 and entry 3 gives 252, so with
  // the other bits equal entry 0 is drawn first. Indices repeat after 256.
  return (uint32_t(d * 4194303.0f) << 8) | (255u - (entryIndex & 0xFFu)) | classBits;
}

void Fx_SetSortByTexture(bool on) { S().sortByTexture = on; }
void Fx_SetCameraPosition(const Vec3& position) { S().camera = position; }

namespace {
void FxSystem_Start() {
  // The thread that runs this step replaces the one recorded during static initialisation.
  Fx_SetMainThread();
  Fx_SetEnabled(true);
}
// Between levels and at shutdown every instance goes (their owners are
// gone by then); the service waits for the job first.
void FxSystem_ResetAll() { RenderEffectsWorldSteps_Get()->Fx_ResetAll(); }
}  // namespace

void RenderEffectsBase_Install() {
  Engine_AddStep(kEnginePhaseInitSecond, 6100, "Effect instances start", &FxSystem_Start);
  Engine_AddStep(kEnginePhaseUnloadLevel, 90000, "Effect instances reset", &FxSystem_ResetAll);
  // Shutdown calls the destruction directly instead of through the service, so nothing here waits
  // for a running job.
  Engine_AddStep(kEnginePhaseShutdown, 90000, "Effect instances reset", &Fx_DestroyAllInstances);
}
