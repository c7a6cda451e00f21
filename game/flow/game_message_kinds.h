// The game's kinds of entity and system message, 32769 and up (the engine's
// kinds below 32768 are in foundation/ids/entity_ids.h). The kinds up to
// 32820 that level message scripts carry have parameter blocks in the
// game's message table (game/entities/messages/game_message_types.cpp;
// its unit test checks this list against it).
//
// A number that is also an entity class id (32781 is this list's stance
// message and the trap's class) is named here only as a message; the class
// keeps its own name where the class is declared.
#pragma once
#include <cstdint>

enum GameMessageKind : uint16_t {
  kGameMsgCheckpointRequest = 32769,   // system: the level asks for a checkpoint save
  kGameMsgScriptRelay32770 = 32770,   // system: relayed to every machine, no game receiver
  kGameMsgScriptRelay32771 = 32771,   // system: relayed to every machine, no game receiver
  kGameMsgScriptOnly32772 = 32772,    // level scripts only, no game receiver
  kGameMsgScriptOnly32773 = 32773,    // level scripts only, no game receiver
  kGameMsgLevelEnd = 32774,            // system: the level's end record (a player body's death, a won level)
  kGameMsgSquadMembership = 32776,     // squads: join or leave {flag, member}
  kGameMsgAIMakeAware = 32777,         // brains and sensors: {sense, kind, entity, ...} makes aware
  kGameMsgAIForget = 32778,            // brains and sensors: forget an entity
  kGameMsgAITargetFilter = 32779,      // brains: the scripted target filter {polarity, mode, value, reference}
  kGameMsgAIAlertState = 32780,        // brains: {state, reveal mode}
  kGameMsgStance = 32781,              // bodies: {weapon class, stance, flag 5 and its present bytes}
  kGameMsgSquadManTurret = 32784,      // squads: man the turret the payload names
  kGameMsgSquadLeaveTurret = 32785,    // squads: the gunner leaves its turret
  kGameMsgTurretRelease = 32786,       // turrets: released by their user
  kGameMsgTakeItem = 32787,            // bodies: show the weapon item in hand
  kGameMsgStowItem = 32788,            // bodies: the weapon item ready, not in hand
  kGameMsgAIControlPlayer = 32789,     // the player's Character: a brain drives its body
  kGameMsgPlayerControlReturn = 32790, // the player's Character: the player drives again
  kGameMsgVehicleDrive = 32791,        // vehicles: drive on
  kGameMsgVehicleHalt = 32792,         // vehicles: halt (pending while halt-immediately is clear)
  kGameMsgVehicleReleaseOccupants = 32793,  // vehicles: the seats the payload word names get out
  kGameMsgSquadRoleLimit = 32794,      // squads: a role's limit
  kGameMsgTakeAnchor = 32795,          // Characters and squads: take the anchor point the payload names
  kGameMsgLeaveAnchor = 32796,         // Characters: leave the anchor point
  kGameMsgHudPromptShow = 32797,       // {prompt id, timed, priority, text table, text key}
  kGameMsgHudPromptRetire = 32798,     // {prompt id}
  kGameMsgAIShootAtMarker = 32799,     // vehicle brains: {GUID, flag} sets the shoot-at marker
  kGameMsgScriptOnly32800 = 32800,    // level scripts only, no game receiver
  kGameMsgEmerge = 32801,              // bodies and tanks: the commander comes up out of the hatch
  kGameMsgUnemerge = 32802,            // bodies and tanks: the commander goes back down
  kGameMsgVehicleStopNode = 32803,     // vehicles: the node to stop at
  kGameMsgSetHealth = 32804,           // game entities: the set-health request
  kGameMsgTagRequest = 32805,          // game entities: a member asks the host to tag
  kGameMsgVehicleMaxSpeed = 32806,     // vehicles: {speed, now}
  kGameMsgBlockActions = 32807,        // player bodies: block the actions of an 80-bit mask
  kGameMsgUnblockActions = 32808,      // player bodies: unblock them
  kGameMsgLookAt = 32809,              // player bodies: {target, cone, follow}
  kGameMsgClearLookAt = 32810,         // player bodies
  kGameMsgGrantItem = 32811,           // bodies: a weapon or item of the blueprints the key names
  kGameMsgScriptEntries = 32812,       // level scripts: a count, three words and up to 15 entries
  kGameMsgStatistic36 = 32813,        // counts the profile's statistic 36
  kGameMsgVehiclePreferredSpline = 32814,  // vehicles: the spline preferred once
  kGameMsgVehicleHaltNow = 32815,      // vehicles: halt-immediately on
  kGameMsgVehicleHaltLater = 32816,    // vehicles: halt-immediately off
  kGameMsgScriptOnly32817 = 32817,    // level scripts only, no game receiver
  kGameMsgScriptValue = 32818,         // game entities: the 32-bit value replicated to the body
  kGameMsgHeartRateRest = 32819,       // player bodies: rate and target back to the resting rate
  kGameMsgScriptWord32820 = 32820,     // one word, no game receiver
  kGameMsgPlayerStatePlain = 32822,    // a remote player's state, plain
  kGameMsgPlayerStatePacked = 32823,   // the same, bit-packed
  kGameMsgPlayerAnnounce = 32824,      // player-info records: the player's Character exists
  kGameMsgIncapacitate = 32825,        // bodies: {phase}: down or up
  kGameMsgReviveStart = 32826,         // Characters: {target} a reviver starts
  kGameMsgReviveStop = 32827,          // Characters: the reviver stops
  kGameMsgReviveDone = 32828,          // Characters and bodies: revived
  kGameMsgReviveGetUp = 32829,         // bodies: the revived body gets up
  kGameMsgHostStarted = 32832,         // system: the host has started the game
  kGameMsgSpawnRequest = 32833,        // player-info records: a player asks to spawn
  kGameMsgThrowRequest = 32834,        // Characters: the thrower's request, 60 bytes
  kGameMsgProjectileLaunch = 32835,    // Characters and projectiles: the launch, 56 bytes
  kGameMsgCharacterQuiet = 32836,      // Characters: taken without effect
  kGameMsgLookBlend = 32837,           // bodies: the look blend value
  kGameMsgItemSubState = 32838,        // weapon holders: an item's sub-state
  kGameMsgItemRequest = 32839,         // weapon holders: an item's request
  kGameMsgItemAction = 32840,          // weapon holders: an item's action
  kGameMsgItemUse = 32841,             // weapon holders: an item's use
  kGameMsgItemFire = 32842,            // weapon holders: the fired firearm's ammunition word
  kGameMsgItemUseValues = 32843,       // Characters: a plain item's use values
  kGameMsgWeaponQuietA = 32847,        // weapon holders: taken by the weapon, without effect
  kGameMsgWeaponQuietB = 32848,        // weapon holders: taken by the weapon, without effect
  kGameMsgSlotSwitch = 32849,          // weapon holders
  kGameMsgSlotSwitchNow = 32850,       // weapon holders
  kGameMsgSlotSelect = 32851,          // weapon holders
  kGameMsgSlotSelectNow = 32852,       // weapon holders
  kGameMsgSlotGive = 32853,            // weapon holders: an item given
  kGameMsgItemEmptied = 32854,         // weapon holders: {item, owner} the item is emptied (hit in the hand)
  kGameMsgDamageRaw = 32855,           // game entities: a damage record, raw
  kGameMsgDamagePacked = 32856,        // the same, bit-packed
  kGameMsgBodyHitRaw = 32857,          // bodies: the result of a hit, raw (offline)
  kGameMsgBodyHitPacked = 32858,       // the same, bit-packed (network games)
  kGameMsgImpactRaw = 32859,           // system: an impact's effects, this machine's raw copy
  kGameMsgImpactPacked = 32860,        // the same, bit-packed
  kGameMsgAreaDamageRaw = 32861,       // system: an area-damage request to the host, raw
  kGameMsgAreaDamagePacked = 32862,    // the same, bit-packed
  kGameMsgShotTraceRaw = 32863,        // system: a shot's trace effect, raw
  kGameMsgShotTracePacked = 32864,     // the same, bit-packed
  kGameMsgStartTime = 32865,           // system: the level timer's start
  kGameMsgRestart = 32866,             // system and player-info records: {reason} restart or go on
  kGameMsgCoopAnswer = 32867,          // system and player-info records: {kind, answer}
  kGameMsgScopeGlint = 32872,          // weapon holders: a rifle's scope glint
  kGameMsgPlaySound = 32873,           // bodies: {sound, has point, point, volume} for the local player
  kGameMsgNearMiss = 32874,            // bodies: the near-miss sound and the shooter
  kGameMsgHitInfoPacked = 32875,       // bodies: the contact effect at a hit, bit-packed
  kGameMsgHitInfoRaw = 32876,          // the same, this machine's raw copy
  kGameMsgTrapPlaced = 32877,          // Characters: a trap item's charge placed
  kGameMsgTagState = 32878,            // game entities: {GUID, 999, six words, flags} the tag state
  kGameMsgPickupTaken = 32880,         // a pickup taken: its sound, its goods on every machine
  kGameMsgCorpseSearched = 32881,      // Characters: the corpse has been searched
  kGameMsgDismountClip = 32882,        // bodies: the dismount animation
  kGameMsgVehicleDoor = 32883,         // vehicle bodies: {animation, side, rear}
  kGameMsgDismountMoves = 32884,       // bodies: stand, walk, jump and land of a dismount
  kGameMsgDismountSideJump = 32885,    // bodies: the side jump and land of a dismount
  kGameMsgTankCommanderSetup = 32886,  // bodies: the tank commander's four animations
  kGameMsgVehicleStopped = 32887,      // vehicles: the route's end reached
  kGameMsgFacialAnim = 32888,          // bodies: start a facial animation
  kGameMsgWeakPointDestroyed = 32889,  // vehicle bodies: destroyed at a weak point {index, attacker, owner}
  kGameMsgDestroyed = 32890,           // vehicle bodies: destroyed {direction, attacker, owner}
  kGameMsgVehicleStarting = 32891,     // vehicles: a route starts
  kGameMsgKilledInVehicle = 32892,     // bodies: killed with their vehicle
  kGameMsgShotSummary = 32893,         // the kill notice: a player's shot, 36 bytes
  kGameMsgCorpseClaim = 32894,         // bodies: {claimer} a corpse is claimed
  kGameMsgOtherItem = 32895,           // bodies: poll the weapon item
  kGameMsgSearchStart = 32896,         // search triggers: {actor} a search starts
  kGameMsgSearchStop = 32897,          // search triggers: the search stops
  kGameMsgAIWalkerHold = 32898,        // brains: end the walk unless the animation holds it
  kGameMsgBulletCamShot = 32899,       // system: a peer's shared bullet-camera shot
  kGameMsgRespawnPlace = 32900,        // bodies: placed at a respawn, 28 bytes
  kGameMsgTakedownCopy = 32901,        // Characters: the reliable copy of a takedown
  kGameMsgBulletCamRemaining = 32902,  // Characters: the shot's added revive delay
  kGameMsgDeathNotice = 32903,         // bodies: stop the body's sounds
  kGameMsgJoinRequest = 32904,         // system: a joiner asks the host
  kGameMsgJoinAnswer = 32905,          // system: the host's answer
  kGameMsgShotScore = 32910,           // system: the HUD's first shot-score handler
  kGameMsgShotScoreTotal = 32911,      // system: the HUD's second
  kGameMsgTeamCall = 32913,            // bodies: a HUD call to the team
  kGameMsgAmmoResyncA = 32915,         // weapon holders: the ammunition word whatever its age
  kGameMsgAmmoResyncB = 32916,         // weapon holders: the same
  kGameMsgHostLevelReady = 32918,      // system: the host's level is ready
  kGameMsgLanScores = 32919,           // system: a LAN match's score table, from the host
};
