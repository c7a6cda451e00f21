// What animation and game flow need of the game entity classes (vehicle
// seats, player-info records, keyed objects, timed physics objects). The
// null default has none of them.
// Tests install recording doubles; null restores the default.
#pragma once
#include <cstdint>

// One player-info record as the checkpoint reads it: the character (its
// health, state, placed position and facing), its controller's mode flags,
// its in-world body and the record's value.
struct PlayerInfoView {
  uint8_t characterExists = 0;
  float health = 0.0f;
  int32_t characterState = 0;
  uint8_t hasController = 0;
  uint32_t controllerFlags = 0;
  uint8_t bodyExists = 0;
  uint8_t bodyForbidsSave = 0;  // the body's move forbids saving
  uint32_t bodyFlags = 0;
  float position[3] = {};
  float facing[3] = {};
  uint32_t value = 0;
};

class GameEntityService {
 public:
  virtual ~GameEntityService() = default;
  // Any of the 8 seats of any vehicle in the vehicle registry occupied.
  virtual bool Vehicles_AnySeatOccupied() { return false; }
  // Player-info records: the number of slots, and slot i (false when empty).
  virtual uint32_t PlayerInfo_Count() { return 0; }
  virtual bool PlayerInfo_Get(uint32_t /*index*/, PlayerInfoView* /*out*/) { return false; }
  // The co-operative partner's entity id (0 when none) and the local
  // player's (999 when none).
  virtual uint32_t Game_GetPartnerPlayerId() { return 0; }
  virtual uint32_t LocalPlayerEntityId() { return 999; }
  // The checkpoint-exists byte of the local player's network player record
  // (PlayerInfo_FindById of the local player); false without a record.
  virtual bool LocalPlayerCheckpointExists(uint8_t* /*exists*/) { return false; }
};

GameEntityService* GameEntityService_Get();
void GameEntityService_Install(GameEntityService* service);
