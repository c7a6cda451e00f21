/*
 * Tests a mask of play-mode conditions once per activation and answers whether they all hold.
 * ShouldTrigger hands over to StateTrigger_Test, which reads the game type, the difficulty
 * blueprints and the server settings and then switches the entity off itself; OnTrigger leads to
 * the base class's event links. Messages are checked for the host before the base class sees them.
 * Entities join a shared registry when constructed and leave it when destroyed, which is what the
 * lookup by GUID relies on.
 */
#include "game/entities/triggers/state_trigger.h"

#include <new>

#include "app/console.h"
#include "entity/core/entity_set.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/streams/chunk_stream.h"
#include "game/entities/triggers/volume_trigger.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/frontend_service.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_difficulty.h"
#include "game/flow/services/game_multiplayer_game_settings.h"
#include "game/flow/services/game_multiplayer_server_settings.h"

namespace {
struct StRegistry {
  EntitySet set;
  StRegistry() { EntitySet_InitEntities(&set, 3); }
  ~StRegistry() { EntitySet_Destroy(&set); }
};

bool StHas(uint32_t mask, uint32_t bit) { return (mask & (1u << bit)) != 0; }

// One difficulty group (first bit of three): every set bit must match the
// blueprint's id. *missing when a bit is set and there is no blueprint.
bool StGroupHolds(uint32_t mask, uint32_t firstBit, const AttribSet* blueprint, bool* missing) {
  bool holds = true;
  for (uint32_t i = 0; i < 3; ++i) {
    if (!StHas(mask, firstBit + i)) continue;
    if (!blueprint) {
      *missing = true;
      return false;
    }
    if (blueprint->key != kStateTriggerDifficultyIds[i]) holds = false;
  }
  return holds;
}
}  // namespace

EntitySet* StateTriggerRegistry() {
  // Built on the first call, so the set is initialised before the first constructor inserts into
  // it.
  static StRegistry r;
  return &r.set;
}

StateTrigger* StateTriggerRegistry_Find(EntityGuid guid) {
  return static_cast<StateTrigger*>(EntitySet_FindEntityByGuid(StateTriggerRegistry(), guid));
}

StateTrigger::StateTrigger(EntityGuid id) : PolledTrigger(kStateTriggerClassId, id) {
  EntitySet_InsertEntity(StateTriggerRegistry(), this);
}

StateTrigger::~StateTrigger() { EntitySet_RemoveEntityBoth(StateTriggerRegistry(), this); }

Entity* StateTrigger_Create(EntityGuid guid) { return new (std::nothrow) StateTrigger(guid); }

bool StateTrigger::HandleMessage(NetMessage* message) {
  if (message && !TriggerMessage_FromHost(message))
    return TriggerMessage_Drop(message, "State trigger", "not from the host");
  return PolledTrigger::HandleMessage(message);
}

void StateTrigger::Save(ChunkWriter* writer) {
  ChunkWriter_WriteU32(writer, kStateTriggerVersion);
  PolledTrigger_Save(this, writer);
  ChunkWriter_WriteU32(writer, conditionMask);
}

void StateTrigger::Load(ChunkReader* reader) {
  uint32_t version = 0;
  // Read to move past the version word; the layout below does not depend on it. The order must
  // stay that of Save.
  ChunkReader_ReadU32(reader, &version);
  PolledTrigger_Load(this, reader);
  ChunkReader_ReadU32(reader, &conditionMask);
}

bool StateTrigger::ShouldTrigger() { return StateTrigger_Test(this); }

void StateTrigger::OnTrigger() {
  if (*GameTriggers_TraceSwitch())
    Console_PrintfNarrow("Corvane.TraceTriggers: state trigger %u (conditions 0x%x hold) fires its event links", guid,
                         conditionMask);
  PolledTrigger::OnTrigger();
}

// The set bits are joined by AND, so a mask of 0 holds on the first test.
bool StateTrigger_Test(StateTrigger* t) {
  const uint32_t mask = t->conditionMask;
  GameMultiplayerDifficulty* mp = GameMultiplayerDifficulty_Get();
  const bool offline = GameType_IsSinglePlayer();
  const uint32_t type = GameType_Current();
  // Online with type 3, bits 1 and 3 hold while 2 and 15 fail. Online with type 11, bits 15 and 17
  // hold while 1, 2 and 3 fail.
  const bool versus = type >= 4 && type <= 13;
  bool holds = true;
  if (StHas(mask, 0) && !offline) holds = false;
  if (StHas(mask, 1) && (offline || versus)) holds = false;
  if (StHas(mask, 2) && (offline || versus || type == 3)) holds = false;
  if (StHas(mask, 3) && (offline || versus || type != 3)) holds = false;
  if (StHas(mask, 4) && !FrontEndService_Get()->FrontEnd_YesNoChoice()) holds = false;
  if (StHas(mask, 15) && (offline || !versus)) holds = false;
  if (StHas(mask, 16) && !((type == 4 || type == 6) && GameMultiplayerGameSettings_Get()->GameSettings_TeamSpawn()))
    holds = false;
  if (StHas(mask, 17) && type != 11) holds = false;
  const AttribSet* weapon = mp->Difficulty_GetWeaponBlueprint();
  const AttribSet* groups[3] = {weapon, mp->Difficulty_GetAIBlueprint(), mp->Difficulty_GetTacticalBlueprint()};
  for (uint32_t g = 0; g < 3; ++g) {
    bool missing = false;
    if (!StGroupHolds(mask, 5 + 3 * g, groups[g], &missing)) holds = false;
    // Not there yet: test again next frame, still active.
    if (missing) return false;
  }
  if (StHas(mask, 14)) {
    // Without a weapon blueprint the server setting decides alone; with one, both must allow
    // bullet drop, and a blueprint lacking the key counts as on.
    const bool drop = GameMultiplayerServerSettings_Get()->ServerSettings_BulletDrop() &&
                      (!weapon || AttribSet_GetBool(weapon, kStateTriggerBulletDropKey, true));
    if (!drop) holds = false;
  }
  // Reached whether the conditions hold or not, so a failed test also uses up the activation. The
  // return for a missing blueprint must stay ahead of this, or the wait would end after one frame.
  EntityCore_SetActive(t, false);
  return holds;
}
