/*
 * Keeps the kill notices in a ring of eight and answers the console commands that show them. A
 * death enters at KillFeed_OnDeath, which finds the victim's record, gathers what is known of the
 * source and owner, lets KillFeed_ResolveAttacker name the attacker and weapon, and passes both
 * sides to KillFeed_Add. The ring exists between KillFeed_Init and KillFeed_Free; outside that
 * span the calls do nothing or answer empty. Clock, local player, team and exponent come through
 * g_kfEnv, so the same code runs against a real match or a test's answers.
 */
#include "game/multiplayer/social/kill_feed.h"

#include <cmath>

#include "app/console.h"
#include "app/console_registry.h"
#include "entity/core/entity_set.h"
#include "foundation/math/vec.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/time/clock.h"
#include "game/characters/character/character.h"
#include "game/characters/services/game_weapons_slots.h"
#include "game/entities/base/game_entity_body.h"
#include "game/entities/base/game_entity_damage.h"
#include "game/entities/objects/trap.h"
#include "game/entities/players/player_info.h"
#include "game/entities/players/player_record.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/player_queries.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_scores.h"
#include "game/multiplayer/rules/mp_rules.h"
#include "game/weapons/items/weapon_def.h"
#include "game/weapons/items/weapon_holder.h"
#include "game/weapons/projectiles/projectile_entity.h"
#include "gui/elements/menu_image.h"
#include "resources/blueprint.h"
#include "resources/text/text_table.h"
#include "resources/textures/wkxt_table.h"

