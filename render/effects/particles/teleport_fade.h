// Teleports and the networked teleport fade. A teleporter moves an entity to
// a destination entity at once (Teleport_ToEntity), or sends every machine
// system message 185: the screen fades to a colour, up to two players are
// moved while it is covered, and the screen fades back.
//
//   TeleportFade_SetSlotEntity(0, localPlayer);    // the game, at level start
//   TeleportFade_OnMessage(payload, 72);          // system message 185
//   TeleportFade_Update();                         // once a frame
//   TeleportFade_Draw();                           // in the overlay
#pragma once
#include <cstdint>

#include "foundation/ids/entity_ids.h"
#include "foundation/math/quat.h"
#include "foundation/math/vec.h"

struct NetMessage;

constexpr uint32_t kTeleportNoEntity = kEntityGuidNone;
constexpr uint32_t kTeleportSlotCount = 2;

// The 72-byte payload of system message 185, little-endian as the
// teleporter writes it.
struct TeleportFadePayload {
  uint32_t flags = 0;  // bit 0: slot 0 present, bit 1: slot 1 present
  float positions[kTeleportSlotCount][3] = {};
  float orientations[kTeleportSlotCount][4] = {{0, 0, 0, 1}, {0, 0, 0, 1}};  // x, y, z, w
  float fadeTime = 0.0f;  // seconds
  float unused = 0.0f;    // the teleporter's second time
  uint32_t colour = 0;    // 0xRRGGBB; 0: no fade
};
constexpr uint32_t kTeleportFadePayloadBytes = 72;
static_assert(sizeof(TeleportFadePayload) == kTeleportFadePayloadBytes);
// The fade's frame handler in the update list and its overlay handler in
// both draw lists.
constexpr uint32_t kTeleportFadeUpdateKey = 0x0F79535Eu;
constexpr uint32_t kTeleportFadeDrawKey = 0x09C45C2Bu;

enum TeleportPhase : int32_t {
  kTeleportIdle = 0,
  kTeleportFadeOut = 1,
  kTeleportMove = 2,  // one frame
  kTeleportFadeIn = 3,
  kTeleportKeepPhase = 4,  // as a request: the running phase goes on
};

struct TeleportSlot {
  uint32_t entity = kTeleportNoEntity;
  Vec3 position{0, 0, 0};
  Quat orientation{0, 0, 0, 1};
  bool valid = false;
};

struct TeleportFade {
  TeleportSlot slots[kTeleportSlotCount];
  uint32_t colour = 0;  // 0xRRGGBB
  float fadeTime = 0.0f;
  int32_t request = kTeleportIdle;
  int32_t phase = kTeleportIdle;
  float timer = 0.0f;
  uint32_t overlay = 0;  // 0xAARRGGBB
};
TeleportFade* TeleportFade_Get();
// Back to idle with empty slots (tests).
void TeleportFade_Reset();

// The game's teleport hook: true when it moved the entity itself.
using TeleportHook = bool (*)(uint32_t entity, const Vec3& position, const Quat& orientation);
void TeleportHook_Install(TeleportHook hook);
// The entity a slot moves (slot 0 the local player, slot 1 a second
// player; 999 none).
void TeleportFade_SetSlotEntity(uint32_t slot, uint32_t entity);

// Moves an entity to a destination entity's transform; false when the
// destination or the entity does not exist.
bool Teleport_ToEntity(uint32_t entity, uint32_t target);
// The same to a transform: offered to the hook, else the entity's object
// is placed there at once (its body snapped).
bool Teleport_Entity(uint32_t entity, const Vec3& position, const Quat& orientation);

// System message 185 (a payload of at least 72 bytes); ignored while a
// sequence runs. False when refused.
bool TeleportFade_OnMessage(const void* payload, uint32_t size);
// The message as it arrives: only the host's are taken.
void TeleportFade_HandleMessage(const NetMessage* message);
void TeleportFade_Update();
// One untextured quad over the whole render target in the overlay colour,
// while a sequence runs.
void TeleportFade_Draw();
// Binds the update and draw handlers to their stages.
void TeleportFade_BindStages();
