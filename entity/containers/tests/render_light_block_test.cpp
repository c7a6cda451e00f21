/*
 * Builds render, ranged render, projector and box light blocks from definitions and reads back the
 * scene record, shaft object or light that each one drives. A test fills in a definition, builds
 * the block, then moves, tints, switches or destroys it and compares the driven object. Tints
 * reach a block through its listener, which asks the shared LeafTint_Current answer when ApplyTint
 * or UpdateLight is called. The lock on the light set is shared too, so each test that takes it
 * releases it again. LeafRecordingScene counts and lists what the blocks ask of the scene.
 */
#include <cmath>
#include <cstring>

#include "entity/containers/blocks/light_block.h"
#include "entity/containers/blocks/render_block.h"
#include "entity/containers/blocks/tint_listener.h"
#include "leaf_block_test_support.h"
#include "render/scene/lights/light.h"

namespace {

// Light definitions keep their floats in an array of 32-bit words, so the bits must be copied:
// 0.25 is stored as 0x3E800000, where a plain conversion would store 0. Using memcpy also avoids
// reading a float through a pointer of another type.
uint32_t LeafFloatWord(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

class RenderLightBlockTest : public LeafBlockTest {
 protected:
  // The returned pointer is the registered definition itself, so a test may change more fields
  // before it builds block 930. The two other Define helpers work the same way with 940 and 950.
  RenderDefinition* DefineRender(uint32_t renderFlags, float r, float g, float b) {
    auto* d = Define<RenderDefinition>(kBlockType_Render, 930);
    d->params.flags = renderFlags;
    d->params.colour[0] = r;
    d->params.colour[1] = g;
    d->params.colour[2] = b;
    d->params.valueA = 3.0f;
    d->params.valueB = 4.0f;
    return d;
  }
  // Only the mode word is written. Checks on other values, such as the radius, rely on defaults
  // unless the test sets their word as well.
  LightDefinition* DefineLight(uint32_t mode) {
    auto* d = Define<LightDefinition>(kBlockType_Light, 940);
    d->words[kLightBodyModeWord] = mode;
    return d;
  }
  BoxLightDefinition* DefineBoxLight(uint32_t lightFlags) {
    auto* d = Define<BoxLightDefinition>(kBlockType_BoxLight, 950);
    d->words[21] = lightFlags;
    return d;
  }
  // The answer is shared and stays in force until it is replaced or answers is cleared. It changes
  // no block by itself: a listener has to be asked.
  static void Tint(float intensity, float r, float g, float b, float alpha) {
    LeafTint_Current().answers = true;
    LeafTint_Current().tint = TintRecord{intensity, r, g, b, alpha};
  }
  // A turn about x by a quarter: its third column is (0, -1, 0).
  static Matrix3 Turned() {
    Matrix3 m = Matrix3_Identity();
    m.m[1][1] = 0;
    m.m[1][2] = -1;
    m.m[2][1] = 1;
    m.m[2][2] = 0;
    return m;
  }
  LeafRecordingScene scene_;
};

TEST_F(RenderLightBlockTest, TheRecordTakesTheDefinitionWithColoursWithinRange) {
  // Two of the colours are out of range on purpose. They are held to 0 to 100, so 150 becomes 100,
  // -3 becomes 0 and 50 passes unchanged.
  DefineRender(kRenderDefRecordFlag3 | kRenderDefRecordFlag1 | kRenderDefEnabledHides, 150.0f, -3.0f, 50.0f);
  auto* b = static_cast<RenderBlock*>(BuildLeaf(930));
  ASSERT_NE(b, nullptr);
  ASSERT_NE(b->recordId, -1);
  EXPECT_EQ(scene_.recordChanges, 1);
  EXPECT_EQ(b->tintListener, nullptr);  // no tint flags
  b->SetTransform(Vec3{1, 2, 3}, Turned());
  VisRecord* r = scene_.Record(b->recordId);
  ASSERT_NE(r, nullptr);
  EXPECT_FLOAT_EQ(r->colour[0], 100.0f);
  EXPECT_FLOAT_EQ(r->colour[1], 0.0f);
  EXPECT_FLOAT_EQ(r->colour[2], 50.0f);
  EXPECT_EQ(r->flags, kVisRecordFlag3 | kVisRecordFlag1);
  EXPECT_FLOAT_EQ(r->scale, 3.0f);
  EXPECT_FLOAT_EQ(r->value, 4.0f);
  EXPECT_EQ(r->textureSlot, -1);
  // The record's direction is the third column of the turn, so Turned gives -1 in y where an
  // identity would give 0.
  EXPECT_FLOAT_EQ(r->direction.y, -1.0f);
  b->SetEnabled(false);
  EXPECT_TRUE(r->flags & kVisRecordHidden);
  // A disabled block's next full update keeps it hidden.
  b->SetTransform(Vec3{1, 2, 3}, Matrix3_Identity());
  EXPECT_TRUE(r->flags & kVisRecordHidden);
  // The id is read first because Destroy sets it to -1. The block itself can still be read after
  // Destroy(0).
  const int32_t id = b->recordId;
  b->Destroy(0);
  EXPECT_EQ(b->recordId, -1);
  EXPECT_EQ(scene_.removed, (std::vector<int32_t>{id}));
}

TEST_F(RenderLightBlockTest, TheRecordsTintFollowsTheGroupAndFallsBackToItsOwnColour) {
  DefineRender(kRenderDefTintColour | kRenderDefTintIntensity, 10.0f, 20.0f, 30.0f);
  auto* b = static_cast<RenderBlock*>(BuildLeaf(930, Vec3{0, 0, 0}, true));
  ASSERT_NE(b, nullptr);
  VisRecord* r = scene_.Record(b->recordId);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->tintListener, b->tintListener);
  // No answer yet and none before: the record stays as it is.
  r->colour[0] = 7.0f;
  // The 7 differs from the definition's 10, so a listener that wrote the fallback colour too early
  // would be noticed.
  r->tintListener->ApplyTint(r);
  EXPECT_FLOAT_EQ(r->colour[0], 7.0f);
  Tint(2.0f, 0.5f, 1.0f, 0.25f, 1.0f);
  r->tintListener->ApplyTint(r);
  // This flag remembers that the colour came from the group. It separates the first call, which
  // had nothing to undo, from the last one, which must restore the definition.
  EXPECT_TRUE(b->flags & kBlockColourFromParent);
  // With both tint flags set, each channel is the definition times intensity times tint: 10 x 2 x
  // 0.5 = 10, 20 x 2 x 1 = 40 and 30 x 2 x 0.25 = 15.
  EXPECT_FLOAT_EQ(r->colour[0], 10.0f);
  EXPECT_FLOAT_EQ(r->colour[1], 40.0f);
  EXPECT_FLOAT_EQ(r->colour[2], 15.0f);
  // The answer stops: the definition's colour comes back once.
  LeafTint_Current().answers = false;
  r->tintListener->ApplyTint(r);
  EXPECT_FALSE(b->flags & kBlockColourFromParent);
  EXPECT_FLOAT_EQ(r->colour[1], 20.0f);
}

TEST_F(RenderLightBlockTest, AListenerWhoseBlockIsGoneDoesNothing) {
  DefineRender(kRenderDefTintColour, 10.0f, 20.0f, 30.0f);
  auto* b = static_cast<RenderBlock*>(BuildLeaf(930, Vec3{0, 0, 0}, true));
  ASSERT_NE(b, nullptr);
  // A listener finds its block by owner id and path each time, not by a kept pointer. Both
  // listeners start from a real block, then one part of the address is changed: one path leads to
  // a block of another kind, one id to no owner.
  TintListener moved(b, &RenderBlock_ApplyTint);
  moved.path = 2;  // the colour child: another kind
  TintListener lost(b, &RenderBlock_ApplyTint);
  lost.ownerId = uint32_t(owner_.ownerId) + 1000;
  EXPECT_EQ(TintListener_FindBlock(&moved), nullptr);
  EXPECT_EQ(TintListener_FindBlock(&lost), nullptr);
  // A tint is answering here, so a listener that wrongly got through would alter the 5 set below.
  Tint(1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
  VisRecord record{};
  record.colour[0] = 5.0f;
  moved.ApplyTint(&record);
  lost.ApplyTint(&record);
  EXPECT_FLOAT_EQ(record.colour[0], 5.0f);
}

TEST_F(RenderLightBlockTest, TheRangedObjectIsFilledPlacedTintedAndReturned) {
  auto* d = Define<RangedRenderDefinition>(kBlockType_RangedRender, 960);
  d->params.flags = kRenderDefTintIntensity | kRenderDefEnabledHides;
  d->start.a = 11.0f;
  d->end.a = 12.0f;
  d->detail.enabled = 5;
  String_Assign(&d->detail.textureName, "haze");
  auto* b = static_cast<RangedRenderBlock*>(BuildLeaf(960, Vec3{0, 0, 0}, true));
  ASSERT_NE(b, nullptr);
  LightShaftObject* o = b->object;
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->ownerLink, b->tintListener);
  b->SetTransform(Vec3{1, 0, 0}, Matrix3_Identity());
  EXPECT_FLOAT_EQ(o->nearRadius, 11.0f);
  EXPECT_FLOAT_EQ(o->farRadius, 12.0f);
  EXPECT_FLOAT_EQ(o->glowWidth, d->bodyValues[4]);
  // A 5 instead of a 1 shows that the number is copied as it is and not reduced to true or false.
  EXPECT_EQ(o->flare.enabled, 5u);
  EXPECT_STREQ(String_Text(&o->flare.textureName), "haze");
  EXPECT_NE(o->flare.textureName.data, d->detail.textureName.data);  // its own copy
  EXPECT_EQ(o->flare.textureHash, uint32_t(-1));
  EXPECT_EQ(o->flareTextureSlot, -1);
  EXPECT_FLOAT_EQ(o->position.x, 1.0f);
  EXPECT_TRUE(o->enabled);
  // Less than 0.001 away with the same turn is no move.
  const int bounds = scene_.boundsUpdates;
  b->MoveTo(Vec3{1.0005f, 0, 0}, Matrix3_Identity());
  EXPECT_FLOAT_EQ(o->position.x, 1.0f);
  EXPECT_EQ(scene_.boundsUpdates, bounds);
  b->MoveTo(Vec3{2, 0, 0}, Matrix3_Identity());
  EXPECT_FLOAT_EQ(o->position.x, 2.0f);
  // The previous position is 1 and not 1.0005, because the move that was too small left nothing
  // behind.
  EXPECT_FLOAT_EQ(o->previousPosition.x, 1.0f);
  EXPECT_EQ(scene_.boundsUpdates, bounds + 1);
  b->SetEnabled(false);
  EXPECT_FALSE(o->enabled);
  Tint(0.5f, 0.1f, 0.2f, 0.3f, 1.0f);
  o->ownerLink->ApplyTint(o);
  // The definition asks for the intensity alone, so the tint's 0.1, 0.2 and 0.3 are ignored and
  // the colour channels checked get 0.5.
  EXPECT_FLOAT_EQ(o->colourScale[0], 0.5f);  // intensity only
  EXPECT_FLOAT_EQ(o->colourScale[2], 0.5f);
  EXPECT_FLOAT_EQ(o->colourScale[3], 1.0f);
  b->Destroy(0);
  EXPECT_EQ(b->object, nullptr);
  // The object is still read after the block let go of it, as the block only hands it back to the
  // scene.
  EXPECT_EQ(scene_.released, (std::vector<int32_t>{o->id}));
  EXPECT_EQ(o->ownerLink, nullptr);
}

TEST_F(RenderLightBlockTest, WithoutPoolsTheBlocksRunWithoutTheirObjects) {
  // Every later step has to cope with a record id of -1 and a null object. The fixture's scene is
  // put back at the end, ready for teardown.
  SceneService_Install(nullptr);  // the null scene: no records, no objects
  DefineRender(kRenderDefTintColour, 1, 1, 1);
  Define<RangedRenderDefinition>(kBlockType_RangedRender, 960);
  Group(961, {930, 960});
  auto* g = static_cast<GroupBlock*>(Build(961));
  ASSERT_NE(g, nullptr);
  Switch(g, kStateOn);
  g->Attach(nullptr, kLeafGuid);
  g->SetTransform(Vec3{1, 1, 1}, Matrix3_Identity());
  g->MoveTo(Vec3{2, 2, 2}, Matrix3_Identity());
  g->SetEnabled(false);
  EXPECT_EQ(static_cast<RenderBlock*>(g->children.data[0])->recordId, -1);
  EXPECT_EQ(static_cast<RangedRenderBlock*>(g->children.data[1])->object, nullptr);
  SceneService_Install(&scene_);
}

TEST_F(RenderLightBlockTest, TheProjectorTakesItsDefinitionAndFalloff) {
  struct Case {
    float falloff;
    float scale;
  };
  // The expected scales follow 1 / (1 - falloff) with a ceiling of 100: 0.5 gives 2, 0 gives 1 and
  // 0.99 reaches 100. For 1.5 the formula would turn negative, at -2, yet the ceiling value is
  // expected there too.
  const Case cases[] = {{0.99f, 100.0f}, {1.5f, 100.0f}, {0.5f, 2.0f}, {0.0f, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.falloff);
    Restart();
    LeafRecordingScene scene;
    LightDefinition* d = DefineLight(kLightModeRound | kLightModeOrthographic);
    d->words[10] = LeafFloatWord(c.falloff);
    d->words[6] = LeafFloatWord(0.25f);
    auto* b = static_cast<LightBlock*>(BuildLeaf(940, Vec3{4, 5, 6}));
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b->light, nullptr);
    const Light* l = b->light;
    EXPECT_TRUE(l->flags & kLightBitProjector);
    EXPECT_TRUE(l->flags & kLightBitRoundProjector);
    EXPECT_TRUE(l->flags & kLightBitOrthographic);
    EXPECT_EQ(l->owner, nullptr);  // no tint bits: no listener
    EXPECT_FLOAT_EQ(l->falloffScale, c.scale);
    EXPECT_FLOAT_EQ(l->colour[0], 0.25f);
    // The test sets neither the radius, the field of view nor the fade start, so these checks pin
    // down the defaults. The angle is a quarter of pi, or 45 degrees.
    EXPECT_FLOAT_EQ(l->radius, 20.0f);
    EXPECT_FLOAT_EQ(l->fieldOfView, 0.78539819f);
    EXPECT_FLOAT_EQ(l->fadeStart, 150.0f);
    EXPECT_FLOAT_EQ(l->position.z, 6.0f);
  }
}

