// Event bindings: the stored list and its refusals, which bindings suit
// which tree, the state and event-source checks, and the actions on a
// recording container and a stand-in block tree.
#include <cstring>

#include "entity/containers/blocks/container_block.h"
#include "entity/containers/bindings/block_tree.h"
#include "entity/containers/bindings/event_bindings.h"
#include "entity/containers/definitions/event_binding_list.h"
#include "entity/containers/tests/component_test_support.h"
#include "foundation/text/log_hook.h"
#include "foundation/time/random.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_answers.h"

namespace {

using namespace binding_types;

// State keys that the groups made by BuildWith list in their tables. The root knows both, its
// child groups only X, so a check for Y has to watch the root.
constexpr uint32_t kBindX = 0x58585858u;
constexpr uint32_t kBindY = 0x59595959u;

// Treats the whole byte vector as one chunk body, so the loader is bounded by exactly these bytes.
// The stream position goes to `consumed` even when the load fails. Loading into a list that
// already holds pairs appends to it.
bool LoadList(EventBindingList* list, const std::vector<uint8_t>& bytes, uint32_t* consumed = nullptr) {
  MemReadStream s(bytes.data(), uint32_t(bytes.size()));
  ChunkReader_EnterBody(&s, uint32_t(bytes.size()));
  const bool ok = EventBindingList_Load(list, &s);
  if (consumed) *consumed = s.Tell();
  return ok;
}

// A failed save is recorded without stopping the test, and whatever was written so far is still
// returned.
std::vector<uint8_t> SaveList(const EventBindingList* list) {
  MemoryWriter w;
  EXPECT_TRUE(EventBindingList_Save(list, w.stream));
  return w.Bytes();
}

using EventBindingListTest = ContainerTableTest;

TEST_F(EventBindingListTest, EveryClassRoundTripsByteForByte) {
  const std::vector<uint8_t> stored = BindingWriter_EveryClass();
  EventBindingList list;
  uint32_t consumed = 0;
  ASSERT_TRUE(LoadList(&list, stored, &consumed));
  // The loader has to stop exactly at the end of the body; a reader that left bytes over could
  // still produce the right pairs.
  EXPECT_EQ(consumed, stored.size());
  ASSERT_EQ(list.count, 6u);
  EXPECT_EQ(list.pairs[0].condition->TypeKey(), kGroupState);
  EXPECT_EQ(static_cast<StateConditionDef*>(list.pairs[0].condition)->Target(), 0x1234u);
  EXPECT_EQ(static_cast<StateConditionDef*>(list.pairs[1].condition)->Target(), 0x2345u);
  auto* set = static_cast<SetStateActionDef*>(list.pairs[1].action);
  EXPECT_EQ(set->vector.count, 2u);
  EXPECT_EQ(set->vector.values[1], 0x22u);
  EXPECT_FALSE(set->replicate);
  auto* damage = static_cast<DamageChildrenActionDef*>(list.pairs[2].action);
  ASSERT_EQ(damage->ids.count, 2u);
  EXPECT_EQ(damage->ids[1], 7004);
  EXPECT_EQ(damage->maximum, 80.0f);
  EXPECT_TRUE(static_cast<InstanceEffectActionDef*>(list.pairs[3].action)->aimDown);
  // A null reference in the stored form loads as a null condition, so code walking the pairs has
  // to check the pointer first.
  EXPECT_EQ(list.pairs[4].condition, nullptr);
  EXPECT_EQ(SaveList(&list), stored);
  // Appending keeps what was there.
  ASSERT_TRUE(LoadList(&list, stored));
  // Six pairs held plus six read make twelve, with the first load still at the front.
  EXPECT_EQ(list.count, 12u);
  EXPECT_EQ(list.pairs[0].condition->TypeKey(), kGroupState);
}

TEST_F(EventBindingListTest, OldFormsAndDefaults) {
  const std::vector<std::vector<uint8_t>> seeds = BindingWriter_FuzzSeeds();
  EventBindingList list;
  // Loads a seed written in older forms. The missing fields must come out as usable values: the
  // single id 9 becomes an id array of one entry.
  ASSERT_TRUE(LoadList(&list, seeds[2]));
  ASSERT_EQ(list.count, 2u);
  EXPECT_EQ(static_cast<EventSourceConditionDef*>(list.pairs[0].condition)->sourceId, 9u);
  auto* set = static_cast<SetStateActionDef*>(list.pairs[0].action);
  EXPECT_EQ(set->vector.values[0], 0x55u);
  EXPECT_TRUE(set->replicate);  // version 1 keeps the flag
  auto* damage = static_cast<DamageChildrenActionDef*>(list.pairs[1].action);
  ASSERT_EQ(damage->ids.count, 1u);
  EXPECT_EQ(damage->ids[0], 9);
  EXPECT_EQ(damage->minimum, 20.0f);

  // Registry_Create hands over an object the test owns. The pointer is reused for three types, so
  // each object is deleted before the next create overwrites it.
  RegistryObject* o = nullptr;
  ASSERT_TRUE(Registry_Create(ActionDefRegistry(), kFireEventLinks, &o));
  EXPECT_EQ(static_cast<FireEventLinksActionDef*>(o)->eventKey, 0xFFFFFFFFu);
  delete o;
  ASSERT_TRUE(Registry_Create(ActionDefRegistry(), kSetState, &o));
  EXPECT_EQ(static_cast<SetStateActionDef*>(o)->vector.count, 1u);
  EXPECT_EQ(static_cast<SetStateActionDef*>(o)->vector.values[0], 0u);
  EXPECT_TRUE(static_cast<SetStateActionDef*>(o)->replicate);
  delete o;
  ASSERT_TRUE(Registry_Create(ActionDefRegistry(), kDamageParent, &o));
  EXPECT_EQ(static_cast<DamageActionDef*>(o)->minimum, 50.0f);
  EXPECT_EQ(static_cast<DamageActionDef*>(o)->maximum, 50.0f);
  // Clone makes a second, separately owned object of the same type, so both are deleted.
  RegistryObject* copy = o->Clone();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->TypeKey(), kDamageParent);
  delete copy;
  delete o;
}

