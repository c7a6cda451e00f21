// Decorator and composite definitions: their stored versions, the policy
// fix-up, the weight table, and the lists whose stored counts exceed what
// the classes hold.
#include <cstring>

#include "ai/actors/navigation/waypoint_query_def.h"
#include "ai/behaviour/nodes/bt_common_def.h"
#include "ai/behaviour/nodes/bt_control_defs.h"
#include "ai/behaviour/tests/bt_nodes_fixture.h"
#include "foundation/values/named_value_set.h"
#include "tools/tag_writer.h"

namespace {

constexpr uint32_t kDecorators[] = {801, 802, 803, 804, 805, 806, 807, 808, 809, 810, 811, 812, 813, 814, 815, 816};
constexpr uint32_t kComposites[] = {701, 702, 703, 704, 705, 706};

// Codes below 800 are composites, and that choice tells the writer to include the policy. The
// defaults of policy 1 and id 0 suit tests that look at neither.
std::vector<uint8_t> ControlBody(uint32_t code, uint32_t version, std::vector<uint8_t> fields, int32_t policy = 1,
                          uint32_t id = 0) {
  BTControlSpec s;
  s.version = version;
  s.newest = BTTreeWriter_ControlNewest(code);
  s.composite = code < 800;
  s.policy = policy;
  s.common.id = id;
  s.fields = std::move(fields);
  return BTTreeWriter_ControlBody(s);
}

// Runs the callback on a fresh builder and returns its bytes, so a field list can be written
// inline as an argument.
template <class F>
std::vector<uint8_t> Built(F fill) {
  ChunkBuilder b;
  fill(b);
  return b.Take();
}

class BTControlDefsTest : public BTNodesTest {
 protected:
  template <class T>
  T* Load(uint32_t code, const std::vector<uint8_t>& body) {
    // The result is kept in the owned list before the cast, so calls can be nested inside SaveBody
    // without leaking the inner definition. The cast is unchecked, so T has to be the class that
    // belongs to the code.
    BTDefNode* d = LoadBody(code, body);
    owned.push_back(d);
    return static_cast<T*>(d);
  }
  void TearDown() override {
    // Definitions go before the base fixture is torn down. A null entry does no harm, since delete
    // ignores it.
    for (BTDefNode* d : owned) delete d;
    BTNodesTest::TearDown();
  }
  std::vector<BTDefNode*> owned;
};

TEST_F(BTControlDefsTest, EveryClassSavesWhatItLoadedWithTheNewestVersionAndTypeTests) {
  for (const uint32_t* list : {kDecorators, kComposites}) {
    // The arrays have decayed to pointers here, so the list's address tells which length applies.
    const uint32_t n = list == kDecorators ? 16 : 6;
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t code = list[i];
      const uint32_t category = code < 800 ? 700 : 800;
      // 704 is given policy 4 because it loads as 4 even when 0 or 1 is stored. The id 9 differs
      // from the default 0, so its survival shows that the common block was read.
      BTDefNode* d = Load<BTDefNode>(code, ControlBody(code, BTTreeWriter_ControlNewest(code), BTTreeWriter_ControlFields(code),
                                                code == 704 ? 4 : 2, 9));
      ASSERT_NE(d, nullptr);
      const std::vector<uint8_t> saved = SaveBody(d);
      BTDefNode* again = Load<BTDefNode>(code, saved);
      // The second save is compared with the first save, not with the written body: what counts is
      // that the saved form is stable when loaded and saved again.
      EXPECT_EQ(SaveBody(again), saved) << code;
      EXPECT_EQ(again->id, 9u) << code;
      // Saved with the newest version and both inner words 0.
      uint32_t words[3];
      // The first twelve bytes are the class version followed by the two inner words. Copying them
      // out avoids reading a byte buffer through a pointer of another type.
      std::memcpy(words, saved.data(), 12);
      EXPECT_EQ(words[0], BTTreeWriter_ControlNewest(code)) << code;
      EXPECT_EQ(words[1], 0u);
      EXPECT_EQ(words[2], 0u);
      EXPECT_TRUE(d->IsA(code) && d->IsA(category) && d->IsA(99) && d->IsA(1)) << code;
      // The other category, the next code and 100 must be denied, so a type test that simply
      // accepts a range would show up here.
      EXPECT_FALSE(d->IsA(category == 700 ? 800 : 700) || d->IsA(code + 1) || d->IsA(100)) << code;
      EXPECT_EQ(d->IsTransparent(), code == 807 || code == 814 || code == 815) << code;
    }
  }
}

