#include "tools/sample_data/sample_photo_mode.h"

#include <string>
#include <vector>

#include "foundation/text/name_hash.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"
#include "tools/fsfx_preset_writer.h"

namespace {
constexpr uint32_t kLookClass = 0xE3810363u;

struct SampleLook {
  const char* blueprint;  // the property set of the class
  const char* property;   // the setting's name in it
  const char* preset;     // the preset's name (its id is the name's hash)
};
// A grade for the adjustments, a desaturating tint for each filter, noise
// for the grain and a texture blend for the frame.
const SampleLook kLooks[] = {
    {"Photomode_Adjustment", "Adjustment1", "photo contrast"},
    {"Photomode_Adjustment", "Saturate", "photo saturation"},
    {"Photomode_Adjustment", "Exposure", "photo exposure"},
    {"Photomode_Filters", "FilmGrain", "photo grain"},
    {"Photomode_Filters", "Sepia", "photo sepia"},
    {"Photomode_Filters", "B&W", "photo black and white"},
    {"Photomode_Filters", "Winter", "photo winter"},
    {"Photomode_Frames", "Letterbox", "photo letterbox"},
};

FsfxEffectRecord LookEffect(const std::string& preset) {
  if (preset == "photo contrast") return FsfxEffectRecord_Floats(1, 1, {0.0f, 0.0f});
  if (preset == "photo saturation" || preset == "photo exposure") {
    ChunkBuilder p;
    p.I32(-1);  // no fixed filter: the setting's own saturation and exposure
    return FsfxEffectRecord_Payload(19, 2, p);
  }
  if (preset == "photo grain") return FsfxEffectRecord_Floats(2, 1, {0.5f});
  if (preset == "photo letterbox") {
    ChunkBuilder p;
    p.String("textures\\letterbox").F32(1.0f).F32(0).F32(0).F32(1).F32(1).F32(0).I32(2).U8(0).U8(0);
    return FsfxEffectRecord_Payload(16, 2, p);
  }
  if (preset == "photo sepia") return FsfxEffectRecord_Floats(9, 1, {1.0f, 0.44f, 0.26f, 0.08f});
  if (preset == "photo winter") return FsfxEffectRecord_Floats(9, 1, {0.5f, 0.6f, 0.7f, 1.0f});
  return FsfxEffectRecord_Floats(9, 1, {1.0f, 1.0f, 1.0f, 1.0f});
}
}  // namespace

void SamplePhotoMode_Looks(ChunkBuilder& b) {
  BlueprintWriterBlueprint looks;
  looks.key = kLookClass;
  looks.name = "photomode";
  for (const SampleLook& l : kLooks) {
    BlueprintWriterProperty* set = nullptr;
    for (BlueprintWriterProperty& p : looks.properties)
      if (p.set.name == l.blueprint) set = &p;
    if (!set) {
      set = &looks.properties.emplace_back();
      set->key = set->set.key = NameHash_Compute(l.blueprint);
      set->set.name = l.blueprint;
    }
    set->set.entries.push_back(
        AttribWriterEntry::Make(NameHash_Compute(l.property), AttribWriterValue::Hash(NameHash_Compute(l.preset))));
  }
  BlueprintWriter_WriteChunk(b, 3, true, {looks});
  for (const SampleLook& l : kLooks) {
    FsfxPresetDesc p;
    p.id = NameHash_Compute(l.preset);
    p.name = l.preset;
    p.effects.push_back(LookEffect(l.preset));
    FsfxPresetWriter_Chunk(b, p);
  }
}
