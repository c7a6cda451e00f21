#include "game/multiplayer/messages/player_bodies.h"

#include "app/console.h"
#include "app/console_registry.h"
#include "entity/placed/transform_history.h"
#include "entity/core/entity_set.h"
#include "foundation/time/clock.h"
#include "game/characters/actor/actor.h"
#include "game/characters/character/character.h"
#include "game/characters/character/character_net.h"
#include "game/entities/players/player_info.h"
#include "game/flow/levels/game_type.h"
#include "network/base/net_game.h"

namespace {
struct PbShown {
  uint32_t player;
  uint32_t body;
  Vec3 at;
  bool dead;
};
constexpr uint32_t kPbMost = 32;
PbShown g_shown[kPbMost];
uint32_t g_shownCount = 0;
constexpr float kPbMoveSq = 0.05f * 0.05f;

bool PbTracing() {
  ConsoleVariable* v = Console_FindVariable(u"Network.TraceReplication");
  return v && v->type == kConsoleVarBool && *static_cast<const bool*>(v->desc.storage);
}

void PbShow(uint32_t player, Actor* body) {
  const Vec3 at = body->GetPosition();
  const bool dead = Actor_IsDead(body);
  PbShown* s = nullptr;
  for (uint32_t i = 0; i < g_shownCount; ++i)
    if (g_shown[i].player == player) s = &g_shown[i];
  const bool same = s && s->body == body->guid;
  if (same && s->dead == dead && Vec3_DistanceSq(s->at, at) < kPbMoveSq) return;
  if (!s) {
    if (g_shownCount >= kPbMost) return;
    s = &g_shown[g_shownCount++];
  }
  const bool died = dead && !(same && s->dead);
  *s = PbShown{player, body->guid, at, dead};
  if (died) {
    Console_PrintfNarrow("Network.TraceReplication: player %u body %u dies", player, body->guid);
    return;
  }
  Console_PrintfNarrow("Network.TraceReplication: player %u body %u at %.2f %.2f %.2f", player, body->guid,
                       double(at.x), double(at.y), double(at.z));
}

// The body of a player here: its record's, else that of a character
// naming the player (a host's players' characters come with their ids).
Actor* PbBodyOf(uint32_t id) {
  PlayerInfo* r = PlayerInfo_FindById(id);
  if (r && r->playerId != kPlayerIdNone) return ActorRegistry_Find(r->playerId);
  EntitySetListWalk walk(CharacterRegistry(), true);
  while (void* e = walk.Next()) {
    Character* c = static_cast<Character*>(static_cast<Entity*>(e));
    if (c->playerInfoId == id) return Character_FindBody(c);
  }
  return nullptr;
}
}  // namespace

void MpPlayerBodies_Reset() { g_shownCount = 0; }

bool MpPlayerBodies_ShowCommand(uint32_t player, bool noArgument, bool help) {
  if (help || noArgument) {
    Console_PrintfNarrow(
        "Prints where a player's body stands here, with the game time and the frames' real milliseconds: "
        "Corvane.Test.PlayerBody <player>");
    return true;
  }
  Actor* body = PbBodyOf(player);
  if (!body) {
    Console_PrintfNarrow("Corvane.Test.PlayerBody: no body of player %u", player);
    return true;
  }
  const Vec3 at = body->GetPosition();
  // The frames' real time goes on a line of its own before the place (the
  // place's line is full): a frame longer than the game time counts (a
  // fifth of a second at most) shows between one line and the next as more
  // real than game time.
  Console_PrintfNarrow("Corvane.Test.PlayerBody: real ms %d", int(FrameClock_Get().milliseconds));
  // The newest state its history holds, at the sender's time on this
  // machine's clock (the history's own delay taken off).
  const TransformHistory* h = body->history;
  if (!h || !h->samples || h->newest == kTransformHistoryEmpty) {
    Console_PrintfNarrow("Corvane.Test.PlayerBody: player %u body %u at %.3f %.3f %.3f, time %.4f", player, body->guid,
                         double(at.x), double(at.y), double(at.z), double(GameClock_Time()));
    return true;
  }
  // The time is the clock the history is read at (the host's, for a copy
  // that follows the host's records); the oldest state it holds beside.
  const uint32_t newest = h->newest < 0 ? 0 : uint32_t(h->newest);
  const uint32_t oldest = h->wrapped ? (newest + 1) % h->capacity : 0;
  const float state = h->samples[newest].time - h->delay;
  Console_PrintfNarrow(
      "Corvane.Test.PlayerBody: player %u body %u at %.3f %.3f %.3f, time %.4f, state of %.4f, held from %.4f", player,
      body->guid, double(at.x), double(at.y), double(at.z), double(TransformHistory_Now(h)), double(state),
      double(h->samples[oldest].time - h->delay));
  return true;
}

void MpPlayerBodies_Step() {
  if (GameType_IsSinglePlayer() || !NetGame_IsNetworked()) return;
  if (NetGame_IsAuthority()) {
    PlayerInfoEntity* list[64];
    const uint32_t n = PlayerInfoEntities_List(list, 64);
    for (uint32_t i = 0; i < n; ++i) {
      // Every player's soldier, the other machines' too: the host's copy of
      // one walks by its owner's state, and its records show that walk to
      // the rest (the owner's own body takes no place from them).
      if (NetGame_MachineOfPlayer(list[i]->guid) < 0 || list[i]->playerId == kPlayerIdNone) continue;
      Character* c = CharacterRegistry_Find(list[i]->playerId);
      Actor* body = c ? Character_FindBody(c) : nullptr;
      if (body && c->health > 0.0f) Character_SendCreate(c);
    }
  }
  if (!PbTracing()) return;
  // The players' records of this machine (the ids a game gives out).
  for (uint32_t id = kNetFirstPlayerId; id < kNetFirstPlayerId + kPbMost; ++id) {
    if (Actor* body = PbBodyOf(id)) PbShow(id, body);
  }
}
