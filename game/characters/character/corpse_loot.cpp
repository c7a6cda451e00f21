// The corpse loot of a searched body and the team markers of bodies.
#include "game/characters/character/corpse_loot.h"

#include "animation/model/attach_node.h"
#include "animation/model/model_instance.h"
#include "animation/playback/anim_set.h"
#include "animation/playback/blend_link.h"
#include "animation/services/game_player_local.h"
#include "game/characters/services/game_weapons_slots.h"
#include "game/characters/services/game_weapons_pickups.h"
#include "entity/core/entity_set.h"
#include "entity/objects/child_object_table.h"
#include "entity/objects/services/object_services.h"
#include "foundation/containers/array.h"
#include "foundation/time/random.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/time/clock.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_interaction.h"
#include "game/characters/character/character_damage.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_pickup_notices.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_game_settings.h"
#include "game/flow/services/game_multiplayer_teams.h"
#include "network/base/net_message.h"
#include "resources/blueprint.h"
#include "resources/services/audio_service.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_particles.h"

namespace {
// Settles what a body gets from the corpse it searches and hangs the team markers on bodies.
// Actor_SearchCorpse marks the corpse and posts the search message first, then either refills an
// empty main weapon or draws one entry by weight from the corpse's loadout. For a drawn entry the
// weapon holder takes the amount by address, and what stands there afterwards decides whether the
// HUD reports a gain or a full slot. The marker functions work on the body's child table under
// shared marker keys, so one can delete what another attached.
constexpr uint32_t kPromptTaken = 63;
constexpr uint32_t kPromptFull = 64;
constexpr uint32_t kItemNoticeLine = 66;
// Entries past this are ignored; the weight array holds one more, for the searcher's own main
// weapon.
constexpr uint32_t kMaxLootEntries = 64;

void LootPostSearched(Actor* s) {
  NetMessage* m = NetMessage_Alloc(kCorpseSearchedType, 0, s->classId, nullptr);
  if (!m) return;
  m->destination = kNetDestLocalObject;
  m->target = s->searchTargetId == kEntityGuidNone ? s->guid : s->searchTargetId;
  m->flags |= kNetMessageReliable;
  m->time = GameClock_Time();
  NetMessage_Route(m, true, true);
}

// Tells the two kinds of loot key apart: a key without an entry here, or with weapon type 0, is
// taken for a weapon definition.
bool LootIsItem(uint32_t key) {
  const AttribSet* set = Blueprint_FindProperty(kLootItemBlueprint, key);
  return set && AttribSet_GetInt(set, kLootItemWeaponType, 0) != 0;
}

// A weapon entry: the count added to the weapon's item; true when given.
bool LootGiveWeapon(WeaponHolder* h, uint32_t itemId, int32_t count) {
  GameWeaponsPickups* w = GameWeaponsPickups_Get();
  HudPickupNotices* hud = HudPickupNotices_Get();
  w->WeaponSlot_Add(h, kWeaponGroupWeapon, itemId, &count, 1, 1);
  // The slot call may change count through its pointer, so this tests what came back, not what was
  // asked for.
  if (count != 0) {
    hud->RaisePickupFlag();
    hud->ShowWeaponNotice(count, itemId, kPromptTaken);
    return true;
  }
  hud->ShowWeaponNotice(0, itemId, kPromptFull);
  return false;
}
}  // namespace

// Walks the weights, taking each off r until one covers what is left. Weights 1, 0, 3 sum to 4; x
// = 0x80000000 gives r of about 2, the first weight leaves about 1, the zero is skipped and index
// 2 is returned.
int32_t Loot_Pick(const float* weights, uint32_t count, uint32_t x) {
  float sum = 0.0f;
  for (uint32_t i = 0; i < count; ++i)
    if (weights[i] > 0.0f) sum += weights[i];
  if (!(sum > 0.0f)) return -1;
  // Dropping the low bit leaves 31 bits, which the factor 2^-31 scales to 0..1; taking 0.0001 off
  // the sum keeps r from landing on the very end of the range.
  float r = float(x >> 1) * 4.6566128730773926e-10f * (sum - 0.0001f);
  for (uint32_t i = 0; i < count; ++i) {
    const float w = weights[i];
    // Skipped as in the sum above; otherwise r = 0 would pick a leading zero weight.
    if (!(w > 0.0f)) continue;
    if (w >= r) return int32_t(i);
    r -= w;
  }
  return -1;
}

// Both ends can come up, and a high end below the low one counts as equal to it. With lo 2, hi 5
// and x 15: 7 % 4 = 3, so the answer is 5.
int32_t Loot_Count(int32_t lo, int32_t hi, uint32_t x) {
  if (hi < lo) hi = lo;
  const int64_t range = int64_t(hi) - int64_t(lo) + 1;  // 1 .. 2^32, never 0
  return int32_t(int64_t(lo) + int64_t(uint64_t(x >> 1) % uint64_t(range)));
}

