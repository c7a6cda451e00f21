// Character: construction, the registry, the physics of soldiers and of
// the player, becoming the player's or a soldier again, the life cycle and
// the aim points.
#include "game/characters/character/character.h"
#include "game/characters/character/character_frame_steps.h"

#include "game/characters/actor/actor_points.h"
#include "game/characters/character/character_dialogue.h"
#include "game/characters/character/character_methods.h"

#include <cmath>

#include "game/characters/services/game_entities_player_teams.h"
#include "animation/services/game_flow_view.h"
#include "animation/services/game_player_local.h"
#include "animation/services/vehicle_service.h"
#include "animation/services/game_weapons_holders.h"
#include "game/characters/services/game_weapons_slots.h"
#include "app/console.h"
#include "entity/core/entity_set.h"
#include "foundation/math/quat.h"
#include "foundation/streams/attrib_set.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_messages.h"
#include "game/characters/actor/actor_weapons.h"
#include "game/characters/moves/carry_moves.h"
#include "game/characters/character/character_net.h"
#include "game/characters/game_characters.h"
#include "game/flow/game_message_kinds.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/ai_service.h"
#include "physics/bodies/body_integration.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/characters/box_shapes.h"
#include "physics/characters/char_physics.h"
#include "network/base/net_message.h"

namespace {
// Builds Characters, registers them by id and keeps their physics wrapper, brain and weapon holder
// in step as they pass between AI and player, die and leave the world. Character_Create constructs
// one with soldier physics and starts its brain; InitialiseState arms it and settles the carried
// and the dead, and EnableUpdates starts a brain that is missing. The wrapper owns the physics
// handle and the Character only borrows it, so both pointers must change together. The home
// transform ties death to placement: OnKilled writes it, and InitialiseState and EnableUpdates put
// a corpse there.
EntitySet g_characters;
// Stays false when the set's initialisation fails, so the next CharacterRegistry call tries again.
bool g_charactersReady = false;

constexpr uint32_t kBodyFlag200 = 0x200u;
constexpr uint32_t kBodyFlag10000 = 0x10000u;

// Null for a key without a blueprint entry; BuildSoldierPhysics and Character_BecomePlayer test
// for that before they use the box.
BoxVolume* BoxShape(uint32_t key) {
  const BoxShapeEntry* e = BoxShapeBlueprint_Get(key);
  return e ? e->shape : nullptr;
}

// Accepts a null body, since WrapperBody may give one. Flags are added to those already set, while
// category and mask are replaced. An inverse mass of 0.0125 is a mass of 80 (1 / 80), and the
// inertia is recomputed only after it is written.
void ConfigureBody(PhysicsBody* b, uint32_t category, uint32_t mask, bool soldierMass) {
  if (!b) return;
  b->gravityScale = 2.0f;
  b->flags |= kBodyFlag200 | kBodyFlagged;
  b->collisionCategories = category;
  b->collisionMask = mask;
  if (soldierMass) {
    b->inverseMass = 0.0125f;
    PhysicsBody_UpdateInertia(b);
    b->flags |= kBodyFlag10000;
  }
}

PhysicsBody* WrapperBody(const Character* c) {
  return c->physics && c->physics->handle ? c->physics->handle->body : nullptr;
}

// Deleting the wrapper destroys the handle too, so the borrowed `handle` is cleared with it; left
// set, it would dangle and Character_BecomePlayer would take it for live physics.
void DeletePhysics(Character* c) {
  delete c->physics;  // destroys its handle
  c->physics = nullptr;
  c->handle = nullptr;
}

// A soldier's wrapper: the engine's default character shape, then the
// soldier box when its blueprint gives one.
void BuildSoldierPhysics(Character* c) {
  CharPhysics* p = new CharPhysics;
  CharPhysics_Construct(p, c->guid, 0, PhysicalObject_FindCollisionShape(0xFFFFFFFFu, kEntityGuidNone), 0,
                        c->collisionGroup);
  c->physics = p;
  c->handle = p->handle;
  // The mask -41 is ~40: all bits but 8 and 32. As 32 is also the category given here, a soldier's
  // mask leaves out its own category.
  ConfigureBody(WrapperBody(c), 32, uint32_t(-41), true);
  if (BoxVolume* box = BoxShape(Character_IsPlayer(c) ? kPlayerBox : kSoldierBox))
    CharPhysics_SetupBody(p, 0, box, 0, c->collisionGroup);
}

// The wrapper keeps its orientation as a quaternion of its own, apart from the entity's matrix, so
// a change to one must be copied to the other.
void CopyTransformToWrapper(Character* c) {
  if (!c->physics) return;
  const Matrix3 m = c->GetOrientation();
  Matrix3_ToQuat(&c->physics->orientation, m);
}
}  // namespace

