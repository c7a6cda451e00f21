// The 60-byte start request of the game's moves (message 186) and the copy
// every start payload is read through.
//
// A start arrives with as many bytes as its sender wrote: 60 from the
// game's senders, 56 from the object-animation component, 8 from the
// engine's own announcement of a follow-up. A move reads the largest form
// its kind knows, so the controller copies every payload into a
// zero-filled record of the largest form first: what the sender did not
// write reads as zero.
//
//   GameMoveRequest r;
//   GameMoveRequest_Init(&r);
//   r.head.moveId = NameHash_Compute("Corvane_Move_Vault");
//   r.position = ledge;                // then deliver message 186 with &r, 60 bytes
#pragma once
#include <cstdint>

#include "animation/moves/move_request.h"
#include "foundation/math/vec.h"

struct NetMessage;

struct GameMoveRequest {
  MoveRequest head;      // 0: move id; 4: flags (bit 0 network copy, bit 1 force)
  Vec3 position;         // 8: target or partner position
  Vec3 direction;        // 20: target or partner facing
  Vec3 vector;           // 32: a further direction
  uint32_t animKey;      // 44: animation key, 0 = the move chooses
  uint32_t animSetKey;   // 48: placement and animation set blueprint key
  uint32_t partnerId;    // 52: the other character, 999 = none
  uint8_t flagA;         // 56
  uint8_t flagB;         // 57
  uint8_t unused[2];     // 58: not written
};
static_assert(sizeof(GameMoveRequest) == 60);

// The largest start payload a move reads.
constexpr uint32_t kMoveStartPayloadMax = 108;

// Clears the flags, the three vectors, both keys and flagA.
void GameMoveRequest_Init(GameMoveRequest* request);

// The start payload as moves read it: the received bytes (at most the
// largest form), zero beyond them; `length` is the count received.
struct MoveStartPayload {
  alignas(8) uint8_t bytes[kMoveStartPayloadMax];
  uint32_t length;
};
void MoveStartPayload_Copy(MoveStartPayload* out, const NetMessage* message);
// False when a float the move's request carries is NaN or infinite: for
// the anim-template move the fraction, position and rotation; for the game
// moves the three vectors.
bool MoveStartPayload_IsFinite(const MoveStartPayload* payload);
