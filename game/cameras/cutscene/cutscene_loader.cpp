// The five cutscene chunk handlers and the registry of loaded cutscenes.
// Every count a chunk stores is held against what the file has left before
// anything is allocated, and a cutscene enters the registry only once its
// whole "CUTS" body was read.
#include "game/cameras/cutscene/cutscene_loader.h"

#include <cstdio>
#include <cstring>

#include "app/console.h"
#include "foundation/containers/avl_map.h"
#include "foundation/streams/chunk_stream.h"
#include "game/cameras/cutscene/cutscene_actor.h"
#include "game/cameras/cutscene/cutscene_game.h"
#include "game/cameras/cutscene/cutscene_parts.h"
#include "game/cameras/cutscene/cutscene_player.h"
#include "game/cameras/cutscene/transform_track.h"
#include "resources/chunk_body.h"

namespace {
// Maps the name hash to its player and owns it: CutsceneRegistry_Clear and CutsceneRegistry_Remove
// delete what they take out, so a pointer from a find must not be kept past either.
AvlMap g_registry;

// Load-time state: the cutscene and actor being loaded and the counters.
struct LoadState {
  // Borrowed pointers. A part chunk does not say whom it belongs to: it joins the cutscene and
  // actor set here last, so the order of chunks in the file decides ownership.
  CutscenePlayer* cutscene = nullptr;
  CutsceneActor* actor = nullptr;
  // Index of the next free slot in the player's array. It moves on only when a part was stored, so
  // skipped parts leave no gaps.
  uint32_t nextActor = 0;
  uint32_t nextEvent = 0;
  uint32_t nextTrack = 0;
};
LoadState g_load;

ChunkFunctionHandler g_cuts(&CutsceneLoader_ReadCuts);
ChunkFunctionHandler g_ctac(&CutsceneLoader_ReadActor);
ChunkFunctionHandler g_cttr(&CutsceneLoader_ReadTransformTrack);
ChunkFunctionHandler g_ctat(&CutsceneLoader_ReadTrack);
ChunkFunctionHandler g_ctev(&CutsceneLoader_ReadEvent);

// Bytes the stream has left after the current chunk's position; counts of
// later chunks are held against it.
uint64_t FileBytesLeft(ChunkReader* r) {
  const uint64_t len = r->Length();
  // A stream of unknown length counts as 4 GiB, so the count checks still have a limit to compare
  // with.
  if (len == kChunkUnknownLength) return uint64_t(1) << 32;
  const uint64_t at = r->Tell();
  // A position past the end gives 0 instead of wrapping to a huge unsigned number.
  return len > at ? len - at : 0;
}

void ClearLoad() { g_load = LoadState(); }

const char* LoadingName() { return g_load.cutscene ? String_Text(&g_load.cutscene->nameText) : "?"; }
}  // namespace

// ---- the registry ----------------------------------------------------------------

CutscenePlayer* CutsceneRegistry_Find(uint32_t nameHash) {
  void** slot = AvlMap_Find(&g_registry, nameHash);
  return slot ? static_cast<CutscenePlayer*>(*slot) : nullptr;
}

CutscenePlayer* CutsceneRegistry_FindByName(const char* name) {
  return name ? CutsceneRegistry_Find(NameHash_Compute(name)) : nullptr;
}

void CutsceneRegistry_ForEach(void (*visit)(CutscenePlayer*, void*), void* context) {
  struct Ctx {
    void (*visit)(CutscenePlayer*, void*);
    void* context;
  } c{visit, context};
  // The lambda captures nothing so that it can be passed as a plain function pointer; the visitor
  // and its context travel through c.
  AvlMap_ForEachAll(
      &g_registry, [](uint32_t, void** v, void* cc) {
        Ctx* x = static_cast<Ctx*>(cc);
        x->visit(static_cast<CutscenePlayer*>(*v), x->context);
      },
      &c);
}

