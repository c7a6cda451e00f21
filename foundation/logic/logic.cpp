// The condition and action families, their registries, contexts and the
// object-reference form their definitions are stored in.
#include "foundation/logic/logic.h"

#include <new>

#include "foundation/containers/hash_table.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/text/log_hook.h"

// Builds, stores, copies and evaluates trees of conditions and actions. Definitions are read
// through registries that find a factory by type key; Bind turns a definition into a live object
// for one context, and live objects are then evaluated or invoked. Cloning goes from an object's
// Clone to its registry, on to the factory's CloneFrom and from there to the children, so those
// are copied too. Parents own and delete their children, but a live object borrows its definition,
// which has to outlive it. The registries are function-local statics, so registrations made during
// static initialization find them constructed.
Registry* ConditionDefRegistry() {
  static Registry r;
  return &r;
}
Registry* ConditionRegistry() {
  static Registry r;
  return &r;
}
Registry* ActionDefRegistry() {
  static Registry r;
  return &r;
}
Registry* ActionRegistry() {
  static Registry r;
  return &r;
}
Registry* BindingRegistry() {
  static Registry r;
  return &r;
}
Registry* ContainerFactoryRegistry() {
  static Registry r;
  return &r;
}

namespace {

// Gives null when the registry cannot clone the object, so callers need a single check for any
// kind of failure.
RegistryObject* LogicClone(Registry* registry, const RegistryObject* object) {
  RegistryObject* copy = nullptr;
  return Registry_CloneObject(registry, object, &copy) ? copy : nullptr;
}

// Keeps absent children absent: a null source never reaches the registry. The cast relies on the
// factory making the same class as the source.
template <class T>
T* LogicCloneAs(Registry* registry, const T* object) {
  return object ? static_cast<T*>(LogicClone(registry, object)) : nullptr;
}

// Doubles a full array before appending, so capacity goes 0, 4, 8, 16. On false the item was not
// stored and still belongs to the caller, which has to delete it.
bool LogicGrowAndAppend(Array<ActionDef*>& a, ActionDef* item) {
  if (a.count == a.capacity && !Array_Reserve(a, a.capacity ? a.capacity * 2 : 4)) return false;
  return Array_Append(a, item);
}
bool LogicGrowAndAppend(Array<Action*>& a, Action* item) {
  if (a.count == a.capacity && !Array_Reserve(a, a.capacity ? a.capacity * 2 : 4)) return false;
  return Array_Append(a, item);
}

// Nested definitions read from data (sequences of sequences, pairs of
// pairs) recurse once per level: the depth is bounded.
uint32_t g_logicReadDepth = 0;
// Counts one level for as long as a Read is on the stack; the destructor takes it back on
// whichever return path is used. Sequences and condition pairs share the one counter.
class LogicReadDepthScope {
 public:
  LogicReadDepthScope() { ++g_logicReadDepth; }
  ~LogicReadDepthScope() { --g_logicReadDepth; }
  // The constructor has already counted the current level, so with a limit of 32 the thirty-second
  // nested Read passes and the thirty-third is refused.
  bool TooDeep(const char* what) const {
    if (g_logicReadDepth <= kLogicReadDepthLimit) return false;
    Log_Printf("%s: nested deeper than %u levels, not read\n", what, kLogicReadDepthLimit);
    return true;
  }
};

// Adapts the virtual Write to the plain function pointer LogicRef_Write takes. The cast is
// unchecked, so pass this one condition definitions and the next one action definitions.
bool LogicWriteConditionDef(const RegistryObject* o, ChunkWriter* w) {
  return static_cast<const ConditionDef*>(o)->Write(w);
}
bool LogicWriteActionDef(const RegistryObject* o, ChunkWriter* w) {
  return static_cast<const ActionDef*>(o)->Write(w);
}

}  // namespace

// ---- contexts ----

