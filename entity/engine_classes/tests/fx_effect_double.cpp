// Compiled on its own: it is the one test source that sees the effect
// system's instance record.
#include "entity/engine_classes/tests/fx_effect_double.h"

#include "render/effects/base/effect_instance.h"
#include "resources/services/render_effects_answers.h"

RecordingEffects::RecordingEffects() {
  RenderEffectsAnswers_Install(this);
  FxCommand c;
  while (FxRing_Pop(Fx_CommandRing(), &c)) {
  }  // nothing an earlier test queued
}

RecordingEffects::~RecordingEffects() {
  RenderEffectsAnswers_Install(nullptr);
  for (auto& e : live_) delete e.second;
}

uint32_t RecordingEffects::SpawnPlaced(const Vec3& position, const Matrix3& orientation, uint32_t templateId,
                                       const FxTarget*, uint32_t kind, uint32_t owner, FxSpawnListener* listener) {
  if (refuse) return 0;
  auto* e = new EffectInstance;
  // Registered under the id the construction takes: the code under test
  // finds it through the effect system's own lookup.
  EffectInstance_Construct(e, kind);
  e->position = position;
  e->orientation = orientation;
  e->flags = 0x0800 | 0x4000 | 0x0200;
  e->state = kEffectActive;
  live_[e->id] = e;
  spawned.push_back(templateId);
  kinds.push_back(kind);
  owners.push_back(owner);
  if (listener) listener->OnEffectSpawned(e);
  return e->id;
}

EffectInstance* RecordingEffects::FindInstance(uint32_t id) {
  auto it = live_.find(id);
  return it == live_.end() ? nullptr : it->second;
}

bool RecordingEffects::QueueCommand(uint32_t id, uint32_t command) {
  commands.emplace_back(id, command);
  return true;
}

// The queue functions write the effect system's command ring: drained into
// the record here.
std::vector<std::pair<uint32_t, uint32_t>>& RecordingEffects::Commands() {
  FxCommand c;
  while (FxRing_Pop(Fx_CommandRing(), &c))
    if (uint32_t(c) != kFxCommandJoinUpdate) commands.emplace_back(uint32_t(c >> 32), uint32_t(c));
  return commands;
}

void RecordingEffects::Kill(uint32_t id) {
  auto it = live_.find(id);
  if (it == live_.end()) return;
  delete it->second;
  live_.erase(it);
}

float RecordingEffects::Time(uint32_t id) { return FindInstance(id) ? FindInstance(id)->phase : -1.0f; }
uint32_t RecordingEffects::Flags(uint32_t id) { return FindInstance(id) ? FindInstance(id)->flags : 0; }
bool RecordingEffects::HasPath(uint32_t id) { return FindInstance(id) && FindInstance(id)->path != nullptr; }
void RecordingEffects::SetTime(uint32_t id, float time) {
  if (EffectInstance* e = FindInstance(id)) e->phase = time;
}
