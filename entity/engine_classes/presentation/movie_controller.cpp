/*
 * Plays movies on in-level screens, with entities that hold the settings and runtime objects that
 * do the work. An FMVController forwards play and stop messages to the MovieScreenRuntime under
 * its GUID, which owns an FmvPlayer and steers it from its per-frame update. When playback
 * finishes, fails or is stopped, the screen sends an ended message to that GUID, and the
 * controller fires its event links. Controllers and speakers refer to each other by GUID sets on
 * the entity side, while the screen keeps a plain list and resolves it when it links a player.
 */
#include "entity/engine_classes/presentation/movie_controller.h"

#include <cstring>
#include <new>

#include "app/console.h"
#include "entity/core/entity_set.h"
#include "entity/engine_classes/engine_classes.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/text/name_hash.h"
#include "network/base/net_message.h"
#include "resources/chunk_dispatcher.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_mixer.h"
#include "resources/services/movie_service.h"
#include "resources/textures/texture_streaming.h"

namespace {
// The set stores untyped pointers, so objects must be added as MovieScreenRuntime pointers. A
// base-class pointer could hold a different address and this cast would read the wrong memory.
uint32_t MovieScreenKey(const void* item) { return static_cast<const MovieScreenRuntime*>(item)->guid; }
uint32_t MovieSpeakerKey(const void* item) { return static_cast<const MovieSpeakerRuntime*>(item)->guid; }

ClassObjectTable* FMVControllerTable() {
  static ClassObjectTable table;
  static bool made = ClassObjectTable_Init(&table, 4);
  (void)made;
  return &table;
}
ClassObjectTable* FMVSpeakerTable() {
  static ClassObjectTable table;
  static bool made = ClassObjectTable_Init(&table, 4);
  (void)made;
  return &table;
}
HashSet* MovieScreenTable() {
  static HashSet table;
  static bool made = HashSet_Init(&table, 4, &MovieScreenKey);
  (void)made;
  return &table;
}
HashSet* MovieSpeakerTable() {
  static HashSet table;
  static bool made = HashSet_Init(&table, 4, &MovieSpeakerKey);
  (void)made;
  return &table;
}

// The handlers below return true in this case, which reports the message as handled and drops it,
// so that nothing acts on an object not yet ready or on a level being torn down.
bool MovieSwallows(EntityCore* core) { return EntityCore_IsPending(core) || EntityLevel_IsClearing(); }

// A GUID count and the GUIDs, bounded by the bytes left.
template <class Add>
void ReadGuids(ChunkReader* reader, Add add) {
  uint32_t n = 0;
  ChunkReader_ReadU32(reader, &n);
  const uint32_t left = ChunkReader_BytesLeft(reader);
  // Dividing the bytes left avoids the overflow of n * 4: a count of 0x40000001 would wrap to 4
  // bytes and pass. With 40 bytes left, at most 10 GUIDs are accepted.
  if (n > left / 4) {
    Console_PrintfNarrow("Movie: %u GUIDs do not fit the %u bytes left; none read", n, left);
    return;
  }
  for (uint32_t i = 0; i < n; ++i) {
    // 999 is the value for no GUID. The entity loaders drop it, and the runtime lookup answers it
    // with null.
    uint32_t guid = 999;
    ChunkReader_ReadU32(reader, &guid);
    add(guid);
  }
}

// Each GUID of the set in key order, 999 for partners no longer found.
template <class Found>
void WriteGuids(ChunkWriter* writer, GuidSet* set, Found found) {
  // The count goes out before the partners are checked, so a lost partner must still fill its
  // place. A set of three with one lost is written as 3, two GUIDs and one 999.
  ChunkWriter_WriteU32(writer, uint32_t(set->count));
  AvlMapSnapshot snap;
  AvlMapSnapshot_Take(&snap, set);
  while (AvlMapNode* n = AvlMapSnapshot_Next(&snap)) ChunkWriter_WriteU32(writer, found(n->key) ? n->key : 999u);
  AvlMapSnapshot_Release(&snap);
}

// Leaves the set of every partner still found, then empties its own.
template <class FindPartner>
void LeavePartners(GuidSet* set, EntityGuid self, FindPartner find) {
  // A partner may already be gone, in which case find returns null and there is nothing to leave.
  // The own set is destroyed after the walk has finished with its nodes.
  AvlMapSnapshot snap;
  AvlMapSnapshot_Take(&snap, set);
  while (AvlMapNode* n = AvlMapSnapshot_Next(&snap))
    if (GuidSet* other = find(n->key)) AvlMap_Remove(other, self);
  AvlMapSnapshot_Release(&snap);
  AvlMap_Destroy(set);
}

void MovieForward(FMVController* c, NetMessage* message) {
  // The forwarded message is a clone because the caller goes on using the original: the default
  // case of FMVController_HandleMessage passes it to the trigger code next. Flags and addressing
  // change on the clone alone. If cloning fails, the message is not forwarded.
  NetMessage* copy = NetMessage_Clone(message);
  if (!copy) return;
  copy->flags |= kNetMessageForwarded;
  copy->destination = kNetDestLocalObject;
  if (c->guid != 999) copy->target = c->guid;
  NetMessage_Route(copy, true, true);
}
}  // namespace

