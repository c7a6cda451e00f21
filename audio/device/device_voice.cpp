/*
 * Start sets the sends and runs a full Update before the device voice sounds, so that its first
 * samples already have the right volume, pitch and matrices. A streamed voice may be started
 * before the worker has made it ready; the request then waits in flags until an Update finds the
 * voice ready. Buffer callbacks arrive from the device's rendering and keep the stream fed and its
 * position corrected. Pauses come from two independent flag bits, and the device hears only of
 * changes in their combined result.
 */
#include "audio/device/device_voice.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "audio/device/audio_device.h"
#include "audio/device/stream_voice.h"
#include "audio/device/wave_data.h"
#include "audio/effects/bus_dynamics.h"

// For a streamed voice the context is a sample correction, not a pointer: zero, or minus the
// length of the pass when a loop begins again. With a pass of 96000 samples, samplesPlayed has
// reached 96000 as the loop restarts, and adding -96000 brings the position back to 0.
void DeviceVoiceCallback::OnBufferStart(void* context) {
  if (owner && owner->streamSlot != -1) owner->playedSampleOffset.fetch_add(int64_t(intptr_t(context)));
}

void DeviceVoiceCallback::OnBufferEnd(void* context) {
  if (owner && owner->streamSlot != -1) StreamVoice_BufferEnd(owner->streamSlot);
  if (owner && owner->bufferEndHook) owner->bufferEndHook(context);
}

DeviceVoice::DeviceVoice() { callbackPart.owner = this; }

DeviceVoice::~DeviceVoice() {
  if (state == kDeviceVoiceReady && AudioDevice_State()->engine) {
    if (sourceVoice) AudioDevice_State()->engine->DestroyVoice(sourceVoice);
    if (submixVoice) AudioDevice_State()->engine->DestroyVoice(submixVoice);
  }
  sourceVoice = submixVoice = nullptr;
}

namespace {
// Scratch shared by all voices and rewritten by each Update, so two updates must not run at the
// same time.
float g_matrix[64];
float g_scaled[64];

PlatAudioVoice* VoiceOf(DeviceVoice* v) { return v->sourceVoice ? v->sourceVoice : v->submixVoice; }

void Scaled(const float* m, uint32_t n, float factor) {
  for (uint32_t i = 0; i < n && i < 64; ++i) g_scaled[i] = m[i] * factor;
}
}  // namespace

