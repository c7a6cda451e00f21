/*
 * Picks where a player's new character stands and carries out the spawn. MpGame_SpawnPlayer
 * settles what happens to the player's old character, takes one SpawnWorld snapshot, lets one
 * scoring rule pick an index into its points, then places, arms and binds the character in that
 * order. The scoring functions read just the snapshot and their arguments, so they run without a
 * level, though several advance the shared random generator. Spawning also depends on the host's
 * per-player record, which supplies the loadout and the team-change mark. The flag base table at
 * the end is separate state that the scoring does not read.
 */
#include "game/multiplayer/messages/spawn_choice.h"

#include <cmath>

#include "app/console.h"
#include "entity/core/entity_core.h"
#include "entity/core/entity_globals.h"
#include "entity/core/entity_set.h"
#include "entity/engine_classes/nodes/start_point.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/time/random.h"
#include "game/characters/actor/actor.h"
#include "game/characters/character/character.h"
#include "game/characters/shared/trap_registry.h"
#include "game/entities/objects/trap.h"
#include "game/entities/players/player_info.h"
#include "game/entities/players/player_record.h"
#include "game/flow/levels/game_type.h"
#include "game/multiplayer/base/server_settings.h"
#include "game/multiplayer/messages/mp_game_messages.h"
#include "game/multiplayer/players/player_loadout.h"
#include "game/multiplayer/rules/mp_rules.h"
#include "resources/blueprint.h"

namespace {
constexpr uint32_t kAttrCoopSlot = 0xC53E9AE1u;
constexpr uint32_t kAttrTeam = 0xB839428Fu;
constexpr uint32_t kAttrPosture = 0xCACDB730u;
constexpr uint32_t kAdversarialEntry = 0x71984555u;
constexpr uint32_t kAttrCharacterEntry = 0x0585A9F5u;
// Where a start point names no soldier: this property of this blueprint.
constexpr uint32_t kFallbackSoldierBlueprint = 0xA328FE6Eu;
constexpr uint32_t kFallbackSoldierProperty = 0x002E06D1u;
// Degrees in one radian (180 / pi), since std::acos answers radians.
constexpr float kDegrees = 57.295776f;

// The cost of standing in someone's line of sight, from the cosine between their facing and the
// direction to the point. Dead ahead (1.0) costs 37.5; at 0.9 the angle is about 25.8 degrees and
// the cost about 11.7; at 0.8 or below it is 0. The negated test also sends a NaN to 0.
float ScLookPenalty(float dot) {
  if (!(dot > 0.8f)) return 0.0f;
  // Rounding can push the dot of two unit vectors just above 1, where acos answers NaN, so it is
  // capped first.
  return 37.5f - std::acos(dot < 1.0f ? dot : 1.0f) * kDegrees;
}
uint32_t ScDraw() { return Random_Next() >> 1; }
// The game types in which flag positions take part in the scores.
bool ScFlagTypes(uint32_t type) { return type == 8 || type == 12; }

// Sorted candidates: one of the first k by a draw.
int32_t ScPickAmong(std::vector<float>& scores, std::vector<int32_t>& idx, uint32_t most) {
  // Sorts the caller's vectors in place, so any per-point copy of the scores has to be made before
  // this call.
  SpawnChoice_SortDescending(scores.data(), idx.data(), uint32_t(scores.size()));
  const uint32_t n = uint32_t(scores.size());
  // With no candidates k is 1 rather than 0, which keeps the modulo below valid; the draw is still
  // consumed and the answer is -1. With 3 candidates and most 6, k is 3.
  const uint32_t k = n > most ? most : (n ? n : 1);
  const uint32_t pick = ScDraw() % k;
  return n ? idx[pick] : -1;
}
}  // namespace

void SpawnChoice_SortDescending(float* scores, int32_t* indexes, uint32_t count) {
  bool swapped = true;
  while (swapped && count > 1) {
    swapped = false;
    for (uint32_t i = 0; i + 1 < count; ++i) {
      // Only a strictly greater score moves up. Equal scores keep their order, so ties go to the
      // earlier start point, and the loop is sure to end; a >= here would swap equal pairs
      // forever.
      if (!(scores[i + 1] > scores[i])) continue;
      const float s = scores[i];
      scores[i] = scores[i + 1];
      scores[i + 1] = s;
      const int32_t x = indexes[i];
      indexes[i] = indexes[i + 1];
      indexes[i + 1] = x;
      swapped = true;
    }
  }
}

