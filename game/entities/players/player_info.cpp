/*
 * Represents each player by two objects with the same id: an entity that answers requests, times
 * how long the player has been dead and sends out state, and a record that receives that state and
 * ties the player to a body. Both point into the PlayerRecord table, where team and role are kept.
 * The entity introduces the player with message 153, which creates the record, and reports later
 * changes with message 152; both end in PlayerInfo_ApplyState. The record's own update follows
 * team changes in the lobby. The table may be cleared only after both kinds of object have dropped
 * their pointers, as PlayerInfo_ReleaseRecords does.
 */
#include "game/entities/players/player_info.h"
#include "foundation/ids/entity_ids.h"
#include "game/entities/base/host_messages.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "animation/services/net_service.h"
#include "app/console.h"
#include "game/entities/objects/trap.h"
#include "app/console_registry.h"
#include "entity/core/entity_registry.h"
#include "entity/core/entity_set.h"
#include "entity/objects/physical/physical_services.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/time/clock.h"
#include "game/characters/actor/actor.h"
#include "game/characters/character/character.h"
#include "game/entities/base/entity_registries.h"
#include "game/entities/objects/pickup.h"
#include "game/entities/players/player_record.h"
#include "game/flow/game_flow.h"
#include "game/flow/game_message_kinds.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/gui_service.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_bodies.h"
#include "game/flow/services/game_multiplayer_teams.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"

namespace {

constexpr uint32_t kDestPlayerMachine = 11;  // the machine hosting the player

}  // namespace

// Built on the first call and destroyed at program exit, so the set is ready however early the
// first record is made. Records add themselves in their constructor and take themselves out in
// their destructor.
EntitySet* PlayerInfo_RecordSet() {
  static struct Set {
    EntitySet set;
    Set() { EntitySet_InitRuntime(&set, 4); }
    ~Set() { EntitySet_Destroy(&set); }
  } s;
  return &s.set;
}

namespace {
EntitySet& RecordSet() { return *PlayerInfo_RecordSet(); }

// Both ends count: 4 and 13 are versus types, 3 and 14 are not. TeamFollowingType picks from the
// same range but leaves out 5, 7 and 9.
bool VersusType(uint32_t type) { return type >= 4 && type <= 13; }
bool OnlineVersus() { return NetGame_IsNetworked() && VersusType(GameType_Current()); }
bool TeamFollowingType(uint32_t type) {
  return type == 4 || type == 6 || type == 8 || (type >= 10 && type <= 13);
}

// The capacity counts the terminator and must be at least 1, since the terminator is written in
// any case. With capacity 4, "Player" becomes "Pla".
void Utf16FromAscii(char16_t* out, uint32_t capacity, const char* in) {
  uint32_t n = 0;
  while (n + 1 < capacity && in[n]) {
    // The step through uint8_t keeps bytes above 127 positive where char is signed: 0xE9 becomes
    // 0x00E9, not 0xFFE9.
    out[n] = char16_t(uint8_t(in[n]));
    ++n;
  }
  out[n] = 0;
}

// The co-operative partner of a player: the other of the two first players.
uint32_t PartnerOf(uint32_t playerId) { return playerId == 1000 ? 1001u : 1000u; }

// Clones, marks forwarded, redirects and routes a message; an empty pool
// drops it.
void Forward(const NetMessage* m, uint32_t destination, uint32_t target, bool reliable) {
  NetMessage* c = NetMessage_Clone(m);
  if (!c) return;
  c->flags |= kNetMessageForwarded;
  // A false argument leaves the clone's flag as it is; it does not clear it.
  if (reliable) c->flags |= kNetMessageReliable;
  c->destination = destination;
  c->target = target;
  NetMessage_Route(c, true, false);
}

// Runs the shared sender check with the co-op partner filled in. The requester matters for restart
// messages; the callers pass kEntityGuidNone for the rest.
bool SenderAllowedFor(uint32_t playerId, const NetMessage* m, uint32_t requester) {
  return PlayerInfo_SenderAllowed(m->type, m->sender, playerId, requester, PartnerOf(playerId));
}

bool IsLocalRecord(uint32_t id) { return Game_IsLocalPlayerEntity(id); }

// An id with no vehicle body gives false, and so does a body of another class: 32791 counts, 32792
// does not.
bool SubjectIsVehicle(uint32_t subject) {
  RuntimeObject* body = VehicleBodyRegistry_Find(subject);
  if (!body) return false;
  const uint32_t c = body->classId;
  return c == 32790 || c == 32791 || c == 32797 || c == 32798;
}

// The console variable, PlayerInfo_SetTracing and PlayerInfo_TraceSwitch all reach this one
// switch.
bool g_tracePlayers = false;
constexpr uint16_t kMsgSpawnRequest = kGameMsgSpawnRequest;

}  // namespace

// ---- the entity ---------------------------------------------------------------

