// The tagging manager: tags by class with the automatic-tag flag, the
// looked-at panel's cooldown and seeded reveal order, the tag message's
// bytes, and the checks on messages from other machines.
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "foundation/time/random.h"
#include "game/entities/base/game_entity_body.h"
#include "game/entities/base/game_entity_queries.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/profile/stats_block.h"
#include "game/flow/services/game_multiplayer_server_settings.h"
#include "hud/markers/hud_marker.h"
#include "hud/markers/marker_data.h"
#include "hud/markers/tagging.h"
#include "network/base/net_message.h"
#include "hud/prompts/hud_prompts.h"
#include "game/flow/profile/profile.h"
#include "game/entities/players/player_info.h"
#include "foundation/text/name_hash.h"
#include "resources/blueprint.h"
#include "resources/tests/model_test_support.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"

namespace {

// What the optics look at in the tests' frames.
uint32_t g_aimed = 999;
uint32_t Aimed() { return g_aimed; }

class TaggingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedRandom = *Random_ForThisThread();
    Tagging_Create(&manager, 3);
    g_aimed = 999;
    Tagging_SetAimSource(&Aimed);
  }
  void TearDown() override {
    Tagging_SetAimSource(nullptr);
    Tagging_Reset(&manager);
    Tagging_State() = TaggingState{};
    for (GameEntityBody* b : bodies) delete b;
    *Random_ForThisThread() = savedRandom;
  }
  GameEntityBody* Body(uint16_t cls, uint32_t id) {
    bodies.push_back(new GameEntityBody(cls, id));
    return bodies.back();
  }
  // Steps while aiming at `target`; answers the panel's rows in the order
  // they were revealed (0..5 for rows 1..6).
  std::vector<int> Look(uint32_t target, int frames, float dt) {
    std::vector<int> order;
    g_aimed = target;
    for (int f = 0; f < frames; ++f) {
      bool before[6];
      std::memcpy(before, Tagging_State().rowShown, sizeof(before));
      Tagging_Update(&manager, dt);
      for (int r = 0; r < 6; ++r)
        if (Tagging_State().rowShown[r] && !before[r]) order.push_back(r);
    }
    return order;
  }
  TaggingManager manager;
  Random savedRandom;
  std::vector<GameEntityBody*> bodies;
};

TEST_F(TaggingTest, TagsByClassAndMarksAutomaticTags) {
  GameEntityBody* truck = Body(kTagClassTruck, 40);
  GameEntityBody* tank = Body(kTagClassTank, 41);
  GameEntityBody* remote = Body(kTagClassTank, 42);
  ASSERT_NE(Tagging_TagEntityById(&manager, 40, 999, false, false), nullptr);
  EXPECT_TRUE(truck->bodyFlags & kMarkerBodyAutoTag);
  ASSERT_NE(Tagging_TagEntityById(&manager, 41, 3, false, true), nullptr);
  EXPECT_FALSE(tank->bodyFlags & kMarkerBodyAutoTag);
  HudMarker* r = Tagging_TagEntityById(&manager, 42, 5, true, false);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->remote, 1);
  EXPECT_FALSE(remote->bodyFlags & kMarkerBodyAutoTag);
  // A second tag of a marked body changes nothing.
  EXPECT_EQ(Tagging_TagEntityById(&manager, 40, 3, false, true), nullptr);
  EXPECT_TRUE(truck->bodyFlags & kMarkerBodyAutoTag);
  EXPECT_EQ(Tagging_TagEntityById(&manager, 77, 3, false, true), nullptr);  // no body
  Tagging_Untag(41);
  EXPECT_EQ(MarkerRegistry_Find(41), nullptr);
  uint8_t automatic = 9;
  uint32_t tagger = 0;
  ASSERT_TRUE(Tagging_FindTag(40, &automatic, &tagger));
  EXPECT_EQ(automatic, 1);
  EXPECT_EQ(tagger, 999u);
  float age = -1.0f;
  EXPECT_TRUE(Tagging_MarkerAge(40, &age));
  EXPECT_EQ(age, 0.0f);
  EXPECT_FALSE(Tagging_FindTag(41, &automatic, &tagger));
  Tagging_UntagOwnedBy(5);
  EXPECT_EQ(HudMarkerRegistry_Count(), 1u);
}

