// The weapon base: its blueprint values, class, view variant keys, the
// zoom stepper and the weapon side of the item's state changes; the
// firearm's constructor, clip and view variant.
#include "game/weapons/items/weapon_base.h"

#include <climits>
#include <cmath>
#include <new>

#include "entity/objects/child_object_table.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/text/name_hash.h"
#include "game/characters/actor/actor.h"
#include "game/characters/shared/player_character_services.h"
#include "game/entities/base/game_entity_body.h"
#include "game/weapons/items/weapon_actor_ops.h"
#include "resources/blueprint.h"

namespace {
constexpr float kBaseDegToRad = 0.017453292f;
constexpr float kBaseRadToDeg = 57.295776f;
constexpr uint32_t kDrawAnim = 0x431C948Du, kDrawAnimAlt = 0xA9B597A9u;
constexpr uint32_t kState4Anim = 0x2B34C74Cu, kState4AnimAlt = 0x8CFD754Au;
// UpdateOnBody tests these bits of WeaponAnimFlags: the first switches the model in state 1, the
// second switches it back in state 8, and the third makes a held test count as ended.
constexpr uint32_t kFlagInHandAway = 0x1000000u, kFlagInHandBack = 0x8000000u, kFlagHeldOff = 0x40u;

WeaponHolder* BaseHolder(const WeaponItem* i) { return i->slot->holder; }
Actor* BaseActor(const WeaponItem* i) { return BaseHolder(i)->actor; }
// The body in hand, or for a character's holder its in-world body looked
// up by the owner id.
Actor* OwnerActor(const WeaponItem* i) {
  // With neither an actor nor an owner entity the result is null, and CanAct then leaves the
  // answer to WeaponItem.
  const WeaponHolder* h = BaseHolder(i);
  return h->actor ? h->actor : h->ownerEntity ? ActorRegistry_Find(h->ownerId) : nullptr;
}
bool IsCurrentOfWeaponSlot(const WeaponItem* i) {
  // The search goes to the holder's weapon group slot, not to the slot the item itself lies in.
  const WeaponSlot* s = WeaponHolder_FindSlot(BaseHolder(i), kWeaponGroupWeapon);
  return s && s->currentItem == i->id;
}
float ZoomClamp01(float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }

uint32_t LookUpAnim(WeaponBase* w, uint32_t name, uint32_t* outDelta) {
  return WeaponItem_LookUpAnim(w, BaseActor(w), name, outDelta);
}

// Starting from the present fraction keeps the zoom from jumping. The timer at 0 marks the
// transition as running until WeaponBase_ZoomUpdate has carried it past zoomTime.
void StartZoom(WeaponBase* w, float target) {
  w->zoomFrom = w->zoomFraction;
  w->zoomTo = target;
  w->zoomTimer = 0.0f;
}

// The entity holder's copy of this item on the character's in-world body.
WeaponItem* BodyCopy(const WeaponItem* i) {
  const WeaponHolder* h = BaseHolder(i);
  // Each lookup may fail and give null. UpdateOnEntity reads that in two ways: states 2 and 5 keep
  // waiting, while state 7 goes on.
  GameEntityBody* body = h->ownerEntity ? GameEntityBodyRegistry_Find(h->ownerId) : nullptr;
  WeaponHolder* bodyHolder = body ? body->GetWeaponHolder() : nullptr;
  WeaponSlot* s = bodyHolder ? WeaponHolder_FindSlot(bodyHolder, i->slot->slotId) : nullptr;
  return s ? WeaponSlot_FindItemByStoredId(s, i->id) : nullptr;
}
}  // namespace

// Unlisted types, 0 and negatives included, become class 2, so type 11 alone gives 3.
// ApplyBlueprint also uses the result as the slot priority.
int32_t Weapon_ClassFromType(int32_t weaponType) {
  switch (weaponType) {
    case 1: return 0;
    case 2: return 1;
    case 11: return 3;
    default: return 2;
  }
}

