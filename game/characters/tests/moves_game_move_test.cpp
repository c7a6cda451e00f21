// The game move base and its animation part on a writer-made model: the
// cut mark, distance classes, the move request, the animation table, held
// and looping clips ending early, the physics flag, the weapon-hold layer,
// the one-play duration override and clips without length.
#include <cmath>

#include "animation/face/face_anim_set.h"
#include "animation/moves/root_blends.h"
#include "animation/playback/anim_set.h"
#include "animation/playback/blend_link.h"
#include "game/characters/tests/moves_test_support.h"
#include "physics/characters/char_physics.h"
#include "resources/blueprint.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"

namespace {
// Plays one test move, or a bare animation part, on the fixture's model and checks what is left in
// the move, the clip instance, its links and the fixture's body. Tests of the move set it up
// first, enter it with StartMove and then update the controller, because the clip is only started
// by the first update. Tests of the part call Start, Advance, Release and Reset on a local
// GameMoveAnim. Many write the instance's time or remainingTime by hand, so the expected numbers
// do not hang on frame steps.
constexpr uint32_t kMove = 0x2001;


class MovesGameMoveTest : public MovesModelTestBase {
 protected:
  void SetUp() override {
    MovesModelTestBase::SetUp();
    // Needs the base SetUp first, since the move is built on the controller of object_.
    move_ = new MovesTestMove(Ctl(object_), kMove);
  }
  void TearDown() override {
    // The loaded blueprints are not tied to the fixture's model, so they are released here;
    // otherwise a table from one test could still be found by the next.
    Blueprints_ReleaseAll();
    MovesModelTestBase::TearDown();
  }
  // The animation table blueprint: each set {table, key, anim} maps the key
  // to the animation.
  struct TableEntry {
    uint32_t table, key, anim;
  };
  // Writes one property per entry and does not merge entries: two entries with the same table key
  // give two properties with that key, not one set with two animations.
  static void AddTables(const std::vector<TableEntry>& entries) {
    BlueprintWriterBlueprint bp;
    bp.key = kMoveAnimTableClass;
    for (const TableEntry& e : entries) {
      BlueprintWriterProperty& p = bp.properties.emplace_back();
      // The property and the set inside it carry the same key, the table's.
      p.key = p.set.key = e.table;
      p.set.entries.push_back(AttribWriterEntry::Make(e.key, AttribWriterValue::Hash(e.anim)));
    }
    ChunkBuilder b;
    BlueprintWriter_WriteChunk(b, 3, false, {bp});
    // A failed ASSERT returns from this helper only; the calling test runs on, already marked as
    // failed.
    ASSERT_TRUE(LoadBuilt(b, &Blueprint_HandleChunk));
  }
  AnimInstance* Instance(const GameMoveAnim* a) { return GameMoveAnim_GetInstance(a); }
  // Enters the move through the message path, so the controller has to find it by kMove. No clip
  // instance exists yet when this returns; that takes an Update.
  void StartMove() {
    ASSERT_TRUE(object_->HandleMessage(Start(kModelBody, kMove)));
    ASSERT_EQ(Ctl(object_)->current, move_);
  }

  MovesTestMove* move_ = nullptr;
  MoveAnim part_;  // a part that never finishes
};
}  // namespace

TEST_F(MovesGameMoveTest, CutMarkEndsTheMoveWithEnoughInputOrWithoutWaiting) {
  players.exists = true;
  players.body = kModelBody;
  // The input is given as a squared length. The first two rows close in on the limit: 0.81 is an
  // input of 0.9 and cuts, 0.7921 is an input of 0.89 and does not.
  const struct {
    uint32_t options;
    float inputSq;
    bool cut;
  } cases[] = {
      {kMoveOptCutAllowed | kMoveOptCutReached, 0.81f, true},  // input 0.9
      {kMoveOptCutAllowed | kMoveOptCutReached, 0.89f * 0.89f, false},
      {kMoveOptCutAllowed | kMoveOptCutReached | kMoveOptCutWithoutInput, 0.0f, true},
      {kMoveOptCutAllowed, 1.0f, false},     // the mark not reached
      {kMoveOptCutReached, 1.0f, false},     // cutting not allowed
  };
  for (const auto& k : cases) {
    // The plain assignment also clears the kMoveOptCutShort left by the row before, so each row
    // starts uncut.
    move_->options = k.options;
    players.inputSq = k.inputSq;
    GameMove_Step(move_, 0.1f);
    EXPECT_EQ((move_->options & kMoveOptCutShort) != 0, k.cut) << k.options << " " << k.inputSq;
    // With an unfinished part attached, IsFinished can turn true only through the cut. The part is
    // taken off again afterwards, as it belongs to the fixture and not to the move.
    move_->anim = &part_;  // a part that has not finished
    EXPECT_EQ(move_->IsFinished(), k.cut);
    move_->anim = nullptr;
  }
}

