// The animation-template move: level logic tells a body's object-animation
// component to play a template (a timed sequence of clips, optionally
// carrying the body to a target); for a character the component starts
// this move with a 56-byte request instead of playing the template itself,
// so the template runs inside the move protocol and ends or is interrupted
// like every other move. AnimTemplateMove is the engine-level form;
// ActorAnimTemplateMove is the one every Actor's move set holds (move 1),
// found under the same id.
//
//   new ActorAnimTemplateMove(controller);        // id kAnimTemplateMoveId
//   // the component sends 186 with an AnimTemplateStartRequest, 187 to stop,
//   // and forwards an external target through MoveManager_ForwardToCurrent.
#pragma once
#include <cstdint>

#include "animation/moves/root_blends.h"
#include "game/characters/moves/game_move.h"

class AssetMoveAnim;
struct AnimTemplateStartRequest;

class AnimTemplateMove : public GameMove {
 public:
  explicit AnimTemplateMove(MoveController* controller);
  ~AnimTemplateMove() override;

  const char* GetName() override { return "Orvex_Move_AnimTemplateAnim"; }
  // Never a follow-up or an auto-start move.
  bool CanStartUnrequested() override { return false; }
  bool Enter(const MoveRequest* request) override;
  void Stop() override;
  void End() override;

  AssetMoveAnim* templateSource = nullptr;  // owned; a new one each Enter
  RootPositionBlender targetPositionBlend;
  RootRotationBlender targetRotationBlend;
};

class ActorAnimTemplateMove : public AnimTemplateMove {
 public:
  explicit ActorAnimTemplateMove(MoveController* controller) : AnimTemplateMove(controller) {}
  const char* GetName() override { return "Corvane_Move_AnimTemplateAnim"; }
  bool Enter(const MoveRequest* request) override;
  void OnControllerForward(const Vec3& point, const Matrix3& rotation) override;
};

bool AnimTemplateMove_Enter(AnimTemplateMove* move, const AnimTemplateStartRequest* request);
void AnimTemplateMove_Exit(AnimTemplateMove* move);
void AnimTemplateMove_End(AnimTemplateMove* move);
// The blend time to the target: the template's rest, at least 0.2 s
// (ObjectMove_BlendTime, the plain bodies' template move).
float AnimTemplateMove_BlendTime(float templateLength, float startFraction);
// The controller's stored transform moves on to the point and rotation.
void ActorAnimTemplateMove_SetTarget(ActorAnimTemplateMove* move, const Vec3& point, const Matrix3& rotation);
