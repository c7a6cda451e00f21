// GameMoveAnim: the animation part of a game move. It holds which clip the
// move plays and how (blend times, phase range, hold, a one-play duration
// override, a parent blend node, the hand-over to the body's animation
// controller), plays it on the body's model when the move's first update
// starts its parts, reports while it plays, keeps an optional weapon-hold
// layer faded in over the middle of the clip, and ends or releases it when
// the move ends. The configuration survives every run of the move.
//
//   GameMove_SetAnim(move, NameHash_Compute("Vault_Low"));
//   GameMoveAnim_SetBlend(move, 0.2f, 0.3f, true);     // paused start, blend-out honoured
//   // the move's Enter installs it as the move's animation part
#pragma once
#include <cstdint>

#include "animation/moves/engine_move.h"

struct Actor;
class AnimInstance;
class GameMove;
class MoveBody;
struct Animation;

constexpr uint32_t kGameMoveAnimFallbackId = 0xC1FF0752;
constexpr uint32_t kGameMoveAnimLayerNodeId = 0xAC1BFD49;
constexpr uint32_t kAnimMarkerWeaponLayer = 0x80000;

// flags
constexpr uint32_t kGameMoveAnimBlend = 0x1;     // blend-out honoured, started paused
constexpr uint32_t kGameMoveAnimTracking = 0x2;  // reports playing while the instance runs
constexpr uint32_t kGameMoveAnimHold = 0x4;      // the instance stays when the move resets
constexpr uint32_t kGameMoveAnimNoRootA = 0x8;   // suppress play flags 0x1400000
constexpr uint32_t kGameMoveAnimNoRootB = 0x10;  // suppress play flags 0x1800000

class GameMoveAnim : public MoveAnim {
 public:
  GameMoveAnim() = default;
  void Reset() override;
  // Play: loop from the move's looping flag.
  bool Start(ModelInstance* model, bool loop) override;
  // Step: whether the clip still plays; also weighs the layer.
  bool Advance(float dt) override;
  void Release() override;
  // GetPhase: the instance's normalised phase, 0 without one.
  float NormalisedTime() const override;
  // The root's position (scaled for the skeleton) and rotation at a phase.
  bool SampleRoot(float phase, Vec3* position, Quat* rotation) override;
  bool RootAngularVelocity(float phase, Vec3* axis, float* angle) override;
  bool RootVelocity(Vec3* velocity) override;
  // The root's displacement from the clip's start to the phase.
  virtual bool SampleDisplacement(float phase, Vec3* out);
  virtual void MarkFinished() { SetState(kPartFinished); }

  GameMove* owner = nullptr;
  uint32_t animId = 0;
  uint32_t extraPlayFlags = 0;
  uint32_t playOption = 0x8000;
  uint32_t parentNodeId = 0;
  ModelInstance* model = nullptr;
  uint32_t instanceId = 0;
  float blendIn = 0.2f;
  float blendOut = 0.0f;
  float startPhase = 0.0f;
  float endPhase = 1.0f;
  float durationOverride = -1.0f;
  uint32_t flags = kGameMoveAnimTracking;
  Actor* actor = nullptr;
  MoveBody* body = nullptr;
  uint32_t poseKeys[5] = {};
  uint8_t usePose = 0;
  uint8_t sampleEndPose = 0;
  uint8_t controllerHandover = 0;
  // A clip handed over without a node the controller prepared stays on the
  // model (1), or leaves with the move (0: the stance moves, whose last pose
  // is the one the controller's cell of the new stance plays).
  uint8_t keepWithoutHandoverNode = 1;
  uint32_t layerInstanceId = 0;
  float layerFadeInEnd = 0.0f;
  float layerFadeOutStart = 1.0f;
};

uint32_t GameMoveAnim_GetInstanceId(const GameMoveAnim* anim);
AnimInstance* GameMoveAnim_GetInstance(const GameMoveAnim* anim);
// The clip of animId, or null.
const Animation* GameMoveAnim_FindAnimResource(const GameMoveAnim* anim);
float GameMoveAnim_GetAnimLength(const GameMoveAnim* anim);
void GameMoveAnim_SetAnimId(GameMoveAnim* anim, uint32_t animId);
bool GameMoveAnim_HasAnim(const GameMoveAnim* anim);
// Gives the playing instance's weight (or, with a layer and no hand-over,
// the layer node's) the current blend times.
void GameMoveAnim_ApplyBlendTimes(GameMoveAnim* anim);
// The weapon-hold pose the controller answers for the pose keys; 0 unless
// usePose is set.
uint32_t GameMoveAnim_GetWeaponPose(GameMoveAnim* anim);