EntitySet* CharacterRegistry() {
  if (!g_charactersReady) g_charactersReady = EntitySet_InitEntities(&g_characters, 4);
  return &g_characters;
}

// The cast holds only as long as nothing but Characters is added to this set.
Character* CharacterRegistry_Find(EntityGuid guid) {
  return static_cast<Character*>(EntitySet_FindEntityByGuid(CharacterRegistry(), guid));
}

Character::Character(EntityGuid id) : GameEntity(kCharacterClassId, id) {
  localFlags |= kPhysLocalDamageable;
  health = 100.0f;
  maxHealth = 100.0f;
  BuildSoldierPhysics(this);
  weaponHolder = GameWeaponsHolders_Get()->WeaponHolder_CreateFor(guid, nullptr, this);
  blueprintKey = kCharacterBlueprintCategory;
  // Remembers whether the registry took the Character, so that the destructor removes only what
  // was added.
  inRegistry = CharacterRegistry_Add(this);
}

Character::~Character() {
  // Leaves the registry first, so no lookup finds a Character whose parts are being released. The
  // null tests below matter because OnDestroyNotice may already have released the physics and the
  // holder.
  if (inRegistry) CharacterRegistry_Remove(this);
  Loadout_Reset(&loadout);
  if (weaponHolder) weaponHolder = WeaponHolder_Destroy(weaponHolder);
  // The physics handle belongs to the wrapper.
  if (physics) DeletePhysics(this);
}

Entity* Character_Create(EntityGuid guid) {
  Character* c = new Character(guid);
  c->StartBehaviour();
  if (GameCharacters_Tracing()) Console_PrintfNarrow("Corvane.TraceCharacters: character %u created", c->guid);
  return c;
}

Actor* Character_FindBody(const Character* c) { return ActorRegistry_Find(c->guid); }

// ---- player and soldier ---------------------------------------------------------------

void Character_BecomePlayer(Character* c, EntityGuid id) {
  // Binding the same id again changes nothing, so live physics are not rebuilt.
  if (id == c->playerInfoId) return;
  if (c->behaviour && !(c->stateFlags & kCharStateKeepPhysics)) c->StopBehaviour();
  GameWeaponsHolders* weapons = GameWeaponsHolders_Get();
  if (c->weaponHolder) weapons->WeaponHolder_SetLocallyOwned(c->weaponHolder, false);
  // Without the keep-physics bit the Character ends up with no wrapper at all. With it, existing
  // physics stay as they are, and new ones are built only when there is no handle; the brain is
  // then left running too.
  if (!(c->stateFlags & kCharStateKeepPhysics)) {
    if (c->physics) DeletePhysics(c);
  } else if (!c->handle) {
    if (BoxVolume* box = BoxShape(Character_IsPlayer(c) ? kPlayerBox : kSoldierBox)) {
      // Set before construction because the group is passed to it: 260 (0x104) becomes 0x904.
      // Character_BecomeAI takes the bit out again.
      c->collisionGroup |= kCharacterPlayerGroupBit;
      CharPhysics* p = new CharPhysics;
      CharPhysics_Construct(p, c->guid, 1, box, CharPhysics_ResponseForClass(c->classId, Character_IsPlayer(c)),
                            c->collisionGroup);
      c->physics = p;
      c->handle = p->handle;
      // The player's category is 2 and its mask ~8, which keeps bit 32, the soldiers' category.
      // The soldier mass is not applied.
      ConfigureBody(WrapperBody(c), 2, uint32_t(-9), false);
      // The constructor call above is given no place, so the handle is moved to the entity's
      // position and orientation, and the wrapper's quaternion is then set to match.
      if (c->handle) {
        PhysicsHandle_Teleport(c->handle, c->position);
        PhysicsHandle_SetOrientation(c->handle, c->orientation);
      }
      CopyTransformToWrapper(c);
    }
  }
  EntityCore_SetActive(c, true);
  // The flag and id are stored before the announcement, which is handed nothing but the Character.
  c->stateFlags |= kCharStatePlayer;
  c->playerInfoId = id;
  // The player's manager learns that its character exists (once a body).
  if (!c->suppressPlayerAnnounce) Character_AnnouncePlayer(c);
}

