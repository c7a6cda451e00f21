// What the characters answer through the services earlier subsystems
// declared: the state queries, points and weapons of a body for animation
// and game flow (CharactersActorAnswers, the base of the characters'
// body view), the gesture calls of the animation controller answered by
// the body's idle-animation player (CharactersGestureAnswers), and the
// once-a-frame upkeep of the Characters' motion boxes and tree.
//
//   class CharactersActorView final : public CharactersActorAnswers { ... };
//   CharacterAnswers_Install();     // from GameCharacters_Install
#pragma once
#include <cstdint>

#include "animation/services/game_characters_anim_sets.h"
#include "animation/services/game_characters_bodies.h"
#include "animation/services/game_characters_body_items.h"
#include "animation/services/game_characters_body_moves.h"
#include "animation/services/game_characters_body_physics.h"
#include "animation/services/game_characters_body_state.h"
#include "animation/services/game_characters_gestures.h"
#include "animation/services/game_characters_hit_reactions.h"
#include "animation/services/game_characters_look_aim.h"
#include "game/flow/services/game_characters_level_steps.h"

class CharactersActorAnswers : public GameCharactersBodies,
                               public GameCharactersBodyState,
                               public GameCharactersBodyMoves,
                               public GameCharactersBodyItems,
                               public GameCharactersLookAim,
                               public GameCharactersAnimSets,
                               public GameCharactersHitReactions,
                               public GameCharactersBodyPhysics,
                               public GameCharactersLevelSteps {
 public:
  bool Actor_IsItemInHand(Actor* actor) override;
  bool Actor_IsWeaponBusy(Actor* actor) override;
  int32_t Actor_GetSpeedLevel(Actor* actor) override;
  // The flag bits the animation controller reads (support 0-1, player body
  // and control 2-3, 5, airborne 6, 14, 26 and 27), in their places.
  uint32_t Actor_FlagBits(Actor* actor) override;
  // How the body is held (4 free): a free body takes its cell's aim layers
  // and turns, a held one none.
  int32_t Actor_BodyStateCode(Actor* actor) override;
  int32_t Actor_Posture(Actor* actor) override;
  bool Actor_MoveDirection(Actor* actor, Vec3* out) override;
  int32_t Actor_CoverCode(Actor* actor) override;
  int32_t Actor_MoveCoverCode(Actor* actor) override;
  bool Actor_IsPosture4To6(Actor* actor) override;
  bool Actor_GetMoveRequest(Actor* actor, Vec3* vector, int32_t* mode) override;
  bool Actor_HasCurrentMove(Actor* actor) override;
  uint32_t Actor_CurrentMoveId(Actor* actor) override;
  int32_t Actor_CurrentMoveState(Actor* actor) override;
  bool Actor_IsLocalPlayer(Actor* actor) override;
  bool Actor_IsIncapacitated(Actor* actor) override;
  int32_t Actor_ActiveAttachSlotState(Actor* actor) override;
  int32_t Actor_CarryState(Actor* actor) override;
  // The body's blueprint reference (category and entry), which its
  // animation controller, ragdoll and reactions read their sets from.
  uint32_t Actor_BlueprintKey(Actor* actor) override;
  uint32_t Actor_NameKey(Actor* actor) override;
  // Slot 0: the body's model key (Actor_GetModelKey); the body names no
  // second model, so slot 1 answers 0.
  uint32_t Actor_ModelHash(Actor* actor, uint32_t slot) override;
  void FootprintTable_Build() override;
  void Footprints_LoadSettings() override;
  void CharacterTree_Release() override;
  // The light exposure of every Character (character_methods.h).
  void Characters_SampleLight() override;
};

class CharactersGestureAnswers : public GameCharactersGestures {
 public:
  void Gesture_Create(Actor* actor) override;
  void Gesture_Destroy(Actor* actor) override;
  void Gesture_Update(Actor* actor, float dt) override;
  bool Gesture_WantsCentredAim(Actor* actor) override;
};

// Installs one body view into every seam it answers (null: the null
// defaults).
void CharactersActorAnswers_Install(CharactersActorAnswers* view);
// Installs the gesture answers above and the per-frame tree step.
void CharacterAnswers_Install();
// The step itself: builds or refits the tree over the boxes the Characters
// updated.
void Characters_UpdateTree();
