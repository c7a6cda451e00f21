// Recording doubles of the consumer services the level data chunks feed,
// and a fixture that installs them with the chunk handlers and dispatches
// chunk files from memory.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstring>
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
#include "resources/services/render_service.h"
#include "resources/services/texture_service.h"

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
  bool Present() override { return true; }
  bool TestFileSlot(int32_t) override { return testAnswer; }
  void TakeChunk(int32_t, const ChunkHeader&) override { ++chunksTaken; }
  int32_t AddTexture(const char* name, uint32_t) override {
    added.push_back(name);
    auto it = slots.find(name);
    if (it != slots.end()) return it->second;
    const int32_t slot = int32_t(slots.size());
    slots[name] = slot;
    return slot;
  }
  int32_t FindSlot(uint32_t hash) override {
    for (const auto& [name, slot] : slots)
      if (NameHash_Compute(name.c_str()) == hash || NameHash_ComputeNoExtension(name.c_str()) == hash) return slot;
    return -1;
  }
  uint32_t CurrentGroup() override { return group; }
  void OrSlotFlags(int32_t slot, uint32_t flags) override { slotFlags[slot] |= flags; }
  int32_t SlotGroup(int32_t slot) override { return groups.count(slot) ? int32_t(groups[slot]) : 0; }
  void SetSlotGroup(int32_t slot, uint32_t g) override { groups[slot] = g; }
  void SetSlotSize(int32_t slot, uint32_t bytes) override { sizes[slot] = bytes; }
  bool TextureAnimExists(uint32_t hash) override { return anims.count(hash) != 0; }
  bool AddTextureAnim(TextureAnimRecord* a) override {
    anims[a->nameHash].reset(a);
    return true;
  }

  bool testAnswer = true;
  int chunksTaken = 0;
  uint32_t group = 3;
  std::vector<std::string> added;
  std::map<std::string, int32_t> slots;
  std::map<int32_t, uint32_t> slotFlags, groups, sizes;
  std::map<uint32_t, std::unique_ptr<TextureAnimRecord>> anims;
};

class RecordingRender : public RenderService {
 public:
  bool Present() override { return true; }
  void FogConstantsUpdate(const FogState& fog) override {
    ++fogUploads;
    lastFog = fog;
  }
  void CreateTextureFromFile(int32_t, uint32_t bytes, int32_t slot, uint32_t flags, const char* name,
                             uint32_t variant) override {
    textures.push_back({name, true, bytes, slot, flags, variant});
  }
  void CreateTextureFromData(ChunkReader* r, uint32_t bytes, int32_t slot, uint32_t flags, const char* name,
                             uint32_t variant) override {
    textures.push_back({name, false, bytes, slot, flags, variant});
    if (readTextureData && bytes >= 4) ReadWord(r);
  }
  bool ReadRenderData(uint32_t kind, uint32_t, uint32_t, const char* name, ChunkReader* r, uint32_t bytes) override {
    renderData.push_back({kind, std::string(name)});
    if (bytes >= 4) ReadWord(r);
    return true;
  }
  bool ReadSkinnedModel(uint32_t hash, ChunkReader*, uint32_t) override { return models.insert(hash).second; }
  void AddCachedBlob(uint64_t key, const uint8_t* data, uint32_t size) override {
    blobs.push_back({key, std::vector<uint8_t>(data, data + size)});
  }
  void ResetEnvironmentSets() override { ++environmentResets; }
  void ApplyDefaultEnvironmentSet() override { ++environmentDefaults; }

  int fogUploads = 0;
  FogState lastFog;
  bool readTextureData = true;
  std::vector<TextureMade> textures;
  std::vector<std::pair<uint32_t, std::string>> renderData;
  std::set<uint32_t> models;
  std::vector<std::pair<uint64_t, std::vector<uint8_t>>> blobs;
  int environmentResets = 0, environmentDefaults = 0;
};