void DeviceVoice::Update(bool first) {
  if (state != kDeviceVoiceReady) return;
  Voice_Update();
  PlatAudioVoice* v = VoiceOf(this);
  if (!v) return;
  AudioDeviceState* d = AudioDevice_State();
  const AudioDeviceMix* mix = AudioDevice_Mix();
  if (flags & kDeviceVoiceStartRequested) {
    // Cleared before the nested Update(true), which would otherwise find the request again and
    // recurse without end. The sends are set first because the nested pass sets matrices towards
    // those buses.
    flags &= ~kDeviceVoiceStartRequested;
    if (SetDefaultOutputs()) {
      Update(true);
      // The nested update may have changed the pitch pause, so the pause state is asked for only
      // here.
      if (!IsPaused() && sourceVoice) sourceVoice->Start(0);
    } else {
      flags &= ~kDeviceVoicePlaying;
    }
  }
  if (music) {
    if (first) {
      // The flag may have been set before a source voice existed, so the first update passes it on
      // to the device.
      if (flags & kDeviceVoiceEffect0On) v->EnableEffect(0);
      else v->DisableEffect(0);
    }
    // A voice that no longer plays counts as faded, so whoever waits for IsFadeDone does not
    // depend on the effect reporting it.
    if (IsFadingOut() && !IsPlaying()) std::atomic_ref<uint8_t>(fadeDone).store(1);
  }
  v->SetVolume(std::clamp(volume, -16777216.0f, 16777216.0f));
  // A first update goes on although the playing flag may still be unset, since Start sets it last.
  if (!IsPlaying() && !first) return;
  PlatAudioVoiceDetails details;
  v->GetDetails(&details);
  if (sourceVoice && !(details.flags & kPlatAudioNoPitch)) {
    if (mix->gamePausesSound || pausedByGame) {
      SetPitchPause(true);
    } else {
      const float ratio = frequencyRatio * (followsTimeScale ? mix->timeScale : 1.0f) * pitchMultiplier;
      // Ratios below 1/1024 pause the voice rather than being clamped up: a time scale of 0 gives
      // ratio 0 and a pause, while 0.5 with the other factors at 1 plays at half speed.
      if (ratio >= 1.0f / 1024.0f) {
        SetPitchPause(false);
        sourceVoice->SetFrequencyRatio(std::clamp(ratio, 1.0f / 1024.0f, 1024.0f));
      } else {
        SetPitchPause(true);
      }
    }
  }
  UpdateFilter();
  // A routed voice has other sends than the default buses, so the matrices below do not apply to
  // it.
  if (flags & kDeviceVoiceRouted) return;
  const uint32_t n = details.inputChannels, C = d->busChannels;
  // A cell's index is input + n * output. For stereo, cell 3 is input 1 to output 1 and cell 8 is
  // input 0 to output 4; for six channels, s * 7 is the diagonal. Channel counts without a case
  // keep zeros and are silent on these buses.
  std::memset(g_matrix, 0, sizeof g_matrix);
  auto g = [&](uint32_t s) { return (d->speakerSet >> s) & 1 ? std::max(speakerGains[s], 0.0f) : 0.0f; };
  if (n == 1) {
    uint32_t k = 0;
    // Outputs are packed in the order of the mask's set bits: mask 1011 in binary fills cells 0, 1
    // and 2 from bits 0, 1 and 3.
    for (uint32_t bit = 0; bit < 32 && k < 64; ++bit)
      if (d->speakerMask & (1u << bit)) g_matrix[k++] = g(AudioDevice_SpeakerSlot(bit));
  } else if (n == 2) {
    g_matrix[0] = g(0);
    g_matrix[3] = g(1);
    g_matrix[8] = g(4);
    g_matrix[11] = g(5);
  } else if (n == 6) {
    for (uint32_t s = 0; s < 6; ++s) g_matrix[s * 7] = g(s);
  }
  const uint32_t cells = n * C;
  if (cells <= 64) {
    if (duckSource) {
      v->SetOutputMatrix(d->bus[kDuckSourceBus], n, C, g_matrix);
    } else {
      // The two shares add up to the whole gain: with a send of 0.25, a gain of 0.8 becomes 0.2
      // here and 0.6 on the main bus.
      Scaled(g_matrix, cells, environmentSend);
      v->SetOutputMatrix(d->bus[kEnvironmentInputBus], n, C, g_scaled);
      Scaled(g_matrix, cells, 1.0f - environmentSend);
      v->SetOutputMatrix(d->bus[kMainBus], n, C, g_scaled);
    }
  }
  const float level = (positional ? 1.0f - distanceAttenuation : 1.0f) * reverbSend * zoneGain;
  if (d->reverbEnabled && n <= 64) {
    for (uint32_t i = 0; i < n; ++i) g_scaled[i] = level * environmentSend;
    if (d->bus[kReverbBus0]) v->SetOutputMatrix(d->bus[kReverbBus0], n, 1, g_scaled);
    for (uint32_t i = 0; i < n; ++i) g_scaled[i] = level * (1.0f - environmentSend);
    if (d->bus[kReverbBus1]) v->SetOutputMatrix(d->bus[kReverbBus1], n, 1, g_scaled);
  }
}

void DeviceVoice::QueueWave(uint32_t waveHash, uint32_t, void* context) {
  WaveData* w = WaveData_Find(waveHash);
  if (!w || !sourceVoice || !w->buffer.data) return;
  // The descriptor is copied so that the context belongs to this submission and the shared wave
  // data stays unchanged.
  PlatAudioBuffer b = w->buffer;
  b.context = context;
  const bool wma = w->format.tag == 0x161 || w->format.tag == 0x162;
  sourceVoice->SubmitSourceBuffer(b, wma ? &w->wmaBuffer : nullptr);
}

void DeviceVoice::Start() {
  if (state != kDeviceVoiceReady) {
    flags |= kDeviceVoicePlaying;
    if (!IsPaused()) flags |= kDeviceVoiceStartRequested;
    return;
  }
  if (!sourceVoice) return;
  if (!SetDefaultOutputs()) return;
  Update(true);
  // A paused voice skips the device start but is still marked playing; clearing its last pause
  // starts it through ApplyPauseChange.
  if (!IsPaused() && sourceVoice->Start(0) != kPlatAudioOk) return;
  flags |= kDeviceVoicePlaying;
}

