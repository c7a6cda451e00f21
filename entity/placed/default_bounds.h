// The default boxes of the classes that start without bounds of their own:
// game objects, the character's body and the character, and two vehicle
// classes, each as (minX, maxX, minY, maxY, minZ, maxZ) and as a BoxVolume.
//
// The two character boxes are stored as the data gives them: minimum y 0
// and maximum y -1.8, the pair inverted (up is -y, so the body spans y -1.8
// to 0 as the game object box does). BoxVolume keeps a pair as given, so
// overlap tests against these boxes find nothing; their users must order the
// pair before testing with them.
#pragma once
#include <cstdint>

#include "foundation/math/aabb.h"

class BoxVolume;

constexpr Aabb kDefaultBoundsGameObject{-0.3f, 0.3f, -1.8f, 0.0f, -0.3f, 0.3f};
constexpr Aabb kDefaultBoundsCharacterBody{-0.3f, 0.3f, 0.0f, -1.8f, -0.3f, 0.3f};  // y pair inverted
constexpr Aabb kDefaultBoundsCharacter{-0.3f, 0.3f, 0.0f, -1.8f, -0.3f, 0.3f};      // y pair inverted
constexpr Aabb kDefaultBoundsVehicle{-4.3f, 4.3f, -4.8f, 0.0f, -4.3f, 4.3f};

enum DefaultBoundsKind : uint32_t {
  kDefaultBoundsKindGameObject = 0,
  kDefaultBoundsKindCharacterBody = 1,
  kDefaultBoundsKindCharacter = 2,
  kDefaultBoundsKindVehicleA = 3,
  kDefaultBoundsKindVehicleB = 4,
  kDefaultBoundsKindCount = 5,
};

// The shared BoxVolume of a kind (made on first use, never null for a kind
// below kDefaultBoundsKindCount; null otherwise).
const BoxVolume* DefaultBounds_Get(uint32_t kind);
