// The stored layouts of an ammunition definition's checkpoint record, by
// version: after the version word skipA words, the name, skipB words, the
// ammunition (hasAmmo), skipC words, the unlimited byte (hasFlag), skipD
// words. Shared by the reader and the record writer in tools/.
#pragma once
#include <cstdint>

struct WeaponDefRecordLayout {
  uint8_t skipA, skipB, hasAmmo, skipC, hasFlag, skipD;
};
constexpr uint32_t kWeaponDefLayoutCount = 15;  // versions 0 to 14
constexpr WeaponDefRecordLayout kWeaponDefLayouts[kWeaponDefLayoutCount] = {
    {0, 3, 0, 0, 0, 0},  {0, 4, 0, 0, 0, 0},  {0, 7, 0, 0, 0, 0},  {5, 7, 0, 0, 0, 0},  {6, 7, 0, 0, 0, 0},
    {6, 2, 1, 4, 0, 0},  {6, 2, 1, 1, 1, 3},  {6, 2, 1, 1, 1, 4},  {1, 2, 1, 1, 1, 4},  {1, 4, 1, 1, 1, 4},
    {1, 4, 1, 1, 1, 4},  {1, 4, 1, 1, 1, 6},  {1, 4, 1, 1, 1, 22}, {1, 5, 1, 1, 1, 22}, {0, 0, 1, 0, 1, 0},
};
