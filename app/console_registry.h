// The console registry: named commands (a callback with one typed argument)
// and named typed variables (storage owned by the registering subsystem),
// reached by menu pages, HUD elements, scripts and the remote console through
// Console_Execute (app/console.h).
//
// Registering a command (the registry owns the object once it is accepted):
//
//   static bool Clear_Command(bool helpRequested) { ...; return true; }
//   ConsoleScope scope(1);               // context mask of what follows
//   Console_RegisterNewCommand(u"Clear",
//       ConsoleCommand_InitNoArg(new ConsoleCommand, u"Clear", &Clear_Command));
//
// Console_RegisterNewCommand deletes the object when the name is refused;
// Console_RegisterCommand leaves a refused object with the caller. Both return
// the command's owner word (set it to 1 for a command that goes at the next
// level reset) or a shared dummy word that may be written harmlessly.
//
// Registering a variable over outside storage:
//
//   static int32_t g_maxBlocks = 64;
//   ConsoleVariable* v = Console_RegisterVariable(u"Containers.MaxPhysicsBlocks",
//       kConsoleVarInt, ConsoleVarDesc_Int(&g_maxBlocks, 1, 65535));
//   v->readOnly = 1;                     // safe on the dummy too
//   ConsoleVariable_SetHelp(v, "Most physics blocks per container.");
//
// A refused variable registration returns Console_RejectedVariable(), a dummy
// that is not registered: writes through it change nothing registered.
// Names are identified by their 32-bit name hash (ASCII case folded), so names
// that differ only in case are the same name. Main thread only.
#pragma once
#include <cstdint>

#include "foundation/text/name_hash.h"

// ---------------------------------------------------------------- commands

enum ConsoleCommandKind : int32_t {
  kConsoleCmdNone = -1,  // not initialised: no callback
  kConsoleCmdNoArg = 0,
  kConsoleCmdBool = 1,
  kConsoleCmdInt = 2,
  kConsoleCmdUInt = 3,  // non-negative int
  kConsoleCmdFloat = 4,
  kConsoleCmdString = 5,      // narrow (UTF-8) text, at most 127 bytes
  kConsoleCmdWideString = 6,  // the wide parameter as typed
};

// Callbacks. `noArgument` is true when the parameter was empty and help was
// not asked (callbacks print their current value then); `helpRequested` asks
// them to print their own help. The result is the command's success.
using ConsoleNoArgFn = bool (*)(bool helpRequested);
using ConsoleBoolArgFn = bool (*)(bool value, bool noArgument, bool helpRequested);
using ConsoleIntArgFn = bool (*)(int32_t value, bool noArgument, bool helpRequested);
using ConsoleUIntArgFn = bool (*)(uint32_t value, bool noArgument, bool helpRequested);
using ConsoleFloatArgFn = bool (*)(float value, bool noArgument, bool helpRequested);
using ConsoleStringArgFn = bool (*)(const char* value, bool noArgument, bool helpRequested);
using ConsoleWideStringArgFn = bool (*)(const char16_t* value, bool noArgument, bool helpRequested);
// The same with a context pointer given at initialisation.
using ConsoleNoArgCtxFn = bool (*)(void* context, bool helpRequested);
using ConsoleBoolArgCtxFn = bool (*)(void* context, bool value, bool noArgument, bool helpRequested);
using ConsoleIntArgCtxFn = bool (*)(void* context, int32_t value, bool noArgument, bool helpRequested);
using ConsoleUIntArgCtxFn = bool (*)(void* context, uint32_t value, bool noArgument, bool helpRequested);
using ConsoleFloatArgCtxFn = bool (*)(void* context, float value, bool noArgument, bool helpRequested);
using ConsoleStringArgCtxFn = bool (*)(void* context, const char* value, bool noArgument, bool helpRequested);
using ConsoleWideStringArgCtxFn = bool (*)(void* context, const char16_t* value, bool noArgument,
                                           bool helpRequested);

// The wrapped callback of a command; `function` is cast back by the kind.
struct ConsoleCallable {
  void (*function)() = nullptr;
  void* context = nullptr;
  uint8_t withContext = 0;
};

// One command. Subsystems may derive from it to run their own Execute.
class ConsoleCommand {
 public:
  ConsoleCommand() = default;
  ConsoleCommand(const ConsoleCommand&) = delete;
  ConsoleCommand& operator=(const ConsoleCommand&) = delete;
  virtual ~ConsoleCommand();
  // True when a callback is set.
  virtual bool HasCallback() const;
  // Parses the parameter by kind and calls the callback. A parse error prints
  // "<name>: ERROR: ..." and returns false without calling it. The object may
  // be unregistered (deleted) by its own callback: nothing is touched after.
  virtual bool Execute(const char16_t* parameter, bool helpRequested);
  // True for the no-argument and bool kinds.
  virtual bool AcceptsPlusMinus() const;
  // "+/- To Execute", "+ On, - Off" or empty text.
  virtual void GetUsage(char16_t* out, uint32_t size) const;
  // "? <name>" for the no-argument kind, the name for the others.
  virtual void GetHelp(char16_t* out, uint32_t size) const;

