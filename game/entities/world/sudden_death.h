// SuddenDeathEntity (class 32802): the hook through which a multiplayer
// level reacts to the match rules. It carries only the event links of its
// Entity part; the match rules fire them (Entity_FireEventLinks) with the
// keys below. At most one exists: a second chunk of the class loads into
// the first entity.
//
//   Entity* e = SuddenDeathEntity_Create(guid);   // class-table row
//   if (SuddenDeathEntity* s = SuddenDeathEntity_Get()) Entity_FireEventLinks(s, kSuddenDeathBegins);
#pragma once
#include <cstdint>

#include "entity/core/entity_core.h"

constexpr uint16_t kSuddenDeathClassId = 32802;
constexpr const char* kSuddenDeathClassName = "CORVANE_ENTITYCLASS_SUDDEN_DEATH";
constexpr uint32_t kSuddenDeathVersion = 1;
constexpr uint16_t kSuddenDeathBegins = 10015;
constexpr uint16_t kSuddenDeathTimeRuleEnd = 10016;
constexpr uint16_t kSuddenDeathStateZero = 10017;
constexpr uint16_t kSuddenDeathStateOne = 10018;
constexpr uint16_t kSuddenDeathStateOther = 10019;

class SuddenDeathEntity : public Entity {
 public:
  explicit SuddenDeathEntity(EntityGuid guid);
  ~SuddenDeathEntity() override;

  // The enabled state is not re-applied.
  void InitialiseState() override {}
  bool HandleMessage(NetMessage* message) override;
  bool IsA(uint32_t id) override { return id == kSuddenDeathClassId; }
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  bool IsReplicated() override { return false; }
  bool IsSavedInState() override { return true; }
  bool HasRuntimeClass() override { return false; }
};

// The existing entity, else a new one with that GUID.
Entity* SuddenDeathEntity_Create(EntityGuid guid);
SuddenDeathEntity* SuddenDeathEntity_Get();
// The entity of a GUID from its registry (2 buckets), or null.
SuddenDeathEntity* SuddenDeathRegistry_Find(EntityGuid guid);
// Any version word, then the Entity block.
void SuddenDeathEntity_Load(SuddenDeathEntity* entity, ChunkReader* reader);
void SuddenDeathEntity_Save(SuddenDeathEntity* entity, ChunkWriter* writer);
