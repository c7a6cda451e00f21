// Character: the level entity of every soldier and of the player. Classes
// 32769 ("CORVANE_ENTITYCLASS_ACTOR") and 32770 ("CORVANE_ENTITYCLASS_PLAYER")
// both make one, and it is always of class 32769, whose announcement makes
// its Actor body on every machine. It holds identity, team and squad, the
// home transform, the state flags, the tuning of its blueprint, the loadout,
// the character physics wrapper and the weapon holder, and is given an agent
// and an AI brain when it is created; the player's Character stops its
// brain.
//
//   Entity* e = Character_Create(guid);         // class 32769 or 32770
//   Character* c = CharacterRegistry_Find(guid);
//   Character_BecomePlayer(c, playerInfoId);     // the player's physics, no brain
//
// The body is found by the Character's id at the time of use; it may be
// missing.
#pragma once
#include <cstdint>

#include "entity/placed/transform_history.h"
#include "game/characters/character/character_damage_victim.h"
#include "animation/services/game_characters_hit_reactions.h"
#include "game/characters/character/character_registry.h"
#include "game/characters/character/loadout.h"
#include "game/characters/shared/player_character_services.h"
#include "game/entities/base/game_entity.h"

class CharPhysics;
struct Actor;
struct EntitySet;
struct WeaponHolder;

constexpr uint16_t kCharacterClassId = 32769;
constexpr uint16_t kPlayerCharacterClassId = 32770;
constexpr const char* kCharacterClassName = "CORVANE_ENTITYCLASS_ACTOR";
constexpr const char* kPlayerCharacterClassName = "CORVANE_ENTITYCLASS_PLAYER";
constexpr uint32_t kCharacterBlueprintCategory = 0x0585A9F5u;  // NameHash("actor")
constexpr uint32_t kCharacterVersion = 27;
constexpr uint32_t kCharacterOldestVersion = 3;
constexpr uint32_t kSoldierBox = 0x33E5E679u;
constexpr uint32_t kPlayerBox = 0xD1FC336Fu;
constexpr uint32_t kCharacterDeadPoseAnim = 0xC54190CBu;
constexpr uint16_t kCharacterCollisionGroup = 260;
constexpr uint16_t kCharacterPlayerGroupBit = 0x800;

// stateFlags.
constexpr uint32_t kCharStatePlayer = 0x10u;        // bit 4
constexpr uint32_t kCharStateCorpse = 0x20u;        // bit 5
constexpr uint32_t kCharStateKeepPhysics = 0x200u;  // bit 9
constexpr uint32_t kCharStateNoPlacementTest = 0x1000u;  // bit 12
constexpr uint32_t kCharStateDefault = 0x2001u;     // bits 0 and 13
// modeFlags.
constexpr uint32_t kCharModeDefault = 0x40u;        // bit 6
constexpr uint32_t kCharModeAttrib13 = 0x2000u;     // bit 13
// A gunner's wish to be relieved at his turret (bit 13, set by the
// attribute); the infantry squad clears it when nobody can take over.
constexpr uint32_t kCharModeWantsRelief = kCharModeAttrib13;
constexpr uint32_t kCharModeGunnerMask = 0xC0u;     // bits 6 and 7
constexpr uint32_t kCharModeOffTurret = 0x100u;     // bit 8: not mounted
constexpr uint32_t kCharGunnerReliefState = 3;      // postureState of a gunner seeking relief
constexpr uint32_t kCharModeDestroyNext = 0x20000u; // bit 17
// Alive when a team point of the one-flag game was scored: the team spawn
// choice no longer counts the Character (bit 23).
constexpr uint32_t kCharModeMarkedLive = 0x800000u;

class Character : public GameEntity {
 public:
  explicit Character(EntityGuid guid);
  ~Character() override;