TEST_F(RenderLightBlockTest, TintAlphaWidensTheProjectorUpToItsLimitAndDoublesABoxLightsReach) {
  LightDefinition* d = DefineLight(kLightModeTint | kLightModeRound);
  d->words[2] = LeafFloatWord(1.0f);  // angle A
  d->words[6] = LeafFloatWord(0.5f);
  auto* b = static_cast<LightBlock*>(BuildLeaf(940, Vec3{0, 0, 0}, true));
  ASSERT_NE(b, nullptr);
  Light* l = b->light;
  ASSERT_NE(l, nullptr);
  ASSERT_EQ(l->owner, static_cast<LightOwner*>(b->tintListener));
  Tint(3.0f, 0.5f, 1.0f, 1.0f, 2.0f);
  l->owner->UpdateLight(l);
  // Alpha scales the definition's angle: 1.0 x 2 = 2.0. The second tint would give 4.0, which is
  // over the limit and is cut to it.
  EXPECT_FLOAT_EQ(l->fieldOfView, 2.0f);
  EXPECT_FLOAT_EQ(l->projectorIntensity, 3.0f);
  // The projector keeps intensity apart from colour: red is 0.5 x 0.5 = 0.25, while the 3.0 goes
  // to projectorIntensity. The box light below multiplies it into the colour instead.
  EXPECT_FLOAT_EQ(l->colour[0], 0.25f);
  Tint(1.0f, 1.0f, 1.0f, 1.0f, 4.0f);
  l->owner->UpdateLight(l);
  EXPECT_FLOAT_EQ(l->fieldOfView, kLightTintMaxFov);

  BoxLightDefinition* box = DefineBoxLight(kBoxLightTint);
  box->words[3] = LeafFloatWord(6.0f);
  Plain(kBlockType_ColourCurve, 951);
  Group(952, {950, 951});
  // This group is built beside the tree that BuildLeaf made, so it is not under the owner's root
  // and the test has to release it itself.
  auto* g = static_cast<GroupBlock*>(BlockDefinitionTable_Instantiate(952, &owner_, nullptr));
  ASSERT_NE(g, nullptr);
  Switch(g, kStateOn);
  g->Attach(nullptr, kLeafGuid);
  auto* bl = static_cast<BoxLightBlock*>(g->children.data[0]);
  ASSERT_NE(bl->light, nullptr);
  Tint(0.5f, 1.0f, 0.5f, 1.0f, 2.0f);
  // The listener finds its block from the owner's root: the box light's
  // group is made the root for the call.
  ContainerBlock* saved = owner_.root;
  owner_.root = g;
  bl->light->owner->UpdateLight(bl->light);
  // The root goes back before the group is released, or the owner would be left pointing at a
  // released tree.
  owner_.root = saved;
  // The tint's alpha stretches the reach: 6 x 2 = 12.
  EXPECT_FLOAT_EQ(bl->light->radius, 12.0f);
  EXPECT_FLOAT_EQ(bl->light->colour[1], 0.25f);  // 1 x intensity 0.5 x green 0.5
  BlockDefinitionTable_ReleaseInstance(g);
}

