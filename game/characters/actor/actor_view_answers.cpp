// The characters' answers to the animation and game-flow services.
#include "game/characters/actor/actor_view_answers.h"

#include "animation/services/game_characters_gestures.h"
#include "animation/services/game_player_local.h"
#include "app/engine.h"
#include "entity/core/entity_set.h"
#include "foundation/tasks/stage_list.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/actor/actor_weapons.h"
#include "game/characters/character/character.h"
#include "game/characters/character/character_registry.h"
#include "game/characters/character/character_tree.h"
#include "game/characters/moves/game_move.h"
#include "game/characters/moves/move_controller.h"
#include "game/characters/shared/player_character_services.h"

namespace {
// Answers questions about a body for animation and game flow, mostly by forwarding to the free
// Actor functions or reading one field, with 0 or false as the usual answer for a null body. The
// gesture answers work on the idle-animation player found for a body through IdleAnimPlayer_Of.
// Two installs connect this to the engine: one puts a single view object behind nine interfaces,
// the other installs g_players and registers a start-up step. That step later appends the tree
// update to the engine's update list.
CharactersGestureAnswers g_players;
// The update-list step that keeps the tree fresh for the volumes, triggers
// and traps that query it.
constexpr uint32_t kCharacterTreeStep = 0x43545245u;  // "CTRE"
}  // namespace

bool CharactersActorAnswers::Actor_IsItemInHand(Actor* a) { return a && Actor_GetWeaponItem(a) != 0; }
// The leading :: selects the free function. Without it the name would find this member first and
// the call would recurse without end. The other same-named forwards here depend on it too.
bool CharactersActorAnswers::Actor_IsWeaponBusy(Actor* a) { return a && ::Actor_IsWeaponBusy(a); }
int32_t CharactersActorAnswers::Actor_GetSpeedLevel(Actor* a) { return a ? int32_t(a->speedMode) : 0; }
uint32_t CharactersActorAnswers::Actor_FlagBits(Actor* a) {
  // Flags outside the mask are dropped and the rest keep their places: 0x0800011F answers
  // 0x0800000F, losing bits 4 and 8.
  constexpr uint32_t kAnimatedBits = 0xFu | 0x20u | 0x40u | 0x4000u | 0x4000000u | 0x8000000u;
  return a ? a->flags & kAnimatedBits : 0u;
}
int32_t CharactersActorAnswers::Actor_BodyStateCode(Actor* a) { return a ? int32_t(a->heldState) : 0; }
int32_t CharactersActorAnswers::Actor_Posture(Actor* a) { return a ? int32_t(Actor_GetPostureCode(a)) : 0; }
// The cover code is the body's posture code: its current move's when the
// move holds one, else its own.
int32_t CharactersActorAnswers::Actor_CoverCode(Actor* a) { return a ? int32_t(Actor_GetPostureCode(a)) : 0; }
int32_t CharactersActorAnswers::Actor_MoveCoverCode(Actor* a) {
  // Unlike Actor_CoverCode, a body without a current move answers 0 here, not its own posture
  // code.
  GameMove* m = a ? Actor_GetCurrentMove(a) : nullptr;
  return m ? m->GetPosture() : 0;
}
// The world motion the player's movement step last gave the body: the later
// of its two move samples.
bool CharactersActorAnswers::Actor_MoveDirection(Actor* a, Vec3* out) {
  // The index must be 0 or 1 to pick one of the two samples. With a larger one the call fails and
  // leaves `out` untouched.
  if (!a || a->playerMoveSampleLast > 1) return false;
  *out = a->playerMoveSamples[a->playerMoveSampleLast];
  return true;
}
bool CharactersActorAnswers::Actor_IsPosture4To6(Actor* a) { return ::Actor_IsPosture4To6(a); }
bool CharactersActorAnswers::Actor_GetMoveRequest(Actor* a, Vec3* v, int32_t* mode) {
  return a && ::Actor_GetMoveRequest(a, v, mode);
}
bool CharactersActorAnswers::Actor_HasCurrentMove(Actor* a) { return ::Actor_HasCurrentMove(a); }
uint32_t CharactersActorAnswers::Actor_CurrentMoveId(Actor* a) {
  // The check has to come first, because the id is read through both moveController and its
  // current move.
  return ::Actor_HasCurrentMove(a) ? a->moveController->current->moveId : 0;
}
int32_t CharactersActorAnswers::Actor_CurrentMoveState(Actor* a) {
  int32_t code = 0;
  // The code counts only when the query succeeds, so a failed query answers 0.
  return a && ::Actor_CurrentMoveState(a, &code) ? code : 0;
}
bool CharactersActorAnswers::Actor_IsLocalPlayer(Actor* a) {
  return a && GamePlayerLocal_Get()->IsLocalPlayerEntity(a->guid);
}
bool CharactersActorAnswers::Actor_IsIncapacitated(Actor* a) { return a && a->stance == 3; }
int32_t CharactersActorAnswers::Actor_ActiveAttachSlotState(Actor* a) {
  if (!a) return 0;
  // The first slot in array order with a non-zero state wins: states 0, 3, 5 answer 3.
  for (const FacingSlot& slot : a->facing)
    if (slot.state != 0) return int32_t(slot.state);
  return 0;
}
int32_t CharactersActorAnswers::Actor_CarryState(Actor* a) {
  if (!a) return 0;
  // Carrying is tested first, so a body that carries answers 1 even when its heldState is 2.
  if (a->carrying) return 1;
  return a->heldState == 2 ? 2 : 0;
}
uint32_t CharactersActorAnswers::Actor_BlueprintKey(Actor* a) { return a ? a->blueprintKey : 0; }
uint32_t CharactersActorAnswers::Actor_NameKey(Actor* a) { return a ? a->blueprintEntry : 0; }
uint32_t CharactersActorAnswers::Actor_ModelHash(Actor* a, uint32_t slot) {
  return a && slot == 0 ? Actor_GetModelKey(a) : 0;
}
void CharactersActorAnswers::FootprintTable_Build() { ::FootprintTable_Build(); }
void CharactersActorAnswers::Footprints_LoadSettings() { ::Footprints_LoadSettings(); }
void CharactersActorAnswers::CharacterTree_Release() { ::CharacterTree_Release(); }