  // ---- GameEntity and Entity interfaces ----
  bool IsA(uint32_t id) override { return id == kCharacterClassId || id == kPhysicalObjectClassId || id == classId; }
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  void ApplyBlueprint(const AttribSet* blueprint) override;  // Character_ApplyAttributes
  void InitialiseState() override;                           // Character_Reapply
  void EnableUpdates() override;                             // Character_Activate
  void OnDestroyNotice() override;                           // Character_LeaveWorld
  bool GetProperty(uint32_t nameHash, VariantPtr* out, const VariantPtr* argument) override;
  bool SetProperty(uint32_t nameHash, const VariantPtr* value) override;
  WeaponHolder* GetWeaponHolder() override { return weaponHolder; }
  bool IsPlayerControlled() override { return (stateFlags & kCharStatePlayer) != 0; }
  bool IsAiControlled() override { return !IsPlayerControlled(); }
  uint32_t GetFaction() override;  // Character_GetTeam
  // Character_IsVisibleFoe; the flag is a body's question and changes
  // nothing here.
  bool IsHostileToLocalPlayer(bool flag) override;
  // ---- PhysicalObject interface ----
  void SetOrientation(const Matrix3& m) override;
  void SetTransform(const Vec3& position, const Matrix3& rotation, bool send) override;
  void OnKilled() override;  // Character_Die
  void SendDeathSync() override;  // Character_SendCreate
  BTInstance* CreateBehaviour() override;  // Character_CreateBrain

