// Actor: the in-world body of every character, soldier or player. A
// Character (character/character.h) announces itself with message 152 or
// 153 and every machine answers by making an Actor under the same GUID; the
// two find each other by id only. On its GameEntityBody base the Actor
// carries posture, stance and speed mode, its move controller, weapon
// holder, animation controller and character physics wrapper, three facing
// slots, voice handles, the held and carried state and the records of a
// player-controlled body.
//
//   Actor* a = ActorRegistry_Find(guid);
//   if (a && Actor_IsPlayerControlled(a)) ...
//
// Every live Actor is in the ActorRegistry (unique by GUID); dead bodies
// also join the CorpseSet.
#pragma once
#include <cstdint>

#include "entity/placed/transform_history.h"
#include "game/characters/shared/interpolated_float.h"
#include "game/entities/base/game_entity_body.h"

class CharAnimCtrl;
class CharPhysics;
class MoveController;
struct WeaponHolder;

constexpr uint16_t kActorClassId = 32769;
constexpr uint32_t kActorBlueprintCategory = 0x0585A9F5u;  // NameHash("Actor")
constexpr uint32_t kActorLoadoutBlueprint = 0x1410F8A8u;   // NameHash("Loadout")
constexpr uint32_t kActorExtraModelKey = 0x51A8C01Cu;      // the blueprint's extra model
constexpr uint32_t kActorCollisionMask = 0xFFFFFF97u;      // all but 3, 5 and 6
constexpr uint32_t kActorCollisionCategory = 32;
constexpr float kActorInverseMass = 0.0125f;

// The Actor flag word (`flags`).
constexpr uint32_t kActorFlagSupportMask = 0x3u;
constexpr uint32_t kActorFlagPlayerBody = 0x4u;
constexpr uint32_t kActorFlagPlayerControlled = 0x8u;
constexpr uint32_t kActorFlagAIBody = 0x10u;
constexpr uint32_t kActorFlag5 = 0x20u;
constexpr uint32_t kActorFlagAirborne = 0x40u;
constexpr uint32_t kActorFlag7 = 0x80u;
constexpr uint32_t kActorFlagDeadReplicated = 0x100u;
constexpr uint32_t kActorFlagReleaseMoveSet = 0x200u;
constexpr uint32_t kActorFlagSearched = 0x800000u;

// A ring of float samples whose minimum and maximum the update smooths.
struct SampleRing {
  float* samples = nullptr;  // owned (aligned heap)
  uint32_t writeIndex = 0;
  uint32_t count = 0;
  float rate = 0.1f;
  uint8_t enabled = 1;
};
// max(count, 1) samples of 100.0, index 0, rate 1 / max(rate, 0.33).
bool SampleRing_Reset(SampleRing* ring, uint32_t count, float rate);
void SampleRing_Free(SampleRing* ring);
// 1e30 and -1.0 for an empty ring.
float SampleRing_Min(const SampleRing* ring);
float SampleRing_Max(const SampleRing* ring);

// One of the three facing slots (in priority order).
struct FacingSlot {
  uint32_t state = 0;  // 0 inactive
  float direction[4] = {0, 0, 0, 0};
  float limits[4] = {3.14159265f, 3.14159265f, 3.14159265f, 3.14159265f};
  float range = 6.2831853f;  // turn rate, radians per second
};

// The five-level damage-feedback table of the player's body, read once
// from the "Player" blueprint.
struct ActorFeedbackLevel {
  float threshold = 0.0f;
  float strength = 0.0f;
  float third = 0.0f;
  uint32_t nameHash = 0;
};
struct ActorFeedbackTable {
  ActorFeedbackLevel levels[5];
  float scale = 1.0f;  // 0xEE5AC79E of the "Player" entry
  bool loaded = false;
};
const ActorFeedbackTable& Actor_FeedbackTable();
// Reads the table from the "Player" blueprint (entries 0x996C0DCC).
void Actor_LoadFeedbackTable();
void Actor_ResetFeedbackTable();  // tests

struct Actor : public GameEntityBody {
  explicit Actor(EntityGuid guid);
  ~Actor() override;

  bool HandleMessage(NetMessage* message) override;
  WeaponHolder* GetWeaponHolder() override { return weaponHolder; }
  // The team and target questions (actor_messages.h): Actor_IsOpponentOfLocalPlayer
  // and Actor_IsValidTarget, the flag asking for a living body.
  bool IsHostileAi() override;
  bool IsHostileToLocalPlayer(bool requireAlive) override;

