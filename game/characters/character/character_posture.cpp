#include "game/characters/character/character_posture.h"

#include <cmath>

#include "foundation/streams/attrib_set.h"
#include "foundation/time/clock.h"
#include "game/characters/character/character.h"
#include "game/characters/character/character_frame_steps.h"
#include "game/flow/services/mp_service.h"
#include "network/base/net_message.h"
#include "resources/blueprint.h"

namespace {
void PostToSelf(Character* c, uint32_t type) {
  if (NetMessage* m = NetMessage_Alloc(type, 0, c->classId, nullptr)) {
    m->destination = kNetDestLocalObject;
    m->target = c->guid;
    NetMessage_Route(m, true, true);
  }
}
const AttribSet* OwnEntry(Character* c) {
  return Blueprint_FindProperty(c->blueprintKey ? c->blueprintKey : kCharacterBlueprintCategory, c->blueprintEntry);
}
}  // namespace

void Character_StartRevive(Character* c, uint32_t reviverId, bool useFirst, float sendTime) {
  c->reviverId = reviverId;
  c->reviveTimer = useFirst ? c->tuning6 : c->resuscitationTime;
  if (sendTime > 0.0f) c->reviveTimer -= std::fmax(0.0f, std::fmin(1.0f, GameClock_Time() - sendTime));
}

void Character_EnterIncapacitated(Character* c) {
  const AttribSet* entry = OwnEntry(c);
  c->health = AttribSet_GetFloat(entry, 0xB2973869u, 50.0f);
  c->reviveDelay = AttribSet_GetFloat(entry, 0xF9F0D1D7u, 5.0f);
  if (c->stateFlags & kCharStateKeepPhysics) PostToSelf(c, 32790);
}

void Character_SetIncapacitatedTime(Character* c) {
  c->incapacitatedLeft = Character_IsPlayer(c) ? c->incapacitatedTime : c->tuning3;
}

void Character_UpdateRevive(Character* c) {
  if (c->reviverId == kEntityGuidNone && c->reviveRepost <= 0.0f) return;
  const float dt = GameClock_Step();
  if (c->reviveTimer > 0.0f) {
    c->reviveTimer -= dt;
    if (c->reviveTimer <= 0.0f) {
      if (NetMessage* m = NetMessage_Alloc(32828, 0, c->classId, nullptr)) {
        m->destination = kNetDestLocalObject;
        m->target = c->reviverId;
        m->sender = c->guid;
        NetMessage_Route(m, true, true);
      }
      c->reviverId = kEntityGuidNone;
      c->reviveRepost = kReviveStandUpDelay;
    }
    return;
  }
  if (c->reviveRepost > 0.0f) {
    c->reviveRepost -= dt;
    if (c->reviveRepost > 0.0f) return;
    c->health = c->maxHealth;
    Character_SetPosture(c, 0);
    c->lastPostureTime = GameClock_Time();
    if (Character_IsPlayer(c)) {
      PostToSelf(c, 32829);
      c->modeFlags &= ~(1u << 20);
      c->reviveDelay = c->tuning7;
    } else {
      c->stateFlags &= ~(1u << 8);
      c->modeFlags &= ~(1u << 20);
    }
  }
}

void Character_UpdateRegeneration(Character* c) {
  const float dt = GameClock_Step();
  if (c->health < c->lastHealth) {
    c->regenTimer = 0.0f;
  } else {
    c->regenTimer += dt;
    const AttribSet* ai = MpService_Get()->Difficulty_GetAIBlueprint();
    const float delay = ai ? AttribSet_GetFloat(ai, 0xBB5D2BFBu, kRegenDelayDefault) : kRegenDelayDefault;
    const float rate = ai ? AttribSet_GetFloat(ai, 0x46384C09u, kRegenRateDefault) : kRegenRateDefault;
    if (c->regenTimer >= delay) c->health = std::fmin(c->maxHealth, c->health + rate * dt);
  }
  c->lastHealth = c->health;
}

void Character_UpdateDuck(Character* c) {
  if (Character_IsPlayer(c)) return;
  const float dt = GameClock_Step();
  if (c->noiseLevel != 0 && c->postureType == 2 && c->coverHoldLeft > 0.0f) {
    c->coverRetryLeft -= dt;
    if (c->coverRetryLeft < 0.0f) {
      Character_SetPosture(c, 0);
      c->coverWaitLeft = c->coverWait;
      c->reactionLatch = 1;
    }
  }
  c->coverHoldLeft -= dt;
  c->coverWaitLeft -= dt;
  if (c->reactionLatch && c->coverWaitLeft < 0.0f) {
    Character_SetPosture(c, 2);
    c->reactionLatch = 0;
  }
}
