/*
 * Keeps one array of entity class entries and one of runtime class entries, grown together, and
 * hands them to the "ENTI" reader through a services object. Registration copies each entry to the
 * heap. Engine entries don't point at the real creators but at small forwarding functions, which
 * look in separate creator and builder tables at call time, so subsystems may install theirs
 * before or after registration. The game's hook must be set before
 * EntityRegistry_RegisterEngineClasses runs, because the first entry in a slot wins. Clearing
 * frees the entries but leaves hooks, creators and builders installed, so the classes can be
 * registered again.
 */
#include "entity/core/entity_registry.h"

#include <cstring>

#include "entity/core/entity_core.h"
#include "entity/core/entity_delivery.h"
#include "entity/core/entity_set.h"
#include "entity/messages/message_types.h"
#include "foundation/memory/heap.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "resources/entities/entity_chunk.h"
#include "resources/services/entity_services.h"

namespace {

struct EngineClassRow {
  uint16_t id;
  const char* name;
};

// The position of a row matters: row i is registered with element i of kRegistryEngineCreateFns,
// so a class added here needs its forwarding function at the same place there.
const EngineClassRow kRegistryEngineEntityClasses[] = {
    {1, "OrvexEntityClass_TimeTrigger"}, {2, "OrvexEntityClass_PhysicalObject"},
    {3, "OrvexEntityClass_CutsceneController"}, {6, "OrvexEntityClass_FlowGraphBlock"},
    {9, "OrvexEntityClass_ObjectiveMarker"}, {11, "OrvexEntityClass_SplitterBlock"},
    {13, "OrvexEntityClass_CountedTrigger"}, {14, "OrvexEntityClass_SoundController"},
    {15, "OrvexEntityClass_AnimPreviewObject"}, {28, "OrvexEntityClass_FMVTrigger"},
    {33, "OrvexEntityClass_PFX_Effect"}, {34, "OrvexEntityClass_Template"},
    {35, "OrvexEntityClass_LookAtTrigger"}, {36, "OrvexEntityClass_ClockTrigger"},
    {38, "OrvexEntityClass_LogicTrigger"}, {41, "OrvexEntityClass_StartPoint"},
    {42, "OrvexEntityClass_TimelineTrigger"}, {43, "OrvexEntityClass_EnvTextureAnimControl"},
    {52, "OrvexEntityClass_ProxyTrigger"}, {53, "OrvexEntityClass_Node"},
    {54, "OrvexEntityClass_OrientedNode"}, {56, "OrvexEntityClass_CoverpointNode"},
    {57, "OrvexEntityClass_GuardZone"}, {59, "OrvexEntityClass_Spline"},
    {63, "OrvexEntityClass_LiftNode"}, {64, "OrvexEntityClass_LiftSpline"},
    {65, "OrvexEntityClass_Affector"}, {66, "OrvexEntityClass_Affector_Wind"},
    {68, "OrvexEntityClass_Teleporter"}, {69, "OrvexEntityClass_TeleportDestination"},
    {71, "OrvexEntityClass_DynamicLight"}, {72, "OrvexEntityClass_ForceField_Conveyor"},
    {73, "OrvexEntityClass_AttractorController"}, {74, "OrvexEntityClass_ConsoleVar"},
    {75, "OrvexEntityClass_LightShaft"}, {76, "OrvexEntityClass_StreamingBackgroundSoundController"},
    {77, "OrvexEntityClass_WaypointBlockerVolume"}, {79, "OrvexEntityClass_Objective"},
    {80, "OrvexEntityClass_GS2Node"}, {81, "OrvexEntityClass_GS2Spline"},
    {82, "OrvexEntityClass_GS2Attractor"}, {83, "OrvexEntityClass_Container"},
    {84, "OrvexEntityClass_DynamicMusicTrigger"}, {85, "OrvexEntityClass_DialogueController"},
    {86, "OrvexEntityClass_FMVController"}, {87, "OrvexEntityClass_EffectVolume"},
    {88, "OrvexEntityClass_FMVSpeaker"}, {89, "OrvexEntityClass_SpawnController"},
    {90, "OrvexEntityClass_SpawnPoint"}, {93, "OrvexEntityClass_DialogueGraph"},
    {94, "OrvexEntityClass_OneBodyPhysicsConstraint"}, {95, "OrvexEntityClass_TwoBodyPhysicsConstraint"},
    {96, "OrvexEntityClass_ProxyVolume"}, {97, "OrvexEntityClass_ActionTrigger"},
};

// The two flags say which forwarding functions the runtime entry gets. A false flag leaves that
// operation null in the entry, whatever creators are installed later.
struct EngineRuntimeRow {
  uint16_t id;
  const char* name;
  bool on153;
  bool fromChunk;
};
// Class 78 is listed here but has no row in the entity table, so the engine registers only a
// runtime entry for it.
const EngineRuntimeRow kRegistryEngineRuntimeClasses[] = {
    {9, "OrvexEntityClass_ObjectiveMarker", true, false}, {14, "OrvexEntityClass_SoundController", true, true},
    {15, "OrvexEntityClass_AnimPreviewObject", false, true}, {33, "OrvexEntityClass_PFX_Effect", true, false},
    {35, "OrvexEntityClass_LookAtTrigger", true, false}, {41, "OrvexEntityClass_StartPoint", false, true},
    {71, "OrvexEntityClass_DynamicLight", true, false}, {74, "OrvexEntityClass_ConsoleVar", true, true},
    {75, "OrvexEntityClass_LightShaft", true, false}, {78, "OrvexEntityClass_VolumeTrigger", true, false},
    {79, "OrvexEntityClass_Objective", true, false}, {83, "OrvexEntityClass_Container", true, false},
    {86, "OrvexEntityClass_FMVController", false, true}, {87, "OrvexEntityClass_EffectVolume", true, false},
    {88, "OrvexEntityClass_FMVSpeaker", false, true},
};

// The creators of the engine classes, filled by the subsystems that own
// them (and by tests).
struct EngineRuntimeCreators {
  RuntimeObject* (*on153)(NetMessage*);
  RuntimeObject* (*fromChunk)(EntityGuid, ChunkReader*);
};
// Indexed directly by class id, which works because engine ids stay below 98 and are their own
// index. Null means that no subsystem has supplied a creator yet.
EntityCreatorFn g_registryEngineCreators[kEntityRegistryEngineCapacity] = {};
EngineRuntimeCreators g_registryRuntimeCreators[kEntityRegistryEngineCapacity] = {};

// Both arrays always have g_registryCapacity slots, and a null slot means no class is registered
// there. The entries are heap copies owned by the registry.
EntityClassEntry** g_registryEntities = nullptr;
RuntimeClassEntry** g_registryRuntime = nullptr;
uint32_t g_registryCapacity = 0;
GameClassRegistration g_registryGame = nullptr;
NetDescriptorBuilderFn g_registryGameBuilder = nullptr;
NetDescriptorBuilderFn g_registryContainerBuilder = nullptr;
NetDescriptorBuilderFn g_registryPhysicalBuilder = nullptr;

bool RegistryDescriptor71(uint32_t type, uint32_t cls);
bool RegistryDescriptor79(uint32_t type, uint32_t cls);
NetDescriptorBuilderFn g_registryLightBuilder = nullptr;
NetDescriptorBuilderFn g_registryObjectiveBuilder = nullptr;
// Registered as the descriptor builder of class 71. It reads the builder variable at call time, so
// a builder set after registration still takes effect; with none set it answers false and the
// caller goes on to its fixed rules.
bool RegistryDescriptor71(uint32_t type, uint32_t cls) { return g_registryLightBuilder && g_registryLightBuilder(type, cls); }
bool RegistryDescriptor79(uint32_t type, uint32_t cls) {
  return g_registryObjectiveBuilder && g_registryObjectiveBuilder(type, cls);
}

// Grows past the wanted index by some slots, so that registering neighbouring ids doesn't
// reallocate each time. Index 98 on an empty registry gives a capacity of 108, which already holds
// all engine ids up to 97. Growth can fail, so callers must check the capacity again.
void RegistryEnsureSlot(uint32_t index) {
  if (g_registryCapacity <= index) EntityRegistry_SetCapacity(index + 10);
}

// Each engine class's create looks its creator up at call time, so a creator
// installed after registration is used too.
Entity* RegistryCreateEngine(uint32_t classId, EntityGuid guid) {
  if (classId >= kEntityRegistryEngineCapacity || !g_registryEngineCreators[classId]) return nullptr;
  return g_registryEngineCreators[classId](guid);
}
}  // namespace

