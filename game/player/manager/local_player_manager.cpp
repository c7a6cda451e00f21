#include "game/player/manager/local_player_manager.h"

#include <cmath>

#include "app/console.h"
#include "game/flow/game_message_kinds.h"
#include "game/flow/services/game_entities_player_info.h"
#include "animation/services/camera_service.h"
#include "app/console_registry.h"
#include "entity/core/entity_set.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_control.h"
#include "game/characters/actor/actor_messages.h"
#include "game/characters/actor/actor_movement.h"
#include "game/characters/actor/actor_roles.h"
#include "game/characters/character/character.h"
#include "game/characters/game_characters.h"
#include "game/characters/shared/player_character_services.h"
#include "foundation/math/matrix3.h"
#include "foundation/time/clock.h"
#include "game/flow/game_flow.h"
#include "game/flow/levels/game_type.h"
#include "game/player/controller/player_controller.h"
#include "game/player/game_player.h"

namespace {
LocalPlayerManager* g_manager = nullptr;
// The bare lower part LocalPlayerManager_Create made (null: none, or the
// local manager is a whole player manager).
LocalPlayerManager* g_bare = nullptr;

// The controller's input owner key: the first local player's.
constexpr uint32_t kLocalOwnerKey = 0;

// The first Character of the level that is the player's and has a body.
Character* LpmFindPlayerCharacter() {
  EntitySetListWalk walk(CharacterRegistry(), true);
  while (void* e = walk.Next()) {
    Character* c = static_cast<Character*>(static_cast<Entity*>(e));
    if (Character_IsPlayer(c) && Character_FindBody(c)) return c;
  }
  return nullptr;
}

void LpmBindBody(LocalPlayerManager* m, uint32_t entityId, Actor* body);
void LpmBind(LocalPlayerManager* m, Character* c, Actor* body) {
  LpmBindBody(m, c->playerInfoId != kPlayerNone ? c->playerInfoId : c->guid, body);
}

void LpmBindBody(LocalPlayerManager* m, uint32_t entityId, Actor* body) {
  // The body the player leaves (the dead one, at a respawn) is no longer
  // driven from here: kept player-controlled, its weapons would answer to
  // this machine's trigger and fire with the new body's, its shots naming
  // the old soldier.
  if (m->hasBody && m->bodyId != body->guid)
    if (Actor* old = ActorRegistry_Find(m->bodyId)) old->flags &= ~kActorFlagPlayerControlled;
  m->entityId = entityId;
  m->bodyId = body->guid;
  m->hasBody = 1;
  m->boundBody = body;
  m->boundBodyCreated = body->createTime;
  m->Controller->bodyId = body->guid;
  GamePlayer_SetLocalController(m->Controller, m->entityId);
  // The body is this machine's player's: it is player-controlled (on the
  // other machines of a network game the body's replicated state says so,
  // as here before the body becomes a player's body, whose physics takes
  // the player's standing shape by it). Without the bit the body would
  // follow its transform history, never its root motion or its moves, and
  // stand still under every input.
  body->flags |= kActorFlagPlayerControlled;
  Actor_BecomePlayerBody(body, m->entityId);
  // A body the host made for this machine's player already carries the
  // player's id, so it did not become the player's body above: its local
  // records (the HUD among them) are made here.
  if (!body->hud) Actor_MakeLocalPlayerRecords(body);
  // The view follows the body from the bind on (at the start, after a
  // restart or a checkpoint load alike): the body's camera is made here
  // when the body became the player's after it started.
  Actor_StartPlayerRecords(body);
  // The player's PLAYERINFO entity (the game flow made it for the joining
  // local player) controls the character from now on.
  GameEntitiesPlayerInfo_Get()->PlayerInfo_SetControlled(m->entityId, body->guid);
  PlayerController_Reset(m->Controller);
  PlayerController_LoadTuning(m->Controller);
  // A single-player game starts with its player's first spawn: the
  // controllers' update waits for the start time.
  GameFlowVars& v = GameFlow_Vars();
  if (v.gameStartTime == 0.0f) v.gameStartTime = GameClock_Time() > 0.0f ? GameClock_Time() : 1e-6f;
  if (GameCharacters_Tracing())
    Console_PrintfNarrow("Corvane.TraceCharacters: local player %u controls body %u", m->entityId, m->bodyId);
}

// The end-to-end runs' look at the local player: its body's position,
// speed mode and support (what it stands on), the controller's raw move
// input and whether the controller lets the stick move the body.
bool LpmShowCommand(bool helpRequested) {
  if (helpRequested) {
    Console_PrintfNarrow("Prints the local player's body, move input and control: Corvane.Test.LocalPlayer");
    return true;
  }
  const LocalPlayerManager* m = g_manager;
  Actor* body = m && m->hasBody ? ActorRegistry_Find(m->bodyId) : nullptr;
  if (!body) {
    Console_PrintfNarrow("Corvane.Test.LocalPlayer: no body");
    return true;
  }
  const Vec3 p = body->GetPosition();
  const Vec3 in = m->Controller->moveInput;
  const Vec3 d = m->Controller->moveDir;
  Console_PrintfNarrow(
      "Corvane.Test.LocalPlayer: body %u at %.2f %.2f %.2f, speed mode %u, move input %.2f %.2f, direction %.2f %.2f, "
      "support %u",
      body->guid, double(p.x), double(p.y), double(p.z), Actor_GetSpeedMode(body), double(in.x), double(in.z),
      double(d.x), double(d.z), body->flags & kActorFlagSupportMask);
  // Whether the stick moves the body now: a life's first second blocks
  // every action, and some states block the move slots.
  const PlayerController* pc = m->Controller;
  if (pc->blockAllTimer > 0.0f)
    Console_PrintfNarrow("Corvane.Test.LocalPlayer control: every action blocked for another %.2f s",
                         double(pc->blockAllTimer));
  else if (PlayerCtrl_IsActionBlocked(pc, kActMoveFb) || PlayerCtrl_IsActionBlocked(pc, kActMoveRl))
    Console_PrintfNarrow("Corvane.Test.LocalPlayer control: the move is blocked");
  else
    Console_PrintfNarrow("Corvane.Test.LocalPlayer control: in control");
  // A lying body: the yaw of its forward axis in degrees (its turns).
  if (body->stance == 1) {
    const Vec3 forward = Matrix3_Column(body->GetOrientation(), 2);
    Console_PrintfNarrow("Corvane.Test.LocalPlayer prone: body yaw %.1f",
                         std::atan2(double(forward.x), double(forward.z)) * 57.29577951308232);
  }
  // Where the body faces, in every stance: its forward axis's yaw in
  // degrees, measured as the view's below.
  {
    const Vec3 forward = Matrix3_Column(body->GetOrientation(), 2);
    Console_PrintfNarrow("Corvane.Test.LocalPlayer facing: body yaw %.1f",
                         std::atan2(double(forward.x), double(forward.z)) * 57.29577951308232);
  }
  // The view: where the camera stands and where it looks (the forward axis
  // and its yaw in degrees about the up axis).
  Vec3 at;
  Matrix3 facing;
  if (!body->playerCamera || !CameraService_Get()->CurrentCameraTransform(&at, &facing)) {
    Console_PrintfNarrow("Corvane.Test.LocalPlayer view: no camera");
    return true;
  }
  const Vec3 f = Matrix3_Column(facing, 2);
  const double yaw = std::atan2(double(f.x), double(f.z)) * 57.29577951308232;
  Console_PrintfNarrow("Corvane.Test.LocalPlayer view: camera at %.2f %.2f %.2f, facing %.2f %.2f %.2f, yaw %.1f", double(at.x),
                       double(at.y), double(at.z), double(f.x), double(f.y), double(f.z), yaw);
  // The aim: the controller's view mode (3 through the scope) and the
  // camera's vertical field of view in degrees.
  PlayerCameraView view;
  if (CameraService_Get()->PlayerCamera_View(body, &view))
    Console_PrintfNarrow("Corvane.Test.LocalPlayer aim: view mode %u, field of view %.1f%s", m->Controller->viewMode,
                         double(view.fov) * 57.29577951308232, view.zoomed ? ", zoomed" : "");
  return true;
}

// "Corvane.Test.FireAt ID": the local soldier turns to face character ID,
// turns its view to his chest for a few frames (the view camera settles
// behind it), then pulls the trigger once by its own fire path.
constexpr uint32_t kFireAtAimFrames = 20;
constexpr uint8_t kFireAtHoldFrames = 3;
constexpr float kFireAtChestHeight = 1.3f;  // above the feet (up is -y)
uint32_t g_fireAtTarget = kPlayerNone;
uint32_t g_fireAtFrames = 0;

bool LpmFireAtCommand(uint32_t id, bool noArgument, bool helpRequested) {
  if (helpRequested) {
    Console_PrintfNarrow("Aims the local soldier at a character's chest and fires once: Corvane.Test.FireAt <id>");
    return true;
  }
  if (noArgument) {
    Console_PrintfNarrow("Corvane.Test.FireAt: give the character's id");
    return true;
  }
  if (!LocalPlayerManager_TestFireAt(id))
    Console_PrintfNarrow("Corvane.Test.FireAt: no body to fire or no character %u", id);
  return true;
}

// One frame of the pending FireAt: aim, and on the last frame fire.
void LpmFireAtStep(LocalPlayerManager* m, Actor* body) {
  // The trigger stays pulled for a few frames, as a click holds it.
  if (m->Controller->testFire) --m->Controller->testFire;
  if (g_fireAtTarget == kPlayerNone) return;
  Actor* target = ActorRegistry_Find(g_fireAtTarget);
  CameraService* camera = CameraService_Get();
  Vec3 at;
  Matrix3 facing;
  if (!body || !target || !camera->CurrentCameraTransform(&at, &facing)) {
    g_fireAtTarget = kPlayerNone;
    return;
  }
  Vec3 chest = target->GetPosition();
  chest.y -= kFireAtChestHeight;
  Vec3 aim = Vec3_Sub(chest, at);
  if (Vec3_Normalize(&aim) != 0.0f) camera->PlayerCamera_SetAim(body, aim);
  if (g_fireAtFrames > 0 && --g_fireAtFrames > 0) return;
  m->Controller->testFire = kFireAtHoldFrames;
  Console_PrintfNarrow("Corvane.Test.FireAt: body %u fires at character %u", body->guid, g_fireAtTarget);
  g_fireAtTarget = kPlayerNone;
}
}  // namespace