void Actor_SearchCorpse(Actor* s) {
  if (!s) return;
  RuntimeObject* found = EntitySet_FindRuntimeByGuid(ActorRegistry(), s->searchTargetId);
  if (!found) return;
  Actor* c = static_cast<Actor*>(static_cast<GameObject*>(found));
  // Done before any loot is looked at, so a corpse that yields nothing still counts as searched.
  c->flags |= kActorFlagSearched;
  s->searchActive = 0;
  LootPostSearched(s);

  HudPickupNotices* hud = HudPickupNotices_Get();
  WeaponHolder* h = s->weaponHolder;
  const bool hasWeapons = h && GameWeaponsPickups_Get()->WeaponHolder_HasGroup(h, kWeaponGroupWeapon);
  uint32_t main = hasWeapons ? GameWeaponsSlots_Get()->WeaponSlot_FindItemIdByClass(h, kWeaponGroupWeapon, 0) : 0;
  bool given = false;
  bool chosen = true;
  const AttribSet* player = Blueprint_FindProperty(kLootPlayerBlueprint, kLootPlayerEntry);
  int32_t refill = player ? AttribSet_GetInt(player, kLootRefillAmount, 0) : 0;
  // An empty main weapon takes precedence over the corpse's loot; a missing or zero refill amount
  // switches this off.
  if (main && refill != 0 &&
      GameWeaponsPickups_Get()->WeaponDef_Remaining(h, GameWeaponsPickups_Get()->WeaponItem_DefinitionKey(h, main)) ==
          0) {
    GameWeaponsPickups_Get()->WeaponSlot_Add(h, kWeaponGroupWeapon, main, &refill, 1, 0);
    hud->RaisePickupFlag();
    hud->ShowWeaponNotice(refill, main, kPromptTaken);
    given = true;
  } else {
    const AttribSet* loot = c->loadoutKey ? Blueprint_FindProperty(kActorLoadoutBlueprint, c->loadoutKey) : nullptr;
    // The searcher needs both an item and a weapon group, as the draw may land on either kind;
    // this exit also skips the sound and the pickup message.
    if (!loot || !h || !GameWeaponsPickups_Get()->WeaponHolder_HasGroup(h, kWeaponGroupItem) || !hasWeapons) {
      hud->ShowNothingFound();
      return;
    }
    if (!main) main = GameWeaponsSlots_Get()->WeaponSlot_FindItemIdByClass(h, kWeaponGroupWeapon, 2);
    Array<int32_t> keys;
    Attrib_ReadNumberedIntList(loot, kLootList, 0, &keys);
    const uint32_t n = keys.count < kMaxLootEntries ? keys.count : kMaxLootEntries;
    float weights[kMaxLootEntries + 1] = {};
    for (uint32_t k = 0; k < n; ++k) {
      const uint32_t key = uint32_t(keys.items[k]);
      // Items, and weapons the searcher already holds, get a weight; the rest stay at 0 and cannot
      // be drawn.
      if (LootIsItem(key) || GameWeaponsPickups_Get()->WeaponSlot_FindItemByDefKey(h, kWeaponGroupWeapon, key))
        weights[k] = AttribSet_GetFloat(loot, Attrib_NumberedKey(kLootWeightBase, k + 1), 1.0f);
    }
    // The slot after the list stands for the searcher's main weapon: with three entries, index 3.
    if (main) weights[n] = AttribSet_GetFloat(loot, kLootExtraWeight, 1.0f);
    const int32_t pick = Loot_Pick(weights, n + 1, Random_Next());
    if (pick < 0) {
      chosen = false;
    } else {
      const uint32_t k = uint32_t(pick);
      const bool extra = k == n;
      // List keys are numbered from 1, so index 0 reads number 1; absent bounds default to 1 and
      // give a count of 1.
      const int32_t lo = AttribSet_GetInt(loot, extra ? kLootExtraLow : Attrib_NumberedKey(kLootLowBase, k + 1), 1);
      const int32_t hi = AttribSet_GetInt(loot, extra ? kLootExtraHigh : Attrib_NumberedKey(kLootHighBase, k + 1), 1);
      int32_t count = Loot_Count(lo, hi, Random_Next());
      if (extra) {
        given = LootGiveWeapon(h, main, count);
      } else {
        const uint32_t key = uint32_t(keys.items[k]);
        if (LootIsItem(key)) {
          GameWeaponsPickups_Get()->WeaponSlot_Add(h, kWeaponGroupItem, key, &count, 1, 0);
          if (count != 0) {
            hud->RaisePickupFlag();
            hud->ShowItemNotice(count, kItemNoticeLine, key);
            given = true;
          } else {
            hud->ShowItemFull(key);
          }
        } else {
          // The key got its weight only because this same lookup found an item.
          given = LootGiveWeapon(h, GameWeaponsPickups_Get()->WeaponSlot_FindItemByDefKey(h, kWeaponGroupWeapon, key),
                                 count);
        }
      }
    }
  }
  if (given) {
    if (s->lootSound) Actor_PlayBodySound(s, s->lootSound);
    Actor_SendPickupMessage(s, s->guid);
  }
  if (!chosen) hud->ShowNothingFound();
}