PlayerInfoEntity::PlayerInfoEntity(EntityGuid id) : EntityCore(), PlayerEntityBase(uint16_t(kPlayerInfoClassId), id) {}

PlayerInfoEntity::~PlayerInfoEntity() {
  // The entity leaves the registry first, so a lookup made while its traps are being removed no
  // longer finds a half-destroyed player.
  EntityRegistry_Remove(PlayerInfoRegistry(), this);
  // A leaving player's traps and trip mines go without a blast.
  Traps_RemoveOwnedBy(guid);
}

bool PlayerInfoEntity::HandleMessage(NetMessage* m) { return PlayerInfoEntity_HandleMessage(this, m); }
void PlayerInfoEntity::Update() { PlayerInfoEntity_Update(this, FrameClock_Get().gameDelta); }
void PlayerInfoEntity::SetPlayerId(uint32_t actor) { PlayerInfoEntity_SetActor(this, actor); }
bool PlayerInfoEntity::ForwardsMessage(const NetMessage* m) { return m && PlayerInfoEntity_IsActorMessage(m->type); }
void PlayerInfoEntity::Load(ChunkReader* r) { PlayerInfoEntity_Load(this, r); }
void PlayerInfoEntity::Save(ChunkWriter* w) { PlayerInfoEntity_Save(this, w); }

// Writes the version, a 0 word, the base entity, the actor id and the inner word, in the order
// PlayerInfoEntity_Load reads them. The 0 tells the loader that the base entity and the actor id
// follow; with another value it skips both.
void PlayerInfoEntity_Save(PlayerInfoEntity* e, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kPlayerInfoSaveVersion);
  ChunkWriter_WriteU32(w, 0);
  e->Entity::Save(w);
  ChunkWriter_WriteU32(w, e->playerId);
  // The inner word 2: the player slot data follows (the character code's
  // slot record keeps nothing of its own here yet).
  ChunkWriter_WriteU32(w, 2);
}

// Returns false as soon as a word can't be read. Fields taken before that point stay changed, so a
// false result does not mean the entity is as it was.
bool PlayerInfoEntity_Load(PlayerInfoEntity* e, ChunkReader* r) {
  uint32_t version = 0, word = 0;
  if (!ChunkReader_ReadChecked(r, &version, 4) || !ChunkReader_ReadChecked(r, &word, 4)) return false;
  // Tested before anything is read into the entity, so a record that is too new leaves it
  // untouched.
  if (version > kPlayerInfoSaveVersion) {
    Console_PrintfNarrow("PLAYERINFO %u: record version %u is newer than %u", e->guid, version,
                         kPlayerInfoSaveVersion);
    return false;
  }
  if (word == 0) {
    e->Entity::Load(r);
    uint32_t actor = 0;
    if (!ChunkReader_ReadChecked(r, &actor, 4)) return false;
    e->playerId = actor;  // the player-id table is repaired by InitialiseState
  }
  // Version 1 has one more word here, and an inner word of 1 is followed by another. Both are read
  // only to keep the stream in step. The 2 written by PlayerInfoEntity_Save has nothing after it.
  uint32_t ignored = 0;
  if (version == 1 && !ChunkReader_ReadChecked(r, &ignored, 4)) return false;
  uint32_t inner = 0;
  if (!ChunkReader_ReadChecked(r, &inner, 4)) return false;
  if (inner == 1 && !ChunkReader_ReadChecked(r, &ignored, 4)) return false;
  return true;
}

// A player who can't be given an entity is kicked, so callers that get null have no player left to
// tidy up after.
PlayerInfoEntity* PlayerInfoEntity_Create(uint32_t playerId) {
  PlayerInfoEntity* e = PlayerInfoEntity_Construct(playerId);
  if (!e) NetService_Get()->NetGame_KickPlayer(playerId, kPlayerKickConstructionFailed);
  return e;
}

// The table record comes first, because the entity is of no use without one. If the entity can't
// be allocated, the record stays in the table and the next attempt finds it. An id already in use
// is only reported: the entity is still returned, outside the registry.
PlayerInfoEntity* PlayerInfoEntity_Construct(uint32_t playerId) {
  PlayerRecord* record = PlayerRecordTable_FindOrCreate(playerId);
  PlayerInfoEntity* e = record ? new (std::nothrow) PlayerInfoEntity(playerId) : nullptr;
  if (!e) return nullptr;
  e->record = record;
  if (!EntityRegistry_Add(PlayerInfoRegistry(), e))
    Console_PrintfNarrow("PLAYERINFO %u: a live entity has this id; not registered", playerId);
  PlayerInfo_Trace(e, "created");
  return e;
}

Entity* PlayerInfoEntity_CreateForClass(EntityGuid guid) { return PlayerInfoEntity_Create(guid); }