WeaponBase::WeaponBase(WeaponSlot* s, uint32_t itemId) : WeaponItem(0, s, itemId) {
  typeId = kWeaponBaseTypeId;
  // The holder's kind decides one bit: 0x156 in all with an owner body, 0x166 without. The slot
  // and its holder must therefore exist before the weapon is built.
  capabilities |= (s->holder->ownerBody ? 0x116u : 0x126u) | 0x40u;
}

void WeaponBase::ApplyBlueprint() {
  WeaponItem::ApplyBlueprint();
  if (const AttribSet* e = BlueprintEntry()) {
    usesViewVariants = AttribSet_GetBool(e, 0x46814C5Du, false);
    fovFullZoom = AttribSet_GetFloat(e, 0x34A390C9u, 0.0f);
    fovZoom0 = AttribSet_GetFloat(e, 0x34A391B7u, 0.0f);
    // The shoulder value falls back to fovZoom0, so it has to be read after it.
    fovShoulder = AttribSet_GetFloat(e, 0x34A36415u, fovZoom0);
    zoomStage = AttribSet_GetFloat(e, 0x16A009E4u, 0.0f);
    penetration = AttribSet_GetFloat(e, 0x0FB40045u, 0.0f);
    nearMissRadiusB = AttribSet_GetFloat(e, 0x8A470DB2u, 3.0f);
    nearMissRadius = AttribSet_GetFloat(e, 0x951AD31Au, 3.0f);
    extraFloat2 = AttribSet_GetFloat(e, 0xD1F5CD3Bu, 0.0f);
    extraFloat3 = AttribSet_GetFloat(e, 0x64230989u, 30.0f);
    damage = AttribSet_GetFloat(e, 0xB02E8B6Fu, 50.0f);
    extraFloat4 = AttribSet_GetFloat(e, 0x838F0F5Fu, 1.0f);
    extraKey = AttribSet_GetHash(e, 0xB7A5438Fu, 0);
    holsterFlag = AttribSet_GetBool(e, 0x1D54C69Eu, true);
    skipWhenCycling = AttribSet_GetBool(e, 0x36EFB1EFu, true);
    selectableWhenForced = AttribSet_GetBool(e, 0x9E1658F0u, false);
    vibration = AttribSet_GetHash(e, 0xFB1EF292u, 0);
    aimAssistRadius = AttribSet_GetFloat(e, 0x48F873B8u, 5.0f);
    // Stored as the sine of the angle; without the property the limit
    // keeps its value.
    aimAssistLimit = std::sin(AttribSet_GetFloat(e, 0x480EB34Eu, std::asin(aimAssistLimit) * kBaseRadToDeg) * kBaseDegToRad);
    // The bit is cleared as well as set, so applying a blueprint again does not leave an earlier
    // value behind.
    if (AttribSet_GetBool(e, 0x5110594Au, false)) bitFlags |= 1u;
    else bitFlags &= ~1u;
  }
  // From here on the steps also run without a blueprint entry, so class, priority and zoom targets
  // are set in either case.
  weaponClass = Weapon_ClassFromType(weaponType);
  // The slot orders weapons by class.
  priority = weaponClass;
  if (const AttribSet* view = attachment ? Blueprint_FindProperty(kAttachmentBlueprintClass, attachment) : nullptr) {
    static const uint32_t kViewKeyNames[3] = {0x0E875596u, 0x48E4E122u, 0x4ACBC97Fu};
    // Each key is its own default: a view entry that lacks one leaves the present key in place.
    for (uint32_t k = 0; k < 3; ++k) viewKeys[k] = AttribSet_GetHash(view, kViewKeyNames[k], viewKeys[k]);
  }
  // Equal ends make the next WeaponBase_ZoomUpdate settle on zoomStage without a visible
  // transition, provided the weapon has at least two zoom steps.
  zoomFrom = zoomTo = zoomStage;
}

