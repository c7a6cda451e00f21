/*
 * Builds and tears down the local player's controller, switches its input contexts and drives the
 * per-frame steps on the body. A frame first settles which context is current, then the update
 * picks one branch by situation (paused, cutscene, death camera, bullet camera or play), and only
 * the play branch runs the steps. Page and chat keys, the block timer and the state message come
 * after that choice. The airlock values and console variables are file-wide state shared by
 * whichever controller exists, so construction and reset clear the airlock part.
 */
#include "game/player/controller/player_controller.h"

#include <cstring>

#include "animation/services/camera_service.h"
#include "animation/services/engine_entity_service.h"
#include "animation/services/game_player_local.h"
#include "app/console_registry.h"
#include "app/input/input_context.h"
#include "app/input/menu_contexts.h"
#include "entity/core/entity_core.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/bit_stream.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "foundation/time/clock.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/actor/actor_voice.h"
#include "game/characters/character/character_net.h"
#include "game/characters/shared/player_character_services.h"
#include "game/flow/game_message_kinds.h"
#include "game/flow/levels/game_glue.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/player_queries.h"
#include "game/flow/services/gui_service.h"
#include "game/player/context/context_hooks.h"
#include "game/player/controller/player_world.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "physics/characters/character_services.h"
#include "resources/blueprint.h"
#include "resources/services/renderer_services.h"
#include "foundation/streams/attrib_set.h"
#include "animation/services/net_service.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_player_object.h"
#include "game/flow/services/hud_screens.h"
#include "game/characters/services/game_entities_player_teams.h"

uint8_t airlockPushed = 0;
Vec3 airlockPushDir{0, 0, 0};
float timeFactor = 1.0f;
float fovFactor = 1.0f;

// An entry's position is its slot number, so inserting or moving one shifts the slots that binding
// data reaches through the names after it. Keep the order in step with `PlayerAction`.
const uint32_t kPlayerActionNames[kPlayerActionCount] = {
    0x14d933da, 0x14d9342f, 0xdb345ecb, 0xdfe22ca0, 0x320c2c95, 0xafd012a0, 0x34c010f5, 0xb283f700,
    0x469e99aa, 0xb68df3bf, 0x4a1f57ea, 0x4a1f5968, 0xf9715912, 0x17d0f7a7, 0xcfed4ddb, 0x9656e430,
    0x065825f6, 0x00018621, 0x6129b4ea, 0x502b6460, 0x7932ba4a, 0xe8b07ad9, 0xe8b17336, 0x2db6dee5,
    0x85c154fa, 0x2d919f2d, 0x805cc442, 0x805dbc9f, 0x0035ea01, 0x002fd85c, 0xaf6a75ba, 0x065fc924,
    0xc84a8199, 0x002ff636, 0xa8c170bb, 0xef1bcacb, 0x746de050, 0x428ff461, 0x3fa06e5a, 0x38a73d12,
    0x4a8f4c74, 0x7ab9afcd, 0x82e7e2d1, 0x4168cd28, 0xc0db58b4, 0x21ff9636, 0x05a753b7, 0xbfe65be9,
    0x0771945e, 0x9da82b20, 0xc5150a7c, 0xc0395775, 0x91678ec6, 0x3937b48e, 0xdfa98f89, 0xdfaa87e6,
    0xf9715911, 0x34b9e0e2, 0x1e6f0559, 0x3c8c739f, 0x926519c3, 0xd2652d0b, 0xc9fa65a8, 0x30c7be43,
    0xa24e01b8, 0xfd680097, 0x90deb906, 0x0cd15755, 0x8e11cb8d, 0x0cd6c0c8, 0x0cd465b6, 0x0cd7b588,
    0x9d514777, 0xd20dce61, 0x93e10121, 0x04c53047, 0x171e2872, 0x3bf0e5f3, 0x751cabaa, 0xfa576f94,
};

