// The game as the application shell sees it. The game flow library, built
// later, installs its implementation at start-up; until then (and in tests)
// the null game runs: it does nothing and ends its frames once a quit is
// requested.
#pragma once

class GameHooks {
 public:
  virtual ~GameHooks() = default;
  // Pre-initialisation between the two engine phases.
  virtual void PreInit() {}
  virtual void Init() {}
  // One game frame; false ends the main loop.
  virtual bool Frame() = 0;
  virtual void Shutdown() {}
  // Asks the game to quit (the shell's quit hook).
  virtual void RequestQuit() = 0;
};

// Installs the game (null restores the null game). The shell does not own it.
void App_SetGame(GameHooks* game);
GameHooks& App_Game();

// Shutdown of the entity manager, the first release step after the loop.
using AppShutdownFn = void (*)();
void App_SetEntityManagerShutdown(AppShutdownFn fn);
void EntityManager_Shutdown();

// Shorthands the shell calls.
inline void Game_PreInit() { App_Game().PreInit(); }
inline void Game_Init() { App_Game().Init(); }
inline bool Game_Frame() { return App_Game().Frame(); }
inline void Game_Shutdown() { App_Game().Shutdown(); }
inline void Game_RequestQuit() { App_Game().RequestQuit(); }
