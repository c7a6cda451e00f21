// Feeds the projectile's records to their readers: the create record (152),
// the throw request (32834), the launch (32835) and the trap placement (32877) ({u8 kind, u8 sender: 0
// this machine, 1 the host, 2 the thrower's machine, else a stranger,
// payload}).
#include <cstddef>
#include <cstdint>

#include "game/weapons/items/trap_item.h"
#include "game/weapons/projectiles/projectile_logic.h"
#include "game/weapons/projectiles/projectile_messages.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"

namespace {
bool FuzzSystemHandler(NetMessage*) { return true; }
uint32_t FuzzOwner(uint32_t) { return 7; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 512) return 0;
  if (!NetGame_Get()) {
    NetGame_Begin(FuzzSystemHandler);
    NetGame_Get()->networked = true;
    NetGame_Get()->hostPlayerId = 1000;
    NetGame_Get()->localPlayerId = 1000;
    NetGame_Get()->ownerOf = FuzzOwner;
  }
  static const uint32_t kSenders[] = {kNetMachineLocal, 1000, 7, 3};
  NetMessage m{};
  m.sender = kSenders[data[1] & 3];
  m.payloadLength = uint16_t(size - 2);
  m.payload = const_cast<uint8_t*>(data + 2);
  switch (data[0] % 4) {
    case 0: {
      m.type = 152;
      m.subtype = uint16_t(kProjectileClassId);
      ProjectileCreateFields f;
      ProjectileCreateRecord_Accept(&m, &f);
      break;
    }
    case 1: {
      m.type = kMsgThrowRequest;
      ThrowRequest r;
      ThrowRequest_Accept(&m, 5000, &r);
      break;
    }
    case 3: {
      m.type = kMsgTrapPlaced;
      TrapPlacement p;
      TrapPlacement_Accept(&m, 5000, &p);
      break;
    }
    default: {
      m.type = kMsgProjectileLaunch;
      ProjectileLaunch l;
      if (ProjectileLaunch_Accept(&m, 5000, &l)) {
        Matrix3 identity = Matrix3_Identity();
        ProjectileLogic_InitialSpin(identity, l.velocity, l.damageScale);
      }
      break;
    }
  }
  return 0;
}
