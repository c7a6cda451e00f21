// The controlled zone: its records of every version (newer ones read only
// their version word), the blueprint's shape and marker, the marker's block
// choices at start and stop, the announce only in game type 11, and its
// runtime's notice; messages from machines other than the host dropped.
#include <gtest/gtest.h>

#include <vector>

#include "entity/objects/services/object_model.h"
#include "entity/objects/services/object_services.h"
#include "game/entities/base/tests/game_entity_test_support.h"
#include "game/entities/game_entities.h"
#include "game/entities/triggers/controlled_zone.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_answers.h"
#include "network/base/net_game.h"
#include "resources/blueprint.h"
#include "resources/chunk_dispatcher.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"
#include "tools/zone_camera_writer.h"

namespace {

// Container service double that records what the zone asks of its marker. The first container gets
// GUID 6101, since the kind is pushed before the count is added to 6100.
class RecordingContainers : public ContainerService {
 public:
  EntityGuid Container_Create(uint32_t kind, const IdList&, const Vec3& position, const Quat&) override {
    kinds.push_back(kind);
    at = position;
    return 6100 + EntityGuid(kinds.size());
  }
  void Container_SetBlockChoices(EntityGuid container, const IdList& choices) override {
    choiceOf = container;
    // Copies the ids, so the check does not depend on how long the caller's list lives.
    last.assign(choices.ids, choices.ids + choices.count);
  }
  void Container_Activate(EntityGuid container) override { activated.push_back(container); }
  std::vector<uint32_t> kinds, last;
  std::vector<EntityGuid> activated;
  EntityGuid choiceOf = kEntityGuidNone;
  Vec3 at{0, 0, 0};
};

// Collects the zone GUID of each notice, so a test can tell both how many were posted and for
// which zone.
class RecordingHud : public HudAnswers {
 public:
  void Hud_PostZoneNotice(uint32_t zone) override { notices.push_back(zone); }
  std::vector<uint32_t> notices;
};

// Starts a game with the entity classes registered and with container and HUD calls recorded.
// Services, game type, blueprints and the chunk dispatcher are global, so TearDown resets them to
// keep one test from leaking into the next.
class ControlledZoneTest : public GameEntitiesTest {
 protected:
  void SetUp() override {
    GameEntitiesTest::SetUp();
    CorvaneEntityClasses_AddRows(&GameEntities_RegisterClasses);
    StartGame();
    ContainerService_Install(&containers_);
    HudAnswers_Install(&hud_);
  }
  void TearDown() override {
    ContainerService_Install(nullptr);
    HudAnswers_Install(nullptr);
    GameType_Reset();
    Blueprints_ReleaseAll();
    ChunkDispatcher_Reset();
    GameEntitiesTest::TearDown();
  }
  // Writes a blueprint file in memory and reads it back through the chunk dispatcher, so the zone
  // finds its property by the normal lookup. It must run before a zone is loaded, because loading
  // is what sizes the shape and makes the marker.
  static void ZoneBlueprint(uint32_t containerKind) {
    ChunkDispatcher_Reset();
    ASSERT_TRUE(Blueprint_InstallChunkHandler());
    BlueprintWriterBlueprint bp;
    bp.key = kZoneBlueprintCategory;
    BlueprintWriterProperty& prop = bp.properties.emplace_back();
    prop.key = prop.set.key = kZoneBlueprintEntry;
    prop.set.entries = {AttribWriterEntry::Make(kZoneBlueprintContainerKind, AttribWriterValue::Hash(containerKind)),
                        AttribWriterEntry::Make(kZoneBlueprintRadius, AttribWriterValue::Float(6.0f)),
                        AttribWriterEntry::Make(kZoneBlueprintHeight, AttribWriterValue::Float(3.0f))};
    ChunkBuilder b;
    b.FileHeader();
    BlueprintWriter_WriteChunk(b, 3, false, {bp});
    b.EndMarker();
    std::vector<uint8_t> file = b.Take();
    MemReadStream s(file.data(), uint32_t(file.size()));
    ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
    // The body is empty because the dispatch call does the work; the loop ends when it answers
    // false, at the end of the chunks.
    while (Chunk_Dispatch(&s, -1)) {
    }
    ASSERT_NE(Blueprint_FindProperty(kZoneBlueprintCategory, kZoneBlueprintEntry), nullptr);
  }
  // Loads a zone from a written record. The two optional results let a caller compare the bytes
  // read with the bytes stored.
  ControlledZone* Zone(const ZoneCameraWriterZoneEntity& w, EntityGuid guid, uint32_t* read = nullptr,
                       uint32_t* size = nullptr) {
    auto* z = Keep(static_cast<ControlledZone*>(ControlledZone_Create(guid)));
    const std::vector<uint8_t> bytes = ZoneCameraWriter_ZoneEntity(w);
    RecordStream s(bytes);
    z->Load(&s);
    if (read) *read = s.position;
    if (size) *size = uint32_t(bytes.size());
    return z;
  }
  RecordingContainers containers_;
  RecordingHud hud_;
};

// The same kind 77, word 66 and last word 9 are handed to the writer for each version, so a 0, 0
// or 4 in the table is a field that kept its default. Among the versions tried, the last word is
// first read at 2, the kind at 6 and the word at 8.
TEST_F(ControlledZoneTest, ZoneRecordsOfEveryVersion) {
  struct Case {
    uint32_t version;
    uint32_t kind, word, lastWord;
    float x;
  } cases[] = {{1, 0, 0, 4, 5.0f}, {2, 0, 0, 9, 5.0f},  {3, 0, 0, 9, 5.0f},
               {4, 0, 0, 9, 5.0f}, {6, 77, 0, 9, 5.0f}, {8, 77, 66, 9, 5.0f},
               {9, 0, 0, 4, 0.0f}};  // a newer record: only its version word
  for (const Case& c : cases) {
    ZoneCameraWriterZone w;
    w.version = c.version;
    w.kind = 77;
    w.position[0] = 5.0f;
    w.word = 66;
    w.lastWord = 9;
    const std::vector<uint8_t> bytes = ZoneCameraWriter_ZoneRecord(w);
    RecordStream s(bytes);
    ZoneRecord z;
    ZoneRecord_Load(&z, &s);
    // Reading too little or too much would shift whatever follows the record in its chunk.
    EXPECT_EQ(s.position, bytes.size()) << c.version;
    EXPECT_EQ(z.kind, c.kind) << c.version;
    EXPECT_EQ(z.word, c.word) << c.version;
    EXPECT_EQ(z.lastWord, c.lastWord) << c.version;
    EXPECT_FLOAT_EQ(z.position.x, c.x) << c.version;
  }
}

TEST_F(ControlledZoneTest, ALegacyStringIsBoundedByTheRecord) {
  // A string without its end runs into the record's end: the stream fails
  // rather than reading on.
  ChunkBuilder b;
  // A version 3 record built by hand: the version, the position 1, 2, 3 and seven zero words,
  // followed by the string.
  b.U32(3).F32(1).F32(2).F32(3);
  for (int i = 0; i < 7; ++i) b.U32(0);
  b.UnterminatedString("abcdefgh");
  const std::vector<uint8_t> bytes = b.Take();
  RecordStream s(bytes);
  ZoneRecord z;
  ZoneRecord_Load(&z, &s);
  EXPECT_LE(s.position, bytes.size());
  // The position comes before the string, so it has been read and is kept when the string fails.
  EXPECT_FLOAT_EQ(z.position.z, 3.0f);
}

// Loads an entity record without a blueprint, saves it and loads the result into a second zone,
// then tries a record of a newer version.
TEST_F(ControlledZoneTest, EntityRecordsAndTheSavedForm) {
  ZoneCameraWriterZoneEntity w;
  w.zone.position[1] = 2.0f;
  w.selectable = 0;
  w.flagB = 0;
  w.teamFlag = 1;
  w.linkedZone = 6200;
  uint32_t read = 0, size = 0;
  ControlledZone* z = Zone(w, 6300, &read, &size);
  EXPECT_EQ(read, size);
  EXPECT_EQ(z->selectable, 0u);
  EXPECT_EQ(z->teamFlag, 1u);
  EXPECT_EQ(z->linkedZone, 6200u);
  EXPECT_FALSE(EntityCore_IsRunning(z));  // loaded inactive
  EXPECT_EQ(ControlledZone_Find(6300), z);
  // No blueprint: a unit shape at the zone, and no marker.
  EXPECT_FLOAT_EQ(z->zoneShape.radius, 1.0f);
  EXPECT_FLOAT_EQ(z->zoneShape.height, 1.0f);
  // The top lies at the zone's own y of 2.0; the height of 1.0 is not added to it.
  EXPECT_FLOAT_EQ(z->zoneShape.top.y, 2.0f);
  EXPECT_EQ(z->marker, kEntityGuidNone);
  EXPECT_TRUE(containers_.kinds.empty());

  // Saved and loaded again.
  MemReadStream* out = MemReadStream_Create(256, true);
  z->Save(out);
  std::vector<uint8_t> saved(out->data, out->data + out->position);
  delete out;
  auto* back = Keep(static_cast<ControlledZone*>(ControlledZone_Create(6301)));
  RecordStream s(saved);
  back->Load(&s);
  // The loader must consume exactly what Save wrote, so the two have to change together.
  EXPECT_EQ(s.position, saved.size());
  EXPECT_EQ(back->linkedZone, 6200u);
  EXPECT_FLOAT_EQ(back->zone.position.y, 2.0f);

  // A newer entity record reads only its version word.
  ZoneCameraWriterZoneEntity newer;
  newer.version = 5;
  ControlledZone* n = Zone(newer, 6302, &read, &size);
  EXPECT_EQ(read, 4u);
  // Nothing after the version word is taken, so the link keeps its default.
  EXPECT_EQ(n->linkedZone, kEntityGuidNone);
}

// Follows one marker from load to stop: the blueprint gives its kind and the zone gives its place,
// then start activates it and sets its block choices, and stop replaces them.
TEST_F(ControlledZoneTest, TheBlueprintSizesTheShapeAndTheMarkerShowsStartAndStop) {
  ZoneBlueprint(0xCAFEu);
  ZoneCameraWriterZoneEntity w;
  w.zone.position[0] = 4.0f;
  ControlledZone* z = Zone(w, 6400);
  EXPECT_FLOAT_EQ(z->zoneShape.radius, 6.0f);
  EXPECT_FLOAT_EQ(z->zoneShape.height, 3.0f);
  ASSERT_EQ(containers_.kinds.size(), 1u);
  EXPECT_EQ(containers_.kinds[0], 0xCAFEu);
  EXPECT_FLOAT_EQ(containers_.at.x, 4.0f);
  // A second load makes no second marker.
  const std::vector<uint8_t> bytes = ZoneCameraWriter_ZoneEntity(w);
  RecordStream s(bytes);
  // The zone already holds a marker by now, and loading has to notice that or a second container
  // would be left in the world.
  z->Load(&s);
  EXPECT_EQ(containers_.kinds.size(), 1u);

  ControlledZone_Start(z);
  EXPECT_EQ(containers_.activated, std::vector<EntityGuid>{z->marker});
  EXPECT_EQ(containers_.choiceOf, z->marker);
  // Order matters in this list of four. Start puts two ids of its own first and fills the other
  // two places with the id that stop uses for all four.
  EXPECT_EQ(containers_.last, (std::vector<uint32_t>{0x002E06D1u, 0x06BDCC29u, 0x0001AD6Fu, 0x0001AD6Fu}));
  ControlledZone_Stop(z);
  EXPECT_EQ(containers_.last, (std::vector<uint32_t>(4, 0x0001AD6Fu)));
}

// In game type 4 the announce does nothing. In type 11 it creates the zone's runtime, which takes
// over the zone record and posts one notice, all before the send call returns.
TEST_F(ControlledZoneTest, TheAnnounceIsOnlyInGameType11AndMakesTheNotice) {
  ZoneCameraWriterZoneEntity w;
  w.zone.kind = 31;
  ControlledZone* z = Zone(w, 6500);
  GameType_Set(4);
  ControlledZone_SendState(z, 999, 1);
  EXPECT_EQ(ControlledZoneRuntime_Find(6500), nullptr);
  EXPECT_TRUE(hud_.notices.empty());
  GameType_Set(kControlledZoneGameType);
  ControlledZone_SendState(z, 999, 1);
  ControlledZoneRuntime* r = ControlledZoneRuntime_Find(6500);
  ASSERT_NE(r, nullptr);
  // The message made this runtime, not the test, so it is handed to Keep here like the objects the
  // tests create themselves.
  Keep(static_cast<RuntimeObject*>(r));
  EXPECT_EQ(r->zone.kind, 31u);
  EXPECT_EQ(hud_.notices, std::vector<uint32_t>{6500});
  // 152 is taken and ignored; a 153 from a machine that is not the host's
  // is dropped.
  uint8_t state[20] = {};
  // True means only that the message was taken, even when it is ignored or dropped, so the notice
  // count is what shows whether it had an effect.
  EXPECT_TRUE(r->HandleMessage(Msg(152, 6500, state, sizeof(state))));
  EXPECT_EQ(hud_.notices.size(), 1u);
  EXPECT_TRUE(r->HandleMessage(Msg(153, 6500, state, sizeof(state), 88)));
  EXPECT_EQ(hud_.notices.size(), 1u);
  // The host rule holds for creation as well: a 153 sent by machine 88 makes no runtime for zone
  // 6501.
  EXPECT_EQ(ControlledZoneRuntime_CreateFrom153(Msg(153, 6501, state, sizeof(state), 88)), nullptr);
}

}  // namespace
