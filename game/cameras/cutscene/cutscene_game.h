// The game's extensions of the cutscene classes, asked before the engine's
// own: its cutscene player (always made for "CUTS"), its character actor for
// actor type 2 and the event kinds 1000 to 1003.
#pragma once
#include <cstdint>

#include "game/cameras/cutscene/cutscene_actor.h"
#include "game/cameras/cutscene/cutscene_player.h"

class CutsceneEvent;

class GameCutscenePlayer : public CutscenePlayer {
 public:
  // Camera cutscenes start with the dialogue playback state reset. (The
  // game's word of version 22 and above is passed over by the base Load.)
  void Start(bool fromController) override;
};

class GameCutsceneCharacterActor : public CutsceneCharacterActor {
 public:
  ~GameCutsceneCharacterActor() override;
  void Start() override;

  // The model instance remembered at Start.
  ModelInstance* startModel = nullptr;
  // The actor whose model feeds this actor's probe (events 1002 and 1003).
  GameCutsceneCharacterActor* linkedActor = nullptr;
};

void GameCutscenePlayer_Start(CutscenePlayer* player, bool fromController);
// A GameCutsceneCharacterActor for type 2; null otherwise.
CutsceneActor* GameCutscene_CreateActor(int32_t type, CutscenePlayer* player);
// The kinds 1000 to 1003; null otherwise.
CutsceneEvent* GameCutscene_CreateEvent(uint32_t type, CutscenePlayer* player);
