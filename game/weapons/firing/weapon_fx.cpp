/*
 * Presents a firearm's events as sounds, character and model animations, camera shakes and bone
 * effects. Each WeaponFx points to a definition of hash words, read once per key from the weapon's
 * blueprint and shared through a reference-counted cache. An event number selects words in that
 * definition, and the installed host resolves and plays the animations and finds the bones, while
 * the audio and camera services do the rest. The WeaponFx keeps the voices, animation keys and
 * shake handle it started, so that later calls can query or stop them.
 */
#include "game/weapons/firing/weapon_fx.h"

#include "animation/services/camera_service.h"
#include "animation/services/vehicle_service.h"
#include "entity/core/entity_core.h"
#include "entity/core/entity_set.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/text/name_hash.h"
#include "game/weapons/items/weapon_base.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_voices.h"

namespace {

WeaponFxHost g_nullHost;
// Never null: WeaponFxHost_Install puts the null host back when given null, so the functions here
// call it unchecked.
WeaponFxHost* g_host = &g_nullHost;

// ---- the definition cache: 32 buckets by key & 31 --------------------------

constexpr uint32_t kCacheBuckets = 32;
struct CacheEntry {
  WeaponFxDef* def;
  CacheEntry* next;
};
CacheEntry* g_buckets[kCacheBuckets] = {};

// The cache holds one reference and each WeaponFx another; whichever lets go last deletes the
// definition.
void Release(WeaponFxDef* def) {
  if (def && --def->references == 0) delete def;
}

struct WordKey {
  uint32_t word;
  uint32_t key;      // property hash, or 0 with a name
  const char* name;  // property name
};
// Name hashes of the blueprint entry's properties, by the word they fill.
constexpr WordKey kWordKeys[] = {
    {0, 0x41633360u, nullptr},  {9, 0xBBAAEC04u, nullptr},  {10, 0, "SoundFireLoop"},
    {11, 0x4826103Fu, nullptr}, {12, 0xAA486B55u, nullptr}, {14, 0, "SoundFireEnd"},
    {17, 0x26BB6196u, nullptr}, {18, 0x8DA2F1DDu, nullptr}, {19, 0xF26E4FA3u, nullptr},
    {28, 0x17F88913u, nullptr}, {29, 0x328EBD8Eu, nullptr}, {30, 0x36523C78u, nullptr},
    {31, 0x823D5CA2u, nullptr}, {33, 0x5C9989E1u, nullptr}, {34, 0, "SoundZoomIn"},
    {35, 0, "SoundZoomOut"},    {36, 0x42D60B41u, nullptr}, {37, 0x12BFED1Au, nullptr},
    {38, 0xE90AA494u, nullptr}, {40, 0x9D24F895u, nullptr}, {41, 0xBBD6D0B3u, nullptr},
    {42, 0x918FF0C0u, nullptr}, {43, 0, "ScopeGlintPFX"},   {44, 0, "AnimIdle"},
    {45, 0x2A510B08u, nullptr}, {46, 0x3816680Du, nullptr}, {47, 0x359907FFu, nullptr},
    {48, 0x367F40E4u, nullptr}, {49, 0, "AnimReloadEnd"},   {50, 0xC1DC32E9u, nullptr},
    {53, 0, "AnimShoot"},       {54, 0x4517F044u, nullptr}, {55, 0x9932D46Du, nullptr},
    {62, 0x34895373u, nullptr}, {63, 0x27B6127Fu, nullptr}, {64, 0x618EDAABu, nullptr},
};

WeaponFxDef* ReadDef(const AttribSet* entry, uint32_t key) {
  WeaponFxDef* def = new WeaponFxDef;
  for (const WordKey& w : kWordKeys)
    def->words[w.word] = AttribSet_GetHash(entry, w.name ? NameHash_Compute(w.name) : w.key, 0);
  // Written after the loop because WeaponFxDefCache_Find recognises a definition by this word.
  def->words[kFxWordKey] = key;
  return def;
}

// ---- sounds -------------------------------------------------------------------

const AudioSoundDefinition* KnownSound(uint32_t hash) {
  return hash != 0 ? AudioVoices_Get()->FindDefinition(hash) : nullptr;
}

// The event's sound: the locally used weapon's word when it names a known
// sound, else the word heard from another user's weapon.
const AudioSoundDefinition* EventSound(WeaponFx* fx, uint32_t event) {
  const uint32_t* w = fx->def->words;
  // The local word lies 19 places after the shared one: event 8 uses word 29 for the local user
  // and word 10 otherwise. The bound matters because high events would index past the words. A
  // local word that names no known sound also falls through to the shared one.
  if (event + 21 < kWeaponFxDefWords && g_host->UsedLocally(fx->weapon))
    if (const AudioSoundDefinition* s = KnownSound(w[event + 21])) return s;
  return KnownSound(w[event + 2]);
}

bool VoicePlays(int32_t voice) { return voice >= 0 && AudioVoices_Get()->VoicePlaying(voice); }

void StopVoice(int32_t* voice) {
  if (*voice < 0) return;
  AudioVoices* audio = AudioVoices_Get();
  // The number is saved first because the audio call receives the address of voice and may change
  // it. The voice is released only if it no longer plays after the stop.
  const int32_t held = *voice;
  audio->StopVoice(voice, -1.0f, 1);
  int32_t release = held;
  if (!audio->VoicePlaying(release)) audio->ReleaseVoice(&release);
  *voice = -1;
}

// ---- character animations --------------------------------------------------------

struct CharAnimRule {
  uint32_t key;
  float blendIn, blendOut;
  bool flag;
};

}  // namespace

