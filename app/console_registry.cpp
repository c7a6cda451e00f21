// The registry of console commands and variables: two name-sorted lists, two
// name-hash indexes, the registration scopes and the typed set and print
// operations of variables.
//
// The indexes are AVL maps, which refuse insertions while they are walked.
// A name registered during such a walk (for example by the destructor of a
// command removed at a level reset) is kept in a small pending list that
// lookups also search, and moves into the map as soon as the walk is over, so
// it is never registered-but-unfindable.
#include "app/console_registry.h"

#include <cstring>

#include "app/console.h"
#include "foundation/containers/avl_map.h"
#include "foundation/text/text_format.h"
#include "foundation/text/text_parse.h"
#include "foundation/text/text_util.h"
#include "foundation/text/utf8.h"

namespace {

// ------------------------------------------------------------ wide text

char16_t* WideDuplicate(const char16_t* s) {
  // The buffer gets one unit more than the text for the terminator, so an empty string still
  // yields a valid one-unit allocation. The caller owns the result and must release it with
  // delete[].
  uint32_t n = WString_Length(s);
  char16_t* copy = new char16_t[n + 1];
  if (n) std::memcpy(copy, s, n * sizeof(char16_t));
  copy[n] = 0;
  return copy;
}

bool IsEmpty(const char16_t* s) { return !s || !s[0]; }

// ------------------------------------------------------------ name index

struct PendingEntry {
  NameHash hash;
  void* object;
  PendingEntry* next;
};

// The index refers to objects but does not own them. A live name sits either in the map or, when
// the map would not take it, in the pending list, so lookups and removals have to consider both.
struct NameIndex {
  AvlMap map;
  PendingEntry* pending = nullptr;
};

// Moves pending entries into the map once no walk is running.
void Index_Flush(NameIndex* index) {
  // While the map is being walked this returns at once, so callers may flush freely from inside a
  // walk callback.
  if (!index->pending || AvlMap_IsIterated(&index->map)) return;
  PendingEntry** link = &index->pending;
  while (PendingEntry* e = *link) {
    // An entry whose object has been nulled is dropped without being inserted, since the test
    // short-circuits before touching the map. A live one is dropped only after the map has
    // accepted it.
    if (!e->object || AvlMap_Insert(&index->map, e->hash, e->object)) {
      *link = e->next;
      delete e;
    } else {
      link = &e->next;  // cannot move (allocation failure): stays findable here
    }
  }
}

// Returns the address of the stored pointer, inside either a map node or a pending entry. Flushing
// deletes pending entries as they move, so the address must not be kept across further registry
// calls.
void** Index_Find(NameIndex* index, NameHash hash) {
  Index_Flush(index);
  void** slot = AvlMap_Find(&index->map, hash);
  if (slot && *slot) return slot;
  // This search also runs when the map has a node with an emptied slot. A name removed and
  // registered again during one walk is in exactly that state: the old node waits for the walk to
  // end while the new object is pending.
  for (PendingEntry* e = index->pending; e; e = e->next) {
    if (e->hash == hash && e->object) return &e->object;
  }
  return nullptr;
}

bool Index_Insert(NameIndex* index, NameHash hash, void* object) {
  Index_Flush(index);
  // A refused insertion has several causes. If the map is being walked, the object goes to the
  // pending list. If it is not, a live slot under the hash means a real duplicate and gives false,
  // while no live slot means the map could not store it, and the pending list takes it.
  if (AvlMap_Insert(&index->map, hash, object)) return true;
  if (!AvlMap_IsIterated(&index->map)) {
    void** slot = AvlMap_Find(&index->map, hash);
    if (slot && *slot) return false;  // present: callers check first
  }
  index->pending = new PendingEntry{hash, object, index->pending};
  return true;
}

void Index_Remove(NameIndex* index, NameHash hash, void* object) {
  // Pending entries are matched by object rather than by hash and are searched first, because an
  // emptied map node with the same hash may exist beside the entry.
  for (PendingEntry** link = &index->pending; *link; link = &(*link)->next) {
    if ((*link)->object == object) {
      PendingEntry* e = *link;
      *link = e->next;
      delete e;
      return;
    }
  }
  void** slot = AvlMap_Find(&index->map, hash);
  // The slot must still hold this very object. A hash now held by another object, or a slot
  // already emptied, is left alone.
  if (!slot || *slot != object) return;
  // During a walk the removal is queued: the emptied slot reads as absent
  // until the walk ends and the node goes.
  *slot = nullptr;
  AvlMap_Remove(&index->map, hash);
}

// Frees the index's own nodes and entries, not the objects they refer to. The map is initialised
// again at the end, so the index accepts names straight away; ConsoleRegistry_Shutdown relies on
// this when a destructor registers something.
void Index_Destroy(NameIndex* index) {
  while (PendingEntry* e = index->pending) {
    index->pending = e->next;
    delete e;
  }
  AvlMap_Destroy(&index->map);
  AvlMap_Init(&index->map, true);
}

// ------------------------------------------------------------ registry state

struct Registry {
  // The two lists hold the objects the registry owns and deletes; the indexes are only a faster
  // way to them. Each registration or removal has to update both the list and its index.
  ConsoleCommand* commands = nullptr;
  ConsoleVariable* variables = nullptr;
  NameIndex commandIndex;
  NameIndex variableIndex;
  // Counts variable registrations and removals only. Commands leave it unchanged.
  uint32_t changeCount = 0;
  ConsoleVarReleaseFn releaser = nullptr;
  // Scopes.
  int32_t currentMask = kConsoleDefaultContextMask;
  ConsoleScope* scopeHead = nullptr;
  int32_t scopeDepth = 0;
};

Registry& R() {
  // The function-local static is built on first use, so a registration made from another file's
  // static initialiser finds a constructed registry whatever the initialisation order.
  static Registry registry;
  return registry;
}

// The shared records refused registrations return. They are reset each time
// they are handed out so what one caller wrote never reaches the next.
struct DummyCommandWords {
  int32_t ownerId;
  int32_t contextMask;
};
// Constant-initialised, so registrations from static initialisers of other
// files may meet them before any dynamic initialisation runs.
constinit DummyCommandWords g_dummyCommand{0, 0};
constinit ConsoleVariable g_dummyVariable{};

int32_t* RejectCommand() {
  g_dummyCommand = {0, 0};
  return &g_dummyCommand.ownerId;
}

ConsoleVariable* RejectVariable() {
  // A help pointer a caller stored here is not ours to free.
  g_dummyVariable = ConsoleVariable();
  return &g_dummyVariable;
}

// The lists keep case-free order: ASCII A-Z folded to lower case, then
// 16-bit code order (so "_" sorts before letters).
template <class T>
void InsertSorted(T** head, T* item) {
  // Walking the address of each link lets insertion at the head work like any other. Inserting "b"
  // into "a", "c" steps past "a", stops at the link to "c" and puts "b" there. An equal name stops
  // the walk too, so the new item lands in front of it.
  T** link = head;
  while (*link && WString_CompareNoCase(item->name, (*link)->name) > 0) link = &(*link)->next;
  item->next = *link;
  *link = item;
}

template <class T>
bool Unlink(T** head, T* item) {
  // Items are compared by address, so the list order does not matter here. Clearing the next
  // pointer stops a removed item from leading back into the list.
  for (T** link = head; *link; link = &(*link)->next) {
    if (*link == item) {
      *link = item->next;
      item->next = nullptr;
      return true;
    }
  }
  return false;
}

ConsoleCommand* FindCommandByHash(NameHash hash) {
  // Console_NameHash gives 0 for an empty name, so 0 is treated as no name and never looked up.
  if (!hash) return nullptr;
  void** slot = Index_Find(&R().commandIndex, hash);
  return slot ? static_cast<ConsoleCommand*>(*slot) : nullptr;
}

ConsoleVariable* FindVariableByHash(NameHash hash) {
  if (!hash) return nullptr;
  void** slot = Index_Find(&R().variableIndex, hash);
  return slot ? static_cast<ConsoleVariable*>(*slot) : nullptr;
}

// ConsoleVariable has no destructor, so its name and help copies have to be released here. The
// value storage belongs to the subsystem that registered it and is left alone.
void FreeVariable(ConsoleVariable* v) {
  delete[] v->name;
  delete[] v->help;
  delete v;
}

// The variable leaves the list and the index before it is freed, because the index removal still
// reads its hash. Raising the count tells callers with a cached pointer to look the variable up
// again.
void RemoveVariable(ConsoleVariable* v) {
  Registry& r = R();
  Unlink(&r.variables, v);
  Index_Remove(&r.variableIndex, v->hash, v);
  ++r.changeCount;
  FreeVariable(v);
}

// The command is fully detached before its destructor runs. A destructor that registers the same
// name therefore finds it free, and a lookup cannot return the object being destroyed.
void RemoveCommand(ConsoleCommand* c) {
  Registry& r = R();
  Unlink(&r.commands, c);
  Index_Remove(&r.commandIndex, c->hash, c);
  delete c;  // a derived destructor may call back into the registry
}

// ------------------------------------------------------------ commands

void SetName(ConsoleCommand* c, const char16_t* name) {
  // Passing the command its own name pointer must do nothing, otherwise the text would be deleted
  // before it is copied.
  if (c->name == name) return;
  delete[] c->name;
  c->name = name ? WideDuplicate(name) : nullptr;
}

// Stores the callback in a type-erased form together with the kind that says how to cast it back.
// A null command passes straight through, so the result can be handed to registration, which
// refuses null.
ConsoleCommand* InitCommand(ConsoleCommand* c, const char16_t* name, ConsoleCommandKind kind, void (*fn)(),
                            void* context, bool withContext) {
  if (!c) return nullptr;
  SetName(c, name);
  c->kind = kind;
  c->callable.function = fn;
  c->callable.context = context;
  c->callable.withContext = withContext ? 1 : 0;
  return c;
}

template <class Fn, class CtxFn, class... A>
bool Invoke(const ConsoleCallable& c, A... args) {
  // The pointer is cast back to the type it had before erasure, as calling it through another
  // function type is undefined. The flag decides the form, not the context pointer, so a callback
  // initialised with a null context still receives that null as its first argument.
  if (c.withContext) return reinterpret_cast<CtxFn>(c.function)(c.context, args...);
  return reinterpret_cast<Fn>(c.function)(args...);
}

// ------------------------------------------------------------ variables

const char16_t* TypeWord(ConsoleVarType type) {
  switch (type) {
    case kConsoleVarBool: return u"boolean";
    case kConsoleVarInt: return u"integer";
    case kConsoleVarFloat: return u"floating point";
    case kConsoleVarString: return u"string";
    default: return u"Var::Invalid";
  }
}

void PrintRange(const ConsoleVariable* v) {
  switch (v->type) {
    case kConsoleVarBool:
      Console_Printf(u"Allowed range of %s: true or false (can also use 0 or 1)", v->name);
      break;
    case kConsoleVarInt:
      Console_Printf(u"Allowed range of %s: [%i,%i]", v->name, v->desc.min.i, v->desc.max.i);
      break;
    case kConsoleVarFloat:
      Console_Printf(u"Allowed range of %s: [%.1f,%.1f]", v->name, double(v->desc.min.f), double(v->desc.max.f));
      break;
    case kConsoleVarString:
      // The stored bound counts the terminator, so a buffer of 32 units is reported as 31
      // characters.
      Console_Printf(u"Allowed length of %s: %d characters", v->name, v->desc.max.i - 1);
      break;
    default:
      break;
  }
}

void PrintCouldNotSet(const ConsoleVariable* v, const char16_t* reason) {
  Console_Printf(u"Could not set %s variable '%s' because value specified was %s.", TypeWord(v->type), v->name,
                 reason);
}

void PrintValue(const ConsoleVariable* v) {
  // A secret string reveals only whether it is empty, and the other types print a fixed mask, so
  // the value itself does not reach the console.
  if (v->secret) {
    if (v->type == kConsoleVarString) {
      const char16_t* s = static_cast<const char16_t*>(v->desc.storage);
      Console_Printf(u"%s: %s", v->name, s[0] ? u"(set)" : u"(not set)");
    } else {
      Console_Printf(u"%s: ****", v->name);
    }
    return;
  }
  switch (v->type) {
    case kConsoleVarBool:
      Console_Printf(u"%s: %s", v->name, *static_cast<const uint8_t*>(v->desc.storage) ? u"true" : u"false");
      break;
    case kConsoleVarInt:
      Console_Printf(u"%s: %i", v->name, *static_cast<const int32_t*>(v->desc.storage));
      break;
    case kConsoleVarFloat:
      Console_Printf(u"%s: %.6f", v->name, double(*static_cast<const float*>(v->desc.storage)));
      break;
    case kConsoleVarString:
      Console_Printf(u"%s: %s", v->name, static_cast<const char16_t*>(v->desc.storage));
      break;
    default:
      break;
  }
}

// Stores a string value; returns false when it had to be cut.
bool SetString(ConsoleVariable* v, const char16_t* text, bool* changed) {
  uint32_t len = WString_Length(text);
  // A text wholly in one pair of double quotes loses them.
  if (len >= 2 && text[0] == u'"' && text[len - 1] == u'"') {
    bool inner = false;
    // Any quote between the outer two keeps the text as typed. "a b" in quotes becomes a b, while
    // "a" "b" stays whole because of its inner quotes. A bare pair of quotes becomes the empty
    // string, which is how a typed line can clear a variable.
    for (uint32_t i = 1; i + 1 < len; ++i) inner |= text[i] == u'"';
    if (!inner) {
      ++text;
      len -= 2;
    }
  }
  char16_t* dst = static_cast<char16_t*>(v->desc.storage);
  // One unit is reserved for the terminator. With a capacity of 8 the room is 7, so a
  // ten-character text stores its first 7 characters and the function returns false.
  uint32_t room = uint32_t(v->desc.max.i) - 1;  // registration keeps max >= 1
  uint32_t n = len < room ? len : room;
  // The old text is read within the buffer only: storage the owner never
  // terminated is simply overwritten.
  uint32_t old = 0;
  while (old <= room && dst[old]) ++old;
  // If no terminator is found, the count ends at room + 1, which can never equal the new length,
  // so the buffer is rewritten. The contents are compared only when the lengths match, which keeps
  // the comparison within both texts.
  bool differs = old != n || std::memcmp(dst, text, n * sizeof(char16_t)) != 0;
  if (differs) {
    // The move tolerates overlap, which matters when the text given points into the variable's own
    // buffer.
    std::memmove(dst, text, n * sizeof(char16_t));
    dst[n] = 0;
    *changed = true;
  }
  // The length is the one left after quote removal, so the quotes do not count towards truncation.
  return len <= room;
}

}  // namespace

