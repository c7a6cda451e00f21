// The items of the `item` slot that are used or thrown: PlainItem (weapon
// type 0), a consumable whose use sends its three use values to the owner
// (32843), and ThrownItem (weapon types 5, 7 and 12), a hand-thrown
// projectile: raised (state 5, a unit taken and the held projectile asked
// of the owner with 32834), cooked and aimed (6, the fuse runs and the arc
// is predicted), thrown (7, 32835 with the release point) and back to 3. A
// use that ends without a throw releases the held projectile (message 2)
// and gives the unit back.
//
//   WeaponItem* i = WeaponItem_Create(grenadeId, itemSlot);   // a ThrownItem
//   ThrowArc arc;
//   ThrowArc_Simulate(&arc, start, velocity, def, &sweep);    // the preview's points
#pragma once
#include <cstdint>

#include "entity/core/entity_globals.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/quat.h"
#include "foundation/math/vec.h"
#include "game/flow/game_message_kinds.h"
#include "game/weapons/items/weapon_holder.h"

struct AttribSet;
struct ProjectileDef;
class ModelInstance;

constexpr uint32_t kPlainItemTypeId = 0x504C4954u;   // a PlainItem
constexpr uint32_t kThrownItemTypeId = 0x54485257u;  // a ThrownItem
constexpr uint16_t kMsgItemUseValues = kGameMsgItemUseValues;
constexpr uint32_t kItemUseValuesBytes = 12;
constexpr uint32_t kThrowArcMinPoints = 20;
constexpr uint32_t kThrowArcMaxPoints = 40;

class PlainItem : public WeaponItem {
 public:
  PlainItem(WeaponSlot* slot, uint32_t id);
  ~PlainItem() override;  // deletes the model
  void ApplyBlueprint() override;
  // PlainItem_CanUse, then PlainItem_CanSelect.
  bool CanAct(uint32_t a, uint32_t b) override;
  void OnStateChange(uint32_t oldState, uint32_t newState) override;
  void UpdateOnBody() override;
  void UpdateOnEntity() override;
  // Positions 49-52: the item's own model of its model name hash, built
  // (nothing without the hash or its skeleton; a built one is kept),
  // deleted, answered (null: none) and answered or built when create is set.
  virtual void CreateModel();
  virtual void DeleteModel();
  virtual ModelInstance* GetModel() { return model; }
  virtual ModelInstance* GetOrCreateModel(bool create);

  ModelInstance* model = nullptr;  // owned
  uint32_t modelHash = 0;
  int32_t useInt = 0;
  float useFloat1 = 0.0f;
  float useFloat2 = 0.0f;
};

class ThrowArcPreview;

class ThrownItem : public WeaponItem {
 public:
  ThrownItem(WeaponSlot* slot, uint32_t id);
  ~ThrownItem() override;  // deletes the arc preview
  void ApplyBlueprint() override;
  // 32854 takes the model off the body's hand; 32839 to a holder without
  // authority marks a quick throw while raising; then the base handling.
  bool HandleMessage(NetMessage* m) override;
  // A use request while raising (a = 1): within 0.1 s of raising it is a
  // quick throw, and the held projectile is asked for at once.
  bool RequestUse(uint32_t a, uint32_t b) override;
  // Refused while ThrownItem_CanUse refuses, then the base test.
  bool CanAct(uint32_t a, uint32_t b) override;
  void OnStateChange(uint32_t oldState, uint32_t newState) override;
  void UpdateOnBody() override;
  void UpdateOnEntity() override;
  // The grenade model at one of the entry's marker points on the actor's
  // model (ThrownItem_ChooseMarkerBone); nothing without a marker.
  void AttachModel(uint32_t bpClass) override;

  uint32_t stateAnim = 0, stateAnim2 = 0;
  EntityGuid projectileGuid = kEntityGuidNone;  // written by the projectile the owner makes
  float fuse = 0.0f;
  bool signalled = false, thrown = false, handsBusy = false;
  bool quickThrow = false, pendingThrowAnim = false, drop = false;
  float coolDown = 0.0f, coolDownTimer = 0.0f;
  uint32_t releaseBone = 0;
  ThrowArcPreview* arcPreview = nullptr;  // owned; null while no arc is shown
  // Release samples of the hand: previous and last point and orientation
  // with their game times.
  Vec3 previousPoint{0, 0, 0}, lastPoint{0, 0, 0};
  Quat previousRotation{0, 0, 0, 1}, lastRotation{0, 0, 0, 1};
  float previousTime = -1e9f, lastTime = -1e9f;
  // The place a soldier's throw is to land (ThrownItem_AimAt): while set,
  // the throw's speed is fitted to reach it; the use that threw ends it.
  Vec3 aimPoint{0, 0, 0};
  bool hasAimPoint = false;
};

