// Trap and trip-mine items: the placement test, the placing steps and the
// placement messages.
#include "game/weapons/items/trap_item_classes.h"

#include <cmath>

#include "animation/services/camera_service.h"
#include "animation/services/engine_entity_service.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/time/clock.h"
#include "game/characters/services/game_player_room_tests.h"
#include "game/entities/base/game_entity_body.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_stats.h"
#include "game/weapons/items/thrown_item.h"
#include "game/weapons/items/trap_item.h"
#include "game/weapons/items/weapon_actor_ops.h"
#include "animation/model/model_instance.h"
#include "entity/objects/child_object_table.h"
#include "game/characters/actor/actor_queries.h"
#include "game/player/context/context_move.h"
#include "resources/blueprint.h"

namespace {

// Drives the trap and trip-mine items through their placing states. Entering a state starts its
// animation, and the per-step updates read the events that animation has reached to attach the
// model, release it and bring the held weapon back. The placement test is handed the item's
// placement point and rotation, which the placing functions later copy into the message.
// placeFlags and secondPartAttached record what is still in the hand, so that the update and the
// state exit, which can both finish a placing, do it once. Messages are posted with authority; the
// other machines only go through the visible steps.
constexpr uint32_t kTrapStoredA = 0x011180D1u, kTrapStoredB = 0x3F5B2EE7u;
constexpr uint32_t kTrapTolerance = 0xF9FF2197u;
constexpr uint32_t kMineSecondPart = 0x6ED62732u, kMineMinLength = 0xCC9B78CBu, kMineMaxLength = 0xBF819EDDu;
constexpr uint32_t kMineOverFactor = 0x9DF60A6Au, kMineOverTime = 0x4F8668B2u;
constexpr uint32_t kPlaceAnim = 0x3F888632u, kWireAnim = 0xE5E8C827u, kFixAnim = 0x87D15D66u;
constexpr uint32_t kTrapEventAttach = 0x1000000u, kTrapEventRelease = 0x8000000u;
constexpr uint32_t kUseWeaponEvent = 0x1D110663u;
// Action-trigger keys: a trap placed, a trip mine placed, a wire begun.
constexpr uint32_t kTrapPlacedTrigger = 0xFD66961Bu, kMinePlacedTrigger = 0x5A1291C1u,
                   kWireBegunTrigger = 0x207D2BC8u;
constexpr uint32_t kPlaceShake = 0xAB3ABBE4u;
// Bit 2: this use has placed its trap (the events stay reached).
constexpr uint32_t kFlagModelAttached = 0x1u, kFlagWeaponHidden = 0x2u, kFlagPlaced = 0x4u;

// Not an owner: the item owns its preview models, and this pointer only names the item whose wire
// the local player is laying.
TripMineItem* g_previewItem = nullptr;

WeaponHolder* TrapHolder(const WeaponItem* i) { return i->slot->holder; }
bool TrapAuthority(const WeaponItem* i) { return WeaponHolder_HasAuthority(TrapHolder(i)); }
// A cancel is marked by request parameter 2, which the state changes read back to tell an
// abandoned placing from a finished one.
bool TrapCancelled(const WeaponItem* i) { return WeaponItem_RequestParam(i) == 2; }
void TrapCancel(WeaponItem* i) { WeaponItem_Request(i, WeaponItem_S(i), false, 2, true); }

// A holder without an actor counts as alive, so a missing actor alone does not cancel a placing.
float TrapBodyHealth(const WeaponItem* i) {
  Actor* a = TrapHolder(i)->actor;
  return a ? WeaponActorOps_Get()->Health(a) : 1.0f;
}

// The body hides its weapon for the placing; it comes back by its own
// weapon step once the item is done.
void TrapHideWeapon(TrapItem* t) {
  if (Actor* a = TrapHolder(t)->actor) WeaponActorOps_Get()->PutHeldWeaponAway(a);
  // The flag is set even without an actor; TrapShowWeapon copes with that and clears it.
  t->placeFlags |= kFlagWeaponHidden;
}

// The placing animations: name, play flags, sort key, fade-in time.
struct TrapAnimRow {
  uint32_t name, flags, sortKey;
  float fadeIn;
};
constexpr TrapAnimRow kTrapPlaceRow{kPlaceAnim, 13u, 12800u, 0.3f};
constexpr TrapAnimRow kMineWireRow{kWireAnim, 0x1000Du, 0x3300u, 0.1f};
constexpr TrapAnimRow kMineFixRow{kFixAnim, 13u, 12800u, 0.3f};
constexpr uint32_t kTrapEventWeaponBack = 0x100u;
constexpr uint32_t kMineRepointHash = 0x835F87DAu;
// The ground under a mine set down on another machine: a ray of 0.5 from
// 0.25 before the anchor, passing surfaces of flag 2.
constexpr float kMineGroundLead = 0.25f, kMineGroundRay = 0.5f;
constexpr uint16_t kMineGroundSkip = 2;

void TrapPlayAnim(TrapItem* t, const TrapAnimRow& row) {
  // Both are cleared first, so a missing actor or a failed lookup leaves no old handle behind.
  // TrapItem_AnimEvents then reports every event as reached and the placing goes on without an
  // animation.
  t->placeAnim = t->placeAnimName = 0;
  Actor* a = TrapHolder(t)->actor;
  if (!a) return;
  uint32_t delta = 0, second = 0;
  const uint32_t anim = WeaponItem_LookUpAnim(t, a, row.name, &delta);
  if (!anim) return;
  t->placeAnimName = anim;
  t->placeAnim = WeaponActorOps_Get()->PlayItemAnim(a, anim, delta, row.flags, row.sortKey, 0.0f, row.fadeIn, &second);
}

}  // namespace

