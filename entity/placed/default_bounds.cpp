/*
 * Hands out one shared BoxVolume per kind from a table that is built on the first call and lives
 * until the program ends.
 */
#include "entity/placed/default_bounds.h"

#include "physics/geometry/box_volume.h"

namespace {
struct DefaultBoundsTable {
  BoxVolume boxes[kDefaultBoundsKindCount];
  DefaultBoundsTable() {
    // The order must follow DefaultBoundsKind, since k indexes both arrays; the two vehicle kinds
    // share one box.
    const Aabb source[kDefaultBoundsKindCount] = {kDefaultBoundsGameObject, kDefaultBoundsCharacterBody,
                                                  kDefaultBoundsCharacter, kDefaultBoundsVehicle,
                                                  kDefaultBoundsVehicle};
    for (uint32_t k = 0; k < kDefaultBoundsKindCount; ++k) BoxVolume_Construct(&boxes[k], source[k]);
  }
};
}  // namespace

const BoxVolume* DefaultBounds_Get(uint32_t kind) {
  static DefaultBoundsTable table;
  return kind < kDefaultBoundsKindCount ? &table.boxes[kind] : nullptr;
}