namespace {

struct KfRing {
  KilledMessage notices[kKillFeedNotices];
  uint32_t newest = 0;
  uint32_t oldest = 0;
  uint32_t count = 0;
};
// Null before Init and after Free. The public functions test it; KfInsert does not and relies on
// KillFeed_Add having done so.
KfRing* g_kfRing = nullptr;
bool g_kfRegistered = false;

// ---- the game's answers
PlayerInfo* KfInfoOfCharacter(uint32_t character) {
  if (character == kKillPlayerNone) return nullptr;
  EntitySetListWalk walk(PlayerInfo_RecordSet(), true);
  while (void* member = walk.Next()) {
    // The set hands out untyped pointers, so the cast goes to RuntimeObject first and then down
    // the hierarchy. Casting void* straight to PlayerInfo would skip any pointer adjustment
    // between base and derived.
    auto* info = static_cast<PlayerInfo*>(static_cast<PlayerRecordBase*>(static_cast<RuntimeObject*>(member)));
    if (info->playerId == character) return info;
  }
  // A record that does not name this character yet (a copy on another
  // machine, a character just made): the character names its player.
  const Character* c = CharacterRegistry_Find(character);
  // A missing character or one that names no player gives null, which KillFeed_OnDeath takes as
  // "not a player".
  return c && c->playerInfoId != kEntityGuidNone ? PlayerInfo_FindById(c->playerInfoId) : nullptr;
}
int32_t KfTeamOf(const PlayerInfo* info) {
  return info && info->record ? int32_t(info->record->team) : int32_t(kKillTeamNone);
}
float KfNow() { return GameClock_Time(); }
int32_t KfLocalPlayerId() { return int32_t(Game_GetLocalPlayerId()); }
int32_t KfLocalTeam() {
  const PlayerInfo* info = PlayerInfo_FindById(Game_GetLocalPlayerId());
  // Without a player or record the local team reads as 0, while KfTeamOf answers kKillTeamNone for
  // the same case.
  return info && info->record ? int32_t(info->record->team) : 0;
}
bool KfTeamGame() { return GameType_IsTeamGame(GameType_Current()); }
float KfExponent() { return GameMultiplayerScores_Get()->Match_DistanceExponent(); }

const KillFeedEnvironment kKfGame{&KfNow, &KfLocalPlayerId, &KfLocalTeam, &KfTeamGame, &KfExponent};
// A copy, not a pointer: KillFeed_SetEnvironment copies the caller's struct, so that struct may
// live on the stack.
KillFeedEnvironment g_kfEnv = kKfGame;

void KfCopyName(char16_t* out, const char16_t* name) {
  uint32_t i = 0;
  // Copies at most 32 characters, leaving the 33rd place for the ending zero. A null name becomes
  // an empty text.
  for (; name && name[i] && i + 1 < kKillFeedNameChars; ++i) out[i] = name[i];
  out[i] = 0;
}

KillIcon KfIcon(uint32_t key) {
  // The icon's place in its atlas, when the icon table knows the key.
  KillIcon icon;
  icon.key = key;
  // Key 0 is not looked up. A key the table lacks stays in the icon with a zero rectangle, and
  // KfShowIcon then leaves the element alone.
  if (const WkxtRecord* r = key ? WkxtTable_Find(key) : nullptr) {
    icon.uv[0] = r->u0, icon.uv[1] = r->v0, icon.uv[2] = r->u1, icon.uv[3] = r->v1;
  }
  return icon;
}

// The ring grows downwards: newest steps back one slot, so row k is slot (newest + k) % 8. Eight
// inserts into a fresh ring fill slots 7 down to 0; the ninth takes slot 7 again, the oldest
// notice's place, and oldest moves to 6. Adding 7 before the modulo steps back without the
// unsigned index wrapping below zero.
void KfInsert(const KilledMessage& m) {
  KfRing& r = *g_kfRing;
  r.newest = (r.newest + kKillFeedNotices - 1) % kKillFeedNotices;
  if (r.count == kKillFeedNotices) r.oldest = (r.oldest + kKillFeedNotices - 1) % kKillFeedNotices;
  else ++r.count;
  // A fresh ring has oldest at 0 while its first notice lands in slot 7; without this line
  // KillFeed_Update would look at the wrong slot.
  if (r.count == 1) r.oldest = r.newest;
  r.notices[r.newest] = m;
}

// ---- the commands
enum KfKind : uint32_t {
  kKfForDisplay,
  kKfKillerName,
  kKfLocalKillerVisible,
  kKfRemoteKillerVisible,
  kKfWeaponIcon,
  kKfVictimName,
  kKfLocalVictimVisible,
  kKfRemoteVictimVisible,
  kKfDistance,
  kKfDistanceVisible,
  kKfIsRifle,
  kKfIsPistol,
  kKfIsItem,
  kKfIsLocalPlayer,
  kKfKindCount,
};
// Indexed by KfKind, so the strings must keep the order of the enumerators: a swapped pair would
// make one command answer the other's question, and a left-out string would leave a null name at
// the end.
const char16_t* const kKfNames[kKfKindCount] = {
    u"Corvane.Chat.GetKilledMessageForDisplay",
    u"Corvane.Chat.KilledMessageKillerName",
    u"Corvane.Chat.KilledMessageLocalKillerNameVisibility",
    u"Corvane.Chat.KilledMessageRemoteKillerNameVisibility",
    u"Corvane.Chat.KilledMessageWeaponIcon",
    u"Corvane.Chat.KilledMessageVictimName",
    u"Corvane.Chat.KilledMessageLocalVictimNameVisibility",
    u"Corvane.Chat.KilledMessageRemoteVictimNameVisibility",
    u"Corvane.Chat.KilledMessageDistance",
    u"Corvane.Chat.KilledMessageDistanceVisibility",
    u"Corvane.Chat.KilledMessageWeaponIsRifle",
    u"Corvane.Chat.KilledMessageWeaponIsPistol",
    u"Corvane.Chat.KilledMessageWeaponIsItem",
    u"Corvane.Chat.KilledMessageIsLocalPlayer",
};
// Slot i holds i, and its address is the context of command i. The array must outlive the
// commands, hence static storage.
uint32_t g_kfKinds[kKfKindCount];

// The icon's texture and atlas place on the image element whose script
// runs; an icon the table does not know leaves the element as it is.
void KfShowIcon(const KillIcon& icon) {
  const WkxtRecord* r = icon.key ? WkxtTable_Find(icon.key) : nullptr;
  // A record with a negative texture slot is treated like an unknown key.
  if (!r || r->slot < 0) return;
  MenuImageParams p;
  p.textureSlot = r->slot;
  p.applyUV = true;
  // The rectangle is the one KfIcon stored when the notice was made; the texture slot comes from
  // the lookup just now.
  for (int i = 0; i < 4; ++i) p.uv[i] = icon.uv[i];
  MenuImageParams_ApplyToCurrent(p);
}

void KfFlag(bool on) { Console_Print(on ? u"1" : u"0"); }

// One handler serves all the commands; the context tells which one was called. The return value is
// the command's result, separate from what it prints: a row with no notice gives false even though
// a flag prints "0". A missing argument is handled like a row past the end.
bool KfCommand(void* context, uint32_t row, bool noArgument, bool help) {
  if (help) return true;
  const uint32_t kind = *static_cast<const uint32_t*>(context);
  const KilledMessage* m = noArgument ? nullptr : KillFeed_At(row);
  if (!m) {
    // Past the end: the flags print their "0", the names an empty text.
    if (kind == kKfKillerName || kind == kKfVictimName) Console_Print(u"");
    else if (kind != kKfWeaponIcon && kind != kKfDistance) KfFlag(false);
    return false;
  }
  // Asked at query time, unlike m->localTeam, which is fixed when the notice is made. A change of
  // game type therefore changes the answers for notices already in the ring.
  const bool teams = g_kfEnv.teamGame();
  switch (kind) {
    case kKfForDisplay:
      // An unused notice has time 0. One added while the clock reads 0 is also reported as not for
      // display.
      KfFlag(m->time > 0.0f);
      return m->time > 0.0f;
    case kKfKillerName:
      Console_Print(m->killerName);
      return true;
    case kKfVictimName:
      Console_Print(m->victimName);
      return true;
    case kKfLocalKillerVisible:
      // This flag and the next are exact opposites, so one of the two killer widgets shows. With
      // local team 0 and a killer of team 0, a team game gives local 1, remote 0; without teams it
      // gives local 0, remote 1.
      KfFlag(teams && m->killerTeam == m->localTeam);
      return true;
    case kKfRemoteKillerVisible:
      KfFlag(!teams || m->killerTeam != m->localTeam);
      return true;
    case kKfLocalVictimVisible:
      // Both victim flags are 0 when causeFlag is set, because the dead player's name then stands
      // in the killer's place.
      KfFlag(!m->causeFlag && teams && m->victimTeam == m->localTeam);
      return true;
    case kKfRemoteVictimVisible:
      KfFlag(!m->causeFlag && (!teams || m->victimTeam != m->localTeam));
      return true;
    case kKfWeaponIcon:
      // The calling image element takes the icon; the console has nothing to print.
      KfShowIcon(m->causeFlag ? m->causeIcon : m->weaponIcon);
      return false;
    case kKfDistance:
      // The text entry decides whether anything is printed; the format itself is the literal here.
      if (TextTable_Find(kKillFeedTextTable, kKillFeedDistanceKey)) Console_Printf(u"%2.1fm", m->distance);
      return true;
    case kKfDistanceVisible:
      // Hidden for item kills and killerless deaths. A kill of class kKillWeaponNone, such as one
      // by an empty-handed attacker, still shows its distance.
      KfFlag(!m->causeFlag && m->weaponClass != kKillWeaponItem);
      return true;
    case kKfIsRifle:
      KfFlag(m->weaponClass == kKillWeaponRifle);
      return true;
    case kKfIsPistol:
      KfFlag(m->weaponClass == kKillWeaponPistol);
      return true;
    case kKfIsItem:
      KfFlag(m->weaponClass == kKillWeaponItem || m->causeFlag);
      return true;
    case kKfIsLocalPlayer: {
      const int32_t local = g_kfEnv.localPlayerId();
      // A killerless death holds the dead player's id in killerPlayerId, so the local player's own
      // fall is marked too.
      KfFlag(local == m->killerPlayerId || local == m->victimPlayerId);
      return true;
    }
    default:
      return false;
  }
}

// Needs a non-null info. The name is borrowed from the record; KillFeed_Add copies it into the
// notice before returning. When the character or its damage victim is not found here, hasPosition
// stays false and an unknown distance ends up as 0.
KillFeedPlayer KfPlayerOf(const PlayerInfo* info, uint32_t character) {
  KillFeedPlayer p;
  p.name = info->name;
  p.team = KfTeamOf(info);
  // The notice's player id is the record's guid, comparable with the local player id. The record's
  // own playerId field names the character instead.
  p.playerId = int32_t(info->guid);
  if (Character* c = CharacterRegistry_Find(character)) {
    if (DamageVictim* v = c->GetDamageVictim()) {
      const Vec3 at = v->Position();
      p.position[0] = at.x;
      p.position[1] = at.y;
      p.position[2] = at.z;
      p.hasPosition = true;
    }
  }
  return p;
}

// ---- the killing weapon
constexpr uint32_t kKfIconAttribute = 0x8B16AD2Fu;
constexpr int32_t kKfPistolType = 2;  // the item definition's WeaponType

// A character's current weapon: its icon key and WeaponType. On a machine
// that holds only the character's body, the body's holder.
KillHeldWeapon KfCurrentWeapon(uint32_t character) {
  WeaponHolder* holder = nullptr;
  uint32_t item = 0;
  if (Character* c = CharacterRegistry_Find(character)) {
    item = Character_GetCurrentWeapon(c, &holder);
  } else if (GameEntityBody* body = GameEntityBodyRegistry_Find(character)) {
    holder = body->GetWeaponHolder();
    if (holder) item = GameWeaponsSlots_Get()->WeaponSlot_CurrentItem(holder, kWeaponGroupWeapon);
  }
  KillHeldWeapon held;
  // Both the item and the holder must be known and the definition found; otherwise held stays
  // false and KfHeld leaves the weapon at class None with icon 0.
  if (const WeaponItem* w = item && holder ? WeaponHolder_FindItem(holder, item) : nullptr) {
    held.held = true;
    held.icon = w->secondKey;
    held.weaponType = w->weaponType;
  }
  return held;
}

// The object exists here: an entity (on the host) or a runtime object (a
// client's copy of a body).
bool KfKnown(uint32_t id) {
  return Entity_FindByGuid(id) || EntitySet_FindRuntimeByGuid(EntitySets_Runtime(), id);
}

uint32_t KfIconOf(const AttribSet* set) { return set ? AttribSet_GetHash(set, kKfIconAttribute, 0) : 0; }

// What this machine holds of the source and the owner, in the order the
// attacker rule asks.
KillSourceFacts KfGather(uint32_t source, uint32_t owner) {
  // The early returns below mirror the branches of KillFeed_ResolveAttacker. A fact that is not
  // gathered keeps its default, so a new branch there needs its facts filled in here.
  KillSourceFacts f;
  f.sourceExists = KfKnown(source);
  if (owner == kKillPlayerNone) {
    if (f.sourceExists) f.sourceWeapon = KfCurrentWeapon(source);
    return f;
  }
  f.ownerExists = KfKnown(owner);
  if (!f.ownerExists) return f;
  if (source == owner) {
    f.ownerWeapon = KfCurrentWeapon(owner);
    return f;
  }
  // A projectile without a definition entry does not stop here; it falls through to the game
  // entity lookup.
  if (ProjectileEntity* p = ProjectileEntityRegistry_Find(source); p && p->blueprintEntry) {
    f.projectile = true;
    f.projectileOwner = p->ownerId;
    const AttribSet* d = Blueprint_FindProperty(kItemDefinitionBlueprint, p->blueprintEntry);
    // Kept apart from the icon: a missing blueprint makes the weapon class None, while a blueprint
    // that names no icon is still an item, with icon 0.
    f.projectileBlueprint = d != nullptr;
    f.projectileIcon = KfIconOf(d);
    return f;
  }
  if (GameEntity* e = GameEntityRegistry_Find(source)) {
    f.gameEntity = true;
    const AttribSet* entry = Blueprint_FindProperty(e->blueprintKey, e->blueprintEntry);
    f.entityEntry = entry != nullptr;
    f.entityIcon = KfIconOf(entry);
    // A trap or trip mine knows the player who placed it: that player's
    // character is the killer, whoever set the charge off.
    if (const Trap* t = Trap_FindByGuid(source); t && t->ownerPlayerId != kKillPlayerNone)
      if (const PlayerInfo* info = PlayerInfo_FindById(t->ownerPlayerId); info && info->playerId != kPlayerIdNone)
        f.entityOwnerCharacter = info->playerId;
  }
  return f;
}

void KfHeld(const KillHeldWeapon& held, KillWeapon* weapon) {
  if (!held.held) return;
  weapon->icon = held.icon;
  // WeaponType 2 is a pistol; any other type counts as a rifle.
  weapon->weaponClass = held.weaponType == kKfPistolType ? kKillWeaponPistol : kKillWeaponRifle;
}

}  // namespace