void Character_BecomeAI(Character* c, EntityGuid id) {
  // The player bit always goes, but the rest runs only for no id or a different one: passing the
  // id already bound leaves group, physics and id alone. No brain is started here; EnableUpdates
  // does that for a living soldier without one.
  c->stateFlags &= ~kCharStatePlayer;
  if (id == kEntityGuidNone || id != c->playerInfoId) {
    c->playerInfoId = id;
    // The cast brings the promoted complement back to 16 bits, 0xF7FF, so 0x904 returns to 0x104
    // (260).
    c->collisionGroup &= uint16_t(~kCharacterPlayerGroupBit);
    if (c->physics) {
      CharPhysics_SetupBody(c->physics, 0, BoxShape(kSoldierBox), 0, c->collisionGroup);
    } else {
      CharPhysics* p = new CharPhysics;
      CharPhysics_Construct(p, c->guid, 0, BoxShape(kSoldierBox), 0, c->collisionGroup);
      c->physics = p;
      c->handle = p->handle;
      ConfigureBody(WrapperBody(c), 32, uint32_t(-41), true);
    }
    if (c->weaponHolder) GameWeaponsHolders_Get()->WeaponHolder_SetLocallyOwned(c->weaponHolder, false);
  }
}

// A soldier, and anyone outside an adversarial network game, is of its
// faction; a player of a team game is of its player-info entity's team, and
// of a free-for-all a team of its own.
uint32_t Character_GetTeam(Character* c) {
  if (!c->IsPlayerControlled() || GameType_IsSinglePlayer() || !GameType_IsAdversarial()) return c->faction;
  // The player id serves as the team value, so two players compare equal only when their ids do.
  if (!GameType_IsTeamGame(GameType_Current())) return c->playerInfoId;
  uint32_t team = 0;
  return GameEntitiesPlayerTeams_Get()->PlayerInfo_TeamIndex(c->playerInfoId, &team) ? team : c->faction;
}
// The answer can differ from the `faction` field, which holds a player's side only outside
// adversarial games or as the fallback.
uint32_t Character::GetFaction() { return Character_GetTeam(this); }


// ---- the life cycle --------------------------------------------------------------------

