// Movies shared by the menus' movie elements: one entry per distinct
// request (movie, texture slot, flags, language, category), counted by the
// elements that hold it, with at most one player. Only one entry holds a
// player at a time; a player unused for more than four frames is released,
// and an entry whose player failed to open never plays again.
//
//   int32_t id = MovieCache_Acquire("Menu\\Loop", slot, 0, true, true, false, 0);
//   if (MovieCache_Play(id)) ...          // each update until it succeeds
//   MovieCache_Update();                  // once per GUI update: plays opened movies
//   MovieCache_Stop(id); MovieCache_Release(id);
#pragma once
#include <cstdint>

class FmvPlayer;

struct MovieCacheEntry {
  MovieCacheEntry* next;
  MovieCacheEntry* previous;
  FmvPlayer* player;
  uint32_t flags;  // bit 0 loop, bit 1 no sound, bit 2 the element's third option
  int32_t textureSlot;
  uint32_t nameHash;
  char* name;
  uint32_t languageIndex;
  uint32_t categoryId;
  int32_t id;
  int32_t refCount;
  int32_t playCount;
  uint32_t lastUseFrame;
  uint32_t startFrame;
  bool failed;
};

// The entry's id (an equal request shares its entry), -1 without memory.
int32_t MovieCache_Acquire(const char* name, int32_t textureSlot, uint32_t languageIndex, bool sound, bool loop,
                           bool option2, uint32_t categoryId);
// One element lets go: the entry goes with its last holder.
void MovieCache_Release(int32_t id);
bool MovieCache_Play(int32_t id);
void MovieCache_Stop(int32_t id);
void MovieCache_Remove(int32_t id);
// Marks the entry used this frame (its element was drawn).
void MovieCache_Touch(int32_t id);
void MovieCache_Update();
void MovieCache_Clear();
// The entry with the id (null when none) and the counts (tests).
MovieCacheEntry* MovieCache_Find(int32_t id);
uint32_t MovieCache_Count();
uint32_t MovieCache_ActivePlayers();