void CutsceneRegistry_Clear() {
  // Dropped first, so the load state never points at a player deleted below.
  ClearLoad();
  while (g_registry.root) {
    // Key and player are copied out before the removal, which takes away the node they are read
    // from.
    const uint32_t key = g_registry.root->key;
    CutscenePlayer* p = static_cast<CutscenePlayer*>(g_registry.root->value);
    AvlMap_Remove(&g_registry, key);
    delete p;
  }
}

bool CutsceneRegistry_Remove(uint32_t nameHash) {
  void** slot = AvlMap_Find(&g_registry, nameHash);
  if (!slot) return false;
  CutscenePlayer* p = static_cast<CutscenePlayer*>(*slot);
  // If the cutscene being loaded is the one removed, its remaining part chunks find no cutscene
  // and are refused.
  if (g_load.cutscene == p) ClearLoad();
  AvlMap_Remove(&g_registry, nameHash);
  delete p;
  return true;
}

bool Cutscene_AnyPlaying() {
  bool any = false;
  CutsceneRegistry_ForEach(
      [](CutscenePlayer* p, void* c) {
        UpdateRegistry* reg = UpdateRegistry_Get();
        const uint32_t key = NameHash_Compute(p->name);
        // The playing flag alone is not enough: the update registry must hold this very player, as
        // a member or still waiting to be added. Comparing pointers rules out another object under
        // the same key.
        if (p->playing && (UpdateRegistry_Find(&reg->members, key) == p || UpdateRegistry_Find(&reg->pendingAdd, key) == p))
          *static_cast<bool*>(c) = true;
      },
      &any);
  return any;
}

bool Cutscene_ActorPositionByGuid(uint32_t guid, Vec3* out) {
  struct Search {
    uint32_t guid;
    Vec3* out;
    bool found;
  } search{guid, out, false};
  // Actors without a linked entity carry this value too, so searching for it would match one of
  // them.
  if (guid == kCutsceneNoGuid) return false;
  CutsceneRegistry_ForEach(
      [](CutscenePlayer* p, void* c) {
        Search* s = static_cast<Search*>(c);
        // The visit cannot be broken off, so once an actor is found the remaining players return
        // here and the first match stands. With no match, out is left untouched.
        if (s->found || !p->playing || !p->actors) return;
        for (uint32_t i = 0; i < p->actorCount; ++i) {
          const CutsceneActor* a = p->actors[i];
          if (a && a->linkedGuid == s->guid) {
            *s->out = a->position;
            s->found = true;
            return;
          }
        }
      },
      &search);
  return search.found;
}

void Cutscene_StopAll() {
  CutsceneRegistry_ForEach(
      [](CutscenePlayer* p, void*) {
        if (p->playing) p->Stop();
      },
      nullptr);
}

CutsceneActor* Cutscene_ResolveActorByName(const char* name) {
  CutscenePlayer* p = g_load.cutscene;
  if (!p || !name) return nullptr;
  // Searches only the actors stored so far: an event can name an actor whose chunk came before it,
  // not a later one. Slots not filled yet are null and are passed over.
  for (uint32_t i = 0; i < p->actorCount; ++i)
    if (p->actors[i] && String_EqualsNoCaseText(&p->actors[i]->name, name)) return p->actors[i];
  return nullptr;
}

// ---- "CUTS" ------------------------------------------------------------------------

