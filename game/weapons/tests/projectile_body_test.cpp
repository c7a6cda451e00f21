// The projectile's body: the create record from the host, the attachment
// messages, the registry the camera searches and the class row.
#include <gtest/gtest.h>

#include <cstring>

#include "game/entities/base/tests/game_entity_test_support.h"
#include "game/flow/game_message_kinds.h"
#include "game/weapons/projectiles/projectile_body.h"
#include "game/weapons/projectiles/projectile_def.h"
#include "game/weapons/projectiles/projectile_messages.h"
#include "network/base/net_game.h"
#include "resources/blueprint.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_answers.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_answers.h"
#include "render/effects/base/effect_instance.h"
#include "animation/model/model_instance.h"
#include "entity/objects/services/object_model.h"
#include "foundation/text/name_hash.h"
#include "resources/models/model_chunks.h"
#include "resources/tests/model_test_support.h"
#include "tools/model_chunk_writer.h"

namespace {

class ProjectileBodyTest : public GameEntitiesTest {
 protected:
  void SetUp() override {
    GameEntitiesTest::SetUp();
    CorvaneEntityClasses_AddRows(&Projectiles_RegisterClasses);
    StartGame();
    NetGame* game = NetGame_Get();
    // These fields decide whose messages count. With hostPlayerId 1 and host false, a message sent
    // by 1 comes from the host, while one sent by 3 is a stranger's.
    game->networked = true;
    game->host = false;
    game->hostPlayerId = 1;
    game->localPlayerId = 4;
  }
  void TearDown() override {
    GameEntitiesTest::TearDown();
    // Cleared after the base teardown, because bodies hold their definition by plain pointer and
    // the base may still have some to delete.
    ProjectileDefCache_Clear();
  }
  // Builds the bytes of a create record. The seven floats of head fill bytes 0 to 27 of the
  // 80-byte transform, the definition id goes into bytes 72 to 75 and again into its own field,
  // and the rest of the transform stays zero.
  std::vector<uint8_t> Record(EntityGuid owner, uint32_t defId, EntityGuid attach, float x) {
    ProjectileCreateFields f;
    std::memset(f.transform, 0, 80);
    const float head[7] = {0, 0, 0, 1, x, 2, 3};
    std::memcpy(f.transform, head, sizeof(head));
    std::memcpy(f.transform + 72, &defId, 4);
    f.ownerId = owner;
    f.launched = 1;
    f.blueprintKey = kProjectileBlueprintKey;
    f.defId = defId;
    f.attachId = attach;
    std::vector<uint8_t> bytes(kProjectileCreateBytes);
    ProjectileCreateRecord_Fill(bytes.data(), f);
    return bytes;
  }
};

TEST_F(ProjectileBodyTest, TheClassRowMakesBodiesThatTheRegistryFindsById) {
  const RuntimeClassEntry* row = EntityRegistry_FindRuntime(kProjectileClassId);
  ASSERT_NE(row, nullptr);
  // The row's create function belongs to message 152, the same message the create record test
  // sends to a body that already exists.
  EXPECT_EQ(row->createOn152, &GenericProjectileBody_Create);
  const EntityClassEntry* entity = EntityRegistry_FindEntity(kProjectileClassId);
  ASSERT_NE(entity, nullptr);
  EXPECT_EQ(entity->buildNetDescriptor, &ProjectileNetDesc_Create);

  auto* b = Keep(new GenericProjectileBody(10000050));
  EXPECT_EQ(GenericProjectile_FindById(10000050), b);
  EXPECT_EQ(GenericProjectile_FindById(10000051), nullptr);
  // Keep put the body at the end of made_, so it is taken off again before the delete. Otherwise
  // the fixture would still hold a pointer to a deleted body. Another Keep in between would make
  // pop_back remove the wrong one.
  made_.pop_back();
  delete b;
  // The destructor must take the body out of the registry, or a search by id would return freed
  // memory.
  EXPECT_EQ(GenericProjectile_FindById(10000050), nullptr);
}

TEST_F(ProjectileBodyTest, TheCreateRecordIsTakenFromTheHostOnly) {
  auto* b = Keep(new GenericProjectileBody(10000060));
  std::vector<uint8_t> bytes = Record(5000, 0x4242u, 77, 1.0f);
  b->HandleMessage(Msg(152, 10000060, bytes.data(), uint32_t(bytes.size()), 3, kProjectileClassId));
  EXPECT_EQ(b->ownerId, kEntityGuidNone);  // a stranger's record changes nothing
  EXPECT_EQ(b->def, nullptr);
  // The same bytes as before, now sent by player 1. As the sender is all that changed, the refusal
  // above can't have come from the record's content.
  b->HandleMessage(Msg(152, 10000060, bytes.data(), uint32_t(bytes.size()), 1, kProjectileClassId));
  EXPECT_EQ(b->ownerId, 5000u);
  EXPECT_EQ(b->attachId, 77u);
  EXPECT_EQ(b->launched, 1);
  ASSERT_NE(b->def, nullptr);
  // The id alone is enough to get a definition: 0x4242 has no blueprint loaded, and the body still
  // gets a def with defaults rather than null.
  EXPECT_EQ(b->def->defId, 0x4242u);
  EXPECT_EQ(b->def->shapeKind, 4);  // no blueprint in this test
  // A short record is dropped whole.
  std::vector<uint8_t> fresh = Record(6000, 0x4242u, 78, 1.0f);
  // Owner 6000 and attachment 78 differ from the values already stored, so taking the start of the
  // 100 bytes before checking the length would show up as a changed ownerId.
  b->HandleMessage(Msg(152, 10000060, fresh.data(), 100, 1, kProjectileClassId));
  EXPECT_EQ(b->ownerId, 5000u);
}

TEST_F(ProjectileBodyTest, AttachToNoParentClearsTheKeyAndDetachOfAFreeBodyIsHandled) {
  auto* b = Keep(new GenericProjectileBody(10000070));
  // Two words: the parent's id, then the key on that parent. With no parent the 9 must not reach
  // attachKey.
  const uint32_t none[2] = {kEntityGuidNone, 9};
  EXPECT_TRUE(b->HandleMessage(Msg(179, 10000070, none, 8)));
  EXPECT_EQ(b->attachKey, 0u);
  // The key is set by hand with no attachment behind it, which shows that the detach message
  // clears the key even when there is nothing to take apart.
  b->attachKey = 5;
  EXPECT_TRUE(b->HandleMessage(Msg(183, 10000070, nullptr, 0)));
  EXPECT_EQ(b->attachKey, 0u);
  EXPECT_FALSE(b->IsAttached());
  // Body hits are the entity's concern: the body takes and ignores them.
  const uint8_t hit[120] = {};
  EXPECT_TRUE(b->HandleMessage(Msg(kGameMsgBodyHitRaw, 10000070, hit, sizeof(hit), 1)));
}

// The running effect and the looping sound as a body meets them: a
// definition without a skin gives no model, so the effect runs free and
// follows the body; a sound that ended starts again.
class BodyEffects : public RenderEffectsAnswers {
 public:
  // The listener runs before the call is recorded, because it may change the new instance. Read
  // earlier, made.scale would miss the scale the body sets there. The returned 33 is the id that
  // later moves and commands are matched against.
  uint32_t SpawnPlaced(const Vec3& at, const Matrix3&, uint32_t templateId, const FxTarget*, uint32_t kind,
                       uint32_t owner, FxSpawnListener* listener) override {
    EffectInstance made;
    if (listener) listener->OnEffectSpawned(&made);
    spawns.push_back({templateId, kind, owner, at, made.scale});
    return 33;
  }
  void SetEffectTransform(uint32_t id, const Vec3& at, const Matrix3&, uint32_t) override {
    if (id == 33) moves.push_back(at);
  }
  bool QueueCommand(uint32_t id, uint32_t command) override {
    commands.push_back({id, command});
    return true;
  }
  struct SpawnCall {
    uint32_t templateId, kind, owner;
    Vec3 at;
    float scale;  // as the listener left the new instance
  };
  std::vector<SpawnCall> spawns;
  std::vector<Vec3> moves;
  std::vector<std::pair<uint32_t, uint32_t>> commands;
};

class LoopingSound : public AudioAnswers {
 public:
  // Returns the address of a member, so the definition lives exactly as long as this object. An
  // unknown hash gives null.
  const AudioSoundDefinition* FindDefinition(uint32_t hash) override { return hash == sound.hash ? &sound : nullptr; }
  void Play(const AudioSoundDefinition*, int32_t* handle, const Vec3&, float, uint32_t owner) override {
    ++plays;
    lastOwner = owner;
    *handle = 12;
    playing = true;
  }
  // True only for the voice 12 that Play hands out, and only until the test clears playing. That
  // is how a test lets a sound run out without any audio.
  bool VoicePlaying(int32_t voice) override { return voice == 12 && playing; }
  void SetVoicePosition(int32_t, const Vec3&) override { ++moves; }
  // Resets the caller's handle to -1, which VoicePlaying never reports as playing, so the body has
  // to call Play to be heard again.
  void StopVoice(int32_t* handle, float, uint32_t) override {
    ++stops;
    *handle = -1;
  }
  AudioSoundDefinition sound{0x50DDu, false};
  int plays = 0, moves = 0, stops = 0;
  uint32_t lastOwner = 0;
  bool playing = false;
};

TEST_F(ProjectileBodyTest, WithoutASkinTheEffectRunsFreeAndTheSoundStartsAgainWhenItEnds) {
  BodyEffects fx;
  LoopingSound audio;
  RenderEffectsAnswers_Install(&fx);
  AudioAnswers_Install(&audio);
  ProjectileDef def;
  def.effect = 0xEFu;
  def.bone = 0xB0u;  // no model to bind it to
  def.sound = 0x50DDu;
  {
    // The inner scope ends the body while fx, audio and def still exist. Its destructor stops the
    // voice and queues a command, and both calls must reach the recorders checked below.
    GenericProjectileBody b(10000090);
    b.def = &def;
    b.ownerId = 5000;
    b.scale = 0.5f;
    // The sound doesn't wait for the launch but the effect does, so this first update plays once
    // and spawns nothing.
    b.Update();
    EXPECT_TRUE(fx.spawns.empty()) << "not launched yet";
    EXPECT_EQ(audio.plays, 1);
    EXPECT_EQ(audio.lastOwner, 10000090u);
    b.launched = 1;
    GenericProjectileBody_BuildModel(&b);
    EXPECT_EQ(b.model, nullptr);
    b.SetTransform(Vec3{1, 2, 3}, Matrix3_Identity());
    b.Update();
    ASSERT_EQ(fx.spawns.size(), 1u);
    EXPECT_EQ(fx.spawns[0].templateId, 0xEFu);
    EXPECT_EQ(fx.spawns[0].kind, 143u);
    EXPECT_EQ(fx.spawns[0].owner, 5000u);
    EXPECT_FLOAT_EQ(fx.spawns[0].scale, 0.5f) << "the trail carries the damage scale";
    EXPECT_FALSE(b.effectAttached);
    b.SetTransform(Vec3{4, 2, 3}, Matrix3_Identity());
    b.Update();
    EXPECT_EQ(fx.spawns.size(), 1u);
    // The update that spawned the effect sent no move, since it was placed at the spawn point
    // already. Only the next update moves it, to x = 4.
    ASSERT_EQ(fx.moves.size(), 1u);
    EXPECT_FLOAT_EQ(fx.moves[0].x, 4.0f);
    EXPECT_EQ(audio.plays, 1);
    // Three updates give two position calls: the first started the sound, and the two after it
    // moved the voice.
    EXPECT_EQ(audio.moves, 2);
    audio.playing = false;  // the sound ended
    // A single update notices that voice 12 has ended, stops it to clear the handle and plays it
    // again, so stops goes to 1 and plays to 2.
    b.Update();
    EXPECT_EQ(audio.stops, 1);
    EXPECT_EQ(audio.plays, 2);
  }
  // Gone with the body: the voice stopped, the effect told to end.
  EXPECT_EQ(audio.stops, 2);
  ASSERT_EQ(fx.commands.size(), 1u);
  EXPECT_EQ(fx.commands[0], (std::pair<uint32_t, uint32_t>{33u, 2u}));
  // Both recorders are locals of this test, so the installed pointers are taken back before they
  // go out of scope.
  RenderEffectsAnswers_Install(nullptr);
  AudioAnswers_Install(nullptr);
}

// A body whose skin has the definition's bone carries its effect on that
// bone: nothing is spawned free, and the node goes with the body's model.
TEST_F(ProjectileBodyTest, WithASkinTheEffectHangsFromTheDefinitionsBone) {
  ModelTables_ClearAll();
  SkinnedModelDesc skin;
  skin.name = "grenade_skin";
  // Bone 0 is the root, marked by parent -1, and bone 1 hangs from it. There is one local
  // transform for each bone, hence the resize to 2.
  skin.parents = {-1, 0};
  skin.locals.resize(2);
  ChunkBuilder hskn;
  ModelWriter_Hskn(hskn, skin);
  // The lambda turns the loader's pointer result into the bool that LoadBuilt expects.
  ASSERT_TRUE(LoadBuilt(hskn, [](const ChunkHeader& h, ChunkReader* r) { return SkinnedModelChunk_Load(h, r) != nullptr; }));
  LocatorDesc fuse;
  fuse.name = "fuse_tip";
  // The locator sits on bone 1, and the definition names it by the hash of its name, not by the
  // bone's index. The locator chunk refers to the skin by name, so the skin is loaded first.
  fuse.bone = 1;
  ChunkBuilder points;
  ModelWriter_Hmpt(points, "grenade_skin", {fuse});
  ASSERT_TRUE(LoadBuilt(points, &LocatorChunk_Load));
  BodyEffects fx;
  RenderEffectsAnswers_Install(&fx);
  struct Case {
    const char* name;
    uint32_t bone;
    bool bound;
  } cases[] = {{"the skin has the bone", NameHash_Compute("fuse_tip"), true},
               {"the skin lacks the bone", NameHash_Compute("no_tip"), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The recorder is shared by both cases, so calls from the first must not be counted in the
    // second.
    fx.spawns.clear();
    // Declared before the body so that it is destroyed after it, since the body keeps only a
    // pointer to it.
    ProjectileDef def;
    def.skin = NameHash_Compute("grenade_skin");
    def.effect = 0xEFu;
    def.bone = c.bone;
    GenericProjectileBody b(10000091);
    b.def = &def;
    b.launched = 1;
    GenericProjectileBody_BuildModel(&b);
    ASSERT_NE(b.model, nullptr);
    EXPECT_EQ(b.renderModel.modelInstance, b.model);
    b.Update();
    EXPECT_EQ(b.effectAttached, c.bound);
    // A missing bone doesn't lose the effect: the body falls back to one free spawn, as it does
    // without a model.
    EXPECT_EQ(fx.spawns.size(), c.bound ? 0u : 1u);
    if (c.bound) {
      ASSERT_NE(b.effectAttachment, nullptr);
      EXPECT_EQ(b.effectAttachment->parent, b.model);
      EXPECT_EQ(b.effectAttachment->boneHash, c.bone);
      EXPECT_EQ(b.effectAttachment->templateId, 0xEFu);
      // A second update must recognise the attached effect. If it looked only for a spawned
      // effect's id, it would start a free copy beside the bound one.
      b.Update();
      EXPECT_TRUE(fx.spawns.empty()) << "bound once, never spawned free";
    }
  }
  RenderEffectsAnswers_Install(nullptr);
  ModelTables_ClearAll();
}

// A projectile stuck to another object's bone sits on the bone itself: the
// attachment applies its own (zero) offset and no turn.
TEST_F(ProjectileBodyTest, AProjectileStuckToABoneSitsOnTheBone) {
  ModelTables_ClearAll();
  SkinnedModelDesc skin;
  skin.name = "grenade_skin";
  skin.parents = {-1, 0};
  skin.locals.resize(2);
  ChunkBuilder hskn;
  ModelWriter_Hskn(hskn, skin);
  ASSERT_TRUE(LoadBuilt(hskn, [](const ChunkHeader& h, ChunkReader* r) { return SkinnedModelChunk_Load(h, r) != nullptr; }));
  LocatorDesc fuse;
  fuse.name = "fuse_tip";
  fuse.bone = 1;
  ChunkBuilder points;
  ModelWriter_Hmpt(points, "grenade_skin", {fuse});
  ASSERT_TRUE(LoadBuilt(points, &LocatorChunk_Load));
  ProjectileDef def;
  def.skin = NameHash_Compute("grenade_skin");
  auto* target = Keep(new GenericProjectileBody(10000095));
  auto* stuck = Keep(new GenericProjectileBody(10000096));
  // Both bodies share one definition and need a model: the target's supplies the bone that the
  // other is hung on.
  for (GenericProjectileBody* b : {target, stuck}) {
    b->def = &def;
    GenericProjectileBody_BuildModel(b);
    ASSERT_NE(b->renderModel.modelInstance, nullptr);
  }
  // The parent's id, then the hash of the locator's name, in the order the attach message carries
  // them.
  const uint32_t words[2] = {10000095, NameHash_Compute("fuse_tip")};
  ASSERT_TRUE(stuck->HandleMessage(Msg(179, 10000096, words, 8, 1)));
  ASSERT_NE(stuck->attachment, nullptr) << "the engine made the attachment";
  // The flag makes the attachment apply its own offset. With that offset at zero and the
  // rotation's w at 1, which is no turn, the projectile ends up exactly on the bone.
  EXPECT_TRUE(stuck->attachment->flags & kAttachLocalOffset);
  EXPECT_EQ(stuck->attachment->localOffset.x, 0.0f);
  EXPECT_EQ(stuck->attachment->localOffset.y, 0.0f);
  EXPECT_EQ(stuck->attachment->localOffset.z, 0.0f);
  EXPECT_EQ(stuck->attachment->localRotation.w, 1.0f);
  stuck->Detach(2.0f);
  ModelTables_ClearAll();
}

}  // namespace