// Works from the ids and facts alone, without touching the world. With no owner the source is the
// attacker; with an owner, a projectile's or trap's own player comes before the one the damage
// names. Source 7000, owner 6001 and a projectile owned by 6002 give 6002, with the projectile's
// icon and class Item.
uint32_t KillFeed_ResolveAttacker(uint32_t source, uint32_t owner, const KillSourceFacts& f, KillWeapon* weapon) {
  *weapon = KillWeapon{};
  if (owner == kKillPlayerNone) {
    if (!f.sourceExists) return kKillPlayerNone;
    KfHeld(f.sourceWeapon, weapon);
    return source;
  }
  if (!f.ownerExists) return kKillPlayerNone;
  if (source == owner) {
    KfHeld(f.ownerWeapon, weapon);
    return owner;
  }
  if (f.projectile) {
    weapon->icon = f.projectileBlueprint ? f.projectileIcon : 0;
    weapon->weaponClass = f.projectileBlueprint ? kKillWeaponItem : kKillWeaponNone;
    return f.projectileOwner != kKillPlayerNone ? f.projectileOwner : owner;
  }
  if (f.gameEntity) {
    weapon->icon = f.entityEntry ? f.entityIcon : 0;
    weapon->weaponClass = f.entityEntry ? kKillWeaponItem : kKillWeaponNone;
    return f.entityOwnerCharacter != kKillPlayerNone ? f.entityOwnerCharacter : owner;
  }
  // The owner is here but the source is nothing known, perhaps already gone: the owner still gets
  // the kill, under the no-weapon icon.
  weapon->icon = kKillIconNoWeapon;
  weapon->weaponClass = kKillWeaponItem;
  return owner;
}