TEST_F(MovesGameMoveTest, DistanceClassFollowsTheHorizontalTravel) {
  const struct {
    float metres;
    // The lower bound of a class belongs to it: 1.25 is already class 1, 2.0 class 2 and 6.0 class
    // 3, while 5.9 is still class 2.
    int32_t cls;
  } cases[] = {{1.2f, 0}, {1.25f, 1}, {2.0f, 2}, {6.0f, 3}, {5.9f, 2}};
  for (const auto& k : cases) {
    // The 50 m of height must not count.
    EXPECT_EQ(GameMove_DistanceClass(Vec3{0.0f, 50.0f, k.metres}), k.cls) << k.metres;
    // The same distance split over x and z: 0.6 and 0.8 squared add up to 1, so the length stays
    // k.metres and the class must not change with the heading.
    EXPECT_EQ(GameMove_DistanceClass(Vec3{k.metres * 0.6f, 0.0f, k.metres * 0.8f}), k.cls) << k.metres;
  }
  // From the clip's root when the move's first update starts it.
  const Vec3 travel{0.0f, -3.0f, 2.0f};
  AddClip("stride", 1.0f, {}, &travel);
  // The clip has to be set before the move starts, because the class is taken from its root
  // travel: 2.0 m along z gives class 2, the 3 m of height left out.
  GameMove_SetAnim(move_, Hash("stride"));
  StartMove();
  Ctl(object_)->Update();
  EXPECT_EQ(move_->distanceClass, 2);
}

TEST_F(MovesGameMoveTest, MoveRequestNeedsAHorizontalSpeed) {
  // The vertical 5.0 does not count as movement. Only 0.009 is left horizontally, which is too
  // slow, so the request still succeeds but carries a zero direction and class 0 in place of the
  // stored 2.
  Ctl(object_)->motion.velocity = Vec3{0.009f, 5.0f, 0.0f};
  move_->distanceClass = 2;
  // Both outputs start with values the request must overwrite, so one left unwritten shows up in
  // the checks.
  Vec3 d{1, 1, 1};
  int32_t cls = -1;
  EXPECT_TRUE(move_->GetMoveRequest(&d, &cls));
  EXPECT_EQ(cls, 0);
  EXPECT_EQ(Vec3_LengthSq(d), 0.0f);
  Ctl(object_)->motion.velocity = Vec3{0.0f, 5.0f, -0.5f};
  EXPECT_TRUE(move_->GetMoveRequest(&d, &cls));
  EXPECT_EQ(cls, 2);
  // The direction is the horizontal velocity brought to unit length: (0, 5, -0.5) loses its y and
  // becomes (0, 0, -1).
  EXPECT_FLOAT_EQ(d.z, -1.0f);
  EXPECT_EQ(d.y, 0.0f);
}

TEST_F(MovesGameMoveTest, AnimationByKeyUsesTheWeaponTableAndTheDefaultOnlyWhenDead) {
  const uint32_t key = Hash("Vault");
  AddTables({{kMoveAnimTableDefault, key, Hash("walk")}, {Hash("RifleTable"), key, Hash("rifle_vault")}});
  // Alive without a provider: no table.
  EXPECT_FALSE(GameMove_SetAnimByKey(move_, key));
  // Dead: the default table.
  body.health = 0.0f;
  EXPECT_TRUE(GameMove_SetAnimByKey(move_, key));
  ASSERT_NE(move_->moveAnim, nullptr);
  EXPECT_EQ(move_->moveAnim->animId, Hash("walk"));
  // A provider's table; the alternative one under flag 0x1000.
  body.health = 50.0f;
  body.provider = true;
  body.tableKey = Hash("RifleTable");
  body.alternateKey = Hash("Missing");
  EXPECT_TRUE(GameMove_SetAnimByKey(move_, key));
  EXPECT_EQ(move_->moveAnim->animId, Hash("rifle_vault"));
  // The flag switches the lookup from RifleTable to the alternative key, for which no table is
  // loaded. The body is alive, so the default table does not step in either.
  body.flagWord = 0x1000;
  EXPECT_FALSE(GameMove_SetAnimByKey(move_, key));
  // A found table without the key does not fall back to the default one.
  body.flagWord = 0;
  body.health = 0.0f;
  EXPECT_FALSE(GameMove_SetAnimByKey(move_, Hash("NotThere")));
}

