/*
 * Creates, clones and reads objects by a 32-bit type key, using factories held in a tree map.
 * Lookups pass through Registry_FindFactory, which resolves aliases first. Reading a reference
 * takes a version, a key and, in version 2, a size from the stream, then lets the new object read
 * its own body.
 */
#include "foundation/containers/registry.h"

#include "foundation/streams/chunk_stream.h"
#include "foundation/text/log_hook.h"

RegistryObject::~RegistryObject() = default;
RegistryFactory::~RegistryFactory() = default;

Registry::~Registry() {
  TreeMap_Clear(&factories);
  KeyAliasMap_Clear(&aliases);
}

// Stores the key as given, without resolving aliases, so a factory must be registered under the
// key its aliases lead to.
bool Registry_Insert(Registry* registry, TreeIterator* it, uint32_t key, RegistryFactory* factory) {
  return TreeMap_Insert(&registry->factories, key, factory, it);
}

RegistryFactory* Registry_FindFactory(const Registry* registry, uint32_t key) {
  key = KeyAliasMap_Resolve(&registry->aliases, key);
  TreeMapNode* node = TreeMap_Find(&registry->factories, key);
  return node ? static_cast<RegistryFactory*>(node->value) : nullptr;
}

bool Registry_Create(Registry* registry, uint32_t key, RegistryObject** object) {
  *object = nullptr;
  // Key 0 succeeds with a null object, so a true result alone does not promise an object.
  if (key == 0) return true;
  RegistryFactory* factory = Registry_FindFactory(registry, key);
  if (!factory) return false;
  *object = factory->Create();
  return *object != nullptr;
}

// Writes copy only on success; on failure it keeps its earlier value, unlike the object result of
// Registry_Create.
bool Registry_CloneObject(Registry* registry, const RegistryObject* object, RegistryObject** copy) {
  if (!object) return false;
  RegistryFactory* factory = Registry_FindFactory(registry, object->TypeKey());
  if (!factory) return false;
  RegistryObject* made = factory->CloneFrom(object);
  if (!made) return false;
  *copy = made;
  return true;
}

bool Registry_ReadReference(Registry* registry, ChunkReader* stream, RegistryObject** object) {
  *object = nullptr;
  uint32_t version = 0;
  if (!ChunkReader_ReadChecked(stream, &version, 4)) return false;
  return Registry_ReadReferenceAfterVersion(registry, stream, version, object);
}

bool Registry_ReadReferenceAfterVersion(Registry* registry, ChunkReader* stream, uint32_t version,
                                        RegistryObject** object) {
  *object = nullptr;
  if (version != 1 && version != 2) {
    Log_Printf("object reference: version %u is not read\n", version);
    return false;
  }
  uint32_t key = 0;
  if (!ChunkReader_ReadChecked(stream, &key, 4)) return false;
  uint32_t size = 0;
  if (version == 2 && !ChunkReader_ReadChecked(stream, &size, 4)) return false;
  // Registry_Create would accept key 0 and leave a null object, which the final Read call would
  // dereference.
  if (key == 0) return false;
  if (!Registry_Create(registry, key, object)) {
    *object = nullptr;
    if (version == 2) {
      // The size comes from the file: never skip past the chunk.
      if (stream->state == kChunkInside && size > ChunkReader_BytesLeft(stream)) {
        Log_Printf("object reference: type 0x%08x with %u bytes, more than the %u left\n", key, size,
                   ChunkReader_BytesLeft(stream));
        return false;
      }
      // Moves past the unknown body so the stream stands at what follows, though the result is
      // still false. Version 1 has no size, so its stream stays right after the key.
      stream->Skip(size);
    }
    Log_Printf("object reference: no factory for type 0x%08x\n", key);
    return false;
  }
  // If Read fails, the object remains in *object for the caller to deal with.
  return (*object)->Read(stream);
}

// Calls the getter only when the constructor runs, so a getter that builds the registry on first
// use also works during static initialization.
RegistryRegistration::RegistryRegistration(Registry* (*getter)(), uint32_t key, RegistryFactory* factory) {
  registered = Registry_Insert(getter(), nullptr, key, factory);
}
