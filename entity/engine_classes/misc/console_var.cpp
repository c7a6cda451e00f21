/*
 * Keeps one console variable per name shared between level data, network messages and the console.
 * A ConsoleVar entity decides when a value should change and sends it as message 88; the
 * ConsoleVarBinding with the same GUID receives it, looks the variable up by name hash and applies
 * the operation. One binding owns the storage the console points at, and others of that name act
 * through the console's entry. Bindings read on the loader thread wait in a locked list until
 * ConsoleVarBinding_InstallLoaded registers them. A binding type of -1 means unbound throughout.
 */
#include "entity/engine_classes/misc/console_var.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "app/console.h"
#include "app/console_registry.h"
#include "entity/engine_classes/core/engine_class_net.h"
#include "entity/engine_classes/engine_classes.h"
#include "entity/engine_classes/logic/counted_trigger.h"
#include "entity/engine_classes/logic/time_trigger.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/time/clock.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "resources/async_loader.h"

namespace {
uint32_t ConsoleVarBindingKey(const void* item) { return static_cast<const ConsoleVarBinding*>(item)->guid; }

// The name as wide text (bytes taken as they are), at most 256 characters.
void ConsoleVarWide(const char* name, char16_t (&out)[kConsoleVarNameMax + 1]) {
  uint32_t n = 0;
  // The cast through uint8_t stops a signed char from being sign-extended: byte 0xE9 becomes
  // 0x00E9, not 0xFFE9. A null name gives an empty string.
  for (; name && name[n] && n < kConsoleVarNameMax; ++n) out[n] = char16_t(uint8_t(name[n]));
  out[n] = 0;
}

// The console's key of a name: what Console_FindVariableByHash looks up.
uint32_t ConsoleVarHash(const char* name) {
  char16_t wide[kConsoleVarNameMax + 1];
  ConsoleVarWide(name, wide);
  return Console_NameHash(wide);
}

// Frees the old name before copying, so text must not point into b->name. Empty text or a failed
// allocation leaves the binding with no name and hash 0, which ConsoleVarBinding_Variable treats
// as unbound. An owner must be unregistered first, because name and hash are the only way back to
// its console entry.
void ConsoleVarBindingSetName(ConsoleVarBinding* b, const char* text, uint32_t length) {
  Heap_Free(b->name);
  b->name = nullptr;
  b->nameHash = 0;
  if (!text || length == 0) return;
  b->name = static_cast<char*>(Heap_Alloc(length + 1));
  if (!b->name) return;
  std::memcpy(b->name, text, length);
  b->name[length] = 0;
  b->nameHash = ConsoleVarHash(b->name);
}

// Pending bindings are still in the table, so each walk and lookup has to filter them out with
// this.
bool ConsoleVarBindingLive(ConsoleVarBinding* b) { return !EntityCore_IsPending(b->Core()); }

// The live binding that owns the variable of a name hash (null: none).
ConsoleVarBinding* ConsoleVarBindingOwnerOf(uint32_t hash) {
  HashSetWalk walk(ConsoleVarBinding_Table());
  while (void* item = walk.Next()) {
    auto* b = static_cast<ConsoleVarBinding*>(item);
    if (ConsoleVarBindingLive(b) && b->owner && b->nameHash == hash) return b;
  }
  return nullptr;
}

// A binding known only from a 153 reaches only a variable that it or a
// level-data binding registered.
bool ConsoleVarBindingMayReach(ConsoleVarBinding* b) {
  // Level data and the owner pass at once. Otherwise the owner of the same name decides, and a
  // variable without an owning binding is refused, which covers the variables the engine
  // registered itself.
  if (b->fromLevel || b->owner) return true;
  ConsoleVarBinding* owner = ConsoleVarBindingOwnerOf(b->nameHash);
  return owner && owner->levelVariable;
}

bool ConsoleVarIsNumber(int32_t type) { return type == kConsoleVarBool || type == kConsoleVarInt || type == kConsoleVarFloat; }

// The name block of the body: u32 length with its zero, the bytes, zero
// bytes to the next multiple of 4 of the stream. A length past what is left
// ends the body here; a name longer than 256 characters keeps its first 256.
bool ConsoleVarReadName(ChunkReader* reader, ConsoleVarBinding* binding, EntityGuid guid) {
  uint32_t n = 0;
  ChunkReader_ReadU32(reader, &n);
  // Checked before any byte is read. Skipping the rest and returning false makes both Load methods
  // stop here and keep the values they have for the later fields.
  if (n > ChunkReader_BytesAvailable(reader)) {
    Console_PrintfNarrow("ConsoleVar %u: a name of %u bytes runs past the body; ignored", guid, n);
    ChunkReader_SkipChecked(reader, uint32_t(ChunkReader_BytesAvailable(reader)));
    return false;
  }
  char text[kConsoleVarNameMax + 1];
  // The buffer has no room for a terminator when 256 characters are kept, so the length is counted
  // below and passed on explicitly. Characters past the limit are still skipped, to keep the
  // stream in step.
  const uint32_t keep = n > kConsoleVarNameMax ? kConsoleVarNameMax : n;
  if (keep && !ChunkReader_ReadChecked(reader, text, keep)) return false;
  if (n > keep) ChunkReader_SkipChecked(reader, n - keep);
  uint32_t length = 0;
  while (length < keep && text[length]) ++length;
  if (binding) ConsoleVarBindingSetName(binding, text, length);
  // Example: if the name ends at stream position 18, 18 & 3 is 2 and 2 bytes are skipped; at 20
  // the outer mask turns 4 into 0. ConsoleVar::Save pads by the same rule.
  const uint32_t pad = (4u - (reader->Tell() & 3u)) & 3u;
  if (pad) ChunkReader_SkipChecked(reader, pad);
  return true;
}

// Plain function for EngineClass_SendState to call. The downcast holds because SendRuntimeCreate
// passes it along with a ConsoleVar.
void ConsoleVarWriteCreation(Entity* entity, ChunkWriter* writer) { static_cast<ConsoleVar*>(entity)->WriteCreation(writer); }

// A NaN fails both comparisons and comes back unchanged, so callers must reject it first.
double ConsoleVarClampD(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The bindings the loader thread made, in the order it read them, until the
// main thread registers them; a binding destroyed first leaves the list.
struct ConsoleVarPending {
  // Guards the list between the loader thread, which appends, and the main thread, which takes the
  // whole list.
  std::mutex lock;
  std::vector<ConsoleVarBinding*> bindings;
};
ConsoleVarPending& ConsoleVarPendingList() {
  static ConsoleVarPending pending;
  return pending;
}

// Called from the destructor; without it ConsoleVarBinding_InstallLoaded would register a freed
// pointer. Erasing in place keeps the reading order of the rest.
void ConsoleVarBindingForget(ConsoleVarBinding* b) {
  if (!b->registerPending) return;
  ConsoleVarPending& p = ConsoleVarPendingList();
  std::lock_guard<std::mutex> hold(p.lock);
  for (size_t i = 0; i < p.bindings.size(); ++i)
    if (p.bindings[i] == b) {
      p.bindings.erase(p.bindings.begin() + long(i));
      break;
    }
  b->registerPending = false;
}
}  // namespace

// ---- ConsoleVar --------------------------------------------------------------

ClassObjectTable* ConsoleVar_Table() {
  static ClassObjectTable table;
  // The static initializer runs the table's set-up once, on the first call, before a caller can
  // see the table.
  static bool made = ClassObjectTable_Init(&table, 16);
  (void)made;
  return &table;
}

ConsoleVar::ConsoleVar(EntityGuid id) : Entity(kConsoleVarClassId, id) { ClassObjectTable_Insert(ConsoleVar_Table(), this); }

ConsoleVar::~ConsoleVar() { ClassObjectTable_Remove(ConsoleVar_Table(), this); }

Entity* ConsoleVar_Create(EntityGuid guid) { return new (std::nothrow) ConsoleVar(guid); }

// Reads the same body as ConsoleVarBinding::Load, so the two must change together. The type is
// kept as read here, while the binding turns unsupported types into -1.
void ConsoleVar::Load(ChunkReader* reader) {
  uint32_t version = 0;
  ChunkReader_ReadU32(reader, &version);
  Entity::Load(reader);
  ChunkReader_ReadI32(reader, &type);
  // The name is the binding's: the entity reads past it.
  if (!ConsoleVarReadName(reader, nullptr, guid)) return;
  if (version >= 1) {
    ChunkReader_ReadU32(reader, &sourceGuid);
    ChunkReader_ReadU32(reader, &flags);
  }
}

void ConsoleVar::Save(ChunkWriter* writer) {
  ChunkWriter_WriteU32(writer, kConsoleVarVersion);
  Entity::Save(writer);
  ChunkWriter_WriteI32(writer, type);
  // The entity keeps no name of its own. Without a live, named binding a length of 0 is written,
  // which reads back as an empty name.
  ConsoleVarBinding* b = ConsoleVarBinding_FindById(guid);
  const uint32_t length = b && b->name ? uint32_t(std::strlen(b->name)) : 0u;
  ChunkWriter_WriteU32(writer, length ? length + 1 : 0u);
  for (uint32_t i = 0; i < length; ++i) ChunkWriter_WriteU8(writer, uint8_t(b->name[i]));
  if (length) ChunkWriter_WriteU8(writer, 0);
  while (writer->Tell() & 3u) ChunkWriter_WriteU8(writer, 0);
  ChunkWriter_WriteU32(writer, sourceGuid);
  ChunkWriter_WriteU32(writer, flags);
}

// Field order must match ConsoleVarBinding::ReadCreation.
void ConsoleVar::WriteCreation(ChunkWriter* writer) {
  ChunkWriter_WriteI32(writer, type);
  ChunkWriter_WriteU32(writer, flags);
  ConsoleVarBinding* b = ConsoleVarBinding_FindById(guid);
  ChunkWriter_WriteCString(writer, b ? b->name : nullptr);
}

void ConsoleVar::SendRuntimeCreate(uint32_t playerId, bool) {
  // A request aimed at this very machine is dropped; one for every player goes through.
  if (playerId != kEngineClassEveryPlayer && NetGame_Get() && playerId == NetGame_LocalPlayerId()) return;
  EngineClass_SendState(this, playerId, true, &ConsoleVarWriteCreation);
}

bool ConsoleVar::HandleMessage(NetMessage* message) {
  // The copy is readdressed, so the received message stays as it was. The message counts as
  // handled even when the copy could not be made.
  if (message && message->type == kConsoleVarMessageChange) {
    // On to the binding of this GUID on every machine.
    NetMessage* m = NetMessage_Clone(message);
    if (m) {
      m->flags |= kNetMessageReliable | kNetMessageForwarded;
      m->destination = kNetDestLocalObject;
      m->target = guid;
      NetMessage_Route(m, true, true);
    }
    // A change passed on here also restarts the client's send interval in ConsoleVar_SendSet.
    lastSendTime = GameClock_Time();
    return true;
  }
  return Entity_HandleMessage(this, message);
}

bool ConsoleVar_SendSet(ConsoleVar* e, float value, bool forced) {
  const float now = GameClock_Time();
  // Example: after a send at 5.00 s, a client's unforced call at 5.05 s is refused and one at 5.15
  // s goes out. A refused time is not lost, since Update compares again and sends the then current
  // value.
  if (!forced && NetGame_IsNetworked() && !NetGame_IsHost() && now - e->lastSendTime < kConsoleVarClientSendInterval)
    return false;
  // Byte 0 is the operation, bytes 1 to 3 are zero and the float starts at byte 4, as
  // ConsoleVarBinding::HandleMessage reads it.
  uint8_t payload[8] = {kConsoleVarOpSet, 0, 0, 0};
  std::memcpy(payload + 4, &value, 4);
  NetMessage* m = NetMessage_Alloc(kConsoleVarMessageChange, 8, kConsoleVarClassId, payload);
  if (!m) return false;
  // A time may be sent unreliably because a newer one follows while the timer runs; a count may
  // not change again, so its message must arrive.
  if (forced) m->flags |= kNetMessageReliable;
  else m->flags &= ~kNetMessageReliable;
  m->destination = kNetDestLocalObject;
  m->target = e->guid;
  NetMessage_Route(m, true, true);
  e->lastSendTime = now;
  return true;
}

void ConsoleVar::Update() {
  ConsoleVarBinding* b = ConsoleVarBinding_FindById(guid);
  ConsoleVariable* v = b ? ConsoleVarBinding_Variable(b) : nullptr;
  Entity* source = sourceGuid != kEntityGuidNone ? Entity_FindByGuid(sourceGuid) : nullptr;
  if (source && v) {
    bool haveValue = false, count = false;
    float mirrored = 0.0f;
    if (source->IsA(kTimeTriggerClassId)) {
      auto* t = static_cast<TimeTrigger*>(source);
      // With a duration of 30 and 12 remaining, the elapsed mode mirrors 18 and the other mode 12.
      mirrored = (flags & kConsoleVarMirrorElapsed) ? t->duration - t->remaining : t->remaining;
      haveValue = true;
    } else if (source->IsA(kCountedTriggerClassId)) {
      mirrored = float(static_cast<CountedTrigger*>(source)->count);
      haveValue = count = true;
    }
    if (haveValue) {
      // Compared in the variable's own type, so that rounding does not cause endless sends: an int
      // holding 12 already matches a timer at 12.3, and the next message goes out once the time
      // rounds to 11.
      bool same = true;
      if (v->type == kConsoleVarBool) same = *static_cast<bool*>(v->desc.storage) == (mirrored != 0.0f);
      else if (v->type == kConsoleVarInt)
        same = double(*static_cast<int32_t*>(v->desc.storage)) == std::nearbyint(double(mirrored));
      else if (v->type == kConsoleVarFloat) same = *static_cast<float*>(v->desc.storage) == mirrored;
      if (!same) ConsoleVar_SendSet(this, mirrored, count);
    }
  }
  // Runs with or without a source, so a change made from the console or by another message fires
  // the links too.
  if (v && v->type == kConsoleVarBool) {
    const bool now = *static_cast<bool*>(v->desc.storage);
    // The last seen state lives in a bit of flags, which is saved and sent with the entity, so a
    // reloaded entity does not fire again for a state it had already reported. With the bit clear,
    // a variable that is already true fires key 2 on the first update.
    if (now != ((flags & kConsoleVarLastBool) != 0)) {
      if (now) flags |= kConsoleVarLastBool;
      else flags &= ~kConsoleVarLastBool;
      EngineClass_FireEventLinks(this, now ? 2 : 4);
    }
  }
}

// ---- the operations on a variable --------------------------------------------

bool ConsoleVariable_Apply(ConsoleVariable* v, uint8_t op, float x) {
  // NaN is refused for every operation, even toggle, which does not use x. Infinity is let through
  // and ends at a limit of the range.
  if (!v || !v->desc.storage || op > kConsoleVarOpToggle || std::isnan(x)) return false;
  bool changed = false;
  if (v->type == kConsoleVarBool) {
    bool* s = static_cast<bool*>(v->desc.storage);
    bool next = *s;
    // Add and multiply have no effect on a bool.
    if (op == kConsoleVarOpSet) next = x != 0.0f;
    else if (op == kConsoleVarOpToggle) next = !*s;
    changed = next != *s;
    *s = next;
  } else if (v->type == kConsoleVarInt) {
    int32_t* s = static_cast<int32_t*>(v->desc.storage);
    // Worked out in double, which holds every int32 exactly, so the result cannot overflow before
    // it is clamped. With a maximum of 100, 60 times 2 gives 120 and stores 100; doubling again
    // stores 100 once more and reports no change.
    const double cur = *s;
    double next = cur;
    if (op == kConsoleVarOpSet) next = std::nearbyint(double(x));
    else if (op == kConsoleVarOpAdd) next = cur + std::nearbyint(double(x));
    else if (op == kConsoleVarOpMultiply) next = std::nearbyint(cur * double(x));
    else next = cur == 0 ? 1 : 0;
    // Zero times infinity is NaN, and converting that to an integer is undefined.
    if (std::isnan(next)) return false;
    const int32_t clamped = int32_t(ConsoleVarClampD(next, v->desc.min.i, v->desc.max.i));
    changed = clamped != *s;
    *s = clamped;
  } else if (v->type == kConsoleVarFloat) {
    float* s = static_cast<float*>(v->desc.storage);
    const float cur = *s;
    float next = cur;
    if (op == kConsoleVarOpSet) next = x;
    else if (op == kConsoleVarOpAdd) next = cur + x;
    else if (op == kConsoleVarOpMultiply) next = cur * x;
    else next = cur == 0.0f ? 1.0f : 0.0f;
    // Must come before the clamp, whose comparisons would let NaN through into the variable.
    if (std::isnan(next)) return false;
    // The range applies to toggle as well: with limits 2 to 5, toggling 3 gives 0 and stores 2.
    next = next < v->desc.min.f ? v->desc.min.f : (next > v->desc.max.f ? v->desc.max.f : next);
    changed = next != cur;
    *s = next;
  }
  // Set only on a real change, so writing the same value again does not wake whoever watches the
  // flag.
  if (changed && v->changedFlag) *v->changedFlag = 1;
  return changed;
}

// ---- ConsoleVarBinding --------------------------------------------------------

HashSet* ConsoleVarBinding_Table() {
  static HashSet table;
  static bool made = HashSet_Init(&table, 16, &ConsoleVarBindingKey);
  (void)made;
  return &table;
}

ConsoleVarBinding* ConsoleVarBinding_FindById(EntityGuid guid) {
  auto* b = static_cast<ConsoleVarBinding*>(HashSet_Find(ConsoleVarBinding_Table(), guid));
  return b && ConsoleVarBindingLive(b) ? b : nullptr;
}

ConsoleVarBinding::ConsoleVarBinding(EntityGuid id) : EntityCore(kConsoleVarClassId, id), RuntimeObject(id) {
  ownState = 1;
  inheritedState = 1;
  HashSet_Add(ConsoleVarBinding_Table(), this);
}

// The order matters: first the loader's list drops the pointer, then the console stops using this
// object's storage, and the table entry goes last. Unregister therefore still meets this binding
// in its walk and has to skip it.
ConsoleVarBinding::~ConsoleVarBinding() {
  ConsoleVarBindingForget(this);
  ConsoleVarBinding_Unregister(this);
  HashSet_Remove(ConsoleVarBinding_Table(), this);
}

void ConsoleVarBinding::Load(ChunkReader* reader) {
  uint32_t version = 0;
  ChunkReader_ReadU32(reader, &version);
  // The base record belongs to the entity; it is read and freed here just to move the stream past
  // it.
  EntityBaseRecord base;
  EntityCore_ReadBase(reader, &base);
  EntityBaseRecord_Free(&base);
  ChunkReader_ReadI32(reader, &type);
  if (!ConsoleVarIsNumber(type)) type = -1;
  if (!ConsoleVarReadName(reader, this, guid)) return;
  if (version >= 1) {
    // The source GUID is of use to the entity alone, but must be read to reach the flags behind
    // it.
    uint32_t source = 0;
    ChunkReader_ReadU32(reader, &source);
    ChunkReader_ReadU32(reader, &flags);
  }
}

bool ConsoleVarBinding::ReadCreation(ChunkReader* reader) {
  // Read into locals first, so a refused payload leaves the binding as it was.
  int32_t t = -1;
  uint32_t f = 0;
  if (ChunkReader_BytesAvailable(reader) < 12) return false;
  ChunkReader_ReadI32(reader, &t);
  ChunkReader_ReadU32(reader, &f);
  char text[kConsoleVarNameMax + 4];
  ChunkReader_ReadString(reader, text, sizeof text);
  uint32_t length = 0;
  while (length < kConsoleVarNameMax && text[length]) ++length;
  text[length] = 0;
  if (fromLevel && (!name || std::strcmp(name, text) != 0)) {
    Console_PrintfNarrow("ConsoleVar %u: an announcement names \"%s\", not this level's \"%s\"; ignored", guid, text,
                         name ? name : "");
    return false;
  }
  // With an unchanged name the variable, its value and its ownership stay, so a repeated
  // announcement does not reset it.
  if (!name || std::strcmp(name, text) != 0) {
    // A new name: the variable of the old one is handed over or removed
    // first, so none is left over this binding's storage.
    ConsoleVarBinding_Unregister(this);
    ConsoleVarBindingSetName(this, text, length);
  }
  type = ConsoleVarIsNumber(t) ? t : -1;
  flags = f;
  return true;
}

RuntimeObject* ConsoleVarBinding_CreateFromChunk(EntityGuid guid, ChunkReader* reader) {
  auto* b = new (std::nothrow) ConsoleVarBinding(guid);
  if (!b) return nullptr;
  // Set before registering, because ConsoleVarBinding_Register uses it to decide what the binding
  // may reach and whether its variable counts as level data's.
  b->fromLevel = true;
  b->Load(reader);
  if (!Loader_OnThread()) {
    ConsoleVarBinding_Register(b);
    return b;
  }
  ConsoleVarPending& p = ConsoleVarPendingList();
  std::lock_guard<std::mutex> hold(p.lock);
  // The binding can already be found by GUID at this point, but has no part in the console until
  // ConsoleVarBinding_InstallLoaded runs.
  p.bindings.push_back(b);
  b->registerPending = true;
  return b;
}

void ConsoleVarBinding_InstallLoaded() {
  std::vector<ConsoleVarBinding*> loaded;
  {
    ConsoleVarPending& p = ConsoleVarPendingList();
    std::lock_guard<std::mutex> hold(p.lock);
    // Taking the list in one swap keeps the lock short and leaves it free while the console is
    // called. Order counts: the first binding of a new name becomes its owner and later ones bind
    // to that variable.
    loaded.swap(p.bindings);
    for (ConsoleVarBinding* b : loaded) b->registerPending = false;
  }
  for (ConsoleVarBinding* b : loaded) ConsoleVarBinding_Register(b);
}

RuntimeObject* ConsoleVarBinding_Create(NetMessage* message) {
  if (!message || message->type != 153) return nullptr;
  auto* b = new (std::nothrow) ConsoleVarBinding(message->target);
  if (!b) return nullptr;
  // Reads the payload and registers in one go. The binding is returned even when the payload is
  // refused, and then stays unbound with type -1.
  b->HandleMessage(message);
  return b;
}

void ConsoleVarBinding_Register(ConsoleVarBinding* b) {
  if (b->type == -1 || !b->name || !b->name[0]) return;
  ConsoleVariable** slot = Console_FindVariableByHash(b->nameHash);
  // An existing variable is bound to, not replaced. This is also the path of an owner that
  // registers again, which finds its own entry.
  if (slot && *slot) {
    ConsoleVariable* v = *slot;
    if (!ConsoleVarBindingMayReach(b) || (v->secret && !b->owner)) {
      Console_PrintfNarrow("ConsoleVar %u: \"%s\" is not a variable level data may drive; not bound", b->guid,
                           b->name);
      b->type = -1;
      return;
    }
    // The existing variable's type wins: a binding declared float on an int variable becomes int.
    b->type = ConsoleVarIsNumber(v->type) ? v->type : -1;
    // An owner's value is the variable's storage already; others take a copy of the current value.
    if (!b->owner && b->type != -1) {
      if (b->type == kConsoleVarBool) b->value.b = *static_cast<bool*>(v->desc.storage);
      else if (b->type == kConsoleVarInt) b->value.i = *static_cast<int32_t*>(v->desc.storage);
      else b->value.f = *static_cast<float*>(v->desc.storage);
    }
    return;
  }
  char16_t wide[kConsoleVarNameMax + 1];
  ConsoleVarWide(b->name, wide);
  ConsoleVarDesc desc;
  b->value = ConsoleVarValue{};
  if (b->type == kConsoleVarBool) {
    b->value.b = false;
    desc = ConsoleVarDesc_Bool(&b->value.b);
  } else if (b->type == kConsoleVarInt) {
    // The full int range, so add and multiply stop at the ends instead of wrapping.
    desc = ConsoleVarDesc_Int(&b->value.i, INT32_MIN, INT32_MAX);
  } else {
    // The limits are the largest finite floats, so an infinite value is stored as the nearest of
    // them.
    desc = ConsoleVarDesc_Float(&b->value.f, -3.4028235e38f, 3.4028235e38f);
  }
  ConsoleVariable* v = Console_RegisterVariable(wide, ConsoleVarType(b->type), desc, 0, true);
  // Owner stays false here, so a later Unregister does not remove a variable this binding never
  // had.
  if (Console_IsRejected(v)) {
    b->type = -1;
    return;
  }
  b->owner = true;
  b->levelVariable = b->fromLevel;
}

// Hands an owned variable to another live binding of the same name, or removes it from the console
// when there is none. Either way the console no longer points into this binding afterwards, which
// must hold before it is destroyed or renamed.
void ConsoleVarBinding_Unregister(ConsoleVarBinding* b) {
  if (b->owner && b->name) {
    ConsoleVarBinding* heir = nullptr;
    {
      HashSetWalk walk(ConsoleVarBinding_Table());
      while (void* item = walk.Next()) {
        auto* o = static_cast<ConsoleVarBinding*>(item);
        if (o != b && ConsoleVarBindingLive(o) && !o->owner && o->nameHash == b->nameHash && o->name &&
            o->type != -1) {
          heir = o;
          break;
        }
      }
    }
    ConsoleVariable** slot = Console_FindVariableByHash(b->nameHash);
    if (heir && slot && *slot) {
      heir->owner = true;
      heir->levelVariable = b->levelVariable;
      // The value moves along before the storage pointer is switched, so the console sees no
      // change. The union's members share one address, which makes &value right for each type.
      heir->value = b->value;
      (*slot)->desc.storage = &heir->value;
    } else {
      char16_t wide[kConsoleVarNameMax + 1];
      ConsoleVarWide(b->name, wide);
      Console_UnregisterVariable(wide);
    }
  }
  // The name is released last because the removal above still needs it. With owner cleared, a
  // second call, such as the destructor's after a rename, leaves the console alone.
  Heap_Free(b->name);
  b->name = nullptr;
  b->type = -1;
  b->nameHash = 0;
  b->owner = false;
  b->levelVariable = false;
}

bool ConsoleVarBinding_ReleaseName(const char16_t* name, int32_t type) {
  if (!name || !name[0] || type == -1) return false;
  const uint32_t hash = Console_NameHash(name);
  HashSetWalk walk(ConsoleVarBinding_Table());
  while (void* item = walk.Next()) {
    auto* b = static_cast<ConsoleVarBinding*>(item);
    if (!ConsoleVarBindingLive(b) || b->nameHash != hash || !b->owner || b->type == -1) continue;
    ConsoleVariable** slot = Console_FindVariableByHash(hash);
    // If the console keeps the variable, ownership stays as well, since the storage is still in
    // use.
    if (!slot || !*slot || !Console_UnregisterVariable((*slot)->name)) return false;
    // Unlike Unregister, this looks for no heir and keeps name, hash and type. A level-data
    // binding can thus drive whatever non-secret number variable is registered under the name
    // next.
    b->owner = false;
    b->levelVariable = false;
    return true;
  }
  return false;
}

// Looked up afresh on each use instead of keeping a pointer, because the variable may have been
// removed, released or registered anew since. The access checks are repeated for the same reason.
ConsoleVariable* ConsoleVarBinding_Variable(ConsoleVarBinding* b) {
  if (b->type == -1 || !b->nameHash) return nullptr;
  ConsoleVariable** slot = Console_FindVariableByHash(b->nameHash);
  if (!slot || !*slot || !ConsoleVarIsNumber((*slot)->type)) return nullptr;
  if (!ConsoleVarBindingMayReach(b) || ((*slot)->secret && !b->owner)) return nullptr;
  return *slot;
}

bool ConsoleVarBinding::HandleMessage(NetMessage* message) {
  if (message && message->type == kConsoleVarMessageChange) {
    // 8 bytes {op, 3 reserved, f32}; shorter ones and unknown operations are dropped.
    if (!message->payload || message->payloadLength < 8) return true;
    const uint8_t* p = static_cast<const uint8_t*>(message->payload);
    if (p[0] > kConsoleVarOpToggle) return true;
    ConsoleVariable* v = ConsoleVarBinding_Variable(this);
    // A dropped request still returns true, so it does not fall through to the general handler.
    if (!v || v->readOnly) return true;
    float x = 0.0f;
    // Copied bytewise, as the payload need not be aligned for a float.
    std::memcpy(&x, p + 4, 4);
    ConsoleVariable_Apply(v, p[0], x);
    return true;
  }
  if (message && message->type == 153) {
    // A missing payload counts as length 0, which ReadCreation refuses as too short.
    const uint32_t n = message->payload ? message->payloadLength : 0u;
    MemReadStream s(static_cast<const uint8_t*>(message->payload), n);
    ChunkReader_EnterBody(&s, n);
    if (ReadCreation(&s)) ConsoleVarBinding_Register(this);
    return true;
  }
  return RuntimeObject_HandleMessage(this, message);
}