bool CutsceneLoader_ReadCuts(const ChunkHeader& header, ChunkReader* r) {
  // Done before any check, so that when this cutscene is refused its parts are refused as well and
  // do not join the previous cutscene.
  ClearLoad();
  const uint32_t v = header.Version();
  char name[512];
  ChunkReader_ReadString(r, name, sizeof name);
  if (r->state == kChunkFailed) return false;
  const uint32_t hash = NameHash_Compute(name);
  if (CutsceneRegistry_Find(hash)) {
    Console_PrintfNarrow("Cutscene '%s' is loaded already: this copy and its parts are skipped", name);
    return false;
  }
  uint32_t kind = 0, reservedWord = 0;
  // Both words must be read even though their values are not used, as p->Load goes on from the
  // position behind them.
  if (v >= 5) ChunkReader_ReadU32(r, &kind);
  if (v >= 6) ChunkReader_ReadU32(r, &reservedWord);
  (void)kind;
  (void)reservedWord;
  // Every actor and event is a chunk of its own (24 header bytes) later in
  // the file.
  const uint32_t actors = header.Extra(0), events = header.Extra(1);
  const uint64_t left = FileBytesLeft(r);
  // The products are taken in 64 bits: 200,000,000 actors need 4,800,000,000 bytes, which would
  // wrap in 32 bits and could pass. 100 actors need at least 2,400 bytes.
  if (uint64_t(actors) * 24u > left || uint64_t(events) * 24u > left) {
    Console_PrintfNarrow("Cutscene '%s': %u actors and %u events, more than the file holds", name, actors, events);
    return false;
  }
  CutscenePlayer* p = new GameCutscenePlayer();
  String_Assign(&p->nameText, name);
  // Points into nameText, so nameText must not change while name is in use.
  p->name = String_Text(&p->nameText);
  if (!p->Load(r, header)) {
    Console_PrintfNarrow("Cutscene '%s': its chunk is damaged and is skipped with its parts", name);
    delete p;
    return false;
  }
  p->actorCount = actors;
  // The trailing parentheses set every slot to null, which the loops over actors rely on when
  // fewer actors load than were announced.
  if (actors) p->actors = new CutsceneActor*[actors]();
  p->eventCount = events;
  if (events) p->events = new CutsceneEvent*[events]();
  AvlMap_Insert(&g_registry, hash, p);
  g_load.cutscene = p;
  return true;
}

// ---- "CTAC" --------------------------------------------------------------------------

bool CutsceneLoader_ReadActor(const ChunkHeader& header, ChunkReader* r) {
  CutscenePlayer* p = g_load.cutscene;
  // Reset before the checks, so the tracks of a skipped actor are refused and not given to the
  // actor before it.
  g_load.actor = nullptr;
  g_load.nextTrack = 0;
  if (!p) return false;
  if (g_load.nextActor >= p->actorCount) {
    Console_PrintfNarrow("Cutscene '%s': more actors than its %u", LoadingName(), p->actorCount);
    return false;
  }
  const int32_t type = int32_t(header.Extra(0));
  // The game's factory goes first: type 2 gets its character actor, and other types fall through
  // to the engine's factory.
  CutsceneActor* a = GameCutscene_CreateActor(type, p);
  if (!a) a = CutsceneActor_Create(type);
  if (!a) {
    Console_PrintfNarrow("Cutscene '%s': actor type %i is not known, the actor is skipped", LoadingName(), type);
    return false;
  }
  a->player = p;
  const uint32_t tracks = header.Extra(1);
  if (uint64_t(tracks) * 20u > FileBytesLeft(r)) {
    Console_PrintfNarrow("Cutscene '%s': an actor with %u transform tracks, more than the file holds", LoadingName(),
                         tracks);
    delete a;
    return false;
  }
  if (!a->Load(r, header)) {
    Console_PrintfNarrow("Cutscene '%s': a damaged actor chunk is skipped", LoadingName());
    delete a;
    return false;
  }
  a->SetTrackCount(tracks);
  p->actors[g_load.nextActor++] = a;
  // Invalidates the number of camera actors, since the actor just added may change it.
  p->cameraActorCount = -1;
  g_load.actor = a;
  return true;
}

// ---- "CTTR" ---------------------------------------------------------------------------

bool CutsceneLoader_ReadTransformTrack(const ChunkHeader& header, ChunkReader* r) {
  CutsceneActor* a = g_load.actor;
  if (!g_load.cutscene || !a) return false;
  if (g_load.nextTrack >= a->trackCount) {
    Console_PrintfNarrow("Cutscene '%s': actor '%s' has more transform tracks than its %u", LoadingName(),
                         String_Text(&a->name), a->trackCount);
    return false;
  }
  CutsceneTransformTrack* t = new CutsceneTransformTrack();
  if (!CutsceneTransformTrack_Read(t, r, header.Extra(0), header.Version(), header.Flags())) {
    delete t;
    return false;
  }
  // Tracks before version 6 get the actor's default flags added to those they were read with.
  if (header.Version() < 6) t->flags = uint8_t(t->flags | a->DefaultTransformTrackFlags());
  a->tracks[g_load.nextTrack++] = t;
  return true;
}