void WeaponBase::OnAddedToSlot() {
  ChildObjectTable* t = WeaponItem_AttachmentTable(this);
  if (!t) return;
  AttachModel(kAttachmentBlueprintClass);
  // Weapons with view variants had theirs chosen in AttachModel. The others take index 1, and
  // their attachment gets the same call that WeaponBase_SetModelInHand makes for true.
  if (!usesViewVariants) {
    SelectViewVariant(1);
    ChildObjectTable_Invoke(t, attachment);
  }
}

void WeaponBase::AttachModel(uint32_t bpClass) {
  WeaponItem::AttachModel(bpClass);
  if (usesViewVariants && !BaseHolder(this)->ownerEntity) SelectViewVariant(0);
}

// Go by the callers for the meaning of inHand: UpdateOnBody passes false while the weapon comes
// out (state 1) and true as state 8 ends and the weapon goes to rest. Holders of an owner entity
// show no change at all.
void WeaponBase_SetModelInHand(WeaponBase* w, bool inHand) {
  WeaponHolder* h = BaseHolder(w);
  if (h->ownerEntity) return;
  // Without view variants the attachment itself is told: its operation 3
  // for the hand, its attach (operation 2 with 0) otherwise.
  if (!w->usesViewVariants) {
    if (ChildObjectTable* t = WeaponItem_AttachmentTable(w)) {
      if (inHand) ChildObjectTable_Invoke(t, w->attachment);
      else ChildObjectTable_Reattach(t, w->attachment);
    }
    return;
  }
  // True selects index 0. False selects index 2 while the actor's animation flags hold 0x40000,
  // otherwise 1, which is also the choice without an actor.
  if (inHand) w->SelectViewVariant(0);
  else w->SelectViewVariant(h->actor && (WeaponActorOps_Get()->WeaponAnimFlags(h->actor) & 0x40000u) ? 2 : 1);
}

bool WeaponBase_IsInFirstViewVariant(WeaponBase* w) {
  // The test reads the key the attachment is in, not the stored viewVariant index.
  return BaseHolder(w)->ownerBody && w->attachmentState == w->viewKeys[0];
}

bool WeaponBase::CanAct(uint32_t mode, uint32_t b) {
  // Mode 1 is let through even while the item is busy.
  if (mode != 1 && WeaponItem_IsBusy(this)) return false;
  Actor* a = OwnerActor(this);
  if (!a) return WeaponItem::CanAct(mode, b);
  WeaponActorOps* ops = WeaponActorOps_Get();
  // Once an actor is found its move alone decides; WeaponItem::CanAct is not asked. For an
  // entity's holder this is the actor of the in-world body.
  return !ops->HasMove(a) || ops->MoveAllows(a);
}

void WeaponBase::OnStateChange(uint32_t oldState, uint32_t newState) {
  // Only the change to state 3 reaches the base class, and it does so before the model and the
  // actor hooks are handled.
  if (newState == 3) WeaponItem::OnStateChange(oldState, newState);
  WeaponHolder* h = BaseHolder(this);
  if (h->ownerBody) {
    if (newState != 0 && newState != 1) {
      // This catches a weapon that gets past state 1 without UpdateOnBody having switched its
      // model, for example on a direct change from 0 to 3. Once the model has left the first
      // variant the test fails and nothing is repeated.
      if (WeaponBase_IsInFirstViewVariant(this) && IsCurrentOfWeaponSlot(this)) WeaponBase_SetModelInHand(this, false);
    } else if (newState == 0 && (!h->actor || WeaponActorOps_Get()->Health(h->actor) > 0.0f)) {
      // Reached when the actor is alive or there is none. The current weapon keeps its model, and
      // with health at 0 no weapon's model is changed.
      if (!IsCurrentOfWeaponSlot(this) && !h->ownerEntity) {
        if (usesViewVariants) SelectViewVariant(0);
        else if (ChildObjectTable* t = WeaponItem_AttachmentTable(this)) ChildObjectTable_Invoke(t, attachment);
      }
    }
  }
  Actor* a = h->actor;
  if (!a) return;
  WeaponActorOps* ops = WeaponActorOps_Get();
  switch (newState) {
    case 0:
      // An actor that handles weapon changes itself is not told that the weapon went away.
      if (!ops->HandlesWeaponChanges(a)) ops->OnWeaponAway(a);
      break;
    case 1:
      // A false answer sends a request at once. With true the state lasts until UpdateOnBody finds
      // the animation no longer held.
      if (!ops->OnWeaponComingOut(a)) WeaponItem_Request(this, WeaponItem_S(this), true, 0, true);
      break;
    case 3:
      if (WeaponItem_Type(this) == 0) ops->OnWeaponReady(a);
      break;
    case 4:
      if (WeaponItem_Phase(this) == 0) {
        uint32_t delta = 0;
        const uint32_t anim = WeaponBase_GetState4Anim(this, &delta);
        // The animation may be 0 when the lookup finds nothing; it is passed on all the same, and
        // only a refusal by the actor leads to the sub-state request.
        if (!ops->PlayWeaponAnim(a, anim, delta)) WeaponItem_RequestSubState(this, WeaponItem_S(this), 1, 0);
      }
      break;
    default:
      break;
  }
}

