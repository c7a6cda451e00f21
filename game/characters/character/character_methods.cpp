// The Character's smaller methods (see character_methods.h).
#include "game/characters/character/character_methods.h"

#include <cmath>

#include "game/characters/services/game_weapons_slots.h"
#include "game/characters/services/game_weapons_item_control.h"
#include "entity/core/entity_set.h"
#include "entity/scripts/message_scripts.h"
#include "foundation/time/clock.h"
#include "foundation/time/random.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_view_answers.h"
#include "game/characters/character/character.h"
#include "game/characters/character/character_damage.h"
#include "game/characters/character/character_frame_steps.h"
#include "game/flow/services/game_player_context_move.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "physics/bodies/physics_handle.h"
#include "physics/characters/char_physics.h"
#include "physics/geometry/box_volume.h"
#include "physics/lighting/lighting.h"
#include "physics/queries/space_free.h"

namespace {
// Stands in until a service is installed, so g_methods is never null and callers need no test.
CharacterMethodsService g_nullMethods;
CharacterMethodsService* g_methods = &g_nullMethods;

constexpr uint32_t kMaxDropItems = 64;
constexpr uint32_t kModeDeathEventFired = 1u << 14;
constexpr uint16_t kDeathEventKey = 3;

// The returned count may exceed the array, so the loop stops at whichever is smaller. An item
// beyond the first 64 would not be found.
bool HolderHasItem(WeaponHolder* holder, uint32_t itemId) {
  uint32_t ids[kMaxDropItems];
  const uint32_t n = GameWeaponsSlots_Get()->WeaponSlot_ItemIds(holder, kWeaponGroupWeapon, ids, kMaxDropItems);
  for (uint32_t i = 0; i < n && i < kMaxDropItems; ++i)
    if (ids[i] == itemId) return true;
  return false;
}

// The body's place goes first, and the Character's own is used only when it has no body.
Vec3 BodyPosition(Character* c) {
  if (Actor* body = Character_FindBody(c)) return body->GetPosition();
  return c->GetWorldPosition();
}

Matrix3 BodyOrientation(Character* c) {
  if (Actor* body = Character_FindBody(c)) return body->GetOrientation();
  return c->GetOrientation();
}

// The id lets a space test leave out the Character's own body; -1 when there is none.
int32_t OwnBodyId(const Character* c) {
  return (c->physics && c->physics->handle) ? c->physics->handle->bodyId : -1;
}

// 2 x (0.3 red + 0.59 green + 0.11 blue) over the absolute values of each
// channel's four terms.
float LightExposureAt(const Vec3& position) {
  LitObject object{};
  object.position = position;
  LightSh sh;
  LightSh_Clear(&sh);
  LitObject_ComputeLighting(&object, &sh);
  // The terms lie channel by channel, four to each: channel 1 reads entries 4 to 7.
  float sum[3] = {0, 0, 0};
  for (int channel = 0; channel < 3; ++channel)
    for (int i = 0; i < 4; ++i) sum[channel] += std::fabs(sh.v[channel * 4 + i]);
  // The weights add up to 1, so equal sums of 0.5 in all channels give an exposure of 1.
  return 2.0f * (0.3f * sum[0] + 0.59f * sum[1] + 0.11f * sum[2]);
}
}  // namespace

CharacterMethodsService* CharacterMethodsService_Get() { return g_methods; }
void CharacterMethodsService_Install(CharacterMethodsService* service) {
  g_methods = service ? service : &g_nullMethods;
}

