// The end-to-end runs' hooks: a lethal hit on a Character, the search of
// its corpse and a body set down at a place of the level.
#include "game/characters/character/character_test_hooks.h"

#include <cstdlib>

#include "animation/services/damage_record.h"
#include "app/console.h"
#include "app/console_registry.h"
#include "entity/objects/physical/physical_object.h"
#include "foundation/math/matrix3.h"
#include "foundation/time/clock.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_damage.h"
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
  Character_ApplyDamage(c, r, 0, 0);
  Actor* body = Character_FindBody(c);
  if (body && !c->IsAlive()) {
    GameObject_SetHealthAt(body, 0.0f, GameClock_Time());
    Actor_OnDamaged(body, r, true);
    Actor_OnKilled(body, r);
  }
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
// A coordinate: an optional sign, digits, an optional fraction; false for
// anything else and for magnitudes beyond 100000 m.
bool ParseCoordinate(const char*& p, float* out) {
  while (*p == ' ') ++p;
  char* end = nullptr;
  const double v = std::strtod(p, &end);
  if (end == p || (*end != ' ' && *end != '\0') || !(v > -100000.0 && v < 100000.0)) return false;
  p = end;
  *out = float(v);
  return true;
}

bool PlaceCharacter(const char* value, bool noArgument, bool help) {
  if (help) {
    Console_PrintfNarrow("Sets a living body down at a place of the level: Corvane.Test.PlaceCharacter <id> <x> <y> <z>");
    return true;
  }
  uint32_t id = 0;
  Vec3 at{};
  if (noArgument || !value || !ParseId(value, &id) || !ParseCoordinate(value, &at.x) ||
      !ParseCoordinate(value, &at.y) || !ParseCoordinate(value, &at.z)) {
    Console_PrintfNarrow("Corvane.Test.PlaceCharacter: give the body's id and three coordinates");
    return false;
  }
  Actor* body = ActorRegistry_Find(id);
  if (!body || Actor_IsDead(body)) {
    Console_PrintfNarrow("Corvane.Test.PlaceCharacter: no living body %u", id);
    return false;
  }
  body->SetTransform(at, Matrix3_Identity());
  const Vec3 now = body->GetPosition();
  Console_PrintfNarrow("Corvane.Test.PlaceCharacter: body %u at %.2f %.2f %.2f", id, double(now.x), double(now.y),
                       double(now.z));
  return true;
}
}  // namespace

void CharacterTestHooks_Register() {
  Console_RegisterNewCommand(u"Corvane.Test.PlaceCharacter", ConsoleCommand_InitStringArg(
                                                                 new ConsoleCommand, u"Corvane.Test.PlaceCharacter",
                                                                 &PlaceCharacter));
  Console_RegisterNewCommand(u"Corvane.Test.KillCharacter", ConsoleCommand_InitStringArg(
                                                                new ConsoleCommand, u"Corvane.Test.KillCharacter",
                                                                &KillCharacter));
  Console_RegisterNewCommand(u"Corvane.Test.SearchCorpse", ConsoleCommand_InitStringArg(
                                                               new ConsoleCommand, u"Corvane.Test.SearchCorpse",
                                                               &SearchCorpse));
}
