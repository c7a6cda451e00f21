/*
 * Blends the settings of the effect volumes around the camera into one list of parameters, and
 * keeps the weather sets made from the level's zones. EnvVolumes_Blend finds the volumes, works
 * out how much weight each has left under those of higher priority, and merges their instances
 * into the list. EnvParams_ApplyAll then writes the list to the current fog, the presets and the
 * camera, and frees it. Weather choices, suppression and particle switches act during the merge
 * instead. All of it shares g_env and g_weather without a lock.
 */
#include "render/scene/world/env_volumes.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "app/console.h"
#include "entity/core/entity_set.h"
#include "entity/engine_classes/presentation/effect_volume.h"
#include "foundation/math/matrix3.h"
#include "game/cameras/view/camera.h"
#include "render/scene/world/sun_glare.h"
#include "resources/effects/fog_settings.h"
#include "resources/level/level_chunks.h"
#include "foundation/text/name_hash.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_fsfx_presets.h"
#include "resources/services/render_effects_particles.h"
#include "resources/services/render_effects_trails.h"

namespace {

// The bits are copied, not converted; reading the word through a float pointer would break the
// language's aliasing rule.
float WordF(uint32_t w) {
  float f;
  std::memcpy(&f, &w, 4);
  return f;
}
uint32_t FWord(float f) {
  uint32_t w;
  std::memcpy(&w, &f, 4);
  return w;
}

// EnvVolumes_Blend holds pointers to entries while it works. A std::map keeps them valid when
// other entries come or go, and removals collects the ids to erase once the pointers are done
// with.
struct EnvState {
  std::map<int32_t, EnvVolumeEntry> entries;
  std::vector<int32_t> removals;
  bool walking = false;
  // Owned list, newest parameter first.
  EnvParam* head = nullptr;
  bool trace = false;
};
EnvState g_env;

WeatherState g_weather;
// Compared by address only, to tell whether the sets still match the level's zones.
const WeatherZone* g_weatherFrom = nullptr;  // the zones the sets were made of

// ---- the kinds ---------------------------------------------------------------------

class FogParam final : public EnvParam {
 public:
  explicit FogParam(const FogSettings& from) : EnvParam(kEnvParamFog) {
    FogSettings_Init(&fog);
    FogSettings_Copy(&fog, &from);
  }
  ~FogParam() override { FogSettings_Release(&fog); }
  void Apply() override {
    // The constants are updated after the copy, so that they follow the new fog.
    FogSettings_Copy(CurrentFog(), &fog);
    Fog_UpdateConstants();
    if (g_env.trace)
      Console_PrintfNarrow("EnvFog: start %.2f end %.2f density %.2f", double(fog.start), double(fog.end),
                           double(fog.maxDensity));
  }
  // The result of Merge decides who owns incoming: on true it was absorbed and EnvParams_Merge
  // deletes it, on false the search goes on and it may join the list itself. The cast relies on
  // that caller pairing equal type ids only.
  bool Merge(EnvParam* incoming, float weight) override {
    FogSettings_Blend(&fog, &static_cast<FogParam*>(incoming)->fog, weight);
    return true;
  }
  FogSettings fog;
};

class PresetParam final : public EnvParam {
 public:
  PresetParam(uint32_t id, float w) : EnvParam(kEnvParamPreset), presetId(id), weight(w) {}
  void Apply() override {
    if (presetId != 0) RenderEffectsFsfxPresets_Get()->EnvironmentMix_Activate(presetId, weight);
  }
  bool Merge(EnvParam* incoming, float w) override {
    // Only a parameter without a preset takes one over. Two real presets both stay in the list,
    // and each is activated with its own weight.
    if (presetId != 0) return false;
    const auto* in = static_cast<PresetParam*>(incoming);
    presetId = in->presetId;
    weight = in->weight * w;
    return true;
  }
  uint32_t presetId;
  float weight;
};

class GlowParam final : public EnvParam {
 public:
  explicit GlowParam(const uint32_t in[24]) : EnvParam(kEnvParamGlow) { std::memcpy(words, in, sizeof words); }
  void Apply() override {
    if (Camera* c = Camera_Current()) std::memcpy(c->environment.words, words, sizeof words);
  }
  bool Merge(EnvParam* incoming, float w) override {
    EnvGlow_Blend(words, static_cast<GlowParam*>(incoming)->words, w);
    return true;
  }
  uint32_t words[24];
};

class WeatherChoiceParam final : public EnvParam {
 public:
  explicit WeatherChoiceParam(uint32_t id) : EnvParam(kEnvParamWeatherChoice), setId(id) {}
  // The choice is made here, with this object's own setId; incoming is not read. False lets the
  // incoming choice reach EnvParams_Add, which merges it with itself and so makes that choice in
  // turn.
  bool Merge(EnvParam* /*incoming*/, float w) override {
    EnvParamWeather_Select(setId, w);
    return false;
  }
  uint32_t setId;
};

class SuppressionParam final : public EnvParam {
 public:
  SuppressionParam() : EnvParam(kEnvParamWeatherSuppression) {}
  bool Merge(EnvParam* /*incoming*/, float w) override {
    // A weight of 0.25 leaves an intensity of 0.75; at 0 the intensity stays as it was. This
    // overwrites the value, as does a weather choice merged later.
    if (w > 0.0f) Weather_Current()->intensity = 1.0f - w;
    return true;
  }
};

// The switch acts on the volume's own instance, which keeps the state last
// given to the effect.
class ParticleSwitchParam final : public EnvParam {
 public:
  explicit ParticleSwitchParam(EffectVolumeRenderInstance* i) : EnvParam(kEnvParamParticleSwitch), instance(i) {}
  bool Merge(EnvParam* /*incoming*/, float w) override {
    EffectVolumeRenderInstance_SwitchParticles(instance, w);
    return false;
  }
  EffectVolumeRenderInstance* instance;
};

// ---- the glow blend ------------------------------------------------------------------

// Word layout of the block: 0-3 kept, 4 value 1, 5-7 group A, 8-10 values
// 2-4, 11 group A on, 12 bloom on, 13-17 the bloom's five (16 the blur
// passes, an integer), 18-23 the radial glow, kept.
constexpr int kGlowValue1 = 4, kGlowGroupA = 5, kGlowValue2 = 8, kGlowValue3 = 9, kGlowValue4 = 10, kGlowGroupAOn = 11;

// From 2 toward 6 at weight 0.25 gives 3. The negated test also turns away a NaN weight, and from
// 1 up the incoming value is taken exactly, without rounding.
void Lerp(uint32_t* c, uint32_t i, float w) {
  const float cv = WordF(*c), iv = WordF(i);
  if (iv == cv || !(w > 0.0f)) return;
  *c = FWord(w < 1.0f ? cv + (iv - cv) * w : iv);
}
// Scaled brings a value in from zero and Faded takes it out to zero: for 8 at weight 0.25 they
// give 2 and 6.
float Scaled(float v, float w) { return w >= 1.0f ? v : (w <= 0.0f ? 0.0f : v * w); }
float Faded(float v, float w) { return w >= 1.0f ? 0.0f : (w > 0.0f ? v * (1.0f - w) : v); }
bool Flag(uint32_t w) { return (w & 0xFFu) != 0; }

void EnvVolumes_Trace(const EnvVolumeEntry& e) {
  if (g_env.trace)
    Console_PrintfNarrow("EnvVolume %d: priority %d weight %.3f effective %.3f", e.volumeId, e.priority,
                         double(e.weight), double(e.effective));
}

void Weather_EnsureSets() {
  const WeatherSettings* s = Weather_Settings();
  // Sets already made are kept when the level has no zones, until Weather_Release drops them. New
  // zones at another address replace them and start again at set 0.
  if (g_weather.sets && (g_weatherFrom == s->zones || !s->zones)) return;
  if (!s->zones || s->zoneCount == 0) return;
  delete[] g_weather.sets;
  g_weather.sets = new WeatherSet[s->zoneCount];
  g_weather.count = s->zoneCount;
  g_weather.current = 0;
  for (uint32_t i = 0; i < s->zoneCount; ++i) {
    const WeatherZone& z = s->zones[i];
    WeatherSet& w = g_weather.sets[i];
    std::snprintf(w.name, sizeof w.name, "%08X", z.nameHash);
    w.id = z.nameHash;
    w.textureKey = z.textureSlot;
    // The zone's parameters are raw words: 4, 7 and 11 are used as integers, the others hold the
    // bits of floats.
    for (int k = 0; k < 4; ++k) w.values[k] = WordF(z.params[k]);
    w.count = int32_t(z.params[4]);
    w.values2[0] = WordF(z.params[5]);
    w.values2[1] = WordF(z.params[6]);
    w.count2 = int32_t(z.params[7]);
    w.value = WordF(z.params[8]);
    w.intensity = WordF(z.params[9]);
    w.value2 = WordF(z.params[10]);
    w.effectTemplate = z.params[11];
    w.effectDrop = WordF(z.params[12]);
  }
  g_weatherFrom = s->zones;
}

}  // namespace