ContextTable* ContextTable_Copy(const ContextTable* source) {
  // The table is built by placement new in heap memory, which is why ContextTable_Delete runs the
  // destructor by hand and then calls Heap_Free instead of using delete.
  void* mem = Heap_Alloc(sizeof(HashTable));
  if (!mem) return nullptr;
  ContextTable* copy = new (mem) HashTable();
  if (!HashTable_Init(copy, 16)) {
    Heap_Free(mem);
    return nullptr;
  }
  if (source) {
    HashTable_ForEach(
        source,
        [](uint32_t key, void* value, void* ctx) {
          RegistryObject* object = *static_cast<RegistryObject**>(value);
          // Objects are cloned, not shared, so the copy can outlive the event its source came
          // from. A clone the table refuses is deleted here, since nothing else owns it.
          RegistryObject* clone = LogicClone(ContainerFactoryRegistry(), object);
          if (clone && !ContextTable_Put(static_cast<ContextTable*>(ctx), key, clone)) delete clone;
        },
        copy);
  }
  return copy;
}

void ContextTable_Destroy(ContextTable* table) {
  if (!table) return;
  // The table stores bare pointers, so the objects have to go before the buckets that lead to
  // them. The HashTable struct itself is left to the caller.
  HashTable_ForEach(
      table, [](uint32_t, void* value, void*) { delete *static_cast<RegistryObject**>(value); }, nullptr);
  HashTable_Destroy(table);
}

void ContextTable_Delete(ContextTable* table) {
  if (!table) return;
  ContextTable_Destroy(table);
  table->~HashTable();
  Heap_Free(table);
}

bool ContextTable_Put(ContextTable* table, uint32_t key, RegistryObject* object) {
  if (!object) return false;
  // A result equal to the bucket count means nothing was stored; the caller then still owns the
  // object.
  return HashTable_Insert(table, key, object) != table->bucketCount;
}

RegistryObject* ContextTable_Get(const ContextTable* table, uint32_t key) {
  if (!table) return nullptr;
  return static_cast<RegistryObject*>(HashTable_FindValue(table, key));
}

// ---- family clones ----

RegistryObject* ConditionDef::Clone() const { return LogicClone(ConditionDefRegistry(), this); }
RegistryObject* ActionDef::Clone() const { return LogicClone(ActionDefRegistry(), this); }
RegistryObject* Condition::Clone() const { return LogicClone(ConditionRegistry(), this); }
RegistryObject* Action::Clone() const { return LogicClone(ActionRegistry(), this); }

// ---- object references ----

bool LogicRef_Write(ChunkWriter* stream, const RegistryObject* object,
                    bool (*write)(const RegistryObject*, ChunkWriter*)) {
  ChunkWriter_WriteU32(stream, 2);
  if (!object) {
    ChunkWriter_WriteU32(stream, 0);
    return true;
  }
  ChunkWriter_WriteU32(stream, object->TypeKey());
  // The size is unknown until the object has written itself, so a zero holds its place and is
  // patched afterwards. With sizeAt 8 the data starts at 12; if the stream then ends at 32, the
  // value 20 goes to offset 8.
  const uint32_t sizeAt = stream->Tell();
  ChunkWriter_WriteU32(stream, 0);
  const uint32_t start = stream->Tell();
  if (!write(object, stream)) return false;
  const uint32_t size = stream->Tell() - start;
  return stream->WriteAt(4, &size, sizeAt) == 4;
}

bool LogicRef_ReadOptional(Registry* registry, ChunkReader* stream, RegistryObject** object) {
  *object = nullptr;
  uint32_t version = 0;
  if (!ChunkReader_ReadChecked(stream, &version, 4)) return false;
  // The key is peeked, not read, so a non-null reference reaches the registry with its type key
  // still in the stream. The byte check comes first so that PeekU32 has a whole word to look at.
  if (version == 2 && ChunkReader_BytesAvailable(stream) >= 4 && stream->PeekU32() == 0) {
    uint32_t key = 0;
    return ChunkReader_ReadChecked(stream, &key, 4);
  }
  if (!Registry_ReadReferenceAfterVersion(registry, stream, version, object)) {
    delete *object;
    *object = nullptr;
    return false;
  }
  return true;
}

// ---- SequenceDef / Sequence ----

SequenceDef::~SequenceDef() { DeleteChildren(); }

void SequenceDef::DeleteChildren() {
  for (ActionDef* child : children) delete child;
  children.count = 0;
}

