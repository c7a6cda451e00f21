// The named parts of a vehicle body: each class lists blueprint property
// keys (some in groups a blueprint switch turns on); the property's value
// names a part blueprint of the vehicle category, which the body's
// child-object table takes under the key. The four wheel keys may start in
// their preset state (the vehicle's preset mask).
//
//   const VehiclePartKey kKeys[] = {{0xE9D961A8u, 0}, {0x2289E7A4u, 1}};
//   VehiclePartKeys_Register(body, blueprint, kKeys, 2, switches, values);
#pragma once
#include <cstdint>

class VehicleBody;
struct AttribSet;

constexpr uint32_t kVehiclePartPresetInvoke = 0x766B9619u;
// The wheel part keys: front pair (first, second), rear pair.
constexpr uint32_t kWheelPartFrontA = 0xE9D961A8u, kWheelPartFrontB = 0x51A9349Bu;
constexpr uint32_t kWheelPartRearA = 0x8EEE4832u, kWheelPartRearB = 0x4F311F51u;

// A part key and its group: 0 always, else switch (group - 1).
struct VehiclePartKey {
  uint32_t key;
  uint8_t group;
};

// Adds the part blueprint under the key to the body's child table (nothing
// without a table) and puts a wheel part the preset mask selects into its
// preset state.
void VehicleBody_RegisterPart(VehicleBody* body, const AttribSet* part, uint32_t key);
// Registers the listed parts in order; values[i] takes the part value of
// key i (0: none). Keys of a group whose switch is 0 are skipped. The count
// of parts registered.
uint32_t VehiclePartKeys_Register(VehicleBody* body, const AttribSet* blueprint, const VehiclePartKey* keys,
                                  uint32_t count, const uint8_t* switches, uint32_t* values);
// The vehicle blueprint of a body (its entity's blueprint reference).
const AttribSet* VehicleBody_Blueprint(const VehicleBody* body);
