// The records a body holds while a player drives it: the HUD object, the
// context-move state, the heart-rate record and the player camera (made by
// the HUD, player and camera code, each null while that code is absent),
// and the body's own control record. They are made when the body becomes
// the local player's, and released when control leaves it or it goes.
//
//   Actor_MakeLocalPlayerRecords(a);   // BecomePlayerBody, local body
//   Actor_DeletePlayerRecords(a);      // ReleaseControl
#pragma once
#include <cstdint>

struct Actor;

// Owner, six words the teleport zeroes, and three factors.
struct ActorControlRecord {
  Actor* owner = nullptr;
  float words[6] = {};
  float factors[3] = {1.0f, 1.0f, 1.0f};
};

// The sound-mix snapshots a player's body switches off when control
// leaves it.
constexpr uint32_t kReleasedMixes[5] = {0x05B09274u, 0xFAF8B5A7u, 0x1AF799ADu, 0x65C9E647u, 0x4476241Eu};

ActorControlRecord* Actor_ControlRecord(const Actor* actor);
ActorControlRecord* Actor_EnsureControlRecord(Actor* actor);
void Actor_ClearControlRecord(Actor* actor);
// The HUD object, context-move state, heart-rate record and control record
// when missing, and the body's GUID as the local player's body.
void Actor_MakeLocalPlayerRecords(Actor* actor);
void Actor_DeleteHud(Actor* actor);
// The HUD object, context-move state, heart-rate record and player camera.
void Actor_DeletePlayerRecords(Actor* actor);
// The two camera shakes, the low-health loop and, for a player-controlled
// body, the player's sound-mix snapshots.
void Actor_StopPlayerEffects(Actor* actor);
// Everything above and the control record (the body's destructor).
void Actor_FreeRoleRecords(Actor* actor);
// The start of a player-controlled body: its player camera when missing
// and the local controller's first frame no longer suppressed.
void Actor_StartPlayerRecords(Actor* actor);
