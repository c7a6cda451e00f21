// What animation and game flow need of the game entity classes (vehicle
// seats, player-info records, keyed objects, timed physics objects). The
// null default has none of them.
// Tests install recording doubles; null restores the default.
#pragma once
#include "foundation/math/quat.h"
#include "foundation/math/vec.h"
#include <cstdint>

class ModelInstance;
class ObjectModel;
struct Matrix3;
class Entity;
struct Actor;
struct Quat;
struct PlaneProbe;
struct NetMessage;
struct SquadRecord;
struct SniperPointView;
struct ShootAtView;
// The level file name a restart gives every player-info record (64
// characters and the terminator).
constexpr uint32_t kPlayerInfoLevelFileLength = 65;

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
  // ---- what the entity-following camera walks the records for: the
  // record's entity and character (999 none), the character's two spawn
  // bytes and the record's team (4 none).
  uint32_t entityId = 999;
  uint32_t characterId = 999;
  uint8_t spawnedA = 0;
  uint8_t spawnedB = 0;
  uint32_t team = 4;
};

// A VIEWPOINT entity as the entity-following camera reads it.
struct ViewpointView {
  uint32_t id = 999;
  uint8_t enabledA = 0;
  uint8_t enabledB = 0;
  uint8_t wantsSubject = 0;  // the viewpoint looks at a subject
  float position[3] = {};
  float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // rows
};

struct Vec3;
struct PlayerInfoEntity;

// A network player record as the game flow's queries read it.
struct NetPlayerRecordView {
  uint32_t entityId = 999;
  uint8_t removed = 0;
  uint8_t paused = 0;
  uint8_t secondFlag = 0;
  uint8_t wantsPausePage = 0;
  uint8_t checkpointExists = 0;
  uint32_t pauseLevelId = 0;
};

// A saved player-info record: the player's id and the owned saved state of
// its PLAYERINFO entity (std::malloc'd; the store frees it).
struct PlayerInfoRecord {
  uint32_t id = 999;
  uint8_t* savedState = nullptr;
  uint32_t savedSize = 0;
};

// A pickup body as a Character taking it reads it: its kind (1 weapon, 2
// ammunition, 3 item, 4 nothing, 5 server item, 6 flag, 7 score item), its
// taken and at-base bits, the team index of a flag, the value, item,
// definition and ammunition words, count and force flag, and the owner and
// extra words of a score item.
struct PickupView {
  uint32_t kind = 4;
  bool taken = false;
  bool atBase = false;
  uint32_t teamIndex = 0;
  uint32_t value = 0;
  uint32_t itemKey = 0;
  uint32_t definition = 0;
  uint32_t ammoKey = 0;
  int32_t count = 0;
  bool forced = false;
  uint32_t ownerId = 999;
  uint32_t extra = 0;
};

// The score items a player-info record has collected: the total, the
// running count towards the next unit and the player's score.
struct PlayerScoreItems {
  uint32_t collected = 0;
  uint32_t running = 0;
  int32_t score = 0;
};

// A pickup as the interaction search reads it: kind (1 weapon, 2
// ammunition, 3 item, 4 weapon crate, 5 free, 6 flag, 7 score item), its
// definition (weapon, item, ammunition key or crate weapon by kind), count,
// owner player id (score items), last use time (accumulated frame time),
// flag word (bit 1 blocked, 2 tested against box B, 3 ammunition without
// weapon, 4 team-locked, 5 claimed, 6-8 team), take sounds, transform
// (orientation rows) and model bounds; `accepted` when its tree node is
// accepted and it is not pending destruction.
struct PickupSearchView {
  uint32_t guid = 999;
  uint32_t kind = 0;
  uint32_t definition = 0;
  int32_t count = 0;
  uint32_t ownerPlayerId = 999;
  float lastUseTime = -1.0e30f;
  uint32_t flags = 0;
  uint32_t takeSound = 0;
  uint32_t remoteTakeSound = 0;
  Vec3 position{0, 0, 0};
  float orientation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  Vec3 boundsMin{0, 0, 0};
  Vec3 boundsMax{0, 0, 0};
  bool accepted = true;
};

// One live AIRLOCK entity as the player's movement reads it.
struct AirlockView {
  bool keepOut = false;
  bool open = false;
  bool disabled = false;
  bool hasVolume = false;
  Vec3 inward{0, 0, 1};
};

