// The player service's context-movement calls: each finds the body's
// record and hands it to the context movement.
#include "game/characters/actor/actor.h"
#include "game/player/context/context_move.h"
#include "game/player/game_player.h"
#include "physics/bodies/physics_handle.h"

void* GamePlayerService::ContextMoveState_Create(Actor* a) { return a ? ::ContextMoveState_Create(a) : nullptr; }
void GamePlayerService::ContextMoveState_Destroy(void* state) {
  ::ContextMoveState_Destroy(static_cast<ContextMoveState*>(state));
}
void GamePlayerService::ContextMoveState_Refresh(Actor* a) {
  if (ContextMoveState* s = ContextMove_Of(a)) ::ContextMoveState_Refresh(s);
}
void GamePlayerService::ContextMoveTuning_Load() { ::ContextMoveTuning_Load(); }
void GamePlayerService::ContextMove_Evaluate(Actor* a) {
  if (ContextMoveState* s = ContextMove_Of(a)) ::ContextMove_Evaluate(s);
}
bool GamePlayerService::ContextMove_TestDropLanding(Actor* a) {
  ContextMoveState* s = ContextMove_Of(a);
  return s && ::ContextMove_TestDropLanding(s);
}
// A stance change made on this machine becomes the pending action of its
// stance, at the body's current place, unless it is pending already.
bool GamePlayerService::ContextMove_SetStanceAction(Actor* a, uint32_t action) {
  ContextMoveState* s = ContextMove_Of(a);
  if (!s) return false;
  if (s->activeAction == int32_t(action)) return true;
  ::ContextMoveState_Refresh(s);
  s->actionPosition = s->probeOrigin;
  s->actionDirection = s->bodyDirection;
  s->activeAction = int32_t(action);
  return true;
}
bool GamePlayerService::ContextMove_Commit(Actor* a, bool promote) {
  ContextMoveState* s = ContextMove_Of(a);
  return s && ::ContextMove_Commit(s, promote);
}
// The body's own probe for its falling: a plain ray that passes through the
// physics body of the entity it names.
float GamePlayerService::ContextMove_RayTest(const Vec3& origin, const Vec3& direction, float length,
                                             uint32_t ignoreId, uint16_t /*group*/) {
  const Actor* a = ActorRegistry_Find(ignoreId);
  const int32_t body = a && a->physicsHandle ? a->physicsHandle->bodyId : -1;
  return ::ContextMove_RayTest(origin, length, direction, 0, body, 0.0f, false, nullptr);
}
bool GamePlayerService::Actor_PostActionMessage(int32_t type, Actor* a, uint32_t arg, const Vec3* positionOverride,
                                                bool useKeyA) {
  return ::Actor_PostActionMessage(type, a, arg, positionOverride, useKeyA);
}
void GamePlayerService::ContextMove_TakedownOffset(bool keyA, float* x, float* z) {
  ::ContextMove_TakedownOffset(keyA, x, z);
}
