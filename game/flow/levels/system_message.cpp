#include "game/flow/levels/system_message.h"

#include <cmath>
#include <cstring>

#include "animation/services/camera_service.h"
#include "animation/services/engine_entity_service.h"
#include "animation/services/game_entities_contacts.h"
#include "animation/services/game_player_manager.h"
#include "animation/services/net_service.h"
#include "game/flow/services/game_weapons_damage_records.h"
#include "app/console.h"
#include "entity/scripts/delayed_queue.h"
#include "foundation/math/matrix3.h"
#include "foundation/time/clock.h"
#include "game/flow/checkpoint.h"
#include "game/flow/game_flow.h"
#include "game/flow/game_message_kinds.h"
#include "game/flow/game_state.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/gui_service.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_level_state.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_match.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "resources/chunk_dispatcher.h"
#include "resources/materials/material_table.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_world.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_module.h"
#include "resources/services/render_effects_teleports.h"

namespace {

constexpr uint32_t kSysMsgEffectCategory = 0x9372777F;
constexpr float kSysMsgNearDistanceSq = 100.0f;

struct SysMsgState {
  bool installed = false;
  bool beganGame = false;
  float levelTimer = 0.0f;
};

SysMsgState g_sysMsg;

uint32_t SysMsgReadU32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

float SysMsgReadF32(const uint8_t* p) {
  float v;
  std::memcpy(&v, p, 4);
  return v;
}

// The host's messages: from the host's player id, or made here while this
// machine hosts (a single machine hosts its own game).
bool SysMsgFromHost(const NetMessage* m) {
  const NetGame* game = NetGame_Get();
  const bool localHost = !game || game->host;
  if (m->sender == kNetMachineLocal) return localHost;
  if (!game) return false;
  if (m->sender == game->localPlayerId) return localHost;
  return m->sender == game->hostPlayerId;
}

bool SysMsgFromThisMachine(const NetMessage* m) {
  if (m->sender == kNetMachineLocal) return true;
  const NetGame* game = NetGame_Get();
  return game && m->sender == game->localPlayerId;
}

bool SysMsgDrop(const NetMessage* m, const char* why) {
  Console_PrintfNarrow("Game flow: system message %u %s, dropped", uint32_t(m->type), why);
  return false;
}

// An adversarial match's level ends only as its match does: by a rule of the
// host's (end types 1 to 4: the time or score limit, too few players, an end
// asked for), whose end every machine hears. The level's own ends (a
// campaign objective's script, a player's death notice, the skip cheat) are
// not the match's: they would end it on the one machine they run on, for no
// rule's reason.
bool SysMsgEndsAdversarialMatch(uint32_t endType) { return endType >= 1 && endType <= 4; }

}  // namespace

bool SpawnRecord_Decode(const void* payload, uint32_t size, SpawnRecord* out) {
  if (!payload || size < kSpawnRecordSize) return false;
  const uint8_t* p = static_cast<const uint8_t*>(payload);
  out->effectKey = SysMsgReadU32(p);
  out->point = Vec3_Make(SysMsgReadF32(p + 4), SysMsgReadF32(p + 8), SysMsgReadF32(p + 12));
  out->direction = Vec3_Make(SysMsgReadF32(p + 16), SysMsgReadF32(p + 20), SysMsgReadF32(p + 24));
  out->secondPoint = Vec3_Make(SysMsgReadF32(p + 28), SysMsgReadF32(p + 32), SysMsgReadF32(p + 36));
  out->definitionKeys = SysMsgReadU32(p + 40);
  out->materialId = SysMsgReadU32(p + 44);
  out->furtherKey = SysMsgReadU32(p + 48);
  out->shakeKey = SysMsgReadU32(p + 52);
  return true;
}