// A condition whose registry cannot copy it.
class UncopyableBindingCondition final : public ConditionDef {
 public:
  // This key must match the one inserted into the condition registry and the one written into the
  // reference below, or the loader would treat the type as unknown and skip it.
  uint32_t TypeKey() const override { return 0x7E57C0DEu; }
  bool Test(const ContextTable*) const override { return true; }
  Condition* Bind(const ContextTable*) const override { return nullptr; }
};
// Create succeeds and CloneFrom returns null. The loader can therefore build the condition, and
// the failure comes only when the pair is copied into the list.
class UncopyableBindingFactory final : public RegistryFactory {
 public:
  RegistryObject* Create() override { return new UncopyableBindingCondition; }
  RegistryObject* CloneFrom(const RegistryObject*) override { return nullptr; }
};
// The registry is given this object's address and the test does not take it out again, so the
// factory lives at namespace scope rather than in the test body.
UncopyableBindingFactory g_uncopyableBindingFactory;

TEST_F(EventBindingListTest, ReserveKeepsThePairsAndAnUncopyableBindingRefusesTheList) {
  const std::vector<uint8_t> stored = BindingWriter_EveryClass();
  EventBindingList list;
  ASSERT_TRUE(LoadList(&list, stored));
  // Keeping the raw pointer lets the check after the reserve tell moved pairs from cloned ones: a
  // clone would have the same content at another address.
  ConditionDef* first = list.pairs[0].condition;
  ASSERT_TRUE(EventBindingList_Reserve(&list, 40));
  EXPECT_GE(list.capacity, 40u);
  EXPECT_EQ(list.count, 6u);
  EXPECT_EQ(list.pairs[0].condition, first) << "the held pairs move to the new storage";
  // Asking for less than the present capacity succeeds and changes nothing, so callers may reserve
  // without comparing first.
  ASSERT_TRUE(EventBindingList_Reserve(&list, 2));
  EXPECT_GE(list.capacity, 40u) << "never shrinks";
  EXPECT_EQ(SaveList(&list), stored);

  // The stored pairs are copies made through the registries: a type whose
  // copy cannot be made refuses the list, which keeps what it held.
  Registry_Insert(ConditionDefRegistry(), nullptr, 0x7E57C0DEu, &g_uncopyableBindingFactory);
  // One binding with a condition that cannot be copied and a good action. The whole load fails,
  // and the list still saves to the same bytes as before.
  ChunkBuilder b;
  BindingWriter_List(b, 1);
  b.U32(1);
  BindingWriter_Ref(b, 0x7E57C0DEu, {});
  BindingWriter_FireEventLinks(b, 3);
  EXPECT_FALSE(LoadList(&list, b.Bytes()));
  EXPECT_EQ(list.count, 6u);
  EXPECT_EQ(SaveList(&list), stored);
}

