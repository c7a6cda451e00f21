// The context movement of the local player's body: its state record and
// tuning, the per-frame evaluation, the actions it commits or is asked for,
// its ray probe and the takedown alignment. The player library answers it;
// the null default has no context movement (no record, every commit goes
// through, nothing is posted).
//
//   GamePlayerContextMove_Get()->ContextMove_Evaluate(body);
#pragma once
#include <cstdint>

struct Actor;
struct Vec3;

class GamePlayerContextMove {
 public:
  virtual ~GamePlayerContextMove() = default;
  // The context movement's record of the local player's body (made
  // when the body becomes the local player's, freed with its control), its
  // per-frame snapshot, the tuning read at each level start (latched after
  // the first success), the move starts code asks of AI bodies (true: a
  // start was posted) and the takedown alignment offsets (x, z; key A or B).
  virtual void* ContextMoveState_Create(Actor* /*actor*/) { return nullptr; }
  virtual void ContextMoveState_Destroy(void* /*state*/) {}
  virtual void ContextMoveState_Refresh(Actor* /*actor*/) {}
  virtual void ContextMoveTuning_Load() {}
  // The per-frame evaluation of a player's body (its record is the body's
  // contextMove), the stance actions it commits (without the context
  // movement every commit goes through) and the request set to an action
  // with a unit direction.
  virtual void ContextMove_Evaluate(Actor* /*actor*/) {}
  virtual bool ContextMove_SetStanceAction(Actor* /*actor*/, uint32_t /*action*/) { return true; }
  virtual bool ContextMove_Commit(Actor* /*actor*/, bool /*fromNetwork*/) { return true; }
  virtual void ContextMove_SetRequest(Actor* /*actor*/, uint32_t /*action*/, const Vec3& /*direction*/) {}
  virtual bool Actor_PostActionMessage(int32_t /*type*/, Actor* /*actor*/, uint32_t /*arg*/,
                                       const Vec3* /*positionOverride*/, bool /*useKeyA*/) {
    return false;
  }
  virtual void ContextMove_TakedownOffset(bool /*keyA*/, float* x, float* z) { *x = *z = 0.0f; }
  // The context movement's ray probe from a point along a direction over a
  // length, ignoring the body id: the free fraction, 999 when nothing is hit.
  virtual float ContextMove_RayTest(const Vec3& /*origin*/, const Vec3& /*direction*/, float /*length*/,
                                    uint32_t /*ignoreId*/, uint16_t /*group*/) {
    return 999.0f;
  }
};

GamePlayerContextMove* GamePlayerContextMove_Get();
void GamePlayerContextMove_Install(GamePlayerContextMove* service);
