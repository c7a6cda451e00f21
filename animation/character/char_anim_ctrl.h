// The character animation controller: the animation brain of one character
// body. It owns the character's model instance, builds a fixed tree of named
// blend groups in the model's animation set and decides every frame what the
// body plays: locomotion from the animation-set grid (two cells of the
// current and next speed, blended, each with up to two directional clips),
// hit flinches per body part, one-shot actions, overlays, item poses and idle
// variations, the death animation and the hand-over to the ragdoll.
//
//   CharAnimCtrl* c = new CharAnimCtrl(actor);   // the actor's move-set builder
//   c->Init();                                   // after the actor has its blueprint
//   c->Update(dt);                               // once per frame from the actor
//   CharAnimCtrl_HitReaction(c, part, 1.0f, dir, false, false, true);
//   c->Reset(); delete c;
//
// The controller never keeps pointers to nodes or instances across frames:
// it keeps their ids and looks them up each time. What it asks of the actor,
// the weapons and the player goes through the animation services
// (animation/services/). Main thread only.
#pragma once
#include <cstdint>

#include "foundation/geometry/easing.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"

class AnimSetEntry;
class AnimBlendNode;
class AnimInstance;
class BlendLink;
class CharIkRig;
class CharacterFaceAnimSet;
class LookAimCtrl;
class ModelInstance;
struct Actor;
struct AnimSetRegion;
struct AttribSet;
struct RagdollDef;

// Fixed node ids.
constexpr uint32_t kCharBaseGroup = 0x571C179B;
constexpr uint32_t kCharLocomotionGroup = 0x7CED99BD;
constexpr uint32_t kCharReactionLayer = 0x97A508EC;
constexpr uint32_t kCharWeaponGroup = 0xE92425E3;
constexpr uint32_t kCharIdleGroup = 0xE4142E50;
constexpr uint32_t kCharSettledAnim = 0x2370C850;
constexpr uint32_t kCharCellGroup = 0x05F2CCE0;
constexpr uint32_t kCharSideNode = 0xB20DB1BC;
constexpr uint32_t kCharPairNode = 0x15C053F4;
constexpr uint32_t kCharArmsFlinchGroup = 0xA4CDBC78;
constexpr uint32_t kCharLegsFlinchGroup = 0x71E5E92A;
constexpr uint32_t kCharTorsoFlinchGroup = 0x3D31A69C;
constexpr uint32_t kCharOverlayGroup = 0xF6573BBE;
constexpr uint32_t kCharActionGroup = 0x64F65CC3;
constexpr uint32_t kCharTransitionKind = 0xF8485345;
constexpr uint32_t kCharTransitionSeed = 0x00316660;  // NameHash of "into"
constexpr uint32_t kCharTransitionMessage = 186;
constexpr uint32_t kCharTransitionPayloadSize = 36;

// The rate tables of the speed blend: [from speed][to speed] per second.
enum CharRateTable : int32_t { kCharRateT0 = 0, kCharRateT1, kCharRateT2, kCharRateT3, kCharRateT4, kCharRateT5 };
float CharAnimCtrl_Rate(int32_t table, int32_t from, int32_t to);
// An item kind word of an aimed kind.
bool CharAnimCtrl_IsAimedKind(uint32_t kindCode);

// The 36-byte transition request the controller sends to its owner.
struct CharTransitionRequest {
  uint32_t kind;  // kCharTransitionKind
  uint32_t zero;
  uint32_t animation;
  float angle;
  int32_t speed;
  int32_t upperBodyState;
  int32_t posture;
  int32_t regionIndex;
  int32_t subInterval;
};
static_assert(sizeof(CharTransitionRequest) == kCharTransitionPayloadSize, "transition payload");

// The transition key: NameHash of "into" continued over the speed name
// ("Invalid State" for 4 or more), and with regions "Region" + region + 1
// and "Anim" + sub-interval + 1, both "%02d".
uint32_t CharAnimCtrl_TransitionKey(int32_t speed, int32_t region, int32_t subInterval);

