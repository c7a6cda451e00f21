// The payload of the move messages and the way moves post them.
//
// Messages 186 (start), 187 (stop) and 188 (move ended) carry a MoveRequest;
// 189 (sequence ended) carries {first move id, last move id} in the same 8
// bytes. Every move message is reliable, addressed (destination and target)
// to the owner's GUID and stamped with the game time.
//
//   MoveRequest r{moveId, kMoveRequestNotice, 0};
//   MoveMessage_Post(kMoveMsgStop, guid, &r);     // skipped when no message
#pragma once
#include <cstdint>

class ChunkReader;
using ChunkWriter = ChunkReader;
struct NetMessage;

constexpr uint16_t kMoveMsgStart = 186;
constexpr uint16_t kMoveMsgStop = 187;
constexpr uint16_t kMoveMsgEnded = 188;
constexpr uint16_t kMoveMsgSequenceEnded = 189;

// Request flags: a notice from the machine that runs the move (set in every
// message the framework sends) and a forced start (no interrupt check).
constexpr uint16_t kMoveRequestNotice = 0x1;
constexpr uint16_t kMoveRequestForce = 0x2;

struct MoveRequest {
  uint32_t moveId;
  uint16_t flags;
  uint16_t reserved;
};
static_assert(sizeof(MoveRequest) == 8);

// Streams: a u32 0, then the three fields. Read answers false (request
// unchanged) when the stream ends early.
bool MoveRequest_Write(const MoveRequest& request, ChunkWriter* writer);
bool MoveRequest_Read(MoveRequest* request, ChunkReader* reader);

// A move message of `type` with an 8-byte payload (copied from `payload`),
// taken from the network pool: the shared payload buffer when it is free,
// else an 8-byte payload the message owns. Null (nothing taken) when the
// pool has no message or no payload can be had.
NetMessage* MoveMessage_Make(uint16_t type, uint32_t ownerGuid, const void* payload8);
// Makes and routes one (freed after routing, stamped); false when skipped.
bool MoveMessage_Post(uint16_t type, uint32_t ownerGuid, const void* payload8);
// Copies the request of a received 186/187; false when the payload is
// shorter than 8 bytes.
bool MoveMessage_ReadRequest(const NetMessage* message, MoveRequest* out);
