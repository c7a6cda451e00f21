#include "game/entities/game_entities.h"

#include "app/engine.h"
#include "entity/core/entity_delivery.h"
#include "entity/core/entity_registry.h"
#include "game/entities/ai_markup/anchor_point.h"
#include "game/entities/ai_markup/cover_point_node.h"
#include "game/entities/ai_markup/guard_zone_entity.h"
#include "game/entities/ai_markup/infantry_squad.h"
#include "game/entities/ai_markup/squad_markup_trace.h"
#include "entity/messages/message_types.h"
#include "game/entities/ai_markup/ai_markup_classes.h"
#include "game/entities/base/game_entity_classes.h"
#include "game/entities/effects/plane_probe.h"
#include "game/entities/effects/timed_phys_object.h"
#include "game/characters/character/character_damage.h"
#include "game/entities/damage/character_damage_rules.h"
#include "game/entities/game_character_methods.h"
#include "game/entities/game_entities_service.h"
#include "game/entities/messages/game_message_types.h"
#include "game/entities/messages/orphan_filter.h"
#include "game/entities/players/player_info.h"
#include "game/entities/ai_markup/spawn_spawners.h"
#include "game/entities/objects/physics_object.h"
#include "app/console_registry.h"
#include "game/entities/triggers/controlled_zone.h"
#include "game/entities/triggers/multi_damage_volume.h"
#include "game/entities/world/camera_volume.h"
#include "game/entities/world/sudden_death.h"
#include "game/entities/world/wind_world_classes.h"
#include "game/entities/triggers/volume_trigger.h"
#include "game/entities/objects/trap.h"
#include "game/entities/objects/pickup.h"
#include "game/entities/objects/lift.h"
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

namespace {
GameEntitiesService g_gameEntitiesService;

// The game's contact-effect handler takes over the engine's at start-up;
// its objects are freed between levels and at shutdown.
void ContactEffects_Init() {
  ContactEffectHandler_Install(GameContactEffectHandler_Get());
  ContactEffectHandler_Current()->Init();
  ContactEffects_RegisterTrace();
}
void ContactEffects_Clear() { ContactEffectHandler_Current()->ClearAll(); }
}  // namespace

GameEntitiesService* GameEntities_Service() { return &g_gameEntitiesService; }

// AI markup: what the Character asks of the game's entities.
GameCharacterMethods* GameEntities_CharacterMethods() {
  static GameCharacterMethods methods;
  return &methods;
}

void GameEntities_RegisterClasses() {
  // Each game class adds its two rows here, in a block naming its class.
  // AI markup: GS2 node and attractor, sniper point, tactical node, shoot-at
  // node, sound masker, oriented node, markup volume, viewpoint.
  AIMarkup_RegisterClasses();
  // ---- Players and spawners
  PlayerInfo_RegisterClasses();
  CorvaneSpawners_RegisterClasses();
  // Squads and anchors: the anchor point, the game's guard zone and cover
  // point (the squad's row comes with its concrete class).
  EntityRegistry_RegisterEntity(EntityClassEntry{kAnchorPointClassId, kAnchorPointClassName, &AnchorPoint_Create, nullptr});
  EntityRegistry_RegisterEntity(
      EntityClassEntry{kCorvaneGuardZoneClassId, kCorvaneGuardZoneClassName, &CorvaneGuardZone_Create, nullptr});
  EntityRegistry_RegisterEntity(EntityClassEntry{kCorvaneCoverpointNodeClassId, kCorvaneCoverpointNodeClassName,
                                                 &CorvaneCoverpointNode_Create, nullptr});
  // ---- Physics objects and pickups: class 7's pair.
  PhysicsObjects_RegisterClasses();
  // ---- infantry squads: the concrete squad class
  EntityRegistry_RegisterEntity(EntityClassEntry{kSquadClassId, kInfantrySquadClassName, &InfantrySquad_Create, nullptr});
  // ---- Damage volumes, zones, sudden death and camera volumes: the game's
  // damage volume (32), the sudden-death hook, the camera volume's entity
  // and the body made from its level chunk (51).
  EntityRegistry_RegisterEntity(
      EntityClassEntry{kMultiDamageVolumeClassId, kMultiDamageVolumeClassName, &CorvaneMultiDamageVolume_Create, nullptr});
  EntityRegistry_RegisterEntity(
      EntityClassEntry{kSuddenDeathClassId, kSuddenDeathClassName, &SuddenDeathEntity_Create, nullptr});
  EntityRegistry_RegisterEntity(
      EntityClassEntry{kCameraVolumeClassId, kCameraVolumeClassName, &CorvaneCameraVolume_Create, nullptr});
  EntityRegistry_RegisterRuntime(RuntimeClassEntry{kCameraVolumeClassId, kCameraVolumeClassName, nullptr, nullptr,
                                                   &CorvaneCameraVolumeBody_CreateFromChunk});
  // The controlled zone: its state descriptor and the runtime its 153 makes.
  EntityRegistry_RegisterEntity(EntityClassEntry{kControlledZoneClassId, kControlledZoneClassName,
                                                 &ControlledZone_Create, &ControlledZone_BuildDescriptor});
  EntityRegistry_RegisterRuntime(RuntimeClassEntry{kControlledZoneClassId, kControlledZoneClassName, nullptr,
                                                   &ControlledZoneRuntime_CreateFrom153, nullptr});
  // ---- wind, ghosts and markers: the wind affector, the ammunition marker
  // and the game's objective marker.
  WindAndMarkers_RegisterClasses();
  // ---- Game triggers: the volume trigger, the airlock and the state trigger.
  GameTriggers_RegisterClasses();
  // ---- Traps and trip mines: classes 32781 and 32789, bodies on 153.
  Traps_RegisterClasses();
  // ---- Pickups: class 92's pair.
  Pickups_RegisterClasses();
  // ---- Lifts: class 21's pair, the body made by the lift's first 152.
  Lifts_RegisterClasses();
}