// ---- parameters ------------------------------------------------------------------------

EnvParam* EnvParam_MakeFog(const FogSettings& fog) { return new FogParam(fog); }
EnvParam* EnvParam_MakePreset(uint32_t presetId, float weight) { return new PresetParam(presetId, weight); }
EnvParam* EnvParam_MakeGlow(const uint32_t words[24]) { return new GlowParam(words); }
EnvParam* EnvParam_MakeWeatherChoice(uint32_t setId) { return new WeatherChoiceParam(setId); }
EnvParam* EnvParam_MakeSuppression() { return new SuppressionParam(); }

// Null stands for a kind not handled here or a fog without curves; EnvParams_Merge ignores it.
// Otherwise the caller owns the result.
EnvParam* EnvParam_FromInstance(const EffectVolumeRenderInstance* instance) {
  if (!instance) return nullptr;
  switch (instance->type) {
    case kEnvParamFog:
      return instance->curves ? EnvParam_MakeFog(*static_cast<const FogSettings*>(instance->curves)) : nullptr;
    // Full weight here, because EnvParams_Add multiplies the volume's share in.
    case kEnvParamPreset: return EnvParam_MakePreset(instance->presetId, 1.0f);
    case kEnvParamGlow: return EnvParam_MakeVolumeGlow(instance->glow, instance->glowFlags);
    case kEnvParamWeatherChoice: return EnvParam_MakeWeatherChoice(instance->layerId);
    case kEnvParamWeatherSuppression: return EnvParam_MakeSuppression();
    case kEnvParamParticleSwitch:
      // The const is cast away because the switch hands the instance on as writable.
      return new ParticleSwitchParam(const_cast<EffectVolumeRenderInstance*>(instance));
    default: return nullptr;
  }
}

