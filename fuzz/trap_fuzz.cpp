// Feeds what reaches traps and trip mines from outside: placement records
// (message 32877, 0 to 64 bytes), the saved trap and trip-mine records and
// the state stream of message 153 to their bodies.
// Input: a selector byte (0 placement, 1 trap record, 2 trip-mine record,
// 3 trip-mine body state), then the payload or record.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "animation/services/game_entities_plane_probes.h"
#include "game/cameras/services/game_entities_x_ray.h"
#include "game/flow/services/game_entities_ghosts.h"
#include "game/flow/services/game_entities_player_info.h"
#include "game/characters/services/game_entities_player_teams.h"
#include "game/flow/services/game_entities_net_players.h"
#include "animation/services/game_entities_contacts.h"
#include "game/entities/base/services/game_entities_damage.h"
#include "animation/services/game_entities_phys_objects.h"
#include "game/characters/services/game_entities_pickups.h"
#include "game/characters/services/game_entities_traps.h"
#include "game/characters/services/game_entities_areas.h"
#include "game/player/services/game_entities_airlocks.h"
#include "game/player/services/game_entities_triggers.h"
#include "game/cameras/services/game_entities_viewpoints.h"
#include "game/characters/services/game_entities_squads.h"
#include "ai/actors/tasks/services/game_entities_ai_markup.h"
#include "ai/actors/tasks/services/game_entities_sniper_points.h"
#include "foundation/streams/memory_stream.h"
#include "game/entities/game_entities.h"
#include "game/entities/game_entities_service.h"
#include "game/entities/objects/trap.h"
#include "game/entities/objects/trip_mine.h"
#include "network/base/net_message.h"

// One input drives one case, and the state behind the cases lives for different spans. The
// installed services, the trap of case 1 and the trip mine of case 2 are statics that last for the
// whole process, so a later record loads into an object that earlier ones have already filled. The
// placed trap of case 0 and the body of case 3 last for a single input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1024) return 0;
  // Placements make their traps through the game entities' service.
  static const bool installed = [] {
    // The static's initialiser runs on the first input that passes the size check, and every
    // installer fills in the same service object.
    GameEntitiesService* s = GameEntities_Service();
    GameEntitiesPlaneProbes_Install(s);
    GameEntitiesXRay_Install(s);
    GameEntitiesGhosts_Install(s);
    GameEntitiesPlayerInfo_Install(s);
    GameEntitiesPlayerTeams_Install(s);
    GameEntitiesNetPlayers_Install(s);
    GameEntitiesContacts_Install(s);
    GameEntitiesDamage_Install(s);
    GameEntitiesPhysObjects_Install(s);
    GameEntitiesPickups_Install(s);
    GameEntitiesTraps_Install(s);
    GameEntitiesAreas_Install(s);
    GameEntitiesAirlocks_Install(s);
    GameEntitiesTriggers_Install(s);
    GameEntitiesViewpoints_Install(s);
    GameEntitiesSquads_Install(s);
    GameEntitiesAiMarkup_Install(s);
    GameEntitiesSniperPoints_Install(s);
    return true;
  }();
  (void)installed;
  // Copying gives the payload a heap block of its own, apart from the selector byte. An input of
  // one byte leaves the vector empty.
  std::vector<uint8_t> payload(data + 1, data + size);
  // Two bits remain after the mask, so default means 3 alone: a selector of 6 picks case 2 and 7
  // picks the trip-mine body.
  switch (data[0] & 3) {
    case 0: {
      if (payload.size() > 64) return 0;
      NetMessage m{};
      m.type = kMsgTrapPlaced;
      // An empty vector's data() may or may not be null, so an empty payload is passed as an
      // explicit null with length 0.
      m.payload = payload.empty() ? nullptr : payload.data();
      m.payloadLength = uint16_t(payload.size());
      m.sender = kNetMachineLocal;
      m.target = 5000;
      TrapPlacement p;
      // The placement is used only once the accept call has returned true. The trap made from it
      // belongs to this line, and deleting a null result does nothing.
      if (TrapPlacement_Accept(&m, 5000, &p)) delete Trap_PlaceFromRecord(p, 5000);
      break;
    }
    case 1: {
      static Trap* trap = static_cast<Trap*>(Trap_Create(5001));
      MemReadStream s(payload.data(), uint32_t(payload.size()));
      ChunkReader_EnterBody(&s, uint32_t(payload.size()));
      if (trap) Trap_Load(trap, &s);
      break;
    }
    case 2: {
      static TripMine* mine = static_cast<TripMine*>(TripMine_Create(5002));
      MemReadStream s(payload.data(), uint32_t(payload.size()));
      ChunkReader_EnterBody(&s, uint32_t(payload.size()));
      if (mine) TripMine_Load(mine, &s);
      break;
    }
    default: {
      TripMineBody body(5003);
      MemReadStream s(payload.data(), uint32_t(payload.size()));
      ChunkReader_EnterBody(&s, uint32_t(payload.size()));
      body.ReadState(&s, 1.0f);
      break;
    }
  }
  return 0;
}