// Spawns a moving pickup for an item the holder really has. Without a holder, the item or a pickup
// key, nothing is dropped.
void Character_DropItem(Character* c, uint32_t itemId, bool withReserve, bool randomSpin) {
  WeaponHolder* holder = c->weaponHolder;
  if (!holder || !HolderHasItem(holder, itemId)) return;
  CharacterMethodsService* s = g_methods;
  const uint32_t definition = s->WeaponItem_PickupKey(holder, itemId);
  if (definition == 0) return;

  CharacterPickupSpawn spawn;
  const Vec3 bodyPosition = BodyPosition(c);
  // Three sources are tried in turn: the hand, which also gives a velocity, then the attach point,
  // then a point one unit above the body. The y axis points down here, so subtracting from y
  // raises the point.
  const bool handVelocity = s->WeaponItem_HandTransform(c, itemId, &spawn.position, &spawn.orientation, &spawn.velocity);
  if (!handVelocity && !s->WeaponItem_AttachPoint(c, itemId, randomSpin, &spawn.position, &spawn.orientation)) {
    spawn.position = Vec3{bodyPosition.x, bodyPosition.y - 1.0f, bodyPosition.z};
    spawn.orientation = BodyOrientation(c);
  }
  // The horizontal direction from the body to the drop point.
  float dx = spawn.position.x - bodyPosition.x;
  float dz = spawn.position.z - bodyPosition.z;
  const float horizontal = std::sqrt(dx * dx + dz * dz);
  // A drop point straight above or below the body has no horizontal direction. The zero then gives
  // no push and, without randomSpin, no spin.
  if (horizontal > 0.0f) {
    dx /= horizontal;
    dz /= horizontal;
  } else {
    dx = dz = 0.0f;
  }
  if (!handVelocity) spawn.velocity = Vec3{dx, 0.0f, dz};
  const float speed = Vec3_Length(spawn.velocity);
  // Only the length is cut and the direction stays: twice kDropMaxSpeed is scaled by 0.5.
  if (speed > kDropMaxSpeed) spawn.velocity = Vec3_Scale(spawn.velocity, kDropMaxSpeed / speed);

  if (randomSpin) {
    spawn.spin = Vec3_Scale(Matrix3_Column(spawn.orientation, 2), 2.0f);
    if (Random_Next() & 0x2u) spawn.spin = Vec3_Neg(spawn.spin);
  } else {
    // The axis is horizontal and at right angles to the drop direction: a drop along +x (dx = 1,
    // dz = 0) spins about (0, 0, 2).
    spawn.spin = Vec3{-2.0f * dz, 0.0f, 2.0f * dx};
  }

  if (Character_IsPlayer(c)) {
    spawn.quantity = GameWeaponsItemControl_Get()->Firearm_GetLoadedRounds(holder, itemId);
    if (withReserve) spawn.quantity += s->WeaponItem_ReserveCount(holder, itemId);
  } else {
    // A Character that is no player's gives -1 in place of a count, and withReserve has no effect.
    spawn.quantity = -1;
  }
  spawn.id = CharacterDamageRules_Get()->Entity_FreshDynamicId();
  spawn.definition = definition;
  spawn.team = 4;
  spawn.flag = (c->modeFlags & kCharModeAttrib13) ? 1u : 0u;
  spawn.kind = 1;
  spawn.ownerId = kEntityGuidNone;
  s->Pickup_SpawnMoving(spawn);
}

// The tag is spawned whether or not the killer is known. The id is returned only when the killer
// is registered and has a body; otherwise the result is kEntityGuidNone although a pickup may
// exist.
uint32_t Character_DropDogTag(Character* c, uint32_t killerId) {
  CharacterMethodsService* s = g_methods;
  uint32_t taken = 1;
  uint32_t team = 4;
  if (!s->PlayerInfo_BankCarriedTags(c->playerInfoId, &taken, &team)) {
    // Both values are set again because the failed call may have written to them.
    taken = 1;
    team = 4;
  }
  CharacterPickupSpawn spawn;
  const Vec3 body = BodyPosition(c);
  spawn.position = Vec3{body.x, body.y - kDogTagRaise, body.z};
  const float d = GamePlayerContextMove_Get()->ContextMove_RayTest(spawn.position, Vec3{0, 1, 0}, kDogTagGroundRay,
                                                                   kEntityGuidNone, 0);
  // The ray runs down from the raised point. Without a hit in range the tag starts at the raised
  // height.
  if (d >= 0.0f && d < kDogTagGroundRay) spawn.position.y += d;
  spawn.id = CharacterDamageRules_Get()->Entity_FreshDynamicId();
  spawn.definition = kDogTagDefinition;
  // While tags are carried, the Character's own is added to the banked ones: 3 taken make a
  // quantity of 4.
  spawn.quantity = s->Game_TagCarry() ? int32_t(taken + 1) : 1;
  spawn.team = team;
  spawn.flag = 0;
  spawn.kind = 0;
  spawn.ownerId = c->playerInfoId;
  const uint32_t pickup = s->Pickup_SpawnMoving(spawn);
  Character* killer = CharacterRegistry_Find(killerId);
  if (!killer || !Character_FindBody(killer) || pickup == kEntityGuidNone) return kEntityGuidNone;
  s->Pickup_SetKiller(pickup, killer->playerInfoId);
  return pickup;
}

// The leading :: picks the free function; without it the method would call itself. The pickup id
// is dropped.
void CharacterDamageRules::Character_DropDogTag(Character* c, uint32_t attackerId) {
  ::Character_DropDogTag(c, attackerId);
}

