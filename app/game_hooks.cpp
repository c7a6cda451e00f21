#include "app/game_hooks.h"

#include "foundation/time/frame_limiter.h"

namespace {
class NullGame final : public GameHooks {
 public:
  bool Frame() override {
    if (quit_) return false;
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

void App_SetGame(GameHooks* game) { g_game = game; }
GameHooks& App_Game() { return g_game ? *g_game : g_nullGame; }

void App_SetEntityManagerShutdown(AppShutdownFn fn) { g_entityShutdown = fn; }
void EntityManager_Shutdown() {
  if (g_entityShutdown) g_entityShutdown();
}
