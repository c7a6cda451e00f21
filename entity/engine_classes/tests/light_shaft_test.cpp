#include <cstring>

#include "entity/engine_classes/core/engine_class_net.h"
#include "entity/engine_classes/presentation/dynamic_light_runtime.h"
#include "entity/engine_classes/presentation/light_shaft.h"
#include "entity/engine_classes/tests/engine_class_test_support.h"
#include "foundation/containers/id_pool.h"
#include "foundation/memory/heap.h"
#include "render/scene/lights/light_shaft_record.h"
#include "tools/effect_entity_writer.h"

namespace {
class LightShaftTest : public EngineClassTest {
 protected:
  void TearDown() override {
    LightShaft_SetLinkHandler(nullptr);
    EngineClassTest::TearDown();
  }
  // The state the entity announces (kept in state_).
  void Announce(LightShaft* s) {
    recorder.sent.clear();
    EXPECT_TRUE(LightShaft_SendState(s, kEngineClassEveryPlayer, true));
    EXPECT_EQ(recorder.sent.size(), 1u);
    state_ = recorder.sent.back().payload;
  }
  LightShaftRuntime* FromEntity(LightShaft* s) {
    Announce(s);
    NetMessage m = Message(153, state_);
    m.target = s->guid;
    RuntimeObject* o = LightShaftRuntime_CreateFromMessage(&m);
    EXPECT_NE(o, nullptr);
    made_.push_back(o);
    return static_cast<LightShaftRuntime*>(o);
  }
  static NetMessage Message(uint16_t type, std::vector<uint8_t>& payload) {
    NetMessage m{};
    m.type = type;
    m.payload = payload.empty() ? nullptr : payload.data();
    m.payloadLength = uint16_t(payload.size());
    return m;
  }
  static LightShaftObject* Record(LightShaftRuntime* o) { return LightShaft_GetObject(o->renderRecord); }
  std::vector<uint8_t> state_;
};

// Each stored version reads what it holds; what it lacks keeps the
// defaults (a version 1 body has no fade-in and no glow); a version 7 body
// reads nothing.
TEST_F(LightShaftTest, LoadsEveryStoredVersion) {
  struct Case {
    uint32_t version;
    float fadeOutStart, fadeInRange, glowWidth, flareLast;
    uint32_t flareEnabled;
    float positionX;
  } cases[] = {
      {0, 100.0f, 10.0f, 3.0f, 0.0f, 0, 4.0f}, {1, 80.0f, 10.0f, 3.0f, 0.0f, 0, 4.0f},
      {2, 80.0f, 10.0f, 7.0f, 0.0f, 0, 4.0f},  {4, 80.0f, 20.0f, 7.0f, 0.0f, 0, 4.0f},
      {5, 80.0f, 20.0f, 7.0f, 0.0f, 1, 4.0f},  {6, 80.0f, 20.0f, 7.0f, 2.5f, 1, 4.0f},
      {7, 100.0f, 10.0f, 3.0f, 0.0f, 0, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    LightShaftWriterBody b;
    b.version = c.version;
    b.position[0] = 4.0f;
    b.fadeOutStart = 80.0f;
    b.fadeInRange = 20.0f;
    b.glowTextureHash = 0x33;
    b.glowWidth = 7.0f;
    b.flareEnabled = 1;
    b.flareLast = 2.5f;
    LightShaft* s = Make<LightShaft>(EntityGuid(800));
    LoadBody(s, LightShaftWriter_Body(b));
    EXPECT_FLOAT_EQ(s->params.position.x, c.positionX);
    EXPECT_FLOAT_EQ(s->params.fadeOutStart, c.fadeOutStart);
    EXPECT_FLOAT_EQ(s->params.fadeInDistance, 0.0f);
    EXPECT_FLOAT_EQ(s->params.fadeInRange, c.fadeInRange);
    EXPECT_FLOAT_EQ(s->params.glowWidth, c.glowWidth);
    EXPECT_EQ(s->params.flare.enabled, c.flareEnabled);
    EXPECT_FLOAT_EQ(s->params.flare.depthBias, c.flareLast);
    EXPECT_EQ(s->regFlags & kEntityRegInUpdateSet, 0u);
    Forget(s);
    delete s;
  }
}

// What Save writes, Load reads back.
TEST_F(LightShaftTest, SaveRoundTrips) {
  LightShaft* s = Make<LightShaft>(EntityGuid(800));
  s->params.farDistance = 12.0f;
  s->params.textureScroll[1] = 0.5f;
  String_Assign(&s->params.textureName[0], "shafts\\dust");
  s->params.flare.maxDistance = 70.0f;
  s->params.flare.depthBias = 1.5f;
  LightShaft* back = Make<LightShaft>(EntityGuid(801));
  LoadBody(back, Saved(s));
  EXPECT_FLOAT_EQ(back->params.farDistance, 12.0f);
  EXPECT_FLOAT_EQ(back->params.textureScroll[1], 0.5f);
  EXPECT_STREQ(String_Text(&back->params.textureName[0]), "shafts\\dust");
  EXPECT_FLOAT_EQ(back->params.flare.maxDistance, 70.0f);
  EXPECT_FLOAT_EQ(back->params.flare.depthBias, 1.5f);
}

// The runtime object fills its render record from message 153: geometry,
// colours, an enabled record while it runs, slot -1 for an unknown texture.
// A 153 whose bit block is empty changes colours, textures and the flare
// but keeps geometry, fades and the light's GUID. 152 is taken and ignored.
TEST_F(LightShaftTest, StateMessageFillsTheRecord) {
  LightShaft* s = Make<LightShaft>(EntityGuid(800));
  s->params.position = Vec3{2, -1, 0};
  s->params.farDistance = 9.0f;
  s->params.fadeInRange = 4.0f;
  s->params.textureHash[0] = 0xDEAD;
  s->params.lightGuid = 4242;
  LightShaftRuntime* o = FromEntity(s);
  LightShaftObject* r = Record(o);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->enabled);
  EXPECT_NEAR(r->position.x, 2.0f, 0.01f);
  EXPECT_NEAR(r->farDistance, 9.0f, 0.01f);
  EXPECT_EQ(r->textureSlot[0], -1);
  EXPECT_EQ(r->textureSlot[1], -1);
  EXPECT_GT(r->bounds.maxZ, 8.0f);
  EXPECT_EQ(o->params.lightGuid, 4242u);

  // The same state with other colours and an empty bit block.
  s->params.nearColour[0] = 0.25f;
  s->params.farDistance = 30.0f;
  s->params.fadeInRange = 1.0f;
  s->params.lightGuid = 999;
  std::vector<uint8_t> bytes;
  {
    MemReadStream* w = MemReadStream_Create(512, true);
    ASSERT_TRUE(LightShaftParams_WriteNet(s->params, w));
    bytes.assign(w->data, w->data + w->position);
    delete w;
  }
  uint32_t at = 0;
  for (uint32_t k = 0; k + 4 <= bytes.size(); ++k) {
    uint32_t n;
    std::memcpy(&n, bytes.data() + k, 4);
    if (n == bytes.size() - k - 4) at = k;
  }
  ASSERT_NE(at, 0u);
  bytes.resize(at + 4);
  std::memset(bytes.data() + at, 0, 4);
  NetMessage empty = Message(153, bytes);
  EXPECT_TRUE(o->HandleMessage(&empty));
  EXPECT_FLOAT_EQ(r->nearColour[0], 0.25f);
  EXPECT_NEAR(r->farDistance, 9.0f, 0.01f);
  EXPECT_NEAR(o->params.fadeInRange, 4.0f, 0.01f);
  EXPECT_EQ(o->params.lightGuid, 4242u);

  // A cut state changes nothing; 152 is taken and ignored.
  std::vector<uint8_t> cut(state_.begin(), state_.begin() + 20);
  NetMessage shortened = Message(153, cut);
  EXPECT_TRUE(o->HandleMessage(&shortened));
  EXPECT_FLOAT_EQ(r->nearColour[0], 0.25f);
  std::vector<uint8_t> none;
  NetMessage update = Message(152, none);
  EXPECT_TRUE(o->HandleMessage(&update));
}

// While a dynamic light drives the shaft, activation and new state leave
// the record's enabled flag and transform alone; after Restore they follow
// the shaft again with colour scales 1.
TEST_F(LightShaftTest, LightDrivenShaftIgnoresActivation) {
  LightShaft* s = Make<LightShaft>(EntityGuid(800));
  s->params.lightGuid = 810;
  DynamicLightRuntime* light = new DynamicLightRuntime(EntityGuid(810));
  made_.push_back(light);
  static LightShaftRuntime* linked = nullptr;
  linked = nullptr;
  LightShaft_SetLinkHandler([](DynamicLightRuntime*, LightShaftRuntime* shaft) {
    linked = shaft;
    shaft->lightDriven = true;
    LightShaft_GetObject(shaft->renderRecord)->colourScale[0] = 0.5f;
  });
  LightShaftRuntime* o = FromEntity(s);
  EXPECT_EQ(linked, o);
  LightShaftObject* r = Record(o);
  ASSERT_NE(r, nullptr);
  r->position = Vec3{9, 9, 9};

  EntityCore_SetActive(o, false);
  EXPECT_TRUE(r->enabled);
  s->params.position = Vec3{1, 0, 0};
  Announce(s);
  NetMessage again = Message(153, state_);
  EXPECT_TRUE(o->HandleMessage(&again));
  EXPECT_FLOAT_EQ(r->position.x, 9.0f);
  EXPECT_TRUE(r->enabled);

  LightShaft_SetLinkHandler(nullptr);
  LightShaftRuntime_Restore(o);
  EXPECT_FALSE(o->lightDriven);
  EXPECT_FALSE(r->enabled);
  EXPECT_NEAR(r->position.x, 1.0f, 0.01f);
  EXPECT_EQ(r->colourScale[0], 1.0f);
  EntityCore_SetActive(o, true);
  EXPECT_TRUE(r->enabled);
}

// When no block of render entries can be made the shaft copies nothing and
// keeps trying; destroying it releases its entry and asks for the shafts'
// visibility to be rebuilt.
TEST_F(LightShaftTest, FullPoolAndRelease) {
  LightShaft* s = Make<LightShaft>(EntityGuid(800));
  LightShaftRuntime* o = FromEntity(s);
  LightShaft_RemoveObject(Record(o));
  o->renderRecord = -1;
  // Every block full: the next entry needs a new block, whose allocation fails.
  std::vector<int32_t> taken;
  for (IdPoolNode* n = LightShaft_Pool()->head; n; n = n->next)
    while (n->block.used < int32_t(n->block.size)) taken.push_back(LightShaft_AllocObject());
  Heap_FailAfter(0);
  LightShaftRuntime_CopyToRender(o);
  Heap_FailAfter(-1);
  EXPECT_EQ(o->renderRecord, -1);
  LightShaft_RemoveObject(LightShaft_GetObject(taken.back()));
  taken.pop_back();
  LightShaftRuntime_CopyToRender(o);
  ASSERT_NE(Record(o), nullptr);
  EXPECT_EQ(Record(o)->id, o->renderRecord);
  LightShafts_ClearVisibilityStale();
  const int32_t id = o->renderRecord;
  Forget(o);
  delete o;
  EXPECT_EQ(LightShaft_GetObject(id), nullptr);
  EXPECT_TRUE(LightShafts_VisibilityStale());
  for (int32_t t : taken) LightShaft_RemoveObject(LightShaft_GetObject(t));
}
}  // namespace