TEST_F(BTControlDefsTest, FieldsSurviveTheRoundTrip) {
  // The inner load reads the writer's bytes and the outer one reads what the class saved, so a
  // field lost on either side is noticed. The duration of 2.0 and the restartOnStop of 1 differ
  // from the defaults of 1.0 and 0.
  auto* cool = Load<BTCooldownDef>(808, SaveBody(Load<BTCooldownDef>(808, ControlBody(808, 2, BTTreeWriter_ControlFields(808)))));
  EXPECT_EQ(cool->duration, 2.0f);
  EXPECT_EQ(cool->restartOnSuccess, 1);
  EXPECT_EQ(cool->restartOnFailure, 0);
  EXPECT_EQ(cool->restartOnStop, 1);
  auto* events = Load<BTPhaseEventsDef>(809, SaveBody(Load<BTPhaseEventsDef>(809, ControlBody(809, 0, BTTreeWriter_ControlFields(809)))));
  // Key and tag differ by one in each entry, such as 3 and 2 in the third, so swapped fields or
  // shifted entries cannot pass.
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(events->entries[i].eventKey, i + 1);
    EXPECT_EQ(events->entries[i].tag, i);
  }
  auto* watch = Load<BTStopwatchDef>(813, SaveBody(Load<BTStopwatchDef>(813, ControlBody(813, 2, BTTreeWriter_ControlFields(813)))));
  EXPECT_EQ(watch->scopeId, 1u);
  EXPECT_EQ(watch->nameHash, 2u);
  EXPECT_EQ(watch->resetOnStart, 1);
  EXPECT_EQ(watch->resetOnStop, 0);
  auto* comments = Load<BTCommentListDef>(807, SaveBody(Load<BTCommentListDef>(807, ControlBody(807, 1, BTTreeWriter_ControlFields(807)))));
  EXPECT_STREQ(String_Text(&comments->lines[0]), "line");
  // The leading 3 is the count. The ids 4, 5 and 6 then go to enter, main and exit in stored
  // order.
  auto* phases = Load<BTEnterMainExitDef>(706, ControlBody(706, 0, Built([](ChunkBuilder& b) { b.U32(3).U32(4).U32(5).U32(6); })));
  EXPECT_EQ(phases->enterId, 4u);
  EXPECT_EQ(phases->mainId, 5u);
  EXPECT_EQ(phases->exitId, 6u);
}

TEST_F(BTControlDefsTest, ThePolicyIsFixedUpAfterReading) {
  struct Case {
    uint32_t code;
    int32_t stored, loaded;
  };
  // 701 is held between 1 and 3, so 0 becomes 1 and 4 becomes 3. 702 turns 3 into 0 yet keeps 4,
  // and 704 ends at 4 whatever is stored here. The remaining rows keep their value.
  const Case cases[] = {{701, 0, 1}, {701, 4, 3}, {701, 2, 2}, {702, 3, 0}, {702, 4, 4},
                        {703, 3, 3}, {704, 1, 4}, {704, 0, 4}, {705, 2, 2}, {706, 0, 0}};
  for (const Case& c : cases) {
    // Each class still needs its own fields after the policy: a float for 704 and an empty count
    // for 702, 705 and 706. 701 and 703 have none.
    auto* d = Load<BTCompositeDef>(c.code, ControlBody(c.code, 0, c.code == 704 ? Built([](ChunkBuilder& b) { b.F32(1.0f); })
                                                         : c.code == 705 ? Built([](ChunkBuilder& b) { b.U32(0); })
                                                         : c.code == 706 ? Built([](ChunkBuilder& b) { b.U32(0); })
                                                         : c.code == 702 ? Built([](ChunkBuilder& b) { b.U32(0); })
                                                                         : std::vector<uint8_t>{},
                                                    c.stored));
    EXPECT_EQ(d->policy, c.loaded) << c.code << " stored " << c.stored;
  }
  // A non-zero composite word skips the common block and the policy: the
  // defaults stay and the own fields follow at once.
  const int32_t defaults[] = {1, 1, 0, 4, 1, 1};
  for (uint32_t i = 0; i < 6; ++i) {
    const uint32_t code = kComposites[i];
    ChunkBuilder b;
    b.U32(0).U32(1);
    if (code == 704) b.F32(0.5f);
    if (code == 702 || code == 705 || code == 706) b.U32(0);
    auto* d = Load<BTCompositeDef>(code, b.Take());
    EXPECT_EQ(d->policy, defaults[i]) << code;
    if (code == 704) {
      // The float sits directly behind the composite word, so reading 0.5 shows that no bytes were
      // spent on a common block or a policy.
      EXPECT_EQ(static_cast<BTPrioritySelectorDef*>(d)->interval, 0.5f);
    }
  }
}