// The engine entries' create operations: one forwarding function per class
// id, made from a small macro table.
#define ORVEX_REGISTRY_CREATOR(id) \
  static Entity* RegistryCreateClass##id(EntityGuid guid) { return RegistryCreateEngine(id, guid); }
// The registry's create operation receives only a GUID, so each class needs a function of its own
// to carry the class id. This list, the row table and the function array below must name the same
// classes.
ORVEX_REGISTRY_CREATOR(1) ORVEX_REGISTRY_CREATOR(2) ORVEX_REGISTRY_CREATOR(3) ORVEX_REGISTRY_CREATOR(6)
ORVEX_REGISTRY_CREATOR(9) ORVEX_REGISTRY_CREATOR(11) ORVEX_REGISTRY_CREATOR(13) ORVEX_REGISTRY_CREATOR(14)
ORVEX_REGISTRY_CREATOR(15) ORVEX_REGISTRY_CREATOR(28) ORVEX_REGISTRY_CREATOR(33) ORVEX_REGISTRY_CREATOR(34)
ORVEX_REGISTRY_CREATOR(35) ORVEX_REGISTRY_CREATOR(36) ORVEX_REGISTRY_CREATOR(38) ORVEX_REGISTRY_CREATOR(41)
ORVEX_REGISTRY_CREATOR(42) ORVEX_REGISTRY_CREATOR(43) ORVEX_REGISTRY_CREATOR(52) ORVEX_REGISTRY_CREATOR(53)
ORVEX_REGISTRY_CREATOR(54) ORVEX_REGISTRY_CREATOR(56) ORVEX_REGISTRY_CREATOR(57) ORVEX_REGISTRY_CREATOR(59)
ORVEX_REGISTRY_CREATOR(63) ORVEX_REGISTRY_CREATOR(64) ORVEX_REGISTRY_CREATOR(65) ORVEX_REGISTRY_CREATOR(66)
ORVEX_REGISTRY_CREATOR(68) ORVEX_REGISTRY_CREATOR(69) ORVEX_REGISTRY_CREATOR(71) ORVEX_REGISTRY_CREATOR(72)
ORVEX_REGISTRY_CREATOR(73) ORVEX_REGISTRY_CREATOR(74) ORVEX_REGISTRY_CREATOR(75) ORVEX_REGISTRY_CREATOR(76)
ORVEX_REGISTRY_CREATOR(77) ORVEX_REGISTRY_CREATOR(79) ORVEX_REGISTRY_CREATOR(80) ORVEX_REGISTRY_CREATOR(81)
ORVEX_REGISTRY_CREATOR(82) ORVEX_REGISTRY_CREATOR(83) ORVEX_REGISTRY_CREATOR(84) ORVEX_REGISTRY_CREATOR(85)
ORVEX_REGISTRY_CREATOR(86) ORVEX_REGISTRY_CREATOR(87) ORVEX_REGISTRY_CREATOR(88) ORVEX_REGISTRY_CREATOR(89)
ORVEX_REGISTRY_CREATOR(90) ORVEX_REGISTRY_CREATOR(93) ORVEX_REGISTRY_CREATOR(94) ORVEX_REGISTRY_CREATOR(95)
ORVEX_REGISTRY_CREATOR(96) ORVEX_REGISTRY_CREATOR(97)
#undef ORVEX_REGISTRY_CREATOR