  CharPhysics* physics = nullptr;
  WeaponHolder* weaponHolder = nullptr;
  uint16_t collisionGroup = kCharacterCollisionGroup;
  uint32_t postureType = 2;
  uint32_t postureState = 0;
  EntityGuid squadId = kEntityGuidNone;
  EntityGuid partnerId = kEntityGuidNone;
  EntityGuid carrierId = kEntityGuidNone;
  Vec3 facing{0, 0, 1};
  Vec3 homePosition{0, 0, 0};
  Matrix3 homeOrientation = Matrix3_Identity();
  EntityGuid playerInfoId = kEntityGuidNone;
  uint32_t stateFlags = kCharStateDefault;
  uint32_t modeFlags = kCharModeDefault;
  uint32_t seatFlags = 0;  // bits 1 to 12: the seat of a truck (1-8) or a car (9-12) he sits on
  uint32_t deadPoseAnim = kCharacterDeadPoseAnim;
  Loadout loadout;
  uint8_t suppressPlayerAnnounce = 0;
  float lastHealth = 100.0f;
  float tuning1 = 1.0f, tuning2 = 0.0f, tuning3 = 15.0f, tuning4 = 0.0f, tuning5 = 0.0f;
  float incapacitatedTime = 20.0f;
  float tuning6 = 0.0f;
  float resuscitationTime = 0.0f;
  float tuning7 = 1.0f;
  EntityGuid linkedNodeId = kEntityGuidNone;
  uint8_t isSniper = 0;
  float coverHold = 4.0f, coverRetry = 0.5f, coverWait = 7.5f;
  EntityGuid vehicleId = kEntityGuidNone;
  EntityGuid seatVehicleId = kEntityGuidNone;
  EntityGuid spawnerId = kEntityGuidNone;
  EntityGuid turretId = kEntityGuidNone;
  uint8_t homeFromBody = 0;
  uint8_t deathAnnounced = 0;
  uint8_t diedFlag = 0;
  uint8_t carriedByPlayer = 0;
  bool inRegistry = false;
  // ---- the motion box of the Character tree (character_registry.h) and
  // the noise level that lengthens it (1 walk, 2 run).
  CharacterMotionBox motionBox;
  uint32_t noiseLevel = 0;
  // The frame counter when the box was last computed (never: ~0), so that
  // a reader can tell a box kept up to date from one left where it was.
  uint32_t motionBoxFrame = ~0u;
  // ---- end of the motion box
  // ---- messages and the frame (character_messages.h, character_update.h):
  // the noise timers, revive and claim links, control hand-over, anchor and
  // flag carry.
  float noiseTimer = 0.5f;
  float noiseHold = 0.0f;
  float reviveDelay = 0.0f;
  float reviveRepost = 0.0f;
  float incapacitatedLeft = 20.0f;
  float lastPostureTime = -1.0f;
  float flagCarryStart = 0.0f;
  float respawnCountdown = 0.0f;
  EntityGuid reviverId = kEntityGuidNone;
  EntityGuid linkedCharacterId = kEntityGuidNone;
  EntityGuid claimId = kEntityGuidNone;
  EntityGuid anchorId = kEntityGuidNone;
  // Keeps the Character out of its squad's orders and gunner relief.
  uint8_t squadExcluded = 0;
  uint32_t stimulusKind = 0;
  uint8_t quietFlag = 0;
  uint8_t keepAIControl = 0;
  uint8_t ghostMade = 0;
  // The health-over-time effect of message 32843: its three values, the
  // two latch bytes and the health it started from (the posture code runs it).
  float healthOverTime[3] = {0, 0, 0};
  uint8_t healthOverTimeLatch[2] = {0, 0};
  float healthOverTimeStart = 0.0f;
  GhostImageLink ghostImage;  // the player's last known place, once made
  bool HandleMessage(NetMessage* message) override;  // Character_HandleMessage
  void Update() override;                            // Character_Update
  // ---- end of messages and the frame
  // ---- the damage step's questions (character_damage_victim.h) ----
  DamageVictim* GetDamageVictim() override;
  // The Character's own damage step (Character_ApplyDamage) is its way in.
  bool ApplyDamageRecord(const DamageRecord& record, bool forced, uint32_t extra) override;
  bool AcceptsDamageRecord(const DamageRecord& record, bool forced, uint32_t extra) override;
  void OnDamageRecordApplied(const DamageRecord& result) override;
  CharacterDamageVictim damageVictim{this};
  // ---- damage and death (character_damage.h): the forced next damage
  // and the last accepted damage record with its message time (freed with
  // the Character).
  uint8_t forceDamageNext = 0;
  struct OwnedDamageCopy {
    DamageCopySlot slot;
    OwnedDamageCopy() = default;
    OwnedDamageCopy(const OwnedDamageCopy&) = delete;
    OwnedDamageCopy& operator=(const OwnedDamageCopy&) = delete;
    ~OwnedDamageCopy();
  } damageCopy;
  // ---- end of damage and death
  // ---- the network records and the remote player state (character_net.h):
  // the aim direction, the time of the last remote state, the revive
  // countdown and the appearance keys (head skin, body skin, secondary
  // body, face, head attachment, rank, appearance set).
  Vec3 aimOffset{0, 0, 1};
  float lastStateTime = 0.0f;
  float reviveTimer = 0.0f;
  uint32_t appearanceKeys[7] = {0, 0, 0, 0, 0, 0, 0};
  void WriteState(BitWriter* w) override;  // GameEntity bits, then Character_WriteInitialState
  // ---- end of the network records
  // ---- the dialogue set (character_dialogue.h): the chosen set's entry
  // key in category "dialogue" (0: none) and the last line asked for (48:
  // none yet).
  uint32_t dialogueSetKey = 0;
  uint32_t lastDialogueLine = 48;
  // ---- end of the dialogue set
  // ---- posture, revive and regeneration (character_posture.h): the
  // regeneration clock, the duck counters and the duck latch.
  float regenTimer = 0.0f;
  float coverHoldLeft = 0.0f, coverRetryLeft = 0.0f, coverWaitLeft = 0.0f;
  uint8_t reactionLatch = 0;
  // The health-over-time effect's clock (its period ends it).
  float healthOverTimeTimer = 0.0f;
  // ---- end of posture
  // ---- the other methods (character_methods.h): the markup volume stood
  // in, the light exposure of the three sample points and their average.
  uint32_t markupVolumeId = 999;
  float lightSamples[3] = {0, 0, 0};
  float lightExposure = 0.0f;
  // ---- end of the other methods
  // ---- the body motion (character_body_motion.h): the pending turn (rate
  // in rad/s, reset each frame) and its axis.
  float turnAngle = 0.0f;
  Vec3 turnAxis{0, 1, 0};
  // ---- end of the body motion
  // ---- perception (character_perception.h): whether the AI may perceive
  // the character (cleared for a while after a wake-up stimulus).
  uint8_t mayBePerceived = 1;
  // ---- the AI's voice lines (ai/actors/tasks/say_line.h): lines are dropped while silenced.
  uint8_t silenced = 0;
  // ---- the scope glint (the AI brain's ShowScopeGlint): set while the
  // soldier may show its weapon's glint; it also keeps the stand-down cue quiet.
  uint8_t glintFlag = 0;
  // ---- the weapons' perfect aim: an AI rifleman with it fires without
  // spread and lets its brain place each shot (hit or miss).
  uint8_t perfectAim = 0;
  // ---- choices and phases (ai/actors/tasks/actor_decorators.h): the
  // engaged bit 0x100 of `engageFlags` with its value while a tree watches
  // a body, the chance the watch draws against, and whether the walker met
  // a hold pose.
  uint32_t engageFlags = 0;
  uint32_t engagedValue = 0;
  float chancePercent = 0.0f;
  uint8_t walkerHoldSeen = 0;
  // ---- the AI move task (ai/actors/movement/character_move_task.h): the
  // gait it walks at (0 idle, 1 slow, 2 medium, 3 fast) and the movement
  // flags the AI reads (bit 11: the slow gait only; the anchor hold of the
  // brain's waypoint filter is modeFlags bit 10).
  int32_t gait = 0;
  uint32_t movementFlags = 0;
  // ---- game triggers: set while the character searches a search place,
  // and while it carries the part one gave it.
  uint8_t searching = 0;
  uint8_t carriesPart = 0;
  // ---- a remote player's state (character_remote_state.cpp): what the
  // body's copies on every machine sample the last one at, its sender's
  // time on this machine's clock (TransformSampleClock).
  float stateSampleTime = 0.0f;
  TransformSampleClock stateClock;
};

