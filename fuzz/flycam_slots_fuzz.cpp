// Feeds arbitrary bytes to the fly camera's slot-file reader: every slot
// holds finite numbers afterwards, and writing the slots gives ten lines.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/cameras/view/fly_camera.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FlyCam_ResetSlots();
  FlyCam_ParseSlots(data, size);
  for (uint32_t i = 0; i < kFlyCamSlotCount; ++i) {
    const FlyCamSlot* s = FlyCam_Slot(i);
    if (!std::isfinite(s->position.x) || !std::isfinite(s->position.y) || !std::isfinite(s->position.z)) std::abort();
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        if (!std::isfinite(s->orientation.m[r][c])) std::abort();
  }
  std::string text;
  FlyCam_FormatSlots(&text);
  size_t lines = 0;
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++lines;
  if (lines != kFlyCamSlotCount) std::abort();
  return 0;
}