// ------------------------------------------------------------ ConsoleCommand

ConsoleCommand::~ConsoleCommand() { delete[] name; }

bool ConsoleCommand::HasCallback() const { return kind != kConsoleCmdNone && callable.function != nullptr; }

bool ConsoleCommand::Execute(const char16_t* parameter, bool helpRequested) {
  if (!HasCallback()) return false;
  const char16_t* p = parameter ? parameter : u"";
  const bool empty = p[0] == 0;
  // An empty parameter leaves the typed value at zero, and this flag lets the callback tell that
  // from a typed 0. For an int command, "" gives 0 with the flag true, "0" gives 0 with it false,
  // and "" with help requested gives 0 with it false.
  const bool noArgument = empty && !helpRequested;
  const char16_t* shown = name ? name : u"";
  // Copy what the callback needs: it may unregister (delete) this command.
  const ConsoleCallable call = callable;
  switch (kind) {
    case kConsoleCmdNoArg:
      return Invoke<ConsoleNoArgFn, ConsoleNoArgCtxFn>(call, helpRequested);
    case kConsoleCmdBool: {
      uint8_t value = 0;
      // Only non-empty text is parsed. Text that does not parse stops the call even when help was
      // requested.
      if (!empty && !WString_ParseBool(p, &value)) {
        Console_Printf(u"%s: ERROR: Invalid parameter (requires a boolean).", shown);
        return false;
      }
      return Invoke<ConsoleBoolArgFn, ConsoleBoolArgCtxFn>(call, value != 0, noArgument, helpRequested);
    }
    // Both integer kinds share the signed 32-bit parser, so the unsigned kind accepts 0 to
    // 2147483647. Its negative check comes before the conversion, since -1 would otherwise arrive
    // as 4294967295.
    case kConsoleCmdInt:
    case kConsoleCmdUInt: {
      int32_t value = 0;
      if (!empty && !WString_ParseInt(p, &value)) {
        Console_Printf(u"%s: ERROR: Invalid parameter (requires an integer).", shown);
        return false;
      }
      if (kind == kConsoleCmdInt) {
        return Invoke<ConsoleIntArgFn, ConsoleIntArgCtxFn>(call, value, noArgument, helpRequested);
      }
      if (value < 0) {
        Console_Printf(u"%s: ERROR: Parameter cannot be negative.", shown);
        return false;
      }
      return Invoke<ConsoleUIntArgFn, ConsoleUIntArgCtxFn>(call, uint32_t(value), noArgument, helpRequested);
    }
    case kConsoleCmdFloat: {
      float value = 0.0f;
      if (!empty && !WString_ParseFloat(p, &value)) {
        Console_Printf(u"%s: ERROR: Invalid parameter (requires a floating-point number).", shown);
        return false;
      }
      return Invoke<ConsoleFloatArgFn, ConsoleFloatArgCtxFn>(call, value, noArgument, helpRequested);
    }
    case kConsoleCmdString: {
      // The converted text lives in this stack frame, so a callback that wants to keep it must
      // copy it.
      char narrow[128];
      Wide_ToUtf8(p, narrow, sizeof narrow);  // at most 127 bytes, whole characters
      return Invoke<ConsoleStringArgFn, ConsoleStringArgCtxFn>(call, static_cast<const char*>(narrow), noArgument,
                                                               helpRequested);
    }
    case kConsoleCmdWideString:
      return Invoke<ConsoleWideStringArgFn, ConsoleWideStringArgCtxFn>(call, p, noArgument, helpRequested);
    default:
      return false;
  }
}

