/*
 * Gives a body its move controller and fills it with moves from a fixed table.
 * Actor_CreateAnimController makes the animation controller first and then, if the body has no
 * moves yet, has ActorMoveSet_Build run each row's maker, apply the row's settings, join the
 * follow-ups and attach the finished controller to the actor. The row enum, the table and the link
 * list share one numbering and must change together. The queries at the end judge the body by its
 * current move, either by an option bit or by the hash of its name.
 */
#include "game/characters/moves/actor_move_set.h"

#include "animation/character/char_anim_ctrl.h"
#include "animation/character/char_move_support.h"
#include "animation/model/model_instance.h"
#include "app/console.h"
#include "foundation/text/name_hash.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/game_characters.h"
#include "game/characters/moves/actor_moves.h"
#include "game/characters/moves/ai_moves.h"
#include "game/characters/moves/anim_template_move.h"
#include "game/characters/moves/carry_moves.h"
#include "game/characters/moves/climb_moves.h"
#include "game/characters/moves/cover_moves.h"
#include "game/characters/moves/fall_moves.h"
#include "game/characters/moves/interaction_moves.h"
#include "game/characters/moves/stance_moves.h"
#include "game/characters/moves/stealth_moves.h"
#include "game/characters/moves/transition_move.h"
#include "game/characters/moves/vehicle_moves.h"
#include "resources/blueprint.h"
#include "game/characters/moves/move_body.h"
#include "game/characters/moves/move_controller.h"