void Character::InitialiseState() {
  // Arms the Character before the holder is updated and its current weapon selected further down.
  Character_EquipLoadout(this);
  if (carrierId != kEntityGuidNone) {
    Character* carrier = CharacterRegistry_Find(carrierId);
    if (carrier && Character_IsPlayer(carrier)) {
      carriedByPlayer = 1;
      StopBehaviour();
      if (physics) DeletePhysics(this);
    } else {
      // A carrier that is missing or not a player cannot go on carrying: the Character is dealt
      // damage equal to its remaining health, for example 100 at health 100, and left at the
      // carrier's place, or its own without one. OnKilled also writes the home transform, so the
      // two assignments must follow the damage.
      if (GetHealth() > 0.0f) PhysicalObject_ApplyDamage(this, GetHealth());
      homePosition = carrier ? carrier->GetWorldPosition() : GetWorldPosition();
      homeOrientation = carrier ? carrier->GetOrientation() : GetOrientation();
      // Clearing the link lets the corpse test below accept this Character, as it passes over
      // anyone still carried.
      carrierId = kEntityGuidNone;
    }
  }
  if (partnerId != kEntityGuidNone && !Character_IsPlayer(this)) partnerId = kEntityGuidNone;
  // The mask covers bits 0 to 12, which include all the seat bits, so the dead in a vehicle seat
  // are left where they are. The corpse flag counts even with health left, which is why health is
  // then forced to 0.
  if ((seatFlags & 0x1FFFu) == 0 && carrierId == kEntityGuidNone && (Character_IsCorpse(this) || health == 0.0f)) {
    health = 0.0f;
    StopBehaviour();
    if (Character_IsPlacementFree(this)) {
      SetTransform(homePosition, homeOrientation, true);
      if (physics) DeletePhysics(this);
    } else {
      // With no room at home the Character is destroyed, and the return keeps the rest of the
      // set-up from touching it.
      Entity_DestroyAndReplicate(this);
      return;
    }
  }
  GameEntity::InitialiseState();
  const Matrix3 m = GetOrientation();
  const Vec3 forward = Matrix3_Column(m, 2);
  // Rounding can push a unit axis slightly past 1, for example to 1.0000001, so each component is
  // clamped to -1..1. The vector is not normalised again.
  facing = Vec3{std::fmax(-1.0f, std::fmin(1.0f, forward.x)), std::fmax(-1.0f, std::fmin(1.0f, forward.y)),
                std::fmax(-1.0f, std::fmin(1.0f, forward.z))};
  if (weaponHolder) {
    GameWeaponsHolders_Get()->WeaponHolder_Update(weaponHolder);
    GameWeaponsSlots_Get()->WeaponSlot_Select(
        weaponHolder, kWeaponGroupWeapon,
        GameWeaponsSlots_Get()->WeaponSlot_CurrentItem(weaponHolder, kWeaponGroupWeapon), true);
  }
  // Runs before the trace, which prints the dialogue set key.
  Character_SelectDialogue(this);
  if (GameCharacters_Tracing())
    Console_PrintfNarrow("Corvane.TraceCharacters: character %u body skin %08x head %08x dialogue set %08x", guid,
                         appearanceKeys[1], appearanceKeys[0], dialogueSetKey);
}

void Character::EnableUpdates() {
  GameEntity::EnableUpdates();
  // A soldier's brain starts with its activation (a stored record without
  // the brain's block leaves none).
  if (!Character_IsPlayer(this) && IsAlive() && !behaviour) StartBehaviour();
  if (weaponHolder) GameWeaponsHolders_Get()->WeaponHolder_CallSlotsEvent(weaponHolder, 8);
  // Only a corpse or a Character at zero health that nobody carries goes on to be placed.
  if (!(Character_IsCorpse(this) || health == 0.0f) || carrierId != kEntityGuidNone) return;
  if (Character_IsPlacementFree(this) || (stateFlags & kCharStateNoPlacementTest)) {
    SetTransform(homePosition, homeOrientation, true);
  } else {
    // Unlike InitialiseState, which destroys the Character on the spot, this only marks it.
    modeFlags |= kCharModeDestroyNext;
  }
}

void Character::OnDestroyNotice() {
  // Clears the wrapper pointer as well, so the destructor does not delete it a second time.
  if (physics) DeletePhysics(this);
  if (weaponHolder) weaponHolder = WeaponHolder_Destroy(weaponHolder);
  GameEntity::OnDestroyNotice();
}

void Character::OnKilled() {
  // A seat that must be announced again tells its vehicle.
  if ((seatFlags & 0x202u) && vehicleId != kEntityGuidNone) {
    // The tested 0x202 is bits 1 and 9, the first truck seat and the first car seat; a death in
    // another seat sends nothing. If no message can be allocated, the death still goes ahead.
    const uint8_t payload = 1;
    if (NetMessage* m = NetMessage_Alloc(kGameMsgVehicleHalt, 1, classId, &payload)) {
      m->destination = vehicleId;
      m->target = guid;
      NetMessage_Route(m, true, true);
    }
  }
  // Home becomes the place of death, so a corpse placed later lies where it fell and not at its
  // starting point.
  homePosition = GetWorldPosition();
  homeOrientation = GetOrientation();
  diedFlag = 1;
  GameEntity::OnKilled();
}

