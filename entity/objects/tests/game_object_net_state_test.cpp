/*
 * Checks how a game object attaches to another object's bone, detaches again, and takes over a
 * replicated state record. The state tests set fields in a NetStateTestSource,
 * GameObjectNetState_Write packs them into a record, and message 152 delivers it. Attach and
 * detach requests carry times, and a stale one is ignored, so times must rise wherever a test
 * expects a change. Objects created with new are entered in the base fixture's made_ list.
 */
#include <cmath>
#include <cstring>
#include <limits>

#include "entity/objects/tests/objects_test_support.h"
#include "foundation/ids/entity_ids.h"

// A writer source with settable fields.
class NetStateTestSource : public NetStateSource {
 public:
  Matrix3 SourceOrientation() override { return orientation; }
  Vec3 SourcePosition() override { return position; }
  float SourceHealth() override { return health; }
  uint32_t SourceBlueprintKey() override { return blueprint; }
  // Returns a reference to the member, so edits to block show up in the next record written.
  const NetReplicatedBlock& SourceBlock() override { return block; }
  Matrix3 orientation = Matrix3_Identity();
  // Other tests lean on this default: the tinted copy ends at y 3, which is 2 plus an offset of 1,
  // and the writer test finds 2.0 at byte 20.
  Vec3 position{1, 2, 3};
  float health = 10.0f;
  uint32_t blueprint = 0;
  NetReplicatedBlock block;
};

class GameObjectNetStateTest : public ObjectsTestBase {
 protected:
  void SetUp() override {
    ObjectsTestBase::SetUp();
    source.block.animEnd = 0.0f;
  }
  // The record of the source, applied with message 152.
  void Apply(GameObject* o, float time) {
    uint8_t record[kGameObjNetStateBytes] = {};
    GameObjectNetState_Write(record, &source);
    o->HandleMessage(Msg(152, record, sizeof record, time));
  }
  NetStateTestSource source;
};

TEST_F(GameObjectNetStateTest, AttachmentTable) {
  ObjTestGameObject* parent = MakeObject(600);
  ObjTestGameObject* child = MakeObject(601);
  ObjTestGameObject* bare = MakeObject(602, false);
  EXPECT_FALSE(bare->AttachToBone(600, kObjTestBoneA, 1.0f, 0));  // no mesh
  EXPECT_FALSE(child->AttachToBone(600, 0xDEAD, 1.0f, 0));        // no such bone
  EXPECT_EQ(child->attachment, nullptr);
  EXPECT_FALSE(child->AttachToBone(601, kObjTestBoneA, 1.0f, 0));  // itself
  // Time 2.0 is what the later requests are measured against. The attach at 3.0 is newer but
  // refused because a parent is already set, while the one at 1.5 is stale and so answered true
  // without effect.
  ASSERT_TRUE(child->AttachToBone(600, kObjTestBoneA, 2.0f, 1));
  EXPECT_EQ(child->parentGuid, 600u);
  EXPECT_TRUE(child->objectFlags & kGameObjAttachFlag);
  EXPECT_TRUE(MeshOf(parent)->HasNode(child->attachment));
  EXPECT_FALSE(child->IsVisible());
  renderer.submits.clear();
  child->SubmitForRender();
  EXPECT_TRUE(renderer.submits.empty());
  EXPECT_FALSE(child->AttachToBone(600, kObjTestBoneB, 3.0f, 0));  // already attached
  EXPECT_TRUE(child->AttachToBone(600, kObjTestBoneB, 1.5f, 0));   // older: true, nothing
  EXPECT_EQ(child->attachment->boneHash, kObjTestBoneA);
  EXPECT_TRUE(child->Detach(1.0f));  // older detach: true, nothing
  EXPECT_EQ(child->parentGuid, 600u);
  // The mesh is moved by hand because Detach takes the object's position from it, hence y 5
  // afterwards.
  MeshOf(child)->position = Vec3{4, 5, 6};
  ASSERT_TRUE(child->Detach(3.0f));
  EXPECT_EQ(child->parentGuid, kEntityGuidNone);
  EXPECT_EQ(child->attachment, nullptr);
  EXPECT_EQ(child->position.y, 5.0f);
  EXPECT_FALSE(child->objectFlags & kGameObjAttachFlag);
  EXPECT_FALSE(child->Detach(4.0f));  // not attached
}