// Describes the packing of message 152 alone; other types get false. The byte offsets 0, 4, 8 and
// 12 must agree with the layout that PlayerInfoState_Write produces, so a change to one needs the
// same change in the other.
bool PlayerInfoEntity_BuildStateDescriptor(uint32_t messageType, uint32_t classId) {
  if (messageType != 152) return false;
  NetMsgDescService* s = NetMsgDescService_Get();
  NetMsgDesc* d = s->Create(152, classId, 4, kPlayerInfoStateBytes);
  if (!d) return false;
  // Packed parameter words (storage, coded bits, mode, capacity): the flag
  // word goes as one field of five 1-bit parts, the change time as 26 bits
  // over 0..65535.
  s->AddField(d, 18, 0, 32, 1, 1, 0.0f, 0.0f);
  s->AddField(d, 16, 4, 0x20010520u, 5, 1, 0.0f, 0.0f);
  s->AddField(d, 5, 8, 32, 1, 1, 0.0f, 0.0f);
  // 65535 spread over 26 bits gives steps of about 65535 / 67108863 = 0.00098 s, just under the
  // 0.001 s that PlayerInfo_ApplyState allows before it takes a state as out of order.
  s->AddField(d, 13, 12, 0x20011A20u, 1, 1, 0.0f, 65535.0f);
  s->Finalise(d);
  return true;
}

// Builds the whole state from the present fields, not a difference from the last one sent. Where
// no record of the local player exists, the game-wide flag is left clear.
PlayerInfoState PlayerInfoEntity_State(const PlayerInfoEntity* e) {
  PlayerInfoState s;
  s.actor = e->playerId;
  s.flags = (e->flag0 ? kPlayerStateFlag0 : 0) | (e->pauseRequest ? kPlayerStatePause : 0) |
            (e->flag3 ? kPlayerStateFlag3 : 0) | (e->resumeRequest ? kPlayerStateResume : 0);
  // The game-wide flag: on a client the local player's record holds it.
  if (PlayerInfo* local = PlayerInfo_FindById(NetGame_LocalPlayerId()))
    if (local->flag2) s.flags |= kPlayerStateGameWide;
  s.value = e->value;
  s.actorChangeTime = e->actorChangeTime;
  return s;
}

void PlayerInfoEntity::NetUpdate() { PlayerInfoEntity_SendStateUpdate(this); }
void PlayerInfoEntity::SendRuntimeCreate(uint32_t playerId, bool) { PlayerInfoEntity_SendState(this, playerId, 1); }

// Addressed to the entity's own guid, which is also the id of the player's record, and so ends in
// PlayerInfo_HandleMessage. If no message can be allocated the update is skipped; the next one
// carries the full state again.
void PlayerInfoEntity_SendStateUpdate(PlayerInfoEntity* e) {
  uint8_t bytes[kPlayerInfoStateBytes];
  PlayerInfoState_Write(PlayerInfoEntity_State(e), bytes);
  NetMessage* m = NetMessage_Alloc(152, kPlayerInfoStateBytes, kPlayerInfoClassId, bytes);
  if (!m) return;
  m->destination = kNetDestLocalObject;
  m->target = e->guid;
  NetMessage_Route(m, true, true);
}

// The lobby's name comes first, then a made-up one for a bot while a lobby exists; otherwise the
// name stays empty. Without a record the team and role go out as their "none" values.
void PlayerInfoEntity_FillAnnounce(const PlayerInfoEntity* e, PlayerInfoAnnounce* out) {
  out->state = PlayerInfoEntity_State(e);
  out->name[0] = 0;
  NetService* net = NetService_Get();
  char16_t lobbyName[kPlayerInfoNameUnits + 1] = {};
  if (net->LobbyPlayer_Name(e->guid, lobbyName, kPlayerInfoNameUnits + 1)) {
    PlayerInfo_CopyName(out->name, lobbyName, kPlayerInfoNameUnits);
  } else if (net->LobbyExists() && e->bot) {
    // Room for the longest case: "BOT " is 4 characters, a 32-bit id has at most 10 digits, and
    // the terminator makes 15.
    char text[16];
    std::snprintf(text, sizeof(text), "BOT %u", e->guid);
    Utf16FromAscii(out->name, kPlayerInfoNameUnits + 1, text);
  }
  out->team = e->record ? e->record->team : kPlayerTeamNone;
  out->role = e->record ? e->record->role : kPlayerRoleNone;
}

// Bit 0 of flags asks for reliable delivery. SendRuntimeCreate sets it for the message that
// creates the record; the answer to message 156 goes without it.
void PlayerInfoEntity_SendState(PlayerInfoEntity* e, uint32_t destinationPlayer, uint32_t flags) {
  PlayerInfoAnnounce a;
  PlayerInfoEntity_FillAnnounce(e, &a);
  uint8_t bytes[kPlayerInfoAnnounceBytes];
  PlayerInfoAnnounce_Write(a, bytes);
  NetMessage* m = NetMessage_Alloc(153, kPlayerInfoAnnounceBytes, kPlayerInfoClassId, bytes);
  if (!m) return;
  m->destination = kNetDestLocalObject;
  m->target = e->guid;
  if (flags & 1u) m->flags |= kNetMessageReliable;
  GameMessage_SendToPlayer(m, destinationPlayer);
}

