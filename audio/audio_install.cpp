/*
 * Connects the sound system to the rest of the program: one service object answers the game's
 * audio calls, two wrappers sit in front of the window's and the display settings' services, and a
 * set of functions starts, resets and stops the sound parts. Audio_Install puts all this in place
 * and registers engine steps; the window wrapper and the update stage follow when the
 * initialisation step runs. Mixer data read on the loader thread is parked in the service object
 * with a bit set for it, and the next sound frame builds it in on its own side. Handles that end
 * or fail are mostly reported as -1.
 */
#include "audio/audio_install.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#include "app/console.h"
#include "app/engine.h"
#include "app/window.h"
#include "app/settings/display_settings.h"
#include "audio/core/sound_system.h"
#include "audio/data/effect_params.h"
#include "audio/device/audio_device.h"
#include "audio/device/stream_voice.h"
#include "audio/device/wave_data.h"
#include "audio/data/dialogue_tables.h"
#include "audio/events/dialogue_graph.h"
#include "audio/events/dialogue_service.h"
#include "audio/events/sound_events.h"
#include "audio/effects/bus_dynamics.h"
#include "audio/emitters/ambience.h"
#include "audio/emitters/phonons.h"
#include "audio/emitters/reverb_zones.h"
#include "audio/music/music.h"
#include "audio/voices/sound_def.h"
#include "audio/voices/sound_mix.h"
#include "audio/voices/sound_test_commands.h"
#include "audio/voices/sound_voice.h"
#include "foundation/tasks/stage_list.h"
#include "foundation/time/clock.h"
#include "resources/async_loader.h"
#include "resources/chunk_body.h"
#include "resources/services/audio_listener_service.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_answers.h"

// Waves of "RSCF" type 3: a new wave reads its asset (flags bit 0 looping,
// bit 1 deferred); false when the wave exists.
bool AssetLoader_Sound(uint32_t nameHash, uint32_t flags, ChunkReader* r, uint32_t bytes) {
  // A false return covers three cases: the wave could not be made, it was there already, or its
  // load failed. In the first two the function leaves the reader where it stood, so the caller
  // must not assume that the body was consumed.
  bool there = false;
  WaveData* wave = WaveData_FindOrCreateHash(nameHash, &there);
  if (!wave || there) return false;
  return WaveData_Load(wave, r, bytes, flags);
}

// "SDGS": the default limit of voices per group, the body's one u32 at
// version 0; later versions leave the limit as it is.
bool GroupLimitChunk_Load(const ChunkHeader& header, ChunkReader* r) {
  // A later version counts as success with its body unread; returning false here would report a
  // load failure for data that is merely ignored.
  if (header.Version() != 0) return true;
  const uint32_t limit = ChunkBody_U32(r);
  // The reader is checked before the value is used, so a body too short for the u32 leaves the
  // present limit in force.
  if (!ChunkBody_Ok(r)) return false;
  Sound_SetDefaultGroupLimit(limit);
  return true;
}

