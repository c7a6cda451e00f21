// The vehicle brain: its task factory, saved state, own messages, timers
// and tuning, on the game's AI module.
#include <cstring>

#include "ai/actors/brains/ai_vehicle_brain.h"
#include "ai/actors/brains/ai_vehicle_tasks.h"
#include "ai/actors/brains/tests/ai_actor_brain_fixture.h"
#include "ai/actors/movement/tank_move_task.h"
#include "ai/actors/tasks/vehicle_gun_tasks.h"
#include "ai/behaviour/game/bt_game_defs.h"
#include "ai/actors/perception/ai_vehicle_targeting.h"
#include "ai/behaviour/core/bt_node.h"
#include "ai/behaviour/core/bt_owner.h"
#include "ai/behaviour/game/bt_game_defs.h"
#include "entity/core/entity_core.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/time/timer_list.h"
#include "game/entities/base/entity_registries.h"
#include "tools/ai_brain_writer.h"
#include "tools/chunk_builder.h"

namespace {

// Stands in for the vehicle as the brain's owner. Its guid is the key by which the brain finds its
// vehicle in the registry, so a test vehicle must be registered under the same id, 700 here.
class VehicleOwner : public BTOwner {
 public:
  explicit VehicleOwner(uint32_t id) : id(id) {}
  uint32_t GetGuid() override { return id; }
  uint32_t id;
};

class TestVehicle : public Entity {
 public:
  // The constructor names EntityCore itself because it is a virtual base, which the most derived
  // class has to construct.
  TestVehicle(uint16_t cls, EntityGuid id) : EntityCore(), Entity(cls, id) {}
};

class AIVehicleBrainTest : public AIActorBrainFixture {
 protected:
  // The registry is emptied because a failed ASSERT leaves a test before its
  // EntityRegistry_Remove, and the entry would then still name a vehicle from that test's stack.
  void TearDown() override {
    EntitySet_Clear(VehicleRegistry());
    AIActorBrainFixture::TearDown();
  }
  // The stream's position after Save is the number of bytes written. They are copied out before
  // the stream is deleted, so the result stands on its own.
  static std::vector<uint8_t> Saved(AIVehicleBrain* b) {
    MemReadStream* w = MemReadStream_Create(256, true);
    b->Save(w);
    std::vector<uint8_t> bytes(w->data, w->data + w->position);
    delete w;
    return bytes;
  }
  // The bytes are a chunk's body without a header, so the reader is set by hand into a body of
  // their full length before Load reads from it.
  static bool Loaded(AIVehicleBrain* b, const std::vector<uint8_t>& bytes) {
    MemReadStream r(bytes.data(), uint32_t(bytes.size()));
    ChunkReader_EnterBody(&r, uint32_t(bytes.size()));
    return b->Load(&r);
  }
  // Hands the message straight to the brain and returns whether it was taken. The sender defaults
  // to the local machine; a test passes another number to play a foreign one.
  static bool Post(AIVehicleBrain* b, uint16_t type, const std::vector<uint8_t>& payload,
                   uint32_t sender = kNetMachineLocal) {
    NetMessage m{};
    m.type = type;
    m.sender = sender;
    m.payload = const_cast<uint8_t*>(payload.data());
    m.payloadLength = uint16_t(payload.size());
    return b->HandleMessage(&m);
  }
  // Packs the guid into bytes 0 to 3 and the flag into byte 4. Marker(801, 0) gives 21 03 00 00 00
  // in hex, and the handler puts a guid with flag 0 in marker B, with flag 1 in marker A.
  static std::vector<uint8_t> Marker(uint32_t guid, uint8_t flag) {
    std::vector<uint8_t> bytes(5);
    std::memcpy(bytes.data(), &guid, 4);
    bytes[4] = flag;
    return bytes;
  }
  VehicleOwner owner{700};
};

TEST_F(AIVehicleBrainTest, FactoryGivesNoSoldierTasksAndTheDriveTaskHoldsItsBrain) {
  AIVehicleBrain brain(&owner);
  // The engine's factory makes a walker for 6; the vehicle brain none.
  BTInstance plain(&owner);
  BTNode* walker = BTInstance_CreateNode(&plain, 6);
  ASSERT_NE(walker, nullptr);
  BTNode_Destroy(walker);
  // Type 6 was just made for a plain instance of the same owner, so a null for it here is the
  // brain's own refusal and not an unknown type.
  for (uint32_t type : {5u, 6u, 7u, 8u, 9u})
    EXPECT_EQ(BTInstance_CreateNode(&brain, type), nullptr) << type;

  BTNode* drive = BTInstance_CreateNode(&brain, kVehicleDriveTask);
  ASSERT_NE(drive, nullptr);
  EXPECT_EQ(drive->type, kVehicleDriveTask);
  EXPECT_TRUE(drive->IsA(kVehicleDriveTask) && drive->IsA(100) && drive->IsA(99));
  EXPECT_EQ(static_cast<BTVehicleDriveNode*>(drive)->brain, &brain);
  // Without a vehicle no move child can be made: the task refuses.
  EXPECT_FALSE(drive->Start());
  BTNode_Destroy(drive);
  // No buffer, no task, whatever the type.
  EXPECT_EQ(brain.CreateNodeAt(kVehicleDriveTask, nullptr), nullptr);
}

// The brain looks its vehicle up by id when the task starts, so one brain serves all four passes:
// both classes, each with the flag clear and set.
TEST_F(AIVehicleBrainTest, DriveTaskAddsTheVehiclesMoveChildWithTheTanksDriveFlag) {
  AIVehicleBrain brain(&owner);
  for (uint16_t cls : {kVehicleClassTank, kVehicleClassTruck}) {
    TestVehicle vehicle(cls, 700);
    ASSERT_TRUE(EntityRegistry_Add(VehicleRegistry(), &vehicle));
    for (uint8_t flag : {0, 1}) {
      // The flag goes in through a definition that is saved to bytes and becomes the tree node's
      // body, so the test covers its whole way from the stored tree to the move child.
      auto* d = static_cast<BTVehicleDriveDef*>(BTDefNode_Create(kVehicleDriveTask, kVehicleDriveTask));
      ASSERT_NE(d, nullptr);
      d->flag = flag;
      MemReadStream* w = MemReadStream_Create(256, true);
      d->Save(w);
      delete d;
      BTNodeSpec spec = BTTreeWriter_Node(kVehicleDriveTask, kVehicleDriveTask);
      spec.body.assign(w->data, w->data + w->position);
      delete w;
      // Gives each pass a tree id of its own: a class number n yields 0x5600 + 2n for flag 0 and
      // one more for flag 1, so no two passes share a definition.
      const uint32_t treeId = 0x5600u + cls * 2u + flag;
      ASSERT_NE(BTTest_InsertTree(treeId, spec), nullptr);
      bool ok = true;
      BTNode* drive = BTInstance_InstantiateTree(&brain, BTDefinitionRegistry_Find(treeId)->root, treeId, &ok);
      ASSERT_TRUE(ok && drive);
      auto* task = static_cast<BTVehicleDriveNode*>(drive);
      EXPECT_TRUE(drive->Start()) << cls;
      if (cls == kVehicleClassTank) {
        ASSERT_NE(task->tankMove, nullptr);
        EXPECT_EQ(task->tankMove->driveFlag, flag);
        EXPECT_EQ(task->vehicleMove, nullptr);
      } else {
        EXPECT_NE(task->vehicleMove, nullptr);
        EXPECT_EQ(task->tankMove, nullptr);
      }
      // Both move children answer to the same task type, whichever class made them, so the lookup
      // needs no case for the tank.
      EXPECT_EQ(BTNode_FindChild(drive, kAIVehicleDriveTask, false), drive->firstChild);
      // Started again, it drives with one fresh child.
      EXPECT_TRUE(drive->Start());
      ASSERT_NE(drive->firstChild, nullptr);
      EXPECT_EQ(drive->firstChild->nextSibling, nullptr);
      BTNode_StopTree(drive);
      BTNode_DestroyChildren(drive);
      BTNode_Destroy(drive);
    }
    // The vehicle has to leave the registry before it goes out of scope and before the next class
    // is registered under the same id.
    EntityRegistry_Remove(VehicleRegistry(), &vehicle);
  }
}

TEST_F(AIVehicleBrainTest, DriveTaskFollowsTheVehicleClass) {
  AIVehicleBrain brain(&owner);
  // A brain whose vehicle cannot be found gets no drive task.
  EXPECT_EQ(AIVehicleTasks_DriveKind(&brain), AIVehicleDriveKind::kNone);
  struct Case {
    uint16_t cls;
    AIVehicleDriveKind kind;
  };
  // Only the tank has a drive kind of its own; the three wheeled classes share the other.
  for (const Case& c : {Case{kVehicleClassTank, AIVehicleDriveKind::kTank},
                        Case{kVehicleClassTruck, AIVehicleDriveKind::kVehicle},
                        Case{kVehicleClassArmouredCar, AIVehicleDriveKind::kVehicle},
                        Case{kVehicleClassPassengerCar, AIVehicleDriveKind::kVehicle}}) {
    TestVehicle vehicle(c.cls, 700);
    ASSERT_TRUE(EntityRegistry_Add(VehicleRegistry(), &vehicle));
    EXPECT_EQ(AIVehicleTasks_DriveKind(&brain), c.kind) << c.cls;
    BTNode* drive = BTInstance_CreateNode(&brain, kAIVehicleDriveTask);
    EXPECT_NE(drive, nullptr) << c.cls;
    // EXPECT_NE does not end the test, so a null task can still reach this line.
    if (drive) BTNode_Destroy(drive);
    EntityRegistry_Remove(VehicleRegistry(), &vehicle);
  }
}

TEST_F(AIVehicleBrainTest, StreamKeepsTheSavedTargetAndMarkerAInItsVersions) {
  AIVehicleBrain brain(&owner);
  brain.savedTargetId = 610;
  brain.markerIdA = 620;
  brain.markerIdB = 630;
  const std::vector<uint8_t> bytes = Saved(&brain);
  uint32_t version;
  // The stream opens with its version as a four-byte word.
  std::memcpy(&version, bytes.data(), 4);
  EXPECT_EQ(version, 3u);

  AIVehicleBrain back(&owner);
  ASSERT_TRUE(Loaded(&back, bytes));
  EXPECT_EQ(back.savedTargetId, 610u);
  EXPECT_EQ(back.markerIdA, 620u);
  EXPECT_EQ(back.markerIdB, 999u);  // marker B is not saved

  struct Case {
    uint32_t version;
    uint32_t target, marker;
  };
  // Version 2 has the target alone; other versions nothing after the record.
  for (const Case& c : {Case{2, 610, 999}, Case{3, 610, 620}, Case{1, 999, 999}, Case{4, 999, 999}}) {
    // The spec names both ids whatever the version. A 999 in the table therefore means that the
    // field kept the value of a fresh brain: version 2 yields 610 and 999.
    AIVehicleBrainStreamSpec spec;
    spec.version = c.version;
    spec.savedTargetId = 610;
    spec.markerIdA = 620;
    ChunkBuilder b;
    AIBrainWriter_VehicleStream(b, spec);
    AIVehicleBrain read(&owner);
    // Load succeeds for versions 1 and 4 too; a version without these fields is no error.
    ASSERT_TRUE(Loaded(&read, b.Take())) << c.version;
    EXPECT_EQ(read.savedTargetId, c.target) << c.version;
    EXPECT_EQ(read.markerIdA, c.marker) << c.version;
  }
}

// A vehicle has no walker: the GS2 node its saved record hands the walker
// is where its drive starts, unless it already stands at one; no walker is
// pushed either way.
TEST_F(AIVehicleBrainTest, TheRecordsWalkerNodeIsTheNodeTheDriveStartsAt) {
  struct Case {
    uint32_t recordNode, standing, expected;
  };
  // With record node 7610 a brain standing nowhere (999) starts at 7610, while one standing at
  // 7620 stays there. With 999 in both, there is still no node.
  for (const Case& c : {Case{7610, 999, 7610}, Case{7610, 7620, 7620}, Case{999, 999, 999}}) {
    AIVehicleBrainStreamSpec spec;
    spec.base.pendingWalkerNode = c.recordNode;
    ChunkBuilder b;
    AIBrainWriter_VehicleStream(b, spec);
    AIVehicleBrain brain(&owner);
    ASSERT_TRUE(Loaded(&brain, b.Take()));
    // Set after Load, so that it is Begin which has to choose between the node the brain stands at
    // and the record's. Begin uses up the pending node even when it does not take it.
    brain.currentNodeId = c.standing;
    brain.Begin();
    EXPECT_EQ(brain.currentNodeId, c.expected) << c.recordNode << " " << c.standing;
    EXPECT_EQ(brain.pendingWalkerNode, kBTNoWalkerNode);
    EXPECT_FALSE(brain.HasWalker());
  }
}

TEST_F(AIVehicleBrainTest, ShortStreamFailsAndKeepsTheFields) {
  AIVehicleBrainStreamSpec spec;
  spec.savedTargetId = 610;
  spec.markerIdA = 620;
  ChunkBuilder b;
  AIBrainWriter_VehicleStream(b, spec);
  std::vector<uint8_t> bytes = b.Take();
  bytes.resize(bytes.size() - 2);  // marker A cut
  AIVehicleBrain brain(&owner);
  // The target lies whole in the stream, before the cut. Keeping 11 instead of 610 shows that Load
  // sets no field until both ids have been read.
  brain.savedTargetId = 11;
  EXPECT_FALSE(Loaded(&brain, bytes));
  EXPECT_EQ(brain.savedTargetId, 11u);
  EXPECT_EQ(brain.markerIdA, 999u);
}

TEST_F(AIVehicleBrainTest, MarkerMessageSetsAOrBAndShortOrForeignOnesAreDropped) {
  AIVehicleBrain brain(&owner);
  EXPECT_TRUE(Post(&brain, kAIMessageShootAtMarker, Marker(801, 0)));
  EXPECT_EQ(brain.markerIdB, 801u);
  EXPECT_EQ(brain.markerIdA, 999u);
  EXPECT_TRUE(Post(&brain, kAIMessageShootAtMarker, Marker(802, 1)));
  EXPECT_EQ(brain.markerIdA, 802u);
  EXPECT_EQ(brain.markerIdB, 801u);

  // Four bytes hold the whole guid but not the flag. The flag is 1 here and in the foreign
  // message, so accepting either would show in marker A as 803 or 804.
  std::vector<uint8_t> shortMarker = Marker(803, 1);
  shortMarker.resize(4);
  EXPECT_FALSE(Post(&brain, kAIMessageShootAtMarker, shortMarker));
  EXPECT_FALSE(Post(&brain, kAIMessageShootAtMarker, Marker(804, 1), 3));
  EXPECT_EQ(brain.markerIdA, 802u);
}

TEST_F(AIVehicleBrainTest, FilterMessageGoesToTheTargeting) {
  AIVehicleBrain brain(&owner);
  brain.Init();
  ASSERT_NE(brain.targeting, nullptr);
  std::vector<uint8_t> words(16);
  // Four words make up the 16 bytes: the polarity comes first and the reference id last.
  const uint32_t filter[4] = {kAIFilterPrefer, 2, 5, 808};
  std::memcpy(words.data(), filter, 16);
  EXPECT_TRUE(Post(&brain, kAIMessageTargetFilter, words));
  EXPECT_EQ(brain.targeting->polarity, uint32_t(kAIFilterPrefer));
  EXPECT_EQ(brain.targeting->referenceId, 808u);
  // Twelve bytes lack the reference id. The first word is changed as well, so that taking the
  // short message would show in the polarity.
  words.resize(12);
  words[0] = kAIFilterExclude;
  Post(&brain, kAIMessageTargetFilter, words);
  EXPECT_EQ(brain.targeting->polarity, uint32_t(kAIFilterPrefer));
}

TEST_F(AIVehicleBrainTest, TimersRegisterOnceAndStopClearsThemAndTheTrees) {
  Tree(0x5500u, kVehicleDriveTask);  // a tree of the vehicle factory's own task
  TestVehicle vehicle(kVehicleClassTank, 700);
  // The vehicle must be registered before Init, which looks it up for the targeting.
  ASSERT_TRUE(EntityRegistry_Add(VehicleRegistry(), &vehicle));
  AIVehicleBrain brain(&owner);
  brain.Init();
  ASSERT_NE(brain.targeting, nullptr);
  EXPECT_EQ(brain.targeting->vehicle, &vehicle);
  // The timer lists belong to the AI module and not to this brain, so the test compares with the
  // counts found here instead of with zero.
  const uint32_t sense = TimerList_Count(AITimersSense()), avoid = TimerList_Count(AITimersAvoid());
  brain.StartUpdates();
  // The second call must add nothing: each list grows by one timer, not two.
  brain.StartUpdates();
  EXPECT_GE(brain.targetingTimerId, 0);
  EXPECT_GE(brain.avoidTimerId, 0);
  EXPECT_EQ(TimerList_Count(AITimersSense()), sense + 1);
  EXPECT_EQ(TimerList_Count(AITimersAvoid()), avoid + 1);
  ASSERT_NE(BTInstance_PushTree(&brain, 0x5500u, false), nullptr);

  // Shutdown takes the timers out of their lists and empties the tree stack. The targeting object
  // stays, without its vehicle and sight, so that a later Init can fill it again.
  brain.Shutdown(nullptr);
  EXPECT_EQ(brain.targetingTimerId, -1);
  EXPECT_EQ(brain.avoidTimerId, -1);
  EXPECT_EQ(brain.timerId, -1);
  EXPECT_EQ(brain.flags & kBTInstanceUpdatesOn, 0);
  EXPECT_EQ(TimerList_Count(AITimersSense()), sense);
  EXPECT_EQ(TimerList_Count(AITimersAvoid()), avoid);
  EXPECT_EQ(brain.treeStack, nullptr);
  EXPECT_EQ(brain.targeting->vehicle, nullptr);
  EXPECT_EQ(brain.targeting->sight, nullptr);
  // Started again, the targeting has its vehicle, sight and targets back.
  brain.Init();
  EXPECT_EQ(brain.targeting->vehicle, &vehicle);
  EXPECT_NE(brain.targeting->sight, nullptr);
  EXPECT_NE(brain.targeting->GetMarkerATarget(), nullptr);
  // The targeting still points to the vehicle here. The brain is declared after the vehicle and so
  // is destroyed before it.
  EntityRegistry_Remove(VehicleRegistry(), &vehicle);
}

TEST_F(AIVehicleBrainTest, TuningReadsTheTwoScoresWithTheirDefaults) {
  AIVehicleBrain brain(&owner);
  AttribSet set;
  AttribSet_Reserve(&set, 4);
  AttribEntry e{};
  e.key = kAIVehicleScoreNearKey;
  AttribValue_SetFloat(&e.value, 4.5f);
  AttribSet_AddEntry(&set, &e);
  // The set holds the near score alone. The far score starts at 9 to show that a missing key
  // brings back the default of 2 and does not leave the old value.
  brain.scoreFar = 9.0f;
  brain.ApplySettings(&set);
  EXPECT_FLOAT_EQ(brain.scoreNear, 4.5f);
  EXPECT_FLOAT_EQ(brain.scoreFar, 2.0f);
}

}  // namespace
