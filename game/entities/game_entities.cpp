#include "game/entities/game_entities.h"

#include "app/engine.h"
#include "entity/core/entity_delivery.h"
#include "entity/messages/message_types.h"
#include "game/entities/base/game_entity_classes.h"
#include "game/entities/game_entities_service.h"
#include "game/entities/messages/game_message_types.h"
#include "game/entities/messages/orphan_filter.h"
#include "game/entities/players/player_info.h"
#include "game/entities/ai_markup/spawn_spawners.h"

namespace {
GameEntitiesService g_gameEntitiesService;
}  // namespace

GameEntitiesService* GameEntities_Service() { return &g_gameEntitiesService; }

void GameEntities_RegisterClasses() {
  // Each game class adds its two rows here, in a block naming its class.
  // ---- Players and spawners
  PlayerInfo_RegisterClasses();
  CorvaneSpawners_RegisterClasses();
}

void GameEntities_Install() {
  GameEntityService_Install(&g_gameEntitiesService);
  CorvaneEntityClasses_AddRows(&GameEntities_RegisterClasses);
  // The game's message types join the engine's table at its end.
  MessageTypes_SetGameHook(&CorvaneMessageTypes_Register);
  // The orphan filter; the delivery hook stays what an earlier library set.
  Delivery_SetGameHooks(Delivery_GameHook(), &Game_IsOrphanMessageAccepted);
  // ---- Players and spawners: the players' trace switch, after the
  // characters' second initialisation.
  Engine_AddStep(kEnginePhaseInitSecond, 12090, "Players_Init", &PlayerInfo_InitSecond);
}
