/*
 * Starts, stops, resumes and saves a named cutscene from a level entity, and plays it through a
 * runtime object on the receiving side. The controller drives a cutscene with physical actors
 * directly through the control service; for others it sends class messages to its own GUID, which
 * the runtime object carries out. The controller keeps a playing flag and a play time of its own,
 * and joins the update set when there is a start, a resume or a running cutscene to follow. When
 * playback ends, the runtime object of the host or of an offline game sends message 4 back to that
 * GUID.
 */
#include "entity/engine_classes/presentation/cutscene_controller.h"

#include <cstring>
#include <new>

#include "entity/core/entity_set.h"
#include "entity/core/guid_table.h"
#include "entity/engine_classes/core/class_object_table.h"
#include "entity/engine_classes/core/update_set.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/clock.h"
#include "game/cameras/cutscene/cutscene_loader.h"
#include "game/cameras/cutscene/cutscene_player.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"

namespace {
// Cutscene player flags the controller reads.
constexpr uint32_t kCutscenePlayerIgnoresDuration = 0x2;
constexpr uint32_t kCutscenePlayerAutoStart = 0x8;

// The loaded cutscenes of the cutscene player. One whose actors are
// physical objects is played directly by the controller; a playing
// cutscene is stepped by the update registry it joined.
class PlayerCutsceneControl : public CutsceneControlService {
 public:
  // A hash of 0 stands for no cutscene and is not looked up.
  void* Find(uint32_t nameHash) override { return nameHash ? CutsceneRegistry_Find(nameHash) : nullptr; }
  bool IsPlaying(void* c) override { return P(c)->playing != 0; }
  float Time(void* c) override { return P(c)->time; }
  float Duration(void* c) override { return P(c)->length; }
  bool IgnoresDuration(void* c) override { return (P(c)->cutsceneFlags & kCutscenePlayerIgnoresDuration) != 0; }
  bool StartsAutomatically(void* c) override { return (P(c)->cutsceneFlags & kCutscenePlayerAutoStart) != 0; }
  bool PlaysDirectly(void* c) override { return P(c)->physicalActors != 0; }
  void Start(void* c, bool stepNow) override { CutscenePlayer_Start(P(c), stepNow); }
  void Stop(void* c) override { CutscenePlayer_Stop(P(c)); }
  void Seek(void* c, float time) override { CutscenePlayer_Seek(P(c), time); }
  bool SelectByHash(void* c, uint32_t hash) override { return CutscenePlayer_FindCameraActor(P(c), hash); }
  uint32_t EventMask(void* c) override { return uint32_t(P(c)->optionMask); }
  void SetEventMask(void* c, uint32_t mask) override { P(c)->optionMask = int32_t(mask); }
  void RunOneOffTracks(void* c) override { CutscenePlayer_RunTracksOnce(P(c), kCutsceneOneOffTrack); }
  void RunEnd(void* c) override { P(c)->RunMessageScript(); }
  void StartHere(void* c, float time, uint32_t mask, bool statistics, bool settle, bool) override {
    // The player keeps the camera itself for a quiet start past the end.
    CutscenePlayer_StartFromMessage(P(c), time, int32_t(mask), settle ? 0x2 : 0x0, statistics);
  }

