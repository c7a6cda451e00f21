/*
 * Holds the state the whole sound system shares and runs its frame. Each frame first settles the
 * pause state and the listener, then advances the reverb crossfade and the two effect parameter
 * fades, writes the results to the device mix and updates the device. After that the subsystems'
 * hooks run as the flags allow, the reverb zone query last, so a reverb it asks for is first mixed
 * in the next frame. Frame, reset and shutdown calls do nothing unless Sound_Init has run.
 */
#include "audio/core/sound_system.h"

#include <cstring>

#include <cmath>
#include <unordered_map>

#include "app/command_line.h"
#include "app/console.h"
#include "app/console_registry.h"
#include "audio/data/effect_params.h"
#include "audio/device/audio_device.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/clock.h"
#include "game/cameras/view/camera.h"

namespace {

// A default slot, with wet 0, stands for no reverb and is what an unknown preset fades to.
struct ReverbSlot {
  ReverbPreset preset;
  float wet = 0.0f;
};

// The timing of a fade between the two slots of a parameter set; target is the slot being faded
// to. Equal elapsed and duration mean the fade is over, which is how a set starts out.
struct ParamSet {
  int32_t target = 0;
  float elapsed = 1.0f;
  float duration = 1.0f;
};

struct SoundCore {
  bool running = false;
  bool comInitialised = false;
  // Raised when the device is set up and lowered at shutdown, so it is 0 again after a matched
  // pair.
  int32_t comBalance = 0;
  bool obstructionTests = true;
  bool paused = false;
  // True for the single frame in which the pause begins.
  bool pauseEdge = false;
  int32_t cameraIndex = -1;
  bool cameraChanged = true;
  bool listenerValid = true;
  Vec3 listenerPosition{0, 0, 0};
  Matrix3 listenerOrientation{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  // The listener's place in this frame and the last one; their difference is the listener's motion
  // for doppler.
  Vec3 current{0, 0, 0};
  Vec3 previous{0, 0, 0};
  uint32_t listenerOwner = 0;
  ReverbSlot slots[2];
  int32_t currentSlot = 0;
  // -1 when no crossfade runs, else the position from 0 up to 1 between the slot left behind and
  // currentSlot.
  float fade = -1.0f;
  // The reverb heard right now, and the starting point when a fade is interrupted.
  ReverbSlot applied;
  ParamSet ducking, master;
  uint32_t obstructionTicks = 0;
  float obstructionBudget = 0.001f;
  // Compared for equality alone, so wrapping past 65535 does no harm.
  uint16_t obstructionPass = 0;
  uint32_t defaultGroupLimit = 0;
  bool trace = false;
  bool traceReported = false;
  SoundFrameHooks hooks;
};

SoundCore& Core() {
  // Built on the first call, so code running before main can already use it.
  static SoundCore core;
  return core;
}

// A preset made from data keeps the twelve words its chunk filled; they
// are copied into the preset whenever it is looked up.
struct PresetEntry {
  ReverbPreset preset;
  uint32_t words[12] = {};
  bool fromWords = false;
};
// The copies between words and preset rely on equal size. The check does not cover order: the
// words must follow the preset's member order.
static_assert(sizeof(ReverbPreset) == sizeof(PresetEntry::words));
std::unordered_map<uint32_t, PresetEntry>& Presets() {
  // An unordered_map keeps its elements in place when it grows, so pointers handed out stay good
  // until the presets are cleared.
  static std::unordered_map<uint32_t, PresetEntry> presets;
  return presets;
}

bool SlotEqual(const ReverbSlot& a, const ReverbSlot& b) {
  return ReverbPreset_Equal(a.preset, b.preset) && a.wet == b.wet;
}

float Lerp(float a, float b, float t) {
  if (a == b || t <= 0.0f) return a;
  if (t >= 1.0f) return b;
  return a + (b - a) * t;
}

void SetGlobalDefaults() {
  // Both slots of each set get the same values, so it does not matter which one is the target
  // before the first change.
  AudioDeviceMix* mix = AudioDevice_Mix();
  for (int i = 0; i < 2; i++) {
    mix->limiter[i] = LimiterParams{2.0f, 0.1f, 100.0f, 1.0f};
    mix->ducking[i] = DuckingParams{0, 1.0f, 0.0f, 1.0f, 500.0f, 1.0f, nullptr};
  }
  Core().listenerOwner = 0;
}

void PushApplied() {
  AudioDeviceMix* mix = AudioDevice_Mix();
  const ReverbPreset& p = Core().applied.preset;
  // The device reads these by index, so the order is part of the contract with it.
  const float values[12] = {float(p.room),        float(p.roomHf),      p.roomRolloff,       p.decayTime,
                            p.decayHfRatio,       float(p.reflections), p.reflectionsDelay, float(p.reverb),
                            p.reverbDelay,        p.diffusion,          p.density,          p.hfReference};
  for (int i = 0; i < 12; i++) mix->reverbPreset[i] = values[i];
  mix->reverbWet = Core().applied.wet;
}

// The first frame with the trace on names the device.
void TraceDevice() {
  SoundCore& c = Core();
  // Switching the trace off arms the report again, so switching it back on names the device once
  // more.
  if (!c.trace) c.traceReported = false;
  if (!c.trace || c.traceReported) return;
  c.traceReported = true;
  const AudioDeviceState* s = AudioDevice_State();
  if (s->engine && !AudioDevice_Lost())
    Console_PrintfNarrow("Sound.Trace: device %u channels, %u Hz", s->busChannels, s->busRate);
  else
    Console_PrintfNarrow("Sound.Trace: no device");
}

}  // namespace

bool ReverbPreset_Equal(const ReverbPreset& a, const ReverbPreset& b) {
  // Floats are compared exactly: the slightest difference counts as another reverb and starts a
  // fade.
  return a.room == b.room && a.roomHf == b.roomHf && a.roomRolloff == b.roomRolloff && a.decayTime == b.decayTime &&
         a.decayHfRatio == b.decayHfRatio && a.reflections == b.reflections &&
         a.reflectionsDelay == b.reflectionsDelay && a.reverb == b.reverb && a.reverbDelay == b.reverbDelay &&
         a.diffusion == b.diffusion && a.density == b.density && a.hfReference == b.hfReference;
}

ReverbPreset* ReverbPreset_FindOrCreate(const char* name, bool* existed) {
  const uint32_t id = NameHash_Compute(name);
  auto found = Presets().find(id);
  if (existed) *existed = found != Presets().end();
  // Goes through ReverbPreset_Find so that a preset made from words is brought up to date before
  // it is returned.
  if (found != Presets().end()) return ReverbPreset_Find(id);
  return &Presets()[id].preset;
}

uint32_t* ReverbPreset_CreateWords(const char* name) {
  const uint32_t id = NameHash_Compute(name);
  // An existing preset is never replaced; the caller gets null and must not write.
  if (Presets().count(id)) return nullptr;
  PresetEntry& e = Presets()[id];
  // The words start as the default preset, so any the caller does not fill keep their defaults.
  std::memcpy(e.words, &e.preset, sizeof e.words);
  e.fromWords = true;
  return e.words;
}

ReverbPreset* ReverbPreset_Find(uint32_t id) {
  auto found = Presets().find(id);
  if (found == Presets().end()) return nullptr;
  PresetEntry& e = found->second;
  // Copying at each lookup picks up words written after creation. It also means edits made
  // directly to such a preset are lost at the next lookup.
  if (e.fromWords) std::memcpy(&e.preset, e.words, sizeof e.words);
  return &e.preset;
}

// Every preset and word pointer handed out earlier is invalid after this.
void ReverbPreset_ClearAll() { Presets().clear(); }

// Interpolates a level on a logarithmic scale, so it changes quickly near the large end and slowly
// near 0. Halfway from -10000 to 0 gives -99, not -5000. A t outside 0 to 1 gives the nearer end.
int32_t Reverb_InterpolateLevel(int32_t a, int32_t b, float t) {
  if (a == b) return a;
  // The ends are sorted and f is measured from the lower one, so swapping a and b along with t
  // gives the same level.
  double lo = a < b ? a : b, hi = a < b ? b : a;
  double f = a < b ? t : 1.0 - t;
  // A logarithm cannot cross zero, so a straight line picks the side and the position on it. From
  // -100 to 300 at 0.5 the line is at 100, so the range becomes 0 to 300 with f = 1/3, and the
  // result is 5.
  if (lo < 0 && hi > 0) {
    const double line = lo + (hi - lo) * f;
    if (line > 0) {
      f = line / hi;
      lo = 0;
    } else {
      f = 1.0 - line / lo;
      hi = 0;
    }
  }
  bool negative = false;
  // A negative range is mirrored to the positive side, with f reversed to match, and the sign is
  // put back at the end.
  if (lo <= 0 && hi <= 0) {
    const double mlo = -hi, mhi = -lo;
    lo = mlo;
    hi = mhi;
    f = 1.0 - f;
    negative = true;
  }
  // At the ends 10^log10(x + 1) is x + 1 itself (the power's rounding
  // would lose one).
  double g;
  if (f <= 0) g = lo + 1.0;
  else if (f >= 1) g = hi + 1.0;
  else g = std::pow(10.0, (1.0 - f) * std::log10(lo + 1.0) + f * std::log10(hi + 1.0));
  // Takes off the 1 that was added to keep log10 defined at a level of 0.
  const int32_t level = int32_t(std::trunc(g)) - 1;
  return negative ? -level : level;
}

ReverbPreset Reverb_Blend(const ReverbPreset& from, const ReverbPreset& to, float t) {
  ReverbPreset r;
  r.room = Reverb_InterpolateLevel(from.room, to.room, t);
  r.roomHf = Reverb_InterpolateLevel(from.roomHf, to.roomHf, t);
  r.reflections = Reverb_InterpolateLevel(from.reflections, to.reflections, t);
  // This level goes in a straight line and drops its fraction, while the other three integer
  // levels use the logarithmic scale.
  r.reverb = int32_t(Lerp(float(from.reverb), float(to.reverb), t));
  r.roomRolloff = Lerp(from.roomRolloff, to.roomRolloff, t);
  r.decayTime = Lerp(from.decayTime, to.decayTime, t);
  r.decayHfRatio = Lerp(from.decayHfRatio, to.decayHfRatio, t);
  r.reflectionsDelay = Lerp(from.reflectionsDelay, to.reflectionsDelay, t);
  r.reverbDelay = Lerp(from.reverbDelay, to.reverbDelay, t);
  r.diffusion = Lerp(from.diffusion, to.diffusion, t);
  r.density = Lerp(from.density, to.density, t);
  r.hfReference = Lerp(from.hfReference, to.hfReference, t);
  return r;
}

void Sound_SetReverb(uint32_t presetId, float wet) {
  SoundCore& c = Core();
  ReverbSlot target;
  // Id 0 or an unknown id leaves the target at its default, so the current reverb fades out.
  const ReverbPreset* preset = presetId ? ReverbPreset_Find(presetId) : nullptr;
  if (preset) {
    target.preset = *preset;
    target.wet = wet;
  }
  // Zones can ask for the same reverb every frame; without this test each request would restart
  // the fade.
  if (SlotEqual(target, c.slots[c.currentSlot])) return;
  if (Sound_Trace()) Console_PrintfNarrow("Sound.Trace: reverb 0x%08X wet %.2f", preset ? presetId : 0u, double(target.wet));
  const int32_t other = 1 - c.currentSlot;
  if (c.fade != -1.0f) {
    // Going back to the reverb being left turns the fade round in place: 0.3 of the way there
    // becomes 0.7 of the way back, so nothing jumps.
    if (SlotEqual(target, c.slots[other])) {
      c.fade = 1.0f - c.fade;
      c.currentSlot = other;
      return;
    }
    // A third reverb during a fade starts from the mixture heard now. Starting from either slot
    // would make an audible step.
    c.slots[other] = c.applied;
    c.slots[c.currentSlot] = target;
    c.fade = 0.0f;
    return;
  }
  c.slots[other] = target;
  c.currentSlot = other;
  c.fade = 0.0f;
}

const ReverbPreset& Sound_AppliedReverb() { return Core().applied.preset; }
float Sound_AppliedReverbWet() { return Core().applied.wet; }
float Sound_ReverbFadePosition() { return Core().fade; }

namespace {
float FadePosition(const ParamSet& set) { return set.duration > 0.0f ? set.elapsed / set.duration : 0.0f; }

// The slot a new value of a double-buffered set goes into: a fade in
// progress first leaves what is heard now in slot 0, which the new fade
// starts from.
template <typename Params, void (*Blend)(const Params&, const Params&, float, Params*)>
Params* BeginParamFade(ParamSet* set, Params slots[2], float fadeSeconds) {
  int32_t current = set->target;
  // A fade of zero length never counts as in progress.
  if (set->elapsed < set->duration) {
    // Blended into a copy, since slot 0 is itself one of the two inputs.
    Params heard = slots[set->target];
    Blend(slots[1 - set->target], slots[set->target], FadePosition(*set), &heard);
    slots[0] = heard;
    current = 0;
  }
  set->elapsed = 0.0f;
  set->duration = fadeSeconds;
  set->target = 1 - current;
  // The slot still holds its old values, so the caller must fill it before the device next blends.
  return &slots[set->target];
}

// The device layer blends each set's slots toward the target.
void PublishParamFades() {
  const SoundCore& c = Core();
  AudioDeviceMix* mix = AudioDevice_Mix();
  // The setters call this too, so the device never sees new slot values with the old target or
  // timing.
  mix->duckingTarget = uint32_t(c.ducking.target);
  mix->duckingElapsed = c.ducking.elapsed;
  mix->duckingDuration = c.ducking.duration;
  mix->limiterTarget = uint32_t(c.master.target);
  mix->limiterElapsed = c.master.elapsed;
  mix->limiterDuration = c.master.duration;
}
}  // namespace

void Sound_SetDuckingParams(const float v[6], float fadeSeconds) {
  DuckingParams* dst =
      BeginParamFade<DuckingParams, DuckingParams_Blend>(&Core().ducking, AudioDevice_Mix()->ducking, fadeSeconds);
  // Six values are written; the pointer that the defaults set to null keeps whatever the slot
  // holds.
  dst->mode = v[0] != 0.0f ? 1 : 0;
  dst->threshold = v[1];
  dst->ratio = v[2];
  dst->attackMs = v[3];
  dst->releaseMs = v[4];
  dst->keyGain = v[5];
  PublishParamFades();
}

void Sound_SetMasterEffectParams(const float v[4], float fadeSeconds) {
  LimiterParams* dst = BeginParamFade<LimiterParams, MasterEffectParams_Blend>(&Core().master,
                                                                              AudioDevice_Mix()->limiter, fadeSeconds);
  *dst = LimiterParams{v[0], v[1], v[2], v[3]};
  if (Sound_Trace())
    Console_PrintfNarrow("Sound.Trace: master effect threshold %.2f, look-ahead %.2f ms, release %.1f ms, gain %.2f",
                         double(v[0]), double(v[1]), double(v[2]), double(v[3]));
  PublishParamFades();
}

void Sound_InitDevice() {
  // Done before the option is checked, so the mix holds usable values even without a device.
  SetGlobalDefaults();
  // Leaves comInitialised false, so shutdown does not lower a count that was never raised.
  if (CmdLine_HasOption("-nosound", nullptr, nullptr)) return;
  SoundCore& c = Core();
  c.comInitialised = true;
  c.comBalance++;
  AudioDevice_Init();
}

void Sound_Init() {
  SoundCore& c = Core();
  if (c.running) return;
  Sound_InitDevice();
  // The hooks must be installed before Sound_Init for this one to run, and it finds the device
  // already set up.
  if (c.hooks.init) c.hooks.init();
  c.running = true;
}

bool Sound_Running() { return Core().running; }

void Sound_UpdateListener() {
  SoundCore& c = Core();
  // Opens a new obstruction budget for the frame, so it must come before the device updates its
  // voices.
  c.obstructionTicks = 0;
  c.previous = c.current;
  Camera* camera = Camera_Record(0);
  // Without a camera record the listener stays where it last was and keeps its validity.
  if (camera) {
    c.cameraIndex = 0;
    c.listenerValid = camera->active != 0;
    c.listenerPosition = camera->position;
    c.listenerOrientation = camera->orientation;
  }
  c.current = c.listenerPosition;
  const float dx = c.current.x - c.previous.x, dy = c.current.y - c.previous.y, dz = c.current.z - c.previous.z;
  // A step of more than 10 units is a camera cut, not motion, so doppler sees a still listener.
  // Sources follow the same rule in DeviceVoice_SetPosition.
  if (dx * dx + dy * dy + dz * dz > 100.0f) c.previous = c.current;
}

void Sound_UpdateMixState() {
  SoundCore& c = Core();
  const FrameClock& clock = FrameClock_Get();
  // A time scale of practically zero counts as a pause too.
  const bool pausedNow = clock.paused != 0 || clock.timeScale < 1e-6f;
  // Must be worked out before paused is overwritten below.
  c.pauseEdge = !c.paused && pausedNow;
  c.paused = pausedNow;
  Sound_UpdateListener();
  if (c.fade != -1.0f) {
    // A full crossfade takes two seconds of frame time and goes on during a pause.
    c.fade += clock.frameDelta * 0.5f;
    const ReverbSlot& to = c.slots[c.currentSlot];
    const ReverbSlot& from = c.slots[1 - c.currentSlot];
    if (c.fade >= 1.0f) {
      c.fade = -1.0f;
      c.applied = to;
    } else {
      c.applied.preset = Reverb_Blend(from.preset, to.preset, c.fade);
      c.applied.wet = Lerp(from.wet, to.wet, c.fade);
    }
  }
  PushApplied();
  // Unlike the reverb, the ducking and master effect fades stand still while the game is paused.
  const float gameStep = c.paused ? 0.0f : clock.gameDelta;
  AudioDeviceMix* mix = AudioDevice_Mix();
  for (ParamSet* set : {&c.ducking, &c.master}) {
    set->elapsed += gameStep;
    // Capping at the duration is what marks a fade as finished.
    if (set->elapsed > set->duration) set->elapsed = set->duration;
  }
  PublishParamFades();
  mix->timeScale = clock.timeScale;
  mix->realFrameSeconds = clock.frameDelta;
  // Everything the device reads from the mix must be written before this call.
  AudioDevice_Update();
  // A frame that spent no ticks had no voice left waiting for a test, so the next pass begins and
  // every voice becomes due again.
  if (c.obstructionTicks == 0) c.obstructionPass++;
}

void Sound_Update(uint32_t flags) {
  SoundCore& c = Core();
  if (!c.running) return;
  // Set before the mix update, because the voices read it while the device updates.
  c.obstructionTests = (flags & kSoundUpdateObstruction) != 0;
  TraceDevice();
  Sound_UpdateMixState();
  const SoundFrameHooks& h = c.hooks;
  if ((flags & kSoundUpdateSnapshots) && h.snapshots) h.snapshots();
  if ((flags & kSoundUpdateVoices) && h.voices) h.voices();
  if ((flags & kSoundUpdateEvents) && h.events) h.events();
  if ((flags & kSoundUpdatePhonons) && h.phonons) h.phonons();
  if ((flags & kSoundUpdateAmbience) && h.ambience) h.ambience();
  if ((flags & kSoundUpdateMusic) && h.music) h.music();
  if ((flags & kSoundUpdateReverbZones) && h.reverbZone) {
    uint32_t id = 0;
    float wet = 0.0f;
    if (h.reverbZone(c.current, &id, &wet)) Sound_SetReverb(id, wet);
  }
}

// The frame for times without play: just snapshots and voices run, and the obstruction setting
// stays as the last Sound_Update left it.
void Sound_UpdateOutsidePlay() {
  SoundCore& c = Core();
  if (!c.running) return;
  TraceDevice();
  Sound_UpdateMixState();
  if (c.hooks.snapshots) c.hooks.snapshots();
  if (c.hooks.voices) c.hooks.voices();
}

void Sound_Reset() {
  SoundCore& c = Core();
  if (!c.running) return;
  // The subsystems let go of their sounds before the device stops what still plays.
  if (c.hooks.reset) c.hooks.reset();
  AudioDevice_StopAll();
}

void Sound_Shutdown() {
  SoundCore& c = Core();
  if (!c.running) return;
  // Runs while the device still exists, so the subsystems can release their voices.
  if (c.hooks.shutdown) c.hooks.shutdown();
  AudioDevice_Shutdown();
  if (c.comInitialised) {
    c.comInitialised = false;
    c.comBalance--;
  }
  // Presets do not survive a shutdown; they must be created again before reverbs can be found
  // after a restart.
  ReverbPreset_ClearAll();
  c.running = false;
}

bool Sound_GetListener(Vec3* position, Matrix3* orientation, int32_t listener) {
  // For another listener index the outputs are left untouched. For index 0 the answer is true even
  // when the camera is inactive, so validity needs Sound_IsListenerValid.
  if (listener != 0) return false;
  if (position) *position = Core().listenerPosition;
  if (orientation) *orientation = Core().listenerOrientation;
  return true;
}

bool Sound_IsListenerValid(int32_t listener) { return listener == 0 && Core().listenerValid; }
Vec3 Sound_ListenerPosition() { return Core().current; }
Vec3 Sound_ListenerPreviousPosition() { return Core().previous; }
void Sound_SetListenerOwner(uint32_t guid) { Core().listenerOwner = guid; }
uint32_t Sound_ListenerOwner() { return Core().listenerOwner; }
bool Sound_Paused() { return Core().paused; }
bool Sound_PauseEdge() { return Core().pauseEdge; }
bool Sound_ObstructionTestsOn() { return Core().obstructionTests; }
uint16_t Sound_ObstructionPass() { return Core().obstructionPass; }
void Sound_AddObstructionTicks(uint32_t ticks) { Core().obstructionTicks += ticks; }
uint32_t Sound_ObstructionTicks() { return Core().obstructionTicks; }
void Sound_SetObstructionBudget(float seconds) { Core().obstructionBudget = seconds; }
float Sound_ObstructionBudget() { return Core().obstructionBudget; }
void Sound_SetDefaultGroupLimit(uint32_t limit) { Core().defaultGroupLimit = limit; }
uint32_t Sound_DefaultGroupLimit() { return Core().defaultGroupLimit; }
bool Sound_ComInitialised() { return Core().comInitialised; }
int32_t Sound_ComBalance() { return Core().comBalance; }
SoundFrameHooks* Sound_Hooks() { return &Core().hooks; }
bool Sound_Trace() { return Core().trace; }
void Sound_SetTrace(bool on) {
  Core().trace = on;
  // Lets the next frame report the device again even if the trace was already on.
  Core().traceReported = false;
}

void Sound_RegisterTrace() {
  if (Console_FindVariable(u"Sound.Trace")) return;
  // The console writes straight to the flag, past Sound_SetTrace, so TraceDevice has to notice the
  // change itself.
  Console_RegisterVariable(u"Sound.Trace", kConsoleVarBool, ConsoleVarDesc_Bool(&Core().trace));
}
