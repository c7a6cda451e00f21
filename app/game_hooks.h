// The game as the application shell sees it. The game flow library, built
// later, installs its implementation at start-up; until then (and in tests)
// the null game runs: it does nothing and ends its frames once a quit is
// requested.
#pragma once
#include <cstdint>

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
void GameHooks_Install(GameHooks* game);
GameHooks& App_Game();

// The engine's callback slots the game fills at its initialisation and
// empties at its shutdown, read by the subsystems that own them. A null slot
// has no answer: its owner keeps its own default.
struct GameHookAnswers {
  // Model parts: whether the entity takes a part's alternative mesh.
  bool (*modelPartVariant)(uint32_t entityId) = nullptr;
  // The cutscene player's requested time scale (below 0: none); returns it.
  float (*cutsceneTimeScale)(float value) = nullptr;
  // Camera shakes: the target of a shake start (-1 none, 0 the local
  // player), the local-player test and the free-camera test.
  int32_t (*shakeTarget)(uint32_t entityId, float a, float b) = nullptr;
  bool (*localPlayerTest)(uint32_t entityId) = nullptr;
  bool (*freeCameraActive)() = nullptr;
  // Camera shakes: the filter asked before a shake starts (true rejects
  // it) with its override (true lets a rejected start through), and where
  // an id that is neither a live entity nor a cutscene actor stands (false:
  // nowhere).
  bool (*shakeFilterRejects)(uint32_t shakeHash, uint32_t source) = nullptr;
  bool (*shakeFilterOverrides)(uint32_t shakeHash, uint32_t source) = nullptr;
  bool (*shakePosition)(uint32_t id, float xyz[3]) = nullptr;
  // The movie player's start and end.
  void (*movieStart)() = nullptr;
  void (*movieEnd)() = nullptr;
  // Engine triggers: whether a trigger may fire now.
  bool (*triggerAllowed)() = nullptr;
};
GameHookAnswers& Game_HookAnswers();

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