 private:
  // The service interface passes untyped handles. Here each must be a CutscenePlayer that Find
  // returned, so a handle from another service must not reach these methods.
  static CutscenePlayer* P(void* c) { return static_cast<CutscenePlayer*>(c); }
};
PlayerCutsceneControl g_playerCutsceneControl;
CutsceneControlService* g_cutsceneControl = &g_playerCutsceneControl;

// The controller keeps no handle but looks its cutscene up by name at each use, so callers must
// expect null when it is not loaded.
void* CtlFind(CutsceneController* c) { return g_cutsceneControl->Find(String_NameHash(&c->cutsceneName)); }

// The in-set bit guards against a second insertion, so callers may join without asking first.
void CtlJoinUpdates(CutsceneController* c) {
  if (c->regFlags & kEntityRegInUpdateSet) return;
  EntitySet_InsertEntity(EntitySets_Update(), c);
  c->regFlags |= kEntityRegInUpdateSet | kEntityRegWantsUpdates;
}

void CtlLeaveUpdates(CutsceneController* c) {
  EngineClass_LeaveUpdateSet(c);
  c->regFlags &= ~kEntityRegWantsUpdates;
}

// A class message of the controller to its own GUID through the local object
// (which the host replicates); nothing when the pool is empty.
bool CtlSend(CutsceneController* c, uint16_t type, const void* payload, uint16_t size) {
  NetMessage* m = NetMessage_Alloc(type, size, kCutsceneControllerClassId, payload);
  if (!m) return false;
  m->destination = kNetDestLocalObject;
  m->target = c->guid;
  m->flags |= kNetMessageReliable;
  return NetMessage_Route(m, true, true);
}

// The payload holds the hash at byte 0, the time at 4, the event mask at 8 and the flags at 12;
// the runtime object reads the same offsets, so both must change together. A caller that does not
// care whether the message went out passes null for sent.
void CtlSendStart(CutsceneController* c, uint16_t type, uint32_t hash, float time, uint32_t mask, uint8_t flags,
                  bool* sent) {
  uint8_t p[kCutsceneStartBytes] = {};
  std::memcpy(p, &hash, 4);
  std::memcpy(p + 4, &time, 4);
  std::memcpy(p + 8, &mask, 4);
  p[12] = flags;
  const bool ok = CtlSend(c, type, p, sizeof p);
  if (sent) *sent = ok;
}

// A missing or short payload gives false and leaves out untouched. Bytes past the fourth are
// ignored.
bool CtlWord(const NetMessage* m, uint32_t* out) {
  if (!m->payload || m->payloadLength < 4) return false;
  std::memcpy(out, m->payload, 4);
  return true;
}

// The bit mirrors membership of the set: joining twice inserts once, and leaving when not a member
// does nothing.
void RuntimeJoinUpdates(CutsceneRuntime* o) {
  if (o->runtimeFlags & kRuntimeInUpdateSet) return;
  EntitySet_InsertRuntime(EntitySets_RuntimeUpdate(), o);
  o->runtimeFlags |= kRuntimeInUpdateSet;
}

void RuntimeLeaveUpdates(CutsceneRuntime* o) {
  if (!(o->runtimeFlags & kRuntimeInUpdateSet)) return;
  EntitySet_RemoveRuntimeBoth(EntitySets_RuntimeUpdate(), o);
  o->runtimeFlags &= ~kRuntimeInUpdateSet;
}
}  // namespace

CutsceneControlService* CutsceneControl_Get() { return g_cutsceneControl; }
// Null brings the built-in service back. The pointer is kept without ownership, so the service
// must outlive its use. A runtime object that has resolved its cutscene holds a handle of the
// service it asked, so install before that happens.
void CutsceneControl_Install(CutsceneControlService* service) {
  g_cutsceneControl = service ? service : &g_playerCutsceneControl;
}

ClassObjectTable* CutsceneController_Table() {
  static ClassObjectTable table;
  static bool made = ClassObjectTable_Init(&table, 16);
  (void)made;
  return &table;
}

CutsceneController* CutsceneController_FindByGuid(EntityGuid guid) {
  return static_cast<CutsceneController*>(ClassObjectTable_Find(CutsceneController_Table(), guid));
}

// ---- the controller ------------------------------------------------------------

CutsceneController::CutsceneController(EntityGuid id) : Entity(kCutsceneControllerClassId, id) {
  ClassObjectTable_Insert(CutsceneController_Table(), this);
  // From here on the controller is found by GUID through its class table, not through the general
  // one.
  Entity_RemoveFromGuidTable(this);
}

CutsceneController::~CutsceneController() {
  // Only direct playback is stopped here. A cutscene played through messages belongs to the
  // runtime object, whose own destructor stops it.
  if (flags & kCutsceneCtlPlaying) {
    void* c = CtlFind(this);
    if (c && g_cutsceneControl->PlaysDirectly(c) && g_cutsceneControl->IsPlaying(c)) g_cutsceneControl->Stop(c);
  }
  ClassObjectTable_Remove(CutsceneController_Table(), this);
}

