// Wave data: one sound file's decoded RIFF header with its sample data in
// memory (resident) or the place in a resource file it is read from on
// demand (deferred). Waves are kept in the resident wave table, a resource
// registry of 1024 buckets keyed by the name hash of the file name.
//
//   bool there = false;
//   WaveData* wave = WaveData_FindOrCreate("sounds/shot.wav", &there);
//   if (!there) WaveData_Load(wave, stream, assetBytes, assetFlags);
//   ... AudioDevice_CreateVoice(NameHash_Compute("sounds/shot.wav"), ...)
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/audio.h"

class ChunkReader;
class ResourceRegistry;

constexpr uint32_t kWaveAssetLooping = 0x1;
constexpr uint32_t kWaveAssetDeferred = 0x2;

class WaveData {
 public:
  WaveData() = default;
  virtual ~WaveData();
  virtual bool IsReady();
  virtual void LoadFromFile();
  virtual void Unload();
  WaveData(const WaveData&) = delete;
  WaveData& operator=(const WaveData&) = delete;

  // What the sound resource base holds: the hash of the file the data is
  // read from (0: read with its asset), its users and a job in flight.
  uint32_t fileNameHash = 0;
  uint32_t userCount = 0;
  std::atomic<bool> jobPending{false};  // cleared by the worker
  // Own fields.
  uint32_t byteOffset = 0;
  PlatAudioBuffer buffer;
  PlatAudioWmaBuffer wmaBuffer;
  PlatWaveFormat format;
  uint8_t* data = nullptr;
  uint32_t* secondTable = nullptr;  // the xWMA packet table when the file has one
  bool loading = false;
};

// The resident wave table.
ResourceRegistry* WaveData_Table();
WaveData* WaveData_Find(uint32_t nameHash);
WaveData* WaveData_FindOrCreate(const char* fileName, bool* alreadyThere);
// The same by the name's hash.
WaveData* WaveData_FindOrCreateHash(uint32_t nameHash, bool* alreadyThere);
// The object becomes the table's, or is destroyed when another holds the
// hash. False only when no entry could be made.
bool WaveData_Register(uint32_t nameHash, WaveData* wave);
// Reads one asset of `assetBytes` bytes from the stream; the stream stands
// at the asset's end afterwards (failure included, as far as it can skip).
bool WaveData_Load(WaveData* wave, ChunkReader* stream, uint32_t assetBytes, uint32_t assetFlags);
bool WaveData_IsReady(WaveData* wave);
void WaveData_LoadFromFile(WaveData* wave);
void WaveData_Unload(WaveData* wave);
// Destroys every wave (sound shutdown).
void WaveData_ClearTable();

// The names of the files deferred waves are read from, by hash.
uint32_t SoundFileNames_Add(const char* fileName);
const char* SoundFileNames_Find(uint32_t hash);
void SoundFileNames_Release(uint32_t hash);