void CharactersGestureAnswers::Gesture_Create(Actor* a) {
  // The lookup first keeps a repeated create from making a second player. The new pointer is not
  // kept here, as later calls find the player through IdleAnimPlayer_Of.
  if (a && !IdleAnimPlayer_Of(a)) new IdleAnimPlayer(a);
}
// Deleting a null pointer does nothing, so a body without a player needs no check.
void CharactersGestureAnswers::Gesture_Destroy(Actor* a) { delete IdleAnimPlayer_Of(a); }
void CharactersGestureAnswers::Gesture_Update(Actor* a, float dt) {
  if (IdleAnimPlayer* p = IdleAnimPlayer_Of(a)) p->Update(dt);
}
bool CharactersGestureAnswers::Gesture_WantsCentredAim(Actor* a) {
  return IdleAnimComponent_IsPlaying(IdleAnimPlayer_Of(a));
}

// Each Character's own update keeps its motion box; the tree step only
// builds or refits the tree over those boxes.
void Characters_UpdateTree() {
  // The step is skipped only when there are no Characters and the tree has no nodes. After the
  // last Character leaves, remaining nodes still bring it to CharacterTree_Get.
  if (CharacterRegistry_Count() == 0 && !CharacterTree_Instance()->nodes) return;
  CharacterTree_Get();
}

namespace {
// The engine's update list is made at start-up, before the second
// initialisation.
void CharacterAnswersInitSecond() {
  // The step is appended only if the list exists and does not hold it yet, so running this
  // initialisation twice still leaves one tree update per pass.
  StageList* update = Engine_StageList(kStageListUpdate);
  if (update && StageList_Find(update, kCharacterTreeStep) == StageList_End(update))
    StageList_Append(update, kCharacterTreeStep, FunctionFunctor(&Characters_UpdateTree));
}
}  // namespace

// Each call converts the same object to a different base class. A null view stays null through
// these conversions, so all nine seams receive null.
void CharactersActorAnswers_Install(CharactersActorAnswers* view) {
  GameCharactersBodies_Install(view);
  GameCharactersBodyState_Install(view);
  GameCharactersBodyMoves_Install(view);
  GameCharactersBodyItems_Install(view);
  GameCharactersLookAim_Install(view);
  GameCharactersAnimSets_Install(view);
  GameCharactersHitReactions_Install(view);
  GameCharactersBodyPhysics_Install(view);
  GameCharactersLevelSteps_Install(view);
}

void CharacterAnswers_Install() {
  GameCharactersGestures_Install(&g_players);
  // Nothing touches the update list at this point. The lookup and the append wait until the engine
  // runs this phase.
  Engine_AddStep(kEnginePhaseInitSecond, 12061, "CharacterTree_Step", &CharacterAnswersInitSecond);
}
