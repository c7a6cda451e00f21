/*
 * Loads templates that map keys to scripts and pass state changes on to listed children, then
 * reads the recorder to see what was sent. Script runs show up there as message types from 600 up,
 * and Scripts turns them into pairs and empties the recorder. Messages go no further than the
 * recorder unless a test installs the delivery hook, which the test with two linked templates
 * needs. The order of the pairs matters, since it shows whether a template's own key comes before
 * or after its children's.
 */
#include "entity/engine_classes/logic/proxy_trigger.h"
#include "entity/engine_classes/logic/template_entity.h"
#include "entity/engine_classes/tests/relay_test_support.h"
#include "foundation/memory/heap.h"
#include "tools/engine_class_writer.h"

namespace {
// Delivers what the router hands to an entity GUID, as the host does.
void TemplateTestDeliver(NetMessage* m) {
  // Destinations below the first entity value are not GUIDs and must not be looked up.
  if (m->destination < kNetDestFirstEntity) return;
  if (Entity* e = Entity_FindByGuid(m->destination)) e->HandleMessage(m);
}
}  // namespace

class TemplateTest : public RelayTest {
 protected:
  void TearDown() override {
    // Unhook before the base tears down, so that nothing sent from then on is handed to an entity.
    recorder.onSend = nullptr;
    RelayTest::TearDown();
  }
  Template* Load(EntityGuid id, const EngineClassWriterTemplate& w) {
    Template* t = Plain<Template>(id);
    LoadBody(t, EngineClass_TemplateBody(w));
    return t;
  }
  static std::vector<uint8_t> EngineClass_TemplateBody(const EngineClassWriterTemplate& w) {
    return EngineClassWriter_Template(w);
  }
  // The script messages (600 + script index) sent since the last call, as
  // {script, subject}.
  std::vector<std::pair<uint32_t, uint32_t>> Scripts() {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (const ScriptTestSent& s : recorder.sent)
      if (s.type >= 600 && s.type < 605) out.push_back({s.type - 600u, s.target});
    // This drops every recorded message, not just the scripts, so a test that inspects
    // recorder.sent must do so before it calls Scripts.
    recorder.sent.clear();
    return out;
  }
  // Gives the template keys scripts 3 and 4. The proxy children answer with 0 and 1, so a list of
  // pairs tells the two apart.
  static void LinkTemplateKeys(Entity* e) {
    e->linkCount = 2;
    e->links = static_cast<EventLink*>(Heap_AllocArray(sizeof(EventLink), 2));
    e->links[0] = EventLink{kTemplateKeyActivated, 3};
    e->links[1] = EventLink{kTemplateKeyDeactivated, 4};
  }
  static bool SendKey(Entity* e, uint16_t type, uint32_t key) { return Send(e, type, &key, 4); }
};

TEST_F(TemplateTest, ScriptIndicesFromVersion13) {
  EngineClassWriterTemplate w;
  // Each entry is a key and a script index: 0x11 has a usable script, 0x12 has none and 0x13
  // points past the table. Message 17 looks a key up among the inputs and 18 among the outputs.
  w.inputs = {{0x11, 2}, {0x12, 0xFFFF}, {0x13, 40}};
  w.outputs = {{0x21, 1}};
  w.version = 12;
  Template* old = Load(8500, w);
  EXPECT_TRUE(SendKey(old, 17, 0x11));
  EXPECT_TRUE(SendKey(old, 18, 0x21));
  EXPECT_TRUE(Scripts().empty()) << "a version 12 body loses its script indices";

  w.version = 13;
  Template* t = Load(8501, w);
  EXPECT_TRUE(SendKey(t, 17, 0x11));
  EXPECT_TRUE(SendKey(t, 18, 0x21));
  // Send still answers true when no script runs, so only the recorder tells whether the key had an
  // effect.
  EXPECT_TRUE(SendKey(t, 17, 0x12)) << "no script";
  EXPECT_TRUE(SendKey(t, 17, 0x13)) << "beyond the table";
  EXPECT_TRUE(SendKey(t, 17, 0x99)) << "not listed";
  EXPECT_EQ(Scripts(), (std::vector<std::pair<uint32_t, uint32_t>>{{2, 8501}, {1, 8501}}));
  const uint8_t shortKey[3] = {0x11, 0, 0};
  EXPECT_TRUE(Send(t, 17, shortKey, 3));
  EXPECT_TRUE(Scripts().empty()) << "shorter than 4 bytes: dropped";

  w.version = 8;
  w.children = {8600};
  Template* older = Load(8502, w);
  EXPECT_EQ(older->inputCount, 3u) << "below version 9 each entry carries two more bytes";
  EXPECT_EQ(older->childCount, 1u);
  // The right child id shows that the two extra bytes of the three inputs were skipped and the
  // reading did not drift.
  EXPECT_EQ(older->children[0], 8600u);
}

TEST_F(TemplateTest, StartInputsRunOnceAndTheSavedBitHoldsThem) {
  EngineClassWriterTemplate w;
  w.inputs = {{0x11, 1}};
  // The duplicate is deliberate: each listing counts, so script 1 runs twice in the first frame.
  w.startInputs = {0x11, 0x11};
  Template* t = Load(8510, w);
  EXPECT_TRUE(t->regFlags & kEntityRegInUpdateSet);
  Frame();
  EXPECT_EQ(Scripts(), (std::vector<std::pair<uint32_t, uint32_t>>{{1, 8510}, {1, 8510}}));
  EXPECT_FALSE(t->regFlags & kEntityRegInUpdateSet) << "it leaves the update set after the first";
  Frame();
  EXPECT_TRUE(Scripts().empty());

  Template* reloaded = Plain<Template>(EntityGuid(8511));
  LoadBody(reloaded, Saved(t));
  EXPECT_EQ(reloaded->flags & kTemplateStartInputsRun, kTemplateStartInputsRun);
  EXPECT_FALSE(reloaded->regFlags & kEntityRegInUpdateSet);
  // Update is called directly because the template is no longer in the update set. The saved bit
  // alone must hold the start inputs back.
  reloaded->Update();
  EXPECT_TRUE(Scripts().empty()) << "saved after running: not run again";

  w.startInputs.clear();
  Template* none = Load(8512, w);
  EXPECT_FALSE(none->regFlags & kEntityRegInUpdateSet) << "no start inputs: out at load";
}

