// The binding context of containers: the landed ContextTable (name hash ->
// owned object) holding one BindingContextValue per key, plus the word that
// says which tree the evaluating group lives in. Conditions read it when
// they evaluate, actions when they run; the group that attaches its
// bindings makes a temporary one to ask which bindings suit its tree.
//
//   ContextTable* c = BindingContext_Create(kBindingTreeComponents);
//   BindingContext_SetValue(c, kGroupPathKey, 0x0102);
//   uint64_t path = 0;
//   if (BindingContext_GetValue(c, kGroupPathKey, &path)) ...
//   ContextTable_Delete(c);
#pragma once
#include <cstdint>

#include "foundation/logic/logic.h"

constexpr uint32_t kGroupPathKey = 0x1C433812u;
constexpr uint32_t kComponentRootKey = 0x315D6F87u;
constexpr uint32_t kBlockRootKey = 0xFBD1980Fu;
constexpr uint32_t kEntityGuidKey = 0xA6413EDEu;
constexpr uint32_t kObjectGuidKey = 0x828DD956u;
constexpr uint32_t kEventSourceKey = 0xA5DE394Bu;
constexpr uint32_t kContextKeyA = 0xB2237722u;
constexpr uint32_t kContextKeyB = 0x37B89B6Eu;
constexpr uint32_t kContextKeyC = 0x3C28BEF6u;
// The tree word travels in the table under a key of its own, so a copy of
// the context (a delayed action's) keeps it.
constexpr uint32_t kBindingTreeKey = 0x5E1A7C03u;

// Bits of the tree word.
constexpr uint32_t kBindingTreeComponents = 1;  // the container entity's component tree
constexpr uint32_t kBindingTreeBlocks = 2;      // the container object's block tree

// One typed value of the context: an id, a path or a pointer in 64 bits.
class BindingContextValue final : public RegistryObject {
 public:
  explicit BindingContextValue(uint32_t key, uint64_t v) : value(v), key_(key) {}
  uint32_t TypeKey() const override { return key_; }
  RegistryObject* Clone() const override;  // through ContainerFactoryRegistry
  bool Read(ChunkReader*) override { return true; }
  uint64_t value;

 private:
  uint32_t key_;
};

// A new table of 16 buckets holding the tree word; null without memory.
ContextTable* BindingContext_Create(uint32_t treeFlags);
// The tree word (0 when the table has none).
uint32_t BindingContext_Flags(const ContextTable* context);
// False when the key is missing (out untouched).
bool BindingContext_GetValue(const ContextTable* context, uint32_t key, uint64_t* out);
// Sets the value, adding the key's object (made through the registry, its
// default first) when it is missing; false when it cannot be added.
bool BindingContext_SetValue(ContextTable* context, uint32_t key, uint64_t value);
// True when the table holds no value (the tree word does not count).
bool BindingContext_IsEmpty(const ContextTable* context);