// A Character's state record is its creation record, which its body reads
// as an update; a Character that has no body yet has nothing to tell (its
// announcement carries its health).
void Character::SendDeathSync() {
  if (Character_IsShownFromHost(this)) return;  // the host's record tells it
  Actor* body = Character_FindBody(this);
  if (!body) return;
  // Where the body's fall begins (or, still dying, where it stands): the
  // Character's own place is its body's of a frame before, and a falling
  // soldier's copy elsewhere falls from the record's place.
  Character_SendCreateAt(this, Actor_IsRagdolled(body) ? body->ragdollStart : body->GetPosition(),
                         body->GetOrientation());
}

void Character::SetOrientation(const Matrix3& m) {
  GameEntity::SetOrientation(m);
  if (physics) Matrix3_ToQuat(&physics->orientation, m);
}

void Character::SetTransform(const Vec3& p, const Matrix3& rotation, bool send) {
  GameEntity::SetTransform(p, rotation, send);
  if (physics) Matrix3_ToQuat(&physics->orientation, rotation);
  // The brain's locomotion restarts from the new position; SetOrientation needs no such reset
  // because it moves nothing.
  if (behaviour) AiService_Get()->AIActorBrain_ResetLocomotion(behaviour, p);
}

bool Character_IsVisibleFoe(Character* c) {
  if (Character_IsPlayer(c) || !EntityCore_IsRunning(c)) return false;
  WeaponHolder* holder = nullptr;
  if (!Character_GetCurrentWeapon(c, &holder)) return false;
  Actor* localBody = Actor_FindLocalPlayersBody();
  // Players were turned away above, so Character_GetTeam gives the soldier's faction here.
  return !localBody || Actor_GetTeam(localBody) != Character_GetTeam(c);
}
bool Character::IsHostileToLocalPlayer(bool /*flag*/) { return Character_IsVisibleFoe(this); }

uint32_t Character_GetCurrentWeapon(const Character* c, WeaponHolder** holder) {
  *holder = nullptr;
  // A turret takes precedence over carried weapons. If its body cannot be found, the answer is 0
  // with a null holder, with no fallback to the Character's own weapon.
  if (c->turretId != kEntityGuidNone) {
    VehicleService* vehicles = VehicleService_Get();
    TurretBody* turret = vehicles->TurretBodyRegistry_Find(c->turretId);
    const uint32_t item = turret ? vehicles->Turret_WeaponItem(turret, holder) : 0;
    return *holder ? item : 0;
  }
  if (!c->weaponHolder) return 0;
  *holder = c->weaponHolder;
  // On this path the holder is set even when the item is 0, so callers must test the item.
  return GameWeaponsSlots_Get()->WeaponSlot_CurrentItem(c->weaponHolder, kWeaponGroupWeapon);
}

bool Character_IsBodyRagdolled(const Character* c) {
  const Actor* body = Character_FindBody(c);
  return body && body->ragdollLatched;
}

// ---- aim points ----------------------------------------------------------------------------

// The body's points where it has one: the entity's own position follows
// its body only now and then (a player's runs well behind him).
void Character_GetEyesPosition(Character* c, Vec3* out, bool worldSpace) {
  if (Actor* body = Character_FindBody(c)) {
    Actor_GetEyesPoint(body, out, worldSpace);
    return;
  }
  // Without a body the point lies 1.2 against the orientation's second column: at (5, 10, 5) with
  // identity orientation it is (5, 8.8, 5). `worldSpace` has no effect here; the result is built
  // from the world position.
  const Matrix3 m = c->GetOrientation();
  *out = Vec3_Sub(c->GetWorldPosition(), Vec3_Scale(Matrix3_Column(m, 1), 1.2f));
}

void Character_GetBodyTargetPosition(Character* c, Vec3* out, bool worldSpace) {
  if (Actor* body = Character_FindBody(c)) {
    Actor_GetBodyTargetPoint(body, out, worldSpace);
    return;
  }
  // The same fallback with 1.0, so the point lies 0.2 short of the eyes on the same axis.
  const Matrix3 m = c->GetOrientation();
  *out = Vec3_Sub(c->GetWorldPosition(), Vec3_Scale(Matrix3_Column(m, 1), 1.0f));
}