namespace {
bool g_installed = false;
// The dispatcher is given the address of this object in Audio_Install, so it has to outlive the
// call and therefore sits at namespace scope.
ChunkFunctionHandler g_groupLimitChunk(&GroupLimitChunk_Load);

// "SDMA": one alias, u32 alias id and u32 target id.
bool AliasChunk_Load(const ChunkHeader&, ChunkReader* r) {
  const uint32_t alias = ChunkBody_U32(r);
  const uint32_t target = ChunkBody_U32(r);
  // Both words are read before the one check, so a body cut off after the alias id adds no
  // half-filled alias.
  if (!ChunkBody_Ok(r)) return false;
  SoundDef_AddAlias(alias, target);
  return true;
}
ChunkFunctionHandler g_aliasChunk(&AliasChunk_Load);

// A definition handed back by a caller: only the table's own records play.
SoundDef* OwnDefinition(const AudioSoundDefinition* d) {
  // The lookup goes by hash, but the result counts only if it is the very same object. A caller's
  // copy with a valid hash lies at another address and gives null, as does a hash the table lacks,
  // because d is not null by then.
  if (!d) return nullptr;
  SoundDef* own = SoundDef_Find(d->hash);
  return static_cast<const AudioSoundDefinition*>(own) == d ? own : nullptr;
}

// The audio's answers: the device layer's waves and voices, the sound
// tables and the voice table.
class DeviceAudioService : public AudioAnswers {
 public:
  bool Present() override { return true; }
  bool ReadWave(uint32_t nameHash, uint32_t flags, ChunkReader* r, uint32_t bytes) override {
    return AssetLoader_Sound(nameHash, flags, r, bytes);
  }
  bool SoundSampleExists(uint32_t nameHash) override {
    // The plain lookup comes first because the second call would create a missing sample. An
    // unknown hash thus returns false with nothing added; a known one goes through the creating
    // call only for its effect on the current context.
    if (!SoundSample_Find(nameHash)) return false;
    bool existed = false;
    SoundSample_FindOrCreateHash(nameHash, &existed);  // the current context holds it too
    return true;
  }
  bool AddSoundSample(SoundSampleRecord* sample) override {
    // On success the record has been taken over into the table and is deleted here, so the caller
    // must drop its pointer. On false the caller still owns it. AddSoundDef follows the same rule.
    if (!SoundSample_FromRecord(*sample)) return false;
    delete sample;
    return true;
  }
  bool SoundDefExists(uint32_t id) override {
    // As with samples, the creating call below is reached only for an id that already exists, so
    // asking about an unknown one leaves no empty definition behind.
    if (!SoundDef_Find(id)) return false;
    bool existed = false;
    SoundDef_FindOrCreate(nullptr, &existed, id);
    return true;
  }
  bool AddSoundDef(SoundDefRecord* def) override {
    if (!SoundDef_FromRecord(*def)) return false;
    delete def;
    return true;
  }
  // The pointer given out is the table's own record, which is what OwnDefinition later demands of
  // Play and PlayUnplaced.
  const AudioSoundDefinition* FindDefinition(uint32_t hash) override { return SoundDef_Find(hash); }
  void Play(const AudioSoundDefinition* definition, int32_t* handle, const Vec3& position, float volume,
            uint32_t owner) override {
    SoundDef* d = OwnDefinition(definition);
    if (!d) {
      // A refused definition still writes the handle, so a caller that reuses a variable is not
      // left with the number of an earlier voice. The handle itself may be null here.
      if (handle) *handle = -1;
      return;
    }
    Sound_Play(d, handle, &position, volume, owner);
  }
  void PlayUnplaced(const AudioSoundDefinition* definition, int32_t* handle, float volume, uint32_t owner) override {
    SoundDef* d = OwnDefinition(definition);
    if (!d) {
      if (handle) *handle = -1;
      return;
    }
    // The null position is the one difference from Play: it tells Sound_Play that the sound has no
    // place in the world.
    Sound_Play(d, handle, nullptr, volume, owner);
  }
  void StopVoice(int32_t* handle, float fade, uint32_t flags) override {
    // The handle must not be null, since it is written after the call. The caller loses its hold
    // on the voice at once, even when a fade was asked for.
    Sound_StopVoice(handle, fade, flags);
    *handle = -1;
  }
  void SetVoicePosition(int32_t voice, const Vec3& position) override { Sound_SetVoicePosition(voice, position); }
  bool IsInRange(const Vec3& position, float maxDistance) override {
    return Sound_IsListenerWithin(position, maxDistance);
  }
  uint32_t GroupVoiceCount(uint32_t groupKey) override { return Sound_GetGroupVoiceCount(groupKey); }
  uint32_t DefaultGroupLimit() override { return Sound_DefaultGroupLimit(); }
  void DetachVoice(int32_t* handle) override {
    Sound_DetachVoice(handle);
    *handle = -1;
  }
  bool VoicePlaying(int32_t voice) override { return Sound_IsVoicePlaying(voice); }
  float VoiceVolume(int32_t voice) override { return Sound_GetVoiceVolume(voice); }
  bool VoiceLooped(int32_t voice) override { return Sound_IsVoiceLooped(voice); }
  void SetVoiceVolume(int32_t voice, float volume, bool muted) override {
    // Muting is expressed as volume 0, so the volume passed along with it is not kept; to unmute,
    // the caller passes the wanted volume again.
    Sound_SetVoiceVolume(voice, muted ? 0.0f : volume);
  }
  void StopOwner(uint32_t owner) override {
    // An owner can be heard in two ways, through voices and as the speaker of a sound event. Both
    // must be stopped, and IsPlaying asks both for the same reason.
    Sound_StopOwner(owner);
    SoundEvent_StopSpeaker(owner);
  }
  bool IsPlaying(uint32_t owner) override { return Sound_OwnerPlaying(owner) || SoundEvent_SpeakerPlaying(owner); }
  LogicGraph* DialogueGraph_Construct() override { return ::DialogueGraph_Construct(); }
  // A cutscene's stream voice: made preparing, started once ready.
  int32_t AudioDevice_CreateStreamVoice(uint32_t nameHash, bool, bool, float start, uint32_t) override {
    // Only the name and the start reach the device; the two flags and the last argument of the
    // caller are replaced by fixed values. The leading :: picks the free function, as the plain
    // name would call this method again.
    return ::AudioDevice_CreateStreamVoice(nameHash, false, false, start, 0);
  }
  bool StreamVoicePreparing(int32_t voice) override {
    DeviceVoice* v = AudioDevice_GetVoice(voice);
    // A voice that no longer exists answers false, so waiting for the end of the preparation does
    // not go on for a voice that is gone. For an existing one, every state other than ready counts
    // as preparing.
    return v && v->state != kDeviceVoiceReady;
  }
  void StartStreamVoice(int32_t voice) override {
    if (DeviceVoice* v = AudioDevice_GetVoice(voice)) v->Start();
  }
  void StopDeviceVoice(int32_t* voice) override {
    AudioDevice_StopVoice(*voice);
    *voice = -1;
  }
  // Streamed sounds of "ASTS": their definitions by name.
  void RegisterSoundStream(const char* name, const char* file, uint32_t offset, bool loop) override {
    StreamDef_FindOrCreate(name, file, offset, loop);
  }
  uint32_t* CreateReverbPreset(const char* name) override { return ReverbPreset_CreateWords(name); }
  // Placed emitters: the record fills a new phonon of its GUID (999: a new
  // one), which takes the record's zone volume.
  bool ApplyPhonon(PhononRecord* record) override {
    AudioTablesScope lock;  // the loader thread fills the table the sound frame walks
    // The GUID in the table may differ from the record's: for 999 a new one is given out. It is
    // saved before the whole-record copy and put back after it, otherwise the phonon would carry
    // 999 and Phonon_FindByGuid could not find it by its own number.
    PhononRecord* p = Phonon_Create(Phonon_Table(), record->guid);
    if (!p) return false;
    const uint32_t guid = p->guid;
    *p = *record;
    p->guid = guid;
    // The fields from here on are run-time state and are set afresh, whatever the record held. The
    // definition is looked up by sound id and may be null, which the trace reports as missing; the
    // phonon is kept all the same.
    p->definition = SoundDef_Find(p->soundId);
    p->voiceId = -1;
    // A start time this far in the past makes the time since the last start huge, so the phonon
    // does not look as if it had just played.
    p->lastStartTime = -1e30f;
    p->triggerPending = 1;
    p->armed = 0;
    // The record is freed only after the copy and only on success; when no phonon could be made,
    // it stays with the caller.
    delete record;
    if (Sound_Trace())
      Console_PrintfNarrow("Sound.Trace: phonon %u placed, sound 0x%08X%s", guid, p->soundId,
                           p->definition ? "" : " (missing)");
    return true;
  }
  PhononRecord* Phonon_FindByGuid(uint32_t guid) override { return Phonon_Find(Phonon_Table(), guid); }
  float SoundTotalTime() override { return FrameClock_Get().realTotal; }
  // Sound events: the owner speaks the event's lines.
  const SoundEvent* FindEvent(uint32_t hash) override { return SoundEvent_Find(hash); }
  void TriggerEvent(const SoundEvent* event, uint32_t owner, const Vec3* position, int32_t* handle) override {
    // The same identity test as in OwnDefinition: the event is looked up by its hash and must be
    // the object passed in. Otherwise SoundEvent_Trigger gets null, and it is still called, so the
    // handle is left to it.
    SoundEventDef* e = event ? SoundEvent_Find(event->hash) : nullptr;
    SoundEvent_Trigger(static_cast<const SoundEvent*>(e) == event ? e : nullptr, 0, owner, position, handle);
  }
  // The handle is a copy, so whatever the stop writes through the pointer does not reach the
  // caller's variable. ReleaseEvent, by contrast, passes the caller's own pointer on.
  void StopEvent(int32_t handle) override { SoundEventHandle_Stop(&handle); }
  void ReleaseEvent(int32_t* handle) override { SoundEventHandle_Release(handle); }
  void SetEventPosition(int32_t handle, const Vec3& position) override { SoundEvent_SetPosition(handle, position); }
  bool EventAlive(int32_t handle) override { return SoundEvent_IsPlaying(handle); }
  uint32_t EventHash(int32_t handle) override { return SoundEvent_InstanceEvent(handle); }
  void SetSubtitleHook(void (*hook)(const char16_t*)) override { SoundSubtitle_SetHook(hook); }
  void Subtitle_Draw() override { SoundSubtitle_Draw(); }
  void ReleaseVoice(int32_t* handle) override {
    // A voice still playing is left to play on and only the caller's handle is forgotten; one that
    // is not playing is stopped and its slot released. Either way the handle ends as -1.
    if (SoundVoice* v = Sound_Voice(*handle)) {
      if (!v->playing) {
        SoundVoice_StopNow(v);
        Sound_ReleaseVoice(*handle);
      }
    }
    *handle = -1;
  }
  int32_t PlayWave(uint32_t waveHash, uint32_t /*eventId*/) override {
    return AudioDevice_CreateVoice(waveHash, true, 0, 0);
  }
  void StartDeviceVoice(int32_t voice, const uint32_t* /*params4*/, const Vec3& position) override {
    if (DeviceVoice* v = AudioDevice_GetVoice(voice)) {
      // The position is set before the start, so that the voice does not begin at a place it held
      // earlier.
      DeviceVoice_SetPosition(v, position);
      v->Start();
    }
  }
  bool SoundOutputOff() override { return !AudioDevice_State()->engine || AudioDevice_Lost(); }
  bool DeviceShutDown() override { return !AudioDevice_State()->engine || AudioDevice_Lost(); }
  bool VoiceExists(int32_t voice) override { return AudioDevice_GetVoice(voice) != nullptr; }
  void UpdateOutsidePlay() override { Sound_UpdateOutsidePlay(); }
  // A cutscene waiting for its stream: the mix step (with the device frame)
  // runs while a device plays.
  bool MixActive() override { return Sound_Running() && AudioDevice_State()->engine && !AudioDevice_Lost(); }
  void PumpMix() override { Sound_UpdateMixState(); }
  // A cutscene with its own audio silences the dialogue lines now speaking
  // (their players go on to their ends) and starts the subtitle afresh.
  void DestroyDialogueVoices() override { SoundEvent_DropLineVoices(); }
  void Dialogue_ResetPlayback() override { SoundSubtitle_Clear(); }
  bool VoiceBusy(int32_t voice) override {
    DeviceVoice* v = AudioDevice_GetVoice(voice);
    return v && v->IsPending();
  }
  void SetStimulusCallback(StimulusCallback callback) override { Sound_SetHeardHook(callback); }
  void SetStimulusOnCulledEvents(bool on) override { Sound_SetHeardHookReportsRefused(on); }
  float VoicePitch(int32_t voice) override {
    DeviceVoice* v = AudioDevice_GetVoice(voice);
    // A frequency ratio of 1.0 is unchanged pitch, so a missing voice reads as neutral; 2.0 would
    // be an octave up.
    return v ? v->frequencyRatio : 1.0f;
  }
  void SetVoicePitch(int32_t voice, float pitch) override {
    if (DeviceVoice* v = AudioDevice_GetVoice(voice)) v->frequencyRatio = pitch;
  }