bool DeviceVoice::IsPlaying() {
  if (state != kDeviceVoiceReady) return flags & kDeviceVoicePlaying;
  if (!sourceVoice) return false;
  PlatAudioVoiceState s;
  sourceVoice->GetState(&s);
  // Streamed voices play until their slot's end was reached.
  if (streamSlot != -1) return (flags & kDeviceVoicePlaying) && (s.buffersQueued > 0 || !StreamVoice_Ended(streamSlot));
  // The flag stays set when a wave runs out, so the empty queue is what tells that it has ended.
  return (flags & kDeviceVoicePlaying) && s.buffersQueued > 0;
}

float DeviceVoice::Position() {
  if (streamSlot == -1 || !sourceVoice) return 0.0f;
  PlatAudioVoiceState s;
  sourceVoice->GetState(&s);
  // The offset holds the start position and the loop corrections. At 48000 Hz, a start at 2 s
  // gives 96000; with 48000 samples played since, the result is 3 s.
  return StreamVoice_Position(streamSlot, playedSampleOffset, s.samplesPlayed);
}

bool DeviceVoice::RouteToBuses(const int32_t* handles, uint32_t count) {
  if (!sourceVoice || count == 0 || !handles || count > 16) return false;
  PlatAudioSend sends[16];
  // Every handle is checked before the device is touched, so a bad one leaves the present routing
  // as it was.
  for (uint32_t i = 0; i < count; ++i) {
    DeviceVoice* bus = AudioDevice_GetVoice(handles[i]);
    if (!bus || !bus->submixVoice) return false;
    sends[i] = {0, bus->submixVoice};
  }
  if (sourceVoice->SetOutputVoices(sends, count) != kPlatAudioOk) return false;
  flags |= kDeviceVoiceRouted;
  return true;
}

// Only the flag changes here; the device's sends are replaced when SetDefaultOutputs next runs, as
// it does in Start.
void DeviceVoice::UseDefaultRouting() { flags &= ~kDeviceVoiceRouted; }
bool DeviceVoice::IsPending() { return state != kDeviceVoiceReady; }
void DeviceVoice::Pause() { SetOwnerPause(true); }
void DeviceVoice::Resume() { SetOwnerPause(false); }

void DeviceVoice::EnableEffect0() {
  flags |= kDeviceVoiceEffect0On;
  if (sourceVoice) sourceVoice->EnableEffect(0);
}
void DeviceVoice::DisableEffect0() {
  flags &= ~kDeviceVoiceEffect0On;
  if (sourceVoice) sourceVoice->DisableEffect(0);
}

uint32_t DeviceVoice::ChannelCount() {
  PlatAudioVoice* v = VoiceOf(this);
  if (!v) return 1;
  PlatAudioVoiceDetails details;
  v->GetDetails(&details);
  return details.inputChannels;
}

void DeviceVoice::SubmitBuffer(const uint8_t* data, uint32_t bytes, bool endOfStream, void* context) {
  if (state != kDeviceVoiceReady || !sourceVoice) return;
  PlatAudioBuffer b;
  b.flags = endOfStream ? kPlatAudioEndOfStream : 0;
  b.bytes = bytes;
  b.data = data;
  b.context = context;
  sourceVoice->SubmitSourceBuffer(b);
}

void DeviceVoice::SetBufferEndHook(void (*hook)(void*)) { bufferEndHook = hook; }

void DeviceVoice::Stop() {
  if (state != kDeviceVoiceReady) {
    flags &= ~kDeviceVoiceStartRequested;
    return;
  }
  if (sourceVoice && sourceVoice->Stop(0) == kPlatAudioOk) {
    flags &= ~kDeviceVoicePlaying;
    playedSampleOffset = 0;
  }
}

void DeviceVoice::UpdateFilter() {
  PlatAudioVoice* v = VoiceOf(this);
  if (!positional || positionMode != 0 || !v) return;
  PlatAudioVoiceDetails details;
  v->GetDetails(&details);
  if (!(details.flags & kPlatAudioUseFilter)) return;
  float c = (distanceMuffling ? Voice_DistanceMuffling() : 0.0f) +
            (obstructionTests && obstructionTested ? obstruction : 0.0f) + behind;
  // Muffling from distance, obstruction and facing adds up to 1 at most. At c = 0.5 the frequency
  // is 0.525 and oneOverQ about 1.207; at c = 1 the frequency stops at 0.05, never fully closed.
  c = std::min(c, 1.0f);
  PlatAudioFilter f;
  f.type = 0;
  f.frequency = std::clamp((1.0f - c) * 0.95f + 0.05f, 0.0f, 1.0f);
  f.oneOverQ = std::clamp(1.0f + c * 0.414213f, 0.0f, 1.5f);
  v->SetFilter(f);
}