void TrapItem_PlayStateAnim(TrapItem* t, uint32_t state) {
  const TrapAnimRow* row = nullptr;
  // The trip mine has to be tested first, because state 6 means different things: a trap plays its
  // placing there, a mine its wire animation. A state without a row leaves the current animation
  // handle alone.
  if (TripMineItem_Cast(t)) row = state == 5 ? &kTrapPlaceRow : state == 6 ? &kMineWireRow : state == 7 ? &kMineFixRow : nullptr;
  else if (state == 6) row = &kTrapPlaceRow;
  if (row) TrapPlayAnim(t, *row);
}

namespace {

// A cancelled placing fades its animation out from where it is.
void TrapFadeOut(TrapItem* t) {
  Actor* a = TrapHolder(t)->actor;
  if (a && t->placeAnim && TrapItem_IsAnimPlaying(t)) WeaponActorOps_Get()->FadeOutItemAnim(a, t->placeAnim);
}

// The held weapon back in hand, unless the body is dead.
void TrapShowWeapon(TrapItem* t) {
  Actor* a = TrapHolder(t)->actor;
  if (a && WeaponActorOps_Get()->Health(a) > 0.0f) WeaponActorOps_Get()->TakeWeaponBack(a);
  // Cleared for a dead body too, so the weapon is not asked for again on later steps.
  t->placeFlags &= ~kFlagWeaponHidden;
}

void TrapShake(const WeaponItem* i) {
  const WeaponHolder* h = TrapHolder(i);
  const Vec3 at = h->ownerBody ? h->ownerBody->GetPosition() : Vec3{0, 0, 0};
  CameraService_Get()->CameraShake_StartAt(kPlaceShake, at);
}

// The owner's use of the weapon, and the level's triggers keyed to it (0:
// none).
void TrapUsedWeapon(const WeaponItem* i, uint32_t triggerKey) {
  // Both the use event and the trigger are held back unless the owner query passes, so a key of 0
  // still reports the use.
  if (!WeaponHolder_OwnerQueryA(TrapHolder(i))) return;
  GameMultiplayerStats_Get()->AchievementEvent_Dispatch(kUseWeaponEvent, i->weaponType, 0.0f);
  if (triggerKey != 0) EngineEntityService_Get()->ActionTrigger_FireByKey(triggerKey);
}


// Tells whether there is a placing to abandon when the body dies: states 5 to 7, request phase 6,
// or an item of type 6 outside states 0 and 3.
bool TrapBusyForCancel(const WeaponItem* i) {
  const uint32_t s = WeaponItem_S(i);
  return (s >= 5 && s <= 7) || WeaponItem_Phase(i) == 6 || (WeaponItem_Type(i) == 6 && s != 0 && s != 3);
}

}  // namespace

bool TrapItem_IsAnimPlaying(const TrapItem* t) {
  Actor* a = TrapHolder(t)->actor;
  return a && t->placeAnim && WeaponActorOps_Get()->ItemAnimPlaying(a, t->placeAnim);
}