// Compares squared distances, so the radius is 3 units, and a trap at exactly 3 does not count.
bool SpawnScore_TrapNear(const SpawnWorld& w, const Vec3& point) {
  for (const Vec3& t : w.traps)
    if (Vec3_DistanceSq(t, point) < kSpawnTrapRadiusSq) return true;
  return false;
}

// No random draw here: the result depends on the world alone. A free point scores 999, or 1499
// when its slot matches, and a crowded one drops to -999. A free point of the other slot therefore
// beats a crowded one of the right slot, and if every point is crowded the first is still
// answered.
int32_t SpawnScore_Coop(const SpawnWorld& w, int32_t coopSlot, uint32_t ownCharacter) {
  std::vector<float> scores;
  std::vector<int32_t> idx;
  for (uint32_t i = 0; i < w.points.size(); ++i) {
    scores.push_back(999.0f + (w.points[i].coopSlot == coopSlot ? 500.0f : 0.0f));
    idx.push_back(int32_t(i));
  }
  for (const SpawnActor& a : w.actors) {
    // The player's previous character must not block the point it stands on.
    if (a.characterId == ownCharacter) continue;
    for (uint32_t i = 0; i < w.points.size(); ++i)
      if (Vec3_Length(Vec3_Sub(w.points[i].position, a.position)) < kSpawnCrowdRadius) scores[i] = -999.0f;
  }
  if (scores.empty()) return -1;
  SpawnChoice_SortDescending(scores.data(), idx.data(), uint32_t(scores.size()));
  return idx[0];
}

// Each point keeps its worst case over the other characters: distance less the look penalty. A
// point 20 units straight ahead of someone scores 20 - 37.5 = -17.5, while one 20 units behind
// scores 20, so the hidden one wins. The choice is a draw among the best six.
int32_t SpawnScore_FreeForAll(const SpawnWorld& w, uint32_t newCharacterId, std::vector<float>* out) {
  std::vector<float> scores(w.points.size(), 999.0f);
  std::vector<int32_t> idx;
  for (uint32_t i = 0; i < w.points.size(); ++i) idx.push_back(int32_t(i));
  for (const SpawnActor& a : w.actors) {
    if (a.characterId == newCharacterId) continue;
    Vec3 from = a.position;
    // Lowers the origin by 1.5 units before both the distance and the direction to the point are
    // taken.
    from.y -= 1.5f;
    Vec3 facing = a.facing;
    Vec3_Normalize(&facing);
    for (uint32_t i = 0; i < w.points.size(); ++i) {
      Vec3 d = Vec3_Sub(w.points[i].position, from);
      // Normalizing hands back the former length, so g is the distance and d is left as the unit
      // direction the dot product needs.
      const float g = Vec3_Normalize(&d);
      float h = ScLookPenalty(Vec3_Dot(d, facing));
      // A trap replaces the look penalty instead of adding to it; 500 far outweighs the 37.5 a
      // look can cost.
      if (w.adversarial && SpawnScore_TrapNear(w, w.points[i].position)) h = 500.0f;
      if (g - h < scores[i]) scores[i] = g - h;
    }
  }
  if (ScFlagTypes(w.gameType)) {
    for (const SpawnFlag& f : w.flags)
      for (uint32_t i = 0; i < w.points.size(); ++i) {
        const float d = Vec3_Length(Vec3_Sub(f.position, w.points[i].position));
        // A nearby flag can only lower a score, never raise it.
        if (d < scores[i]) scores[i] = d;
      }
  }
  // Copied before the sort, so entry i still belongs to start point i.
  if (out) *out = scores;
  return ScPickAmong(scores, idx, 6);
}

int32_t SpawnScore_TeamSide(const SpawnWorld& w, uint32_t team, uint32_t ownCharacter, uint32_t count) {
  std::vector<int32_t> list;
  // Caps the candidates at just over half the points: for a count of 8, the first 5 suitable ones
  // in registry order. Later points of the side are not looked at once the list is full.
  const uint32_t most = count / 2 + 1;
  for (uint32_t i = 0; i < w.points.size() && list.size() < most; ++i) {
    const SpawnPoint& p = w.points[i];
    // Unlike the team rule, points without a blueprint or without a team are not open to everyone
    // here.
    if (!p.hasBlueprint || p.teamPlusOne != int32_t(team) + 1) continue;
    bool crowded = false;
    for (const SpawnActor& a : w.actors)
      if (a.characterId != ownCharacter && Vec3_Length(Vec3_Sub(p.position, a.position)) < kSpawnCrowdRadius)
        crowded = true;
    if (!crowded) list.push_back(int32_t(i));
  }
  // Falls back to the first point, without a draw, when the side has no free one.
  // MpGame_SpawnPlayer comes here with two points or more, so index 0 exists.
  if (list.empty()) return 0;
  return list[ScDraw() % list.size()];
}