namespace {

// The engine mode fields a row may replace.
constexpr uint32_t kModeClearMask = 0x1BC00;

// The row is ignored here, so T's constructor must itself enter the move in the controller under
// the id the row yields; ActorMoveSet_Build refuses the whole set otherwise.
template <class T>
GameMove* Create(MoveController* c, const ActorMoveEntry&) {
  return new T(c);
}

// Takes its name from the row, which lets one class serve the generic row and the cover enter and
// return rows under different ids.
GameMove* CreatePositioned(MoveController* c, const ActorMoveEntry& e) { return new PositionedMove(c, e.name); }
GameMove* CreateLowCoverIdle(MoveController* c, const ActorMoveEntry&) { return new AICoverIdleMove(c, false); }
GameMove* CreateHighCoverIdle(MoveController* c, const ActorMoveEntry&) { return new AICoverIdleMove(c, true); }

// The kind is a template argument rather than a parameter, so each instance has the plain
// signature that the table's maker column takes.
template <uint32_t Kind>
GameMove* CreateReaction(MoveController* c, const ActorMoveEntry& e) {
  return new ReactionMove(c, e.name, Kind);
}

template <DismountKind Kind>
GameMove* CreateDismount(MoveController* c, const ActorMoveEntry&) {
  return new PassengerDismountMove(c, Kind);
}
// For classes that serve two rows and differ by one constructor flag, such as the hatch move, true
// for emerging and false for the way back.
template <class T, bool Variant>
GameMove* CreateVariant(MoveController* c, const ActorMoveEntry&) {
  return new T(c, Variant);
}


// Rows, in creation order.
enum Row : uint8_t {
  // These values index kTable and the array of made moves, and kLinks names its rows by them. A
  // row inserted here must go in at the same position in kTable, or settings and follow-ups land
  // on the wrong moves.
  kRowTemplate, kRowGeneric, kRowPassengerIdle, kRowDismount, kRowDismountStand, kRowDismountWalk,
  kRowDismountJump, kRowDismountLand, kRowDismountLandSide, kRowDismountJumpSide, kRowVehicleDeathSpecial,
  kRowVehicleDeathIdleCp, kRowShotReaction, kRowLookAround, kRowSuspicious, kRowGrenade, kRowAITurn,
  kRowReturnToPassive, kRowPointForward, kRowTankIdle, kRowTankEmerge, kRowTankEmergedIdle, kRowTankUnemerge,
  kRowVehicleDeath, kRowVehicleDeathIdle, kRowVault, kRowMantleOn, kRowClimbUp, kRowEnterCover, kRowExitCover,
  kRowCornerTurn, kRowCoverEmerge, kRowStopAtEnd, kRowAICoverEnter, kRowAICoverEnterHigh, kRowAICoverIn,
  kRowAICoverInHigh, kRowAICoverReturn, kRowAICoverReturnHigh, kRowToProne, kRowToCrouch, kRowToStand,
  kRowToIncapacitated, kRowToPlayerIncapacitated, kRowEdgeTurn, kRowTurretTurn, kRowReviveEnd, kRowReviveLoop,
  kRowReviveStart, kRowSearchCorpse, kRowUseCrate, kRowMount, kRowDismountTurret, kRowFall, kRowImpact,
  kRowMovementState, kRowGrabBody, kRowPickupBody, kRowGrabbed, kRowPickedup, kRowCarried, kRowDropBody,
  kRowDropped, kRowStealthKill, kRowStealthKilled, kRowCount
};
// Checks the number of rows only. Two rows swapped in the enum but not in kTable still compile.
static_assert(kRowCount == kActorMoveCount);


// name, id name, fixed id, maker, state code, options cleared, options set, slot,
// engine flags set, modes
const ActorMoveEntry kTable[kActorMoveCount] = {
    {"Corvane_Move_AnimTemplateAnim", nullptr, kAnimTemplateMoveId, Create<ActorAnimTemplateMove>, 0, 0, 0, -1, 0, 0},
    {"Corvane_GenericMove_With_Pos_And_Ori", nullptr, 0, CreatePositioned, 0, 0, 0xA00, -1, 0, 0},
    {"Corvane_Move_VehiclePassengerIdle", nullptr, 0, Create<PassengerIdleMove>, 0, 0x500, 0, -1, 0, 0},
    {"Corvane_Move_VehiclePassengerDismount", nullptr, 0, CreateDismount<kDismountSingle>, 0, 0x400, 0, -1, 0, 0},
    {"Corvane_Move_VehiclePassengerDismountStand", nullptr, 0, CreateDismount<kDismountStand>, 0, 0x400, 0, -1, 0, 0},
    {"Corvane_Move_VehiclePassengerDismountWalk", nullptr, 0, CreateDismount<kDismountWalk>, 0, 0x400, 0, -1, 0, 0},
    {"Corvane_Move_VehiclePassengerDismountJump", nullptr, 0, CreateDismount<kDismountJump>, 0, 0x400, 0, -1, 0, 0},
    {"Corvane_Move_VehiclePassengerDismountLand", nullptr, 0, CreateDismount<kDismountLand>, 0, 0x400, 0xA00, -1, 0, 0},
    {"Corvane_Move_VehiclePassengerDismountLandSide", nullptr, 0, CreateDismount<kDismountLandSide>, 0, 0x400, 0xA00, -1, 0, 0},
    {"Corvane_Move_VehiclePassengerDismountJumpSide", nullptr, 0, CreateDismount<kDismountJumpSide>, 0, 0x400, 0, -1, 0, 0},
    {"Corvane_Move_VehicleDeathSpecial", nullptr, 0, CreateVariant<VehicleDeathPoseMove, true>, 0, 0x400, 0, -1, 0, 0},
    {"Corvane_Move_VehicleDeathIdleFromCheckPoint", nullptr, 0, CreateVariant<VehicleDeathPoseMove, false>, 0, 0x400, 0, -1, 0, 0},
    {"Corvane_Move_ShotReaction", nullptr, 0, CreateReaction<kReactionShot>, 0, 0, 0, -1, 0, 0},
    {"Corvane_Move_LookAround", nullptr, 0, CreateReaction<kReactionLookAround>, 0, 0, 0, -1, 0, 0},
    {"Corvane_Move_SuspiciousReaction", nullptr, 0, CreateReaction<kReactionSuspicious>, 0, 0, 0, -1, 0, 0},
    {"Corvane_Move_GrenadeReaction", nullptr, 0, Create<GrenadeReactionMove>, 0, 0, 0xA00, -1, 0, 0},
    {"Corvane_Move_AITurn", nullptr, 0, Create<AITurnMove>, 0, 0x100, 0, -1, 0, 0},
    {"Corvane_Move_ReturnToPassive", nullptr, 0, CreateReaction<kReactionReturnToPassive>, 0, 0, 0, -1, 0, 0},
    {"Corvane_Move_PointForward", nullptr, 0, Create<PointForwardMove>, 0, 0, 0, -1, 0, 0},
    {"Corvane_Move_TankCommanderIdle", nullptr, 0, CreateVariant<CommanderIdleMove, false>, 0, 0x400, 0, -1, 0, 0},
    {"Corvane_Move_TankCommanderEmerge", nullptr, 0, CreateVariant<CommanderHatchMove, true>, 0, 0x400, 0, -1, 0, 0},
    {"Corvane_Move_TankCommanderEmergedIdle", nullptr, 0, CreateVariant<CommanderIdleMove, true>, 0, 0x400, 0x100, -1, 0, 0},
    {"Corvane_Move_TankCommanderUnemerge", nullptr, 0, CreateVariant<CommanderHatchMove, false>, 0, 0x400, 0, -1, 0, 0},
    {"Corvane_Move_VehicleDeath", nullptr, 0, Create<VehicleDeathMove>, 0, 0x400, 0, -1, 0, 0},
    {"Corvane_Move_VehicleDeathIdle", nullptr, 0, Create<VehicleDeathIdleMove>, 0, 0x400, 0, -1, 0, 0},
    {"Corvane_Move_Vault", nullptr, 0, Create<VaultMove>, 1, 0, 0x1, -1, 0x2, 0},
    {"Corvane_Move_MantleOn", nullptr, 0, Create<MantleOnMove>, 2, 0, 0, -1, 0, 0},
    {"Corvane_Move_ClimbUp", nullptr, 0, Create<ClimbUpMove>, 3, 0, 0, -1, 0, 0},
    {"Corvane_Move_EnterCover", nullptr, 0, Create<EnterCoverMove>, 4, 0, 0, -1, 0, 0},
    {"Corvane_Move_ExitCover", nullptr, 0, Create<ExitCoverMove>, 5, 0, 0x1, -1, 0, 0},
    {"Corvane_Move_Cover_CornerTurn", nullptr, 0, Create<CoverCornerTurnMove>, 12, 0, 0, -1, 0, 0},
    {"Corvane_Move_CoverEmerge", nullptr, 0, Create<CoverEmergeMove>, 13, 0, 0x1, -1, 0, 0},
    {"Corvane_Move_Cover_StopAtEnd", nullptr, 0, Create<CoverStopAtEndMove>, 29, 0, 0, -1, 0, 0},
    {"Corvane_Move_AICover_Enter", nullptr, 0, CreatePositioned, 0, 0, 0xA00, -1, 0, 0},
    {"Corvane_Move_AICover_EnterHigh", nullptr, 0, CreatePositioned, 0, 0, 0xA00, -1, 0, 0},
    {"Corvane_Move_AICover_In", nullptr, 0, CreateLowCoverIdle, 0, 0, 0, -1, kMoveSilentStart, 0},
    {"Corvane_Move_AICover_InHigh", nullptr, 0, CreateHighCoverIdle, 0, 0, 0, -1, kMoveSilentStart, 0},
    {"Corvane_Move_AICover_Return", nullptr, 0, CreatePositioned, 0, 0, 0xA00, -1, 0, 0},
    {"Corvane_Move_AICover_ReturnHigh", nullptr, 0, CreatePositioned, 0, 0, 0xA00, -1, 0, 0},
    {"Corvane_Move_ToProne", nullptr, 0, Create<ToProneMove>, 8, 0, 0x11, 4, 0, 0},
    {"Corvane_Move_ToCrouch", nullptr, 0, Create<ToCrouchMove>, 10, 0, 0x11, 4, 0, 0},
    {"Corvane_Move_ToStand", nullptr, 0, Create<ToStandMove>, 9, 0, 0x11, 4, 0, 0},
    {"Corvane_Move_ToIncapacitated", nullptr, 0, Create<ToIncapacitatedMove>, 18, 0, 0x11, 4, 0, 0},
    {"Corvane_Move_ToPlayerIncapacitated", nullptr, 0, Create<ToPlayerIncapacitatedMove>, 18, 0, 0x11, 4, 0, 0},
    {"Corvane_Move_Prone_EdgeTurn", nullptr, 0, Create<ProneEdgeTurnMove>, 30, 0, 0x30, 0, 0, 0},
    {"Corvane_Move_Turret_Turn", nullptr, 0, Create<TurretTurnMove>, 31, 0, 0xA10, 0, 0, 0},
    {"Corvane_Move_ResuscitationEnd", nullptr, 0, Create<ReviveEndMove>, 19, 0, 0x1, -1, 0, 0},
    {"Corvane_Move_ResuscitationLoop", nullptr, 0, Create<ReviveLoopMove>, 19, 0, 0, -1, 0, 0},
    {"Corvane_Move_ResuscitationStart", nullptr, 0, Create<ReviveStartMove>, 19, 0, 0, -1, 0, 0},
    {"Corvane_Move_SearchCorpse", nullptr, 0, Create<SearchCorpseMove>, 32, 0, 0x1, -1, 0, 0},
    {"Corvane_Move_UseCrate", nullptr, 0, Create<UseCrateMove>, 33, 0, 0x1, -1, 0, 0},
    {"Corvane_Move_Mount", nullptr, 0, Create<MountMove>, 20, 0, 0x1, 1, 0, 0},
    {"Corvane_Move_Dismount", nullptr, 0, Create<DismountMove>, 21, 0, 0x1, -1, 0, 0},
    {"Corvane_Move_Fall", nullptr, 0, Create<FallMove>, 17, 0, 0x1, 4, 0, 0},
    {"Corvane_Move_Impact", nullptr, 0, Create<ImpactMove>, 17, 0, 0x1, 4, 0, 0},
    {"Corvane_Move_MovementStateTransition", nullptr, 0, Create<MovementStateTransitionMove>, 0, 0, 0x71, 4, 0, 0},
    {"Corvane_Move_GrabBody", "Corvane_GrabBody", 0, Create<GrabBodyMove>, 22, 0, 0, -1, 0, 0},
    {"Corvane_Move_PickupBody", nullptr, 0, Create<PickupBodyMove>, 23, 0, 0x1, -1, kMoveSilentStart, 0},
    {"Corvane_Move_Grabbed", nullptr, 0, Create<GrabbedMove>, 24, 0, 0, -1, 0, 0},
    {"Corvane_Move_Pickedup", "Corvane_Pickedup", 0, Create<PickedupMove>, 25, 0, 0x1, -1, 0, 0x4240},
    {"Corvane_Move_Carried", nullptr, 0, Create<CarriedMove>, 25, 0, 0, -1, kMoveSilentStart, 0},
    {"Corvane_Move_DropBody", nullptr, 0, Create<DropBodyMove>, 26, 0, 0x1, -1, 0, 0},
    {"Corvane_Move_Dropped", nullptr, 0, Create<DroppedMove>, 27, 0, 0, -1, 0, 0x4200},
    {"Corvane_Move_StealthKill", nullptr, 0, Create<StealthKillMove>, 28, 0, 0, -1, 0, 0},
    {"Corvane_Move_StealthKilled", nullptr, 0, Create<StealthKilledMove>, 28, 0, 0, -1, 0, 0x4200},
};

// Each pair makes the second move a follow-up of the first. A move may have several, as the
// passenger idle does, and may be reached from several, as the low cover idle is from both
// entering and returning. The tank rows form a ring (idle, emerge, emerged idle, unemerge, idle),
// so code that walks follow-ups cannot count on reaching an end.
const ActorMoveLink kLinks[] = {
    {kRowPassengerIdle, kRowDismount},
    {kRowPassengerIdle, kRowDismountStand},
    {kRowPassengerIdle, kRowDismountJumpSide},
    {kRowDismountStand, kRowDismountWalk},
    {kRowDismountJumpSide, kRowDismountLandSide},
    {kRowDismountWalk, kRowDismountJump},
    {kRowDismountJump, kRowDismountLand},
    {kRowTankIdle, kRowTankEmerge},
    {kRowTankEmerge, kRowTankEmergedIdle},
    {kRowTankEmergedIdle, kRowTankUnemerge},
    {kRowTankUnemerge, kRowTankIdle},
    {kRowVehicleDeath, kRowVehicleDeathIdle},
    {kRowAICoverReturn, kRowAICoverIn},
    {kRowAICoverEnter, kRowAICoverIn},
    {kRowAICoverReturnHigh, kRowAICoverInHigh},
    {kRowAICoverEnterHigh, kRowAICoverInHigh},
    {kRowToIncapacitated, kRowToPlayerIncapacitated},
    {kRowFall, kRowImpact},
    {kRowGrabBody, kRowPickupBody},
    {kRowGrabbed, kRowPickedup},
    {kRowPickedup, kRowCarried},
};

// The animation settings the builder gives single moves.
void ConfigureMoves(GameMove* const* made) {
  // Moves are taken by row number and mostly used without a null check, so the array must come
  // from a complete build of kTable.
  GameMoveAnim_SetControllerHandover(made[kRowToProne], true);
  // The stance moves end in the pose of the new stance's cell: without a
  // node of the controller for it their clip leaves with the move, so that
  // it does not cover the cell's turns and layers for ever.
  for (int row : {kRowToProne, kRowToCrouch, kRowToStand})
    if (GameMoveAnim* a = GameMove_Anim(made[row])) a->keepWithoutHandoverNode = 0;
  // Not every move need have animation data, hence the test. Entry 3 of the pose keys is not
  // written and keeps the value the move was made with.
  if (GameMoveAnim* a = made[kRowToProne]->moveAnim) {
    a->poseKeys[0] = 0;
    a->poseKeys[1] = 2;
    a->poseKeys[2] = 2;
    a->poseKeys[4] = 0;
    a->usePose = 1;
  }
  GameMoveAnim_SetControllerHandover(made[kRowToIncapacitated], false);
  GameMoveAnim_SetControllerHandover(made[kRowToPlayerIncapacitated], false);
  GameMove* exitCover = made[kRowExitCover];
  GameMoveAnim_SetControllerHandover(exitCover, false);
  GameMoveAnim_SetEndPhase(exitCover, 1.0f);
  GameMoveAnim_SetHold(exitCover, true);
  GameMoveAnim_SetBlend(exitCover, 0.15f, 0.2f, false);
  // Gets the same handover, end phase and hold as the cover exit above; only the last two blend
  // arguments differ.
  GameMove* emerge = made[kRowCoverEmerge];
  GameMoveAnim_SetControllerHandover(emerge, false);
  GameMoveAnim_SetEndPhase(emerge, 1.0f);
  GameMoveAnim_SetHold(emerge, true);
  GameMoveAnim_SetBlend(emerge, 0.15f, 0.1f, true);
}

// Lays the row's values over what the move's constructor set. The state code is always replaced,
// even by 0, while the options are adjusted bit by bit.
void ApplyRow(GameMove* m, const ActorMoveEntry& e) {
  m->stateCode = e.stateCode;
  // Clearing comes before setting, so a bit named in both ends up set. For the dismount landing
  // row (clear 0x400, set 0xA00), options of 0x500 become 0x100 and then 0xB00.
  m->options = (m->options & ~e.optionsClear) | e.optionsSet;
  // -1 keeps the constructor's value; 0 is a real slot, used by the prone edge turn and the turret
  // turn.
  if (e.slot >= 0) m->attachState = e.slot;
  m->flags |= e.engineFlagsSet;
  // Modes of 0 leave the flags alone. With 0x4240, flags of 0x2403 lose 0x2400, which lies in the
  // mask, and become 0x4243. The mask is applied after the row's engine flags are added, so a row
  // with modes would lose any of those flags that fall inside it; no present row sets both.
  if (e.modes) m->flags = (m->flags & ~kModeClearMask) | e.modes;
}

// Answers true when the body has no current move, and also when the current move is not a
// GameMove, since such a move has no options to ask. The bit decides only for game moves, and the
// cast is valid only after the type test.
bool CurrentMoveOption(const Actor* a, uint32_t bit) {
  if (!Actor_HasCurrentMove(a)) return true;
  const EngineMove* m = a->moveController->current;
  return !m->IsA(kGameMoveTypeId) || (static_cast<const GameMove*>(m)->options & bit) != 0;
}

// With no current move this is false, the opposite default to CurrentMoveOption.
bool CurrentMoveIs(const Actor* a, uint32_t id) {
  return Actor_HasCurrentMove(a) && a->moveController->current->moveId == id;
}

}  // namespace

