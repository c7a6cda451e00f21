// The body's messages (stance and weapon changes, incapacitation and
// revival, action blocks, look-at, grants, sounds, records, respawn) and
// the team and target questions other code asks of a body.
//
// A message from another machine passes the sender rule of its type first
// (host only, host or the body's owner, or any member) and must carry the
// payload its fields need; anything else is dropped whole with a console
// line.
//
//   Actor_HandleMessage(a, m);            // true when handled
//   if (Actor_IsOpponentOfLocalPlayer(a)) ...
#pragma once
#include <cstdint>

#include "foundation/math/matrix3.h"
#include "game/characters/shared/message_checks.h"
#include "foundation/math/vec.h"

struct Actor;
struct NetMessage;

bool Actor_HandleMessage(Actor* actor, NetMessage* message);
bool Actor_AcceptMessage(const Actor* actor, const NetMessage* message);
uint32_t Actor_MinPayload(uint32_t type);
// Who may send a type to a body: the host; any member; else the host or
// the body's owner.
CharMsgSender Actor_MessageSender(uint32_t type);
bool Actor_IsOpponentOfLocalPlayer(Actor* actor);
bool Actor_IsValidTarget(Actor* actor, bool requireAlive);
// The body the local player controls: the one his player names, else the
// one under his own id; null without a local player or body.
Actor* Actor_FindLocalPlayersBody();
// Teleports the body: the base's transform, the physics body with it
// (velocity zeroed, the kept orientation), fall tracking restarted; the
// look turns with the body (Actor_PlaceKeepingLook keeps it in the world),
// but for a body the player's camera follows, whose look the camera's own
// turn leads.
void Actor_SetTransform(Actor* actor, const Vec3& position, const Matrix3& orientation);

constexpr float kTeamCallInterval = 5.0f;
