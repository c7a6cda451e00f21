// Bone tracks that hang things on a character's bone: a model of their own
// (type 0), a level entity (type 3), a visibility record with a texture
// (type 4) and a list of ids (type 7), each loaded from the chunk the
// cutscene writer makes and run on a character with a real model.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "animation/face/face_data.h"
#include "animation/model/attach_node.h"
#include "animation/model/model_instance.h"
#include "animation/model/object_lookup.h"
#include "animation/playback/anim_node.h"
#include "animation/playback/anim_set.h"
#include "animation/services/camera_service.h"
#include "animation/services/engine_entity_service.h"
#include "animation/tests/anim_test_support.h"
#include "app/console.h"
#include "foundation/containers/id_pool.h"
#include "game/cameras/cutscene/cutscene_actor.h"
#include "game/cameras/cutscene/cutscene_parts.h"
#include "game/cameras/cutscene/cutscene_player.h"
#include "game/cameras/cutscene/cutscene_tracks.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "game/cameras/cutscene/string_list.h"
#include "resources/chunk_dispatcher.h"
#include "resources/services/entity_services.h"
#include "tools/chunk_builder.h"
#include "tools/cutscene_chunk_writer.h"

namespace {

// Loads bone tracks from chunks built in memory and runs them on a character actor that has a real
// model. The fixture's Load wraps a body in a "CTAT" chunk, LoadTrack builds the track for g_owner
// and leaves it in g_loaded, and Load then puts it in the actor's single bone track slot. The
// tests drive Start, SetTrackActive, FrameStep and Stop, and look at the nodes on the hero's model
// and at what the installed service doubles recorded. SetUp must have started the actor and set
// g_owner before a chunk is loaded.
CutsceneActor* g_owner = nullptr;
CutsceneTrack* g_loaded = nullptr;

// The track type comes from the header's first extra word. A load counts as good just when the
// body was read to its last byte, so a track that leaves bytes behind fails too. A failed track is
// deleted here and g_loaded goes back to null, so no caller is handed a half-read one.
bool LoadTrack(const ChunkHeader& h, ChunkReader* r) {
  g_loaded = CutsceneTrack_Create(h.Extra(0), g_owner);
  if (!g_loaded) return false;
  const bool ok = g_loaded->Load(r, h) && ChunkReader_BytesLeft(r) == 0;
  if (!ok) {
    delete g_loaded;
    g_loaded = nullptr;
  }
  return ok;
}

// A visibility-record pool the tests can read.
struct RecordScene : SceneService {
  IdPoolElementType type{sizeof(VisRecord), nullptr, nullptr};
  IdPool pool;
  std::vector<int32_t> removed;
  RecordScene() { IdPool_Init(&pool, &type, 16, 0); }
  ~RecordScene() override { IdPool_Shutdown(&pool); }
  IdPool* VisRecordPool() override { return &pool; }
  // A handle of -1 means no record: nothing goes back to the pool, but the call is still noted as
  // -1. The id is noted before the handle is reset, so removed holds the old value, and the
  // caller's handle no longer names a released record.
  void VisibilityRemoveObject(int32_t* handle) override {
    if (*handle != -1) IdPool_Release(&pool, *handle);
    removed.push_back(*handle);
    *handle = -1;
  }
};

// The current file's texture list: three entries at slots 40, 41, 42.
struct FileTextures : TextureFlagTarget {
  // With a count of 3, index 1 maps to slot 41, while index 7 lies outside the list and has no
  // slot of its own.
  uint32_t FileTextureCount() override { return 3; }
  int32_t FileTextureSlot(uint32_t index) override { return int32_t(40 + index); }
  void OrTextureFlags(int32_t, uint32_t) override {}
};

// The order in which the names are added fixes the indices that the track bodies carry: model 0 is
// "hero", model 1 is "lamp" and animation 0 is "glow".
class CutsceneBoneTrackTest : public AnimTestBase {
 protected:
  void SetUp() override {
    AnimTestBase::SetUp();
    // The console is shared by the whole test process and TearDown leaves it up, so an earlier
    // test may have made it already.
    if (!Console_IsInitialised()) Console_Init();
    AddSkeleton("hero", 2);
    AddSkeleton("lamp", 1);
    AddLocators("hero", {Point("hand", 1)});
    AddTurnClip("glow", 1, 1.0f, 2.0f);
    StringList_Add(&player.modelNames, "hero");
    StringList_Add(&player.modelNames, "lamp");
    StringList_Add(&player.animNames, "glow");
    actor.player = &player;
    actor.modelIndex[0] = 0;
    // Start finds the body model through the player's name list, so the player, the names and
    // modelIndex have to be in place first.
    actor.Start();
    ASSERT_TRUE(actor.model);
    g_owner = &actor;
    SceneService_Install(&scene);
    ChunkDispatcher_SetTextureFlagTarget(&textures);
  }
  void TearDown() override {
    // The actor stops while the doubles are still installed, since its tracks may hand records
    // back through the scene service. The service pointers are cleared next, because the doubles
    // are members and die with the fixture.
    actor.Stop();
    ChunkDispatcher_SetTextureFlagTarget(nullptr);
    SceneService_Install(nullptr);
    AnimData_ReleaseAll();
    AnimTestBase::TearDown();
  }
  // Loads a "CTAT" chunk of the type with the base part and its own body as
  // the hero's only bone track (in place of the one before).
  CutsceneTrack* Load(uint32_t type, uint32_t version, const CutsceneBoneTrackBaseDesc& base,
                      const std::vector<uint8_t>& own) {
    const CutsceneBoneTrackDesc d = CutsceneWriter_BoneTrack(type, version, base, own);
    ChunkBuilder b;
    b.Begin("CTAT", d.version, 0, {d.type}).Bytes(d.body.data(), uint32_t(d.body.size())).End();
    // Cleared first, so a chunk that never reaches LoadTrack yields null. A stale value would be
    // the track that is deleted a few lines below.
    g_loaded = nullptr;
    EXPECT_TRUE(LoadBuilt(b, &LoadTrack));
    // The one-slot array is made at the first load and zeroed by its initialiser, so the first
    // delete acts on null.
    if (!actor.boneTracks) {
      actor.boneTracks = new CutsceneTrack*[1]();
      actor.boneTrackCount = 1;
    }
    // The old track is deleted without a Stop, so a test that loads in a loop has to stop its
    // track before the next load.
    delete actor.boneTracks[0];
    actor.boneTracks[0] = g_loaded;
    return g_loaded;
  }
  // The id 4 is the one the tests pass to SetTrackActive, and "hand" is the locator that SetUp
  // added to the hero.
  static CutsceneBoneTrackBaseDesc Hand(uint32_t flags) {
    CutsceneBoneTrackBaseDesc base;
    base.bone = "hand";
    base.id = 4;
    base.flags = flags;
    return base;
  }
  // Compares addresses along the sibling list. A null node gives false, since the walk ends before
  // it could match.
  bool HangsOnTheHero(const AttachNode* node) const {
    for (const AttachNode* n = actor.model->nodes; n; n = n->nextSibling)
      if (n == node) return true;
    return false;
  }

