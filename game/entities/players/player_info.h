// A player's two objects under the network player id (the host's first
// player is 1000):
// - PlayerInfoEntity (class 32778, "CORVANE_ENTITYCLASS_PLAYERINFO"): the
//   level entity on the host (and in single play). It controls the player's
//   actor, counts how long the player has been dead (and kicks a remote
//   versus player after 180 s), routes the player's messages and sends the
//   state (152) and announce (153).
// - PlayerInfo: the record on every machine, made from the first 153. It
//   mirrors the state, attaches the actor, follows the lobby team and takes
//   the local player's hit reports.
// Both point at the player's PlayerRecord (player_record.h).
//
//   PlayerInfoEntity* e = PlayerInfoEntity_Create(1000);   // host
//   PlayerInfoEntity_SetActor(e, characterGuid);
//   PlayerInfo* r = PlayerInfo_FindById(1000);             // every machine
#pragma once
#include <cstdint>

#include "entity/players/player_entity.h"
#include "foundation/ids/entity_ids.h"
#include "game/entities/players/player_info_wire.h"

struct PlayerRecord;
struct EntitySet;
class RuntimeObject;

constexpr const char* kPlayerInfoClassName = "CORVANE_ENTITYCLASS_PLAYERINFO";
constexpr float kPlayerInfoDeadKickSeconds = 180.0f;
constexpr int32_t kPlayerKickDeadTooLong = 19;
constexpr int32_t kPlayerKickConstructionFailed = 8;

// The controller base's controlled id (playerId) is the actor GUID.
struct PlayerInfoEntity : public PlayerEntityBase {
  explicit PlayerInfoEntity(EntityGuid guid);
  ~PlayerInfoEntity() override;
  bool HandleMessage(NetMessage* message) override;
  void Update() override;
  bool IsReplicated() override { return true; }
  bool HasRuntimeClass() override { return true; }
  void SetPlayerId(uint32_t actor) override;
  bool ForwardsMessage(const NetMessage* message) override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  // The state update (message 152 of the player-info state) in place of the
  // controller base's bare controlled id.
  void NetUpdate() override;
  // The announcement (153) to one player, or to all (999), reliable: what a
  // joiner of a running game is sent of each player already there.
  void SendRuntimeCreate(uint32_t playerId, bool notInGuidTable) override;

  PlayerRecord* record = nullptr;
  uint8_t flag0 = 1;
  uint8_t bot = 0;
  uint8_t pauseRequest = 0;
  uint8_t resumeRequest = 0;
  uint8_t excluded = 0;
  uint8_t flag3 = 0;
  uint32_t value = 0;
  float deadTime = 0.0f;
  float actorChangeTime = 0.0f;
  // The partner request on its way (32866) and the player who asked.
  uint8_t partnerPending = 0;
  uint32_t partnerRequester = kEntityGuidNone;
};

// The controlled id of the replicated base (playerId) is the actor GUID and
// its stateTime the message time of the last applied actor change.
struct PlayerInfo : public PlayerRecordBase {
  explicit PlayerInfo(EntityGuid guid);
  ~PlayerInfo() override;
  bool HandleMessage(NetMessage* message) override;
  void Update() override;
  void SetPlayerId(uint32_t actor) override;

  PlayerRecord* record = nullptr;
  uint32_t role = 2;
  char16_t name[kPlayerInfoNameUnits + 1] = {};
  uint8_t flag0 = 1;
  uint8_t paused = 0;
  uint8_t flag2 = 0;
  uint8_t teamChangePending = 0;
  uint8_t teamChangeDone = 0;
  uint8_t resumeRequest = 0;
  uint8_t announced = 0;
  uint8_t flag3 = 0;
  uint32_t value = 0;
  float teamChangeTime = -1.0f;
  float lastStateTime = -1.0f;
  bool registered = false;
  // ---- what the game flow reads of the network player record besides the
  // replicated state: the player asks for the pause page naming a level (its
  // id, 0 none) and its machine holds a checkpoint. The multiplayer rules
  // write them; nothing here sets them.
  uint8_t wantsPausePage = 0;
  uint32_t pauseLevelId = 0;
  uint8_t checkpointExists = 0;
};