LocalPlayerManager* LocalPlayerManager_Get() { return g_manager; }

namespace {

// The body turns about the up axis to face the target, as a player squares
// up to the foe he shoots. A body left facing away keeps its rifle there:
// from a muzzle well off the camera's ray a target close by lies far off
// the camera's forward axis, so the aim takes the muzzle's own ray along
// that axis, which passes beside him.
void LpmFaceTarget(Actor* body, Actor* target) {
  const Vec3 at = body->GetPosition();
  Vec3 to = Vec3_Sub(target->GetPosition(), at);
  to.y = 0.0f;
  if (Vec3_Normalize(&to) == 0.0f) return;
  // Columns: right, up, forward.
  Matrix3 rotation = Matrix3_Identity();
  Matrix3_SetColumn(&rotation, 0, Vec3{to.z, 0.0f, -to.x});
  Matrix3_SetColumn(&rotation, 2, to);
  Actor_SetTransform(body, at, rotation);
}
}  // namespace

bool LocalPlayerManager_TestFireAt(uint32_t characterId) {
  Actor* target = ActorRegistry_Find(characterId);
  Actor* body = g_manager && g_manager->hasBody ? ActorRegistry_Find(g_manager->bodyId) : nullptr;
  if (!body || !target) return false;
  if (body != target) LpmFaceTarget(body, target);
  g_fireAtTarget = characterId;
  g_fireAtFrames = kFireAtAimFrames;
  return true;
}