TEST_F(RenderLightBlockTest, ABoxLightTouchesTheEnabledFlagOnlyWhileTheSetIsUnlocked) {
  BoxLightDefinition* d = DefineBoxLight(kBoxLightEnabledSwitches | kBoxLightClipBox);
  // The box holds a minimum and a maximum for each axis, relative to the block. At x = 10 the pair
  // -1 and 1 becomes 9 and 11.
  const float box[6] = {-1, 1, -2, 2, -3, 3};
  std::memcpy(&d->words[4], box, sizeof box);
  auto* b = static_cast<BoxLightBlock*>(BuildLeaf(950, Vec3{10, 0, 0}));
  ASSERT_NE(b, nullptr);
  Light* l = b->light;
  ASSERT_NE(l, nullptr);
  EXPECT_TRUE(l->flags & kLightBitEnabled);
  EXPECT_FLOAT_EQ(l->clipBox.minX, 9.0f);
  EXPECT_FLOAT_EQ(l->clipBox.maxX, 11.0f);
  // Clears the mark left by building the light, so the checks below see only changes made from
  // here on.
  LightSet_ClearChanged();
  LightSystem_Lock();
  b->SetEnabled(false);
  b->SetTransform(Vec3{20, 0, 0}, Matrix3_Identity());
  EXPECT_TRUE(l->flags & kLightBitEnabled);
  EXPECT_FALSE(LightSetChanged());
  EXPECT_FLOAT_EQ(l->clipBox.minX, 19.0f);  // the box still moves
  LightSystem_Unlock();
  // The same value is sent a second time. It must not be skipped as no change, since the first
  // call never reached the light.
  b->SetEnabled(false);
  EXPECT_FALSE(l->flags & kLightBitEnabled);
  EXPECT_TRUE(LightSetChanged());
  // A move carries the clip box; one under 0.001 keeps it.
  b->MoveTo(Vec3{30, 0, 0}, Matrix3_Identity());
  EXPECT_FLOAT_EQ(l->clipBox.minX, 29.0f);
  b->MoveTo(Vec3{30.0005f, 0, 0}, Matrix3_Identity());
  EXPECT_FLOAT_EQ(l->clipBox.minX, 29.0f);
}

