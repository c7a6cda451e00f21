// The ammunition marker and the game's objective marker: their streams
// (versions, the trailing icon word), the states that make and move their
// bodies on every machine, and the bodies kept out of queries.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "entity/placed/placed_object.h"
#include "entity/volumes/volume.h"
#include "game/entities/base/tests/game_entity_test_support.h"
#include "game/entities/world/ammo_marker.h"
#include "game/entities/world/objective_marker.h"
#include "tools/entity_base_writer.h"
#include "tools/objective_writer.h"
#include "tools/world_objects_writer.h"

namespace {

// The tests build marker records and state payloads with the writer tools, pass records to
// entities through Load and states to bodies through message 153, then check the fields or the
// bytes that come back out. An entity's saved record or state must equal the written one byte for
// byte. Refused input must leave the earlier values standing, so those tests first load or set
// something recognisable.
class WorldMarkerTest : public GameEntitiesTest {
 protected:
  static std::vector<uint8_t> AmmoBody(uint32_t version, const float p[3]) {
    AmmoMarkerWriterBody a;
    a.version = version;
    a.base.blueprintEntry = 4;
    for (int i = 0; i < 3; ++i) a.position[i] = p[i];
    return WorldObjectsWriter_AmmoMarker(a);
  }
  // Copies the word's four bytes in memory order. It adds the trailing words that the engine's
  // marker writers do not produce.
  static void Append(std::vector<uint8_t>* out, uint32_t word) {
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&word);
    out->insert(out->end(), b, b + 4);
  }
  // The bytes are copied out before the stream is deleted, because the stream owns the data; after
  // the save its position is the length written.
  static std::vector<uint8_t> Saved(Entity* e) {
    MemReadStream* w = MemReadStream_Create(512, true);
    e->Save(w);
    std::vector<uint8_t> out(w->data, w->data + w->position);
    delete w;
    return out;
  }
};

TEST_F(WorldMarkerTest, AnAmmoMarkerOfAnotherVersionStaysAtTheOrigin) {
  const float p[3] = {1, 2, 3};
  AmmoMarker* current = Keep(new AmmoMarker(6000));
  const std::vector<uint8_t> body = AmmoBody(0, p);
  RecordStream s0(body);
  current->Load(&s0);
  EXPECT_EQ(current->markerPosition.z, 3.0f);
  EXPECT_EQ(current->blueprintEntry, 4u);
  EXPECT_EQ(Saved(current), body);
  EXPECT_TRUE(current->IsReplicated());
  EXPECT_TRUE(current->HasRuntimeClass());

  AmmoMarker* other = Keep(new AmmoMarker(6001));
  const std::vector<uint8_t> laterBody = AmmoBody(1, p);  // the stream reads it in place
  RecordStream s1(laterBody);
  other->Load(&s1);
  EXPECT_EQ(other->markerPosition.x, 0.0f);
  EXPECT_EQ(other->blueprintEntry, 0u) << "the entity block is not read";
  // Only the 4-byte version word is consumed, so the position and the blueprint entry keep their
  // defaults.
  EXPECT_EQ(s1.position, 4u);
  EXPECT_EQ(AmmoMarker_FindByGuid(6001), other);
}

TEST_F(WorldMarkerTest, EachAmmoStateMovesTheBodyAndShortOrForeignOnesDoNot) {
  StartGame();
  // The host is player 0, which makes the state sent as player 5 further down a foreign one.
  NetGame_Get()->hostPlayerId = 0;
  const float first[3] = {1, 2, 3};
  RuntimeObject* made = AmmoMarkerBody_CreateOnState(Msg(153, 6100, first, 12));
  ASSERT_NE(made, nullptr);
  Keep(made);
  AmmoMarkerBody* body = AmmoMarkerBody_FindByGuid(6100);
  ASSERT_EQ(static_cast<RuntimeObject*>(body), made);
  EXPECT_EQ(body->position.y, 2.0f);
  EXPECT_TRUE(body->suppression & 1u) << "out of every query";
  EXPECT_FALSE(EntitySet_FindRuntimeByGuid(EntitySets_Query(), 6100));
  const float next[3] = {4, 5, 6};
  body->HandleMessage(Msg(153, 6100, next, 12));
  EXPECT_EQ(body->position.x, 4.0f);
  // Only x is infinite; one bad component is enough to drop the whole state.
  const float nan[3] = {std::numeric_limits<float>::infinity(), 0, 0};
  const float far[3] = {9, 9, 9};
  // Each of these three differs from an accepted state in one respect: 11 bytes instead of 12, an
  // infinite x, sender 5. Had either of the far states been taken, x would read 9.
  body->HandleMessage(Msg(153, 6100, far, 11));
  body->HandleMessage(Msg(153, 6100, nan, 12));
  body->HandleMessage(Msg(153, 6100, far, 12, 5));
  EXPECT_EQ(body->position.x, 4.0f) << "short, non-finite and foreign states change nothing";
  // The payload is a good one, so the null comes from the message number: only 153 makes a body
  // here.
  EXPECT_EQ(AmmoMarkerBody_CreateOnState(Msg(152, 6101, first, 12)), nullptr);
}

