// Factory registries: objects stored in resource files by type are recreated
// through a factory registered under the class's 32-bit type key. Each family
// of classes has one Registry, built on first use by its getter (a
// function-local static) and filled by static initialisers; afterwards it is
// only read, from any thread.
//
// Usage:
//   Registry* RuleRegistry() { static Registry r; return &r; }
//
//   class ThresholdRule : public RegistryObject { ... uint32_t TypeKey() const override; ... };
//   class ThresholdFactory : public RegistryFactory {
//     RegistryObject* Create() override { return new ThresholdRule; }
//     RegistryObject* CloneFrom(const RegistryObject* p) override {
//       return new ThresholdRule(*static_cast<const ThresholdRule*>(p));
//     }
//   };
//   static ThresholdFactory g_thresholdFactory;
//   static RegistryRegistration g_reg(RuleRegistry, 0x44F3E7F8, &g_thresholdFactory);
//
//   RegistryObject* rule = nullptr;
//   if (Registry_ReadReference(RuleRegistry(), reader, &rule)) ...
#pragma once
#include <cstdint>

#include "foundation/containers/tree_map.h"

class ChunkReader;

// An object made by a registry. Families add their own operations (writing,
// evaluation) after these.
class RegistryObject {
 public:
  virtual uint32_t TypeKey() const = 0;
  // A copy made through the family's registry (Registry_CloneObject).
  virtual RegistryObject* Clone() const = 0;
  // Reads the object's data from a stream; the reference reader's result.
  virtual bool Read(ChunkReader* stream) = 0;
  virtual ~RegistryObject();
};

// One static factory object per registered class.
class RegistryFactory {
 public:
  virtual ~RegistryFactory();
  // A new object of the factory's class copying `prototype`, or null.
  virtual RegistryObject* CloneFrom(const RegistryObject* prototype) = 0;
  // A new default object of the factory's class, or null.
  virtual RegistryObject* Create() = 0;
};

// Type key -> factory, plus key aliases (a key mapped to another key before
// the factory lookup). Both maps are emptied when the registry is destroyed.
struct Registry {
  TreeMap factories;
  KeyAliasMap aliases;

  Registry() = default;
  ~Registry();
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;
};

// Adds key -> factory. `it` (optional) is at the new node, or at the end
// when the key was taken (the first factory stays registered) or without
// memory.
bool Registry_Insert(Registry* registry, TreeIterator* it, uint32_t key, RegistryFactory* factory);
// The factory registered for `key` (after aliasing), or null.
RegistryFactory* Registry_FindFactory(const Registry* registry, uint32_t key);
// Key 0: *object null and true. Otherwise the factory's Create(): true when
// it gave an object; false (object null) for an unknown key.
bool Registry_Create(Registry* registry, uint32_t key, RegistryObject** object);
// A copy of `object` through the factory of its own type key; false (copy not
// set) when the key has no factory or the copy fails.
bool Registry_CloneObject(Registry* registry, const RegistryObject* object, RegistryObject** copy);
// Reads a reference to an object stored inline: u32 version, then
//   version 1: u32 type key, the object's data;
//   version 2: u32 type key, u32 byte size, the object's data (size bytes).
// Key 0 gives a null object and false. An unknown key is false; in version 2
// its data is skipped so the stream stays aligned (a size larger than what is
// left of the chunk fails without skipping). Other versions are false with
// nothing more read. With a known key the object's Read() gives the result;
// *object is then set even when Read() fails, and the caller owns it.
bool Registry_ReadReference(Registry* registry, ChunkReader* stream, RegistryObject** object);
// The same after the version word, read by a caller that looks at it first
// (readers of optional children, whose null form is version 2 and key 0).
bool Registry_ReadReferenceAfterVersion(Registry* registry, ChunkReader* stream, uint32_t version,
                                        RegistryObject** object);

// Registers a factory from a static initialiser: calls the getter (building
// the registry on first use) and inserts; a taken key leaves the factory
// unregistered.
class RegistryRegistration {
 public:
  RegistryRegistration(Registry* (*getter)(), uint32_t key, RegistryFactory* factory);
  bool registered;
};