// Moves the player from one character to another. The change time is stamped first, as receivers
// order states by it. The old body is then released, keeping its player in lastPlayerId, before
// the new character is taken over. kPlayerIdNone only releases, and an id with no character is
// still stored.
void PlayerInfoEntity_SetActor(PlayerInfoEntity* e, uint32_t actor) {
  if (e->playerId == actor) return;
  e->actorChangeTime = GameClock_Time();
  Character* old = e->playerId != kPlayerIdNone ? CharacterRegistry_Find(e->playerId) : nullptr;
  if (old) {
    if (Actor* body = Character_FindBody(old)) {
      body->lastPlayerId = body->playerId;
      body->playerId = kEntityGuidNone;
    }
  }
  // The base function is called by name: the virtual SetPlayerId leads back to this function, and
  // with playerId not yet changed it would never end.
  PlayerEntity_SetPlayerId(e, actor);
  if (Character* now = actor != kPlayerIdNone ? CharacterRegistry_Find(actor) : nullptr)
    Character_BecomePlayer(now, e->guid);
  PlayerInfo_Trace(e, "actor");
}

bool PlayerInfoEntity_IsActorMessage(uint32_t type) {
  switch (type) {
    case 27: case 28: case 156: case 186: case 187: case 188: case kGameMsgPlayerStatePlain:
    case kGameMsgPlayerStatePacked: case kGameMsgThrowRequest: case kGameMsgProjectileLaunch:
    case kGameMsgCharacterQuiet: case kGameMsgItemSubState: case kGameMsgItemRequest: case kGameMsgItemFire:
    case kGameMsgItemUseValues: case kGameMsgDamageRaw: case kGameMsgDamagePacked: case kGameMsgTrapPlaced:
    case kGameMsgAmmoResyncA: case kGameMsgAmmoResyncB:
      return true;
    default:
      return PlayerEntity_ForwardsType(type);
  }
}

void PlayerInfoEntity_ResetAll() {
  EntitySetBucketWalk walk(PlayerInfoRegistry(), true);
  while (void* member = walk.Next()) {
    // The walk hands out void pointers to Entity, so the cast must pass through Entity before it
    // goes down to the player class; a direct cast could give a wrong address.
    auto* e = static_cast<PlayerInfoEntity*>(static_cast<Entity*>(member));
    e->flag0 = 1;
    e->deadTime = 0.0f;
  }
}

// A player with no character counts as dead. The time must build up without a break: one frame
// alive, excluded or under the game flow's hold sets it back to 0 and does not merely pause it, so
// 10 s dead, a one-frame hold and 5 s more count as 5 s.
void PlayerInfoEntity_Update(PlayerInfoEntity* e, float frameSeconds) {
  Character* c = e->playerId != kPlayerIdNone ? CharacterRegistry_Find(e->playerId) : nullptr;
  bool dead = !c;
  if (c) {
    Actor* body = Character_FindBody(c);
    dead = (body && Actor_IsDead(body)) || c->GetHealth() <= 0.0f;
  }
  if (dead && !e->excluded && !GameMultiplayerBodies_Get()->GameFlow_HoldsDeadTime())
    e->deadTime += frameSeconds;
  else
    e->deadTime = 0.0f;
  if (OnlineVersus() && !Game_IsLocalPlayerEntity(e->guid) && e->deadTime > kPlayerInfoDeadKickSeconds) {
    Console_PrintfNarrow("PLAYERINFO %u: dead for %.1f s, kicked", e->guid, double(e->deadTime));
    NetService_Get()->NetGame_KickPlayer(e->guid, kPlayerKickDeadTooLong);
    // Starts the count again, so the kick is not repeated on each frame while the entity still
    // exists.
    e->deadTime = 0.0f;
  }
}

