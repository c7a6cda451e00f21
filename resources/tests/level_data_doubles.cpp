// Bodies of the recording doubles and the fixture (compiled once).
#include "resources/tests/level_data_doubles.h"
#include "resources/services/audio_answers.h"
#include "resources/services/render_effects_answers.h"

namespace level_data_test {

// Implements the services that chunk readers call, recording each request so that tests can
// compare it, and the fixture that installs them. Record objects passed to the Add methods are
// taken over by the doubles, which free them. Several readers check one fixed word or consume a
// set amount, which shows whether the calling code left the stream at the right place. SetUp
// installs the doubles and a log capture, Dispatch or Handle runs the bytes, and TearDown releases
// loaded data before the services are removed.
bool RecordingTextures::Present() {
  return true;
}

bool RecordingTextures::TestFileSlot(int32_t) {
  return testAnswer;
}

void RecordingTextures::TakeChunk(int32_t, const ChunkHeader&) {
  ++chunksTaken;
}

// Every request is noted in `added`, repeats included. A known name returns its slot; a new one
// gets the current map size, so an empty map hands out 0, then 1.
int32_t RecordingTextures::AddTexture(const char* name, uint32_t) {
  added.push_back(name);
  auto it = slots.find(name);
  if (it != slots.end()) return it->second;
  const int32_t slot = int32_t(slots.size());
  slots[name] = slot;
  return slot;
}

// A slot matches by the hash of its full name or of its name without extension, so "sky.tga" is
// found by either. No match gives -1.
int32_t RecordingTextures::FindSlot(uint32_t hash) {
  for (const auto& [name, slot] : slots)
    if (NameHash_Compute(name.c_str()) == hash || NameHash_ComputeNoExtension(name.c_str()) == hash) return slot;
  return -1;
}

uint32_t RecordingTextures::CurrentGroup() {
  return group;
}

void RecordingTextures::OrSlotFlags(int32_t slot, uint32_t flags) {
  slotFlags[slot] |= flags;
}

// The count check keeps a query from adding an entry; a slot without a group reports 0.
int32_t RecordingTextures::SlotGroup(int32_t slot) {
  return groups.count(slot) ? int32_t(groups[slot]) : 0;
}

void RecordingTextures::SetSlotGroup(int32_t slot, uint32_t g) {
  groups[slot] = g;
}

void RecordingTextures::SetSlotSize(int32_t slot, uint32_t bytes) {
  sizes[slot] = bytes;
}

bool RecordingRender::Present() {
  return true;
}

void RecordingRender::FogConstantsUpdate(const FogSettings& fog, bool levelEnabled) {
  ++fogUploads;
  lastFog = fog;
  lastFogEnabled = levelEnabled;
}

// Takes at most one word however large the data is, leaving the rest of the chunk unread for the
// caller to deal with.
bool RecordingRender::ReadRenderData(uint32_t kind, uint32_t, uint32_t, const char* name, ChunkReader* r, uint32_t bytes) {
  renderData.push_back({kind, std::string(name)});
  if (bytes >= 4) ReadWord(r);
  return true;
}

// True for a new hash, false for one already recorded, because insert reports whether it added
// anything.
bool RecordingRender::ReadSkinnedModel(uint32_t hash, ChunkReader*, uint32_t) {
  return models.insert(hash).second;
}

// The bytes are copied, so the record stays valid after the caller's buffer is gone.
void RecordingRender::AddCachedBlob(uint64_t key, const uint8_t* data, uint32_t size) {
  blobs.push_back({key, std::vector<uint8_t>(data, data + size)});
}

void RecordingRender::ResetEnvironmentSets() {
  ++environmentResets;
}

void RecordingRender::ApplyDefaultEnvironmentSet() {
  ++environmentDefaults;
}

bool RecordingEffects::Present() {
  return true;
}

// After the id it reads extraBytes more, which lets a test choose how far the stream moves.
bool RecordingEffects::ReadFsfxPreset(ChunkReader* r, uint32_t) {
  const uint32_t id = ReadWord(r);
  uint8_t extra = 0;
  for (uint32_t i = 0; i < extraBytes; ++i) ChunkReader_ReadU8(r, &extra);
  presets.insert(id);
  return true;
}

void RecordingEffects::PrecompileParticleShader(uint64_t key, const uint8_t* data, uint32_t size) {
  shaders.push_back({key, std::vector<uint8_t>(data, data + size)});
}

bool RecordingAudio::Present() {
  return true;
}

bool RecordingAudio::ReadWave(uint32_t hash, uint32_t, ChunkReader*, uint32_t) {
  return waves.insert(hash).second;
}

// Returns null for a name already present. Otherwise the caller writes straight into the stored
// words.
uint32_t* RecordingAudio::CreateReverbPreset(const char* name) {
  if (reverbs.count(name)) return nullptr;
  uint32_t* w = reverbs[name].data();
  // Prefilled with a pattern, so a word the reader never sets can be told from one it set to 0.
  for (int i = 0; i < 12; ++i) w[i] = 0xEEEEEEEEu;
  return w;
}

// Each block has to start with the word 1. The first mismatch returns false and nothing is
// recorded.
bool RecordingAudio::ReadDspPreset(uint32_t hash, uint32_t blocks, ChunkReader* r) {
  for (uint32_t i = 0; i < blocks; ++i)
    if (ReadWord(r) != 1) return false;
  dsp[hash] = blocks;
  return true;
}

// The known set lets a test declare a sample as existing without building a record for it.
bool RecordingAudio::SoundSampleExists(uint32_t hash) {
  return samples.count(hash) || knownSamples.count(hash);
}

// Takes ownership of the record; adding another one under the same hash frees the earlier one.
bool RecordingAudio::AddSoundSample(SoundSampleRecord* s) {
  samples[s->nameHash].reset(s);
  return true;
}

bool RecordingAudio::SoundDefExists(uint32_t id) {
  return defs.count(id) || knownDefs.count(id);
}

bool RecordingAudio::AddSoundDef(SoundDefRecord* d) {
  defs[d->id].reset(d);
  return true;
}

bool RecordingAudio::SoundCategoryExists(uint32_t hash) {
  return categories.count(hash) != 0;
}

// Callers get the member itself and fill it in place, so its content carries over from one chunk
// to the next.
SoundMixerRecord* RecordingAudio::Mixer() {
  return &mixer;
}

// Writes four floats, so s must have room for at least four.
bool RecordingAudio::ReadMasterEffect(ChunkReader* r, float* s) {
  for (int i = 0; i < 4; ++i) ChunkReader_ReadF32(r, &s[i]);
  return true;
}

// Succeeds only on one fixed word, so the caller must have stopped exactly where the effect data
// begins.
bool RecordingAudio::ReadGlobalEffect(ChunkReader* r) {
  return ReadWord(r) == 0x676C6F62u;
}

void RecordingAudio::ResetMixBase(uint32_t hash) {
  mixBase = hash;
}

// A phonon is accepted only if its guid is in `placed`. On false the record is not taken over and
// still belongs to the caller; on true it is owned here.
bool RecordingAudio::ApplyPhonon(PhononRecord* p) {
  if (!placed.count(p->guid)) return false;
  phonons.emplace_back(p);
  return true;
}

void RecordingAudio::RegisterSoundStream(const char* name, const char* file, uint32_t offset, bool loop) {
  streams.push_back({name, file, offset, loop});
}

bool RecordingDialogue::Present() {
  return true;
}

bool RecordingDialogue::EventExists(uint32_t h) {
  return events.count(h) != 0;
}

bool RecordingDialogue::AddEvent(DialogueEventRecord* e) {
  events[e->nameHash].reset(e);
  return true;
}

bool RecordingDialogue::SettingsExists(uint32_t h) {
  return settings.count(h) != 0;
}

bool RecordingDialogue::AddSettings(DialogueSettingsRecord* s) {
  settings[s->nameHash].reset(s);
  return true;
}

bool RecordingDialogue::SettingsFlagsExists(uint32_t h) {
  return flags.count(h) != 0;
}

bool RecordingDialogue::AddSettingsFlags(DialogueSettingsFlagsRecord* f) {
  flags[f->nameHash].reset(f);
  return true;
}

bool RecordingDialogue::LineExists(uint32_t h) {
  return lines.count(h) != 0;
}

bool RecordingDialogue::AddLine(DialogueLineRecord* l) {
  lines[l->nameHash].reset(l);
  return true;
}

// Writes *sound only when the line is found; on false the caller's value is left as it was.
bool RecordingDialogue::LineSoundId(uint32_t id, uint32_t* sound) {
  for (const auto& [hash, line] : lines)
    if (hash == id) {
      *sound = line->soundId;
      return true;
    }
  return false;
}

bool RecordingDialogue::SkipMessageScript(ChunkReader* r) {
  return ReadWord(r) == 0x73637269u;
}

bool RecordingMusic::Present() {
  return true;
}

void RecordingMusic::SetMusicName(uint32_t slot, const char* name) {
  names[slot] = name;
}

// States are kept in the order they arrive, without a check for duplicates, and are owned here.
bool RecordingMusic::AddState(MusicStateRecord* s) {
  states.emplace_back(s);
  return true;
}

// The cue is counted before its word is checked, so a refused cue counts as well.
bool RecordingMusic::ReadCue(ChunkReader* r) {
  ++cues;
  return ReadWord(r) == 0x63756531u;
}

// A graph is just an int: 0 when created and 1 once a load was tried.
void* RecordingMusic::CreateGraph() {
  return new int(0);
}

bool RecordingMusic::LoadGraph(void* g, ChunkReader* r) {
  *static_cast<int*>(g) = 1;
  return ReadWord(r) == 0x67726170u;
}

// The cast back to int is required, since deleting through a void pointer is undefined.
void RecordingMusic::DestroyGraph(void* g) {
  ++graphsDestroyed;
  delete static_cast<int*>(g);
}

bool RecordingVolumes::Present() {
  return true;
}

// A wrong first word gives null and leaves `live` alone, so the counter matches the volumes that
// Destroy still has to free.
void* RecordingVolumes::Load(ChunkReader* r) {
  if (ReadWord(r) != 0x766F6C31u) return nullptr;
  ++live;
  return new int(1);
}

// Adds to the given volume, or creates one when it is null. Only the creating path raises `live`,
// so two boxes on one volume count as 2 boxes and 1 live volume.
void* RecordingVolumes::AddBox(void* volume, const float*, const uint32_t*) {
  ++boxes;
  if (volume) return volume;
  ++live;
  return new int(2);
}

// v must come from Load or AddBox, as each call lowers `live` by one.
void RecordingVolumes::Destroy(void* v) {
  --live;
  delete static_cast<int*>(v);
}

void RecordingRender::CreateTextureFromFile(int32_t, uint32_t bytes, int32_t slot, uint32_t flags, const char* name,
                                            uint32_t variant) {
  // The second field tells the two creation paths apart: true for a file, false for data inside
  // the chunk.
  textures.push_back({name, true, bytes, slot, flags, variant});
}

void RecordingRender::CreateTextureFromData(ChunkReader* r, uint32_t bytes, int32_t slot, uint32_t flags,
                                            const char* name, uint32_t variant) {
  textures.push_back({name, false, bytes, slot, flags, variant});
  // Reading is optional, so a test can also see what happens when the texture data is left unread.
  if (readTextureData && bytes >= 4) ReadWord(r);
}

LevelDataTest::LevelDataTest() = default;
LevelDataTest::~LevelDataTest() = default;

// The dispatcher and leftover level data are cleared before the chunk readers are installed. The
// log is emptied before the hook goes in, so a test sees only its own lines.
void LevelDataTest::SetUp() {
  ChunkDispatcher_Reset();
  LevelDataChunks_Release();
  LevelDataChunks_Install();
  TextureStreamingService_Install(&textures);
  RenderService_Install(&render);
  RenderEffectsAnswers_Install(&effects);
  AudioAnswers_Install(&audio);
  DialogueService_Install(&dialogue);
  MusicService_Install(&music);
  VolumeService_Install(&volumes);
  ResourceRegistry_SetCurrentContext(0);
  Log().clear();
  LogHook_Install(&CaptureLog);
}

void LevelDataTest::TearDown() {
  // Runs while the doubles are still installed, so whatever the release hands back to a service
  // still reaches them, such as volumes to destroy.
  LevelDataChunks_Release();
  ChunkDispatcher_Reset();
  TextureStreamingService_Install(nullptr);
  RenderService_Install(nullptr);
  RenderEffectsAnswers_Install(nullptr);
  AudioAnswers_Install(nullptr);
  DialogueService_Install(nullptr);
  MusicService_Install(nullptr);
  VolumeService_Install(nullptr);
  ResourceRegistry_SetCurrentContext(kNoResourceContext);
  LogHook_Install(nullptr);
}

bool LevelDataTest::Dispatch(const std::vector<uint8_t>& bytes) {
  MemReadStream s(bytes.data(), uint32_t(bytes.size()));
  if (!ChunkReader_ReadFileHeader(&s)) return false;
  while (Chunk_Dispatch(&s, -1)) {
  }
  // The loop also stops when a chunk cannot be dispatched, so only the end state proves that the
  // file was read to its end marker.
  return s.state == kChunkEnd;
}

// Does the dispatcher's steps by hand for the first chunk, so the reader's own return value
// becomes visible. The tag has to be read first because it decides the header size.
bool LevelDataTest::Handle(const std::vector<uint8_t>& bytes, bool (*fn)(const ChunkHeader&, ChunkReader*),
                         bool* streamOk) {
  MemReadStream s(bytes.data(), uint32_t(bytes.size()));
  ChunkReader_ReadFileHeader(&s);
  ChunkReader_ReadTag(&s);
  ChunkHeader h;
  h.headerSize = ChunkDispatcher_HeaderSize(s.lastTag);
  ChunkReader_ReadHeader(&s, h.words, h.headerSize);
  const bool handled = fn(h, &s);
  // Stopping short of the chunk end or exactly on it is fine; reading one byte past it is not.
  const bool ok = s.state != kChunkFailed && s.Tell() <= s.chunkEnd;
  if (streamOk) *streamOk = ok;
  return handled;
}

}  // namespace level_data_test
