// The characters' start-up installation.
#include "game/characters/game_characters.h"

#include "app/console_registry.h"
#include "app/engine.h"

namespace {
bool g_traceCharacters = false;
}  // namespace

bool GameCharacters_Tracing() { return g_traceCharacters; }
void GameCharacters_SetTracing(bool on) { g_traceCharacters = on; }

void GameCharacters_InitSecond() {
  Console_RegisterVariable(u"Corvane.TraceCharacters", kConsoleVarBool, ConsoleVarDesc_Bool(&g_traceCharacters));
}

void GameCharacters_Install() {
  // After animation's second initialisation (12050).
  Engine_AddStep(kEnginePhaseInitSecond, 12060, "GameCharacters_Init", &GameCharacters_InitSecond);
}
