/*
 * Collects the players' Characters into one shared static list that is refilled in place, so a
 * reference or iterator kept from an earlier read sees its entries change when a later read
 * rebuilds them.
 */
#include "ai/actors/brains/ai_player_list.h"

#include "entity/core/entity_set.h"
#include "game/characters/actor/actor.h"
#include "game/characters/character/character.h"
#include "game/characters/character/character_registry.h"
#include "network/base/net_game.h"

namespace {
AIPlayerList g_list;
bool g_stale = true;
uint32_t g_registrySerial = 0;

uint32_t PlayerNumberOf(const Actor* body) {
  return body->playerId == 1000 || body->playerId == 1001 ? body->playerId : 999u;
}

void Rebuild() {
  g_list.count = 0;
  EntitySetListWalk walk(CharacterRegistry(), true);
  while (void* e = walk.Next()) {
    Character* c = static_cast<Character*>(static_cast<Entity*>(e));
    if (!Character_IsPlayer(c)) continue;
    // A player's Character without its body has no player number yet.
    const Actor* body = Character_FindBody(c);
    // Players beyond the 32nd are left out, with no message.
    if (!body || g_list.count == AIPlayerList::kCapacity) continue;
    g_list.entries[g_list.count++] = AIPlayerEntry{PlayerNumberOf(body), c->guid};
  }
}
}  // namespace

const AIPlayerList& AIPlayerList_Current() {
  // The serial is taken before the walk, so a change to the registry during the rebuild still
  // makes the next read rebuild.
  const uint32_t serial = CharacterRegistry_Serial();
  if (g_stale || serial != g_registrySerial) {
    Rebuild();
    g_stale = false;
    g_registrySerial = serial;
  }
  return g_list;
}

void AIPlayerList_Invalidate() { g_stale = true; }

bool AIAwareness_DecidedHere() { return !NetGame_IsNetworked() || NetGame_IsAuthority(); }