bool SpawnRecord_Apply(const SpawnRecord& r) {
  CameraService* camera = CameraService_Get();
  if (r.effectKey != 0 && RenderEffectsModule_Get()->RegistryHasEntry(kSysMsgEffectCategory, r.effectKey) &&
      !camera->Camera_SphereInFrustum(r.point, 0.0f)) {
    Vec3 cameraPosition;
    Matrix3 cameraOrientation;
    if (camera->CurrentCameraTransform(&cameraPosition, &cameraOrientation)) {
      if (Vec3_DistanceSq(r.point, cameraPosition) > kSysMsgNearDistanceSq) {
        if (r.shakeKey != 0) camera->CameraShake_StartAt(r.shakeKey, r.point);
        return true;
      }
    }
  }
  Vec3 direction = r.direction;
  const float length = Vec3_Length(direction);
  if (length > 0.0f) direction = Vec3_Scale(direction, 1.0f / length);
  GameEntitiesContacts* entities = GameEntitiesContacts_Get();
  uint32_t physValue = 0;
  if (const MaterialRecord* material = Material_Find(r.materialId, true)) {
    physValue = entities->Material_PhysObjectValue(material->id);
    if (physValue == 0) physValue = entities->DefaultPhysObjectValue();
  }
  entities->TimedPhysObject_SpawnAt(r.point, direction, r.secondPoint, r.definitionKeys, physValue, r.materialId,
                                    r.furtherKey, 0, 4, -1, false);
  if (r.shakeKey != 0) camera->CameraShake_StartAt(r.shakeKey, r.point);
  return true;
}

// The dialogue player's answer when none took a line (202): the speaker
// entity is told on the delayed queue's next tick, not from inside its own
// request, that the line could not play (reason 3), so it goes on at once.
void SysMsgAnswerUnplayedLine(EntityGuid asker, uint32_t requestedIndex) {
  uint8_t answer[8];
  const uint32_t reason = 3;
  std::memcpy(answer, &requestedIndex, 4);
  std::memcpy(answer + 4, &reason, 4);
  MessageScriptEntry entry{};
  entry.type = 175;
  entry.length = sizeof(answer);
  entry.destination = asker;  // an entity is addressed by its GUID
  entry.payload = answer;
  entry.probability = 1.0f;
  DelayedQueue_Add(DelayedQueue_Global(), &entry, asker, 0, 0.0f);
}

// Message 212: a movie to play full screen. Its name is opened as a file on
// every machine, so it must end within its 64 bytes and stay a data path.
bool SysMsgPlayFullScreenMovie(NetMessage* m, const uint8_t* p, uint32_t size) {
  if (size < 76) return SysMsgDrop(m, "too short");
  if (!std::memchr(p, 0, 64)) return SysMsgDrop(m, "with a movie name that does not end");
  char name[64];
  if (!Resource_ConfineDataPath(reinterpret_cast<const char*>(p), name, sizeof(name)))
    return SysMsgDrop(m, "with a movie name that is not a data path");
  GuiService_Get()->FullScreenMovie_Play(name, p[64], float(p[65]), p[66] != 0, SysMsgReadU32(p + 68),
                                         SysMsgReadU32(p + 72));
  return true;
}

