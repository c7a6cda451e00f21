// Squad: the level-entity base of every squad. Its members are Characters
// named by GUID; what any member's AI learns of a threat becomes a shared
// threat record handed to every member, and the squad gives each member a
// target and a role (SquadOrder) through three properties on its Character.
// Squad is abstract: the infantry squad is its concrete class.
//
//   squad->AddMember(characterGuid);             // the Character's squad id set
//   Squad_ReportThreat(squad, report, memberGuid);
//   squad->Update();                             // refresh, share, reassign
#pragma once
#include <cstdint>

#include "entity/core/entity_core.h"
#include "foundation/math/vec.h"
#include "game/entities/ai_markup/squad_records.h"

constexpr uint16_t kSquadClassId = 32784;
constexpr uint32_t kSquadVersion = 5;

constexpr uint32_t kSquadFlagFactionDefault = 0x1u;
constexpr uint32_t kSquadFlagHadLiving = 0x4u;
constexpr uint32_t kSquadFlagReassign = 0x8u;
constexpr uint32_t kSquadFlagNeverForget = 0x10u;
constexpr uint32_t kSquadFlagNeverForgetAlt = 0x20u;
constexpr uint32_t kSquadFlagGrouped = 0x40u;  // the value of property 0x70834430
constexpr uint32_t kSquadFlagAlerted = 0x80u;  // event 10020 fired

constexpr uint32_t kSquadPropPosition = 0x02A6AF24u;
constexpr uint32_t kSquadPropTogether = 0x70834430u;
constexpr uint32_t kSquadPropCountdownDone = 0x75510D04u;
constexpr uint32_t kSquadMemberPropOrder = 0xDDAC0746u;
constexpr uint32_t kSquadMemberPropTarget = 0x534DA006u;
constexpr uint32_t kSquadMemberPropTargetPosition = 0xB3FF0E9Bu;
constexpr uint32_t kSquadMemberPropAIOrder = 0x175A5BC7u;
constexpr uint32_t kSquadMemberPropRoleHeld = 0x482D5A9Eu;
constexpr uint32_t kSquadMemberPropShared = 0x3F5C3A03u;
constexpr uint32_t kSquadBlueprintGrouped = 0x7C6D93A9u;
constexpr uint32_t kSquadBlueprintRolePreferred = 0x0AA86375u;
constexpr uint16_t kSquadAlertEvent = 10020;

class Squad : public Entity {
 public:
  explicit Squad(EntityGuid guid);
  ~Squad() override = 0;

  // ---- the Entity operations ----
  void OnDestroyNotice() override;  // Squad_OnPreDestroy
  void InitialiseState() override;  // Squad_Reapply
  bool HandleMessage(NetMessage* message) override;
  void Update() override;
  bool GetProperty(uint32_t nameHash, VariantPtr* out, const VariantPtr* argument) override;
  bool SetProperty(uint32_t nameHash, const VariantPtr* value) override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;

  // ---- the squad's own operations ----
  virtual void AddMember(uint32_t characterGuid);
  virtual void RemoveMember(uint32_t characterGuid);
  virtual bool IsSameFaction(uint32_t characterGuid);
  virtual void AddRecentContact(uint32_t /*entityGuid*/) {}
  virtual SquadPool* GetThreatPool() { return nullptr; }
  virtual SquadPool* GetMemberPool() { return nullptr; }
  virtual void AssignOrders();  // squad_orders.cpp
  virtual void RefreshMembers();
  virtual int32_t GetMaxClose() { return useAlternateSet ? alternateCloseLimit : limits[0]; }
  virtual int32_t GetMaxFar() { return useAlternateSet ? alternateFarLimit : limits[4]; }

  SquadMember* AllocateMember();
  SquadThreat* AllocateThreat();
  void FreeMember(SquadMember* m);
  void FreeThreat(SquadThreat* t);

  SquadMember** members = nullptr;
  uint32_t memberCapacity = 0;
  uint32_t memberCount = 0;
  SquadThreat** threats = nullptr;
  uint32_t threatCapacity = 0;
  uint32_t threatCount = 0;
  uint8_t useAlternateSet = 0;
  Vec3 centroid{0, 0, 0};
  uint32_t faction = 0;
  float countdown = 0.0f;
  float lastAssignTime = 0.0f;
  // Set by a member starting to use its thrown item (seconds).
  float itemUsePause = 0.0f;
  uint32_t flags = kSquadFlagGrouped;
  int32_t limits[5] = {0, -1, -1, -1, 0};
  uint32_t lastRefreshFrame = 0xFFFFFFFFu;
  int32_t alternateFarLimit = 0;
  int32_t alternateCloseLimit = 0;
  bool registered = false;
  bool broadcasting = false;  // clearing the members' shared flags
};

Squad* Squad_Find(uint32_t guid);
// Whether a squad decides here: not on a network client, whose level load
// makes no Character of the squad's soldiers (the host's squad orders
// them, and the client shows their bodies as the host's Characters
// announce them), so a client's copy of the squad gives no orders and
// fires no alert events of its own.
bool Squad_DecidesHere();
SquadMember* Squad_FindMember(Squad* squad, uint32_t characterGuid);
bool Squad_IsMember(Squad* squad, uint32_t characterGuid);
SquadThreat* Squad_FindThreat(Squad* squad, uint32_t threatGuid);
void Squad_ForgetThreat(Squad* squad, uint32_t threatGuid);
void Squad_ReportThreat(Squad* squad, const SquadReport& report, uint32_t reporterGuid);
uint32_t Squad_CountLivingMembers(Squad* squad);
void Squad_BroadcastSharedFlagOff(Squad* squad);
void Squad_RemoveAllMembers(Squad* squad);
void Squad_RemoveAllThreats(Squad* squad);
void Squad_RemoveThreatAt(Squad* squad, uint32_t index);
void Squad_UpdateThreats(Squad* squad);
void Squad_UpdateCentroid(Squad* squad);
bool Squad_GetMemberThreatPosition(Squad* squad, uint32_t memberGuid, Vec3* out);
bool Squad_GetMemberTargetPosition(Squad* squad, uint32_t memberGuid, Vec3* out);
bool Squad_GetMemberThreatKind(Squad* squad, uint32_t memberGuid, int32_t* out);
bool Squad_GetMemberValue(Squad* squad, uint32_t memberGuid, int32_t* out);
// Whether the squad's members forget nothing by time (the never-forget bit
// of the set in use).
bool Squad_NeverForgets(const Squad* squad);
// Room for 8 more member (or threat) records when the array is full; false
// without memory.
bool Squad_Grow(Squad* squad, bool members);
// The AI brain of a Character, and whether its knowledge exists.
class AIActorBrain;
AIActorBrain* Squad_BrainOf(Character* character);
// ---- the infantry squad's share: the grouped blueprint bool of a member's
// Character (as the order assignment reads it), and the sender and length
// rules of the squad's messages (false: dropped, with a console line).
bool Squad_MemberGrouped(const Character* character);
bool Squad_AcceptMessage(Squad* squad, const NetMessage* message);