Entity* CutsceneController_Create(EntityGuid guid) { return new (std::nothrow) CutsceneController(guid); }

bool CutsceneController::HandleMessage(NetMessage* m) { return CutsceneController_HandleMessage(this, m); }
void CutsceneController::Update() { CutsceneController_Update(this); }
void CutsceneController::Load(ChunkReader* r) { CutsceneController_Load(this, r); }
void CutsceneController::Save(ChunkWriter* w) { CutsceneController_Save(this, w); }

bool CutsceneController_HandleMessage(CutsceneController* c, NetMessage* m) {
  if (!m) return false;
  CutsceneControlService* svc = g_cutsceneControl;
  switch (m->type) {
    case 3:
    case 19: {
      float start = 0.0f;
      if (m->type == 19) {
        // A short start time is dropped whole.
        if (!m->payload || m->payloadLength < 4) return true;
        std::memcpy(&start, m->payload, 4);
      }
      if (c->flags & kCutsceneCtlDisabled) return true;
      // The playing flag may be out of date, so it is refreshed before it is tested; otherwise a
      // cutscene that had run out could not be started again. A request during playback is
      // accepted but changes nothing, even with another start time.
      CutsceneController_RefreshState(c);
      if (!(c->flags & kCutsceneCtlPlaying)) CutsceneController_Start(c, false, start);
      return true;
    }
    case 4: {
      if (c->flags & kCutsceneCtlDisabled) return true;
      // Message 4 stops a direct cutscene on the spot and passes the stop on for others. The
      // playing flag falls either way, and the next update then leaves the update set.
      void* cs = CtlFind(c);
      if (cs && svc->PlaysDirectly(cs)) svc->Stop(cs);
      else CtlSend(c, 4, nullptr, 0);
      c->flags &= ~kCutsceneCtlPlaying;
      return true;
    }
    case 22:
    case 23: {
      uint32_t n = 0;
      if (!CtlWord(m, &n)) return true;
      // Event numbers count from 1: 1 gives bit 0 and 32 gives bit 31. The mask keeps the shift in
      // range, so 33 comes round to bit 0 and 0 lands on bit 31.
      const uint32_t bit = 1u << ((n - 1) & 31);
      if (m->type == 22) c->eventMask |= bit;
      else c->eventMask &= ~bit;
      // The controller's own mask has changed already and goes along with the next start; this
      // step brings the change to the player now.
      void* cs = CtlFind(c);
      if (cs && svc->PlaysDirectly(cs)) svc->SetEventMask(cs, c->eventMask);
      else CtlSend(c, 164, &c->eventMask, 4);
      return true;
    }
    case 84: {
      uint32_t hash = 0;
      if (!CtlWord(m, &hash)) return true;
      void* cs = CtlFind(c);
      if (cs && svc->PlaysDirectly(cs)) {
        if (svc->IsPlaying(cs) && hash != 0) svc->SelectByHash(cs, hash);
      } else if (NetMessage* copy = NetMessage_Clone(m)) {
        // The forwarding flag and the new address go on a copy, leaving m as it arrived. If no
        // copy can be made, the message still counts as handled.
        copy->flags |= kNetMessageForwarded;
        copy->destination = kNetDestLocalObject;
        if (c->guid != kEntityGuidNone) copy->target = c->guid;
        NetMessage_Route(copy, true, true);
      }
      return true;
    }
    case 160: {
      // Message 160 is answered with a start message 161 that carries time 0 and the player's own
      // mask, not the controller's. The result is false when the cutscene is not loaded or the
      // message could not be sent; a direct cutscene needs no message and counts as handled.
      const uint32_t hash = NameHash_Compute(String_Text(&c->cutsceneName));
      void* cs = svc->Find(hash);
      if (!cs) return false;
      if (svc->PlaysDirectly(cs)) return true;
      bool sent = false;
      CtlSendStart(c, 161, hash, 0.0f, svc->EventMask(cs), svc->StartsAutomatically(cs) ? 1 : 0, &sent);
      return sent;
    }
    default:
      return false;
  }
}