TEST_F(BTControlDefsTest, OlderVersionsReadTheirLayouts) {
  // 801 v0 and v1 hold a plain float (v1 after two ignored words).
  auto* t0 = Load<BTTimeLimitDef>(801, ControlBody(801, 0, Built([](ChunkBuilder& b) { b.F32(3.0f); })));
  // The plain float of the old layout becomes a constant parameter, the same form that newer
  // bodies load into.
  EXPECT_TRUE(BTParam_IsConstFloat(&t0->duration, 3.0f));
  auto* t1 = Load<BTTimeLimitDef>(801, ControlBody(801, 1, Built([](ChunkBuilder& b) { b.U32(7).U32(8).F32(4.0f); })));
  EXPECT_TRUE(BTParam_IsConstFloat(&t1->duration, 4.0f));
  // 806 v0: two words that become the key of a variable binding.
  auto* occupy = Load<BTOccupyNodeDef>(806, ControlBody(806, 0, Built([](ChunkBuilder& b) { b.U32(11).U32(22); })));
  EXPECT_EQ(occupy->node.kind, kBTParamVariable);
  const VariantValueRef* key = Variant_Cast<VariantValueRef>(occupy->node.value.value);
  // The cast gives null when the variant holds another type, so this check has to come before the
  // payload is read.
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->payload.a, 11u);
  EXPECT_EQ(key->payload.b, 22u);
  // 808 v0 keeps every default.
  auto* cool = Load<BTCooldownDef>(808, ControlBody(808, 0, {}));
  EXPECT_EQ(cool->duration, 1.0f);
  EXPECT_EQ(cool->restartOnSuccess, 1);
  EXPECT_EQ(cool->restartOnFailure, 0);
  EXPECT_EQ(cool->restartOnStop, 0);
  // 813 v0: the key alone; v1 adds resetOnStart.
  auto* w0 = Load<BTStopwatchDef>(813, ControlBody(813, 0, Built([](ChunkBuilder& b) { b.U32(5).U32(6); })));
  EXPECT_EQ(w0->scopeId, 5u);
  EXPECT_EQ(w0->resetOnStart, 1);
  // The stored 0 differs from the default of 1 seen in version 0, so it shows that version 1
  // really reads the byte.
  auto* w1 = Load<BTStopwatchDef>(813, ControlBody(813, 1, Built([](ChunkBuilder& b) { b.U32(5).U32(6).U8(0); })));
  EXPECT_EQ(w1->resetOnStart, 0);
  // 811 v0: one ignored word; the defaults stay.
  auto* q0 = Load<BTWaypointQueryScopeDef>(811, ControlBody(811, 0, Built([](ChunkBuilder& b) { b.U32(77); })));
  EXPECT_EQ(q0->queryType, 10);
  EXPECT_EQ(q0->definition, nullptr);
  EXPECT_EQ(q0->refinementType, 511u);
  // 811 v3 with a definition type the navigation cannot make: no data read.
  auto* q3 = Load<BTWaypointQueryScopeDef>(811, ControlBody(811, 3, Built([](ChunkBuilder& b) { b.I32(12).U32(4).U32(300); })));
  // The three words are the query type, the definition type and the refinement type. With no
  // definition data between them, 300 has to be taken from directly behind the type id.
  EXPECT_EQ(q3->queryType, 12);
  EXPECT_EQ(q3->definitionTypeId, 4u);
  EXPECT_EQ(q3->refinementType, 300u);
  // A version above the newest stops at once.
  auto* future = Load<BTRepeatDef>(802, Built([](ChunkBuilder& b) { b.U32(1); }));
  // The body holds nothing but its version, so any further read would run out of bytes. The values
  // checked are the defaults.
  EXPECT_EQ(future->count, -1);
  EXPECT_EQ(future->stopOn, 2);
}