void KillFeed_SetEnvironment(const KillFeedEnvironment* e) {
  g_kfEnv = e ? *e : kKfGame;
  // A struct with some functions left null gets the game's for those, so the callers need no null
  // test.
  if (!g_kfEnv.now) g_kfEnv.now = kKfGame.now;
  if (!g_kfEnv.localPlayerId) g_kfEnv.localPlayerId = kKfGame.localPlayerId;
  if (!g_kfEnv.localTeam) g_kfEnv.localTeam = kKfGame.localTeam;
  if (!g_kfEnv.teamGame) g_kfEnv.teamGame = kKfGame.teamGame;
  if (!g_kfEnv.distanceExponent) g_kfEnv.distanceExponent = kKfGame.distanceExponent;
}

void KillFeed_Init() {
  // The flag alone is not enough: after a console shutdown and restart the names are gone, and the
  // lookup of the first one makes them register again.
  if (!g_kfRegistered || !Console_FindCommand(kKfNames[0])) {
    g_kfRegistered = true;
    for (uint32_t i = 0; i < kKfKindCount; ++i) {
      g_kfKinds[i] = i;
      Console_RegisterNewCommand(kKfNames[i],
                                 ConsoleCommand_InitUIntArg(new ConsoleCommand, kKfNames[i], &KfCommand, &g_kfKinds[i]));
    }
  }
  // A second Init drops the old ring, so the feed starts empty either way.
  delete g_kfRing;
  g_kfRing = new KfRing;
}

