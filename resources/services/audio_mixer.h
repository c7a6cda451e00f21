// The audio system's mixer: its record, master and global effects, mix
// snapshots and category volumes; the audio system answers it.
// The null default answers "absent" (see docs/seams.md).
#pragma once
#include "resources/services/audio_service.h"

class AudioMixer {
 public:
  virtual ~AudioMixer() = default;
  // The mixer (null when absent). The chunk fills its record under the
  // loader's tables lock (LoaderTablesScope) and then resets the mix base.
  virtual SoundMixerRecord* Mixer() { return nullptr; }
  // Master effect settings (16 bytes) and the global effect block, in the
  // audio system's format. False: refused.
  virtual bool ReadMasterEffect(ChunkReader* /*r*/, float* /*settings4*/) { return false; }
  virtual bool ReadGlobalEffect(ChunkReader* /*r*/) { return false; }
  virtual void ResetMixBase(uint32_t /*snapshotHash*/) {}
  // Sound-mix snapshots: whether one is active, and deactivating it (fade
  // -1: the snapshot's own).
  virtual bool SoundMix_IsActive(uint32_t /*snapshotHash*/) { return false; }
  virtual void SoundMix_Deactivate(uint32_t /*snapshotHash*/, float /*fade*/) {}
  virtual void SoundMix_Activate(uint32_t /*snapshotHash*/, float /*fade*/) {}
  // A sound category's volume: sets its volume and stored volume, its
  // third volume factor to 1.0, and flags the mixer to apply volumes again.
  // False when the category does not exist.
  virtual bool SoundCategory_SetVolume(uint32_t /*categoryId*/, float /*volume*/) { return false; }
  // A sound category's effective volume (its parent's included) and mute;
  // false when there is no such category.
  virtual bool SoundCategory_Effective(uint32_t /*nameHash*/, float* /*volume*/, bool* /*muted*/) { return false; }
  virtual bool MixActive() { return false; }
  virtual void PumpMix() {}
};

AudioMixer* AudioMixer_Get();
void AudioMixer_Install(AudioMixer* service);