// Checks the sender, then acts on the message, redirects a copy, or leaves it to
// PlayerEntity_HandleMessage. Copies sent to kNetDestLocalObject with the entity's guid are meant
// for the player's record. False means the message was refused or not handled.
bool PlayerInfoEntity_HandleMessage(PlayerInfoEntity* e, NetMessage* m) {
  if (!m) return false;
  const uint32_t requester = m->type == kGameMsgRestart ? m->target : kEntityGuidNone;
  // A shot score stands for its shooter, the player of the target field.
  const bool shotScore = m->type == kGameMsgShotScore || m->type == kGameMsgShotScoreTotal;
  if (!SenderAllowedFor(shotScore ? m->target : e->guid, m, requester)) return false;
  const bool hasPayload = m->payload && m->payloadLength > 0;
  switch (m->type) {
    case 2: {
      // Read before the base handler runs, so the character can still be found if that handler
      // changes playerId.
      const uint32_t actor = e->playerId;
      PlayerEntity_HandleMessage(e, m);
      if (Character* c = actor != kPlayerIdNone ? CharacterRegistry_Find(actor) : nullptr) c->RequestDestroy();
      e->RequestDestroy();
      return true;
    }
    case 140: case kGameMsgCoopAnswer:
      Forward(m, kNetDestLocalObject, e->guid, false);
      return true;
    case 156:
      PlayerInfoEntity_SendState(e, m->sender == kNetMachineLocal ? kEntityGuidNone : m->sender, 0);
      return true;
    case kGameMsgStance:
      // Byte 12 chooses the route and exists only from 13 bytes up. A 12-byte payload, or a zero
      // there, goes to the message's own target; 13 bytes ending in 1 go to the actor, with this
      // player as target.
      if (!hasPayload || m->payloadLength <= 12 || static_cast<const uint8_t*>(m->payload)[12] == 0)
        Forward(m, kNetDestObject, m->target, true);
      else
        Forward(m, e->playerId, e->guid, true);
      return true;
    case kGameMsgAIControlPlayer: case kGameMsgPlayerControlReturn:
      Forward(m, e->playerId, m->target, false);
      return true;
    case kGameMsgBlockActions: case kGameMsgUnblockActions: case kGameMsgLookAt: case kGameMsgClearLookAt:
    case kGameMsgGrantItem: case kGameMsgHeartRateRest:
      Forward(m, kNetDestLocalObject, e->playerId, false);
      return true;
    case kGameMsgStartTime:
      Forward(m, kDestPlayerMachine, m->target, true);
      return true;
    case kGameMsgRestart:
      if (!hasPayload) return false;
      // With nothing else touching the latch, three requests in a row are forwarded, dropped and
      // forwarded. The requester is stored and cleared together with it.
      if (!e->partnerPending) {
        Forward(m, kNetDestLocalObject, e->guid, false);
        e->partnerPending = 1;
        e->partnerRequester = m->target;
      } else {
        // A second request while one waits: dropped, and the latch opens.
        e->partnerPending = 0;
        e->partnerRequester = kEntityGuidNone;
      }
      return true;
    case kGameMsgShotScoreTotal: {
      NetService* net = NetService_Get();
      uint8_t data[44];
      // Adds one to the word at bytes 24 to 27 and writes all 44 bytes back, so the rest of the
      // player's data is kept. memcpy is used because a byte array need not be aligned for a
      // 32-bit word. If the data can't be read, the count is skipped but the message still goes
      // on.
      if (net->LobbyPlayer_CustomData(e->guid, data)) {
        uint32_t word = 0;
        std::memcpy(&word, data + 24, 4);
        ++word;
        std::memcpy(data + 24, &word, 4);
        net->LobbyPlayer_SetCustomData(e->guid, data);
      }
      Forward(m, kDestPlayerMachine, e->guid, false);
      return true;
    }
    case kGameMsgImpactRaw: case kGameMsgImpactPacked: case kGameMsgShotScore:
      Forward(m, kDestPlayerMachine, e->guid, false);
      return true;
    case kMsgSpawnRequest:
      // The player's traps go before the new character is made; the rules
      // then make it (the second byte is theirs).
      if (hasPayload) {
        const uint8_t* bytes = static_cast<const uint8_t*>(m->payload);
        Traps_OnSpawnRequest(e->guid, bytes, m->payloadLength);
        // A one-byte payload gives the rules 0 as the second value. With no payload both calls are
        // skipped and only the base handler sees the request.
        GameMultiplayerBodies_Get()->Rules_SpawnRequest(e->guid, m->payloadLength >= 2 ? bytes[1] : 0);
      }
      return PlayerEntity_HandleMessage(e, m);
    default:
      return PlayerEntity_HandleMessage(e, m);
  }
}

// ---- the record ----------------------------------------------------------------

PlayerInfo::PlayerInfo(EntityGuid id) : EntityCore(uint16_t(kPlayerInfoClassId), id), PlayerRecordBase(uint16_t(kPlayerInfoClassId), id) {
  char text[16];
  std::snprintf(text, sizeof(text), "Player%u", guid);
  Utf16FromAscii(name, kPlayerInfoNameUnits + 1, text);
  // False when the set already holds a record with this id. The creator must test it, and the
  // destructor removes only a registered record, so a rejected duplicate can't push out the one
  // that is in use.
  registered = EntitySet_InsertRuntimeUnique(&RecordSet(), this);
}

// Teams above 3 are on the kPlayerTeamNone roster, teams 0 and 1 on their own, and for 2 and 3 no
// roster is touched. With no table record, as after PlayerInfo_ReleaseRecords, the rosters are
// left alone.
PlayerInfo::~PlayerInfo() {
  if (record && record->team > 3) {
    if (!GameType_IsTeamGame(14)) GameMultiplayerTeams_Get()->TeamRoster_Remove(kPlayerTeamNone, guid);
  } else if (record && record->team < 2) {
    GameMultiplayerTeams_Get()->TeamRoster_Remove(record->team, guid);
  }
  if (registered) EntitySet_RemoveRuntimeBoth(&RecordSet(), this);
}

