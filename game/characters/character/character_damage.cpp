// The Character's damage step, friendly fire, hit follow-ups, death
// notices and the carried flag's drop.
#include "game/characters/character/character_damage.h"

#include "game/flow/services/damage_record.h"
#include "animation/services/camera_service.h"
#include "animation/services/vehicle_service.h"
#include "app/console.h"
#include "entity/core/entity_globals.h"
#include "entity/scripts/message_scripts.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/time/clock.h"
#include "game/characters/actor/actor.h"
#include "game/characters/character/character.h"
#include "game/characters/character/character_dialogue.h"
#include "game/characters/character/character_frame_steps.h"
#include "game/characters/moves/carry_moves.h"
#include "game/entities/base/game_entity_damage.h"
#include "game/flow/game_message_kinds.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_setup.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "resources/blueprint.h"

namespace {
CharacterDamageRules g_defaultDamageRules;
// Never null: it starts at the default rules, and CharacterDamageRules_Install puts them back when
// given null. The calls below therefore skip a null check.
CharacterDamageRules* g_damageRules = &g_defaultDamageRules;

constexpr uint32_t kCharEventDamage = 10006;
constexpr uint16_t kCharStopReviving = kGameMsgReviveStop;
constexpr uint16_t kCharEventMessage = 140;
constexpr uint32_t kLineHurt = 37;
constexpr uint32_t kLineDeath = 38;
constexpr uint32_t kLineWitness = 29;
constexpr uint32_t kLineQuietDeath = 47;
constexpr uint32_t kWeaponTypeNine = 9;
constexpr uint32_t kSeatBitsAll = 0x1FFFu;  // seats 0-12

uint32_t DmgAttacker(const DamageRecord& r) { return r.header[0]; }
uint32_t DmgSource(const DamageRecord& r) { return r.header[1]; }
uint32_t DmgType(const DamageRecord& r) { return r.header[3]; }
uint32_t DmgWeapon(const DamageRecord& r) { return r.field8[0]; }
// Prefers the source id and falls back to the attacker, so a record without a source can still be
// matched to a side.
uint32_t DmgSourceOrAttacker(const DamageRecord& r) {
  return DmgSource(r) == kEntityGuidNone ? DmgAttacker(r) : DmgSource(r);
}

bool CutscenePlays() { return CameraService_Get()->Cutscene_Playing(); }

// A message of `type` from the Character to an entity, reliable.
void DmgPost(Character* c, uint16_t type, uint32_t target, const void* payload, uint32_t size) {
  // When no message can be allocated the post is dropped silently, and callers are not told.
  NetMessage* m = NetMessage_Alloc(type, size, c->classId, payload);
  if (!m) return;
  m->destination = kNetDestLocalObject;
  m->target = target;
  m->flags |= kNetMessageReliable;
  m->time = GameClock_Time();
  NetMessage_Route(m, true, true);
}

void DmgPostEvent(Character* c, uint32_t target, uint32_t event) {
  const uint32_t payload[2] = {event, 0};
  DmgPost(c, kCharEventMessage, target, payload, sizeof payload);
}

// Stores the line only when the rules answer true. The default rules answer false because the
// dialogue code records the line itself.
void DmgVoice(Character* c, uint32_t line, bool interrupt) {
  if (g_damageRules->Character_PlayDialogueLine(c, line, interrupt)) c->lastDialogueLine = line;
}

bool TeamGameType(uint32_t type) { return type == 4 || type == 6 || type == 8 || (type >= 10 && type <= 13); }

// Step 9.4 of the damage step: the nearest squad mate within 15 m speaks.
void DmgWitnessLine(Character* c, const DamageRecord& record) {
  if (record.bytes[kDamageByteSilentKill] || c->squadId == kEntityGuidNone) return;
  uint32_t id = kEntityGuidNone;
  float d2 = 0.0f;
  // The distance is squared: 225 is 15 m times 15 m. A mate at 14 m gives 196 and may speak, one
  // at exactly 15 m may not. Writing the test as a negated less-than also rejects a NaN distance.
  if (!g_damageRules->Squad_NearestMember(c->squadId, c->guid, c->GetWorldPosition(), &id, &d2) || !(d2 < 225.0f)) return;
  Character* mate = CharacterRegistry_Find(id);
  if (!mate || mate == c || CutscenePlays() || CameraService_Get()->BulletCam_ShotRunning()) return;
  // The nearest member is the only candidate. When it is a player, dead or a sniper, no one
  // speaks, and the next nearest is not tried.
  if (!mate->IsAiControlled() || !mate->IsAlive() || mate->isSniper) return;
  DmgVoice(mate, kLineWitness, false);
}
}  // namespace