TEST_F(RenderLightBlockTest, NoLightIsTakenWhileTheSetIsLocked) {
  DefineBoxLight(kBoxLightTint);
  LightSystem_Lock();
  auto* b = static_cast<BoxLightBlock*>(BuildLeaf(950));
  // The lock is dropped before any assertion, because a failed ASSERT returns at once and would
  // leave the set locked for later tests.
  LightSystem_Unlock();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->light, nullptr);
  // The definition asks for a tint, but without a light there is nothing to listen for. The switch
  // and the move that follow must accept the null light.
  EXPECT_EQ(b->tintListener, nullptr);
  b->SetEnabled(false);
  b->MoveTo(Vec3{1, 1, 1}, Matrix3_Identity());
}

// Destroyed while the set is locked, the light waits in the pool for the
// unlock: it must no longer name the deleted listener as its owner.
TEST_F(RenderLightBlockTest, ALightReleasedWhileLockedNoLongerNamesItsListener) {
  DefineLight(kLightModeTint);
  auto* b = static_cast<LightBlock*>(BuildLeaf(940));
  ASSERT_NE(b, nullptr);
  Light* l = b->light;
  ASSERT_NE(l, nullptr);
  ASSERT_NE(l->owner, nullptr);
  LightSystem_Lock();
  b->Destroy(0);
  EXPECT_EQ(b->light, nullptr);
  EXPECT_EQ(b->tintListener, nullptr);
  // The light is examined before the unlock, while its release is still pending and its fields are
  // unchanged by it.
  EXPECT_TRUE(l->releasePending);
  EXPECT_EQ(l->owner, nullptr);
  LightSystem_Unlock();
}

