#include "game/multiplayer/players/player_manager.h"

#include <cmath>
#include <new>

#include "animation/services/damage_record.h"
#include "animation/services/game_weapons_damage_records.h"
#include "app/console.h"
#include "app/console_registry.h"
#include "app/input/input_device.h"
#include "foundation/time/clock.h"
#include "game/characters/actor/actor.h"
#include "game/entities/players/player_info.h"
#include "game/flow/game_flow.h"
#include "game/flow/levels/game_type.h"
#include "game/multiplayer/base/server_settings.h"
#include "game/player/manager/local_player_manager.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"

namespace {
constexpr uint32_t kDieDamageKind = 0x002FD77Bu;
constexpr float kDieDamage = 1000.0f;
// Shock and fade settings.
constexpr float kShockDecayFactor = 0.8f;
constexpr float kShockDecayPeriod = 5.0f;
constexpr float kShockFloor = 100.0f;
constexpr float kShockScale = 0.0f;
constexpr float kShockHoldTime = 5.0f;
constexpr float kStrongShock = 500.0f, kStrongFadeValue = 0.5f, kStrongFadeTime = 20.0f;
constexpr float kMildShock = 200.0f, kMildFadeValue = 0.25f, kMildFadeTime = 10.0f;

PlayerRespawnDisplay g_display;
bool g_flyCam = false, g_fixCam = false, g_showCam = false;
PlayerManager* g_local = nullptr;

// ---- the registry: 4 buckets by GUID
struct RegistryNode {
  PlayerManager* manager;
  RegistryNode* next;
};
constexpr uint32_t kBuckets = 4;
RegistryNode* g_buckets[kBuckets] = {};

bool DefaultSend(const PlayerManager* m, bool force, bool reliable) {
  const uint8_t payload[2] = {1, uint8_t(force ? 1 : 0)};
  NetMessage* msg = NetMessage_Alloc(kPlayerMsgRespawnRequest, sizeof(payload), 0, payload);
  if (!msg) return false;
  msg->destination = kNetDestServer;
  msg->target = m->Guid;
  if (reliable) msg->flags |= kNetMessageReliable;
  NetMessage_Route(msg, true, true);
  return true;
}
PlayerRespawnSender g_sender = &DefaultSend;

float RespawnSeconds(int32_t secs) { return float(secs); }

void StartFade(PlayerManager* m, float value, float duration) {
  float f = 1.0f;
  if (m->FadeDuration > 0.0f) {
    const float t = m->FadeElapsed / m->FadeDuration;
    f = t * t * (1.0f - m->FadeValue) + m->FadeValue;
  }
  m->FadeValue = value * f;
  m->FadeDuration = m->FadeDuration - m->FadeElapsed + duration;
  m->FadeElapsed = 0.0f;
}

// What the game gives this frame's step.
PlayerWorldState GatherWorld(const PlayerManager* m) {
  PlayerWorldState w;
  const GameFlowVars& v = GameFlow_Vars();
  const FrameClock& clock = FrameClock_Get();
  w.playStarted = v.gameStartTime != 0.0f;
  Actor* a = m->CharacterId != kPlayerManagerNoCharacter ? ActorRegistry_Find(m->CharacterId) : nullptr;
  w.characterUp = a && !Actor_IsDead(a);
  w.matchEnded = v.state.current >= kGameStateLevelEnd;
  w.adversarial = GameType_IsAdversarial();
  w.buttonPressed = Input_AnyDeviceButtonPressed(false);
  const ServerSettings* s = ServerSettings_Active();
  w.forceRespawn = s->ForceRespawn;
  w.respawnTimeSecs = s->RespawnTimeSecs;
  w.poolExists = NetGame_Get() != nullptr;
  w.paused = clock.paused != 0;
  w.realDelta = clock.frameDelta;
  w.scaledDelta = clock.gameDelta;
  return w;
}

// The owner of a GUID: the player whose character it is, else the host.
bool PlayerPlays(uint32_t playerId, uint32_t guid, bool authority) {
  if (authority) {
    const PlayerInfoEntity* e = PlayerInfoEntity_Find(playerId, true);
    return e && e->playerId == guid;
  }
  const PlayerInfo* r = PlayerInfo_FindById(playerId);
  return r && r->playerId == guid;
}
uint32_t PlayerOwnerOf(uint32_t guid) {
  const NetGame* g = NetGame_Get();
  if (!g) return 0;
  if (guid == kPlayerManagerNoCharacter) return g->hostPlayerId;
  const bool authority = g->host;
  if (PlayerPlays(g->localPlayerId, guid, authority)) return g->localPlayerId;
  for (uint32_t i = 0; i < g->playerCount && i < sizeof(g->players) / sizeof(g->players[0]); ++i)
    if (PlayerPlays(g->players[i], guid, authority)) return g->players[i];
  return g->hostPlayerId;
}

bool RequestRespawnCommand(bool help) {
  if (help) {
    Console_PrintfNarrow("Asks the host for a respawn once the countdown has run out: Player.RequestRespawn");
    return true;
  }
  if (g_local) PlayerManager_RequestRespawnNow(g_local, GatherWorld(g_local));
  return true;
}

// "Corvane.Test.FireAtPlayer PLAYER": "Corvane.Test.FireAt" at the
// character of a network player (end-to-end runs, whose characters' ids
// depend on when each machine joined).
bool FireAtPlayerCommand(uint32_t player, bool noArgument, bool help) {
  if (help) {
    Console_PrintfNarrow("Aims the local soldier at a player's character and fires once: Corvane.Test.FireAtPlayer <player>");
    return true;
  }
  uint32_t character = kPlayerManagerNoCharacter;
  if (!noArgument) {
    if (NetGame_IsAuthority()) {
      if (const PlayerInfoEntity* e = PlayerInfoEntity_Find(player, true)) character = e->playerId;
    } else if (const PlayerInfo* r = PlayerInfo_FindById(player)) {
      character = r->playerId;
    }
  }
  if (character == kPlayerManagerNoCharacter || !LocalPlayerManager_TestFireAt(character))
    Console_PrintfNarrow("Corvane.Test.FireAtPlayer: no body to fire or no character of player %u", player);
  return true;
}

bool DieCommand(bool help) {
  if (help) {
    Console_PrintfNarrow("Kills the local player's character: Player.Die");
    return true;
  }
  const PlayerManager* m = g_local;
  if (!m || m->CharacterId == kPlayerManagerNoCharacter) return true;
  Actor* a = ActorRegistry_Find(m->CharacterId);
  DamageRecord r;
  r.header[0] = m->CharacterId;
  r.header[1] = m->CharacterId;
  r.header[2] = m->CharacterId;
  r.header[3] = kDieDamageKind;
  DamageRecord_SetFloat(&r.header[5], kDieDamage);
  if (a) DamageRecord_SetHitPoint(&r, a->GetPosition());
  DamageRecord_SetReactionStrength(&r, 1.0f);
  DamageRecord_SetHitPart(&r, -1);
  GameWeaponsDamageRecords_Get()->DamageRecord_Send(r, m->CharacterId, m->CharacterId, 0.0f);
  return true;
}
}  // namespace

