/*
 * Keeps two intrusive lists threaded through the holders themselves, the current-holder stack and
 * the list of holders, and frees or replaces the object a holder owns. Flags in the holder record
 * which lists it is on, so destroying it unlinks it from any position and a second destroy finds
 * nothing left to do.
 */
#include "game/flow/sound_handle_holder.h"

namespace {
SoundHandleHolder* g_top = nullptr;
SoundHandleHolder* g_first = nullptr;

// Walks the addresses of the links, so removing the head needs no case of its own.
void Unlink(SoundHandleHolder** head, SoundHandleHolder* h, SoundHandleHolder* SoundHandleHolder::*next) {
  for (SoundHandleHolder** p = head; *p; p = &((*p)->*next))
    if (*p == h) {
      *p = h->*next;
      h->*next = nullptr;
      return;
    }
}
}  // namespace

SoundHandleHolder::~SoundHandleHolder() { SoundHandleHolder_Destroy(this); }

void SoundHandleHolder_Hold(SoundHandleHolder* h, void* object, uint32_t type, SoundHandleHolderFree freeHeld) {
  if (!h) return;
  // Holding the same object again must not free it, since the holder goes on pointing to it.
  if (h->held && h->held != object && h->freeHeld) h->freeHeld(h->held);
  h->held = object;
  h->heldType = object ? type : 0;
  h->freeHeld = object ? freeHeld : nullptr;
}

void* SoundHandleHolder_Held(const SoundHandleHolder* h, uint32_t type) {
  return h && h->held && h->heldType == type ? h->held : nullptr;
}

void SoundHandleHolder_Destroy(SoundHandleHolder* h) {
  if (!h) return;
  SoundHandleHolder_Hold(h, nullptr, 0, nullptr);
  if (h->onStack) Unlink(&g_top, h, &SoundHandleHolder::stackNext);
  h->onStack = 0;
  if (h->pushedOnce) Unlink(&g_first, h, &SoundHandleHolder::listNext);
  h->pushedOnce = 0;
}

void SoundHandleHolder_Push(SoundHandleHolder* h) {
  if (!h || h->onStack) return;  // a holder is on the stack at most once
  h->stackNext = g_top;
  g_top = h;
  h->onStack = 1;
  if (!h->pushedOnce) {
    h->listNext = g_first;
    g_first = h;
    h->pushedOnce = 1;
  }
}

bool SoundHandleHolder_Pop(SoundHandleHolder* h) {
  if (!h || g_top != h) return false;
  g_top = h->stackNext;
  h->stackNext = nullptr;
  h->onStack = 0;
  return true;
}

SoundHandleHolder* SoundHandleHolder_Current() { return g_top; }

SoundHandleHolder* SoundHandleHolder_First() { return g_first; }