namespace {

PlayerControllerVariables g_pcVariables;
// Has static storage because its address is handed to the physics hook and stays installed between
// frames.
PlayerBlockingPlane g_pcBlockingPlane;

constexpr uint32_t kPcChatPage = 0x8ad3af4a;
constexpr uint32_t kPcMpOverlayPage = 0x2b5ad6c1;  // the multiplayer overlay page
constexpr uint32_t kPcObjectivesKey = 0xa0f8c73d;
constexpr uint32_t kPcBinosEntry = 0x0596652b;
constexpr uint32_t kPcZoomMin = 0x34a391b7;
constexpr uint32_t kPcWeaponCategory = 0x9372777f;
constexpr uint32_t kPcStateMessageBytes = 88;

// Gives the address of the member, not the context, so that callers can create, destroy and null
// the four in a loop. `i` must be below 4.
InputContext** PcContexts(PlayerController* pc, uint32_t i) {
  InputContext** all[4] = {&pc->gameplayContext, &pc->cutsceneContext, &pc->deathCamContext,
                           &pc->bulletCamContext};
  return all[i];
}

bool PcCutscenePlaying() { return CameraService_Get()->Cutscene_Playing(); }

bool PcTeamGameType(uint32_t t) {
  return t == 4 || t == 6 || t == 8 || t == 10 || t == 11 || t == 12 || t == 13;
}

// The team of the local player's team record (false without one).
bool PcLocalTeam(uint32_t* team) {
  return GameEntitiesPlayerTeams_Get()->PlayerInfo_TeamIndex(GamePlayerLocal_Get()->LocalPlayerEntityId(), team);
}

// Channel 0 is the general one and a team's channel is its index + 1. The time is taken from the
// real clock, as the header states for `chatOpenTime`.
void PcOpenChat(uint32_t channel) {
  g_pcVariables.chatChannel = channel;
  GuiService_Get()->GUIMenu_OpenPage(kPcChatPage, 0, 1, false);
  g_pcVariables.chatOpenTime = FrameClock_Get().realTotal;
}

void PcInstallBindings(PlayerController* pc) {
  Input_SetUpCameraContexts();
  PlayerBindings_Setup(pc);
}

}  // namespace

PlayerControllerVariables& PlayerController_Variables() { return g_pcVariables; }

// `pc` may be null: the airlock values are still published and the timer goes out as 0.
void PlayerController_PublishBlocking(const PlayerController* pc) {
  g_pcBlockingPlane.active = airlockPushed != 0;
  g_pcBlockingPlane.normal = airlockPushDir;
  g_pcBlockingPlane.blockAllTimer = pc ? pc->blockAllTimer : 0.0f;
  PlayerBlockingPlane_Install(&g_pcBlockingPlane);
}

// The order matters: the contexts must exist before one is made current and registered, and before
// the bindings are installed. Assigning a fresh object first drops whatever pointers `pc` held
// without destroying them, so a live controller must go through the destructor before being
// constructed again.
void PlayerController_Construct(PlayerController* pc, uint32_t ownerIndex) {
  *pc = PlayerController();
  pc->ownerIndex = ownerIndex;
  for (uint32_t i = 0; i < 4; ++i) {
    InputContext** c = PcContexts(pc, i);
    *c = InputContext_Create(0);
    if (*c) InputContext_AllocActions(*c, kPlayerActionCount);
  }
  pc->currentContext = pc->gameplayContext;
  InputContext_Register(ownerIndex, pc->gameplayContext);
  PlayerController_LoadTuning(pc);
  PcInstallBindings(pc);
  std::memset(pc->actionBlocked, 0, sizeof(pc->actionBlocked));
  // Comes after the tuning is loaded; without the blueprint entry `zoomReference` keeps the value
  // it has by then.
  if (const AttribSet* binos = Blueprint_FindProperty(kPcWeaponCategory, kPcBinosEntry))
    pc->zoomReference = AttribSet_GetFloat(binos, kPcZoomMin, pc->zoomReference);
  g_pcVariables.timeInLockedAirlock = 0.0f;
  airlockPushed = 0;
}

void PlayerController_Destruct(PlayerController* pc) {
  RendererServices* renderer = RendererServices_Get();
  if (renderer->PhotoMode_IsActive()) renderer->PhotoMode_Leave();
  // Unregistered before the contexts are destroyed, so the owner's registration does not outlast
  // the context it refers to.
  InputContext_Unregister(pc->ownerIndex);
  for (int32_t i = 3; i >= 0; --i) {
    InputContext** c = PcContexts(pc, uint32_t(i));
    if (*c) InputContext_Destroy(*c);
    *c = nullptr;
  }
  pc->currentContext = nullptr;
  // Removes the plane only if it is still the one from here; a plane installed by other code stays
  // in place.
  if (PlayerBlockingPlane_Get() == &g_pcBlockingPlane) PlayerBlockingPlane_Install(nullptr);
}

