// What the sound chunks hand to the audio system: waves, presets, samples,
// sound definitions, placed emitters and streams; the audio system answers it.
// The null default answers "absent" (see docs/seams.md).
#pragma once
#include "resources/services/audio_service.h"

class AudioSoundData {
 public:
  virtual ~AudioSoundData() = default;
  virtual bool Present() { return false; }
  // Waves of "RSCF" type 3: false when the wave of the hash exists (or the
  // audio system is absent); else the new wave reads `bytes` bytes.
  virtual bool ReadWave(uint32_t /*nameHash*/, uint32_t /*flags*/, ChunkReader* /*r*/, uint32_t /*bytes*/) {
    return false;
  }
  // Reverb presets: the 12 preset words of a new preset, null when the
  // preset exists or cannot be made.
  virtual uint32_t* CreateReverbPreset(const char* /*name*/) { return nullptr; }
  // DSP presets: the preset of the hash takes `blockCount` parameter blocks
  // read from the stream in the audio system's format. False: refused.
  virtual bool ReadDspPreset(uint32_t /*nameHash*/, uint32_t /*blockCount*/, ChunkReader* /*r*/) { return false; }
  virtual bool SoundSampleExists(uint32_t /*nameHash*/) { return false; }
  virtual bool AddSoundSample(SoundSampleRecord* /*sample*/) { return false; }
  virtual bool SoundDefExists(uint32_t /*id*/) { return false; }
  virtual bool AddSoundDef(SoundDefRecord* /*def*/) { return false; }
  virtual bool SoundCategoryExists(uint32_t /*nameHash*/) { return false; }
  // Placed emitters: a new phonon of the record's GUID (999: a new GUID)
  // filled from the record, which the service then owns; false when the
  // GUID exists or the phonon table takes none now (the caller drops the
  // record).
  virtual bool ApplyPhonon(PhononRecord* /*phonon*/) { return false; }
  // Streamed sounds of "ASTS".
  virtual void RegisterSoundStream(const char* /*name*/, const char* /*streamFile*/, uint32_t /*offset*/,
                                   bool /*loop*/) {}
  // Chunks run on the loader thread while the sound frame walks the mixer:
  // what they read waits aside, and the main thread builds it in here (at
  // its sound frames and when it sees a load end).
  virtual void InstallLoaded() {}
};

AudioSoundData* AudioSoundData_Get();
void AudioSoundData_Install(AudioSoundData* service);