TEST_F(TaggingTest, PanelWaitsOutTheCooldownThenRevealsRowFiveFirst) {
  Body(kTagClassTank, 40);
  Tagging_TagEntityById(&manager, 40, 3, false, true);
  const float dt = 1.0f / 60.0f;
  // The first look is a change of the looked-at tag: 0.5 s with an empty panel.
  EXPECT_TRUE(Look(40, 30, dt).empty());
  EXPECT_FALSE(Tagging_State().lookingAtTag);
  Random_Seed(1234, 5678);
  const std::vector<int> order = Look(40, 90, dt);
  EXPECT_TRUE(Tagging_State().lookingAtTag);
  ASSERT_EQ(order.size(), 6u);
  EXPECT_EQ(order[0], 4);
  // The same seed gives the same order.
  Tagging_ClearPanel();
  Random_Seed(1234, 5678);
  EXPECT_EQ(Look(40, 90, dt), order);
  // Looking away clears the panel.
  Look(999, 1, dt);
  EXPECT_EQ(Tagging_State().rowsRevealed, 0);
}

TEST_F(TaggingTest, LookingFromOneTagToAnotherRestartsTheCooldown) {
  Body(kTagClassTank, 40);
  Body(kTagClassTank, 41);
  Tagging_TagEntityById(&manager, 40, 3, false, true);
  Tagging_TagEntityById(&manager, 41, 3, false, true);
  const float dt = 0.1f;
  Look(40, 10, dt);
  EXPECT_GT(Tagging_State().rowsRevealed, 0);
  Look(41, 1, dt);
  EXPECT_NEAR(Tagging_State().lookCooldown, 0.4f, 1e-6f);
  EXPECT_EQ(Tagging_State().rowsRevealed, 0);
  EXPECT_TRUE(Look(41, 5, dt).empty());
  EXPECT_FALSE(Look(41, 2, dt).empty());
}

TEST_F(TaggingTest, MessageBytes) {
  struct Case {
    TagMessage m;
    uint32_t flags;
  };
  TagMessage tag{6000, 3, {}, {}, kTagBitTag | kTagBitKeep};
  TagMessage untag{6000, 3, {}, {}, 0};
  TagMessage ping{999, 3, {1, 2, 3}, {0, 1, 0}, kTagBitTag | kTagBitKeep | kTagBitPing};
  const Case cases[] = {{tag, 3u}, {untag, 0u}, {ping, 7u}};
  for (const Case& c : cases) {
    uint8_t bytes[36];
    TagMessage_Write(c.m, bytes);
    uint32_t words[9];
    std::memcpy(words, bytes, 36);
    EXPECT_EQ(words[0], c.m.entity);
    EXPECT_EQ(words[1], 3u);
    EXPECT_EQ(words[8], c.flags);
    float pos[3];
    std::memcpy(pos, bytes + 8, 12);
    EXPECT_EQ(pos[2], c.m.position.z);
    TagMessage back;
    ASSERT_TRUE(TagMessage_Read(bytes, 36, &back));
    EXPECT_EQ(back.flags, c.flags);
  }
}

