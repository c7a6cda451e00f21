// Feeds arbitrary region-set records to the region-set reader (through its
// memory entry, with the input's real length) and looks points up in what
// it kept.
#include <cstddef>
#include <cstdint>

#include "entity/volumes/region_set.h"
#include "foundation/text/log_hook.h"

namespace {
class RegionSetFuzzSet : public RegionSet {
 public:
  Region* CreateRegion() override { return new Region; }
  bool UsePriorities() override { return priorities; }
  bool priorities = false;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  LogHook_Install([](const char*) {});
  RegionSetFuzzSet set;
  set.priorities = size > 0 && (data[0] & 1u);
  set.LoadFromMemory(data, uint32_t(size));
  const Vec3 points[4] = {{0, 0, 0}, {1, 1, 1}, {5, 2, 2}, {11, 0.5f, 0.5f}};
  for (const Vec3& p : points) RegionSet_FindRegion(&set, p);
  return 0;
}
