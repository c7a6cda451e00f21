// The game's extensions of the cutscene classes, asked before the engine's
// own: its cutscene player (always made for "CUTS"), its character actor for
// actor type 2 and the event kinds 1000 to 1003.
#pragma once
#include <cstdint>

#include "game/cameras/cutscene/cutscene_actor.h"
#include "game/cameras/cutscene/cutscene_player.h"
#include "game/flow/sound_handle_holder.h"

class CutsceneEvent;

class GameCutscenePlayer : public CutscenePlayer {
 public:
  // Camera cutscenes start with the dialogue playback state reset. (The
  // game's word of version 22 and above is passed over by the base Load.)
  void Start(bool fromController) override;
};

struct PlaneProbe;

class GameCutsceneCharacterActor : public CutsceneCharacterActor {
 public:
  ~GameCutsceneCharacterActor() override;
  void Start() override;
  void Stop() override;
  // While the actor holds a probe its holder is the current one for the
  // model's step.
  void FrameStep() override;
  // The linked GUID names a level entity: its runtime object is hidden.
  void SetLinkedEntityHidden(bool hide) override;
  bool IsGameCharacter() const override { return true; }

  // The held object: for events 1001 to 1003 an X-ray render state (a
  // plane probe, type code 1) made through the game entities, owned.
  SoundHandleHolder holder;
  // The model instance remembered at Start.
  ModelInstance* startModel = nullptr;
  // The actor whose model feeds this actor's probe (events 1002 and 1003).
  GameCutsceneCharacterActor* linkedActor = nullptr;
  // The actor whose linked actor this one is, so that whichever goes first
  // unlinks the other.
  GameCutsceneCharacterActor* fedActor = nullptr;
};

constexpr uint32_t kHeldPlaneProbe = 1;
// The actor's held probe; null when it holds none or another kind.
PlaneProbe* GameCutsceneActor_HeldProbe(const GameCutsceneCharacterActor* actor);
// Frees the held probe (stopped first).
void GameCutsceneActor_DestroyProbe(GameCutsceneCharacterActor* actor);
// Holds the probe (freeing whatever the actor held before).
void GameCutsceneActor_HoldProbe(GameCutsceneCharacterActor* actor, PlaneProbe* probe);
// target's linked actor = source (null unlinks), both sides kept in step.
void GameCutsceneActor_SetLinked(GameCutsceneCharacterActor* target, GameCutsceneCharacterActor* source);

void GameCutscenePlayer_Start(CutscenePlayer* player, bool fromController);
// A GameCutsceneCharacterActor for type 2; null otherwise.
CutsceneActor* GameCutscene_CreateActor(int32_t type, CutscenePlayer* player);
// The kinds 1000 to 1003; null otherwise.
CutsceneEvent* GameCutscene_CreateEvent(uint32_t type, CutscenePlayer* player);
