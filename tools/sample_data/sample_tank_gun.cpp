#include "tools/sample_data/sample_tank_gun.h"

#include <utility>
#include <vector>

#include "foundation/streams/attrib_set.h"
#include "foundation/text/name_hash.h"

const char* const kSampleTankGun = "sample tank gun";

namespace {
// The weapon entry's fields (the firearm's properties).
constexpr uint32_t kWeaponType = 0x51DDE356u, kAmmoType = 0xA2AC3708u, kMagazine = 0x1DFDA195u;
constexpr uint32_t kPellets = 0xBDF7C4B3u, kBurstMin = 0x38928185u, kBurstMax = 0x0A876B17u;
constexpr uint32_t kDamage = 0xB02E8B6Fu, kMuzzleVelocity = 0xDA28923Eu, kRateOfFire = 0xAAB7656Du;
constexpr uint32_t kSkipWhenCycling = 0x36EFB1EFu, kMinSpread = 0x42091245u, kMaxSpread = 0x13FDFBD7u;
constexpr uint32_t kBaseSpread = 0x05A4D784u, kMuzzleBone = 0x3A2380F6u;
// The burst: its damage and impulse at the centre, and the radii between
// which the damage falls off to nothing.
constexpr uint32_t kExplosionDamage = 0x3E470834u, kExplosionImpulse = 0x66D5678Cu;
constexpr uint32_t kRadialNear = 0xEAE512D6u, kRadialFar = 0x5C3EDFA5u;

AttribWriterEntry F(uint32_t key, float v) { return AttribWriterEntry::Make(key, AttribWriterValue::Float(v)); }
AttribWriterEntry I(uint32_t key, int32_t v) { return AttribWriterEntry::Make(key, AttribWriterValue::Int(v)); }
AttribWriterEntry B(uint32_t key, bool v) { return AttribWriterEntry::Make(key, AttribWriterValue::Bool(v)); }
AttribWriterEntry H(uint32_t key, const char* name) {
  return AttribWriterEntry::Make(key, AttribWriterValue::Hash(NameHash_Compute(name)));
}
}  // namespace

BlueprintWriterProperty SampleTankGun_Cannon() {
  // The fire loop counts the time to the next shot only while the gun is in
  // its firing state: a shell asked for waits there 1 / RateOfFire seconds
  // (the first leaves at once), then the gun recovers. Each shell bursts
  // where it strikes: a light 6 within a metre (the man it strikes lives
  // through a few), falling off to nothing at 4 m; the round itself does no
  // damage of its own.
  std::vector<AttribWriterEntry> e = {
      I(kWeaponType, 1), H(kAmmoType, "sample tank shells"), I(kMagazine, 20), I(kPellets, 1), I(kBurstMin, 1),
      I(kBurstMax, 1), F(kDamage, 0.0f), F(kMuzzleVelocity, 400.0f), F(kRateOfFire, 1.0f / kSampleTankGunShellWait),
      B(kSkipWhenCycling, false), F(kMinSpread, 0.25f), F(kMaxSpread, 0.25f), F(kBaseSpread, 0.25f),
      F(kExplosionDamage, 6.0f), F(kExplosionImpulse, 5.0f), F(kRadialNear, 1.0f), F(kRadialFar, 4.0f),
      H(kMuzzleBone, "muzzle")};
  BlueprintWriterProperty p;
  p.key = p.set.key = NameHash_Compute(kSampleTankGun);
  p.set.name = kSampleTankGun;
  p.set.entries = std::move(e);
  return p;
}
