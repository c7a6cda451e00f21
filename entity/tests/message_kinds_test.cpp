// The named message kinds against the engine's message table: every kind
// names a type of the table (under the table's display name, where it has
// one), and every type of the table has its kind.
#include <set>

#include "entity/messages/message_types.h"
#include "entity/tests/entity_test_support.h"
#include "foundation/ids/entity_ids.h"

namespace {

// Gives each test a message table built from the engine's own types. The fixture builds it itself,
// and does not use what the base class may have left, because the test counts rows and needs to
// know exactly what is in the table.
class MessageKindsTest : public EntityFrameworkTest {
 protected:
  void SetUp() override {
    EntityFrameworkTest::SetUp();
    // The order matters: the old table goes first, then the game's hook is cleared, and only then
    // is the table built. A hook still installed during the build could add rows that have no kind
    // here and upset the final count.
    MessageTypes_Destroy();
    GameMessageTypesHook_Install(nullptr);
    MessageTypes_Build();
  }
  void TearDown() override {
    // Undoes SetUp in reverse, dropping the table while the base fixture is still up.
    MessageTypes_Destroy();
    EntityFrameworkTest::TearDown();
  }
};

// One expected row: a kind and the exact text the table must show for it.
struct KindRow {
  MessageKind kind;
  const char* displayName;  // null: the table's row has none
};

// Checks both directions. The first loop goes from the kinds to the table, the second from the
// table to the kinds, and the count at the end ties the two together. A new engine message
// therefore needs its kind, its table row and a line in this list.
TEST_F(MessageKindsTest, EveryKindIsARowOfTheTableAndEveryRowHasItsKind) {
  // The order of the rows is free, but a kind may appear once only. Display names may repeat:
  // "Enable" belongs to both a timeline and a counter kind, and "Proxy Add Target" to the plain
  // and the routed kind. A null is a check as well, so giving a table row a name means changing
  // its line here.
  const KindRow kinds[] = {
      {kMessageDestroy, "Destroy"},
      {kMessageActivate, "Activate"},
      {kMessageDeactivate, "Deactivate"},
      {kMessageTrigger, "Trigger"},
      {kMessageEnableOutput, nullptr},
      {kMessageDisableOutput, nullptr},
      {kMessagePlayAnimation, nullptr},
      {kMessageSmashGlass, "Smash Glass"},
      {kMessageUntrigger, "Untrigger"},
      {kMessageLock, "Lock"},
      {kMessageUnlock, "Unlock"},
      {kMessageGameWord13, nullptr},
      {kMessageReset, "Reset"},
      {kMessageSwitchOn, "Switch On"},
      {kMessageSwitchOff, "Switch Off"},
      {kMessageTriggerInput, "Trigger Input"},
      {kMessageTriggerOutput, "Trigger Output"},
      {kMessageCutsceneStartAt, nullptr},
      {kMessageSetInputOn, "Set Input On"},
      {kMessageSetInputOff, "Set Input Off"},
      {kMessageEnableEvent, "Enable Event"},
      {kMessageDisableEvent, "Disable Event"},
      {kMessageTimelineEnableKey, "Enable"},
      {kMessageTimelineDisableKey, "Disable"},
      {kMessageTextureAnimation, nullptr},
      {kMessageHide, "Hide"},
      {kMessageUnhide, "Unhide"},
      {kMessageCollisionsOn, "Collisions On"},
      {kMessageCollisionsOff, "Collisions Off"},
      {kMessageFullScreenPresetOld, nullptr},
      {kMessageLocalFlag, nullptr},
      {kMessageFullScreenPreset, nullptr},
      {kMessageGameHashValue40, nullptr},
      {kMessageTimerSetElapsed, nullptr},
      {kMessageTimerSetDuration, nullptr},
      {kMessageTimelineSetKeyTime, nullptr},
      {kMessagePauseTimer, "Pause Timer"},
      {kMessageUnpauseTimer, "Unpause Timer"},
      {kMessageCounterSet, nullptr},
      {kMessageCounterEnableEntry, "Enable"},
      {kMessageCounterDisableEntry, "Disable"},
      {kMessageCounterSetThreshold, nullptr},
      {kMessageProxyActivate, "Proxy Activate"},
      {kMessageProxyDeactivate, "Proxy Deactivate"},
      {kMessageProxyAddTarget, "Proxy Add Target"},
      {kMessageProxyRemoveTarget, "Proxy Remove Target"},
      {kMessageProxySetTarget, "Proxy Set Target"},
      {kMessageAIEntity, nullptr},
      {kMessageAIWordEntity, nullptr},
      {kMessageAIPlayerPost, nullptr},
      {kMessageStartLift, "Start Lift"},
      {kMessageStopLift, "Stop Lift"},
      {kMessageReverseLift, "Reverse Lift"},
      {kMessageLiftOptions, nullptr},
      {kMessageAILiftNodeFlags, nullptr},
      {kMessageGameWord73, nullptr},
      {kMessagePlaySound, nullptr},
      {kMessagePlaySoundOnTarget, nullptr},
      {kMessageCancelSubtitle, "Cancel dialogue subtitle"},
      {kMessageLiftToNode, nullptr},
      {kMessageTeleport, nullptr},
      {kMessageCutsceneSelect, nullptr},
      {kMessageDynamicLightParams, nullptr},
      {kMessageCounterAdd, nullptr},
      {kMessageTimerAddRemaining, nullptr},
      {kMessageConsoleVariable, nullptr},
      {kMessageMixPresetQueue, "Sound Mixer Preset Queue"},
      {kMessageMixPresetUnqueue, "Sound Mixer Preset Unqueue"},
      {kMessageSetReverb, "Set Reverb"},
      {kMessageSpawnEffect, nullptr},
      {kMessageObjectiveReady, "Objective - Ready Objective"},
      {kMessageObjectiveComplete, "Objective - Complete Objective"},
      {kMessageObjectiveFail, "Objective - Fail Objective"},
      {kMessageObjectiveSkip, "Objective - Skip Objective"},
      {kMessageAIEntity99, nullptr},
      {kMessageAILeaveNode, "Synar GS2 - Leave Node"},
      {kMessageAIFlag, nullptr},
      {kMessageAINodeParams, nullptr},
      {kMessageAIWord103, nullptr},
      {kMessageRestoreHealth, "Restore Health"},
      {kMessageAIEntityFlags, nullptr},
      {kMessageAIWord106, nullptr},
      {kMessageDialogueLineEnable, nullptr},
      {kMessageDialogueStop, nullptr},
      {kMessageAIWords110, nullptr},
      {kMessageMoviePlay, "FMV Play"},
      {kMessageMovieStop, "FMV Stop"},
      {kMessageTimerAddDuration, nullptr},
      {kMessageRunOutput, nullptr},
      {kMessageDialogueWord, nullptr},
      {kMessageExplosionPush, nullptr},
      {kMessageExplode, nullptr},
      {kMessageStartCameraShake, "Start Camera Shake"},
      {kMessageStopCameraShake, "Stop Camera Shake"},
      {kMessageAIWords120, nullptr},
      {kMessageSpawnRequest, nullptr},
      {kMessageAIWords122, nullptr},
      {kMessageChildAdd, nullptr},
      {kMessageChildDelete, nullptr},
      {kMessageChildDrop, nullptr},
      {kMessageChildDetach, nullptr},
      {kMessageChildReattach, nullptr},
      {kMessageChildSetValue, nullptr},
      {kMessageSpawnerDestroySpawned, "Spawner - Destroy Spawned"},
      {kMessageRunLinkScripts, nullptr},
      {kMessagePauseFlowgraph, "Pause Flowgraph"},
      {kMessageTimelineAddTime, nullptr},
      {kMessageTimelineAddKeyTime, nullptr},
      {kMessageSpawnerSetMaxInPlay, "Spawner - Set Max In Play"},
      {kMessageSpawnerSetMaxToSpawn, "Spawner - Set Max To Spawn"},
      {kMessageSpawnerResetSpawnCount, "Spawner - Reset Spawn Count"},
      {kMessageObjectiveIncrementCounter, "Objective - Increment Counter"},
      {kMessageObjectiveBeginTimer, "Objective - Begin Timer"},
      {kMessageAchievementEvent, nullptr},
      {kMessageFreeze, "Freeze"},
      {kMessageUnfreeze, "Unfreeze"},
      {kMessageProxyAddTargetRouted, "Proxy Add Target"},
      {kMessageProxyRemoveTargetRouted, "Proxy Remove Target"},
      {kMessageProxySetTargetRouted, "Proxy Set Target"},
      {kMessageObjectiveTimerAdd, nullptr},
      {kMessageObjectiveTimerSet, nullptr},
      {kMessageObjectiveCounterAdd, nullptr},
      {kMessageMarkerFollow, nullptr},
      {kMessageEvaluateExpression, nullptr},
  };
  // Collects the ids from the list; the second loop looks them up and the last check counts them.
  std::set<uint32_t> named;
  for (const KindRow& row : kinds) {
    // insert reports false in second when the id is already present, which catches a row listed
    // twice as well as two kinds with the same number.
    EXPECT_TRUE(named.insert(row.kind).second) << "kind " << row.kind << " named twice";
    MessageTypeInfo* info = MessageTypes_Find(row.kind);
    // An assertion that ends the test, because info is dereferenced right below.
    ASSERT_NE(info, nullptr) << "kind " << row.kind << " is not in the table";
    if (row.displayName) {
      EXPECT_STREQ(info->Name(), row.displayName) << "kind " << row.kind;
    } else {
      // The message streams info->Name() only when the check fails, and then the name is not null.
      EXPECT_EQ(info->Name(), nullptr) << "kind " << row.kind << " is " << info->Name();
    }
  }
  // Asks for every id from 0 to 32767, as a gap in the numbering is simply not found and skipped.
  // An id above that range would go unseen here, but the count below would then no longer match.
  for (uint32_t id = 0; id < 32768; ++id) {
    if (MessageTypes_Find(id)) {
      EXPECT_EQ(named.count(id), 1u) << "table type " << id << " has no kind";
    }
  }
  // All ids in the set are distinct and were found in the table, so an equal count leaves no
  // engine type without a kind.
  EXPECT_EQ(named.size(), kMessageTypesEngineCount);
}

}  // namespace