// No count is returned with the table; it has kActorMoveCount rows.
const ActorMoveEntry* ActorMoveSet_Table() { return kTable; }
const ActorMoveLink* ActorMoveSet_Links(uint32_t* count) {
  *count = uint32_t(sizeof kLinks / sizeof kLinks[0]);
  return kLinks;
}

// A fixed id wins, then the hash of the id name, then the hash of the row name. The
// "Corvane_Move_Pickedup" row, for example, is known by the hash of "Corvane_Pickedup", so looking
// it up by its row name would miss it.
uint32_t ActorMoveEntry_Id(const ActorMoveEntry& e) {
  return e.fixedId ? e.fixedId : NameHash_Compute(e.idName ? e.idName : e.name);
}

// Works all or nothing: the actor is given the controller only once every row has been made. An
// actor that already has a controller is refused, so a set is never built over another.
bool ActorMoveSet_Build(Actor* actor, const ActorMoveEntry* table, uint32_t count, const ActorMoveLink* links,
                        uint32_t linkCount) {
  if (!actor || actor->moveController) return false;
  // The controller copies the authority flag into its sequence-end bit.
  MoveController* c = MoveController_Create(actor, actor, new ActorMoveBody(actor));
  if (!c) return false;
  // The ActorMoveBody was allocated for this call and nothing here deletes it, so the controller
  // is marked as its owner.
  c->ownsBody = true;
  GameMove* made[kActorMoveCount] = {};
  // A table larger than the array of made moves fails here: both loops are skipped, no message is
  // printed, and the controller is deleted below.
  bool whole = count <= kActorMoveCount;
  for (uint32_t i = 0; whole && i < count; ++i) {
    const uint32_t id = ActorMoveEntry_Id(table[i]);
    GameMove* m = table[i].create ? table[i].create(c, table[i]) : nullptr;
    // Comparing with m, not just with null, also catches an id under which the controller holds a
    // different move. The clean-up then looks under the move's own id: a move entered under
    // another id than the row's is still in the controller and goes with it, so deleting it here
    // as well would free it twice.
    if (!m || MoveManager_FindMove(c, id) != m) {
      // Not in the controller's tree: the controller does not own it.
      if (m && MoveManager_FindMove(c, m->moveId) != m) delete m;
      Console_PrintfNarrow("Body %u: move \"%s\" could not be made; the body has no moves", actor->guid,
                           table[i].name);
      whole = false;
      break;
    }
    // Must follow the maker, since the row adjusts the options and flags that the constructor has
    // set.
    ApplyRow(m, table[i]);
    made[i] = m;
  }
  for (uint32_t i = 0; whole && i < linkCount; ++i) {
    // Links that name rows beyond the table are skipped, so a shorter table can be built with the
    // full link list. Every index below count has a move at this point, because a missing one
    // would have ended the build.
    if (links[i].from >= count || links[i].to >= count) continue;
    EngineMove_AddFollowUp(made[links[i].from], made[links[i].to]);
  }
  // The moves made so far go with the controller. The actor's pointers have not been touched, so a
  // later call can try again.
  if (!whole) {
    delete c;
    return false;
  }
  // The settings address moves by their row in kTable, so they are applied only when that very
  // table was built in full. Another table gets just its row values and links.
  if (table == kTable && count == kActorMoveCount) ConfigureMoves(made);
  // Both fields point to the same object, so it must be freed through one of them only.
  actor->moveController = c;
  actor->moveManager = c;
  // The moves play their animations on the body's model: the animation
  // controller's.
  if (actor->animController) c->model = actor->animController->model;
  if (GameCharacters_Tracing())
    Console_PrintfNarrow("Corvane.TraceCharacters: body %u has %u moves", actor->guid, unsigned(c->moves.count));
  return true;
}