bool PlayerInfo::HandleMessage(NetMessage* m) { return PlayerInfo_HandleMessage(this, m); }
void PlayerInfo::Update() { PlayerInfo_Update(this); }
void PlayerInfo::SetPlayerId(uint32_t actor) { PlayerInfo_SetActor(this, actor); }

// Creates the player's record from message 153. Type, sender, length and an existing record are
// all tested before the table is touched, so a refused message leaves no entry behind.
RuntimeObject* PlayerInfo_CreateFromMessage(NetMessage* m) {
  if (!m || m->type != 153) return nullptr;
  if (!PlayerInfo_SenderAllowed(153, m->sender, m->target, kEntityGuidNone, kEntityGuidNone)) return nullptr;
  if (m->payloadLength < kPlayerInfoAnnounceBytes) {
    Console_PrintfNarrow("PLAYERINFO %u: message 153 of %u bytes dropped", m->target, uint32_t(m->payloadLength));
    return nullptr;
  }
  if (PlayerInfo_FindById(m->target)) return nullptr;
  PlayerRecord* record = PlayerRecordTable_FindOrCreate(m->target);
  if (!record) return nullptr;
  PlayerInfo* info = new (std::nothrow) PlayerInfo(m->target);
  if (!info) return nullptr;
  if (!info->registered) {
    delete info;
    return nullptr;
  }
  // Must be set before the message is handled, because the handler writes the announced team and
  // role through it.
  info->record = record;
  if (!GameType_IsTeamGame(14)) GameMultiplayerTeams_Get()->TeamRoster_Add(kPlayerTeamNone, info->guid);
  PlayerInfo_HandleMessage(info, m);
  // Comes after the handler, so the table gets the announced name and not the placeholder made by
  // the constructor.
  PlayerRecord_SetDisplayName(record, info->name);
  return info;
}

// Uses two clocks. The actor's change time decides whether the state is taken at all: after 12.0,
// a state of 11.5 is dropped and one of 11.9995 is accepted. The message time decides only about
// the actor, so a state with the same or an older message time still updates the flags and the
// value.
void PlayerInfo_ApplyState(PlayerInfo* info, const PlayerInfoState& s, float messageTime) {
  // A state older by a thousandth of a second or more comes out of order.
  if (info->lastStateTime - s.actorChangeTime >= 0.001f) return;
  info->lastStateTime = s.actorChangeTime;
  if (messageTime > info->stateTime) {
    info->stateTime = messageTime;
    PlayerInfo_SetActor(info, s.actor);
  }
  info->flag0 = (s.flags & kPlayerStateFlag0) ? 1 : 0;
  // The pause of versus games is not replicated.
  if (!OnlineVersus()) info->paused = (s.flags & kPlayerStatePause) ? 1 : 0;
  info->flag2 = (s.flags & kPlayerStateGameWide) ? 1 : 0;
  info->flag3 = (s.flags & kPlayerStateFlag3) ? 1 : 0;
  info->resumeRequest = (s.flags & kPlayerStateResume) ? 1 : 0;
  info->value = s.value;
}

// Releases the old body, then takes the new one only if it exists here and is alive. Otherwise
// playerId stays kPlayerIdNone, so a later state naming the same actor is not stopped by the first
// test and tries again. For the local player, the player manager is told of the new body before
// any of this.
void PlayerInfo_SetActor(PlayerInfo* info, uint32_t actor) {
  if (info->playerId == actor) return;
  if (IsLocalRecord(info->guid)) {
    GameMultiplayerBodies_Get()->PlayerManager_SetBody(actor);
    if (OnlineVersus() && actor != kPlayerIdNone) GameMultiplayerBodies_Get()->GameFlow_BodyChanged(actor);
  }
  if (Actor* old = info->playerId != kPlayerIdNone ? ActorRegistry_Find(info->playerId) : nullptr) {
    old->lastPlayerId = old->playerId;
    old->playerId = kEntityGuidNone;
  }
  info->playerId = kPlayerIdNone;
  if (Actor* now = actor != kPlayerIdNone ? ActorRegistry_Find(actor) : nullptr) {
    if (!Actor_IsDead(now)) {
      now->playerId = info->guid;
      info->playerId = actor;
    }
  }
  // Ends the wait that PlayerInfo_Update begins after a team change; its next run clears both
  // marks.
  if (info->teamChangePending) info->teamChangeDone = 1;
}

