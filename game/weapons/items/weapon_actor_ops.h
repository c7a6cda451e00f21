// What the weapon classes ask of the body that holds them: the actor's
// weapon hooks (switch animations, the put-away it may handle itself, its
// moves' permission, the animation lookup), its weapon-animation
// controller's flags and held tests, its health, and the Character's drop
// of a replaced weapon. The characters answer through an installed
// service; the null default answers as a body that handles nothing itself
// and refuses nothing.
//
//   WeaponActorOps* ops = WeaponActorOps_Get();
//   if (!ops->HandlesWeaponChanges(actor)) ...
#pragma once
#include <cstdint>

struct Actor;
struct Matrix3;
struct Vec3;
class Character;
class WeaponItem;

class WeaponActorOps {
 public:
  virtual ~WeaponActorOps() = default;
  // The alternative stance; the same answer tells that the actor handles
  // weapon changes itself.
  virtual bool HandlesWeaponChanges(Actor* /*actor*/) { return false; }
  // The slot-event animation of a weapon switch (0, animation, delta).
  virtual void FillSwitchAnim(Actor* /*actor*/, uint32_t /*animation*/, uint32_t /*delta*/) {}
  // Puts the held weapon away (with 0).
  virtual void PutHeldWeaponAway(Actor* /*actor*/) {}
  // Weapon state hooks of states 1 (coming out), 3 and 0: true when the
  // actor handles them. The default takes state 1 as handled: the weapon
  // comes out by its own step.
  virtual bool OnWeaponComingOut(Actor* /*actor*/) { return true; }
  virtual bool OnWeaponReady(Actor* /*actor*/) { return false; }
  virtual bool OnWeaponAway(Actor* /*actor*/) { return false; }
  // Plays a weapon animation (animation, delta, 0); false when refused.
  virtual bool PlayWeaponAnim(Actor* /*actor*/, uint32_t /*animation*/, uint32_t /*delta*/) { return true; }
  // The animation controller holder exists.
  virtual bool HasAnimController(Actor* /*actor*/) { return false; }
  // A current move, and whether it allows the weapon.
  virtual bool HasMove(Actor* /*actor*/) { return false; }
  virtual bool MoveAllows(Actor* /*actor*/) { return true; }
  // The animation handle of a name in an animation table entry (0 none).
  virtual uint32_t AnimLookup(Actor* /*actor*/, uint32_t /*table*/, uint32_t /*entry*/, uint32_t /*name*/) {
    return 0;
  }
  // The weapon-animation controller's flags this frame and its two held
  // tests (an animation of the weapon still holds the state).
  virtual uint32_t WeaponAnimFlags(Actor* /*actor*/) { return 0; }
  virtual bool WeaponAnimHeld(Actor* /*actor*/, int /*which*/) { return false; }
  virtual float Health(Actor* /*actor*/) { return 1.0f; }
  // A bone of the actor's model in world space; false when the actor has
  // no model or the model lacks the bone. The default asks the object
  // table for the actor's model.
  virtual bool BoneTransform(Actor* actor, uint32_t bone, Vec3* position, Matrix3* rotation);
  // ---- the items' own animations (thrown, trap and trip-mine items): an
  // animation and its ".Delta" companion played on the actor's animation
  // controller with the play flags, sort key, blend weight and fade-in
  // time; the
  // handle of its blend entry (0: nothing plays) and the companion's in
  // *secondHandle. A handle plays while its blend entry exists and has not
  // finished; its events are the bits its keys reached (every bit when
  // nothing plays, so a use without animations runs straight through).
  virtual uint32_t PlayItemAnim(Actor* /*actor*/, uint32_t /*animation*/, uint32_t /*delta*/, uint32_t /*flags*/,
                                uint32_t /*sortKey*/, float /*weight*/, float /*fadeIn*/, uint32_t* secondHandle) {
    *secondHandle = 0;
    return 0;
  }
  virtual bool ItemAnimPlaying(Actor* /*actor*/, uint32_t /*handle*/) { return false; }
  virtual uint32_t ItemAnimEvents(Actor* /*actor*/, uint32_t /*handle*/) { return 0xFFFFFFFFu; }
  // The blend entry fades out from its current weight (0.1 and 0.3).
  virtual void FadeOutItemAnim(Actor* /*actor*/, uint32_t /*handle*/) {}
  // Whether an animation has a key flagged with the event bits.
  virtual bool AnimHasEvent(Actor* /*actor*/, uint32_t /*animation*/, uint32_t /*event*/) { return false; }
  // The aim frame of a bone at the first key of an animation flagged with
  // the event (where a throw lets go); false when the animation is missing.
  virtual bool AimFrameAtEvent(Actor* /*actor*/, uint32_t /*animation*/, uint32_t /*event*/, uint32_t /*bone*/,
                               Vec3* /*position*/, Matrix3* /*rotation*/) {
    return false;
  }
  // ---- the body's state as the items ask it: its busy word, its lean (above
  // 0 while leaning), its cover mode, whether it refuses items, taking the
  // put-away weapon back in hand (with 0), the holding-a-throwable bit, and
  // whether its current level lies below its limit for a consumable.
  virtual bool IsBusy(Actor* /*actor*/) { return false; }
  virtual float Lean(Actor* /*actor*/) { return 0.0f; }
  virtual bool InCoverMode(Actor* /*actor*/) { return false; }
  virtual bool RefusesItems(Actor* /*actor*/) { return false; }
  virtual void TakeWeaponBack(Actor* /*actor*/) {}
  virtual void SetHoldingThrowable(Actor* /*actor*/, bool /*on*/) {}
  virtual bool BelowUseLimit(Actor* /*actor*/) { return true; }
  // The Character drops a replaced weapon into the world; the default is
  // the Character's own drop (item id, with its reserve when the keys
  // differ, spun when it was the current weapon).
  virtual void DropWeapon(Character* character, uint32_t weaponId, bool keysDiffer, bool wasCurrent);
};

WeaponActorOps* WeaponActorOps_Get();
// An animation of an item's animation table entry by name, looked up for
// the actor, with its ".Delta" companion in *outDelta when given; 0 when
// missing or without an actor.
uint32_t WeaponItem_LookUpAnim(const WeaponItem* item, Actor* actor, uint32_t name, uint32_t* outDelta);
// The actor is occupied: active and in a move that forbids the weapon, or
// busy.
bool WeaponActorOps_IsOccupied(Actor* actor);
// Null restores the default.
void WeaponActorOps_Install(WeaponActorOps* ops);