// A bone node carries its mesh: from the attach on the object stands at the
// parent's bone (not at the origin where a mesh that nothing placed stays),
// the parent's own mesh, not drawn yet, brought to the parent's place first.
TEST_F(GameObjectNetStateTest, AnAttachedObjectStandsAtTheParentsBone) {
  ObjTestGameObject* parent = MakeObject(607);
  ObjTestGameObject* child = MakeObject(608);
  parent->SetTransform(Vec3{16, 0, 30}, Matrix3_Identity());
  // Bone A adds 1 in y, so a parent at (16, 0, 30) puts the child at (16, 1, 30). If the parent's
  // mesh were not moved first, the child would end up near the origin.
  ASSERT_TRUE(child->AttachToBone(607, kObjTestBoneA, 1.0f, 0));
  child->SyncModel();
  EXPECT_EQ(child->position.x, 16.0f);
  EXPECT_EQ(child->position.y, 1.0f);
  EXPECT_EQ(child->position.z, 30.0f);
}

TEST_F(GameObjectNetStateTest, DetachAfterTheParentWentAwayFreesTheObject) {
  ObjTestGameObject* parent = MakeObject(603);
  ObjTestGameObject* child = MakeObject(604);
  ASSERT_TRUE(child->AttachToBone(603, kObjTestBoneA, 1.0f, 0));
  // Forget comes before the delete so that the fixture no longer refers to the parent.
  Forget(parent);
  delete parent;
  // Detach reports false because the parent cannot be found, yet it still clears the parent GUID
  // and records time 2.0.
  EXPECT_FALSE(child->Detach(2.0f));
  EXPECT_EQ(child->parentGuid, kEntityGuidNone);
  EXPECT_EQ(child->attachTime, 2.0f);
}

TEST_F(GameObjectNetStateTest, ReleaseDetachesAtTheEndOfTime) {
  MakeObject(605);
  ObjTestGameObject* child = MakeObject(606);
  ASSERT_TRUE(child->AttachToBone(605, kObjTestBoneA, 1.0f, 0));
  // The notice detaches with kGameObjReleaseTime, so far ahead that the attach at 50.0 below
  // counts as stale and cannot tie a released object to a parent again.
  GameObject_OnDestroyNotice(child);
  EXPECT_EQ(child->parentGuid, kEntityGuidNone);
  EXPECT_EQ(child->attachTime, kGameObjReleaseTime);
  EXPECT_TRUE(child->AttachToBone(605, kObjTestBoneA, 50.0f, 0));  // stale against 1e30
  EXPECT_EQ(child->parentGuid, kEntityGuidNone);
}

TEST_F(GameObjectNetStateTest, OffsetAndNodeVariantAttachments) {
  ObjTestGameObject* parent = MakeObject(607);
  ObjTestGameObject* child = MakeObject(608);
  // Message 181 carries the parent GUID, a bone index, an offset of (1, 2, 3) and a rotation of
  // four floats, 36 bytes in all. The two integers are copied in as bits, since assigning them
  // would convert 607 to a float value.
  float w[9] = {0, 0, 1, 2, 3, 0, 0, 0, 1};
  uint32_t guid = 607, bone = 1;
  std::memcpy(&w[0], &guid, 4);
  std::memcpy(&w[1], &bone, 4);
  child->HandleMessage(Msg(181, w, 36, 1.0f));
  EXPECT_EQ(child->parentGuid, 607u);
  // This kind of attachment leaves the attachment pointer null. The link shows only in parentGuid
  // and in a node on the parent's mesh, so testing the pointer alone would miss it.
  EXPECT_EQ(child->attachment, nullptr);
  ASSERT_NE(MeshOf(parent)->nodes, nullptr);
  EXPECT_EQ(MeshOf(parent)->nodes->ChildMesh(), child->renderModel.modelInstance);
  child->HandleMessage(Msg(183, nullptr, 0, 2.0f));
  EXPECT_EQ(child->parentGuid, kEntityGuidNone);
  EXPECT_EQ(MeshOf(parent)->nodes, nullptr);

  // The words are the parent, the bone hash, the value for value16 and three more that land in
  // words, so words[2] is 13.
  uint32_t v[6] = {607, kObjTestBoneB, 9, 11, 12, 13};
  child->HandleMessage(Msg(182, v, 24, 3.0f));
  ASSERT_NE(child->attachment, nullptr);
  auto* node = static_cast<BoneAttachNode*>(child->attachment);
  EXPECT_TRUE(node->variant);
  EXPECT_EQ(node->value16, 9);
  EXPECT_EQ(node->words[2], 13u);
}