TEST_F(EventBindingListTest, AnUnknownSizedReferenceIsSkippedAndTheRestRead) {
  ChunkBuilder b;
  BindingWriter_List(b, 2);
  b.U32(1);
  // The seven data bytes are passed over by their stated size, which need not be a multiple of
  // four. Reading then resumes at the action, and the skipped condition is left null, just like a
  // stored null reference.
  BindingWriter_Ref(b, 0x12345678u, {1, 2, 3, 4, 5, 6, 7});
  BindingWriter_FireEventLinks(b, 3);
  b.U32(1);
  BindingWriter_EventSource(b, 4);
  // A pair with a condition and no action still counts, so the list ends with two pairs.
  BindingWriter_NullRef(b);
  EventBindingList list;
  ASSERT_TRUE(LoadList(&list, b.Bytes()));
  ASSERT_EQ(list.count, 2u);
  EXPECT_EQ(list.pairs[0].condition, nullptr);
  EXPECT_EQ(static_cast<FireEventLinksActionDef*>(list.pairs[0].action)->eventKey, 3u);
  EXPECT_EQ(static_cast<EventSourceConditionDef*>(list.pairs[1].condition)->sourceId, 4u);
}

TEST_F(EventBindingListTest, DataThatCannotBeReadInStepIsRefusedAndChangesNothing) {
  // Writes a list header for one binding and leaves everything after it, the binding's version
  // word included, to the callback. Each case can then spoil one particular part.
  auto withBinding = [](const std::function<void(ChunkBuilder&)>& f) {
    ChunkBuilder b;
    BindingWriter_List(b, 1);
    f(b);
    return b.Take();
  };
  const std::vector<std::vector<uint8_t>> refused = {
      FormBytes([](ChunkBuilder& b) { b.U32(2).U32(0); }),                        // list version
      FormBytes([](ChunkBuilder& b) { BindingWriter_List(b, 0x10000000u); }),   // count past the data
      withBinding([](ChunkBuilder& b) {                                          // binding version 2
        b.U32(2);
        BindingWriter_NullRef(b);
        BindingWriter_NullRef(b);
      }),
      withBinding([](ChunkBuilder& b) {  // version 1 reference of an unknown type
        // The words are binding version 1, reference version 1, then the type key. The same
        // unknown key is skipped in the test above when BindingWriter_Ref writes it with its data
        // size; in this form it refuses the list.
        b.U32(1).U32(1).U32(0x12345678u).U32(0);
        BindingWriter_NullRef(b);
      }),
      withBinding([](ChunkBuilder& b) {  // reference version 3
        b.U32(1).U32(3).U32(0).U32(0).U32(0);
      }),
      withBinding([](ChunkBuilder& b) {  // an action of another version
        b.U32(1);
        BindingWriter_NullRef(b);
        BindingWriter_Ref(b, kFireEventLinks, {3, 0, 0, 0, 1, 0, 0, 0});
      }),
      withBinding([](ChunkBuilder& b) {  // data longer than its stated size
        b.U32(1);
        BindingWriter_EventSource(b, 4);
        // The condition before this one is good, so the list fails on its last part. Four stated
        // bytes hold a single word, which leaves no room for the damage range.
        BindingWriter_Ref(b, kDamageParent, {1, 0, 0, 0});
      }),
      withBinding([](ChunkBuilder& b) {  // an id array that does not fit
        b.U32(1);
        BindingWriter_NullRef(b);
        ChunkBuilder d;
        // At four bytes an entry, 0x40000000 ids come to 2^32 bytes, which wraps to zero in 32-bit
        // arithmetic. A size check has to survive that multiplication to refuse this count.
        d.U32(2).U32(1).U32(0x40000000u).F32(1).F32(2);
        BindingWriter_Ref(b, kDamageChildren, d.Take());
      }),
  };
  std::vector<std::string> lines;
  // The hook takes a plain function pointer, so the lambda cannot capture `lines`. It goes through
  // this static pointer instead, which is assigned separately because a static initializer would
  // run only once.
  static std::vector<std::string>* sink;
  sink = &lines;
  LogHook_Install([](const char* s) { sink->push_back(s); });
  for (size_t i = 0; i < refused.size(); ++i) {
    EventBindingList list;
    // Each case starts from a list that already holds six pairs, so a partial append would show in
    // the count. Clearing the lines afterwards means that any message found belongs to the refused
    // load.
    ASSERT_TRUE(LoadList(&list, BindingWriter_EveryClass()));
    lines.clear();
    EXPECT_FALSE(LoadList(&list, refused[i])) << i;
    EXPECT_EQ(list.count, 6u) << i;
    EXPECT_FALSE(lines.empty()) << i;
  }
  // Every cut of a good list.
  const std::vector<uint8_t> stored = BindingWriter_EveryClass();
  // Tries each length from zero to one byte short of the full list. Empty data is refused too, and
  // since the list starts empty, a pair kept from before the cut would show as a nonzero count.
  for (size_t cut = 0; cut < stored.size(); ++cut) {
    EventBindingList list;
    EXPECT_FALSE(LoadList(&list, std::vector<uint8_t>(stored.begin(), stored.begin() + long(cut)))) << cut;
    EXPECT_EQ(list.count, 0u);
  }
  // Unhooked before `lines` goes out of scope, because the sink still points at it.
  LogHook_Install(nullptr);
}

