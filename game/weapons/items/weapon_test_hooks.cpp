#include "game/weapons/items/weapon_test_hooks.h"

#include "app/console.h"
#include "app/console_registry.h"
#include "game/characters/character/character.h"
#include "game/characters/character/character_registry.h"
#include "game/weapons/items/weapon_base.h"
#include "game/weapons/items/weapon_holder.h"

namespace {
bool EmptyMagazine(const char* value, bool noArgument, bool help) {
  if (help) {
    Console_PrintfNarrow("Empties the clip of a Character's firearm: Corvane.Test.EmptyMagazine <id>");
    return true;
  }
  uint32_t id = 0, digits = 0;
  const char* p = value;
  while (p && *p == ' ') ++p;
  while (p && *p >= '0' && *p <= '9' && digits < 9) id = id * 10 + uint32_t(*p++ - '0'), ++digits;
  if (noArgument || !p || !digits || (*p != ' ' && *p != '\0')) {
    Console_PrintfNarrow("Corvane.Test.EmptyMagazine: give the Character's id");
    return false;
  }
  Character* c = CharacterRegistry_Find(id);
  WeaponSlot* slot = c && c->weaponHolder ? WeaponHolder_FindSlot(c->weaponHolder, kWeaponGroupWeapon) : nullptr;
  const uint32_t current = slot ? WeaponSlot_StoredCurrent(slot) : 0;
  Firearm* f = current ? Firearm_Cast(WeaponHolder_FindItem(c->weaponHolder, current)) : nullptr;
  if (!f) {
    Console_PrintfNarrow("Corvane.Test.EmptyMagazine: character %u holds no firearm", id);
    return false;
  }
  f->clipRounds = 0;
  Console_PrintfNarrow("Corvane.Test.EmptyMagazine: character %u firearm %u empty", id, f->id);
  return true;
}
}  // namespace

void WeaponTestHooks_Register() {
  if (Console_FindCommand(u"Corvane.Test.EmptyMagazine")) return;
  Console_RegisterNewCommand(u"Corvane.Test.EmptyMagazine",
                             ConsoleCommand_InitStringArg(new ConsoleCommand, u"Corvane.Test.EmptyMagazine", &EmptyMagazine));
}