void GameEntities_Install() {
  GameEntitiesPlaneProbes_Install(&g_gameEntitiesService);
  GameEntitiesXRay_Install(&g_gameEntitiesService);
  GameEntitiesGhosts_Install(&g_gameEntitiesService);
  GameEntitiesPlayerInfo_Install(&g_gameEntitiesService);
  GameEntitiesPlayerTeams_Install(&g_gameEntitiesService);
  GameEntitiesNetPlayers_Install(&g_gameEntitiesService);
  GameEntitiesContacts_Install(&g_gameEntitiesService);
  GameEntitiesDamage_Install(&g_gameEntitiesService);
  GameEntitiesPhysObjects_Install(&g_gameEntitiesService);
  GameEntitiesPickups_Install(&g_gameEntitiesService);
  GameEntitiesTraps_Install(&g_gameEntitiesService);
  GameEntitiesAreas_Install(&g_gameEntitiesService);
  GameEntitiesAirlocks_Install(&g_gameEntitiesService);
  GameEntitiesTriggers_Install(&g_gameEntitiesService);
  GameEntitiesViewpoints_Install(&g_gameEntitiesService);
  GameEntitiesSquads_Install(&g_gameEntitiesService);
  GameEntitiesAiMarkup_Install(&g_gameEntitiesService);
  GameEntitiesSniperPoints_Install(&g_gameEntitiesService);
  CorvaneEntityClasses_AddRows(&GameEntities_RegisterClasses);
  // AI markup: the sniper points' trace switch.
  AIMarkup_RegisterConsole();
  // The game's message types join the engine's table at its end.
  GameMessageTypesHook_Install(&CorvaneMessageTypes_Register);
  // The orphan filter; the delivery hook stays what an earlier library set.
  Delivery_SetGameHooks(Delivery_GameHook(), &Game_IsOrphanMessageAccepted);
  // Effects: the skin-effect draw queue's pool with the game's start-up.
  Engine_AddStep(kEnginePhaseInitSecond, 6120, "SkinEffectQueue_Init", &SkinEffectQueue_Init);
  Engine_AddStep(kEnginePhaseInitSecond, 0, "PhysicsObjectsModule_Init", &ContactEffects_Init);
  Engine_AddStep(kEnginePhaseShutdown, 0, "PhysicsObjectsModule_Shutdown", &ContactEffects_Clear);
  Engine_AddStep(kEnginePhaseUnloadLevel, 0, "PhysicsObjectsModule_LevelReset", &ContactEffects_Clear);
  // The level's contacts end while the clock that timed them still runs
  // (the unload resets the frame clock at 6060): their ages stay true.
  Engine_AddStep(kEnginePhaseUnloadLevel, 6050, "ContactEffects_EndLevelContacts", &ContactEffects_Clear);
  // ---- Players and spawners: the players' trace switch, after the
  // characters' second initialisation.
  Engine_AddStep(kEnginePhaseInitSecond, 12090, "Players_Init", &PlayerInfo_InitSecond);
  Engine_AddStep(kEnginePhaseInitSecond, 12091, "Spawners_Init", &CorvaneSpawners_InitSecond);
  // The player-record table frees its records after the level's entities
  // (unload) and with the entity manager (shutdown).
  Engine_AddStep(kEnginePhaseUnloadLevel, 4150, "PlayerRecords_Clear", &PlayerInfo_ReleaseRecords);
  Engine_AddStep(kEnginePhaseShutdown, 8010, "PlayerRecords_Clear", &PlayerInfo_ReleaseRecords);
  // Squads and anchors: their trace switch.
  SquadsAndAnchors_Install();
  // ---- Physics objects and pickups: their trace switch.
  PhysicsObjects_Install();
  // ---- Damage volumes, zones, sudden death and camera volumes: the damage
  // volumes' trace switch.
  Console_RegisterVariable(u"Corvane.TraceDamageVolumes", kConsoleVarBool,
                           ConsoleVarDesc_Bool(MultiDamageVolume_TraceSwitch()));
  // ---- wind, ghosts and markers: the wind trace switch.
  WindAndMarkers_Install();
  // ---- Traps and trip mines: their trace switch.
  Engine_AddStep(kEnginePhaseInitSecond, 12091, "Traps_Init", &Traps_RegisterConsole);
  // ---- Game triggers: their trace switch.
  Console_RegisterVariable(u"Corvane.TraceTriggers", kConsoleVarBool, ConsoleVarDesc_Bool(GameTriggers_TraceSwitch()));
  // ---- Lifts: their trace switch.
  Console_RegisterVariable(u"Corvane.TraceLifts", kConsoleVarBool, ConsoleVarDesc_Bool(Lifts_TraceSwitch()));
  // AI markup: the characters find the markup volume they stand in; their
  // drops become the game's pickups.
  CharacterMethodsService_Install(GameEntities_CharacterMethods());
  // The Character's damage rules: friendly fire, teams and death drops.
  CharacterDamageRules_Install(GameEntities_CharacterDamageRules());
}
