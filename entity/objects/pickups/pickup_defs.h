// What both halves of a pickup share: the entity class, the blueprint that
// holds pickup definitions, and the attribute naming the container block
// definition a pickup shows.
#pragma once
#include <cstdint>

constexpr uint16_t kPickupObjectClassId = 92;
constexpr const char* kPickupObjectClassName = "OrvexEntityClass_PickupObject";

// The blueprint that holds pickup definitions (the entity's blueprint key).
constexpr uint32_t kPickupDefinitionsBlueprint = 0xDD8C4577u;
constexpr uint32_t kPickupAttrDefinitionId = 0xE7814C81u;
