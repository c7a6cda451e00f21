/*
 * Runs the local player's side of a match: respawn countdown, fades, enemy awareness, the choice
 * of camera and the messages from the host. PlayerManager_FrameStep drives it each frame: it picks
 * the camera, takes over a changed network id, then gathers a PlayerWorldState that
 * PlayerManager_Update's steps decide from. The state they share is g_managers, with the local
 * manager, the respawn display, the camera switches and the registry. Messages arrive through a
 * destination object that carries the manager's GUID, so the manager's Guid, its registry node and
 * that object have to change together.
 */
#include "game/multiplayer/players/player_manager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "game/flow/services/damage_record.h"
#include "game/flow/services/game_weapons_damage_records.h"
#include "app/console.h"
#include "app/console_registry.h"
#include "app/input/input_device.h"
#include "animation/services/camera_service.h"
#include "animation/services/game_player_manager.h"
#include "entity/core/entity_core.h"
#include "entity/core/entity_delivery.h"
#include "entity/core/entity_set.h"
#include "game/entities/base/game_entity_body.h"
#include "game/entities/base/host_messages.h"
#include "game/entities/players/player_record.h"
#include "game/flow/game_state.h"
#include "game/flow/player_queries.h"
#include "game/flow/profile/stats_block.h"
#include "game/flow/services/frontend_service.h"
#include "game/flow/services/game_player_controllers.h"
#include "game/flow/services/hud_notices.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_hit_indicators.h"
#include "game/flow/services/hud_markers.h"
#include "game/flow/services/hud_player_object.h"
#include "game/flow/services/hud_prompts.h"
#include "foundation/time/clock.h"
#include "game/cameras/bulletcam/bullet_cam_director.h"
#include "game/cameras/cutscene/cutscene_player.h"
#include "game/cameras/view/camera.h"
#include "game/cameras/view/entity_follow_camera.h"
#include "game/cameras/view/fly_camera.h"
#include "game/cameras/view/view_driver.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_alert.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/character/character_test_hooks.h"
#include "game/entities/players/player_info.h"
#include "game/flow/game_flow.h"
#include "game/flow/levels/game_type.h"
#include "game/multiplayer/base/server_settings.h"
#include "game/multiplayer/messages/player_bodies.h"
#include "game/multiplayer/rules/mp_rules.h"
#include "game/player/manager/local_player_manager.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "resources/services/renderer_services.h"

// The manager among the destination objects: a runtime object of the
// manager's GUID that only the destination set holds (the player's own
// record keeps that GUID in the runtime set).
class PlayerManagerObject : public RuntimeObject {
 public:
  // The base object copies the GUID at construction; when the manager's Guid changes later,
  // PlayerManager_FrameStep has to write the new one here as well.
  PlayerManagerObject(PlayerManager* m) : RuntimeObject(m->Guid), manager(m) {
    EntitySet_RemoveRuntimeBoth(EntitySets_Runtime(), this);
    // Its end is no entity's: no other machine hears of it.
    runtimeFlags |= kRuntimeRemovalAnnounced;
  }
  // The manager sees a message first. The base class gets it only when the manager returns false,
  // which includes a type it knows but could not pass on, such as 32781 without a character.
  bool HandleMessage(NetMessage* message) override {
    return PlayerManager_HandleMessage(manager, message) || RuntimeObject::HandleMessage(message);
  }
  // Borrowed. PlayerManager_Destruct takes this object out of the destination set and deletes it
  // before the manager itself goes, so the pointer stays good for the object's whole life.
  PlayerManager* manager;
};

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

// The two co-op players' network ids.
constexpr uint32_t kCoopPlayers[2] = {1000, 1001};

// ---- the registry: 4 buckets by GUID
struct RegistryNode {
  // Borrowed too: removing or clearing a node frees the node and leaves the manager alone.
  PlayerManager* manager;
  RegistryNode* next;
};
// A manager's bucket is its GUID modulo this count: 1000 goes to bucket 0 and 1001 to bucket 1. A
// changed GUID therefore usually means another bucket.
constexpr uint32_t kBuckets = 4;

// The sender used unless another is set: a two-byte request to the server with the manager's GUID
// as target. It returns false only when no message could be allocated; true means routed, not that
// the host agreed.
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

// The managers' state: the respawn display, the camera switches, the local
// manager and what it took, the registry's buckets and the respawn sender.
struct PlayerManagersState {
  PlayerRespawnDisplay display;
  bool flyCam = false, fixCam = false, showCam = false;
  // The fly camera as "Player.FlyCam" last switched it.
  bool flyCamApplied = false;
  // Owned: made by PlayerManager_CreateLocal, deleted and set back to null by
  // PlayerManager_DestroyLocal. The console commands can run without it and test it for null.
  PlayerManager* local = nullptr;
  // How many character announcements (32824) the local manager took: what
  // "Corvane.Test.PlayerManager" shows of them.
  uint32_t localAnnouncements = 0;
  RegistryNode* buckets[kBuckets] = {};
  // Respawn requests go through this pointer. PlayerManager_SetRespawnSender puts DefaultSend back
  // when given null, so callers need no check.
  PlayerRespawnSender sender = &DefaultSend;
};

PlayerManagersState g_managers;

float RespawnSeconds(int32_t secs) { return float(secs); }

// Starts a fade on top of one still running. The current strength f rises with the square of the
// elapsed share, from FadeValue to 1, and scales the new value; the time left is added to the new
// duration. With FadeValue 0.5 and 10 of 20 s gone, f is 0.25 * 0.5 + 0.5 = 0.625, so a 0.25 fade
// of 10 s starts at 0.15625 and lasts 20 s.
void StartFade(PlayerManager* m, float value, float duration) {
  float f = 1.0f;
  // A duration of 0 means no fade is running; the test also keeps the division below from dividing
  // by zero.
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
  // A snapshot taken once per step, so the steps work on one consistent view of the game and can
  // be run with a hand-made world. Fields not set here keep the struct's defaults.
  PlayerWorldState w;
  const GameFlowVars& v = GameFlow_Vars();
  const FrameClock& clock = FrameClock_Get();
  w.playStarted = v.gameStartTime != 0.0f;
  // A dead character may still be in the registry, and an id may have no actor at all; both count
  // as not up, which lets the respawn countdown run.
  Actor* a = m->CharacterId != kPlayerManagerNoCharacter ? ActorRegistry_Find(m->CharacterId) : nullptr;
  w.characterUp = a && !Actor_IsDead(a);
  // The comparison relies on the order of the game states: the level end and the states numbered
  // after it all count as ended.
  w.matchEnded = v.state.current >= kGameStateLevelEnd;
  w.adversarial = GameType_IsAdversarial();
  w.buttonPressed = Input_AnyDeviceButtonPressed(false);
  const ServerSettings* s = ServerSettings_Active();
  w.forceRespawn = s->ForceRespawn;
  w.respawnTimeSecs = s->RespawnTimeSecs;
  w.poolExists = NetGame_Get() != nullptr;
  w.paused = clock.paused != 0;
  // Real time drives the respawn countdown and the paused time; the game clock's delta drives the
  // fades.
  w.realDelta = clock.frameDelta;
  w.scaledDelta = clock.gameDelta;
  w.oneFlagGame = GameType_Current() == 12;
  // The three times are filled in for game type 12 alone. PlayerManager_FlagReturnStep tests
  // oneFlagGame first, so it does not read them in another game.
  if (w.oneFlagGame) {
    w.oneFlagNoticeTime = HudNotices_Get()->Notice_OneFlagTime();
    w.flagRespawnTime = GameType_FlagRespawnTime();
    w.gameTime = GameClock_Time();
  }
  return w;
}

