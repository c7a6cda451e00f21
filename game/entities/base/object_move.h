// ObjectMove: the move that plays one animation template on a game body
// that is not a character (a prop, a lift, a vehicle's base). A body makes
// it with its move manager (GameEntityBody_CreateObjectMove) when the
// entity's state says it is animated; level logic's object-animation
// component then starts it with message 186 and a 56-byte template request
// and stops it with 187, so the template runs inside the move protocol.
// It answers the engine anim-template move's id, so the component finds it
// as the owner's current template move.
//
//   GameEntityBody_CreateObjectMove(body);                 // manager and move
//   body->HandleMessage(start186);                         // ObjectMove_Start
//
// Without the target bit the body's position follows the template's own
// root (position kind 1); with it and an external target both kinds take
// the target the component forwards; with it alone the move blends the
// body to the request's transform over the rest of the template.
#pragma once
#include <cstdint>

#include "animation/moves/root_blends.h"

class AssetMoveAnim;
class GameEntityBody;
class ObjectAnimComponent;
struct AnimTemplateStartRequest;

// The least duration of the blends that carry the body to the target.
constexpr float kObjectMoveMinBlend = 0.2f;
constexpr float kObjectMoveRotationTolerance = 0.000001f;

class ObjectMove : public EngineMove {
 public:
  explicit ObjectMove(MoveManager* manager);
  ~ObjectMove() override;

  const char* GetName() override { return "Orvex_Move_AnimTemplateAnim"; }
  // Only a request starts it.
  bool CanStartUnrequested() override { return false; }
  bool Enter(const MoveRequest* request) override;
  void Stop() override;
  void End() override;

  AssetMoveAnim* player = nullptr;  // owned; a new one for each start
  RootPositionBlender targetPositionBlend;
  RootRotationBlender targetRotationBlend;
};

// Starts the move for a template request (false without one or when the
// player cannot be made): a new player for the request's template (its
// clip stays on the model when released), the move's placement kinds by
// the request's two flags, and the blends to the target when asked.
bool ObjectMove_Start(ObjectMove* move, const AnimTemplateStartRequest* request);
// max(length x (1 - start fraction), 0.2).
float ObjectMove_BlendTime(float templateLength, float startFraction);
// Hands every row of the component the blend-out time of the player's
// current clip (0 when there is none or it does not blend).
void ObjectMove_FadeRows(ObjectAnimComponent* component, const AssetMoveAnim* player);

// The body's move manager and its ObjectMove, made once when the body has
// no manager yet; false when the animation component or the manager could
// not be made.
bool GameEntityBody_CreateObjectMove(GameEntityBody* body);