  // The mixer: the chunk's record, built into categories and snapshots.
  // The chunk runs on the loader thread while the sound frame walks the
  // categories: there it only marks what waits (the record and these fields
  // under the loader's tables lock), and the main thread builds it in; read
  // on the main thread, it is built in at once.
  SoundMixerRecord* Mixer() override { return SoundMixer_Exists() ? &mixerRecord : nullptr; }
  void ResetMixBase(uint32_t snapshotHash) override {
    // This scope is still held when InstallLoaded takes its own on the main thread, so the lock
    // has to allow the same thread to enter twice.
    LoaderTablesScope tables;
    pendingMixBase = snapshotHash;
    // The bit is set after the hash is stored, and with release order, so that a thread which sees
    // the bit through an acquire also sees the hash and the record behind it.
    pending.fetch_or(kPendingMixBase, std::memory_order_release);
    if (!Loader_OnThread()) InstallLoaded();
  }
  void InstallLoaded() override {
    // This runs at the start of each sound frame, so the usual case of nothing waiting returns
    // without taking the lock.
    if (pending.load(std::memory_order_acquire) == 0) return;
    LoaderTablesScope tables;
    // All bits are taken and cleared in one step. Ducking marked alone gives 1 and stops after the
    // first block; ducking and mix base together give 3 and run both parts.
    const uint32_t what = pending.exchange(0, std::memory_order_acq_rel);
    if (what & kPendingDucking) {
      SoundMixer_SetLoadedDucking(pendingDucking);
      Sound_SetDuckingParams(pendingDucking, 1.0f);
    }
    if (!(what & kPendingMixBase)) return;
    // The master effect the mixer chunk read, taken once.
    if (mixerRecord.masterRead) {
      // Clearing the flag keeps a later ResetMixBase from applying the same master settings a
      // second time, unless a new read sets it again.
      mixerRecord.masterRead = false;
      SetMasterEffect(mixerRecord.master);
    }
    // Categories are built from the record only while there are none. Once they exist, a further
    // request just applies the pending snapshot to them, with a fade of 0.
    if (SoundCategory_Count() == 0 && mixerRecord.categoryCount != 0) {
      SoundMixer_LoadRecord(mixerRecord);
      return;
    }
    SoundMix_ApplyCategories(pendingMixBase, 0.0f);
  }
  // Asked by the definitions that follow the mixer in a load: a category
  // of a mixer not built in yet counts.
  bool SoundCategoryExists(uint32_t nameHash) override {
    LoaderTablesScope tables;
    // While the mix base waits, the categories exist only in the record, so it is searched first.
    // Without this, a definition read right after the mixer chunk would be told that its category
    // is unknown.
    if (pending.load(std::memory_order_acquire) & kPendingMixBase)
      for (uint32_t i = 0; i < mixerRecord.categoryCount; ++i)
        if (mixerRecord.categories[i].nameHash == nameHash) return true;
    return SoundCategory_Find(nameHash) != nullptr;
  }
  bool SoundCategory_SetVolume(uint32_t categoryId, float volume) override {
    return ::SoundCategory_SetVolume(categoryId, volume);
  }
  bool SoundCategory_Effective(uint32_t nameHash, float* volume, bool* muted) override {
    const SoundCategory* c = SoundCategory_Find(nameHash);
    if (!c) return false;
    // Both outputs are optional. The master mute shows only in the flag: a category at 0.5 under a
    // muted master reports volume 0.5 and muted true, while one at 0 reports muted by itself.
    if (volume) *volume = c->effective;
    if (muted) *muted = SoundMixer_MasterMuted() || c->effective <= 0.0f;
    return true;
  }
  bool SoundMix_IsActive(uint32_t snapshotHash) override { return ::SoundMix_IsActive(snapshotHash); }
  void SoundMix_Activate(uint32_t snapshotHash, float fade) override { ::SoundMix_Activate(snapshotHash, fade); }
  void SoundMix_Deactivate(uint32_t snapshotHash, float fade) override {
    ::SoundMix_Deactivate(snapshotHash, fade);
  }