bool GameSystemMessage_Handle(NetMessage* m) {
  if (!m) return false;
  GameFlowVars& v = GameFlow_Vars();
  const uint8_t* payload = static_cast<const uint8_t*>(m->payload);
  const uint32_t size = payload ? m->payloadLength : 0;
  switch (m->type) {
    case kGameMsgCheckpointRequest: case kGameMsgLevelEnd: case kGameMsgHostStarted: case kGameMsgStartTime:
    case kGameMsgJoinAnswer: case kGameMsgHostLevelReady: case kGameMsgLanScores:
      if (!SysMsgFromHost(m)) return SysMsgDrop(m, "not from the host");
      break;
    case kGameMsgShotScore: case kGameMsgShotScoreTotal:
      // A shot score comes from the host (relayed) or from the machine
      // that hosts its shooter (the target field's player).
      if (!SysMsgFromHost(m) && !NetGame_SenderHostsPlayer(m->sender, m->target))
        return SysMsgDrop(m, "not from the host or the shooter's machine");
      break;
    case kGameMsgImpactRaw: case kGameMsgShotTraceRaw:
      // The raw forms are this machine's own copies: from elsewhere dropped.
      if (!SysMsgFromThisMachine(m)) return SysMsgDrop(m, "in the raw form from another machine");
      break;
    case kGameMsgImpactPacked: case kGameMsgShotTracePacked:
      break;
    case kGameMsgAreaDamageRaw: case kGameMsgAreaDamagePacked:
      // Area-damage requests: the weapons check the host, the sender and
      // the form themselves.
      break;
    case 214:
      // An action key from any member; acted on where the game state lives.
      break;
    case 118:
    case 119:
      // Camera shakes are only seen and felt: any member may start or stop
      // them.
      break;
    case kCheckpointRestartMessage:
    case kCheckpointCoopMessage:
      // A restart or a co-operative request: any member of the game may
      // ask, every machine acts on it.
      break;
    case 185:
      // A player teleport: the teleporters live on the host.
      if (!SysMsgFromHost(m)) return SysMsgDrop(m, "not from the host");
      break;
    case 74:
    case 75:
    case 80:
    case 107:
    case 134:
    case 192:
    case 202:
    case 203:
    case 209:
    case 210:
    case 212:
      // Music, background sound, dialogue lines and movies: sent by the
      // level's entities, which live on the host.
      if (!SysMsgFromHost(m)) return SysMsgDrop(m, "not from the host");
      break;
    default:
      return false;
  }
  switch (m->type) {
    case kGameMsgCheckpointRequest:
      Checkpoint_Vars().saveRequested = 1;
      return true;
    case kGameMsgLevelEnd: {
      if (size < kLevelEndRecordSize) return SysMsgDrop(m, "too short");
      const uint32_t endType = SysMsgReadU32(payload + 8);
      if (!GameType_IsSinglePlayer() && GameType_IsAdversarial() && !SysMsgEndsAdversarialMatch(endType)) {
        Console_PrintfNarrow("Game flow: level end of end type %u dropped: an adversarial match ends by its rules",
                             endType);
        return false;
      }
      if (!GameType_IsSinglePlayer()) GameMultiplayerMatch_Get()->SetEndType(endType);
      GameState_ReceiveLevelEnd(payload, size);
      v.endTime = m->time;
      return true;
    }
    case kGameMsgHostStarted:
      if (v.state.current == kGameStateClientWait) v.hostStarted = 1;
      return true;
    case kCheckpointRestartMessage:
      // Reason 1 goes back to the checkpoint, 0 to the level's start; 2
      // leaves the level to go on to the next one (the mission-complete
      // page's continue); others are ignored.
      if (size < 1) return SysMsgDrop(m, "too short");
      if (payload[0] > 2) return true;
      if (payload[0] == 2) {
        v.continueToNextLevel = 1;
        v.leaveReason = 0;
        GameState_Request(kGameStateLeave);
        return true;
      }
      v.restoreFromCheckpoint = payload[0] == 1 ? 1 : 0;
      v.restartFromStart = payload[0] != 1 ? 1 : 0;
      GameState_Request(kGameStateRestartBegin);
      return true;
    case kCheckpointCoopMessage:
      if (size < 2) return SysMsgDrop(m, "too short");
      CoopRequest_Apply(payload[0], payload[1]);
      return true;
    case kGameMsgImpactRaw:
    case kGameMsgImpactPacked: {
      SpawnRecord record;
      // The weapons read the impact record in the game kind's form; without
      // them the fixed layout is read.
      ImpactInfo impact;
      GameWeaponsDamageRecords* weapons = GameWeaponsDamageRecords_Get();
      if (weapons->ImpactRecord_Decode(payload, size, !GameType_IsSinglePlayer(), &impact)) {
        weapons->ImpactRecord_Played(impact);
        record.effectKey = impact.sourceDef;
        record.point = Vec3_Make(impact.position[0], impact.position[1], impact.position[2]);
        record.direction = Vec3_Make(impact.direction[0], impact.direction[1], impact.direction[2]);
        record.secondPoint = Vec3_Make(impact.normal[0], impact.normal[1], impact.normal[2]);
        record.definitionKeys = impact.impactDef;
        record.materialId = impact.materialId;
        record.furtherKey = impact.owner;
        record.shakeKey = impact.shakeDef;
      } else if (!SpawnRecord_Decode(payload, size, &record)) {
        return SysMsgDrop(m, "too short");
      }
      return SpawnRecord_Apply(record);
    }
    case kGameMsgAreaDamageRaw: case kGameMsgAreaDamagePacked:
      return GameWeaponsDamageRecords_Get()->AreaDamage_Receive(m);
    case kGameMsgShotTraceRaw: case kGameMsgShotTracePacked:
      if (!GameWeaponsDamageRecords_Get()->EffectRecord_Start(payload, size, !GameType_IsSinglePlayer()))
        return SysMsgDrop(m, "too short");
      return true;
    case kGameMsgStartTime: {
      if (size != 0 && size < 4) return SysMsgDrop(m, "too short");
      if (!NetService_Get()->NetGame_HasLobby()) SyncClock_AddSample(m->time, true);
      g_sysMsg.levelTimer = size >= 4 ? SysMsgReadF32(payload) : SyncClock_Get().value;
      return true;
    }
    case kGameMsgBulletCamShot:
      // A shared bullet-camera shot comes from the machine of its shooter,
      // which the director checks against the record it carries.
      if (GamePlayerManager_Get()->LocalPlayerManagerExists())
        GamePlayerManager_Get()->LocalPlayer_HandleMessage(m->type, payload, size, m->sender);
      return true;
    case kGameMsgJoinAnswer:
      v.joinPending = 0;
      return true;
    case kGameMsgShotScore:
      HudLevelState_Get()->HandleMessageA(m);
      return true;
    case kGameMsgShotScoreTotal:
      HudLevelState_Get()->HandleMessageB(m);
      return true;
    case kGameMsgHostLevelReady:
      v.waitForHostLevel = 0;
      return true;
    case kGameMsgLanScores:
      return GameMultiplayerMatch_Get()->LanScores_Receive(payload, size);
    case 118:
    case 119:
      // {shake name hash (118; ignored by 119), source entity}; a message
      // without payload is ignored.
      if (size == 0) return true;
      if (size < 8) return SysMsgDrop(m, "too short");
      if (m->type == 118) CameraService_Get()->CameraShake_StartFor(SysMsgReadU32(payload), SysMsgReadU32(payload + 4));
      else CameraService_Get()->CameraShake_StopBySource(SysMsgReadU32(payload + 4));
      return true;
    case 214:
      if (size < 4) return SysMsgDrop(m, "too short");
      if (NetGame_IsHost()) EngineEntityService_Get()->ActionTrigger_FireByKey(SysMsgReadU32(payload));
      return true;
    case 185:
      if (size < 72) return SysMsgDrop(m, "too short");
      RenderEffectsTeleports_Get()->PlayerTeleport_HandleMessage(m);
      return true;
    case 107:
      if (size < 8) return SysMsgDrop(m, "too short");
      MusicService_Get()->Music_RequestState(SysMsgReadU32(payload), SysMsgReadU32(payload + 4) != 0);
      return true;
    case 134:
      if (size < 4) return SysMsgDrop(m, "too short");
      MusicService_Get()->Music_SelectGraph(SysMsgReadU32(payload));
      return true;
    case 192:
      if (size < 12) return SysMsgDrop(m, "too short");
      AudioWorld_Get()->StreamingBackgroundSound_SetFlags(SysMsgReadU32(payload + 8), SysMsgReadU32(payload),
                                                          SysMsgReadU32(payload + 4));
      return true;
    case 202: {
      if (size < 24) return SysMsgDrop(m, "too short");
      DialoguePlayRequest request;
      request.lineId = SysMsgReadU32(payload);
      request.speakerGuid = SysMsgReadU32(payload + 4);
      request.priority = payload[8];
      request.soundEvent = SysMsgReadU32(payload + 16);
      request.requestedIndex = SysMsgReadU32(payload + 20);
      request.askerGuid = m->target;
      if (!DialogueService_Get()->DialoguePlayer_Play(request))
        SysMsgAnswerUnplayedLine(m->target, request.requestedIndex);
      return true;
    }
    case 203:
      if (size < 8) return SysMsgDrop(m, "too short");
      DialogueService_Get()->DialoguePlayer_Stop(SysMsgReadU32(payload));
      return true;
    case 74:
    case 75:
    case 80:
    case 209:
    case 210: {
      // Lines by id (74 unspoken, 75 said by the target), the subtitle's
      // cancel, and a dialogue graph's line and its stop.
      const uint32_t least = m->type == 80 ? 0u : (m->type == 209 ? 20u : 4u);
      if (size < least) return SysMsgDrop(m, "too short");
      DialogueService_Get()->SoundEvent_HandleMessage(m->type, payload, size, m->target);
      return true;
    }
    case 212:
      return SysMsgPlayFullScreenMovie(m, payload, size);
    default:
      return false;
  }
}