TEST_F(BTControlDefsTest, TheQueryScopeReadsItsDefinitionInEveryLayout) {
  // 811 v2 turns into a type-11 query whose path-modifiers definition holds
  // the stored fields (no section flags); refinementType is not stored.
  BTQueryDefSpec mods;
  // The clearance switch is left unset while its reference distance gets a value, so the test can
  // see that flags and values are carried independently of each other.
  mods.type = 10;
  mods.exposureEnabled = mods.avoidEnabled = true;
  mods.exposureWeight = 3.0f;
  mods.clearanceReference = 7.0f;
  mods.avoidRadius = BTTreeWriter_FloatParam(4.0f);
  auto* q2 = Load<BTWaypointQueryScopeDef>(811, ControlBody(811, 2, BTTreeWriter_QueryScopeLegacyFields(2, mods)));
  // The stored version has no query type of this kind, so 11 comes from the conversion, and the
  // refinement type stays at its default of 511.
  EXPECT_EQ(q2->queryType, 11);
  EXPECT_EQ(q2->refinementType, 511u);
  EXPECT_EQ(q2->definitionTypeId, 10u);
  // The type is confirmed before the static cast below, which checks nothing itself.
  ASSERT_TRUE(WaypointQueryDef_IsA(q2->definition, 10));
  const auto* m2 = static_cast<const PathModifiersDef*>(q2->definition);
  EXPECT_TRUE(m2->exposureEnabled && m2->avoidEnabled);
  EXPECT_FALSE(m2->clearanceEnabled);
  EXPECT_EQ(m2->exposureWeight, 3.0f);
  EXPECT_EQ(m2->clearanceReference, 7.0f);
  EXPECT_TRUE(BTParam_IsConstFloat(&m2->avoidRadius, 4.0f));
  // v1 has no weights: they stay what a fresh type-11 query writes (0).
  auto* q1 = Load<BTWaypointQueryScopeDef>(811, ControlBody(811, 1, BTTreeWriter_QueryScopeLegacyFields(1, mods)));
  ASSERT_TRUE(WaypointQueryDef_IsA(q1->definition, 10));
  const auto* m1 = static_cast<const PathModifiersDef*>(q1->definition);
  EXPECT_EQ(m1->exposureWeight, 0.0f);
  // The reference distance is present in version 1 too, so 7.0 arrives although the exposure
  // weight from the same spec does not.
  EXPECT_EQ(m1->clearanceReference, 7.0f);
  EXPECT_TRUE(m1->exposureEnabled);
  // v3 with a definition: read in its own form, saved back the same.
  BTQueryDefSpec leave;
  leave.type = 53;
  leave.tetherRadius = 8.0f;
  const std::vector<uint8_t> v3 = ControlBody(811, 3, BTTreeWriter_QueryScopeFields(53, leave, 510));
  auto* q3d = Load<BTWaypointQueryScopeDef>(811, v3);
  EXPECT_EQ(q3d->queryType, 53);
  // 510 is one off the default of 511, so it shows that the word behind the definition was reached
  // and read.
  EXPECT_EQ(q3d->refinementType, 510u);
  ASSERT_TRUE(WaypointQueryDef_IsA(q3d->definition, 53));
  EXPECT_EQ(static_cast<const LeaveRadiusTetheredDef*>(q3d->definition)->tetherRadius, 8.0f);
  // Saved and loaded again, it saves the same bytes.
  const std::vector<uint8_t> saved = SaveBody(q3d);
  EXPECT_EQ(SaveBody(Load<BTWaypointQueryScopeDef>(811, saved)), saved);
  // Saved from an older body, the newest layout carries the definition.
  const std::vector<uint8_t> fromV2 = SaveBody(q2);
  auto* v2Again = Load<BTWaypointQueryScopeDef>(811, fromV2);
  EXPECT_EQ(v2Again->queryType, 11);
  ASSERT_TRUE(WaypointQueryDef_IsA(v2Again->definition, 10));
  // The weight has now passed through the version 2 layout, the converted definition and the
  // newest layout without change.
  EXPECT_EQ(static_cast<const PathModifiersDef*>(v2Again->definition)->exposureWeight, 3.0f);
  // Cut inside the older fields: the body is refused.
  std::vector<uint8_t> cut = BTTreeWriter_QueryScopeLegacyFields(2, mods);
  // Taking three bytes off the end leaves the fields too short, while the version still announces
  // the full version 2 layout.
  cut.resize(cut.size() - 3);
  // The definition is created by hand because the test needs the result of Load itself. It is not
  // in the owned list, so it is deleted below.
  BTDefNode* shortBody = BTDefNode_Create(811, 811);
  const std::vector<uint8_t> body = ControlBody(811, 2, cut);
  MemReadStream s(body.data(), uint32_t(body.size()));
  ChunkReader_EnterBody(&s, uint32_t(body.size()));
  EXPECT_FALSE(shortBody->Load(&s));
  delete shortBody;
}

