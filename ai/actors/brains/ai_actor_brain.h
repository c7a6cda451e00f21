// The AI actor brain: the behaviour-tree instance that is one soldier's
// mind. It keeps the soldier's facing and look goals behind the requests
// of its trees (each channel owned by the code of the request that set it,
// replaced as MayReplaceRequest allows), the alert state and the speed
// scale its moves run at.
//
//   AIActorBrain brain(agent);
//   BTCommandPriority request{0, 3};
//   brain.SetActorFacing(direction, request);     // accepted over code 2? see MayReplaceRequest
//   float scale = brain.GetSpeedScale();
#pragma once
#include <cstdint>

#include "ai/actors/brains/ai_waypoint_filter.h"
#include "ai/actors/movement/ai_obstacle_collector.h"
#include "ai/behaviour/core/bt_instance.h"
#include "foundation/containers/list.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/math/aabb.h"
#include "foundation/navigation/waypoint_filter.h"
#include "game/flow/game_message_kinds.h"

class AIActorTargeting;
class Character;
class CharacterAgent;
struct Actor;
struct Curve;
struct Vec2Curve;
struct Aabb;

// An avoidance record: the volume of a source entity (999 none) a soldier
// steps out of, as an oriented box, and its reference point.
struct AIAvoidRecord {
  AIAvoidRecord* next = nullptr;
  uint32_t sourceId = kEntityGuidNone;
  OrientedBox box;
  Vec3 point{0, 0, 0};
};

// The brain's tactical path: start and goal nodes (999 none), the cursor
// and the node ids.
struct TacticalPath {
  uint32_t startNodeId = kEntityGuidNone;
  uint32_t goalNodeId = kEntityGuidNone;
  uint32_t cursor = 0;
  uint32_t count = 0;
  uint32_t* nodes = nullptr;
  Vec3 from{0, 0, 0};
  Vec3 to{0, 0, 0};
};

// A perception memory: its source entity, state word (0 current), stimulus
// kind, where it was perceived, its age and the entity that made the
// stimulus when it is not the source (a thrown grenade; 999 none).
struct AIPerceptionMemory {
  uint32_t sourceId = kEntityGuidNone;
  uint32_t state = 0;
  uint32_t kind = 0;
  Vec3 position{0, 0, 0};
  float age = 0.0f;
  uint32_t relatedId = kEntityGuidNone;
};

constexpr uint32_t kAIActorBrainTypeId = 0x41414252u;  // 'AABR'

class AIActorBrain : public BTInstance {
 public:
  bool IsA(uint32_t typeId) const override { return typeId == kAIActorBrainTypeId || BTInstance::IsA(typeId); }
  // A Character's brain is made over its agent (`characterAgent`, which is
  // also the owner); test brains may have neither and set character and
  // actor themselves.
  explicit AIActorBrain(BTOwner* owner, CharacterAgent* characterAgent = nullptr);
  // MayReplaceRequest: 1002 replaces every request; 1000 yields only to
  // codes above 1; 1000, 5 and 6 replace only codes 0, 1, 5 and 6; the rest
  // follow the instance's base rule.
  bool CanOverride(uint32_t current, uint32_t requested) override;
  // RequestFacing: the unit direction becomes the facing goal.
  void SetActorFacing(const Vec3& direction, const BTCommandPriority& request) override;
  // RequestFacePoint: the goal turns towards the point; no owner changes.
  void FacePoint(const Vec3& point, const BTCommandPriority& request) override;
  // The way the soldier faces now: his body's forward flattened into the
  // horizontal plane; the facing goal without a body (or with a vertical
  // forward). Turning nodes finish against it once the body has turned.
  void GetFacingTarget(Vec3* out) override;
  // The unnormalised direction becomes the goal; forced, the facing too.
  void SetFacingGoal(const Vec3& direction, const BTCommandPriority& request);
  // Forced: the look direction flattened into the horizontal plane becomes
  // both the look goal and the look; accepted otherwise: the look only.
  void RequestLook(const Vec3& direction, const BTCommandPriority& request);
  // 1 for an unalerted prone soldier, else the agent's speed x 0.41666 in
  // [1, 2.5]; 2.5 without an agent.
  float GetSpeedScale();
  // The character's posture code (1: prone); the brain reads it from the
  // character of its agent.
  virtual uint32_t PostureCode();