// Takes one of three ways: skipping, direct playback or a start message. When the controller is
// disabled or the cutscene is not loaded it returns before touching any flag, so a no-camera
// request stays set.
void CutsceneController_Start(CutsceneController* c, bool stepNow, float startTime) {
  if (c->flags & kCutsceneCtlDisabled) return;
  void* cs = CtlFind(c);
  if (!cs) return;
  CutsceneControlService* svc = g_cutsceneControl;
  // Skipping runs the one-off tracks and the end script at once, under the controller's mask.
  // Nothing plays, so the playing flag is not raised and no updates are joined.
  if (c->flags & kCutsceneCtlSkip) {
    svc->SetEventMask(cs, c->eventMask);
    svc->RunOneOffTracks(cs);
    svc->RunEnd(cs);
  } else {
    if (svc->PlaysDirectly(cs)) {
      // A cutscene already playing is left as it is. Otherwise the mask is set before the seek, so
      // the seek runs under the controller's mask, and a start time of 0 needs no seek.
      if (!svc->IsPlaying(cs)) {
        svc->Start(cs, true);
        svc->SetEventMask(cs, c->eventMask);
        if (startTime != 0.0f) svc->Seek(cs, startTime);
      }
    } else {
      // Bit 0x2 is the one the runtime object reads back, as its quiet start.
      uint8_t flags = stepNow ? 0x1 : 0x0;
      if (c->flags & kCutsceneCtlNoCamera) flags |= 0x2;
      CtlSendStart(c, 162, String_NameHash(&c->cutsceneName), startTime, c->eventMask, flags, nullptr);
    }
    c->flags |= kCutsceneCtlPlaying;
    CtlJoinUpdates(c);
    c->playTime = svc->Time(cs);
  }
  // Both flags hold for one start, so they are dropped once it has been carried out.
  c->flags &= ~(kCutsceneCtlResume | kCutsceneCtlNoCamera);
}

void CutsceneController_RefreshState(CutsceneController* c) {
  // While a resume is pending the player has not been started again since loading. Asking it now
  // would find it idle and clear the playing flag, and the resume would be lost.
  if (!(c->flags & kCutsceneCtlPlaying) || (c->flags & kCutsceneCtlResume)) return;
  void* cs = CtlFind(c);
  if (!cs) return;
  CutsceneControlService* svc = g_cutsceneControl;
  // For direct playback and in a running net game the player itself is asked, and its time
  // replaces the one kept here.
  if (svc->PlaysDirectly(cs) || NetGame_IsRunning()) {
    if (svc->IsPlaying(cs)) {
      c->playTime = svc->Time(cs);
    } else {
      c->flags &= ~kCutsceneCtlPlaying;
    }
  } else {
    // Offline, a cutscene played through messages counts as finished once
    // the time the controller kept reaches its duration.
    const float duration = svc->Duration(cs);
    // With a duration of 30, a kept time of 30.02 counts as finished. A duration of 0 or a player
    // that ignores its duration does not end this way.
    if (duration != 0.0f && !svc->IgnoresDuration(cs) && c->playTime >= duration) c->flags &= ~kCutsceneCtlPlaying;
  }
  // A finished cutscene goes back to time 0, so a save made afterwards does not carry the old
  // time.
  if (!(c->flags & kCutsceneCtlPlaying)) c->playTime = 0.0f;
}

