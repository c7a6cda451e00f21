// CharacterMoveTask: the move node (runtime type 5) of a soldier's trees.
// It walks the path the engine's move node searched and smoothed, and adds
// what a soldier needs: a turn on the spot (the actor's move
// "Corvane_Move_AITurn", message 186) before walking off in another
// direction, a gait from the tree's pace and the length left, a facing on
// arrival, no stuck time while a move plays, and detours around the bodies
// the brain's obstacle collector lists (character_move_detours.cpp). It never
// moves the character itself: it hands facing and look requests to the brain
// and writes the character's gait.
//
//   BTNode* move = BTNode_AddChild(node, 5);            // a soldier's brain makes this class
//   static_cast<CharacterMoveTask*>(move)->MoveToWithOrientation(goal, facing);
#pragma once
#include <cstdint>

#include "ai/behaviour/locomotion/bt_move_node.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/math/aabb.h"
#include "foundation/math/matrix3.h"
#include "game/flow/game_message_kinds.h"

class AIActorBrain;
class CharacterMoveTask;
struct AvoidanceObstacle;

// The path follower of a soldier's move task.
class CharacterPathFollow : public PathFollowBehaviour {
 public:
  explicit CharacterPathFollow(CharacterMoveTask* task);
  // A pair without a link fails only between two graph points (an inserted
  // detour point needs none).
  bool IsPathClearTo(const PolylineNode* node) override;
  // No stuck time while the actor plays a move.
  void CheckProgress(float dt) override;
  // The steering direction, taken towards the detour point when it is
  // nearer along the path and the way there is free.
  void ComputeSteering() override;
  // The turn on the spot, the facing and look requests, the gait and the
  // arrival facing.
  void ApplyMotion() override;

  CharacterMoveTask* task;
};

// The three switches of a move-settings node (each true without one).
struct CharacterMoveSettings {
  bool turnOnSpot = true;
  bool slowDown = true;
  bool faceArrival = true;
};

class CharacterMoveTask : public BTMoveNode {
 public:
  CharacterMoveTask(BTInstance* instance, uint32_t type);
  ~CharacterMoveTask() override;

  bool Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  bool Start() override;  // Enter
  void Update(float dt) override;
  void Tick(float dt) override;  // the detours, after the children
  bool PlanPathToPoint(const Vec3& point) override;  // snapped to the ground
  uint32_t RequestPathToPoint(const Vec3& point) override;
  bool StartMoving() override;  // Resume
  bool StopMoving() override;   // Stop of the walk
  void OnPathReady() override { PlanDetours(); }
  float CheckArrival() override;
  // Leaving the walk (arrived, failed or stopped) stands the character.
  void SetMoveState(uint32_t state) override;

  // The base move-to, then the orientation to face on arrival; false when
  // the base refused.
  bool MoveToWithOrientation(const Vec3& position, const Matrix3& orientation);
  // The move settings in force: the move-settings child's, else `settings`
  // (all true unless a test set them).
  virtual CharacterMoveSettings Settings();
  // Whether the actor is turning on the spot (an unfinished AITurn) or in
  // another move.
  virtual void CurrentMove(bool* turning, bool* otherMove);

  // ---- detours (character_move_detours.cpp)
  void PlanDetours();
  void CheckDetour();
  bool IsPointNavigable(const Vec3& point, uint16_t group);
  bool IsPointFree(const Vec3& point, uint16_t group);
  // Removes the detour point from the path (the cursor steps back when it
  // stood on it) and forgets it; the progress tracker starts afresh.
  void DropDetourPoint();

  AIActorBrain* Brain();
  Aabb LocalBox();

  CharacterPathFollow follow{this};
  MoveBehaviour second{this};
  int32_t mode = 0;
  uint8_t forceNextMove = 1;
  uint8_t turnSuppressed = 0;
  uint8_t hasArrivalOrientation = 0;
  Matrix3 arrivalOrientation = Matrix3_Identity();
  uint8_t detourActive = 0;
  uint32_t detourObstacle = kEntityGuidNone;
  Vec3 detourObstacleCentre{0, 0, 0};
  PolylineNode* detourPoint = nullptr;
  CharacterMoveSettings settings;
};

// The move node's first child of type 3002, the move-settings node: its
// three bool bindings (turn on the spot, slow down near the end, face the
// arrival orientation; each true when absent or not a bool) go to out.
// False, out untouched, without such a child.
constexpr uint32_t kMoveSettingsNodeType = 3002;
bool AITask_FindModifierValue(BTNode* task, CharacterMoveSettings* out);

constexpr uint32_t kCharacterMoveTaskVersion = 1000;
constexpr uint16_t kAITurnMessage = 186;
constexpr uint32_t kAITurnPayloadBytes = 72;
constexpr uint16_t kActorReadyMessage = kGameMsgStowItem;
// Path points the detours insert: link byte 0xFF, flag bit 7, bit 0 for the
// two corners around a standing body.
constexpr uint8_t kPolylineDetourPoint = 0x80;
constexpr uint8_t kPolylineDetourCorner = 0x01;

// The gait of a pace (1 slow, 2 medium, 3 fast) and the length left: slowed
// near the end when asked, capped at slow by the character's slow-only bit.
int32_t CharacterMoveTask_Gait(float pace, float remaining, bool slowDown, bool slowOnly);
// The posture code of a turn on the spot.
int32_t CharacterMoveTask_TurnPostureCode(CharacterMoveTask* task);
// Whether the brain's current target memory is of the id and at most
// maxAge old.
bool AIActorBrain_IsTargetKnown(AIActorBrain* brain, uint32_t id, float maxAge);
// The soldier's move task class for type 5 (the brain's factory).
uint32_t CharacterMoveTask_Size();
BTNode* CharacterMoveTask_ConstructAt(void* memory, BTInstance* instance, uint32_t type);