WeaponFxHost* WeaponFxHost_Get() { return g_host; }
void WeaponFxHost_Install(WeaponFxHost* host) { g_host = host ? host : &g_nullHost; }

WeaponFxDef* WeaponFxDefCache_Find(uint32_t key) {
  for (CacheEntry* e = g_buckets[key & (kCacheBuckets - 1)]; e; e = e->next)
    if (e->def->words[kFxWordKey] == key) return e->def;
  return nullptr;
}

uint32_t WeaponFxDefCache_Count() {
  uint32_t n = 0;
  for (CacheEntry* b : g_buckets)
    for (CacheEntry* e = b; e; e = e->next) ++n;
  return n;
}

// Drops only the cache's references, so a definition still used by a WeaponFx lives on until that
// is destroyed. Creating another for the same key afterwards reads the blueprint again.
void WeaponFxDefCache_Clear() {
  for (CacheEntry*& b : g_buckets) {
    while (b) {
      CacheEntry* e = b;
      b = e->next;
      Release(e->def);
      delete e;
    }
  }
}

WeaponFx* WeaponFx_Create(Firearm* weapon, uint32_t key, void* model) {
  WeaponFx* fx = new WeaponFx;
  // Voice 0 is a valid voice, so -1 marks an empty slot.
  for (int32_t& v : fx->voices) v = -1;
  fx->weapon = weapon;
  fx->model = model;
  if (weapon && weapon->slot && weapon->slot->holder) fx->ownerId = weapon->slot->holder->ownerId;
  // The key alone decides: a later weapon with the same key shares the first one's definition, and
  // its own blueprint is not read.
  WeaponFxDef* def = WeaponFxDefCache_Find(key);
  if (!def) {
    def = ReadDef(weapon ? weapon->BlueprintEntry() : nullptr, key);
    def->references = 1;  // the cache's
    g_buckets[key & (kCacheBuckets - 1)] = new CacheEntry{def, g_buckets[key & (kCacheBuckets - 1)]};
  }
  // A newly read definition leaves here with 2 references, the cache's and this one's, so
  // destroying the WeaponFx leaves 1 and the definition stays cached.
  ++def->references;
  fx->def = def;
  return fx;
}

void WeaponFx_Destroy(WeaponFx* fx) {
  if (!fx) return;
  // Stops every voice before the slots that hold them are deleted. Animations are not stopped
  // here; WeaponFx_StopAll does that.
  WeaponFx_StopSound(fx, -1);
  if (fx->shakeHandle >= 0) CameraService_Get()->CameraShake_Stop(fx->shakeHandle);
  Release(fx->def);
  delete fx;
}

void WeaponFx_OnEvent(WeaponFx* fx, uint32_t event) {
  if (!fx || event >= kWeaponFxEventCount) return;
  if (event != kWeaponFxZoomIn && event != kWeaponFxZoomOut) {
    WeaponFx_PlayCharAnim(fx, event, 0.0f);
    WeaponFx_PlayModelAnim(fx, event);
  }
  // The bullet camera's shot keeps the local shooter's own weapon silent.
  const bool quiet = g_host->OwnerBodyLocal(fx->weapon) && g_host->DirectorBusy();
  // A quiet event still goes through with volume 0, so it replaces the voice held for that event
  // as usual.
  WeaponFx_PlaySound(fx, event, quiet ? 0.0f : 1.0f);
}