void DeviceVoice::SetStartPosition(float seconds) {
  const StreamSlot* s = StreamSlot_Get(streamSlot);
  if (s) playedSampleOffset = int64_t(float(s->format.rate) * seconds);
}

// These sends must match the buses that Update sets matrices for. The array's four entries cover
// the largest case, two main sends and two reverbs.
bool DeviceVoice::SetDefaultOutputs() {
  if (flags & kDeviceVoiceRouted) return true;
  PlatAudioVoice* v = VoiceOf(this);
  if (!v) return true;
  AudioDeviceState* d = AudioDevice_State();
  PlatAudioSend sends[4];
  uint32_t count = 0;
  if (duckSource) {
    sends[count++] = {0, d->bus[kDuckSourceBus]};
  } else {
    sends[count++] = {0, d->bus[kEnvironmentInputBus]};
    sends[count++] = {0, d->bus[kMainBus]};
  }
  if (d->reverbEnabled) {
    if (d->bus[kReverbBus0]) sends[count++] = {0, d->bus[kReverbBus0]};
    if (d->bus[kReverbBus1]) sends[count++] = {0, d->bus[kReverbBus1]};
  }
  return v->SetOutputVoices(sends, count) == kPlatAudioOk;
}

bool DeviceVoice::HasPendingRelease() { return pendingRelease != -1; }
void DeviceVoice::SetPendingRelease(int32_t handle) { pendingRelease = handle; }

void DeviceVoice::FadeOutAndRelease(int32_t handle) {
  flags |= kDeviceVoiceFadingOut;
  pendingRelease = handle;
  // Cleared before the effect receives the pointer, or a completion it reports could be
  // overwritten. The effect writes into this object, which must therefore outlive the fade.
  std::atomic_ref<uint8_t>(fadeDone).store(0);
  if (sourceVoice) {
    FadeParams p;
    p.seconds = 0.08f;
    p.direction = 0;
    p.done = &fadeDone;
    sourceVoice->SetEffectParameters(0, &p, sizeof p);
  } else {
    std::atomic_ref<uint8_t>(fadeDone).store(1);
  }
}

bool DeviceVoice::IsFadingOut() { return flags & kDeviceVoiceFadingOut; }
bool DeviceVoice::IsFadeDone() { return std::atomic_ref<uint8_t>(fadeDone).load() != 0; }
void DeviceVoice::SetState(uint32_t s) { state = s & 3; }

void DeviceVoice::SetPitchPause(bool on) {
  if (bool(flags & kDeviceVoicePitchPaused) == on) return;
  const bool was = IsPaused();
  flags = on ? flags | kDeviceVoicePitchPaused : flags & ~kDeviceVoicePitchPaused;
  ApplyPauseChange(was);
}
bool DeviceVoice::IsPitchPaused() { return flags & kDeviceVoicePitchPaused; }

void DeviceVoice::SetOwnerPause(bool on) {
  if (bool(flags & kDeviceVoiceOwnerPaused) == on) return;
  const bool was = IsPaused();
  flags = on ? flags | kDeviceVoiceOwnerPaused : flags & ~kDeviceVoiceOwnerPaused;
  ApplyPauseChange(was);
}
bool DeviceVoice::IsOwnerPaused() { return flags & kDeviceVoiceOwnerPaused; }
bool DeviceVoice::IsPaused() { return flags & (kDeviceVoicePitchPaused | kDeviceVoiceOwnerPaused); }

// Only the first pause stops the source and only the last release starts it: with both bits set,
// clearing one does nothing. It calls the device directly instead of Stop(), which would drop the
// playing flag and the sample offset.
void DeviceVoice::ApplyPauseChange(bool wasPaused) {
  if (!sourceVoice) return;
  const bool now = IsPaused();
  if (wasPaused && !now) sourceVoice->Start(0);
  else if (!wasPaused && now && IsPlaying()) sourceVoice->Stop(0);
}