// The Character registry (16 buckets, by entity id).
EntitySet* CharacterRegistry();
Character* CharacterRegistry_Find(EntityGuid guid);

// The create callback of classes 32769 and 32770: a Character whose brain
// is started at once.
Entity* Character_Create(EntityGuid guid);

// The "ENTI" class data, versions 3 to 27, written as 27. False when
// refused: a version outside 3..27, or a record shorter than its version's
// fields (the Character's own fields are then unchanged).
bool Character_Load(Character* c, ChunkReader* reader);
void Character_Save(Character* c, ChunkWriter* writer);
void Character_ApplyAttributes(Character* c, const AttribSet* set);
void Character_SetLoadoutKey(Character* c, const AttribSet* set);
void Character_EquipLoadout(Character* c);
// The same for the character of a player not yet bound to it (the spawner
// arms a new character before it binds and announces it): game type 13's
// side rule reads that player's record.
void Character_EquipLoadoutOf(Character* c, uint32_t playerInfoId);
void Character_AddWeapon(Character* c, uint32_t key, int32_t ammunition);
void Character_AddItem(Character* c, uint32_t id, int32_t count);

void Character_BecomePlayer(Character* c, EntityGuid playerInfoId);
void Character_BecomeAI(Character* c, EntityGuid id);
inline bool Character_IsPlayer(const Character* c) { return (c->stateFlags & kCharStatePlayer) != 0; }
inline bool Character_IsCorpse(const Character* c) { return (c->stateFlags & kCharStateCorpse) != 0; }
// A gunner on his turret who wants someone to take over from him.
inline bool Character_SeeksGunnerRelief(const Character* c) {
  return c->postureState == kCharGunnerReliefState && (c->modeFlags & kCharModeWantsRelief) &&
         (c->modeFlags & kCharModeGunnerMask) && !(c->modeFlags & kCharModeOffTurret);
}
uint32_t Character_GetTeam(Character* c);
// Changes the posture type: the physics box and, for a soldier, the body's
// transition move (character_posture.h).
void Character_SetPosture(Character* c, uint32_t postureType, const Vec3* point = nullptr, bool noTransition = false);
// The free-space test of the home transform (always free with stateFlags
// bit 12).
bool Character_IsPlacementFree(Character* c);
// A running, armed soldier (a weapon in hand or a turret's) of another
// team than the local player's body (any team while the local player has
// no body); never the player's own Character.
bool Character_IsVisibleFoe(Character* c);
// The item the Character fights with and its holder: on a turret the
// turret's weapon, else the current item of its "Weapon" group; 0 (and no
// holder) when there is none.
uint32_t Character_GetCurrentWeapon(const Character* c, WeaponHolder** holder);
// The body's latched ragdoll answer; false without a body.
bool Character_IsBodyRagdolled(const Character* c);
// The body of the Character's id, or null.
Actor* Character_FindBody(const Character* c);
void Character_GetEyesPosition(Character* c, Vec3* out, bool worldSpace);
void Character_GetBodyTargetPosition(Character* c, Vec3* out, bool worldSpace);