namespace {
// Same order as kRegistryEngineEntityClasses: element 3 is RegistryCreateClass6 because row 3
// there has id 6. EntityClass_CanCreate also searches this array to recognise engine entries.
EntityCreatorFn const kRegistryEngineCreateFns[] = {
    RegistryCreateClass1,  RegistryCreateClass2,  RegistryCreateClass3,  RegistryCreateClass6,  RegistryCreateClass9,
    RegistryCreateClass11, RegistryCreateClass13, RegistryCreateClass14, RegistryCreateClass15, RegistryCreateClass28,
    RegistryCreateClass33, RegistryCreateClass34, RegistryCreateClass35, RegistryCreateClass36, RegistryCreateClass38,
    RegistryCreateClass41, RegistryCreateClass42, RegistryCreateClass43, RegistryCreateClass52, RegistryCreateClass53,
    RegistryCreateClass54, RegistryCreateClass56, RegistryCreateClass57, RegistryCreateClass59, RegistryCreateClass63,
    RegistryCreateClass64, RegistryCreateClass65, RegistryCreateClass66, RegistryCreateClass68, RegistryCreateClass69,
    RegistryCreateClass71, RegistryCreateClass72, RegistryCreateClass73, RegistryCreateClass74, RegistryCreateClass75,
    RegistryCreateClass76, RegistryCreateClass77, RegistryCreateClass79, RegistryCreateClass80, RegistryCreateClass81,
    RegistryCreateClass82, RegistryCreateClass83, RegistryCreateClass84, RegistryCreateClass85, RegistryCreateClass86,
    RegistryCreateClass87, RegistryCreateClass88, RegistryCreateClass89, RegistryCreateClass90, RegistryCreateClass93,
    RegistryCreateClass94, RegistryCreateClass95, RegistryCreateClass96, RegistryCreateClass97,
};
// Catches a row or function missing on one side, but compares only the lengths; two swapped
// elements would pass and create the wrong class.
static_assert(sizeof(kRegistryEngineCreateFns) / sizeof(kRegistryEngineCreateFns[0]) ==
              sizeof(kRegistryEngineEntityClasses) / sizeof(kRegistryEngineEntityClasses[0]));

// One function serves all classes here, because a message, unlike a chunk, carries the class id in
// its subtype. The bound check matters since that id comes from the message; a null message is
// looked up as class 0.
RuntimeObject* RegistryRuntimeOn153(NetMessage* message) {
  const uint32_t cls = message ? message->subtype : 0;
  if (cls >= kEntityRegistryEngineCapacity || !g_registryRuntimeCreators[cls].on153) return nullptr;
  return g_registryRuntimeCreators[cls].on153(message);
}
// createFromChunk has no class argument: the per-class functions below
// forward to the installed creator.
RuntimeObject* RegistryRuntimeFromChunk(uint32_t cls, EntityGuid guid, ChunkReader* reader) {
  // No bound check is needed: the class ids come only from the macro list below, whose largest is
  // 88, under the table's 98.
  if (!g_registryRuntimeCreators[cls].fromChunk) return nullptr;
  return g_registryRuntimeCreators[cls].fromChunk(guid, reader);
}
}  // namespace