// ---- FMVController -----------------------------------------------------------------

FMVController::FMVController(EntityGuid id) : Trigger(kFMVControllerClassId, id) {
  ClassObjectTable_Insert(FMVControllerTable(), this);
}

FMVController::~FMVController() {
  // Removes this controller from its speakers' sets, so that no speaker keeps the GUID of a
  // destroyed controller.
  LeavePartners(&speakers, guid, [](uint32_t key) -> GuidSet* {
    FMVSpeaker* s = FMVSpeaker_FindByGuid(key);
    return s ? &s->controllers : nullptr;
  });
  ClassObjectTable_Remove(FMVControllerTable(), this);
}

Entity* FMVController_Create(EntityGuid guid) { return new (std::nothrow) FMVController(guid); }

FMVController* FMVController_FindByGuid(EntityGuid guid) {
  return static_cast<FMVController*>(ClassObjectTable_Find(FMVControllerTable(), guid));
}

bool FMVController::HandleMessage(NetMessage* message) { return FMVController_HandleMessage(this, message); }

bool FMVController_HandleMessage(FMVController* c, NetMessage* message) {
  if (MovieSwallows(c)) return true;
  if (!message) return false;
  switch (message->type) {
    case kFmvPlayMessage:
      // Without a movie name there is nothing to play. The message still counts as handled.
      if (!String_IsEmpty(&c->movieName)) MovieForward(c, message);
      return true;
    case kFmvStopMessage:
      MovieForward(c, message);
      return true;
    case kFmvEndedMessage:
      // Sent by the screen when playback ends. It stops here instead of being forwarded, since it
      // has just come from there.
      EngineClass_FireEventLinks(c, kFmvEndedKey);
      return true;
    default:
      // Other messages serve both sides. Messages 5 and 10 reach the screen this way, which treats
      // them as play and stop, while the trigger code handles the original.
      MovieForward(c, message);
      return Trigger_HandleMessage(c, message);
  }
}

// After the trigger block each version adds fields at the end: 1 the speakers, 2 the start value,
// 3 the two sound hashes. MovieScreenRuntime::Load reads the same order after its own state block,
// so a new field belongs in both.
void FMVController::Load(ChunkReader* reader) {
  int32_t version = 0;
  ChunkReader_ReadI32(reader, &version);
  Trigger_Load(this, reader);
  if (version < 0) return;
  ChunkReader_ReadU32(reader, &playMode);
  ChunkReader_ReadStringOwned(reader, &movieName);
  if (version >= 1)
    ReadGuids(reader, [this](uint32_t g) {
      if (g != 999) AvlMap_Insert(&speakers, g, nullptr);
    });
  if (version >= 2) ChunkReader_ReadF32(reader, &startValue);
  if (version >= 3) {
    ChunkReader_ReadU32(reader, &soundCategoryHash);
    ChunkReader_ReadU32(reader, &mixSnapshotHash);
  }
}

void FMVController::Save(ChunkWriter* writer) {
  ChunkWriter_WriteI32(writer, kFMVControllerVersion);
  Trigger_Save(this, writer);
  ChunkWriter_WriteU32(writer, playMode);
  ChunkWriter_WriteString(writer, &movieName);
  WriteGuids(writer, &speakers, [](uint32_t g) { return FMVSpeaker_FindByGuid(g) != nullptr; });
  // A screen that plays when the game is saved plays again after loading.
  const MovieScreenRuntime* screen = MovieScreenRuntime_FindByGuid(guid);
  // The loaded startValue is not written back; the screen's present state replaces it. -1.0f means
  // no resuming, because MovieScreenRuntime::Load starts playback for values above 0 only.
  ChunkWriter_WriteF32(writer, screen && screen->player && screen->playing ? kMovieScreenResumeValue : -1.0f);
  ChunkWriter_WriteU32(writer, soundCategoryHash);
  ChunkWriter_WriteU32(writer, mixSnapshotHash);
}

