// ConsoleVar (class 74) and ConsoleVarBinding: level data owning and driving
// a typed console variable. The binding (a runtime object with the entity's
// GUID, made from the same body at level load, or from message 153 on other
// machines) registers the variable under its name and owns its storage, or
// binds to the variable of that name that exists already, and applies the
// set, add, multiply and toggle requests of message 88. The entity forwards
// 88 to the binding on every machine, mirrors a time trigger's time or a
// counted trigger's count into the variable and fires key 2 / 4 when a bool
// variable turns true / false.
//
// What other machines may do: only the host's 153 and 88 reach a binding
// (peer rows); a 153 naming another variable than the binding's level data
// is ignored; a binding known only from a 153 registers a new variable but
// never binds to (nor drives) a variable that no level-data binding
// registered, so a peer cannot reach the engine's own variables. No binding
// binds to a secret variable.
#pragma once
#include <cstdint>

#include "entity/core/entity_core.h"
#include "entity/engine_classes/core/class_object_table.h"
#include "foundation/containers/hash_set.h"

struct ConsoleVariable;

constexpr uint16_t kConsoleVarClassId = 74;
constexpr uint32_t kConsoleVarVersion = 1;
constexpr uint32_t kConsoleVarNameMax = 256;  // characters, the zero not counted
constexpr uint32_t kConsoleVarMirrorElapsed = 0x1u;
constexpr uint32_t kConsoleVarLastBool = 0x2u;
constexpr uint16_t kConsoleVarMessageChange = 88;
constexpr float kConsoleVarClientSendInterval = 0.1f;

enum ConsoleVarOp : uint8_t {
  kConsoleVarOpSet = 0,
  kConsoleVarOpAdd = 1,
  kConsoleVarOpMultiply = 2,
  kConsoleVarOpToggle = 3,
};

class ConsoleVar : public Entity {
 public:
  explicit ConsoleVar(EntityGuid guid);
  ~ConsoleVar() override;

  bool HandleMessage(NetMessage* message) override;
  void Update() override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  void SendRuntimeCreate(uint32_t playerId, bool notInGuidTable) override;
  // The creation payload of message 153: type, flags, the binding's name.
  virtual void WriteCreation(ChunkWriter* writer);

  int32_t type = -1;
  EntityGuid sourceGuid = kEntityGuidNone;
  uint32_t flags = 0;
  float lastSendTime = 0.0f;
};

union ConsoleVarValue {
  bool b;
  int32_t i;
  float f;
};

class ConsoleVarBinding : public RuntimeObject {
 public:
  explicit ConsoleVarBinding(EntityGuid guid);
  ~ConsoleVarBinding() override;  // ConsoleVarBinding_Unregister

  bool HandleMessage(NetMessage* message) override;
  void Load(ChunkReader* reader) override;
  virtual bool IsConsoleVarBinding() { return true; }
  // The creation payload; false (nothing changed) when it is cut short or
  // names another variable than this binding's level data.
  virtual bool ReadCreation(ChunkReader* reader);

  char* name = nullptr;  // owned, at most kConsoleVarNameMax characters
  uint32_t nameHash = 0;
  bool owner = false;
  int32_t type = -1;
  ConsoleVarValue value{};
  uint32_t flags = 0;
  // Where the binding came from and whom its variable belongs to.
  bool fromLevel = false;      // made from level data (else only from a 153)
  bool levelVariable = false;  // while owner: a level-data binding registered it
  // Read on the loader thread: registered by the main thread when the load
  // ends (the console's tables are the main thread's).
  bool registerPending = false;
};

Entity* ConsoleVar_Create(EntityGuid guid);
ClassObjectTable* ConsoleVar_Table();
// Message 88 {0, value} to the entity's own GUID; a count goes forced
// (reliable, never held back), a time at most every 0.1 s on a client.
bool ConsoleVar_SendSet(ConsoleVar* entity, float value, bool forced);

HashSet* ConsoleVarBinding_Table();
ConsoleVarBinding* ConsoleVarBinding_FindById(EntityGuid guid);
// The runtime registry's creators: from the level's body and from 153.
RuntimeObject* ConsoleVarBinding_CreateFromChunk(EntityGuid guid, ChunkReader* reader);
RuntimeObject* ConsoleVarBinding_Create(NetMessage* message);
void ConsoleVarBinding_Register(ConsoleVarBinding* binding);
// The loader's finish step: registers, in the order they were read, the
// bindings the loader thread made (main thread).
void ConsoleVarBinding_InstallLoaded();
void ConsoleVarBinding_Unregister(ConsoleVarBinding* binding);
// The console's variable releaser: a binding that owns the variable of that
// name gives it up (unregistered); false when none did.
bool ConsoleVarBinding_ReleaseName(const char16_t* name, int32_t type);
// The variable of the binding's name when the binding may act on it (null:
// none, unbound, or a variable this binding may not reach).
ConsoleVariable* ConsoleVarBinding_Variable(ConsoleVarBinding* binding);
// Applies an operation to a bool, int or float variable within its range;
// true when the value changed (its changed flag set).
bool ConsoleVariable_Apply(ConsoleVariable* variable, uint8_t op, float value);