TEST_F(MovesGameMoveTest, EnterSetsTheFacingSlotOnlyForPlayerBodies) {
  move_->aimDirection = Vec3{0, 0, 1};
  // Entering leaves the slot of an AI body alone, so it keeps its -1, but leaving the move writes
  // 0 for such a body too.
  body.aiBody = true;
  StartMove();
  EXPECT_EQ(body.slot0State, -1);
  MoveManager_StopCurrent(Ctl(object_));
  EXPECT_EQ(body.slot0State, 0);
  body.aiBody = false;
  body.slot0State = -1;
  // Marks left over from an earlier play: entering must clear them, or the new play would count as
  // cut before it began.
  move_->options |= kMoveOptCutReached | kMoveOptCutShort;
  StartMove();
  EXPECT_EQ(body.slot0State, 1);
  // A third of pi, which is 60 degrees.
  EXPECT_FLOAT_EQ(body.facingCone, 1.0471976f);
  EXPECT_EQ(body.facingDir.z, 1.0f);
  EXPECT_EQ(move_->options & (kMoveOptCutReached | kMoveOptCutShort), 0u);
}

TEST_F(MovesGameMoveTest, HeldAnimationInterruptedFadesOutOverTwoTenths) {
  AddClip("hold", 2.0f);
  GameMove_SetAnim(move_, Hash("hold"));
  GameMoveAnim_SetHold(move_, true);
  // Blend-in 0.3 s, no blend-out and no blend flag. The interruption has to supply its own
  // fade-out, and these settings must be back in the part afterwards.
  GameMoveAnim_SetBlend(move_, 0.3f, 0.0f, false);
  StartMove();
  Ctl(object_)->Update();
  AnimInstance* inst = Instance(move_->moveAnim);
  ASSERT_NE(inst, nullptr);
  // The instance's time is a phase from 0 to 1, not seconds: 0.5 is one second into this 2 s clip.
  inst->time = 0.5f;
  MoveManager_StopCurrent(Ctl(object_));
  // The held instance stays, fading out over 0.2 s from its phase.
  ASSERT_NE(inst->inLink, nullptr);
  ASSERT_TRUE(inst->inLink->IsFadeLink());
  EXPECT_FLOAT_EQ(static_cast<FadeLink*>(inst->inLink)->fadeOutTime, 0.2f);
  EXPECT_NE(inst->playWord & kPlayCountedLoop, 0u);
  // The end point is a phase as well: 0.2 s of a 2 s clip is 0.1, so the clip ends at 0.5 + 0.1 =
  // 0.6.
  EXPECT_FLOAT_EQ(inst->loopTarget, (0.2f + 2.0f * 0.5f) / 2.0f);
  // The forced 0.2 s does not stay in the part: its times and flag are the configured ones again,
  // so a later play is not changed by the interruption.
  EXPECT_FLOAT_EQ(move_->moveAnim->blendOut, 0.0f);
  EXPECT_FLOAT_EQ(move_->moveAnim->blendIn, 0.3f);
  EXPECT_EQ(move_->moveAnim->flags & kGameMoveAnimBlend, 0u);
}

TEST_F(MovesGameMoveTest, BlendDrivenMoveReleasesThePhysicsFlagOnlyAlive) {
  CharPhysics physics;
  body.physics = &physics;
  for (const bool alive : {true, false}) {
    body.health = alive ? 10.0f : 0.0f;
    // Leaving the move clears its blender, as checked at the end of the pass, so each pass needs a
    // new one.
    move_->positionBlender = new RootPositionBlender(move_);
    StartMove();
    EXPECT_EQ(move_->flags & kMovePositionKindMask, kMovePositionModeBlend);
    EXPECT_EQ(physics.kinematicMask & 2, 2) << alive;
    MoveManager_StopCurrent(Ctl(object_));
    // Bit 2 is set on entry whether the body lives or not. On exit a living body gets it cleared,
    // while a dead one keeps it.
    EXPECT_EQ(physics.kinematicMask & 2, alive ? 0 : 2) << alive;
    EXPECT_EQ(move_->positionBlender, nullptr);
    physics.kinematicMask = 0;
  }
  // The physics object lives on this test's stack, so the body must let go of it before TearDown
  // runs.
  body.physics = nullptr;
}