// Per-side locomotion bookkeeping (side 0 the current cell, 1 the next).
struct CharCellSide {
  uint32_t nodeId = 0;
  uint32_t animA = 0, animB = 0;
  int32_t region = -1, previousRegion = -1;
  int32_t subInterval = -1;
  float fraction = 0.0f;
  float speedA = 1.0f, speedB = 1.0f;
  float weightA = 1.0f, weightB = 1.0f;
  bool playedPair = false;
  const AnimSetEntry* entryA = nullptr;  // the played entries (grid-owned)
  const AnimSetEntry* entryB = nullptr;
  uint32_t leanNegId = 0, leanPosId = 0;
};

class CharAnimCtrlBase {
 public:
  explicit CharAnimCtrlBase(Actor* owner);
  virtual ~CharAnimCtrlBase();
  CharAnimCtrlBase(const CharAnimCtrlBase&) = delete;
  CharAnimCtrlBase& operator=(const CharAnimCtrlBase&) = delete;

  virtual bool Init();
  virtual void Reset();
  virtual bool IsRagdollActive() const { return false; }
  virtual bool SetUpModel() = 0;
  virtual void ClearDeathAnim() { deathAnimId = 0; }
  virtual void Update(float dt) { UpdateSubControllers(dt); }
  virtual void SyncRagdoll() {}
  // Hands the fade value (1 shown .. 0 gone) of a fading ragdoll to the
  // components attached to this controller. The controller attaches no
  // components with a fade yet, so there is nothing to tell.
  virtual void FadeAttachedComponents(float /*fade*/) {}
  virtual bool GetEyesTransform(Vec3* position, Matrix3* orientation);
  virtual void SetLocomotionCells(const AnimSetEntry* cellA, const AnimSetEntry* cellB, bool sync, float blend,
                                  float angle, float fadeTime, bool keepPhase) = 0;
  virtual void PauseCellAnims() {}
  virtual void PlayCellAnims() {}
  virtual bool IsCellAnimDone() { return true; }
  virtual void SetCellAnimsLooping(bool /*on*/) {}
  virtual const AnimSetEntry* GetCurrentCellEntry() const { return nullptr; }
  virtual const AnimSetEntry* GetGridCellEntry(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) const {
    return nullptr;
  }
  virtual void AttachIkRig() {}
  virtual void DetachIkRig() {}
  virtual bool ForwardCellCommand(int32_t /*command*/) { return false; }
  virtual AnimBlendNode* GetCurrentCellNode() { return nullptr; }
  virtual void PlayCellOverlays(const AnimSetEntry* /*entry*/, AnimBlendNode* /*parent*/, bool /*noPose*/) {}

  void UpdateSubControllers(float dt);

  ModelInstance* model = nullptr;
  bool modelHeldByRender = false;  // the owner's render model destroys it
  bool gesturesMade = false;       // Init made the owner's gesture component
  uint32_t ownerId = 0;
  Actor* owner;
  uint32_t modelHash = 0;
  uint32_t baseGroupId = 0, baseChildId = 0, reactionLayerId = 0, weaponGroupId = 0;
  uint32_t overlayGroupId = 0;
  uint32_t overlayGroupGrid = 0;
  uint32_t actionGroupId = 0;
  uint32_t legsFlinchId = 0, armsFlinchId = 0, torsoFlinchId = 0;
  uint32_t cellGroupId = 0;
  uint32_t actionAnimA = 0, actionAnimB = 0;
  uint32_t deathAnimId = 0;
  int32_t deathEventValue = 0;
  uint32_t updateFlags = 0;
  float nextBlendTime = 1.0f;
  int32_t regionIndex = -1;
  uint32_t locomotionFlags = 0;
};

class CharAnimCtrl : public CharAnimCtrlBase {
 public:
  explicit CharAnimCtrl(Actor* owner);
  ~CharAnimCtrl() override;