uint32_t TrapItem_AnimEvents(const TrapItem* t) {
  Actor* a = TrapHolder(t)->actor;
  // All bits set stands for "everything reached", so steps that wait for an event do not hang when
  // there is no animation.
  return a && t->placeAnim ? WeaponActorOps_Get()->ItemAnimEvents(a, t->placeAnim) : 0xFFFFFFFFu;
}

// ---- the trap ---------------------------------------------------------------------

TrapItem::TrapItem(WeaponSlot* s, uint32_t itemId) : WeaponItem(4, s, itemId) {
  // The casts go by typeId, not by the C++ type; the trip mine's constructor runs after this one
  // and overwrites it.
  typeId = kTrapItemTypeId;
  capabilities |= 0x40u;
}

void TrapItem::ApplyBlueprint() {
  WeaponItem::ApplyBlueprint();
  const AttribSet* e = BlueprintEntry();
  // Without an entry the member initialisers stay, and they equal the fallbacks used below.
  if (!e) return;
  storedA = AttribSet_GetFloat(e, kTrapStoredA, 4.0f);
  placementType = AttribSet_GetInt(e, kTrapAttrPlacementType, 0);
  storedB = AttribSet_GetFloat(e, kTrapStoredB, 2.0f);
  tolerance = AttribSet_GetFloat(e, kTrapTolerance, 0.5f);
}

bool TrapItem_NotPlacing(const TrapItem* t) { return !(WeaponItem_S(t) == 6 && WeaponItem_Phase(t) == 6); }

uint32_t TrapItem_GetUseMode(TrapItem* t) {
  // Asked before the busy test, since laying the wire has its own mode and must not fall through
  // to the answer for a busy item.
  if (TripMineItem_Cast(t) && !TrapItem_NotPlacing(t)) return 1;
  return WeaponItem_IsBusy(t) ? 0u : 3u;
}

uint32_t TripMineItem_SecondUseMode(const TripMineItem* m) { return WeaponItem_IsBusy(m) ? 0u : 4u; }

bool TrapItem_IsThrowing(const TrapItem* t) { return t->typeId != kTripMineItemTypeId || WeaponItem_S(t) != 6; }

float TrapItem_AimValue(TrapItem* t) {
  TripMineItem* m = TripMineItem_Cast(t);
  return m && !TrapItem_NotPlacing(m) && !TripMineItem_WireClear(m) ? 4.0f : 0.0f;
}

void TripMineItem_GrowBounds(const TripMineItem* m, Aabb* box) {
  if (!m->anchorModel) return;
  Aabb b;
  ModelInstance_GetBounds(m->anchorModel, &b);
  if (Aabb_IsValid(b)) Aabb_AddBox(box, b);
}

bool TrapItem_CheckPlacement(TrapItem* t) {
  const uint32_t frame = FrameClock_Get().frameCounter;
  // A second call in the same frame returns the stored answer and leaves the point and rotation as
  // they were. checkFrame starts at the highest value, so the first real frame is not taken for a
  // cached one.
  if (t->checkFrame == frame) return t->checkResult;
  t->checkFrame = frame;
  t->checkResult = GamePlayerRoomTests_Get()->ContextMove_TestPlacement(
      TrapHolder(t)->actor, &t->placementPoint, &t->placementRotation, t->placementType, t->tolerance);
  return t->checkResult;
}

bool TrapItem_CanUse(TrapItem* t) {
  if (!t || t->GetCount() == 0 || !TrapHolder(t)->ownerBody) return false;
  if (Actor* a = TrapHolder(t)->actor)
    if (!WeaponActorOps_Get()->MoveAllows(a)) return false;
  // The placement test comes last and runs only when the item is idle in state 3 and phase 3;
  // passing the earlier tests is thus what refreshes the placement point here.
  return WeaponItem_S(t) == 3 && WeaponItem_Phase(t) == 3 && t->GetCount() > 0 && TrapItem_CheckPlacement(t);
}

