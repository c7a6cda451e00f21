// Feeds messages to a body's and a Character's handlers: byte 0 picks the
// handler (even: the body), byte 1 the message type from the handled list,
// byte 2 the sending machine (local, host, owner, stranger), the rest is
// the payload, of any length.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_messages.h"
#include "game/characters/character/character.h"
#include "game/characters/character/character_messages.h"
#include "game/flow/game_message_kinds.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "physics/world/physics_world.h"

namespace {
// One message is built from the input and handed to a freshly made Actor or Character, which is
// deleted before the physics world is reset. The type is always drawn from this table, so the
// fuzzer spends no inputs on other numbers. Physics, the actor sets and the net game are set up
// once per process and shared by later inputs.
const uint16_t kTypes[] = {2, 4, 41, 61, 105, 140, 152, 156, 184, 186, 187, 188, 189, kGameMsgStance,
    kGameMsgSquadManTurret, kGameMsgSquadLeaveTurret, kGameMsgTakeItem, kGameMsgStowItem, kGameMsgAIControlPlayer,
    kGameMsgPlayerControlReturn, kGameMsgTakeAnchor, kGameMsgLeaveAnchor, kGameMsgEmerge, kGameMsgUnemerge,
    kGameMsgBlockActions, kGameMsgUnblockActions, kGameMsgLookAt, kGameMsgClearLookAt, kGameMsgGrantItem,
    kGameMsgHeartRateRest, kGameMsgPlayerStatePlain, kGameMsgPlayerStatePacked, kGameMsgIncapacitate,
    kGameMsgReviveStart, kGameMsgReviveStop, kGameMsgReviveDone, kGameMsgReviveGetUp, kGameMsgProjectileLaunch,
    kGameMsgLookBlend, kGameMsgItemSubState, kGameMsgItemRequest, kGameMsgItemAction, kGameMsgItemUse, kGameMsgItemFire,
    kGameMsgItemUseValues, kGameMsgScopeGlint, kGameMsgPlaySound, kGameMsgNearMiss, kGameMsgPickupTaken,
    kGameMsgCorpseSearched, kGameMsgDismountClip, kGameMsgDismountMoves, kGameMsgDismountSideJump,
    kGameMsgTankCommanderSetup, kGameMsgFacialAnim, kGameMsgKilledInVehicle, kGameMsgShotSummary, kGameMsgCorpseClaim,
    kGameMsgOtherItem, kGameMsgRespawnPlace, kGameMsgTakedownCopy, kGameMsgBulletCamRemaining, kGameMsgDeathNotice,
    kGameMsgTeamCall, kGameMsgAmmoResyncA};
const uint32_t kSenders[] = {kNetMachineLocal, 1, 2, 3};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The comma expression runs the three set-up calls in order, on the first call only, even if
  // that input is then refused for its size.
  static bool ready = (Physics_Init(), ActorSets_Init(), NetGame_Begin([](NetMessage*) { return true; }), true);
  (void)ready;
  if (size < 3 || size > 1024 + 3) return 0;
  NetGame_Get()->hostPlayerId = 1;
  // With the host set to 1 and every object owned by 2, sender 1 is the host, 2 the owner and 3
  // neither.
  NetGame_Get()->ownerOf = [](uint32_t) { return 2u; };
  // The copy gives the handler writable bytes in a block of the payload's own size, apart from the
  // three selector bytes.
  std::vector<uint8_t> payload(data + 3, data + size);
  NetMessage m{};
  // The modulo keeps any byte inside the table; byte 1 at 0 gives type 2, at 3 type 61.
  m.type = kTypes[data[1] % (sizeof kTypes / sizeof kTypes[0])];
  m.sender = kSenders[data[2] % 4];
  m.payload = payload.empty() ? nullptr : payload.data();
  m.payloadLength = uint16_t(payload.size());
  // 1400 is also the id given to the object below, so the message is addressed to it.
  m.target = m.destination = 1400;
  m.time = 1.0f;
  if (data[0] % 2 == 0) {
    auto* a = new Actor(1400);
    Actor_HandleMessage(a, &m);
    delete a;
  } else {
    auto* c = new Character(1400);
    Character_HandleMessage(c, &m);
    delete c;
  }
  Physics_Reset();
  return 0;
}
