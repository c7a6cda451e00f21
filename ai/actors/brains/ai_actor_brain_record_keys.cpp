// The blackboard keys that read what the soldier's targeting object knows
// (the current target record, a record by serial, the ricochet and the
// youngest heard records, the recent sniper shots) and its task flags.
// Without a targeting object the record keys answer as without a record.
#include "ai/actors/brains/ai_actor_brain.h"
#include "ai/actors/perception/ai_targeting.h"
#include "ai/actors/perception/hearing_sensor.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/streams/variant.h"
#include "foundation/time/clock.h"

namespace {

constexpr uint32_t kSenseEnum = 0x3a133cb4u;
constexpr uint32_t kSightKindEnum = 0xb2256636u;
constexpr uint32_t kHearingKindEnum = 0xe30ed2c5u;
constexpr uint32_t kTouchKindEnum = 0x828a3cf7u;
constexpr uint32_t kRecordStateEnum = 0x022df815u;
constexpr uint32_t kCharacterClass = 32769;
constexpr float kNever = 1e30f;

int32_t KindOfSense(const AIKnownTarget* r, int32_t sense) {
  return r && r->sense == sense ? int32_t(r->kind) : 0;
}

}  // namespace

bool AIActorBrain::GetRecordProperty(uint32_t key, VariantPtr* out, const VariantPtr* extra) {
  const AIKnownTarget* r = targeting ? targeting->GetCurrentTarget() : nullptr;
  // The actor's targeting object makes the hearing sensor.
  AIHearingSensor* hearing = targeting ? static_cast<AIHearingSensor*>(targeting->hearing) : nullptr;
  const AIKnownTarget* ricochet = hearing ? AIHearingSensor_YoungestRicochet(hearing) : nullptr;
  switch (key) {
    case 0x1e4cf8d8u: VariantPtr_SetTaggedInt(out, r ? r->sense : -1, kSenseEnum); return true;
    case 0x4e9d5816u: {
      const Vec3 p = r ? r->knownPos : Vec3{0, 0, 0};
      VariantPtr_SetVec3(out, p.x, p.y, p.z);
      return true;
    }
    case 0x44b2f565u: {
      const VariantInt* serial = Variant_Cast<VariantInt>(extra ? extra->value : nullptr);
      const AIKnownTarget* s = serial && targeting ? AIKnowledge_FindBySerial(targeting, uint32_t(serial->payload)) : nullptr;
      VariantPtr_SetTaggedInt(out, s ? int32_t(s->state) : 0, kRecordStateEnum);
      return true;
    }
    // The recent sniper shots heard, within the extra argument's window when
    // it is a float.
    case 0x62914930u: {
      const VariantFloat* window = Variant_Cast<VariantFloat>(extra ? extra->value : nullptr);
      VariantPtr_SetInt(out, CountRecentShots(window ? window->payload : -1.0f));
      return true;
    }
    case 0x63578c9bu: VariantPtr_SetBool(out, taskFlags[0] != 0); return true;
    case 0x6ad66eccu: VariantPtr_SetBool(out, ricochet != nullptr); return true;
    case 0x75af3805u: {
      const Vec3 p = ricochet ? ricochet->knownPos : Vec3{kNever, kNever, kNever};
      VariantPtr_SetVec3(out, p.x, p.y, p.z);
      return true;
    }
    // The anchor's area is not kept: every record counts as inside.
    case 0x79c4d9d5u: VariantPtr_SetBool(out, true); return true;
    case 0x85359c8eu: VariantPtr_SetBool(out, taskFlags[1] != 0); return true;
    case 0x86f8ed0au:
      VariantPtr_SetTaggedInt(out, r && r->sense == kAISenseTouch && r->kind != 0 ? 1 : 0, kTouchKindEnum);
      return true;
    case 0x99ade261u: VariantPtr_SetTaggedInt(out, KindOfSense(r, kAISenseSight), kSightKindEnum); return true;
    case 0xad3c592bu: VariantPtr_SetEntityRef(out, r ? r->entityId : kEntityGuidNone, kCharacterClass); return true;
    case 0xb5ec943fu: {
      const AIKnownTarget* heard = hearing ? AIHearingSensor_YoungestHeard(hearing) : nullptr;
      const Vec3 p = heard ? heard->knownPos : Vec3{0, 0, 0};
      VariantPtr_SetVec3(out, p.x, p.y, p.z);
      return true;
    }
    case 0xba73b1ebu: VariantPtr_SetInt(out, r ? int32_t(r->serial) : 0); return true;
    case 0xd1c0a53au: VariantPtr_SetTaggedInt(out, KindOfSense(r, kAISenseHearing), kHearingKindEnum); return true;
    case 0xd9297a46u: VariantPtr_SetFloat(out, r ? FrameClock_Get().gameTotal - r->age : kNever); return true;
    case 0xe13c00a3u: VariantPtr_SetFloat(out, ricochet ? ricochet->age : 0.0f); return true;
    default: break;
  }
  // The values the targeting object's weapon settings and shot counting
  // give are answered only without one, as their defaults.
  if (targeting) return false;
  switch (key) {
    case 0x89e571d5u: VariantPtr_SetFloat(out, 1.0f); return true;
    case 0x300ae79au: VariantPtr_SetFloat(out, 20.0f); return true;
    default: return false;
  }
}