void WeaponBase::UpdateOnBody() {
  WeaponHolder* h = BaseHolder(this);
  Actor* a = h->actor;  // turret bodies have no weapon-animation controller
  WeaponActorOps* ops = WeaponActorOps_Get();
  // Without an actor the flags are 0 and both held tests false, so states 1 and 8 end as soon as
  // stateTime is above 0.
  const uint32_t flags = a ? ops->WeaponAnimFlags(a) : 0;
  const bool held1 = a && ops->WeaponAnimHeld(a, 0);
  const bool held2 = a && ops->WeaponAnimHeld(a, 1);
  const bool phase = WeaponItem_Phase(this) != 0;
  switch (WeaponItem_S(this)) {
    case 0:
      if (phase) WeaponItem_AdvanceFrom(this);
      break;
    case 1:
      if (flags & kFlagInHandAway) WeaponBase_SetModelInHand(this, false);
      // State 1 ends when time has passed and the animation no longer holds it, or when 0x40
      // overrides the hold. With held1 true, flags 0 keep waiting and flags 0x40 go on.
      if (stateTime > 0.0f && !(!(flags & kFlagHeldOff) && held1)) {
        // The switch is made again here because the animation may end without its 0x1000000 flag
        // ever being seen.
        WeaponBase_SetModelInHand(this, false);
        WeaponItem_AdvanceFrom(this);
      }
      break;
    case 2:
      WeaponItem_AdvanceFrom(this);
      break;
    case 4:
      if (phase) WeaponItem_AdvanceAfter4(this);
      else WeaponItem_AdvanceToRest(this);
      break;
    case 6:
      // Only a holder with authority makes this request, and only for an actor whose health has
      // run out.
      if (WeaponHolder_HasAuthority(h) && a && ops->Health(a) <= 0.0f) WeaponItem_Request(this, 6, false, 4, true);
      break;
    case 8:
      if ((flags & kFlagInHandBack) && !h->ownerEntity) WeaponBase_SetModelInHand(this, true);
      // The held test counts here only while the actor has an animation controller; without one
      // the state ends once stateTime is above 0.
      if (stateTime > 0.0f && !(a && ops->HasAnimController(a) && !(flags & kFlagHeldOff) && held2)) {
        if (!h->ownerEntity) WeaponBase_SetModelInHand(this, true);
        WeaponItem_AdvanceToRest(this);
      }
      break;
    default:
      break;
  }
}