// Callers check authority first and clear the model flag, so one use posts one message. The point
// sent is the one left by the latest placement test, not a fresh one.
void TrapItem_Place(TrapItem* t) {
  TrapPlacement p;
  p.point = t->placementPoint;
  p.rotation = t->placementRotation;
  p.itemId = t->id;
  uint8_t payload[kTripMinePlacementBytes];
  const uint32_t size = TrapPlacement_Write(payload, p);
  WeaponHolder_PostToOwner(TrapHolder(t), kMsgTrapPlaced, payload, size, TrapHolder(t)->ownerId);
  // Weapon type 10 reports its use as well, but passes key 0 and fires no level trigger.
  TrapUsedWeapon(t, t->weaponType == 8 ? kTrapPlacedTrigger : 0u);
  t->TakeCount(1);
  if (t->placementType == 0)
    GameMultiplayerStats_Get()->Stats_Add(16, 1);
  else if (t->placementType == 2)
    GameMultiplayerStats_Get()->Stats_Add(18, 1);
  TrapShake(t);
}

void TrapItem::OnStateChange(uint32_t oldState, uint32_t newState) {
  if (newState == 3) WeaponItem::OnStateChange(oldState, newState);
  const WeaponHolder* h = TrapHolder(this);
  if (newState == 6 && h->ownerBody) {
    // Drops the placed bit of the previous use; if it stayed, UpdateOnBody would refuse to attach
    // the model this time.
    placeFlags = 0;
    TrapHideWeapon(this);
    TrapItem_PlayStateAnim(this, newState);
    // Without an animation key to reach the attach event the model is in
    // the hand at once.
    if (!placeAnimName || !WeaponActorOps_Get()->AnimHasEvent(h->actor, placeAnimName, kTrapEventAttach)) {
      AttachModel(kAttachmentBlueprintClass);
      placeFlags |= kFlagModelAttached;
    }
  } else if (oldState == 6 && newState != 6) {
    if (h->ownerBody) {
      if (TrapCancelled(this)) TrapFadeOut(this);
      if (h->actor) Actor_SetAttachSlotState(h->actor, 1, 0);
      if (placeFlags & kFlagWeaponHidden) TrapShowWeapon(this);
      // The model is still in the hand when the release event did not come before the state ended.
      // The trap is then placed here, unless cancelled; after a normal release the bit is clear
      // and nothing is placed twice.
      if (placeFlags & kFlagModelAttached) {
        placeFlags &= ~kFlagModelAttached;
        DetachModel();
        if (TrapAuthority(this) && !TrapCancelled(this)) TrapItem_Place(this);
      }
    } else if (h->ownerEntity && !TrapCancelled(this)) {
      // With an entity but no body there is no placing to show and no message from here, so only
      // the count goes down.
      TakeCount(1);
    }
  }
}

void TrapItem::UpdateOnBody() {
  if (WeaponItem_S(this) != 6) return;
  if (!TrapHolder(this)->ownerBody || !TrapItem_IsAnimPlaying(this)) {
    // Parameter 0, unlike the 2 of TrapCancel, so the end of the animation counts as a finished
    // placing.
    WeaponItem_Request(this, 6, false, 0, true);
    return;
  }
  const uint32_t events = TrapItem_AnimEvents(this);
  // Reached events stay set, so the placed bit must block a second attach. The flags run 2 (weapon
  // hidden), 3 (model attached), 6 (released and placed), then 4 once the weapon is back; at 6 and
  // 4 the attach event no longer matters.
  if ((events & kTrapEventAttach) && !(placeFlags & (kFlagModelAttached | kFlagPlaced))) {
    AttachModel(kAttachmentBlueprintClass);
    placeFlags |= kFlagModelAttached;
  }
  // Tested after the attach, so when both events are already reached in one step the model is
  // attached and released in that same step.
  if ((events & kTrapEventRelease) && (placeFlags & kFlagModelAttached)) {
    placeFlags = (placeFlags & ~kFlagModelAttached) | kFlagPlaced;
    DetachModel();
    if (TrapAuthority(this)) TrapItem_Place(this);
  }
  if ((events & kTrapEventWeaponBack) && (placeFlags & kFlagWeaponHidden)) TrapShowWeapon(this);
  if (TrapAuthority(this) && placementType != 1 && !TrapItem_CheckPlacement(this)) TrapCancel(this);
}

// ---- the trip mine ------------------------------------------------------------------

TripMineItem::TripMineItem(WeaponSlot* s, uint32_t itemId) : TrapItem(s, itemId) {
  typeId = kTripMineItemTypeId;
  // Bit 0x40 is the one UpdateOnEntity asks for before it moves a mine without a body from state 5
  // to 6.
  capabilities |= 0x20u | 0x40u | 0x80u;
}