TEST_F(TaggingTest, MessagesFromOtherMachinesAreChecked) {
  Body(kTagClassTank, 40);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  TagAcceptance host;  // this machine hosts
  TagAcceptance client;
  client.host = false;
  client.hostPlayerId = 1;
  struct Case {
    TagMessage m;
    uint32_t sender;
    const TagAcceptance* rules;
    bool accepted;
  };
  const TagMessage tag{40, 5, {}, {}, kTagBitTag | kTagBitKeep};
  const TagMessage badPing{999, 5, {nan, 0, 0}, {0, 1, 0}, 7};
  const TagMessage badNormal{999, 5, {0, 0, 0}, {0, INFINITY, 0}, 7};
  const TagMessage ping{999, 5, {1, 0, 0}, {0, 1, 0}, 7};
  const TagMessage noPingBit{999, 5, {}, {}, kTagBitTag};
  const Case cases[] = {
      {tag, 5, &host, true},         // the tagger's own machine
      {tag, 6, &host, false},        // a stranger naming another player
      {tag, kNetMachineLocal, &host, true},  // the host's server relays a member's
      {tag, 1, &client, true},       // the host relays it
      {tag, 5, &client, false},      // a member is not the host
      {badPing, 5, &host, false},    {badNormal, 5, &host, false},
      {ping, 5, &host, true},        {noPingBit, 5, &host, false},
  };
  for (const Case& c : cases) {
    uint8_t bytes[36];
    TagMessage_Write(c.m, bytes);
    EXPECT_EQ(Tagging_OnMessage(bytes, 36, c.sender, *c.rules), c.accepted) << c.m.entity << " from " << c.sender;
    Tagging_UntagAll();
  }
  uint8_t bytes[36];
  TagMessage_Write(tag, bytes);
  EXPECT_FALSE(Tagging_OnMessage(bytes, 35, 5, host));  // short: dropped whole
  EXPECT_EQ(HudMarkerRegistry_Count(), 0u);
  EXPECT_TRUE(Tagging_OnMessage(bytes, 36, 5, host));
  HudMarker* m = MarkerRegistry_Find(40);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->remote, 1);
  EXPECT_EQ(m->owner, 5u);
}

TEST_F(TaggingTest, RemotePingReplacesTheRemotePing) {
  HudMarker* first = Tagging_OnRemotePing(Vec3{1, 0, 0}, Vec3{0, 1, 0});
  ASSERT_NE(first, nullptr);
  HudMarker* second = Tagging_OnRemotePing(Vec3{2, 0, 0}, Vec3{0, 1, 0});
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(PingMarkerRegistry_Find(kPingKindRemote), second);
  EXPECT_EQ(second->position.x, 2.0f);
  EXPECT_EQ(HudMarkerRegistry_Count(), 1u);
}

}  // namespace

namespace {

// Game type 1 with two enemies left: the bodies carrying the automatic-tag
// flag are tagged again once their markers are gone; the reveal-all
// countdown runs out once.

// A body that answers it is an enemy of the local player's team, as the
// rules ask it (with the flag set).
struct HostileBody : GameEntityBody {
  // The most-derived class builds the core.
  HostileBody(uint16_t cls, uint32_t id) : EntityCore(cls, id), GameEntityBody(cls, id) {}
  bool IsHostileToLocalPlayer(bool flag) override { return flag; }
};

TEST_F(TaggingTest, GameTypeOneTagsTheLastEnemies) {
  const uint32_t savedType = GameType_Current();
  GameType_Set(1);
  GameEntity_SetRemainingHostileEnemies(2);
  GameEntityBody* flagged = Body(kTagClassCharacter, 60);
  GameEntityBody* plain = Body(kTagClassCharacter, 61);
  GameEntityBody* dead = Body(kTagClassCharacter, 62);
  bodies.push_back(new HostileBody(kTagClassCharacter, 63));
  GameEntityBody* hostile = bodies.back();
  hostile->health = 100.0f;
  bodies.push_back(new HostileBody(kTagClassTank, 64));  // a wreck: health 0
  flagged->health = plain->health = 100.0f;
  flagged->bodyFlags |= kMarkerBodyAutoTag;
  dead->bodyFlags |= kMarkerBodyAutoTag;
  Tagging_State().revealAllCountdown = 1.0f;
  Tagging_Update(&manager, 0.5f);
  EXPECT_NE(MarkerRegistry_Find(60), nullptr);
  EXPECT_EQ(MarkerRegistry_Find(61), nullptr);
  EXPECT_EQ(MarkerRegistry_Find(62), nullptr);
  EXPECT_EQ(MarkerRegistry_Find(60)->owner, 999u);
  // Untagged, it comes back on the next step.
  Tagging_Untag(60);
  Tagging_Update(&manager, 0.1f);
  EXPECT_NE(MarkerRegistry_Find(60), nullptr);
  EXPECT_FALSE(Tagging_State().revealAllDue);
  EXPECT_EQ(MarkerRegistry_Find(63), nullptr) << "no flag 0x20: not one of the last enemies";
  // The countdown runs out: reveal-all is due, and done once; it tags the
  // hostile body automatically, never the others.
  Tagging_Update(&manager, 0.5f);
  EXPECT_TRUE(Tagging_State().revealAllDue);
  EXPECT_TRUE(Tagging_State().revealAllDone);
  ASSERT_NE(MarkerRegistry_Find(63), nullptr);
  EXPECT_EQ(MarkerRegistry_Find(63)->owner, 999u);
  EXPECT_TRUE(hostile->bodyFlags & kMarkerBodyAutoTag);
  EXPECT_EQ(MarkerRegistry_Find(61), nullptr);
  EXPECT_EQ(MarkerRegistry_Find(64), nullptr) << "a wreck is not taggable";
  GameEntity_SetRemainingHostileEnemies(0);
  GameType_Set(savedType);
}

}  // namespace

