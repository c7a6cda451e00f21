/*
 * Fills an explosion record from a property set of the blueprint, driven by a table that pairs
 * attribute ids with field offsets, and evaluates the distance falloff on that record. Damage and
 * push share one ramp and the same two radii and differ only in their end values.
 */
#include "entity/core/explosion_definition.h"

#include <cstddef>
#include <cstring>

#include "foundation/streams/attrib_set.h"
#include "resources/blueprint.h"

namespace {
struct ExplosionField {
  uint32_t attribute;
  uint32_t offset;
};
// Each field listed here must be exactly four bytes wide, because the reader copies one 32-bit
// word to its offset.
const ExplosionField kExplosionFields[] = {
    {0x6DD81B43u, offsetof(ExplosionDefinition, damageInner)}, {0x89C29598u, offsetof(ExplosionDefinition, damageOuter)},
    {0x911AC639u, offsetof(ExplosionDefinition, innerRadius)}, {0xD321C6E6u, offsetof(ExplosionDefinition, outerRadius)},
    {0xEB311BC9u, offsetof(ExplosionDefinition, pushInner)},   {0xE8A46C52u, offsetof(ExplosionDefinition, pushOuter)},
    {0x2E590A59u, offsetof(ExplosionDefinition, damageKind)},  {0xE294E98Eu, offsetof(ExplosionDefinition, value7)},
    {0x912F1E5Bu, offsetof(ExplosionDefinition, value8)},
};
constexpr uint32_t kExplosionFlagAttribute = 0x26650A5Fu;
}  // namespace

bool ExplosionDefinition_Read(ExplosionDefinition* record, uint32_t key) {
  if (key == 0) return false;
  const AttribSet* set = Blueprint_FindProperty(kExplosionDefinitionsBlueprint, key);
  if (!set) return false;
  record->definitionKey = key;
  for (const ExplosionField& f : kExplosionFields) {
    AttribValue v{};
    if (!AttribSet_Find(set, f.attribute, &v)) continue;
    // The low 32 bits are copied as a bit pattern, so float fields arrive without numeric
    // conversion.
    const uint32_t word = uint32_t(v.raw);
    std::memcpy(reinterpret_cast<uint8_t*>(record) + f.offset, &word, 4);
    AttribValue_FreeString(&v);
  }
  // The flag is a single byte, so it is read apart from the table, whose four-byte copy would
  // write past it.
  AttribValue flag{};
  if (AttribSet_Find(set, kExplosionFlagAttribute, &flag)) {
    record->flag = uint8_t(flag.raw);
    AttribValue_FreeString(&flag);
  }
  // Runs after the loop, so a 1 the caller had put there is also turned into 0 when the attribute
  // is absent.
  if (record->damageKind == 1) record->damageKind = 0;
  return true;
}

float ExplosionDefinition_Ramp(const ExplosionDefinition* r, float d, float a, float b) {
  if (d <= r->innerRadius) return a;
  if (d >= r->outerRadius) return b;
  if (a == b) return a;
  // Reached only with innerRadius < d < outerRadius, so the divisor is positive; with equal radii
  // the tests above give a plain step. For radii 2 and 10 and values 100 and 20, d = 4 gives t =
  // 0.25 and a result of 80.
  const float t = (d - r->innerRadius) / (r->outerRadius - r->innerRadius);
  if (t <= 0.0f) return a;
  if (t >= 1.0f) return b;
  return (1.0f - t) * a + t * b;
}

float ExplosionDefinition_Push(const ExplosionDefinition* r, float d) {
  return ExplosionDefinition_Ramp(r, d, r->pushInner, r->pushOuter);
}
float ExplosionDefinition_Damage(const ExplosionDefinition* r, float d) {
  return ExplosionDefinition_Ramp(r, d, r->damageInner, r->damageOuter);
}
