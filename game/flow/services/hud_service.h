// What the game flow needs of the HUD: the in-game HUD pages, the inventory
// HUD and the current HUD screen. The null default has no HUD. Tests install
// recording doubles; null restores the default.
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