PlayerRespawnDisplay& PlayerManager_Display() { return g_display; }
void PlayerManager_SetRespawnSender(PlayerRespawnSender sender) { g_sender = sender ? sender : &DefaultSend; }
bool PlayerManager_FlyCam() { return g_flyCam; }
bool PlayerManager_FixCam() { return g_fixCam; }

void PlayerManager_Construct(PlayerManager* m, uint32_t guid, int32_t respawnTimeSecs) {
  *m = PlayerManager{};
  m->Guid = guid;
  m->registered = PlayerManagerRegistry_Insert(m);
  PlayerManager_ResetForLevel(m, respawnTimeSecs);
}

void PlayerManager_Destruct(PlayerManager* m) {
  if (m->registered) PlayerManagerRegistry_Remove(m);
  m->registered = false;
  g_display.displayMessage = g_display.displayTimer = false;
}

void PlayerManager_ResetForLevel(PlayerManager* m, int32_t respawnTimeSecs) {
  m->HasCharacter = 0;
  m->CharacterId = kPlayerManagerNoCharacter;
  m->RespawnRequested = 0;
  m->ShockLevel = m->ShockTimer = 0.0f;
  m->FadeValue = 1.0f;
  m->FadeElapsed = m->FadeDuration = 0.0f;
  m->RespawnTimer = RespawnSeconds(respawnTimeSecs);
  m->PausedTime = 0.0f;
  g_display.displayMessage = g_display.displayTimer = false;
}