// Builds the standard set. False also when the body already has a controller, not only when a move
// could not be made.
bool Actor_BuildMoveSet(Actor* actor) {
  uint32_t links = 0;
  const ActorMoveLink* l = ActorMoveSet_Links(&links);
  return ActorMoveSet_Build(actor, kTable, kActorMoveCount, l, links);
}

// Without a blueprint entry the body is left as it is, and gets no moves here either. A second
// call replaces the animation controller but keeps the moves already built.
void Actor_CreateAnimController(Actor* a) {
  if (!a || !Blueprint_FindProperty(a->blueprintKey, a->blueprintEntry)) return;
  delete a->animController;
  a->animController = new CharAnimCtrl(a);
  // A failed start is only traced: the controller stays on the body and the moves are still built,
  // so later code has to allow for a null model.
  const bool ready = a->animController->Init();
  if (GameCharacters_Tracing())
    Console_PrintfNarrow("Corvane.TraceCharacters: body %u animation controller %s (model %08x)", a->guid,
                         ready ? "ready" : "without its blueprint or model", a->animController->modelHash);
  // On the first call the build takes the model from the animation controller, which is why that
  // is created before it. On later calls the moves still hold the model taken from the replaced
  // controller, so the pointer is renewed.
  if (!a->moveController) Actor_BuildMoveSet(a);
  else a->moveController->model = a->animController->model;
  // A player's body clears its model's flag bit 0 (the material override).
  if (Actor_IsPlayerBody(a) && a->animController->model) a->animController->model->stateFlags &= uint16_t(~1u);
}

