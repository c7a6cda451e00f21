#include "render/effects/base/effect_instance.h"

#include "app/engine.h"
#include "render/effects/base/fx_groups.h"
#include "resources/services/audio_service.h"
#include "resources/services/render_service.h"

namespace {

constexpr uint32_t kMaxLiveEffects = 1024;

// Directly updated effects in start order; ids count up from 1 and skip 0.
std::vector<EffectInstance*> g_direct;
uint32_t g_nextId = 1;
bool g_enabled = true;
EffectRenderList g_renderList;

void RemoveFromRegistry(EffectInstance* instance) {
  for (size_t i = 0; i < g_direct.size(); ++i) {
    if (g_direct[i] == instance) {
      g_direct.erase(g_direct.begin() + long(i));
      return;
    }
  }
}

}  // namespace

void EffectEmitter::Place(const Vec3& at, const Matrix3& newRotation, bool jump) {
  position = at;
  rotation = newRotation;
  jumped = jump;
}

void EffectEmitter::Start() {
  phase = 0.0f;
  running = true;
}

void EffectEmitter::Update(float dt, float duration, bool /*visible*/) {
  if (duration > 0.0f) phase += dt / duration;
}

EffectInstance::~EffectInstance() {
  RemoveFromRegistry(this);
  // The use counted at start is given back, unless the stores were cleared
  // (or the record replaced) meanwhile: then nothing of it is touched.
  if (countedTemplate) {
    EffectTemplate* t = EffectTemplate_FindMutable(countedHash, false);
    if (t == countedTemplate) {
      --t->referenceCount;
      if (t->group) FxGroup_RemoveMember(t->group, id);
    }
  }
  for (EffectEmitter* e : emitters) delete e;
  emitters.clear();
}

void EffectInstance::Deactivate() {
  for (EffectEmitter* e : emitters) e->Stop();
}

EffectEmitter* EffectInstance::CreateEmitter(uint32_t definitionId) { return new EffectEmitter(definitionId); }

void EffectInstance::Update(float dt) {
  if (state >= kEffectHeld) return;
  const float duration = effectTemplate ? effectTemplate->duration : 0.0f;
  if (duration > 0.0f) phase += dt / duration;
  UpdateEmitters(dt);
  if (state == kEffectEnding) {
    for (EffectEmitter* e : emitters)
      if (e->IsLive()) return;
    Stop();
  }
}

void EffectInstance::UpdateEmitters(float dt) {
  const float duration = effectTemplate ? effectTemplate->duration : 0.0f;
  for (EffectEmitter* e : emitters) {
    e->Update(dt, duration, colour != 0);
    if (colour != 0) EffectRenderList_Add(Fx_RenderListFor(flags), e);
  }
}

void EffectInstance::Stop() {
  if (voice != -1) AudioService_Get()->StopVoice(&voice, -1.0f, 0);
  voice = -1;
  for (EffectEmitter* e : emitters) e->Stop();
  state = (kind & kEffectKindRestartable) ? kEffectHeld : kEffectEnded;
}

void EffectInstance::End() {
  if (state != kEffectActive) return;
  for (EffectEmitter* e : emitters) e->Stop();
  state = kEffectEnding;
}

void EffectInstance::Restart() {
  phase = 0.0f;
  for (EffectEmitter* e : emitters) {
    e->Place(position, orientation, true);
    e->Start();
  }
  state = kEffectActive;
}

void EffectInstance::SetPhase(float value) {
  phase = value;
  const float factor = effectTemplate ? effectTemplate->duration : 1.0f;
  for (EffectEmitter* e : emitters) e->SetPhase(value * factor);
}

void EffectInstance_Construct(EffectInstance* instance, uint32_t kind) {
  instance->kind = kind;
  instance->state = kEffectEnded;
  instance->colour = 255;
  instance->id = 0;
  instance->phase = 0.0f;
  instance->voice = -1;
}

uint32_t EffectInstance_Start(EffectInstance* instance, const Vec3& position, const Matrix3& orientation,
                              uint32_t templateHash, uint32_t kind, uint32_t owner) {
  if (!Fx_CanStartEffect()) return 0;
  instance->kind = kind;
  instance->owner = owner;
  instance->templateHash = templateHash;
  instance->position = position;
  instance->orientation = orientation;
  instance->phase = 0.0f;
  EffectTemplate* t = EffectTemplate_FindMutable(templateHash, true);
  instance->effectTemplate = t;
  if (!t) {
    instance->state = kEffectEnded;
    return 0;
  }
  ++t->referenceCount;
  instance->countedTemplate = t;
  instance->countedHash = EffectTemplate_Remap(templateHash);
  instance->emitters.reserve(t->entryCount);
  for (uint32_t i = 0; i < t->entryCount; ++i) {
    EffectEmitter* e = instance->CreateEmitter(t->entries[i].definitionId);
    e->Place(position, orientation, true);
    e->Start();
    instance->emitters.push_back(e);
  }
  instance->state = kEffectActive;
  const uint32_t id = Fx_RegisterDirectEffect(instance);
  if (t->group) FxGroup_Join(t->group, id);
  return id;
}

