// The fields of an animation request (AnimRequest) in a state message
// descriptor: the request lies at byte 52 of the message record (start
// time, asset id, position, rotation, flags; bytes 52 to 91). The player
// character's state descriptor adds them between its base fields and its
// own, so the request reaches other machines with its state messages.
//
//   NetMsgDesc* d = NetMsgDescService_Get()->Create(152, classId, 32, 176);
//   ... the 8 base fields ...
//   NetMsgDesc_AddAnimRequestFields(d);   // 5 fields; field base 0 after
//   ... further fields at absolute offsets ...
#pragma once
#include <cstdint>

struct NetMsgDesc;

constexpr uint32_t kAnimRequestFieldsOffset = 52;
constexpr uint32_t kAnimRequestFieldCount = 5;

// Appends the five fields through the descriptor service; afterwards the
// field base is 0 whatever it held. Only request flag bits 0 to 2 go on the
// wire. A descriptor without room for them refuses what does not fit (the
// service says so), and its count stays exact.
void NetMsgDesc_AddAnimRequestFields(NetMsgDesc* desc);