  int32_t ownerId = 0;      // 0 permanent, 1 removed by Console_ResetLevel
  int32_t contextMask = 0;  // scope mask at registration
  ConsoleCommand* next = nullptr;  // name-sorted list
  char16_t* name = nullptr;        // owned copy
  ConsoleCommandKind kind = kConsoleCmdNone;
  ConsoleCallable callable;
  uint8_t secret = 0;  // parameters never echoed nor kept in the history
  // Runs only from this machine: the remote console refuses it.
  uint8_t localOnly = 0;
  NameHash hash = 0;   // of the registered name
};

// Initialise `command` (which may be null: null is returned) with its name and
// callback; return `command` so the call can feed registration directly.
ConsoleCommand* ConsoleCommand_InitNoArg(ConsoleCommand* command, const char16_t* name, ConsoleNoArgFn fn);
ConsoleCommand* ConsoleCommand_InitBoolArg(ConsoleCommand* command, const char16_t* name, ConsoleBoolArgFn fn);
ConsoleCommand* ConsoleCommand_InitIntArg(ConsoleCommand* command, const char16_t* name, ConsoleIntArgFn fn);
ConsoleCommand* ConsoleCommand_InitUIntArg(ConsoleCommand* command, const char16_t* name, ConsoleUIntArgFn fn);
ConsoleCommand* ConsoleCommand_InitFloatArg(ConsoleCommand* command, const char16_t* name, ConsoleFloatArgFn fn);
ConsoleCommand* ConsoleCommand_InitStringArg(ConsoleCommand* command, const char16_t* name, ConsoleStringArgFn fn);
ConsoleCommand* ConsoleCommand_InitWideStringArg(ConsoleCommand* command, const char16_t* name,
                                                 ConsoleWideStringArgFn fn);
ConsoleCommand* ConsoleCommand_InitNoArg(ConsoleCommand* command, const char16_t* name, ConsoleNoArgCtxFn fn,
                                         void* context);
ConsoleCommand* ConsoleCommand_InitBoolArg(ConsoleCommand* command, const char16_t* name, ConsoleBoolArgCtxFn fn,
                                           void* context);
ConsoleCommand* ConsoleCommand_InitIntArg(ConsoleCommand* command, const char16_t* name, ConsoleIntArgCtxFn fn,
                                          void* context);
ConsoleCommand* ConsoleCommand_InitUIntArg(ConsoleCommand* command, const char16_t* name, ConsoleUIntArgCtxFn fn,
                                           void* context);
ConsoleCommand* ConsoleCommand_InitFloatArg(ConsoleCommand* command, const char16_t* name, ConsoleFloatArgCtxFn fn,
                                            void* context);
ConsoleCommand* ConsoleCommand_InitStringArg(ConsoleCommand* command, const char16_t* name,
                                             ConsoleStringArgCtxFn fn, void* context);
ConsoleCommand* ConsoleCommand_InitWideStringArg(ConsoleCommand* command, const char16_t* name,
                                                 ConsoleWideStringArgCtxFn fn, void* context);

// Registers `command` under `name` with owner 0 and the current scope mask.
// Refused (the dummy word is returned, the object stays the caller's): null
// or empty name, null object, a name used by a command or a variable.
int32_t* Console_RegisterCommand(const char16_t* name, ConsoleCommand* command);
// As Console_RegisterCommand, but a refused object is deleted.
int32_t* Console_RegisterNewCommand(const char16_t* name, ConsoleCommand* command);
// True for the dummy word that refused registrations return.
bool Console_IsRejected(const int32_t* ownerWord);
// Removes a registered command and deletes it; false when not registered.
bool Console_UnregisterCommand(ConsoleCommand* command);
ConsoleCommand* Console_FindCommand(const char16_t* name);
// Head of the name-sorted command list (follow `next`).
ConsoleCommand* Console_FirstCommand();

// ---------------------------------------------------------------- variables

enum ConsoleVarType : int32_t {
  kConsoleVarInvalid = -1,
  kConsoleVarBool = 0,    // one byte (bool)
  kConsoleVarInt = 1,     // int32_t
  kConsoleVarFloat = 2,   // float
  kConsoleVarString = 3,  // char16_t buffer
};

union ConsoleVarBound {
  int32_t i;
  float f;
};

// Storage and range. For strings `max.i` is the buffer length in wide
// characters, terminator included (at least 1).
struct ConsoleVarDesc {
  void* storage = nullptr;
  ConsoleVarBound min{0};
  ConsoleVarBound max{0};
};

