// One candidate of a utility choice: the entity (by GUID and as the
// object the source found), its position and the score it collects.
#pragma once
#include <cstdint>

#include "foundation/ids/entity_ids.h"
#include "foundation/math/vec.h"

struct UtilityCandidate {
  void* entity = nullptr;
  uint32_t guid = kEntityGuidNone;
  Vec3 position{0.0f, 0.0f, 0.0f};
  float score = 0.0f;
};
