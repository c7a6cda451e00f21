/*
 * Fades the screen to a colour, moves up to two entities while it is covered and fades back, all
 * from one module-wide state. A message is validated and stored as a request; the next update
 * makes the request the running phase, and that phase requests its successor. The update also
 * computes the overlay colour the draw handler shows, so it has to run once a frame. Immediate
 * teleports bypass this state and go to the hook or the physical object.
 */
#include "render/effects/particles/teleport_fade.h"

#include <cmath>
#include <cstring>

#include "app/console.h"
#include "app/engine.h"
#include "entity/engine_classes/nodes/start_point.h"
#include "entity/objects/game_object.h"
#include "entity/objects/physical/physical_object.h"
#include "foundation/math/matrix3.h"
#include "foundation/tasks/stage_list.h"
#include "foundation/time/clock.h"
#include "game/entities/base/host_messages.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "render/core/device/render_device.h"
#include "render/core/draw2d/quad_renderer.h"

namespace {

TeleportFade g_teleport;
TeleportHook g_teleportHook = nullptr;

constexpr uint32_t kSlotFlagBits[kTeleportSlotCount] = {1u, 2u};
constexpr int32_t kOverlayBlend = 1;

bool TeleportFinite(const float* v, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

// Phase 2: every valid slot with an entity is moved; in a network game
// through the snapping teleport, otherwise by placing the local object.
void TeleportMoveSlots() {
  for (TeleportSlot& s : g_teleport.slots) {
    if (!s.valid || s.entity == kTeleportNoEntity) continue;
    if (NetGame_IsRunning()) {
      Teleport_Entity(s.entity, s.position, s.orientation);
      continue;
    }
    // Outside a network game the installed hook is not asked; the object is placed directly.
    if (GameObject* o = GameObject_FindByGuid(s.entity)) {
      Matrix3 m;
      Quat_ToMatrix3(s.orientation, &m);
      o->SetTransform(s.position, m);
    }
  }
}

}  // namespace

TeleportFade* TeleportFade_Get() { return &g_teleport; }
// The installed hook survives a reset, but the slots' entities are forgotten and have to be set
// again.
void TeleportFade_Reset() { g_teleport = TeleportFade(); }
void TeleportHook_Install(TeleportHook hook) { g_teleportHook = hook; }

void TeleportFade_SetSlotEntity(uint32_t slot, uint32_t entity) {
  if (slot < kTeleportSlotCount) g_teleport.slots[slot].entity = entity;
}

bool Teleport_Entity(uint32_t entity, const Vec3& position, const Quat& orientation) {
  // The hook is offered the move first; when it returns true, no physical object is looked up.
  if (g_teleportHook && g_teleportHook(entity, position, orientation)) return true;
  PhysicalObject* o = PhysicalObject_FindByGuid(entity);
  if (!o) return false;
  Matrix3 m;
  Quat_ToMatrix3(orientation, &m);
  o->SetTransform(position, m, true);
  return true;
}

bool Teleport_ToEntity(uint32_t entity, uint32_t target) {
  const TeleportDestination* d = TeleportDestination_FindById(target);
  if (!d) return false;
  return Teleport_Entity(entity, d->position, d->rotation);
}

bool TeleportFade_OnMessage(const void* payload, uint32_t size) {
  if (!payload || size < kTeleportFadePayloadBytes) {
    Console_PrintfNarrow("Teleport fade: message of %u bytes dropped (72 needed)", payload ? size : 0u);
    return false;
  }
  // A sequence that has begun (or is about to) keeps running undisturbed.
  if (g_teleport.phase != kTeleportIdle || (g_teleport.request != kTeleportKeepPhase && g_teleport.request != kTeleportIdle))
    return false;
  TeleportFadePayload p;
  // Copied out so that the payload pointer needs no alignment; bytes past the 72 are ignored.
  std::memcpy(&p, payload, sizeof p);
  const uint32_t colour = p.colour & 0x00FFFFFFu;
  // Colour 0 drops the time as well, so the request below goes straight to the move. The top byte
  // is already masked off, so 0xFF000000 counts as colour 0 too.
  const float time = colour != 0 ? p.fadeTime : 0.0f;
  // Values that would hold the screen covered for ever, or move a player
  // nowhere, are refused whole.
  bool finite = std::isfinite(time);
  // Slots whose flag is clear are not checked, because their values are not copied below.
  for (uint32_t i = 0; i < kTeleportSlotCount; ++i)
    if (p.flags & kSlotFlagBits[i])
      finite = finite && TeleportFinite(p.positions[i], 3) && TeleportFinite(p.orientations[i], 4);
  if (!finite) {
    Console_PrintfNarrow("Teleport fade: message with a value that is not a number dropped");
    return false;
  }
  g_teleport.colour = colour;
  g_teleport.fadeTime = time;
  for (uint32_t i = 0; i < kTeleportSlotCount; ++i) {
    TeleportSlot& s = g_teleport.slots[i];
    // Marking an absent slot invalid keeps the destination of an earlier message from being used
    // again; the slot's entity is untouched.
    s.valid = (p.flags & kSlotFlagBits[i]) != 0;
    if (!s.valid) continue;
    s.position = Vec3{p.positions[i][0], p.positions[i][1], p.positions[i][2]};
    s.orientation = Quat{p.orientations[i][0], p.orientations[i][1], p.orientations[i][2], p.orientations[i][3]};
  }
  g_teleport.request = time != 0.0f ? kTeleportFadeOut : kTeleportMove;
  return true;
}

void TeleportFade_HandleMessage(const NetMessage* m) {
  if (!m || !HostMessage_Accepted(m, "the teleport fade", m->target)) return;
  TeleportFade_OnMessage(m->payload, m->payloadLength);
}

void TeleportFade_Update() {
  TeleportFade& f = g_teleport;
  // A new phase starts with its timer at 0. A fade of 0.5 s at 0.25 s a step therefore gives the
  // levels 0, 0.5, 1, then 1 for the move, then 1, 0.5, 0.
  if (f.request == kTeleportKeepPhase) {
    f.timer += GameClock_Step();
  } else {
    f.timer = 0.0f;
    f.phase = f.request;
    f.request = kTeleportKeepPhase;
  }
  float level = 0.0f;
  switch (f.phase) {
    case kTeleportFadeOut:
      if (f.timer >= f.fadeTime) {
        f.request = kTeleportMove;
        level = 1.0f;
      } else {
        level = f.timer / f.fadeTime;
      }
      break;
    // Lasts a single update, since it requests another phase at once; without a fade time that is
    // idle.
    case kTeleportMove:
      TeleportMoveSlots();
      f.request = f.fadeTime != 0.0f ? kTeleportFadeIn : kTeleportIdle;
      level = 1.0f;
      break;
    case kTeleportFadeIn:
      if (f.timer >= f.fadeTime) {
        f.request = kTeleportIdle;
        level = 0.0f;
      } else {
        level = 1.0f - f.timer / f.fadeTime;
      }
      break;
    default:
      break;
  }
  // Clamped before the cast, as a float outside the integer's range has no defined conversion.
  // Level 0.5 gives alpha 127, so colour 0xFF8000 becomes 0x7FFF8000.
  level = level < 0.0f ? 0.0f : (level > 1.0f ? 1.0f : level);
  f.overlay = (f.colour & 0x00FFFFFFu) | (uint32_t(level * 255.0f) << 24);
}

void TeleportFade_Draw() {
  // A jump without a fade (colour 0) shows nothing, not a frame of black.
  if (g_teleport.phase < kTeleportFadeOut || g_teleport.phase > kTeleportFadeIn || g_teleport.fadeTime == 0.0f) return;
  const RenderDevice* rd = RenderDevice_Get();
  QuadRenderer_AddQuad(
      RenderQuad_Rect(0.0f, 0.0f, float(rd->renderWidth), float(rd->renderHeight), g_teleport.overlay, -1, kOverlayBlend));
}

void TeleportFade_BindStages() {
  StageList_SetFunctor(Engine_StageList(kStageListUpdate), kTeleportFadeUpdateKey, FunctionFunctor(&TeleportFade_Update));
  StageList_SetFunctor(Engine_StageList(kStageListFirst), kTeleportFadeDrawKey, FunctionFunctor(&TeleportFade_Draw));
  StageList_SetFunctor(Engine_StageList(kStageListSecond), kTeleportFadeDrawKey, FunctionFunctor(&TeleportFade_Draw));
}
