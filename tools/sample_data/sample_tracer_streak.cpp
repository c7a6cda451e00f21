#include "tools/sample_data/sample_tracer_streak.h"

#include <cmath>
#include <vector>

#include "foundation/text/name_hash.h"
#include "tools/chunk_builder.h"
#include "tools/dds_writer.h"
#include "tools/effect_chunk_writer.h"
#include "tools/level_chunk_writer.h"

namespace {
// White, opaque along u (the ribbon's length) and fading across v from the
// middle out.
std::vector<uint8_t> StreakTextureImage() {
  constexpr uint32_t kSide = 16;
  DdsDesc d;
  d.width = d.height = kSide;
  std::vector<uint8_t> image = DdsWriter_Image(d);
  uint8_t* texels = image.data() + 128;  // past the header
  for (uint32_t y = 0; y < kSide; ++y) {
    const float dy = std::fabs((float(y) + 0.5f) / kSide * 2.0f - 1.0f);
    const float a = dy < 0.5f ? 1.0f : (1.0f - dy) / 0.5f;
    for (uint32_t x = 0; x < kSide; ++x) {
      uint8_t* t = texels + (size_t(y) * kSide + x) * 4;
      t[0] = t[1] = t[2] = 0xFF;
      t[3] = uint8_t(a * 255.0f + 0.5f);
    }
  }
  return image;
}
}  // namespace

uint32_t SampleTracerStreak_Write(ChunkBuilder& b) {
  ResourceChunkWriter_Write(b, 1, 0, 2, 0, "Textures\\Textures\\tracer.tga", StreakTextureImage());
  TrailDefWriter streak;
  streak.hash = NameHash_Compute("sample tracer trail");
  streak.name = "sample tracer trail";
  // Glowing yellow-white all along (past 1, so that it stays bright through
  // the tone map): the colour runs over the trail's parameter, which a path
  // shorter than the trail's length covers only in part.
  streak.colour = CurveWriter_Table(4, {3.0f, 2.7f, 1.6f, 1.0f, 3.0f, 2.4f, 1.0f, 0.85f});
  streak.alpha = 1.0f;
  streak.width = 0.06f;
  streak.frames.texture = "Textures\\tracer.tga";
  // widthWaveSpeed, widthWaveFrequency, length, segmentLength, duration,
  // trailLifetime, pointRate, near and far fades.
  streak.tail[2] = 100.0f;
  streak.tail[3] = 0.5f;
  streak.tail[4] = 0.2f;
  streak.tail[5] = 0.2f;
  streak.flags = 0x1 | 0x10;  // spaced by distance, facing the camera
  TrailDefWriter_Write(b, streak);
  return streak.hash;
}

uint32_t SampleTracerStreak_WriteThrowArc(ChunkBuilder& b) {
  TrailDefWriter arc;
  arc.hash = NameHash_Compute("sample throw arc trail");
  arc.name = "sample throw arc trail";
  // A glowing cyan line over the streak's texture, whose points the thrown
  // item lays along its predicted flight each frame.
  arc.colour = CurveWriter_Table(4, {0.6f, 2.4f, 3.0f, 1.0f, 0.6f, 2.4f, 3.0f, 1.0f});
  arc.alpha = 1.0f;
  arc.width = 0.04f;
  arc.frames.texture = "Textures\\tracer.tga";
  arc.tail[2] = 100.0f;
  arc.tail[3] = 0.5f;
  arc.tail[4] = 30.0f;
  arc.tail[5] = 30.0f;
  arc.flags = 0x1 | 0x10;  // spaced by distance, facing the camera
  TrailDefWriter_Write(b, arc);
  return arc.hash;
}