// A refused binding fails the definition that contains it: the load reports failure, and group 10
// does not reach the definition table.
TEST_F(EventBindingListTest, AGroupWithABindingOfAnotherVersionIsRefused) {
  ChunkBuilder b;
  GroupChunk(b, 10, {}, [](ChunkBuilder& c) {
    BindingWriter_List(c, 1);
    c.U32(2);
    BindingWriter_NullRef(c);
    BindingWriter_NullRef(c);
  });
  EXPECT_FALSE(LoadConaBytes(b.Bytes()));
  EXPECT_EQ(BlockDefinitionTable_Find(10), nullptr);
}

TEST_F(EventBindingListTest, EachDescriptionSuitsItsTree) {
  EventBindingList list;
  ASSERT_TRUE(LoadList(&list, BindingWriter_EveryClass()));
  // Per pair: the trees its condition and its action suit (bit 0 component
  // tree, bit 1 block tree).
  const struct {
    // A description suits a context when they share a tree bit. Pair 3 has action mask 2: on tree
    // 1 that gives 2 & 1 = 0, so it is refused, while on tree 3 it gives 2 and is accepted. Pair 4
    // has no condition, so its 0 is a filler that the loop does not read.
    uint32_t condition, action;
  } suits[] = {{3, 1}, {3, 1}, {3, 1}, {3, 2}, {0, 1}, {3, 1}};
  // Runs through no tree, the component tree, the block tree and both together. With tree 0 each
  // Test must return false.
  for (uint32_t tree = 0; tree < 4; ++tree) {
    ContextTable* c = BindingContext_Create(tree);
    for (uint32_t i = 0; i < list.count; ++i) {
      if (list.pairs[i].condition) {
        EXPECT_EQ(list.pairs[i].condition->Test(c), (suits[i].condition & tree) != 0) << i << " " << tree;
      }
      EXPECT_EQ(list.pairs[i].action->Test(c), (suits[i].action & tree) != 0) << i << " " << tree;
    }
    ContextTable_Delete(c);
  }
}

// ---- runtimes on the component tree ----

class BindingRunTest : public ComponentTreeTest {
 protected:
  // A root group (two channels, states X and Y in its table) with one
  // binding, over a child group 11 (with child group 12) and a body 4.
  void BuildWith(const std::function<void(ChunkBuilder&)>& binding, uint32_t channels = 2) {
    // Definitions are loaded from the leaves up, each before the group that lists it. A child's
    // path is its parent's path shifted by one byte plus its index plus one, so group 11 is at 1,
    // body 4 at 2, and group 12 at 0x0101.
    RegisterDefinition<BodyDefinition>(kBlockType_Body, 4);
    Load([](ChunkBuilder& b) { GroupChunk(b, 12, {}, nullptr, {}, 0, 1, {{kBindX, 0, 0, 0, 0, 0}}); });
    Load([](ChunkBuilder& b) { GroupChunk(b, 11, {12}, nullptr, {}, 0, 1, {{kBindX, 0, 0, 0, 0, 0}}); });
    Load([&](ChunkBuilder& b) {
      GroupChunk(
          b, 10, {11, 4},
          [&](ChunkBuilder& c) {
            BindingWriter_List(c, 1);
            // The list header and the binding version are written here, so a test's callback
            // supplies just the condition followed by the action.
            c.U32(1);
            binding(c);
          },
          {}, 0, channels, {{kBindX, 0, 0, 0, 0, 0}, {kBindY, 0, 0, 0, 0, 0}});
    });
    ASSERT_TRUE(Build(10));
    // A binding that does not suit the component tree is left out of the group, so the count shows
    // that this one was attached.
    ASSERT_EQ(Group(0)->bindings.count, 1u);
  }
  // Evaluates the bindings of the group at `path` (with the context's
  // group path set to it); true when the recording action ran.
  bool Evaluate(int32_t path = 0) {
    // Compares the number of recorded state changes before and after. Damage goes to a different
    // record, so an action that only deals damage would read as not fired here.
    const size_t before = ops.states.size();
    ComponentGroup_EvaluateBindings(Group(path), owner.context);
    return ops.states.size() > before;
  }
  // Writes the channel value directly, and no binding runs until Evaluate is called. Several
  // channels can thus be changed before one evaluation.
  void SetChannel(int32_t path, uint32_t channel, uint32_t state) { Group(path)->state.values[channel] = state; }
};