bool Actor_IsCurrentMoveStealthKilled(const Actor* a) {
  // Hashed on the first call. The row has no id name, so its row name gives its id; if it were
  // given one, this string would have to follow.
  static const uint32_t kStealthKilled = NameHash_Compute("Corvane_Move_StealthKilled");
  return CurrentMoveIs(a, kStealthKilled);
}
// True as well for a body with no current move. In kTable the stance changes, falls, the prone
// edge turn, the turret turn and the movement state transition set this bit.
bool Actor_CurrentMoveOption10(const Actor* a) { return CurrentMoveOption(a, 0x10); }
bool Actor_CurrentMoveOption20(const Actor* a) { return CurrentMoveOption(a, 0x20); }
// In kTable only the movement state transition (0x71) sets this bit. The prone edge turn, with
// 0x30, sets the two bits asked above but not this one.
bool Actor_CurrentMoveOption40(const Actor* a) { return CurrentMoveOption(a, 0x40); }

// The order of the tests matters: an active ragdoll answers false before anything else, even
// during a vehicle death move; next a playing override answers true; only then is the current move
// looked at.
bool Actor_IsAnimLocked(Actor* a) {
  if (!a) return false;
  if (a->animController && a->animController->IsRagdollActive()) return false;
  if (a->animController && CharAnimCtrl_IsOverridePlaying(a->animController)) return true;
  // The vehicle deaths, hashed once.
  static const uint32_t kLocked[4] = {NameHash_Compute("Corvane_Move_VehicleDeathIdleFromCheckPoint"),
                                      NameHash_Compute("Corvane_Move_VehicleDeathIdle"),
                                      NameHash_Compute("Corvane_Move_VehicleDeathSpecial"),
                                      NameHash_Compute("Corvane_Move_VehicleDeath")};
  // These rows have no id names, so the hashes of their row names are their ids. Renaming one of
  // them in kTable alone would make this test miss it without any error.
  for (uint32_t id : kLocked)
    if (CurrentMoveIs(a, id)) return true;
  return false;
}