  bool Init() override;
  void Reset() override;
  // A live spawner record with ragdollId exists.
  bool IsRagdollActive() const override;
  bool SetUpModel() override;
  void SyncRagdoll() override;
  void Update(float dt) override;
  void SetLocomotionCells(const AnimSetEntry* cellA, const AnimSetEntry* cellB, bool sync, float blend, float angle,
                          float fadeTime, bool keepPhase) override;
  void PauseCellAnims() override;
  void PlayCellAnims() override;
  bool IsCellAnimDone() override;
  void SetCellAnimsLooping(bool on) override;
  const AnimSetEntry* GetCurrentCellEntry() const override;
  const AnimSetEntry* GetGridCellEntry(uint32_t gridId, uint32_t state, uint32_t posture, uint32_t speed,
                                       uint32_t region, uint32_t index) const override;
  bool ForwardCellCommand(int32_t command) override;
  AnimBlendNode* GetCurrentCellNode() override;
  // Hangs the IK rig on the model as its IK controller, or takes it off.
  void AttachIkRig() override;
  void DetachIkRig() override;
  void PlayCellOverlays(const AnimSetEntry* entry, AnimBlendNode* parent, bool noPose) override;
  virtual float GetDirectionFadeTime() const { return directionFadeTime; }
  virtual float GetFixedScale() const { return 3.0f; }
  virtual void ResetMoveAngle();
  virtual void UpdateLocomotionSelection();
  virtual void UpdateMovement(float dt);
  virtual void OnRagdollAnimated(void* /*record*/, int32_t /*id*/) {}
  virtual int32_t GetRagdollPriority() const { return 10; }

  // Locomotion pieces (public for the owner's moves and for tests).
  int32_t GetUpperBodyState();
  int32_t GetPosture();
  bool StartTransition(const AttribSet* blueprint, const AnimSetEntry* cell, float angle, int32_t speed,
                       bool newRegionOnly);
  // The speed blend of one frame with the remaining time dt.
  void BlendSpeed(int32_t desired, float dt, bool snap, bool turning);
  void UpdateLeans(float dt);
  void RestartLocomotionLayer(float fadeTime, bool sync, bool playingKind, bool flag);
  void UpdateDirections(float angle, bool sync, bool keepPhase);

  int32_t ragdollId = -1;
  float moveAngle = 0.0f;
  float speedBlend = 0.0f;
  const AnimSetEntry* currentCell = nullptr;
  const AnimSetEntry* nextCell = nullptr;
  CharCellSide sides[2];
  uint32_t dominantAnimId = 0;
  float leanNeg = 0.0f, leanPos = 0.0f;
  float lastYaw = 0.0f;
  float cellBlend = 0.0f;
  float variety = 0.0f;
  float directionFadeTime = 0.4f;
  int32_t currentSpeed = 0, nextSpeed = 1;
  DirectionBlend moveSmoother;
  int32_t gridCount = 0;
  int32_t posture = 0;
  int32_t upperBodyState = 0;
  bool postureForced = false;
  float flinchCooldown = 0.0f;
  int32_t flinchCount = 0;
  float flinchCooldownTime = 0.0f;
  float idleTimer = 0.0f;
  uint32_t reactionAnimId = 0, idleAnimId = 0, idleGroupId = 0;
  int32_t idleMode = 4;
  uint32_t itemAnimId = 0;
  float itemBlend = 999.0f;
  bool frozen = false;
  bool selectionDone = false;
  int32_t lastPoseSightPosture = -1;
  int32_t ikMode = 2;
  float ikBlendTime = 0.0f;
  float ikReference = 1e30f;
  float ikAttachWeight = 0.0f;
  CharIkRig* ikRig = nullptr;  // owned
  LookAimCtrl* lookAim = nullptr;  // owned, made at Init
  CharacterFaceAnimSet* facial = nullptr;  // owned, registered under ownerId
  // The weight the controller's own upper-body layer takes: 0 while a move
  // switches it off (climbs, seats), 1 otherwise.
  float upperBodyWeight = 1.0f;
  // ---- what the character moves set on the controller (char_move_support.h):
  // the full-body override animation (instance id, 0 none) and the vertical
  // root offset (state 0 none, 1 blending in, 2 held; offset and blend time
  // 1e30 while unset).
  uint32_t overrideAnimId = 0;
  int32_t rootOffsetState = 0;
  float rootOffset = 1e30f;
  float rootOffsetBlendTime = 1e30f;
  // The hand-over of a move's clip: the state node the clip plays under (0
  // none), its blend-out, and the hand-over flags (bit 0 the clip is kept
  // by the move, bit 2 the node blends out once only its blend-out is left,
  // bit 3 a move's clip is handed over).
  uint32_t stateNodeId = 0;
  float handoverBlendOut = 0.0f;
  uint32_t handoverFlags = 0;
  // The event bits the controller's own animations (the current cell's
  // locomotion, with its footsteps) crossed this frame.
  uint32_t eventFlags = 0;
  // The body's frame as the controller kept it at its last update (the
  // HUD's awareness model tilts by it): forward, the way the body looks
  // (its look and aim controller's look direction, else its forward axis;
  // it points down while the body looks down); side, the horizontal axis at
  // right angles to it (the first column of the frame built on forward,
  // kept while forward is vertical). Its state is CharAnimCtrl_State.
  Vec3 forward{0, 0, 1};
  Vec3 side{1, 0, 0};
};