void SetStateAction(ChunkBuilder& b) { BindingWriter_SetState(b, {kStateOn}, true); }

TEST_F(BindingRunTest, AGroupStateFiresOncePerChangeIntoItsTarget) {
  BuildWith([](ChunkBuilder& b) {
    BindingWriter_StateCondition(b, kGroupState, 0, kBindX);
    SetStateAction(b);
  });
  // Both channels start off, so the second never matches and the results below come from channel 0
  // alone.
  Group(0)->state = Vector({kStateOff, kStateOff});
  // The check fires on the change into X, not while X lasts. Step 1 enters X and fires, step 2
  // stays there and does not. Leaving through either Off or Y lets it fire again, as steps 4 and 6
  // show.
  const uint32_t sequence[] = {kStateOff, kBindX, kBindX, kStateOff, kBindX, kBindY, kBindX};
  const bool fires[] = {false, true, false, false, true, false, true};
  for (size_t i = 0; i < std::size(sequence); ++i) {
    SetChannel(0, 0, sequence[i]);
    EXPECT_EQ(Evaluate(), fires[i]) << i;
  }
  ASSERT_FALSE(ops.states.empty());
  EXPECT_EQ(ops.states[0].path, 0);
  EXPECT_EQ(ops.states[0].vector.values[0], kStateOn);
  EXPECT_TRUE(ops.states[0].lock);
}

TEST_F(BindingRunTest, TwoChannelsChangingTogetherFireOnThisAndTheNextEvaluation) {
  BuildWith([](ChunkBuilder& b) {
    BindingWriter_StateCondition(b, kGroupState, 0, kBindX);
    SetStateAction(b);
  });
  // Both channels enter X at once, but one evaluation deals with only one changed channel. The
  // second evaluation fires for the other, and the third finds nothing new.
  Group(0)->state = Vector({kBindX, kBindX});
  EXPECT_TRUE(Evaluate());
  EXPECT_TRUE(Evaluate());
  EXPECT_FALSE(Evaluate());
}

TEST_F(BindingRunTest, ParentAndChildChecksWatchTheirOwnGroups) {
  BuildWith([](ChunkBuilder& b) {
    BindingWriter_StateCondition(b, kChildState, 12, kBindX);
    SetStateAction(b);
  });
  EXPECT_FALSE(Evaluate());
  SetChannel(0, 0, kBindX);  // the root's change is not watched
  EXPECT_FALSE(Evaluate());
  // 0x0101 is the path of group 12, the target id of the condition. The check finds it two levels
  // below the root and keeps the path it resolved.
  SetChannel(0x0101, 0, kBindX);
  EXPECT_TRUE(Evaluate());
  auto* check = static_cast<StateCheck*>(Group(0)->bindings[0].check);
  EXPECT_EQ(check->pathId, 0x0101);

  // The parent check of a group at path 1 watches the root.
  RegistryObject* o = nullptr;
  ASSERT_TRUE(Registry_Create(ConditionDefRegistry(), kParentState, &o));
  auto* parent = static_cast<StateConditionDef*>(o);
  parent->words[0] = kBindY;
  Condition* watch = parent->Bind(owner.context);
  // The parent is worked out from the group path in the context: path 1 leads to path 0. The path
  // is set after Bind, so it is the evaluation that reads it.
  BindingContext_SetValue(owner.context, kGroupPathKey, 1);
  // Y is put in the second channel while the first stays off, so a check that looked only at
  // channel 0 would miss it.
  Group(0)->state = Vector({kStateOff, kBindY});
  EXPECT_TRUE(watch->Evaluate(owner.context));
  EXPECT_EQ(static_cast<StateCheck*>(watch)->pathId, 0);
  delete watch;
  delete o;
}