CharacterDamageRules* CharacterDamageRules_Get() { return g_damageRules; }
// Keeps only the pointer and never deletes it, so an installed object must outlive its use here.
void CharacterDamageRules_Install(CharacterDamageRules* rules) {
  g_damageRules = rules ? rules : &g_defaultDamageRules;
}

// The holder owns the copied record; deleting a null copy does nothing.
Character::OwnedDamageCopy::~OwnedDamageCopy() { delete slot.copy; }

bool DamageType_Bool(uint32_t damageType, uint32_t key) {
  if (!damageType) return false;
  const AttribSet* set = Blueprint_FindProperty(kDamageTypeCategory, damageType);
  return set && AttribSet_GetBool(set, key, false);
}

// The item category is tried only when the weapon category has no entry at all, not when that
// entry lacks the key. A found entry without the key gives 0 and true; when neither category has
// an entry, out stays untouched.
bool WeaponEntry_Int(uint32_t weaponKey, uint32_t key, int32_t* out) {
  const AttribSet* set = Blueprint_FindProperty(kWeaponCategory, weaponKey);
  if (!set) set = Blueprint_FindProperty(kItemCategory, weaponKey);
  if (!set) return false;
  *out = AttribSet_GetInt(set, key, 0);
  return true;
}

// Runs two independent tests. The first compares player-info teams and depends on the
// friendly-fire switch and the game type; the second protects AI soldiers from their own side
// whatever the switch says.
bool Character_CanBeDamagedBy(Character* c, const DamageRecord& record) {
  const uint32_t type = GameType_Current();
  const bool sideRule = TeamGameType(type) || (!GameType_IsSinglePlayer() && !GameType_IsAdversarial());
  if (!g_damageRules->FriendlyFire() && sideRule) {
    const uint32_t source = DmgSourceOrAttacker(record);
    uint32_t mine = 0, theirs = 0;
    // Damage to oneself passes. The source must also be a registered Character, and both teams
    // must be known; if one answer is missing, this test does not refuse the record.
    if (source != c->guid && g_damageRules->PlayerInfo_Team(c->guid, &mine) && CharacterRegistry_Find(source) &&
        g_damageRules->PlayerInfo_Team(source, &theirs) && mine == theirs)
      return false;
  }
  const uint32_t attacker = DmgAttacker(record);
  if (c->IsAiControlled() && attacker != c->guid) {
    if (Character* other = CharacterRegistry_Find(attacker)) {
      // Only an AI attacker is refused here, so a player on the same team still gets past this
      // test.
      if (other->IsAiControlled() && Character_GetTeam(other) == Character_GetTeam(c)) return false;
    } else {
      // The attacker is no registered Character, so it is asked for as a vehicle. A vehicle of the
      // same team does no harm, except by collision or by its explosion damage type, which hurt
      // its own side too.
      uint32_t team = 0;
      const uint32_t damage = DmgType(record);
      if (g_damageRules->Vehicle_Team(attacker, &team) && team == Character_GetTeam(c) &&
          damage != kDamageTypeCollision && damage != kDamageTypeVehicleExplosion)
        return false;
    }
  }
  return true;
}

bool Character_AllowsVehicleDamage(Character* c, const DamageRecord& record, bool explosive) {
  bool open = false;
  if (!g_damageRules->Tank_HatchOpen(c->parentGuid, &open)) return true;
  // The world's y points down: a negative y travels up, a blast from below.
  if (explosive && DmgType(record) != kDamageTypeFromBelowAllowed && DamageRecord_Direction(record).y < 0.0f)
    return false;
  // An open hatch lets through whatever was not refused above; a closed one stops explosive damage
  // only.
  return open || !explosive;
}

// The notice goes to the Character's own id, so its message handling reacts to its death. Unlike
// DmgPost, it sets neither the reliable flag nor a time.
void Character_SendDeathNotice(Character* c) {
  NetMessage* m = NetMessage_Alloc(kCharDeathNoticeType, 0, c->classId, nullptr);
  if (!m) return;
  m->destination = kNetDestLocalObject;
  m->target = c->guid;
  NetMessage_Route(m, true, true);
}

// Sorts a death by how it must be announced. An announced, posture 3 or explosive death latches
// deathAnnounced, which ends the matter for the caller. Silent and event deaths send their notice
// but leave the latch clear, so Character_ApplyDamage can still choose the quiet line.
bool Character_CheckDeathEvents(Character* c, const DamageRecord& record) {
  if (c->deathAnnounced) return false;
  if (record.bytes[kDamageByteSilentKill]) {
    Character_SendDeathNotice(c);
    return false;
  }
  if (record.bytes[kDamageByteAnnounce] || c->postureType == 3 ||
      DamageType_Bool(DmgType(record), kDamageTypeIsExplosive)) {
    Character_SendDeathNotice(c);
    c->deathAnnounced = 1;
    return false;
  }
  if (record.bytes[kDamageByteEvent]) {
    Character_SendDeathNotice(c);
    return false;
  }
  return true;
}