// The owner of a GUID: the player whose PLAYERINFO or character it is, else
// the host.
bool PlayerPlays(uint32_t playerId, uint32_t guid, bool authority) {
  // The host looks in the PLAYERINFO entities, a client in its player records. In both, the
  // playerId field is compared with the GUID of a character, not with the id of the player.
  if (authority) {
    const PlayerInfoEntity* e = PlayerInfoEntity_Find(playerId, true);
    return e && e->playerId == guid;
  }
  const PlayerInfo* r = PlayerInfo_FindById(playerId);
  return r && r->playerId == guid;
}
// Answers who may speak for a GUID. Cheap comparisons with the player ids come first, then the
// lookups of each player's character; what matches nobody belongs to the host. Without a network
// game the answer is 0.
uint32_t PlayerOwnerOf(uint32_t guid) {
  const NetGame* g = NetGame_Get();
  if (!g) return 0;
  if (guid == kPlayerManagerNoCharacter) return g->hostPlayerId;
  const bool authority = g->host;
  // A player's own PLAYERINFO entity (its GUID is the player id) is its.
  if (guid == g->localPlayerId) return guid;
  // The second bound keeps the walk inside the players array even when playerCount is larger than
  // it.
  for (uint32_t i = 0; i < g->playerCount && i < sizeof(g->players) / sizeof(g->players[0]); ++i)
    if (g->players[i] == guid) return guid;
  if (PlayerPlays(g->localPlayerId, guid, authority)) return g->localPlayerId;
  // Reached when the GUID is no player id: it may still be the character of one of the other
  // players.
  for (uint32_t i = 0; i < g->playerCount && i < sizeof(g->players) / sizeof(g->players[0]); ++i)
    if (PlayerPlays(g->players[i], guid, authority)) return g->players[i];
  return g->hostPlayerId;
}

bool RequestRespawnCommand(bool help) {
  if (help) {
    Console_PrintfNarrow("Asks the host for a respawn once the countdown has run out: Player.RequestRespawn");
    return true;
  }
  // The result is ignored: a request made too early, or with one already pending, changes nothing
  // and the command still counts as handled.
  if (g_managers.local) PlayerManager_RequestRespawnNow(g_managers.local, GatherWorld(g_managers.local));
  return true;
}

// "Corvane.Test.FireAtPlayer PLAYER": "Corvane.Test.FireAt" at the
// character of a network player (end-to-end runs, whose characters' ids
// depend on when each machine joined).
bool FireAtPlayerCommand(uint32_t player, bool noArgument, bool help) {
  if (help) {
    Console_PrintfNarrow("Aims the local soldier at a player's living character and fires once: Corvane.Test.FireAtPlayer <player>");
    return true;
  }
  uint32_t character = kPlayerManagerNoCharacter;
  // Without an argument the character stays "none", so the command ends in the message at the
  // bottom.
  if (!noArgument) {
    if (NetGame_IsAuthority()) {
      if (const PlayerInfoEntity* e = PlayerInfoEntity_Find(player, true)) character = e->playerId;
    } else if (const PlayerInfo* r = PlayerInfo_FindById(player)) {
      character = r->playerId;
    }
  }
  // A dead character is the player's only until he spawns again: a round
  // fired at the corpse is lost to the living soldier the run aims at.
  Actor* target = character == kPlayerManagerNoCharacter ? nullptr : ActorRegistry_Find(character);
  if (target && Actor_IsDead(target)) {
    Console_PrintfNarrow("Corvane.Test.FireAtPlayer: the character %u of player %u is dead; not fired", character, player);
    return true;
  }
  // The test for "none" comes first, so the shot is tried only with a real character id.
  if (character == kPlayerManagerNoCharacter || !LocalPlayerManager_TestFireAt(character))
    Console_PrintfNarrow("Corvane.Test.FireAtPlayer: no body to fire or no character of player %u", player);
  return true;
}

// "Corvane.Test.HitPlayer PLAYER AMOUNT": a hit of the amount on a network
// player's character from the local soldier, through that character's own
// damage step (end-to-end runs that count a kill rather than a shot's aim).
bool HitPlayerCommand(const char* value, bool noArgument, bool help) {
  if (help) {
    Console_PrintfNarrow("Hits a player's character from the local soldier: Corvane.Test.HitPlayer <player> <amount>");
    return true;
  }
  char* end = nullptr;
  // The value holds both numbers, as in "1001 50": strtoul reads 1001 and leaves end at the space,
  // and strtof goes on from there to read 50 and move end to the terminator.
  const unsigned long player = noArgument || !value ? 0 : std::strtoul(value, &end, 10);
  const float amount = end && end != value ? std::strtof(end, &end) : 0.0f;
  const PlayerManager* m = g_managers.local;
  // One test covers all bad input. A null end means no argument, a character left over means
  // trailing text, and "1001" alone gives the amount 0, which is out of range. Written as a
  // negated range, the amount test refuses a NaN as well.
  if (!end || *end != '\0' || player == 0 || player > 0xFFFFFFFEul || !(amount > 0.0f && amount <= 10000.0f)) {
    Console_PrintfNarrow("Corvane.Test.HitPlayer: give the player and an amount (0-10000]");
    return false;
  }
  uint32_t character = kPlayerManagerNoCharacter;
  if (NetGame_IsAuthority()) {
    if (const PlayerInfoEntity* e = PlayerInfoEntity_Find(uint32_t(player), true)) character = e->playerId;
  } else if (const PlayerInfo* r = PlayerInfo_FindById(uint32_t(player))) {
    character = r->playerId;
  }
  // The hit needs both ends: the local character as its source and the other player's character as
  // its target.
  if (!m || m->CharacterId == kPlayerManagerNoCharacter || character == kPlayerManagerNoCharacter) {
    Console_PrintfNarrow("Corvane.Test.HitPlayer: no local soldier or no character of player %lu", player);
    return false;
  }
  return CharacterTestHooks_Hit(character, m->CharacterId, amount);
}

bool DieCommand(bool help) {
  if (help) {
    Console_PrintfNarrow("Kills the local player's character: Player.Die");
    return true;
  }
  const PlayerManager* m = g_managers.local;
  // Without a character there is nobody to kill, and the command still counts as handled.
  if (!m || m->CharacterId == kPlayerManagerNoCharacter) return true;
  Actor* a = ActorRegistry_Find(m->CharacterId);
  DamageRecord r;
  // The same id fills the three header places and both id arguments of the send below: the
  // character is hit by itself.
  r.header[0] = m->CharacterId;
  r.header[1] = m->CharacterId;
  r.header[2] = m->CharacterId;
  r.header[3] = kDieDamageKind;
  DamageRecord_SetFloat(&r.header[5], kDieDamage);
  // The hit point needs the body's position; an id without an actor sends the record with the
  // point left at its default.
  if (a) DamageRecord_SetHitPoint(&r, a->GetPosition());
  DamageRecord_SetReactionStrength(&r, 1.0f);
  DamageRecord_SetHitPart(&r, -1);
  GameWeaponsDamageRecords_Get()->DamageRecord_Send(r, m->CharacterId, m->CharacterId, 0.0f);
  return true;
}
}  // namespace

