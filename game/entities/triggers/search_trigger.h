// SearchTrigger (class 32800, "CORVANE_ENTITYCLASS_SEARCH_TRIGGER"): an
// interaction place that must be held. While the local player holds the
// search action inside it, a progress bar runs for the search time; when it
// completes the place fires. A place can give the searcher a part to carry,
// or need a carried part (placing it). One actor searches at a time: the
// runtime object of the searcher's machine asks the host's entity to start
// (32896 with the actor) and stop (32897), and the entity tells every
// runtime object and fires event links 10009 and 10010.
#pragma once
#include <cstdint>

#include "foundation/ids/entity_ids.h"
#include "game/entities/triggers/interaction_trigger.h"
#include "game/flow/game_message_kinds.h"

constexpr uint16_t kSearchTriggerClassId = 32800;
constexpr const char* kSearchTriggerClassName = "CORVANE_ENTITYCLASS_SEARCH_TRIGGER";
constexpr uint32_t kSearchTriggerVersion = 1;
constexpr uint16_t kSearchStartMessage = kGameMsgSearchStart;
constexpr uint16_t kSearchStopMessage = kGameMsgSearchStop;
constexpr uint16_t kEventSearchStarted = 10009;
constexpr uint16_t kEventSearchStopped = 10010;
constexpr uint32_t kSearchPropNotSearched = 0x510576BBu;
constexpr uint32_t kSearchPropSearcher = 0xCFB0B802u;
constexpr uint32_t kSearchActionSearch = 62;
constexpr uint32_t kSearchPlacedPartStat = 43;

class SearchTrigger : public InteractionTrigger {
 public:
  explicit SearchTrigger(EntityGuid guid);
  ~SearchTrigger() override;

  bool HandleMessage(NetMessage* message) override;
  bool GetProperty(uint32_t nameHash, VariantPtr* out, const VariantPtr* argument) override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  void OnTrigger() override;
  void OnUntrigger() override;
  void WriteState(ChunkWriter* writer) override;
  EntityGuid GetInteractor() override { return searcher; }
  virtual void StartSearch(EntityGuid actor);
  virtual void StopSearch();

  float searchTime = 0.0f;
  EntityGuid searcher = kEntityGuidNone;
  uint8_t searching = 0;
  uint8_t givesPart = 0;
  uint8_t needsPart = 0;
};

class SearchTriggerRuntime : public InteractionTriggerRuntime {
 public:
  explicit SearchTriggerRuntime(EntityGuid guid);
  ~SearchTriggerRuntime() override;

  bool HandleMessage(NetMessage* message) override;
  void OnTrigger() override;
  void OnUntrigger() override;
  bool ReadState(ChunkReader* reader) override;
  virtual void BeginSearch(EntityGuid actor, bool tellHost);
  virtual void EndSearch();

  float searchTime = 0.0f;
  float elapsed = 0.0f;
  uint8_t searching = 0;
  uint8_t givesPart = 0;
  uint8_t needsPart = 0;
  EntityGuid searcher = kEntityGuidNone;
};

Entity* SearchTrigger_Create(EntityGuid guid);
RuntimeObject* SearchTriggerRuntime_Create(NetMessage* message);
bool SearchTrigger_HandleMessage(SearchTrigger* trigger, NetMessage* message);
void SearchTrigger_StartSearch(SearchTrigger* trigger, EntityGuid actor);
void SearchTrigger_StopSearch(SearchTrigger* trigger);
void SearchTrigger_OnTrigger(SearchTrigger* trigger);
void SearchTrigger_OnUntrigger(SearchTrigger* trigger);
bool SearchTrigger_GetProperty(SearchTrigger* trigger, uint32_t nameHash, VariantPtr* out, const VariantPtr* argument);
// The player controller's per-frame call with whether the search action is
// held: whether this place takes the search this frame.
bool SearchTriggerRuntime_Update(SearchTriggerRuntime* object, bool held);
void SearchTriggerRuntime_BeginSearch(SearchTriggerRuntime* object, EntityGuid actor, bool tellHost);
void SearchTriggerRuntime_EndSearch(SearchTriggerRuntime* object);
void SearchTriggerRuntime_OnTrigger(SearchTriggerRuntime* object);
void SearchTriggerRuntime_OnUntrigger(SearchTriggerRuntime* object);
bool SearchTriggerRuntime_HandleMessage(SearchTriggerRuntime* object, NetMessage* message);
EntitySet* SearchTriggerRegistry();
EntitySet* SearchTriggerRuntimeRegistry();