PlayerController* PlayerController_New(uint32_t ownerIndex) {
  void* memory = Heap_Alloc(sizeof(PlayerController));
  if (!memory) return nullptr;
  // The heap call returns raw memory, so the object is built in place before
  // `PlayerController_Construct` assigns to it. Deletion mirrors this: destruct, run the C++
  // destructor, then free.
  PlayerController* pc = new (memory) PlayerController();
  PlayerController_Construct(pc, ownerIndex);
  return pc;
}

void PlayerController_Delete(PlayerController* pc) {
  if (!pc) return;
  PlayerController_Destruct(pc);
  pc->~PlayerController();
  Heap_Free(pc);
}

// Clears the controller's own motion even when the body is gone; the speed mode and the latest
// move sample are touched only if the id still finds one.
void PlayerController_ClearMotion(PlayerController* pc) {
  pc->moveDir = Vec3{0, 0, 0};
  pc->moveInput = Vec3{0, 0, 0};
  Actor* body = ActorRegistry_Find(pc->bodyId);
  if (!body) return;
  body->speedMode = 0;
  body->playerMoveSamples[body->playerMoveSampleLast] = Vec3{0, 0, 0};
}

// Set `bodyId` before calling, since clearing the motion looks the body up by it. Contexts,
// bindings, tuning and zoom level are left as they are.
void PlayerController_Reset(PlayerController* pc) {
  PlayerController_ClearMotion(pc);
  PlayerController_ClearSway(pc);
  pc->swayPhase[0] = pc->swayPhase[1] = 0.0f;
  pc->timeInViewMode = 0.0f;
  pc->altScopeToggle = pc->scopeToggle = pc->aimToggle = pc->binocularToggle = 0;
  pc->deathCamOn = 0;
  pc->sprintUsed = 0.0f;
  pc->exhaustTimer = 0.0f;
  pc->exhausted = 0;
  pc->sprintToggle = 0;
  pc->lookAtOn = pc->forcedScope = 0;
  pc->lookAtCone = 0.0f;
  pc->swayFade = 1.0f;
  pc->lookAtTarget = kPlayerNone;
  pc->viewMode = pc->wantedView = 1;
  g_pcVariables.timeInLockedAirlock = 0.0f;
  airlockPushed = 0;
  std::memset(pc->actionBlocked, 0, sizeof(pc->actionBlocked));
  // Outside adversarial games input stays blocked until the update has counted this down: with a
  // frame delta of 0.02 that takes about 50 updates. In adversarial games the timer keeps its
  // present value.
  if (!Game_IsAdversarial()) pc->blockAllTimer = 1.0f;
}

// Priority is cutscene, then bullet camera, then death camera, so a cutscene that starts during a
// death camera takes the input. Motion is cleared on each such switch, otherwise the last movement
// input would carry on under a context that no longer updates it.
void PlayerController_SelectInputContext(PlayerController* pc) {
  InputContext* wanted = nullptr;
  if (PcCutscenePlaying()) wanted = pc->cutsceneContext;
  else if (CameraService_Get()->BulletCam_ShotRunning()) wanted = pc->bulletCamContext;
  else if (pc->deathCamOn) wanted = pc->deathCamContext;
  if (wanted) {
    if (wanted != pc->currentContext) {
      InputContext_PushOnKey(pc->ownerIndex, wanted);
      pc->currentContext = wanted;
      PlayerController_ClearMotion(pc);
    }
  } else if (pc->currentContext != pc->gameplayContext) {
    // Pops one context per call and reads back what is now on top. If two were pushed in a row,
    // say death camera and then cutscene, the gameplay context returns on the second call.
    InputContext_PopOnKey(pc->ownerIndex);
    pc->currentContext = InputContext_Current(pc->ownerIndex);
  }
}