// Presets of the test format: one id word.
class RecordingEffects : public EffectService {
 public:
  bool Present() override { return true; }
  bool ReadFsfxPreset(ChunkReader* r, uint32_t) override {
    const uint32_t id = ReadWord(r);
    uint8_t extra = 0;
    for (uint32_t i = 0; i < extraBytes; ++i) ChunkReader_ReadU8(r, &extra);
    presets.insert(id);
    return true;
  }
  void PrecompileParticleShader(uint64_t key, const uint8_t* data, uint32_t size) override {
    shaders.push_back({key, std::vector<uint8_t>(data, data + size)});
  }
  std::set<uint32_t> presets;
  uint32_t extraBytes = 0;
  std::vector<std::pair<uint64_t, std::vector<uint8_t>>> shaders;
};

// Blocks of the test formats: a DSP block is its type word (1 known), a
// master effect four floats, the global effect one word.
class RecordingAudio : public AudioService {
 public:
  bool Present() override { return true; }
  bool ReadWave(uint32_t hash, uint32_t, ChunkReader*, uint32_t) override { return waves.insert(hash).second; }
  uint32_t* CreateReverbPreset(const char* name) override {
    if (reverbs.count(name)) return nullptr;
    uint32_t* w = reverbs[name].data();
    for (int i = 0; i < 12; ++i) w[i] = 0xEEEEEEEEu;
    return w;
  }
  bool ReadDspPreset(uint32_t hash, uint32_t blocks, ChunkReader* r) override {
    for (uint32_t i = 0; i < blocks; ++i)
      if (ReadWord(r) != 1) return false;
    dsp[hash] = blocks;
    return true;
  }
  bool SoundSampleExists(uint32_t hash) override { return samples.count(hash) || knownSamples.count(hash); }
  bool AddSoundSample(SoundSampleRecord* s) override {
    samples[s->nameHash].reset(s);
    return true;
  }
  bool SoundDefExists(uint32_t id) override { return defs.count(id) || knownDefs.count(id); }
  bool AddSoundDef(SoundDefRecord* d) override {
    defs[d->id].reset(d);
    return true;
  }
  bool SoundCategoryExists(uint32_t hash) override { return categories.count(hash) != 0; }
  SoundMixerRecord* Mixer() override { return &mixer; }
  bool ReadMasterEffect(ChunkReader* r, float* s) override {
    for (int i = 0; i < 4; ++i) ChunkReader_ReadF32(r, &s[i]);
    return true;
  }
  bool ReadGlobalEffect(ChunkReader* r) override { return ReadWord(r) == 0x676C6F62u; }
  void ResetMixBase(uint32_t hash) override { mixBase = hash; }
  bool ApplyPhonon(PhononRecord* p) override {
    if (!placed.count(p->guid)) return false;
    phonons.emplace_back(p);
    return true;
  }
  void RegisterSoundStream(const char* name, const char* file, uint32_t offset, bool loop) override {
    streams.push_back({name, file, offset, loop});
  }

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
  bool Present() override { return true; }
  bool EventExists(uint32_t h) override { return events.count(h) != 0; }
  bool AddEvent(DialogueEventRecord* e) override {
    events[e->nameHash].reset(e);
    return true;
  }
  bool SettingsExists(uint32_t h) override { return settings.count(h) != 0; }
  bool AddSettings(DialogueSettingsRecord* s) override {
    settings[s->nameHash].reset(s);
    return true;
  }
  bool SettingsFlagsExists(uint32_t h) override { return flags.count(h) != 0; }
  bool AddSettingsFlags(DialogueSettingsFlagsRecord* f) override {
    flags[f->nameHash].reset(f);
    return true;
  }
  bool LineExists(uint32_t h) override { return lines.count(h) != 0; }
  bool AddLine(DialogueLineRecord* l) override {
    lines[l->nameHash].reset(l);
    return true;
  }
  bool LineSoundId(uint32_t id, uint32_t* sound) override {
    for (const auto& [hash, line] : lines)
      if (hash == id) {
        *sound = line->soundId;
        return true;
      }
    return false;
  }
  bool SkipMessageScript(ChunkReader* r) override { return ReadWord(r) == 0x73637269u; }

  std::map<uint32_t, std::unique_ptr<DialogueEventRecord>> events;
  std::map<uint32_t, std::unique_ptr<DialogueSettingsRecord>> settings;
  std::map<uint32_t, std::unique_ptr<DialogueSettingsFlagsRecord>> flags;
  std::map<uint32_t, std::unique_ptr<DialogueLineRecord>> lines;
};