// A point's score is its attraction h less its danger d. Teammates and the own flag at its base
// raise h; enemies, enemy flags and traps raise d. Points of other teams are left out altogether,
// so scores, idx and crowded run in parallel by candidate, and idx leads back to the start point.
int32_t SpawnScore_Team(const SpawnWorld& w, uint32_t team, uint32_t ownCharacter, std::vector<float>* out) {
  std::vector<float> scores;
  std::vector<int32_t> idx;
  std::vector<bool> crowded;
  for (uint32_t i = 0; i < w.points.size(); ++i) {
    const SpawnPoint& p = w.points[i];
    // Values outside 1 to 4 open the point to every team. A player without a record has team 4,
    // which would need the value 5, so only these open points are left to them.
    const bool anyTeam = !p.hasBlueprint || p.teamPlusOne < 1 || p.teamPlusOne > 4;
    if (!anyTeam && p.teamPlusOne != int32_t(team) + 1) continue;
    float h = 0.0f, d = 0.0f;
    bool taken = false;
    for (const SpawnActor& a : w.actors) {
      if (a.characterId == ownCharacter || a.flagged23) continue;
      const Vec3 to = Vec3_Sub(p.position, a.position);
      const float o = Vec3_Length(to);
      if (o < kSpawnCrowdRadius) {
        h = -999.0f;
        d = 0.0f;
        taken = true;
        break;
      }
      if (a.team == team) {
        // Falls off linearly from 50: a teammate 25 units away adds 25, one at 50 or more adds
        // nothing.
        if (o < 50.0f) h += (1.0f - o * 0.02f) * 50.0f;
      } else {
        Vec3 facing = a.facing;
        Vec3_Normalize(&facing);
        Vec3 dir = to;
        Vec3_Normalize(&dir);
        // The factor is 1 / 37.5, which scales the look penalty to at most 1. Being seen thus
        // weighs far less here than in the free-for-all rule.
        d += ScLookPenalty(Vec3_Dot(dir, facing)) * 0.026666667f;
        // Falls off with the square: an enemy 50 units away costs 0.25 * 75 = 18.75, one at 10
        // units 60.75.
        if (o < 100.0f) d += (1.0f - o * 0.01f) * (1.0f - o * 0.01f) * 75.0f;
      }
    }
    if (ScFlagTypes(w.gameType)) {
      for (const SpawnFlag& f : w.flags) {
        if (f.disabled) continue;
        const float fw = Vec3_Length(Vec3_Sub(f.position, p.position));
        if (f.team == team) {
          // The own flag helps only while at its base: 100 units away it adds 15, and from 200 on
          // nothing.
          if (f.atBase && fw < 200.0f) h += (1.0f - fw * 0.005f) * 30.0f;
        } else if (fw < 100.0f) {
          // Enemy flags repel four times as strongly as enemy soldiers do: 75 at 50 units.
          d += (1.0f - fw * 0.01f) * (1.0f - fw * 0.01f) * 300.0f;
        }
      }
    }
    scores.push_back(SpawnScore_TrapNear(w, p.position) ? h - (d + 500.0f) : h - d);
    idx.push_back(int32_t(i));
    crowded.push_back(taken);
  }
  // Holds one score per candidate, crowded ones included, in candidate order. It can be shorter
  // than the list of points.
  if (out) *out = scores;
  // A point another player's soldier stands on is taken only when every
  // candidate is: with four candidates or fewer the draw among the best
  // four would otherwise put two soldiers into each other (the second
  // stood inside the first, whose body took the shots at him).
  bool anyFree = false;
  for (bool c : crowded) anyFree = anyFree || !c;
  if (anyFree) {
    uint32_t kept = 0;
    // Compacts both arrays in place. kept never passes i, so no entry is overwritten before it has
    // been read.
    for (uint32_t i = 0; i < crowded.size(); ++i) {
      if (crowded[i]) continue;
      scores[kept] = scores[i];
      idx[kept] = idx[i];
      ++kept;
    }
    scores.resize(kept);
    idx.resize(kept);
  }
  if (ScFlagTypes(w.gameType)) {
    SpawnChoice_SortDescending(scores.data(), idx.data(), uint32_t(scores.size()));
    // The value is dropped, but the generator still advances by one, as it does in ScPickAmong, so
    // both branches use up the same number of draws.
    ScDraw();
    return scores.empty() ? -1 : idx[0];
  }
  return ScPickAmong(scores, idx, 4);
}