TripMineItem::~TripMineItem() { TripMineItem_DeletePreview(this); }

TripMineItem* TripMineItem_Preview() { return g_previewItem; }

void TripMineItem_ClearPreviewItem(const TripMineItem* m) {
  // Compared first, so an item that goes away does not clear the preview of another.
  if (g_previewItem == m) g_previewItem = nullptr;
}

bool TrapItem::CanAct(uint32_t a, uint32_t b) { return TrapItem_CanUse(this) && PlainItem_CanSelect(this, a, b); }

// While the wire is laid the item is busy by design: the wire's own test
// answers for the request that fixes it.
bool TripMineItem::CanAct(uint32_t a, uint32_t b) {
  if (!TrapItem_NotPlacing(this)) return TripMineItem_CanUse(this);
  return TripMineItem_CanUse(this) && PlainItem_CanSelect(this, a, b);
}

void TripMineItem::ApplyBlueprint() {
  TrapItem::ApplyBlueprint();
  const AttribSet* e = BlueprintEntry();
  if (!e) return;
  // A key of 0 means the mine has no second part; the attach and repoint functions then do
  // nothing.
  secondPartKey = AttribSet_GetHash(e, kMineSecondPart, 0);
  minLength = AttribSet_GetFloat(e, kMineMinLength, 0.0f);
  maxLength = AttribSet_GetFloat(e, kMineMaxLength, 10.0f);
  overLengthFactor = AttribSet_GetFloat(e, kMineOverFactor, 1.05f);
  overLengthTime = AttribSet_GetFloat(e, kMineOverTime, 2.0f);
}

bool TripMineItem_CanUse(TripMineItem* m) {
  if (!m) return false;
  // TrapItem_CanUse demands state 3 and would refuse all through the laying, so the wire has its
  // own test.
  return TrapItem_NotPlacing(m) ? TrapItem_CanUse(m) : TripMineItem_WireClear(m);
}

void TripMineItem_BeginWire(TripMineItem* m) {
  const WeaponHolder* h = TrapHolder(m);
  if (TrapAuthority(m)) {
    // Fixes the first end for good: later placement tests move placementPoint, while the anchor
    // keeps this copy for the length test and the message.
    m->anchorPoint = m->placementPoint;
    m->anchorRotation = m->placementRotation;
    EngineEntityService_Get()->ActionTrigger_FireByKey(kWireBegunTrigger);
  } else if (h->ownerBody) {
    // In front of the body along its heading by the tolerance.
    const Matrix3 r = h->ownerBody->GetOrientation();
    Vec3 heading = Matrix3_Column(r, 2);
    // Flattened so that a tilted body does not raise or lower the anchor. A column of (0.6, 0.8,
    // 0) becomes (0.6, 0, 0), is scaled to (1, 0, 0), and with tolerance 0.5 puts the anchor 0.5
    // along X.
    heading.y = 0.0f;
    const float lengthSq = Vec3_Dot(heading, heading);
    m->anchorPoint = h->ownerBody->GetPosition();
    if (lengthSq >= 1e-6f) {
      heading = Vec3_Scale(heading, 1.0f / std::sqrt(lengthSq));
      m->anchorPoint = Vec3_Add(m->anchorPoint, Vec3_Scale(heading, m->tolerance));
    } else {
      // A body pointing straight up or down has no heading to normalise: the anchor stays at its
      // position, and this fixed direction serves only to build the ground rotation.
      heading = Vec3{0, 0, 1};
    }
    // Stands when the ray below finds no ground; a hit replaces it.
    Matrix3_ToQuat(&m->anchorRotation, r);
    // The mine sits on the ground found within reach around the anchor,
    // turned to its surface.
    const Vec3 start = Vec3_Sub(m->anchorPoint, Vec3{0, kMineGroundLead, 0});
    Vec3 normal{0, 0, 0};
    const float d = ContextMove_RayTest(start, kMineGroundRay, Vec3{0, 1, 0}, kMineGroundSkip, int32_t(h->ownerId), 0.0f,
                                        false, &normal);
    if (d <= kMineGroundRay) {
      m->anchorPoint.y = start.y + d;
      Matrix3 onGround;
      Matrix3_FromForwardUp(&onGround, heading, normal);
      Matrix3_ToQuat(&m->anchorRotation, onGround);
    }
  }
  if (h->ownerBody && WeaponHolder_IsOwnerLocal(h)) g_previewItem = m;
  TripMineItem_BuildPreview(m);
  TrapShake(m);
}

