// The numbers every library shares about entities: the GUID that stands for
// no entity, and the kinds of entity message (the type word of a message and
// of a message-script entry).
//
// "None" constants of other modules that mean no entity (a player, an owner,
// a source) are defined as kEntityGuidNone where they live. The kinds below
// 32768 are the engine's message table (entity/messages/message_types.cpp,
// which gives each kind's parameter block; the unit test there checks this
// list against it); the game adds its own kinds from 32769
// (game/flow/game_message_kinds.h).
#pragma once
#include <cstdint>

using EntityGuid = uint32_t;
// No entity; passed to a constructor it asks for a new dynamic GUID.
constexpr EntityGuid kEntityGuidNone = 999;

// The engine's message kinds. Comments name the receivers; where the table
// carries a display name, the name here is that name.
enum MessageKind : uint16_t {
  kMessageDestroy = 2,                // every entity: destroy (and replicate)
  kMessageActivate = 3,               // entity base: set active
  kMessageDeactivate = 4,             // entity base: set inactive
  kMessageTrigger = 5,                // triggers and logic blocks: fire
  kMessageEnableOutput = 6,           // script-output blocks: enable an output
  kMessageDisableOutput = 7,          // script-output blocks: disable an output
  kMessagePlayAnimation = 8,          // play an animation (hash, flags, blend, range)
  kMessageSmashGlass = 9,
  kMessageUntrigger = 10,             // triggers: release
  kMessageLock = 11,
  kMessageUnlock = 12,
  kMessageGameWord13 = 13,            // one word, no engine receiver
  kMessageReset = 14,                 // timers, timelines, counters: reset
  kMessageSwitchOn = 15,
  kMessageSwitchOff = 16,
  kMessageTriggerInput = 17,          // template entities: run an input's script
  kMessageTriggerOutput = 18,         // template entities: run an output's script
  kMessageCutsceneStartAt = 19,       // cutscene controllers: play from a time
  kMessageSetInputOn = 20,            // logic blocks: set an input
  kMessageSetInputOff = 21,           // logic blocks: clear an input
  kMessageEnableEvent = 22,           // cutscene controllers: set an event bit
  kMessageDisableEvent = 23,          // cutscene controllers: clear an event bit
  kMessageTimelineEnableKey = 24,     // "Enable": timelines
  kMessageTimelineDisableKey = 25,    // "Disable": timelines
  kMessageTextureAnimation = 26,      // objects: texture-animation index and speed
  kMessageHide = 27,                  // placed objects
  kMessageUnhide = 28,                // placed objects
  kMessageCollisionsOn = 29,          // physical objects
  kMessageCollisionsOff = 30,         // physical objects
  kMessageFullScreenPresetOld = 33,   // rewritten to kMessageFullScreenPreset when read
  kMessageLocalFlag = 38,             // physical objects: local flag bit 0
  kMessageFullScreenPreset = 39,      // system: activate a full-screen effect preset
  kMessageGameHashValue40 = 40,       // a hash and a value, no engine receiver
  kMessageTimerSetElapsed = 43,       // timers: elapsed time; timelines: current time
  kMessageTimerSetDuration = 44,      // timers: duration
  kMessageTimelineSetKeyTime = 45,    // timelines: the time of a key
  kMessagePauseTimer = 46,            // timers and timelines
  kMessageUnpauseTimer = 47,          // timers and timelines
  kMessageCounterSet = 48,            // counters: count := value
  kMessageCounterEnableEntry = 49,    // "Enable": counters
  kMessageCounterDisableEntry = 50,   // "Disable": counters
  kMessageCounterSetThreshold = 51,   // counters: an entry's threshold
  kMessageProxyActivate = 52,         // proxy triggers
  kMessageProxyDeactivate = 53,       // proxy triggers
  kMessageProxyAddTarget = 54,        // proxy triggers
  kMessageProxyRemoveTarget = 55,     // proxy triggers
  kMessageProxySetTarget = 56,        // proxy triggers
  kMessageAIEntity = 58,              // AI message with an entity
  kMessageAIWordEntity = 66,          // AI message with a word and an entity
  kMessageAIPlayerPost = 67,          // AI message the player character posts
  kMessageStartLift = 68,
  kMessageStopLift = 69,
  kMessageReverseLift = 70,
  kMessageLiftOptions = 71,           // lifts: set or clear options
  kMessageAILiftNodeFlags = 72,       // AI lift nodes: enable or disable
  kMessageGameWord73 = 73,            // one word, no engine receiver
  kMessagePlaySound = 74,             // system: a sound event with no source
  kMessagePlaySoundOnTarget = 75,     // system: a sound event on the target
  kMessageCancelSubtitle = 80,        // system: clear the current subtitle
  kMessageLiftToNode = 82,            // lifts: jump or travel to a node
  kMessageTeleport = 83,              // teleporters: teleport an entity
  kMessageCutsceneSelect = 84,        // cutscene controllers: select an item
  kMessageDynamicLightParams = 85,    // dynamic lights: set the parameters
  kMessageCounterAdd = 86,            // counters: count += delta
  kMessageTimerAddRemaining = 87,     // timers: remaining time += value
  kMessageConsoleVariable = 88,       // console-variable entities: re-broadcast
  kMessageMixPresetQueue = 90,        // "Sound Mixer Preset Queue"
  kMessageMixPresetUnqueue = 91,      // "Sound Mixer Preset Unqueue"
  kMessageSetReverb = 92,
  kMessageSpawnEffect = 94,           // game objects: spawn or attach an effect
  kMessageObjectiveReady = 95,        // "Objective - Ready Objective"
  kMessageObjectiveComplete = 96,     // "Objective - Complete Objective"
  kMessageObjectiveFail = 97,         // "Objective - Fail Objective"
  kMessageObjectiveSkip = 98,         // "Objective - Skip Objective"
  kMessageAIEntity99 = 99,            // AI message with an entity
  kMessageAILeaveNode = 100,          // "Synar GS2 - Leave Node": AI message
  kMessageAIFlag = 101,               // AI message with a flag
  kMessageAINodeParams = 102,         // AI nodes: set node parameters by key
  kMessageAIWord103 = 103,            // AI message with a word
  kMessageRestoreHealth = 104,        // physical objects and containers
  kMessageAIEntityFlags = 105,        // AI message with an entity and two flags
  kMessageAIWord106 = 106,            // AI message with a word
  kMessageDialogueLineEnable = 108,   // dialogue controllers: enable a line
  kMessageDialogueStop = 109,         // dialogue controllers: stop the line
  kMessageAIWords110 = 110,           // AI message with two words
  kMessageMoviePlay = 111,            // "FMV Play": movie controllers
  kMessageMovieStop = 112,            // "FMV Stop": movie controllers
  kMessageTimerAddDuration = 113,     // timers: duration += value
  kMessageRunOutput = 114,            // script-output blocks: run an output
  kMessageDialogueWord = 115,         // dialogue controllers
  kMessageExplosionPush = 116,        // physical objects and containers
  kMessageExplode = 117,              // entity manager: set off an explosion
  kMessageStartCameraShake = 118,     // system
  kMessageStopCameraShake = 119,      // system
  kMessageAIWords120 = 120,           // AI message with eight words
  kMessageSpawnRequest = 121,         // spawners (the game replaces the layout)
  kMessageAIWords122 = 122,           // AI message with two words
  kMessageChildAdd = 123,             // game objects: add a child object
  kMessageChildDelete = 124,          // game objects
  kMessageChildDrop = 125,            // game objects
  kMessageChildDetach = 126,          // game objects
  kMessageChildReattach = 127,        // game objects
  kMessageChildSetValue = 128,        // game objects
  kMessageSpawnerDestroySpawned = 129,
  kMessageRunLinkScripts = 130,       // physical objects: named links' scripts
  kMessagePauseFlowgraph = 131,       // logic-graph owners: stop the graph
  kMessageTimelineAddTime = 132,      // timelines: current time += value
  kMessageTimelineAddKeyTime = 133,   // timelines: a key's time += value
  kMessageSpawnerSetMaxInPlay = 135,
  kMessageSpawnerSetMaxToSpawn = 136,
  kMessageSpawnerResetSpawnCount = 137,
  kMessageObjectiveIncrementCounter = 138,
  kMessageObjectiveBeginTimer = 139,
  kMessageAchievementEvent = 140,     // system: dispatch an achievement event
  kMessageFreeze = 141,               // entity core
  kMessageUnfreeze = 142,             // entity core
  kMessageProxyAddTargetRouted = 143,     // "Proxy Add Target": template entities
  kMessageProxyRemoveTargetRouted = 144,  // "Proxy Remove Target": template entities
  kMessageProxySetTargetRouted = 145,     // "Proxy Set Target": template entities
  kMessageObjectiveTimerAdd = 146,    // objectives: timer += value
  kMessageObjectiveTimerSet = 147,    // objectives: set the timer
  kMessageObjectiveCounterAdd = 148,  // objectives: counter total += value
  kMessageMarkerFollow = 149,         // objective markers: follow an entity
  kMessageEvaluateExpression = 150,   // entity base: evaluate the carried tree
};