  Vec3 facing{0, 0, 1};
  Vec3 facingGoal{0, 0, 1};
  Vec3 lookGoal{0, 0, 1};
  Vec3 look{0, 0, 1};
  float lookRange;
  int32_t alertState = 0;
  uint32_t facingOwner = 0;
  uint32_t lookOwner = 0;
  uint8_t lookRequested = 0;  // a task set the look during this update

  // ---- the game tasks' share: the brain makes the game task nodes of its
  // trees (AIActorTasks_CreateAt) before the engine's classes, reaches its
  // Character and Actor body through its agent and holds the values the
  // tasks read and write.
  uint32_t GetNodeSize(uint32_t runtimeType) override;
  BTNode* CreateNodeAt(uint32_t runtimeType, void* memory) override;
  // Looks the Actor body up again through the agent; the actor (null: none).
  virtual Actor* RefreshActor();
  // Asks the actor to start the move of an action type (20 mount, 21
  // dismount, 22 pick up a body, 26 drop it); false when refused.
  virtual bool PostActionMessage(int32_t actionType, uint32_t arg, bool flag);
  // Whether the actor runs a move (of the action type; -1: any move).
  virtual bool IsMoveRunning(int32_t actionType);
  // Whether the actor is taken by another interaction: it revives someone
  // or holds a body (an attend task waits for neither).
  virtual bool ActorIsBusy();
  // The type of the command the owner's command executor runs (0: none).
  virtual uint32_t RunningCommandType();
  // The id (name hash) of the actor's current move; 0 without one.
  virtual uint32_t CurrentMoveId();
  // Posts an entity message to the owner (the Character); false when none
  // could be posted.
  virtual bool PostToOwner(uint16_t type, const void* payload, uint32_t size);

  CharacterAgent* agent;
  Character* character = nullptr;
  Actor* actor = nullptr;
  uint32_t alertLevel = 0;  // 0 to 3
  uint8_t wasAlerted = 0;
  // The gunner this soldier was sent to take over from (999: none).
  uint32_t reliefTarget = kEntityGuidNone;
  uint32_t turretId = kEntityGuidNone;
  uint8_t turretRequested = 0;
  uint8_t turretManned = 0;
  uint8_t turretLeaving = 0;
  uint32_t bodyId = kEntityGuidNone;
  uint8_t bodyCarryFlag = 0;
  uint8_t reactingToGrenade = 0;
  uint32_t sniperPointId = kEntityGuidNone;
  int32_t behaviourTag = -1;
  uint8_t chanceFlag = 0;
  // The current stimulus memory and the current target memory (source 999:
  // none).
  AIPerceptionMemory stimulus;
  AIPerceptionMemory target;

  // ---- the grenade reaction's share: the grenade by its entity id.
  // Where the grenade is; false once it is gone from the projectile
  // registry (or tells no position).
  virtual bool GrenadePosition(uint32_t grenadeId, Vec3* out);
  // Whether the grenade's body is live (its definition's property
  // 0x45819193, defaulting to the body's flag bit 1); false without a body.
  virtual bool GrenadeIsLive(uint32_t grenadeId);