// The fallback that needs no scoring: the first point with slot 0 or without a blueprint, else the
// first of all. Points that set no slot read as 0 and so qualify.
int32_t SpawnScore_DefaultIndex(const SpawnWorld& w) {
  if (w.points.empty()) return -1;
  for (uint32_t i = 0; i < w.points.size(); ++i)
    if (w.points[i].coopSlot == 0 || !w.points[i].hasBlueprint) return int32_t(i);
  return 0;
}

void SpawnWorld_Gather(SpawnWorld* w) {
  *w = SpawnWorld{};
  w->gameType = GameType_Current();
  w->adversarial = !GameType_IsSinglePlayer() && GameType_IsAdversarial();
  // The registry is read by ordinal until it answers null, so the position in points equals that
  // ordinal. Skipping an entry here would break the match with the answered index.
  for (uint32_t n = 0;; ++n) {
    StartPointEntity* e = StartPoint_FindNthRunning(n);
    if (!e) break;
    SpawnPoint p;
    p.position = e->position;
    p.rotation = e->rotation;
    const AttribSet* set = e->blueprintKey ? Blueprint_FindProperty(e->blueprintKey, e->blueprintEntry) : nullptr;
    p.hasBlueprint = set != nullptr;
    p.coopSlot = AttribSet_GetInt(set, kAttrCoopSlot, 0);
    p.teamPlusOne = AttribSet_GetInt(set, kAttrTeam, 0);
    // Only the soldier's own attributes fall back to the default blueprint. Slot and team stay
    // with the point's set, and hasBlueprint stays false, because the scoring rules treat such
    // points differently.
    const AttribSet* soldier = set ? set : Blueprint_FindProperty(kFallbackSoldierBlueprint, kFallbackSoldierProperty);
    p.characterEntry = AttribSet_GetHash(soldier, kAttrCharacterEntry, 0);
    p.posture = uint32_t(AttribSet_GetInt(soldier, kAttrPosture, 2));
    w->points.push_back(p);
  }
  PlayerInfoEntity* list[64];
  const uint32_t n = PlayerInfoEntities_List(list, 64);
  for (uint32_t i = 0; i < n; ++i) {
    Character* c = list[i]->playerId != kPlayerIdNone ? CharacterRegistry_Find(list[i]->playerId) : nullptr;
    Actor* body = c ? Character_FindBody(c) : nullptr;
    // A character spawned this frame has no body yet (it gets it when it is
    // announced): it stands at its own transform, so that a second spawn of
    // the same frame does not pick its start point again.
    if (!c || !(body ? body->GetHealth() > 0.0f : c->GetHealth() > 0.0f)) continue;
    SpawnActor a;
    a.position = body ? body->GetPosition() : c->GetWorldPosition();
    // Column 2 of the orientation serves as the facing direction for the look penalties.
    a.facing = Matrix3_Column(body ? body->GetOrientation() : c->GetOrientation(), 2);
    a.characterId = c->guid;
    // 4 lies outside the real teams 0 to 3. Two characters without a record compare as the same
    // team under the team rule.
    a.team = list[i]->record ? list[i]->record->team : 4u;
    a.flagged23 = (c->modeFlags & kCharModeMarkedLive) != 0;
    w->actors.push_back(a);
  }
  SpawnWorld_GatherFlags(w);
}

bool SpawnChoice_IsTrapNear(const Vec3& point) { return Traps_RunningNear(point, kTrapSpawnPenaltyRadius); }

void SpawnChoice_RemovePlayerTraps(uint32_t playerId) {
  const uint8_t request[2] = {1, 0};
  Traps_OnSpawnRequest(playerId, request, 2);
}