TEST_F(MovesGameMoveTest, EarlyEndOfAClipWithoutLengthEndsAtItsEnd) {
  AddClip("instant", 0.0f);
  GameMove_SetAnim(move_, Hash("instant"));
  GameMoveAnim_SetBlend(move_, 0.0f, 0.3f, true);
  move_->options |= kMoveOptCutAllowed;
  move_->flags |= kMovePersistent;
  StartMove();
  Ctl(object_)->Update();
  AnimInstance* inst = Instance(move_->moveAnim);
  ASSERT_NE(inst, nullptr);
  GameMove_FitBlendOut(move_);
  // Turning the 0.3 s blend-out into a phase would divide by the clip's length of 0. The end is
  // put at phase 1 instead, which keeps the target finite.
  EXPECT_FLOAT_EQ(inst->loopTarget, 1.0f);
  EXPECT_TRUE(std::isfinite(inst->loopTarget));
}

// ---- the animation part ---------------------------------------------------------------------

TEST_F(MovesGameMoveTest, AnimIdZeroPlaysTheFallbackClip) {
  AddClip("NoAnim", 1.0f);
  GameMoveAnim part;
  part.body = &body;
  ASSERT_TRUE(part.Start(model_, false));
  AnimInstance* inst = Instance(&part);
  ASSERT_NE(inst, nullptr);
  EXPECT_EQ(inst->clipHash, kGameMoveAnimFallbackId);
  EXPECT_EQ(part.State(), kPartRunning);
  // Flags: extra | 1, both root groups, 2 without blend-out.
  EXPECT_EQ(inst->flags & 0xB, 1u | 2u);
  // Kept aside because Reset sets instanceId to 0, and the lookup after it must show that the
  // instance itself has gone.
  const uint32_t id = inst->id;
  part.Reset();
  EXPECT_EQ(AnimSet_FindInstance(&model_->animSet, id), nullptr);
  EXPECT_EQ(part.instanceId, 0u);
}

TEST_F(MovesGameMoveTest, DurationOverrideHoldsForOnePlay) {
  GameMoveAnim part;
  part.animId = Hash("walk");
  part.durationOverride = 2.0f;
  ASSERT_TRUE(part.Start(model_, false));
  // The 1 s clip stretched to 2 s runs at half rate. Start uses the override up and puts it back
  // to -1, so the second Start gets the clip's own 1 s again.
  EXPECT_FLOAT_EQ(Instance(&part)->duration, 2.0f);
  EXPECT_FLOAT_EQ(Instance(&part)->rate, 0.5f);
  EXPECT_FLOAT_EQ(part.durationOverride, -1.0f);
  part.Reset();
  ASSERT_TRUE(part.Start(model_, false));
  EXPECT_FLOAT_EQ(Instance(&part)->duration, 1.0f);
  part.Reset();
}