// The character animation controller's state: animated, or handed over to
// a ragdoll that poses the body (a live spawner record).
enum CharAnimState : int32_t { kCharAnimAnimated = 0, kCharAnimRagdoll = 1 };
CharAnimState CharAnimCtrl_State(const CharAnimCtrl* c);
// Keeps forward and side of the controller from its body this frame.
void CharAnimCtrl_UpdateFrame(CharAnimCtrl* c);

// Gathers eventFlags from the current cell group's animations and answers
// them (0 while the controller plays no cell).
uint32_t CharAnimCtrl_CollectEventFlags(CharAnimCtrl* c);

// Switches the controller's own upper-body layer off, and back on at 1.0.
inline void CharAnimCtrl_DisableLayer(CharAnimCtrl* c) { c->upperBodyWeight = 0.0f; }
inline void CharAnimCtrl_EnableLayer(CharAnimCtrl* c) { c->upperBodyWeight = 1.0f; }

// Starts animHash (0: 0xC1FF0752) with playFlags | 4 under parent (null: the
// root); startTime in 0..1 becomes its normalised time. An instance without
// clip data is removed again and 0 returned; otherwise it is asked to play
// and its id returned. The link is taken in every case.
uint32_t CharAnimCtrl_PlayByHash(CharAnimCtrlBase* c, uint32_t playFlags, uint32_t sortKey, uint32_t animHash,
                                 BlendLink* link, AnimBlendNode* parent, float startTime);
// Stops every child of node or instance id (immediate: removes them).
void CharAnimCtrl_StopByKey(CharAnimCtrlBase* c, uint32_t id, bool immediate);
void CharAnimCtrl_StopFlinches(CharAnimCtrlBase* c, bool immediate);
bool CharAnimCtrl_HasFlinchGroup(const CharAnimCtrlBase* c);
bool CharAnimCtrl_PlayDeathAnim(CharAnimCtrlBase* c, uint32_t animHash);
bool CharAnimCtrl_IsDeathAnimRunning(const CharAnimCtrlBase* c);
bool CharAnimCtrl_IsActionARunning(const CharAnimCtrlBase* c);
bool CharAnimCtrl_IsActionBActive(const CharAnimCtrlBase* c);
bool CharAnimCtrl_IsMoveFree(const CharAnimCtrlBase* c);
// Asks node or instance id to finish (pending state 3) when its pending
// state allows it.
void CharAnimCtrl_RequestStop(AnimInstance* instance);

// A uniform draw in [0, 1) from the engine generator.
float CharAnimCtrl_RandomUnit();

// Hit reactions.
void CharAnimCtrl_HitReaction(CharAnimCtrl* c, int32_t hitPart, float strength, const Vec3& hitDir, bool forceTorso,
                              bool fatal, bool allowLegs);
uint32_t CharAnimCtrl_MakeFlinchGroup(CharAnimCtrlBase* c, uint32_t nodeId, AnimBlendNode** outNode,
                                      uint32_t sortKey);
// The region name hash of a hit part (0 above 77).
uint32_t HitPart_GetRegion(int32_t hitPart);
// The damage group 0..13 of a hit part, which the weapons' multipliers use
// (13 for a negative part or one above 77; group 10 is never answered).
int32_t HitPart_GetGroup(int32_t hitPart);

// Actions, overlays, item poses and idles.
uint32_t CharAnimCtrl_PlayOverlay(CharAnimCtrl* c, uint32_t animA, uint32_t animB, float fadeIn, float fadeOut,
                                  bool onReactionLayer, bool newGroup, uint8_t playOnFadeIn, uint8_t needTimeLeft,
                                  uint32_t* secondId, uint32_t playFlags, float startTime);