// ---- FMVSpeaker ----------------------------------------------------------------------

FMVSpeaker::FMVSpeaker(EntityGuid id) : OrientedVolume(kFMVSpeakerClassId, id) {
  ClassObjectTable_Insert(FMVSpeakerTable(), this);
}

FMVSpeaker::~FMVSpeaker() {
  LeavePartners(&controllers, guid, [](uint32_t key) -> GuidSet* {
    FMVController* c = FMVController_FindByGuid(key);
    return c ? &c->speakers : nullptr;
  });
  ClassObjectTable_Remove(FMVSpeakerTable(), this);
}

Entity* FMVSpeaker_Create(EntityGuid guid) { return new (std::nothrow) FMVSpeaker(guid); }

FMVSpeaker* FMVSpeaker_FindByGuid(EntityGuid guid) {
  return static_cast<FMVSpeaker*>(ClassObjectTable_Find(FMVSpeakerTable(), guid));
}

void FMVSpeaker::Load(ChunkReader* reader) {
  int32_t version = 0;
  ChunkReader_ReadI32(reader, &version);
  OrientedVolume_LoadBlock(this, reader);
  if (version < 0) return;
  ChunkReader_ReadF32(reader, &speakerValueA);
  ChunkReader_ReadF32(reader, &speakerValueB);
  // The controllers come last in the body. MovieSpeakerRuntime::Load stops before them, as the
  // link is made from the screen's side.
  if (version >= 1)
    ReadGuids(reader, [this](uint32_t g) {
      if (g != 999) AvlMap_Insert(&controllers, g, nullptr);
    });
}

void FMVSpeaker::Save(ChunkWriter* writer) {
  ChunkWriter_WriteI32(writer, kFMVSpeakerVersion);
  OrientedVolume_SaveBlock(this, writer);
  ChunkWriter_WriteF32(writer, speakerValueA);
  ChunkWriter_WriteF32(writer, speakerValueB);
  WriteGuids(writer, &controllers, [](uint32_t g) { return FMVController_FindByGuid(g) != nullptr; });
}

// ---- MovieScreenRuntime -------------------------------------------------------------

MovieScreenRuntime::MovieScreenRuntime(EntityGuid id) : RuntimeTriggerCore(kFMVControllerClassId, id) {
  // The player is created before the level data is read, so MovieScreenRuntime::Load has to pass
  // it the mode and sound settings afterwards.
  player = MovieService_Get()->CreatePlayer();
  HashSet_Add(MovieScreenTable(), this);
  // The flag keeps the object from entering the update set a second time.
  if (!(runtimeFlags & kRuntimeInUpdateSet)) {
    EntitySet_InsertRuntime(EntitySets_RuntimeUpdate(), this);
    runtimeFlags |= kRuntimeInUpdateSet;
  }
}

MovieScreenRuntime::~MovieScreenRuntime() {
  List_ClearNoThrow(&speakers);
  // Frees the player and any active sound mix without sending an ended message, so destroying a
  // screen does not fire the controller's links.
  MovieScreenRuntime_Stop(this);
  playing = false;
  HashSet_Remove(MovieScreenTable(), this);
}

RuntimeObject* MovieScreenRuntime_CreateFromLevel(EntityGuid guid, ChunkReader* reader) {
  auto* screen = new (std::nothrow) MovieScreenRuntime(guid);
  if (screen) screen->Load(reader);
  return screen;
}

MovieScreenRuntime* MovieScreenRuntime_FindByGuid(EntityGuid guid) {
  // During a level clear the lookup finds nothing, so callers need no check of their own for
  // screens about to vanish.
  if (guid == 999 || EntityLevel_IsClearing()) return nullptr;
  return static_cast<MovieScreenRuntime*>(HashSet_Find(MovieScreenTable(), guid));
}

bool MovieScreenRuntime::HandleMessage(NetMessage* message) { return MovieScreenRuntime_HandleMessage(this, message); }
void MovieScreenRuntime::Update() { MovieScreenRuntime_Update(this); }
void MovieScreenRuntime::Start() { MovieScreenRuntime_LinkSpeakers(this); }