#define ORVEX_REGISTRY_CHUNK_CREATOR(id)                                                      \
  static RuntimeObject* RegistryRuntimeFromChunk##id(EntityGuid guid, ChunkReader* reader) { \
    return RegistryRuntimeFromChunk(id, guid, reader);                                        \
  }
ORVEX_REGISTRY_CHUNK_CREATOR(14) ORVEX_REGISTRY_CHUNK_CREATOR(15) ORVEX_REGISTRY_CHUNK_CREATOR(41)
ORVEX_REGISTRY_CHUNK_CREATOR(74) ORVEX_REGISTRY_CHUNK_CREATOR(86) ORVEX_REGISTRY_CHUNK_CREATOR(88)
#undef ORVEX_REGISTRY_CHUNK_CREATOR

namespace {
// Maps a class id to its chunk forwarder. Setting fromChunk in a runtime row is not enough for a
// new class: without a forwarder and a case here its entry gets a null createFromChunk, and the
// class counts as making nothing from a chunk.
RuntimeObject* (*RegistryChunkCreatorOf(uint32_t id))(EntityGuid, ChunkReader*) {
  switch (id) {
    case 14: return RegistryRuntimeFromChunk14;
    case 15: return RegistryRuntimeFromChunk15;
    case 41: return RegistryRuntimeFromChunk41;
    case 74: return RegistryRuntimeFromChunk74;
    case 86: return RegistryRuntimeFromChunk86;
    case 88: return RegistryRuntimeFromChunk88;
    default: return nullptr;
  }
}
}  // namespace