// Whether a plain item may be used: a count, and the owner body's level
// below its limit.
bool PlainItem_CanUse(PlainItem* item);
// Whether an item of the `item` slot may act now (position 19 of the plain
// item and the traps): refused while the owner's current weapon is on its
// way (not in state 3 with request phase 3); then the base test. An owner
// without a current weapon has nothing on its way.
bool PlainItem_CanSelect(WeaponItem* item, uint32_t a, uint32_t b);

// The thrown item's state animation on the owner body (states 5, 6, 7; the
// throw of state 7 picked by the actor's lean, cover, move and posture):
// kept as the item's handles. Whether it plays, and the events it reached
// (every bit when there is none).
void ThrownItem_PlayStateAnim(ThrownItem* item, uint32_t state);
bool ThrownItem_IsAnimPlaying(const ThrownItem* item);
uint32_t ThrownItem_GetAnimEvents(const ThrownItem* item);
// The item's questions of its owner: the use mode (3 idle, 1 usable now, 0
// not), whether it is throwing (state 7), whether an id is its attachment
// key, whether a change may interrupt it (forced or no actor, else unless
// the actor is in move state 13), and whether it may be used.
uint32_t ThrownItem_GetUseMode(ThrownItem* item);
bool ThrownItem_IsThrowing(const ThrownItem* item);
bool ThrownItem_IsTracked(const ThrownItem* item, uint32_t id);
bool ThrownItem_CanInterrupt(ThrownItem* item, bool forced);
bool ThrownItem_CanUse(ThrownItem* item);

inline PlainItem* PlainItem_Cast(WeaponItem* i) {
  return i && i->typeId == kPlainItemTypeId ? static_cast<PlainItem*>(i) : nullptr;
}
inline ThrownItem* ThrownItem_Cast(WeaponItem* i) {
  return i && i->typeId == kThrownItemTypeId ? static_cast<ThrownItem*>(i) : nullptr;
}

// The request parameter of an item's second word (2: cancelled); below 2
// no request is queued.
inline uint32_t WeaponItem_RequestParam(const WeaponItem* i) { return (i->secondWord >> 4) & 0xF; }
// The thrown item's definition (the level's projectile cache), or null.
const ProjectileDef* ThrownItem_Def(const ThrownItem* item);
// 32834 to the owner: the held projectile asked for, one unit taken (once
// per use).
void ThrownItem_SignalReady(ThrownItem* item);
// 32835 to the owner from the release point (see ThrownItem_ReleasePoint)
// and the velocity; the cool-down starts, the fuse is spent.
void ThrownItem_Throw(ThrownItem* item, const Vec3& handPoint, const Quat& handRotation, const Vec3& velocity,
                      float physicsTime, float now);
// Lets go of a held projectile that was not thrown: message 2 to it, and the
// unit back for a cancel (request parameter 2) or when forced.
void ThrownItem_Release(ThrownItem* item, bool force);
// The hand's world transform: the definition's release bone on the actor's
// model (its hash cached on the item), else the actor's own transform.
void ThrownItem_HandTransform(ThrownItem* item, Actor* actor, Vec3* position, Quat* rotation);
// The launch velocity along a direction: its pitch moved by the
// definition's offset and clamped to its limits, times the launch speed;
// zero without a definition.
Vec3 ThrownItem_ComputeLaunchVelocity(const Vec3& direction, const ProjectileDef* def);
// The launch velocity from `start` that lands on `target`: the pitch of the
// line to it moved by the definition's offset and clamped as above, the
// speed the one that carries the arc (gravity 10 x the physics scale) to
// the target's distance and height. The throw's reach is as far as the
// definition's launch speed carries at its best pitch over level ground
// (speed^2 / gravity): a target further (*reaches false) still gets its
// fitted speed; one that the pitch cannot reach at all gets the launch
// speed along that pitch (*reaches false).
Vec3 ThrownItem_FitLaunchVelocity(const Vec3& start, const Vec3& target, const ProjectileDef* def, bool* reaches);
// A soldier's aim for the next throw of this item: the throw is fitted to
// land on the ground below `target` (up to 3 m below it, else on the target
// itself; ThrownItem_FitLaunchVelocity from the hand). False, and
// no aim kept, when the item has no definition or the target is beyond its
// reach. *landing is where the fitted arc first meets the world (the
// target itself when it meets nothing on the way). The aim is kept on the
// item and on its twin of the owner's body.
bool ThrownItem_AimAt(ThrownItem* item, const Vec3& target, Vec3* landing);
// Lets go of the aim (on the item and on its twin of the owner's body,
// which throws).
void ThrownItem_ClearAim(ThrownItem* item);
// The release point and orientation of a throw at `now`: the hand's current
// transform when the last sample is 1 s old or more, else interpolated from
// the last sample to it at the physics time (Hermite with tangents from the
// previous sample when that is under 1 s old) and moved along the velocity
// by the time left.
void ThrownItem_ReleasePoint(const ThrownItem* item, const Vec3& handPoint, const Quat& handRotation,
                             const Vec3& velocity, float physicsTime, float now, Vec3* outPoint, Quat* outRotation);