  // Declared before the actor, which keeps a pointer to it, so the player is destroyed after the
  // actor.
  CutscenePlayer player;
  CutsceneCharacterActor actor;
  RecordScene scene;
  FileTextures textures;
};

TEST_F(CutsceneBoneTrackTest, AModelTrackHangsItsOwnModelWithAPausedAnimationAndLetsGo) {
  CutsceneBoneTrackBaseDesc base = Hand(kTrackActiveAtStart | kTrackUseOffset);
  base.offsetPosition[2] = 0.5f;
  ChunkBuilder own;
  // The list is 1, -1, -1, 7 and the last word, 0, is the animation. The dropped 7 must still be
  // read: otherwise animIndex would become 7 and a word would be left over, which fails the load.
  own.U32(4).I32(1).I32(-1).I32(-1).I32(7).I32(0);  // four models listed, three kept
  ModelTrack* t = static_cast<ModelTrack*>(Load(0, 3, base, own.Take()));
  ASSERT_TRUE(t);
  EXPECT_EQ(t->modelIndex[0], 1);
  EXPECT_EQ(t->modelIndex[2], -1);
  EXPECT_EQ(t->animIndex, 0);
  t->Start();
  ASSERT_TRUE(t->model);
  EXPECT_EQ(t->model->skeletons[0], SkinnedModels_FindByName("lamp"));
  ASSERT_TRUE(t->attachment);
  EXPECT_TRUE(HangsOnTheHero(t->attachment));
  EXPECT_EQ(t->attachment->ChildMesh(), t->model);
  EXPECT_FLOAT_EQ(t->attachment->localOffset.z, 0.5f);
  EXPECT_TRUE(t->attachment->flags & kAttachLocalOffset);
  const AnimInstance* glow = AnimSet_FindInstance(&t->model->animSet, t->animId);
  ASSERT_TRUE(glow);
  // The pending state is checked as well as the current one, so a play that was merely queued
  // would not pass as paused.
  EXPECT_FALSE(glow->PlayState() == kPlayPlaying || glow->PendingState() == kPlayPlaying);
  // Switched off by an event, the model is kept off the hero.
  actor.SetTrackActive(4, false);
  EXPECT_EQ(t->attachment, nullptr);
  // The lamp was the one thing hung on the hero, so the node list has to be empty again.
  EXPECT_EQ(actor.model->nodes, nullptr);
  actor.SetTrackActive(4, true);
  EXPECT_TRUE(HangsOnTheHero(t->attachment));
  t->Stop();
  EXPECT_EQ(t->model, nullptr);
  EXPECT_EQ(actor.model->nodes, nullptr);
  // A damaged list (more models than the chunk holds) loads nothing.
  ChunkBuilder hostile;
  // The count says 1000 models but a single index follows. This chunk goes straight to LoadBuilt,
  // because the fixture's Load expects success.
  hostile.U32(1000).I32(1);
  const CutsceneBoneTrackDesc d = CutsceneWriter_BoneTrack(0, 3, base, hostile.Take());
  ChunkBuilder b;
  b.Begin("CTAT", 3, 0, {0u}).Bytes(d.body.data(), uint32_t(d.body.size())).End();
  EXPECT_FALSE(LoadBuilt(b, &LoadTrack));
}

TEST_F(CutsceneBoneTrackTest, AVisibilityTrackMapsItsTextureAndHangsARecordWhileOn) {
  // Index -1 stays -1 for no texture, 1 becomes 40 + 1 = 41, and 7 is past the three entries and
  // falls back to slot 0, which still gets a record.
  const struct {
    int32_t index;
    int32_t id;
  } cases[] = {{-1, -1}, {1, 41}, {7, 0}};
  for (const auto& c : cases) {
    ChunkBuilder own;
    // The body starts with the colour 0.1, 0.2, 0.3 and the scale 0.9, and ends with the texture
    // index.
    own.F32(0.1f).F32(0.2f).F32(0.3f).F32(0.9f).U32(1).I32(c.index);
    VisibilityTrack* t = static_cast<VisibilityTrack*>(Load(4, 3, Hand(0), own.Take()));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->textureId, c.id) << c.index;
    t->Start();
    actor.SetTrackActive(4, true);
    if (c.id == -1) {
      EXPECT_EQ(t->recordId, -1);  // no texture: nothing to show
      EXPECT_EQ(t->attachment, nullptr);
    } else {
      const VisRecord* r = VisRecordPool_GetById(nullptr, t->recordId);
      ASSERT_TRUE(r) << c.index;
      EXPECT_EQ(r->textureSlot, c.id);
      EXPECT_FLOAT_EQ(r->scale, 0.9f);
      EXPECT_FLOAT_EQ(r->colour[2], 0.3f);
      EXPECT_EQ(r->flags, 0x2u | 0x8u);
      EXPECT_TRUE(HangsOnTheHero(t->attachment));
      // Copied before switching off, because the removal resets the handle it is given to -1.
      const int32_t id = t->recordId;
      actor.SetTrackActive(4, false);
      EXPECT_EQ(scene.removed.back(), id);
      EXPECT_EQ(t->attachment, nullptr);
      EXPECT_EQ(actor.model->nodes, nullptr);
    }
    t->Stop();
  }
}

