// Puts the player in place for the program: the player service the
// characters, animation and game flow ask of the local player, derived
// from the characters' own answers.
//
//   GamePlayer_Install();    // the program's main, after GameCharacters_Install
#pragma once

#include "game/characters/actor/actor_view_answers.h"

// The player library's answers to the player service.
class GamePlayerService : public CharactersPlayerService {
 public:
  // ---- the context movement of the local player's body (context/)
  void* ContextMoveState_Create(Actor* actor) override;
  void ContextMoveState_Destroy(void* state) override;
  void ContextMoveState_Refresh(Actor* actor) override;
  void ContextMoveTuning_Load() override;
  void ContextMove_Evaluate(Actor* actor) override;
  bool ContextMove_TestDropLanding(Actor* actor) override;
  bool ContextMove_SetStanceAction(Actor* actor, uint32_t action) override;
  bool ContextMove_Commit(Actor* actor, bool promote) override;
  float ContextMove_RayTest(const Vec3& origin, const Vec3& direction, float length, uint32_t ignoreId,
                            uint16_t group) override;
  bool Actor_PostActionMessage(int32_t type, Actor* actor, uint32_t arg, const Vec3* positionOverride,
                               bool useKeyA) override;
  void ContextMove_TakedownOffset(bool keyA, float* x, float* z) override;
  // ---- end of the context movement
};

void GamePlayer_Install();
// The installed service (the program's one; tests may install their own).
GamePlayerService* GamePlayer_Service();