// The record's first point is the anchor kept since the wire began, its end the latest placement
// point. Setting wire makes the message 60 bytes, the only size TrapPlacement_Accept takes for
// weapon type 9.
void TripMineItem_Place(TripMineItem* m) {
  TrapPlacement p;
  p.point = m->anchorPoint;
  p.rotation = m->anchorRotation;
  p.itemId = m->id;
  p.wire = true;
  p.endPoint = m->placementPoint;
  p.endRotation = m->placementRotation;
  uint8_t payload[kTripMinePlacementBytes];
  const uint32_t size = TrapPlacement_Write(payload, p);
  WeaponHolder_PostToOwner(TrapHolder(m), kMsgTrapPlaced, payload, size, TrapHolder(m)->ownerId);
  m->TakeCount(1);
  TrapUsedWeapon(m, kMinePlacedTrigger);
  GameMultiplayerStats_Get()->Stats_Add(14, 1);
  TrapShake(m);
}

void TripMineItem_AttachSecondPart(TripMineItem* m, ChildObjectTable* t) {
  if (!t || !m->secondPartKey) return;
  WeaponItem_AddAttachment(m, Blueprint_FindProperty(kAttachmentBlueprintClass, m->secondPartKey), m->secondPartKey, 0);
}

void TripMineItem_RepointSecondPart(TripMineItem* m, uint32_t blueprintKey, ChildObjectTable* t) {
  if (!t || !m->secondPartKey) return;
  const AttribSet* set = Blueprint_FindProperty(blueprintKey, m->secondPartKey);
  const uint32_t point = set ? AttribSet_GetHash(set, kMineRepointHash, 0) : 0u;
  // Moves the child only if the entry names a point, the child is in the table and it sits on
  // another bone, so repeated calls change nothing more.
  if (point && ChildObjectTable_Find(t, m->secondPartKey) && ChildObjectTable_GetBone(t, m->secondPartKey) != point)
    ChildObjectTable_MoveChildToBone(t, m->secondPartKey, point);
}

namespace {

// The second part leaves the hand: out of the table, the mine placed with
// authority, the preview gone.
void MineFixSecondPart(TripMineItem* m) {
  if (ChildObjectTable* t = WeaponItem_AttachmentTable(m)) ChildObjectTable_Delete(t, m->secondPartKey);
  if (TrapAuthority(m)) TripMineItem_Place(m);
  TripMineItem_DeletePreview(m);
  // Both the release event in state 7 and the exit from 7 come here; clearing this keeps the
  // second from placing another mine.
  m->secondPartAttached = false;
}

}  // namespace

void TripMineItem::OnStateChange(uint32_t oldState, uint32_t newState) {
  if (newState == 3) WeaponItem::OnStateChange(oldState, newState);
  const WeaponHolder* h = TrapHolder(this);
  if (!h->ownerBody) return;
  ChildObjectTable* table = WeaponItem_AttachmentTable(this);
  // Handled before the entry into the new state, so the weapon and second part of the old placing
  // are settled before state 5 could start another and reset placeFlags.
  if (oldState == 7 && newState != 7) {
    if (h->actor) Actor_SetAttachSlotState(h->actor, 1, 0);
    if (placeFlags & kFlagWeaponHidden) TrapShowWeapon(this);
    if (secondPartAttached) MineFixSecondPart(this);
  }
  if (newState == 5) {
    placeFlags = 0;
    TrapHideWeapon(this);
    TrapItem_PlayStateAnim(this, newState);
  } else if (newState == 6 && !TrapCancelled(this)) {
    if (h->actor) Actor_SetAttachSlotState(h->actor, 1, 0);
    // The release event did not come during state 5, so the mine is set down now. If it did come,
    // the bit is clear and the wire has already begun.
    if (placeFlags & kFlagModelAttached) {
      DetachModel();
      placeFlags &= ~kFlagModelAttached;
      TripMineItem_BeginWire(this);
    }
    if (secondPartAttached) TripMineItem_RepointSecondPart(this, kAttachmentBlueprintClass, table);
    // Time spent over length on an earlier wire must not count against this one.
    overLengthTimer = 0.0f;
    TrapItem_PlayStateAnim(this, 6);
  } else if (newState == 7) {
    if (TrapCancelled(this)) {
      TripMineItem_DeletePreview(this);
      TrapFadeOut(this);
      if (placeFlags & kFlagModelAttached) DetachModel();
      if (secondPartAttached && table) ChildObjectTable_Delete(table, secondPartKey);
      placeFlags &= ~kFlagModelAttached;
      // The exit from 7 looks at this flag and not at the cancel, so clearing it here is what
      // keeps a wire cancelled before 7 from being placed.
      secondPartAttached = false;
    } else {
      TrapItem_PlayStateAnim(this, 7);
    }
  }
}