// Returns a state message that the caller must post, or null on frames when none is due. A missing
// body is allowed: the steps are skipped but the menu keys and the timer still run.
NetMessage* PlayerController_Update(PlayerController* pc, uint32_t bodyId) {
  PlayerWorld* world = PlayerWorld_Get();
  Actor* body = ActorRegistry_Find(bodyId);
  pc->flags &= ~kPcFlagFrame;
  bool pagesAllowed = false, chatAllowed = false;
  const bool adversarial = Game_IsAdversarial();
  // An open pause page stops the steps only outside adversarial games; there the match goes on and
  // the chain falls through to the later branches.
  if (world->PausePageOpen() && !adversarial) {
    // Paused: no step runs.
  } else if (PcCutscenePlaying() && !Game_IsPaused() && Time_GetScale() != 0.0f) {
    if (body && body->health > 0.0f) body->flags &= ~kActorFlagIdle;
  } else if (pc->deathCamOn) {
    chatAllowed = true;
  } else if (CameraService_Get()->BulletCam_ShotRunning()) {
    if (adversarial && body && Actor_IsPosture4To6(body)) {
      pc->wantedView = 1;
      pc->scopeToggle = pc->aimToggle = pc->binocularToggle = 0;
      ContextMove_UpdateCover(body, Vec3{0, 0, 0}, 0);
      // The aim value is zeroed along with the bindings because the action queries read `values`,
      // not the bindings; a held aim would otherwise still read as active.
      if (InputContext* g = pc->gameplayContext) {
        for (uint32_t i = 0; i < g->actionCount; ++i)
          for (InputBinding* b = g->bindings ? g->bindings[i] : nullptr; b; b = b->next) b->Reset();
        if (g->values && g->actionCount > kActAdsOrScope) g->values[kActAdsOrScope] = 0.0f;
      }
    }
  } else {
    if (!body || body->health <= 0.0f) {
      PlayerController_SetViewMode(pc, 1);
    } else {
      PlayerController_UpdateLook(pc, body);
      PlayerController_UpdateMovement(pc, body);
      PlayerController_UpdatePosture(pc, body);
      PlayerController_UpdateViewMode(pc, body);
      PlayerController_UpdateWeaponGroup(pc, body);
      PlayerController_UpdateItemSelection(pc, body);
      PlayerController_UpdateInteraction(pc, body);
      // Judged after the steps, so it uses the view mode they leave behind. A body on a turret is
      // not idle even without input.
      if (PlayerController_IsIdle(pc) && body->turretId == kEntityGuidNone) body->flags |= kActorFlagIdle;
      else body->flags &= ~kActorFlagIdle;
    }
    if (PlayerController_IsActionActive(pc, kActRevealHud)) {
      HudPlayerObject_Get()->Hud_Reveal();
      EngineEntityService_Get()->ActionTrigger_FireByKey(kPcObjectivesKey);
    }
    pagesAllowed = chatAllowed = true;
  }
  GuiService* gui = GuiService_Get();
  // Read outside the branches above, so pause also answers in a cutscene or with a page open,
  // provided the current context supplies the slot and it is not blocked.
  if (PlayerController_IsActionActive(pc, kActPause)) {
    if (gui->GUIMenu_IsPageOpen(kPcMpOverlayPage)) gui->GUIMenu_ClosePage(kPcMpOverlayPage, false);
    InGamePage_RequestPause();
  } else if (pagesAllowed && PlayerController_IsActionActive(pc, kActObjectives)) {
    HudScreens_Get()->InGamePage_Request(4, 1);
  }
  if (adversarial && !HudPlayerObject_Get()->HudOverlayLocked() && PlayerController_IsActionActive(pc, kActMpOverlay))
    gui->GUIMenu_OpenPage(kPcMpOverlayPage, 0, 1, false);
  if (chatAllowed) {
    const bool single = GameType_IsSinglePlayer();
    if (PlayerController_IsActionActive(pc, kActMpChat)) {
      g_pcVariables.usingTeamChat = false;
      if (!single) PcOpenChat(0);
    } else if (PlayerController_IsActionActive(pc, kActMpTeamChat)) {
      g_pcVariables.usingTeamChat = true;
      uint32_t team = 0;
      // Team index 1 opens channel 2. Without a team record the page opens on channel 0, and in a
      // game type without teams no page opens, though `usingTeamChat` is already set.
      if (!single && PcTeamGameType(GameType_Current())) PcOpenChat(PcLocalTeam(&team) ? team + 1 : 0);
    }
  }
  // Counted down after the steps, so input is still blocked in the frame where the timer runs out.
  // It may end slightly below 0, which the `> 0` tests treat as expired.
  if (pc->blockAllTimer > 0.0f) pc->blockAllTimer -= FrameClock_Get().frameDelta;
  // Must follow both the movement step, which sets the airlock values, and the countdown, so that
  // physics gets this frame's results.
  PlayerController_PublishBlocking(pc);
  HudScreens_Get()->HudScreen_FlushRequests();
  if (body && NetService_Get()->SendTimerFired()) return PlayerController_BuildStateMessage(body);
  return nullptr;
}