void LocalPlayerManager_RegisterTestHook() {
  if (Console_FindCommand(u"Corvane.Test.LocalPlayer")) return;
  Console_RegisterNewCommand(u"Corvane.Test.LocalPlayer",
                             ConsoleCommand_InitNoArg(new ConsoleCommand, u"Corvane.Test.LocalPlayer", &LpmShowCommand));
  Console_RegisterNewCommand(u"Corvane.Test.FireAt",
                             ConsoleCommand_InitUIntArg(new ConsoleCommand, u"Corvane.Test.FireAt", &LpmFireAtCommand));
}

bool LocalPlayerManager_Attach(LocalPlayerManager* m) {
  if (!m || g_manager) return false;
  g_manager = m;
  m->Controller = PlayerController_New(kLocalOwnerKey);
  GamePlayer_SetLocalController(m->Controller, kPlayerNone);
  CameraService_Get()->BulletCam_CreateDirector();
  return true;
}

void LocalPlayerManager_Detach(LocalPlayerManager* m) {
  if (!m || m != g_manager) return;
  CameraService_Get()->BulletCam_DestroyDirector();
  GamePlayer_SetLocalController(nullptr, kPlayerNone);
  PlayerController_Delete(m->Controller);
  m->Controller = nullptr;
  m->hasBody = 0;
  m->bodyId = kEntityGuidNone;
  m->boundBody = nullptr;
  g_manager = nullptr;
}

void LocalPlayerManager_Create() {
  if (g_manager) return;
  g_bare = new LocalPlayerManager;
  LocalPlayerManager_Attach(g_bare);
}