TEST_F(MovesGameMoveTest, BlendFlagStartsPausedAndPhaseRangeApplies) {
  GameMoveAnim part;
  part.animId = Hash("walk");
  part.flags |= kGameMoveAnimBlend;
  part.startPhase = 0.25f;
  part.endPhase = 0.75f;
  ASSERT_TRUE(part.Start(model_, false));
  AnimInstance* inst = Instance(&part);
  // The pause may still be pending or already in force right after Start; either is accepted.
  EXPECT_TRUE(inst->PendingState() == kPlayPaused || inst->PlayState() == kPlayPaused);
  EXPECT_FLOAT_EQ(inst->windowStart, 0.25f);
  EXPECT_FLOAT_EQ(inst->windowEnd, 0.75f);
  EXPECT_FLOAT_EQ(inst->time, 0.25f);
  part.Reset();
  // Paused only while it blends in: once the blend-in is done the clip
  // plays on from where it stands.
  GameMoveAnim blended;
  blended.animId = Hash("walk");
  blended.flags |= kGameMoveAnimBlend;
  blended.blendIn = 0.1f;
  blended.blendOut = 0.1f;
  ASSERT_TRUE(blended.Start(model_, false));
  // Twelve frames are 0.2 s. The first 0.1 s goes to the blend-in with the clip paused, so its
  // phase ends near 0.1; a clip that had played from the start would be near 0.2.
  for (int frame = 0; frame < 12; ++frame) ModelInstance_Update(model_, 1.0f / 60.0f);
  ASSERT_NE(Instance(&blended), nullptr);
  EXPECT_EQ(Instance(&blended)->PlayState(), kPlayPlaying);
  EXPECT_GT(Instance(&blended)->time, 0.05f) << "the clip moves on after its blend-in";
  EXPECT_LT(Instance(&blended)->time, 0.2f) << "but not during it";
  blended.Reset();
  // Without the flag the clip plays at once.
  GameMoveAnim plain;
  plain.animId = Hash("walk");
  plain.blendIn = 0.1f;
  ASSERT_TRUE(plain.Start(model_, false));
  EXPECT_NE(Instance(&plain)->PendingState(), kPlayPaused);
  for (int frame = 0; frame < 6; ++frame) ModelInstance_Update(model_, 1.0f / 60.0f);
  ASSERT_NE(Instance(&plain), nullptr) << "the clip stays while it fades in";
  // Six frames are 0.1 s, and in a 1 s clip that is phase 0.1: no time is lost to the blend-in.
  EXPECT_NEAR(Instance(&plain)->time, 0.1f, 1e-4f);
  plain.Reset();
  // A clip the set cannot play fails.
  GameMoveAnim missing;
  missing.animId = Hash("nowhere");
  EXPECT_FALSE(missing.Start(model_, false));
  EXPECT_EQ(missing.instanceId, 0u);
}

TEST_F(MovesGameMoveTest, WeaponHoldLayerRampsOverTheClipsWindow) {
  // The marker spans phases 0.25 to 0.75. The layer reaches full weight at its start and begins to
  // fade at its end.
  AddClip("aim_walk", 1.0f, {AnimMarkerDesc{kAnimMarkerWeaponLayer, 0.25f, 0.75f, 6}});
  AddClip("rifle_hold", 1.0f);
  body.proposedPose = Hash("rifle_hold");
  GameMoveAnim part;
  part.body = &body;
  part.animId = Hash("aim_walk");
  ASSERT_TRUE(part.Start(model_, false));
  ASSERT_NE(part.layerInstanceId, 0u);
  EXPECT_FLOAT_EQ(part.layerFadeInEnd, 0.25f);
  EXPECT_FLOAT_EQ(part.layerFadeOutStart, 0.75f);
  AnimBlendNode* node = AnimSet_FindBlendNode(&model_->animSet, kGameMoveAnimLayerNodeId);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(body.takenNode, node->id);
  EXPECT_TRUE(body.takenLayer);
  AnimInstance* layer = AnimSet_FindInstance(&model_->animSet, part.layerInstanceId);
  ASSERT_NE(layer, nullptr);
  EXPECT_LT(layer->time, 0.5f);
  // The weight rises from 0 at phase 0 to 1 at 0.25 and falls from 0.75 to 0 at phase 1. At 0.125
  // it is 0.125 / 0.25 = 0.5, and at 0.875 it is (1 - 0.875) / (1 - 0.75) = 0.5.
  const struct {
    float phase, weight;
  } cases[] = {{0.125f, 0.5f}, {0.25f, 1.0f}, {0.5f, 1.0f}, {0.875f, 0.5f}, {1.0f, 0.0f}};
  for (const auto& k : cases) {
    Instance(&part)->time = k.phase;
    // A step of zero works out the weight anew from the phase just written, without moving the
    // clip.
    part.Advance(0.0f);
    EXPECT_NEAR(layer->inLink->fadeWeight, k.weight, 1e-5f) << k.phase;
  }
  part.Reset();
}