void EntityRegistry_SetCapacity(uint32_t count) {
  // A smaller count is ignored, since shrinking would drop entries. An equal count passes and
  // merely reallocates the arrays at the same size.
  if (count < g_registryCapacity) return;
  // A count of 0 still asks for one element, so the allocator is never asked for an empty array.
  auto** entities = static_cast<EntityClassEntry**>(Heap_AllocArray(sizeof(void*), count ? count : 1));
  auto** runtime = static_cast<RuntimeClassEntry**>(Heap_AllocArray(sizeof(void*), count ? count : 1));
  // Both arrays are needed before anything changes. If either allocation fails, the new ones are
  // given back and the old arrays and capacity stay in use.
  if (!entities || !runtime) {
    Heap_Free(entities);
    Heap_Free(runtime);
    return;
  }
  // The new slots must start out null, because registration and lookup take any other value for a
  // registered entry.
  std::memset(entities, 0, sizeof(void*) * count);
  std::memset(runtime, 0, sizeof(void*) * count);
  // Only the pointers move. The entries stay where they are, so an entry pointer obtained before
  // the growth remains valid after it.
  for (uint32_t i = 0; i < g_registryCapacity; ++i) {
    entities[i] = g_registryEntities[i];
    runtime[i] = g_registryRuntime[i];
  }
  Heap_Free(g_registryEntities);
  Heap_Free(g_registryRuntime);
  g_registryEntities = entities;
  g_registryRuntime = runtime;
  g_registryCapacity = count;
}

uint32_t EntityRegistry_Capacity() { return g_registryCapacity; }

// Answers false for an id without an index, a taken slot or failed memory, and leaves the existing
// entry alone. The copy is shallow: the name pointer is kept as given, so its string must outlive
// the entry.
bool EntityRegistry_RegisterEntity(const EntityClassEntry& entry) {
  const uint32_t index = EntityClass_IndexOf(entry.classId);
  if (index == kEntityClassNoIndex) return false;
  RegistryEnsureSlot(index);
  // The capacity is tested again because growing may have failed, and the slot must not be read
  // beyond the array.
  if (index >= g_registryCapacity || g_registryEntities[index]) return false;
  auto* copy = static_cast<EntityClassEntry*>(Heap_Alloc(sizeof(EntityClassEntry)));
  if (!copy) return false;
  *copy = entry;
  g_registryEntities[index] = copy;
  return true;
}

// Follows the same rules as the entity form but fills only the runtime array, so a class may have
// either entry without the other.
bool EntityRegistry_RegisterRuntime(const RuntimeClassEntry& entry) {
  const uint32_t index = EntityClass_IndexOf(entry.classId);
  if (index == kEntityClassNoIndex) return false;
  RegistryEnsureSlot(index);
  if (index >= g_registryCapacity || g_registryRuntime[index]) return false;
  auto* copy = static_cast<RuntimeClassEntry*>(Heap_Alloc(sizeof(RuntimeClassEntry)));
  if (!copy) return false;
  *copy = entry;
  g_registryRuntime[index] = copy;
  return true;
}

// Null for an index past the capacity as well as for an empty slot. The pointer belongs to the
// registry and is dead after EntityRegistry_Clear.
const EntityClassEntry* EntityRegistry_EntityAt(uint32_t index) {
  return index < g_registryCapacity ? g_registryEntities[index] : nullptr;
}
const RuntimeClassEntry* EntityRegistry_RuntimeAt(uint32_t index) {
  return index < g_registryCapacity ? g_registryRuntime[index] : nullptr;
}
// Makes no separate check for ids without an index, so it relies on kEntityClassNoIndex being
// larger than any capacity in use.
const EntityClassEntry* EntityRegistry_FindEntity(uint32_t classId) {
  return EntityRegistry_EntityAt(EntityClass_IndexOf(classId));
}
const RuntimeClassEntry* EntityRegistry_FindRuntime(uint32_t classId) {
  return EntityRegistry_RuntimeAt(EntityClass_IndexOf(classId));
}

