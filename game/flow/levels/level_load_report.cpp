#include "game/flow/levels/level_load_report.h"

#include "foundation/text/text_format.h"
#include "game/flow/levels/current_level.h"
#include "resources/chunk_dispatcher.h"

namespace {

ChunkRefusalTally g_levelLoadRefusals;
bool g_levelLoadReportOpen = false;

}  // namespace

void LevelLoadReport_Begin() {
  ChunkDispatcher_TakeRefusalTally(&g_levelLoadRefusals);
  g_levelLoadReportOpen = true;
}

void LevelLoadReport_End() {
  if (!g_levelLoadReportOpen) return;
  g_levelLoadReportOpen = false;
  const char* path = Level_CurrentPath();
  char what[320];
  String_Format(what, "Level %s", sizeof what, 1, path && path[0] ? path : "(none)");
  ChunkDispatcher_PrintRefusalsSince(g_levelLoadRefusals, what);
}
