/*
 * Converts move requests to and from streams and network messages. Posting builds a reliable
 * message addressed to the owner and hands it to routing; receiving copies the request out of the
 * payload.
 */
#include "animation/moves/move_request.h"

#include <cstring>

#include "foundation/streams/chunk_stream.h"
#include "network/base/net_message.h"

bool MoveRequest_Write(const MoveRequest& request, ChunkWriter* writer) {
  if (!writer) return false;
  ChunkWriter_WriteU32(writer, 0);
  ChunkWriter_WriteU32(writer, request.moveId);
  ChunkWriter_WriteU16(writer, request.flags);
  ChunkWriter_WriteU16(writer, request.reserved);
  return true;
}

bool MoveRequest_Read(MoveRequest* request, ChunkReader* reader) {
  if (!request || !reader) return false;
  uint32_t lead = 0;
  // Filled locally and copied once all reads succeed, so a short stream leaves the caller's
  // request untouched.
  MoveRequest r{};
  if (!ChunkReader_ReadChecked(reader, &lead, 4) || !ChunkReader_ReadChecked(reader, &r.moveId, 4) ||
      !ChunkReader_ReadChecked(reader, &r.flags, 2) || !ChunkReader_ReadChecked(reader, &r.reserved, 2))
    return false;
  *request = r;
  return true;
}

NetMessage* MoveMessage_Make(uint16_t type, uint32_t ownerGuid, const void* payload8) {
  // The pool takes the shared buffer while it is free, else an owned one.
  NetMessage* m = NetMessage_Alloc(type, 8, 0, payload8);
  if (!m) return nullptr;
  m->flags |= kNetMessageReliable;
  m->destination = ownerGuid;
  m->target = ownerGuid;
  return m;
}

bool MoveMessage_Post(uint16_t type, uint32_t ownerGuid, const void* payload8) {
  NetMessage* m = MoveMessage_Make(type, ownerGuid, payload8);
  if (!m) return false;
  NetMessage_Route(m, true, true);
  return true;
}

bool MoveMessage_ReadRequest(const NetMessage* message, MoveRequest* out) {
  // Longer payloads pass too, and their first 8 bytes are copied. On false, out is not written.
  if (!message || !message->payload || message->payloadLength < sizeof(MoveRequest)) return false;
  std::memcpy(out, message->payload, sizeof(MoveRequest));
  return true;
}
