// The animated image (2007): a flip-book of up to 8 frames, each a
// rectangle of one texture with its own texture coordinates, and up to 4
// sequences, each a frame count with a rate. Kind-1 messages from another
// flip-book play a sequence once, looped or back and forth, backwards or
// stop it; the current frame is drawn as one quad. Its image children only
// supply the textures that frames bind to; it takes no focus and no input.
//
//   MenuAnimImage_AddFrame(book, slot, 0, 0, 1, 1, rect);
//   int32_t seq = MenuAnimImage_AddSequence(book, 4, 12.0f);   // 12 frames/s
//   MenuAnimImage_Command(book->elementId, kAnimImagePlay, seq, kAnimLoop, 3);  // three loops
//
// Main thread only.
#pragma once
#include <cstdint>

#include "gui/widgets/menu_widget.h"

class ChunkReader;

constexpr uint32_t kMenuAnimImageRecordLatest = 0;
constexpr uint32_t kMenuAnimImageFrames = 8;
constexpr uint32_t kMenuAnimImageSequences = 4;

struct AnimFrame {
  int32_t textureSlot = -1;
  float x = 0, y = 0, w = 0, h = 0;
  float uMin = 0, vMin = 0, uMax = 1, vMax = 1;
};

struct AnimSequence {
  uint16_t capacity = 0, count = 0;
  uint32_t* frames = nullptr;  // owned; null: the slot is free
  float rate = 0;
};

enum : int16_t { kAnimStopped = 0, kAnimOnce = 1, kAnimLoop = 2, kAnimBounce = 3 };

struct MenuAnimImage : MenuWidget {
  MenuAnimImage() {
    typeId = 2007;
  }
  ~MenuAnimImage() override;
  void Update(float dt) override;
  void Draw(uint32_t stateMask, uint32_t unused, const RadialSector* mask) override;
  uint32_t HandleInput(const MenuInput&) override { return 0; }
  bool OnReset(const MenuMessage& m) override {
    MenuWidget::OnReset(m);
    return true;
  }
  bool OnClosing(const MenuMessage&) override { return true; }
  bool OnValue(const MenuMessage& m) override;
  bool OnQuery(const MenuMessage&) override { return true; }
  bool OnInput(const MenuMessage&) override { return true; }
  bool OnFocus(const MenuMessage&) override { return true; }
  bool OnBlur(const MenuMessage&) override { return true; }
  bool OnEnable(const MenuMessage&) override { return true; }

  float speed = 1;
  float elapsed = 0;
  AnimFrame frames[kMenuAnimImageFrames];
  uint32_t frameCount = 0;
  AnimSequence sequences[kMenuAnimImageSequences];
  uint32_t position = 0;
  int16_t mode = kAnimStopped;
  int16_t bounceDirection = 1;
  int16_t loopsTotal = 0, loopsLeft = 0;
  int16_t step = 1;
  int16_t sequence = -1;
};

// The index of the new frame, or 0xFFFF when 8 exist or no image child
// shows that texture slot.
uint32_t MenuAnimImage_AddFrame(MenuAnimImage* book, int32_t textureSlot, float uMin, float vMin, float uMax,
                                float vMax, const float rect[4]);
// Slot 0 to 3, or -1 when all four are taken.
int32_t MenuAnimImage_AddSequence(MenuAnimImage* book, uint32_t capacity, float rate);
// Only image elements are attached; false for anything else (not attached).
bool MenuAnimImage_AddChild(MenuAnimImage* book, MenuElement* child);
// The frame and sequence records after the widget base and the children.
bool MenuAnimImage_Load(ChunkReader* s, MenuAnimImage* book, uint32_t version);
// Advances the animation by `dt` seconds (the update's own step).
void MenuAnimImage_Advance(MenuAnimImage* book, float dt);

// The commands of a flip-book's kind-1 messages (the message's param).
enum : uint16_t { kAnimImagePlay = 1, kAnimImagePlayBackwards = 2, kAnimImageStop = 3 };
// Sends the flip-book `bookId` a command as a flip-book sender (type 2007,
// sender 0): sequence slot, mode (kAnimOnce, kAnimLoop, kAnimBounce) and the
// loop count (-1 endless). The manager's delivery answer.
bool MenuAnimImage_Command(uint32_t bookId, uint16_t command, uint32_t sequence, uint32_t mode, int16_t loops);