TEST_F(BindingRunTest, AnEventSourceOfZeroNeverFires) {
  // Listed 0 with source 0 must not fire although the two are equal, so equality alone is not
  // enough. A context without the source key does not fire even when the listed id is 7.
  const struct {
    uint32_t listed;
    bool hasKey;
    uint64_t source;
    bool fires;
  } cases[] = {
      {0, true, 0, false}, {0, false, 0, false}, {7, true, 7, true}, {7, true, 8, false}, {7, false, 7, false},
  };
  for (const auto& c : cases) {
    EventSourceConditionDef d;
    d.sourceId = c.listed;
    // This description needs nothing from a context to bind, so null is enough here. The check it
    // returns is owned by the test.
    Condition* check = d.Bind(nullptr);
    ContextTable* context = BindingContext_Create(kBindingTreeComponents);
    if (c.hasKey) BindingContext_SetValue(context, kEventSourceKey, c.source);
    EXPECT_EQ(check->Evaluate(context), c.fires) << c.listed << " " << c.source;
    ContextTable_Delete(context);
    delete check;
  }
}

TEST_F(BindingRunTest, DamageChildrenRetriesUntilItsChildrenAreFound) {
  BuildWith([](ChunkBuilder& b) {
    BindingWriter_NullRef(b);
    // Id 99 belongs to no child of the root, so it is passed over and two hits are expected from
    // three ids. Equal bounds of 30 make the amount exact.
    BindingWriter_DamageChildren(b, {11, 4, 99}, 30.0f, 30.0f);
  });
  ContextTable* context = owner.context;
  // Evaluated for group 12, where none of the ids is found: nothing, and
  // nothing is kept.
  BindingContext_SetValue(context, kGroupPathKey, 0x0101);
  Group(0)->bindings[0].call->Invoke(context);
  EXPECT_TRUE(ops.damage.empty());
  // Back at the root, the same call object now finds its children. An earlier miss must not be
  // remembered, or this second Invoke would deal nothing.
  BindingContext_SetValue(context, kGroupPathKey, 0);
  // Only path 2, the body, reports a position of its own, so the hits on paths 1 and 2 exercise
  // both sources of the damage position.
  ops.positionedPath = 2;
  Group(0)->bindings[0].call->Invoke(context);
  ASSERT_EQ(ops.damage.size(), 2u);
  EXPECT_EQ(ops.damage[0].ref, 1);
  EXPECT_EQ(ops.damage[0].amount, 30.0f);
  EXPECT_EQ(ops.damage[0].position.x, 7.0f);  // no block position: the container's
  EXPECT_EQ(ops.damage[1].ref, 2);
  EXPECT_EQ(ops.damage[1].position.x, 1.0f);  // the block's position
  // Without the component-tree bit the call does nothing.
  ContextTable* blocks = BindingContext_Create(kBindingTreeBlocks);
  Group(0)->bindings[0].call->Invoke(blocks);
  ContextTable_Delete(blocks);
  EXPECT_EQ(ops.damage.size(), 2u);
}

TEST_F(BindingRunTest, DamageFallsInItsRange) {
  BuildWith([](ChunkBuilder& b) {
    BindingWriter_NullRef(b);
    BindingWriter_DamageChildren(b, {4}, 20.0f, 80.0f);
  });
  // A fixed seed makes the draws, and with them the spread checks below, the same on each run.
  Random_Seed(0x1234u, 0x5678u);
  for (int i = 0; i < 500; ++i) Group(0)->bindings[0].call->Invoke(owner.context);
  ASSERT_EQ(ops.damage.size(), 500u);
  // Both start on the far side of the range, so the first draw replaces them.
  float lo = 100, hi = 0;
  for (const DealtDamage& d : ops.damage) {
    EXPECT_GE(d.amount, 20.0f);
    // The upper bound is exclusive: 20 may be drawn, 80 may not.
    EXPECT_LT(d.amount, 80.0f);
    lo = std::min(lo, d.amount);
    hi = std::max(hi, d.amount);
  }
  // The outer five units at either end are a twelfth of the range each. An even spread puts about
  // 42 of 500 draws in each, so a generator stuck near the middle would be caught.
  EXPECT_LT(lo, 25.0f);
  EXPECT_GT(hi, 75.0f);
  // With equal bounds the result is exactly that value, although a half-open range from 30 to 30
  // would be empty.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(BindingDamage_Amount(30.0f, 30.0f), 30.0f);
}