TEST_F(GameObjectNetStateTest, MaskedFieldsAreNotApplied) {
  ObjTestReplicated* o = new ObjTestReplicated(610);
  made_.push_back(o);
  o->renderModel.modelInstance = ObjectModel_Construct(0x99);
  source.health = 7.0f;
  source.block.texSpeedPercent = 250;
  source.block.texIndex = 3;
  // The descriptor key has the message number in its upper half and the class in its lower: 152
  // shifted by 16 is 0x980000.
  descriptors.wantedKey = (152u << 16) | kObjTestClass;
  descriptors.entries = {{kNetStateHealth, kNetFieldNotApplied}, {kNetStateTexSpeed, kNetFieldNotApplied}};
  Apply(o, 1.0f);
  EXPECT_EQ(o->health, 0.0f);
  // Only the speed is marked, yet the index stays 0 although 3 was sent: the mark on the speed
  // holds back both.
  EXPECT_EQ(o->renderModel.modelInstance->texAnimIndex, 0);
  // Without the class descriptor the default one (none marked) applies all.
  descriptors.wantedKey = kNetStateDescriptorDefault;
  descriptors.entries.clear();
  Apply(o, 2.0f);
  EXPECT_EQ(o->health, 7.0f);
  EXPECT_EQ(o->renderModel.modelInstance->texAnimIndex, 3);
  // The speed travels as a percentage, so 250 becomes 2.5.
  EXPECT_FLOAT_EQ(o->renderModel.modelInstance->texAnimSpeed, 2.5f);
}

TEST_F(GameObjectNetStateTest, AuthoritativeTransformFirstTimeAndAfterMessage8) {
  ObjTestReplicated* o = new ObjTestReplicated(611);
  made_.push_back(o);
  o->renderModel.modelInstance = ObjectModel_Construct(0x99);
  source.block.stateFlags = kNetStateAuthoritative;
  source.position = Vec3{1, 0, 0};
  Apply(o, 1.0f);
  EXPECT_EQ(o->renderModel.modelInstance->position.x, 1.0f);
  EXPECT_TRUE(o->objectFlags & kGameObjNetTransformApplied);
  o->placedFlags |= kPlacedMoving;
  source.position = Vec3{2, 0, 0};
  Apply(o, 2.0f);
  // The first record placed the mesh at x 1. A later one leaves it there, even with the
  // authoritative flag, but still clears the moving flag.
  EXPECT_EQ(o->renderModel.modelInstance->position.x, 1.0f);
  EXPECT_FALSE(o->placedFlags & kPlacedMoving);
  uint32_t anim[8] = {5, 0, 0, 0, 0, 0, 0, 0};
  // Message 8 sets kGameObjApplyNextTransform, which lets one more record move the mesh. Applying
  // that record uses the flag up.
  GameObject_HandleMessage(o, Msg(8, anim, 32, 2.5f));
  Apply(o, 3.0f);
  EXPECT_EQ(o->renderModel.modelInstance->position.x, 2.0f);
  EXPECT_FALSE(o->objectFlags & kGameObjApplyNextTransform);
}