bool SequenceDef::Read(ChunkReader* stream) {
  // Dropping the old state lets one definition be read more than once. If the read fails midway,
  // the children read so far stay in the array and go with the destructor or the next Read.
  DeleteChildren();
  delay = 0.0f;
  LogicReadDepthScope depth;
  if (depth.TooDeep("action sequence")) return false;
  uint32_t version = 0;
  if (!ChunkReader_ReadChecked(stream, &version, 4)) return false;
  if (version != 1 && version != 2) {
    Log_Printf("action sequence: version %u is not read\n", version);
    return false;
  }
  // Version 1 data has no delay word, so the 0 set above stands.
  if (version == 2 && !ChunkReader_ReadChecked(stream, &delay, 4)) return false;
  uint32_t listVersion = 0, count = 0;
  if (!ChunkReader_ReadChecked(stream, &listVersion, 4) || listVersion != 1) {
    Log_Printf("action sequence: child list version %u is not read\n", listVersion);
    return false;
  }
  // The size check after this read multiplies in 64 bits: 0x20000000 children times 8 is 2^32,
  // which would wrap to 0 in 32 bits and pass.
  if (!ChunkReader_ReadChecked(stream, &count, 4)) return false;
  // Each reference takes at least two words.
  if (uint64_t(count) * 8 > ChunkReader_BytesAvailable(stream)) {
    Log_Printf("action sequence: %u children do not fit the data left\n", count);
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    RegistryObject* child = nullptr;
    if (!Registry_ReadReference(ActionDefRegistry(), stream, &child)) {
      // The child is not in the array yet, so DeleteChildren would not reach a half-read one.
      delete child;
      return false;
    }
    if (!LogicGrowAndAppend(children, static_cast<ActionDef*>(child))) {
      delete child;
      return false;
    }
  }
  return true;
}

bool SequenceDef::Write(ChunkWriter* stream) const {
  // The four header words are sequence version, delay, list version and child count, in the order
  // Read takes them.
  ChunkWriter_WriteU32(stream, 2);
  ChunkWriter_WriteF32(stream, delay);
  ChunkWriter_WriteU32(stream, 1);
  ChunkWriter_WriteU32(stream, children.count);
  for (const ActionDef* child : children)
    if (!LogicRef_Write(stream, child, &LogicWriteActionDef)) return false;
  return true;
}

// A sequence without children tests false, so an enclosing sequence leaves it out when binding.
bool SequenceDef::Test(const ContextTable* context) const {
  for (const ActionDef* child : children)
    if (child && child->Test(context)) return true;
  return false;
}

Action* SequenceDef::Bind(const ContextTable* context) const {
  Sequence* seq = new (std::nothrow) Sequence(this);
  if (!seq) return nullptr;
  for (const ActionDef* child : children) {
    // Children are chosen once, at bind time; Run does not test them again if the context differs
    // later. When none qualifies the result is an empty sequence, not null.
    if (!child || !child->Test(context)) continue;
    Action* bound = child->Bind(context);
    if (bound && !LogicGrowAndAppend(seq->children, bound)) delete bound;
  }
  return seq;
}

// Raises the flag first so that an active Run learns the object is gone before it touches a member
// again. The scheduler holds a bare pointer to this action, so pending runs are cancelled here;
// otherwise Fire would call a deleted object.
Sequence::~Sequence() {
  if (destroyedFlag) *destroyedFlag = true;
  for (Action* child : children) delete child;
  children.count = 0;
  ActionScheduler_Cancel(this);
}

bool Sequence::Invoke(const ContextTable* context) {
  // The scheduler later calls Run, not Invoke, so the delay is not applied a second time. With a
  // delay the result tells whether the run was queued; without one, true just means that Run was
  // called.
  if (definition && definition->delay > 0.0f) return ActionScheduler_Schedule(definition->delay, this, context);
  Run(context);
  return true;
}

// The destroyed flag lives on the stack because it must be readable after this object has been
// deleted. Runs of one sequence can nest: an inner Run saves the outer flag pointer and restores
// it on normal exit. The destructor sets the innermost flag, and the Runs pass it outward as they
// return.
void Sequence::Run(const ContextTable* context) {
  bool destroyed = false;
  bool* outer = destroyedFlag;
  destroyedFlag = &destroyed;
  for (uint32_t i = 0; i < children.count; ++i) {
    // The child's result is ignored, so a child that fails does not stop those after it.
    children[i]->Invoke(context);
    if (destroyed) {
      // The sequence is gone; tell an enclosing Run of it too.
      if (outer) *outer = true;
      return;
    }
  }
  destroyedFlag = outer;
}

// ---- All / Any ----

PairConditionDef::~PairConditionDef() { DeleteChildren(); }