bool CharAnimCtrl_PlayAction(CharAnimCtrl* c, uint32_t animA, uint32_t animB, bool onReactionLayer, float startTime);
bool CharAnimCtrl_PlayActionA(CharAnimCtrl* c, uint32_t animA, uint32_t animB);
bool CharAnimCtrl_PlayActionB(CharAnimCtrl* c, uint32_t animA, uint32_t animB);
uint32_t CharAnimCtrl_PlayInActionGroup(CharAnimCtrl* c, uint32_t animA, uint32_t animB, float fadeOut,
                                        uint32_t* secondId, uint32_t playFlags);
void CharAnimCtrl_StopOverlayGroup(CharAnimCtrl* c);
void CharAnimCtrl_EndItemAnim(CharAnimCtrl* c, uint32_t id, bool now);
uint32_t CharAnimCtrl_PlayFullBodyPair(CharAnimCtrl* c, uint32_t animA, uint32_t animB, bool constant);
void CharAnimCtrl_PlayIdlePair(CharAnimCtrl* c, uint32_t animA, uint32_t animB);
void CharAnimCtrl_UpdateWeaponPose(CharAnimCtrl* c, int32_t previousPosture);
void CharAnimCtrl_UpdateItemPose(CharAnimCtrl* c, float dt);
void CharAnimCtrl_UpdateIdle(CharAnimCtrl* c, float dt);

// The IK rig reset and update (character/char_ik_rig.cpp), look and aim
// (character/look_aim_ctrl.cpp) and the facial player.
// The face instance of a body animation when the owner has a face set and
// the hash names a face clip.
void CharAnimCtrl_StartFaceAnim(CharAnimCtrlBase* c, uint32_t animHash);
void CharAnimCtrl_ResetIkRig(CharAnimCtrl* c, bool forced);
void CharAnimCtrl_BuildIkRig(CharAnimCtrl* c);
void CharAnimCtrl_UpdateIkRig(CharAnimCtrl* c, bool initial);
void CharAnimCtrl_UpdateLookAim(CharAnimCtrl* c, float dt);
// The look/aim controller's blink, each frame with the sub-controllers.
void CharAnimCtrl_UpdateBlink(CharAnimCtrl* c, float dt);
// Where boneHash will be (world space) at phase 0..1 of animHash: a
// temporary copy of the model plays the animation held at that phase, in
// the owner's frame, or, unless noTurn, a level frame facing the look
// direction. Without the bone (or a model) the outputs are that frame and
// the answer is false.
bool CharAnimCtrl_SampleBoneInAnim(CharAnimCtrl* c, uint32_t animHash, uint32_t boneHash, float phase,
                                   Vec3* outPosition, Matrix3* outOrientation, bool noTurn);
// Makes and registers the owner's face set under its GUID when the owner has
// a face rig and none exists yet.
void CharAnimCtrl_EnsureFacial(CharAnimCtrl* c);
// Unregisters and destroys the face set.
void CharAnimCtrl_DestroyFacialPlayer(CharAnimCtrl* c);

// The ragdoll hand-over (character/char_ragdoll.cpp).
bool CharAnimCtrl_StartRagdoll(CharAnimCtrl* c, const Vec3& position, const Matrix3& orientation);
bool CharAnimCtrl_CreateRagdoll(CharAnimCtrl* c, const RagdollDef* definition, const Vec3& position,
                                const Matrix3& orientation);
// When a ragdoll is active: restores the owner's physics flags, releases it
// (keep: its bodies stay) and answers true.
bool CharAnimCtrl_StopRagdoll(CharAnimCtrl* c, bool keep);
bool CharAnimCtrl_IsRagdollAnimated(const CharAnimCtrl* c);
void CharAnimCtrl_FreezeRagdoll(CharAnimCtrl* c);
void CharAnimCtrl_ThawRagdoll(CharAnimCtrl* c);
bool RagdollList_IsOwnerActive(uint32_t owner);
// The extra impulse of a new ragdoll: slow motion makes the bodies fly further.
float CharAnimCtrl_RagdollImpulse(bool paused, float timeScale);
