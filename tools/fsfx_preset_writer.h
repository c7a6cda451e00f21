// Writer of full-screen effect presets: the "FSX2" chunk (one preset per
// chunk) and its payload, with effect records of any type, version, flag
// word and stated size, for the preset loader's tests, cutscene events and
// the sample level.
//
//   FsfxPresetDesc p;
//   p.id = 0x1234;
//   p.effects.push_back(FsfxEffectRecord_Floats(1, 1, {20.0f, 40.0f}));  // brightness, contrast
//   FsfxPresetWriter_Chunk(b, p);
#pragma once
#include <cstdint>
#include <initializer_list>
#include <vector>

class ChunkBuilder;

struct FsfxEffectRecord {
  uint32_t type = 0;
  uint32_t version = 1;
  uint32_t flags = 0x7F;
  std::vector<uint8_t> payload;
  int64_t storedSize = -1;  // another payload size than the bytes written
};
// A record whose payload is the floats in order.
FsfxEffectRecord FsfxEffectRecord_Floats(uint32_t type, uint32_t version, std::initializer_list<float> values);
// A record whose payload was built with a ChunkBuilder (no chunk open).
FsfxEffectRecord FsfxEffectRecord_Payload(uint32_t type, uint32_t version, ChunkBuilder& payload);

// The game's texture record (type 1000, version 1): hash, extra word, name.
FsfxEffectRecord FsfxEffectRecord_GameTexture(uint32_t hash, uint32_t extra, const char* name);
// The game's switch record (type 1001, version 1): the two flag words.
FsfxEffectRecord FsfxEffectRecord_GameSwitch(uint32_t a, uint32_t b);

struct FsfxPresetDesc {
  uint32_t version = 4;
  uint32_t id = 0;
  const char* name = "preset";
  int32_t priority = 5;   // version 2 on
  bool exclusive = true;  // version 3 on
  float region[4] = {0.0f, 0.0f, 1.0f, 1.0f};  // version 4 on
  std::vector<FsfxEffectRecord> effects;
  bool countOverride = false;  // store storedCount instead of the records' count
  int32_t storedCount = 0;
};
// The payload in the layout of the desc's version (no padding).
void FsfxPresetWriter_Body(ChunkBuilder& b, const FsfxPresetDesc& p);
// The "FSX2" chunk of the desc's version, padded to 4 bytes.
void FsfxPresetWriter_Chunk(ChunkBuilder& b, const FsfxPresetDesc& p);

// Seeds of fuzz_fsfx_presets_fuzz: a version byte, then a payload of that
// version with records of every type.
std::vector<std::vector<uint8_t>> FsfxPresetWriter_FuzzSeeds();

// The sample level's preset: "sample grade" (id = its name hash), a
// brightness and contrast, a gamma, an advanced bloom, a camera motion blur
// effect, the game's texture reference (the level's streamed texture
// kFsfxSampleTextureName) and its switch pair (on, off).
constexpr const char* kFsfxSamplePresetName = "sample grade";
constexpr const char* kFsfxSampleTextureName = "Textures\\leaf_mask.dds";
void FsfxPresetWriter_SampleChunk(ChunkBuilder& b);
// The sample level's look: "sample look" (id = its name hash), the colour
// table record (type 17) naming the level's table `tableName`; graded in by
// an effect volume round the player's start.
constexpr const char* kFsfxSampleLookName = "sample look";
void FsfxPresetWriter_SampleLookChunk(ChunkBuilder& b, const char* tableName);
// Three presets for the console's "Render.FSFX.Activate": "sample lens"
// (an equisolid fish-eye without a mask, a radial blur and a double
// vision), "sample bokeh" (a bokeh depth of field, far from 8 m, and a
// colour map through the ramp kFsfxSampleRampName, which the level writes
// first from FsfxPresetWriter_RampImage) and "sample filters" (film
// grain from the ghost's noise texture, the depth-fringe custom filter and
// the caustics blended over the frame).
constexpr const char* kFsfxSampleLensName = "sample lens";
constexpr const char* kFsfxSampleBokehName = "sample bokeh";
constexpr const char* kFsfxSampleFiltersName = "sample filters";
constexpr const char* kFsfxSampleRampName = "Textures\\colour_ramp.dds";
std::vector<uint8_t> FsfxPresetWriter_RampImage();
void FsfxPresetWriter_SampleLensChunks(ChunkBuilder& b);