TEST_F(CutsceneBoneTrackTest, AnIdListTrackHangsItsIdsWhileOn) {
  ChunkBuilder own;
  own.I32(77).U32(12);
  // Twelve ids are written and eight are kept, so the last one kept is 200 + 7 = 207. The other
  // four must still be read, or bytes would remain and the load would fail.
  for (uint32_t i = 0; i < 12; ++i) own.U32(200 + i);
  IdListTrack* t = static_cast<IdListTrack*>(Load(7, 3, Hand(kTrackActiveAtStart), own.Take()));
  ASSERT_TRUE(t);
  t->Start();
  ASSERT_TRUE(t->attachment);
  // The kind is asserted before the downcast, which would otherwise read another node type as an
  // id list.
  ASSERT_EQ(t->attachment->kind, uint32_t(kAttachNodeIdList));
  const IdListAttachment* node = static_cast<const IdListAttachment*>(t->attachment);
  EXPECT_TRUE(HangsOnTheHero(node));
  EXPECT_EQ(node->definitionId, 77u);
  EXPECT_EQ(node->list.count, 8u);
  EXPECT_EQ(node->list.ids[7], 207u);
  t->Stop();
  EXPECT_EQ(t->attachment, nullptr);
  EXPECT_EQ(actor.model->nodes, nullptr);
}

