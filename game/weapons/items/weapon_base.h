// The weapons of the `weapon` slot: WeaponBase (class, blueprint values,
// zoom stepper, view variant keys, the weapon side of state changes) and
// Firearm (clip, spread, presentation, attachments and the shot
// machinery). A WeaponBase is only ever built as the base of a Firearm.
//
//   Firearm* f = Weapon_Create(rifleId, weaponSlot);   // in the slot, initialised
//   WeaponBase_ZoomStep(f, +1);                        // one zoom step in
//   WeaponBase_ZoomUpdate(f, zoomIn, zoomOut);         // each frame
#pragma once
#include <cstdint>

#include "foundation/ids/entity_ids.h"
#include "foundation/math/vec.h"
#include "game/weapons/items/weapon_holder.h"

class CasingEjector;

constexpr uint32_t kWeaponBaseTypeId = 0x57424153u;  // a WeaponBase (every Firearm)
constexpr uint32_t kWeaponAnimTableClass = 0x63AC2282u;

// Firearm flag word bits (blueprint, see firearm_properties.h).
constexpr uint32_t kFirearmFullAuto = 0x1u;
constexpr uint32_t kFirearmAutoReload = 0x2u;
constexpr uint32_t kFirearmSilenced = 0x4u;
constexpr uint32_t kFirearmNoRoundTaken = 0x8u;

class WeaponBase : public WeaponItem {
 public:
  WeaponBase(WeaponSlot* slot, uint32_t id);
  // Position 2: the base initialise, then the weapon's blueprint values.
  void ApplyBlueprint() override;
  // Position 19: the weapon may be selected (mode 1 ignores its business).
  bool CanAct(uint32_t mode, uint32_t b) override;
  void OnStateChange(uint32_t oldState, uint32_t newState) override;
  void UpdateOnBody() override;
  void UpdateOnEntity() override;
  bool IsSelectable(bool) override { return true; }
  bool MayRequest(bool, uint32_t) override { return true; }
  // Positions 28 and 29 forward to the clip.
  void SetSubStateValue(uint32_t value) override { SetClipRounds(int32_t(value)); }
  uint32_t SubStateValue() override { return uint32_t(GetClipRounds()); }
  // Position 1: added to its slot; 47: the model attached on the body.
  virtual void OnAddedToSlot();
  void AttachModel(uint32_t bpClass) override;
  // Positions 50 to 54 (the firearm fills them) and 67.
  virtual int32_t GetClipRounds() { return 0; }
  virtual void SetClipRounds(int32_t /*n*/) {}
  virtual int32_t AddClipRounds(int32_t /*n*/) { return 0; }
  virtual int32_t TakeClipRounds(int32_t /*n*/) { return 0; }
  virtual void SelectViewVariant(uint32_t index) = 0;

  int32_t weaponClass = 2;
  bool usesViewVariants = true;
  float fovFullZoom = 10.0f;
  float fovZoom0 = 60.0f;
  float fovShoulder = 60.0f;
  float extraFloat1 = 0.04f;
  float zoomFraction = 0.0f;
  float zoomStage = 0.0f;
  float zoomFrom = 0.0f;
  float zoomTo = 0.0f;
  float zoomTimer = 0.0f;
  float zoomTime = 0.15f;
  uint32_t zoomSteps = 3;
  float penetration = 0.0f;
  float nearMissRadiusB = 3.0f;
  float nearMissRadius = 3.0f;
  float extraFloat2 = 100.0f;
  float extraFloat3 = 30.0f;
  float damage = 50.0f;
  float extraFloat4 = 1.0f;
  uint32_t extraKey = 0;
  uint32_t viewKeys[3] = {0x06BC80E3u, 0xA282148Bu, 0x667604F6u};
  bool holsterFlag = true;
  bool skipWhenCycling = false;
  bool selectableWhenForced = false;
  uint32_t vibration = 0;
  float aimAssistRadius = 5.0f;
  float aimAssistLimit = 0.7f;  // the sine of the limit angle
  uint32_t bitFlags = 0;
};

// The item as a weapon; null for other items.
inline WeaponBase* WeaponBase_Cast(WeaponItem* i) {
  return i && i->typeId == kWeaponBaseTypeId ? static_cast<WeaponBase*>(i) : nullptr;
}
// Weapon type -> class: 1 -> 0, 2 -> 1, 11 -> 3, any other -> 2.
int32_t Weapon_ClassFromType(int32_t weaponType);

// Zoom, driven by the player controller. ZoomStep (direction > 0 in, < 0
// out) starts one step's transition unless one runs; ZoomUpdate advances
// the transition by the frame time and goes to the zoom stage or the ends
// while zoomIn or zoomOut is held (zoomOut first). Both answer whether a
// transition started; below two zoom steps the fraction stays 1.
bool WeaponBase_ZoomStep(WeaponBase* w, float direction);
bool WeaponBase_ZoomUpdate(WeaponBase* w, bool zoomIn, bool zoomOut);

