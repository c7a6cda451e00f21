// The eighteen seams the game entities answer (plane probes, X-ray, ghosts,
// player info, teams, network players, contacts, damage, physics objects,
// pickups, traps, areas, airlocks, triggers, viewpoints, squads, AI markup
// and sniper points), reset as one in tests:
//
//   GameEntitySeams_Reset();  // every one back to its null default
//
// Header-only: a test that includes it links the libraries that hold them.
#pragma once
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

// Every game-entity seam back to its null default.
inline void GameEntitySeams_Reset() {
  GameEntitiesPlaneProbes_Install(nullptr);
  GameEntitiesXRay_Install(nullptr);
  GameEntitiesGhosts_Install(nullptr);
  GameEntitiesPlayerInfo_Install(nullptr);
  GameEntitiesPlayerTeams_Install(nullptr);
  GameEntitiesNetPlayers_Install(nullptr);
  GameEntitiesContacts_Install(nullptr);
  GameEntitiesDamage_Install(nullptr);
  GameEntitiesPhysObjects_Install(nullptr);
  GameEntitiesPickups_Install(nullptr);
  GameEntitiesTraps_Install(nullptr);
  GameEntitiesAreas_Install(nullptr);
  GameEntitiesAirlocks_Install(nullptr);
  GameEntitiesTriggers_Install(nullptr);
  GameEntitiesViewpoints_Install(nullptr);
  GameEntitiesSquads_Install(nullptr);
  GameEntitiesAiMarkup_Install(nullptr);
  GameEntitiesSniperPoints_Install(nullptr);
}