void LocalPlayerManager_Destroy() {
  if (!g_bare) return;
  LocalPlayerManager_Detach(g_bare);
  delete g_bare;
  g_bare = nullptr;
}

// Binds or lets go of the body.
Actor* LocalPlayerManager_StepBinding(LocalPlayerManager* m) {
  // Only the local manager binds: another has no controller to drive a body.
  if (!m || m != g_manager) return nullptr;
  if (m->hasBody) {
    const Actor* found = ActorRegistry_Find(m->bodyId);
    // Gone, or another body under the same GUID (made again by a restore):
    // let go, so the body there now is bound below.
    if (!found || found != m->boundBody || found->createTime != m->boundBodyCreated ||
        !(found->flags & kActorFlagPlayerControlled)) {
      m->hasBody = 0;
      m->bodyId = m->Controller->bodyId = kPlayerNone;
      m->boundBody = nullptr;
    }
  }
  if (!m->hasBody && GameType_IsSinglePlayer()) {
    if (Character* c = LpmFindPlayerCharacter()) LpmBind(m, c, Character_FindBody(c));
  }
  Actor* body = m->hasBody ? ActorRegistry_Find(m->bodyId) : nullptr;
  // The body's transform history takes what its physics did each frame (the
  // multiplayer spawn manager's step, which a game played here has not got
  // otherwise): the body's place is read from that history, so without it
  // the body would stand where it was bound whatever its physics did.
  if (body) Actor_UpdateNetSmoothing(body);
  LpmFireAtStep(m, body);
  return body;
}

void LocalPlayerManager_FollowShot() {
  CameraService* camera = CameraService_Get();
  if (camera->BulletCam_ShotRunning()) camera->BulletCam_UpdateXRayView();
}

// The bare part's frame: the binding, then the body's view driver.
void LocalPlayerManager_Update() {
  LocalPlayerManager* m = g_manager;
  if (!m) return;
  Actor* body = LocalPlayerManager_StepBinding(m);
  CameraService_Get()->ViewDriver_Step(body);
  LocalPlayerManager_FollowShot();
}

bool LocalPlayerManager_BindBody(uint32_t playerId, uint32_t bodyId) {
  LocalPlayerManager* m = g_manager;
  Actor* body = m && bodyId != kPlayerNone ? ActorRegistry_Find(bodyId) : nullptr;
  if (!body) return false;
  if (m->hasBody && m->bodyId == bodyId && m->boundBody == body) return true;
  LpmBindBody(m, playerId, body);
  return true;
}

// ---- the player service's answers
void GamePlayerService::LocalPlayerManager_Create() { ::LocalPlayerManager_Create(); }
void GamePlayerService::LocalPlayerManager_Destroy() { ::LocalPlayerManager_Destroy(); }
void GamePlayerService::LocalPlayerManager_Update() { ::LocalPlayerManager_Update(); }

uint32_t GamePlayerService::LocalPlayerEntityId() { return g_manager ? g_manager->entityId : kPlayerNone; }
bool GamePlayerService::LocalPlayerSpawned() { return g_manager && g_manager->hasBody; }

bool GamePlayerService::LocalPlayer_Counters(uint32_t* first, uint32_t* second) {
  uint32_t tag = 0;
  return g_manager && CameraService_Get()->BulletCam_ShotCounters(first, second, &tag);
}

uint32_t GamePlayerService::LocalPlayer_HoldTag() {
  uint32_t queued = 0, done = 0, tag = 0;
  return g_manager && CameraService_Get()->BulletCam_ShotCounters(&queued, &done, &tag) ? tag : 0;
}

// A peer's shared bullet-camera shot goes to the manager's director.
void GamePlayerService::LocalPlayer_HandleMessage(uint16_t type, const void* payload, uint32_t size,
                                                  uint32_t sender) {
  if (g_manager && type == kGameMsgBulletCamShot)
    CameraService_Get()->BulletCam_StartFromMessage(payload, size, sender);
}

bool GamePlayerService::BulletCameraShotsQueued() { return g_manager && CameraService_Get()->BulletCam_ShotRunning(); }

uint32_t GamePlayerService::LocalPlayer_BodyId() {
  return g_manager && g_manager->hasBody ? g_manager->bodyId : kPlayerNone;
}

bool GamePlayerService::LocalPlayer_BodyPosition(Vec3* position) {
  const Actor* body = g_manager && g_manager->hasBody ? ActorRegistry_Find(g_manager->bodyId) : nullptr;
  if (!body || !position) return false;
  *position = const_cast<Actor*>(body)->GetPosition();
  return true;
}