EnvParam* EnvParam_MakeVolumeGlow(const uint32_t glow[12], const uint8_t flags[2]) {
  // The kept words (the region, the radial glow) are the current camera's.
  CameraEnvironmentParams block;
  CameraEnvironment_Defaults(&block);
  // GlowParam::Apply writes all 24 words back to the camera, so words the volume does not supply
  // must already hold the camera's values. The defaults above serve when there is no camera.
  if (const Camera* c = Camera_Current()) block = c->environment;
  uint32_t* w = block.words;
  for (int k = 0; k < 3; ++k) w[kGlowGroupA + k] = glow[k];
  w[kGlowGroupAOn] = flags[0];
  w[kGlowValue1] = glow[3];
  w[kGlowValue2] = glow[4];
  w[kGlowValue3] = glow[5];
  w[kGlowValue4] = glow[6];
  w[kGlowBloomOn] = flags[1];
  w[kGlowBloomThreshold] = glow[7];
  w[kGlowBloomScale] = glow[8];
  w[kGlowBloomSpread] = glow[9];
  w[kGlowBloomIterations] = glow[10];
  w[kGlowBloomFourth] = glow[11];
  return EnvParam_MakeGlow(w);
}

const FogSettings* EnvParam_Fog(const EnvParam* p) {
  return p && p->typeId == kEnvParamFog ? &static_cast<const FogParam*>(p)->fog : nullptr;
}
// On false the two outputs are left untouched.
bool EnvParam_Preset(const EnvParam* p, uint32_t* presetId, float* weight) {
  if (!p || p->typeId != kEnvParamPreset) return false;
  *presetId = static_cast<const PresetParam*>(p)->presetId;
  *weight = static_cast<const PresetParam*>(p)->weight;
  return true;
}
const uint32_t* EnvParam_GlowWords(const EnvParam* p) {
  return p && p->typeId == kEnvParamGlow ? static_cast<const GlowParam*>(p)->words : nullptr;
}

