// Plain and thrown items: their use values, the throw's state steps and
// messages, the release point, the launch velocity, the throw animation of
// a pitch and the predicted arc.
#include "game/weapons/items/thrown_item.h"

#include <cmath>
#include <cstring>
#include <new>

#include "app/console.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/clock.h"
#include "entity/core/entity_set.h"
#include "game/characters/services/game_player_room_tests.h"
#include "game/flow/game_message_kinds.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_stats.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_movement.h"
#include "game/characters/actor/actor_queries.h"
#include "animation/model/model_instance.h"
#include "game/entities/base/game_entity_body.h"
#include "game/weapons/items/weapon_actor_ops.h"
#include "game/weapons/projectiles/projectile_body.h"
#include "game/weapons/projectiles/projectile_def.h"
#include "game/weapons/projectiles/projectile_entity.h"
#include "game/weapons/projectiles/projectile_messages.h"
#include "network/base/net_message.h"
#include "physics/queries/shape_cast.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_voices.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_particles.h"
#include "resources/services/render_effects_trails.h"
#include "resources/blueprint.h"

namespace {

// Keys under which the blueprint entry holds the plain item's values; ApplyBlueprint reads them,
// and OnStateChange plays the sound.
constexpr uint32_t kPlainUseInt = 0x8A93967Eu, kPlainUseFloat1 = 0x7D2106ECu, kPlainUseFloat2 = 0xBB35737Fu;
constexpr uint32_t kPlainModel = 0x0035E57Du, kPlainUseSound = 0x97A1D36Eu;
constexpr uint32_t kThrownCoolDown = 0x56B1ACB8u, kThrownMarkerCount = 0x26D1F023u;
constexpr uint32_t kEventReady = 0x1000000u, kEventRelease = 0x8000000u;
// The owner's throw of a weapon-type-7 item: its achievement event and
// statistic.
constexpr uint32_t kThrownUseWeaponEvent = 0x1D110663u, kThrownStatistic = 12u;
constexpr uint32_t kAnimLowThrow = 0x6FF2D82Bu, kAnimMidThrow = 0x47D3C158u, kAnimHighThrow = 0x6FF2D831u;

WeaponHolder* ThrownHolder(const WeaponItem* i) { return i->slot->holder; }
bool ThrownAuthority(const WeaponItem* i) { return WeaponHolder_HasAuthority(ThrownHolder(i)); }
// A parameter of 2 or more means another request waits behind the throw. States 6 and 7 then give
// the throw up and move on.
bool ThrownRequestQueued(const WeaponItem* i) { return WeaponItem_RequestParam(i) >= 2; }
// A holder without an actor counts as healthy, so the tests for a dead thrower do not stop its
// item.
float ThrownActorHealth(const WeaponItem* i) {
  Actor* a = ThrownHolder(i)->actor;
  return a ? WeaponActorOps_Get()->Health(a) : 1.0f;
}

// The owner body's copy of this item (same slot and id), for holders of a
// character entity.
WeaponItem* ThrownTwinOf(const WeaponItem* i) {
  const WeaponHolder* h = ThrownHolder(i);
  RuntimeObject* o = EntitySet_FindRuntimeByGuid(GameEntityBodyRegistry(), h->ownerId);
  GameEntityBody* body = o ? static_cast<GameEntityBody*>(o) : nullptr;
  WeaponHolder* other = body ? body->GetWeaponHolder() : nullptr;
  // An item already on the owner body's holder has no twin, so callers get null there and act on
  // the item alone.
  if (!other || other == h) return nullptr;
  WeaponSlot* s = WeaponHolder_FindSlot(other, i->slot->slotId);
  return s ? WeaponSlot_FindItemByStoredId(s, i->id) : nullptr;
}

// Since y points down, a positive g bends the path towards larger y. With v.y = -5, g = 10 and t =
// 0.5 the height changes by -2.5 + 1.25 = -1.25, which is 1.25 above the start.
Vec3 ThrownArcAt(const Vec3& p0, const Vec3& v, float g, float t) {
  return Vec3{p0.x + v.x * t, p0.y + v.y * t + 0.5f * g * t * t, p0.z + v.z * t};
}

// The projectile of a GUID still exists and has not been launched.
bool ThrownHeldProjectileWaits(EntityGuid id) {
  // The entity is asked first and the body second. A GUID found in neither counts as not waiting,
  // so nothing is taken back for it.
  if (const GenericProjectile* p = GenericProjectileRegistry_Find(id)) return !p->logic.launched;
  if (const GenericProjectileBody* b = GenericProjectile_FindById(id)) return !b->launched;
  return false;
}

float ThrownClamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

// ---- the plain item ---------------------------------------------------------------------

PlainItem::PlainItem(WeaponSlot* s, uint32_t itemId) : WeaponItem(3, s, itemId) { typeId = kPlainItemTypeId; }

PlainItem::~PlainItem() { delete model; }

void PlainItem::CreateModel() {
  // Leaves model null when there is no hash or no skeleton for it, so GetOrCreateModel can return
  // null even when asked to create.
  if (model || !modelHash || !Skeleton_FindByHash(modelHash)) return;
  model = ModelInstance_Construct(modelHash);
  if (model) model->ownerGuid = ThrownHolder(this)->ownerId;
}

void PlainItem::DeleteModel() {
  delete model;
  model = nullptr;
}

ModelInstance* PlainItem::GetOrCreateModel(bool create) {
  if (create && !model) CreateModel();
  return model;
}

// While the weapon slot has a current item, that item must be in state 3 with phase 3 before this
// one can be selected. With no weapon only the base test counts.
bool PlainItem_CanSelect(WeaponItem* i, uint32_t a, uint32_t b) {
  WeaponHolder* h = ThrownHolder(i);
  WeaponSlot* weapons = WeaponHolder_FindSlot(h, kWeaponGroupWeapon);
  const WeaponItem* weapon = weapons ? WeaponHolder_FindItem(h, weapons->currentItem) : nullptr;
  if (weapon && (WeaponItem_S(weapon) != 3 || WeaponItem_Phase(weapon) != 3)) return false;
  return i->WeaponItem::CanAct(a, b);
}

void PlainItem::ApplyBlueprint() {
  WeaponItem::ApplyBlueprint();
  const AttribSet* e = BlueprintEntry();
  if (!e) return;
  // A missing model key keeps the hash already set, while a missing use value becomes 0.
  modelHash = AttribSet_GetHash(e, kPlainModel, modelHash);
  useInt = AttribSet_GetInt(e, kPlainUseInt, 0);
  useFloat1 = AttribSet_GetFloat(e, kPlainUseFloat1, 0.0f);
  useFloat2 = AttribSet_GetFloat(e, kPlainUseFloat2, 0.0f);
}

// An empty stack is refused whether or not there is an actor; the actor's use limit applies only
// when there is one.
bool PlainItem_CanUse(PlainItem* i) {
  if (i->GetCount() == 0) return false;
  Actor* a = ThrownHolder(i)->actor;
  return !a || WeaponActorOps_Get()->BelowUseLimit(a);
}

bool PlainItem::CanAct(uint32_t a, uint32_t b) { return PlainItem_CanUse(this) && PlainItem_CanSelect(this, a, b); }

void PlainItem::OnStateChange(uint32_t oldState, uint32_t newState) {
  // The base class hears only of the change to state 3; the other states are handled here alone.
  if (newState == 3) WeaponItem::OnStateChange(oldState, newState);
  // The use's sound, heard where the body in the world stands; nobody's
  // voice to follow.
  if (newState == 5 && ThrownHolder(this)->ownerBody) {
    AudioVoices* audio = AudioVoices_Get();
    if (const AudioSoundDefinition* sound = audio->FindDefinition(kPlainUseSound)) {
      int32_t voice = -1;
      audio->Play(sound, &voice, ThrownHolder(this)->ownerBody->GetPosition(), 1.0f, kEntityGuidNone);
    }
  }
  if (newState == 6 && ThrownAuthority(this)) {
    // Layout: the integer at byte 0, the two floats at 4 and 8. The receiver has to read them in
    // this order.
    uint8_t payload[kItemUseValuesBytes];
    std::memcpy(payload, &useInt, 4);
    std::memcpy(payload + 4, &useFloat1, 4);
    std::memcpy(payload + 8, &useFloat2, 4);
    WeaponHolder_PostToOwner(ThrownHolder(this), kMsgItemUseValues, payload, sizeof payload, ThrownHolder(this)->ownerId);
  }
}

void PlainItem::UpdateOnBody() {
  // Nothing happens on the update in which a state begins, as its time is still 0.
  if (!(stateTime > 0.0f)) return;
  switch (WeaponItem_S(this)) {
    case 5:
      // The count goes down in the step that leaves state 5, so one use costs one item.
      TakeCount(1);
      WeaponItem_AdvanceAfter4(this);
      break;
    case 6:
      if (ThrownAuthority(this)) WeaponItem_Request(this, 6, false, 0, true);
      break;
    case 7:
      WeaponItem_AdvanceFrom(this);
      break;
    default:
      break;
  }
}

void PlainItem::UpdateOnEntity() {
  // The entity's copy follows the body's twin. Without a twin it has nothing to wait for and steps
  // on at once.
  const WeaponItem* twin = ThrownTwinOf(this);
  const bool twinBusy = twin && WeaponItem_Phase(twin) == 6;
  switch (WeaponItem_S(this)) {
    case 5:
      // The twin is on its way to state 6 but not there yet, so this copy neither takes its count
      // nor advances.
      if (twinBusy && WeaponItem_S(twin) != 6) return;
      TakeCount(1);
      WeaponItem_AdvanceAfter4(this);
      break;
    case 7:
      if (!twin || !WeaponItem_IsBusy(twin)) WeaponItem_AdvanceFrom(this);
      break;
    default:
      break;
  }
}

// ---- the thrown item: messages ------------------------------------------------------------

ThrownItem::ThrownItem(WeaponSlot* s, uint32_t itemId) : WeaponItem(2, s, itemId) { typeId = kThrownItemTypeId; }

void ThrownItem::ApplyBlueprint() {
  WeaponItem::ApplyBlueprint();
  if (const AttribSet* e = BlueprintEntry()) coolDown = AttribSet_GetFloat(e, kThrownCoolDown, coolDown);
}

// A use request with a == 1 during state 5 asks for the throw early. Within the first 0.1 s it
// also makes the throw a quick one, which skips the cook animation and cuts the raise short.
bool ThrownItem::RequestUse(uint32_t a, uint32_t b) {
  if (a == 1 && WeaponItem_S(this) == 5) {
    if (stateTime < 0.1f) quickThrow = true;
    ThrownItem_SignalReady(this);
  }
  return WeaponItem::RequestUse(a, b);
}

const ProjectileDef* ThrownItem_Def(const ThrownItem* i) {
  return ProjectileDefCache_Get(i->id, kProjectileBlueprintKey, i->id);
}

void ThrownItem_HandTransform(ThrownItem* i, Actor* actor, Vec3* position, Quat* rotation) {
  // The bone is looked up once and kept on the item. While it is 0, because there is no definition
  // or it names none, each call looks again.
  if (i->releaseBone == 0)
    if (const ProjectileDef* d = ThrownItem_Def(i)) i->releaseBone = d->releaseBone;
  Matrix3 r;
  if (!WeaponActorOps_Get()->BoneTransform(actor, i->releaseBone, position, &r)) {
    *position = actor->GetPosition();
    // Without the bone, the actor's own position and orientation serve as the hand.
    r = actor->GetOrientation();
  }
  Matrix3_ToQuat(rotation, r);
}

void ThrownItem_SignalReady(ThrownItem* i) {
  // The animation event and RequestUse can both arrive here, even over several frames. The flag
  // lets one request and one taken count through for each throw; entering state 5 clears it for
  // the next.
  if (i->signalled) return;
  ThrowRequest r;
  r.defId = i->id;
  uint8_t payload[kThrowRequestBytes];
  ThrowRequest_Write(payload, r);
  WeaponHolder_PostToOwner(ThrownHolder(i), kMsgThrowRequest, payload, sizeof payload, ThrownHolder(i)->ownerId);
  i->signalled = true;
  // The item is paid for here and not at the launch, which is why ThrownItem_Release gives one
  // back when the throw is called off.
  i->TakeCount(1);
}

void ThrownItem_Sample(ThrownItem* i, const Vec3& point, const Quat& rotation, float now) {
  // A second sample at the same time would push the last one into the previous place and leave no
  // time between them to measure the hand's movement.
  if (now == i->lastTime) return;
  i->previousPoint = i->lastPoint;
  i->previousRotation = i->lastRotation;
  i->previousTime = i->lastTime;
  i->lastPoint = point;
  i->lastRotation = rotation;
  i->lastTime = now;
}

// Works out where the hand was at time tp, from the last two samples and the hand at now, and then
// moves that point along v to where the projectile would be at now.
void ThrownItem_ReleasePoint(const ThrownItem* i, const Vec3& hand, const Quat& handRotation, const Vec3& v,
                             float tp, float now, Vec3* outPoint, Quat* outRotation) {
  const float tl = i->lastTime, tq = i->previousTime;
  // A last sample a second or more old says nothing about this swing, so the hand is used as it
  // is.
  if (now - tl >= 1.0f) {
    *outPoint = hand;
    *outRotation = handRotation;
    return;
  }
  const float span = now - tl;
  // The share of the way from the last sample to now. With the sample at 1.00, now at 1.04 and tp
  // at 1.01 it is 0.25. If the sample was taken this very frame the span is 0 and f is 1, which
  // gives the hand itself.
  const float f = span > 0.0f ? ThrownClamp((tp - tl) / span, 0.0f, 1.0f) : 1.0f;
  Quat_Slerp(outRotation, i->lastRotation, handRotation, f);
  Vec3 p;
  // The curve needs a previous sample less than a second old; otherwise a straight line between
  // the last point and the hand has to do.
  if (now - tq < 1.0f && now - tq > 0.0f) {
    // The hand's average movement since the previous sample, scaled to the span. It serves as the
    // tangent at both ends of the curve.
    const Vec3 tangent = Vec3_Scale(Vec3_Sub(hand, i->previousPoint), span / (now - tq));
    const float f2 = f * f, f3 = f2 * f;
    // Cubic Hermite weights. At f = 0.25 they give 0.84375 of the last point, 0.15625 of the hand
    // and 0.09375 of the tangent; at f = 0.5 the tangent terms cancel.
    const float h00 = 2 * f3 - 3 * f2 + 1, h10 = f3 - 2 * f2 + f, h01 = -2 * f3 + 3 * f2, h11 = f3 - f2;
    p = Vec3_Add(Vec3_Add(Vec3_Scale(i->lastPoint, h00), Vec3_Scale(tangent, h10 + h11)), Vec3_Scale(hand, h01));
  } else {
    p = Vec3_Add(Vec3_Scale(i->lastPoint, 1.0f - f), Vec3_Scale(hand, f));
  }
  // Time already flown since the release. It is carried in a straight line at v, and a tp later
  // than now adds nothing.
  const float ahead = now - tp > 0.0f ? now - tp : 0.0f;
  *outPoint = Vec3_Add(p, Vec3_Scale(v, ahead));
}

void ThrownItem_Throw(ThrownItem* i, const Vec3& hand, const Quat& handRotation, const Vec3& v, float tp,
                      float now) {
  // One launch for each throw: thrown is set below and stays set until a state change or a
  // take-back clears it.
  if (i->thrown) return;
  ProjectileLaunch l;
  l.projectileId = i->projectileGuid;
  ThrownItem_ReleasePoint(i, hand, handRotation, v, tp, now, &l.position, &l.rotation);
  l.velocity = v;
  l.damageScale = 1.0f;
  // The projectile goes on with what is left of the fuse, so this must be copied before the item's
  // own fuse is reset below.
  l.fuse = i->fuse;
  uint8_t payload[kProjectileLaunchBytes];
  ProjectileLaunch_Write(payload, l);
  WeaponHolder_PostToOwner(ThrownHolder(i), kMsgProjectileLaunch, payload, sizeof payload, ThrownHolder(i)->ownerId);
  i->coolDownTimer = i->coolDown;
  i->fuse = 0.0f;
  i->thrown = true;
  if (WeaponHolder_OwnerQueryA(ThrownHolder(i)) && i->weaponType == 7) {
    GameMultiplayerStats_Get()->AchievementEvent_Dispatch(kThrownUseWeaponEvent, 7, 0.0f);
    GameMultiplayerStats_Get()->Stats_Add(kThrownStatistic, 1);
  }
}

// Takes back a projectile that was asked for but not launched. Without force it acts only after
// the ready signal; after a launch it does nothing, so a caller that wants a launch undone clears
// thrown first.
void ThrownItem_Release(ThrownItem* i, bool force) {
  if (i->thrown || (!i->signalled && !force)) return;
  if (i->projectileGuid != kEntityGuidNone) {
    // If no message can be had, the projectile is not told, but the item's own state is still put
    // right.
    if (NetMessage* m = NetMessage_Alloc(2, 0, 0, nullptr)) {
      m->destination = m->target = i->projectileGuid;
      m->sender = kNetMachineLocal;
      NetMessage_Route(m, true, true);
    }
  }
  i->signalled = false;
  i->projectileGuid = kEntityGuidNone;
  // The taken count comes back for a forced release or a queued parameter of exactly 2. With 3
  // queued and no force it stays spent.
  if (WeaponItem_RequestParam(i) == 2 || force) i->AddCountCapped(1);
}

// ---- the thrown item: animations and the owner's questions ------------------------------

namespace {

constexpr uint32_t kAnimRaise = 0xA7450D16u, kAnimCook = 0xA7415390u;
constexpr uint32_t kAnimThrow = 0x418F2235u, kAnimThrowAlt = 0x3A086B2Au;
constexpr uint32_t kEventHandsFree = 0x100u;
constexpr uint32_t kMsgThrowQuick = kGameMsgItemRequest, kMsgThrowModelOff = kGameMsgItemEmptied;

bool ThrownPostureIn4To6(const Actor* a) { return a && a->posture >= 4 && a->posture <= 6; }
bool ThrownOccupied(Actor* a) { return WeaponActorOps_IsOccupied(a); }
// State 8 counts as idle even if the item reports itself busy.
bool ThrownIdle(const WeaponItem* i) {
  const uint32_t s = WeaponItem_S(i);
  return s == 8 || !WeaponItem_IsBusy(i);
}
bool ThrownModelHasBone(void* actor, uint32_t bone) {
  Vec3 p;
  Matrix3 r;
  return WeaponActorOps_Get()->BoneTransform(static_cast<Actor*>(actor), bone, &p, &r);
}
void ThrownDeletePreview(ThrownItem* i) {
  delete i->arcPreview;
  i->arcPreview = nullptr;
}
void ThrownTakeWeaponBack(ThrownItem* i, Actor* a) {
  if (a && WeaponActorOps_Get()->Health(a) > 0.0f) WeaponActorOps_Get()->TakeWeaponBack(a);
  // Cleared even when the actor is gone or dead and no weapon comes back, so the attempt is not
  // repeated.
  i->handsBusy = false;
}

// The throw of state 7: the alternative throw for a quick throw by a
// leaning or occupied actor, in cover or in move state 13, where an
// occupied actor standing outside postures 4 to 6 takes the throw of its
// aim pitch when one fits.
uint32_t ThrownChooseState7Anim(ThrownItem* i, Actor* a, uint32_t* flags) {
  WeaponActorOps* ops = WeaponActorOps_Get();
  const bool occupied = ThrownOccupied(a);
  const bool moveState13 = Actor_IsCurrentMoveState13(a);
  *flags = i->quickThrow && occupied ? 0x8000Du : 13u;
  // The plain throw is the normal case; the rest of the function is for the quick, cover and move
  // state 13 throws.
  if (!((i->quickThrow && (ops->Lean(a) > 0.0f || occupied)) || ops->InCoverMode(a) || moveState13)) return kAnimThrow;
  if (occupied && !ThrownPostureIn4To6(a) && !moveState13) {
    const ProjectileDef* d = ThrownItem_Def(i);
    Vec3 aim = Actor_GetLookPoint(a);
    const float len = Vec3_Length(aim);
    if (d && len > 0.0f) {
      aim = Vec3_Scale(aim, 1.0f / len);
      // The pitch upwards in radians; the sign turns because y points down. A unit look with y =
      // -0.5 gives about 0.52. The clamp keeps rounding from taking asin outside its range.
      const float h = std::asin(ThrownClamp(-aim.y, -1.0f, 1.0f));
      const uint32_t pitched = ThrownItem_ChooseThrowAnim(int32_t(a->posture), h, d->animPitchLimit[0],
                                                          d->animPitchLimit[1], d->animPitchLimit[2]);
      // 0 means the pitch lies in none of the ranges, and the alternative throw below is used.
      if (pitched) return pitched;
    }
  }
  return kAnimThrowAlt;
}

}  // namespace

void ThrownItem_PlayStateAnim(ThrownItem* i, uint32_t state) {
  Actor* a = ThrownHolder(i)->actor;
  if (!a) return;
  uint32_t name = 0, flags = 13;
  float weight = 0.0f;
  switch (state) {
    case 5:
      name = kAnimRaise;
      break;
    case 6:
      name = kAnimCook;
      flags = 0x1000Du;
      break;
    case 7:
      name = ThrownChooseState7Anim(i, a, &flags);
      weight = 0.2f;
      break;
    default:
      return;
  }
  uint32_t delta = 0;
  const uint32_t anim = WeaponItem_LookUpAnim(i, a, name, &delta);
  // The old handles go first, so when no animation is found the item reads as not playing one and
  // does not follow the previous state's.
  i->stateAnim = i->stateAnim2 = 0;
  if (anim) i->stateAnim = WeaponActorOps_Get()->PlayItemAnim(a, anim, delta, flags, 0, weight, 0.0f, &i->stateAnim2);
}

bool ThrownItem_IsAnimPlaying(const ThrownItem* i) {
  Actor* a = ThrownHolder(i)->actor;
  return a && i->stateAnim && WeaponActorOps_Get()->ItemAnimPlaying(a, i->stateAnim);
}

uint32_t ThrownItem_GetAnimEvents(const ThrownItem* i) {
  Actor* a = ThrownHolder(i)->actor;
  // With no animation to wait for, every event counts as having happened. The ready signal and the
  // release then go through at once and a throw cannot hang for want of an animation.
  if (!a || !i->stateAnim) return 0xFFFFFFFFu;
  return WeaponActorOps_Get()->ItemAnimEvents(a, i->stateAnim);
}

// Gives 3 when the item is idle, 1 when it is in use and the actor can go on with it, and 0 when
// the actor is missing, refuses items or is held by a move or another action.
uint32_t ThrownItem_GetUseMode(ThrownItem* i) {
  if (ThrownIdle(i)) return 3;
  Actor* a = ThrownHolder(i)->actor;
  WeaponActorOps* ops = WeaponActorOps_Get();
  if (!a || ops->RefusesItems(a) || (ops->HasMove(a) && !ops->MoveAllows(a))) return 0;
  // During state 7 only a quick throw from a lean still counts as usable.
  if (!ops->IsBusy(a) && (WeaponItem_S(i) != 7 || (i->quickThrow && ops->Lean(a) > 0.0f))) return 1;
  return 0;
}

bool ThrownItem_IsThrowing(const ThrownItem* i) { return WeaponItem_S(i) == 7; }
bool ThrownItem_IsTracked(const ThrownItem* i, uint32_t id) { return id == i->attachment; }

bool ThrownItem_CanInterrupt(ThrownItem* i, bool forced) {
  Actor* a = ThrownHolder(i)->actor;
  return forced || !a || !Actor_IsCurrentMoveState13(a);
}

bool ThrownItem_CanUse(ThrownItem* i) {
  if (i->GetCount() == 0) return false;
  Actor* a = ThrownHolder(i)->actor;
  // An item without an active actor passes here, before the cool-down and the posture are looked
  // at.
  if (!a || !Actor_IsActive(a)) return true;
  if (i->coolDownTimer > 0.0f) return false;
  // An occupied actor may throw in postures 1, 2, 4, 5 and 6. In the others the room test decides
  // whether there is a way to throw from where he stands.
  if (!ThrownOccupied(a) || (a->posture >= 1 && a->posture <= 6 && a->posture != 3)) return true;
  return GamePlayerRoomTests_Get()->ContextMove_CanThrowFromHere(a);
}

bool ThrownItem::CanAct(uint32_t a, uint32_t b) { return ThrownItem_CanUse(this) && WeaponItem::CanAct(a, b); }

ThrownItem::~ThrownItem() { ThrownDeletePreview(this); }

bool ThrownItem::HandleMessage(NetMessage* m) {
  if (m && m->type == kMsgThrowModelOff && ThrownHolder(this)->actor && attachment && WeaponItem_HasAttachment(this))
    DetachModel();
  // Tells a machine without authority that the throw is a quick one. It may come while state 3 is
  // still on its way out (phase 6); entering state 5 does not clear the flag, so it survives that
  // step.
  if (m && m->type == kMsgThrowQuick && !ThrownAuthority(this)) {
    const uint32_t s = WeaponItem_S(this);
    if (s == 5 || (s == 3 && WeaponItem_Phase(this) == 6)) quickThrow = true;
  }
  return WeaponItem::HandleMessage(m);
}

void ThrownItem::AttachModel(uint32_t bpClass) {
  Actor* a = ThrownHolder(this)->actor;
  if (!a || !attachment || !WeaponItem_AttachmentTable(this)) return;
  const AttribSet* entry = Blueprint_FindProperty(bpClass, attachment);
  const uint32_t bone = ThrownItem_ChooseMarkerBone(entry, a->guid, &ThrownModelHasBone, a);
  // The bone is remembered only when the attachment was really added.
  if (bone && WeaponItem_AddAttachment(this, entry, attachment, bone)) attachmentState = bone;
}

// ---- the thrown item: state steps ----------------------------------------------------------

void ThrownItem::OnStateChange(uint32_t oldState, uint32_t newState) {
  if (newState == 3) WeaponItem::OnStateChange(oldState, newState);
  // The arc belongs to state 6 alone, so a change to any other state removes it, however that
  // state was reached.
  if (newState != 6) ThrownDeletePreview(this);
  const WeaponHolder* h = ThrownHolder(this);
  Actor* a = h->actor;
  if (oldState == 7 && newState != 7) {
    if (h->ownerBody && a) {
      Actor_SetAttachSlotState(a, 1, 0);
      // Gives the weapon back if the hands-free event of the throw did not come before state 7
      // ended.
      if (handsBusy) ThrownTakeWeaponBack(this, a);
    }
    quickThrow = false;
  }
  if (newState == 3) {
    stateAnim = stateAnim2 = 0;
    fuse = 0.0f;
    quickThrow = false;
    // Going from state 3 to state 3 keeps the aim, so a point set before the throw begins is not
    // lost; coming back from another state drops it.
    if (oldState != 3) hasAimPoint = false;
    // A launched projectile that still waits keeps its GUID and the thrown flag. UpdateOnBody
    // watches for this in state 3 and takes the projectile back after 1.5 s.
    if (projectileGuid != kEntityGuidNone && thrown && !ThrownHeldProjectileWaits(projectileGuid)) {
      projectileGuid = kEntityGuidNone;
      thrown = false;
    }
    signalled = false;
    if (a) WeaponActorOps_Get()->SetHoldingThrowable(a, false);
  } else if (newState == 5) {
    stateAnim = stateAnim2 = 0;
    // A new throw starts without a projectile; the GUID of the last one would be taken for the
    // answer to this throw's request.
    projectileGuid = kEntityGuidNone;
    fuse = 0.0f;
    signalled = thrown = handsBusy = false;
    // Only the body in the world puts the weapon away. handsBusy records that it is owed back, for
    // state 7 or the change out of it.
    if (h->ownerBody && a) {
      WeaponActorOps_Get()->PutHeldWeaponAway(a);
      handsBusy = true;
      if (!ThrownOccupied(a)) ThrownItem_PlayStateAnim(this, 5);
    }
  } else if (newState == 6) {
    const ProjectileDef* d = ThrownItem_Def(this);
    // The fuse starts to run as state 6 begins. Without a definition it is 0, which makes the
    // owner's next update ask for the throw at once.
    fuse = d ? ProjectileDef_GetTimer(d) : 0.0f;
    if (h->ownerBody && !quickThrow && !ThrownRequestQueued(this)) ThrownItem_PlayStateAnim(this, 6);
  } else if (newState == 7 && !ThrownRequestQueued(this)) {
    // The projectile has not arrived yet, so the throw animation is held until its GUID is known;
    // UpdateOnBody then plays it. A dropped item does not wait.
    pendingThrowAnim = h->ownerBody && !drop && projectileGuid == kEntityGuidNone;
    if (projectileGuid != kEntityGuidNone) ThrownItem_PlayStateAnim(this, 7);
    if (a) Actor_SetAttachSlotState(a, 1, 3);
  }
}

namespace {

// Where the throw would start: the aim frame of the release bone at the
// release event of the throw animation, else the hand (ThrownItem_HandTransform
// of this frame); and its velocity along the actor's look.
void ThrownArcStart(ThrownItem* i, Actor* a, const Vec3& hand, const Quat& q, Vec3* start, Matrix3* orientation,
                    Vec3* velocity) {
  // Uses the alternative throw in cover and in postures 4 to 6, so the arc starts from the
  // animation that fits the pose.
  const uint32_t anim = WeaponActorOps_Get()->InCoverMode(a) || ThrownPostureIn4To6(a) ? kAnimThrowAlt : kAnimThrow;
  const uint32_t resolved = WeaponItem_LookUpAnim(i, a, anim, nullptr);
  if (!resolved || !WeaponActorOps_Get()->AimFrameAtEvent(a, resolved, kEventRelease, i->releaseBone, start, orientation)) {
    *start = hand;
    Quat_ToMatrix3(q, orientation);
  }
  *velocity = i->hasAimPoint ? ThrownItem_FitLaunchVelocity(*start, i->aimPoint, ThrownItem_Def(i), nullptr)
                             : ThrownItem_ComputeLaunchVelocity(Actor_GetLookPoint(a), ThrownItem_Def(i));
}

// State 6 with authority and nothing queued: the arc shown from where the
// throw animation lets go, else from the hand.
void ThrownUpdateArc(ThrownItem* i, Actor* a, const Vec3& hand, const Quat& q) {
  if (!i->arcPreview) {
    // These conditions apply to the creation only; an arc already shown goes on being updated
    // until the state ends or the throw is asked for.
    if (ThrownOccupied(a) || i->thrown || WeaponItem_Phase(i) == 3) return;
    i->arcPreview = new (std::nothrow) ThrowArcPreview(ThrownItem_Def(i));
    if (!i->arcPreview) return;
    i->arcPreview->fadeMode = 1;
    // Starts invisible and fades in, as fade mode 1 raises the value on each update.
    i->arcPreview->fadeValue = 0.0f;
  }
  ThrowArcPreview* p = i->arcPreview;
  // The start and velocity are taken anew each frame, so the arc follows the look and the moving
  // hand.
  ThrownArcStart(i, a, hand, q, &p->start, &p->orientation, &p->velocity);
  ThrowArcPreview_Update(p, WeaponItems_FrameDelta(), ThrowArcSweep_Get());
}

}  // namespace

// Runs the throw on the body: state 5 raises the item and asks for the projectile, 6 holds it
// while the fuse runs, 7 lets it go, and 3 clears up what a throw left behind. The hand is sampled
// before the switch, because the launch in state 7 reads that sample.
void ThrownItem::UpdateOnBody() {
  const float dt = WeaponItems_FrameDelta();
  if (coolDownTimer > 0.0f) coolDownTimer -= dt;
  Actor* a = ThrownHolder(this)->actor;
  WeaponActorOps* ops = WeaponActorOps_Get();
  // The grenade in the hand follows the count.
  if (a && attachment && WeaponItem_AttachmentTable(this)) {
    const bool has = WeaponItem_HasAttachment(this);
    if (GetCount() == 0 && has) DetachModel();
    else if (!has && GetCount() != 0) AttachModel(kAttachmentBlueprintClass);
  }
  const uint32_t s = WeaponItem_S(this);
  // The hand this frame (states 6 and 7 with an actor), for the samples and
  // the arc.
  Vec3 hand{0, 0, 0};
  Quat q{0, 0, 0, 1};
  if (s == 6 || s == 7) {
    // Stops at 0, the value states 6 and 7 read as time being up.
    fuse = fuse - dt > 0.0f ? fuse - dt : 0.0f;
    // The hand's samples for the release point.
    if (a) {
      ThrownItem_HandTransform(this, a, &hand, &q);
      ThrownItem_Sample(this, hand, q, FrameClock_Get().gameTotal);
    }
  }
  const bool playing = ThrownItem_IsAnimPlaying(this);
  const uint32_t events = ThrownItem_GetAnimEvents(this);
  switch (s) {
    case 0:
    case 3:
      // The projectile arrived after state 7 had already ended. It is taken back and its count
      // returned, as no animation is left to throw it.
      if (pendingThrowAnim && projectileGuid != kEntityGuidNone) {
        ThrownItem_Release(this, true);
        pendingThrowAnim = false;
      } else if (projectileGuid != kEntityGuidNone && thrown && stateTime > 1.5f &&
                 ThrownHeldProjectileWaits(projectileGuid)) {
        // Release does nothing for a thrown item, so the flag has to go first.
        thrown = false;
        ThrownItem_Release(this, true);
      }
      return;
    case 5: {
      if (ThrownAuthority(this) && !ThrownRequestQueued(this) && (events & kEventReady)) ThrownItem_SignalReady(this);
      const bool occupied = a && ThrownOccupied(a);
      // A quick throw or a queued request skips the holding pose, and so do the first 0.1 s of the
      // raise.
      if (a && !occupied && !ThrownPostureIn4To6(a) && !quickThrow && !ThrownRequestQueued(this) && stateTime > 0.1f) {
        // An actor that was occupied as the raise began raises now.
        if (stateTime > 0.2f && !stateAnim) ThrownItem_PlayStateAnim(this, 5);
        ops->SetHoldingThrowable(a, true);
      }
      // Asked again, since the raise may have been started just above.
      const bool nowPlaying = ThrownItem_IsAnimPlaying(this);
      // While the raise plays, state 5 lasts until it ends, a quick throw cuts it short or 5 s
      // pass. With nothing playing it ends at once, except that an occupied actor waits 0.2 s
      // unless a request is queued.
      if (nowPlaying ? (quickThrow || stateTime > 5.0f)
                     : (!occupied || stateTime > 0.2f || ThrownRequestQueued(this)))
        WeaponItem_AdvanceAfter4(this);
      return;
    }
    case 6:
      if (!ThrownAuthority(this)) {
        // Without authority, state 6 ends from here only for a quick throw; otherwise it waits for
        // the authority.
        if (quickThrow) WeaponItem_Request(this, 6, false, 0, true);
        return;
      }
      if (ThrownRequestQueued(this)) {
        ThrownDeletePreview(this);
        WeaponItem_AdvanceFrom(this);
        return;
      }
      // Catches a ready event that falls in the cook animation; if the raise already signalled,
      // nothing is sent twice.
      if (events & kEventReady) ThrownItem_SignalReady(this);
      // The hold ends when its animation stops, the thrower dies, the fuse runs out or a drop is
      // asked for.
      if (!playing || !(ThrownActorHealth(this) > 0.0f) || fuse <= 0.0f || drop) {
        ThrownDeletePreview(this);
        // An actor in move state 13 is not made to throw; the test is made again on the next
        // update.
        if (!a || !Actor_IsCurrentMoveState13(a)) WeaponItem_Request(this, 6, false, 0, true);
        // A dead thrower lets the item fall. The flag is set after the request and read in state
        // 7.
        if (!(ThrownActorHealth(this) > 0.0f)) drop = true;
        return;
      }
      if (a) ThrownUpdateArc(this, a, hand, q);
      return;
    case 7: {
      if (drop || ThrownRequestQueued(this)) {
        if (a && stateAnim) ops->FadeOutItemAnim(a, stateAnim);
        if (a && stateAnim2) ops->FadeOutItemAnim(a, stateAnim2);
      }
      if (ThrownRequestQueued(this)) {
        // Not forced: without a ready signal no item was taken, so there is none to give back.
        ThrownItem_Release(this, false);
      } else if (projectileGuid != kEntityGuidNone) {
        // The GUID has come, so the animation held back when state 7 began can start.
        if (pendingThrowAnim) {
          ThrownItem_PlayStateAnim(this, 7);
          pendingThrowAnim = false;
        }
        if (!(ThrownActorHealth(this) > 0.0f)) {
          // A thrower who died before the release gets the item back and nothing is launched.
          ThrownItem_Release(this, true);
        } else if (ThrownAuthority(this) && !thrown &&
                   ((ThrownItem_GetAnimEvents(this) & kEventRelease) || fuse <= 0.0f || drop)) {
          const Vec3 look = a ? Actor_GetLookPoint(a) : Vec3{0, 0, 1};
          // A drop uses the look vector itself as the velocity, with no throw speed. Otherwise a
          // set aim point is fitted, and without one the throw follows the look.
          const Vec3 v = drop           ? look
                         : hasAimPoint ? ThrownItem_FitLaunchVelocity(hand, aimPoint, ThrownItem_Def(this), nullptr)
                                       : ThrownItem_ComputeLaunchVelocity(look, ThrownItem_Def(this));
          const float now = FrameClock_Get().gameTotal;
          // The release time equals now, so after this frame's sample the release point comes out
          // as the hand itself.
          ThrownItem_Throw(this, hand, q, v, now, now);
          if (a && !drop) ops->SetHoldingThrowable(a, false);
        }
      }
      // Cleared only after the fade and the launch above have read it.
      drop = false;
      if (handsBusy && !pendingThrowAnim && ((ThrownItem_GetAnimEvents(this) & kEventHandsFree) || ThrownRequestQueued(this)))
        ThrownTakeWeaponBack(this, a);
      // A projectile still in the hand gets one second more, so a late release event can still
      // launch it.
      const float limit = projectileGuid != kEntityGuidNone && !thrown ? 6.0f : 5.0f;
      const bool waits = ThrownItem_IsAnimPlaying(this) || pendingThrowAnim;
      // State 7 holds while its animation plays or is still to come. Death, a queued request or
      // the time limit ends it anyway.
      if (waits && ThrownActorHealth(this) > 0.0f && !ThrownRequestQueued(this) && stateTime < limit) return;
      WeaponItem_AdvanceFrom(this);
      return;
    }
    default:
      return;
  }
}

void ThrownItem::UpdateOnEntity() {
  const WeaponItem* twin = ThrownTwinOf(this);
  switch (WeaponItem_S(this)) {
    case 5:
      // Waits for the body's twin to reach state 6, but for no more than 5 s, so a twin that is
      // stuck does not hold this copy.
      if (twin && WeaponItem_Phase(twin) == 6 && WeaponItem_S(twin) != 6 && stateTime < 5.0f) return;
      WeaponItem_AdvanceAfter4(this);
      break;
    case 7:
      if (twin && WeaponItem_IsBusy(twin) && stateTime < 5.0f) return;
      WeaponItem_AdvanceFrom(this);
      break;
    default:
      break;
  }
}

// ---- aiming ---------------------------------------------------------------------------

Vec3 ThrownItem_ComputeLaunchVelocity(const Vec3& direction, const ProjectileDef* def) {
  if (!def) return Vec3{0, 0, 0};
  const float len = Vec3_Length(direction);
  // Written so that a length that is not a number is refused along with 0.
  if (!(len > 0.0f)) return Vec3{0, 0, 0};
  const Vec3 d = Vec3_Scale(direction, 1.0f / len);
  // y points down: a positive pitch looks up.
  float pitch = std::asin(ThrownClamp(-d.y, -1.0f, 1.0f));
  const float yaw = std::atan2(d.x, d.z);
  // The offset is added before the limits are applied, so the result keeps to them whatever the
  // offset is.
  pitch = ThrownClamp(pitch + def->launchPitchOffset, def->minPitch, def->maxPitch);
  const float speed = ProjectileDef_GetThrowSpeed(def);
  const float c = std::cos(pitch);
  // The length equals speed. At pitch 0.5236, yaw 0 and speed 20 this is about (0, -10, 17.3), the
  // negative y being upwards.
  return Vec3{speed * c * std::sin(yaw), -speed * std::sin(pitch), speed * c * std::cos(yaw)};
}

// Fixes the pitch first, from the direction to the target, the definition's offset and its limits,
// and then solves for the speed that brings the arc through the target. reaches stays false on
// each path where no speed is solved.
Vec3 ThrownItem_FitLaunchVelocity(const Vec3& start, const Vec3& target, const ProjectileDef* def, bool* reaches) {
  if (reaches) *reaches = false;
  if (!def) return Vec3{0, 0, 0};
  const float dx = target.x - start.x, dz = target.z - start.z;
  const float d = std::sqrt(dx * dx + dz * dz);
  const float rise = start.y - target.y;  // y points down
  const float maxSpeed = ProjectileDef_GetThrowSpeed(def);
  // Straight above or below the hand: no arc of a pitched throw lands there.
  if (!(d > 0.01f) || !(maxSpeed > 0.0f)) return Vec3{0, 0, 0};
  const float pitch =
      ThrownClamp(std::atan2(rise, d) + def->launchPitchOffset, def->minPitch, def->maxPitch);
  const float c = std::cos(pitch), s = std::sin(pitch);
  const float g = 10.0f * def->physicsScale;
  // From x = v c t and -y = v s t - g t^2 / 2 at x = d, -y = rise:
  // v^2 = g d^2 / (2 c^2 (d tan(pitch) - rise)).
  const float lift = d * s / c - rise;
  // Kept when the line of the pitch does not pass above the target, as no speed can then bring the
  // arc down on it.
  float speed = maxSpeed;
  if (c > 1e-4f && lift > 0.0f && g > 0.0f) {
    // For d = 10, rise = 0, g = 10 and a pitch of 45 degrees, lift is 10 and the speed sqrt(1000 /
    // 10) = 10. A launch speed of 12 carries 14.4, so that target is within reach.
    speed = std::sqrt(g * d * d / (2.0f * c * c * lift));
    // The reach: as far as a throw at the launch speed carries at its best
    // pitch over level ground.
    if (reaches) *reaches = d <= maxSpeed * maxSpeed / g;
  }
  return Vec3{speed * c * dx / d, -speed * s, speed * c * dz / d};
}

bool ThrownItem_AimAt(ThrownItem* i, const Vec3& target, Vec3* landing) {
  // Comes first, so a call that fails leaves no earlier aim on the item or its twin.
  ThrownItem_ClearAim(i);
  const ProjectileDef* def = ThrownItem_Def(i);
  Actor* a = ThrownHolder(i)->actor;
  // A holder without an actor of its own borrows the one registered under its owner's id.
  if (!a) a = ActorRegistry_Find(ThrownHolder(i)->ownerId);
  if (!def || !a) return false;
  Vec3 hand;
  Quat q;
  ThrownItem_HandTransform(i, a, &hand, &q);
  // The place is where the target was seen (his body, above the ground):
  // the throw comes down on the ground below it, up to 3 m down.
  ThrowArcSweep* sweep = ThrowArcSweep_Get();
  // Stays the target itself when the sweep finds no ground under it.
  Vec3 place = target;
  Vec3 floor;
  const uint32_t kind = ProjectileDef_GetShapeKind(def) != 0 ? 1u : 0u;
  if (sweep && sweep->Sweep(target, Vec3{target.x, target.y + 3.0f, target.z}, 0x204u, kind, 0x11u, &floor))
    place = floor;
  bool reaches = false;
  const Vec3 v = ThrownItem_FitLaunchVelocity(hand, place, def, &reaches);
  // A place out of reach leaves landing unwritten and the aim cleared.
  if (!reaches) return false;
  const Vec3 hit = ThrownItem_PredictLandingFrom(hand, v, def, sweep);
  *landing = hit.x == 0.0f && hit.y == 0.0f && hit.z == 0.0f ? place : hit;
  i->aimPoint = place;
  i->hasAimPoint = true;
  // The body's twin of the item is the one that throws.
  if (ThrownItem* twin = ThrownItem_Cast(ThrownTwinOf(i))) {
    twin->aimPoint = place;
    twin->hasAimPoint = true;
  }
  return true;
}

void ThrownItem_ClearAim(ThrownItem* i) {
  i->hasAimPoint = false;
  if (ThrownItem* twin = ThrownItem_Cast(ThrownTwinOf(i))) twin->hasAimPoint = false;
}

uint32_t ThrownItem_ChooseMarkerBone(const AttribSet* entry, uint32_t actorGuid,
                                     bool (*modelHasBone)(void* context, uint32_t bone), void* context) {
  if (!entry || !modelHasBone) return 0;
  // Read from data: no marker means nothing to attach to (and nothing to
  // divide by); beyond the ten one-digit keys there are no more points.
  int32_t n = AttribSet_GetInt(entry, kThrownMarkerCount, 0);
  if (n <= 0) return 0;
  if (n > 10) n = 10;
  // The actor's GUID picks the first marker, so different actors can use different points. With 4
  // markers and GUID 10 the order is 2, 3, 0, 1, and the first bone the model has is taken.
  uint32_t i = actorGuid % uint32_t(n);
  for (int32_t tries = 0; tries < n; ++tries, i = (i + 1) % uint32_t(n)) {
    char key[16] = "MarkerPoint";
    // The name is 11 characters long, so the digit lands on its terminator and the zero-filled
    // rest of the array ends the string. Marker 0 has no digit.
    if (i != 0) key[11] = char('0' + i);
    const uint32_t bone = AttribSet_GetHash(entry, NameHash_Compute(key), 0);
    if (bone && modelHasBone(context, bone)) return bone;
  }
  return 0;
}

// Postures 1 and 2 use ranges that mirror each other; the others use one even about level. With
// limits 0.5, -0.25 and -1.25, h = 0.3 is the middle throw in posture 2, the high one in posture 1
// and the middle one elsewhere.
uint32_t ThrownItem_ChooseThrowAnim(int32_t posture, float h, float l1, float l2, float l3) {
  if (posture == 2) {
    if (l3 <= h && h <= l2) return kAnimLowThrow;
    if (l2 < h && h < l1) return kAnimMidThrow;
    if (l1 < h && h < -l3) return kAnimHighThrow;
    return 0;
  }
  if (posture == 1) {
    if (-l2 <= h && h <= -l3) return kAnimHighThrow;
    if (-l1 < h && h < -l2) return kAnimMidThrow;
    if (l3 < h && h < -l1) return kAnimLowThrow;
    return 0;
  }
  if (-l1 <= h && h <= l1) return kAnimMidThrow;
  if (l1 < h && h < -l3) return kAnimHighThrow;
  if (l3 < h && h < -l1) return kAnimLowThrow;
  return 0;
}

// ---- the arc ---------------------------------------------------------------------------

bool ThrowArcSweep::Sweep(const Vec3& from, const Vec3& to, uint32_t flags, uint32_t kind, uint32_t filter,
                          Vec3* hit) {
  ShapeCastQuery q;
  q.start = Vec4{from.x, from.y, from.z, 0.0f};
  q.motion = Vec4{to.x - from.x, to.y - from.y, to.z - from.z, 0.0f};
  q.halfExtents = Vec4{0.1f, 0.1f, 0.1f, 0.0f};
  q.shapeKind = kind;
  q.excludeMask = uint16_t(filter & 0xFFu);
  // Bit 0x80 picks one-sided tests in place of dynamic bodies: 0x280 has it, 0x204 does not.
  q.flags = uint16_t(kShapeCastSinglePass | kShapeCastWorld | kShapeCastStatic | kShapeCastKinematic |
                     ((flags & 0x80u) ? kShapeCastOneSided : kShapeCastDynamic));
  ShapeCastResult r;
  Physics_ShapeCast(&r, q);
  const float n = r.normal.x * r.normal.x + r.normal.y * r.normal.y + r.normal.z * r.normal.z;
  // A normal of no length means nothing was struck, and hit is then left as it was.
  if (!(n > 1e-8f)) return false;
  *hit = Vec3{r.position.x, r.position.y, r.position.z};
  return true;
}

void ThrowArc_Simulate(ThrowArc* arc, const Vec3& p0, const Vec3& v, const ProjectileDef* def, ThrowArcSweep* sweep) {
  const float g = 10.0f * (def ? def->physicsScale : 1.0f);
  const float fuseTime = def ? ProjectileDef_GetTimer(def) : 5.0f;
  const bool alt = def && ProjectileDef_GetFlag3(def);
  const uint32_t flags = alt ? 0x280u : 0x204u;
  const uint32_t kind = !def || ProjectileDef_GetShapeKind(def) != 0 ? 1u : 0u;
  const uint32_t filter = alt ? 0x53u : 0x13u;
  // The arc ends where the fuse does unless a sweep below strikes something first. Without a sweep
  // this end stands.
  arc->endTime = fuseTime > 0.0f ? fuseTime : 0.0f;
  arc->endPoint = ThrownArcAt(p0, v, g, arc->endTime);
  for (float t = 0.0f; t < fuseTime && sweep; t += 0.25f) {
    Vec3 a = ThrownArcAt(p0, v, g, t), b = ThrownArcAt(p0, v, g, t + 0.25f);
    const Vec3 middle = Vec3_Scale(Vec3_Add(a, b), 0.5f);
    // Half the distance between the true arc and its chord at mid step. Moving both ends by it
    // spreads the error of a straight segment: at g = 10 the gap is about 0.078, so the segment
    // rises by 0.039.
    const Vec3 lift = Vec3_Scale(Vec3_Sub(ThrownArcAt(p0, v, g, t + 0.125f), middle), 0.5f);
    a = Vec3_Add(a, lift);
    b = Vec3_Add(b, lift);
    Vec3 hit;
    if (!sweep->Sweep(a, b, flags, kind, filter, &hit)) continue;
    const float chord = Vec3_Length(Vec3_Sub(b, a));
    const float travel = Vec3_Length(Vec3_Sub(hit, a));
    // The hit's share of the segment becomes time: 40 percent along the one starting at 0.5 gives
    // 0.6.
    arc->endTime = t + (chord > 0.0f ? 0.25f * travel / chord : 0.0f);
    arc->endPoint = hit;
    break;
  }
  // About 20 points a second and one for the end: 1.5 s gives 31, before the limits are applied.
  uint32_t n = uint32_t(std::ceil(arc->endTime * 20.0f)) + 1;
  if (n < kThrowArcMinPoints) n = kThrowArcMinPoints;
  if (n > kThrowArcMaxPoints) n = kThrowArcMaxPoints;
  arc->count = n;
  // The first n - 1 points run from time 0 to endTime and the last is the end point itself, which
  // may lie slightly off the arc. The divisor n - 2 needs a minimum of at least 3 points.
  for (uint32_t i = 0; i + 1 < n; ++i) arc->points[i] = ThrownArcAt(p0, v, g, arc->endTime * float(i) / float(n - 2));
  arc->points[n - 1] = arc->endPoint;
}

namespace {
ThrowArcSweep g_physicsSweep;
ThrowArcSweep* g_sweep = &g_physicsSweep;
constexpr uint32_t kArcRibbonKind = 1039;
}  // namespace

ThrowArcSweep* ThrowArcSweep_Get() { return g_sweep; }
// Passing null brings the physics sweep back, so the current sweep is not null. An installed one
// is not owned here and must outlive its use.
void ThrowArcSweep_Install(ThrowArcSweep* sweep) { g_sweep = sweep ? sweep : &g_physicsSweep; }

ThrowArcPreview::ThrowArcPreview(const ProjectileDef* d) : def(d) {}

ThrowArcPreview::~ThrowArcPreview() {
  if (effectId) RenderEffectsParticles_Get()->QueueRemove(&effectId);
}

void ThrowArcPreview_Update(ThrowArcPreview* p, float dt, ThrowArcSweep* sweep) {
  ThrowArc_Simulate(&p->arc, p->start, p->velocity, p->def, sweep);
  // A fade time of 0 completes the fade in a single update.
  const float step = p->fadeTime > 0.0f ? dt / p->fadeTime : 1.0f;
  switch (p->fadeMode) {
    case 0: p->fadeValue = 0.0f; break;
    case 1: p->fadeValue += step; break;
    case 3: p->fadeValue -= step; break;
    default: break;
  }
  p->fadeValue = ThrownClamp(p->fadeValue, 0.0f, 1.0f);
  // A definition without an arc effect only hides the arc.
  const uint32_t effect = p->def ? p->def->arcEffect : 0u;
  // The arc and the fade are already up to date here, so a caller can still read them.
  if (!effect) return;
  RenderEffectsParticles* fx = RenderEffectsParticles_Get();
  if (p->arc.count > 1) {
    // The effect is spawned once and moved afterwards. If no id comes back, the next update tries
    // again.
    if (!p->effectId) p->effectId = fx->Spawn(p->start, p->orientation, effect, kArcRibbonKind, kEntityGuidNone);
    else fx->SetEffectTransform(p->effectId, p->start, p->orientation, 0);
  } else if (p->effectId) {
    fx->QueueRemove(&p->effectId);
  }
  if (p->effectId) RenderEffectsTrails_Get()->SetRibbonPoints(p->effectId, p->arc.points, p->arc.count, p->fadeValue);
}

// Predicts from the same start and velocity as the arc preview. A zero vector means that no
// landing was found or that the actor or definition is missing.
Vec3 ThrownItem_PredictLanding(ThrownItem* i) {
  Actor* a = ThrownHolder(i)->actor;
  if (!a) a = ActorRegistry_Find(ThrownHolder(i)->ownerId);
  const ProjectileDef* def = ThrownItem_Def(i);
  if (!a || !def) return Vec3{0, 0, 0};
  Vec3 hand, start, velocity;
  Quat q;
  ThrownItem_HandTransform(i, a, &hand, &q);
  Matrix3 orientation;
  ThrownArcStart(i, a, hand, q, &start, &orientation, &velocity);
  return ThrownItem_PredictLandingFrom(start, velocity, def, ThrowArcSweep_Get());
}

Vec3 ThrownItem_PredictLandingFrom(const Vec3& p0, const Vec3& v, const ProjectileDef* def, ThrowArcSweep* sweep) {
  if (!def || !sweep) return Vec3{0, 0, 0};
  const float g = 10.0f * def->physicsScale;
  const uint32_t kind = ProjectileDef_GetShapeKind(def) != 0 ? 1u : 0u;
  // Looks 3 s ahead in twelve straight steps, whatever the fuse, and returns the first hit.
  for (float t = 0.0f; t < 3.0f; t += 0.25f) {
    Vec3 hit;
    if (sweep->Sweep(ThrownArcAt(p0, v, g, t), ThrownArcAt(p0, v, g, t + 0.25f), 0x204u, kind, 0x11u, &hit)) return hit;
  }
  return Vec3{0, 0, 0};
}
