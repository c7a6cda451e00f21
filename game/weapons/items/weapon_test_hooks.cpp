#include "game/weapons/items/weapon_test_hooks.h"

#include "app/console.h"
#include "app/console_registry.h"
#include "game/characters/actor/actor.h"
#include "game/characters/character/character.h"
#include "game/characters/character/character_registry.h"
#include "game/weapons/items/weapon_base.h"
#include "game/weapons/items/weapon_def.h"
#include "game/weapons/items/weapon_holder.h"

namespace {
// The Character id of a hook's argument; false (with the hook's message)
// for anything else.
bool HookCharacterId(const char* name, const char* value, bool noArgument, uint32_t* id) {
  uint32_t digits = 0;
  const char* p = value;
  *id = 0;
  while (p && *p == ' ') ++p;
  while (p && *p >= '0' && *p <= '9' && digits < 9) *id = *id * 10 + uint32_t(*p++ - '0'), ++digits;
  if (noArgument || !p || !digits || (*p != ' ' && *p != '\0')) {
    Console_PrintfNarrow("%s: give the Character's id", name);
    return false;
  }
  return true;
}

// The firearm a Character holds in its weapon slot, or null.
Firearm* HeldFirearm(WeaponHolder* h) {
  WeaponSlot* slot = h ? WeaponHolder_FindSlot(h, kWeaponGroupWeapon) : nullptr;
  const uint32_t current = slot ? WeaponSlot_StoredCurrent(slot) : 0;
  return current ? Firearm_Cast(WeaponHolder_FindItem(h, current)) : nullptr;
}
WeaponHolder* CharacterHolder(Character* c) { return c ? c->weaponHolder : nullptr; }

bool EmptyMagazine(const char* value, bool noArgument, bool help) {
  if (help) {
    Console_PrintfNarrow("Empties the clip of a Character's firearm: Corvane.Test.EmptyMagazine <id>");
    return true;
  }
  uint32_t id = 0;
  if (!HookCharacterId("Corvane.Test.EmptyMagazine", value, noArgument, &id)) return false;
  Firearm* f = HeldFirearm(CharacterHolder(CharacterRegistry_Find(id)));
  if (!f) {
    Console_PrintfNarrow("Corvane.Test.EmptyMagazine: character %u holds no firearm", id);
    return false;
  }
  f->clipRounds = 0;
  Console_PrintfNarrow("Corvane.Test.EmptyMagazine: character %u firearm %u empty", id, f->id);
  return true;
}

// What this machine's copy of a Character holds: the firearm in hand, its
// clip and the reserve of its ammunition (another machine's copy may say
// otherwise until the owner's messages arrive).
bool ShowWeapons(const char* value, bool noArgument, bool help) {
  if (help) {
    Console_PrintfNarrow("Prints the firearm a Character holds, its clip and reserve: Corvane.Test.Weapons <id>");
    return true;
  }
  uint32_t id = 0;
  if (!HookCharacterId("Corvane.Test.Weapons", value, noArgument, &id)) return false;
  // The Character's holder, else (a copy whose weapons live on the body)
  // its body's.
  WeaponHolder* h = CharacterHolder(CharacterRegistry_Find(id));
  if (!h)
    if (Actor* body = ActorRegistry_Find(id)) h = body->weaponHolder;
  Firearm* f = HeldFirearm(h);
  if (!f) {
    Console_PrintfNarrow("Corvane.Test.Weapons: character %u holds no firearm", id);
    return true;
  }
  const WeaponDef* ammo = h->definitions ? WeaponDefTable_Get(h->definitions, f->props.ammoType) : nullptr;
  Console_PrintfNarrow("Corvane.Test.Weapons: character %u holds %08x, %d rounds, %u in reserve", id, f->id,
                       f->clipRounds, ammo ? WeaponDef_CurrentAmmo(ammo) : 0u);
  return true;
}
}  // namespace

void WeaponTestHooks_Register() {
  if (Console_FindCommand(u"Corvane.Test.EmptyMagazine")) return;
  Console_RegisterNewCommand(u"Corvane.Test.EmptyMagazine",
                             ConsoleCommand_InitStringArg(new ConsoleCommand, u"Corvane.Test.EmptyMagazine", &EmptyMagazine));
  Console_RegisterNewCommand(u"Corvane.Test.Weapons",
                             ConsoleCommand_InitStringArg(new ConsoleCommand, u"Corvane.Test.Weapons", &ShowWeapons));
}
