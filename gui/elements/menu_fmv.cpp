/*
 * Ties a menu image to an entry of the shared movie cache. Load and CopyFrom fill in the request
 * fields and end in MenuFmv_Reacquire, which trades them for a cacheId or, on the loader thread,
 * leaves acquirePending for the next Update. OnReset raises wantPlay and OnClosing lowers it;
 * Update turns that wish into playback, and DrawElement touches the entry while it plays.
 */
#include "gui/elements/menu_fmv.h"

#include <cstring>

#include "gui/elements/menu_record.h"
#include "gui/movies/movie_cache.h"
#include "resources/async_loader.h"

MenuFmv::~MenuFmv() {
  if (cacheId != -1) {
    if (playing) MovieCache_Stop(cacheId);
    MovieCache_Release(cacheId);
  }
}

void MenuFmv_Reacquire(MenuFmv* e) {
  // The cache is the main thread's: an element read or copied on the loader
  // thread acquires at its first update.
  if (Loader_OnThread()) {
    e->acquirePending = true;
    return;
  }
  e->acquirePending = false;
  // The held id may already be unknown to the cache, so it is looked up before the release.
  if (e->cacheId != -1) {
    if (MovieCache_Find(e->cacheId)) MovieCache_Release(e->cacheId);
    e->cacheId = -1;
  }
  if (e->textureSlot != -1 && e->movieName[0])
    e->cacheId = MovieCache_Acquire(e->movieName, e->textureSlot, e->languageIndex, e->sound, e->loop, e->option2,
                                    e->categoryId);
}

void MenuFmv::Update(float dt) {
  MenuElement::Update(dt);
  if (acquirePending) MenuFmv_Reacquire(this);
  // Either bit of 0x300 stops the movie but leaves wantPlay set, so it starts again in an update
  // once both bits are clear.
  if (flags & 0x300) {
    if (playing && cacheId != -1) MovieCache_Stop(cacheId);
    playing = false;
    return;
  }
  if (!playing && wantPlay) {
    // An id the cache no longer finds is cleared first, so Play is not asked for a vanished entry.
    if (cacheId != -1 && !MovieCache_Find(cacheId)) cacheId = -1;
    if (cacheId != -1) playing = MovieCache_Play(cacheId);
  }
}

void MenuFmv::DrawElement(uint32_t stateMask, const float r[4], const RadialSector*) {
  if (playing) MovieCache_Touch(cacheId);
  MenuImage::DrawElement(stateMask, r, nullptr);
}

bool MenuFmv::OnReset() {
  playing = false;
  wantPlay = true;
  return true;
}

bool MenuFmv::OnClosing() {
  wantPlay = false;
  if (cacheId != -1 && playing) {
    MovieCache_Stop(cacheId);
    playing = false;
  }
  return true;
}

bool MenuFmv::Load(ChunkReader* s, MenuElement* parent, uint32_t v, uint32_t depth) {
  if (!MenuVisual_Load(s, this, parent)) return false;
  MenuRecordReader r{s};
  for (float& u : uvRect) u = r.F32();
  r.U32();  // the stored hash; the name's is kept
  char name[kMenuFmvNameBytes];
  r.Str(name, sizeof name);
  // Tested before the name is used, so a truncated record registers no texture.
  if (!r.ok) return r.Fail("GUIMenu: movie element %x ends early", elementId);
  MenuImage_SetTextureByName(this, name);
  angle = r.F32();
  r.Str(movieName, sizeof movieName);
  languageIndex = r.U32();
  sound = r.U8() != 0;
  loop = r.U8() != 0;
  // A version 0 record has neither field and version 1 lacks categoryId; what is missing keeps its
  // present value.
  if (v >= 1) option2 = r.U8() != 0;
  if (v >= 2) categoryId = r.U32();
  if (!r.ok) return r.Fail("GUIMenu: movie element %x ends early", elementId);
  if (!MenuElement_LoadChildren(s, this, depth)) return false;
  MenuFmv_Reacquire(this);
  return true;
}

void MenuFmv::CopyFrom(const MenuElement* other) {
  if (!other || other == this) return;
  // The type test is what makes the cast valid; from other elements the movie fields stay as they
  // are.
  if (other->typeId == 1006) MenuFmv_CopyFrom(this, static_cast<const MenuFmv*>(other));
  else MenuImage::CopyFrom(other);
}

void MenuFmv_CopyFrom(MenuFmv* e, const MenuFmv* src) {
  e->MenuImage::CopyFrom(src);
  std::memcpy(e->movieName, src->movieName, sizeof e->movieName);
  e->languageIndex = src->languageIndex;
  e->sound = src->sound;
  e->loop = src->loop;
  e->option2 = src->option2;
  e->categoryId = src->categoryId;
  MenuFmv_Reacquire(e);
}