TEST_F(GameObjectNetStateTest, TintedMembersAreNotQueryVisibleAndDoNotSync) {
  ObjTestReplicated* o = new ObjTestReplicated(612);
  made_.push_back(o);
  o->renderModel.modelInstance = ObjectModel_Construct(0x99);
  source.block.stateFlags = kNetStateTinted;
  Apply(o, 1.0f);
  EXPECT_TRUE(o->objectFlags & kGameObjInTintedSet);
  EXPECT_EQ(EntitySet_Count(EntitySets_TintedCopies()), 1);
  EXPECT_FALSE(o->placedFlags & kPlacedQueryVisible);
  renderer.log.clear();
  o->SyncModel();
  // SyncModel leaves no renderer entry while the object is in the tinted set.
  EXPECT_TRUE(renderer.log.empty());
  renderer.tint[0] = 100;
  renderer.tint[1] = 0x3FF;  // truncated to a byte after halving
  renderer.tint[2] = 2;
  SceneRenderer_DrawTintedCopies(Vec3{0, 1, 0}, true);
  // Each channel is halved and cut to a byte, with channel 0 lowest: 100 gives 0x32, 0x3FF gives
  // 0x1FF and then 0xFF, and 2 gives 0x01. The top byte is 0xFF.
  EXPECT_EQ(o->renderModel.tintColour, 0xFF01FF32u);
  // Under the mask 0x27 this asks for the three low bits set and 0x20 clear.
  EXPECT_EQ(o->renderModel.flags & 0x27u, 0x07u);
  EXPECT_EQ(o->renderModel.modelInstance->position.y, 3.0f);  // placed at (1, 2, 3), offset by 1
  // Tinting and kNetStateNoQuery each keep the object out of queries. It leaves the tinted set
  // here but becomes query visible only when neither flag is sent.
  source.block.stateFlags = kNetStateNoQuery;
  Apply(o, 2.0f);
  EXPECT_FALSE(o->objectFlags & kGameObjInTintedSet);
  EXPECT_EQ(EntitySet_Count(EntitySets_TintedCopies()), 0);
  EXPECT_FALSE(o->placedFlags & kPlacedQueryVisible);
  source.block.stateFlags = 0;
  Apply(o, 3.0f);
  EXPECT_TRUE(o->placedFlags & kPlacedQueryVisible);
}

TEST_F(GameObjectNetStateTest, EndPositionResyncRule) {
  ObjTestReplicated* o = new ObjTestReplicated(613);
  made_.push_back(o);
  o->renderModel.modelInstance = ObjectModel_Construct(0x99);
  // The end is sent again when the playing flags hold 0x10000 or the sent end lies below the
  // current one. With 1.0 playing, 0.5 triggers it, while 1.0 and 2.0 do not.
  struct Row {
    uint32_t playingFlags;
    float current, sent;
    bool resync;
  } rows[] = {{0, 1.0f, 2.0f, false}, {0x10000, 1.0f, 2.0f, true}, {0, 1.0f, 0.5f, true}, {0, 1.0f, 1.0f, false}};
  // Runs on across the rows, from 2.0 to 9.0 over eight records, so that each record is newer than
  // the one before.
  float time = 1.0f;
  for (const Row& row : rows) {
    renderer.playing = RenderAnimState{true, 40, row.playingFlags, 0.0f, row.current};
    renderer.log.clear();
    source.block.stateFlags = kNetStateKeepAnim;  // the end position alone
    o->animTime = 0;
    source.block.animEnd = row.sent;
    Apply(o, time += 1.0f);
    bool sawEnd = false;
    // rfind with position 0 matches only at the start of the entry. A plain find would also hit
    // "blend ", which contains "end ".
    for (const std::string& l : renderer.log) sawEnd |= l.rfind("end ", 0) == 0;
    EXPECT_FALSE(sawEnd) << "0x10 leaves the animation alone";
    source.block.stateFlags = 0;
    renderer.log.clear();
    renderer.playing = RenderAnimState{true, 40, row.playingFlags, 0.0f, row.current};
    Apply(o, time += 1.0f);
    sawEnd = false;
    for (const std::string& l : renderer.log) sawEnd |= l.rfind("end ", 0) == 0;
    EXPECT_EQ(sawEnd, row.resync) << row.current << " " << row.sent;
  }
}

TEST_F(GameObjectNetStateTest, StateAttachmentFollowsTheParentField) {
  MakeObject(614);
  ObjTestReplicated* o = new ObjTestReplicated(615);
  made_.push_back(o);
  o->renderModel.modelInstance = ObjectModel_Construct(0x99);
  source.block.parent = 614;
  source.block.parentBone = kObjTestBoneA;
  Apply(o, 1.0f);
  EXPECT_EQ(o->parentGuid, 614u);
  // Keeping the node pointer tells an untouched attachment from one that was removed and made
  // again at the same bone.
  AttachNode* node = o->attachment;
  Apply(o, 2.0f);  // same parent: nothing
  EXPECT_EQ(o->attachment, node);
  EXPECT_EQ(o->attachTime, 1.0f);
  source.block.parent = kEntityGuidNone;
  Apply(o, 2.0f);  // not strictly later than 2? later than 1: detaches
  EXPECT_EQ(o->parentGuid, kEntityGuidNone);
  // The detach recorded time 2.0 and a change of parent needs a strictly later record, so this one
  // at 2.0 cannot attach the object again.
  source.block.parent = 614;
  Apply(o, 2.0f);  // equal time: ignored
  EXPECT_EQ(o->parentGuid, kEntityGuidNone);
}