bool ConsoleCommand::AcceptsPlusMinus() const { return kind == kConsoleCmdNoArg || kind == kConsoleCmdBool; }

void ConsoleCommand::GetUsage(char16_t* out, uint32_t size) const {
  if (!out || !size) return;
  const char16_t* text = kind == kConsoleCmdNoArg ? u"+/- To Execute" : kind == kConsoleCmdBool ? u"+ On, - Off" : u"";
  String_FormatWide(out, u"%s", size, 1, text);
}

void ConsoleCommand::GetHelp(char16_t* out, uint32_t size) const {
  if (!out || !size) return;
  const char16_t* shown = name ? name : u"";
  if (kind == kConsoleCmdNoArg) {
    String_FormatWide(out, u"? %s", size, 1, shown);
  } else {
    // The name is passed as an argument rather than as the format, so a percent sign in it is
    // printed literally.
    String_FormatWide(out, u"%s", size, 1, shown);
  }
}

// Each use defines two overloads, one for a plain callback and one with a context. The suffix is
// pasted into the function name and both callback type names, so a new kind needs aliases that
// follow the same naming, and a matching case in ConsoleCommand::Execute.
#define ORVEX_CONSOLE_INIT(Suffix, Kind)                                                                     \
  ConsoleCommand* ConsoleCommand_Init##Suffix(ConsoleCommand* c, const char16_t* name, Console##Suffix##Fn fn) { \
    return InitCommand(c, name, Kind, reinterpret_cast<void (*)()>(fn), nullptr, false);                     \
  }                                                                                                          \
  ConsoleCommand* ConsoleCommand_Init##Suffix(ConsoleCommand* c, const char16_t* name,                       \
                                              Console##Suffix##CtxFn fn, void* context) {                    \
    return InitCommand(c, name, Kind, reinterpret_cast<void (*)()>(fn), context, true);                      \
  }