namespace {

// Holding the button tags once; releasing and pressing again untags; an
// automatic tag is the player's to keep; a tag counts its statistic once.
TEST_F(TaggingTest, TagActionActsOncePerPress) {
  const StatsBlock savedLevel = Stats_LevelBlock();
  StatsBlock savedKinds[4];
  for (uint32_t i = 0; i < 4; ++i) savedKinds[i] = Stats_ProfileBlock(i);
  Body(kTagClassTank, 40);
  GameEntityBody* automatic = Body(kTagClassTank, 41);
  const uint32_t before = Stats_LevelBlock().counters[kTagStatTags];
  manager.aimTarget = 40;
  Tagging_ApplyTagAction(&manager, 0.0f);  // released: the latch is set
  for (int i = 0; i < 5; ++i) Tagging_ApplyTagAction(&manager, 1.0f);
  EXPECT_NE(MarkerRegistry_Find(40), nullptr);
  EXPECT_EQ(Stats_LevelBlock().counters[kTagStatTags], before + 1);
  Tagging_ApplyTagAction(&manager, 0.0f);
  Tagging_ApplyTagAction(&manager, 1.0f);
  EXPECT_EQ(MarkerRegistry_Find(40), nullptr);
  // An automatic tag stays.
  Tagging_TagEntityById(&manager, 41, 999, false, false);
  ASSERT_TRUE(automatic->bodyFlags & kMarkerBodyAutoTag);
  manager.aimTarget = 41;
  Tagging_ApplyTagAction(&manager, 0.0f);
  Tagging_ApplyTagAction(&manager, 1.0f);
  EXPECT_NE(MarkerRegistry_Find(41), nullptr);
  Stats_LevelBlock() = savedLevel;
  for (uint32_t i = 0; i < 4; ++i) Stats_ProfileBlock(i) = savedKinds[i];
}

// The game settings with the tagging switch as a test sets it.
class TaggingSwitch : public GameMultiplayerServerSettings {
 public:
  bool ServerSettings_Tagging() override { return on; }
  bool on = true;
};

// With the game settings' switch off nothing is tagged, by the player's
// press, another machine's message or the game's own tags, and the step
// leaves the markers as they are; switched on again, all of it works.
TEST_F(TaggingTest, TheSwitchOffStopsTagsAndTheStep) {
  GameMultiplayerServerSettings* saved = GameMultiplayerServerSettings_Get();
  TaggingSwitch settings;
  GameMultiplayerServerSettings_Install(&settings);
  Body(kTagClassTank, 40);
  Body(kTagClassTank, 41);
  ASSERT_NE(Tagging_TagEntityById(&manager, 41, 3, false, true), nullptr);
  settings.on = false;
  EXPECT_EQ(Tagging_TagEntityById(&manager, 40, 999, false, false), nullptr);
  EXPECT_EQ(Tagging_TagEntityById(&manager, 40, 5, true, true), nullptr);
  manager.aimTarget = 40;
  Tagging_ApplyTagAction(&manager, 0.0f);
  Tagging_ApplyTagAction(&manager, 1.0f);
  EXPECT_EQ(MarkerRegistry_Find(40), nullptr);
  // The step stands still: the tag it would age out stays, the aim is not
  // looked for.
  g_aimed = 40;
  manager.aimTarget = 999;
  for (int i = 0; i < 600; ++i) Tagging_Update(&manager, 1.0f / 60.0f);
  EXPECT_EQ(manager.aimTarget, 999u);
  EXPECT_NE(MarkerRegistry_Find(41), nullptr);
  settings.on = true;
  Tagging_Update(&manager, 1.0f / 60.0f);
  EXPECT_EQ(manager.aimTarget, 40u);
  EXPECT_NE(Tagging_TagEntityById(&manager, 40, 3, false, true), nullptr);
  GameMultiplayerServerSettings_Install(saved);
}

}  // namespace