TEST_F(WorldMarkerTest, TheObjectiveMarkerReadsItsIconTypeAfterTheEngineBlock) {
  ObjectiveMarkerWriterBody engine;
  engine.position[0] = 7.0f;
  engine.hasVolume = 1;
  VolumeShapeRecord sphere;
  sphere.type = 2;
  sphere.fields = {0, 0, 0, 4};
  engine.volume.shapes.push_back(sphere);
  const std::vector<uint8_t> alone = ObjectiveMarkerWriter_Body(engine);
  // A tail holds the words after the engine block: a leading word, then the icon. The icon counts
  // only behind a leading 1 and when it is not negative, so {1, 4} gives 4 while {2, 4}, {1, -3}
  // and an absent tail give 0.
  const struct {
    std::vector<uint32_t> tail;
    int32_t icon;
  } cases[] = {{{}, 0}, {{1, uint32_t(-3)}, 0}, {{1, 12}, 12}, {{1, 4}, 4}, {{2, 4}, 0}};
  EntityGuid guid = 6200;
  for (const auto& c : cases) {
    std::vector<uint8_t> body = alone;
    for (uint32_t w : c.tail) Append(&body, w);
    CorvaneObjectiveMarker* m = Keep(new CorvaneObjectiveMarker(guid++));
    // Starting from 99 shows that Load itself sets the icon to 0 when the tail is absent or
    // refused.
    m->iconType = 99;
    RecordStream s(body);
    m->Load(&s);
    EXPECT_EQ(m->iconType, c.icon);
    EXPECT_EQ(m->position.x, 7.0f);
    EXPECT_TRUE(m->hasVolume);
    // The body ends in the words 1 and 12, so equality also shows that Save writes the leading 1
    // before the icon.
    if (c.icon == 12) {
      EXPECT_EQ(Saved(m), body);
    }
  }
}

TEST_F(WorldMarkerTest, TheObjectiveStateCarriesTheIconTypeAndTheVolumeToTheBody) {
  StartGame();
  NetGame_Get()->hostPlayerId = 0;
  VolumeRecord volume;
  VolumeShapeRecord sphere;
  sphere.type = 2;
  sphere.fields = {0, 0, 0, 4};
  volume.shapes.push_back(sphere);
  const float p[3] = {1, 0, 0};
  std::vector<uint8_t> state = ObjectiveMarkerWriter_State(p, 999, 3, &volume);
  // In a state the icon follows the volume as a single word, without the leading 1 that a record
  // has.
  Append(&state, 12);
  RuntimeObject* made = CorvaneObjectiveMarkerBody_CreateOnState(Msg(153, 6300, state.data(), uint32_t(state.size())));
  ASSERT_NE(made, nullptr);
  Keep(made);
  CorvaneObjectiveMarkerBody* body = CorvaneObjectiveMarkerBody_FindByGuid(6300);
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->iconType, 12) << "reaches the body, though the HUD shows nothing for it";
  ASSERT_NE(body->volume, nullptr);
  EXPECT_EQ(body->volume->shapeCount, 1u);
  EXPECT_TRUE(body->suppression & 1u);
  // Another machine's state, and one cut inside its volume, change nothing
  // (the icon is not taken from inside a broken volume).
  std::vector<uint8_t> other = ObjectiveMarkerWriter_State(p, 999, 3, nullptr);
  Append(&other, 5);
  body->HandleMessage(Msg(153, 6300, other.data(), uint32_t(other.size()), 7));
  EXPECT_EQ(body->iconType, 12);
  std::vector<uint8_t> cut = ObjectiveMarkerWriter_State(p, 999, 3, &volume);
  // No icon was appended to this state, so dropping 6 bytes cuts into the volume itself.
  cut.resize(cut.size() - 6);
  body->HandleMessage(Msg(153, 6300, cut.data(), uint32_t(cut.size())));
  EXPECT_EQ(body->iconType, 12);
  EXPECT_EQ(body->volume->shapeCount, 1u);
  // The entity writes the same state.
  CorvaneObjectiveMarker* entity = Keep(new CorvaneObjectiveMarker(6301));
  // The entity gets no volume, so the expected state is written with a null one.
  entity->position = Vec3{1, 0, 0};
  entity->data = 3;
  entity->iconType = 12;
  MemReadStream* w = MemReadStream_Create(256, true);
  CorvaneObjectiveMarker_WriteState(entity, w);
  std::vector<uint8_t> written(w->data, w->data + w->position);
  delete w;
  std::vector<uint8_t> expected = ObjectiveMarkerWriter_State(p, 999, 3, nullptr);
  Append(&expected, 12);
  EXPECT_EQ(written, expected);
}

}  // namespace