void CutsceneController_Update(CutsceneController* c) {
  // The time is advanced before the checks below, so a resume in this update includes the step: a
  // stored 12.0 and a step of 0.5 resume at 12.5.
  if (c->flags & kCutsceneCtlPlaying) c->playTime += GameClock_Step();
  if (c->flags & kCutsceneCtlStartCheck) {
    // The flag is cleared before the lookup, so the automatic start is tried once; a cutscene not
    // loaded at this moment is not tried again. The early return leaves the controller in the
    // update set until the next update.
    c->flags &= ~kCutsceneCtlStartCheck;
    void* cs = CtlFind(c);
    if (!cs) return;
    if (g_cutsceneControl->StartsAutomatically(cs)) CutsceneController_Start(c, true, 0.0f);
  }
  if (c->flags & kCutsceneCtlResume) {
    c->flags &= ~kCutsceneCtlResume;
    // The playing flag was restored from the save, so the start is called without the test for
    // playing that messages 3 and 19 make.
    if (c->flags & kCutsceneCtlPlaying) CutsceneController_Start(c, false, c->playTime);
    c->flags &= ~kCutsceneCtlNoCamera;
  }
  // With nothing playing there is nothing left to follow. A later start joins the update set
  // again.
  if (!(c->flags & kCutsceneCtlPlaying)) CtlLeaveUpdates(c);
}

// Fields are read by version: the base block from 7, flags from 1, play time from 4, event mask
// from 5. A version newer than known returns before any field is changed.
void CutsceneController_Load(CutsceneController* c, ChunkReader* r) {
  uint32_t v = 0;
  ChunkReader_ReadU32(r, &v);
  if (v > kCutsceneControllerVersion) return;
  if (v >= 7) c->Entity::Load(r);
  ChunkReader_ReadStringOwned(r, &c->cutsceneName);
  if (v >= 1) ChunkReader_ReadU32(r, &c->flags);
  else c->flags = kCutsceneCtlStartCheck;
  // Of version 1 flags just the start check is kept, while version 2 loses the stored bit. Version
  // 0 has no flags word and gets the start check.
  if (v == 1) c->flags &= kCutsceneCtlStartCheck;
  if (v == 2) c->flags &= ~kCutsceneCtlStored;
  c->playTime = 0.0f;
  if (v >= 4) ChunkReader_ReadF32(r, &c->playTime);
  c->eventMask = 0xFFFFFFFFu;
  if (v >= 5) {
    // Version 5 has a mask word whose value is not used: the mask stays all ones, and only from
    // version 6 on does the stored value count.
    uint32_t mask = 0;
    ChunkReader_ReadU32(r, &mask);
    if (v >= 6) c->eventMask = mask;
  }
  if (void* cs = CtlFind(c)) g_cutsceneControl->SetEventMask(cs, c->eventMask);
  // The resume flag is worked out from the playing flag and not taken from the stored word, so a
  // cutscene saved while playing is started again by the first update.
  if (c->flags & kCutsceneCtlPlaying) c->flags |= kCutsceneCtlResume;
  else c->flags &= ~kCutsceneCtlResume;
  c->flags &= ~kCutsceneCtlNoCamera;
  // The first update starts or resumes it.
  if (c->flags & (kCutsceneCtlStartCheck | kCutsceneCtlResume)) CtlJoinUpdates(c);
}

void CutsceneController_Save(CutsceneController* c, ChunkWriter* w) {
  // Refreshing first keeps a cutscene that has ended since the last check from being saved as
  // playing, and brings the play time up to date where the player is asked.
  CutsceneController_RefreshState(c);
  ChunkWriter_WriteU32(w, kCutsceneControllerVersion);
  c->Entity::Save(w);
  ChunkWriter_WriteString(w, &c->cutsceneName);
  ChunkWriter_WriteU32(w, c->flags);
  ChunkWriter_WriteF32(w, c->playTime);
  ChunkWriter_WriteU32(w, c->eventMask);
}

// ---- the runtime object ------------------------------------------------------

CutsceneRuntime::CutsceneRuntime(EntityGuid id) : EntityCore(kCutsceneControllerClassId, id), PlacedObject(id) {}

CutsceneRuntime::~CutsceneRuntime() {
  if (cutsceneHash) {
    // The cutscene is looked up again by hash instead of through the kept handle, so one that is
    // no longer registered comes back as null and is passed over.
    void* c = g_cutsceneControl->Find(cutsceneHash);
    if (c && g_cutsceneControl->IsPlaying(c)) g_cutsceneControl->Stop(c);
  }
  RuntimeLeaveUpdates(this);
}