// A group on in only one of the blocks fades to or from zero instead of blending with values that
// are switched off. Flags are only ever turned on: a group faded out completely has zero values
// but still counts as on.
void EnvGlow_Blend(uint32_t c[24], const uint32_t in[24], float w) {
  Lerp(&c[kGlowValue1], in[kGlowValue1], w);
  Lerp(&c[kGlowValue2], in[kGlowValue2], w);
  Lerp(&c[kGlowValue3], in[kGlowValue3], w);
  const bool ca = Flag(c[kGlowGroupAOn]), ia = Flag(in[kGlowGroupAOn]);
  for (int k = kGlowGroupA; k < kGlowGroupA + 3; ++k) {
    if (ca && !ia) c[k] = FWord(Faded(WordF(c[k]), w));
    else if (!ca && ia) c[k] = FWord(Scaled(WordF(in[k]), w));
    else if (ca && ia) Lerp(&c[k], in[k], w);
  }
  // Value 4 is blended only while group A is off on both sides.
  if (!ca && !ia) Lerp(&c[kGlowValue4], in[kGlowValue4], w);
  if (!ca && ia) c[kGlowGroupAOn] = in[kGlowGroupAOn];
  const bool cb = Flag(c[kGlowBloomOn]), ib = Flag(in[kGlowBloomOn]);
  if (cb && !ib) {
    // Fading the scale alone is enough here; the other bloom values keep their settings.
    c[kGlowBloomScale] = FWord(Faded(WordF(c[kGlowBloomScale]), w));
  } else if (!cb && ib) {
    // The incoming bloom's other values are taken whole at any weight, since the current ones
    // belong to a bloom that was off. Only the scale grows with the weight.
    c[kGlowBloomOn] = in[kGlowBloomOn];
    c[kGlowBloomThreshold] = in[kGlowBloomThreshold];
    c[kGlowBloomSpread] = in[kGlowBloomSpread];
    c[kGlowBloomIterations] = in[kGlowBloomIterations];
    c[kGlowBloomFourth] = in[kGlowBloomFourth];
    c[kGlowBloomScale] = FWord(Scaled(WordF(in[kGlowBloomScale]), w));
  } else if (cb && ib) {
    Lerp(&c[kGlowBloomThreshold], in[kGlowBloomThreshold], w);
    Lerp(&c[kGlowBloomScale], in[kGlowBloomScale], w);
    Lerp(&c[kGlowBloomSpread], in[kGlowBloomSpread], w);
    Lerp(&c[kGlowBloomFourth], in[kGlowBloomFourth], w);
    // The pass count is blended as a float and cut to a whole number: from 2 to 5 at weight 0.5 is
    // 3.5, stored as 3.
    const int32_t cp = int32_t(c[kGlowBloomIterations]), ip = int32_t(in[kGlowBloomIterations]);
    if (cp != ip && w > 0.0f) c[kGlowBloomIterations] = uint32_t(w < 1.0f ? int32_t(float(cp) + float(ip - cp) * w) : ip);
  }
}