// Each suffix must be paired with the kind whose case in ConsoleCommand::Execute casts to the same
// callback types. A wrong pair would still compile, because the cast here hides the signature.
ORVEX_CONSOLE_INIT(NoArg, kConsoleCmdNoArg)
ORVEX_CONSOLE_INIT(BoolArg, kConsoleCmdBool)
ORVEX_CONSOLE_INIT(IntArg, kConsoleCmdInt)
ORVEX_CONSOLE_INIT(UIntArg, kConsoleCmdUInt)
ORVEX_CONSOLE_INIT(FloatArg, kConsoleCmdFloat)
ORVEX_CONSOLE_INIT(StringArg, kConsoleCmdString)
ORVEX_CONSOLE_INIT(WideStringArg, kConsoleCmdWideString)
#undef ORVEX_CONSOLE_INIT

// ------------------------------------------------------------ registration

NameHash Console_NameHash(const char16_t* name) {
  if (IsEmpty(name)) return 0;
  char narrow[128];
  uint32_t n = 0;
  // Codes up to 255 keep their low byte and higher ones become "?". Two names that differ only in
  // characters above 255, or only after the first 127 characters, therefore get the same hash, and
  // the registry treats them as one name.
  for (; name[n] && n < 127; ++n) narrow[n] = name[n] < 256 ? char(name[n]) : '?';
  narrow[n] = 0;
  return NameHash_Compute(narrow);
}

