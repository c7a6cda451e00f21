// The game's camera volume: the settings record's versions, sub-versions,
// id list and saved form; the entity reading past the settings of its
// chunk and writing the body's back; the body taking 2, 5 and 10 only from
// the host.
#include <gtest/gtest.h>

#include <vector>

#include "game/entities/base/tests/game_entity_test_support.h"
#include "game/entities/world/camera_volume.h"
#include "tools/engine_class_writer.h"
#include "tools/zone_camera_writer.h"

namespace {

CameraVolumeSettings Read(const std::vector<uint8_t>& bytes, uint32_t* read = nullptr) {
  CameraVolumeSettings s;
  s.mode = 1;  // not the default, so a reset shows
  s.valueA = 9.0f;
  RecordStream r(bytes);
  CameraVolumeSettings_Load(&s, &r);
  if (read) *read = r.position;
  return s;
}

void ExpectDefaults(const CameraVolumeSettings& s) {
  const CameraVolumeSettings d;
  EXPECT_EQ(s.mode, d.mode);
  EXPECT_EQ(s.flags, d.flags);
  EXPECT_FLOAT_EQ(s.valueA, d.valueA);
  EXPECT_EQ(s.idCount, 0);
  EXPECT_EQ(s.ids[0], 999u);
  EXPECT_FLOAT_EQ(s.valueC, d.valueC);
}

TEST(CameraVolumeSettingsTest, VersionsAndSubVersions) {
  // Version 1: value A becomes 2.0 and there are no ids.
  ZoneCameraWriterSettings v1;
  v1.version = 1;
  v1.valueA = 7.0f;
  v1.block = {0.1f, 0.2f, 0.3f};
  uint32_t read = 0;
  CameraVolumeSettings s = Read(ZoneCameraWriter_Settings(v1), &read);
  EXPECT_FLOAT_EQ(s.valueA, 2.0f);
  EXPECT_EQ(s.idCount, 0);
  EXPECT_FLOAT_EQ(s.valueC, 0.3f);
  EXPECT_EQ(read, ZoneCameraWriter_Settings(v1).size());

  // Flag 0x10 turns mode 2 into 3 and is cleared; sub-version 1 leaves E 0.
  ZoneCameraWriterSettings m2;
  m2.mode = 2;
  m2.flags = 0x11;
  m2.subVersion = 1;
  m2.block.assign(12, 1.5f);
  m2.block.push_back(4.0f);
  s = Read(ZoneCameraWriter_Settings(m2));
  EXPECT_EQ(s.mode, 3u);
  EXPECT_EQ(s.flags, 1u);
  EXPECT_FLOAT_EQ(s.points[3][2], 1.5f);
  EXPECT_FLOAT_EQ(s.valueD, 4.0f);
  EXPECT_EQ(s.wordE, 0u);

  // A sub-version that does not fit the mode, a mode above 3 and an unknown
  // version each reset the record.
  ZoneCameraWriterSettings bad;
  bad.mode = 1;
  bad.subVersion = 2;
  bad.block = {1, 2, 3};
  ExpectDefaults(Read(ZoneCameraWriter_Settings(bad)));
  bad.mode = 4;
  bad.subVersion = 0;
  ExpectDefaults(Read(ZoneCameraWriter_Settings(bad)));
  bad.mode = 0;
  bad.version = 3;
  ExpectDefaults(Read(ZoneCameraWriter_Settings(bad)));
}

TEST(CameraVolumeSettingsTest, TheIdListIsBoundedByFourAndByTheData) {
  struct Case {
    std::vector<uint32_t> ids;
    int32_t storedCount;  // -100: the list's size
    int32_t count;
    uint32_t firstId;
    float valueC;  // read after the ids
  } cases[] = {
      {{1, 2, 3, 4, 5}, -100, 4, 1, 6.5f},  // the fifth read and dropped
      {{}, -3, 0, 999, 6.5f},               // a negative count reads none
      {{7}, -100, 1, 7, 6.5f},
  };
  for (const Case& c : cases) {
    ZoneCameraWriterSettings w;
    w.ids = c.ids;
    w.storedCount = c.storedCount;
    w.block = {1.0f, 0.5f, 6.5f};
    const CameraVolumeSettings s = Read(ZoneCameraWriter_Settings(w));
    EXPECT_EQ(s.idCount, c.count) << c.ids.size();
    EXPECT_EQ(s.ids[0], c.firstId) << c.ids.size();
    EXPECT_FLOAT_EQ(s.valueC, c.valueC) << c.ids.size();
  }
  // A huge count stops at the stored end.
  ZoneCameraWriterSettings w;
  w.ids = {11, 12};
  w.storedCount = 0x7FFFFFFF;
  const std::vector<uint8_t> bytes = ZoneCameraWriter_Settings(w);
  uint32_t read = 0;
  const CameraVolumeSettings s = Read(bytes, &read);
  EXPECT_LE(read, bytes.size());
  EXPECT_EQ(s.ids[0], 11u);
}

TEST(CameraVolumeSettingsTest, SavedAndLoadedAgainPerMode) {
  for (uint32_t mode : {0u, 1u, 3u}) {
    CameraVolumeSettings s;
    s.mode = mode;
    s.flags = 0x2;
    s.targetGuid = 42;
    s.idCount = 2;
    s.ids[0] = 5;
    s.ids[1] = 6;
    s.valueB = 0.25f;
    s.point[1] = 3.0f;
    s.points[2][0] = 8.0f;
    s.wordE = 77;
    MemReadStream* w = MemReadStream_Create(256, true);
    CameraVolumeSettings_Save(&s, w);
    std::vector<uint8_t> bytes(w->data, w->data + w->position);
    delete w;
    uint32_t read = 0;
    const CameraVolumeSettings back = Read(bytes, &read);
    EXPECT_EQ(read, bytes.size()) << mode;
    EXPECT_EQ(back.mode, mode);
    EXPECT_EQ(back.targetGuid, 42u);
    EXPECT_EQ(back.idCount, 2);
    EXPECT_EQ(back.ids[1], 6u);
    if (mode == 0) {
      EXPECT_FLOAT_EQ(back.valueB, 0.25f);
    }
    if (mode == 1) {
      EXPECT_FLOAT_EQ(back.point[1], 3.0f);
    }
    if (mode == 3) {
      EXPECT_FLOAT_EQ(back.points[2][0], 8.0f);
      EXPECT_EQ(back.wordE, 77u);
    }
  }
  // A mode above 3 writes nothing after the ids.
  CameraVolumeSettings s;
  s.mode = 5;
  MemReadStream* w = MemReadStream_Create(64, true);
  CameraVolumeSettings_Save(&s, w);
  EXPECT_EQ(w->position, 28u);
  delete w;
}

class CorvaneCameraVolumeTest : public GameEntitiesTest {
 protected:
  void SetUp() override {
    GameEntitiesTest::SetUp();
    StartGame();
  }
  // The chunk as the game writes it, with an optional leading word.
  static std::vector<uint8_t> Chunk(uint32_t leading, const ZoneCameraWriterSettings& settings) {
    std::vector<uint8_t> out;
    if (leading) out = {uint8_t(leading), uint8_t(leading >> 8), uint8_t(leading >> 16), uint8_t(leading >> 24)};
    EngineClassWriterCameraVolume c;
    const float box[6] = {0, 2, 0, 2, 0, 2};
    c.volume = EngineClassWriter_BoxVolume(box);
    c.priority = 70;
    const std::vector<uint8_t> engine = EngineClassWriter_CameraVolume(c);
    const std::vector<uint8_t> tail = ZoneCameraWriter_Settings(settings);
    out.insert(out.end(), engine.begin(), engine.end());
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
  }
};

TEST_F(CorvaneCameraVolumeTest, TheEntityReadsPastTheSettingsAndSavesTheBodys) {
  ZoneCameraWriterSettings settings;
  settings.ids = {3};
  settings.block = {1, 2, 3};
  for (uint32_t leading : {0u, 1000u}) {
    const std::vector<uint8_t> bytes = Chunk(leading, settings);
    auto* v = Keep(static_cast<CorvaneCameraVolume*>(CorvaneCameraVolume_Create(7900 + leading)));
    RecordStream s(bytes);
    v->Load(&s);
    EXPECT_EQ(s.position, bytes.size()) << leading;
  }
  // The body from the same chunk keeps its default settings and takes the
  // engine's region; the entity then saves those settings after its own.
  const std::vector<uint8_t> bytes = Chunk(0, settings);
  RecordStream s(bytes);
  RuntimeObject* made = CorvaneCameraVolumeBody_CreateFromChunk(7950, &s);
  ASSERT_NE(made, nullptr);
  Keep(made);
  CorvaneCameraVolumeBody* body = CorvaneCameraVolumeBody_Find(7950);
  ASSERT_EQ(static_cast<RuntimeObject*>(body), made);
  EXPECT_EQ(body->priority, 70);
  EXPECT_EQ(body->settings.idCount, 0);
  body->settings.mode = 1;
  body->settings.point[0] = 4.0f;
  auto* v = Keep(static_cast<CorvaneCameraVolume*>(CorvaneCameraVolume_Create(7950)));
  MemReadStream* w = MemReadStream_Create(256, true);
  v->Save(w);
  std::vector<uint8_t> saved(w->data, w->data + w->position);
  delete w;
  auto* again = Keep(static_cast<CorvaneCameraVolume*>(CorvaneCameraVolume_Create(7951)));
  RecordStream r(saved);
  again->Load(&r);
  EXPECT_EQ(r.position, saved.size());
}

TEST_F(CorvaneCameraVolumeTest, OnlyTheHostTriggersTheBody) {
  const std::vector<uint8_t> bytes = Chunk(0, ZoneCameraWriterSettings{});
  RecordStream s(bytes);
  auto* body = static_cast<CorvaneCameraVolumeBody*>(CorvaneCameraVolumeBody_CreateFromChunk(7960, &s));
  Keep(static_cast<RuntimeObject*>(body));
  // A Destroy from another machine is dropped; the host's is taken.
  body->HandleMessage(Msg(2, 7960, nullptr, 0, 77));
  EXPECT_FALSE(EntityCore_IsPending(body->Core()));
  body->HandleMessage(Msg(2, 7960, nullptr, 0));
  EXPECT_TRUE(EntityCore_IsPending(body->Core()));
}

}  // namespace