  // ---- the brain's life (ai_actor_brain_life.cpp): start, enable, think
  // with the facing update, the three timers, the squad join; its tuning
  // (ai_actor_brain_tuning.cpp), stream (ai_actor_brain_stream.cpp) and
  // messages (ai_actor_brain_messages.cpp). In the instance's terms Init is
  // the brain's Start, PostLoad its Resume, Shutdown its Stop, Update its
  // Think, ApplySettings its ApplyTuning, Begin its StartTree, OnEnable and
  // OnDisable its Enable and Disable, StartUpdates and StopUpdates its
  // StartTimers and StopTimers.
  ~AIActorBrain() override;
  void Init() override;
  void PostLoad() override;
  void Shutdown(NetMessage* message) override;
  void Update(float dt) override;
  void ApplySettings(const AttribSet* settings) override;
  // Version 12 written; 1 to 12 read (anything else is ignored after its
  // version word). False when the stream ran short: the brain's own fields
  // are then as they were.
  bool Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  // Tree 0x835b3095 runs as 0x4f4a5c84; the tree-busy bit follows `busy`.
  void Begin() override;
  void OnEnable(NetMessage* message) override;
  void OnDisable(NetMessage* message) override;
  // AITimersThink (every tick: the timed think while ThinksThisTick),
  // AITimersSense (0.3 s: UpdateTargeting), AITimersAvoid (0.1 s: the
  // obstacle collection); each registered once.
  void StartUpdates() override;
  void StopUpdates() override;
  bool HandleMessage(NetMessage* message) override;
  // PushTree and PopTree keep `pendingTreeId` beside the tree stack.
  void PushTree(uint32_t treeId);
  void PopTree();
  // The targeting object (the least form makes none: targeting answers
  // nothing until it is built) and its update, the sense timer's work.
  virtual void CreateTargeting();
  virtual void UpdateTargeting();
  // The avoid timer's work: the obstacle collector's collection.
  virtual void CollectObstacles();
  // The character's per-tick test: whether the timed think runs this tick
  // (a living soldier's brain thinks; none without a character).
  virtual bool ThinksThisTick();
  // The facing update of a think (the goal turns with a moving body).
  void UpdateFacing(float dt);
  void LookAlongFacing();
  // The squad of the character's id, else its faction's default squad;
  // the character joins when accepted and not yet a member.
  void JoinSquad();
  // The claimed nodes: each kept once; false without memory.
  bool ClaimNode(uint32_t nodeId);
  void ClearClaimedNodes();

  struct EntityRef {
    uint32_t guid;
    uint16_t classId;
    uint16_t flags;
  };
  struct EnumValue {
    uint32_t value;
    uint32_t hash;
  };
  int32_t targetingTimerId = -1;
  int32_t avoidTimerId = -1;
  AIActorTargeting* targeting = nullptr;
  NamedValueSet* localValues = nullptr;
  int32_t profileState = 1;
  uint8_t justAlerted = 0;
  Vec3 bodyForward{0, 0, 0};
  uint8_t bodyForwardValid = 0;
  uint8_t orderModeChanged = 1;
  EnumValue orderMode{3, 0x443025f7u};
  uint32_t orderTargetId = kEntityGuidNone;
  Vec3 orderPosition{0, 0, 0};
  EnumValue engageMode{3, 0x443025f7u};
  uint32_t engageTargetId = kEntityGuidNone;
  Vec3 engagePosition{0, 0, 0};
  uint8_t turretInUse = 0;
  uint8_t turretValid = 0;
  EntityRef scriptedTarget{kEntityGuidNone, 0, 0};
  EntityRef coverRef{kEntityGuidNone, 32773, 1};
  EntityRef coverRefPrevious{kEntityGuidNone, 32773, 1};
  EntityRef sniperRef{kEntityGuidNone, 32777, 1};
  EntityRef sniperRefPrevious{kEntityGuidNone, 32777, 1};
  int32_t warningShots = 3;
  float missRange = 30.0f;
  float objectMissChanceSuppressing = 50.0f;
  float objectMissCooldownSuppressing = 10.0f;
  float objectSearchRadius = 2.0f;
  float objectMissChance = 25.0f;
  float objectMissCooldown = 20.0f;
  float missCooldown = 0.0f;
  float surfaceMissChance = 50.0f;
  int32_t burstIndex = 4;
  int32_t burstMin = 3;
  int32_t burstMax = 5;
  float hitChance = 50.0f;
  float hitCurveRange = 250.0f;
  const Curve* hitCurve = nullptr;
  float reactionMin = 3.0f;
  float reactionMax = 6.0f;
  float viewCosine = 0.9396f;
  float glintInterval = 15.0f;
  float glintTimer = 0.0f;
  float glintAimCosine = 0.906f;
  int32_t pendingTreeId = -1;
  // The targeting object's two distance-scoring groups.
  struct ScoringGroup {
    float first;
    float second;
    const Curve* curve;
    float last;
  };
  ScoringGroup scoring[2] = {{1.0f, 2.0f, nullptr, 100.0f}, {1.0f, 2.0f, nullptr, 100.0f}};
  int32_t scriptedTreeId = -1;
  uint32_t* claimedNodes = nullptr;
  uint32_t claimedCount = 0;
  uint32_t claimedCapacity = 0;

