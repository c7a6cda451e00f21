/*
 * Connects the weapon code to the bodies and models that carry a weapon. A presentation query
 * usually starts at a firearm and goes through its slot to the holder, the owner actor and that
 * actor's animation controller, while model queries start from an untyped pointer that must first
 * prove to be an animated instance. A missing link along the way gives the query's empty answer,
 * such as 0, false or null. Animations are handed out as ids and looked up again in the animation
 * set on each call, so an instance that has since been removed is simply not found.
 */
#include "game/weapons/game_weapon_hosts.h"

#include "animation/character/char_anim_ctrl.h"
#include "animation/model/model_instance.h"
#include "animation/model/play_animation.h"
#include "animation/playback/anim_node.h"
#include "animation/playback/anim_set.h"
#include "animation/playback/blend_link.h"
#include "animation/services/camera_service.h"
#include "animation/services/game_entities_phys_objects.h"
#include "entity/objects/services/object_services.h"
#include "foundation/streams/attrib_set.h"
#include "resources/animation/animation.h"
#include "foundation/text/name_hash.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/actor/actor_voice.h"
#include "game/characters/actor/actor_weapons.h"
#include "game/characters/character/character.h"
#include "game/player/manager/local_player_manager.h"
#include "game/weapons/combat_trace.h"
#include "game/weapons/firing/firearm_fire.h"
#include "game/weapons/items/weapon_base.h"
#include "resources/blueprint.h"

namespace {

// Static objects: the pointers handed out below are borrowed, stay valid until the program exits
// and must not be deleted.
GameWeaponActorOps g_actorOps;
GameWeaponFxHost g_fxHost;

constexpr uint32_t kCharAnimPlayFlags = 13;
constexpr uint32_t kModelAnimFlaggedPlay = 13;
constexpr uint32_t kModelAnimPlainPlay = 0x8000Fu;
constexpr uint32_t kModelAnimPlainLink = 0x400000u;
constexpr uint32_t kModelAnimSortKey = 0x8000u;

WeaponHolder* HolderOf(Firearm* w) { return w && w->slot ? w->slot->holder : nullptr; }

// The holder's direct actor pointer wins; the registry is searched by owner id only when that
// pointer is null. The result can still be null, so callers have to test it.
Actor* OwnerActorOf(Firearm* w) {
  WeaponHolder* h = HolderOf(w);
  if (!h) return nullptr;
  return h->actor ? h->actor : ActorRegistry_Find(h->ownerId);
}

CharAnimCtrl* ControllerOf(Firearm* w) {
  Actor* a = OwnerActorOf(w);
  return a ? a->animController : nullptr;
}

// Only the animation's own instances stand behind a model pointer.
ModelInstance* AsInstance(void* model) {
  // The cast from void* is unchecked, so the pointer has to have been stored as an ObjectModel.
  // The type id is compared before the downcast, and another kind of model gives null, which
  // callers treat like having no model.
  ObjectModel* m = static_cast<ObjectModel*>(model);
  return m && m->ModelTypeId() == ModelInstance::kModelInstanceTypeId ? static_cast<ModelInstance*>(m) : nullptr;
}

}  // namespace

GameWeaponActorOps* Weapons_ActorOps() { return &g_actorOps; }
GameWeaponFxHost* Weapons_FxHost() { return &g_fxHost; }

// ---- the actor ---------------------------------------------------------------------------

bool GameWeaponActorOps::HasAnimController(Actor* actor) { return actor && actor->animController; }

namespace {
// Called after the weapon has been moved, so it records the state that the move left behind. An
// item that is not latched reports the same value twice.
void TraceWeaponInHand(Actor* actor, bool back) {
  if (!CombatTrace_On()) return;
  WeaponHolder* holder = nullptr;
  const uint32_t id = Actor_GetWeaponItemOf(actor, &holder);
  WeaponItem* item = id && holder ? WeaponHolder_FindItem(holder, id) : nullptr;
  if (item)
    CombatTrace_WeaponInHand(actor->guid, id, back, WeaponItem_S(item),
                             WeaponItem_Latched(item) ? WeaponItem_R(item) : WeaponItem_S(item));
}
}  // namespace

