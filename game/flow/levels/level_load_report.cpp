/*
 * Copies the dispatcher's refusal tally when a load begins and prints what was added when it ends,
 * so refusals from before the load are not counted again. A separate check looks for the level's
 * own file among the loader's requests.
 */
#include "game/flow/levels/level_load_report.h"

#include "app/console.h"
#include "foundation/text/text_format.h"
#include "foundation/text/text_util.h"
#include "game/flow/levels/current_level.h"
#include "resources/async_loader.h"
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

bool LevelLoadReport_LevelFileFailed() {
  const char* path = Level_CurrentPath();
  if (!path || !path[0]) return false;
  for (uint32_t i = 0; i < Loader_QueueCount(); ++i) {
    const LoadRequest* r = Loader_Request(i);
    // Passes over custom requests, those with a result and other paths; what remains is the
    // level's file without a result. The queue must still hold the load's requests.
    if (!r || r->isCustom || r->result || !String_EqualNoCase(r->path, path)) continue;
    Console_PrintfNarrow("Game flow: the level file %s could not be loaded; the level does not start", path);
    return true;
  }
  return false;
}