TEST_F(BindingRunTest, SelfAndParentDamageUseTheGroupPath) {
  BuildWith([](ChunkBuilder& b) {
    BindingWriter_NullRef(b);
    BindingWriter_DamageSelf(b, 10.0f, 10.0f);
  });
  Action* self = Group(0)->bindings[0].call;
  BindingContext_SetValue(owner.context, kGroupPathKey, 0x0101);
  self->Invoke(owner.context);
  // Moving the context to path 1 must not move the target: the second hit still lands on 0x0101,
  // where the first Invoke resolved it.
  BindingContext_SetValue(owner.context, kGroupPathKey, 1);
  self->Invoke(owner.context);  // resolved once and kept
  DamageActionDef parentDef(kDamageParentActionType);
  Action* parent = parentDef.Bind(owner.context);
  parent->Invoke(owner.context);
  // Stored as 0xFFFFFFFF, this stands for path -1. It stops even a call that has already resolved
  // its parent, so the total stays at two self hits and one parent hit.
  BindingContext_SetValue(owner.context, kGroupPathKey, uint32_t(-1));
  parent->Invoke(owner.context);  // no group: nothing
  delete parent;
  ASSERT_EQ(ops.damage.size(), 3u);
  EXPECT_EQ(ops.damage[0].ref, 0x0101);
  EXPECT_EQ(ops.damage[1].ref, 0x0101);
  EXPECT_EQ(ops.damage[0].position.x, 4.0f);  // the block's world position
  EXPECT_EQ(ops.damage[2].ref, 0);            // the parent of path 1
  EXPECT_EQ(ops.damage[2].amount, 50.0f);
}

TEST_F(BindingRunTest, InstanceEffectsAreNotAttachedToTheComponentTree) {
  RegisterDefinition<BodyDefinition>(kBlockType_Body, 4);
  Load([](ChunkBuilder& b) {
    GroupChunk(b, 10, {4}, [](ChunkBuilder& c) {
      // The first binding's action suits only the block tree, so it is dropped. The second moves
      // up to index 0, which means an attached binding's index need not match its place in the
      // stored list.
      BindingWriter_List(c, 2);
      c.U32(1);
      BindingWriter_NullRef(c);
      BindingWriter_InstanceEffect(c, 50, 0, true);
      c.U32(1);
      BindingWriter_EventSource(c, 4);
      BindingWriter_FireEventLinks(c, 1);
    });
  });
  ASSERT_TRUE(Build(10));
  ASSERT_EQ(Group(0)->bindings.count, 1u);
  EXPECT_EQ(Group(0)->bindings[0].call->TypeKey(), kFireEventLinksCallType);
  EXPECT_EQ(Group(0)->bindings[0].check->TypeKey(), kEventSourceCheckType);
}

// ---- the instance effect on a stand-in block tree ----

class StandInBlocks : public ContainerBlockTree {
 public:
  // Wires up a tree of one group, id 10 at path 0, with one instance, id 50 at path 1. Blocks and
  // definitions are members, so nothing here comes from the definition table.
  StandInBlocks() {
    groupDef.typeId = kBlockType_Group;
    groupDef.id = 10;
    instanceDef.typeId = kBlockType_Instance;
    instanceDef.id = 50;
    root.definition = &groupDef;
    root.path = 0;
    instance.definition = &instanceDef;
    instance.path = 1;
  }
  // The blocks' own destructors run after this body, so they find no definition to act on. The
  // definitions are members of this object and go with it.
  ~StandInBlocks() override {
    root.definition = nullptr;
    instance.definition = nullptr;
  }
  // Codes hold the path from the top byte down, so path 1 is 0x01000000. `gone` hides only the
  // root, which is enough to make a kept group path fail to resolve.
  ContainerBlock* FindByPath(ContainerBlock* from, uint32_t code) override {
    if (from != &root) return nullptr;
    if (code == 0) return gone ? nullptr : &root;
    return code == 0x01000000u ? &instance : nullptr;
  }
  ContainerBlock* GroupFindById(ContainerBlock* group, uint32_t id) override {
    return group == &root && id == 50 ? &instance : nullptr;
  }
  ContainerBlock* GroupChild(ContainerBlock* group, uint32_t index) override {
    return group == &root && index == 0 ? &instance : nullptr;
  }
  uint32_t BlockFlags(ContainerBlock*) override { return flags; }
  bool WorldTransform(ContainerBlock*, Vec3* p, Matrix3* r) override {
    *p = Vec3{1, 2, 3};
    *r = Matrix3_Identity();
    return true;
  }
  GroupDefinition groupDef;
  InstanceDefinition instanceDef;
  ContainerBlock root{nullptr, nullptr}, instance{nullptr, nullptr};
  uint32_t flags = 1u << 16;
  bool gone = false;
};