void Character_OnHit(Character* c, const DamageRecord& record) {
  if (c->weaponHolder) g_damageRules->Weapon_PollHit(c);
  const uint32_t attacker = DmgAttacker(record);
  Character* other = CharacterRegistry_Find(attacker);
  // The events below go only to an enemy player, and only while the victim has a brain to ask.
  if (other && other != c && Character_IsPlayer(other) && Character_GetTeam(other) != Character_GetTeam(c) &&
      c->behaviour) {
    if (g_damageRules->Brain_HasReviveTarget(c->behaviour)) DmgPostEvent(c, attacker, 0x0EF70C21u);
    if (g_damageRules->Brain_AlertFlag(c->behaviour) == 0 && record.bytes[kDamageByteSilentKill])
      DmgPostEvent(c, attacker, 0x4BD0487Bu);
  }
  // A player's tag falls where the player dies: once, at the hit that took
  // the last of the health (later hits on the body do nothing), and on the
  // machine that keeps the match (each copy of the body sees the hit).
  const uint32_t type = GameType_Current();
  // The amount must be above zero as well, because IsAlive alone is also false for each later hit
  // on the body.
  const bool killed = DamageRecord_Amount(record) > 0.0f && !c->IsAlive();
  if ((type == 9 || type == 10) && killed && c->playerInfoId != kEntityGuidNone &&
      (!NetGame_IsNetworked() || NetGame_IsAuthority()))
    g_damageRules->Character_DropDogTag(c, attacker);
}

// Filters the record by situation, hands it to the entity's damage step, then acts on whether the
// Character is still alive. The entity's step calls back into Character_CanBeDamagedBy and
// Character_OnHit, so both have finished before the outcome is handled here.
void Character_ApplyDamage(Character* c, const DamageRecord& record, int32_t a, int32_t b) {
  if (!c) return;
  if (!DamageRecord_IsFinite(record)) {
    Console_PrintfNarrow("Character %u: a damage record with a non-finite value is dropped", c->guid);
    return;
  }
  const uint32_t damageType = DmgType(record);
  const bool bullet = DamageType_Bool(damageType, kDamageTypeIsBullet);
  const bool explosive = DamageType_Bool(damageType, kDamageTypeIsExplosive);
  // Must be read before the damage lands: it needs a living Character, and after a killing hit it
  // would be false, which would suppress the report further down.
  const bool known =
      c->behaviour && c->IsAlive() && g_damageRules->Brain_KnowsTarget(c->behaviour, DmgSource(record));
  if (Character_IsPlayer(c)) {
    if (CutscenePlays()) return;
  } else if (DmgAttacker(record) != c->parentGuid || c->parentGuid == kEntityGuidNone) {
    // Damage from the Character's own parent skips these tests. Otherwise seat bit 0 with a parent
    // asks the tank rule, while a Character with another seat bit set, or with bit 0 and no
    // parent, ignores explosives.
    if ((c->seatFlags & 1u) && c->parentGuid != kEntityGuidNone) {
      if (!Character_AllowsVehicleDamage(c, record, explosive)) return;
    } else if ((c->seatFlags & kSeatBitsAll) && explosive) {
      return;
    }
  }
  // The entity's damage step (a forced next damage passes a = 1): it asks
  // Character_CanBeDamagedBy and calls Character_OnHit.
  if (c->forceDamageNext) {
    // The forced hit is used once. Records filtered out above return before this point, so they do
    // not use it up.
    a = 1;
    c->forceDamageNext = 0;
  }
  GameEntity_ApplyDamage(c, record, a != 0, uint32_t(b));
  // A linked AI soldier posts the revive stop to itself, whether or not it survived the hit.
  if (c->IsAiControlled() && c->linkedCharacterId != kEntityGuidNone)
    DmgPost(c, kCharStopReviving, c->guid, nullptr, 0);
  if (record.bytes[kDamageByteEvent]) {
    Entity_FireEventLinks(c, kCharEventDamage);
    // The same event also fires on the spawner's links, provided the spawner still exists.
    if (Entity* spawner = Entity_FindByGuid(c->spawnerId)) Entity_FireEventLinks(spawner, kCharEventDamage);
  }
  // Also true for a hit on a body that died earlier, so the death steps below can run again. State
  // such as deathAnnounced and the carry bit limits what they repeat.
  const bool dead = !c->IsAlive();
  int32_t weaponType = 0;
  if ((known || g_damageRules->AlwaysReportKills()) && dead && WeaponEntry_Int(DmgWeapon(record), kWeaponTypeKey, &weaponType) &&
      weaponType == int32_t(kWeaponTypeNine))
    DmgPostEvent(c, DmgSource(record), 0x22796758u);
  if (!dead) {
    if (!CutscenePlays() && !CameraService_Get()->BulletCam_ShotRunning() && !Character_IsPlayer(c))
      DmgVoice(c, kLineHurt, true);
    // A bullet from a player restarts both cover timers at their full length, but only for a
    // surviving non-player at noise level 2 in posture 2.
    if (!Character_IsPlayer(c) && c->noiseLevel == 2 && c->postureType == 2 && bullet) {
      Character* attacker = CharacterRegistry_Find(DmgAttacker(record));
      if (attacker && Character_IsPlayer(attacker)) {
        c->coverHoldLeft = c->coverHold;
        c->coverRetryLeft = c->coverRetry;
      }
    }
    return;
  }
  if (c->modeFlags & kCharModeCarriesFlag) Character_DropCarriedFlag(c, false);
  if (Character_CheckDeathEvents(c, record)) {
    DmgVoice(c, kLineDeath, true);
  } else if (!c->deathAnnounced) {
    if (record.bytes[kDamageByteSilentKill]) {
      // A stealth kill stays without a voice line and latches the death; other silent kills try
      // the quiet line.
      if (damageType == kDamageTypeStealthKill) {
        Character_SendDeathNotice(c);
        c->deathAnnounced = 1;
      } else {
        DmgVoice(c, kLineQuietDeath, true);
      }
    } else if (record.bytes[kDamageByteEvent]) {
      DmgVoice(c, kLineQuietDeath, true);
    } else if (record.bytes[kDamageByteAnnounce] || c->postureType == 3) {
      Character_SendDeathNotice(c);
      c->deathAnnounced = 1;
    }
  }
  if (!bullet) {
    // Character_UpdateRetirement leaves a Character with diedFlag alone, so after a death by
    // anything but a bullet it stays in the update set. Registering again is harmless when it is
    // already there.
    c->diedFlag = 1;
    Character_RegisterActive(c);
  }
  DmgWitnessLine(c, record);
}

