// What the weapons ask of the bodies that hold them, answered by the
// characters: the actor's animation-table lookup (the state-named property
// of the weapon's animation set, the actor's own composition), its
// animation controller, and the presentation's bones, locality, character
// animations and weapon-model animations. Weapons_Install puts both in
// place; tests install doubles over them.
//
//   WeaponActorOps_Install(Weapons_ActorOps());
//   WeaponFxHost_Install(Weapons_FxHost());
#pragma once
#include <cstdint>

#include "game/weapons/firing/weapon_fx.h"
#include "game/weapons/items/weapon_actor_ops.h"

class GameWeaponActorOps : public WeaponActorOps {
 public:
  bool HasAnimController(Actor* actor) override;
  // The body's own put-away of the weapon in hand (its holder's immediate
  // poll, the model shown where it hangs) and its taking it back (the
  // item's request to come out, its animation request forwarded to the
  // body's controller); nothing without a weapon in hand.
  void PutHeldWeaponAway(Actor* actor) override;
  void TakeWeaponBack(Actor* actor) override;
  // The value under `name` (after the actor's animation state: name + "." +
  // the state's name first) in the entry of the table blueprint; 0 none.
  uint32_t AnimLookup(Actor* actor, uint32_t table, uint32_t entry, uint32_t name) override;
  // The items' own animations (a thrown item's raise, cook and throw, a
  // trap's placing) play in the controller's action group, the ".Delta"
  // companion beside them; a handle plays until its instance finishes, and
  // its events are the markers it passed in this frame's step (every bit
  // once the instance is gone, so that an item never waits on a marker it
  // missed).
  uint32_t PlayItemAnim(Actor* actor, uint32_t animation, uint32_t delta, uint32_t flags, uint32_t sortKey,
                        float weight, float fadeIn, uint32_t* secondHandle) override;
  bool ItemAnimPlaying(Actor* actor, uint32_t handle) override;
  uint32_t ItemAnimEvents(Actor* actor, uint32_t handle) override;
  void FadeOutItemAnim(Actor* actor, uint32_t handle) override;
  // Whether the animation has a marker with any of the event bits.
  bool AnimHasEvent(Actor* actor, uint32_t animation, uint32_t event) override;
};

class GameWeaponFxHost : public WeaponFxHost {
 public:
  bool UsedLocally(Firearm* weapon) override;
  bool OwnerBodyLocal(Firearm* weapon) override;
  // A fully automatic weapon whose owner character still holds the trigger.
  bool OwnerKeepsFiringLoop(Firearm* weapon) override;
  // The exact muzzle point, the owner character's aim and the position of
  // the body the local player manager controls.
  bool GlintView(Firearm* weapon, Vec3* aimPoint, Vec3* aimDirection, Vec3* player) override;
  bool DirectorBusy() override;
  // The weapon model's bone, else the owner body's.
  bool BoneTransform(Firearm* weapon, void* model, uint32_t bone, Vec3* pos, Matrix3* rot) override;
  bool BoneVelocity(Firearm* weapon, void* model, uint32_t bone, Vec3* velocity) override;
  // The effect placed at the bone's transform, owned by the holder's owner
  // (the flags are the effect's kind); false when none was made.
  bool StartEffectAtBone(Firearm* weapon, void* model, uint32_t effect, uint32_t bone, const Vec3& pos,
                         const Matrix3& rot, uint32_t flags, float scale, float value2) override;
  // The key in the weapon entry's `ActorAnims` table, by the actor's lookup.
  uint32_t ResolveCharAnim(Firearm* weapon, uint32_t key) override;
  // An overlay of the owner actor's animation controller (the delta as its
  // second animation, the aim layer as its reaction layer, the flag as a
  // new group, play flags 13).
  bool PlayCharAnim(Firearm* weapon, uint32_t anim, uint32_t delta, float blendIn, float blendOut, bool flag,
                    bool aimLayer, float start, uint32_t keys[2]) override;
  bool CharAnimPlaying(Firearm* weapon, uint32_t key) override;
  void StopCharAnim(Firearm* weapon, uint32_t key, float fade) override;
  // The controller's three flinch groups, faded out.
  void StopLayeredAnims(Firearm* weapon) override;
  // The owner actor's special state is its voice line (18 none): the
  // switch stops the playing line and plays the new one's sound.
  bool SwitchActorState(Firearm* weapon, uint32_t from, uint32_t to) override;
  // The weapon model's own animation set.
  uint32_t PlayModelAnim(void* model, uint32_t anim, float blendIn, bool flag) override;
  bool ModelAnimPlaying(void* model, uint32_t instance) override;
  void StopModelAnim(void* model, uint32_t instance, bool remove) override;
  // The markers the weapon model's animations passed this frame (first
  // word; the second stays 0), and an animation's length in the table.
  void ModelAnimEvents(Firearm* weapon, void* model, uint32_t words[2]) override;
  float AnimLength(uint32_t anim) override;
};

GameWeaponActorOps* Weapons_ActorOps();
GameWeaponFxHost* Weapons_FxHost();