void MovieScreenRuntime::Load(ChunkReader* reader) {
  int32_t version = 0;
  ChunkReader_ReadI32(reader, &version);
  // The state block is read into a local, so a failed read leaves ownState unchanged.
  uint8_t state = ownState;
  if (RuntimeTrigger_ReadStateBlock(reader, &state, nullptr)) ownState = state;
  coreFlags &= ~kCoreFlagStateAnnounced;
  if (version < 0) return;
  ChunkReader_ReadU32(reader, &playMode);
  ChunkReader_ReadStringOwned(reader, &movieName);
  if (version >= 1) ReadGuids(reader, [this](uint32_t g) { List_PushBack(&speakers, int32_t(g)); });
  if (version >= 2) {
    ChunkReader_ReadF32(reader, &startValue);
    // A positive start value makes the screen play from its first update, without a play message.
    // This is how a game saved during a movie resumes.
    if (startValue > 0.0f) playing = true;
  }
  if (version >= 3) {
    ChunkReader_ReadU32(reader, &soundCategoryHash);
    ChunkReader_ReadU32(reader, &mixSnapshotHash);
    if (player) {
      // A category hash of 0 leaves the player's own category in place. The mix hash is set even
      // when 0, which MovieScreenRuntime_Stop takes as no mix to end.
      if (soundCategoryHash != 0) player->soundCategoryHash = soundCategoryHash;
      player->mixSnapshotHash = mixSnapshotHash;
    }
  }
  if (player) player->mode = playMode;
}

namespace {
// The screen's state from this machine only: bytes 0-47 a name that holds
// its NUL and stays inside the data folder.
bool MovieScreenReadState(MovieScreenRuntime* s, const NetMessage* m) {
  if (m->sender != kNetMachineLocal || !m->payload || m->payloadLength < kMovieScreenStateBytes) return false;
  const char* name = static_cast<const char*>(m->payload);
  // Without a NUL within its 48 bytes the name would be read on into the fields behind it and past
  // the payload.
  if (!std::memchr(name, 0, kMovieScreenNameBytes)) return false;
  char confined[kMovieScreenNameBytes];
  // The call serves as a test: the name is stored as it was sent and the confined path is
  // discarded. An empty name skips the test.
  if (name[0] && !Resource_ConfineDataPath(name, confined, sizeof confined)) return false;
  // A state that arrives during playback is accepted but ignored, so the name and mode do not
  // change under a running movie.
  if (s->playing) return true;
  if (name != s->movieName.data) String_Assign(&s->movieName, name);
  // Bytes 48 to 51 hold the play mode and 52 to 55 the start value. They are copied because the
  // payload need not be aligned for direct access.
  std::memcpy(&s->playMode, name + 48, 4);
  std::memcpy(&s->startValue, name + 52, 4);
  return true;
}
}  // namespace

bool MovieScreenRuntime_HandleMessage(MovieScreenRuntime* s, NetMessage* message) {
  if (MovieSwallows(s->Core())) return true;
  if (!message) return false;
  switch (message->type) {
    case 5:
    case kFmvPlayMessage:
      MovieScreenRuntime_Start(s);
      s->playing = true;
      return true;
    case 10:
    case kFmvStopMessage:
      // The ended message goes out on a stop as well, so the controller's links fire whether the
      // movie ran to its end or was cut short.
      MovieScreenRuntime_SendEnded(s);
      MovieScreenRuntime_Stop(s);
      s->playing = false;
      return true;
    case 153:
      if (!MovieScreenReadState(s, message))
        Console_PrintfNarrow("Movie screen %u: a state that is not this machine's own or not a data path; dropped",
                             s->guid);
      return true;
    case kFmvEndedMessage:
      return true;
    default:
      return RuntimeTrigger_HandleMessage(s, message);
  }
}

void MovieScreenRuntime_Start(MovieScreenRuntime* s) {
  // The constructor's player is kept for the first play. After a stop there is none, and a new one
  // needs the mode, sound settings and speakers again.
  if (s->player) return;
  s->player = MovieService_Get()->CreatePlayer();
  if (!s->player) return;
  s->player->mode = s->playMode;
  if (s->soundCategoryHash != 0) s->player->soundCategoryHash = s->soundCategoryHash;
  s->player->mixSnapshotHash = s->mixSnapshotHash;
  MovieScreenRuntime_LinkSpeakers(s);
}

void MovieScreenRuntime_Stop(MovieScreenRuntime* s) {
  FmvPlayer* p = s->player;
  if (!p) return;
  // The mix is ended before the player goes, since its hash and active flag are stored in the
  // player.
  if (p->mixActive && p->mixSnapshotHash != 0) {
    AudioMixer_Get()->SoundMix_Deactivate(p->mixSnapshotHash, -1.0f);
    p->mixActive = false;
  }
  // A closed player is deleted as well: the screen forgets it either way.
  p->state = kFmvClosed;
  // The full-screen player is shared through the movie service, so the screen marks it closed but
  // must not delete it.
  if (p != MovieService_Get()->FullScreenPlayer()) delete p;
  s->player = nullptr;
}

