// The body's frame: its start step when it enters play, the per-frame
// update in its fixed order (timers, weapon clearance of a dead body, crush,
// the local player's records, the scenery interaction list, context
// movement, smoothing, animation, death notice, retirement of a dead AI
// body), its shutdown, and the object step that stamps its last update.
//
//   Actor_Start(a);          // entering play
//   Actor_Update(a);         // once per frame, from the runtime update set
//   Actor_Shutdown(a);       // leaving the world (its destruction notice)
#pragma once
#include <atomic>
#include <cstdint>
#include "game/flow/game_message_kinds.h"

struct Actor;
struct ObjectContact;
struct Vec3;
class GameObject;
class ModelInstance;

// The scenery interaction list: bodies write {x, y, z, r2} during the
// frame, the instanced scenery reads it. An index at or above 128 writes
// nothing, though the count still grows.
constexpr uint32_t kSceneryInteractionCapacity = 128;
struct SceneryInteractionList {
  float entries[kSceneryInteractionCapacity][4];
  std::atomic<uint32_t> count{0};
};
SceneryInteractionList* SceneryInteractions_Get();
void SceneryInteractions_Clear();

// The death notice of a player body (message 32774, to the server).
constexpr uint16_t kActorDeathNoticeType = kGameMsgLevelEnd;
constexpr float kActorCrushDropTime = 0.7f;
constexpr uint32_t kSmoothingProperty = 0x0FF2B6D2u;
constexpr uint32_t kSmoothingSetAiming = 0xA440C355u;
constexpr uint32_t kSmoothingSetDefault = 0xA4A1F279u;
constexpr float kSpottingCosine = 0.9396930f;
constexpr float kSpottingTime = 10.0f;

void Actor_Start(Actor* actor);
void Actor_Update(Actor* actor);
void Actor_Shutdown(Actor* actor);
// The object step of a drawn body (the visibility pass): stamps
// `lastUpdateTime`; then, unless the body is hidden (a player's body in the
// scope or binocular view with its page open, bodies photo mode hides, a
// player's body or one a player's body carries while a full-screen page is
// open), the spotting test of a client's adversarial game, the items that
// follow the body and the base's model step.
void Actor_UpdateObject(Actor* actor);
// Whether the body is hidden from drawing (photo mode, full-screen pages).
bool Actor_IsHiddenFromView(const Actor* actor);
// The game object's drawing step unless the body is hidden.
void Actor_UpdateVisibility(Actor* actor);
// For a body not attached to a parent: its model at the body's place,
// advanced by the frame and its events processed once a frame; while an
// animation component drives the object (and flag bit 15 is clear) the
// model only takes the place, advanced by 0, its frame stamped without
// events.
void Actor_UpdateModelTransform(Actor* actor);
// An event of the body's model: the game object's own event step, then
// the current item of the "Item" group when it takes the body's steps.
void Actor_OnModelEvent(Actor* actor, uint32_t eventId);
// The model's events processed at most once a frame, each reaching
// Actor_OnModelEvent.
void Actor_ProcessModelEventsOnce(Actor* actor, ModelInstance* model);
// A contact of the body: false for a null contact or other object; the
// base takes it, marked as a probe's (bit 0 of its flag word) while the
// HUD's marker code runs its trajectory probe.
bool Actor_OnContact(Actor* actor, const ObjectContact* contact, GameObject* other);
// The point to aim at on the body: the base's, or while start work that
// shifts it is pending (`spawnFlags` 0x1C2: one side, 0x3C: the other) the
// base's answer for the body's position moved sideways by the first
// orientation column and forwards by the third.
constexpr uint32_t kActorAimShiftLeft = 0x1C2u;
constexpr uint32_t kActorAimShiftRight = 0x3Cu;
Vec3* Actor_GetAimPoint(Actor* actor, Vec3* out, const Vec3* reference, uint32_t argument);
void Actor_UpdateSampleSmoothing(Actor* actor);

// The body is the local player's: its GUID is the local player's entity or
// controlled body, or it answers IsPlayerControlled.
bool Actor_IsLocalPlayers(const Actor* actor);
// Takes the body out of the runtime update set.
void Actor_LeaveUpdateSet(Actor* actor);

// Test tooling: called with the number of each update step that runs.
using ActorUpdateStepTrace = void (*)(Actor* actor, int step);
void Actor_SetUpdateStepTrace(ActorUpdateStepTrace trace);

// ---- the way back into the runtime update set (a carried body, a body its
// player left); nothing when it is there already.
void Actor_JoinUpdateSet(Actor* actor);