void GameWeaponActorOps::PutHeldWeaponAway(Actor* actor) {
  if (!actor || !Actor_GetWeaponItem(actor)) return;
  Actor_PollWeaponItem(actor);
  TraceWeaponInHand(actor, false);
}

void GameWeaponActorOps::TakeWeaponBack(Actor* actor) {
  if (!actor || !Actor_GetWeaponItem(actor)) return;
  Actor_SetWeaponItemReady(actor, false);
  TraceWeaponInHand(actor, true);
}

// 0 stands for every failure: no actor, a zero entry or name, an entry missing from the table, or
// a property that is not found.
uint32_t GameWeaponActorOps::AnimLookup(Actor* actor, uint32_t table, uint32_t entry, uint32_t name) {
  const AttribSet* set = actor && entry && name ? Blueprint_FindProperty(table, entry) : nullptr;
  AttribValue value{};
  if (!set || !Actor_FindStateProperty(actor, set, name, &value, false)) return 0;
  return value.hash;
}

namespace {

CharAnimCtrl* ItemAnimCtrl(Actor* actor) { return actor ? actor->animController : nullptr; }

AnimInstance* ItemAnimInstance(Actor* actor, uint32_t handle) {
  CharAnimCtrl* c = ItemAnimCtrl(actor);
  return c && c->model && handle ? AnimSet_FindInstance(&c->model->animSet, handle) : nullptr;
}

// An item animation lets go of the body over this time when it ends or is
// cut short.
constexpr float kItemAnimFadeOut = 0.2f;

}  // namespace

// The second handle is cleared before the first return, so a caller can read it even when nothing
// plays. The sort key, weight and fade-in are ignored here; the fade-out is fixed at 0.2.
uint32_t GameWeaponActorOps::PlayItemAnim(Actor* actor, uint32_t animation, uint32_t delta, uint32_t flags,
                                          uint32_t, float, float, uint32_t* secondHandle) {
  *secondHandle = 0;
  CharAnimCtrl* c = ItemAnimCtrl(actor);
  if (!c || !c->model || animation == 0) return 0;
  return CharAnimCtrl_PlayInActionGroup(c, animation, delta, kItemAnimFadeOut, secondHandle, flags);
}

// Being in the set is not enough: an instance that has finished, or whose pending state is already
// finished, may still be found there and must count as over.
bool GameWeaponActorOps::ItemAnimPlaying(Actor* actor, uint32_t handle) {
  const AnimInstance* a = ItemAnimInstance(actor, handle);
  return a && !a->IsFinished() && a->PendingState() != kPlayFinished;
}

// Handle 0 and an actor without a controller take the same path as an instance that is gone, so a
// test for one bit, say 0x10000, succeeds at once.
uint32_t GameWeaponActorOps::ItemAnimEvents(Actor* actor, uint32_t handle) {
  AnimInstance* a = ItemAnimInstance(actor, handle);
  return a ? a->GetMarkerBits() : 0xFFFFFFFFu;
}

void GameWeaponActorOps::FadeOutItemAnim(Actor* actor, uint32_t handle) {
  if (CharAnimCtrl* c = ItemAnimCtrl(actor); c && handle) CharAnimCtrl_StopByKey(c, handle, false);
}

// One shared bit is enough: an event of 0x6 matches a marker key of 0x2, while an event of 0
// matches nothing.
bool GameWeaponActorOps::AnimHasEvent(Actor*, uint32_t animation, uint32_t event) {
  const Animation* a = animation ? Animations_FindById(animation) : nullptr;
  if (!a || !a->events) return false;
  for (uint32_t i = 0; i < a->eventCount; ++i)
    if (uint32_t(a->events[i].key) & event) return true;
  return false;
}

// ---- the presentation --------------------------------------------------------------------

bool GameWeaponFxHost::UsedLocally(Firearm* weapon) {
  WeaponHolder* h = HolderOf(weapon);
  return h && WeaponHolder_IsOwnerLocal(h);
}

bool GameWeaponFxHost::OwnerBodyLocal(Firearm* weapon) {
  WeaponHolder* h = HolderOf(weapon);
  return h && h->ownerBody && WeaponHolder_IsOwnerLocal(h);
}

