// Feeds equipment messages to a holder with a weapon slot and an item slot
// ({u16 type, u8 sender: 0 this machine, 1 the host, 2 the owner, else a
// stranger, u8 authority, payload}), then steps the switch.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "animation/services/game_weapons_records.h"
#include "game/weapons/items/weapon_holder.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"

namespace {
bool FuzzSystemHandler(NetMessage*) { return true; }
uint32_t FuzzOwner(uint32_t) { return 7; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || size > 1024) return 0;
  if (!NetGame_Get()) {
    NetGame_Begin(FuzzSystemHandler);
    NetGame_Get()->hostPlayerId = 1000;
    NetGame_Get()->ownerOf = FuzzOwner;
  }
  WeaponHolder* h = WeaponHolder_Create();
  if (!h) return 0;
  h->ownerId = 5000;
  WeaponSlot* weapons = WeaponSlot_Create(h, kWeaponGroupWeapon, 0, true);
  WeaponSlot* items = WeaponSlot_Create(h, kWeaponGroupItem, 1, false);
  for (WeaponSlot* s : {weapons, items}) {
    if (!s) continue;
    for (uint32_t id : {0x99u, 0x77u}) {
      WeaponItem* i = new WeaponItem(3, s, id);
      i->capabilities = 0x1FF;
      if (!i->inSlot) delete i;
    }
  }
  WeaponHolder_SetAuthority(h, data[3] & 1);
  uint16_t type;
  std::memcpy(&type, data, 2);
  static const uint32_t kSenders[] = {kNetMachineLocal, 1000, 7, 3};
  NetMessage m{};
  m.type = type;
  m.sender = kSenders[data[2] & 3];
  m.payloadLength = uint16_t(size - 4);
  m.payload = const_cast<uint8_t*>(data + 4);
  WeaponHolder_HandleMessage(h, &m);
  for (int frame = 0; frame < 4; ++frame) WeaponHolder_CallSlotsEvent11(h);
  WeaponHolder_Free(h);
  return 0;
}
