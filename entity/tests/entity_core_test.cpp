/*
 * Checks the rules for single entities and runtime objects: state changes, registration,
 * destruction, messages, properties and the saved base block. Tests write raw state or flags into
 * an object, drive it through the core functions and compare `calls`, the letters recorded for the
 * operations run on it. A state byte carries two bits: activation switches bit 0 and freezing bit
 * 1, so 1 is running and 3 is active but frozen. The GUID table, entity sets, pending list and
 * hooks are global, so tests that install a hook take it out again at the end.
 */
#include <cstring>

#include "entity/tests/entity_test_support.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/streams/variant.h"
#include "tools/entity_base_writer.h"

namespace {

class EntityCoreTest : public EntityFrameworkTest {};

enum class CoreTestOp { Activate, Deactivate, Freeze, Unfreeze };

// own and inherited are the raw state bytes set before op runs. An empty calls string means that
// the change must not reach the entity's operations at all.
struct CoreStateRow {
  const char* label;
  uint8_t own, inherited;
  bool freezable, announced;
  CoreTestOp op;
  const char* calls;
  uint8_t ownAfter;
};

TEST_F(EntityCoreTest, StateChangesCallTheRightOperations) {
  // Calls depend on whether the effective state enters or leaves 1, running. Freezing an own 1
  // under an inherited 1 leaves it and gives "XD"; unfreezing enters it and gives "EA". An
  // unannounced entity gets "IE" or "ID" even though its own byte stays 1, as in the first two
  // rows. In the last row the effective state goes from 2 to 3, neither of them running, so
  // nothing is called.
  const CoreStateRow rows[] = {
      {"fresh activate announces running", 1, 1, true, false, CoreTestOp::Activate, "IE", 1},
      {"fresh with inherited 0 announces off", 1, 0, true, false, CoreTestOp::Activate, "ID", 1},
      {"announced, no change", 1, 1, true, true, CoreTestOp::Activate, "", 1},
      {"inherited 0 never runs", 0, 0, true, true, CoreTestOp::Activate, "", 1},
      {"running deactivated", 1, 1, true, true, CoreTestOp::Deactivate, "XD", 0},
      {"off activated", 0, 1, true, true, CoreTestOp::Activate, "EA", 1},
      {"running frozen", 1, 1, true, true, CoreTestOp::Freeze, "XD", 3},
      {"frozen unfrozen", 3, 1, true, true, CoreTestOp::Unfreeze, "EA", 1},
      {"not freezable ignores freeze", 1, 1, false, true, CoreTestOp::Freeze, "", 1},
      {"not freezable still unfreezes", 3, 1, false, true, CoreTestOp::Unfreeze, "EA", 1},
      {"inherited frozen: 2 to 3 calls nothing", 0, 3, true, true, CoreTestOp::Activate, "", 1},
  };
  for (const CoreStateRow& r : rows) {
    RecordingEntity* e = MakeEntity(5, 100);
    // Writing the fields directly records no calls, so `calls` holds just what the operation below
    // causes.
    e->ownState = r.own;
    e->inheritedState = r.inherited;
    if (!r.freezable) e->coreFlags &= ~kCoreFlagFreezable;
    if (r.announced) e->coreFlags |= kCoreFlagStateAnnounced;
    switch (r.op) {
      case CoreTestOp::Activate: EntityCore_SetActive(e, true); break;
      case CoreTestOp::Deactivate: EntityCore_SetActive(e, false); break;
      case CoreTestOp::Freeze: EntityCore_SetFrozen(e, true); break;
      case CoreTestOp::Unfreeze: EntityCore_SetFrozen(e, false); break;
    }
    EXPECT_EQ(e->calls, r.calls) << r.label;
    EXPECT_EQ(e->ownState, r.ownAfter) << r.label;
    // Rows that start unannounced must end announced, or the next change would run the first-time
    // calls again.
    EXPECT_TRUE(e->coreFlags & kCoreFlagStateAnnounced) << r.label;
  }
}

TEST_F(EntityCoreTest, EffectiveStateTable) {
  EntityCore c;
  // Rows are the own state, columns the inherited one. Bit 0 survives if both sides have it, bit 1
  // if either has it: own 1 with inherited 3 gives 3, while own 3 with inherited 0 gives 2,
  // because the active bit is lost and the frozen bit stays.
  const uint8_t expect[4][4] = {{0, 0, 2, 2}, {0, 1, 2, 3}, {2, 2, 2, 2}, {2, 3, 2, 3}};
  for (uint8_t own = 0; own < 4; ++own)
    for (uint8_t inh = 0; inh < 4; ++inh) {
      c.ownState = own;
      c.inheritedState = inh;
      EXPECT_EQ(EntityCore_EffectiveState(&c), expect[own][inh]) << int(own) << "," << int(inh);
    }
}

TEST_F(EntityCoreTest, NewEntitiesJoinTheSetsAndTakeDynamicGuids) {
  RecordingEntity* a = MakeEntity(5, kEntityGuidNone);
  RecordingEntity* b = MakeEntity(5, kEntityGuidNone);
  // Dynamic GUIDs count up from 10000000, so these literals need a counter that no earlier object
  // has moved.
  EXPECT_EQ(a->guid, 10000000u);
  EXPECT_EQ(b->guid, 10000001u);
  EXPECT_EQ(Entity_FindByGuid(a->guid), a);
  EXPECT_EQ(EntityGuidTable_GetState(a), 0);
  EXPECT_EQ(EntitySet_FindEntityByGuid(EntitySets_Update(), b->guid), b);
  EXPECT_TRUE(a->regFlags & kEntityRegInUpdateSet);
  // This is an equality, not a mask: no other core flag, the announced one included, may be set on
  // a new entity.
  EXPECT_EQ(a->coreFlags, kCoreFlagFreezable);
  // A non-running first state leaves the update set and the GUID table.
  a->ownState = 0;
  a->InitialiseState();
  EXPECT_EQ(a->calls, "ID");
  EXPECT_EQ(EntitySet_FindEntityByGuid(EntitySets_Update(), a->guid), nullptr);
  // While it is out of the sets the entity keeps a record of its membership, including that its
  // table entry was continuous. The activation below has to bring back exactly that.
  EXPECT_EQ(a->regFlags & (kEntityRegWantsUpdates | kEntityRegWasInGuidTable | kEntityRegGuidTableContinuous),
            kEntityRegWantsUpdates | kEntityRegWasInGuidTable | kEntityRegGuidTableContinuous);
  EXPECT_FALSE(Entity_IsGuidInUse(a));
  // Running again: back in the update set and the GUID table, continuous.
  EntityCore_SetActive(a, true);
  // `calls` accumulates: "ID" from the first announcement, then "EA" for the return to running.
  EXPECT_EQ(a->calls, "IDEA");
  EXPECT_EQ(EntitySet_FindEntityByGuid(EntitySets_Update(), a->guid), a);
  EXPECT_EQ(EntityGuidTable_GetState(a), 0);
  // Deleting leaves every set.
  Forget(a);
  // The GUID is copied first because the entity cannot be read once it is deleted.
  const EntityGuid id = a->guid;
  delete a;
  EXPECT_EQ(Entity_FindByGuid(id), nullptr);
  EXPECT_EQ(EntityGuidTable_Find(id), nullptr);
}

TEST_F(EntityCoreTest, PendingDestroyListOverflowsAt16) {
  std::vector<RecordingEntity*> es;
  for (int i = 0; i < 17; ++i) es.push_back(MakeEntity(5, 100 + i));
  for (int i = 0; i < 16; ++i) es[i]->RequestDestroy();
  PendingDestroyList* list = PendingDestroy_Get();
  // Sixteen entries fill the list exactly. Overflow is raised by the first request that finds no
  // room, not by reaching 16.
  EXPECT_EQ(list->count, 16u);
  EXPECT_FALSE(list->overflow);
  es[3]->RequestDestroy();  // already pending: nothing
  EXPECT_EQ(list->count, 16u);
  EXPECT_FALSE(list->overflow);
  // A destructor takes its entry out by swapping the last one in.
  Forget(es[2]);
  delete es[2];
  EXPECT_EQ(list->count, 15u);
  // The order is now 0, 1, 15, then 3 to 14, so code that walks the list while destructors run
  // cannot rely on an index staying put.
  EXPECT_EQ(list->items[2], static_cast<EntityCore*>(es[15]));
  es[16]->RequestDestroy();
  // es[16] has refilled the list to 16. es[0] is still pending from the first loop, so this repeat
  // takes no slot.
  es[0]->RequestDestroy();
  EXPECT_EQ(list->count, 16u);
  RecordingEntity* extra = MakeEntity(5, 200);
  extra->RequestDestroy();
  // The seventeenth pending object has no slot, yet it is marked pending and hidden from GUID
  // lookup. A flush therefore has to find it by its mark and not through the list.
  EXPECT_TRUE(list->overflow);
  EXPECT_TRUE(EntityCore_IsPending(extra));
  EXPECT_EQ(Entity_FindByGuid(200), nullptr);
}

TEST_F(EntityCoreTest, CoreMessages) {
  RecordingEntity* e = MakeEntity(5, 100);
  e->coreFlags |= kCoreFlagStateAnnounced;
  NetMessage m{};
  m.type = 4;
  EXPECT_TRUE(EntityCore_HandleMessage(e, &m));
  EXPECT_EQ(e->ownState, 0);
  // Type 3 has to bring bit 0 back before 141 adds bit 1. Through types 4, 3, 141 and 142 the own
  // state goes from 1 to 0, 1, 3 and 1.
  m.type = 3;
  EXPECT_TRUE(EntityCore_HandleMessage(e, &m));
  m.type = 141;
  EXPECT_TRUE(EntityCore_HandleMessage(e, &m));
  EXPECT_EQ(e->ownState, 3);
  m.type = 142;
  EXPECT_TRUE(EntityCore_HandleMessage(e, &m));
  EXPECT_EQ(e->ownState, 1);
  // The core does not know type 5 and answers false, which leaves the message to the caller. A
  // null message gets the same answer.
  m.type = 5;
  EXPECT_FALSE(EntityCore_HandleMessage(e, &m));
  EXPECT_FALSE(EntityCore_HandleMessage(e, nullptr));
  m.type = 2;
  EXPECT_TRUE(EntityCore_HandleMessage(e, &m));
  EXPECT_TRUE(EntityCore_IsPending(e));
}

// Records what an entity posts. `last` is a copy of the struct because the message itself goes
// back to the pool; its payload pointer is copied as it stands, so no payload may be read through
// it later.
class CoreTestHooks : public NetDeliveryHooks {
 public:
  bool SendMessage(NetMessage* m) override {
    types.push_back(m->type);
    last = *m;
    return true;
  }
  std::vector<uint16_t> types;
  NetMessage last{};
};

TEST_F(EntityCoreTest, ReplicatedEntitiesPostTheirChanges) {
  CoreTestHooks hooks;
  NetDeliveryHooks_Install(&hooks);
  ASSERT_TRUE(NetGame_Begin([](NetMessage*) { return true; }));
  RecordingEntity* e = MakeEntity(7, 100);
  e->replicated = true;
  e->coreFlags |= kCoreFlagStateAnnounced;
  EntityCore_SetActive(e, false);
  EntityCore_SetActive(e, true);
  NetMessage destroy{};
  destroy.type = 2;
  EXPECT_TRUE(e->HandleMessage(&destroy));
  // One post per change: 4 for the deactivation, 3 for the activation, and 2 because the destroy
  // message is passed on as well as handled here.
  EXPECT_EQ(hooks.types, (std::vector<uint16_t>{4, 3, 2}));
  // `last` is the destroy post: its target is the entity's GUID and its subtype the entity's
  // class, 7.
  EXPECT_EQ(hooks.last.target, 100u);
  EXPECT_EQ(hooks.last.destination, uint32_t(kNetDestLocalObject));
  EXPECT_EQ(hooks.last.subtype, 7u);
  EXPECT_TRUE(hooks.last.flags & kNetMessageReliable);
  EXPECT_TRUE(EntityCore_IsPending(e));
  EXPECT_EQ(NetMessagePool_FreeCount(NetGame_Get()->pool), kNetGamePoolMessages);
  // The hooks object lives in this stack frame, so it must be uninstalled before the frame ends.
  NetDeliveryHooks_Install(nullptr);
}

TEST_F(EntityCoreTest, Message150NeedsLayoutVersion0AndIsAlwaysHandled) {
  // The hook lambda captures nothing, so the counter is static. It is zeroed below because a
  // repeated run in the same process would keep the old count.
  static int runs = 0;
  runs = 0;
  // A call for any other GUID adds 100 instead of 1, so the count check catches a wrong entity as
  // well as a missing call.
  EntityExpressionHook_Install([](ChunkReader*, EntityGuid guid, const VariantPtr*) { runs += guid == 100 ? 1 : 100; });
  RecordingEntity* e = MakeEntity(5, 100);
  uint8_t payload[12] = {0, 0, 0, 0, 1};
  NetMessage m{};
  m.type = 150;
  m.payload = payload;
  m.payloadLength = sizeof(payload);
  EXPECT_TRUE(Entity_HandleMessage(e, &m));
  EXPECT_EQ(runs, 1);
  payload[0] = 1;  // version 1: nothing runs
  EXPECT_TRUE(Entity_HandleMessage(e, &m));
  // An empty payload has no version to read: the hook stays silent, but the message still counts
  // as handled.
  m.payload = nullptr;
  m.payloadLength = 0;
  EXPECT_TRUE(Entity_HandleMessage(e, &m));
  EXPECT_EQ(runs, 1);
  EntityExpressionHook_Install(nullptr);
}

TEST_F(EntityCoreTest, Properties) {
  RecordingEntity* e = MakeEntity(33, 100);
  e->blueprintKey = 0x11;
  e->blueprintEntry = 0x22;
  VariantPtr v{};
  ASSERT_TRUE(e->GetProperty(kEntityPropBlueprintRef, &v, nullptr));
  // ref points at the variant's value, so its payload is read before v is set to something else
  // below.
  const auto* ref = Variant_Cast<VariantBlueprintRef>(v.value);
  ASSERT_TRUE(ref);
  EXPECT_EQ(ref->payload.a, 0x11u);
  EXPECT_EQ(ref->payload.b, 0x22u);
  VariantPtr_SetBlueprintRef(&v, 0x33, 0x44);
  EXPECT_TRUE(e->SetProperty(kEntityPropBlueprintRef, &v));
  EXPECT_EQ(e->blueprintKey, 0x33u);
  EXPECT_EQ(e->blueprintEntry, 0x44u);
  ASSERT_TRUE(e->GetProperty(kEntityPropGuid, &v, nullptr));
  EXPECT_EQ(Variant_Cast<VariantUInt32>(v.value)->payload, 100u);
  ASSERT_TRUE(e->GetProperty(kEntityPropClassId, &v, nullptr));
  EXPECT_EQ(Variant_Cast<VariantInt>(v.value)->payload, 33);
  // v still holds the 33 read above; the property wants a bool and does not convert.
  EXPECT_FALSE(e->SetProperty(kEntityPropRunning, &v));  // an int is the wrong type
  VariantPtr_SetBool(&v, false);
  EXPECT_TRUE(e->SetProperty(kEntityPropRunning, &v));
  // Setting the property to false clears bit 0 of the own state, just as a deactivation does.
  EXPECT_EQ(e->ownState, 0);
  ASSERT_TRUE(e->GetProperty(kEntityPropRunning, &v, nullptr));
  EXPECT_EQ(Variant_Cast<VariantBool>(v.value)->payload, 0);
  EXPECT_FALSE(e->GetProperty(0x12345678, &v, nullptr));
  EXPECT_FALSE(e->GetProperty(kEntityPropBlueprintLookup, &v, nullptr));
  VariantPtr_Release(&v);
}

// ---- the base block ------------------------------------------------------

struct CoreBaseRow {
  uint32_t version;
  uint8_t own, inherited, freezable;
  uint8_t ownAfter, inheritedAfter;
  bool freezableAfter;
  bool announcedCleared;
  uint16_t scriptIndexAfter;  // of the first link; 0 = no links read
};

TEST_F(EntityCoreTest, BaseBlockVersions) {
  // Versions 0 and 1 change nothing. Version 2 adds the own state, the blueprint reference and
  // links whose script index reads as 0xFFFF; 3 adds the inherited state, 4 the script index and 6
  // the freezable byte, which counts as true before that. In versions 3 and 4 a stored 5 or 7 ends
  // up as 1, while version 5 keeps 3 and 2 as they are. Version 9 loads like 6.
  const CoreBaseRow rows[] = {
      {0, 0, 0, 0, 1, 1, true, false, 0},
      {1, 0, 0, 0, 1, 1, true, false, 0},
      {2, 0, 1, 1, 0, 2, true, true, 0xFFFF},  // inherited untouched (2 set before)
      {3, 5, 0, 1, 1, 0, true, true, 0xFFFF},
      {4, 0, 7, 1, 0, 1, true, true, 9},
      {5, 3, 2, 0, 3, 2, true, true, 9},
      {6, 3, 2, 0, 3, 2, false, true, 9},
      {9, 1, 1, 1, 1, 1, true, true, 9},
  };
  for (const CoreBaseRow& r : rows) {
    RecordingEntity* e = MakeEntity(5, 100 + r.version);
    e->coreFlags |= kCoreFlagStateAnnounced;
    // The preset makes an untouched field visible: version 2 must leave 2 here although its block
    // was given a 1.
    e->inheritedState = 2;
    if (r.version < 2) e->inheritedState = 1;
    EntityBaseWriterBlock blk;
    blk.version = r.version;
    blk.blueprintEntry = 0xAA;
    blk.blueprintKey = 0xBB;
    blk.ownState = r.own;
    blk.inheritedState = r.inherited;
    blk.freezable = r.freezable;
    blk.links = {{3, 9}, {1, 4}};
    std::vector<uint8_t> bytes = EntityBaseWriter_Block(blk);
    MemReadStream s(bytes.data(), uint32_t(bytes.size()));
    e->Load(&s);
    // The load must end exactly at the end of the block in every version, or whatever follows it
    // would be read from the wrong offset.
    EXPECT_EQ(s.Tell(), bytes.size()) << r.version;
    EXPECT_EQ(e->ownState, r.ownAfter) << r.version;
    EXPECT_EQ(e->inheritedState, r.inheritedAfter) << r.version;
    EXPECT_EQ((e->coreFlags & kCoreFlagFreezable) != 0, r.freezableAfter) << r.version;
    EXPECT_EQ((e->coreFlags & kCoreFlagStateAnnounced) == 0, r.announcedCleared) << r.version;
    // 0 can serve as the marker for "no links" because the expected indexes are 9 or 0xFFFF.
    if (r.scriptIndexAfter == 0) {
      EXPECT_EQ(e->linkCount, 0) << r.version;
      EXPECT_EQ(e->blueprintKey, 0u) << r.version;
    } else {
      ASSERT_EQ(e->linkCount, 2) << r.version;
      EXPECT_EQ(e->links[0].eventKey, 3u);
      EXPECT_EQ(e->links[0].scriptIndex, r.scriptIndexAfter) << r.version;
      EXPECT_EQ(e->blueprintEntry, 0xAAu);
      EXPECT_EQ(e->blueprintKey, 0xBBu);
    }
  }
}

TEST_F(EntityCoreTest, BaseBlockSaveLoadRoundTripAndHostileCounts) {
  RecordingEntity* a = MakeEntity(5, 100);
  a->blueprintEntry = 1;
  a->blueprintKey = 2;
  a->ownState = 3;
  a->coreFlags &= ~kCoreFlagFreezable;
  // The entity takes this array over; the test does not free it.
  a->links = static_cast<EventLink*>(Heap_Alloc(2 * sizeof(EventLink)));
  a->links[0] = {0, 5};
  a->links[1] = {1, 6};
  a->linkCount = 2;
  MemReadStream* w = MemReadStream_Create(256, true);
  a->Save(w);
  // The bytes are copied before the stream is deleted, and Tell gives the written length, not the
  // 256 asked for at creation.
  std::vector<uint8_t> saved(w->data, w->data + w->Tell());
  delete w;
  EntityBaseWriterBlock blk;
  blk.blueprintEntry = 1;
  blk.blueprintKey = 2;
  blk.ownState = 3;
  blk.freezable = 0;
  blk.links = {{0, 5}, {1, 6}};
  // Comparing with a separate writer catches a mistake that Save and Load share and that a round
  // trip would hide.
  EXPECT_EQ(saved, EntityBaseWriter_Block(blk));
  RecordingEntity* b = MakeEntity(5, 101);
  MemReadStream s(saved.data(), uint32_t(saved.size()));
  b->Load(&s);
  EXPECT_EQ(b->ownState, 3);
  EXPECT_FALSE(b->coreFlags & kCoreFlagFreezable);
  EntityCore_SetFrozen(b, true);  // not freezable: nothing changes
  EXPECT_EQ(b->calls, "");
  ASSERT_EQ(b->linkCount, 2);
  EXPECT_EQ(b->links[1].scriptIndex, 6u);
  // A link count past the stored bytes reads no links.
  blk.countOverride = 0x40000000;
  std::vector<uint8_t> hostile = EntityBaseWriter_Block(blk);
  MemReadStream h(hostile.data(), uint32_t(hostile.size()));
  b->Load(&h);
  EXPECT_EQ(b->linkCount, 0);
  EntityBaseRecord rec;
  rec.wantLinks = true;
  MemReadStream h2(hostile.data(), uint32_t(hostile.size()));
  // Load goes on without links, whereas the record reader reports the whole read as failed. The
  // record is freed after a failure as well.
  EXPECT_FALSE(EntityCore_ReadBase(&h2, &rec));
  EntityBaseRecord_Free(&rec);
  // The plain record form.
  EntityBaseRecord good;
  good.wantLinks = true;
  MemReadStream g(saved.data(), uint32_t(saved.size()));
  ASSERT_TRUE(EntityCore_ReadBase(&g, &good));
  EXPECT_EQ(good.linkCount, 2u);
  EXPECT_FALSE(good.freezable);
  EXPECT_EQ(good.links[0].scriptIndex, 5u);
  EntityBaseRecord_Free(&good);
}

TEST_F(EntityCoreTest, RuntimeObjectsTakeThePendingGuid) {
  Delivery_SetPendingGuid(4321);
  RecordingRuntime* r = MakeRuntime(9, kEntityGuidNone);
  // Given no GUID, the constructor takes the pending one and clears it, so that the next object
  // cannot get 4321 as well.
  EXPECT_EQ(r->Core()->guid, 4321u);
  EXPECT_EQ(Delivery_PendingGuid(), kEntityGuidNone);
  // Runtime objects count as announced from construction, unlike entities, which start with just
  // the freezable flag.
  EXPECT_TRUE(r->coreFlags & kCoreFlagStateAnnounced);
  EXPECT_EQ(EntitySet_FindRuntimeByGuid(EntitySets_Runtime(), 4321), r);
  RecordingRuntime* s = MakeRuntime(9, 55);
  EXPECT_EQ(s->guid, 55u);
  s->runtimeFlags |= kRuntimeWantsUpdates;
  s->EnableUpdates();
  EXPECT_EQ(EntitySet_FindRuntimeByGuid(EntitySets_RuntimeUpdate(), 55), s);
  Forget(s);
  delete s;
  EXPECT_EQ(EntitySet_FindRuntimeByGuid(EntitySets_RuntimeUpdate(), 55), nullptr);
  EXPECT_EQ(EntitySet_FindRuntimeByGuid(EntitySets_Runtime(), 55), nullptr);
}

TEST_F(EntityCoreTest, RuntimeDestructionIsRememberedInNetworkPlay) {
  ASSERT_TRUE(NetGame_Begin(nullptr));
  NetGame_Get()->networked = true;
  RecordingRuntime* r = MakeRuntime(9, 700);
  // In a networked game the GUID is recorded at the request, while the object still exists and
  // waits for its deletion.
  r->RequestDestroy();
  float t = -1;
  EXPECT_TRUE(RecentlyDestroyed_Find(700, &t));
  EXPECT_TRUE(r->runtimeFlags & kRuntimeRemovalAnnounced);
  // A new replica of the GUID removes the record.
  RecordingRuntime* again = MakeRuntime(9, 700);
  (void)again;
  EXPECT_FALSE(RecentlyDestroyed_Find(700, &t));
}

}  // namespace