TEST_F(MovesGameMoveTest, LoopingReleaseEndsOneBlendOutLaterOrStops) {
  AddClip("idle_loop", 2.0f);
  GameMoveAnim part;
  part.animId = Hash("idle_loop");
  part.flags |= kGameMoveAnimBlend;
  part.blendOut = 0.3f;
  ASSERT_TRUE(part.Start(model_, true));
  AnimInstance* inst = Instance(&part);
  ASSERT_NE(inst->flags & kNodeLoop, 0u);
  inst->time = 0.5f;
  part.Release();
  EXPECT_NE(inst->playWord & kPlayCountedLoop, 0u);
  // One blend-out past the current phase: 0.5 + 0.3 / 2 = 0.65.
  EXPECT_NEAR(inst->loopTarget, 0.65f, 1e-6f);
  part.Reset();
  // No blend-out: stopped at once.
  GameMoveAnim cut;
  cut.animId = Hash("idle_loop");
  ASSERT_TRUE(cut.Start(model_, true));
  cut.Release();
  // The stop is only requested here, so it shows in the pending state.
  EXPECT_EQ(Instance(&cut)->PendingState(), kPlayFinished);
  cut.Reset();
  // A looping clip without length ends at its end.
  AddClip("loop_nothing", 0.0f);
  GameMoveAnim empty;
  empty.animId = Hash("loop_nothing");
  empty.flags |= kGameMoveAnimBlend;
  empty.blendOut = 0.3f;
  ASSERT_TRUE(empty.Start(model_, true));
  empty.Release();
  // As with a move's early end, a length of 0 cannot turn seconds into a phase, so the target is
  // the clip's end.
  EXPECT_FLOAT_EQ(Instance(&empty)->loopTarget, 1.0f);
  empty.Reset();
}

TEST_F(MovesGameMoveTest, AlignToRequestPlacesBehindThePartnerWithThePlacementSet) {
  const uint32_t setKey = Hash("TakedownSet");
  BlueprintWriterBlueprint bp;
  bp.key = kMovePlacementClass;
  BlueprintWriterProperty& p = bp.properties.emplace_back();
  p.key = p.set.key = setKey;
  // The five values all differ, so each leaves its own trace in the target and the duration
  // checked below.
  const struct {
    uint32_t key;
    float value;
  } values[] = {{0x175B182A, 0.5f}, {0xE33B7BC6, 1.5f}, {0xE0AE400F, 0.25f}, {0xE7C735C8, 0.1f}, {0x1FDF5DCF, 2.0f}};
  for (const auto& v : values) p.set.entries.push_back(AttribWriterEntry::Make(v.key, AttribWriterValue::Float(v.value)));
  ChunkBuilder b;
  BlueprintWriter_WriteChunk(b, 3, false, {bp});
  ASSERT_TRUE(LoadBuilt(b, &Blueprint_HandleChunk));

  GameMoveRequest r{};
  GameMoveRequest_Init(&r);
  r.position = Vec3{10.0f, 0.0f, 5.0f};
  r.direction = Vec3{0.0f, 0.0f, 1.0f};
  EXPECT_FALSE(GameMove_AlignToRequest(move_, &r));  // key 0
  r.animSetKey = Hash("Missing");
  EXPECT_FALSE(GameMove_AlignToRequest(move_, &r));
  r.animSetKey = setKey;
  // The clip must be set before aligning, since the duration of both blenders is a multiple of its
  // length.
  GameMove_SetAnim(move_, Hash("walk"));
  ASSERT_TRUE(GameMove_AlignToRequest(move_, &r));
  ASSERT_NE(move_->positionBlender, nullptr);
  ASSERT_NE(move_->rotationBlender, nullptr);
  // position - direction (b - a) + side c, lowered by d (y grows down).
  const Vec3 t = move_->positionBlender->target;
  // x is 10 + 0.25, y is 0 + 0.1, and z is 5 - (1.5 - 0.5) = 4.
  EXPECT_FLOAT_EQ(t.x, 10.25f);
  EXPECT_FLOAT_EQ(t.y, 0.1f);
  EXPECT_FLOAT_EQ(t.z, 4.0f);
  EXPECT_FLOAT_EQ(move_->positionBlender->duration, 2.0f);  // 1 s clip x 2
  EXPECT_EQ(move_->positionBlender->Mode(), 2u);
  EXPECT_FLOAT_EQ(move_->rotationBlender->duration, 2.0f);
  // Facing against the request's direction.
  const Vec3 forward = Quat_Rotated(move_->rotationBlender->target, Vec3{0, 0, 1});
  EXPECT_NEAR(forward.z, -1.0f, 1e-5f);
  EXPECT_FLOAT_EQ(move_->moveAnim->endPhase, 1.0f);
  // Entered with the blends, the body's physics follows the move.
  StartMove();
  // Entering takes up the blenders that aligning only prepared, and switches position and rotation
  // to blend mode.
  EXPECT_EQ(move_->positionBlend, move_->positionBlender);
  EXPECT_EQ(move_->flags & kMovePositionKindMask, kMovePositionModeBlend);
  EXPECT_EQ(move_->flags & kMoveRotationKindMask, kMoveRotationModeBlend);
}