namespace {

bool PromptQueued(uint32_t id) {
  for (const HudPromptEntry* e = HudPrompt_Manager()->actionHead; e; e = e->next)
    if (e->promptId == int32_t(id)) return true;
  return false;
}

// The binoculars' aim target offers its prompt: the tag tutorial while it
// is unseen, else "tag"; the player's own tag offers "untag", never in
// adversarial games; an automatic tag offers nothing.
TEST_F(TaggingTest, TheAimTargetOffersTagOrUntag) {
  const ProfileProgress saved = Profile_Get().progress;
  ProfileProgress_Reset(Profile_Get().progress);
  Profile_Get().progress.tutorialsEnabled = 1;
  HudPrompt_Create();
  Body(kTagClassTank, 50);
  Body(kTagClassTank, 51);
  manager.aimTarget = 50;
  Tagging_OfferAimPrompt(&manager);
  ASSERT_NE(HudPrompt_Manager()->tutorial, nullptr);
  EXPECT_EQ(HudPrompt_Manager()->tutorial->promptId, int32_t(kTagTutorialPrompt));
  EXPECT_FALSE(PromptQueued(kTagPromptTag));
  HudPrompt_Destroy();
  HudPrompt_Create();
  Profile_Get().progress.tutorialsEnabled = 0;
  Tagging_OfferAimPrompt(&manager);
  Tagging_OfferAimPrompt(&manager);
  EXPECT_TRUE(PromptQueued(kTagPromptTag));
  EXPECT_EQ(HudPrompt_Manager()->actionCount, 1) << "offered once while it shows";
  HudPrompt_Destroy();
  HudPrompt_Create();
  Tagging_TagEntityById(&manager, 50, 3, false, true);
  Tagging_OfferAimPrompt(&manager);
  EXPECT_TRUE(PromptQueued(kTagPromptUntag));
  HudPrompt_Destroy();
  HudPrompt_Create();
  const bool wasAdversarial = GameType_IsAdversarial(), wasCompetitive = GameType_IsCompetitiveCoop();
  GameType_ApplyFlags(4);
  Tagging_OfferAimPrompt(&manager);
  EXPECT_EQ(HudPrompt_Manager()->actionCount, 0);
  GameType_ApplyFlags(wasAdversarial ? 4 : wasCompetitive ? 0 : 3);
  Tagging_TagEntityById(&manager, 51, 999, false, false);
  manager.aimTarget = 51;
  Tagging_OfferAimPrompt(&manager);
  EXPECT_EQ(HudPrompt_Manager()->actionCount, 0);
  EXPECT_EQ(HudPrompt_Manager()->tutorial, nullptr);
  HudPrompt_Destroy();
  Profile_Get().progress = saved;
}

// What the aim ray may stop on: running vehicles of the four classes and
// characters with health left; a dead or stopped body, or another class,
// is passed over.
TEST_F(TaggingTest, OnlyLiveRunningTargetsAreTaggable) {
  struct Case {
    uint16_t cls;
    float health;
    uint8_t state;
    bool taggable;
  } cases[] = {
      {kTagClassTank, 100.0f, 1, true},  {kTagClassTruck, 1.0f, 1, true},  {kTagClassArmouredCar, 0.0f, 1, false},
      {kTagClassCar, 100.0f, 0, false}, {32770, 100.0f, 1, false},
  };
  uint32_t id = 70;
  for (const Case& c : cases) {
    GameEntityBody* b = Body(c.cls, id++);
    b->health = c.health;
    b->ownState = c.state;
    EXPECT_EQ(Tagging_IsTaggableBody(b), c.taggable) << c.cls << " " << c.health;
  }
  EXPECT_FALSE(Tagging_IsTaggableBody(nullptr));
  // Without a ray to cast along nothing is hit.
  EXPECT_FALSE(Tagging_TraceTarget(Vec3{0, 0, 0}, Vec3{0, 0, 0}, &manager));
  EXPECT_EQ(manager.aimTarget, 999u);
}

}  // namespace