void TripMineItem::UpdateOnBody() {
  // Written as "not above zero", so a NaN health counts as dead too. The last test keeps the
  // cancel from being requested again on every step.
  if ((!(TrapBodyHealth(this) > 0.0f)) && TrapBusyForCancel(this) && !TrapCancelled(this)) {
    TrapCancel(this);
    return;
  }
  const bool playing = TrapItem_IsAnimPlaying(this);
  const uint32_t events = TrapItem_AnimEvents(this);
  ChildObjectTable* table = WeaponItem_AttachmentTable(this);
  switch (WeaponItem_S(this)) {
    case 5:
      // The mine comes into the hand, then is set down at the anchor.
      if ((events & kTrapEventAttach) && !(placeFlags & kFlagModelAttached)) {
        // After the release the attach event is still set and the model bit clear, so later steps
        // come back here. secondPartAttached then sends them to the repoint instead of attaching a
        // second model.
        if (!secondPartAttached) {
          AttachModel(kAttachmentBlueprintClass);
          TripMineItem_AttachSecondPart(this, table);
          placeFlags |= kFlagModelAttached;
          secondPartAttached = true;
        } else {
          TripMineItem_RepointSecondPart(this, id, table);
        }
      }
      if ((events & kTrapEventRelease) && (placeFlags & kFlagModelAttached)) {
        DetachModel();
        placeFlags &= ~kFlagModelAttached;
        TripMineItem_BeginWire(this);
      }
      // The placement matters only while the mine is in the hand; once it is released the anchor
      // is fixed and a failed test no longer cancels.
      if (TrapAuthority(this) && (placeFlags & kFlagModelAttached) && !TrapItem_CheckPlacement(this)) {
        TrapCancel(this);
        return;
      }
      if (!TrapHolder(this)->ownerBody || !playing) WeaponItem_AdvanceAfter4(this);
      return;
    case 6:
      // A cancelled wire moves on from here, and its preview and second part are cleaned up as
      // state 7 is entered.
      if (TrapCancelled(this)) {
        WeaponItem_AdvanceFrom(this);
        return;
      }
      // With the default limits a wire of 11 (121 against 110.25) runs the timer; at steps of 0.25
      // the eighth reaches 2.0 and cancels. State 6 does not end with its animation.
      if (TrapAuthority(this) &&
          TripMineWire_StepOverLength(&overLengthTimer, Vec3_DistanceSq(anchorPoint, placementPoint), overLengthFactor,
                                      maxLength, overLengthTime, WeaponItems_FrameDelta()))
        TrapCancel(this);
      return;
    case 7:
      // Runs before the placement test below, so a release reached in this step places the mine
      // and clears the flag, and the test can no longer cancel it.
      if (secondPartAttached && (events & kTrapEventRelease)) MineFixSecondPart(this);
      if ((events & kTrapEventWeaponBack) && (placeFlags & kFlagWeaponHidden)) TrapShowWeapon(this);
      if (TrapAuthority(this) && secondPartAttached && !TrapItem_CheckPlacement(this)) {
        TrapCancel(this);
        return;
      }
      if (!TrapHolder(this)->ownerBody || !playing) WeaponItem_AdvanceFrom(this);
      return;
    default:
      return;
  }
}

// Without a body OnStateChange returns early, so the states are stepped here with no animation,
// preview or message. State 5 passes straight to 6, state 6 waits, and state 7 uses up one unit
// before moving on.
void TripMineItem::UpdateOnEntity() {
  switch (WeaponItem_S(this)) {
    case 5:
      if (capabilities & 0x40u) WeaponItem_SetCode(this, 6);
      break;
    case 7:
      TakeCount(1);
      WeaponItem_AdvanceFrom(this);
      break;
    default:
      break;
  }
}
