// The game-data names the world markers and the tagging manager read: the
// element slots of in-game page 7, the GUI events of their animations, the
// body flags, the tag message and its flag bits. One place for all of them.
#pragma once
#include "foundation/ids/entity_ids.h"
#include <cstdint>

constexpr uint32_t kMarkerPageIndex = 7;
constexpr uint32_t kMarkerSlotOwn = 11, kMarkerSlotSpecial = 12, kMarkerSlotLabel = 13, kMarkerSlotSpecialLabel = 14;
constexpr uint32_t kMarkerSlotEdge = 53, kMarkerSlotSpecialEdge = 54, kMarkerSlotFrame = 55, kMarkerSlotPingEdge = 65;
constexpr uint32_t kMarkerSlotAim = 67, kMarkerSlotVehicle = 71, kMarkerSlotVehicleLabel = 72;
constexpr uint32_t kMarkerSlotVehicleEdge = 73;
constexpr uint16_t kMarkerImageType = 1001;  // the edge arrows are images
constexpr uint32_t kMarkerEventAppear = 22, kMarkerEventDisappear = 21;

constexpr uint32_t kMarkerBodyHasMarker = 0x10u, kMarkerBodyAutoTag = 0x20u, kMarkerBodySpotterCounted = 0x100u;
constexpr uint32_t kPingKindLocal = 501, kPingKindRemote = 502;
constexpr uint32_t kMarkerNoPlayer = kEntityGuidNone;

// Entity classes that carry tag markers.
constexpr uint16_t kTagClassCharacter = 32769;
constexpr uint16_t kTagClassTruck = 32790, kTagClassTank = 32791, kTagClassCar = 32797, kTagClassArmouredCar = 32798;

// The tag message and its payload.
constexpr uint16_t kTagMessageType = 32878;
constexpr uint32_t kTagMessageBytes = 36;
constexpr uint32_t kTagBitTag = 0x1u, kTagBitKeep = 0x2u, kTagBitPing = 0x4u;

// The tagging settings: the "Tagging" blueprint's record for adversarial
// games and the one for all others, and their attributes (each with its
// default below; the sounds and ping effects none).
constexpr const char* kTagSettingsBlueprint = "Tagging";
constexpr const char* kTagSettingsRecord = "tagging";
constexpr const char* kTagSettingsAdversarialRecord = "tagging adversarial";
constexpr const char* kTagAttrRevealTime = "RevealTime";
constexpr const char* kTagAttrLifetime = "TagLifetime";
constexpr const char* kTagAttrCap = "AutoTagCap";
constexpr const char* kTagAttrWindow = "TagKillWindow";
constexpr const char* kTagAttrRevealAll = "RevealAllTime";
constexpr const char* kTagAttrAppearSound = "AppearSound";
constexpr const char* kTagAttrDisappearSound = "DisappearSound";
constexpr const char* kTagAttrPingEffect = "PingEffect";
constexpr const char* kTagAttrRemotePingEffect = "RemotePingEffect";
// A ping's effect: its spawn kind and owner argument.
constexpr uint16_t kPingEffectKind = 15;
constexpr uint32_t kPingEffectOwner = kEntityGuidNone;

// The tagging settings' defaults.
constexpr float kTagDefaultRevealTime = 1.0f, kTagDefaultLifetime = 5.0f, kTagDefaultWindow = 10.0f;
constexpr float kTagDefaultRevealAll = 120.0f;
constexpr int32_t kTagDefaultCap = 5;
constexpr float kTagDistanceExponent = 1.05f;

// The tag information rows' texts, all of the "Menu" table: a class
// record of the tagging blueprint (keyed by the class hash) names its
// class's text; the awareness
// row has one text for each alert state 0 to 3 and the distance row one
// format of a float.
constexpr uint32_t kTagTextTable = 0x0033155Fu;  // "Menu"
constexpr const char* kTagAttrClassText = "ClassText";
constexpr const char* kTagAlertTexts[4] = {"hud_tag_unaware", "hud_tag_suspicious", "hud_tag_searching",
                                          "hud_tag_alerted"};
constexpr const char* kTagDistanceText = "hud_tag_distance";
// The HUD class a target's blueprint names (a name hash), and the class of
// a marker whose target names none.
constexpr const char* kTagAttrTargetClass = "HudClass";
constexpr const char* kTagDefaultClass = "soldier";

// The tag action of the player controller, the statistic a tag counts and
// the tutorial prompt it retires.
constexpr uint32_t kTagAction = 33;
constexpr int32_t kTagStatTags = 1;
constexpr uint32_t kTagTutorialPrompt = 3;
// The tag and untag action prompts, the view state of the binoculars and
// the tactical blueprint's switch of the tag prompt (a bool, on by default).
constexpr uint32_t kTagPromptTag = 3, kTagPromptUntag = 81;
constexpr uint32_t kTagViewScope = 3, kTagViewBinoculars = 4;
constexpr uint32_t kTagScopePage = 2, kTagBinocularsPage = 6;
// The ping action, the co-op spotter's role and the statistic of the
// spotter's first tag of a body.
constexpr uint32_t kTagPingAction = 58;
constexpr uint32_t kTagSpotterRole = 1;
constexpr int32_t kTagStatSpotterTags = 26;
constexpr const char* kTagPromptSwitch = "ShowTaggingPrompt";