// ---- "CTAT" ----------------------------------------------------------------------------

bool CutsceneLoader_ReadTrack(const ChunkHeader& header, ChunkReader* r) {
  CutsceneActor* a = g_load.actor;
  // The model actor check must come before the cast below, because only that class has bone
  // tracks.
  if (!g_load.cutscene || !a || !a->IsModelActor()) return false;
  CutsceneModelActor* m = static_cast<CutsceneModelActor*>(a);
  // There is no counter for bone tracks; the first null slot is taken. With slots 0 and 1 filled
  // the track goes to 2, and reaching boneTrackCount means the array is full.
  uint32_t slot = 0;
  while (slot < m->boneTrackCount && m->boneTracks[slot]) ++slot;
  if (slot >= m->boneTrackCount) {
    Console_PrintfNarrow("Cutscene '%s': actor '%s' has more bone tracks than its %u", LoadingName(),
                         String_Text(&a->name), m->boneTrackCount);
    return false;
  }
  const uint32_t type = header.Extra(0);
  CutsceneTrack* t = CutsceneTrack_Create(type, a);
  if (!t) {
    Console_PrintfNarrow("Cutscene '%s': bone track type %u is not known, the track is skipped", LoadingName(), type);
    return false;
  }
  if (!t->Load(r, header)) {
    Console_PrintfNarrow("Cutscene '%s': a damaged bone track of actor '%s' is skipped", LoadingName(),
                         String_Text(&a->name));
    delete t;
    return false;
  }
  m->boneTracks[slot] = t;
  return true;
}

// ---- "CTEV" ------------------------------------------------------------------------------

bool CutsceneLoader_ReadEvent(const ChunkHeader& header, ChunkReader* r) {
  CutscenePlayer* p = g_load.cutscene;
  if (!p) return false;
  const uint32_t type = header.Extra(0);
  CutsceneEvent* e = CutsceneEvent_Create(type, p);
  if (!e) {
    // Shrinks the count so the events stay packed without a null at the end: with 5 announced and
    // 2 stored, an unknown one leaves 4, and the next two fill slots 2 and 3. The test keeps the
    // count from falling below what is stored.
    if (p->eventCount > g_load.nextEvent) --p->eventCount;
    Console_PrintfNarrow("Cutscene '%s': event type %u is not known, the event is skipped", LoadingName(), type);
    return false;
  }
  if (g_load.nextEvent >= p->eventCount) {
    Console_PrintfNarrow("Cutscene '%s': more events than its %u", LoadingName(), p->eventCount);
    delete e;
    return false;
  }
  uint32_t timeWord = header.Extra(1);
  // The word holds the bits of a float, so they are copied and not converted: 0x3F800000 becomes
  // 1.0, where a cast would give 1065353216.0.
  std::memcpy(&e->time, &timeWord, 4);
  e->player = p;
  // Success does not mean the body was read in full: LinkedEntityEvent returns true on a nonzero
  // leading word, and such an event is stored with its defaults.
  if (!e->Load(r, header)) {
    Console_PrintfNarrow("Cutscene '%s': a damaged event of type %u is skipped", LoadingName(), type);
    if (p->eventCount > g_load.nextEvent) --p->eventCount;
    delete e;
    return false;
  }
  p->events[g_load.nextEvent++] = e;
  return true;
}

// Has to run before the first cutscene file is loaded. The handlers are passed by address and live
// as long as the program.
void CutsceneLoader_Install() {
  ChunkDispatcher_Install(ChunkTag("CUTS"), &g_cuts);
  ChunkDispatcher_Install(ChunkTag("CTAC"), &g_ctac);
  ChunkDispatcher_Install(ChunkTag("CTTR"), &g_cttr);
  ChunkDispatcher_Install(ChunkTag("CTAT"), &g_ctat);
  ChunkDispatcher_Install(ChunkTag("CTEV"), &g_ctev);
}