NetMessage* PlayerController_BuildStateMessage(Actor* body) {
  if (!body) return nullptr;
  // Zeroed so that the bytes the raw form does not fill are sent as 0 rather than as stack
  // contents.
  uint8_t state[kPcStateMessageBytes] = {};
  uint32_t bytes = 0;
  const bool full = !NetGame_IsNetworked() || NetGame_IsHost();
  PlayerNetState s;
  PlayerNetState_Build(&s, body);
  if (full) {
    // The raw form fills the first 72 bytes of the 88.
    PlayerNetState_WriteRaw(s, state);
    bytes = kPcStateMessageBytes;
  } else {
    BitWriter w;
    BitWriter_Init(&w, state, kPcStateMessageBytes, false);
    PlayerNetState_Write(s, &w);
    if (w.overflow) return nullptr;
    // Rounds up to whole bytes: 61 bits give (61 + 7) / 8 = 8 bytes.
    bytes = (w.bitPosition + 7) / 8;
  }
  if (bytes > kPcStateMessageBytes) return nullptr;
  NetMessage* m = NetMessage_Alloc(full ? kGameMsgPlayerStatePlain : kGameMsgPlayerStatePacked,
      full ? kPcStateMessageBytes : bytes, 0, state);
  if (!m) return nullptr;
  m->time = GameClock_Time();
  return m;
}

void PlayerController_UpdatePhotoModeKeys(PlayerController* pc) {
  RendererServices* renderer = RendererServices_Get();
  if (PlayerController_IsActionActive(pc, kActTogglePhotoMode) ||
      PlayerController_IsActionActive(pc, kActTogglePhotoModeAlt)) {
    Actor* body = ActorRegistry_Find(pc->bodyId);
    if (body && !Actor_IsDead(body) && HudPlayerObject_Get()->Hud_PhotoModeAllowed()) {
      if (renderer->PhotoMode_IsActive()) renderer->PhotoMode_Leave();
      else renderer->PhotoMode_Enter();
    }
  }
  // While the enable slot reads nonzero, the toggle slot's own block is lifted. A running
  // `blockAllTimer` prevents this, as it blocks the enable slot too.
  if (!PlayerCtrl_IsActionBlocked(pc, kActBinocularsEnable) &&
      PlayerController_GetActionValue(pc, kActBinocularsEnable) != 0.0f)
    pc->actionBlocked[kActBinocularsToggle] = 0;
}

void PlayerController_RefreshSettings(PlayerController* pc) {
  RendererServices* renderer = RendererServices_Get();
  if (renderer->PhotoMode_IsActive()) renderer->PhotoMode_Leave();
  // Unwinds the owner's stack down to the gameplay context before the action tables are allocated
  // again; the null test ends the loop if the stack runs empty.
  while (InputContext_Current(pc->ownerIndex) && InputContext_Current(pc->ownerIndex) != pc->gameplayContext)
    InputContext_PopOnKey(pc->ownerIndex);
  for (uint32_t i = 0; i < 4; ++i) {
    InputContext* c = *PcContexts(pc, i);
    if (c) InputContext_AllocActions(c, kPlayerActionCount);
  }
  pc->currentContext = pc->gameplayContext;
  // Same order as in construction: tuning, then bindings. The blocked flags are not cleared here,
  // so blocks set by the game survive a settings change.
  PlayerController_LoadTuning(pc);
  PcInstallBindings(pc);
}

