// The spawners' console trace: each soldier a game spawn point makes, with
// the squad and anchor point it was given.
#include "app/console.h"
#include "app/console_registry.h"
#include "game/characters/character/character.h"
#include "game/entities/ai_markup/spawn_spawners.h"

namespace {
bool g_traceSpawners = false;
}  // namespace

void CorvaneSpawners_TraceSpawned(const CorvaneSpawnPoint* point, const Character* soldier) {
  if (!g_traceSpawners || !point || !soldier) return;
  Console_PrintfNarrow("Spawn point %u: soldier %u, squad %u, anchor %u", point->guid, soldier->guid, soldier->squadId,
                       soldier->anchorId);
}

void CorvaneSpawners_InitSecond() {
  Console_RegisterVariable(u"Corvane.TraceSpawners", kConsoleVarBool, ConsoleVarDesc_Bool(&g_traceSpawners));
}
