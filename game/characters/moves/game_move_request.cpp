/*
 * Prepares start requests for sending and makes received ones fit to read. A received payload goes
 * into a zero-filled record first, and the float check then runs on that record, trusting its
 * length for how far the sender wrote.
 */
#include "game/characters/moves/game_move_request.h"

#include <cmath>
#include <cstring>

#include "animation/moves/move_manager.h"
#include "network/base/net_message.h"

void GameMoveRequest_Init(GameMoveRequest* r) {
  r->head.flags = 0;
  r->head.reserved = 0;
  r->position = Vec3{0, 0, 0};
  r->direction = Vec3{0, 0, 0};
  r->vector = Vec3{0, 0, 0};
  r->animKey = 0;
  r->animSetKey = 0;
  r->flagA = 0;
}

void MoveStartPayload_Copy(MoveStartPayload* out, const NetMessage* m) {
  std::memset(out->bytes, 0, sizeof out->bytes);
  uint32_t n = m && m->payload ? m->payloadLength : 0;
  if (n > kMoveStartPayloadMax) n = kMoveStartPayloadMax;
  if (n) std::memcpy(out->bytes, m->payload, n);
  out->length = n;
}

bool MoveStartPayload_IsFinite(const MoveStartPayload* p) {
  uint32_t moveId = 0;
  std::memcpy(&moveId, p->bytes, 4);
  // Byte ranges of the floats: the template's fraction to its rotation's
  // end, else the three vectors.
  const uint32_t first = moveId == kAnimTemplateMoveId ? 20 : 8;
  const uint32_t end = moveId == kAnimTemplateMoveId ? 52 : 44;
  // Only whole floats that arrived are tested: an 8-byte announcement tests none and passes, a
  // 60-byte game request tests nine.
  for (uint32_t at = first; at + 4 <= end && at + 4 <= p->length; at += 4) {
    float f;
    std::memcpy(&f, p->bytes + at, 4);
    if (!std::isfinite(f)) return false;
  }
  return true;
}