// What is sent to the server and handled on the authority: the weapons'
// area-damage requests, and a player body's death notice (the level's end
// in failure), passed on to every machine's system handler as the
// multiplayer rules' server handler does. Other types wait for that
// handler, which takes this place when it exists.
bool GameServerMessage_Handle(NetMessage* m) {
  if (!m) return false;
  if (m->type == 32861 || m->type == 32862) return GameWeaponsDamageRecords_Get()->AreaDamage_Receive(m);
  // A shot's impact is played on every machine, this one among them.
  if (m->type == kGameMsgLevelEnd || m->type == kGameMsgImpactRaw || m->type == kGameMsgImpactPacked) {
    NetMessage* relay = NetMessage_Clone(m);
    if (!relay) return true;
    relay->destination = kNetDestEveryone;
    relay->flags |= kNetMessageReliable | kNetMessageForwarded;
    NetMessage_Route(relay, true, true);
    return true;
  }
  // A dynamic music trigger selects the music graph at the server.
  if (m->type == 134) return GameSystemMessage_Handle(m);
  return false;
}

void GameSystemMessage_Install() {
  if (!NetGame_Get()) {
    if (!NetGame_Begin(&GameSystemMessage_Handle)) {
      Console_PrintfNarrow("Game flow: the network game's message pool could not be made");
      return;
    }
    g_sysMsg.beganGame = true;
  } else {
    NetGame_Get()->systemHandler = &GameSystemMessage_Handle;
  }
  if (!NetGame_Get()->serverHandler) NetGame_Get()->serverHandler = &GameServerMessage_Handle;
  g_sysMsg.installed = true;
}

void GameSystemMessage_Uninstall() {
  if (!g_sysMsg.installed) return;
  NetGame* game = NetGame_Get();
  if (game && game->serverHandler == &GameServerMessage_Handle) game->serverHandler = nullptr;
  if (g_sysMsg.beganGame) {
    NetGame_End();
  } else if (game && game->systemHandler == &GameSystemMessage_Handle) {
    game->systemHandler = nullptr;
  }
  g_sysMsg.installed = false;
  g_sysMsg.beganGame = false;
}

bool GameSystemMessage_Installed() { return g_sysMsg.installed; }

float Game_LevelTimerValue() { return g_sysMsg.levelTimer; }