int32_t* Console_RegisterCommand(const char16_t* name, ConsoleCommand* command) {
  // Commands and variables share one set of names, so the hash is checked against both indexes
  // before anything on the object changes.
  if (IsEmpty(name) || !command) return RejectCommand();
  NameHash hash = Console_NameHash(name);
  // Hash 0 means "absent" to every lookup: such a name could never be found.
  if (!hash || FindCommandByHash(hash) || FindVariableByHash(hash)) return RejectCommand();
  // Linking an object a second time would overwrite its next pointer and break the list, and the
  // hash checks cannot notice it when the new name differs.
  for (ConsoleCommand* c = R().commands; c; c = c->next) {
    if (c == command) return RejectCommand();  // already registered under another name
  }
  Registry& r = R();
  // The registered name replaces the one given at initialisation, so the list order, the messages
  // and the hash all follow the same text.
  SetName(command, name);
  command->hash = hash;
  command->ownerId = 0;
  command->contextMask = r.currentMask;
  // The index comes first because it can refuse. The list is then still untouched and needs no
  // undoing.
  if (!Index_Insert(&r.commandIndex, hash, command)) return RejectCommand();
  InsertSorted(&r.commands, command);
  return &command->ownerId;
}

int32_t* Console_RegisterNewCommand(const char16_t* name, ConsoleCommand* command) {
  int32_t* word = Console_RegisterCommand(name, command);
  if (Console_IsRejected(word)) delete command;
  return word;
}

// Rejection is recognised by address, so whatever callers write into the shared word does not
// affect the answer.
bool Console_IsRejected(const int32_t* ownerWord) { return ownerWord == &g_dummyCommand.ownerId; }

bool Console_UnregisterCommand(ConsoleCommand* command) {
  if (!command) return false;
  // The pointer is only compared until it is found in the list, so one that is not registered
  // gives false without being dereferenced.
  for (ConsoleCommand* c = R().commands; c; c = c->next) {
    if (c == command) {
      RemoveCommand(command);
      return true;
    }
  }
  return false;
}

ConsoleCommand* Console_FindCommand(const char16_t* name) {
  if (IsEmpty(name)) return nullptr;
  return FindCommandByHash(Console_NameHash(name));
}