// Handles what reaches the player's record. Messages about the player's own screen or score do
// something only on that player's machine; elsewhere they return true, so they count as handled
// and go no further.
bool PlayerInfo_HandleMessage(PlayerInfo* info, NetMessage* m) {
  if (!m) return false;
  if (!SenderAllowedFor(info->guid, m, m->type == kGameMsgRestart ? m->target : kEntityGuidNone)) return false;
  const bool local = IsLocalRecord(info->guid);
  switch (m->type) {
    case 2:
      return RuntimeObject_HandleMessage(info, m);
    case 140:
      if (local) Forward(m, kNetDestSystem, m->target, false);
      return true;
    case 152: {
      PlayerInfoState s;
      if (!PlayerInfoState_Read(m->payload, m->payloadLength, &s)) {
        Console_PrintfNarrow("PLAYERINFO %u: message 152 of %u bytes dropped", info->guid, uint32_t(m->payloadLength));
        return false;
      }
      PlayerInfo_ApplyState(info, s, m->time);
      return true;
    }
    case 153: {
      // Only the first good announcement is taken, and repeats are accepted without effect. One
      // that can't be read leaves the mark clear, so a later one can still be used. Team changes
      // after that come from the lobby through PlayerInfo_Update.
      if (info->announced) return true;
      PlayerInfoAnnounce a;
      if (!PlayerInfoAnnounce_Read(m->payload, m->payloadLength, &a)) {
        Console_PrintfNarrow("PLAYERINFO %u: message 153 of %u bytes dropped", info->guid, uint32_t(m->payloadLength));
        return false;
      }
      PlayerInfo_ApplyState(info, a.state, m->time);
      PlayerInfo_CopyName(info->name, a.name, kPlayerInfoNameUnits);
      PlayerRecord_SetTeam(info->record, a.team);
      info->role = a.role;
      if (info->record) info->record->role = a.role;
      info->announced = 1;
      return true;
    }
    case kGameMsgRestart: {
      if (!local) return true;
      if (!m->payload || m->payloadLength < 1) return false;
      GuiService* gui = GuiService_Get();
      gui->MessageBox_CloseAll();
      gui->NoticeBox_Push(static_cast<const uint8_t*>(m->payload)[0], 1.0f, GameClock_Time());
      return true;
    }
    case kGameMsgCoopAnswer: {
      if (!local) return true;
      if (!m->payload || m->payloadLength < 2) return false;
      const uint8_t* p = static_cast<const uint8_t*>(m->payload);
      // A second byte other than 0 ends here without a box. The first byte only chooses the text:
      // 3 has its own, and other values share one.
      if (p[1] != 0) return true;
      // Static, so the address given to MessageBox_Push stays valid after the return. It is reset
      // each time to keep nothing from the previous answer.
      static GameMessageBox box;
      box = GameMessageBox{};
      box.style = 1;
      box.titleKey = 0x997D5E2Bu;
      box.textKey = p[0] == 3 ? 0x3970E53Eu : 0xF8A9C180u;
      GuiService* gui = GuiService_Get();
      gui->MessageBox_CloseAll();
      gui->MessageBox_SetStyle(1);
      gui->MessageBox_Push(&box);
      return true;
    }
    case kGameMsgShotSummary: {
      if (!local) return true;
      PlayerHitReport r;
      if (!PlayerHitReport_Read(m->payload, m->payloadLength, &r)) {
        Console_PrintfNarrow("PLAYERINFO %u: message 32893 of %u bytes dropped", info->guid, uint32_t(m->payloadLength));
        return false;
      }
      if (g_tracePlayers)
        Console_PrintfNarrow("Corvane.TracePlayers: player %u's hit report: subject %u, shot %u, kills %d, characters %d",
                             info->guid, r.subjectId, r.key, r.a, r.b);
      PlayerRecord_AddHitReport(info->record, r, SubjectIsVehicle(r.subjectId));
      return true;
    }
    default: {
      // Other messages are offered to the player's body first. The record's base handler gets them
      // only when there is no body or the body does not take them.
      if (RuntimeObject* a = info->playerId != kPlayerIdNone ? ActorRegistry_Find(info->playerId) : nullptr)
        if (a->HandleMessage(m)) return true;
      return RuntimeObject_HandleMessage(info, m);
    }
  }
}

// Compares the lobby's team with the stored one and acts on a difference. Types 5, 7 and 9 return
// at once, as does a player without a record or a lobby team.
void PlayerInfo_Update(PlayerInfo* info) {
  if (!TeamFollowingType(GameType_Current())) return;
  if (info->teamChangePending && info->teamChangeDone) info->teamChangePending = info->teamChangeDone = 0;
  uint8_t team = 0;
  if (!info->record || !NetService_Get()->LobbyPlayer_Team(info->guid, &team) || team == info->record->team) return;
  // Stored before the notices go out, so the next update finds both teams equal and does not
  // announce the same change again.
  PlayerRecord_SetTeam(info->record, team);
  GameMultiplayerTeams* mp = GameMultiplayerTeams_Get();
  mp->Team_PublishLocal(team);
  if (IsLocalRecord(info->guid)) {
    mp->Team_Changed(team);
    // Pickups: the flags' and tags' looks follow the new side.
    CorvanePickupObjectBodies_OnLocalTeamChanged();
    if (NetGame_IsNetworked()) GameMultiplayerBodies_Get()->PlayerManager_RequestRespawn();
    info->teamChangePending = 1;
    info->teamChangeTime = GameClock_Time();
  }
  // Zeroed beforehand, so if the lobby has no name for the player the notice gets an empty string
  // and not stray memory.
  char16_t lobbyName[kPlayerInfoNameUnits + 1] = {};
  NetService_Get()->LobbyPlayer_Name(info->guid, lobbyName, kPlayerInfoNameUnits + 1);
  mp->Team_PostChangeNotice(lobbyName, team);
}