void WeaponFx_PlaySound(WeaponFx* fx, uint32_t event, float volume) {
  // Events 0 to 6 have animations but no sound.
  if (event < 7 || event >= kWeaponFxEventCount) return;
  // A loop that is already heard goes on; starting it again would cut it off and begin from the
  // start.
  if (event == kWeaponFxFireLoop && VoicePlays(fx->voices[event])) return;
  const AudioSoundDefinition* sound = EventSound(fx, event);
  if (!sound && event == 10) sound = EventSound(fx, kWeaponFxShoot);
  if (!sound) return;
  // Comes before the muzzle lookup, so when the bone isn't found the old sound has ended and no
  // new one starts.
  StopVoice(&fx->voices[event]);
  Vec3 pos;
  Matrix3 rot;
  if (!WeaponFx_GetMuzzleTransform(fx, &pos, &rot)) return;
  AudioVoices_Get()->Play(sound, &fx->voices[event], pos, volume, fx->ownerId);
}

void WeaponFx_PlayShotSound(WeaponFx* fx, float volume) {
  const AudioSoundDefinition* sound = fx ? KnownSound(fx->def->words[kFxWordShotSound]) : nullptr;
  Vec3 pos;
  Matrix3 rot;
  if (!sound || !WeaponFx_GetMuzzleTransform(fx, &pos, &rot)) return;
  // Not held: the shot sound runs out on its own and frees its voice.
  int32_t voice = -1;
  AudioVoices_Get()->Play(sound, &voice, pos, volume, fx->ownerId);
  // The voice number is kept nowhere, so WeaponFx_StopSound can't reach this sound; detaching
  // leaves the voice to end by itself.
  if (voice != -1) AudioVoices_Get()->DetachVoice(&voice);
}

void WeaponFx_StopSound(WeaponFx* fx, int32_t event) {
  if (event < 0) {
    for (int32_t& v : fx->voices) StopVoice(&v);
  } else if (uint32_t(event) < kWeaponFxEventCount) {
    StopVoice(&fx->voices[event]);
  }
}

bool WeaponFx_IsSoundPlaying(WeaponFx* fx, int32_t event) {
  if (event >= 0) return uint32_t(event) < kWeaponFxEventCount && VoicePlays(fx->voices[event]);
  for (int32_t v : fx->voices)
    if (VoicePlays(v)) return true;
  return false;
}

// Fills in the animation and its blends for an event; each output pointer may be null. An event
// without a rule returns 0 with blends of 0.2.
uint32_t WeaponFx_GetCharAnim(WeaponFx* fx, uint32_t event, float* outBlendIn, float* outBlendOut, bool* outFlag,
                              uint32_t* outDeltaAnim) {
  CharAnimRule r{0, 0.2f, 0.2f, false};
  switch (event) {
    case 3: r = {0x5BA71648u, 0.2f, 0.0f, false}; break;
    case 4:
    case 6: {
      const bool before = WeaponFx_GetCharAnim(fx, 3, nullptr, nullptr, nullptr, nullptr) != 0;
      const bool after = WeaponFx_GetCharAnim(fx, 5, nullptr, nullptr, nullptr, nullptr) != 0;
      // Events 3, 4 and 5 join as a start, middle and end, so the middle blends only on a side
      // with no neighbour. If event 3 has an animation and event 5 has none, the blend in is 0,
      // the blend out 0.2 and the flag false.
      r = {event == 4 ? 0x5C8D4F2Du : 0x94F8AA40u, before ? 0.0f : 0.2f, after ? 0.0f : 0.2f, !before && !after};
      break;
    }
    case 5: r = {0xEB0D023Au, 0.0f, 0.2f, true}; break;
    case 9: r = {0xA0ACD2C5u, 0.05f, 0.1f, true}; break;
    case 10: r = {0x976BEC1Fu, 0.05f, 0.1f, true}; break;
    case 11: r = {0xD99918C4u, 0.2f, 0.2f, true}; break;
    default: break;
  }
  uint32_t anim = r.key ? g_host->ResolveCharAnim(fx->weapon, r.key) : 0;
  // Event 6 borrows from 4 and event 10 from 9, blends and delta included. Neither 4 nor 9 falls
  // back further, so the recursion stops there.
  if (anim == 0 && (event == 6 || event == 10))
    return WeaponFx_GetCharAnim(fx, event == 6 ? 4 : 9, outBlendIn, outBlendOut, outFlag, outDeltaAnim);
  if (outBlendIn) *outBlendIn = r.blendIn;
  if (outBlendOut) *outBlendOut = r.blendOut;
  if (outFlag) *outFlag = r.flag;
  // The delta animation's key continues the hash of the rule's key with ".Delta"; it is looked up
  // only when the main animation exists.
  if (outDeltaAnim) *outDeltaAnim = anim ? g_host->ResolveCharAnim(fx->weapon, NameHash_Continue(r.key, ".Delta")) : 0;
  return anim;
}

