/*
 * Runs arbitrary bytes through the chunk dispatcher, with small services standing in for the
 * audio, render, texture, dialogue, music and volume systems. Install registers the handlers and
 * the services once; each Run then wraps its input in a memory stream, dispatches chunk after
 * chunk and releases what was loaded. Blocks in a service's own format shrink to single words read
 * through FuzzWord, so the input bytes themselves decide between success and refusal. Most records
 * handed to a service become its property and are deleted on the spot.
 */
#include "tools/level_data_fuzz_services.h"

#include <new>

#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/log_hook.h"
#include "resources/chunk_dispatcher.h"
#include "resources/level/level_chunks.h"
#include "resources/level/level_data_install.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_answers.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_answers.h"
#include "resources/services/texture_service.h"

namespace {

uint32_t FuzzWord(ChunkReader* r) {
  // Starting from 0 gives a defined result even if the read leaves v untouched, and most callers
  // below take 0 as a refusal.
  uint32_t v = 0;
  ChunkReader_ReadChecked(r, &v, 4);
  return v;
}

class FuzzTextures : public TextureStreamingService {
 public:
  bool Present() override { return true; }
  // The slot is the low three bits of the first character, so it lies in 0..7: "a" (0x61) gives 1
  // and an empty name 0. The name must not be null.
  int32_t AddTexture(const char* name, uint32_t) override { return name[0] & 7; }
  int32_t FindSlot(uint32_t hash) override { return int32_t(hash & 3); }
};

class FuzzRender : public RenderService {
 public:
  bool Present() override { return true; }
  bool ReadRenderData(uint32_t, uint32_t, uint32_t, const char*, ChunkReader* r, uint32_t bytes) override {
    // A word is consumed only if the block is said to hold one; the rest of the block is left
    // unread.
    if (bytes >= 4) FuzzWord(r);
    return true;
  }
  bool ReadSkinnedModel(uint32_t, ChunkReader*, uint32_t) override { return true; }
};

class FuzzEffects : public RenderEffectsAnswers {
 public:
  bool Present() override { return true; }
  bool ReadFsfxPreset(ChunkReader* r, uint32_t) override { return FuzzWord(r) != 0; }
};

class FuzzAudio : public AudioAnswers {
 public:
  bool Present() override { return true; }
  bool ReadWave(uint32_t, uint32_t, ChunkReader*, uint32_t) override { return true; }
  // Every preset shares this one array, which stays owned by the service and must not be freed by
  // the caller.
  uint32_t* CreateReverbPreset(const char*) override { return reverb; }
  bool ReadDspPreset(uint32_t, uint32_t blocks, ChunkReader* r) override {
    // Each block must be the word 1 and the first other value ends the loop: 1, 1, 0 fails at the
    // third block. Zero blocks succeed.
    for (uint32_t i = 0; i < blocks; ++i)
      if (FuzzWord(r) != 1) return false;
    return true;
  }
  bool AddSoundSample(SoundSampleRecord* s) override {
    // Returning true goes with taking ownership here, so the caller must not touch the record
    // afterwards.
    delete s;
    return true;
  }
  // Odd ids exist and even ones do not, which lets an input reach both answers.
  bool SoundDefExists(uint32_t id) override { return (id & 1) != 0; }
  bool AddSoundDef(SoundDefRecord* d) override {
    delete d;
    return true;
  }
  SoundMixerRecord* Mixer() override {
    // Every chunk meets an empty mixer.
    mixer.~SoundMixerRecord();
    // The record is rebuilt at the same address, so pointers from earlier calls stay usable but
    // see empty content. The destructor has to run first, or anything the old record owned would
    // leak.
    new (&mixer) SoundMixerRecord();
    return &mixer;
  }
  bool ReadMasterEffect(ChunkReader* r, float* s) override {
    // Fills four floats, so s must have room for at least that many.
    for (int i = 0; i < 4; ++i) ChunkReader_ReadF32(r, &s[i]);
    return true;
  }
  bool ReadGlobalEffect(ChunkReader* r) override { return FuzzWord(r) != 0; }
  // The record is refused and not deleted, so it remains the caller's.
  bool ApplyPhonon(PhononRecord*) override { return false; }
  uint32_t reverb[12];
  SoundMixerRecord mixer;
};

class FuzzDialogue : public DialogueService {
 public:
  bool Present() override { return true; }
  bool AddEvent(DialogueEventRecord* e) override {
    delete e;
    return true;
  }
  bool AddSettings(DialogueSettingsRecord* s) override {
    delete s;
    return true;
  }
  bool AddSettingsFlags(DialogueSettingsFlagsRecord* f) override {
    delete f;
    return true;
  }
  bool AddLine(DialogueLineRecord* l) override {
    delete l;
    return true;
  }
  bool SkipMessageScript(ChunkReader* r) override { return FuzzWord(r) != 0; }
};

class FuzzMusic : public MusicService {
 public:
  bool Present() override { return true; }
  bool AddState(MusicStateRecord* s) override {
    delete s;
    return true;
  }
  bool ReadCue(ChunkReader* r) override { return FuzzWord(r) != 0; }
  // The graph is a heap int that serves only as a distinct handle. DestroyGraph has to cast it
  // back to int, because deleting through a void pointer is undefined.
  void* CreateGraph() override { return new int(0); }
  bool LoadGraph(void*, ChunkReader* r) override { return FuzzWord(r) != 0; }
  void DestroyGraph(void* g) override { delete static_cast<int*>(g); }
};

class FuzzVolumes : public VolumeService {
 public:
  bool Present() override { return true; }
  void* Load(ChunkReader* r) override { return FuzzWord(r) ? new int(1) : nullptr; }
  // A null volume starts a new one, while an existing one is returned as it is. However many boxes
  // are added, there is a single allocation for Destroy to free.
  void* AddBox(void* v, const float*, const uint32_t*) override { return v ? v : new int(2); }
  void Destroy(void* v) override { delete static_cast<int*>(v); }
};

void FuzzQuietLog(const char*) {}

}  // namespace

void LevelDataFuzz_Install() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  // Function statics outlive the call, which matters because their addresses are handed to the
  // install functions below.
  static FuzzTextures textures;
  static FuzzRender render;
  static FuzzEffects effects;
  static FuzzAudio audio;
  static FuzzDialogue dialogue;
  static FuzzMusic music;
  static FuzzVolumes volumes;
  LevelDataChunks_Install();
  TextureStreamingService_Install(&textures);
  RenderService_Install(&render);
  RenderEffectsAnswers_Install(&effects);
  AudioAnswers_Install(&audio);
  DialogueService_Install(&dialogue);
  MusicService_Install(&music);
  VolumeService_Install(&volumes);
  LogHook_Install(&FuzzQuietLog);
}

void LevelDataFuzz_Run(const uint8_t* data, size_t size) {
  // The limit is 16 MiB, with exactly 16777216 bytes still accepted. It also keeps the cast to 32
  // bits from losing anything.
  if (size > (1u << 24)) return;
  MemReadStream s(data, uint32_t(size));
  if (ChunkReader_ReadFileHeader(&s)) {
    // Stops when the dispatcher returns false, or after 4096 chunks, which bounds the time one
    // input can take.
    for (int i = 0; i < 4096 && Chunk_Dispatch(&s, -1); ++i) {
    }
  }
  // The placed emitters are never kept (ApplyPhonon refuses), so the
  // zones' volumes are the only ones left.
  LevelDataChunks_Release();
}