// The entity's copy of the weapon switches no models. In states 2, 5 and 7 it follows the copy on
// the in-world body, and in 1 and 8 it follows that body's animations.
void WeaponBase::UpdateOnEntity() {
  // The held tests are those of the character's in-world body.
  Actor* a = OwnerActor(this);
  WeaponActorOps* ops = WeaponActorOps_Get();
  const uint32_t flags = a ? ops->WeaponAnimFlags(a) : 0;
  switch (WeaponItem_S(this)) {
    case 1:
      if (stateTime > 0.0f && !(a && !(flags & kFlagHeldOff) && ops->WeaponAnimHeld(a, 0))) WeaponItem_AdvanceFrom(this);
      break;
    case 2: {
      WeaponItem* copy = BodyCopy(this);
      // Waits while the body's copy is still on its way to state 3: phase 3 with state 2 waits,
      // phase 3 with state 3 goes on, and so does any other phase.
      if (copy && (WeaponItem_Phase(copy) != 3 || WeaponItem_S(copy) == 3)) WeaponItem_AdvanceFrom(this);
      break;
    }
    case 5: {
      WeaponItem* copy = BodyCopy(this);
      // The same wait as in state 2, with 6 as the state the body's copy has to reach.
      if (copy && (WeaponItem_Phase(copy) != 6 || WeaponItem_S(copy) == 6)) WeaponItem_AdvanceAfter4(this);
      break;
    }
    case 7: {
      WeaponItem* copy = BodyCopy(this);
      // Here a missing copy does not hold the state; only a busy one does.
      if (!(copy && WeaponItem_IsBusy(copy))) WeaponItem_AdvanceFrom(this);
      break;
    }
    case 8:
      if (stateTime > 0.0f && !(a && ops->WeaponAnimHeld(a, 1))) WeaponItem_AdvanceToRest(this);
      break;
    default:
      break;
  }
}

uint32_t WeaponBase_GetDrawAnim(WeaponBase* w, uint32_t* outDelta) {
  Actor* a = BaseActor(w);
  // Without an actor the choice does not matter, as the lookup then gives 0 for both the animation
  // and its companion.
  const bool alt = a && WeaponActorOps_Get()->HandlesWeaponChanges(a);
  return LookUpAnim(w, alt ? kDrawAnimAlt : kDrawAnim, outDelta);
}

uint32_t WeaponBase_GetState4Anim(WeaponBase* w, uint32_t* outDelta) {
  Actor* a = BaseActor(w);
  const bool alt = a && WeaponActorOps_Get()->HandlesWeaponChanges(a);
  return LookUpAnim(w, alt ? kState4AnimAlt : kState4Anim, outDelta);
}

// ---- zoom ----------------------------------------------------------------------------

bool WeaponBase_ZoomStep(WeaponBase* w, float direction) {
  // Fewer than two steps means no zoom range, so the fraction is pinned to 1; this also keeps the
  // division below away from 0.
  if (w->zoomSteps < 2) {
    w->zoomFraction = 1.0f;
    return false;
  }
  // Only WeaponBase_ZoomUpdate advances the timer, so it must keep running between steps. Even
  // with zoomTime 0 a new step is refused until one update has passed.
  if (w->zoomTimer <= w->zoomTime) return false;  // a transition runs
  if (direction == 0.0f) return false;
  // With 4 steps each is 0.25: from 0.5 up gives 0.75, and from 0.9 the target stops at 1.
  const float step = 1.0f / float(w->zoomSteps);
  const float target =
      direction > 0.0f ? std::fmin(w->zoomFraction + step, 1.0f) : std::fmax(w->zoomFraction - step, 0.0f);
  StartZoom(w, target);
  // StartZoom leaves zoomFraction alone, so this comparison still sees the value before the step
  // and is false at either end of the range.
  return target != w->zoomFraction;
}

