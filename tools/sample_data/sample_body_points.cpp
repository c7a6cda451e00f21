#include "tools/sample_data/sample_body_points.h"

const char* const kSampleLeftFootPoint = "sample left foot";
const char* const kSampleRightFootPoint = "sample right foot";

namespace {
constexpr int32_t kLeftFootBone = 17, kRightFootBone = 20;
// Under the legs' hit parts (x -0.11 and 0.11), at the sole (y points
// down), the toes a little before the body's middle.
constexpr float kFootX = 0.11f, kFootZ = 0.05f;
}  // namespace

void SampleBodyPoints_PlaceFeet(SkinnedModelDesc* skeleton) {
  if (skeleton->locals.size() <= size_t(kRightFootBone) || skeleton->parents.size() <= size_t(kRightFootBone)) return;
  for (int32_t bone : {kLeftFootBone, kRightFootBone}) {
    skeleton->parents[size_t(bone)] = 0;
    BoneDesc& b = skeleton->locals[size_t(bone)];
    b.position[0] = bone == kLeftFootBone ? -kFootX : kFootX;
    b.position[1] = 0.0f;
    b.position[2] = kFootZ;
  }
}

LocatorDesc SampleBodyPoints_Eyes() {
  // Inside the head's mesh (1.5 to 1.8 m up, 0.12 m each way) and its hit
  // part (1.65 to 1.95 m), where the player's scope looks from; on the
  // body's axis, so that what the eyes see and are seen from turns with
  // the body without moving.
  LocatorDesc eyes;
  eyes.name = "eyes";
  eyes.bone = 0;
  eyes.position[1] = -1.7f;
  return eyes;
}

std::vector<LocatorDesc> SampleBodyPoints_Feet() {
  LocatorDesc left, right;
  left.name = kSampleLeftFootPoint;
  left.bone = kLeftFootBone;
  right.name = kSampleRightFootPoint;
  right.bone = kRightFootBone;
  return {left, right};
}