TEST_F(TemplateTest, StateReachesTheChildren) {
  ProxyTrigger* a = Make<ProxyTrigger>(EntityGuid(8521));
  ProxyTrigger* b = Make<ProxyTrigger>(EntityGuid(8522));
  b->coreFlags &= ~kCoreFlagFreezable;
  EngineClassWriterTemplate w;
  // No child 8599 is made in this test; the walk has to pass over it.
  w.children = {8521, 8522, 8599};
  Template* t = Load(8520, w);
  LinkTemplateKeys(t);
  for (Entity* e : {static_cast<Entity*>(a), static_cast<Entity*>(b), static_cast<Entity*>(t)}) e->InitialiseState();
  // Throws away what the initial states announced, so the lists below start empty.
  Scripts();

  EXPECT_TRUE(Send(t, 141));
  // Bit 1 of the inherited state is the freeze passed down from the parent; bit 0 is the parent's
  // activity.
  EXPECT_EQ(a->inheritedState & 2, 2) << "a child that may be frozen is frozen";
  EXPECT_EQ(b->inheritedState & 2, 0) << "flag bit 3 clear: left alone";
  EXPECT_EQ(Scripts(), (std::vector<std::pair<uint32_t, uint32_t>>{{1, 8521}})) << "a stops running";
  EXPECT_TRUE(Send(t, 142));
  EXPECT_EQ(a->inheritedState & 2, 0);
  Scripts();

  EXPECT_TRUE(Send(t, 4));
  // Message 4 runs the template's own script 4 first and then script 1 on both children; freezing
  // does not matter here, so b takes part.
  EXPECT_EQ(Scripts(), (std::vector<std::pair<uint32_t, uint32_t>>{{4, 8520}, {1, 8521}, {1, 8522}}))
      << "352 before the children";
  EXPECT_FALSE(EntityCore_IsRunning(a));
  EXPECT_TRUE(Send(t, 3));
  // Activation goes the other way round: the children are running before the template's own key
  // fires.
  EXPECT_EQ(Scripts(), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 8521}, {0, 8522}, {3, 8520}}))
      << "351 after the children";
  EXPECT_TRUE(EntityCore_IsRunning(b));
}

TEST_F(TemplateTest, TwoTemplatesListingEachOtherEnd) {
  // Needed so that what one template sends to the other arrives and the loop is really walked.
  recorder.onSend = &TemplateTestDeliver;
  EngineClassWriterTemplate w;
  w.children = {8531};
  Template* a = Load(8530, w);
  w.children = {8530};
  Template* b = Load(8531, w);
  a->InitialiseState();
  b->InitialiseState();
  EXPECT_TRUE(Send(a, 4));
  EXPECT_FALSE(EntityCore_IsRunning(b));
  EXPECT_EQ(b->inheritedState & 1, 0);
  // The walk goes from a to b and back to a. By then a is no longer running, so clearing its
  // inherited bit changes nothing more to pass on.
  EXPECT_EQ(a->inheritedState & 1, 0) << "b passed its deactivation back once, and the walk ended";
  EXPECT_TRUE(Send(a, 3));
  // The own state is set, but a runs only if its inherited bit is set too, and b cleared that.
  EXPECT_EQ(a->ownState, 1);
  EXPECT_FALSE(EntityCore_IsRunning(a)) << "b holds a's inherited bit clear: no walk starts";
  EXPECT_TRUE(Send(a, 2));
  EXPECT_TRUE(EntityCore_IsPending(a));
  // When the destroy comes back from b, a is already pending and ignores it.
  EXPECT_TRUE(EntityCore_IsPending(b)) << "Destroy reaches the child, whose copy back is swallowed";
}

TEST_F(TemplateTest, ProxyMessagesCarryTheValueToTheNamedProxy) {
  Template* t = Load(8540, EngineClassWriterTemplate{});
  // The first word is the value to carry and the second the destination.
  const uint32_t add[2] = {8541, 8550};
  const uint32_t none[2] = {8541, 999};
  EXPECT_TRUE(Send(t, 143, add, 8));
  EXPECT_TRUE(Send(t, 145, add, 8));
  // A destination of 999 gets no message, which is why two are counted below and not three.
  EXPECT_TRUE(Send(t, 144, none, 8));
  EXPECT_TRUE(Send(t, 144, add, 7)) << "shorter than 8 bytes: dropped";
  ASSERT_EQ(recorder.sent.size(), 2u);
  EXPECT_EQ(recorder.sent[0].type, 54);
  EXPECT_EQ(recorder.sent[0].destination, 8550u);
  EXPECT_EQ(recorder.sent[0].target, 8540u);
  // 8541 is 0x215D, sent as a little-endian word: 5D 21 00 00.
  EXPECT_EQ(recorder.sent[0].payload, (std::vector<uint8_t>{0x5D, 0x21, 0, 0}));
  EXPECT_EQ(recorder.sent[1].type, 56);
}
