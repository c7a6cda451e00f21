// Hit and death reactions: the reaction animations chosen from the
// hit-reaction set that the held weapon's (or the vehicle seat's)
// animation set names, by body region, hit direction and a random version;
// the death pair and the ragdoll with the stored impulse, held back while a
// scripted placement holds the body; and the vehicle deaths sent as action
// messages by vehicle class and seat.
//
//   uint32_t anim = HitReaction_Choose(a, part, dir, true, false, false, false);
//   Actor_OnDamageReaction(a, record);   // a lethal hit
#pragma once
#include <cstdint>

#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"

struct Actor;
struct AttribSet;
struct DamageRecord;
struct HitReactionPick;

constexpr uint32_t kHitReactionSetBlueprint = 0x29B7D08Bu;
constexpr uint32_t kWeaponAnimSetBlueprint = 0x63AC2282u;
constexpr uint32_t kWeaponAnimSetKey = 0xB039C7ADu;
constexpr uint32_t kHitReactionFullKey = 0x5F5CE27Bu;
constexpr uint32_t kHitReactionLayeredKey = 0x611596E7u;
constexpr uint32_t kHitReactionDeathPair = 0x043A5475u;
constexpr uint32_t kDeathPairFirst = 0x667604F6u;
constexpr uint32_t kDeathPairSecond = 0xA282148Bu;
constexpr uint32_t kHitReactionExtra = 0xA8D34B0Fu;
constexpr uint32_t kHitRegionFall = 0x002FD77Bu;   // "Fall"
constexpr uint32_t kHitRegionBlast = 0x059791F8u;  // "Blast"
constexpr float kHitDirectionBand = 0.70710677f;

// The key of one version: the hash of prefix + ".Anim0" raised by a
// version 1..N picked with x, N being the int under prefix +
// ".NumberOfVersions" (1 when below 1). prefix 0 is the empty text.
uint32_t HitReaction_VersionKey(const AttribSet* set, uint32_t prefixHash, uint32_t x);
// The choice inside a set for a body facing by `orientation` (third column
// forward, first column right): the animation name hash, 0 when absent.
uint32_t HitReaction_ChooseIn(const AttribSet* set, const Matrix3& orientation, int32_t hitPart,
                              const Vec3& direction, bool fullReaction, bool fall, bool blast,
                              bool randomNeighbour);
uint32_t HitReaction_ChooseMovingIn(const AttribSet* set, const Matrix3& orientation, int32_t hitPart,
                                    const Vec3& direction);
float HitReaction_ChooseBlendIn(const AttribSet* set, const Matrix3& orientation, int32_t hitPart,
                                const Vec3& direction, HitReactionPick* out);

const AttribSet* HitReaction_FindSet(Actor* actor, bool fullReaction);
uint32_t HitReaction_Choose(Actor* actor, int32_t hitPart, const Vec3& direction, bool fullReaction, bool fall,
                            bool blast, bool randomNeighbour);
float HitReaction_ChooseBlend(Actor* actor, int32_t hitPart, const Vec3& direction, HitReactionPick* out);
uint32_t HitReaction_ChooseMoving(Actor* actor, int32_t hitPart, const Vec3& direction);
uint32_t HitReaction_PickDeathAnim(Actor* actor, bool first);
uint32_t HitReaction_PickExtra(Actor* actor, bool fullReaction);
// The ImpulseModifier of the body's "HitReaction" entry (1.0 without one).
float HitReaction_ImpulseModifier(Actor* actor);

void Actor_OnDamageReaction(Actor* actor, const DamageRecord& record);
bool Actor_PlayDamageReaction(Actor* actor, const DamageRecord& record, bool lethal);
void Actor_ReleaseDeath(Actor* actor);
bool Actor_ChooseVehicleDeath(Actor* actor, const DamageRecord& record);
bool Actor_PlayPassengerHit(Actor* actor, const DamageRecord& record);
// The seat word (bits 0-12) and vehicle id (999: none) the body sits in.
uint32_t Actor_SeatWord(const Actor* actor);
uint32_t Actor_SeatVehicleId(const Actor* actor);