  // Owned components; each may be null and is checked before use.
  CharAnimCtrl* animController = nullptr;
  void* playerCamera = nullptr;  // the player camera's record (later)
  void* hud = nullptr;           // the in-game HUD object (later)
  WeaponHolder* weaponHolder = nullptr;
  CharPhysics* charPhysics = nullptr;
  void* contextMove = nullptr;
  void* heartRate = nullptr;
  void* controlRecord = nullptr;
  // The body's move controller, made and released by the move set
  // (game/characters/moves/); null until then. GameObject::moveManager is
  // the engine's view of the same controller.
  MoveController* moveController = nullptr;

  uint32_t loadoutKey = 0;
  Vec3 lookPoint{0, 0, 0};
  Vec3 aimPoint{0, 0, 0};
  float angleSetA[4] = {6.2831853f, 12.566371f, 1.5707963f, 3.14159265f};
  float angleSetB[4] = {6.2831853f, 12.566371f, 1.5707963f, 3.14159265f};
  SampleRing sampleRing;
  float sampleLow = 0.0f;
  float sampleHigh = 0.0f;
  uint8_t ragdollLatched = 0;
  // The host's records placed the body last (its history holds them, not
  // its physics): a client's own soldier before this machine drives him.
  uint8_t placedByRecords = 0;
  float bodyScale = 1.0f;
  uint32_t flags = 1;
  uint32_t spawnFlags = 0;
  FacingSlot facing[3];
  float zeroQuad[4] = {0, 0, 0, 0};
  uint8_t zeroQuadValid = 0;
  uint16_t collisionGroup = 260;
  EntityGuid playerId = kEntityGuidNone;
  EntityGuid lastPlayerId = kEntityGuidNone;
  // The alert state 0..3 its AI brain reports (0 for a body without one).
  int32_t alertState = 0;
  uint32_t deadPoseAnim = 999;
  uint32_t posture = 0;
  uint32_t speedMode = 0;
  uint32_t stance = 2;
  uint32_t prevStance = 4;
  uint32_t stanceIdle = 4;
  uint32_t moveMode = 4;
  float damageCooldown = 0.0f;
  uint8_t stanceNetSync = 1;
  uint8_t crouchPending = 0;
  uint8_t downed = 0;
  float fallTime = 0.0f;
  float fallStartHeight = 1e30f;
  float aimRadiusInner = 0.25f;
  float aimRadiusOuter = 0.75f;
  // The body the player's aim ray rests on this frame (the look step's
  // search, game/player/controller/player_look.cpp), 999 = none; the HUD's
  // reticule shows while it is set.
  EntityGuid aimTargetId = kEntityGuidNone;
  // The optic's two focus offsets (metres), added by the binoculars and
  // scope pages to the near and far distances of their depth of field.
  float opticFocusNear = 0.0f;
  float opticFocusFar = 0.0f;
  EntityGuid mountId = kEntityGuidNone;
  EntityGuid turretId = kEntityGuidNone;
  uint32_t netValues[10] = {};
  EntityGuid spawnVehicleId = kEntityGuidNone;
  uint8_t netReceived[3] = {};
  uint32_t netValuesB[4] = {};
  uint8_t reqFlagA = 0;
  uint8_t reqFlagB = 0;
  uint8_t pickedUp = 0;
  int32_t trackedId = -1;
  uint8_t corpsePlaced = 0;
  float crushTime = 0.0f;
  uint8_t weaponsDropped = 0;
  float ragdollTime = 0.0f;
  float lastUpdateTime = 0.0f;
  int32_t ignoreBodyId = -1;
  uint32_t pickupSound = 0;
  uint32_t lootSound = 0;
  float spotTimer = 0.0f;
  uint8_t carriesFlag = 0;
  Vec3 ragdollImpulse{0, 0, 0};
  Vec3 ragdollPoint{0, 0, 0};
  Vec3 ragdollStart{0, 0, 0};  // where the body's current fall began
  Vec3 hitVector{0, 0, 0};
  uint8_t trackerFlag = 0;
  float trackerTime = 0.0f;
  int32_t voiceHandle = -1;
  uint32_t voiceLine = 18;  // 18: none
  uint32_t voiceSounds[18] = {};
  uint8_t voiceMuted = 0;
  int32_t lowHealthHandle = -1;
  uint32_t lowHealthSound = 0;
  uint32_t deathMusicState = 0;
  uint32_t idleMixOn = 0;
  float idleTime = 0.0f;
  float idleDelay = 10.0f;
  float interactionTimer = 0.0f;
  float runTime = 0.0f;
  float runRecover = 0.0f;
  float downedTimeLeft = 0.0f;
  float downedLength = 0.0f;
  EntityGuid reviverId = kEntityGuidNone;
  uint8_t reviveFlags[3] = {};
  float reviveTimeA = 10.0f;
  float reviveTimeB = 10.0f;
  uint8_t searchActive = 0;
  uint8_t grabbing = 0;
  uint8_t dropping = 0;
  EntityGuid searchTargetId = kEntityGuidNone;
  uint8_t pickupActive = 0;
  EntityGuid pickupId = kEntityGuidNone;
  uint8_t carrying = 0;
  EntityGuid heldBodyId = kEntityGuidNone;
  EntityGuid holderId = kEntityGuidNone;
  uint32_t heldState = 4;  // 4 free, 0 grabbed, 1 being picked up, 2 carried, 3 being dropped
  EntityGuid pairIds[3] = {kEntityGuidNone, kEntityGuidNone, kEntityGuidNone};
  float lodFactor = 1.0f;
  float createTime = 0.0f;
  float lowHealthMixLevel = 20.0f;
  float lowHealthLoopLevel = 20.0f;
  float mixFactor = 0.55f;
  uint32_t mixKind = 3;
  float tracked1000 = 1e30f;
  float tracked1001 = 1e30f;
  uint32_t lastHitPart = 0;
  // Network-interpolated values; unset (1e30) from the creation time on.
  InterpolatedFloat netValueA;
  InterpolatedFloat netValueB;
  float shotTimer = 0.0f;
  float maxHealth = 100.0f;
  int32_t soundIdA = -1;
  int32_t soundIdB = -1;
  EntityGuid claimId = kEntityGuidNone;
  uint8_t deathPosted = 0;
  EntityGuid lastHitId = kEntityGuidNone;
  float hitTimer = 0.0f;
  float hitMessageTime = 0.0f;
  EntityGuid hitMessageSource = kEntityGuidNone;
  float teamCallTimer = 0.0f;
  uint32_t markerEffectId = 0;
  uint8_t interactFound = 0;
  bool inActorRegistry = false;
  // ---- the answers of the state queries, body points, voice and weapons
  // (actor_queries.h, actor_voice.h, actor_weapons.h): the extra model
  // slot, the ragdolled latch of the model key, the fall-scream delay, the
  // incapacitated time and the animation-event flag bit 12 mirror.
  uint32_t extraModelKey = 0;
  uint8_t modelKeyRagdolled = 0;
  float fallScreamDelay = 0.55f;
  float incapacitatedTime = 20.0f;
  uint32_t animEventFlags = 0;
  // Activation with the weapon in hand, and the body's blueprint
  // parameters (actor_weapons.h, actor_voice.h).
  void EnableUpdates() override;
  void DisableUpdates() override;
  void ApplyBlueprint(const AttribSet* blueprint) override;
  uint8_t activeFlags = 0;  // 0x20 while active
  // Alive while health is above 0 or the hit timer runs (actor_queries.h).
  bool IsAlive() override;
  // A carried body answers its carrier's carry bone (actor_points.h).
  const Vec3& GetPosition() override;
  const Matrix3& GetOrientation() override;
  Vec3 carriedPosition{0, 0, 0};
  Matrix3 carriedOrientation = Matrix3_Identity();
  // ---- end of the answers
  // ---- falling (actor_falling.h): the far fall was damaged in flight.
  uint8_t fallDamagedInFlight = 0;
  // ---- end of falling
  // ---- the frame, messages, control and movement (actor_update.h,
  // actor_messages.h, actor_control.h, actor_movement.h): the start step is
  // the activation, and the kept spare flag words of the frame.
  void Update() override;
  void OnActivated() override;
  // The object, visibility and model-transform steps of the body's game
  // object (actor_update.h: Actor_UpdateObject, Actor_UpdateVisibility,
  // Actor_UpdateModelTransform).
  void OnDestroyNotice() override;  // Actor_Shutdown
  void SyncModel() override;
  void SubmitForRender() override;
  void UpdateModel() override;
  // The body's model events, contacts and aim point (actor_update.h).
  void OnModelEvent(uint32_t eventId) override;
  bool OnContact(const ObjectContact* contact, GameObject* other) override;
  Vec3* GetAimPoint(Vec3* out, const Vec3* reference, uint32_t argument) override;
  // The body's animation tags (its awareness, weapon, stance and speed), by
  // which the animation assets it plays pick their clips (actor_voice.h).
  void FillAnimLayers(AnimLayerList* layers) override;
  // A character's body with a model shows through the bullet camera's X-ray.
  bool XRayCapable() override;
  // Its X-ray model is the blueprint's extra model, the one slot 2 holds
  // (read from the body's own blueprint entry when the key is not applied).
  uint32_t XRayModelKey() override;
  // The attacker of a stealth kill on this body (999: none); the Character
  // applies its damage.
  EntityGuid stealthKillerId = kEntityGuidNone;
  // Placed by script (cutscenes, teleports): no root motion moves it.
  uint8_t externallyPlaced = 0;
  // The scripted placement put the body's vehicle by its seat and holds it
  // (released once, when the placement ends).
  uint8_t vehicleSeatPlaced = 0;
  // ---- end of the frame
  // ---- the player's move direction (game/player/): two (game time,
  // world motion) samples and the slot last written; what the body
  // replicates as its move direction.
  float playerMoveTimes[2] = {-1.0e30f, -1.0e30f};
  Vec3 playerMoveSamples[2] = {Vec3{0, 0, 0}, Vec3{0, 0, 0}};
  uint8_t playerMoveSampleLast = 0;
  // The partner the player's body revives (999: none).
  EntityGuid reviveTargetId = kEntityGuidNone;
  // ---- context movement (game/player/context/): the takedown victim (999: none).
  EntityGuid takedownVictimId = kEntityGuidNone;
  // ---- the parent link and the player's records (actor_movement.h,
  // actor_control.h): the parent link ends a vehicle's scripted placement;
  // the control record is owned by the body.
  bool Detach(float time) override;
  // ---- end of the parent link
  // ---- the body's damage messages (actor_damage.h)
  void OnDamaged(const DamageRecord& record, bool lethal) override;
  void OnKilled(const DamageRecord& record) override;
  // ---- damage and death (actor_damage.h): the serial of the record that
  // killed the body, and the child object deleted when a scripted
  // placement ends.
  uint32_t killSerial = 0;
  uint32_t pendingChildKey = 0;
  // ---- end of damage and death
  // ---- the replicated state (actor_net_state.h): the appearance keys
  // (head skin, body skin, secondary body, face), the rank, appearance set
  // and head attachment keys and the flag-carry start; ReadState applies
  // the complete state block.
  bool ReadState(ChunkReader* stream, float time) override;
  uint32_t appearanceKeys[4] = {0, 0, 0, 0};
  uint32_t rankKey = 0;
  uint32_t elementsKey = 0;
  uint32_t headAttachKey = 0;
  uint8_t homeFromBody = 0;
  float flagCarryStart = 0.0f;
  // ---- end of the replicated state
  // ---- game triggers: set while the body acts on an interaction place,
  // and while it carries a part a search place gave it.
  uint8_t interacting = 0;
  uint8_t carryingPart = 0;
};

