// The game's rows of the two entity class registries: class 2 (the plain
// game entity and its body) here; the characters add theirs through
// CorvaneEntityClasses_AddRows, the later game classes the same way.
#include "game/entities/base/game_entity_classes.h"

#include "entity/core/entity_registry.h"
#include "game/entities/base/game_entity.h"
#include "game/entities/base/game_entity_body.h"

namespace {
constexpr uint32_t kMaxRowSets = 8;
CorvaneClassRows g_rowSets[kMaxRowSets];
uint32_t g_rowSetCount = 0;
}  // namespace

bool CorvaneEntityClasses_AddRows(CorvaneClassRows rows) {
  if (CorvaneEntityClasses_HasRows(rows)) return true;
  if (g_rowSetCount == kMaxRowSets) return false;
  g_rowSets[g_rowSetCount++] = rows;
  return true;
}

bool CorvaneEntityClasses_HasRows(CorvaneClassRows rows) {
  for (uint32_t i = 0; i < g_rowSetCount; ++i)
    if (g_rowSets[i] == rows) return true;
  return false;
}

uint32_t CorvaneEntityClasses_RowSetCount() { return g_rowSetCount; }

void CorvaneEntityClasses_TrimRows(uint32_t count) {
  if (count < g_rowSetCount) g_rowSetCount = count;
}

void CorvaneEntityClasses_Register() {
  EntityRegistry_RegisterEntity(
      EntityClassEntry{kPhysicalObjectClassId, kPhysicalObjectClassName, &GameEntity_CreatePhysicalObject, nullptr});
  EntityRegistry_RegisterRuntime(
      RuntimeClassEntry{kPhysicalObjectClassId, kPhysicalObjectClassName, nullptr, &GameEntityBody_CreateFromState,
                        nullptr});
  for (uint32_t i = 0; i < g_rowSetCount; ++i) g_rowSets[i]();
}
