#include "audio/audio_install.h"

#include "audio/device/audio_device.h"
#include "audio/device/wave_data.h"
#include "resources/services/audio_service.h"

// Waves of "RSCF" type 3: a new wave reads its asset (flags bit 0 looping,
// bit 1 deferred); false when the wave exists.
bool AssetLoader_Sound(uint32_t nameHash, uint32_t flags, ChunkReader* r, uint32_t bytes) {
  bool there = false;
  WaveData* wave = WaveData_FindOrCreateHash(nameHash, &there);
  if (!wave || there) return false;
  return WaveData_Load(wave, r, bytes, flags);
}

namespace {
bool g_installed = false;

// What the device layer answers; the sound core's operations keep the
// defaults until it installs its own service over this one.
class DeviceAudioService : public AudioService {
 public:
  bool ReadWave(uint32_t nameHash, uint32_t flags, ChunkReader* r, uint32_t bytes) override {
    return AssetLoader_Sound(nameHash, flags, r, bytes);
  }
  int32_t PlayWave(uint32_t waveHash, uint32_t /*eventId*/) override {
    return AudioDevice_CreateVoice(waveHash, true, 0, 0);
  }
  bool SoundOutputOff() override { return !AudioDevice_State()->engine || AudioDevice_Lost(); }
  bool DeviceShutDown() override { return !AudioDevice_State()->engine || AudioDevice_Lost(); }
  bool VoiceExists(int32_t voice) override { return AudioDevice_GetVoice(voice) != nullptr; }
  bool VoiceBusy(int32_t voice) override {
    DeviceVoice* v = AudioDevice_GetVoice(voice);
    return v && v->IsPending();
  }
};
DeviceAudioService g_service;
}  // namespace

void Audio_Install() {
  AudioService_Install(&g_service);
  g_installed = true;
}

bool Audio_Installed() { return g_installed; }
