#include "network/replication/net_system_dispatch.h"

#include <cstring>

#include "animation/services/engine_entity_service.h"
#include "app/console.h"
#include "entity/core/area_effect.h"
#include "entity/world_effects/world_effects.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_mixer.h"
#include "foundation/events/callback_tree.h"
#include "foundation/time/clock.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_stats.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "network/game/net_game_connections.h"
#include "network/replication/world_state.h"
#include "network/replication/net_replication.h"
#include "network/transport/net_connection_game.h"
#include "render/effects/fullscreen/fsfx_mix.h"
#include "render/effects/fullscreen/fsfx_preset.h"

namespace {

uint32_t PayloadBytes(const NetMessage* m) { return m->payload ? m->payloadLength : 0; }

uint32_t Word(const NetMessage* m, uint32_t index) {
  uint32_t v = 0;
  std::memcpy(&v, static_cast<const uint8_t*>(m->payload) + index * 4, 4);
  return v;
}

float FloatWord(const NetMessage* m, uint32_t index) {
  float v = 0;
  std::memcpy(&v, static_cast<const uint8_t*>(m->payload) + index * 4, 4);
  return v;
}

bool Drop(const NetMessage* m, const char* why) {
  Console_PrintfNarrow("Network: system message %u %s, dropped", uint32_t(m->type), why);
  return false;
}

bool Short(const NetMessage* m, uint32_t need) {
  if (PayloadBytes(m) >= need) return false;
  Console_PrintfNarrow("Network: system message %u of %u bytes dropped (%u expected)", uint32_t(m->type),
                       PayloadBytes(m), need);
  return true;
}

bool MadeHere(const NetMessage* m) {
  if (m->sender == kNetMachineLocal) return true;
  const NetGame* game = NetGame_Get();
  return game && m->sender == game->localPlayerId;
}

// A client takes these from its host only.
bool FromHost(const NetMessage* m) {
  const NetGame* game = NetGame_Get();
  if (MadeHere(m)) return !game || game->host;
  return game && !game->host && m->sender == game->hostPlayerId;
}

bool PassToGame(NetMessage* m) {
  NetGame* game = NetGame_Get();
  return game && game->systemHandler && game->systemHandler(m);
}

bool Preset(NetMessage* m) {
  if (!MadeHere(m) && !FromHost(m)) return Drop(m, "not from the host");
  if (Short(m, 12)) return false;
  const uint32_t id = Word(m, 0);
  if (id == 0 || !FSFX_FindPreset(id)) return false;
  FSFXPresetMix* mix = FSFXPresetMix_Find(kFsfxEngineMixKey);
  if (!mix) return false;
  FSFXPresetMix_Activate(mix, id, FloatWord(m, 1), FloatWord(m, 2));
  return true;
}

bool SoundMixRow(NetMessage* m) {
  if (!FromHost(m)) return Drop(m, "not from the host");
  if (Short(m, 8)) return false;
  AudioMixer* audio = AudioMixer_Get();
  if (m->type == 90) audio->SoundMix_Activate(Word(m, 0), FloatWord(m, 1));
  else audio->SoundMix_Deactivate(Word(m, 0), FloatWord(m, 1));
  return true;
}

// What every machine is told to run: made here or by the host (the
// authority passes a client's on only from machine 0, its own forward).
bool FromHostOrHere(const NetMessage* m) {
  if (MadeHere(m)) return true;
  const NetGame* game = NetGame_Get();
  if (game && game->host) return m->sender == 0;
  return FromHost(m);
}

bool Achievement(NetMessage* m) {
  if (!FromHostOrHere(m)) return Drop(m, "not from the host");
  if (Short(m, 8)) return false;
  const uint32_t value = Word(m, 1);
  GameMultiplayerStats_Get()->AchievementEvent_Dispatch(Word(m, 0), int32_t(value), 0.0f);
  return true;
}

bool RunCallbacks(NetMessage* m) {
  if (!FromHostOrHere(m)) return Drop(m, "not from the host");
  CallbackTree_RunAll();
  return true;
}

// The host's welcome: its clock and this machine's player id.
bool Welcome(NetMessage* m) {
  NetGame* game = NetGame_Get();
  if (Short(m, 4)) return false;
  GameClock_SetTime(m->time);
  SyncClock_AddSample(m->time, true);
  if (game) {
    const uint32_t player = Word(m, 0);
    NetGame_SetLocalPlayerId(game, player);
    game->nextLocalPlayerId = player;
    game->welcomed = true;
    game->clockSynchronised = true;
  }
  return true;
}

bool Kick(NetMessage* m) {
  NetGame* game = NetGame_Get();
  if (Short(m, 8)) return false;
  // The connections keep the reason: a later loss of the connection leaves
  // it as it is.
  if (game) {
    NetConnectionGame* connections = NetGameConnections_Game();
    connections->disconnectReason = Word(m, 1);
    connections->established = false;
  }
  return true;
}

}  // namespace

bool NetSystem_Dispatch(NetMessage* m) {
  if (!m) return false;
  switch (m->type) {
    case 39:
      return Preset(m);
    case 90:
    case 91:
      return SoundMixRow(m);
    case 155:
    case 157:
    case 159:
    case 204:
    case 205:
      if (NetGame_IsAuthority()) return Drop(m, "on the authority");
      // The welcome comes over the one connection a client has, before it
      // knows the host's player id.
      if (m->type == 157 ? MadeHere(m) : !FromHost(m)) return Drop(m, "not from the host");
      break;
    case 140:
      return Achievement(m);
    case 169:
      return false;
    case 177:
      return RunCallbacks(m);
    case 176:
    case 190:
    case 206:
      // Texture animations and the level's attractors: checked there.
      return WorldEffects_HandleSystemMessage(m);
    default:
      return PassToGame(m);
  }
  switch (m->type) {
    case 155:
      NetReplication_ApplyBundle(m->payload, PayloadBytes(m), m->time);
      return true;
    case 157:
      return Welcome(m);
    case 159:
      return Kick(m);
    case 204:
      return WorldState_ApplySnapshot(m);
    case 205:
      return WorldState_ApplyImpact(m);
    default:
      return false;
  }
}

bool NetSystem_HandleAtServer(NetMessage* m) {
  if (!m) return false;
  const uint32_t size = m->payload ? m->payloadLength : 0;
  const uint8_t* payload = static_cast<const uint8_t*>(m->payload);
  switch (m->type) {
    case 117:
    case 201:
      // The area's owners are found and told where the world lives.
      return AreaEffect_Deliver(m);
    case 134: {
      // A member asks for the music's state: the server's music layer
      // takes it (and tells every machine in its own messages).
      if (size < 4) {
        Console_PrintfNarrow("Network: server message 134 of %u bytes dropped (4 needed)", size);
        return true;
      }
      uint32_t graph = 0;
      std::memcpy(&graph, payload, 4);
      MusicService_Get()->Music_SelectGraph(graph);
      return true;
    }
    case 214: {
      // An action key: fired where the game state lives. Without a payload
      // there is nothing to fire.
      if (size < 4) return true;
      uint32_t key = 0;
      std::memcpy(&key, payload, 4);
      EngineEntityService_Get()->ActionTrigger_FireByKey(key);
      return true;
    }
    default:
      return false;
  }
}

void NetSystem_Install() {
  NetSystemDispatchHook_Install(&NetSystem_Dispatch);
  NetServerRowsHook_Install(&NetSystem_HandleAtServer);
}
void NetSystem_Uninstall() {
  NetSystemDispatchHook_Install(nullptr);
  NetServerRowsHook_Install(nullptr);
}