// Takes ownership of p, which may already be deleted on return, as the fog case swaps it for a
// blended copy.
void EnvParams_Add(EnvParam* p, float weight) {
  if (!p) return;
  switch (p->typeId) {
    case kEnvParamWeatherChoice:
    case kEnvParamWeatherSuppression:
    // These kinds do their work in Merge, so the first one of its kind is merged with itself to
    // take effect.
    case kEnvParamParticleSwitch: p->Merge(p, weight); break;
    case kEnvParamPreset: static_cast<PresetParam*>(p)->weight *= weight; break;
    case kEnvParamFog: {
      // With a fog already listed, p goes in front of it unblended. EnvParams_Merge does not come
      // here in that case, as FogParam::Merge takes every fog.
      for (EnvParam* q = g_env.head; q; q = q->next)
        if (q->typeId == kEnvParamFog) goto head;
      {
        // The fog starts from the current fog (the level's, copied this frame).
        FogParam* base = new FogParam(*CurrentFog());
        base->Merge(p, weight);
        delete p;
        p = base;
      }
      break;
    }
    default: break;
  }
head:
  p->next = g_env.head;
  g_env.head = p;
}

// Ownership of incoming passes in either way: it is deleted once absorbed, or handed to
// EnvParams_Add.
void EnvParams_Merge(EnvParam* incoming, float weight) {
  if (!incoming) return;
  for (EnvParam* q = g_env.head; q; q = q->next) {
    if (q->typeId != incoming->typeId) continue;
    if (q->Merge(incoming, weight)) {
      delete incoming;
      return;
    }
  }
  EnvParams_Add(incoming, weight);
}

void EnvParams_ApplyAll() {
  while (EnvParam* p = g_env.head) {
    p->Apply();
    // The link is read before the delete, and the list is empty at the end, ready for the next
    // blend.
    g_env.head = p->next;
    delete p;
  }
}

EnvParam* EnvParams_Head() { return g_env.head; }

// Drops the parameters without applying them.
void EnvParams_Clear() {
  while (EnvParam* p = g_env.head) {
    g_env.head = p->next;
    delete p;
  }
}

// ---- entries ---------------------------------------------------------------------------

EnvVolumeEntry* EnvVolumes_GetEntry(int32_t volumeId) {
  auto it = g_env.entries.find(volumeId);
  if (it != g_env.entries.end()) return &it->second;
  // No entry is added while EnvVolumes_Blend walks the map; an unknown id then gives null, which
  // callers must check.
  if (g_env.walking) return nullptr;
  EnvVolumeEntry& e = g_env.entries[volumeId];
  e.volumeId = volumeId;
  return &e;
}

EnvVolumeEntry* EnvVolumes_FindEntry(int32_t volumeId) {
  auto it = g_env.entries.find(volumeId);
  return it == g_env.entries.end() ? nullptr : &it->second;
}

uint32_t EnvVolumes_EntryCount() { return uint32_t(g_env.entries.size()); }

// Only adds entries and refreshes priorities. A volume the camera has left keeps its entry until
// EnvVolumeEntry_UpdateWeight finds it inactive.
void EnvVolumes_Detect(const Vec3& camera) {
  EntitySetListWalk walk(EffectVolumeRuntime_Set(), true);
  while (void* member = walk.Next()) {
    // The walk yields an untyped pointer to the RuntimeObject part, so the cast goes through that
    // type to reach the right address of the derived object.
    auto* o = static_cast<EffectVolumeRuntime*>(static_cast<RuntimeObject*>(member));
    if (!Volume_ContainsPoint(&o->set.coreVolume, camera) && !Volume_ContainsPoint(&o->set.falloffVolume, camera))
      continue;
    if (EnvVolumeEntry* e = EnvVolumes_GetEntry(int32_t(o->guid))) e->priority = int32_t(o->set.priority);
  }
}