// The weapon model in the owner body's hands or not (view variants or the
// attachment's operations).
void WeaponBase_SetModelInHand(WeaponBase* w, bool inHand);
bool WeaponBase_IsInFirstViewVariant(WeaponBase* w);
// The draw animation (the slot's state 3) and the state-4 animation from
// the weapon's animation table; the ".Delta" companion in *outDelta when
// given. 0 when missing.
uint32_t WeaponBase_GetDrawAnim(WeaponBase* w, uint32_t* outDelta);
uint32_t WeaponBase_GetState4Anim(WeaponBase* w, uint32_t* outDelta);

// ---- the firearm --------------------------------------------------------------------

// The properties a firearm reads from its blueprint (firearm_properties.cpp
// lists their keys); the initial values are the constructor's.
struct FirearmProperties {
  float muzzleVelocity = 300.0f;
  float rateOfFire = 1.0f;
  uint32_t ammoType = 0;
  int32_t projectilesPerShot = 0;
  int32_t burstMin = 0, burstMax = 0;
  bool fireIntervalFromFx = false;
  float lowAmmoThreshold = 0.0f;
  bool canReload = true;
  bool reloadSingleBullet = false;
  float minSpread = 0.0f, maxSpread = 0.3f, baseSpread = 0.1f, spreadIncrement = 0.03f;
  bool scaleIncrementByStance = false;
  float spreadCooldownDelay = 0.3f;
  // crouched, second stance, standing, movement 1, movement above 1, view state 2
  float spreadFactors[6] = {0.25f, 0.3f, 0.6f, 1.0f, 2.0f, 4.0f};
  float spreadCooldown = 0.3f;
  float updateFactor = 0.5f;
  float aimSway[15] = {};
  uint32_t muzzleBone = 0;
  uint32_t dryFireSound = 0, dryFireSoundPlayer = 0;
  uint32_t recoilCurve = 0, aiAccuracyCurve = 0;
  float aiAccuracyDistance = 200.0f;
  float aiLowTargetFactor = 1.0f;
  float maxHeadshotRange = 0.0f;
  float scoreMultiplier = 1.0f;
  float spine02Factor = 0.15f, spine01Factor = 0.15f;
  float explosion[2] = {};
  float radialNear = 0.0f, radialFar = 0.0f;
  uint32_t projectileType = 3;
  uint32_t clipAttachment = 0, roundAttachment = 0, scopeAttachment = 0;
  uint32_t pickupWeapon = 0, pickupAmmo = 0;
  float endOfShotValue = 0.0f;
  uint32_t furtherKey = 0;
};

class Firearm : public WeaponBase {
 public:
  Firearm(WeaponSlot* slot, uint32_t id);
  // Position 2 (firearm_properties.cpp).
  void ApplyBlueprint() override;
  // Position 17: the firearm's blueprint (Weapon_GetBlueprint).
  const AttribSet* BlueprintEntry() const override;
  uint32_t AmmunitionKey() override { return props.ammoType; }
  bool IsEmpty() override { return clipRounds == 0; }
  bool IsFull() override { return clipRounds >= clipCapacity; }
  int32_t GetClipRounds() override { return clipRounds; }
  void SetClipRounds(int32_t n) override { clipRounds = n; }
  int32_t AddClipRounds(int32_t n) override;
  int32_t TakeClipRounds(int32_t n) override;
  // Stores the index and moves the attachment to that variant's key.
  void SelectViewVariant(uint32_t index) override;
  // Position 24: ammunition given for a weapon already held goes to the
  // reserve of its ammunition key; the amount taken.
  int32_t AddCount(int32_t n, int32_t mode) override;
  // Position 25.
  bool CanTakeMore() override;

  // Operations the firearm's handling, firing, ammunition and presentation
  // fill in (each keeps its place and, until then, does the least).
  // A thrown weapon's round attachment key; its projectile definition (0
  // for every other weapon).
  virtual bool IsRoundAttachment(uint32_t key) { return weaponType == 5 && props.roundAttachment == key; }
  virtual uint32_t GetThrowDefinition() { return weaponType == 5 ? props.projectileType : 0; }
  // Either ejector has a case or clip in flight; both ejectors' frame.
  virtual bool IsEjecting();
  virtual void UpdateEjectors();
  virtual void UpdatePlayerInput(Actor* body);
  // Position 55: the model instance of the weapon's attachment in the owner
  // body's table (null without one).
  virtual void* GetWeaponModel();
  virtual void OnAction(uint32_t subState);
  virtual void OnActionEnd(uint32_t subState, uint32_t a);
  // The clip back at its marker point (a thrown weapon's round shown) once
  // a reload ends; nothing moves while hidden.
  virtual void ShowAttachments(bool visible);
  virtual bool HasRounds() { return clipRounds > 0; }
  virtual uint32_t GetStateBits();
  virtual void* GetFx() { return fx; }
  virtual void CreateFx();
  virtual void StartFiringFx();
  virtual void UpdateFiringFx();
  virtual void PlayFireFx();
  // The presentation's firing loop follows what the owner asks once
  // firing ends (firing/firearm_fx.cpp).
  virtual void UpdateFiringLoop();
  virtual bool Reload();
  // A thrown weapon leaves the hand along the direction (Firearm_Throw).
  virtual void Throw(const Vec3& direction);
  // The trigger-held byte; on the machine with authority a body in a move
  // that forbids firing holds no trigger.
  virtual bool IsTriggerHeld();
  virtual bool TryAutoReload();
  virtual bool CanReload();

