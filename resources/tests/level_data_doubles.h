// Recording doubles of the consumer services the level data chunks feed,
// and a fixture that installs them with the chunk handlers and dispatches
// chunk files from memory.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/containers/resource_registry.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/log_hook.h"
#include "foundation/text/name_hash.h"
#include "resources/chunk_dispatcher.h"
#include "resources/effects/fog_chunks.h"
#include "resources/level/level_chunks.h"
#include "resources/level/level_data_install.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_answers.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_answers.h"
#include "resources/services/texture_service.h"
#include "tools/chunk_builder.h"

namespace level_data_test {

inline uint32_t ReadWord(ChunkReader* r) {
  uint32_t v = 0;
  ChunkReader_ReadChecked(r, &v, 4);
  return v;
}

struct TextureMade {
  std::string name;
  bool fromFile;
  uint32_t bytes;
  int32_t slot;
  uint32_t flags;
  uint32_t variant;
};

class RecordingTextures : public TextureStreamingService {
 public:
  bool Present() override;
  bool TestFileSlot(int32_t) override;
  void TakeChunk(int32_t, const ChunkHeader&) override;
  int32_t AddTexture(const char* name, uint32_t) override;
  int32_t FindSlot(uint32_t hash) override;
  uint32_t CurrentGroup() override;
  void OrSlotFlags(int32_t slot, uint32_t flags) override;
  int32_t SlotGroup(int32_t slot) override;
  void SetSlotGroup(int32_t slot, uint32_t g) override;
  void SetSlotSize(int32_t slot, uint32_t bytes) override;

  bool testAnswer = true;
  int chunksTaken = 0;
  uint32_t group = 3;
  std::vector<std::string> added;
  std::map<std::string, int32_t> slots;
  std::map<int32_t, uint32_t> slotFlags, groups, sizes;
};

class RecordingRender : public RenderService {
 public:
  bool Present() override;
  void FogConstantsUpdate(const FogSettings& fog, bool levelEnabled) override;
  void CreateTextureFromFile(int32_t, uint32_t bytes, int32_t slot, uint32_t flags, const char* name,
                             uint32_t variant) override;
  void CreateTextureFromData(ChunkReader* r, uint32_t bytes, int32_t slot, uint32_t flags, const char* name,
                             uint32_t variant) override;
  bool ReadRenderData(uint32_t kind, uint32_t, uint32_t, const char* name, ChunkReader* r, uint32_t bytes) override;
  bool ReadSkinnedModel(uint32_t hash, ChunkReader*, uint32_t) override;
  void AddCachedBlob(uint64_t key, const uint8_t* data, uint32_t size) override;
  void ResetEnvironmentSets() override;
  void ApplyDefaultEnvironmentSet() override;

  int fogUploads = 0;
  FogSettings lastFog{};  // shallow: the curve stays the sender's
  bool lastFogEnabled = false;
  bool readTextureData = true;
  std::vector<TextureMade> textures;
  std::vector<std::pair<uint32_t, std::string>> renderData;
  std::set<uint32_t> models;
  std::vector<std::pair<uint64_t, std::vector<uint8_t>>> blobs;
  int environmentResets = 0, environmentDefaults = 0;
};

// Presets of the test format: one id word.
class RecordingEffects : public RenderEffectsAnswers {
 public:
  bool Present() override;
  bool ReadFsfxPreset(ChunkReader* r, uint32_t) override;
  void PrecompileParticleShader(uint64_t key, const uint8_t* data, uint32_t size) override;
  std::set<uint32_t> presets;
  uint32_t extraBytes = 0;
  std::vector<std::pair<uint64_t, std::vector<uint8_t>>> shaders;
};

// Blocks of the test formats: a DSP block is its type word (1 known), a
// master effect four floats, the global effect one word.
class RecordingAudio : public AudioAnswers {
 public:
  bool Present() override;
  bool ReadWave(uint32_t hash, uint32_t, ChunkReader*, uint32_t) override;
  uint32_t* CreateReverbPreset(const char* name) override;
  bool ReadDspPreset(uint32_t hash, uint32_t blocks, ChunkReader* r) override;
  bool SoundSampleExists(uint32_t hash) override;
  bool AddSoundSample(SoundSampleRecord* s) override;
  bool SoundDefExists(uint32_t id) override;
  bool AddSoundDef(SoundDefRecord* d) override;
  bool SoundCategoryExists(uint32_t hash) override;
  SoundMixerRecord* Mixer() override;
  bool ReadMasterEffect(ChunkReader* r, float* s) override;
  bool ReadGlobalEffect(ChunkReader* r) override;
  void ResetMixBase(uint32_t hash) override;
  bool ApplyPhonon(PhononRecord* p) override;
  void RegisterSoundStream(const char* name, const char* file, uint32_t offset, bool loop) override;

