// The default bounds of a few classes, as the six values the box constructor
// takes (minX, maxX, minY, maxY, minZ, maxZ); the constructor keeps each pair
// as given. Up is -y. The character's two boxes are stored with minimum y 0
// and maximum y -1.8, the reverse of the game object's: an overlap test
// against them as they stand finds nothing, so their users must order the
// pair themselves.
#pragma once

struct DefaultBoundsValues {
  float minX, maxX;
  float minY, maxY;
  float minZ, maxZ;
};

constexpr DefaultBoundsValues kDefaultBoundsGameObject = {-0.3f, 0.3f, -1.8f, 0.0f, -0.3f, 0.3f};
constexpr DefaultBoundsValues kDefaultBoundsCharacterBody = {-0.3f, 0.3f, 0.0f, -1.8f, -0.3f, 0.3f};
constexpr DefaultBoundsValues kDefaultBoundsCharacter = {-0.3f, 0.3f, 0.0f, -1.8f, -0.3f, 0.3f};
// Two vehicle classes share these.
constexpr DefaultBoundsValues kDefaultBoundsVehicle = {-4.3f, 4.3f, -4.8f, 0.0f, -4.3f, 4.3f};