// A cover point entity as the AI's cover tasks read it: position, packed
// orientation (smallest three), flags (bit 0 low cover, bits 1-2 the
// number of standing positions, bit 3 a per-position range table), the eye
// height and per standing position its point and Euler angles.
struct CoverpointView {
  Vec3 position{0, 0, 0};
  uint32_t orientation = 0;
  uint32_t flags = 0;
  float eyeHeight = 0.0f;
  Vec3 points[3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  Vec3 angles[3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
};
inline uint32_t Coverpoint_PositionCount(const CoverpointView& c) { return (c.flags >> 1) & 3u; }
class GameEntityService {
 public:
  virtual ~GameEntityService() = default;
  // The model of the live object of this GUID (ObjectTable_FindById with
  // dead objects skipped); null when there is none.
  virtual ModelInstance* ObjectTable_FindModelById(uint32_t /*guid*/) { return nullptr; }
  // The player's ghost image entity: made with the next ghost number at the
  // origin (its id, 999 when none), then shown or hidden at a place.
  virtual uint32_t GhostImage_Spawn(uint32_t /*playerId*/) { return 999; }
  virtual void GhostImage_Show(uint32_t /*ghostId*/, bool /*visible*/, const Vec3& /*position*/,
                               const Quat& /*orientation*/) {}
  // The plane test of a model's plane-effect record, and stopping the record.
  virtual bool PlaneProbe_Check(PlaneProbe* /*record*/) { return false; }
  virtual void PlaneEffect_Stop(PlaneProbe* /*record*/) {}
  // ---- the X-ray render state a cutscene character holds and drives
  // between two bones: a plane probe made for a model (the null default
  // makes none, so nothing is driven; freed by PlaneEffect_Stop and
  // PlaneProbe_Destroy), and the fields the cutscene sets on it.
  virtual PlaneProbe* PlaneProbe_CreateForModel(ModelInstance* /*model*/) { return nullptr; }
  virtual void PlaneProbe_SetFirstPoint(PlaneProbe* /*probe*/, const Vec3& /*point*/) {}
  virtual void PlaneProbe_SetSecondPoint(PlaneProbe* /*probe*/, const Vec3& /*point*/) {}
  virtual void PlaneProbe_SetSecondValue(PlaneProbe* /*probe*/, float /*value*/) {}
  virtual void PlaneProbe_SetActive(PlaneProbe* /*probe*/, bool /*active*/) {}
  virtual void PlaneProbe_SetOrigin(PlaneProbe* /*probe*/, const Vec3& /*point*/) {}
  virtual void PlaneProbe_SetDirectionPoint(PlaneProbe* /*probe*/, const Vec3& /*point*/) {}
  virtual void PlaneProbe_SetRotation(PlaneProbe* /*probe*/, const Matrix3& /*rotation*/) {}
  virtual void PlaneProbe_SetFirstValue(PlaneProbe* /*probe*/, float /*value*/) {}
  virtual void PlaneProbe_SetModel(PlaneProbe* /*probe*/, ModelInstance* /*model*/) {}
  // ---- the bullet camera's X-ray view of a body (null: no body shows
  // one): the character's X-ray model (0 none), the body's X-ray capability
  // test, and its X-ray render state (the XRayObject of the body's render
  // hook, made when the body has none): enabled with both capsule ends at a
  // point (without the pieces its halo radius and flag cleared), fed the
  // view (capsule, frame, radius and the extra model) and the piece (the
  // halo) every frame, and cleared (the object deleted).
  virtual uint32_t Character_XRayModel(uint32_t /*guid*/) { return 0; }
  virtual bool Body_XRayCapable(uint32_t /*guid*/) { return false; }
  virtual void XRayState_Enable(uint32_t /*guid*/, const Vec3& /*point*/, bool /*showsPiece*/) {}
  virtual void XRayState_SetView(uint32_t /*guid*/, ObjectModel* /*referenceModel*/, const Vec3& /*reference*/,
                                 const Vec3& /*focus*/, const Matrix3& /*frame*/, float /*strength*/) {}
  virtual void XRayState_SetPiece(uint32_t /*guid*/, const Vec3& /*point*/, const Matrix3& /*frame*/,
                                  float /*weight*/) {}
  virtual void XRayState_Clear(uint32_t /*guid*/) {}
  // The attacker's live player record (CharacterRegistry_Find, then
  // PlayerInfoRegistry_Find with liveOnly): false when either is missing;
  // else its time value.
  virtual bool LivePlayerRecordTime(uint32_t /*characterId*/, float* /*time*/) { return false; }
  // Player-info records: the number of slots, and slot i (false when empty).
  virtual uint32_t PlayerInfo_Count() { return 0; }
  // The first player-info record whose entity id or controlled-body id is
  // the GUID, walked under the registry's iteration guard (entries flagged
  // removed and entities pending destruction skipped): its two ids; false
  // when none matches.
  virtual bool PlayerInfo_FindByEntityOrBody(uint32_t /*guid*/, uint32_t* /*entityId*/, uint32_t* /*bodyId*/) {
    return false;
  }
  virtual bool PlayerInfo_Get(uint32_t /*index*/, PlayerInfoView* /*out*/) { return false; }
  // The co-operative partner's entity id (0 when none) and the local
  // player's (999 when none).
  virtual uint32_t Game_GetPartnerPlayerId() { return 0; }
  virtual uint32_t LocalPlayerEntityId() { return 999; }
  // The checkpoint-exists byte of the local player's network player record
  // (PlayerInfo_FindById of the local player); false without a record.
  virtual bool LocalPlayerCheckpointExists(uint8_t* /*exists*/) { return false; }
  // ---- network player records (keyed by network player id) in registry
  // order. The walk raises the registry's iteration count; when End brings
  // it back to 0 the registry purges its removed entries.
  virtual void NetPlayerRecords_BeginIteration() {}
  virtual void NetPlayerRecords_EndIteration() {}
  virtual uint32_t NetPlayerRecords_Count() { return 0; }
  virtual bool NetPlayerRecords_At(uint32_t /*index*/, NetPlayerRecordView* /*out*/) { return false; }
  // ---- PLAYERINFO entities: the live one of an id, one made from a saved
  // record (null when it cannot be made), and its value and index.
  virtual PlayerInfoEntity* PlayerInfoRegistry_Find(uint32_t /*id*/) { return nullptr; }
  virtual PlayerInfoEntity* PlayerInfo_CreateFromRecord(const PlayerInfoRecord& /*record*/) { return nullptr; }
  virtual void PlayerInfo_SetValueAndIndex(PlayerInfoEntity* /*entity*/, uint32_t /*value*/, uint32_t /*index*/) {}
  // The local player manager has bound its character: the player's
  // PLAYERINFO entity (when it exists) controls it from now on.
  virtual void PlayerInfo_SetControlled(uint32_t /*playerInfoId*/, uint32_t /*actorId*/) {}
  // A restart on the host: every live player-info record takes the level's
  // file name (at most 64 characters) and frees its saved state buffer.
  virtual void PlayerInfo_StampRestart(const char16_t* /*levelFile*/) {}
  // The effect-event hook's target: the game entity of the id, else the
  // character of the player-info record of the id, gets the event; false
  // when neither exists.
  virtual bool Entity_CharacterEvent(uint32_t /*entityId*/, uint32_t /*a*/, uint32_t /*b*/, float /*f*/) {
    return false;
  }
  // The material-constant hook (the ghost image's colour) installed or removed.
  virtual void GhostMaterialHook_Install(bool /*install*/) {}
  // Creates, registers and starts a short-lived physics object at a
  // contact: position, velocity, normal, effect key, table key (the struck
  // material's physics-object value, else the default), decal surface (0 or
  // the struck material), source and target GUIDs, kind (4 hits, 3 ground
  // probes), bone hash (-1 none) and the alternative sound. Callers ignore
  // any result.
  virtual void TimedPhysObject_SpawnAt(const Vec3& /*position*/, const Vec3& /*velocity*/, const Vec3& /*normal*/,
                                       uint32_t /*effectKey*/, uint32_t /*tableKey*/, uint32_t /*decalSurface*/,
                                       uint32_t /*sourceGuid*/, uint32_t /*targetGuid*/, uint32_t /*kind*/,
                                       int32_t /*boneHash*/, bool /*alternativeSound*/) {}
  // The physics-object value of a material (0: none), and the game's
  // default value used in its place.
  virtual uint32_t Material_PhysObjectValue(uint32_t /*materialId*/) { return 0; }
  // The game entities' damage step (wounds, last stand, kill scoring):
  // true when it took the damage of `amount` from `responsible` for the
  // entity of the GUID. False (the default): the entity applies the plain
  // step itself (accepts, lowers its health, notes the hit).
  virtual bool GameEntity_DamageStep(uint32_t /*entityGuid*/, float /*amount*/, uint32_t /*responsible*/) {
    return false;
  }
  // The hit-part ray test of a body against its model's parts: true with
  // the hit part when the ray meets one. The default has no parts.
  virtual bool Body_RayTestHitParts(uint32_t /*bodyGuid*/, const Vec3& /*origin*/, const Vec3& /*direction*/,
                                    float /*length*/, int32_t* /*hitPart*/) {
    return false;
  }
  virtual uint32_t DefaultPhysObjectValue() { return 0; }
  // ---- pickups a Character touches: the body of the pickup set (false
  // when it is not there) with its kind (1 weapon, 2 ammunition, 3 item, 4
  // nothing, 5 server item, 6 flag, 7 score item) and taken bit, and its
  // touch operation.
  virtual bool Pickup_Find(uint32_t /*pickupId*/, uint32_t* /*kind*/, bool* /*taken*/) { return false; }
  virtual void Pickup_Touch(uint32_t /*pickupId*/, uint32_t /*characterId*/) {}
  // ---- the three context-probe marking bytes of a game physics object
  // (bytes under probe flags 0x400, 0x4000 and 0x2000 let probes pass);
  // false and all zero while the object has none.
  virtual bool PhysObject_ContextMarkings(uint32_t /*guid*/, uint8_t markings[3]) {
    markings[0] = markings[1] = markings[2] = 0;
    return false;
  }
  // ---- what a Character's messages and frame ask of the game entities:
  // the full record of a pickup body (false when it is not in the pickup
  // set) and placing a flag back at its base (identity orientation, its
  // at-base bit set); the team index, score items and respawn request of a
  // player-info record (false without the record), the team's score items
  // rising together; an anchor point's containment test (false when the
  // anchor does not exist); the trap code's message handler.
  // A service that knows only the kind and taken bit answers through
  // Pickup_Find.
  virtual bool Pickup_Describe(uint32_t pickupId, PickupView* out) {
    return Pickup_Find(pickupId, &out->kind, &out->taken);
  }
  virtual void Pickup_PlaceAtBase(uint32_t /*pickupId*/, const Vec3& /*position*/) {}
  virtual bool PlayerInfo_TeamIndex(uint32_t /*playerInfoId*/, uint32_t* /*team*/) { return false; }
  virtual bool PlayerInfo_GetScoreItems(uint32_t /*playerInfoId*/, PlayerScoreItems* /*out*/) { return false; }
  virtual void PlayerInfo_SetScoreItems(uint32_t /*playerInfoId*/, const PlayerScoreItems& /*items*/) {}
  virtual void PlayerInfo_AddTeamScoreItems(uint32_t /*team*/, uint32_t /*value*/, int32_t /*units*/) {}
  virtual bool PlayerInfo_RespawnRequested(uint32_t /*playerInfoId*/) { return false; }
  virtual bool Anchor_Contains(uint32_t /*anchorId*/, const Vec3& /*position*/, bool* /*inside*/) { return false; }
  // Whether the anchor point of the id exists and is running (the AI's
  // anchor-area rule holds only then).
  virtual bool Anchor_IsActive(uint32_t /*anchorId*/) { return false; }
  // A character takes or leaves an anchor point: the point lists its users
  // (nothing when the point does not exist).
  virtual void Anchor_AddUser(uint32_t /*anchorId*/, uint32_t /*userId*/) {}
  virtual void Anchor_RemoveUser(uint32_t /*anchorId*/, uint32_t /*userId*/) {}
  virtual bool Trap_HandleMessage(NetMessage* /*message*/, uint32_t /*targetId*/) { return false; }
  // The message handler of a player-info record (false without it).
  virtual bool PlayerInfo_HandleMessage(uint32_t /*playerInfoId*/, NetMessage* /*message*/) { return false; }
  // ---- the damage step's questions: the responsible entity is a
  // multi-damage volume whose hits are always lethal (flag 4); the local
  // player's bullet-camera sequence is playing (a stage below its count).
  virtual bool MultiDamageVolume_IsLethal(uint32_t /*guid*/) { return false; }
  virtual bool BulletCam_SequencePlaying() { return false; }
  // The footprint surface key of a material (0: none, the default surface).
  virtual int32_t Material_FootprintKey(uint32_t /*materialId*/) { return 0; }
  // ---- the player body's interaction search: the pickups whose tree
  // nodes meet an axis-aligned box (ids written, at most max), a pickup as
  // the search reads it, its claim (claimed bit and claimer; the use time
  // stamped unless only claiming), a crate's take event, and a flag told
  // whether it is carried now. The player-info record of a player id: its
  // inactive byte, class word and team (false without one).
  virtual uint32_t InteractionTree_Query(const Vec3& /*boundsMin*/, const Vec3& /*boundsMax*/, uint32_t* /*ids*/,
                                         uint32_t /*max*/) {
    return 0;
  }
  virtual bool Pickup_View(uint32_t /*pickupId*/, PickupSearchView* /*out*/) { return false; }
  virtual void Pickup_Claim(uint32_t /*pickupId*/, uint32_t /*claimerId*/, bool /*onlyClaim*/, float /*time*/) {}
  virtual bool Pickup_TakeEventReached(uint32_t /*pickupId*/) { return false; }
  virtual void Pickup_SetCarried(uint32_t /*pickupId*/, bool /*carried*/) {}
  virtual bool PlayerInfo_Record(uint32_t /*playerId*/, uint8_t* /*inactive*/, uint32_t* /*classWord*/,
                                 uint32_t* /*team*/) {
    return false;
  }
  // ---- what explosions and bullets ask of the game entities: the traps
  // and trip mines whose boxes (offset by their positions) meet a box,
  // bounds inclusive, not removed and with health left (ids written, at
  // most max; with max 0 the number there is); and the one live wind
  // affector's vector (false, none: no wind).
  virtual uint32_t Traps_InBox(const float* /*boxMinMax6*/, uint32_t* /*ids*/, uint32_t /*max*/) { return 0; }
  // ---- the trap items' placed charges (message 32877's receiver): a trap
  // (class 32781) or its variant, the trip mine (32789, with the wire's end),
  // made with the next run-time GUID for the owner, its blueprint reference
  // (category, key) set and placed at the point with the rotation. The GUID
  // made; 999 when nothing was (the null default makes nothing). A trap
  // near a point: whether a running trap or trip mine lies closer than the
  // radius, as the spawn-point choice asks (null: none).
  virtual uint32_t TrapEntity_Construct(uint32_t /*owner*/, uint32_t /*category*/, uint32_t /*key*/,
                                        const Vec3& /*point*/, const Quat& /*rotation*/) {
    return 999;
  }
  virtual uint32_t TrapEntity_ConstructVariant(uint32_t /*owner*/, uint32_t /*category*/, uint32_t /*key*/,
                                               const Vec3& /*point*/, const Quat& /*rotation*/,
                                               const Vec3& /*endPoint*/, const Quat& /*endRotation*/) {
    return 999;
  }
  virtual bool Traps_RunningNear(const Vec3& /*point*/, float /*radius*/) { return false; }
  virtual bool WindAffector_Current(Vec3* /*wind*/) { return false; }
  // ---- the level's airlocks as the player's movement and cover read them:
  // the live entries of the AIRLOCK registry; the signed distance to the
  // compound volume (negative inside); the nearest hit of a ray along a
  // unit direction against the volume's shapes (1e30 when none) with its
  // normal; whether a point is inside; whether the volume meets the box
  // from lo to hi (false without a volume).
  virtual uint32_t Airlock_Count() { return 0; }
  virtual bool Airlock_Get(uint32_t /*index*/, AirlockView* /*out*/) { return false; }
  virtual float Airlock_SignedDistance(uint32_t /*index*/, const Vec3& /*point*/) { return 1e30f; }
  virtual float Airlock_RayCast(uint32_t /*index*/, const Vec3& /*origin*/, const Vec3& /*direction*/,
                                Vec3* /*normal*/) {
    return 1e30f;
  }
  virtual bool Airlock_Contains(uint32_t /*index*/, const Vec3& /*point*/) { return false; }
  virtual bool Airlock_IntersectsBox(uint32_t /*index*/, const Vec3& /*lo*/, const Vec3& /*hi*/) { return false; }
  // ---- trigger entities: the first INTERACTION_TRIGGER (class 32800
  // skipped) whose player test passes, activated when `interact`; the
  // SEARCH_TRIGGER walk until one reports a hit. True when one was handled.
  virtual bool InteractionTriggers_Update(Actor* /*body*/, bool /*interact*/) { return false; }
  virtual bool SearchTriggers_Update(Actor* /*body*/, bool /*search*/) { return false; }
  // ---- appearance: the character number a player chose, as its
  // player-info record (by the record's entity id) carries it; false
  // without a record.
  virtual bool PlayerInfo_ChosenCharacter(uint32_t /*playerInfoId*/, uint32_t* /*number*/) { return false; }
  // ---- the VIEWPOINT registry in table order: its size and entry i (false
  // for a removed entry or while the registry is locked).
  virtual uint32_t Viewpoint_Count() { return 0; }
  virtual bool Viewpoint_Get(uint32_t /*index*/, ViewpointView* /*out*/) { return false; }
  // ---- the AI module's share: the squads' shared pools (made at AI start,
  // freed at AI shutdown) and whether an active sound masker masks a
  // stimulus kind at a point (the null default keeps no pools and masks
  // nothing).
  virtual void SquadPools_Create() {}
  virtual void SquadPools_Free() {}
  virtual bool SoundMasker_IsMasked(const Vec3& /*point*/, uint32_t /*kind*/) { return false; }
  // ---- the squads as the AI's brains and sensors use them (the null
  // default keeps none): a squad by its id, a faction's default squad
  // (factions russian, neutral, allied, german), whether it would accept a
  // member, whether it has one, adding one, a member that left, whether it
  // holds its members' knowledge (they forget nothing by time), and a
  // known-target record shared by a member (AIKnownTarget).
  virtual SquadRecord* Squad_FindById(uint32_t /*squadId*/) { return nullptr; }
  virtual SquadRecord* Squad_DefaultForFaction(uint32_t /*factionHash*/) { return nullptr; }
  virtual bool Squad_Accepts(SquadRecord* /*squad*/, uint32_t /*memberId*/) { return false; }
  virtual bool Squad_HasMember(SquadRecord* /*squad*/, uint32_t /*memberId*/) { return false; }
  virtual void Squad_AddMember(SquadRecord* /*squad*/, uint32_t /*memberId*/) {}
  virtual void Squad_MemberLeft(SquadRecord* /*squad*/, uint32_t /*memberId*/) {}
  virtual bool Squad_HoldsKnowledge(SquadRecord* /*squad*/) { return false; }
  virtual void Squad_ShareKnowledge(SquadRecord* /*squad*/, const void* /*record*/, uint32_t /*sharerId*/) {}
  // ---- what a soldier's tree tells its squad through the brain's values:
  // a member that calmed down, and a target handed to the squad.
  virtual void Squad_MemberCalmed(SquadRecord* /*squad*/, uint32_t /*memberId*/) {}
  virtual void Squad_HandTarget(SquadRecord* /*squad*/, uint32_t /*targetId*/) {}
  // A member forgot an entity: the squad drops its shared entry for it
  // (nothing when it holds none).
  virtual void Squad_ForgetShared(SquadRecord* /*squad*/, uint32_t /*entityId*/) {}
  // The pause (s) before another member of the squad (or side) may use its
  // thrown item, set when one starts to (the item-use task).
  virtual void Squad_SetItemUsePause(SquadRecord* /*squad*/, float /*seconds*/) {}
  // ---- the AI target filter's share: the role (0 sniper, 1 spotter) of the
  // player info of a player-controlled character; false without one.
  virtual bool PlayerInfo_RoleOfCharacter(uint32_t /*characterId*/, uint32_t* /*role*/) { return false; }
  // ---- Choices and phases: a cover point by its entity id
  // (CoverpointNode_FindById; false: none) and the range byte of its table
  // for a standing position towards a direction (0: no entry).
  virtual bool Coverpoint_Find(uint32_t /*id*/, CoverpointView* /*out*/) { return false; }
  virtual uint8_t Coverpoint_RangeTowards(uint32_t /*id*/, uint32_t /*position*/, const Vec3& /*direction*/) {
    return 0;
  }
  // A tactical node's linked entity ids (at most max written, count the
  // whole list; false: no such tactical node), and the registry's active,
  // not removed tactical nodes in order (false past the end or for a
  // skipped entry).
  virtual bool TacticalNode_Links(uint32_t /*id*/, uint32_t* /*ids*/, uint32_t /*max*/, uint32_t* /*count*/) {
    return false;
  }
  virtual uint32_t TacticalNodes_Count() { return 0; }
  virtual bool TacticalNode_At(uint32_t /*index*/, uint32_t* /*id*/, Vec3* /*position*/) { return false; }
  // ---- Combat tasks: the sniper points by id (SniperPointRegistry_Find),
  // found again at every use so that a destroyed point is never touched.
  // A point's view (false: none); whether it sees a target character from
  // some posture index (within 200 m; indices 2, 1, 0 tried) with the slot
  // and index; a slot of an index holding a direction; the slot of a
  // position (8 none); a new look slot (8 none) and a random direction in a
  // slot; the occupied flag. The null default has no sniper points.
  virtual bool SniperPoint_Find(uint32_t /*id*/, SniperPointView* /*out*/) { return false; }
  virtual bool SniperPoint_CanSee(uint32_t /*id*/, uint32_t /*targetId*/, uint32_t /*shooterId*/, uint32_t* /*slot*/,
                                  uint32_t* /*index*/) {
    return false;
  }
  virtual bool SniperPoint_FindSlot(uint32_t /*id*/, uint32_t /*index*/, const Vec3& /*direction*/,
                                    uint32_t* /*slot*/) {
    return false;
  }
  virtual uint32_t SniperPoint_SectorOf(uint32_t /*id*/, uint32_t /*index*/, const Vec3& /*position*/) { return 8; }
  virtual uint32_t SniperPoint_PickLookSlot(uint32_t /*id*/, uint32_t /*index*/, const Vec3& /*direction*/) {
    return 8;
  }
  virtual bool SniperPoint_GetLookPoint(uint32_t /*id*/, uint32_t /*index*/, uint32_t /*slot*/, Vec3* /*direction*/) {
    return false;
  }
  virtual void SniperPoint_SetOccupied(uint32_t /*id*/, bool /*occupied*/) {}
  // ---- Effects: a model's dissolve controller drawn (queued for the
  // renderer's second pass; the null default draws it at once) and freed
  // after PlaneEffect_Stop.
  virtual void PlaneProbe_QueueDraw(PlaneProbe* probe, ModelInstance* model);
  virtual void PlaneProbe_Destroy(PlaneProbe* /*probe*/) {}
  // ---- Damage volumes, zones, sudden death and camera volumes: what the
  // match rules look up: the one sudden-death entity (whose event links
  // they fire), a controlled zone by GUID, and its position and selectable,
  // team and linked-zone words (false: no such zone).
  virtual Entity* SuddenDeathEntity_Find() { return nullptr; }
  virtual bool ControlledZone_Get(uint32_t /*guid*/, Vec3* /*position*/, bool* /*selectable*/, bool* /*teamFlag*/,
                                  uint32_t* /*linkedZone*/) {
    return false;
  }
  // ---- AI shot placement: whether an AI miss may aim at a game physics
  // object (its shootable flag, and the physical object's check when its
  // flag 2 is set) and at a container's block body (a container whose
  // blocks can be shot, the body one of its blocks'). The null default
  // has neither.
  virtual bool PhysObject_IsShootable(uint32_t /*guid*/) { return false; }
  virtual bool Container_IsShootableBlock(uint32_t /*containerGuid*/, int32_t /*bodyId*/) { return false; }
  // ---- AI markup: a shoot-at point by id (ShootAtRegistry_Find) with its
  // activity bytes and position; false when none (the null default).
  virtual bool ShootAt_Find(uint32_t /*id*/, ShootAtView* /*out*/) { return false; }
  // ---- thrown projectiles: the pickup a stuck projectile turns into at
  // rest (id, position, the three rows of its orientation, definition key,
  // quantity, team, vanish-at-rest and awake flags, owner); false when none
  // is made.
  virtual bool Pickup_Spawn(uint32_t /*id*/, const Vec3& /*position*/, const float* /*rows9*/, uint32_t /*key*/,
                            int32_t /*quantity*/, uint32_t /*team*/, bool /*vanishAtRest*/, bool /*awake*/,
                            uint32_t /*ownerId*/) {
    return false;
  }
};

GameEntityService* GameEntityService_Get();
void GameEntityService_Install(GameEntityService* service);