namespace {
// Answers 4, no team, when the entity or its record is absent.
uint32_t ScPlayerTeam(const PlayerInfoEntity* e) { return e && e->record ? e->record->team : 4u; }
// Roles 0 and 1 are used as the slot directly. Any other role, or no record, falls back to the
// lowest bit of the guid, so neighbouring ids get different slots: guid 5 gives 1, guid 6 gives 0.
int32_t ScPlayerSlot(const PlayerInfoEntity* e) {
  return e && e->record && e->record->role < 2 ? int32_t(e->record->role) : int32_t(e ? (e->guid & 1u) : 0u);
}
uint32_t ScOwnCharacter(const PlayerInfoEntity* e) { return e ? e->playerId : 999u; }
}  // namespace

int32_t SpawnChoice_Coop(PlayerInfoEntity* e, uint32_t) {
  SpawnWorld w;
  SpawnWorld_Gather(&w);
  return SpawnScore_Coop(w, ScPlayerSlot(e), ScOwnCharacter(e));
}
int32_t SpawnChoice_FreeForAll(uint32_t newCharacterId, uint32_t) {
  SpawnWorld w;
  SpawnWorld_Gather(&w);
  return SpawnScore_FreeForAll(w, newCharacterId);
}
int32_t SpawnChoice_TeamSide(PlayerInfoEntity* e, uint32_t count) {
  SpawnWorld w;
  SpawnWorld_Gather(&w);
  return SpawnScore_TeamSide(w, ScPlayerTeam(e), ScOwnCharacter(e), count);
}
int32_t SpawnChoice_Team(PlayerInfoEntity* e, uint32_t) {
  SpawnWorld w;
  SpawnWorld_Gather(&w);
  return SpawnScore_Team(w, ScPlayerTeam(e), ScOwnCharacter(e));
}
int32_t SpawnChoice_DefaultIndex() {
  SpawnWorld w;
  SpawnWorld_Gather(&w);
  return SpawnScore_DefaultIndex(w);
}

namespace {
// The player's character: the one its entity controls, else a character
// of the level placed as the player's (the host's first player has one).
Character* ScPlayerCharacter(const PlayerInfoEntity* info) {
  // Once the entity has an id, only that character counts, even if the lookup finds none; the walk
  // below is for players not yet bound.
  if (info->playerId != kPlayerIdNone) return CharacterRegistry_Find(info->playerId);
  EntitySetListWalk walk(CharacterRegistry(), true);
  while (void* e = walk.Next()) {
    Character* c = static_cast<Character*>(static_cast<Entity*>(e));
    if (c->playerInfoId == info->guid && !Character_IsCorpse(c)) return c;
  }
  return nullptr;
}
}  // namespace

namespace {
MpSpawnHook g_spawnHook = nullptr;
}  // namespace
void MpGame_SetSpawnHook(MpSpawnHook hook) { g_spawnHook = hook; }