  struct Stream {
    std::string name, file;
    uint32_t offset;
    bool loop;
  };
  std::set<uint32_t> waves;
  std::map<std::string, std::array<uint32_t, 12>> reverbs;
  std::map<uint32_t, uint32_t> dsp;
  std::map<uint32_t, std::unique_ptr<SoundSampleRecord>> samples;
  std::set<uint32_t> knownSamples, knownDefs, categories, placed;
  std::map<uint32_t, std::unique_ptr<SoundDefRecord>> defs;
  SoundMixerRecord mixer;
  uint32_t mixBase = 0;
  std::vector<std::unique_ptr<PhononRecord>> phonons;
  std::vector<Stream> streams;
};

class RecordingDialogue : public DialogueService {
 public:
  bool Present() override;
  bool EventExists(uint32_t h) override;
  bool AddEvent(DialogueEventRecord* e) override;
  bool SettingsExists(uint32_t h) override;
  bool AddSettings(DialogueSettingsRecord* s) override;
  bool SettingsFlagsExists(uint32_t h) override;
  bool AddSettingsFlags(DialogueSettingsFlagsRecord* f) override;
  bool LineExists(uint32_t h) override;
  bool AddLine(DialogueLineRecord* l) override;
  bool LineSoundId(uint32_t id, uint32_t* sound) override;
  bool SkipMessageScript(ChunkReader* r) override;

  std::map<uint32_t, std::unique_ptr<DialogueEventRecord>> events;
  std::map<uint32_t, std::unique_ptr<DialogueSettingsRecord>> settings;
  std::map<uint32_t, std::unique_ptr<DialogueSettingsFlagsRecord>> flags;
  std::map<uint32_t, std::unique_ptr<DialogueLineRecord>> lines;
};

// Cues and graphs of the test format: one word each.
class RecordingMusic : public MusicService {
 public:
  bool Present() override;
  void SetMusicName(uint32_t slot, const char* name) override;
  bool AddState(MusicStateRecord* s) override;
  bool ReadCue(ChunkReader* r) override;
  void* CreateGraph() override;
  bool LoadGraph(void* g, ChunkReader* r) override;
  void DestroyGraph(void* g) override;
  std::string names[kMusicSlots];
  std::vector<std::unique_ptr<MusicStateRecord>> states;
  int cues = 0, graphsDestroyed = 0;
};

// Volumes of the test format: one word.
class RecordingVolumes : public VolumeService {
 public:
  bool Present() override;
  void* Load(ChunkReader* r) override;
  void* AddBox(void* volume, const float*, const uint32_t*) override;
  void Destroy(void* v) override;
  int live = 0, boxes = 0;
};

inline std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}
inline void CaptureLog(const char* line) { Log().push_back(line); }
inline bool LogHas(const char* part) {
  for (const std::string& l : Log())
    if (l.find(part) != std::string::npos) return true;
  return false;
}

// A whole chunk file in memory: the file header, what `body` adds, the end
// marker.
inline std::vector<uint8_t> File(const std::function<void(ChunkBuilder&)>& body) {
  ChunkBuilder b;
  b.FileHeader();
  body(b);
  b.EndMarker();
  return b.Take();
}

// The float whose bits are `w`.
inline float Bits(uint32_t w) {
  float f;
  std::memcpy(&f, &w, 4);
  return f;
}

// Installs the handlers and the doubles; dispatches chunk files from memory.
class LevelDataTest : public ::testing::Test {
 protected:
  LevelDataTest();
  ~LevelDataTest() override;
  void SetUp() override;
  void TearDown() override;
  // Dispatches every chunk of a file; false when the stream failed.
  bool Dispatch(const std::vector<uint8_t>& bytes);
  // Calls one handler directly on the first chunk of a file; the stream is
  // left after the handler (handled = its answer; streamOk: the handler
  // stayed inside the chunk and the stream did not fail).
  bool Handle(const std::vector<uint8_t>& bytes, bool (*fn)(const ChunkHeader&, ChunkReader*),
              bool* streamOk = nullptr);

  RecordingTextures textures;
  RecordingRender render;
  RecordingEffects effects;
  RecordingAudio audio;
  RecordingDialogue dialogue;
  RecordingMusic music;
  RecordingVolumes volumes;
};

}  // namespace level_data_test