ConsoleCommand* Console_FirstCommand() { return R().commands; }

ConsoleVarDesc ConsoleVarDesc_Bool(bool* storage) {
  ConsoleVarDesc d;
  d.storage = storage;
  d.min.i = 0;
  d.max.i = 1;
  return d;
}

ConsoleVarDesc ConsoleVarDesc_Int(int32_t* storage, int32_t min, int32_t max) {
  ConsoleVarDesc d;
  d.storage = storage;
  d.min.i = min;
  d.max.i = max;
  return d;
}

ConsoleVarDesc ConsoleVarDesc_Float(float* storage, float min, float max) {
  ConsoleVarDesc d;
  d.storage = storage;
  d.min.f = min;
  d.max.f = max;
  return d;
}

ConsoleVarDesc ConsoleVarDesc_String(char16_t* storage, int32_t capacity) {
  ConsoleVarDesc d;
  d.storage = storage;
  d.min.i = 0;
  d.max.i = capacity;
  return d;
}

// Unlike RejectVariable, this does not reset the record, so it can be used for a plain address
// comparison.
ConsoleVariable* Console_RejectedVariable() { return &g_dummyVariable; }

ConsoleVariable* Console_RegisterVariable(const char16_t* name, ConsoleVarType type, const ConsoleVarDesc& desc,
                                          int32_t ownerId, bool failIfExists) {
  if (IsEmpty(name) || !desc.storage) return RejectVariable();
  if (type < kConsoleVarBool || type > kConsoleVarString) return RejectVariable();
  // A string needs room for its terminator, or "at most max - 1" underflows.
  if (type == kConsoleVarString && desc.max.i < 1) return RejectVariable();
  NameHash hash = Console_NameHash(name);
  // A command holding the name is a final refusal. The releaser below is consulted only about an
  // existing variable.
  if (!hash || FindCommandByHash(hash)) return RejectVariable();
  Registry& r = R();
  if (FindVariableByHash(hash)) {
    // The releaser is asked only when the caller permits replacement and one is installed.
    if (failIfExists || !r.releaser || !r.releaser(name, type)) return RejectVariable();
    if (FindVariableByHash(hash)) return RejectVariable();  // the releaser did not free the name
  }
  ConsoleVariable* v = new ConsoleVariable;
  v->ownerId = ownerId;
  v->contextMask = r.currentMask;
  v->desc = desc;
  v->name = WideDuplicate(name);
  v->type = type;
  v->hash = hash;
  // The variable is not yet in the list at this point, so freeing it is all the clean-up a refusal
  // needs.
  if (!Index_Insert(&r.variableIndex, hash, v)) {
    FreeVariable(v);
    return RejectVariable();
  }
  InsertSorted(&r.variables, v);
  ++r.changeCount;
  return v;
}

void ConsoleVariable_SetHelp(ConsoleVariable* variable, const char* text) {
  // The dummy is reset by plain assignment, which would lose an allocated help text, so none is
  // ever attached to it.
  if (!variable || variable == &g_dummyVariable) return;
  delete[] variable->help;
  variable->help = nullptr;
  if (text) {
    size_t n = std::strlen(text);
    variable->help = new char[n + 1];
    std::memcpy(variable->help, text, n + 1);
  }
}

bool Console_UnregisterVariable(const char16_t* name) {
  if (IsEmpty(name)) return false;
  // This compares whole names without regard to case instead of using the hash, so a name that
  // merely shares another's hash does not remove it. The loop must end after the removal, because
  // the variable holding the next link has been freed.
  for (ConsoleVariable* v = R().variables; v; v = v->next) {
    if (WString_EqualNoCase(v->name, name)) {
      RemoveVariable(v);
      return true;
    }
  }
  return false;
}

ConsoleVariable* Console_FindVariable(const char16_t* name) {
  if (IsEmpty(name)) return nullptr;
  return FindVariableByHash(Console_NameHash(name));
}

ConsoleVariable** Console_FindVariableByHash(NameHash hash) {
  if (!hash) return nullptr;
  return reinterpret_cast<ConsoleVariable**>(Index_Find(&R().variableIndex, hash));
}

ConsoleVariable* Console_FirstVariable() { return R().variables; }

// Compare this for inequality with a remembered value, as the unsigned counter can wrap.
uint32_t Console_ChangeCount() { return R().changeCount; }

void Console_SetVariableReleaser(ConsoleVarReleaseFn fn) { R().releaser = fn; }

// ------------------------------------------------------------ set and print