namespace {

// In co-op play the spotter's first tag of a body counts its statistic
// once (flag 0x100 remembers it); the other role counts only tags.
TEST_F(TaggingTest, TheSpottersFirstTagOfABodyCountsOnce) {
  const StatsBlock savedLevel = Stats_LevelBlock();
  StatsBlock savedKinds[4];
  for (uint32_t i = 0; i < 4; ++i) savedKinds[i] = Stats_ProfileBlock(i);
  const bool wasSingle = GameType_IsSinglePlayer();
  const bool wasAdversarial = GameType_IsAdversarial(), wasCompetitive = GameType_IsCompetitiveCoop();
  GameType_SetSinglePlayer(false);
  GameType_ApplyFlags(0);
  PlayerInfo* me = new PlayerInfo(3);
  me->role = 1;
  GameEntityBody* tank = Body(kTagClassTank, 45);
  const uint32_t tags = Stats_LevelBlock().counters[kTagStatTags];
  const uint32_t spotted = Stats_LevelBlock().counters[kTagStatSpotterTags];
  manager.aimTarget = 45;
  for (int press = 0; press < 3; ++press) {  // tag, untag, tag
    Tagging_ApplyTagAction(&manager, 0.0f);
    Tagging_ApplyTagAction(&manager, 1.0f);
  }
  EXPECT_NE(MarkerRegistry_Find(45), nullptr);
  EXPECT_TRUE(tank->bodyFlags & kMarkerBodySpotterCounted);
  EXPECT_EQ(Stats_LevelBlock().counters[kTagStatTags], tags + 2);
  EXPECT_EQ(Stats_LevelBlock().counters[kTagStatSpotterTags], spotted + 1);
  me->role = 2;
  Body(kTagClassTank, 46);
  manager.aimTarget = 46;
  Tagging_ApplyTagAction(&manager, 0.0f);
  Tagging_ApplyTagAction(&manager, 1.0f);
  EXPECT_NE(MarkerRegistry_Find(46), nullptr);
  EXPECT_EQ(Stats_LevelBlock().counters[kTagStatSpotterTags], spotted + 1);
  delete me;
  GameType_ApplyFlags(wasAdversarial ? 4 : wasCompetitive ? 0 : 3);
  GameType_SetSinglePlayer(wasSingle);
  Stats_LevelBlock() = savedLevel;
  for (uint32_t i = 0; i < 4; ++i) Stats_ProfileBlock(i) = savedKinds[i];
}

}  // namespace

namespace {
std::vector<uint32_t> g_sounds;
void PlaySound(uint32_t key) { g_sounds.push_back(key); }
bool g_effectRuns = true;
uint32_t SpawnEffect(uint32_t key, const Vec3&, const Vec3&) { return key == NameHash_Compute("ping smoke") ? 77 : 0; }
bool EffectRunning(uint32_t id) { return id == 77 && g_effectRuns; }

AttribWriterEntry TagFloat(const char* name, float v) {
  return AttribWriterEntry::Make(NameHash_Compute(name), AttribWriterValue::Float(v));
}
AttribWriterEntry TagHash(const char* name, const char* value) {
  return AttribWriterEntry::Make(NameHash_Compute(name), AttribWriterValue::Hash(NameHash_Compute(value)));
}
}  // namespace

