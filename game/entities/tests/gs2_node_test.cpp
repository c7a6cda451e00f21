// The game's GS2 node and attractor: the marker before the engine block,
// old data without it, the reserved bit cleared on load, the named
// character the attractor draws, and messages only from here or the host.
#include <gtest/gtest.h>

#include <vector>

#include "game/characters/character/character.h"
#include "game/entities/ai_markup/gs2_node.h"
#include "game/entities/tests/ai_markup_test_support.h"
#include "network/base/net_game.h"
#include "tools/ai_markup_writer.h"
#include "tools/chunk_builder.h"

namespace {

// Attract only notes the GUID here, so a test can read from the list whom an update chose, and how
// often.
class RecordingAttractor : public CorvaneGS2Attractor {
 public:
  explicit RecordingAttractor(EntityGuid guid) : CorvaneGS2Attractor(guid) {}
  void Attract(PhysicalObject* object) override { attracted.push_back(object->guid); }
  std::vector<uint32_t> attracted;
};

class CorvaneGS2Test : public AIMarkupTest {
 protected:
  // Puts the marker word in front of an unchanged engine block, which is the layout a node is
  // saved in.
  static std::vector<uint8_t> Marked(const std::vector<uint8_t>& engine) {
    std::vector<uint8_t> out;
    Bytes_PutU32(out, kCorvaneGS2Marker);
    out.insert(out.end(), engine.begin(), engine.end());
    return out;
  }
};

TEST_F(CorvaneGS2Test, ANodeReadsOldDataAndAlwaysSavesTheMarkerNeverReserved) {
  EngineClassWriterGS2Node w;
  w.oriented.node.position[0] = 3.0f;
  // The occupied bit is set in the record on purpose: the load has to drop it and keep 0x2001.
  w.oriented.node.flags = 0x2001 | kNodeFlagOccupied;
  const std::vector<uint8_t> engine = EngineClassWriter_GS2Node(w);
  CorvaneGS2Node* old = Loaded<CorvaneGS2Node>(engine, 9800);
  CorvaneGS2Node* marked = Loaded<CorvaneGS2Node>(Marked(engine), 9801);
  for (CorvaneGS2Node* n : {old, marked}) {
    EXPECT_EQ(n->position[0], 3.0f);
    EXPECT_FALSE(n->flags & kNodeFlagOccupied) << "a loaded node is never reserved";
    for (uint32_t cls : {53u, 54u, 80u}) EXPECT_TRUE(n->IsA(cls));
    // Class 82 is what tells an attractor from a plain node; the round trip below expects it
    // there.
    EXPECT_FALSE(n->IsA(82));
  }
  // The expected bytes are written without the occupied bit, because the save comes from a node
  // that lost it on load. They carry the marker although this node was read from data without one.
  w.oriented.node.flags = 0x2001;
  EXPECT_EQ(Saved(old), Marked(EngineClassWriter_GS2Node(w)));
  EXPECT_EQ(CorvaneGS2Node_FindById(9800), old);
  EXPECT_EQ(GS2Node_FindById(9800), old) << "in the engine's registry too";
}

TEST_F(CorvaneGS2Test, AnAttractorRoundTripReadsOneNodeBlock) {
  EngineClassWriterGS2Attractor w;
  w.node.oriented.node.position[2] = 5.0f;
  w.radius = 4.0f;
  w.filterMode = 1;
  w.targetGuid = 9901;
  std::vector<uint8_t> body;
  Bytes_PutU32(body, 77);  // the leading word, ignored
  const std::vector<uint8_t> engine = EngineClassWriter_GS2Attractor(w);
  body.insert(body.end(), engine.begin(), engine.end());
  // The attractor has its marker after the engine block, where the node has it in front.
  Bytes_PutU32(body, kCorvaneGS2Marker);
  RecordingAttractor* a = Loaded<RecordingAttractor>(body, 9900);
  EXPECT_EQ(a->radius, 4.0f);
  EXPECT_EQ(a->targetGuid, 9901u);
  EXPECT_EQ(a->position[2], 5.0f);
  std::vector<uint8_t> expected = body;
  // 77 fits in one byte and the low byte is stored first, so zeroing byte 0 turns the whole
  // leading word into 0.
  expected[0] = 0;  // saved with a leading 0
  EXPECT_EQ(Saved(a), expected);
  for (uint32_t cls : {53u, 54u, 80u, 82u}) EXPECT_TRUE(a->IsA(cls));
}

TEST_F(CorvaneGS2Test, TheAttractorDrawsTheNamedCharacterOnlyAliveAndWithinItsRadius) {
  StartGame();
  Character* c = Keep(static_cast<Character*>(Character_Create(9911)));
  // The character stands 50 away along z: radius 10 falls short, 60 reaches him, and 0 sets no
  // limit.
  c->SetTransform(Vec3{0, 0, 50}, Matrix3_Identity(), false);
  c->health = 100.0f;
  RecordingAttractor* a = Keep(new RecordingAttractor(9910));
  a->filterMode = 1;
  a->targetGuid = 9911;
  struct Case {
    float radius, health;
    uint8_t state;
    bool attracted;
  } cases[] = {{0.0f, 100.0f, 1, true},  {10.0f, 100.0f, 1, false}, {60.0f, 100.0f, 1, true},
               {0.0f, 0.0f, 1, false},   {0.0f, 100.0f, 0, false}};
  for (const Case& k : cases) {
    // The recorder only ever appends, so a hit from the row before would otherwise count for this
    // one.
    a->attracted.clear();
    a->radius = k.radius;
    c->health = k.health;
    c->ownState = k.state;
    CorvaneGS2Attractor_Update(a);
    EXPECT_EQ(a->attracted == std::vector<uint32_t>{9911}, k.attracted) << k.radius << " " << k.health;
  }
  c->ownState = 1;
  c->health = 100.0f;
  a->radius = 0.0f;
  // The overridden Attract leaves currentTarget alone, so the rows above did not block one
  // another. Set by hand, it must stop the update although health, state and radius would all
  // allow the draw.
  a->currentTarget = 9999;  // somebody already attracted
  a->attracted.clear();
  CorvaneGS2Attractor_Update(a);
  EXPECT_TRUE(a->attracted.empty());
}

TEST_F(CorvaneGS2Test, MessagesFromAMachineOtherThanTheHostAreDropped) {
  StartGame();
  CorvaneGS2Node* n = Keep(new CorvaneGS2Node(9920));
  NetMessage* local = Msg(1, 9920, nullptr, 0);
  EXPECT_TRUE(CorvaneGS2_AcceptsSender(n, local));
  const NetGame* game = NetGame_Get();
  ASSERT_NE(game, nullptr);
  EXPECT_TRUE(CorvaneGS2_AcceptsSender(n, Msg(1, 9920, nullptr, 0, game->hostPlayerId)));
  // Any id other than the host's will do. The next line checks that HandleMessage applies the same
  // test and reports the message as not handled.
  EXPECT_FALSE(CorvaneGS2_AcceptsSender(n, Msg(1, 9920, nullptr, 0, game->hostPlayerId + 5)));
  EXPECT_FALSE(n->HandleMessage(Msg(kGS2MessageLinkWeights, 9920, nullptr, 0, game->hostPlayerId + 5)));
}

}  // namespace