  // ---- alertness and equipment (ai_actor_brain_alertness.cpp): the alert
  // state with its stand-down cue, the reveal of the nearest hostile, the
  // turret the soldier mans or is assigned to, and the scope glint.
  // Rising from 0 or 1 to 2 or 3 sets `justAlerted` (not while a turret is
  // in use); below 2 clears it. Falling to 0 outside cutscenes, when the
  // respawn manager does not hold it, a living, not ticking, unglinted
  // soldier says the stand-down cue and its line code becomes 34.
  void SetAlertState(int32_t state);
  // Clears `justAlerted`; then, with a targeting object and an alert state
  // above 0, writes a record of the nearest hostile. The targeting object
  // is not part of the brain yet, so nothing more happens.
  void RevealNearestHostile(uint32_t mode);
  // A turret other than the character's own mounted one that is gone or
  // used by someone else is given up; a kept turret is reserved.
  void ValidateTurret();
  // Each think: `turretValid` says whether the turret is still there and
  // not taken over (the character's own mounted turret is never dropped).
  void UpdateTurretFlags();
  // 1.2 m above the turret plus 25 m ahead, turned sideways at random
  // within +-min(max(yaw arc / 2, 0), pi/4); without a turret the owner's
  // point 0xe5a85d03 plus 25 m along its forward.
  Vec3 TurretAimPoint();
  // The turret's position less 1.5 times its forward; the origin without
  // one.
  Vec3 TurretMountPoint();
  // Whether a character aims at this soldier within `glintAimCosine` while
  // the soldier looks at it within cos 20 degrees; false while the glint
  // setting is off or `glintTimer` runs.
  bool SeesScopeGlint();
  // With the glint setting on and the character's glint flag set, triggers
  // the current weapon's glint and restarts `glintTimer`.
  void ShowScopeGlint();
  uint8_t turretReserved = 0;
  uint8_t turretOwnerMatches = 0;
  // ---- the partner: the character whose body this brain handles (999
  // none), which of its two attach points is nearer and the tree's flag.
  uint32_t partnerId = kEntityGuidNone;
  uint8_t partnerUseFirstPoint = 0;
  uint8_t partnerFlag = 0;
  // Lets go of the partner (it is no longer being handled; its body's
  // handler is none and its partner state 4) and forgets it.
  void ReleasePartner();
  // Which of the partner's usable attach points is nearer the body's eyes.
  void UpdatePartnerSide();
  // The partner's attach point of the pair (0 the handling pair, 1 the
  // second pair) on the chosen side; the origin without a partner.
  Vec3 PartnerPoint(uint32_t pair);

  // ---- the blackboard (ai_actor_brain_blackboard.cpp): the values a
  // tree reads and writes by key. The Character asks its brain first and
  // looks elsewhere on false. A write of the wrong value type is refused,
  // and so is an order or engagement mode of another enumeration;
  // keys of the current target record answer as without one while the
  // brain has no targeting object.
  bool GetProperty(uint32_t key, VariantPtr* out, const VariantPtr* extra) override;
  bool SetProperty(uint32_t key, const VariantPtr* value) override;
  // SetValue with the write's extra argument: the record serial (an int)
  // of 0x44b2f565, the squad rule of 0x3f5c3a03 (a true bool keeps the
  // squad untold). SetProperty writes without one.
  bool SetValue(uint32_t key, const VariantPtr* value, const VariantPtr* extra);

  // ---- Choices and phases: the Nodes the brain's occupy decorators hold
  // while it walks (newest first), and the body watch's call (0: the watch
  // starts).
  List occupiedNodes;
  virtual void WatchBody(uint32_t /*mode*/) {}
  // Whether the perception holds a threat: the targeting object's current
  // target (the brain's own target memory where a test brain keeps one).
  virtual bool HoldsThreat();
  // Movement: the obstacle collector the avoid timer runs (the bodies
  // around the soldier, for the path detours of its move tasks).
  AIActorObstacleCollector obstacles{this};
  // The filter of the soldier's waypoint searches: GetPathFilter takes the
  // character and its anchor point afresh and answers it; the trees' nodes
  // reach it as the instance's navigation filter. The tuning sets its
  // defaults and the profile's link-mask bit 0x10.
  AIWaypointFilter* GetPathFilter();
  const WaypointFilter* GetNavFilter() override { return GetPathFilter(); }
  void SetPathFilterDefaults() { AIWaypointFilter_SetDefaults(&pathFilter); }
  AIWaypointFilter pathFilter;