bool WeaponBase_ZoomUpdate(WeaponBase* w, bool zoomIn, bool zoomOut) {
  if (w->zoomSteps < 2) {
    w->zoomFraction = 1.0f;
    return false;
  }
  w->zoomTimer += WeaponItems_FrameDelta();
  // A zoomTime of 0 would divide by zero, so it counts as finished. Otherwise, going from 0 to 0.5
  // in 0.2 seconds, a timer of 0.1 gives t 0.5 and a fraction of 0.25.
  const float t = w->zoomTime > 0.0f ? ZoomClamp01(w->zoomTimer / w->zoomTime) : 1.0f;
  w->zoomFraction = w->zoomFrom + (w->zoomTo - w->zoomFrom) * t;
  // Input during a transition is dropped, not remembered; the caller has to ask again after it
  // ends.
  if (w->zoomTimer <= w->zoomTime) return false;
  const float f = w->zoomFraction;
  // Zooming out wins when both are asked. It goes by way of zoomStage: with a stage of 0.5, 1 goes
  // to 0.5 and the next request to 0. Zooming in takes the same stops upwards.
  if (zoomOut) {
    if (f > w->zoomStage) StartZoom(w, w->zoomStage);
    else if (f > 0.0f) StartZoom(w, 0.0f);
    else return false;
    return true;
  }
  if (zoomIn) {
    if (f < w->zoomStage) StartZoom(w, w->zoomStage);
    else if (f < 1.0f) StartZoom(w, 1.0f);
    else return false;
    return true;
  }
  return false;
}

// ---- the firearm ---------------------------------------------------------------------

Firearm::Firearm(WeaponSlot* s, uint32_t itemId) : WeaponBase(s, itemId) {
  // This sets 0x20 for either kind of holder, so for a firearm only bit 0x10 still tells them
  // apart.
  capabilities |= 0xA0u;
}

int32_t Firearm::AddClipRounds(int32_t n) {
  // The sum is made in 64 bits and then limited, so INT32_MAX plus 1 stays at INT32_MAX. A
  // negative n lowers the count, with no stop at 0.
  const int64_t next = int64_t(clipRounds) + n;
  clipRounds = next > INT32_MAX ? INT32_MAX : next < INT32_MIN ? INT32_MIN : int32_t(next);
  return clipRounds;
}

int32_t Firearm::TakeClipRounds(int32_t n) {
  // Taking more than there is empties the clip: 5 less 7 gives 0, 5 less 2 gives 3. The result is
  // what remains, not what was taken.
  clipRounds = n < clipRounds ? clipRounds - n : 0;
  return clipRounds;
}

void Firearm::SelectViewVariant(uint32_t index) {
  // An index past the three keys is ignored, leaving both the variant and the attachment key as
  // they were.
  if (index >= 3) return;
  viewVariant = index;
  SetAttachmentKey(viewKeys[index]);
}

int32_t Firearm::AddCount(int32_t n, int32_t /*mode*/) {
  WeaponDefTable* t = BaseHolder(this)->definitions;
  WeaponDef* def = t && n > 0 ? WeaponDefTable_Get(t, props.ammoType) : nullptr;
  if (!def) return 0;
  // The count is read before and after because the table may take fewer rounds than offered: if 20
  // of 30 fit, the result is 20.
  const uint64_t before = WeaponDef_CurrentAmmo(def);
  WeaponDefTable_AddAmmo(t, uint32_t(n), props.ammoType);
  return int32_t(uint64_t(WeaponDef_CurrentAmmo(def)) - before);
}

bool Firearm::CanTakeMore() {
  WeaponDefTable* t = BaseHolder(this)->definitions;
  WeaponDef* def = t ? WeaponDefTable_Get(t, props.ammoType) : nullptr;
  // Unlimited ammunition never takes more, and neither does a type already at its maximum.
  return def && !def->unlimited && def->ammo < def->maxAmmo;
}

int32_t Weapon_GetClipCapacity(Firearm* f) {
  // A negative magazine size in the data holds nothing.
  const int32_t capacity = WeaponItem_GetClipSize(f->slot->holder, f->id);
  return capacity > 0 ? capacity : 0;
}

Firearm* Weapon_Create(uint32_t nameHash, WeaponSlot* slot) {
  if (!nameHash || !slot) return nullptr;
  Firearm* f = new (std::nothrow) Firearm(slot, nameHash);
  if (!f) return nullptr;
  // A firearm that has no place in the slot after construction is deleted here, so the caller gets
  // null and nothing to free.
  if (!f->inSlot) {
    delete f;
    return nullptr;
  }
  // Until this call the class, priority and view keys are not those of the blueprint, so it comes
  // before the weapon is handed out.
  f->ApplyBlueprint();
  return f;
}
