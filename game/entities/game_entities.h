// Installation of the game's entity classes: the real GameEntitiesService
// (game_entities_service.h), the game's rows appended to the entity class
// table (CorvaneEntityClasses_AddRows), the game's message types added at
// the end of the engine's message-type table and the orphan filter of the
// entity framework's delivery.
//
//   AIActors_Install();
//   GameEntities_Install();
#pragma once

class GameEntitiesService;

GameEntitiesService* GameEntities_Service();
void GameEntities_Install();
// The game's own rows of the two entity class registries, run inside
// CorvaneEntityClasses_Register.
void GameEntities_RegisterClasses();