void EntityRegistry_SetGameRegistration(GameClassRegistration hook) { g_registryGame = hook; }

void EntityRegistry_SetEngineCreator(uint32_t classId, EntityCreatorFn create) {
  // Ids from 98 on are ignored without notice; classes of the game bring their creator in their
  // own entry. Passing null removes an installed creator.
  if (classId < kEntityRegistryEngineCapacity) g_registryEngineCreators[classId] = create;
}

void EntityRegistry_SetEngineRuntimeCreators(uint32_t classId, RuntimeObject* (*on153)(NetMessage*),
                                             RuntimeObject* (*fromChunk)(EntityGuid, ChunkReader*)) {
  // Replaces both creators at once, so passing null for one drops whatever was installed there
  // before.
  if (classId < kEntityRegistryEngineCapacity) g_registryRuntimeCreators[classId] = {on153, fromChunk};
}

// Overwrites all three builders, and a null argument clears its one. A subsystem that owns a
// single builder should use the separate setter, or it would wipe the others.
void EntityRegistry_SetDescriptorBuilders(NetDescriptorBuilderFn game, NetDescriptorBuilderFn container,
                                          NetDescriptorBuilderFn physical) {
  g_registryGameBuilder = game;
  g_registryContainerBuilder = container;
  g_registryPhysicalBuilder = physical;
}

void EntityRegistry_SetContainerDescriptorBuilder(NetDescriptorBuilderFn container) {
  g_registryContainerBuilder = container;
}

void EntityRegistry_SetPhysicalDescriptorBuilder(NetDescriptorBuilderFn physical) {
  g_registryPhysicalBuilder = physical;
}

void EntityRegistry_SetClassDescriptorBuilders(NetDescriptorBuilderFn light, NetDescriptorBuilderFn objective) {
  g_registryLightBuilder = light;
  g_registryObjectiveBuilder = objective;
}

void EntityRegistry_SetLightDescriptorBuilder(NetDescriptorBuilderFn light) { g_registryLightBuilder = light; }

void EntityRegistry_RegisterEngineClasses() {
  // Must come before the engine loops: a game entry for an engine id takes the slot first, and the
  // engine's own registration of that id is then refused.
  if (g_registryGame) g_registryGame();
  const uint32_t n = sizeof(kRegistryEngineEntityClasses) / sizeof(kRegistryEngineEntityClasses[0]);
  for (uint32_t i = 0; i < n; ++i) {
    const EngineClassRow& row = kRegistryEngineEntityClasses[i];
    // Only classes 71 and 79 carry a builder in their entry. Classes such as 83 get their
    // descriptors from the fixed rules in EntityClass_BuildNetDescriptor.
    NetDescriptorBuilderFn builder = row.id == 71 ? &RegistryDescriptor71 : row.id == 79 ? &RegistryDescriptor79 : nullptr;
    // The result is dropped on purpose, since a refusal is normal where the game has already
    // filled the slot. ownerOnly is not given and keeps its default of false.
    EntityRegistry_RegisterEntity(EntityClassEntry{row.id, row.name, kRegistryEngineCreateFns[i], builder});
  }
  for (const EngineRuntimeRow& row : kRegistryEngineRuntimeClasses) {
    // No engine class gets a create operation for message 152; that field is null in each of these
    // entries.
    EntityRegistry_RegisterRuntime(RuntimeClassEntry{row.id, row.name, nullptr,
                                                     row.on153 ? &RegistryRuntimeOn153 : nullptr,
                                                     row.fromChunk ? RegistryChunkCreatorOf(row.id) : nullptr});
  }
}

// Empties the slots but keeps the arrays and their capacity, so registering again needs no growth.
// Any entry pointer still held elsewhere dangles afterwards.
void EntityRegistry_Clear() {
  for (uint32_t i = 0; i < g_registryCapacity; ++i) {
    Heap_Free(g_registryEntities[i]);
    Heap_Free(g_registryRuntime[i]);
    g_registryEntities[i] = nullptr;
    g_registryRuntime[i] = nullptr;
  }
  // Goes beyond the class entries: the delivery's records of recently destroyed GUIDs are emptied
  // along with its announce windows.
  Delivery_ResetLevel();
}