// A new hand sample (states 6 and 7, once per game time).
void ThrownItem_Sample(ThrownItem* item, const Vec3& handPoint, const Quat& handRotation, float now);

// The marker bone an attached grenade model hangs from: the entry's count
// (0x26d1f023) of marker points "MarkerPoint", "MarkerPoint1" .. (one digit,
// so at most ten), the first choice the actor's GUID modulo the count, then
// on cyclically to the first the actor's model has. 0 when the entry names
// no marker point or the model has none of them.
uint32_t ThrownItem_ChooseMarkerBone(const AttribSet* entry, uint32_t actorGuid,
                                     bool (*modelHasBone)(void* context, uint32_t bone), void* context);

// The pitch-dependent throw animation of a posture for pitch h and the
// definition's three limits (radians); 0 when h lies in no band.
uint32_t ThrownItem_ChooseThrowAnim(int32_t posture, float h, float l1, float l2, float l3);

// The predicted arc of the throw preview. The sweep answers whether a
// straight move meets something and, if so, the point reached.
struct ThrowArcSweep {
  virtual ~ThrowArcSweep() = default;
  virtual bool Sweep(const Vec3& from, const Vec3& to, uint32_t flags, uint32_t kind, uint32_t filter, Vec3* hit);
};
struct ThrowArc {
  Vec3 points[kThrowArcMaxPoints];
  uint32_t count = 0;
  float endTime = 0.0f;
  Vec3 endPoint{0, 0, 0};
};
void ThrowArc_Simulate(ThrowArc* arc, const Vec3& start, const Vec3& velocity, const ProjectileDef* def,
                       ThrowArcSweep* sweep);
// The arc the thrower sees while cooking: simulated each update from its
// start point, orientation and velocity, drawn as the definition's ribbon
// effect (none when the definition names no arc effect) and faded: mode 0
// hidden, 1 fading in, 2 steady, 3 fading out, over fadeTime seconds.
class ThrowArcPreview {
 public:
  explicit ThrowArcPreview(const ProjectileDef* def);
  virtual ~ThrowArcPreview();  // removes the ribbon effect

  const ProjectileDef* def;
  uint32_t effectId = 0;
  Vec3 start{0, 0, 0};
  Matrix3 orientation = Matrix3_Identity();
  Vec3 velocity{0, 0, 0};
  ThrowArc arc;
  uint32_t fadeMode = 2;
  float fadeValue = 1.0f;
  float fadeTime = 1.0f;
};
// Simulates the arc, moves the fade by dt and hands the points and the fade
// to the ribbon (made with more than one point, removed with fewer).
void ThrowArcPreview_Update(ThrowArcPreview* preview, float dt, ThrowArcSweep* sweep);
// The sweep the items use (the physics world's); tests install their own.
ThrowArcSweep* ThrowArcSweep_Get();
void ThrowArcSweep_Install(ThrowArcSweep* sweep);

// Where the item's throw would land within 3 s (the AI's question): from
// the start and velocity the arc preview would take, for the holder's actor
// (else the owner's body); zero when nothing is met, without an actor or
// without a definition.
Vec3 ThrownItem_PredictLanding(ThrownItem* item);
// Where a throw from start with the velocity lands within 3 s; zero when
// nothing is met or without a definition.
Vec3 ThrownItem_PredictLandingFrom(const Vec3& start, const Vec3& velocity, const ProjectileDef* def,
                                   ThrowArcSweep* sweep);
