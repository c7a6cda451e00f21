/*
 * Feeds the start and stop messages of one body's moves into MoveManager, after copying each start
 * payload into a fixed buffer so that a move can read the largest request form. The sender checks
 * answer whether a guid stands for a player, asking the player services first and the actor set
 * second; the overrides only pass on to these free functions. Two more functions act on the
 * manager's `current` move from outside, one ending it and one handing it a target. The variant
 * pickers at the end are one table shared by all controllers.
 */
#include "game/characters/moves/move_controller.h"

#include <cstring>

#include "animation/moves/engine_move.h"
#include "animation/services/game_characters_bodies.h"
#include "animation/services/game_characters_body_state.h"
#include "game/flow/services/game_entities_player_info.h"
#include "animation/services/game_player_local.h"
#include "animation/services/game_player_manager.h"
#include "app/console.h"
#include "entity/core/entity_globals.h"
#include "game/characters/moves/game_move.h"
#include "game/characters/moves/game_move_request.h"
#include "game/characters/moves/move_body.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"

// One static object serves every controller made without a body, so `ownsBody` must stay false for
// those: the destructor would otherwise delete a static.
MoveBody* MoveBody_Null() {
  static MoveBody none;
  return &none;
}

MoveController::MoveController(GameObject* o, Actor* a, MoveBody* b)
    : MoveManager(o), actor(a), body(b ? b : MoveBody_Null()) {}

MoveController::~MoveController() {
  // The moves go first: they may still reach the body while they end.
  MoveManager_Destruct(this);
  if (ownsBody) delete body;
}

MoveController* MoveController_Create(GameObject* owner, Actor* actor, MoveBody* body) {
  auto* c = new MoveController(owner, actor, body);
  // Single player and the host hold the authority; a client's sequence
  // ends are the host's to report.
  if (!NetGame_IsNetworked() || NetGame_IsHost()) c->updateFlags |= kMoveMgrPostSequence;
  return c;
}

bool MoveController::HandleMessage(NetMessage* m) {
  if (!m || m->type != kMoveMsgStart) return MoveManager_HandleMessage(this, m);
  // Moves read the largest request form: what the sender did not write
  // reads as zero (an 8-byte announcement, a 56-byte template request).
  MoveStartPayload payload;
  MoveStartPayload_Copy(&payload, m);
  MoveRequest head{};
  // A payload shorter than MoveRequest leaves `head` zero, so its flags read 0 and the finite
  // check below is passed over.
  if (payload.length >= sizeof head) std::memcpy(&head, payload.bytes, sizeof head);
  if ((head.flags & kMoveRequestNotice) && !MoveStartPayload_IsFinite(&payload)) {
    Console_PrintfNarrow("Move start %08x for object %u dropped: a value is not a finite number", head.moveId,
                         ownerGuid);
    // True ends the message here; MoveManager never sees it.
    return true;
  }
  // The copy points into the local `payload`, which dies on return, so a move must not keep the
  // pointer. The caller's message stays unchanged.
  NetMessage copy = *m;
  copy.payload = payload.length ? payload.bytes : nullptr;
  copy.payloadLength = uint16_t(payload.length);
  return MoveManager_HandleMessage(this, &copy);
}

bool MoveController::AcceptsRemoteNotice(uint32_t guid) { return MoveController_IsPlayerSender(this, guid); }
bool MoveController::IsLocallyControlled(uint32_t guid) { return MoveController_IsLocalSender(this, guid); }
void MoveController::ForwardToCurrent(const Vec3& point, const Matrix3& rotation) {
  MoveController_ForwardToCurrentMove(this, point, rotation);
}

bool MoveController_IsLocalSender(MoveController*, uint32_t guid) {
  if (!GamePlayerManager_Get()->LocalPlayerManagerExists()) return false;
  if (GamePlayerLocal_Get()->IsLocalPlayerEntity(guid)) return true;
  Actor* a = GameCharactersBodies_Get()->ActorSet_FindByGuid(guid);
  return a && GameCharactersBodyState_Get()->Actor_IsPlayerControlled(a);
}

bool MoveController_IsPlayerSender(MoveController*, uint32_t guid) {
  // Every record is skipped while the level's sets are cleared.
  if (EntityLevel_IsClearing()) return false;
  uint32_t entityId = kEntityGuidNone, bodyId = kEntityGuidNone;
  if (!GameEntitiesPlayerInfo_Get()->PlayerInfo_FindByEntityOrBody(guid, &entityId, &bodyId)) return false;
  // With entity 5 controlling body 9, guid 5 is accepted here at once, while guid 9 goes on to the
  // actor set and passes only if found there and no AI body.
  if (entityId == guid && bodyId != guid) return true;
  Actor* a = GameCharactersBodies_Get()->ActorSet_FindByGuid(guid);
  return a && !GameCharactersBodyState_Get()->Actor_IsAIBody(a);
}

void MoveController_EndCurrentFromOutside(MoveController* c) {
  EngineMove* m = c ? c->current : nullptr;
  if (!m) return;
  // The flag's earlier state is put back after End, so a move that already carried it keeps it.
  // `current` is cleared last: End and OnSequenceEnded still find this move there.
  const uint32_t held = m->flags & kMoveStopByManager;
  m->flags |= kMoveStopByManager;
  m->End();
  m->flags = (m->flags & ~kMoveStopByManager) | held;
  c->OnSequenceEnded(m->moveId);
  c->current = nullptr;
}

void MoveController_ForwardToCurrentMove(MoveController* c, const Vec3& point, const Matrix3& rotation) {
  if (c && c->current && c->current->IsA(kGameMoveTypeId))
    static_cast<GameMove*>(c->current)->OnControllerForward(point, rotation);
}

// ---- the shared variant pickers -----------------------------------------------------------

ReactionVariantPicker** Moves_VariantPickers() {
  static ReactionVariantPicker* pickers[kReactionVariantPickers] = {};
  return pickers;
}

void Moves_ReleaseVariantPickers() {
  ReactionVariantPicker** pickers = Moves_VariantPickers();
  for (uint32_t i = 0; i < kReactionVariantPickers; ++i) {
    delete pickers[i];
    // Nulling the slot makes a second release harmless and marks the picker as not made.
    pickers[i] = nullptr;
  }
}