void EntityRegistry_Release() {
  // Has to come first, because it walks the arrays to free the entries they point to; freeing the
  // arrays earlier would lose those pointers. With the capacity back at 0, a later registration
  // allocates anew.
  EntityRegistry_Clear();
  Heap_Free(g_registryEntities);
  Heap_Free(g_registryRuntime);
  g_registryEntities = nullptr;
  g_registryRuntime = nullptr;
  g_registryCapacity = 0;
}

// Asks the class's own builder first and turns to the fixed rules when there is none or it answers
// false. For message 196 and class 83, the engine entry has no builder, so the container builder
// decides. Classes 7 and 21 are served here even when nothing is registered for them.
bool EntityClass_BuildNetDescriptor(uint32_t messageType, uint32_t classId) {
  const EntityClassEntry* entry = EntityRegistry_FindEntity(classId);
  if (entry && entry->buildNetDescriptor && entry->buildNetDescriptor(messageType, classId)) return true;
  if (messageType == 152 && classId == 32779) return g_registryGameBuilder && g_registryGameBuilder(messageType, classId);
  if (classId == 83) {
    if (messageType == 152 || messageType == 196 || messageType == 197)
      return g_registryContainerBuilder && g_registryContainerBuilder(messageType, classId);
    // Class 83 ends here for other message types, so a builder in its entry is the only way to
    // describe those.
    return false;
  }
  if (messageType == 152 && (classId == 7 || classId == 21))
    return g_registryPhysicalBuilder && g_registryPhysicalBuilder(messageType, classId);
  return false;
}

// ---- the services of the "ENTI" reader -------------------------------------