// Runs only as far as its checks allow: a null answer before the creation step leaves the binding
// and the team-change mark untouched, so a later call can try again.
Actor* MpGame_SpawnPlayer(uint32_t playerId, bool force) {
  // The hook replaces the whole operation, lookups and checks included.
  if (g_spawnHook) return g_spawnHook(playerId, force);
  PlayerInfoEntity* info = PlayerInfoEntity_Find(playerId, true);
  if (!info) return nullptr;
  MpHostPlayer* host = MpHostPlayer_Get(playerId);
  // A character of the level placed as the player's, not yet its own, is
  // taken as the new one: it goes to the chosen start point.
  bool adopt = false;
  Character* old = ScPlayerCharacter(info);
  if (old) {
    Actor* body = Character_FindBody(old);
    // A pending team change counts as not being up, so such a player gets a new character without
    // force.
    const bool up = body && !Actor_IsDead(body) && body->GetHealth() > 0.0f && !(host && host->TeamChanged);
    if (up && !force) {
      // A bound living character refuses the spawn; an unbound one is adopted and merely moved.
      if (info->playerId != kPlayerIdNone) return nullptr;
      adopt = true;
    } else if (force) {
      Entity_DestroyAndReplicate(old);
    }
  }
  SpawnWorld w;
  // Taken after the old character is dealt with and before the new one exists, so one snapshot
  // serves the whole choice.
  SpawnWorld_Gather(&w);
  EntityGuid guid = kEntityGuidNone;
  Character* c = nullptr;
  if (adopt) {
    c = old;
    guid = old->guid;
  } else {
    guid = EntityGuid_TakeDynamic();
    Character_Create(guid);
    c = CharacterRegistry_Find(guid);
  }
  if (!c) return nullptr;
  // The entity is not yet rebound, so for a new character this is still the previous one's id,
  // which the rules then ignore. An adopted character has no binding yet and passes its own guid.
  const uint32_t own = adopt ? guid : ScOwnCharacter(info);
  // This stands in single player and with fewer than two points; the rules below replace it
  // otherwise.
  int32_t index = SpawnScore_DefaultIndex(w);
  const uint32_t count = uint32_t(w.points.size());
  if (!GameType_IsSinglePlayer() && count >= 2) {
    const uint32_t type = GameType_Current();
    if (!w.adversarial) index = SpawnScore_Coop(w, ScPlayerSlot(info), own);
    else if (!GameType_IsTeamGame(type)) index = SpawnScore_FreeForAll(w, guid);
    else if ((type == 4 || type == 6) && ServerSettings_Active()->NoCross)
      index = SpawnScore_TeamSide(w, ScPlayerTeam(info), own, count);
    else index = SpawnScore_Team(w, ScPlayerTeam(info), own);
  }
  Vec3 position{0, 0, 0};
  Matrix3 rotation = Matrix3_Identity();
  // With no start point the index is -1 and the character goes to the origin, unrotated.
  if (index >= 0 && uint32_t(index) < count) {
    position = w.points[uint32_t(index)].position;
    rotation = w.points[uint32_t(index)].rotation;
  }
  // The entry must be set before EntityCore_ApplyOwnBlueprint below reads it. An adopted character
  // keeps the entry it came with.
  if (w.adversarial && !adopt) c->blueprintEntry = kAdversarialEntry;
  const SpawnPoint* point = index >= 0 && uint32_t(index) < count ? &w.points[uint32_t(index)] : nullptr;
  if (!w.adversarial && !adopt && point && point->characterEntry) c->blueprintEntry = point->characterEntry;
  c->SetTransform(position, rotation, true);
  c->SetOrientation(rotation);
  // A stored loadout counts only if it was marked valid and its first choice is not zero;
  // otherwise the character keeps what its blueprint gave it.
  const bool loadout = host && host->Loadout.Valid && host->Loadout.Choices[0] != 0;
  if (!adopt) {
    // A new character takes its blueprint entry (health, model, loadout)
    // and its weapons before the binding announces it to every machine:
    // a body reads only the first state it is sent, weapons and all. It is
    // armed as the player's (game type 13 arms by the player's side).
    EntityCore_ApplyOwnBlueprint(c);
    if (loadout) PlayerLoadout_Apply(&c->loadout, host->Loadout);
    Character_EquipLoadoutOf(c, info->guid);
    if (!w.adversarial && point) Character_SetPosture(c, point->posture);
  }
  PlayerInfoEntity_SetActor(info, guid);
  // An adopted character did not go through the arming above, so a stored loadout is applied to it
  // here.
  if (adopt && loadout) PlayerLoadout_Apply(&c->loadout, host->Loadout);
  if (!adopt) c->EnableUpdates();
  // Cleared only once the new character is bound; clearing it earlier would lose the mark when
  // creation fails.
  if (host) host->TeamChanged = 0;
  if (MpRules_Tracing())
    Console_PrintfNarrow("Corvane.TraceRules: player %u spawns character %u at start point %d (%.2f %.2f %.2f)",
                         playerId, guid, index, double(position.x), double(position.y), double(position.z));
  // Can be null although the spawn went through, since a character may not have its body yet.
  return Character_FindBody(c);
}

namespace {
// The separate set mark lets a base at the origin be told from one never placed.
struct FlagBaseRecord {
  Vec3 position{0, 0, 0};
  bool set = false;
};
constexpr uint32_t kFlagBaseTeams = 4;
FlagBaseRecord g_flagBases[kFlagBaseTeams];
}  // namespace

void MpFlags_SetBase(uint32_t team, const Vec3& position) {
  // Teams from 4 up, the no-team value included, are ignored without a message.
  if (team >= kFlagBaseTeams) return;
  g_flagBases[team].position = position;
  g_flagBases[team].set = true;
}

// Leaves out untouched when it answers false. A null out merely asks whether the base is set.
bool MpFlags_GetBase(uint32_t team, Vec3* out) {
  if (team >= kFlagBaseTeams || !g_flagBases[team].set) return false;
  if (out) *out = g_flagBases[team].position;
  return true;
}

void MpFlags_ClearBases() {
  for (FlagBaseRecord& b : g_flagBases) b = FlagBaseRecord{};
}
