// Difficulty blueprint ids (name hashes of "easy", "medium", "hard"); 0
// selects the custom form. One definition for the profile and the match
// settings.
#pragma once
#include <cstdint>

constexpr uint32_t kDifficultyEasy = 0x002F6402;
constexpr uint32_t kDifficultyMedium = 0xBFBE8F75;
constexpr uint32_t kDifficultyHard = 0x0030C0EB;