TEST_F(BTControlDefsTest, RandomVersionZeroKeysWeightsByTheChildrenInOrder) {
  // root 701 (1) { 702 (2) { A (3), B (4) }, sibling 703 (5) }, ids stored
  // as the pre-order numbers.
  auto tree = [](std::vector<float> weights) {
    BTNodeSpec a = BTTreeWriter_Node(1, kBTTreeWriterPlainType), b = a;
    a.common.id = 3;
    b.common.id = 4;
    ChunkBuilder f;
    // The count written is the full number of weights, but at most two floats follow. With three
    // weights the body says 3 and holds 0.25 and 0.75, so a reader that trusted the count would
    // take the third from whatever comes next.
    f.U32(uint32_t(weights.size()));
    for (uint32_t i = 0; i < weights.size() && i < 2; ++i) f.F32(weights[i]);
    BTNodeSpec random = BTNodes_Node(702, ControlBody(702, 0, f.Take(), 1, 2), {a, b});
    // Policy 3 is a marker: the sibling can load it only if reading resumed at the right byte
    // after the random node.
    BTNodeSpec sibling = BTNodes_Node(703, ControlBody(703, 0, {}, 3, 5));
    return BTNodes_Node(701, ControlBody(701, 0, {}, 1, 1), {random, sibling});
  };
  // More weights than children: reading stops at the last child and the
  // sibling still reads.
  BTDefNode* root = AddTree(1, tree({0.25f, 0.75f, 9.0f}));
  ASSERT_NE(root, nullptr);
  auto* random = static_cast<BTRandomDef*>(root->firstChild);
  // Version 0 stores bare weights, and the keys come from the ids of the children in order: the
  // child with id 3 gets 0.25 and the one with id 4 gets 0.75.
  EXPECT_TRUE(BTParam_IsConstFloat(random->FindWeight(3), 0.25f));
  EXPECT_TRUE(BTParam_IsConstFloat(random->FindWeight(4), 0.75f));
  // The surplus third weight leaves no entry behind.
  EXPECT_EQ(random->entryCount, 2u);
  EXPECT_EQ(random->nextSibling->typeCode, 703u);
  EXPECT_EQ(static_cast<BTCompositeDef*>(random->nextSibling)->policy, 3);
  // Fewer weights than children: the last child has none.
  root = AddTree(2, tree({0.5f}));
  ASSERT_NE(root, nullptr);
  random = static_cast<BTRandomDef*>(root->firstChild);
  EXPECT_NE(random->FindWeight(3), nullptr);
  // A child without a weight is reported as null, not as a weight of zero, so callers can tell the
  // two apart.
  EXPECT_EQ(random->FindWeight(4), nullptr);
}