TEST_F(MovesGameMoveTest, HandOverPlaysUnderTheControllersStateNode) {
  AnimBlendNode* state =
      AnimSet_AddBlendNode(&model_->animSet, 0x5151, 5, 0x30000, new BlendLink(), nullptr, model_);
  ASSERT_NE(state, nullptr);
  body.controller = true;
  body.stateNode = state->id;
  GameMoveAnim part;
  part.body = &body;
  part.animId = Hash("walk");
  part.controllerHandover = 1;
  part.flags |= kGameMoveAnimBlend;
  part.blendIn = 0.25f;
  part.blendOut = 0.4f;
  ASSERT_TRUE(part.Start(model_, false));
  // Start passes the part's own blend times on to the controller, whose state node then does the
  // blending.
  EXPECT_FLOAT_EQ(body.handoverIn, 0.25f);
  EXPECT_FLOAT_EQ(body.handoverOut, 0.4f);
  EXPECT_TRUE(body.handoverFlag);
  EXPECT_EQ(body.takenNode, state->id);
  AnimInstance* inst = Instance(&part);
  ASSERT_NE(inst, nullptr);
  // The clip hangs under the controller's node, not the model's root, and shares that node's sort
  // key.
  EXPECT_EQ(inst->parentId, state->id);
  EXPECT_EQ(inst->sortKey, 0x30000u);
  // The move ends once only the blend-out remains.
  inst->remainingTime = 0.5f;
  EXPECT_TRUE(part.Advance(0.0f));
  inst->remainingTime = 0.4f;
  EXPECT_FALSE(part.Advance(0.0f));
  part.Reset();
}

// A controller that prepares no node for the hand-over: the clip is held on
// the model once it has finished, unless the move lets it leave with it (the
// stance moves), so that it does not cover the controller's layers for ever.
TEST_F(MovesGameMoveTest, AHandOverWithoutANodeKeepsTheClipUnlessTheMoveLetsItGo) {
  body.controller = true;
  body.stateNode = 0;
  for (uint8_t keep : {1, 0}) {
    GameMoveAnim part;
    part.body = &body;
    part.animId = Hash("walk");
    part.controllerHandover = 1;
    part.keepWithoutHandoverNode = keep;
    ASSERT_TRUE(part.Start(model_, false));
    // Taken before Reset, which clears the part's instanceId, so that the clip can still be
    // removed by id.
    const uint32_t id = part.instanceId;
    AnimInstance* inst = AnimSet_FindInstance(&model_->animSet, id);
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(body.takenNode, 0u);
    // A kept clip is held once it has finished; the other is removed then.
    EXPECT_EQ((inst->flags & kNodeRemoveWhenFinished) != 0, keep == 0) << "keep " << int(keep);
    part.Reset();
    // A held clip may outlive its part's Reset, so it is taken off the model before the next pass
    // plays the same clip.
    AnimSet_RemoveById(&model_->animSet, id);
  }
}

TEST_F(MovesGameMoveTest, ClipThatCannotPlayInterruptsTheMoveOnItsFirstUpdate) {
  CharPhysics physics;
  body.physics = &physics;
  GameMove_SetAnim(move_, Hash("nowhere"));
  move_->positionBlender = new RootPositionBlender(move_);
  // Entering succeeds although the clip is unknown, because it is not tried until the first
  // update. The physics bit is therefore already set and must be given back when the move fails.
  StartMove();
  EXPECT_EQ(physics.kinematicMask & 2, 2);
  Ctl(object_)->Update();
  EXPECT_EQ(Ctl(object_)->current, nullptr);
  // The move leaves as an interrupted one: its exit runs once and its normal end does not.
  EXPECT_EQ(move_->exits, 1);
  EXPECT_EQ(move_->ends, 0);
  EXPECT_EQ(physics.kinematicMask, 0);  // released with the interrupted move
  EXPECT_EQ(move_->anim, nullptr);
  body.physics = nullptr;
}
