// The context movement's room tests for a body (true: there is room): a drop
// landing, lying down, a stance box, standing and crouching, turning when
// prone, throwing and placing a trap. The player library answers them; the
// null default has no context movement, so every test passes.
//
//   if (GamePlayerRoomTests_Get()->ContextMove_TestStand(body)) ...
#pragma once
#include <cstdint>

struct Actor;
struct Vec3;
struct Quat;

class GamePlayerRoomTests {
 public:
  virtual ~GamePlayerRoomTests() = default;
  // Room to land a drop (false without the context movement: no drop), to
  // lie down, for the standing or crouching stance box, to stand, to crouch
  // and to turn the lying body by an angle.
  virtual bool ContextMove_TestDropLanding(Actor* /*actor*/) { return false; }
  virtual bool ContextMove_TestProne(Actor* /*actor*/, int32_t /*mode*/) { return true; }
  virtual bool ContextMove_TestStanceBox(Actor* /*actor*/, bool /*standing*/) { return true; }
  virtual bool ContextMove_TestStand(Actor* /*actor*/) { return true; }
  virtual bool ContextMove_SetCrouch(Actor* /*actor*/) { return true; }
  virtual bool ContextMove_TestTurnByAngle(Actor* /*actor*/, float /*angle*/) { return true; }
  // Whether an occupied body may throw from where it stands; the null
  // answer lets it.
  virtual bool ContextMove_CanThrowFromHere(Actor* /*actor*/) { return true; }
  // Trap placement: whether the body may place a trap of the placement
  // type within the tolerance, updating the point and orientation it would
  // take. The null default passes and leaves both as they are.
  virtual bool ContextMove_TestPlacement(Actor* /*body*/, Vec3* /*point*/, Quat* /*rotation*/,
                                         int32_t /*placementType*/, float /*tolerance*/) {
    return true;
  }
};

GamePlayerRoomTests* GamePlayerRoomTests_Get();
void GamePlayerRoomTests_Install(GamePlayerRoomTests* service);