void EnvVolumeEntry_UpdateWeight(EnvVolumeEntry* entry, const Vec3& camera) {
  EffectVolumeRuntime* o = EffectVolume_FindRuntime(EntityGuid(entry->volumeId));
  if (!o) {
    entry->weight = 0.0f;
    entry->active = 0;
    return;
  }
  // The weight itself is stepped toward the target by the effect-volume pass.
  entry->weight = o->weight;
  const bool inside =
      Volume_ContainsPoint(&o->set.coreVolume, camera) || Volume_ContainsPoint(&o->set.falloffVolume, camera);
  // A volume just entered may still have weight 0; being inside keeps its entry while the weight
  // climbs.
  entry->active = (entry->weight > 0.0f || inside) ? 1 : 0;
}

void EnvVolume_ApplyParams(int32_t volumeId, float weight) {
  EffectVolumeRuntime* o = EffectVolume_FindRuntime(EntityGuid(volumeId));
  if (!o) return;
  for (const EffectVolumeRenderInstance* i : o->instances) EnvParams_Merge(EnvParam_FromInstance(i), weight);
}

void EnvVolumes_Blend(const Vec3& camera) {
  EnvVolumes_Detect(camera);
  std::vector<EnvVolumeEntry*> order;
  g_env.walking = true;
  for (auto& [id, e] : g_env.entries) {
    EnvVolumeEntry_UpdateWeight(&e, camera);
    // Sorted by rising priority. An entry goes in front of its equals, so among equal priorities
    // the lowest id comes last and is first to claim weight below.
    auto at = order.begin();
    while (at != order.end() && (*at)->priority < e.priority) ++at;
    order.insert(at, &e);
  }
  float t = 0.0f;
  // From the highest priority down, each volume keeps only what exceeds the weight already
  // claimed. Weights 0.6, 0.7 and 0.9 become 0.6, 0.1 and 0, with t going from 0.6 to 1.
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    EnvVolumeEntry* e = *it;
    const float w = e->weight;
    e->effective = w - t > 0.0f ? w - t : 0.0f;
    const float s = w + t;
    t = s < 0.0f ? 0.0f : (s > 1.0f ? 1.0f : s);
  }
  // The lowest priority is applied first, so higher ones blend over it. Erasing here would leave
  // pointers in order dangling, hence the list of ids.
  for (EnvVolumeEntry* e : order) {
    EnvVolumes_Trace(*e);
    EnvVolume_ApplyParams(e->volumeId, e->effective);
    if (!e->active) g_env.removals.push_back(e->volumeId);
  }
  g_env.walking = false;
  for (int32_t id : g_env.removals) g_env.entries.erase(id);
  g_env.removals.clear();
}

// Leaves the parameter list alone; EnvParams_Clear empties that.
void EnvVolumes_Release() {
  g_env.entries.clear();
  g_env.removals.clear();
  g_env.walking = false;
}

void EnvVolumes_SetTrace(bool on) { g_env.trace = on; }
bool* EnvVolumes_TraceSwitch() { return &g_env.trace; }

namespace {
// Gives the caller a new FogSettings to own, or null after undoing everything when the read fails.
void* FogSetLoad(ChunkReader* reader) {
  FogSettings* fog = FogSettings_Init(new FogSettings);
  if (FogSettings_Read(fog, reader)) return fog;
  FogSettings_Release(fog);
  delete fog;
  return nullptr;
}
bool FogSetSave(const void* set, ChunkWriter* writer) {
  FogSettings_Write(static_cast<const FogSettings*>(set), writer);
  return true;
}
void FogSetDestroy(void* set) {
  FogSettings_Release(static_cast<FogSettings*>(set));
  delete static_cast<FogSettings*>(set);
}
}  // namespace

void EnvVolumes_InstallFogSets() {
  // Static, so that the table still exists after this call returns.
  static const ColourCurveSetOps ops{&FogSetLoad, &FogSetSave, &FogSetDestroy};
  ColourCurveSet_SetOps(&ops);
}

// ---- weather ---------------------------------------------------------------------------

WeatherState* Weather_State() { return &g_weather; }

bool Weather_HasSets() {
  Weather_EnsureSets();
  return g_weather.count != 0;
}

