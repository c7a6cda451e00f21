// GameMove: the base of every character move. On the engine move it adds
// the pieces all character moves share: the animation part (GameMoveAnim,
// made by the first configuration call), a position and a rotation blend
// that carry the body's root to a target, the values the body reads while
// the move runs (state code, posture, option bits, facing slot 0), and the
// shared steps the moves call: choosing an animation by key from the
// body's animation table, placing the body relative to a partner, fitting
// the animation's blend-out to an early end.
//
//   class Vault : public GameMove {
//    public:
//     explicit Vault(MoveController* c) { GameMove_Construct(this, c, NameHash_Compute("Corvane_Move_Vault")); }
//     const char* GetName() override { return "Corvane_Move_Vault"; }
//     bool Enter(const MoveRequest* r) override {
//       if (!r || !GameMove_SetAnimByKey(this, GameMoveRequest_Of(r)->animKey)) return false;
//       return GameMove_Enter(this, r);        // last
//     }
//   };
//
// The request a move's Enter gets has passed through the controller's copy
// (game_move_request.h), so it may be read as the 60-byte GameMoveRequest.
#pragma once
#include <cstdint>

#include "animation/moves/engine_move.h"
#include "game/characters/moves/game_move_anim.h"
#include "game/characters/moves/game_move_request.h"

class MoveController;
class MoveBody;
class RootPositionBlender;
class RootRotationBlender;
class CharPhysics;
struct Matrix3;

constexpr uint32_t kGameMoveTypeId = 0x474D4F56;  // "GMOV"

// options
constexpr uint32_t kMoveOptCutAllowed = 0x1;      // may be cut at the cut mark
constexpr uint32_t kMoveOptCutReached = 0x2;
constexpr uint32_t kMoveOptCutShort = 0x4;        // counts as finished
constexpr uint32_t kMoveOptCutWithoutInput = 0x8;
constexpr uint32_t kMoveOptWatchBlend = 0x80;
constexpr uint32_t kMoveOptReleaseKeepsPosition = 0x200;
constexpr uint32_t kMoveOptWeaponLayers = 0x400;
constexpr uint32_t kMoveOptSnapAtEnd = 0x800;
constexpr uint32_t kGameMoveDefaultOptions = 0x1400;

// Engine flags the game moves set: clear the velocity at the end snap, and
// the source modes of their own blends.
constexpr uint32_t kMoveClearVelocityAtSnap = 0x2;
constexpr uint32_t kMoveRotationModeBlend = 0x200;   // rotation-source mode 1
constexpr uint32_t kMovePositionModeBlend = 0x4000;  // position-source mode 2

// The animation event bit of the cut mark, and the physics flag a blend-
// driven move holds.
constexpr uint32_t kAnimMarkerCutMark = 0x8000;
constexpr uint32_t kMovePhysicsFlag = 1;

// Blueprints of the animation tables and the placement sets.
constexpr uint32_t kMoveAnimTableClass = 0x29B7D08B;
constexpr uint32_t kMoveAnimTableDefault = 0x3FC08A29;
constexpr uint32_t kMovePlacementClass = 0x43563E73;

class GameMove : public EngineMove {
 public:
  GameMove() = default;
  ~GameMove() override;

  uint32_t TypeId() const override { return kGameMoveTypeId; }
  bool IsFinished() override;
  void ReleaseParts() override;
  bool CanStartUnrequested() override { return true; }
  bool Enter(const MoveRequest* request) override;
  EngineMove* Update() override;
  void Stop() override;  // the interrupted end
  void End() override;   // the normal end
  bool UpdateParts(float dt) override;
  bool BeginParts() override;
  bool UpdateAnimation(float dt) override;

  // The direction and distance class the body reports while the move runs.
  virtual bool GetMoveRequest(Vec3* direction, int32_t* distanceClass);
  virtual uint32_t GetWeaponPose();
  virtual int32_t GetPosture() { return posture; }
  // Every frame with the body's model event flags.
  virtual void ApplyAnimEvents(uint32_t eventFlags);
  // A target forwarded through the controller.
  virtual void OnControllerForward(const Vec3& /*point*/, const Matrix3& /*rotation*/) {}
  virtual bool OnHeldAnimEnd() { return false; }
  virtual bool IsMoveInputActive(MoveBody* body);

  GameMoveAnim* moveAnim = nullptr;  // owned
  int32_t attachState = 1;
  Vec3 aimDirection{0, 0, 0};
  float aimCone = 1.0471976f;
  RootPositionBlender* positionBlender = nullptr;  // owned, made by the subclass Enter
  RootRotationBlender* rotationBlender = nullptr;  // owned
  int32_t stateCode = 0;
  int32_t posture = 0;
  int32_t distanceClass = 0;
  uint32_t options = kGameMoveDefaultOptions;
};

// The engine construction (the move registers in the controller's tree)
// and the defaults above.
void GameMove_Construct(GameMove* move, MoveController* controller, uint32_t id);
MoveController* GameMove_Controller(const GameMove* move);
MoveBody* GameMove_Body(const GameMove* move);
inline const GameMoveRequest* GameMoveRequest_Of(const MoveRequest* r) {
  return reinterpret_cast<const GameMoveRequest*>(r);
}

bool GameMove_IsFinished(GameMove* move);
void GameMove_ReleaseSources(GameMove* move);
bool GameMove_Enter(GameMove* move, const MoveRequest* request);
EngineMove* GameMove_Update(GameMove* move);
bool GameMove_Step(GameMove* move, float dt);
bool GameMove_ApplyStartTransforms(GameMove* move);
bool GameMove_StepAnim(GameMove* move, float dt);
bool GameMove_GetMoveRequest(GameMove* move, Vec3* direction, int32_t* distanceClass);
void GameMove_End(GameMove* move);
void GameMove_Exit(GameMove* move);
// 0 < 1.25 m, 1 < 2 m, 2 < 6 m, else 3 (by squared horizontal travel).
int32_t GameMove_DistanceClass(const Vec3& travel);

// The animation part, made on first use with the move's body.
GameMoveAnim* GameMove_Anim(GameMove* move);
void GameMove_SetAnim(GameMove* move, uint32_t animId);
bool GameMove_SetAnimByKey(GameMove* move, uint32_t key);
void GameMoveAnim_AddPlayFlags(GameMove* move, uint32_t bits);
void GameMoveAnim_SetPlayOption(GameMove* move, uint32_t value);
void GameMoveAnim_SetHold(GameMove* move, bool on);
void GameMoveAnim_ClearTracking(GameMove* move);
void GameMoveAnim_SetBlend(GameMove* move, float blendIn, float blendOut, bool blendFlag);
void GameMoveAnim_SetEndPhase(GameMove* move, float end);
void GameMoveAnim_SetControllerHandover(GameMove* move, bool on);

CharPhysics* GameMove_GetPhysicsWrapper(GameMove* move);
void GameMove_ReleasePhysicsFlag(GameMove* move);
bool GameMove_AlignToRequest(GameMove* move, const GameMoveRequest* request);
// For a player-controlled body with a collision box: sweeps the box 1 cm
// along the body's forward axis, ignoring its own physics body; the first
// contact's body id (-1 for none or level collision) goes to *bodyId and the
// answer is whether a body was touched. Other bodies answer false and leave
// *bodyId alone.
bool GameMove_ProbeAhead(GameMove* move, int32_t* bodyId);
// Stops the action of the weapon in hand when it is busy in mode 1.
void GameMove_StopBusyWeapon(GameMove* move);
void GameMove_FitBlendOut(GameMove* move);
void GameMove_ForceBlendOut(GameMove* move);