RuntimeObject* CutsceneRuntime_Construct() { return new (std::nothrow) CutsceneRuntime(kEntityGuidNone); }

bool CutsceneRuntime::HandleMessage(NetMessage* m) { return CutsceneRuntime_HandleMessage(this, m); }
void CutsceneRuntime::Update() { CutsceneRuntime_Update(this); }

bool CutsceneRuntime_HandleMessage(CutsceneRuntime* o, NetMessage* m) {
  if (!m) return false;
  CutsceneControlService* svc = g_cutsceneControl;
  switch (m->type) {
    case 161:
    case 162: {
      // Short starts are dropped whole.
      if (!m->payload || m->payloadLength < kCutsceneStartBytes) return true;
      const uint8_t* p = static_cast<const uint8_t*>(m->payload);
      uint32_t hash, mask;
      float time;
      std::memcpy(&hash, p, 4);
      std::memcpy(&time, p + 4, 4);
      std::memcpy(&mask, p + 8, 4);
      const uint8_t flags = p[12];
      // The first start that finds its cutscene fixes it for this object, and the hashes of later
      // starts are ignored. A failed lookup returns false and leaves the object unresolved, so the
      // next start tries again.
      if (!o->resolved) {
        o->cutscene = svc->Find(hash);
        o->cutsceneHash = hash;
        if (!o->cutscene) return false;
        o->resolved = 1;
      }
      // A repeated start during playback does not restart the cutscene or change its mask.
      if (svc->IsPlaying(o->cutscene)) return true;
      // Message 161 starts from 0 whatever time it carries, and it alone asks for statistics.
      const float t = m->type == 161 ? 0.0f : time;
      const bool quiet = (flags & 0x2) != 0;
      const float duration = svc->Duration(o->cutscene);
      // A quiet start at or past the end sets this: time 30 of a duration of 30 does, time 10 does
      // not. A duration of 0 rules it out.
      const bool suppress = quiet && t >= duration && duration != 0.0f && !svc->IgnoresDuration(o->cutscene);
      svc->StartHere(o->cutscene, t, mask, m->type == 161, quiet, suppress);
      o->playing = 1;
      RuntimeJoinUpdates(o);
      return true;
    }
    // This may also arrive after the cutscene has ended by itself; then there is nothing to stop,
    // and just the update set is left.
    case 4:
      if (o->cutscene && svc->IsPlaying(o->cutscene)) {
        svc->Stop(o->cutscene);
        o->playing = 0;
      }
      RuntimeLeaveUpdates(o);
      return true;
    case 163:
      return true;
    case 164: {
      uint32_t mask = 0;
      // Before the first start there is no handle to set a mask on, so an early mask is dropped;
      // the start message brings its own.
      if (CtlWord(m, &mask) && o->resolved) svc->SetEventMask(o->cutscene, mask);
      return true;
    }
    case 84: {
      uint32_t hash = 0;
      if (CtlWord(m, &hash) && o->cutscene && svc->IsPlaying(o->cutscene) && hash != 0)
        svc->SelectByHash(o->cutscene, hash);
      return true;
    }
    default:
      return false;
  }
}

void CutsceneRuntime_Update(CutsceneRuntime* o) {
  if (!o->playing) return;
  CutsceneControlService* svc = g_cutsceneControl;
  if (o->cutscene && svc->IsPlaying(o->cutscene)) {
    svc->FrameStep(o->cutscene);
    return;
  }
  // Cleared before the message goes out, so the end is reported once and a later update returns at
  // the top.
  o->playing = 0;
  // Ended here: the machine that owns the game state tells its controller.
  if (NetGame_IsHost() || !NetGame_IsNetworked()) {
    if (NetMessage* m = NetMessage_Alloc(4, 0, kCutsceneControllerClassId, nullptr)) {
      // The controller and the runtime object share one GUID, so addressing the stop to it reaches
      // the controller, which clears its playing flag.
      m->destination = o->guid;
      m->target = o->guid;
      NetMessage_Route(m, true, true);
    }
  }
  // This runs on clients too, which send nothing. The next start joins the set again.
  RuntimeLeaveUpdates(o);
}
