// Arbitrary bytes read by the audio library's own readers, behind the audio
// service the game installs: byte 0 even, the rest is a chunk file of sound
// data (reverb and DSP presets in the effect blocks' own layout, samples,
// definitions, the mixer with its master and global effects, emitters,
// reverb zones, group limits, aliases, dialogue and music) dispatched as a
// level's file, then built in as the main thread does after a load; odd,
// one resident wave asset (a RIFF/WAVE image) of the flags in byte 1.
// Seeds: orvex_sample_data --fuzz-seeds (the sample's sound file and waves).
#include <cstddef>
#include <cstdint>

#include "audio/audio_install.h"
#include "audio/data/effect_params.h"
#include "audio/device/wave_data.h"
#include "audio/emitters/reverb_zones.h"
#include "audio/voices/sound_mix.h"
#include "foundation/streams/memory_stream.h"
#include "resources/chunk_dispatcher.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_sound_data.h"
#include "resources/sound/dialogue_music_chunks.h"
#include "resources/sound/sound_chunks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > (1u << 21)) return 0;
  static bool installed = false;
  if (!installed) {
    Audio_Install();
    SoundChunks_InstallChunkHandlers();
    DialogueMusicChunks_InstallChunkHandlers();
    Sound_InitMixer();
    installed = true;
  }
  if ((data[0] & 1) == 0) {
    MemReadStream s(data + 1, uint32_t(size - 1));
    if (ChunkReader_ReadFileHeader(&s))
      for (int i = 0; i < 256 && Chunk_Dispatch(&s, -1); ++i) {
      }
    AudioSoundData_Get()->InstallLoaded();
    EffectChains_FreeAll();
    ReverbZones_Clear();
  } else {
    MemReadStream s(data + 2, uint32_t(size - 2));
    WaveData* wave = new WaveData;
    WaveData_Load(wave, &s, uint32_t(size - 2), data[1]);
    delete wave;
  }
  return 0;
}