// Field order and widths must match `PlayerController_ReadState`. The record takes 18 bytes of
// fields plus one byte per slot, 98 in all; a changed layout needs a new version number.
void PlayerController_WriteState(const PlayerController* pc, ChunkWriter* stream) {
  ChunkWriter_WriteU32(stream, 0);
  ChunkWriter_WriteU8(stream, pc->lookAtOn ? 1 : 0);
  ChunkWriter_WriteU8(stream, pc->forcedScope ? 1 : 0);
  ChunkWriter_WriteU32(stream, pc->lookAtTarget);
  ChunkWriter_WriteF32(stream, pc->lookAtCone);
  ChunkWriter_WriteU32(stream, kPlayerActionCount);
  for (uint32_t i = 0; i < kPlayerActionCount; ++i) ChunkWriter_WriteU8(stream, pc->actionBlocked[i] ? 1 : 0);
}

// Reads into locals and assigns only once the whole record has been read, so a failed read leaves
// the controller untouched.
bool PlayerController_ReadState(PlayerController* pc, ChunkReader* stream) {
  RecordReader in{stream};
  const uint32_t version = in.U32();
  if (!in.ok) return false;
  if (version != 0) return true;  // another version changes nothing
  const uint8_t lookAtOn = in.U8();
  const uint8_t forcedScope = in.U8();
  const uint32_t target = in.U32();
  const float cone = in.F32();
  const uint32_t count = in.U32();
  // The flags must all be there: a count past what the body holds refuses
  // the whole record.
  if (!in.ok || count > ChunkReader_BytesAvailable(stream)) return false;
  uint8_t flags[kPlayerActionCount] = {};
  for (uint32_t i = 0; i < count && in.ok; ++i) {
    const uint8_t b = in.U8();
    // Flags beyond the slot count are read and dropped, which leaves the stream at the record's
    // end: with a count of 100, the last 20 are discarded.
    if (i < kPlayerActionCount) flags[i] = b != 0 ? 1 : 0;
  }
  if (!in.ok) return false;
  pc->lookAtOn = lookAtOn != 0 ? 1 : 0;
  pc->forcedScope = forcedScope != 0 ? 1 : 0;
  pc->lookAtTarget = target;
  // Only NaN differs from itself, so a NaN cone becomes 0 and other values pass unchanged.
  pc->lookAtCone = cone == cone ? cone : 0.0f;
  const uint32_t kept = count < kPlayerActionCount ? count : kPlayerActionCount;
  // A shorter record changes only the slots it covers: with a count of 64, slots 64 to 79 keep
  // their present flags.
  std::memcpy(pc->actionBlocked, flags, kept);
  return true;
}

// The descriptors are given addresses inside `g_pcVariables`, whose static storage outlives any
// controller. The chat channel and its opening time are not registered.
void PlayerController_RegisterVariables() {
  PlayerControllerVariables& v = g_pcVariables;
  Console_RegisterVariable(u"Player.ContextMovePrompted", kConsoleVarBool, ConsoleVarDesc_Bool(&v.contextMovePrompted));
  Console_RegisterVariable(u"Player.UseRunAtWallTests", kConsoleVarBool, ConsoleVarDesc_Bool(&v.useRunAtWallTests));
  Console_RegisterVariable(u"Player.FirstPersonTurnSpeedX", kConsoleVarFloat,
                           ConsoleVarDesc_Float(&v.firstPersonTurnSpeedX, 0.0f, 1.0f));
  Console_RegisterVariable(u"Player.FirstPersonTurnSpeedY", kConsoleVarFloat,
                           ConsoleVarDesc_Float(&v.firstPersonTurnSpeedY, 0.0f, 1.0f));
  Console_RegisterVariable(u"Qel.HUD.TimeInLockedAirlock", kConsoleVarFloat,
                           ConsoleVarDesc_Float(&v.timeInLockedAirlock, 0.0f, 1e30f));
  Console_RegisterVariable(u"Player.ZoomScale", kConsoleVarFloat, ConsoleVarDesc_Float(&v.zoomScale, 0.0f, 1.0f));
  Console_RegisterVariable(u"Player.UsingTeamChat", kConsoleVarBool, ConsoleVarDesc_Bool(&v.usingTeamChat));
}