ConsoleVarDesc ConsoleVarDesc_Bool(bool* storage);
ConsoleVarDesc ConsoleVarDesc_Int(int32_t* storage, int32_t min, int32_t max);
ConsoleVarDesc ConsoleVarDesc_Float(float* storage, float min, float max);
ConsoleVarDesc ConsoleVarDesc_String(char16_t* storage, int32_t capacity);

struct ConsoleVariable {
  uint8_t* changedFlag = nullptr;  // set to 1 when a set changes the value
  uint8_t readOnly = 0;            // cannot be set from text
  uint8_t secret = 0;              // value never printed; lines never kept
  char* help = nullptr;            // owned (ConsoleVariable_SetHelp)
  int32_t ownerId = 0;             // 1: removed by Console_ResetLevel
  int32_t contextMask = 0;
  ConsoleVarDesc desc;
  char16_t* name = nullptr;  // owned copy
  ConsoleVarType type = kConsoleVarInvalid;
  ConsoleVariable* next = nullptr;  // name-sorted list
  NameHash hash = 0;
};

// Registers a variable over `desc.storage`. Refused (the dummy is returned):
// null or empty name; null storage; an unknown type; a string capacity below
// 1; a command of that name; a variable of that name when failIfExists is set,
// or when the variable releaser (below) does not take the old one away.
ConsoleVariable* Console_RegisterVariable(const char16_t* name, ConsoleVarType type, const ConsoleVarDesc& desc,
                                          int32_t ownerId = 0, bool failIfExists = true);
ConsoleVariable* Console_RejectedVariable();
inline bool Console_IsRejected(const ConsoleVariable* v) { return v == Console_RejectedVariable(); }
// Copies `text` as the variable's help (null clears it); ignored on the dummy.
void ConsoleVariable_SetHelp(ConsoleVariable* variable, const char* text);
bool Console_UnregisterVariable(const char16_t* name);
ConsoleVariable* Console_FindVariable(const char16_t* name);
// The slot holding the variable with that name hash, or null.
ConsoleVariable** Console_FindVariableByHash(NameHash hash);
ConsoleVariable* Console_FirstVariable();
// Incremented by every registration and removal of a variable; callers that
// cache a variable look it up again when it moved on.
uint32_t Console_ChangeCount();

// Sets a variable from text as a typed console line does. False (nothing
// printed) when absent or read-only; else true, with `ok` (may be null) false
// after a refused value (printed) or a truncated string.
bool Console_SetVariableFromText(const char16_t* name, const char16_t* text, bool* ok);
// The name later callers use for the same operation.
inline bool Console_SetVariable(const char16_t* name, const char16_t* text, bool* ok) {
  return Console_SetVariableFromText(name, text, ok);
}
// "<name>: <value>"; false when absent. Secret values are masked.
bool Console_PrintVariable(const char16_t* name);
// The allowed range (or length) message; false when absent.
bool Console_PrintVariableRange(const char16_t* name);
// Format the value and set it from text; return the ok flag.
bool Console_SetBoolVariable(const char* name, bool value);
bool Console_SetIntVariable(const char* name, int32_t value);
bool Console_SetFloatVariable(const char* name, float value);

// The hash names are keyed by: the narrow form of the name (characters above
// 255 as "?"), cut to 127 characters.
NameHash Console_NameHash(const char16_t* name);

// Service of the level-script layer: takes an existing variable of that name
// away (unregistering it) when a level script created it; false otherwise.
// Absent (null) means nothing is taken away.
using ConsoleVarReleaseFn = bool (*)(const char16_t* name, int32_t type);
void Console_SetVariableReleaser(ConsoleVarReleaseFn fn);

// ---------------------------------------------------------------- scopes

// A registration scope on the registering function's stack: names registered
// while it is the newest open scope take its context mask (default mask 6).
// Bit 0 lets a name run from the console window's typed lines.
//
//   { ConsoleScope scope(2); Console_RegisterVariable(...); }
class ConsoleScope {
 public:
  explicit ConsoleScope(int32_t contextMask);
  ~ConsoleScope();  // ConsoleScope_Destroy
  ConsoleScope(const ConsoleScope&) = delete;
  ConsoleScope& operator=(const ConsoleScope&) = delete;

  ConsoleScope* previous = nullptr;
  int32_t contextMask = 0;
  uint8_t popped = 0;  // a second pop (explicit pop, then destructor) is a no-op
};
void ConsoleScope_Pop(ConsoleScope* scope);
void ConsoleScope_Destroy(ConsoleScope* scope);
constexpr int32_t kConsoleDefaultContextMask = 6;
int32_t Console_CurrentContextMask();

// ---------------------------------------------------------------- lifecycle
// (called by Console_ResetLevel and Console_Shutdown)

// Removes every command and variable whose owner id is 1.
void ConsoleRegistry_ResetLevel();
// Frees every command and variable and both indexes; scopes return to default.
void ConsoleRegistry_Shutdown();