void Weather_CreateDefault() {
  delete[] g_weather.sets;
  g_weather.sets = new WeatherSet[1];
  g_weather.sets[0].id = NameHash_Compute("Default");
  g_weather.count = 1;
  g_weather.current = 0;
  // Recording the present zones keeps Weather_EnsureSets from replacing the default set until the
  // zones change.
  g_weatherFrom = Weather_Settings()->zones;
}

// Never null: without zones a default set is made, and an index out of range falls back to 0. The
// pointer lasts until the sets are next rebuilt or released.
WeatherSet* Weather_Current() {
  Weather_EnsureSets();
  if (!g_weather.sets) Weather_CreateDefault();
  if (g_weather.current >= g_weather.count) g_weather.current = 0;
  return &g_weather.sets[g_weather.current];
}

void Weather_StopEffects() {
  RenderEffectsTrails* fx = RenderEffectsTrails_Get();
  for (uint32_t& id : g_weather.effects) {
    if (id != 0) fx->QueueCommand(id, 4);
    // Forgetting the id keeps the command from being queued twice and lets Weather_UpdateEffect
    // spawn afresh.
    id = 0;
  }
}

void Weather_Release() {
  Weather_StopEffects();
  delete[] g_weather.sets;
  g_weather.sets = nullptr;
  g_weather.count = 0;
  g_weather.current = 0;
  g_weatherFrom = nullptr;
}

void EnvParamWeather_Select(uint32_t setId, float weight) {
  WeatherSet* current = Weather_Current();
  for (uint32_t i = 0; i < g_weather.count; ++i) {
    // Choosing the set already in use does not restart its effects. An id found in no set changes
    // only the current set's intensity.
    if (g_weather.sets[i].id != setId || i == g_weather.current) continue;
    g_weather.current = i;
    g_weather.restarted = 0;
    current = &g_weather.sets[i];
    if (g_env.trace) Console_PrintfNarrow("EnvWeather: set %08X", setId);
    break;
  }
  current->intensity = setId == 0 ? 0.0f : weight;
}

void Weather_UpdateEffect() {
  WeatherSet* set = Weather_Current();
  Camera* main = Camera_Record(0);
  if (set->effectTemplate == 0 || !main || !main->active) return;
  // Camera 0 stays selected afterwards; the earlier choice is not restored.
  if (Camera_CurrentIndex() != 0) Camera_Select(0);
  RenderEffectsTrails* fx = RenderEffectsTrails_Get();
  Vec3 at = Camera_Current()->position;
  uint32_t& id = g_weather.effects[0];
  // Id 0 means nothing was spawned, so it counts as gone without asking the particle system.
  const int32_t state = id != 0 ? RenderEffectsParticles_Get()->EffectState(id) : kEffectStateGone;
  if (set->intensity != 0.0f) {
    // The effect follows the camera, effectDrop below it, for as long as the intensity is not 0.
    at.y -= set->effectDrop;
    if (state == kEffectStateGone) {
      Matrix3 orientation;
      Matrix3_FromDirection(&orientation, Vec3{0.0f, 1.0f, 0.0f});
      id = RenderEffectsParticles_Get()->Spawn(at, orientation, set->effectTemplate, 0x81u, 999u);
    } else {
      if (state != 0) fx->QueueCommand(id, 1);
      fx->SetEffectPosition(id, at);
    }
    if (g_env.trace)
      Console_PrintfNarrow("EnvWeather: effect %u at %.2f %.2f %.2f intensity %.2f", id, double(at.x), double(at.y),
                           double(at.z), double(set->intensity));
  } else if (state == 0) {
    fx->QueueCommand(id, 2);
  }
}

// Runs once per change of set: EnvParamWeather_Select clears restarted, and this stops the old
// set's effects so that the next Weather_UpdateEffect spawns the new one's.
void Weather_Tick() {
  if (g_weather.restarted) return;
  Weather_StopEffects();
  g_weather.restarted = 1;
}