TEST_F(BTControlDefsTest, TheWeightTableKeepsTheFirstEntryOfAKey) {
  ChunkBuilder f;
  // Ten entries are announced, but i = 9 repeats key 0, so nine distinct keys from 0 to 8 remain.
  f.U32(10);
  for (uint32_t i = 0; i < 10; ++i) {
    f.U32(i % 9);  // key 0 twice; keys 0 and 8 share a bucket
    BTTreeWriter_Param(f, BTTreeWriter_FloatParam(float(i)));
  }
  auto* d = Load<BTRandomDef>(702, ControlBody(702, 1, f.Take()));
  EXPECT_EQ(d->entryCount, 9u);
  // Key 0 came first with weight 0.0 and again with 9.0. The later entry is dropped and does not
  // overwrite the first.
  EXPECT_TRUE(BTParam_IsConstFloat(d->FindWeight(0), 0.0f));
  // Since key 8 shares a bucket with key 0, finding 8.0 shows that the lookup compares keys within
  // a bucket.
  EXPECT_TRUE(BTParam_IsConstFloat(d->FindWeight(8), 8.0f));
  EXPECT_EQ(d->FindWeight(9), nullptr);
}

TEST_F(BTControlDefsTest, ListsLongerThanTheClassHoldsAreReadAndDropped) {
  // 706 with five ids and 809, 807 and 815 with six entries, each followed
  // by a sibling that must still read.
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> bodies;
  // The count is 5. The ids 2, 3 and 4 fill enter, main and exit, while 8 and 9 have to be read
  // and thrown away.
  bodies.push_back({706, Built([](ChunkBuilder& b) { b.U32(5).U32(2).U32(3).U32(4).U32(8).U32(9); })});
  bodies.push_back({809, Built([](ChunkBuilder& b) {
                      b.U32(6);
                      // An entry ends in a string of variable length, so surplus entries cannot be
                      // skipped by a fixed size and have to be read through.
                      for (uint32_t i = 0; i < 6; ++i) b.U32(100 + i).U16(uint16_t(i)).String("dropped");
                    })});
  bodies.push_back({807, Built([](ChunkBuilder& b) {
                      b.U32(6);
                      for (int i = 0; i < 6; ++i) b.String(i < 4 ? "kept" : "extra");
                    })});
  bodies.push_back({815, Built([](ChunkBuilder& b) { b.U32(6).U8(1).U8(2).U8(3).U8(4).U8(5).U8(6); })});
  for (auto& [code, fields] : bodies) {
    BTNodeSpec node = BTNodes_Node(code, ControlBody(code, BTTreeWriter_ControlNewest(code), fields, 1, 2));
    BTNodeSpec sibling = BTNodes_Node(808, ControlBody(808, 2, BTTreeWriter_ControlFields(808), 1, 3));
    // The code doubles as the tree id, so the four trees sit in the registry side by side without
    // a clear between rounds.
    BTDefNode* root = AddTree(code, BTNodes_Node(701, ControlBody(701, 0, {}, 1, 1), {node, sibling}));
    ASSERT_NE(root, nullptr) << code;
    BTDefNode* d = root->firstChild;
    // The default duration is 1.0, so 2.0 shows that the sibling was read from its true start. One
    // surplus entry left unread would have shifted it.
    EXPECT_EQ(static_cast<BTCooldownDef*>(d->nextSibling)->duration, 2.0f) << code;
    if (code == 706) {
      EXPECT_EQ(static_cast<BTEnterMainExitDef*>(d)->exitId, 4u);
    } else if (code == 809) {
      // The last slot keeps the fourth entry, key 103, and not one of the surplus keys 104 and
      // 105.
      EXPECT_EQ(static_cast<BTPhaseEventsDef*>(d)->entries[3].eventKey, 103u);
    } else if (code == 815) {
      EXPECT_EQ(static_cast<BTFlagListDef*>(d)->flags[3], 4);
    }
  }
}

TEST_F(BTControlDefsTest, CountsBeyondTheBytesLeftAreRefused) {
  // In the newest version of these classes the own fields begin with a count, which is what the
  // body below exaggerates.
  for (uint32_t code : {702u, 705u, 706u, 807u, 809u, 810u, 814u, 815u, 816u}) {
    BTDefNode* d = BTDefNode_Create(code, code);
    ASSERT_NE(d, nullptr);
    const std::vector<uint8_t> body = ControlBody(code, BTTreeWriter_ControlNewest(code), Built([](ChunkBuilder& b) {
                                             // With four bytes per entry this count comes to 2 to
                                             // the power of 32, which wraps to 0 in 32-bit
                                             // arithmetic. A length check that multiplies without
                                             // care would let it through, although just eight
                                             // bytes follow.
                                             b.U32(0x40000000u).U32(0).U32(0);
                                           }));
    MemReadStream s(body.data(), uint32_t(body.size()));
    ChunkReader_EnterBody(&s, uint32_t(body.size()));
    EXPECT_FALSE(d->Load(&s)) << code;
    delete d;
  }
}