// The live bodies by GUID (unique) and the dead ones.
EntitySet* ActorRegistry();
EntitySet* CorpseSet();
Actor* ActorRegistry_Find(EntityGuid guid);
// Sets both up empty (ActorRegistry: 32 buckets, CorpseSet: 4); idempotent.
void ActorSets_Init();
void ActorSets_Release();

// The create-on-message callback of class 32769 (messages 152 and 153):
// a new body that handles the message at once. Null when it cannot be made.
RuntimeObject* Actor_Create(NetMessage* message);

// Releases a weapon holder through the weapons' service; answers null.
WeaponHolder* WeaponHolder_Destroy(WeaponHolder* holder);

// Releases the body's move set and its move controller (the moves' code
// fills it); clears flag bit 9.
void Actor_DestroyMoveSet(Actor* actor);

inline bool Actor_IsPlayerControlled(const Actor* a) { return (a->flags & kActorFlagPlayerControlled) != 0; }
inline bool Actor_IsPlayerBody(const Actor* a) { return (a->flags & kActorFlagPlayerBody) != 0; }
inline bool Actor_IsAIBody(const Actor* a) { return (a->flags & kActorFlagAIBody) != 0; }
inline bool Actor_IsDeadReplicated(const Actor* a) { return (a->flags & kActorFlagDeadReplicated) != 0; }
inline bool Actor_WasStance(const Actor* a, uint32_t s) { return a->prevStance == s; }
inline bool Actor_IsStance(const Actor* a, uint32_t s) { return a->stance == s; }
inline EntityGuid Actor_GetPlayerId(const Actor* a) { return a->playerId; }
inline uint32_t Actor_GetSpeedMode(const Actor* a) { return a->speedMode; }
// Dead: health 0 or less, or flagged dead by the network.
bool Actor_IsDead(Actor* actor);

// ---- control hand-over: the active byte flag that Actor_Activate sets.
constexpr uint8_t kActorActiveFlag = 0x20;
inline bool Actor_IsActive(const Actor* a) { return (a->activeFlags & kActorActiveFlag) != 0; }
