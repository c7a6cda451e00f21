// The fixture of the game triggers' tests: the squads' fixture (characters,
// the game's class rows, a started game) with players and soldiers placed
// at points, a box volume around the origin, and a recorder of the
// messages the triggers send.
#pragma once
#include <vector>

#include "game/characters/character/character.h"
#include "game/entities/players/player_info.h"
#include "game/entities/players/player_record.h"
#include "game/entities/tests/squad_markup_test_support.h"
#include "tools/game_trigger_writer.h"

// Every message routed to local delivery, copied.
class TriggerMessageLog final : public NetDeliveryHooks {
 public:
  struct Sent {
    uint16_t type;
    uint32_t destination;
    uint32_t target;
    std::vector<uint8_t> payload;
  };
  bool SendMessage(NetMessage* m) override { return Keep(m); }
  bool DeliverToEntity(NetMessage* m) override { return Keep(m); }
  bool Keep(NetMessage* m) {
    const uint8_t* p = static_cast<const uint8_t*>(m->payload);
    sent.push_back(Sent{m->type, m->destination, m->target,
                        std::vector<uint8_t>(p, p + (p ? m->payloadLength : 0))});
    return true;
  }
  uint32_t Count(uint16_t type) const {
    uint32_t n = 0;
    for (const Sent& s : sent) n += s.type == type;
    return n;
  }
  std::vector<Sent> sent;
};

class GameTriggerTest : public SquadMarkupTest {
 protected:
  void SetUp() override {
    SquadMarkupTest::SetUp();
    CharacterTree_Release();
  }
  // The character tree is built once a frame: characters placed after a
  // search need a new one.
  void TearDown() override {
    CharacterTree_Release();
    NetDeliveryHooks_Install(nullptr);
    SquadMarkupTest::TearDown();
    PlayerRecordTable_Clear();
  }
  // A running character at a point (a player's when `player`).
  Character* Placed(EntityGuid guid, Vec3 at, bool player, float health = 1.0f) {
    Character* c = MakeCharacter(guid);
    c->SetWorldPosition(at);
    c->ownState = c->inheritedState = 1;
    c->health = health;
    if (player) c->stateFlags |= kCharStatePlayer;
    return c;
  }
  // A player-info entity of the id whose actor is the GUID (999: none).
  PlayerInfoEntity* Player(uint32_t id, EntityGuid actor) {
    PlayerInfoEntity* e = Keep(PlayerInfoEntity_Construct(id));
    e->playerId = actor;
    return e;
  }
  static std::vector<uint8_t> Box() {
    const float box[6] = {-2, 2, -2, 2, -2, 2};
    return EngineClassWriter_BoxVolume(box);
  }
  void LogMessages() { NetDeliveryHooks_Install(&log); }
  TriggerMessageLog log;
};
