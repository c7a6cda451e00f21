#include "app/game_hooks.h"

#include "app/platform_glue/platform_glue.h"
#include "foundation/tasks/stage_list.h"
#include "foundation/time/frame_limiter.h"

namespace {
class NullGame final : public GameHooks {
 public:
  bool Frame() override {
    if (quit_) return false;
    Platform_Update();  // the store pump and the per-frame decisions, as every game frame
    // As the game flow does: the update list, then the first draw list.
    StageList_Run(Engine_StageList(kStageListUpdate));
    StageList_Run(Engine_StageList(kStageListFirst));
    FrameLimiter_Wait();  // every game frame ends in the frame limiter
    return true;
  }
  void RequestQuit() override { quit_ = true; }

 private:
  bool quit_ = false;
};

NullGame g_nullGame;
GameHooks* g_game = nullptr;
AppShutdownFn g_entityShutdown = nullptr;
}  // namespace

void GameHooks_Install(GameHooks* game) { g_game = game; }
GameHooks& App_Game() { return g_game ? *g_game : g_nullGame; }

void App_SetEntityManagerShutdown(AppShutdownFn fn) { g_entityShutdown = fn; }
void EntityManager_Shutdown() {
  if (g_entityShutdown) g_entityShutdown();
}

GameHookAnswers& Game_HookAnswers() {
  static GameHookAnswers answers;
  return answers;
}