void KillFeed_Free() {
  delete g_kfRing;
  g_kfRing = nullptr;
}

void KillFeed_Clear() {
  if (g_kfRing) *g_kfRing = KfRing{};
}

uint32_t KillFeed_Count() { return g_kfRing ? g_kfRing->count : 0; }

// The pointer looks into the ring. A later insert or expiry can overwrite the slot, and Free or
// Init deletes it, so read it at once and do not keep it.
const KilledMessage* KillFeed_At(uint32_t row) {
  if (!g_kfRing || row >= g_kfRing->count) return nullptr;
  return &g_kfRing->notices[(g_kfRing->newest + row) % kKillFeedNotices];
}

void KillFeed_Update() {
  if (!g_kfRing) return;
  KfRing& r = *g_kfRing;
  const float now = g_kfEnv.now();
  // Starts at the oldest and stops at the first notice still young enough, which is right as long
  // as the clock does not run backwards. A notice exactly 8 s old stays.
  while (r.count > 0 && now - r.notices[r.oldest].time > kKillFeedSeconds) {
    r.notices[r.oldest] = KilledMessage{};
    --r.count;
    r.oldest = (r.oldest + kKillFeedNotices - 1) % kKillFeedNotices;
  }
}

void KillFeed_Add(const KillFeedPlayer* killer, const KillFeedPlayer& victim, uint32_t iconKey, int32_t weaponClass,
                  float distance) {
  if (!g_kfRing) return;
  KilledMessage m;
  m.time = g_kfEnv.now();
  m.localTeam = g_kfEnv.localTeam();
  if (killer) {
    // Written as a negated comparison so that NaN enters too; a plain distance < 0 would let NaN
    // through to the notice.
    if (!(distance >= 0.0f)) {
      distance = 0.0f;
      if (killer->hasPosition && victim.hasPosition) {
        const float dx = killer->position[0] - victim.position[0];
        const float dy = killer->position[1] - victim.position[1];
        const float dz = killer->position[2] - victim.position[2];
        distance = std::sqrt(dx * dx + dy * dy + dz * dz);
      }
    }
    KfCopyName(m.killerName, killer->name);
    m.killerTeam = killer->team;
    m.killerPlayerId = killer->playerId;
    KfCopyName(m.victimName, victim.name);
    m.victimTeam = victim.team;
    m.victimPlayerId = victim.playerId;
    m.weaponIcon = KfIcon(iconKey);
    m.weaponClass = weaponClass;
    // The exponent applies to given and measured distances alike: 100 with exponent 1.05 is stored
    // as about 125.9.
    m.distance = std::pow(distance, g_kfEnv.distanceExponent());
  } else {
    // The dead player takes the killer's fields and the victim name stays empty. The distance
    // argument is ignored and the stored one stays 0.
    KfCopyName(m.killerName, victim.name);
    m.killerTeam = victim.team;
    m.killerPlayerId = victim.playerId;
    m.victimTeam = int32_t(kKillTeamNone);
    m.victimPlayerId = int32_t(kKillPlayerNone);
    m.weaponClass = kKillWeaponNone;
    m.causeFlag = 1;
    // weaponIcon keeps its default key here; KfCommand picks causeIcon whenever causeFlag is set.
    m.causeIcon = KfIcon(iconKey);
  }
  if (MpRules_Tracing()) {
    if (killer)
      Console_PrintfNarrow("Corvane.TraceRules: kill notice: player %d kills player %d, icon %08X, class %d",
                           m.killerPlayerId, m.victimPlayerId, m.weaponIcon.key, m.weaponClass);
    else
      Console_PrintfNarrow("Corvane.TraceRules: kill notice: player %d dies, icon %08X", m.killerPlayerId,
                           m.causeIcon.key);
  }
  KfInsert(m);
}

void KillFeed_OnDeath(uint32_t sourceId, uint32_t ownerId, uint32_t victimCharacter, float distance) {
  PlayerInfo* victimInfo = KfInfoOfCharacter(victimCharacter);
  // The death of a character that belongs to no player makes no notice.
  if (!victimInfo) return;
  const KillFeedPlayer victim = KfPlayerOf(victimInfo, victimCharacter);
  KillWeapon weapon;
  const uint32_t attacker = KillFeed_ResolveAttacker(sourceId, ownerId, KfGather(sourceId, ownerId), &weapon);
  // No attacker, the victim itself, or an attacker that is no player all lead to the killerless
  // notice.
  PlayerInfo* killerInfo =
      attacker == kKillPlayerNone || attacker == victimCharacter ? nullptr : KfInfoOfCharacter(attacker);
  if (killerInfo) {
    const KillFeedPlayer killer = KfPlayerOf(killerInfo, attacker);
    KillFeed_Add(&killer, victim, weapon.icon, weapon.weaponClass, distance);
  } else {
    // The weapon resolved above is dropped here, so a player's own blast shows the no-weapon icon.
    KillFeed_Add(nullptr, victim, kKillIconNoWeapon, kKillWeaponNone, distance);
  }
}