// Host side: the entity of a joining player (its record found or made);
// null, with the player kicked with reason 8, when it cannot be made.
PlayerInfoEntity* PlayerInfoEntity_Create(uint32_t playerId);
// The same without the kick, for callers that kick themselves.
PlayerInfoEntity* PlayerInfoEntity_Construct(uint32_t playerId);
Entity* PlayerInfoEntity_CreateForClass(EntityGuid guid);
bool PlayerInfoEntity_BuildStateDescriptor(uint32_t messageType, uint32_t classId);
// The state of the entity as sent in 152 and 153.
PlayerInfoState PlayerInfoEntity_State(const PlayerInfoEntity* entity);
void PlayerInfoEntity_SendStateUpdate(PlayerInfoEntity* entity);
// The announce to a player (999: everyone); flag bit 0 sends it reliably.
void PlayerInfoEntity_SendState(PlayerInfoEntity* entity, uint32_t destinationPlayer, uint32_t flags);
void PlayerInfoEntity_FillAnnounce(const PlayerInfoEntity* entity, PlayerInfoAnnounce* out);
void PlayerInfoEntity_SetActor(PlayerInfoEntity* entity, uint32_t actor);
bool PlayerInfoEntity_IsActorMessage(uint32_t type);
void PlayerInfoEntity_ResetAll();
void PlayerInfoEntity_Update(PlayerInfoEntity* entity, float frameSeconds);
bool PlayerInfoEntity_HandleMessage(PlayerInfoEntity* entity, NetMessage* message);
// Save: u32 3, u32 0, the Entity block, the actor GUID, u32 2, the player
// slot data. Load takes versions 0 to 3 by the word rules; a newer version
// or a short record changes nothing further and answers false.
constexpr uint32_t kPlayerInfoSaveVersion = 3;
bool PlayerInfoEntity_Load(PlayerInfoEntity* entity, ChunkReader* reader);
void PlayerInfoEntity_Save(PlayerInfoEntity* entity, ChunkWriter* writer);

// Every machine: the record made from an announce (null when the message
// is not one or a live record has its GUID).
RuntimeObject* PlayerInfo_CreateFromMessage(NetMessage* message);
bool PlayerInfo_HandleMessage(PlayerInfo* info, NetMessage* message);
void PlayerInfo_ApplyState(PlayerInfo* info, const PlayerInfoState& state, float messageTime);
void PlayerInfo_SetActor(PlayerInfo* info, uint32_t actor);
void PlayerInfo_Update(PlayerInfo* info);

PlayerInfo* PlayerInfo_FindById(uint32_t id);
// The PlayerInfo records' registry (16 buckets), in join order.
EntitySet* PlayerInfo_RecordSet();
PlayerInfoEntity* PlayerInfoEntity_Find(uint32_t id, bool liveOnly);
bool PlayerInfo_IsPlayerEntity(uint32_t id);
// The live PLAYERINFO entities, in registry order (at most max written).
uint32_t PlayerInfoEntities_List(PlayerInfoEntity** out, uint32_t max);
// The class rows of the entity class table.
void PlayerInfo_RegisterClasses();
// Prints the entity, its record and actor when "Corvane.TracePlayers" is set.
void PlayerInfo_Trace(const PlayerInfoEntity* entity, const char* what);
void PlayerInfo_SetTracing(bool on);
bool* PlayerInfo_TraceSwitch();
// Registers "Corvane.TracePlayers" (the engine's second initialisation).
void PlayerInfo_InitSecond();
// Level unload and shutdown: the player-record table frees every record it
// owns; the entities and PlayerInfo records still alive let go of theirs
// first (a new announce or entity finds or makes one afresh).
void PlayerInfo_ReleaseRecords();