// Cues and graphs of the test format: one word each.
class RecordingMusic : public MusicService {
 public:
  bool Present() override { return true; }
  void SetMusicName(uint32_t slot, const char* name) override { names[slot] = name; }
  bool AddState(MusicStateRecord* s) override {
    states.emplace_back(s);
    return true;
  }
  bool ReadCue(ChunkReader* r) override {
    ++cues;
    return ReadWord(r) == 0x63756531u;
  }
  void* CreateGraph() override { return new int(0); }
  bool LoadGraph(void* g, ChunkReader* r) override {
    *static_cast<int*>(g) = 1;
    return ReadWord(r) == 0x67726170u;
  }
  void DestroyGraph(void* g) override {
    ++graphsDestroyed;
    delete static_cast<int*>(g);
  }
  std::string names[kMusicSlots];
  std::vector<std::unique_ptr<MusicStateRecord>> states;
  int cues = 0, graphsDestroyed = 0;
};

// Volumes of the test format: one word.
class RecordingVolumes : public VolumeService {
 public:
  bool Present() override { return true; }
  void* Load(ChunkReader* r) override {
    if (ReadWord(r) != 0x766F6C31u) return nullptr;
    ++live;
    return new int(1);
  }
  void* AddBox(void* volume, const float*, const uint32_t*) override {
    ++boxes;
    if (volume) return volume;
    ++live;
    return new int(2);
  }
  void Destroy(void* v) override {
    --live;
    delete static_cast<int*>(v);
  }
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

// Installs the handlers and the doubles; dispatches chunk files from memory.
class LevelDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ChunkDispatcher_Reset();
    LevelDataChunks_Release();
    LevelDataChunks_Install();
    TextureStreamingService_Set(&textures);
    RenderService_Set(&render);
    EffectService_Set(&effects);
    AudioService_Set(&audio);
    DialogueService_Set(&dialogue);
    MusicService_Set(&music);
    VolumeService_Set(&volumes);
    ResourceRegistry_SetCurrentContext(0);
    Log().clear();
    Log_SetHook(&CaptureLog);
  }
  void TearDown() override {
    LevelDataChunks_Release();
    ChunkDispatcher_Reset();
    TextureStreamingService_Set(nullptr);
    RenderService_Set(nullptr);
    EffectService_Set(nullptr);
    AudioService_Set(nullptr);
    DialogueService_Set(nullptr);
    MusicService_Set(nullptr);
    VolumeService_Set(nullptr);
    ResourceRegistry_SetCurrentContext(kNoResourceContext);
    Log_SetHook(nullptr);
  }
  // Dispatches every chunk of a file; false when the stream failed.
  bool Dispatch(const std::vector<uint8_t>& bytes) {
    MemReadStream s(bytes.data(), uint32_t(bytes.size()));
    if (!ChunkReader_ReadFileHeader(&s)) return false;
    while (Chunk_Dispatch(&s, -1)) {
    }
    return s.state == kChunkEnd;
  }
  // Calls one handler directly on the first chunk of a file; the stream is
  // left after the handler (handled = its answer).
  bool Handle(const std::vector<uint8_t>& bytes, bool (*fn)(const ChunkHeader&, ChunkReader*), bool* streamOk = nullptr) {
    MemReadStream s(bytes.data(), uint32_t(bytes.size()));
    ChunkReader_ReadFileHeader(&s);
    ChunkReader_ReadTag(&s);
    ChunkHeader h;
    h.headerSize = ChunkDispatcher_HeaderSize(s.lastTag);
    ChunkReader_ReadHeader(&s, h.words, h.headerSize);
    const bool handled = fn(h, &s);
    const bool ok = s.state != kChunkFailed && s.Tell() <= s.chunkEnd;
    if (streamOk) *streamOk = ok;
    return handled;
  }

  RecordingTextures textures;
  RecordingRender render;
  RecordingEffects effects;
  RecordingAudio audio;
  RecordingDialogue dialogue;
  RecordingMusic music;
  RecordingVolumes volumes;
};

}  // namespace level_data_test