bool WeaponFx_IsCharAnimPlaying(WeaponFx* fx, int32_t event) {
  // A negative event asks about whatever is playing, while a specific one must also be the last
  // event that started successfully.
  if (event >= 0 && fx->lastEvent != uint32_t(event)) return false;
  for (uint32_t k : fx->charAnimKeys)
    if (k != 0 && g_host->CharAnimPlaying(fx->weapon, k)) return true;
  return false;
}

void WeaponFx_PlayCharAnim(WeaponFx* fx, uint32_t event, float start) {
  if (event == 7) g_host->StopLayeredAnims(fx->weapon);
  float in = 0.2f, out = 0.2f;
  bool flag = false;
  uint32_t delta = 0;
  const uint32_t anim = WeaponFx_GetCharAnim(fx, event, &in, &out, &flag, &delta);
  if (anim == 0) return;
  // The fire loop arrives again while it runs; the same animation is left alone so that it doesn't
  // jump back to its start.
  if (event == kWeaponFxFireLoop && anim == fx->lastCharAnim && WeaponFx_IsCharAnimPlaying(fx, -1)) return;
  fx->lastCharAnim = anim;
  // The old animation fades out over the new one's blend-in time, so the two cross. It must run
  // before charAnimKeys is overwritten, or the old keys would be lost.
  if (fx->lastEvent != event && WeaponFx_IsCharAnimPlaying(fx, -1)) WeaponFx_StopCharAnim(fx, in);
  uint32_t keys[2] = {};
  const bool aim = event == kWeaponFxShoot || event == 10;
  if (!g_host->PlayCharAnim(fx->weapon, anim, delta, in, out, flag, aim, start, keys)) return;
  fx->charAnimKeys[0] = keys[0];
  fx->charAnimKeys[1] = keys[1];
  fx->lastEvent = event;
}

void WeaponFx_StopCharAnim(WeaponFx* fx, float fade) {
  for (uint32_t& k : fx->charAnimKeys) {
    if (k != 0) g_host->StopCharAnim(fx->weapon, k, fade);
    // Cleared after the stop, so a second call does nothing and WeaponFx_IsCharAnimPlaying answers
    // false even during the fade.
    k = 0;
  }
}

uint32_t WeaponFx_GetModelAnimId(WeaponFx* fx, uint32_t event) {
  const uint32_t* w = fx->def->words;
  switch (event) {
    case 0: case 3: case 4: case 5: case 9: case 10: case 11: case 18:
      return w[kFxWordModelAnims + event];
    case 1: return w[45] ? w[45] : w[44];
    case 2:
      if (w[46]) return w[46];
      // Word 45 is used only when the host's query agrees; otherwise event 2 goes back to word 44.
      return w[45] && g_host->WeaponQuery32(fx->weapon) ? w[45] : w[44];
    case 6: return w[50] ? w[50] : w[48];
    default: return 0;
  }
}

void WeaponFx_PlayModelAnim(WeaponFx* fx, uint32_t event) {
  if (!fx->model) return;
  const uint32_t anim = WeaponFx_GetModelAnimId(fx, event);
  if (anim == 0) return;
  // Events from 3 up take the blend and flag of the character animation, so the weapon moves in
  // step with the hands. Events 0 to 2 don't store their id, so WeaponFx_StopModelAnim and
  // WeaponFx_IsModelAnimPlaying still refer to the earlier animation.
  if (event >= 3) {
    float in = 0.2f, out = 0.2f;
    bool flag = false;
    WeaponFx_GetCharAnim(fx, event, &in, &out, &flag, nullptr);
    fx->modelAnimId = g_host->PlayModelAnim(fx->model, anim, in, flag);
  } else {
    g_host->PlayModelAnim(fx->model, anim, 0.1f, false);
  }
}

