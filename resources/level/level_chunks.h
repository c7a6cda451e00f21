// Level data chunks read for other subsystems: the sound zones ("SBSN",
// whose states are saved as "SBIG"), the streamed sounds of a file
// ("ASTS"), texture animations ("TXAN"), one level-wide value ("WPSG") and
// the weather with its environment zones ("WTHR"). Each reader follows the
// chunk's header version; fields older versions lack get defaults.
#pragma once
#include <cstdint>

#include "foundation/ids/entity_ids.h"

class ChunkReader;
struct Curve;
using ChunkWriter = ChunkReader;
struct ChunkHeader;

// ---- sound zones -----------------------------------------------------------------

struct SoundZone {
  uint32_t wordA = 0;
  uint32_t box1[6] = {};  // min x, max x, min y, max y, min z, max z
  uint32_t box2[6] = {};
  float params[4] = {0.0f, 0.0f, 0.0f, 1.0f};  // B, C, D, E
  uint32_t wordF = 0;
  uint32_t nameHash = 0;
  uint32_t flags = 1;  // bit 2: the zone has a volume
  uint32_t zoneId = 0;
  uint32_t entityGuid = kEntityGuidNone;
  float distances[2] = {5.0f, 20.0f};
  float centre[3] = {};
  uint32_t wordG = 0;
  uint32_t wordH = 0;
  float moreDistances[2] = {5.0f, 5.0f};
  void* volume = nullptr;  // from the volume service
  uint32_t state = 0;      // saved in "SBIG"
};

// The settings of the zone set.
struct SoundZoneSettings {
  uint32_t zoneIdCounter = 0;
  uint32_t setMask = 1;
  uint32_t valueP = 0;
  uint32_t nameHashQ = 0;
  uint32_t valueR = 0;
  uint32_t valueS = 0;
};

// "SBSN" (24-byte header: zone count, value S). Refused while zones are
// loaded: one per level.
bool SoundZones_ReadChunk(const ChunkHeader& header, ChunkReader* r);
// "SBIG": the zone count and each zone's state, when zones exist.
void SoundZones_WriteState(ChunkWriter* w);
// Destroys one zone (flags bit 0: and frees it) or, with flags bit 1, the
// array the zone starts (its count is stored in front of it).
void SoundZone_Delete(SoundZone* zone, uint32_t flags);
// Unloads the zones and the zone tree.
void SoundZones_Clear();
SoundZone* SoundZones_Get();
uint32_t SoundZones_Count();
SoundZoneSettings* SoundZones_Settings();
// The zone tree: the root box and count - 1 packed 12-byte nodes.
const uint32_t* SoundZones_TreeRoot();
const uint8_t* SoundZones_TreeNodes();

// ---- streamed sounds, texture animations, the level value, weather ----------------

bool SoundStreams_ReadChunk(const ChunkHeader& header, ChunkReader* r);
// The companion resource file of a streamed-sound file: the text after the
// first "." of the file's own name becomes "ovx". False when it does not fit
// or the name has no dot.
bool SoundStreams_CompanionName(const char* path, char* out, uint32_t outSize);

// One texture animation into the texture-animation registry. The whole
// chunk is read before the animation is made, so a refused chunk leaves no
// half-filled animation; an animation of a loaded name is kept as it is.
bool TextureAnim_ReadChunk(const ChunkHeader& header, ChunkReader* r);

bool WpsgChunk_Read(const ChunkHeader& header, ChunkReader* r);
// The level-wide value of the last "WPSG" chunk (a float's bits).
uint32_t Wpsg_LevelValue();

struct WeatherZone {
  uint32_t nameHash = 0;
  uint32_t params[14] = {};
  int32_t textureSlot = -1;
};
struct WeatherSettings {
  uint32_t values[12] = {};  // weather values 1..11 in values[1..11]
  uint32_t setMask = 0;      // bit 0: value 10 set, bit 1: value 11 set
  WeatherZone* zones = nullptr;
  uint32_t zoneCount = 0;
  Curve* curves[2] = {};  // set by the weather system; deleted on every load
};
bool Weather_ReadChunk(const ChunkHeader& header, ChunkReader* r);
WeatherSettings* Weather_Settings();
void Weather_Clear();

void LevelChunks_InstallChunkHandlers();