// One display for the whole program, returned by reference. The respawn step, the flag step, the
// level reset and the console variables all write to it.
PlayerRespawnDisplay& PlayerManager_Display() { return g_managers.display; }
void PlayerManager_SetRespawnSender(PlayerRespawnSender sender) { g_managers.sender = sender ? sender : &DefaultSend; }
bool PlayerManager_FlyCam() { return g_managers.flyCam; }
bool PlayerManager_FixCam() { return g_managers.fixCam; }

void PlayerManager_Construct(PlayerManager* m, uint32_t guid, int32_t respawnTimeSecs) {
  *m = PlayerManager{};
  m->Guid = guid;
  // The GUID must be set before this, since it decides the bucket. A second manager with the same
  // GUID is refused and keeps registered at false, so its destruction does not search the
  // registry.
  m->registered = PlayerManagerRegistry_Insert(m);
  m->destination = new (std::nothrow) PlayerManagerObject(m);
  if (m->destination) DestinationObjects_Insert(m->destination);
  // Allocation here does not throw: a missing follow camera, awareness record or destination
  // object stays null, and the code that uses them tests for that.
  m->FollowCamera = new (std::nothrow) EntityFollowCamera();
  if (m->FollowCamera) EntityFollowCamera_Construct(m->FollowCamera, kPlayerManagerNoCharacter);
  m->Awareness = new (std::nothrow) PlayerAwareness();
  // Comes last because it also resets the awareness record allocated just above.
  PlayerManager_ResetForLevel(m, respawnTimeSecs);
}

void PlayerManager_Destruct(PlayerManager* m) {
  if (m->registered) PlayerManagerRegistry_Remove(m);
  m->registered = false;
  // Out of the destination set first, then deleted: the set would otherwise hold a pointer to
  // freed memory.
  if (m->destination) {
    DestinationObjects_Remove(m->destination);
    delete m->destination;
    m->destination = nullptr;
  }
  delete m->Awareness;
  m->Awareness = nullptr;
  g_managers.display.displayMessage = g_managers.display.displayTimer = false;
  // The view is the default camera's again, at its usual clip distances.
  Camera_Select(0);
  Camera_SetFarClip(2000.0f);
  Camera_SetNearClip(0.1f);
  EntityFollowCamera_Destroy(m->FollowCamera);
  m->FollowCamera = nullptr;
}

// Puts the per-level fields back without touching the GUID, the registry or the allocated parts,
// so it can run for each new level on a manager that stays. The follow camera is not reset here.
void PlayerManager_ResetForLevel(PlayerManager* m, int32_t respawnTimeSecs) {
  m->HasCharacter = 0;
  m->CharacterId = kPlayerManagerNoCharacter;
  m->RespawnRequested = 0;
  m->ShockLevel = m->ShockTimer = 0.0f;
  // 1 is the value without a fade, the same one the step restores when a fade ends.
  m->FadeValue = 1.0f;
  m->FadeElapsed = m->FadeDuration = 0.0f;
  m->RespawnTimer = RespawnSeconds(respawnTimeSecs);
  m->PausedTime = 0.0f;
  if (m->Awareness) *m->Awareness = PlayerAwareness{};
  g_managers.display.displayMessage = g_managers.display.displayTimer = false;
}

namespace {
// The object's alert state when it counts for an up player of the mask
// (0 when it does not count).
uint32_t AwarenessOf(const PlayerAwarenessObject& o, uint32_t aware) {
  // Four things make an object count for nothing: it is dead, its posture is 3, it carries the
  // ignore flag, or it is aware of none of the players in the mask. An alert state outside 1 to 3
  // gives 0 as well.
  if (!o.alive || o.posture == 3 || (o.flags & kPlayerAwarenessIgnored) || !(o.flags & aware)) return 0;
  return o.alertState >= 1 && o.alertState <= 3 ? uint32_t(o.alertState) : 0;
}
uint32_t AwareMask(const bool playerUp[2]) {
  // Only players who are up put their bit in. If 1000 is up and 1001 is down, an enemy aware of
  // 1001 alone does not raise the level.
  return (playerUp[0] ? kPlayerAwareOf1000 : 0u) | (playerUp[1] ? kPlayerAwareOf1001 : 0u);
}
PlayerAwarenessObject AwarenessObjectOf(Actor* a) {
  PlayerAwarenessObject o;
  o.alive = !Actor_IsDead(a);
  o.posture = Actor_GetPostureCode(a);
  o.flags = a->flags;
  o.alertState = Actor_GetAlertState(a);
  return o;
}
}  // namespace

// The same rule as PlayerManager_UpdateAwareness, on a plain array. Both go through AwareMask and
// AwarenessOf, so a change to the rule belongs in those two. Null objects or no player up give 0.
uint32_t PlayerManager_AwarenessLevel(const bool playerUp[2], const PlayerAwarenessObject* objects, size_t count) {
  const uint32_t aware = AwareMask(playerUp);
  if (aware == 0 || !objects) return 0;
  uint32_t level = 0;
  // 3 is the highest state there is, so the loop stops as soon as it is reached.
  for (size_t i = 0; i < count && level < 3; ++i) level = std::max(level, AwarenessOf(objects[i], aware));
  return level;
}

void PlayerManager_UpdateAwareness(PlayerManager* m) {
  if (!m || !m->Awareness) return;
  // Which co-op players are up, then the highest alert among the objects
  // aware of one of them: two walks of the bodies, nothing gathered.
  bool up[2] = {false, false};
  {
    EntitySetBucketWalk walk(ActorRegistry(), true);
    while (void* member = walk.Next()) {
      Actor* a = static_cast<Actor*>(static_cast<RuntimeObject*>(member));
      for (uint32_t p = 0; p < 2; ++p)
        if (a->playerId == kCoopPlayers[p] && !Actor_IsDead(a) && Actor_GetPostureCode(a) != 3 &&
            PlayerInfo_FindById(kCoopPlayers[p]))
          up[p] = true;
    }
  }
  uint32_t level = 0;
  // With neither player up the second walk is skipped and the level falls to 0.
  if (const uint32_t aware = AwareMask(up)) {
    EntitySetBucketWalk walk(ActorRegistry(), true);
    void* member = nullptr;
    // The level is tested before the next member is taken, so the walk ends at the first body in
    // state 3.
    while (level < 3 && (member = walk.Next())) {
      Actor* a = static_cast<Actor*>(static_cast<RuntimeObject*>(member));
      level = std::max(level, AwarenessOf(AwarenessObjectOf(a), aware));
    }
  }
  m->Awareness->level = level;
  m->Awareness->spare = 0.0f;
}

void PlayerManager_ResetFollowCamera(EntityFollowCamera* c, uint32_t id) {
  if (!c) return;
  // The construction goes first because the fields set below replace what it leaves in them.
  EntityFollowCamera_Construct(c, id);
  // A default player camera of the character: orbiting at 5 m, nothing
  // followed yet, the two sight checks of the killer on.
  c->followedId = c->subjectId = kPlayerManagerNoCharacter;
  c->mode = 3;
  c->distance = 5.0f;
  c->nextPressed = c->previousPressed = 0;
  c->killerSeenFromCamera = c->killerSeenFromDeath = 1;
}