void PlayerManager_SetCharacter(PlayerManager* m, uint32_t id) {
  if (id == m->CharacterId) return;
  m->CharacterId = id;
  m->HasCharacter = id != kPlayerManagerNoCharacter;
}

bool PlayerManager_RequestRespawn(PlayerManager* m, bool force, bool reliable) { return g_sender(m, force, reliable); }

void PlayerManager_RespawnStep(PlayerManager* m, const PlayerWorldState& w) {
  PlayerRespawnDisplay& d = g_display;
  const float full = RespawnSeconds(w.respawnTimeSecs);
  if (w.characterUp || w.matchEnded) {
    m->RespawnRequested = 0;
    d.displayTimer = false;
    m->RespawnTimer = full;
    return;
  }
  if (w.adversarial && w.respawnAllowed) {
    m->RespawnTimer -= w.realDelta;
    if (m->RespawnTimer <= 0.0f && !m->RespawnRequested) {
      m->RespawnTimer = 0.0f;
      if (!w.forceRespawn && !w.buttonPressed) {
        d.displayMessage = true;
      } else if (w.poolExists) {
        PlayerManager_RequestRespawn(m, false, false);
        m->RespawnRequested = 1;
        d.displayMessage = false;
      }
    } else if (m->RespawnRequested && m->RespawnTimer <= -1.0f) {
      // A pending request repeats once a second until the character comes.
      m->RespawnTimer = 0.0f;
      if (w.poolExists) PlayerManager_RequestRespawn(m, false, false);
      m->RespawnRequested = 1;
      d.displayMessage = false;
    }
  }
  d.timer = int32_t(std::ceil(std::fmax(m->RespawnTimer, 0.0f)));
  d.displayTimer = full >= 4.01f && full - m->RespawnTimer >= 2.0f && d.timer != 0;
}

bool PlayerManager_RequestRespawnNow(PlayerManager* m, const PlayerWorldState& w) {
  if (!w.respawnAllowed || m->RespawnTimer > 0.0f || m->RespawnRequested || !w.poolExists) return false;
  PlayerManager_RequestRespawn(m, false, false);
  m->RespawnRequested = 1;
  g_display.displayMessage = false;
  return true;
}

void PlayerManager_AddShock(PlayerManager* m, float strength) {
  const float a = kShockScale * strength;
  m->ShockLevel = std::fmax(m->ShockLevel, a);
  m->ShockTimer = kShockHoldTime;
  if (strength >= kStrongShock) StartFade(m, kStrongFadeValue, kStrongFadeTime);
  else if (strength >= kMildShock) StartFade(m, kMildFadeValue, kMildFadeTime);
}

void PlayerManager_ShockStep(PlayerManager* m, float dt) {
  if (m->ShockLevel > 0.0f) {
    m->ShockTimer -= dt;
    if (m->ShockTimer <= 0.0f) {
      m->ShockLevel *= kShockDecayFactor;
      m->ShockTimer = kShockDecayPeriod;
      if (kShockFloor >= m->ShockLevel) m->ShockLevel = 0.0f;
    }
  }
  if (m->FadeElapsed < m->FadeDuration) {
    m->FadeElapsed += dt;
    if (m->FadeElapsed >= m->FadeDuration) {
      m->FadeValue = 1.0f;
      m->FadeElapsed = m->FadeDuration = 0.0f;
    }
  }
}

void PlayerManager_Update(PlayerManager* m, const PlayerWorldState& w) {
  if (!m->HasCharacter || !w.playStarted) return;
  PlayerManager_ShockStep(m, w.scaledDelta);
  PlayerManager_RespawnStep(m, w);
  if (w.paused) m->PausedTime += w.realDelta;
}

// ---- registry
void PlayerManagerRegistry_Init() { PlayerManagerRegistry_Clear(); }

bool PlayerManagerRegistry_Insert(PlayerManager* m) {
  if (!m || PlayerManagerRegistry_Find(m->Guid)) return false;
  RegistryNode*& head = g_buckets[m->Guid % kBuckets];
  RegistryNode* n = new (std::nothrow) RegistryNode{m, head};
  if (!n) return false;
  head = n;
  return true;
}