// The "Tagging" blueprint's record of the game's kind sets the manager's
// settings (missing attributes keep their defaults), and the markers play
// its sounds and start its ping effect, the ping ending with the effect.
TEST_F(TaggingTest, SettingsSoundsAndPingEffectComeFromTheTaggingRecord) {
  BlueprintWriterBlueprint bp;
  bp.key = NameHash_Compute(kTagSettingsBlueprint);
  BlueprintWriterProperty& own = bp.properties.emplace_back();
  own.key = own.set.key = NameHash_Compute(kTagSettingsRecord);
  own.set.entries = {TagFloat(kTagAttrRevealTime, 2.0f), TagFloat(kTagAttrLifetime, 7.0f),
                     AttribWriterEntry::Make(NameHash_Compute(kTagAttrCap), AttribWriterValue::Int(3)),
                     TagHash(kTagAttrAppearSound, "tag on"), TagHash(kTagAttrDisappearSound, "tag off"),
                     TagHash(kTagAttrPingEffect, "ping smoke")};
  BlueprintWriterProperty& adversarial = bp.properties.emplace_back();
  adversarial.key = adversarial.set.key = NameHash_Compute(kTagSettingsAdversarialRecord);
  adversarial.set.entries = {TagFloat(kTagAttrLifetime, 9.0f)};
  ChunkBuilder b;
  BlueprintWriter_WriteChunk(b, 3, false, {bp});
  ASSERT_TRUE(LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* r) { return Blueprint_HandleChunk(h, r); }));
  const bool wasAdversarial = GameType_IsAdversarial(), wasCompetitive = GameType_IsCompetitiveCoop();
  GameType_ApplyFlags(3);
  Tagging_Create(&manager, 3);
  EXPECT_EQ(manager.revealTime, 2.0f);
  EXPECT_EQ(manager.tagLifetime, 7.0f);
  EXPECT_EQ(manager.autoTagCap, 3);
  EXPECT_EQ(manager.tagWindow, kTagDefaultWindow);
  EXPECT_EQ(manager.revealAllTime, kTagDefaultRevealAll);
  GameType_ApplyFlags(4);
  TaggingManager other;
  Tagging_Create(&other, 3);
  EXPECT_EQ(other.tagLifetime, 9.0f);
  EXPECT_EQ(other.revealTime, kTagDefaultRevealTime);
  GameType_ApplyFlags(3);
  Tagging_Create(&manager, 3);

  HudMarkerWorld w;
  w.playSound = &PlaySound;
  w.spawnEffect = &SpawnEffect;
  w.effectRunning = &EffectRunning;
  HudMarker_SetWorld(&w);
  g_sounds.clear();
  g_effectRuns = true;
  Body(kTagClassTruck, 40);
  HudMarker* m = Tagging_TagEntityById(&manager, 40, 3, false, true);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->lifetime, 7.0f);
  HudMarker_Step(m, 0.1f);  // appears
  m->requestedState = 2;
  HudMarker_Step(m, 0.1f);  // disappears
  EXPECT_EQ(g_sounds, (std::vector<uint32_t>{NameHash_Compute("tag on"), NameHash_Compute("tag off")}));
  auto* ping = static_cast<PingMarker*>(Tagging_PlacePing(Vec3{1, 0, 1}, Vec3{0, 1, 0}, kPingKindLocal));
  ASSERT_NE(ping, nullptr);
  EXPECT_EQ(ping->effectId, 77u);
  // The remote ping's effect is not named: it has none and lasts.
  auto* remote = static_cast<PingMarker*>(Tagging_OnRemotePing(Vec3{2, 0, 2}, Vec3{0, 1, 0}));
  ASSERT_NE(remote, nullptr);
  EXPECT_EQ(remote->effectId, 0u);
  for (int i = 0; i < 3; ++i) HudMarker_Step(ping, 0.1f), HudMarker_Step(remote, 0.1f);
  EXPECT_EQ(ping->state, 1);
  EXPECT_EQ(g_sounds.size(), 2u);  // pings appear without the markers' sound
  g_effectRuns = false;
  HudMarker_Step(ping, 0.1f);
  HudMarker_Step(ping, 0.1f);
  HudMarker_Step(remote, 0.1f);
  EXPECT_EQ(ping->state, 3);
  EXPECT_EQ(remote->state, 1);
  delete ping;
  delete remote;
  HudMarker_SetWorld(nullptr);
  GameType_ApplyFlags(wasAdversarial ? 4 : wasCompetitive ? 0 : 3);
  Blueprints_ReleaseAll();
}