TEST_F(RenderLightBlockTest, TheProjectorsSwitchTurnsItsFadesAndInteractionOff) {
  LightDefinition* d = DefineLight(kLightModeEnabledFades);
  d->interaction = LightInteraction{kLightShadowDynamic, {0.5f, 2.0f, 3.0f}};
  auto* b = static_cast<LightBlock*>(BuildLeaf(940));
  ASSERT_NE(b, nullptr);
  Light* l = b->light;
  ASSERT_NE(l, nullptr);
  b->SetEnabled(false);
  EXPECT_FLOAT_EQ(l->fadeLength, 0.0f);
  EXPECT_EQ(l->fadeEnabled, 0);
  EXPECT_EQ(l->interaction.flags, 0u);
  // Switched off, the interaction values go to 1 and not to 0, although the flags are cleared.
  EXPECT_FLOAT_EQ(l->interaction.values[0], 1.0f);
  EXPECT_FLOAT_EQ(l->interaction.values[2], 1.0f);
  b->SetEnabled(true);
  // Switching off overwrote these fields on the light, so the values that return have to come from
  // outside it.
  EXPECT_FLOAT_EQ(l->fadeLength, 10.0f);
  EXPECT_EQ(l->fadeEnabled, 1);
  EXPECT_EQ(l->interaction.flags, kLightShadowDynamic);
}

}  // namespace