class RecordingEffects : public RenderEffectsAnswers {
 public:
  uint32_t Spawn(const Vec3& position, const Matrix3& orientation, uint32_t templateId, uint32_t kind,
                 uint32_t owner) override {
    // Records the call and returns a nonzero handle, so the caller sees the spawn as successful.
    spawns.push_back({position, orientation, templateId, kind, owner});
    return 1;
  }
  bool CanStartEffect() override { return canStart; }
  struct Spawned {
    Vec3 position;
    Matrix3 orientation;
    uint32_t templateId, kind, owner;
  };
  std::vector<Spawned> spawns;
  bool canStart = true;
};

TEST(InstanceEffectTest, AimDownSpawnsEvenWithoutAnEffectIdAndTheOtherFormNeedsOne) {
  // The aim-down form spawns in the first case without an effect id and while no effect may start.
  // The other form needs both, as the next three cases show. The last case clears the block flag,
  // and then even aim-down with an id spawns nothing.
  const struct {
    bool aimDown;
    uint32_t effectId;
    bool canStart;
    uint32_t blockFlags;
    bool spawns;
  } cases[] = {
      {true, 0, false, 1u << 16, true}, {false, 0, true, 1u << 16, false}, {false, 9, false, 1u << 16, false},
      {false, 9, true, 1u << 16, true}, {true, 9, true, 0, false},
  };
  for (const auto& c : cases) {
    StandInBlocks blocks;
    blocks.flags = c.blockFlags;
    RecordingEffects fx;
    fx.canStart = c.canStart;
    ContainerBlockTree_Install(&blocks);
    RenderEffectsAnswers_Install(&fx);
    InstanceEffectActionDef d;
    d.instanceId = 50;
    d.effectId = c.effectId;
    d.aimDown = c.aimDown;
    ContextTable* context = BindingContext_Create(kBindingTreeBlocks);
    BindingContext_SetValue(context, kGroupPathKey, 0);
    // The context carries the root as an integer and does not own it, so `blocks` has to outlive
    // each Invoke.
    BindingContext_SetValue(context, kBlockRootKey, uint64_t(uintptr_t(&blocks.root)));
    Action* call = d.Bind(context);
    call->Invoke(context);
    ASSERT_EQ(fx.spawns.size(), c.spawns ? 1u : 0u) << c.aimDown << " " << c.effectId;
    if (c.spawns) {
      EXPECT_EQ(fx.spawns[0].templateId, c.effectId);
      EXPECT_EQ(fx.spawns[0].kind, 15u);
      EXPECT_EQ(fx.spawns[0].owner, 999u);
      EXPECT_EQ(fx.spawns[0].position.z, 3.0f);
      Matrix3 down;
      // The comparison is byte for byte, so the expected matrix comes from the library function
      // rather than from typed values, where a rounding difference or a negative zero would fail.
      Matrix3_FromDirection(&down, Vec3{0, -1, 0});
      if (c.aimDown) {
        EXPECT_EQ(std::memcmp(&fx.spawns[0].orientation, &down, sizeof(Matrix3)), 0);
      }
    }
    // The resolved parent is dropped when its group has gone.
    blocks.gone = true;
    call->Invoke(context);
    // The path ends at -1 in each case, whether or not the first Invoke spawned anything.
    EXPECT_EQ(static_cast<BindingCall*>(call)->pathId, -1);
    delete call;
    ContextTable_Delete(context);
    RenderEffectsAnswers_Install(nullptr);
    ContainerBlockTree_Install(nullptr);
  }
}

}  // namespace
