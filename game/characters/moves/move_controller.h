// MoveController: the game's move manager of one body. The engine part
// (MoveManager) keeps the body's moves, runs the current one every frame
// and applies the start and stop messages 186 and 187; the controller adds
// the link to its Actor and the body view its moves use, the copy of every
// start payload into the largest request form, the answers that decide
// which requests from other machines are applied, and the hand-on of a
// forwarded target to the current move.
//
//   MoveController* c = MoveController_Create(actorObject, actor, body);
//   new SomeGameMove(c);              // the moves register themselves
//   actorObject->moveManager = c;     // messages 186/187 reach HandleMessage
//   c->Update();                      // once per frame
//   delete c;                         // deletes the moves
#pragma once
#include <cstdint>

#include "animation/moves/move_manager.h"

struct Actor;
class MoveBody;

class MoveController : public MoveManager {
 public:
  MoveController(GameObject* owner, Actor* actor, MoveBody* body);
  ~MoveController() override;

  bool HandleMessage(NetMessage* message) override;
  bool AcceptsRemoteNotice(uint32_t guid) override;
  bool IsLocallyControlled(uint32_t guid) override;
  void ForwardToCurrent(const Vec3& point, const Matrix3& rotation) override;

  Actor* actor;
  MoveBody* body;  // never null
  bool ownsBody = false;  // deleted with the controller (after the moves)
};

// A controller whose sequence-ended messages follow the authority flag
// (single player and the host post 189, a network client does not).
MoveController* MoveController_Create(GameObject* owner, Actor* actor, MoveBody* body);
// Whether a request comes from this machine's own player: the local
// player's entity or body, else a player-controlled body of the actor set.
bool MoveController_IsLocalSender(MoveController* controller, uint32_t guid);
// Whether a request comes from a player: the entity of a player-info
// record (controlling another body), or the body such a record controls
// when that body is no AI body.
bool MoveController_IsPlayerSender(MoveController* controller, uint32_t guid);
// Ends the current move as the controller ends a move from outside (its
// ended-by-manager flag held for its End), reports the sequence's end with
// its id and leaves no move current.
void MoveController_EndCurrentFromOutside(MoveController* controller);
// The current move's target hand-on (a game move's OnControllerForward).
void MoveController_ForwardToCurrentMove(MoveController* controller, const Vec3& point, const Matrix3& rotation);

// The shared reaction variant pickers the AI reaction moves make on first
// use; the level teardown releases them.
class ReactionVariantPicker {
 public:
  virtual ~ReactionVariantPicker() = default;
};
constexpr uint32_t kReactionVariantPickers = 5;
ReactionVariantPicker** Moves_VariantPickers();
void Moves_ReleaseVariantPickers();