TEST_F(GameObjectNetStateTest, HostileRecordsChangeNothing) {
  ObjTestReplicated* o = new ObjTestReplicated(616);
  made_.push_back(o);
  o->renderModel.modelInstance = ObjectModel_Construct(0x99);
  source.health = 5.0f;
  uint8_t record[kGameObjNetStateBytes] = {};
  GameObjectNetState_Write(record, &source);
  // HandleMessage answers true for a short record although nothing is applied; only
  // GameObject_ApplyNetStateChecked reports the refusal.
  EXPECT_TRUE(o->HandleMessage(Msg(152, record, 79)));
  EXPECT_EQ(o->health, 0.0f);
  EXPECT_FALSE(GameObject_ApplyNetStateChecked(o, record, 79, 1.0f));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // One bad float rejects the whole record: health stays 0 even in the rows where the health field
  // itself still holds a valid 5.0.
  struct Row {
    uint32_t offset;
    float value;
  } rows[] = {{16, nan}, {4, nan}, {kNetStateHealth, inf}, {kNetStateElapsed, nan}};
  for (const Row& row : rows) {
    uint8_t bad[kGameObjNetStateBytes];
    std::memcpy(bad, record, sizeof bad);
    std::memcpy(bad + row.offset, &row.value, 4);
    o->HandleMessage(Msg(152, bad, sizeof bad));
    EXPECT_EQ(o->health, 0.0f) << row.offset;
  }
  uint8_t zero[kGameObjNetStateBytes];
  std::memcpy(zero, record, sizeof zero);
  // The first 16 bytes are the orientation's four floats. All zero, they describe no rotation, so
  // the record is refused.
  std::memset(zero, 0, 16);
  o->HandleMessage(Msg(152, zero, sizeof zero));
  EXPECT_EQ(o->health, 0.0f);
  ASSERT_TRUE(NetGame_Begin([](NetMessage*) { return true; }));
  NetGame_Get()->hostPlayerId = 1;
  o->HandleMessage(Msg(152, record, sizeof record, 1.0f, 3));  // neither host nor owner
  EXPECT_EQ(o->health, 0.0f);
  // The same record from the host is applied, which shows that the refusal just above came from
  // the sender and not from the contents.
  o->HandleMessage(Msg(152, record, sizeof record, 1.0f, 1));
  EXPECT_EQ(o->health, 5.0f);
}

TEST_F(GameObjectNetStateTest, WriterPutsTheFieldsAtTheirOffsets) {
  source.block.models[1] = 0xAB;
  source.block.animId = 0;
  source.block.animFlags = 0x10000;  // dropped without an animation
  source.block.texSpeedPercent = 0x1234;
  source.block.texIndex = 9;
  source.blueprint = 0xBEEF;
  uint8_t record[kGameObjNetStateBytes] = {};
  GameObjectNetState_Write(record, &source);
  uint32_t u;
  float f;
  std::memcpy(&f, record + 12, 4);
  // Bytes 0 to 15 hold the orientation as a quaternion; the identity has 1 in its last component,
  // at byte 12.
  EXPECT_EQ(f, 1.0f);
  std::memcpy(&f, record + 20, 4);
  EXPECT_EQ(f, 2.0f);
  std::memcpy(&u, record + 36, 4);
  EXPECT_EQ(u, 0xABu);
  std::memcpy(&u, record + 48, 4);
  EXPECT_EQ(u, 0u);
  std::memcpy(&u, record + 72, 4);
  EXPECT_EQ(u, 0xBEEFu);
  // The 16-bit speed is stored low byte first, so 0x1234 reads 0x34 and then 0x12.
  EXPECT_EQ(record[76], 0x34);
  EXPECT_EQ(record[77], 0x12);
  EXPECT_EQ(record[78], 9);
}