namespace {
// Handles are the object pointers themselves under an opaque type, with no table between. A handle
// is therefore valid just as long as its object, and null stays null.
Entity* RegistryEntityOf(EntityHandle* h) { return reinterpret_cast<Entity*>(h); }
EntityHandle* RegistryHandleOf(Entity* e) { return reinterpret_cast<EntityHandle*>(e); }
RuntimeObject* RegistryObjectOf(RuntimeObjectHandle* h) { return reinterpret_cast<RuntimeObject*>(h); }

// Adapts the registries, entity lookup and network state to the reader's interface. It has no
// state of its own; the methods that take a handle use it without a null check, so the caller must
// pass a live object.
class EntityFrameworkServices : public EntityServices {
 public:
  // A class unknown here is made or refused by the load itself.
  bool NetGameMakesEntity(uint32_t index) override {
    if (!NetGame_Get()) return false;
    const EntityClassEntry* entry = EntityRegistry_EntityAt(index);
    // Refuses only an ownerOnly class on a networked machine without authority. The same class is
    // made on the host and in a game that isn't networked.
    return !entry || !entry->ownerOnly || !NetGame_IsNetworked() || NetGame_IsAuthority();
  }
  bool NetGameHasMessageHook() override { return NetGame_IsRunning(); }
  // The leading :: is needed: without it the name would find this method itself instead of the
  // global lookup.
  EntityHandle* Entity_FindByGuid(uint32_t guid) override { return RegistryHandleOf(::Entity_FindByGuid(guid)); }
  bool EntityCore_AcceptsReload(EntityHandle* e) override { return RegistryEntityOf(e)->CanReload(); }
  uint32_t Entity_ClassId(EntityHandle* e) override { return RegistryEntityOf(e)->classId; }
  uint32_t Entity_Guid(EntityHandle* e) override { return RegistryEntityOf(e)->guid; }
  void Entity_Load(EntityHandle* e, ChunkReader* s) override { RegistryEntityOf(e)->Load(s); }
  void Entity_Save(EntityHandle* e, ChunkWriter* s) override { RegistryEntityOf(e)->Save(s); }
  bool Entity_IsSaved(EntityHandle* e) override { return RegistryEntityOf(e)->IsSavedInState(); }
  bool Entity_SavesWithoutRuntime(EntityHandle* e) override { return RegistryEntityOf(e)->SkipsRuntimeOnLoad(); }
  // This is the number of slots, not of registered classes, so a caller walking the indexes meets
  // empty ones, for which the name is null and creation gives null.
  uint32_t EntityClass_Count() override { return g_registryCapacity; }
  // Null has several causes: an empty slot, an entry without a create operation, or an engine
  // class whose creator isn't installed, where the forwarding function itself answers null.
  EntityHandle* EntityClass_Create(uint32_t index, uint32_t guid) override {
    const EntityClassEntry* entry = EntityRegistry_EntityAt(index);
    return entry && entry->create ? RegistryHandleOf(entry->create(guid)) : nullptr;
  }
  const char* EntityClass_Name(uint32_t index) override {
    const EntityClassEntry* entry = EntityRegistry_EntityAt(index);
    return entry ? entry->name : nullptr;
  }
  bool EntityClass_CanCreate(uint32_t index) override {
    const EntityClassEntry* entry = EntityRegistry_EntityAt(index);
    if (!entry || !entry->create) return false;
    // An engine entry always has a non-null create, namely its forwarder, so that pointer proves
    // nothing. With no creator installed for class 42, its entry holds RegistryCreateClass42 but
    // the answer is false. A game entry matches no forwarder and its non-null create is enough.
    for (EntityCreatorFn engine : kRegistryEngineCreateFns) {
      if (entry->create == engine)
        return entry->classId < kEntityRegistryEngineCapacity && g_registryEngineCreators[entry->classId];
    }
    return true;
  }
  RuntimeObjectHandle* ObjectTable_FindById(uint32_t guid) override {
    return reinterpret_cast<RuntimeObjectHandle*>(EntitySet_FindRuntimeByGuid(EntitySets_Runtime(), guid));
  }
  // An object whose class makes nothing from a chunk (a body its entity
  // made again by message while the restore loaded that entity) has
  // nothing to reload, so the chunk does not fail on it.
  bool RuntimeObject_AcceptsReload(RuntimeObjectHandle* o) override {
    RuntimeObject* object = RegistryObjectOf(o);
    if (object->CanReload()) return true;
    const RuntimeClassEntry* entry = EntityRegistry_FindRuntime(object->Core()->classId);
    // Class 71 has no chunk creator in its entry, so its objects are accepted; class 14 has one,
    // so its objects need CanReload. An unregistered class is refused.
    return entry && !entry->createFromChunk;
  }
  uint32_t RuntimeObject_ClassId(RuntimeObjectHandle* o) override { return RegistryObjectOf(o)->Core()->classId; }
  void RuntimeObject_PostCreateRequest(uint32_t guid, uint32_t classId) override {
    // Uses the plain request and not RuntimeClass_RequestAnnounce, so the announce windows for
    // orphans do not hold it back.
    Entity_RequestAnnounce(guid, classId);
  }
  uint32_t RuntimeClass_Count() override { return g_registryCapacity; }
  bool RuntimeClass_Create(uint32_t index, uint32_t guid, ChunkReader* stream) override {
    const RuntimeClassEntry* entry = EntityRegistry_RuntimeAt(index);
    if (!entry || !entry->createFromChunk) return false;
    // Only success is reported, and the new object's pointer is not passed on; the caller can look
    // it up by its GUID through ObjectTable_FindById if it is in the runtime set. A forwarder
    // without an installed creator returns null and so counts as failure.
    RuntimeObject* object = entry->createFromChunk(guid, stream);
    return object != nullptr;
  }
  // Reads the counter through EntityGuid_NextDynamic and not EntityGuid_TakeDynamic, which would
  // use up a GUID on each query.
  uint32_t DynamicGuidCounter() override { return EntityGuid_NextDynamic(); }
  void SetDynamicGuidCounter(uint32_t next) override { EntityGuid_SetNextDynamic(next); }
  MessageTypeDescriptor* MessageType_Find(uint16_t type) override { return MessageTypes_Descriptor(type); }
};
// Has static lifetime, so the pointer installed below stays valid while the program runs.
EntityFrameworkServices g_registryServices;
}  // namespace

void EntityRegistry_InstallServices() { EntityServices_Install(&g_registryServices); }
