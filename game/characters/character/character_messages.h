// The Character's messages: relays of replicated messages to its own id,
// events handed to its brain, the control hand-over of the player's body
// (32789 to the AI, 32790 back), pickups, revive and claim links, anchors,
// thrown projectiles and the noise stimuli of the player's steps.
//
// Messages from other machines pass the sender rule of their type first
// (Character_AcceptMessage) and must carry the payload their fields need;
// anything else is dropped with a console line.
//
//   NetMessage* m = ...;  m->type = 32894;
//   Character_HandleMessage(c, m);   // claimId, then a reliable relay
#pragma once
#include <cstdint>

#include "game/characters/shared/message_checks.h"

class Character;
struct NetMessage;

bool Character_HandleMessage(Character* c, NetMessage* message);
// The sender and length checks of the handled types; true to go on.
bool Character_AcceptMessage(const Character* c, const NetMessage* message);
// The least payload a handled type carries (0: none needed).
uint32_t Character_MinPayload(uint32_t type);
// Who may send a type to a Character (the rule Character_AcceptMessage
// applies).
CharMsgSender Character_MessageSender(uint32_t type);
// Clones the message to kind 2 with the Character's own id as target.
void Character_Relay(Character* c, const NetMessage* message, bool reliable);
void Character_LeaveVehicle(Character* c);
// 32789: the brain drives the player's body; 32790: the player again.
void Character_TakeAIControl(Character* c, const NetMessage* message);
void Character_ReturnControl(Character* c);
void Character_SetQuietFlagAll(uint8_t value);