bool Console_SetVariableFromText(const char16_t* name, const char16_t* text, bool* ok) {
  // The flag is cleared first, so it reads false on the early returns too. The return value says
  // whether there was a settable variable, and the flag says whether the text was accepted in
  // full.
  if (ok) *ok = false;
  ConsoleVariable* v = Console_FindVariable(name);
  if (!v || v->readOnly) return false;
  const char16_t* t = text ? text : u"";
  bool changed = false;
  bool good = true;
  switch (v->type) {
    case kConsoleVarBool: {
      uint8_t value = 0;
      if (!WString_ParseBool(t, &value)) {
        PrintCouldNotSet(v, u"invalid");
        good = false;
        break;
      }
      uint8_t* store = static_cast<uint8_t*>(v->desc.storage);
      // The values are compared as truth values, so a stored byte other than 0 or 1 counts as true
      // and setting true over it is no change.
      if ((*store != 0) != (value != 0)) {
        *store = value ? 1 : 0;
        changed = true;
      }
      break;
    }
    case kConsoleVarInt: {
      int32_t value = 0;
      // The parser refuses what does not fit 32 bits, so nothing wraps into range.
      if (!WString_ParseInt(t, &value)) {
        PrintCouldNotSet(v, u"invalid");
        good = false;
        break;
      }
      // Both bounds are permitted values. With a range of [1,65535], 1 is stored, while 0 prints
      // the reason and the range and leaves the old value in place.
      if (value < v->desc.min.i || value > v->desc.max.i) {
        PrintCouldNotSet(v, u"outside permitted range");
        PrintRange(v);
        good = false;
        break;
      }
      int32_t* store = static_cast<int32_t*>(v->desc.storage);
      if (*store != value) {
        *store = value;
        changed = true;
      }
      break;
    }
    case kConsoleVarFloat: {
      float value = 0.0f;
      if (!WString_ParseFloat(t, &value)) {
        PrintCouldNotSet(v, u"invalid");
        good = false;
        break;
      }
      // The test is a negated "inside" check because a NaN fails every ordered comparison, so
      // asking whether it is below the minimum or above the maximum would let it through.
      if (!(value >= v->desc.min.f && value <= v->desc.max.f)) {  // a NaN is outside
        PrintCouldNotSet(v, u"outside permitted range");
        PrintRange(v);
        good = false;
        break;
      }
      float* store = static_cast<float*>(v->desc.storage);
      // The bytes are compared, not the numbers, so going from 0.0 to -0.0 counts as a change.
      if (std::memcmp(store, &value, sizeof value) != 0) {
        *store = value;
        changed = true;
      }
      break;
    }
    case kConsoleVarString:
      // A string that is too long is still stored in its cut form and can raise the changed flag,
      // even though the ok result is false.
      if (!SetString(v, t, &changed)) {
        Console_Printf(u"Truncated setting of %s variable '%s' because value specified was %s.", u"string", v->name,
                       u"too long");
        PrintRange(v);
        good = false;
      }
      break;
    default:
      Console_Printf(u"Could not set %s variable '%s' because value specified was %s.", u"Var::Invalid", v->name,
                     u"Trying to set data to an invalid Var Type.");
      good = false;
      break;
  }
  // The flag is raised after the new value is in place, and only when the value differs. Nothing
  // here clears it; that is left to whoever watches it.
  if (changed && v->changedFlag) *v->changedFlag = 1;
  if (ok) *ok = good;
  return true;
}

bool Console_PrintVariable(const char16_t* name) {
  ConsoleVariable* v = Console_FindVariable(name);
  if (!v) return false;
  PrintValue(v);
  return true;
}

bool Console_PrintVariableRange(const char16_t* name) {
  ConsoleVariable* v = Console_FindVariable(name);
  if (!v) return false;
  PrintRange(v);
  return true;
}

namespace {
// Sends values set from code through the same path as typed text, so the read-only check, the
// range check, the messages and the changed flag all apply. An absent or read-only variable gives
// false because the flag is cleared on entry.
bool SetFromNumberText(const char* name, const char16_t* valueText) {
  char16_t wideName[128];
  String_FormatWide(wideName, u"%S", 128, 1, name);
  bool ok = false;
  Console_SetVariableFromText(wideName, valueText, &ok);
  return ok;
}
}  // namespace

bool Console_SetBoolVariable(const char* name, bool value) {
  char16_t text[32];
  String_FormatWide(text, u"%d", 32, 1, value ? 1 : 0);
  return SetFromNumberText(name, text);
}

bool Console_SetIntVariable(const char* name, int32_t value) {
  char16_t text[32];
  String_FormatWide(text, u"%d", 32, 1, value);
  return SetFromNumberText(name, text);
}

bool Console_SetFloatVariable(const char* name, float value) {
  char16_t text[64];
  // The value passes through text with six decimals, so 0.1234567 is set as 0.123457. The longest
  // finite float takes 47 characters in this form, which fits the buffer.
  String_FormatWide(text, u"%f", 64, 1, double(value));
  return SetFromNumberText(name, text);
}

