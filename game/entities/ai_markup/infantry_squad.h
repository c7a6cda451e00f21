// InfantrySquad: the concrete squad ("CORVANE_ENTITYCLASS_SQUAD_INFANTRY",
// class 32784). On top of the squad's threat sharing and order assignment
// it puts members on turrets and keeps them manned, keeps the contacts its
// members' AI reported lately, tells the level's scripts through event
// links 10011 to 10014 when its alert state changes, and can be the default
// squad of a faction, which soldiers without a squad join.
//
//   InfantrySquad* s = InfantrySquad_Find(guid);
//   s->AddRecentContact(enemyGuid);
//   InfantrySquad* d = InfantrySquad_DefaultForFaction(kFactionGerman);
//
// Turrets are reached through the vehicle service (TurretView), which the
// vehicles install after this library.
#pragma once
#include <vector>
#include <cstdint>

#include "foundation/ids/entity_ids.h"
#include "game/entities/ai_markup/squad_entity.h"
#include "game/flow/game_message_kinds.h"

struct EntitySet;

constexpr const char* kInfantrySquadClassName = "CORVANE_ENTITYCLASS_SQUAD_INFANTRY";
constexpr uint32_t kInfantrySquadVersion = 4;
constexpr uint32_t kInfantryContactLifetimeKey = 0xEDEBE965u;
constexpr uint16_t kMsgSquadManTurret = kGameMsgSquadManTurret;
constexpr uint16_t kMsgSquadLeaveTurret = kGameMsgSquadLeaveTurret;
constexpr uint16_t kEventSquadAlerted = 10011;
constexpr uint16_t kEventSquadSuspicious = 10012;
constexpr uint16_t kEventSquadShared = 10013;
constexpr uint16_t kEventSquadCalm = 10014;
// The turret entries' first reservation (the list grows beyond it).
constexpr uint32_t kInfantryTurretEntries = 8;
// The most turrets one choice looks at.
constexpr uint32_t kInfantryTurretScan = 64;

struct SquadTurretEntry {
  uint32_t turret = kEntityGuidNone;
  uint32_t gunner = kEntityGuidNone;
  uint32_t previousGunner = kEntityGuidNone;
  float releaseTime = 0.0f;
};

struct RecentContact {
  uint32_t entity = kEntityGuidNone;
  float time = 0.0f;
};

class InfantrySquad final : public Squad {
 public:
  explicit InfantrySquad(EntityGuid guid);
  ~InfantrySquad() override;  // InfantrySquad_Destruct

  void OnDestroyNotice() override;  // InfantrySquad_OnPreDestroy
  bool HandleMessage(NetMessage* message) override;
  void Update() override;
  void ApplyBlueprint(const AttribSet* blueprint) override;  // InfantrySquad_ApplyBlueprint
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  void AddRecentContact(uint32_t entityGuid) override;
  SquadPool* GetThreatPool() override { return SquadPools_Threats(); }
  SquadPool* GetMemberPool() override { return SquadPools_Members(); }
  void AssignOrders() override;
  virtual SquadPool* GetTurretEntryPool() { return SquadPools_Turrets(); }

  uint32_t reliefGunner = kEntityGuidNone;
  uint32_t pendingTurret = kEntityGuidNone;
  uint32_t designatedTurret = kEntityGuidNone;
  float turretShare = 1.0f;
  float contactLifetime = 20.0f;
  // One entry per turret the squad has used, in the order of first use.
  std::vector<SquadTurretEntry*> turretEntries;
  float alternateTurretShare = 1.0f;
  // Oldest first; when full the oldest gives way.
  // Contacts reported by the members' AI, oldest first; they leave only by
  // expiring.
  std::vector<RecentContact> recentContacts;
  uint8_t calmFired = 1;
  uint8_t suspiciousFired = 0;
  uint8_t sharedFlagFired = 0;
  uint8_t alertedFired = 0;
  bool inInfantryRegistry = false;
  bool ordersTraced = false;  // the trace's first assignment was printed
};

// The class table's create callback (null without memory).
Entity* InfantrySquad_Create(EntityGuid guid);
InfantrySquad* InfantrySquad_Find(uint32_t guid);
EntitySet* InfantrySquadRegistry();
// The default squad of one of the four factions (null: none, or another
// faction), and clearing every slot (level unload, tests).
InfantrySquad* InfantrySquad_DefaultForFaction(uint32_t faction);
void InfantrySquad_ClearDefaults();

SquadTurretEntry* InfantrySquad_FindTurretEntry(InfantrySquad* squad, uint32_t turret);
// A new entry for an existing turret; null when the turret is gone, the
// squad holds its 8 entries or the pool is empty.
SquadTurretEntry* InfantrySquad_AddTurretEntry(InfantrySquad* squad, uint32_t turret);
// A member on his turret who wants to be relieved, and nobody sent to him
// yet, becomes reliefGunner (and the orders are redone).
void InfantrySquad_FindReliefCandidate(InfantrySquad* squad);
// The first step of the orders: the nearest free member is sent to take
// over from reliefGunner; without one (or with fewer than three members) the
// gunner's wish is dropped.
void InfantrySquad_RelieveGunner(InfantrySquad* squad);
void InfantrySquad_UpdateTurrets(InfantrySquad* squad);
void InfantrySquad_ExpireRecentContacts(InfantrySquad* squad);
void InfantrySquad_UpdateAlertEvents(InfantrySquad* squad);

// The squad's event links go through Entity_FireEventLinks; tests watch
// them here (null restores it).
using InfantrySquadEventHook = void (*)(Entity* squad, uint16_t eventKey);
void InfantrySquadEventHook_Install(InfantrySquadEventHook hook);
