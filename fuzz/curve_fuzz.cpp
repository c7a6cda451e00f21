// Feeds arbitrary curve records to the curve loaders and evaluates what they
// kept. Input: one byte selecting the components (1 to 4), then the record.
#include <cstddef>
#include <cstdint>
#include <limits>

#include "foundation/streams/curve.h"
#include "foundation/streams/memory_stream.h"

namespace {
// Covers times far below, around and above zero, then infinity and NaN, for which ordinary key
// comparisons behave differently.
const float kTimes[] = {-1e30f, -1.0f, -0.5f, 0.0f, 0.3f, 1.0f, 7.0f, std::numeric_limits<float>::infinity(),
                        std::numeric_limits<float>::quiet_NaN()};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The selector byte must exist before data[0] is read; a record of zero length is still allowed.
  if (size < 1 || size > (1u << 24)) return 0;
  MemReadStream s(data + 1, uint32_t(size - 1));
  ChunkReader_EnterBody(&s, uint32_t(size - 1));
  float out[4];
  // The low two bits give the component count less one: a first byte of 6 gives 2, the
  // three-component curve.
  switch (data[0] & 3) {
    case 0: {
      Curve c;
      Curve_Load(&c, &s);
      for (float t : kTimes) Curve_Evaluate(&c, t);
      break;
    }
    case 1: {
      Vec2Curve c;
      Vec2Curve_Load(&c, &s);
      for (float t : kTimes) Vec2Curve_Evaluate(&c, out, t);
      break;
    }
    case 2: {
      Vec3Curve c;
      Vec3Curve_Load(&c, &s);
      for (float t : kTimes) Vec3Curve_SampleTable(&c, out, t);
      break;
    }
    default: {
      Vec4Curve c;
      Vec4Curve_Load(&c, &s);
      Vec4Curve copy;
      // Evaluates the assigned copy instead of the loaded curve, so the assignment is exercised
      // too.
      Vec4Curve_Assign(&copy, &c);
      for (float t : kTimes) Vec4Curve_Evaluate(&copy, out, t);
      break;
    }
  }
  return 0;
}