void MovieScreenRuntime_SendEnded(MovieScreenRuntime* s) {
  NetMessage* m = NetMessage_Alloc(kFmvEndedMessage, 0, 0, nullptr);
  if (!m) return;
  m->destination = s->guid;
  m->target = s->guid;
  NetMessage_Route(m, true, true);
}

void MovieScreenRuntime_LinkSpeakers(MovieScreenRuntime* s) {
  if (!s->player) return;
  // Speakers that cannot be found are skipped without an error. The player receives the position
  // and values as they are now, not the speaker object.
  for (ListNode* n = List_First(&s->speakers); n != List_End(&s->speakers); n = List_Next(n)) {
    const MovieSpeakerRuntime* sp = MovieSpeakerRuntime_FindByGuid(EntityGuid(n->value));
    if (!sp) continue;
    s->player->AddSpeaker(
        FmvSpeaker{sp->position.x, sp->position.y, sp->position.z, sp->speakerValueA, sp->speakerValueB});
  }
}

void MovieScreenRuntime_Update(MovieScreenRuntime* s) {
  if (MovieSwallows(s->Core()) || !s->player || !s->playing) return;
  FmvPlayer* p = s->player;
  if (p->state == kFmvReady) {
    // The movie is drawn into a streamed texture of this name. If it has no slot there is nothing
    // to show, and the screen gives up without an ended message.
    const int32_t slot = TextureStreaming_FindSlot(NameHash_ComputeNoExtension("/FMV_Output.bmp"));
    if (slot == -1) {
      List_Clear(&s->speakers);
      MovieScreenRuntime_Stop(s);
      s->playing = false;
      return;
    }
    if (!p->Open(String_Text(&s->movieName), slot)) return;
    // Opening may have moved the player to a new state, which decides what happens to the start
    // value. While still opening, the player takes it over; once opened, playback begins here and
    // the value is cleared, so that it is not applied again.
    if (s->startValue > 0.0f) {
      if (p->state == kFmvOpening) {
        p->startValue = s->startValue;
      } else if (p->state == kFmvOpened) {
        if (!p->started) p->Begin();
        p->started = true;
        s->startValue = 0.0f;
      } else if (p->state >= 4 && p->state <= kFmvFinished) {
        s->startValue = 0.0f;
      }
    }
    p->Update();
  }
  // A failure ends like a normal finish, so events linked to the end of the movie still fire when
  // it cannot be played.
  if (p->state == kFmvFinished || p->state == kFmvFailed) {
    MovieScreenRuntime_SendEnded(s);
    MovieScreenRuntime_Stop(s);
    s->playing = false;
  }
}

// ---- MovieSpeakerRuntime -------------------------------------------------------------

MovieSpeakerRuntime::MovieSpeakerRuntime(EntityGuid id) : PositionedRuntimeTrigger(kFMVSpeakerClassId, id) {
  HashSet_Add(MovieSpeakerTable(), this);
}

MovieSpeakerRuntime::~MovieSpeakerRuntime() { HashSet_Remove(MovieSpeakerTable(), this); }

RuntimeObject* MovieSpeakerRuntime_CreateFromLevel(EntityGuid guid, ChunkReader* reader) {
  auto* speaker = new (std::nothrow) MovieSpeakerRuntime(guid);
  if (speaker) speaker->Load(reader);
  return speaker;
}

MovieSpeakerRuntime* MovieSpeakerRuntime_FindByGuid(EntityGuid guid) {
  // The same rule as for screens: 999 and a level being cleared both give null, which
  // MovieScreenRuntime_LinkSpeakers skips.
  if (guid == 999 || EntityLevel_IsClearing()) return nullptr;
  return static_cast<MovieSpeakerRuntime*>(HashSet_Find(MovieSpeakerTable(), guid));
}

bool MovieSpeakerRuntime::HandleMessage(NetMessage* message) {
  if (MovieSwallows(Core())) return true;
  if (!message) return false;
  return RuntimeTrigger_HandleMessage(this, message);
}

void MovieSpeakerRuntime::Load(ChunkReader* reader) {
  int32_t version = 0;
  ChunkReader_ReadI32(reader, &version);
  PositionedRuntimeTrigger_Load(this, reader);
  // A negative version ends after the positioned trigger block and leaves both speaker values at
  // their defaults.
  if (version < 0) return;
  ChunkReader_ReadF32(reader, &speakerValueA);
  ChunkReader_ReadF32(reader, &speakerValueB);
}