// ---- team markers ------------------------------------------------------------------------------

namespace {
constexpr uint32_t kMarkerShowCommand = 3551;
constexpr uint32_t kMarkerAnimFlags = 0x1000D;

// Attaches the marker entry under its key, passes it the show command and
// holds its model on the first pose of the entry's animation.
void MarkerAttach(Actor* /*a*/, ChildObjectTable* t, const AttribSet* entry, uint32_t key) {
  t->AddChild(entry, key, 0, 0);
  ChildObject* child = ChildObjectTable_Find(t, key);
  if (!child) return;
  child->SetValue(kMarkerShowCommand, 0);
  ModelInstance* model = child->mesh ? AttachNode_AsModelInstance(child->mesh) : nullptr;
  const uint32_t anim = AttribSet_GetHash(entry, kMarkerAnimation, 0);
  // The show command has already gone out, so a marker without a model or an animation is attached
  // all the same.
  if (!model || !anim) return;
  auto* weight = new FadeLink();
  weight->stageWord = kFadePending;
  weight->fadeInTime = weight->fadeOutTime = 0.2f;
  weight->fadeWeight = 1.0f;
  if (AnimInstance* played = AnimSet_PlayAnim(&model->animSet, anim, kMarkerAnimFlags, 0, anim, weight, nullptr, model)) {
    AnimInstance_Play(played);
    AnimInstance_Pause(played);
  }
}
}  // namespace

void Actor_UpdateTeamMarkers(Actor* a) {
  if (!a) return;
  ChildObjectTable* t = a->childTable;
  if (!t) return;
  uint32_t key = kMarkerUndetermined;
  uint8_t mine = 0, theirs = 0;
  GameMultiplayerTeams* mp = GameMultiplayerTeams_Get();
  if (mp->Lobby_Teams(a->playerId, &mine, &theirs)) {
    // Type 8 compares the two teams; the other types ask whether the active team equals mine, and
    // a match there means the other side.
    if (GameType_Current() == 8) {
      key = mine == theirs ? kMarkerSameSide : kMarkerOtherSide;
    } else {
      key = GameMultiplayerGameSettings_Get()->GameMode_ActiveTeam() == int32_t(mine) ? kMarkerOtherSide
                                                                                      : kMarkerSameSide;
    }
  }
  const AttribSet* entry = Blueprint_FindProperty(kMarkerBlueprint, key);
  if (!entry) return;
  if (const uint32_t effect = AttribSet_GetHash(entry, kMarkerEffect, 0))
    a->markerEffectId = Fx_SpawnEffect(a->GetPosition(), a->GetOrientation(), effect, kFxKindObject, 999);
  MarkerAttach(a, t, entry, key);
}

void Actor_ClearTeamMarkers(Actor* a) {
  if (!a) return;
  if (ChildObjectTable* t = a->childTable) {
    ChildObject* same = ChildObjectTable_Find(t, kMarkerSameSide);
    ChildObject* other = ChildObjectTable_Find(t, kMarkerOtherSide);
    if (same && same->IsActive()) {
      ChildObjectTable_Delete(t, kMarkerSameSide);
    } else if (other && other->IsActive()) {
      ChildObjectTable_Delete(t, kMarkerOtherSide);
    }
  }
  // Runs without a child table too; zeroing the id keeps a second call from queueing the same
  // removal.
  if (a->markerEffectId) {
    RenderEffectsParticles_Get()->QueueRemove(&a->markerEffectId);
    a->markerEffectId = 0;
  }
}

void Actor_RefreshTeamMarker(Actor* a) {
  if (!a) return;
  ChildObjectTable* t = a->childTable;
  if (!t) return;
  CharacterDamageRules* rules = CharacterDamageRules_Get();
  uint32_t mine = 0, theirs = 0;
  // Both teams have to be known and equal; an unknown one counts as the other side.
  const bool same = rules->PlayerInfo_Team(a->playerId, &theirs) &&
                    rules->PlayerInfo_Team(GamePlayerLocal_Get()->LocalPlayerEntityId(), &mine) && mine == theirs;
  // The opposite marker goes first, so a body that changed sides does not carry both.
  ChildObjectTable_Delete(t, same ? kMarkerOtherSide : kMarkerSameSide);
  const uint32_t key = same ? kMarkerSameSide : kMarkerOtherSide;
  if (const AttribSet* entry = Blueprint_FindProperty(kMarkerBlueprint, key)) MarkerAttach(a, t, entry, key);
}
