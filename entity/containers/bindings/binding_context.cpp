/*
 * Keeps 64-bit values in a ContextTable, one object per key, made and copied through
 * ContainerFactoryRegistry. BindingContext_SetValue either overwrites the object already stored or
 * adds one through the factories registered here, and BindingContext_GetValue reads it back.
 * BindingContext_Create stores the tree word before it hands the table out, while
 * BindingContext_Flags and BindingContext_IsEmpty also cope with a table that lacks it.
 */
#include "entity/containers/bindings/binding_context.h"

#include <new>

#include "foundation/containers/hash_table.h"

namespace {

// The two GUID keys start at 999, the number the event bindings also fall back to when a context
// holds no object GUID. Other keys start at 0.
uint64_t DefaultOf(uint32_t key) {
  return (key == kEntityGuidKey || key == kObjectGuidKey) ? 999u : 0u;
}

class ContextValueFactory final : public RegistryFactory {
 public:
  explicit ContextValueFactory(uint32_t key) : key_(key) {}
  RegistryObject* Create() override { return new (std::nothrow) BindingContextValue(key_, DefaultOf(key_)); }
  RegistryObject* CloneFrom(const RegistryObject* p) override {
    const BindingContextValue* v = static_cast<const BindingContextValue*>(p);
    return new (std::nothrow) BindingContextValue(v->TypeKey(), v->value);
  }

 private:
  uint32_t key_;
};

ContextValueFactory g_groupPath(kGroupPathKey), g_componentRoot(kComponentRootKey), g_blockRoot(kBlockRootKey),
    g_entityGuid(kEntityGuidKey), g_objectGuid(kObjectGuidKey), g_eventSource(kEventSourceKey),
    g_keyA(kContextKeyA), g_keyB(kContextKeyB), g_keyC(kContextKeyC), g_tree(kBindingTreeKey);

// The key given here must equal the one its factory was built with: BindingContext_SetValue
// compares the new object's TypeKey with the key it asked for and fails when they differ.
RegistryRegistration g_regGroupPath(ContainerFactoryRegistry, kGroupPathKey, &g_groupPath);
RegistryRegistration g_regComponentRoot(ContainerFactoryRegistry, kComponentRootKey, &g_componentRoot);
RegistryRegistration g_regBlockRoot(ContainerFactoryRegistry, kBlockRootKey, &g_blockRoot);
RegistryRegistration g_regEntityGuid(ContainerFactoryRegistry, kEntityGuidKey, &g_entityGuid);
RegistryRegistration g_regObjectGuid(ContainerFactoryRegistry, kObjectGuidKey, &g_objectGuid);
RegistryRegistration g_regEventSource(ContainerFactoryRegistry, kEventSourceKey, &g_eventSource);
RegistryRegistration g_regKeyA(ContainerFactoryRegistry, kContextKeyA, &g_keyA);
RegistryRegistration g_regKeyB(ContainerFactoryRegistry, kContextKeyB, &g_keyB);
RegistryRegistration g_regKeyC(ContainerFactoryRegistry, kContextKeyC, &g_keyC);
RegistryRegistration g_regTree(ContainerFactoryRegistry, kBindingTreeKey, &g_tree);

}  // namespace

RegistryObject* BindingContextValue::Clone() const {
  RegistryObject* copy = nullptr;
  return Registry_CloneObject(ContainerFactoryRegistry(), this, &copy) ? copy : nullptr;
}

ContextTable* BindingContext_Create(uint32_t treeFlags) {
  ContextTable* table = ContextTable_Copy(nullptr);
  if (table && !BindingContext_SetValue(table, kBindingTreeKey, treeFlags)) {
    ContextTable_Delete(table);
    return nullptr;
  }
  return table;
}

uint32_t BindingContext_Flags(const ContextTable* context) {
  uint64_t flags = 0;
  BindingContext_GetValue(context, kBindingTreeKey, &flags);
  return uint32_t(flags);
}

bool BindingContext_GetValue(const ContextTable* context, uint32_t key, uint64_t* out) {
  RegistryObject* object = ContextTable_Get(context, key);
  // The type is checked before the cast, and out is written only after both checks pass.
  if (!object || object->TypeKey() != key) return false;
  *out = static_cast<BindingContextValue*>(object)->value;
  return true;
}

bool BindingContext_SetValue(ContextTable* context, uint32_t key, uint64_t value) {
  if (!context) return false;
  RegistryObject* object = ContextTable_Get(context, key);
  if (!object) {
    if (!Registry_Create(ContainerFactoryRegistry(), key, &object) || !object) return false;
    if (!ContextTable_Put(context, key, object)) {
      // The table did not take the object, so it is still owned here and must be freed.
      delete object;
      return false;
    }
  }
  if (object->TypeKey() != key) return false;
  static_cast<BindingContextValue*>(object)->value = value;
  return true;
}

bool BindingContext_IsEmpty(const ContextTable* context) {
  if (!context) return true;
  const int32_t tree = ContextTable_Get(context, kBindingTreeKey) ? 1 : 0;
  // A fresh context has one entry and a tree word, so 1 <= 1 is empty; adding a group path makes
  // it 2 <= 1, which is not.
  return context->entryCount <= tree;
}