  // Effect blocks in their stream layout: the chains of "ADSP", the
  // mixer's master effect (type 7) and its ducking set (type 4).
  bool ReadDspPreset(uint32_t nameHash, uint32_t blockCount, ChunkReader* r) override {
    bool ended = false;
    return EffectChain_ReadBlocks(nameHash, nullptr, blockCount, r, &ended);
  }
  bool ReadMasterEffect(ChunkReader* r, float* settings4) override {
    // The block is a temporary used to parse the stream layout; it is deleted here after its first
    // four floats are copied out. They are copied even when the load fails, so the caller must go
    // by the return value.
    EffectParams* b = EffectParams_Create(7);
    if (!b) return false;
    const bool ok = b->Load(r);
    std::memcpy(settings4, b->Data(), 4 * sizeof(float));
    delete b;
    return ok;
  }
  static void SetMasterEffect(const float* settings4) {
    // All four values are tested before any is applied. A single NaN or infinity therefore drops
    // the set as a whole, and no mix of old and new settings can arise.
    for (int i = 0; i < 4; ++i) {
      if (!std::isfinite(settings4[i])) {
        Console_PrintfNarrow("Audio: the mixer's master effect holds a value that is not a number; the limiter keeps its own");
        return;
      }
    }
    Sound_SetMasterEffectParams(settings4, 1.0f);
  }
  bool ReadGlobalEffect(ChunkReader* r) override {
    EffectParams* b = EffectParams_Create(4);
    if (!b) return false;
    const bool ok = b->Load(r);
    DuckingParams p;
    std::memcpy(&p, b->Data(), sizeof p);
    // The values are already copied into p, so the block can go before the checks and none of the
    // returns below has to free it.
    delete b;
    if (!ok) return false;
    // The mode becomes a plain 1 or 0 so that the six settings fit one float array; the order must
    // match what SoundMixer_SetLoadedDucking and Sound_SetDuckingParams read.
    const float values[6] = {p.mode ? 1.0f : 0.0f, p.threshold, p.ratio, p.attackMs, p.releaseMs, p.keyGain};
    for (float v : values) {
      if (!std::isfinite(v)) {
        Console_PrintfNarrow("Audio: the mixer's ducking set holds a value that is not a number; the compressor keeps its own");
        // The block was read to its end, so this still returns true and the load goes on; only its
        // settings are dropped, and no pending bit is set.
        return true;
      }
    }
    LoaderTablesScope tables;
    // Stored under the lock and marked afterwards, as in ResetMixBase; from the main thread the
    // settings take effect before this returns.
    std::memcpy(pendingDucking, values, sizeof pendingDucking);
    pending.fetch_or(kPendingDucking, std::memory_order_release);
    if (!Loader_OnThread()) InstallLoaded();
    return true;
  }

