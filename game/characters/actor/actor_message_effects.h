// What the body's messages do beyond their fields: a placement that keeps
// the look direction, the partner's body that a revived player's body
// passes through, the sounds the host sends the local player's body, the
// look controller's blend value, facial animations, and the end of the
// current move and of an item's action when the body respawns.
//
//   Actor_PlaceKeepingLook(a, position, orientation);   // 152, 32900
//   Actor_PlayMessageSound(a, message);                 // 32873, 32874
#pragma once
#include <cstdint>

struct Actor;
struct Matrix3;
struct NetMessage;
struct Vec3;

// Statistic of the revives a player completes.
constexpr uint32_t kStatRevivesCompleted = 27;

// The teleport of the body; the look controller then takes the direction
// it had before, stamped with the game time (a NaN direction is dropped).
void Actor_PlaceKeepingLook(Actor* actor, const Vec3& position, const Matrix3& orientation);
// The look controller's current and target point set to the point and
// stamped with the game time, its received-direction blend started again
// from the point; false (nothing changed) without a look
// controller or for a point with a NaN or infinite component.
bool Actor_ResetLookTarget(Actor* actor, const Vec3& point);
// Message 32828 on a player's body: the revive statistic of the local
// player on a client outside an adversarial game, and the partner's body
// passed through.
void Actor_OnReviveCompleted(Actor* actor);
// The co-operative partner's body becomes the body this one's physics
// ignores (nothing without the partner's body or physics).
void Actor_IgnorePartnersBody(Actor* actor);
// Plays the sound word at offset 0 at the payload point (byte 4 set, the
// point at 5) or at the body, with the volume at 17.
void Actor_PlayMessageSound(Actor* actor, const NetMessage* message);
// The same with the point and the volume at other payload offsets (the
// near miss lays its payload out on 4-byte boundaries).
void Actor_PlayMessageSoundAt(Actor* actor, const NetMessage* message, uint32_t pointAt, uint32_t volumeAt);
// Plays a sound definition at a point for the body; *handle (may be null)
// takes the voice.
void Actor_PlaySoundAt(Actor* actor, uint32_t soundHash, float volume, int32_t* handle, const Vec3& point);
void Actor_SetLookBlendValue(Actor* actor, float value);
// Message 32888: the facial animation of that key (when the body has a
// face) and the clip of that key on the body (its gesture player).
void Actor_StartFacialAnim(Actor* actor, uint32_t key);
// Respawn: a current move that may be interrupted ends, a held item in an
// action is put away, and a weapon in hand is made ready.
void Actor_RespawnEndsMoveAndItems(Actor* actor);