 private:
  bool Accept(uint32_t* owner, const BTCommandPriority& request);

 public:
  // ---- Combat tasks (ai/actors/tasks/combat_brain.cpp): the values the
  // shooting, sniper-point, tactical-path and leave-volume tasks read and
  // write, and the points they measure from.
  // The pause between shots of one weapon kind (0 infantry, 1 a turret's
  // gun): with a curve, the (low, high) range at distance / scale clamped
  // to [0, 1]; without one, the fallback range.
  struct FireTiming {
    const Vec2Curve* curve = nullptr;
    float scale = 100.0f;
    float low = 0.5f;
    float high = 1.5f;
  };
  FireTiming fireTiming[2];
  uint32_t sniperTargetId = kEntityGuidNone;
  int32_t sniperShotCount = 0;
  float sniperShotDelay = 3.0f;
  float sniperTargetMemory = 5.0f;
  float sniperAimCosine = 0.9902f;
  uint8_t sniperTargetHidden = 0;
  int32_t shotsLeft = 0;
  int32_t shotsMin = 1;
  int32_t shotsMax = 3;
  // The avoidance records: the first is the volume the soldier leaves.
  AIAvoidRecord* avoidList = nullptr;
  uint32_t avoidCount = 0;
  uint8_t avoidActive = 0;
  TacticalPath route;
  // The current target's entity id (999 none).
  virtual uint32_t GetTargetId();
  // The current target memory: the targeting object's current record, else
  // the brain's own target memory; false without one.
  virtual bool CurrentTargetMemory(AIPerceptionMemory* out);
  // The memory of an entity and stimulus kind (0: any kind): the targeting
  // object's record of the entity, else the brain's own stimulus or target
  // memory of them; false without one.
  virtual bool FindMemory(uint32_t id, uint32_t kind, AIPerceptionMemory* out);
  // The stimulus memory of a kind: of the heard records of the kind not
  // dismissed (state 3) the youngest (the first on ties), else the brain's
  // own stimulus memory of the kind; false without one.
  virtual bool FindMemoryOfKind(uint32_t kind, AIPerceptionMemory* out);
  // Whether the target is still good: perceived now, or remembered and no
  // older than `value` seconds.
  bool IsTargetValid(uint32_t id, float value) override;
  // Whether a sniper should show its scope glint now (SeesScopeGlint).
  virtual bool ShouldShowScopeGlint();
  // The muzzle (bone 0x0001A7D2) of the current weapon: a turret's gun
  // (item type 4) on the mounted turret's model, else on the owner's model,
  // else on the model in the weapon's attachment slot. False: no muzzle.
  virtual bool MuzzleTransform(bool turretGun, Vec3* position, Matrix3* rotation);
  // Where a soldier's body aims at another (its body target point).
  virtual Vec3 BodyTargetOf(Character* other);
  // Unlinks and frees the first avoidance record.
  void DropFirstAvoidRecord();
  // Frees the avoidance records and the path's node ids (the destructor).
  void ReleaseCombatState();
  // The tactical-node graph: the start and goal nodes near a point in a
  // direction (999 none) and the searches between them over the path's end
  // points, filling its node ids (direct by hops, or flanking from
  // path->from), over the nodes the game entity service answers.
  virtual uint32_t TacticalNode_PickStart(TacticalPath* path, const Vec3& point, const Vec3& direction);
  virtual uint32_t TacticalNode_PickGoal(TacticalPath* path, const Vec3& point, const Vec3& direction);
  virtual bool TacticalRoute_SearchByHops(TacticalPath* path);
  virtual bool TacticalRoute_SearchFlanking(TacticalPath* path);
  // Where a tactical node stands (false: no such node).
  virtual bool TacticalNodePosition(uint32_t nodeId, Vec3* out);
  // Empties the path (no start, goal or nodes).
  void ResetRoute();
  // Where another soldier's eyes are (the sniper's elevation and aim).
  virtual Vec3 EyesOf(Character* other);
  // Knowledge and routes
  // The soldier's awareness of the two co-op players in its body's flag
  // word, which the players' managers count: bit 20 (player 1000) and bit 21
  // (player 1001) set while the knowledge holds an active record (neither
  // unconfirmed nor dismissed) of that player's character; both clear
  // without a targeting object. Only an AI body carries them.
  void UpdatePlayerAwareness();
  // Another entity touched the soldier: the touch sensor hears of it (a
  // turret stands for its user); nothing for 999, without a targeting
  // object or when the entity is gone.
  void ReportTouch(uint32_t entityId, uint32_t word, uint32_t kind);
  // Hearing records of sniper gunfire (kind 65538) not dismissed and younger
  // than the window (negative: the hearing block's 0x40a73d9d, 32 s).
  int32_t CountRecentShots(float window);
  // Whether a hostile character passes the reveal's test for the mode: the
  // player's characters for mode 0, the AI's for the others.
  virtual bool PassesRevealTest(Character* other, uint32_t mode);
  // The blackboard keys of what the targeting object knows: the current
  // target record, the record of a serial, the ricochet and the youngest
  // heard records, the recent shots and the task flags.
  bool GetRecordProperty(uint32_t key, VariantPtr* out, const VariantPtr* extra);
  // Set and cleared by the tasks that use them; the trees read them.
  uint8_t taskFlags[2] = {0, 0};