bool GameWeaponFxHost::OwnerKeepsFiringLoop(Firearm* weapon) {
  WeaponHolder* h = HolderOf(weapon);
  return h && CharacterRegistry_Find(h->ownerId) && Weapon_IsFullAuto(weapon) && weapon->IsTriggerHeld();
}

// The three outputs are written only after all the checks have passed; on false they keep what the
// caller had in them. A weapon owned by the local player's own body is refused, so the glint is
// only for weapons in other hands.
bool GameWeaponFxHost::GlintView(Firearm* weapon, Vec3* aimPoint, Vec3* aimDirection, Vec3* player) {
  const LocalPlayerManager* manager = LocalPlayerManager_Get();
  WeaponHolder* h = HolderOf(weapon);
  if (!manager || !manager->hasBody || !h) return false;
  Actor* local = ActorRegistry_Find(manager->bodyId);
  const Character* owner = CharacterRegistry_Find(h->ownerId);
  if (!local || !owner || local->guid == h->ownerId) return false;
  Firearm_GetMuzzlePoint(weapon, aimPoint, true);
  *aimDirection = owner->aimOffset;
  *player = local->GetPosition();
  return true;
}

bool GameWeaponFxHost::DirectorBusy() { return CameraService_Get()->BulletCam_ShotRunning(); }

bool GameWeaponFxHost::BoneTransform(Firearm* weapon, void* model, uint32_t bone, Vec3* pos, Matrix3* rot) {
  if (bone == 0) return false;
  if (ModelInstance* m = AsInstance(model))
    if (ModelInstance_FindBoneByHash(m, bone, pos, rot, true, -1)) return true;
  // Reached when there is no animated model or it lacks the bone. Going through the installed
  // actor operations, not the object above, lets a test double answer here too.
  Actor* a = OwnerActorOf(weapon);
  return a && WeaponActorOps_Get()->BoneTransform(a, bone, pos, rot);
}

bool GameWeaponFxHost::BoneVelocity(Firearm* weapon, void* model, uint32_t bone, Vec3* velocity) {
  if (bone == 0) return false;
  if (ModelInstance* m = AsInstance(model))
    if (ModelInstance_GetBoneVelocity(m, bone, velocity)) return true;
  Actor* a = OwnerActorOf(weapon);
  ModelInstance* body = a ? GameEntitiesPhysObjects_Get()->ObjectTable_FindModelById(a->guid) : nullptr;
  return body && ModelInstance_GetBoneVelocity(body, bone, velocity);
}

// Only the transform, flags and owner reach the effect; the model, bone, scale and second value
// are unused. Without a holder the effect still starts, owned by nobody.
bool GameWeaponFxHost::StartEffectAtBone(Firearm* weapon, void*, uint32_t effect, uint32_t, const Vec3& pos,
                                         const Matrix3& rot, uint32_t flags, float, float) {
  if (effect == 0) return false;
  WeaponHolder* h = HolderOf(weapon);
  return Fx_SpawnEffect(pos, rot, effect, flags, h ? h->ownerId : kEntityGuidNone) != 0;
}

// Two lookups: the weapon's blueprint entry names its table under ActorAnims, then the key is
// searched in that table for the actor. The property's hash is computed once, on the first call.
uint32_t GameWeaponFxHost::ResolveCharAnim(Firearm* weapon, uint32_t key) {
  static const uint32_t kActorAnims = NameHash_Compute("ActorAnims");
  Actor* a = OwnerActorOf(weapon);
  const AttribSet* entry = a && weapon ? weapon->BlueprintEntry() : nullptr;
  const uint32_t table = entry ? AttribSet_GetHash(entry, kActorAnims, 0) : 0;
  return table ? WeaponActorOps_Get()->AnimLookup(a, kWeaponAnimTableClass, table, key) : 0;
}

// An early return leaves the caller's keys untouched, while a refused play writes 0 to the first.
// The overlay call takes the aim layer before the flag, the reverse of this signature; both are
// bool, so the compiler would not catch a swap.
bool GameWeaponFxHost::PlayCharAnim(Firearm* weapon, uint32_t anim, uint32_t delta, float blendIn, float blendOut,
                                    bool flag, bool aimLayer, float start, uint32_t keys[2]) {
  CharAnimCtrl* c = ControllerOf(weapon);
  if (!c || anim == 0) return false;
  uint32_t second = 0;
  keys[0] = CharAnimCtrl_PlayOverlay(c, anim, delta, blendIn, blendOut, aimLayer, flag, 0, 1, &second,
                                     kCharAnimPlayFlags, start);
  keys[1] = second;
  return keys[0] != 0;
}