uint32_t Fx_RegisterDirectEffect(EffectInstance* instance) {
  if (instance->id == 0) {
    instance->id = g_nextId++;
    if (g_nextId == 0) g_nextId = 1;
    g_direct.push_back(instance);
  }
  return instance->id;
}

EffectInstance* Fx_FindDirectEffect(uint32_t effectId) {
  if (effectId == 0) return nullptr;
  for (EffectInstance* e : g_direct)
    if (e->id == effectId) return e;
  return nullptr;
}

uint32_t Fx_DirectEffectCount() { return uint32_t(g_direct.size()); }

bool Fx_CanStartEffect() { return g_enabled && g_direct.size() < kMaxLiveEffects; }

void Fx_SetEnabled(bool enabled) { g_enabled = enabled; }

void Fx_UpdateDirectEffects(float dt) {
  // A copy: an update may remove effects (its own or others').
  std::vector<EffectInstance*> walk = g_direct;
  for (EffectInstance* e : walk) {
    if (Fx_FindDirectEffect(e->id) != e) continue;
    e->Update(dt);
    // An effect ended for good is freed; a held one (state 2) waits for a
    // restart or its owner's removal.
    if (e->state == kEffectEnded) delete e;
  }
}

void Fx_QueueEnd(uint32_t effectId, bool immediate) {
  if (EffectInstance* e = Fx_FindDirectEffect(effectId)) {
    if (immediate)
      e->Stop();
    else
      e->End();
    return;
  }
  if (effectId != 0) EffectService_Get()->QueueCommand(effectId, immediate ? 3 : 2);
}

void Fx_QueueRestart(uint32_t effectId) {
  if (EffectInstance* e = Fx_FindDirectEffect(effectId)) {
    e->Restart();
    return;
  }
  if (effectId != 0) EffectService_Get()->QueueCommand(effectId, 1);
}

void Fx_QueueRemove(uint32_t* effectId) {
  if (EffectInstance* e = Fx_FindDirectEffect(*effectId)) {
    delete e;
    *effectId = 0;
    return;
  }
  if (*effectId != 0) EffectService_Get()->QueueRemove(effectId);
  *effectId = 0;
}

bool Fx_SetEffectPosition(uint32_t* effectId, const Vec3& position) {
  EffectInstance* e = *effectId ? Fx_FindDirectEffect(*effectId) : nullptr;
  if (!e) e = *effectId ? EffectService_Get()->FindInstance(*effectId) : nullptr;
  if (!e) {
    *effectId = 0;
    return false;
  }
  e->position = position;
  for (EffectEmitter* m : e->emitters) m->Place(position, e->orientation, false);
  return true;
}

void Fx_ClearDirectEffects() {
  while (!g_direct.empty()) delete g_direct.back();
}

EffectRenderList* Fx_RenderListFor(uint32_t /*effectFlags*/) { return &g_renderList; }

bool EffectRenderList_Add(EffectRenderList* list, EffectEmitter* emitter) {
  const uint32_t slot = list->count.fetch_add(1, std::memory_order_relaxed);
  if (slot >= kEffectRenderListCapacity) {
    list->count.store(kEffectRenderListCapacity, std::memory_order_relaxed);
    return false;
  }
  list->slots[slot] = emitter;
  return true;
}

void Fx_ResetRenderLists() { g_renderList.count.store(0, std::memory_order_relaxed); }

namespace {
void DirectEffects_Reset() {
  Fx_ClearDirectEffects();
  Fx_ResetRenderLists();
  g_enabled = true;
}
}  // namespace

void RenderEffectsBase_Install() {
  // The directly updated effects start empty with the engine and are freed
  // at shutdown and between levels (their owners are gone by then).
  Engine_AddStep(kEnginePhaseInitSecond, 6100, "DirectEffects_Reset", &DirectEffects_Reset);
  Engine_AddStep(kEnginePhaseUnloadLevel, 90000, "DirectEffects_Clear", &Fx_ClearDirectEffects);
  Engine_AddStep(kEnginePhaseShutdown, 90000, "DirectEffects_Clear", &Fx_ClearDirectEffects);
}
