/*
 * Keeps a doubly linked list of shared movie requests and lends a player to one of them at a time.
 * Acquiring finds or adds an entry, playing opens a player for it, and the update then runs the
 * movie and takes back players that have gone unused. Holders and plays are counted separately:
 * the first count decides the entry's life, the second the player's. Time is measured in frames of
 * the frame clock.
 */
#include "gui/movies/movie_cache.h"

#include <cstring>
#include <new>

#include "foundation/text/name_hash.h"
#include "foundation/time/clock.h"
#include "gui/movies/fmv_player.h"

namespace {
struct MovieCache {
  MovieCacheEntry* head = nullptr;
  MovieCacheEntry* tail = nullptr;
  uint32_t count = 0;
  int32_t nextId = 1;
  uint32_t activePlayers = 0;
};
MovieCache g_cache;

uint32_t CacheNow() { return FrameClock_Get().frameCounter; }

// Keeps activePlayers in step with the players held; a count left above zero would stop
// MovieCache_Play from making another.
void CacheDropPlayer(MovieCacheEntry* e) {
  if (!e->player) return;
  FmvPlayer_Release(e->player);
  e->player = nullptr;
  if (g_cache.activePlayers) --g_cache.activePlayers;
}

// Drop the player first: the entry is freed here along with its name, and its player pointer would
// be lost.
void CacheUnlink(MovieCacheEntry* e) {
  if (e->previous) e->previous->next = e->next;
  else g_cache.head = e->next;
  if (e->next) e->next->previous = e->previous;
  else g_cache.tail = e->previous;
  --g_cache.count;
  delete[] e->name;
  delete e;
}
}  // namespace

MovieCacheEntry* MovieCache_Find(int32_t id) {
  for (MovieCacheEntry* e = g_cache.head; e; e = e->next)
    if (e->id == id) return e;
  return nullptr;
}

int32_t MovieCache_Acquire(const char* name, int32_t textureSlot, uint32_t languageIndex, bool sound, bool loop,
                           bool option2, uint32_t categoryId) {
  // Sound is stored inverted: a looping movie with sound gives 1, a silent one with the third
  // option and no loop gives 6.
  const uint32_t flags = (loop ? 1u : 0u) | (sound ? 0u : 2u) | (option2 ? 4u : 0u);
  const uint32_t hash = name ? NameHash_Compute(name) : 0;
  for (MovieCacheEntry* e = g_cache.head; e; e = e->next)
    if (e->nameHash == hash && e->textureSlot == textureSlot && e->flags == flags && e->languageIndex == languageIndex &&
        e->categoryId == categoryId) {
      ++e->refCount;
      return e->id;
    }
  const size_t len = name ? std::strlen(name) : 0;
  MovieCacheEntry* e = new (std::nothrow) MovieCacheEntry();
  char* copy = e ? new (std::nothrow) char[len + 1] : nullptr;
  if (!copy) {
    delete e;
    return -1;
  }
  if (len) std::memcpy(copy, name, len);
  copy[len] = 0;
  *e = MovieCacheEntry{nullptr, g_cache.tail, nullptr, flags, textureSlot, hash, copy, languageIndex, categoryId,
                       g_cache.nextId++, 1, 0, 0, 0, false};
  if (g_cache.tail) g_cache.tail->next = e;
  else g_cache.head = e;
  g_cache.tail = e;
  ++g_cache.count;
  return e->id;
}

void MovieCache_Release(int32_t id) {
  MovieCacheEntry* e = MovieCache_Find(id);
  if (e && --e->refCount < 1) MovieCache_Remove(id);
}

bool MovieCache_Play(int32_t id) {
  MovieCacheEntry* e = MovieCache_Find(id);
  if (!e || e->failed) return false;
  // Already under way: this counts as one more play and needs its own stop before the player goes.
  if (e->player && e->player->state != kFmvReady) {
    e->lastUseFrame = CacheNow();
    ++e->playCount;
    return true;
  }
  if (!e->player) {
    if (g_cache.activePlayers != 0) return false;  // one movie at a time
    for (MovieCacheEntry* o = g_cache.head; o; o = o->next)
      if (o != e && o->player && o->textureSlot == e->textureSlot) return false;
    e->player = FmvPlayer_Construct();
    if (!e->player) return false;
    e->lastUseFrame = e->startFrame = CacheNow();
    ++g_cache.activePlayers;
  }
  FmvPlayer* p = e->player;
  p->flags = e->flags;
  p->followsGameClock = false;
  if (e->categoryId) p->soundCategoryHash = e->categoryId;
  if (!FmvPlayer_Open(p, e->name, e->textureSlot, e->languageIndex)) {
    // Remembered for the entry's lifetime, so repeated calls do not retry. Dropping the player
    // lets another entry play.
    e->failed = true;
    CacheDropPlayer(e);
    return false;
  }
  e->lastUseFrame = e->startFrame = CacheNow();
  ++e->playCount;
  return true;
}

void MovieCache_Stop(int32_t id) {
  MovieCacheEntry* e = MovieCache_Find(id);
  if (!e) return;
  if (--e->playCount <= 0) CacheDropPlayer(e);
}

void MovieCache_Remove(int32_t id) {
  MovieCacheEntry* e = MovieCache_Find(id);
  if (!e) return;
  CacheDropPlayer(e);
  CacheUnlink(e);
}

void MovieCache_Touch(int32_t id) {
  if (MovieCacheEntry* e = MovieCache_Find(id)) e->lastUseFrame = CacheNow();
}

void MovieCache_Update() {
  const uint32_t now = CacheNow();
  for (MovieCacheEntry* e = g_cache.head; e; e = e->next) {
    if (!e->player) continue;
    if (e->player->state == kFmvOpened) FmvPlayer_Play(e->player);  // the whole movie plays now
    // An entry last used in frame 100 keeps its player through frame 104 and loses it in 105. The
    // frame number was read before any playback above, so frames that pass during a movie do not
    // count in this pass.
    if (e->lastUseFrame + 4 < now) {
      e->playCount = 0;
      CacheDropPlayer(e);
    }
  }
}

void MovieCache_Clear() {
  // Unlinking moves the head on, so the loop ends with the list empty, whatever the holders'
  // counts were.
  while (g_cache.head) {
    CacheDropPlayer(g_cache.head);
    CacheUnlink(g_cache.head);
  }
  g_cache.activePlayers = 0;
}

uint32_t MovieCache_Count() { return g_cache.count; }
uint32_t MovieCache_ActivePlayers() { return g_cache.activePlayers; }