// Unlike ItemAnimPlaying, this counts an instance for as long as it stays in the set, finished or
// not.
bool GameWeaponFxHost::CharAnimPlaying(Firearm* weapon, uint32_t key) {
  CharAnimCtrl* c = ControllerOf(weapon);
  return c && c->model && key && AnimSet_FindInstance(&c->model->animSet, key);
}

// Only the sign of the fade matters: 0.1 and 2.0 act alike and pass false, while 0 or a negative
// value passes true. The length itself is not forwarded.
void GameWeaponFxHost::StopCharAnim(Firearm* weapon, uint32_t key, float fade) {
  if (CharAnimCtrl* c = ControllerOf(weapon); c && key) CharAnimCtrl_StopByKey(c, key, !(fade > 0.0f));
}

void GameWeaponFxHost::StopLayeredAnims(Firearm* weapon) {
  if (CharAnimCtrl* c = ControllerOf(weapon)) CharAnimCtrl_StopFlinches(c, false);
}

bool GameWeaponFxHost::SwitchActorState(Firearm* weapon, uint32_t from, uint32_t to) {
  Actor* a = OwnerActorOf(weapon);
  if (!a || a->voiceLine != from) return false;
  Actor_SetVoiceLine(a, to);
  return true;
}

uint32_t GameWeaponFxHost::PlayModelAnim(void* model, uint32_t anim, float blendIn, bool flag) {
  ModelInstance* m = AsInstance(model);
  if (!m || anim == 0) return 0;
  BlendLink* link = nullptr;
  // The blend-in time applies only to a flagged play; a plain one ignores it and gets a link
  // without a fade time.
  if (flag) {
    FadeLink* fade = new FadeLink();
    fade->fadeInTime = blendIn;
    link = fade;
  } else {
    link = new BlendLink();
    link->flags |= kModelAnimPlainLink;
  }
  AnimInstance* a = ModelInstance_PlayAnimation(m, flag ? kModelAnimFlaggedPlay : kModelAnimPlainPlay,
                                                kModelAnimSortKey, anim, link, nullptr);
  if (!a) return 0;
  // A flagged animation is held right after it starts. Its id is returned all the same, so the
  // caller can find or stop it later.
  if (flag) AnimInstance_Pause(a);
  return a->id;
}

bool GameWeaponFxHost::ModelAnimPlaying(void* model, uint32_t instance) {
  ModelInstance* m = AsInstance(model);
  return m && instance && AnimSet_FindInstance(&m->animSet, instance);
}

void GameWeaponFxHost::StopModelAnim(void* model, uint32_t instance, bool remove) {
  ModelInstance* m = AsInstance(model);
  if (!m || !instance) return;
  // Removal takes the instance out of the set by id. Otherwise only a flag is cleared and the
  // instance stays, so ModelAnimPlaying still answers true until the set lets it go.
  if (remove) {
    AnimSet_RemoveById(&m->animSet, instance);
  } else if (AnimInstance* a = AnimSet_FindInstance(&m->animSet, instance)) {
    a->flags &= ~0x10000u;
  }
}

void GameWeaponFxHost::ModelAnimEvents(Firearm*, void* model, uint32_t words[2]) {
  ModelInstance* m = AsInstance(model);
  AnimBlendNode* root = m ? m->animSet.root : nullptr;
  // The root is asked, so the bits come from the whole blend tree and not from one instance. No
  // tree gives 0, the opposite of ItemAnimEvents: here a missing animation never looks like a
  // marker that was reached.
  words[0] = root ? root->GetMarkerBits() : 0;
  words[1] = 0;
}

// An unknown id and an animation of zero length both give 0, so test the result before dividing by
// it.
float GameWeaponFxHost::AnimLength(uint32_t anim) {
  const Animation* a = anim ? Animations_FindById(anim) : nullptr;
  return a ? a->timeValue : 0.0f;
}