// ---- lookups ---------------------------------------------------------------------

PlayerInfo* PlayerInfo_FindById(uint32_t id) {
  // The set holds RuntimeObject pointers, so the cast goes down one base at a time to reach the
  // right PlayerInfo address.
  RuntimeObject* r = EntitySet_FindRuntimeByGuid(&RecordSet(), id);
  return r ? static_cast<PlayerInfo*>(static_cast<PlayerRecordBase*>(r)) : nullptr;
}

// The class test guards the downcast: an entity of another class under this id gives null.
PlayerInfoEntity* PlayerInfoEntity_Find(uint32_t id, bool liveOnly) {
  Entity* e = PlayerInfoRegistry_Find(id, liveOnly);
  return e && e->classId == kPlayerInfoClassId ? static_cast<PlayerInfoEntity*>(e) : nullptr;
}

// Returns how many entries were written, never more than max: with 70 players and max 64, out gets
// 64 and the result is 64.
uint32_t PlayerInfoEntities_List(PlayerInfoEntity** out, uint32_t max) {
  uint32_t n = 0;
  EntitySetBucketWalk walk(PlayerInfoRegistry(), true);
  while (void* member = walk.Next()) {
    Entity* e = static_cast<Entity*>(member);
    if (e->classId != kPlayerInfoClassId) continue;
    if (n < max) out[n] = static_cast<PlayerInfoEntity*>(e);
    ++n;
  }
  return n < max ? n : max;
}

// True for a player's own id and also for the actor a player controls. The second search looks at
// no more than 64 players.
bool PlayerInfo_IsPlayerEntity(uint32_t id) {
  if (PlayerInfoEntity_Find(id, true)) return true;
  PlayerInfoEntity* list[64];
  const uint32_t n = PlayerInfoEntities_List(list, 64);
  for (uint32_t i = 0; i < n; ++i)
    if (list[i]->playerId == id) return true;
  return false;
}

// One class id serves both tables: the entity table makes PlayerInfoEntity from a guid, the
// runtime table makes PlayerInfo from message 153.
void PlayerInfo_RegisterClasses() {
  EntityRegistry_RegisterEntity(EntityClassEntry{kPlayerInfoClassId, kPlayerInfoClassName, &PlayerInfoEntity_CreateForClass,
                                                 &PlayerInfoEntity_BuildStateDescriptor});
  EntityRegistry_RegisterRuntime(
      RuntimeClassEntry{kPlayerInfoClassId, kPlayerInfoClassName, nullptr, &PlayerInfo_CreateFromMessage, nullptr});
}

void PlayerInfo_SetTracing(bool on) { g_tracePlayers = on; }
bool* PlayerInfo_TraceSwitch() { return &g_tracePlayers; }

void PlayerInfo_InitSecond() {
  Console_RegisterVariable(u"Corvane.TracePlayers", kConsoleVarBool, ConsoleVarDesc_Bool(&g_tracePlayers));
}

// Clears the pointers in all entities and records before the table is emptied; in the other order
// they would point at released entries. Users of the record test for null, and a record destroyed
// later no longer touches the team rosters.
void PlayerInfo_ReleaseRecords() {
  {
    EntitySetBucketWalk walk(PlayerInfoRegistry(), false);
    while (void* member = walk.Next()) {
      Entity* e = static_cast<Entity*>(member);
      if (e->classId == kPlayerInfoClassId) static_cast<PlayerInfoEntity*>(e)->record = nullptr;
    }
  }
  {
    EntitySetListWalk walk(&RecordSet(), false);
    while (void* member = walk.Next())
      static_cast<PlayerInfo*>(static_cast<PlayerRecordBase*>(static_cast<RuntimeObject*>(member)))->record = nullptr;
  }
  PlayerRecordTable_Clear();
}

// Prints only while tracing is on. Without a table record, team 4 and role 2 are shown in place of
// real values.
void PlayerInfo_Trace(const PlayerInfoEntity* e, const char* what) {
  if (!g_tracePlayers || !e) return;
  Console_PrintfNarrow("PLAYERINFO %u %s: record %s, team %u, role %u, actor %u", e->guid, what,
                       e->record ? "yes" : "none", e->record ? e->record->team : 4u, e->record ? e->record->role : 2u,
                       e->playerId);
}
