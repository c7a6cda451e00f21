// What the characters' message handlers share: fields read at fixed
// offsets of a payload already checked for length, and the sender and
// length check of a message from another machine.
//
//   if (!CharMsg_Accept(m, guid, need, kCharMsgHost, "body")) return true;
//   const uint32_t id = CharMsg_Word(m, 4);
#pragma once
#include <cstdint>

struct NetMessage;

// Who may send a message type from another machine.
enum CharMsgSender : uint8_t { kCharMsgHostOrOwner, kCharMsgHost, kCharMsgAnyone };

uint32_t CharMsg_Word(const NetMessage* message, uint32_t offset);
float CharMsg_Float(const NetMessage* message, uint32_t offset);
uint8_t CharMsg_Byte(const NetMessage* message, uint32_t offset);
// False, with a console line naming the kind of receiver, when the payload
// is shorter than need bytes or the sender may not send it: local messages
// and the host's always may, the owner of the GUID where the rule allows.
bool CharMsg_Accept(const NetMessage* message, uint32_t guid, uint32_t need, CharMsgSender rule, const char* what);
// False, with a console line, when a message about another entity (the
// shooter of a near miss) comes from a machine that is neither the host
// nor that entity's owner.
bool CharMsg_FromHostOrOwnerOf(const NetMessage* message, uint32_t guid, uint32_t about, const char* what);
