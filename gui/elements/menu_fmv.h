// The movie element (type 1006, "FMV"): an image that also plays a movie
// while its page is active and the element is shown. Movies are shared
// through the movie cache: equal requests share one entry, and the entry
// plays its movie (blocking) in the GUI update that first finds it opened;
// the element keeps drawing its image.
//
//   fmv->movieName = "Menu\\Loop"; MenuFmv_Reacquire(fmv);
//   page opened -> each update asks the cache to play until it does
//
// Main thread.
#pragma once
#include <cstdint>

#include "gui/elements/menu_image.h"

constexpr uint32_t kMenuFmvNameBytes = 256;

struct MenuFmv : MenuImage {
  MenuFmv() {
    typeId = 1006;
    textureFlag = true;
  }
  ~MenuFmv() override;
  void Update(float dt) override;
  bool Load(ChunkReader* s, MenuElement* parent, uint32_t version, uint32_t depth) override;
  // Marks the entry used this frame, then draws as the image (no mask).
  void DrawElement(uint32_t stateMask, const float rect[4], const RadialSector* mask) override;
  void CopyFrom(const MenuElement* other) override;
  bool OnReset() override;
  bool OnClosing() override;
  // The texture flag of a movie element is always on.
  void SetTextureFlag(bool) override {}
  bool GetTextureFlag() const override { return true; }

  char movieName[kMenuFmvNameBytes] = {};
  uint32_t languageIndex = 0;
  bool sound = true;
  bool loop = false;
  bool option2 = false;
  uint32_t categoryId = 0;
  int32_t cacheId = -1;
  // Read on the loader thread: the entry is acquired by the main thread's
  // first update, as the cache is the main thread's.
  bool acquirePending = false;
  bool playing = false;
  bool wantPlay = false;
};

// Lets go of the held entry, then acquires the entry of the element's
// movie and texture (none without a texture or a name); on the loader
// thread it leaves both to the element's next update.
void MenuFmv_Reacquire(MenuFmv* element);
// The image copy, then the movie fields, then MenuFmv_Reacquire.
void MenuFmv_CopyFrom(MenuFmv* element, const MenuFmv* source);