// Works out the team of the dropped flag, where 4 means none, then clears the carry state and
// spawns the pickup.
void Character_DropCarriedFlag(Character* c, bool sameTeam) {
  const uint32_t id = g_damageRules->Entity_FreshDynamicId();
  uint32_t team = 4;
  if (GameType_Current() == 8) {
    uint32_t t = 4;
    // In type 8 a carrier of team 0 drops a flag of team 1 and the reverse, unless sameTeam keeps
    // the carrier's own team.
    if (g_damageRules->PlayerInfo_Team(c->guid, &t) && t != 4) team = sameTeam ? t : (t == 0 ? 1u : 0u);
    uint8_t side = 0;
    // Without a known team, the player list's side decides: side 0 gives team 1, another side
    // gives team 0. sameTeam plays no part here.
    if (team == 4 && GameMultiplayerSetup_Get()->PlayerList_Side(c->playerInfoId, &side)) team = side ? 0u : 1u;
  } else {
    // Credits the time carried: a flag taken at 100 s and dropped at 112.5 s adds 12.5 s. This
    // must come before flagCarryStart is reset.
    g_damageRules->FlagClock_Add(GameClock_Time() - c->flagCarryStart);
    team = g_damageRules->Flag_DefaultTeam();
  }
  // Clearing the bit keeps a later hit on the body from dropping a second flag.
  c->modeFlags &= ~kCharModeCarriesFlag;
  c->flagCarryStart = 0.0f;
  g_damageRules->Pickup_Spawn(id, c->GetWorldPosition(), kFlagPickupDefinition, 0, team, c->guid);
}

bool CharacterDamageRules::Tank_HatchOpen(uint32_t entityId, bool* open) {
  return VehicleService_Get()->Tank_HatchOpen(entityId, open);
}

uint32_t CharacterDamageRules::Entity_FreshDynamicId() { return EntityGuid_TakeDynamic(); }

bool CharacterDamageRules::Character_PlayDialogueLine(Character* c, uint32_t line, bool /*interrupt*/) {
  // The dialogue set knows which lines interrupt.
  ::Character_PlayDialogueLine(c, line);
  // False keeps DmgVoice from recording a line that the dialogue rules may have refused.
  return false;
}
