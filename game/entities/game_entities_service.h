// The game entities' answers to what earlier subsystems ask of them
// (the GameEntities... seams, docs/seams.md). One implementation, grown
// topic by topic: each topic defines its overrides in a file of its own
// (damage/, messages/, ...) and declares them here in a block of its own.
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
#include "animation/services/vehicle_service.h"

class GameEntitiesService : public GameEntitiesPlaneProbes,
                            public GameEntitiesXRay,
                            public GameEntitiesGhosts,
                            public GameEntitiesPlayerInfo,
                            public GameEntitiesPlayerTeams,
                            public GameEntitiesNetPlayers,
                            public GameEntitiesContacts,
                            public GameEntitiesDamage,
                            public GameEntitiesPhysObjects,
                            public GameEntitiesPickups,
                            public GameEntitiesTraps,
                            public GameEntitiesAreas,
                            public GameEntitiesAirlocks,
                            public GameEntitiesTriggers,
                            public GameEntitiesViewpoints,
                            public GameEntitiesSquads,
                            public GameEntitiesAiMarkup,
                            public GameEntitiesSniperPoints {
 public:
  // ---- damage: an amount from a responsible entity goes through the full
  // damage step of the entity (damage/game_entity_damage_step.cpp).
  bool GameEntity_DamageStep(uint32_t entityGuid, float amount, uint32_t responsible) override;
  // ---- the hit-part test of a body by GUID, without lead
  // (damage/body_hit_parts_service.cpp).
  bool Body_RayTestHitParts(uint32_t bodyGuid, const Vec3& origin, const Vec3& direction, float length,
                            int32_t* hitPart) override;
  // Effects
  // ---- the dissolve controllers of models (effects/plane_probe.cpp).
  bool PlaneProbe_Check(PlaneProbe* probe) override;
  void PlaneEffect_Stop(PlaneProbe* probe) override;
  void PlaneProbe_QueueDraw(PlaneProbe* probe, ModelInstance* model) override;
  void PlaneProbe_Destroy(PlaneProbe* probe) override;
  // The X-ray render state a cutscene character drives.
  PlaneProbe* PlaneProbe_CreateForModel(ModelInstance* model) override;
  void PlaneProbe_SetFirstPoint(PlaneProbe* probe, const Vec3& point) override;
  void PlaneProbe_SetSecondPoint(PlaneProbe* probe, const Vec3& point) override;
  void PlaneProbe_SetSecondValue(PlaneProbe* probe, float value) override;
  void PlaneProbe_SetActive(PlaneProbe* probe, bool active) override;
  void PlaneProbe_SetOrigin(PlaneProbe* probe, const Vec3& point) override;
  void PlaneProbe_SetDirectionPoint(PlaneProbe* probe, const Vec3& point) override;
  void PlaneProbe_SetRotation(PlaneProbe* probe, const Matrix3& rotation) override;
  void PlaneProbe_SetFirstValue(PlaneProbe* probe, float value) override;
  void PlaneProbe_SetModel(PlaneProbe* probe, ModelInstance* model) override;
  // ---- the bullet camera's X-ray render state on a body's render hook
  // (effects/effects_service.cpp).
  uint32_t Character_XRayModel(uint32_t guid) override;
  bool Body_XRayCapable(uint32_t guid) override;
  void XRayState_Enable(uint32_t guid, const Vec3& point, bool showsPiece) override;
  void XRayState_SetView(uint32_t guid, ObjectModel* referenceModel, const Vec3& reference, const Vec3& focus,
                         const Matrix3& frame, float strength) override;
  void XRayState_SetPiece(uint32_t guid, const Vec3& point, const Matrix3& frame, float weight) override;
  void XRayState_Clear(uint32_t guid) override;
  // ---- contact effects of hits (effects/timed_phys_object.cpp).
  void TimedPhysObject_SpawnAt(const Vec3& position, const Vec3& velocity, const Vec3& normal, uint32_t effectKey,
                               uint32_t tableKey, uint32_t decalSurface, uint32_t sourceGuid, uint32_t targetGuid,
                               uint32_t kind, int32_t boneHash, bool alternativeSound) override;
  // A material's contact-effect table and the world's default table.
  uint32_t Material_PhysObjectValue(uint32_t materialId) override;
  uint32_t DefaultPhysObjectValue() override;

  // AI markup: the sniper points and the tactical-node graph from the real
  // entities (ai_markup/sniper_point_service.cpp).
  bool SniperPoint_Find(uint32_t id, SniperPointView* out) override;
  bool SniperPoint_CanSee(uint32_t id, uint32_t targetId, uint32_t shooterId, uint32_t* slot,
                          uint32_t* index) override;
  bool SniperPoint_FindSlot(uint32_t id, uint32_t index, const Vec3& direction, uint32_t* slot) override;
  uint32_t SniperPoint_SectorOf(uint32_t id, uint32_t index, const Vec3& position) override;
  uint32_t SniperPoint_PickLookSlot(uint32_t id, uint32_t index, const Vec3& direction) override;
  bool SniperPoint_GetLookPoint(uint32_t id, uint32_t index, uint32_t slot, Vec3* direction) override;
  void SniperPoint_SetOccupied(uint32_t id, bool occupied) override;
  bool TacticalNode_Links(uint32_t id, uint32_t* ids, uint32_t max, uint32_t* count) override;
  uint32_t TacticalNodes_Count() override;
  bool TacticalNode_At(uint32_t index, uint32_t* id, Vec3* position) override;
  // The running sound maskers (ai_markup/sound_masker.cpp).
  bool SoundMasker_IsMasked(const Vec3& point, uint32_t kind) override;
  // The running viewpoints' counterparts (ai_markup/viewpoint.cpp).
  uint32_t Viewpoint_Count() override;
  bool Viewpoint_Get(uint32_t index, ViewpointView* out) override;

  // ---- Players and spawners: the PLAYERINFO entities and records
  // (players/player_info_service.cpp).
  PlayerInfoEntity* PlayerInfoRegistry_Find(uint32_t id) override;
  bool PlayerInfo_TeamIndex(uint32_t playerInfoId, uint32_t* team) override;
  bool PlayerInfo_RoleOfCharacter(uint32_t characterId, uint32_t* role) override;
  bool PlayerInfo_HandleMessage(uint32_t playerInfoId, NetMessage* message) override;
  PlayerInfoEntity* PlayerInfo_CreateFromRecord(const PlayerInfoRecord& record) override;
  void PlayerInfo_SetValueAndIndex(PlayerInfoEntity* entity, uint32_t value, uint32_t index) override;
  uint32_t PlayerInfo_Count() override;
  bool PlayerInfo_Get(uint32_t index, PlayerInfoView* out) override;
  bool PlayerInfo_FindByEntityOrBody(uint32_t guid, uint32_t* entityId, uint32_t* bodyId) override;
  void PlayerInfo_SetControlled(uint32_t playerInfoId, uint32_t actorId) override;
  bool LivePlayerRecordTime(uint32_t characterId, float* time) override;
  bool LocalPlayerCheckpointExists(uint8_t* exists) override;
  void NetPlayerRecords_BeginIteration() override;
  void NetPlayerRecords_EndIteration() override;
  uint32_t NetPlayerRecords_Count() override;
  bool NetPlayerRecords_At(uint32_t index, NetPlayerRecordView* out) override;
  void PlayerInfo_StampRestart(const char16_t* levelFile) override;

  // Squads and anchors (ai_markup/squad_service.cpp, anchor_point.cpp): the
  // squads' pools, a squad by id or a faction's default one, its members and
  // the knowledge they share; an anchor point's area; a cover point's
  // standing positions.
  void SquadPools_Create() override;
  void SquadPools_Free() override;
  SquadRecord* Squad_FindById(uint32_t squadId) override;
  SquadRecord* Squad_DefaultForFaction(uint32_t factionHash) override;
  bool Squad_Accepts(SquadRecord* squad, uint32_t memberId) override;
  bool Squad_HasMember(SquadRecord* squad, uint32_t memberId) override;
  void Squad_AddMember(SquadRecord* squad, uint32_t memberId) override;
  void Squad_MemberLeft(SquadRecord* squad, uint32_t memberId) override;
  bool Squad_HoldsKnowledge(SquadRecord* squad) override;
  void Squad_ShareKnowledge(SquadRecord* squad, const void* record, uint32_t sharerId) override;
  void Squad_MemberCalmed(SquadRecord* squad, uint32_t memberId) override;
  void Squad_HandTarget(SquadRecord* squad, uint32_t targetId) override;
  void Squad_ForgetShared(SquadRecord* squad, uint32_t entityId) override;
  void Squad_SetItemUsePause(SquadRecord* squad, float seconds) override;
  bool Anchor_Contains(uint32_t anchorId, const Vec3& position, bool* inside) override;
  bool Anchor_IsActive(uint32_t anchorId) override;
  void Anchor_AddUser(uint32_t anchorId, uint32_t userId) override;
  void Anchor_RemoveUser(uint32_t anchorId, uint32_t userId) override;
  // (cover_point_node.cpp) a cover point's standing positions and ranges.
  bool Coverpoint_Find(uint32_t id, CoverpointView* out) override;
  uint8_t Coverpoint_RangeTowards(uint32_t id, uint32_t position, const Vec3& direction) override;

  // ---- Physics objects and pickups: the context-probe markings of a game
  // physics object from its body (objects/physics_object_service.cpp).
  bool PhysObject_ContextMarkings(uint32_t guid, uint8_t markings[3]) override;
  // The model of the game object of a GUID (objects/physics_object_service.cpp).
  ModelInstance* ObjectTable_FindModelById(uint32_t guid) override;
  // ---- Damage volumes, zones, sudden death and camera volumes: a lethal
  // damage volume's hits (triggers/multi_damage_volume_service.cpp).
  bool MultiDamageVolume_IsLethal(uint32_t guid) override;
  // The sudden-death entity and the zones the match rules look up.
  Entity* SuddenDeathEntity_Find() override;
  bool ControlledZone_Get(uint32_t guid, Vec3* position, bool* selectable, bool* teamFlag,
                          uint32_t* linkedZone) override;
  // ---- wind, ghosts and markers: the level's wind field
  // (world/wind_world_classes.cpp).
  bool WindAffector_Current(Vec3* wind) override;
  // The player's ghost image (world/ghost_image.cpp) and the partner
  // ghost's colour hook.
  uint32_t GhostImage_Spawn(uint32_t playerId) override;
  void GhostImage_Show(uint32_t ghostId, bool visible, const Vec3& position, const Quat& orientation) override;
  void GhostMaterialHook_Install(bool install) override;
  // ---- Game triggers: the airlocks' runtime objects as the player's
  // movement walks them (triggers/airlock_service.cpp).
  uint32_t Airlock_Count() override;
  bool Airlock_Get(uint32_t index, AirlockView* out) override;
  float Airlock_SignedDistance(uint32_t index, const Vec3& point) override;
  float Airlock_RayCast(uint32_t index, const Vec3& origin, const Vec3& direction, Vec3* normal) override;
  bool Airlock_Contains(uint32_t index, const Vec3& point) override;
  bool Airlock_IntersectsBox(uint32_t index, const Vec3& lo, const Vec3& hi) override;
  // The interaction and search places' offers
  // (triggers/interaction_trigger_service.cpp).
  bool InteractionTriggers_Update(Actor* body, bool interact) override;
  bool SearchTriggers_Update(Actor* body, bool search) override;
  // ---- Traps and trip mines (objects/trap_service.cpp): a placement that
  // reaches a character (32877) places its trap on the host; the traps
  // whose boxes meet a box.
  bool Trap_HandleMessage(NetMessage* message, uint32_t targetId) override;
  uint32_t Traps_InBox(const float* boxMinMax6, uint32_t* ids, uint32_t max) override;
  uint32_t TrapEntity_Construct(uint32_t owner, uint32_t category, uint32_t key, const Vec3& point,
                                const Quat& rotation) override;
  uint32_t TrapEntity_ConstructVariant(uint32_t owner, uint32_t category, uint32_t key, const Vec3& point,
                                       const Quat& rotation, const Vec3& endPoint, const Quat& endRotation) override;
  bool Traps_RunningNear(const Vec3& point, float radius) override;

  // ---- Pickups: the pickup bodies as the characters read, take, claim and
  // carry them, and the host's entities (objects/pickup_service.cpp).
  bool Pickup_Find(uint32_t pickupId, uint32_t* kind, bool* taken) override;
  bool Pickup_Describe(uint32_t pickupId, PickupView* out) override;
  void Pickup_Touch(uint32_t pickupId, uint32_t characterId) override;
  void Pickup_PlaceAtBase(uint32_t pickupId, const Vec3& position) override;
  bool Pickup_View(uint32_t pickupId, PickupSearchView* out) override;
  void Pickup_Claim(uint32_t pickupId, uint32_t claimerId, bool onlyClaim, float time) override;
  void Pickup_SetCarried(uint32_t pickupId, bool carried) override;
  uint32_t InteractionTree_Query(const Vec3& boundsMin, const Vec3& boundsMax, uint32_t* ids, uint32_t max) override;
  // AI markup: a shoot-at point for the gunners (ai_markup/shoot_at_node.cpp).
  bool ShootAt_Find(uint32_t id, ShootAtView* out) override;
  // Thrown projectiles: a stuck one's pickup (objects/pickup_spawn_service.cpp).
  bool Pickup_Spawn(uint32_t id, const Vec3& position, const float* rows9, uint32_t key, int32_t quantity,
                    uint32_t team, bool vanishAtRest, bool awake, uint32_t ownerId) override;
};