// Runtime objects of a few GUIDs with their classes.
struct ClassTable : EntityServices {
  std::vector<std::pair<uint32_t, uint32_t>> classes;  // GUID, class
  // The handle is the address of the table's own pair, which RuntimeObject_ClassId casts back. The
  // table must not grow while a handle is in use, since the pairs could move.
  RuntimeObjectHandle* ObjectTable_FindById(uint32_t guid) override {
    for (auto& c : classes)
      if (c.first == guid) return reinterpret_cast<RuntimeObjectHandle*>(&c);
    return nullptr;
  }
  uint32_t RuntimeObject_ClassId(RuntimeObjectHandle* o) override {
    return reinterpret_cast<std::pair<uint32_t, uint32_t>*>(o)->second;
  }
};

// Records what the entity links ask of the level's entities.
struct LinkedEntities : EngineEntityService {
  std::vector<std::pair<uint32_t, bool>> switches;
  std::vector<Vec3> places;
  std::vector<bool> firsts;
  bool PfxEffect_SetActive(uint32_t guid, bool on) override {
    switches.push_back({guid, on});
    return true;
  }
  // The effect is the one placement call that notes its first flag, so a filled firsts shows which
  // service was used.
  bool PfxEffect_Place(uint32_t, const Vec3& p, const Matrix3&, bool first) override {
    places.push_back(p);
    firsts.push_back(first);
    return true;
  }
  bool SoundController_SetEnabled(uint32_t guid, bool on) override {
    switches.push_back({guid, on});
    return true;
  }
  bool SoundController_Place(uint32_t, const Vec3& p) override {
    places.push_back(p);
    return true;
  }
  bool DynamicLight_Place(uint32_t, const Vec3& p, const Matrix3&) override {
    places.push_back(p);
    return true;
  }
};

// The messages a track sends to entities: type and destination.
struct EntityMessages : NetDeliveryHooks {
  std::vector<std::pair<uint32_t, uint32_t>> sent;
  bool DeliverToEntity(NetMessage* m) override {
    sent.push_back({m->type, m->destination});
    return true;
  }
};

TEST_F(CutsceneBoneTrackTest, AnEntityLinkSwitchesItsEntityByClassAndMovesItOnlyAfterAMove) {
  ClassTable table;
  table.classes = {{610, 14}, {620, 33}, {630, 71}, {640, 5}};
  EntityServices_Install(&table);
  // Guid 640 has a class that the link does not drive and 650 is not in the table at all. Both
  // must leave the entities untouched and send no message.
  for (uint32_t guid : {610u, 620u, 630u, 640u, 650u}) {
    LinkedEntities entities;
    EngineEntityService_Install(&entities);
    EntityMessages messages;
    NetDeliveryHooks_Install(&messages);
    ASSERT_TRUE(NetGame_Begin(nullptr));  // the message pool
    ChunkBuilder own;
    own.U32(guid);
    EntityLinkTrack* t = static_cast<EntityLinkTrack*>(Load(3, 3, Hand(kTrackActiveAtStart), own.Take()));
    ASSERT_TRUE(t);
    // Put back for each guid, since the pass before left the actor at z 0.01.
    actor.position = Vec3{0, 0, 0};
    t->Start();
    t->FrameStep();  // the bone has not moved
    actor.position = Vec3{0, 0, 1e-4f};
    t->FrameStep();  // nor by more than the threshold
    actor.position = Vec3{0, 0, 0.01f};
    t->FrameStep();
    actor.SetTrackActive(4, false);
    t->FrameStep();  // off: left where it is
    const bool switched = guid == 610 || guid == 620;
    const bool moved = guid == 610 || guid == 620 || guid == 630;
    if (switched) {
      EXPECT_EQ(entities.switches, (std::vector<std::pair<uint32_t, bool>>{{guid, true}, {guid, false}})) << guid;
    } else {
      EXPECT_TRUE(entities.switches.empty()) << guid;
    }
    // Four frame steps run but two placements are expected, one at z 0 and one at 0.01. The step
    // to 0.0001 and the frame after switching off add none.
    ASSERT_EQ(entities.places.size(), moved ? 2u : 0u) << guid;
    if (moved) {
      EXPECT_FLOAT_EQ(entities.places[1].z - entities.places[0].z, 0.01f);
    }
    if (guid == 620) {
      EXPECT_EQ(entities.firsts, (std::vector<bool>{true, false}));
    }
    // A dynamic light is activated (3) and deactivated (4) by message.
    if (guid == 630) {
      EXPECT_EQ(messages.sent, (std::vector<std::pair<uint32_t, uint32_t>>{{3u, 630u}, {4u, 630u}}));
    } else {
      EXPECT_TRUE(messages.sent.empty()) << guid;
    }
    NetGame_End();
    NetDeliveryHooks_Install(nullptr);
    t->Stop();
    EngineEntityService_Install(nullptr);
  }
  EntityServices_Install(nullptr);
}

}  // namespace
