// The records the HUD's seams hand over. The seams themselves (what the game
// flow and the bodies ask of the HUD: its pages, prompts, notices, markers
// and screens) are the hud_*.h headers beside this one; the HUD's answers
// object (hud_answers.h) installs into all of them at once.
#pragma once
#include <cstdint>

// The HUD's game-mode notice: its text buffer (freed through `release`
// when set, else with std::free), length, capacity and six flags.
struct MpNoticeState {
  char16_t* text = nullptr;
  uint32_t length = 0;
  uint32_t capacity = 0;
  void (*release)(void*) = nullptr;
  uint8_t flags[6] = {};
};

struct HudMarker;
struct NetMessage;

struct AttribSet;