void PairConditionDef::DeleteChildren() {
  delete first;
  delete second;
  first = second = nullptr;
}

bool PairConditionDef::Read(ChunkReader* stream) {
  DeleteChildren();
  LogicReadDepthScope depth;
  if (depth.TooDeep("condition pair")) return false;
  uint32_t version = 0;
  if (!ChunkReader_ReadChecked(stream, &version, 4)) return false;
  if (version != 1) {
    Log_Printf("condition pair: version %u is not read\n", version);
    return false;
  }
  RegistryObject* a = nullptr;
  if (!LogicRef_ReadOptional(ConditionDefRegistry(), stream, &a)) return false;
  // Stored before the second side is read, so if that read fails this object already owns the
  // first and will delete it.
  first = static_cast<ConditionDef*>(a);
  RegistryObject* b = nullptr;
  if (!LogicRef_ReadOptional(ConditionDefRegistry(), stream, &b)) return false;
  second = static_cast<ConditionDef*>(b);
  return true;
}

bool PairConditionDef::Write(ChunkWriter* stream) const {
  ChunkWriter_WriteU32(stream, 1);
  return LogicRef_Write(stream, first, &LogicWriteConditionDef) &&
         LogicRef_Write(stream, second, &LogicWriteConditionDef);
}

bool PairConditionDef::Test(const ContextTable* context) const {
  return (!first || first->Test(context)) && (!second || second->Test(context));
}

namespace {
// Binds both sides without calling Test, unlike a sequence, which filters its children. An absent
// side stays null, and Evaluate handles that.
template <class Bound>
Condition* LogicBindPair(const PairConditionDef* def, const ContextTable* context) {
  Bound* c = new (std::nothrow) Bound();
  if (!c) return nullptr;
  c->definition = def;
  if (def->first) c->first = def->first->Bind(context);
  if (def->second) c->second = def->second->Bind(context);
  return c;
}
}  // namespace

Condition* AllDef::Bind(const ContextTable* context) const { return LogicBindPair<All>(this, context); }
Condition* AnyDef::Bind(const ContextTable* context) const { return LogicBindPair<Any>(this, context); }

PairCondition::~PairCondition() {
  delete first;
  delete second;
}

bool All::Evaluate(const ContextTable* context) {
  // A false first ends the evaluation, so the second is not evaluated at all. Keep that in mind
  // for conditions whose Evaluate changes state, as it is not const.
  if (first && !first->Evaluate(context)) return false;
  return second ? second->Evaluate(context) : true;
}

bool Any::Evaluate(const ContextTable* context) {
  // An absent first settles the result as true: with no first and a false second, the answer is
  // still true.
  if (!first || first->Evaluate(context)) return true;
  return second ? second->Evaluate(context) : true;
}

// ---- bindings ----

ActionBinding::~ActionBinding() {
  // The binding owns both definitions, so they must not be shared with another binding.
  delete condition;
  delete action;
}

RegistryObject* ActionBinding::Clone() const { return LogicClone(BindingRegistry(), this); }

// ---- factories ----

