// The state of a body its animation controller reads: who controls it, its
// flag bits, speed and behaviour levels, stance and posture, and the states
// that hold its idle animations back. The characters answer it; the null
// default answers "no actor" (standing, nothing set).
//
//   const int32_t stance = GameCharactersBodyState_Get()->Actor_Stance(body);
#pragma once
#include <cstdint>

struct Actor;

class GameCharactersBodyState {
 public:
  virtual ~GameCharactersBodyState() = default;
  // The state flag word (bit 2 follows move requests, bit 4 player-controlled).
  virtual bool Actor_IsPlayerControlled(Actor* /*actor*/) { return false; }
  // The body is run by the AI (no player controls it).
  virtual bool Actor_IsAIBody(Actor* /*actor*/) { return false; }
  virtual bool Actor_IsLocalPlayer(Actor* /*actor*/) { return false; }
  // The owner's flag bits 0-3, 5, 6, 14, 26 and 27 in their places.
  virtual uint32_t Actor_FlagBits(Actor* /*actor*/) { return 0; }
  virtual int32_t Actor_GetSpeedLevel(Actor* /*actor*/) { return 0; }
  virtual int32_t Actor_GetBehaviourLevel(Actor* /*actor*/) { return 0; }
  // Stance codes 0 crouched, 1 prone, 2 standing, 3 incapacitated (the
  // override stance when the override flag is set).
  virtual int32_t Actor_Stance(Actor* /*actor*/) { return 2; }
  // The actor's own posture code (1, 2, 4 to 6, 12, 13 have meanings here).
  virtual int32_t Actor_Posture(Actor* /*actor*/) { return 0; }
  virtual bool Actor_IsPosture4To6(Actor* /*actor*/) { return false; }
  virtual bool Actor_IsAimPitchLow(Actor* /*actor*/) { return false; }
  virtual bool Actor_IsIncapacitated(Actor* /*actor*/) { return false; }
  virtual bool Actor_IncapacitatedPose(Actor* /*actor*/) { return false; }
  virtual bool Actor_InHurry(Actor* /*actor*/) { return false; }
  virtual bool Actor_IdleSuppressed(Actor* /*actor*/) { return false; }
  // The actor's body-state code (4 while its aim layers apply); 0 none.
  virtual int32_t Actor_BodyStateCode(Actor* /*actor*/) { return 0; }
};

GameCharactersBodyState* GameCharactersBodyState_Get();
void GameCharactersBodyState_Install(GameCharactersBodyState* service);