  // ---- shot placement (ai_actor_brain_shots.cpp): where the soldier's
  // next shot goes. At a character it may hit (the eyes) or must miss:
  // every shot beyond `missRange` while `warningShots` lasts (the first shot
  // within it ends them for good), every shot while `suppressing`, else by
  // `hitChance` on the distance curve. A miss hits a shootable object near
  // the target, else a marked static surface facing the shooter, else
  // passes just beside the body (below and beside a prone one).
  // The unit direction from the agent point 0x002fbc62 to the aim point;
  // the character's aim direction without a target that tells a position.
  void GetShotDirection(const Vec3& muzzle, Vec3* out);
  // Replaces the aim point with a miss point near it.
  void PickMissPoint(Character* target, const Vec3& muzzle, Vec3* aim);
  // The world as the miss sees it. The shootable objects near the aim
  // point (live entities: shootable physics objects and shot-through
  // container blocks, closer than `objectSearchRadius`): their owners and
  // positions, at most max.
  virtual uint32_t CollectMissObjects(const Aabb& box, const Vec3& aim, uint32_t* owners, Vec3* positions,
                                      uint32_t max);
  // Whether a ray from the muzzle to the point first hits the entity.
  virtual bool ShotReachesEntity(const Vec3& muzzle, const Vec3& point, uint32_t entityId);
  // The nearest points of the static triangles in the box that carry
  // surface bit 0x1000, lie closer than `objectSearchRadius` to the aim
  // point and face the muzzle; at most max.
  virtual uint32_t CollectMissSurfaces(const Aabb& box, const Vec3& aim, const Vec3& muzzle, Vec3* points,
                                       uint32_t max);
  // Whether a ray from the muzzle towards the surface point, 0.1 m longer,
  // hits the static world within 0.1 m of it.
  virtual bool ShotReachesSurface(const Vec3& muzzle, const Vec3& point);
  uint8_t suppressing = 0;
  // ---- the trace (ai_actor_trace.h): what the last line said and the time
  // until the same line is printed again.
  uint32_t traceSignature = 0;
  float traceTimer = 0.0f;
  uint32_t traceCover = kEntityGuidNone;  // the cover the trace last told of
};

// The tree that runs in place of the engine's default soldier tree.
constexpr uint32_t kAIActorDefaultTree = 0x835b3095u;
constexpr uint32_t kAIActorReplacementTree = 0x4f4a5c84u;
constexpr uint32_t kAIActorBrainVersion = 12;
constexpr uint32_t kGrenadeLiveProperty = 0x45819193u;
// The brain's own messages: the scripted target, the alert state, and two
// handled without effect.
constexpr uint16_t kAIMessageScriptedTarget = kGameMsgAITargetFilter;
constexpr uint16_t kAIMessageAlertState = kGameMsgAIAlertState;

// Whether the point lies strictly inside one of the two circles the soldier
// would turn on at its present speed: radius speed / `lookRange`, centred
// one radius to either side along lookGoal x the vertical (the body's up
// axis when prone), measured in the plane of that vertical.
bool AIActorBrain_IsInsideTurningCircle(AIActorBrain* brain, const Vec3& point);
