// The read-only cast scope: the places of its batch by GUID, its mark, and
// that it belongs to its thread alone.
#include "physics/geometry/ray_read_only.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

RayPlace Place(uint32_t guid, float x) {
  RayPlace p{};
  p.guid = guid;
  p.position = Vec3{x, 0, 0};
  p.orientation = Matrix3_Identity();
  return p;
}

}  // namespace

TEST(RayReadOnly, PlacesAreFoundByGuidAndAMissingOneGivesUp) {
  // GUIDs ascend with gaps, so the cases can miss below (1), between (8) and above (41); x is ten
  // times the GUID, which exposes a neighbour's place returned by mistake.
  const RayPlace items[] = {Place(3, 30), Place(7, 70), Place(9, 90), Place(40, 400)};
  const RayPlaces places{items, 4};
  struct Case {
    uint32_t guid;
    bool found;
    float x;
  } cases[] = {{3, true, 30}, {9, true, 90}, {40, true, 400}, {1, false, 0}, {8, false, 0}, {41, false, 0}};
  RayReadOnlyScope scope(&places);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.guid);
    // One scope serves every case. Without this reset the mark left by GUID 1 would still be set
    // for 8 and 41, and their checks would prove nothing.
    scope.Clear();
    Vec3 p{-1, -1, -1};
    Matrix3 r = Matrix3_Identity();
    EXPECT_EQ(RayReadOnly_Place(c.guid, &p, &r), c.found);
    EXPECT_EQ(scope.GaveUp(), !c.found);
    if (c.found) {
      EXPECT_EQ(p.x, c.x);
    }
  }
}

TEST(RayReadOnly, TheScopeIsItsThreadsAndDoesNotNest) {
  EXPECT_FALSE(RayReadOnly_Active());
  EXPECT_FALSE(RayReadOnly_GiveUp());  // outside a scope: nothing marked
  const RayPlaces none{};
  {
    RayReadOnlyScope outer(&none);
    EXPECT_TRUE(RayReadOnly_Active());
    // Starts true so that only the thread's own answer can make it false; join finishes that write
    // before the read below.
    bool otherActive = true;
    std::thread([&otherActive] { otherActive = RayReadOnly_Active(); }).join();
    EXPECT_FALSE(otherActive) << "another thread casts as it always did";
    {
      RayReadOnlyScope inner(&none);
      // Marked while the inner scope is open, but checked through the outer one after the inner
      // has closed.
      RayReadOnly_GiveUp();
    }
    EXPECT_TRUE(RayReadOnly_Active()) << "the inner scope leaves the outer one open";
    EXPECT_TRUE(outer.GaveUp()) << "and shares its mark";
  }
  EXPECT_FALSE(RayReadOnly_Active());
  // Opened after a scope that ended marked, so a leftover mark would show here.
  RayReadOnlyScope again(&none);
  EXPECT_FALSE(again.GaveUp()) << "a new scope starts unmarked";
}
