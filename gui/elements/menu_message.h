// What pages, elements and widgets hand each other: the menu message (built
// on the sender's stack and passed by address) and the per-frame menu input
// record with its 32-bit input word.
#pragma once
#include <cstdint>

// Message kinds.
enum MenuMessageKind : uint16_t {
  kMenuMessageValue = 1,
  kMenuMessageQuery = 2,
  kMenuMessageInput = 3,
  kMenuMessageFocus = 4,    // focus gained
  kMenuMessageBlur = 5,     // focus lost
  kMenuMessageEnable = 6,
  kMenuMessageOpened = 7,   // opened; a reset for widgets
  kMenuMessageClosing = 8,
};

// Target 0 reaches every element on the way; this one goes to the manager's
// message hook.
constexpr uint32_t kMenuMessageToHook = 0xFFFFFFFFu;

struct MenuMessage {
  uint16_t kind = 0;
  uint16_t param = 0;  // 0 in the manager's and the pages' messages
  uint32_t senderType = 0;
  uint32_t target = 0;
  uint32_t sender = 0;
  uint32_t value = 0;
};

// Bits of the input word: bit i is menu action i of the GUI's input context
// (i < 30); bits 30 and 31 are the pointer actions 31 and 32.
enum : uint32_t {
  kMenuInputUp = 0x1,
  kMenuInputDown = 0x2,
  kMenuInputLeft = 0x4,
  kMenuInputRight = 0x8,
  kMenuInputAccept = 0x10,
  kMenuInputBack = 0x4000,
  kMenuInputPointerPressed = 0x40000000,
  kMenuInputPointerHeld = 0x80000000,
};

// The pointer record handed to the pages that take input (one instance).
struct MenuInput {
  uint32_t flags = 0;  // the input word of the frame
  float pointerX = 0, pointerY = 0;  // pixels of the target
  float motionX = 0, motionY = 0;    // pixels moved this frame
  uint8_t pointerEvent = 0;     // moved, went down or went up this frame
  uint8_t pointerDown = 0;      // held (kept across frames)
  uint8_t pointerWasDown = 0;   // held in the previous frame
  uint8_t pointerReleased = 0;  // went up this frame
  float pressX = 0, pressY = 0;  // where the button went down
};