  // The game's word on the listener's obstruction tests.
  class SoundListenerService : public AudioListenerService {
   public:
    void SetObstructionHook(ObstructionHook hook) override { Sound_SetObstructionHook(hook); }
    void SetListenerOwner(uint32_t guid) override { Sound_SetListenerOwner(guid); }
    void SetFrameBudget(float seconds) override { Sound_SetObstructionBudget(seconds); }
  };
  SoundListenerService listener;
  SoundMixerRecord mixerRecord;
  static constexpr uint32_t kPendingDucking = 1, kPendingMixBase = 2;
  // One bit for each kind of waiting data. pendingMixBase and pendingDucking mean something only
  // while their bit is set, which is why clearing this word alone is enough to discard them.
  std::atomic<uint32_t> pending{0};
  uint32_t pendingMixBase = 0;
  float pendingDucking[6] = {};
  void Music_Pause() override { ::Music_Pause(); }
  void Music_Resume() override { ::Music_Resume(); }
  void Music_StopAll() override { ::Music_StopAll(); }
  void Music_RequestState(uint32_t state) override { ::Music_RequestState(state); }
};
DeviceAudioService g_service;

// The window's services as they were before the audio: the focus mute is
// the mixer's, the rest goes on.
class SoundWindowServices : public WindowServices {
 public:
  // Not owned, and it must be set before this object is installed, as the forwards use it
  // unchecked. Each operation of the base needs a forward here: without one, the base default
  // would answer instead, for example display mode 1 whatever the real setting is.
  WindowServices* inner = nullptr;
  int32_t DisplayMode() override { return inner->DisplayMode(); }
  void SetDisplayMode(int32_t mode) override { inner->SetDisplayMode(mode); }
  void Resolution(int32_t* width, int32_t* height) override { inner->Resolution(width, height); }
  void SetResolution(int32_t width, int32_t height) override { inner->SetResolution(width, height); }
  bool Display_SetResolution(int32_t width, int32_t height) override {
    return inner->Display_SetResolution(width, height);
  }
  void Display_SetWindowSize(int32_t width, int32_t height) override { inner->Display_SetWindowSize(width, height); }
  bool RendererUp() override { return inner->RendererUp(); }
  bool Render_ResizeBackBuffers(int32_t width, int32_t height) override {
    return inner->Render_ResizeBackBuffers(width, height);
  }
  void Render_SetDisplayMode(int32_t mode, bool keepSize) override { inner->Render_SetDisplayMode(mode, keepSize); }
  bool RendererOffersMode(int32_t width, int32_t height) override { return inner->RendererOffersMode(width, height); }
  void SetSoundMuted(bool muted) override {
    // The mixer gets the focus mute first, and the wrapped services still hear of it, so anything
    // they do on a change of focus keeps working.
    SoundMixer_SetFocusMuted(muted);
    inner->SetSoundMuted(muted);
  }
  bool ShouldPauseOnFocusLoss() override { return inner->ShouldPauseOnFocusLoss(); }
  void InGamePage_RequestPause() override { inner->InGamePage_RequestPause(); }
  bool NetworkGameRunning() override { return inner->NetworkGameRunning(); }
  bool GameWantsCursor() override { return inner->GameWantsCursor(); }
  bool VirtualCursor(float* x, float* y) override { return inner->VirtualCursor(x, y); }
  void SelectResolutionInOptions(int32_t modeIndex) override { inner->SelectResolutionInOptions(modeIndex); }
};
SoundWindowServices g_window;

// The display settings' services as they were before the audio: the
// disabled flag of the section "XAudio" is the audio's, the rest goes on.
class SoundDisplayServices : public DisplayServices {
 public:
  // Set once in Audio_Install, before the wrapper becomes the current service; not owned, and used
  // without a null check.
  DisplayServices* inner = nullptr;
  bool Render_Stereo3DAvailable() override { return inner->Render_Stereo3DAvailable(); }
  void Render_SetTextureBudget(int32_t level) override { inner->Render_SetTextureBudget(level); }
  void Shadows_SetDetail(int32_t level) override { inner->Shadows_SetDetail(level); }
  void Render_SetBrightness(float brightness) override { inner->Render_SetBrightness(brightness); }
  void Render_SetAnisotropy(int32_t value) override { inner->Render_SetAnisotropy(value); }
  void Render_RebuildSamplers() override { inner->Render_RebuildSamplers(); }
  void Render_SetRenderScale(float scale) override { inner->Render_SetRenderScale(scale); }
  void Render_SetSwitch(DisplaySwitch which, float value) override { inner->Render_SetSwitch(which, value); }
  void SetScreenAspect(float aspect) override { inner->SetScreenAspect(aspect); }
  void Sound_SetDisabled(bool disabled) override {
    // The flag goes straight into the device's mix state, then the call continues to the wrapped
    // services.
    AudioDevice_Mix()->soundDisabled = disabled;
    inner->Sound_SetDisabled(disabled);
  }
  bool Benchmark_IsActive() override { return inner->Benchmark_IsActive(); }
  void OptionsPage_SetWorkingValues(const DisplaySettings& values) override {
    inner->OptionsPage_SetWorkingValues(values);
  }
  void OptionsPage_SetResolutionIndex(int32_t index) override { inner->OptionsPage_SetResolutionIndex(index); }
  bool OptionsPage_Unchanged() override { return inner->OptionsPage_Unchanged(); }
  void OptionsPage_Save() override { inner->OptionsPage_Save(); }
  void GUIMenu_GoBack(uint32_t pageId) override { inner->GUIMenu_GoBack(pageId); }
  void GUIMenu_OpenPageByName(const char* name) override { inner->GUIMenu_OpenPageByName(name); }
  void MessageBox_PushYesNo(Callback yes, Callback no) override { inner->MessageBox_PushYesNo(yes, no); }
};
SoundDisplayServices g_display;

// The mixer, the sound events and the voices start, reset and stop with
// the sound system; the sound events' frame steps come before the voices'.
void SoundInitOwners() {
  Sound_InitMixer();
  SoundEvents_FrameInit();
  Sound_InitVoices();
  Music_Init();
}
void SoundResetOwners() {
  // A reset silences and clears the running parts but does not touch the mixer record or its
  // pending bits, so mixer data that a load has left waiting survives it. The shutdown below
  // discards both.
  SoundEvents_FrameReset();
  Phonon_ResetAll();
  Music_StopAll();
  Ambience_Reset();
  ReverbZones_Clear();
  Sound_ResetVoices();
  SoundMix_ResetStack();
}
void SoundShutdownOwners() {
  SoundEvents_FrameShutdown();
  PhononTable_Clear(Phonon_Table());
  Music_Shutdown();
  Ambience_Clear();
  ReverbZones_Clear();
  Sound_ShutdownVoices();
  Sound_ShutdownMixer();
  EffectChains_FreeAll();
  // The record is destroyed and built again in place, which frees what it held and restores its
  // defaults while its address stays the same. The pending bits are cleared next, so that no later
  // frame builds in the emptied record.
  g_service.mixerRecord.~SoundMixerRecord();
  new (&g_service.mixerRecord) SoundMixerRecord();
  g_service.pending.store(0);
}
// Each sound frame first builds in what a load read meanwhile.
void SoundSnapshotsStep() {
  g_service.InstallLoaded();
  SoundMix_Update();
}

// Gives the stage list a function without parameters, since the functor cannot pass the flags of
// Sound_Update.
void SoundUpdateStage() { Sound_Update(kSoundUpdateAll); }

// The frame stages exist once the engine has started: the audio stage is
// bound with the start-up.
void SoundInitStep() {
  // Whatever services are current when this step runs become the inner ones. The test matters if
  // the step runs again: the wrapper would otherwise wrap itself, and each forward would call
  // itself without end.
  if (&WindowServices_Get() != &g_window) {
    g_window.inner = &WindowServices_Get();
    WindowServices_Install(&g_window);
  }
  Sound_RegisterTrace();
  Sound_RegisterTestCommands();
  Sound_Init();
  StageList_SetFunctor(Engine_StageList(kStageListUpdate), kSoundUpdateStage, FunctionFunctor(&SoundUpdateStage));
}
}  // namespace