namespace {

class LogicSequenceDefFactory final : public RegistryFactory {
 public:
  RegistryObject* Create() override { return new (std::nothrow) SequenceDef(); }
  RegistryObject* CloneFrom(const RegistryObject* p) override {
    const SequenceDef* src = static_cast<const SequenceDef*>(p);
    SequenceDef* d = new (std::nothrow) SequenceDef();
    if (!d) return nullptr;
    d->delay = src->delay;
    // Children are cloned through the registry, so they keep their concrete class. One that cannot
    // be cloned or appended is left out, and the order of the rest is kept.
    for (const ActionDef* child : src->children) {
      ActionDef* c = LogicCloneAs(ActionDefRegistry(), child);
      if (c && !LogicGrowAndAppend(d->children, c)) delete c;
    }
    return d;
  }
};

class LogicSequenceFactory final : public RegistryFactory {
 public:
  RegistryObject* Create() override { return new (std::nothrow) Sequence(); }
  RegistryObject* CloneFrom(const RegistryObject* p) override {
    const Sequence* src = static_cast<const Sequence*>(p);
    // The definition pointer is shared while the children are copied. Pending runs stay with the
    // source, because the scheduler matches on the action's address, and destroyedFlag starts null
    // even if the source is in the middle of a Run.
    Sequence* s = new (std::nothrow) Sequence(src->definition);
    if (!s) return nullptr;
    for (const Action* child : src->children) {
      Action* c = LogicCloneAs(ActionRegistry(), child);
      if (c && !LogicGrowAndAppend(s->children, c)) delete c;
    }
    return s;
  }
};

// Serves AllDef and AnyDef alike, since both keep their state in the two base class pointers.
template <class Def>
class LogicPairDefFactory final : public RegistryFactory {
 public:
  RegistryObject* Create() override { return new (std::nothrow) Def(); }
  RegistryObject* CloneFrom(const RegistryObject* p) override {
    const Def* src = static_cast<const Def*>(p);
    Def* d = new (std::nothrow) Def();
    if (!d) return nullptr;
    d->first = LogicCloneAs(ConditionDefRegistry(), src->first);
    d->second = LogicCloneAs(ConditionDefRegistry(), src->second);
    return d;
  }
};

template <class Bound>
class LogicPairFactory final : public RegistryFactory {
 public:
  RegistryObject* Create() override { return new (std::nothrow) Bound(); }
  RegistryObject* CloneFrom(const RegistryObject* p) override {
    const Bound* src = static_cast<const Bound*>(p);
    Bound* b = new (std::nothrow) Bound();
    if (!b) return nullptr;
    // The copy borrows the same definition as the source, so that definition has to outlive both.
    b->definition = src->definition;
    b->first = LogicCloneAs(ConditionRegistry(), src->first);
    b->second = LogicCloneAs(ConditionRegistry(), src->second);
    return b;
  }
};

// One class serves both binding keys and Create takes no argument, so the factory carries the key
// its new objects report.
class LogicBindingFactory final : public RegistryFactory {
 public:
  explicit LogicBindingFactory(uint32_t key) : key_(key) {}
  RegistryObject* Create() override { return new (std::nothrow) ActionBinding(key_); }
  RegistryObject* CloneFrom(const RegistryObject* p) override {
    const ActionBinding* src = static_cast<const ActionBinding*>(p);
    ActionBinding* b = new (std::nothrow) ActionBinding(src->TypeKey());
    if (!b) return nullptr;
    b->condition = LogicCloneAs(ConditionDefRegistry(), src->condition);
    b->action = LogicCloneAs(ActionDefRegistry(), src->action);
    return b;
  }

 private:
  uint32_t key_;
};

// The factories stand above the registrations because globals of one source file are constructed
// in order of definition, so a factory is ready when its address is registered.
LogicSequenceDefFactory g_logicSequenceDefFactory;
LogicSequenceFactory g_logicSequenceFactory;
LogicPairDefFactory<AllDef> g_logicAllDefFactory;
LogicPairDefFactory<AnyDef> g_logicAnyDefFactory;
LogicPairFactory<All> g_logicAllFactory;
LogicPairFactory<Any> g_logicAnyFactory;
LogicBindingFactory g_logicBindingFactoryFirst(kBindingKeyFirst);
LogicBindingFactory g_logicBindingFactorySecond(kBindingKeySecond);

// The key given here has to match what the factory's objects return from TypeKey, because
// LogicRef_Write stores that value and reading looks the class up by it.
RegistryRegistration g_logicRegSequenceDef(ActionDefRegistry, kTypeKeySequenceDef, &g_logicSequenceDefFactory);
RegistryRegistration g_logicRegSequence(ActionRegistry, kTypeKeySequence, &g_logicSequenceFactory);
RegistryRegistration g_logicRegAllDef(ConditionDefRegistry, kTypeKeyAllDef, &g_logicAllDefFactory);
RegistryRegistration g_logicRegAnyDef(ConditionDefRegistry, kTypeKeyAnyDef, &g_logicAnyDefFactory);
RegistryRegistration g_logicRegAll(ConditionRegistry, kTypeKeyAll, &g_logicAllFactory);
RegistryRegistration g_logicRegAny(ConditionRegistry, kTypeKeyAny, &g_logicAnyFactory);
RegistryRegistration g_logicRegBindingFirst(BindingRegistry, kBindingKeyFirst, &g_logicBindingFactoryFirst);
RegistryRegistration g_logicRegBindingSecond(BindingRegistry, kBindingKeySecond, &g_logicBindingFactorySecond);

}  // namespace