  void* fx = nullptr;  // the presentation, made when the firearm joins a body
  // Spent cases and the dropped clip, made with the weapon's model on an
  // owner body (null without: nothing is thrown).
  CasingEjector* caseEjector = nullptr;
  CasingEjector* clipEjector = nullptr;
  uint8_t triggerHeld = 1;
  int32_t burstCounter = 0;
  int32_t burstLength = 1;
  uint32_t reloadFlags = 0;  // clip in hand, ammunition state sent, cases pending
  float lowAmmoTime = 0.0f;
  uint32_t clipMarkerBone = 0;
  uint32_t roundSavedBone = 0;
  Vec3 handSample{0, 0, 0};
  Vec3 markerSample{0, 0, 0};
  uint32_t viewVariant = 0;
  float currentSpread = 0.1f;
  float holdOffTimer = 0.0f;
  int32_t clipRounds = 10;
  int32_t clipCapacity = 10;
  float recoilTimer = 0.0f;
  Vec3 aimOffsetA{0, 0, 0}, aimOffsetB{0, 0, 0};
  Vec3 shoulderOffsets[3] = {};
  uint32_t flagWord = 0;  // kFirearmFullAuto ...
  Vec3 aimPoint{0, 0, 0}, previousAimPoint{0, 0, 0};
  FirearmProperties props;

  // ---- handling and ammunition (firing/firearm_handling.cpp and
  // firing/firearm_ammo.cpp): records, messages, the per-frame update and
  // the reload and input state.
  bool ReadCheckpoint(ChunkReader* r) override;
  void WriteCheckpoint(ChunkWriter* w) override;
  bool ReadState(ChunkReader* r) override;
  void WriteState(ChunkWriter* w) override;
  bool HandleMessage(NetMessage* m) override;
  void OnStateChange(uint32_t oldState, uint32_t newState) override;
  void UpdateOnBody() override;
  uint8_t autoReloadPending = 0;
  uint8_t firePressed = 0;
  uint8_t actionStatus = 0;
  uint32_t rememberedEntity = kEntityGuidNone;  // an entity the firearm made, destroyed when it is drawn
  Vec3 previewPoint{0, 0, 0};       // where the scoped trajectory preview ended
  // ---- firing: the wait before the next shot, the frame's shot mark, and
  // the length of a presentation event (9 the shot, 11 the last round; 0
  // without a presentation or an animation for it)
  float timeToNextShot = 0.0f;
  uint8_t firedThisFrame = 0;
  virtual float FxEventLength(uint32_t event);
  // ---- presentation (firing/firearm_fx.cpp): the presentation object made
  // by CreateFx is released with the firearm; the firing loop's event has
  // started since the trigger was pulled.
  ~Firearm() override;
  bool fxLoopStarted = false;
  // ---- the models on the owner body (firing/firearm_attachments.cpp):
  // joining a body's slot makes the presentation; the clip, round and scope
  // attachments come and go with the weapon's model, and leaving the slot
  // lets go of a clip in the hand.
  void OnAddedToSlot() override;
  void AttachModel(uint32_t bpClass) override;
  void DetachModel() override;
  void Detach() override;
};

inline Firearm* Firearm_Cast(WeaponItem* i) { return static_cast<Firearm*>(WeaponBase_Cast(i)); }

// Makes the firearm for a definition name hash in the slot (inserted under
// the hash) and initialises it; null when it cannot be made or the slot
// already holds the id.
Firearm* Weapon_Create(uint32_t nameHash, WeaponSlot* slot);

// The clip (one-liners over the firearm's fields; the ammunition
// operations build on them).
inline int32_t Weapon_GetClipRounds(Firearm* f) { return f->GetClipRounds(); }
inline void Weapon_SetClipRounds(Firearm* f, int32_t n) { f->SetClipRounds(n); }
inline int32_t Weapon_AddClipRounds(Firearm* f, int32_t n) { return f->AddClipRounds(n); }
inline int32_t Weapon_TakeClipRounds(Firearm* f, int32_t n) { return f->TakeClipRounds(n); }
inline bool Weapon_IsClipEmpty(Firearm* f) { return f->IsEmpty(); }
inline bool Weapon_IsClipFull(Firearm* f) { return f->IsFull(); }
inline uint32_t Weapon_GetAmmoType(Firearm* f) { return f->props.ammoType; }
inline bool Weapon_IsFullAuto(Firearm* f) { return (f->flagWord & kFirearmFullAuto) != 0; }
inline float Weapon_GetPenetration(WeaponBase* w) { return w->penetration; }
// The clip capacity: the definition's 0x1dfda195 (10), else the field; never
// below 0.
int32_t Weapon_GetClipCapacity(Firearm* f);