void PlayerManager_SetCharacter(PlayerManager* m, uint32_t id) {
  // FrameStep and UpdateCamera call this each frame with the bound body. Without the early return
  // the follow camera would start over every frame and could not keep following anyone.
  if (id == m->CharacterId) return;
  m->CharacterId = id;
  m->HasCharacter = id != kPlayerManagerNoCharacter;
  // The follow camera starts over on the new character.
  PlayerManager_ResetFollowCamera(m->FollowCamera, id);
}

// Sends without any condition. The checks of timer, pending request and network game are the
// callers' work.
bool PlayerManager_RequestRespawn(PlayerManager* m, bool force, bool reliable) { return g_managers.sender(m, force, reliable); }

// Counts down to a respawn and asks for it. At 0 it waits for a button unless the server forces
// respawns, then sends one request and marks it pending. The timer serves a second purpose after
// that: it runs from 0 to -1 to time the repeats.
void PlayerManager_RespawnStep(PlayerManager* m, const PlayerWorldState& w) {
  PlayerRespawnDisplay& d = g_managers.display;
  const float full = RespawnSeconds(w.respawnTimeSecs);
  // While the character is up the countdown is held at its full length and no request is pending,
  // so the first frame after a death starts from the full time. The character's arrival also ends
  // the repeats here.
  if (w.characterUp || w.matchEnded) {
    m->RespawnRequested = 0;
    d.displayTimer = false;
    m->RespawnTimer = full;
    return;
  }
  // In the other games, or while respawning is not allowed, the timer stands still, but the two
  // display lines at the end still run.
  if (w.adversarial && w.respawnAllowed) {
    m->RespawnTimer -= w.realDelta;
    if (m->RespawnTimer <= 0.0f && !m->RespawnRequested) {
      // Set back to 0 on each frame that waits for the button, so the wait does not build up a
      // negative time that would make the first repeat come early.
      m->RespawnTimer = 0.0f;
      if (!w.forceRespawn && !w.buttonPressed) {
        d.displayMessage = true;
      } else if (w.poolExists) {
        // Sent unreliably with its result ignored: a lost or failed request is covered by the
        // repeat a second later.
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
  // The timer is negative between repeats, so it is cut off at 0 first. Rounding up shows 7.3 s as
  // 8 and keeps 1 on the screen until the time is really over.
  d.timer = int32_t(std::ceil(std::fmax(m->RespawnTimer, 0.0f)));
  // The setting is in whole seconds, so the 4.01 limit means 5 s or more. The number appears once
  // 2 s have passed: with 10 s it shows from 8 down to 1 and goes at 0.
  d.displayTimer = full >= 4.01f && full - m->RespawnTimer >= 2.0f && d.timer != 0;
}

bool PlayerManager_RequestRespawnNow(PlayerManager* m, const PlayerWorldState& w) {
  // A player's own request does not shorten the wait: it is refused while time is left or while
  // one is pending. Marking it as pending below hands the repeats to PlayerManager_RespawnStep.
  if (!w.respawnAllowed || m->RespawnTimer > 0.0f || m->RespawnRequested || !w.poolExists) return false;
  PlayerManager_RequestRespawn(m, false, false);
  m->RespawnRequested = 1;
  g_managers.display.displayMessage = false;
  return true;
}

void PlayerManager_AddShock(PlayerManager* m, float strength) {
  const float a = kShockScale * strength;
  m->ShockLevel = std::fmax(m->ShockLevel, a);
  m->ShockTimer = kShockHoldTime;
  // A strength of 500 or more starts the 20 s fade at 0.5, one from 200 up to 500 the 10 s fade at
  // 0.25, and a weaker one none. The strong case must be tested first, as it also passes the mild
  // test.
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
  // Elapsed and duration are both 0 without a fade, so the test is false then. At the end both go
  // back to 0 and the value to 1, and the next StartFade begins at full strength.
  if (m->FadeElapsed < m->FadeDuration) {
    m->FadeElapsed += dt;
    if (m->FadeElapsed >= m->FadeDuration) {
      m->FadeValue = 1.0f;
      m->FadeElapsed = m->FadeDuration = 0.0f;
    }
  }
}

// Borrows the respawn display for the flag's return. With a notice at 100 s, a return time of 30 s
// and the clock at 112.4 s, 17.6 s remain and 18 is shown. A notice time of 0 or less means there
// is nothing to count.
void PlayerManager_FlagReturnStep(const PlayerWorldState& w) {
  if (!w.oneFlagGame || w.oneFlagNoticeTime <= 0.0f) return;
  const float remaining = w.flagRespawnTime - (w.gameTime - w.oneFlagNoticeTime);
  if (remaining <= 0.0f) return;  // the flag is back: the respawn display is its own again
  PlayerRespawnDisplay& d = g_managers.display;
  d.timer = int32_t(std::ceil(remaining));
  d.displayTimer = true;
  d.displayMessage = false;
}

// Does nothing until there is a character and play has started. The flag step must come after the
// respawn step: both write the same display, and the last one wins while a flag is on its way
// back.
void PlayerManager_Update(PlayerManager* m, const PlayerWorldState& w) {
  if (!m->HasCharacter || !w.playStarted) return;
  PlayerManager_ShockStep(m, w.scaledDelta);
  PlayerManager_RespawnStep(m, w);
  PlayerManager_FlagReturnStep(w);
  if (w.paused) m->PausedTime += w.realDelta;
}

// ---- the camera
const char* PlayerCameraChoice_Name(uint8_t choice) {
  switch (choice) {
    case kPlayerCameraDirector: return "director";
    case kPlayerCameraFollow: return "follow";
    case kPlayerCameraCharacter: return "character";
    default: return "none";
  }
}

// The order of the tests is the priority. A shot running without a living character keeps the
// director, even where the follow camera is allowed; a shot with a living character gets it
// further down. A dead character in a game without the follow camera keeps its own camera until a
// respawn is pending.
PlayerCameraChoice PlayerManager_ChooseCamera(const PlayerCameraWorld& w) {
  if (w.shotRunning && (!w.character || !w.characterAlive)) return kPlayerCameraDirector;
  // The pending respawn takes the follow camera away, and the later test then gives none, so the
  // view stays where it is until the new character comes.
  if (w.adversarial && w.followAllowed && (!w.character || w.deathFlag) && !w.respawnPending)
    return kPlayerCameraFollow;
  if (w.shotRunning) return w.character ? kPlayerCameraDirector : kPlayerCameraNone;
  if (!w.character || w.respawnPending) return kPlayerCameraNone;
  return kPlayerCameraCharacter;
}

bool PlayerManager_ViewLeftToOthers(const PlayerCameraWorld& w) {
  // In photo mode a running shot with a character still drives the view; without either of them
  // the view is left alone.
  return w.flyCam || w.fixCam || w.cutscene || (w.photoMode && (!w.shotRunning || !w.character));
}

void PlayerManager_ApplyFlyCam() {
  // Acts only when the console variable changes. A fly camera switched on by other code is
  // therefore not switched off again by the next frame.
  if (g_managers.flyCam == g_managers.flyCamApplied) return;
  g_managers.flyCamApplied = g_managers.flyCam;
  FlyCam_SetActive(g_managers.flyCam);
}

void PlayerManager_CopyView(PlayerCamera* camera) {
  // Camera and viewport are set together: the copy is followed by a full-size viewport with no
  // offset, so a smaller one left by an earlier user does not stay.
  ViewDriver_CopyCamera(camera);
  // The whole screen is the view.
  Camera* view = Camera_Current();
  view->viewportScaleX = view->viewportScaleY = 1.0f;
  view->viewportOffsetX = view->viewportOffsetY = 0.0f;
}

// Picks and runs the view's camera for the frame. The body is the one bound to the player, or
// null. The chosen camera is updated first and copied to the view only when nothing else has
// claimed it, so it keeps moving under a cutscene or a fly camera.
void PlayerManager_UpdateCamera(PlayerManager* m, Actor* body) {
  if (Camera_CurrentIndex() != 0) Camera_Select(0);
  Camera_SetFarClip(2000.0f);
  Camera_SetNearClip(0.1f);
  PlayerManager_ApplyFlyCam();
  // Before the lookup below, so a body bound in this frame is already the character the choice is
  // made for. Without a body the former character stays.
  if (body) PlayerManager_SetCharacter(m, body->guid);
  Actor* character = m->CharacterId != kPlayerManagerNoCharacter ? ActorRegistry_Find(m->CharacterId) : nullptr;
  BulletCamDirector* director = BulletCamDirector_Local();
  const ServerSettings* settings = ServerSettings_Active();
  PlayerCameraWorld w;
  w.shotRunning = director && BulletCamDirector_Busy(director);
  w.character = character != nullptr;
  w.characterAlive = character && !Actor_IsDead(character);
  w.deathFlag = character && !w.characterAlive;
  w.adversarial = GameType_IsAdversarial();
  w.followAllowed = settings->SpectatorCam || settings->DeathCam;
  w.respawnPending = m->RespawnRequested != 0;
  w.flyCam = g_managers.flyCam || FlyCam_IsActive();
  w.fixCam = g_managers.fixCam;
  w.cutscene = Cutscene_AnyPlaying();
  w.photoMode = RendererServices_Get()->PhotoMode_IsActive();
  const PlayerCameraChoice choice = PlayerManager_ChooseCamera(w);
  m->Camera = choice;
  PlayerCamera* camera = nullptr;
  if (choice == kPlayerCameraDirector) camera = director;
  else if (choice == kPlayerCameraFollow) camera = m->FollowCamera;
  else if (choice == kPlayerCameraCharacter) camera = static_cast<PlayerCamera*>((body ? body : character)->playerCamera);
  if (camera) camera->Update();
  if (FlyCam_IsActive()) FlyCam_Update();
  if (camera && !PlayerManager_ViewLeftToOthers(w)) PlayerManager_CopyView(camera);
  // The chosen camera's end of frame: where it stands is last frame's now.
  if (camera) camera->previousPosition = camera->position;
  // A cutscene ends the shot, but only after this frame's choice was made with the shot still
  // running.
  if (w.cutscene && w.shotRunning) BulletCam_EndShot(director, false);
}

void PlayerManager_StartFollowCamera(PlayerManager* m, const PlayerCamera* source, uint32_t target) {
  EntityFollowCamera* c = m->FollowCamera;
  if (!c) return;
  // The reset puts the camera back to its defaults, so it has to come before the position,
  // rotation and field of view are taken from the source.
  PlayerManager_ResetFollowCamera(c, m->CharacterId);
  // It starts where the view was and turns to the killer from there.
  if (source) {
    c->position = c->previousPosition = source->position;
    c->rotation = source->rotation;
    c->fov = source->fov;
  }
  FollowDeath death;
  death.killerId = target;
  // Where the character died is known only while its actor exists; otherwise the death keeps its
  // default position.
  if (Actor* a = m->CharacterId != kPlayerManagerNoCharacter ? ActorRegistry_Find(m->CharacterId) : nullptr)
    death.position = a->GetPosition();
  EntityFollowCamera_WatchKiller(c, death);
}

// ---- registry
void PlayerManagerRegistry_Init() { PlayerManagerRegistry_Clear(); }

bool PlayerManagerRegistry_Insert(PlayerManager* m) {
  // A null manager or a GUID already present is refused, so Find has one answer per GUID. The
  // caller keeps the result in registered.
  if (!m || PlayerManagerRegistry_Find(m->Guid)) return false;
  // A reference to the bucket's head, so the new node can be put in front by assigning to it.
  RegistryNode*& head = g_managers.buckets[m->Guid % kBuckets];
  RegistryNode* n = new (std::nothrow) RegistryNode{m, head};
  if (!n) return false;
  head = n;
  return true;
}

// Searches the bucket of the current Guid for this very pointer. After a change of Guid it would
// usually look in the wrong bucket, so a manager is removed under its old id first.
bool PlayerManagerRegistry_Remove(PlayerManager* m) {
  if (!m) return false;
  // Walks over the links rather than the nodes, so the first node of a bucket is unlinked in the
  // same way as one further on.
  for (RegistryNode** p = &g_managers.buckets[m->Guid % kBuckets]; *p; p = &(*p)->next) {
    if ((*p)->manager != m) continue;
    RegistryNode* n = *p;
    *p = n->next;
    delete n;
    return true;
  }
  return false;
}

PlayerManager* PlayerManagerRegistry_Find(uint32_t guid) {
  for (RegistryNode* n = g_managers.buckets[guid % kBuckets]; n; n = n->next)
    if (n->manager->Guid == guid) return n->manager;
  return nullptr;
}

void PlayerManagerRegistry_Clear() {
  for (RegistryNode*& head : g_managers.buckets) {
    while (head) {
      RegistryNode* n = head;
      head = n->next;
      // Tells the manager it is out, so its later destruction does not look for a node that is
      // gone.
      n->manager->registered = false;
      delete n;
    }
  }
}

// ---- the local manager
PlayerManager* PlayerManager_Local() { return g_managers.local; }

namespace {
// "Corvane.Test.PlayerCamera": the camera the local manager chose and where
// the view stands.
bool PlayerCameraCommand(bool help) {
  if (help) {
    Console_PrintfNarrow("Prints the camera that drives the local player's view: Corvane.Test.PlayerCamera");
    return true;
  }
  if (!g_managers.local) {
    Console_PrintfNarrow("Corvane.Test.PlayerCamera: no player manager");
    return true;
  }
  const Vec3 at = Camera_Current()->position;
  // The choice is the one stored by the last PlayerManager_UpdateCamera. The position is the
  // view's own and may differ from that camera's while the view is left to others.
  Console_PrintfNarrow("Corvane.Test.PlayerCamera: %s, view at %.2f %.2f %.2f", PlayerCameraChoice_Name(g_managers.local->Camera),
                       double(at.x), double(at.y), double(at.z));
  return true;
}

// The end-to-end runs' look at the local manager's character: its id, the
// flag the per-frame steps wait on and the announcements that reached it.
bool PlayerManagerCommand(bool help) {
  if (help) {
    Console_PrintfNarrow("Prints the local player manager's character: Corvane.Test.PlayerManager");
    return true;
  }
  if (!g_managers.local) {
    Console_PrintfNarrow("Corvane.Test.PlayerManager: no player manager");
    return true;
  }
  // The character id and the flag can disagree: message 32824 sets the flag without an id, so a
  // run can see the flag at 1 with no character bound yet.
  Console_PrintfNarrow("Corvane.Test.PlayerManager: player %u, character %u, has character %u, announced %u",
                       g_managers.local->Guid, g_managers.local->CharacterId, uint32_t(g_managers.local->HasCharacter), g_managers.localAnnouncements);
  return true;
}

// The end-to-end runs' look at the awareness record: its level and the
// living bodies aware of each co-op player (their ids in order).
bool PlayerAwarenessCommand(bool help) {
  if (help) {
    Console_PrintfNarrow("Prints the enemies' awareness of the co-op players: Corvane.Test.PlayerAwareness");
    return true;
  }
  if (!g_managers.local || !g_managers.local->Awareness) {
    Console_PrintfNarrow("Corvane.Test.PlayerAwareness: no player manager");
    return true;
  }
  char line[512];
  int n = std::snprintf(line, sizeof line, "Corvane.Test.PlayerAwareness: level %u", g_managers.local->Awareness->level);
  for (uint32_t p = 0; p < 2; ++p) {
    const uint32_t bit = p == 0 ? kPlayerAwareOf1000 : kPlayerAwareOf1001;
    uint32_t ids[64];
    uint32_t count = 0;
    EntitySetBucketWalk walk(ActorRegistry(), true);
    while (void* member = walk.Next()) {
      Actor* a = static_cast<Actor*>(static_cast<RuntimeObject*>(member));
      // The list is wider than the level: posture, the ignore flag and the player's own state are
      // not tested, so an id may show here while the level stays 0. Bodies beyond 64 are dropped.
      if ((a->flags & bit) && !Actor_IsDead(a) && count < 64) ids[count++] = a->guid;
    }
    std::sort(ids, ids + count);
    n += std::snprintf(line + n, sizeof line - size_t(n), ", aware of %u:", kCoopPlayers[p]);
    if (count == 0) n += std::snprintf(line + n, sizeof line - size_t(n), " none");
    // At most 16 ids each: the line stays well inside its buffer.
    for (uint32_t i = 0; i < count && i < 16; ++i)
      n += std::snprintf(line + n, sizeof line - size_t(n), " %u", ids[i]);
  }
  Console_PrintfNarrow("%s", line);
  return true;
}
}  // namespace

// The players' characters are owned by their machines: what a machine
// sends about its own character is taken from it.
void PlayerManager_InstallOwnerQuery() {
  // Fills only an empty slot of a networked game, so it can be called every frame: a new network
  // game gets the query, and one set by other code is kept.
  if (NetGame* g = NetGame_Get(); g && g->networked && !g->ownerOf) g->ownerOf = &PlayerOwnerOf;
}

void PlayerManager_CreateLocal(uint32_t guid) {
  // One local manager at a time: a second call changes nothing, not even the GUID.
  if (g_managers.local) return;
  g_managers.local = new (std::nothrow) PlayerManager;
  if (!g_managers.local) return;
  g_managers.localAnnouncements = 0;
  PlayerManager_Construct(g_managers.local, guid, ServerSettings_Active()->RespawnTimeSecs);
  // The manager is the local player manager the lower libraries read, with
  // the player's controller (its own until it goes).
  LocalPlayerManager_Attach(g_managers.local);
}

void PlayerManager_DestroyLocal() {
  if (!g_managers.local) return;
  // The manager is taken apart first, then detached and only then freed, so
  // LocalPlayerManager_Detach still gets a valid pointer, though its camera and awareness record
  // are gone.
  PlayerManager_Destruct(g_managers.local);
  LocalPlayerManager_Detach(g_managers.local);
  delete g_managers.local;
  g_managers.local = nullptr;
}

void PlayerManager_Draw(PlayerManager* m) {
  if (m && m->HasCharacter) HudPlayerObject_Get()->RenderPlayerOverlays();
}

void PlayerManager_PreUpdate(PlayerManager* m) {
  if (!m) return;
  HudPrompts* hud = HudPrompts_Get();
  // Runs without a character too, so prompts can be retired while the player is dead or not yet
  // spawned.
  hud->HudPrompt_RetireOwnerless(Cutscene_AnyPlaying(), Game_IsPaused());
  // The hit flag says the player was hit since the last frame.
  HudHitIndicators_Get()->HitIndicator_Clear();
  // The controller reads the player's input and steers the character (the
  // message it makes goes to the character); not under the fly camera.
  if (m->HasCharacter && GameFlow_Vars().gameStartTime != 0.0f && !CameraService_Get()->FreeCameraActive())
    GamePlayerControllers_Get()->PlayerControllers_Update();
}

// The order matters: the camera step may bind a new character, the id change moves the manager in
// its sets, and the world is gathered last so that it sees both. Without a local manager the whole
// step is skipped, the player records included.
void PlayerManager_FrameStep() {
  PlayerManager* m = g_managers.local;
  if (!m) return;
  // The body bound or let go, then the camera that drives the view chosen.
  PlayerManager_UpdateCamera(m, LocalPlayerManager_StepBinding(m));
  LocalPlayerManager_FollowShot();
  PlayerManager_InstallOwnerQuery();
  // The local player's id comes with the network game's start.
  if (const NetGame* g = NetGame_Get(); g && g->localPlayerId != m->Guid && g->localPlayerId != kNetNoPlayer) {
    // Removed under the old id, changed, then inserted under the new one, because the bucket
    // follows from the Guid. If the new id is already taken, registered becomes false and the
    // manager cannot be found by it.
    PlayerManagerRegistry_Remove(m);
    m->Guid = g->localPlayerId;
    m->registered = PlayerManagerRegistry_Insert(m);
    if (m->destination) {
      // The same three steps for the destination object, so that messages sent to the new id find
      // it. The object itself is kept.
      DestinationObjects_Remove(m->destination);
      m->destination->guid = m->Guid;
      DestinationObjects_Insert(m->destination);
    }
  }
  // The players' records follow their lobby teams, so a team change the
  // host decided reaches the rosters, the sides and the spawn points here.
  EntitySetBucketWalk walk(PlayerInfo_RecordSet(), true);
  while (void* member = walk.Next())
    PlayerInfo_Update(static_cast<PlayerInfo*>(static_cast<PlayerRecordBase*>(static_cast<RuntimeObject*>(member))));
  // A body let go (dead) stays the character until the next one is bound.
  if (m->hasBody) PlayerManager_SetCharacter(m, m->bodyId);
  // GatherWorld looks the character up by the id set just above, so a body bound in this frame
  // already stops the countdown.
  PlayerManager_Update(m, GatherWorld(m));
  if (m->HasCharacter) PlayerManager_UpdateAwareness(m);
}

void PlayerManager_RegisterCommands() {
  // The first command stands for all of them: if it is there, the others were registered with it
  // and a second call adds nothing.
  if (Console_FindCommand(u"Player.RequestRespawn")) return;
  // The end-to-end runs' looks at the local player and its shot.
  LocalPlayerManager_RegisterTestHook();
  Console_RegisterNewCommand(u"Player.RequestRespawn", ConsoleCommand_InitNoArg(new ConsoleCommand,
                                                                                u"Player.RequestRespawn",
                                                                                &RequestRespawnCommand));
  Console_RegisterNewCommand(u"Player.Die", ConsoleCommand_InitNoArg(new ConsoleCommand, u"Player.Die", &DieCommand));
  Console_RegisterNewCommand(u"Corvane.Test.FireAtPlayer", ConsoleCommand_InitUIntArg(new ConsoleCommand,
                                                                                      u"Corvane.Test.FireAtPlayer",
                                                                                      &FireAtPlayerCommand));
  // Takes a string because it needs two numbers; the command splits them itself.
  Console_RegisterNewCommand(u"Corvane.Test.HitPlayer", ConsoleCommand_InitStringArg(new ConsoleCommand,
                                                                                    u"Corvane.Test.HitPlayer",
                                                                                    &HitPlayerCommand));
  Console_RegisterNewCommand(u"Corvane.Test.PlayerBody", ConsoleCommand_InitUIntArg(new ConsoleCommand,
                                                                                    u"Corvane.Test.PlayerBody",
                                                                                    &MpPlayerBodies_ShowCommand));
  Console_RegisterNewCommand(u"Corvane.Test.PlayerCamera", ConsoleCommand_InitNoArg(new ConsoleCommand,
                                                                                    u"Corvane.Test.PlayerCamera",
                                                                                    &PlayerCameraCommand));
  Console_RegisterNewCommand(u"Corvane.Test.PlayerManager", ConsoleCommand_InitNoArg(new ConsoleCommand,
                                                                                     u"Corvane.Test.PlayerManager",
                                                                                     &PlayerManagerCommand));
  Console_RegisterNewCommand(u"Corvane.Test.PlayerAwareness",
                             ConsoleCommand_InitNoArg(new ConsoleCommand, u"Corvane.Test.PlayerAwareness",
                                                      &PlayerAwarenessCommand));
  Console_RegisterNewCommand(u"Player.DieAll",
                             ConsoleCommand_InitNoArg(new ConsoleCommand, u"Player.DieAll", &DieCommand));
  // The variables point straight into g_managers, which lives as long as the program, so they stay
  // valid when the local manager is destroyed. Player.FlyCam takes effect at the next
  // PlayerManager_UpdateCamera.
  Console_RegisterVariable(u"Player.FlyCam", kConsoleVarBool, ConsoleVarDesc_Bool(&g_managers.flyCam), 0, false);
  Console_RegisterVariable(u"Player.FixCam", kConsoleVarBool, ConsoleVarDesc_Bool(&g_managers.fixCam), 0, false);
  Console_RegisterVariable(u"Player.ShowCam", kConsoleVarBool, ConsoleVarDesc_Bool(&g_managers.showCam), 0, false);
  Console_RegisterVariable(u"Corvane.Player.DisplayRespawnMessage", kConsoleVarBool,
                           ConsoleVarDesc_Bool(&g_managers.display.displayMessage), 0, false);
  Console_RegisterVariable(u"Corvane.Player.DisplayRespawnTimer", kConsoleVarBool,
                           ConsoleVarDesc_Bool(&g_managers.display.displayTimer), 0, false);
  Console_RegisterVariable(u"Corvane.Player.RespawnTimer", kConsoleVarInt,
                           ConsoleVarDesc_Int(&g_managers.display.timer, 0, 9999), 0, false);
}

// ---- messages
namespace {
constexpr uint32_t kPromptFirstShown = 31, kPromptLastShown = 52, kPromptNone = 83;
constexpr uint32_t kPromptAnyValue = 999;
constexpr uint32_t kTagBytes = 36;
constexpr uint32_t kTagFlagPosition = 4u;
constexpr int32_t kStatOpticsReset = 36;

// Reads the low byte first, whatever the machine's byte order: E9 03 00 00 gives 1001. It checks
// no length, so the caller must.
uint32_t PmU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Returns true on purpose: a dropped message counts as handled and does not go on to the base
// object.
bool PmDrop(const NetMessage* msg, const char* why) {
  Console_PrintfNarrow("Player manager: message %u from machine %u dropped: %s", uint32_t(msg->type), msg->sender, why);
  return true;
}

bool PmOwnManager(const PlayerManager* m) { return g_managers.local && g_managers.local->Guid == m->Guid; }

bool PmPassToCharacter(const PlayerManager* m, NetMessage* msg, bool withoutCharacter) {
  Actor* a = m->CharacterId != kPlayerManagerNoCharacter ? ActorRegistry_Find(m->CharacterId) : nullptr;
  // The last argument is the answer without a body: true ends the message here, false lets the
  // caller try elsewhere.
  return a ? a->HandleMessage(msg) : withoutCharacter;
}

// The team of a player's slot record; false without the record.
bool PmTeamOf(uint32_t playerId, uint32_t* team) {
  const PlayerInfo* r = PlayerInfo_FindById(playerId);
  if (!r || !r->record) return false;
  *team = r->record->team;
  return true;
}

// A tag by a player of another team changes no marker in the team games;
// without either player's record the tag counts as a team-mate's.
bool PmTagConcernsThisPlayer(const PlayerManager* m, uint32_t tagger) {
  if (!GameType_IsTeamGame(GameType_Current())) return true;
  uint32_t a = 0, b = 0;
  // The teams are compared only if both are known. The two calls fill a and b before the
  // comparison, which relies on the left-to-right order of the operators.
  return !PmTeamOf(tagger, &a) || !PmTeamOf(m->Guid, &b) || a == b;
}
}  // namespace

// Returns true for a message that is finished with, even when it was dropped or does not concern
// this player, and false for one another handler may take.
bool PlayerManager_HandleMessage(PlayerManager* m, NetMessage* msg) {
  if (!m || !msg) return false;
  // A message without a payload has size 0 whatever its length field says, so the length tests
  // below also guard against reading through a null pointer.
  const uint32_t size = msg->payload ? msg->payloadLength : 0;
  const uint8_t* p = static_cast<const uint8_t*>(msg->payload);
  // The first switch lists the known types and checks their sender, the second handles them. A new
  // type has to be added to both, or it is returned as unknown before its case is reached.
  switch (msg->type) {
    case 32781: case 32797: case 32798: case 32812: case 32813: case 32819:
    case 32824: case 32870: case 32878: case 32899:
      // What the host broadcasts: from another client it is a forgery.
      if (!GameMessage_FromHost(msg)) return PmDrop(msg, "not from the host");
      break;
    default:
      return false;
  }
  switch (msg->type) {
    case 32781:
      return PmPassToCharacter(m, msg, false);
    case 32819:
      return PmPassToCharacter(m, msg, true);
    case 32797: {
      if (size < 16) return PmDrop(msg, "shorter than 16 bytes");
      const uint32_t prompt = PmU32(p);
      // Prompts 31 to 52 are shown to everyone; the others need the front end's extended prompts.
      // A prompt that is not shown is still consumed.
      const bool listed = prompt >= kPromptFirstShown && prompt <= kPromptLastShown;
      if (!PmOwnManager(m) || (!listed && !FrontEndService_Get()->ExtendedPrompts())) return true;
      // The prompt is at byte 0, two flags are at bytes 5 and 6 and two numbers at 8 and 12. The
      // call takes the later one of each pair first, and the number at 12 is why 16 bytes are
      // required.
      HudPrompts_Get()->HudPrompt_ShowFromMessage(prompt, p[6] != 0, p[5] != 0, PmU32(p + 12), PmU32(p + 8));
      return true;
    }
    case 32798: {
      if (size < 4) return PmDrop(msg, "shorter than 4 bytes");
      const uint32_t prompt = PmU32(p);
      // A prompt number of 83 or more is no prompt and is ignored before it can be used to ask the
      // HUD.
      if (!PmOwnManager(m) || prompt >= kPromptNone) return true;
      HudPrompts* hud = HudPrompts_Get();
      if (hud->HudPrompt_IsActive(prompt)) hud->HudPrompt_Remove(prompt, kPromptAnyValue);
      return true;
    }
    case 32812:
      if (size < 16) return PmDrop(msg, "shorter than 16 bytes");
      return true;
    case 32813:
      Stats_Add(kStatOpticsReset, 1);
      return true;
    case 32824:
      // The player's character exists (its machine announced it once).
      m->HasCharacter = 1;
      if (m == g_managers.local) ++g_managers.localAnnouncements;
      return true;
    case 32870:
      // The host aborts the level: leave with reason 0.
      GameFlow_Vars().leaveReason = 0;
      GameState_Request(kGameStateLeave);
      return true;
    case 32878: {
      if (size < kTagBytes) return PmDrop(msg, "shorter than 36 bytes");
      // The flags end at byte 35, which is why a tag needs at least 36 bytes.
      const uint32_t tagged = PmU32(p), tagger = PmU32(p + 4), flags = PmU32(p + 32);
      // A marker is changed only for somebody else's tag: not one this player made, not one on its
      // own character, and in team games not one by another team.
      if (tagger != m->Guid && tagged != m->CharacterId && PmTagConcernsThisPlayer(m, tagger))
        HudMarkers_Get()->Tagging_OnTagMessage(p, size, msg->sender);
      // The host's own handling gave the message to the body already.
      if (!(flags & kTagFlagPosition) && !NetGame_IsAuthority())
        if (GameEntityBody* body = GameEntityBodyRegistry_Find(tagged)) body->HandleMessage(msg);
      return true;
    }
    case 32899:
      // Without a character, or with the bullet camera turned off on the server, the message is
      // consumed and no shot starts.
      if (m->CharacterId == kPlayerManagerNoCharacter || !ServerSettings_Active()->BulletCam) return true;
      // A message aimed at this manager's own GUID starts no shot from here.
      if (msg->target != m->Guid) CameraService_Get()->BulletCam_StartFromMessage(p, size, msg->sender);
      return true;
    default:
      return false;
  }
}

// Tells the server that the player is ready, with the GUID in the first four bytes and zeros in
// the other four. It is sent reliably, as nothing here repeats it.
bool PlayerManager_SendReady(PlayerManager* m) {
  if (!m) return false;
  uint8_t payload[8] = {};
  std::memcpy(payload, &m->Guid, 4);
  payload[5] = 0;
  NetMessage* msg = NetMessage_Alloc(kPlayerMsgReady, sizeof(payload), 0, payload);
  if (!msg) return false;
  msg->destination = kNetDestServer;
  msg->target = kPlayerManagerNoCharacter;
  msg->flags |= kNetMessageReliable;
  msg->time = GameClock_Time();
  NetMessage_Route(msg, true, true);
  return true;
}

// Writes the loadout message and returns its length, or 0 if it does not fit. The length is 53
// bytes plus 8 for each chosen item: 69 with two items, at most 101 with six. A null selection
// still gives a full message with zeros in place of the choices.
uint32_t PlayerManager_WriteLoadout(const PlayerManager* m, const LoadoutSelection* sel, bool spawnFlag, uint8_t* out,
                                    uint32_t capacity) {
  uint32_t at = 0;
  bool fits = true;
  auto u32 = [&](uint32_t v) {
    // A value that does not fit is left out whole and remembered in fits. Writing goes on without
    // harm, and the result at the end is 0 rather than a shortened message.
    if (at + 4 > capacity) {
      fits = false;
      return;
    }
    for (uint32_t i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i));
    at += 4;
  };
  // The weapon of a list at its selected index (0: empty list or an index
  // past it).
  auto chosen = [&](uint32_t list) -> uint32_t {
    if (!sel) return 0;
    // The count is cut to the list's capacity, so a count that is too large cannot lead the index
    // past the array.
    const uint32_t n = sel->weaponCount[list] < kLoadoutListCapacity ? sel->weaponCount[list] : kLoadoutListCapacity;
    const int32_t i = sel->weaponSelected[list];
    return i >= 0 && uint32_t(i) < n ? sel->weaponIds[list][i] : 0;
  };
  constexpr uint32_t kSlots = 6;
  uint32_t items = 0, total = 0;
  // Counts the items ahead of the list, because the reader needs the number first. The condition
  // must stay the same as in the loop that writes them, or the number and the list would disagree.
  for (uint32_t i = 0; sel && i < kSlots; ++i)
    if (sel->itemSelectedCounts[i] && i < sel->itemCount) {
      ++items;
      total += sel->itemSelectedCounts[i];
    }
  u32(m->Guid);
  u32(sel ? sel->loadoutId : 0);
  // The message's order is not the order of the lists: list 0, then 2, then 1.
  u32(chosen(0));      // rifle
  u32(chosen(2));      // pistol
  u32(chosen(1));      // second weapon
  u32(sel ? sel->names[0] : 0);
  u32(sel ? sel->names[1] : 0);
  u32(items);
  // The item places still free: 3 taken of 5 leaves 2. The comparison comes first because an
  // unsigned subtraction would wrap round to a huge number when more are taken than allowed.
  u32(sel && sel->maxItems > total ? sel->maxItems - total : 0);
  for (uint32_t i = 0; sel && i < kSlots; ++i)
    if (sel->itemSelectedCounts[i] && i < sel->itemCount) {
      u32(sel->itemIds[i]);
      u32(sel->itemSelectedCounts[i]);
    }
  // The flag is a single byte and does not go through u32, so it needs its own check before the
  // write.
  if (at + 1 > capacity) return 0;
  out[at++] = spawnFlag ? 1 : 0;
  for (uint32_t i = 0; i < 4; ++i) u32(0);
  return fits ? at : 0;
}

bool PlayerManager_SendLoadout(PlayerManager* m, bool spawnFlag) {
  if (!m) return false;
  uint8_t bytes[256];
  // Takes the selection of the loadout page as it stands now. The buffer of 256 bytes is well
  // above the longest message of 101.
  const uint32_t n =
      PlayerManager_WriteLoadout(m, FrontEndService_Get()->LoadoutPage_Selection(), spawnFlag, bytes, sizeof bytes);
  if (!n) return false;
  NetMessage* msg = NetMessage_Alloc(kPlayerMsgLoadout, n, 0, bytes);
  if (!msg) return false;
  msg->destination = kNetDestServer;
  msg->target = m->Guid;
  msg->flags |= kNetMessageReliable;
  NetMessage_Route(msg, true, true);
  if (MpRules_Tracing()) Console_PrintfNarrow("Corvane.TraceRules: player %u sends its loadout (%u bytes)", m->Guid, n);
  // True means the message was handed to the network, not that the host took the loadout.
  return true;
}

