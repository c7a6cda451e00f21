// Explosion definitions: the named strength of an explosion or push, kept
// as property sets of the definitions blueprint, and their two distance
// falloffs (damage and push) over the shared inner and outer radii.
#pragma once
#include <cstdint>

constexpr uint32_t kExplosionDefinitionsBlueprint = 0xB45FD2E8u;

struct ExplosionDefinition {
  float damageInner;
  float damageOuter;
  float innerRadius;
  float outerRadius;  // also the gathering radius of an area explosion
  float pushInner;
  float pushOuter;
  uint32_t damageKind;  // a stored 1 reads as 0
  uint32_t value7;
  uint32_t value8;
  uint32_t definitionKey;
  uint8_t flag;
};

// Fills the fields the definition holds (others keep what the caller put
// there). False, record untouched, for key 0 or a key the blueprint lacks.
bool ExplosionDefinition_Read(ExplosionDefinition* record, uint32_t key);
float ExplosionDefinition_Push(const ExplosionDefinition* record, float distance);
float ExplosionDefinition_Damage(const ExplosionDefinition* record, float distance);
// The ramp both use: inner value up to the inner radius, outer value from
// the outer radius on, linear between.
float ExplosionDefinition_Ramp(const ExplosionDefinition* record, float distance, float atInner, float atOuter);
