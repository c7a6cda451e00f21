// The end-to-end runs' hooks: a lethal hit on a Character and the search
// of its corpse.
#include "game/characters/character/character_test_hooks.h"

#include <cstdlib>

#include "animation/services/damage_record.h"
#include "app/console.h"
#include "app/console_registry.h"
#include "entity/objects/physical/physical_object.h"
#include "game/characters/actor/actor.h"
#include "game/characters/character/character.h"
#include "game/characters/character/character_damage.h"
#include "game/characters/character/corpse_loot.h"

namespace {
// A decimal id of at most 9 digits; false for anything else.
bool ParseId(const char*& p, uint32_t* out) {
  while (*p == ' ') ++p;
  uint32_t v = 0, digits = 0;
  while (*p >= '0' && *p <= '9' && digits < 9) v = v * 10 + uint32_t(*p++ - '0'), ++digits;
  if (!digits || (*p != ' ' && *p != '\0')) return false;
  *out = v;
  return true;
}

bool KillCharacter(const char* value, bool noArgument, bool help) {
  if (help) {
    Console_PrintfNarrow("Kills a Character and its body with a lethal hit: Corvane.Test.KillCharacter <id>");
    return true;
  }
  uint32_t id = 0;
  if (noArgument || !value || !ParseId(value, &id)) {
    Console_PrintfNarrow("Corvane.Test.KillCharacter: give the Character's id");
    return false;
  }
  Character* c = CharacterRegistry_Find(id);
  if (!c) {
    Console_PrintfNarrow("Corvane.Test.KillCharacter: no Character %u", id);
    return false;
  }
  // The hit lands whatever the level made of the soldier's damage switch.
  c->localFlags |= kPhysLocalDamageable;
  DamageRecord r;
  r.header[0] = 0;
  r.header[1] = kEntityGuidNone;
  r.header[2] = id;
  DamageRecord_SetAmount(&r, c->GetHealth() + 1.0f);
  DamageRecord_SetDirection(&r, Vec3{0, 0, 1});
  DamageRecord_SetHitPoint(&r, c->GetWorldPosition());
  DamageRecord_SetHitPart(&r, -1);
  // The Character's own damage step: the death reaches the body through
  // its sync and the hit's message, as a bullet's would.
  c->ApplyDamageRecord(r, false, 0);
  Actor* body = Character_FindBody(c);
  Console_PrintfNarrow("Corvane.Test.KillCharacter: character %u health %.1f, body %s", id, double(c->GetHealth()),
                       body ? (Actor_IsDead(body) ? "dead" : "alive") : "missing");
  return true;
}

bool SearchCorpse(const char* value, bool noArgument, bool help) {
  if (help) {
    Console_PrintfNarrow("Searches a corpse as the interaction search would: Corvane.Test.SearchCorpse <searcher> <corpse>");
    return true;
  }
  uint32_t searcherId = 0, corpseId = 0;
  if (noArgument || !value || !ParseId(value, &searcherId) || !ParseId(value, &corpseId)) {
    Console_PrintfNarrow("Corvane.Test.SearchCorpse: give the searcher's and the corpse's ids");
    return false;
  }
  Actor* searcher = ActorRegistry_Find(searcherId);
  Actor* corpse = ActorRegistry_Find(corpseId);
  if (!searcher || !corpse || searcher == corpse) {
    Console_PrintfNarrow("Corvane.Test.SearchCorpse: no such bodies");
    return false;
  }
  // What the interaction search offers: a dead body, unsearched and unclaimed.
  if (!Actor_IsDead(corpse) || (corpse->flags & kActorFlagSearched) || corpse->claimId != kEntityGuidNone) {
    Console_PrintfNarrow("Corvane.Test.SearchCorpse: corpse %u not offered (%s)", corpseId,
                         !Actor_IsDead(corpse) ? "alive" : (corpse->flags & kActorFlagSearched) ? "searched" : "claimed");
    return true;
  }
  searcher->searchTargetId = corpseId;
  searcher->searchActive = 1;
  Actor_SearchCorpse(searcher);
  Console_PrintfNarrow("Corvane.Test.SearchCorpse: corpse %u searched by %u (%s)", corpseId, searcherId,
                       (corpse->flags & kActorFlagSearched) ? "marked" : "unmarked");
  return true;
}
}  // namespace

void CharacterTestHooks_Register() {
  Console_RegisterNewCommand(u"Corvane.Test.KillCharacter", ConsoleCommand_InitStringArg(
                                                                new ConsoleCommand, u"Corvane.Test.KillCharacter",
                                                                &KillCharacter));
  Console_RegisterNewCommand(u"Corvane.Test.SearchCorpse", ConsoleCommand_InitStringArg(
                                                               new ConsoleCommand, u"Corvane.Test.SearchCorpse",
                                                               &SearchCorpse));
}