void Audio_Install() {
  AudioAnswers_Install(&g_service);
  AudioListenerService_Install(&g_service.listener);
  // The same guard against self-wrapping as in SoundInitStep, but applied at installation: the
  // display settings' services must already be in place if they are to be reached through the
  // wrapper.
  if (&DisplayServices_Get() != &g_display) {
    g_display.inner = &DisplayServices_Get();
    DisplayServices_Install(&g_display);
  }
  SoundMix_InstallSavedState();
  ChunkDispatcher_Install(ChunkTag("SDGS"), &g_groupLimitChunk);
  ChunkDispatcher_Install(ChunkTag("SDMA"), &g_aliasChunk);
  // The hooks are filled in now, ahead of the engine step that calls Sound_Init, so the sound
  // system finds its owners' functions when it starts.
  SoundFrameHooks* hooks = Sound_Hooks();
  hooks->init = &SoundInitOwners;
  hooks->snapshots = &SoundSnapshotsStep;
  hooks->voices = &Sound_UpdateVoices;
  hooks->events = &SoundEvents_FrameUpdate;
  hooks->reset = &SoundResetOwners;
  hooks->shutdown = &SoundShutdownOwners;
  hooks->phonons = &Phonon_UpdateAll;
  hooks->music = &Music_Update;
  hooks->ambience = &Ambience_Update;
  hooks->reverbZone = &ReverbZones_Find;
  ReverbZones_InstallChunk();
  SoundEvents_InstallService();
  Music_InstallService();
  // Registers only; nothing is started here. The engine runs the start in its second
  // initialisation phase, the reset when a level is unloaded and the shutdown at the end.
  Engine_AddStep(kEnginePhaseInitSecond, 0, "Sound_Init", &SoundInitStep);
  Engine_AddStep(kEnginePhaseUnloadLevel, 0, "Sound_Reset", &Sound_Reset);
  Engine_AddStep(kEnginePhaseShutdown, 0, "Sound_Shutdown", &Sound_Shutdown);
  g_installed = true;
}

// True once Audio_Install has run to its end. It says nothing about whether Sound_Init has run or
// a device was opened.
bool Audio_Installed() { return g_installed; }
