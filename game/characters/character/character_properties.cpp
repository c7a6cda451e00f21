// The Character's properties: the keys its level logic and the AI read and
// set.
#include "foundation/streams/variant.h"
#include "game/characters/character/character.h"

namespace {
constexpr uint32_t kPropBodyTarget = 0x119E3493u;
constexpr uint32_t kPropModeBit2 = 0x17A2FCFCu;
constexpr uint32_t kPropLinkedNode = 0x313E17A8u;
constexpr uint32_t kPropEyes = 0x48F62EFAu;
constexpr uint32_t kPropModeBit10 = 0x57692A30u;
constexpr uint32_t kPropIsPlayer = 0x811D042Au;
constexpr uint32_t kPropSquad = 0xBD989904u;
constexpr uint32_t kPropAnchor = 0xBFF55F7Cu;
constexpr uint32_t kPropHeadPoint = 0xC2631EDBu;
constexpr uint32_t kPropIncapacitated = 0xC80E4B21u;
constexpr uint32_t kPropModeBit19 = 0xDD5F5C95u;
constexpr uint32_t kPropInCover = 0xEA2890DCu;
constexpr uint32_t kPropTurret = 0xF0226B0Du;
constexpr uint32_t kPropPosture = 0xF59BE7A6u;
// Not a property key but the tag that GetProperty puts on the posture value.
constexpr uint32_t kPostureKind = 0x3E341F83u;

void SetPoint(VariantPtr* out, const Vec3& p) { VariantPtr_SetVec3(out, p.x, p.y, p.z); }

// Takes postureState, not the postureType of the other posture code. States not listed count as
// cover, so 1, 2, 3, 7 and everything from 10 up answer true.
bool PostureIsCover(uint32_t postureState) {
  switch (postureState) {
    case 0: case 4: case 5: case 6: case 8: case 9: return false;
    default: return true;
  }
}
}  // namespace

// Answers the keys listed here and leaves all others to GameEntity. True means that out was filled
// by one of these cases.
bool Character::GetProperty(uint32_t key, VariantPtr* out, const VariantPtr* argument) {
  Vec3 p;
  switch (key) {
    case kPropBodyTarget: Character_GetBodyTargetPosition(this, &p, true); SetPoint(out, p); return true;
    case kPropEyes:
    case kPropHeadPoint:  // the head ray test joins with the body points
      Character_GetEyesPosition(this, &p, true);
      SetPoint(out, p);
      return true;
    case kPropModeBit2: VariantPtr_SetBool(out, (modeFlags & 0x4u) != 0); return true;
    case kPropModeBit10: VariantPtr_SetBool(out, (modeFlags & 0x400u) != 0); return true;
    case kPropModeBit19: VariantPtr_SetBool(out, (modeFlags & 0x80000u) != 0); return true;
    case kPropIsPlayer: VariantPtr_SetBool(out, Character_IsPlayer(this)); return true;
    case kPropIncapacitated: VariantPtr_SetBool(out, postureType == 3); return true;
    case kPropInCover:
      // A soldier's cover answer needs its brain's blackboard and moves.
      VariantPtr_SetBool(out, Character_IsPlayer(this) && PostureIsCover(postureState));
      return true;
    case kPropLinkedNode: VariantPtr_SetEntityRef(out, linkedNodeId, 80); return true;
    case kPropSquad: VariantPtr_SetEntityRef(out, squadId, 32784); return true;
    // Answers with the empty reference for every Character, but still with its type 32782.
    case kPropAnchor: VariantPtr_SetEntityRef(out, kEntityGuidNone, 32782); return true;
    case kPropTurret: VariantPtr_SetEntityRef(out, turretId, 32792); return true;
    case kPropPosture: VariantPtr_SetTaggedInt(out, int32_t(postureType), kPostureKind); return true;
    default: return GameEntity::GetProperty(key, out, argument);
  }
}

// Of the mode bits only 2 and 19 can be written; bit 10 can be read above, but a write to it goes
// on to GameEntity.
bool Character::SetProperty(uint32_t key, const VariantPtr* value) {
  if (key == kPropModeBit2 || key == kPropModeBit19) {
    const VariantBool* b = value ? Variant_Cast<VariantBool>(value->value) : nullptr;
    // A missing value or one that is no bool is refused, and modeFlags stays as it was.
    if (!b) return false;
    const uint32_t bit = key == kPropModeBit2 ? 0x4u : 0x80000u;
    modeFlags = b->payload ? (modeFlags | bit) : (modeFlags & ~bit);
    return true;
  }
  if (key == kPropPosture) {
    // An incapacitated Character keeps its posture, so level logic cannot raise it past the
    // revive. The write still counts as handled, and this comes before the value is looked at, so
    // even a missing value returns true.
    if (postureType == 3) return true;
    const VariantTaggedInt* t = value ? Variant_Cast<VariantTaggedInt>(value->value) : nullptr;
    if (!t) return false;
    // The tag is not compared with kPostureKind. A number outside 0 to 3 is dropped by
    // Character_SetPosture: -1 turns into 4294967295 and fails its range check, yet the write
    // returns true.
    Character_SetPosture(this, uint32_t(t->payload.value));
    return true;
  }
  return GameEntity::SetProperty(key, value);
}