// ------------------------------------------------------------ scopes

ConsoleScope::ConsoleScope(int32_t mask) : contextMask(mask) {
  // The registry keeps the address of this object, so the scope must stay where it is until it is
  // popped.
  Registry& r = R();
  previous = r.scopeHead;
  r.scopeHead = this;
  r.currentMask = mask;
  ++r.scopeDepth;
}

ConsoleScope::~ConsoleScope() { ConsoleScope_Destroy(this); }

void ConsoleScope_Pop(ConsoleScope* scope) {
  if (!scope || scope->popped) return;
  scope->popped = 1;
  Registry& r = R();
  // ConsoleRegistry_Shutdown sets the depth to 0 even if scopes are still open. Their later pops
  // must not take it below zero, and instead land in the default branch that follows.
  if (r.scopeDepth > 0) --r.scopeDepth;
  if (r.scopeDepth == 0) {
    r.currentMask = kConsoleDefaultContextMask;
    r.scopeHead = nullptr;
  } else if (r.scopeHead == scope) {
    // Popping the newest scope brings back the mask of the one it was opened inside, or the
    // default mask if there is none.
    r.scopeHead = scope->previous;
    r.currentMask = scope->previous ? scope->previous->contextMask : kConsoleDefaultContextMask;
  }
  // A newer scope that still points at this one (popped out of order) links
  // past it, so the scopes still open keep their order and masks.
  for (ConsoleScope* s = r.scopeHead; s; s = s->previous) {
    // With scopes A, B and C opened in that order with masks 1, 2 and 4, popping B first keeps C
    // newest with mask 4 and links C to A. Popping C then restores mask 1 rather than reaching for
    // B, which may no longer exist.
    if (s->previous == scope) {
      s->previous = scope->previous;
      break;
    }
  }
  scope->previous = nullptr;
}

void ConsoleScope_Destroy(ConsoleScope* scope) { ConsoleScope_Pop(scope); }

int32_t Console_CurrentContextMask() { return R().currentMask; }

// ------------------------------------------------------------ lifecycle

namespace {
// Walks the command index (so a destructor that registers a name meets the
// walk and takes the pending path) and removes owner-1 commands.
void ResetLevelCommand(uint32_t, void** slot, void*) {
  // A slot may already be empty, because the destructor of a command visited earlier can
  // unregister one the walk has yet to reach.
  ConsoleCommand* c = static_cast<ConsoleCommand*>(*slot);
  if (c && c->ownerId == 1) RemoveCommand(c);
}
}  // namespace

void ConsoleRegistry_ResetLevel() {
  Registry& r = R();
  AvlMap_ForEachAll(&r.commandIndex.map, &ResetLevelCommand, nullptr);
  // The walk is over, so names registered by destructors can now move from the pending list into
  // the map before the list pass below.
  Index_Flush(&r.commandIndex);
  // What the walk could not see (pending entries given owner 1 meanwhile).
  for (ConsoleCommand* c = r.commands; c;) {
    ConsoleCommand* next = c->next;
    if (c->ownerId == 1) {
      RemoveCommand(c);
      // The saved next command may itself have been deleted by that destructor, so the pass starts
      // again from the head instead of following it.
      next = r.commands;  // the destructor may have changed the list
    }
    c = next;
  }
  for (ConsoleVariable* v = r.variables; v;) {
    // Freeing a variable runs no outside code, so the saved next pointer stays valid and no
    // restart is needed, unlike for commands.
    ConsoleVariable* next = v->next;
    if (v->ownerId == 1) RemoveVariable(v);
    v = next;
  }
}

void ConsoleRegistry_Shutdown() {
  Registry& r = R();
  // Destructors may register again: repeat a few rounds, then stop.
  for (int round = 0; round < 8 && (r.commands || r.variables); ++round) {
    // Both lists are detached and both indexes emptied before anything is deleted. A command
    // destructor that calls back then sees an empty registry, cannot unregister and so delete
    // twice an object still waiting here, and whatever it registers lands in new lists for the
    // next round.
    ConsoleCommand* commands = r.commands;
    ConsoleVariable* variables = r.variables;
    r.commands = nullptr;
    r.variables = nullptr;
    Index_Destroy(&r.commandIndex);
    Index_Destroy(&r.variableIndex);
    while (ConsoleVariable* v = variables) {
      variables = v->next;
      FreeVariable(v);
      // The counter keeps rising through shutdown and is not reset, so callers that cached a
      // variable notice that it has gone.
      ++r.changeCount;
    }
    while (ConsoleCommand* c = commands) {
      commands = c->next;
      c->next = nullptr;
      delete c;
    }
  }
  r.currentMask = kConsoleDefaultContextMask;
  r.scopeHead = nullptr;
  r.scopeDepth = 0;
  RejectVariable();
}