// A zero direction keeps the old facing, since it cannot be normalised. Otherwise facing ends up
// at unit length: (0, 0, 2) has a squared length of 4 and is scaled by 0.5 to (0, 0, 1).
void Character_SetFacing(Character* c, const Vec3& direction) {
  if (direction.x == 0.0f && direction.y == 0.0f && direction.z == 0.0f) return;
  c->facing = direction;
  const float lengthSq = Vec3_Dot(direction, direction);
  if (std::fabs(lengthSq - 1.0f) >= 1e-6f) c->facing = Vec3_Scale(direction, 1.0f / std::sqrt(lengthSq));
}

void Character_AnnouncePlayer(Character* c) {
  if (c->suppressPlayerAnnounce || c->playerInfoId == kEntityGuidNone) return;
  // The host announces its players' Characters to their managers (which
  // take the notice from the host alone); a client's copy of another
  // machine's player (the host's soldier) stays silent.
  if (NetGame_IsNetworked() && !NetGame_IsAuthority() && NetGame_OwnerMachineOf(c->guid) != kNetMachineLocal) {
    // Marked as done as well, so the ownership question is not asked again on later calls.
    c->suppressPlayerAnnounce = 1;
    return;
  }
  NetMessage* m = NetMessage_Alloc(kPlayerAnnounceType, 0, c->classId, nullptr);
  // The flag stays clear when the allocation fails, so a later call tries again.
  if (!m) return;
  m->destination = kNetDestObject;
  m->target = c->playerInfoId;
  m->flags |= 1u;
  NetMessage_Route(m, true, true);
  c->suppressPlayerAnnounce = 1;
}

// modeFlags bit 14 remembers the firing; repeated calls do nothing while it is set.
void Character_FireDeathEventOnce(Character* c) {
  if (c->modeFlags & kModeDeathEventFired) return;
  Entity_FireEventLinks(c, kDeathEventKey);
  c->modeFlags |= kModeDeathEventFired;
}

// The last volume's id goes into the search. When no volume contains the body, that id is kept and
// only the two mode bits are cleared.
void Character_UpdateMarkupVolume(Character* c) {
  uint32_t id = c->markupVolumeId;
  bool flags[2] = {false, false};
  if (g_methods->MarkupVolume_FindContaining(BodyPosition(c), c->markupVolumeId, &id, flags)) {
    c->markupVolumeId = id;
    c->modeFlags = flags[0] ? (c->modeFlags | kModeMarkupFirst) : (c->modeFlags & ~kModeMarkupFirst);
    c->modeFlags = flags[1] ? (c->modeFlags | kModeMarkupSecond) : (c->modeFlags & ~kModeMarkupSecond);
  } else {
    c->modeFlags &= ~(kModeMarkupFirst | kModeMarkupSecond);
  }
}

// Takes one of three points per frame, so each stored sample is renewed every third frame: frame 7
// gives 7 % 3 = 1, the body target. Point 0 is the eyes, and point 2 lies halfway between the body
// target and the body's position.
void Character_SampleLight(Character* c) {
  const uint32_t point = FrameClock_Get().frameCounter % 3;
  Vec3 at{0, 0, 0};
  if (point == 0) {
    Character_GetEyesPosition(c, &at, true);
  } else {
    Character_GetBodyTargetPosition(c, &at, true);
    if (point == 2) at = Vec3_Scale(Vec3_Add(at, BodyPosition(c)), 0.5f);
  }
  c->lightSamples[point] = LightExposureAt(at);
  // The mean mixes this frame's sample with the two older ones, so a sudden change of light takes
  // three frames to show in full.
  c->lightExposure = (c->lightSamples[0] + c->lightSamples[1] + c->lightSamples[2]) * 0.33333334f;
}

// Tests the home position and orientation, not where the Character stands now. The test point is
// raised by kPlacementRaise, and the Character's own body is passed along so that it does not
// block itself.
bool Character_IsPlacementFree(Character* c) {
  if (c->stateFlags & kCharStateNoPlacementTest) return true;
  BoxVolume box;
  BoxVolume_ConstructFromMinMax(&box, -0.3f, 0.3f, -0.3f, 0.0f, -0.6f, 0.6f);
  const Vec3 at{c->homePosition.x, c->homePosition.y - kPlacementRaise, c->homePosition.z};
  return Physics_IsSpaceFreeOriented(at, c->homeOrientation, box, kPlacementExcludeGroup, OwnBodyId(c), true, true);
}

void CharactersActorAnswers::Characters_SampleLight() {
  EntitySetListWalk walk(CharacterRegistry(), true);
  while (void* m = walk.Next()) Character_SampleLight(static_cast<Character*>(static_cast<Entity*>(m)));
}
