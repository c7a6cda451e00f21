// Feeds what peers send a player's objects and the saved PLAYERINFO record.
// Input: a selector byte (0 state 152 to a record, 1 announce 153 making a
// record, 2 hit report 32893 to the local record, 3 the entity's saved
// record), then the payload or record.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "animation/services/game_player_local.h"
#include "foundation/streams/memory_stream.h"
#include "game/entities/players/player_info.h"
#include "game/entities/players/player_record.h"
#include "game/flow/game_message_kinds.h"
#include "network/base/net_message.h"

namespace {
class LocalPlayers final : public GamePlayerLocal {
 public:
  bool IsLocalPlayerEntity(uint32_t id) override { return id == 1000; }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1024) return 0;
  static LocalPlayers players;
  static bool installed = (GamePlayerLocal_Install(&players), true);
  (void)installed;
  std::vector<uint8_t> payload(data + 1, data + size);
  NetMessage m{};
  m.payload = payload.empty() ? nullptr : payload.data();
  m.payloadLength = uint16_t(payload.size());
  m.sender = kNetMachineLocal;
  m.target = 1000;
  m.destination = kNetDestLocalObject;
  m.time = 1.0f;
  // Each input starts from an empty player-record table and leaves it so.
  PlayerInfo* record = new PlayerInfo(1000);
  record->record = PlayerRecordTable_FindOrCreate(1000);
  switch (data[0] & 3) {
    case 0:
      m.type = 152;
      PlayerInfo_HandleMessage(record, &m);
      break;
    case 1: {
      m.type = 153;
      m.target = 1001;
      RuntimeObject* made = PlayerInfo_CreateFromMessage(&m);
      delete made;
      break;
    }
    case 2:
      m.type = kGameMsgShotSummary;
      PlayerInfo_HandleMessage(record, &m);
      break;
    default: {
      static PlayerInfoEntity* entity = PlayerInfoEntity_Create(1002);
      if (!entity) break;
      MemReadStream s(payload.data(), uint32_t(payload.size()));
      PlayerInfoEntity_Load(entity, &s);
      break;
    }
  }
  delete record;
  PlayerInfo_ReleaseRecords();
  return 0;
}
