// Feeds arbitrary bytes to the small settings records of entities and GUI
// pages: fog settings (with their curve), distance-field text effects and
// the light interaction record. Input: one byte selecting the reader, then
// the record.
#include <cstddef>
#include <cstdint>

#include "foundation/streams/curve.h"
#include "foundation/streams/memory_stream.h"
#include "render/scene/lights/light.h"
#include "render/scene/text/text_effect_settings.h"
#include "resources/effects/fog_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 24)) return 0;
  MemReadStream s(data + 1, uint32_t(size - 1));
  ChunkReader_EnterBody(&s, uint32_t(size - 1));
  switch (data[0] % 3) {
    case 0: {
      FogSettings fog;
      FogSettings_Init(&fog);
      if (FogSettings_Read(&fog, &s) && fog.curve) Curve_Evaluate(fog.curve, 0.5f);
      FogSettings copy;
      FogSettings_Init(&copy);
      FogSettings_Copy(&copy, &fog);
      FogSettings_Blend(&copy, &fog, 0.5f);
      FogSettings_Release(&copy);
      FogSettings_Release(&fog);
      break;
    }
    case 1: {
      TextEffectSettings t;
      TextEffectSettings_Read(&t, &s);
      TextEffectSettings passes[2];
      TextEffectSettings_Passes(t, passes);
      break;
    }
    default: {
      LightInteraction l;
      LightInteraction_Read(&l, &s);
      break;
    }
  }
  return 0;
}