void WeaponFx_StopModelAnim(WeaponFx* fx, bool remove) {
  if (fx->model && fx->modelAnimId != 0) g_host->StopModelAnim(fx->model, fx->modelAnimId, remove);
  // Without remove the id is kept, so the animation can still be queried or removed by a later
  // call.
  if (remove) fx->modelAnimId = 0;
}

bool WeaponFx_IsModelAnimPlaying(WeaponFx* fx, int32_t event) {
  if (!fx->model || fx->modelAnimId == 0) return false;
  if (event >= 0 && fx->lastEvent != uint32_t(event)) return false;
  return g_host->ModelAnimPlaying(fx->model, fx->modelAnimId);
}

float WeaponFx_GetModelAnimLength(WeaponFx* fx, uint32_t event) {
  const uint32_t anim = WeaponFx_GetModelAnimId(fx, event);
  return anim != 0 ? g_host->AnimLength(anim) : 0.0f;
}

void WeaponFx_StartCameraShake(WeaponFx* fx, uint32_t sourceId) {
  // A turret's gun shakes at its operator.
  if (!EntitySet_FindRuntimeByGuid(EntitySets_Runtime(), sourceId)) {
    VehicleService* vehicles = VehicleService_Get();
    if (TurretBody* turret = vehicles->TurretBodyRegistry_Find(sourceId)) sourceId = vehicles->Turret_UserId(turret);
  }
  const uint32_t* w = fx->def->words;
  if (w[kFxWordShake] == 0) return;
  CameraService* cams = CameraService_Get();
  if (g_host->WeaponQuery34(fx->weapon)) {
    // The held shake starts once and goes on until WeaponFx_StopAll or WeaponFx_Destroy ends it,
    // whereas the second shake starts anew on each call.
    if (fx->shakeHandle < 0) fx->shakeHandle = cams->CameraShake_StartFor(w[kFxWordShake], sourceId);
    if (w[kFxWordShake2] != 0) cams->CameraShake_StartFor(w[kFxWordShake2], sourceId);
  } else {
    cams->CameraShake_StartFor(w[kFxWordShake], sourceId);
  }
}

void WeaponFx_StopAll(WeaponFx* fx, float fade) {
  // Has to be asked before WeaponFx_StopCharAnim clears the keys that the answer depends on. Only
  // the loop's sound is stopped; other voices play out.
  if (WeaponFx_IsCharAnimPlaying(fx, kWeaponFxFireLoop) || WeaponFx_IsSoundPlaying(fx, kWeaponFxFireLoop))
    WeaponFx_StopSound(fx, kWeaponFxFireLoop);
  WeaponFx_StopCharAnim(fx, fade);
  WeaponFx_StopModelAnim(fx, true);
  if (fx->shakeHandle >= 0) CameraService_Get()->CameraShake_Stop(fx->shakeHandle);
  // Back to -1 so that WeaponFx_StartCameraShake can start a held shake again.
  fx->shakeHandle = -1;
}

void WeaponFx_SwitchActorState(WeaponFx* fx, float value) {
  // The limit is inclusive: 0.7 selects 16 and 0.69 selects 17.
  g_host->SwitchActorState(fx->weapon, 18, value >= 0.7f ? 16 : 17);
}

namespace {
bool BoneAt(WeaponFx* fx, uint32_t bone, Vec3* pos, Matrix3* rot) {
  return g_host->BoneTransform(fx->weapon, fx->model, bone, pos, rot);
}
}  // namespace

bool WeaponFx_GetMuzzleTransform(WeaponFx* fx, Vec3* outPos, Matrix3* outRot) {
  const uint32_t bone = fx->def->words[kFxWordMuzzleBone];
  return BoneAt(fx, bone ? bone : kWeaponFxMuzzleBoneDefault, outPos, outRot);
}

bool WeaponFx_SpawnEffectAtBone(WeaponFx* fx, uint32_t effect, uint32_t bone, float scale, float value2) {
  Vec3 pos;
  Matrix3 rot;
  if (!BoneAt(fx, bone, &pos, &rot)) return false;
  // A local owner's effect gets the same low four bits as any other plus bit 1024 (15 + 1024 =
  // 1039).
  const uint32_t flags = g_host->OwnerBodyLocal(fx->weapon) ? 1039u : 15u;
  return g_host->StartEffectAtBone(fx->weapon, fx->model, effect, bone, pos, rot, flags, scale, value2);
}