TEST_F(BTControlDefsTest, AVariableScopeOwnsTheSetItRead) {
  ChunkBuilder f;
  // The leading byte says that a set follows.
  f.U8(1);
  TagWriter_NamedValueSet(f, NamedValueSetSpec{7, 44, "scope", "", {NamedValueSpec{9, 3, BTTreeWriter_FloatWord(7.5f), 0, "t"}}});
  auto* d = Load<BTVariableScopeDef>(805, ControlBody(805, 0, f.Take()));
  ASSERT_NE(d->variables, nullptr);
  // The second definition is loaded from saved bytes and so gets a set of its own. Both are
  // deleted in TearDown, which would go wrong if they shared one.
  auto* again = Load<BTVariableScopeDef>(805, SaveBody(d));
  ASSERT_NE(again->variables, nullptr);
  EXPECT_EQ(again->variables->key, 44u);
  // The pointer starts out null, is filled by the lookup and is released at the end, before
  // TearDown deletes the set the value came from.
  VariantPtr v{nullptr};
  ASSERT_TRUE(NamedValueSet_GetValue(again->variables, 9, &v));
  EXPECT_EQ(Variant_Cast<VariantFloat>(v.value)->payload, 7.5f);
  VariantPtr_Release(&v);
}

}  // namespace

#include "ai/behaviour/core/bt_instance.h"
#include "resources/chunk_dispatcher.h"

namespace {

// The fuzz seeds carry every decorator and composite class: the library
// seed keeps each definition, the state seed each runtime node.
TEST_F(BTControlDefsTest, TheFuzzSeedsCarryEveryDecoratorAndComposite) {
  // The chunk handlers have to be installed before dispatching, or the library chunks in the seed
  // would have nobody to read them.
  BTLibraryChunks_Install();
  const std::vector<std::vector<uint8_t>> library = BTTreeWriter_LibraryFuzzSeeds();
  // The last seed in the list is the one examined, here and for the saved state below, so a seed
  // appended later would take its place.
  MemReadStream s(library.back().data(), uint32_t(library.back().size()));
  ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
  // The loop body is empty because dispatching does the work, and the loop ends when no further
  // chunk is handled.
  while (Chunk_Dispatch(&s, -1)) {
  }
  const BTTreeRecord* r = BTDefinitionRegistry_Find(13);
  ASSERT_NE(r, nullptr);
  for (const uint32_t* list : {kDecorators, kComposites})
    for (uint32_t i = 0; i < (list == kDecorators ? 16u : 6u); ++i) {
      bool found = false;
      // A match needs the stored type code, an agreeing type test and at least one child of its
      // own. The search stops at the first one.
      for (BTDefNode* c = r->root->firstChild; c && !found; c = c->nextSibling)
        found = c->typeCode == list[i] && c->IsA(list[i]) && c->firstChild;
      EXPECT_TRUE(found) << list[i];
    }

  const std::vector<uint8_t> state = BTTreeWriter_StateFuzzSeeds().back();
  MemReadStream st(state.data(), uint32_t(state.size()));
  ChunkReader_EnterBody(&st, uint32_t(state.size()));
  BTInstance restored{&owner};
  ASSERT_TRUE(restored.Load(&st));
  ASSERT_NE(restored.treeStack, nullptr);
  EXPECT_EQ(restored.treeStack->type, 701u);
  uint32_t children = 0;
  for (BTNode* c = restored.treeStack->firstChild; c; c = c->nextSibling) children += c->IsA(c->type) ? 1 : 0;
  // There are 16 decorators and 6 composites, 22 classes in total. 701 is the root itself, which
  // leaves 21 as its children.
  EXPECT_EQ(children, 21u);
  // The load has to use up the whole record; leftover bytes would mean that some node read less
  // than was written.
  EXPECT_EQ(st.position, state.size());
}

}  // namespace