bool PlayerManagerRegistry_Remove(PlayerManager* m) {
  if (!m) return false;
  for (RegistryNode** p = &g_buckets[m->Guid % kBuckets]; *p; p = &(*p)->next) {
    if ((*p)->manager != m) continue;
    RegistryNode* n = *p;
    *p = n->next;
    delete n;
    return true;
  }
  return false;
}

PlayerManager* PlayerManagerRegistry_Find(uint32_t guid) {
  for (RegistryNode* n = g_buckets[guid % kBuckets]; n; n = n->next)
    if (n->manager->Guid == guid) return n->manager;
  return nullptr;
}

void PlayerManagerRegistry_Clear() {
  for (RegistryNode*& head : g_buckets) {
    while (head) {
      RegistryNode* n = head;
      head = n->next;
      n->manager->registered = false;
      delete n;
    }
  }
}

// ---- the local manager
PlayerManager* PlayerManager_Local() { return g_local; }

void PlayerManager_CreateLocal(uint32_t guid) {
  if (g_local) return;
  g_local = new (std::nothrow) PlayerManager;
  if (g_local) PlayerManager_Construct(g_local, guid, ServerSettings_Active()->RespawnTimeSecs);
}

void PlayerManager_DestroyLocal() {
  if (!g_local) return;
  PlayerManager_Destruct(g_local);
  delete g_local;
  g_local = nullptr;
}

void PlayerManager_FrameStep() {
  PlayerManager* m = g_local;
  if (!m) return;
  // The players' characters are owned by their machines: what a machine
  // sends about its own character is taken from it.
  if (NetGame* g = NetGame_Get(); g && g->networked && !g->ownerOf) g->ownerOf = &PlayerOwnerOf;
  // The local player's id comes with the network game's start.
  if (const NetGame* g = NetGame_Get(); g && g->localPlayerId != m->Guid && g->localPlayerId != kNetNoPlayer) {
    PlayerManagerRegistry_Remove(m);
    m->Guid = g->localPlayerId;
    m->registered = PlayerManagerRegistry_Insert(m);
  }
  // A body let go (dead) stays the character until the next one is bound.
  const LocalPlayerManager* lpm = LocalPlayerManager_Get();
  if (lpm && lpm->hasBody) PlayerManager_SetCharacter(m, lpm->bodyId);
  PlayerManager_Update(m, GatherWorld(m));
}

void PlayerManager_RegisterCommands() {
  if (Console_FindCommand(u"Player.RequestRespawn")) return;
  Console_RegisterNewCommand(u"Player.RequestRespawn", ConsoleCommand_InitNoArg(new ConsoleCommand,
                                                                                u"Player.RequestRespawn",
                                                                                &RequestRespawnCommand));
  Console_RegisterNewCommand(u"Player.Die", ConsoleCommand_InitNoArg(new ConsoleCommand, u"Player.Die", &DieCommand));
  Console_RegisterNewCommand(u"Corvane.Test.FireAtPlayer", ConsoleCommand_InitUIntArg(new ConsoleCommand,
                                                                                      u"Corvane.Test.FireAtPlayer",
                                                                                      &FireAtPlayerCommand));
  Console_RegisterNewCommand(u"Player.DieAll",
                             ConsoleCommand_InitNoArg(new ConsoleCommand, u"Player.DieAll", &DieCommand));
  Console_RegisterVariable(u"Player.FlyCam", kConsoleVarBool, ConsoleVarDesc_Bool(&g_flyCam), 0, false);
  Console_RegisterVariable(u"Player.FixCam", kConsoleVarBool, ConsoleVarDesc_Bool(&g_fixCam), 0, false);
  Console_RegisterVariable(u"Player.ShowCam", kConsoleVarBool, ConsoleVarDesc_Bool(&g_showCam), 0, false);
  Console_RegisterVariable(u"Corvane.Player.DisplayRespawnMessage", kConsoleVarBool,
                           ConsoleVarDesc_Bool(&g_display.displayMessage), 0, false);
  Console_RegisterVariable(u"Corvane.Player.DisplayRespawnTimer", kConsoleVarBool,
                           ConsoleVarDesc_Bool(&g_display.displayTimer), 0, false);
  Console_RegisterVariable(u"Corvane.Player.RespawnTimer", kConsoleVarInt,
                           ConsoleVarDesc_Int(&g_display.timer, 0, 9999), 0, false);
}
