// The face tables join the resource registry list as the chunk handlers go
// in (rig table first), and a full list leaves a table out without failing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "animation/face/face_data.h"
#include "foundation/containers/resource_registry.h"

namespace {
int32_t ListSlot(const ResourceRegistry* r) {
  for (int32_t i = 0; i < ResourceRegistries_Count(); ++i)
    if (ResourceRegistries_Get(i) == r) return i;
  return -1;
}

// In a fresh process (the tables are made on first use): 31 registries
// listed first, then the face tables; 0 when everything held.
int FaceTablesAfterThirtyOne() {
  std::vector<std::unique_ptr<ResourceRegistryTable<16>>> others;
  while (ResourceRegistries_Count() < kMaxResourceRegistries - 1)
    others.push_back(std::make_unique<ResourceRegistryTable<16>>([](void*) {}));
  FaceChunks_Install();
  if (ListSlot(FaceRigTable_Get()) != kMaxResourceRegistries - 1) return 1;
  if (FaceClipTable_Get()->listed || ListSlot(FaceClipTable_Get()) != -1) return 2;
  ResourceRegistry_SetCurrentContext(3);
  ResourceRegistry_Insert(FaceRigTable_Get(), 10, new FaceRig);
  ResourceRegistry_Insert(FaceClipTable_Get(), 10, new FaceClip);
  ResourceRegistry_SetCurrentContext(kNoResourceContext);
  ResourceRegistries_ReleaseContext(3);
  if (ResourceRegistry_Find(FaceRigTable_Get(), 10)) return 3;   // the listed one heard the release
  if (!ResourceRegistry_Find(FaceClipTable_Get(), 10)) return 4;  // the unlisted one keeps its entry
  ResourceRegistry_Clear(FaceClipTable_Get());
  return 0;
}
}  // namespace

TEST(FaceTables, ARigTableInTheLastSlotLeavesTheClipTableUnlisted) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(FaceTablesAfterThirtyOne()), ::testing::ExitedWithCode(0), "");
}

// In a fresh process, as the program starts: the install lists both, the rig
// table first; a release of context 0 leaves both empty. 0 when that held.
static int BothListedRigFirst() {
  FaceChunks_Install();
  const int32_t rig = ListSlot(FaceRigTable_Get()), clip = ListSlot(FaceClipTable_Get());
  if (rig < 0 || clip < 0) return 1;
  if (rig >= clip) return 2;
  ResourceRegistries_ReleaseContext(0);
  if (FaceRigTable_Get()->count != 0u || FaceClipTable_Get()->count != 0u) return 3;
  return 0;
}

TEST(FaceTables, BothAreListedRigFirstAndAnEarlyReleaseLeavesThemEmpty) {
  // Another test may have made the tables already (first use lists them), so
  // the order is checked where nothing ran before.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(BothListedRigFirst()), ::testing::ExitedWithCode(0), "");
}
