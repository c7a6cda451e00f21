// A remote player's replicated body state moving its Character on this
// machine (messages 32822 plain and 32823 bit-packed).
#include <cmath>

#include "animation/services/net_service.h"
#include "app/console.h"
#include "entity/placed/placed_object.h"
#include "entity/placed/transform_history.h"
#include "foundation/streams/bit_stream.h"
#include "foundation/time/clock.h"
#include "game/characters/actor/actor.h"
#include "game/characters/character/character.h"
#include "game/characters/character/character_frame_steps.h"
#include "game/characters/character/character_net.h"
#include "game/flow/game_flow.h"
#include "network/base/net_game.h"

namespace {
float Clamp1(float v) { return v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v); }
void SetModeBit(Character* c, uint32_t bit, bool on) {
  if (on) c->modeFlags |= 1u << bit;
  else c->modeFlags &= ~(1u << bit);
}
}  // namespace

void Character_ApplyPlayerNetState(Character* c, const PlayerNetState& s, float time) {
  if (GameFlow_Vars().state.current != kGameStatePlaying || (c->stateFlags & kCharStateKeepPhysics)) return;
  c->facing = Vec3{Clamp1(s.lookDir.x), Clamp1(s.lookDir.y), Clamp1(s.lookDir.z)};
  c->SetLinearVelocity(s.velocity);
  Vec3 aim = s.velocity;
  if (Vec3_Normalize(&aim) > 0.0f) c->aimOffset = aim;
  Quat q = s.rotation;
  Matrix3 rotation;
  Quat_ToMatrix3(q, &rotation);
  c->SetTransform(s.position, rotation, false);
  c->noiseLevel = s.speedMode;
  const bool newer = time > c->lastPostureTime;
  if (newer) Character_SetPosture(c, PlayerNetState_PostureType(s));
  c->postureState = s.postureState;
  c->modeFlags |= 0x2u;
  c->lastStateTime = time;
  const bool remote = !Game_IsLocalPlayerEntity(c->guid);
  if (remote) c->lastStateTime += float(NetService_Get()->NetGame_PlayerLatencyMs(c->playerInfoId)) * 0.001f + 0.1f;
  // Another machine's player is sampled at the state's time on this
  // machine's clock (the host's records carry that time to the others, who
  // map it onto theirs).
  bool restart = false;
  c->stateSampleTime = remote ? TransformSampleClock_Map(&c->stateClock, time, GameClock_Time(), &restart) : c->lastStateTime;
  if (newer) SetModeBit(c, 2, s.isFlag5);
  SetModeBit(c, 3, s.isFlag7);
  SetModeBit(c, 7, s.isFlag6);
  SetModeBit(c, 8, s.idle);
  SetModeBit(c, 12, s.ledgeBelow);
  c->modeFlags = (c->modeFlags & ~(7u << 14)) | ((s.moveState & 7u) << 14);
  // Another machine's player walks his soldier there: the host's copy of
  // the body (drawn, hit, and what its records tell the others) follows the
  // state as the others' copies follow the host's records. A client's copy
  // of the host's player follows those records alone: the state's samples
  // beside them would come a moment apart from theirs.
  if (Game_IsLocalPlayerEntity(c->guid) || (NetGame_IsNetworked() && !NetGame_IsAuthority())) return;
  Actor* body = Character_FindBody(c);
  if (!body || Actor_IsDead(body) || body->GetHealth() <= 0.0f) return;
  Quat_Normalize(&q);
  if (restart && body->history) {
    Matrix3 m;
    Quat_ToMatrix3(q, &m);
    TransformHistory_Restart(body->history, s.position, m);
  }
  PlacedObject_SetTransformSample(body, s.position, q, c->stateSampleTime);
}

void Character_ApplyRemoteState(Character* c, const uint8_t* bytes, uint32_t size, bool packed, float time) {
  PlayerNetState s;
  bool ok = false;
  if (packed) {
    if (bytes && size > 0) {
      BitReader r;
      BitReader_Init(&r, bytes, size * 8);
      ok = PlayerNetState_Read(&s, &r);
    }
  } else {
    ok = PlayerNetState_ReadRaw(&s, bytes, size);
  }
  if (!ok) {
    Console_PrintfNarrow("Character %u: remote player state of %u bytes refused (short or not finite)", c->guid, size);
    return;
  }
  Character_ApplyPlayerNetState(c, s, time);
}
