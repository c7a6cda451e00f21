// The prompt manager on doubles: the action queue's bound and order, one
// entry per id, retiring by value, timers on a fixed step, the game-event
// table, the item info ids, the platform text, the tutorial requests from a
// message, the render commands' answers and the priority panel's measuring.
#include <string>
#include <vector>

#include "animation/character/char_anim_ctrl.h"
#include "animation/services/game_characters_bodies.h"
#include "animation/services/game_player_local.h"
#include "app/console.h"
#include "app/input/input_layer.h"
#include "foundation/text/name_hash.h"
#include "game/flow/profile/profile.h"
#include "game/flow/services/game_entities_player_info.h"
#include "game/characters/actor/actor.h"
#include "game/flow/services/game_player_controllers.h"
#include "game/player/controller/player_controller.h"
#include "hud/prompts/hud_prompts.h"
#include "hud/prompts/prompt_data.h"
#include "resources/blueprint.h"
#include "resources/tests/model_test_support.h"
#include "resources/text/text_table.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"
#include "tools/table_chunk_writer.h"

namespace {

constexpr uint32_t kPlayer = 7;
constexpr uint32_t kBody = 41;  // the body the local player controls
constexpr uint32_t kTexts = 0x1234u;

class PromptPlayer : public GameEntitiesPlayerInfo, public GamePlayerLocal, public GamePlayerControllers {
 public:
  uint32_t LocalPlayerEntityId() override { return kPlayer; }
  bool IsLocalPlayerEntity(uint32_t id) override { return id == kPlayer; }
  PlayerController* LocalPlayer_Controller() override { return &pc; }
  uint32_t LocalPlayer_BodyId() override { return bodyId; }
  PlayerController pc;
  uint32_t bodyId = 999;
};

// The bodies by their own ids.
class PromptBodies : public GameCharactersBodies {
 public:
  Actor* ActorSet_FindByGuid(uint32_t guid) override { return body && guid == body->guid ? body : nullptr; }
  Actor* body = nullptr;
};

struct Printed {
  std::vector<std::u16string> lines;
  static void Hook(const char16_t* line, void* self) { static_cast<Printed*>(self)->lines.push_back(line); }
};

class HudPromptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    player.pc.blockAllTimer = 0.0f;
    GameEntitiesPlayerInfo_Install(&player);
    GamePlayerLocal_Install(&player);
    GamePlayerControllers_Install(&player);
    saved = Profile_Get().progress;
    ProfileProgress_Reset(Profile_Get().progress);
    Profile_Get().progress.tutorialsEnabled = 1;
    savedKind = g_inputLayer.activeKind;
    g_inputLayer.activeKind = kInputKindPad;
    HudPrompt_Create();
    HudPromptQueue* q = HudPrompt_Manager();
    q->actionCapacity = 3;
    q->infoDuration = q->tutorialDuration = 3.0f;
  }
  void TearDown() override {
    HudPrompt_Destroy();
    HudPrompt_SetMeasure(nullptr);
    HudPrompt_SetTutorialMission(false);
    g_inputLayer.activeKind = savedKind;
    Profile_Get().progress = saved;
    GamePlayerControllers_Install(nullptr);
    GamePlayerLocal_Install(nullptr);
    GameEntitiesPlayerInfo_Install(nullptr);
    TextTableRegistry_Clear();
    Blueprints_ReleaseAll();
  }
  static std::vector<int32_t> Ids(const HudPromptEntry* e) {
    std::vector<int32_t> ids;
    for (; e; e = e->next) ids.push_back(e->promptId);
    return ids;
  }
  static void LoadTexts(uint32_t table, const std::vector<TextWriterEntry>& texts) {
    ChunkBuilder b;
    TableChunkWriter_TextTable(b, 1, table, texts);
    ASSERT_TRUE(LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* r) { return TextTable_ReadChunk(h, r); }));
  }
  // Item records of the given keys, each of class `cls`, named in kTexts.
  static void LoadItems(const std::vector<uint32_t>& keys, int32_t cls) {
    BlueprintWriterBlueprint bp;
    bp.key = NameHash_Compute(kPromptItemRecords);
    for (uint32_t k : keys) {
      BlueprintWriterProperty& p = bp.properties.emplace_back();
      p.key = p.set.key = k;
      p.set.entries.push_back(AttribWriterEntry::Make(NameHash_Compute(kPromptAttrClass), AttribWriterValue::Int(cls)));
    }
    ChunkBuilder b;
    BlueprintWriter_WriteChunk(b, 3, false, {bp});
    ASSERT_TRUE(LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* r) { return Blueprint_HandleChunk(h, r); }));
  }
  static Printed Run(const char16_t* line, uint8_t* result) {
    Printed p;
    Console_Execute(line, 0, 0, result, &Printed::Hook, kConsoleSourceProgram, &p);
    return p;
  }
  PromptPlayer player;
  ProfileProgress saved{};
  uint32_t savedKind = 0;
};

TEST_F(HudPromptTest, ActionQueueKeepsItsBoundOrderAndOneEntryPerId) {
  for (uint32_t id : {14u, 15u, 16u}) HudPrompt_QueueAction(id, nullptr, 999);
  HudPrompt_QueueAction(14, nullptr, 999);  // active: ignored
  HudPrompt_QueueAction(21, nullptr, 999);  // full: the newest (16) makes room
  EXPECT_EQ(Ids(HudPrompt_Manager()->actionHead), (std::vector<int32_t>{14, 15, 21}));
  EXPECT_FALSE(HudPrompt_IsActive(16));
  // A retired entry is skipped by searches and purged by the next push.
  HudPrompt_Remove(15, 999);
  EXPECT_FALSE(HudPrompt_IsActive(15));
  EXPECT_FALSE(HudPrompt_IsActive(83));
  HudPrompt_QueueAction(10, nullptr, 999);
  EXPECT_EQ(Ids(HudPrompt_Manager()->actionHead), (std::vector<int32_t>{14, 21, 10}));
  EXPECT_EQ(HudPrompt_Manager()->actionCount, 3);
  // Capacity 0 is unbounded.
  HudPrompt_Manager()->actionCapacity = 0;
  HudPrompt_QueueAction(13, nullptr, 999);
  EXPECT_EQ(HudPrompt_Manager()->actionCount, 4);
}

TEST_F(HudPromptTest, RemoveMatchesTheValueOrAny) {
  HudPrompt_QueueAction(62, nullptr, 999);
  HudPrompt_Remove(62, 5);
  EXPECT_TRUE(HudPrompt_IsActive(62));
  HudPrompt_Remove(62, 999);
  EXPECT_FALSE(HudPrompt_IsActive(62));
  HudPrompt_QueueAction(62, nullptr, 5);
  HudPrompt_Remove(62, 6);
  EXPECT_TRUE(HudPrompt_IsActive(62));
  HudPrompt_Remove(62, 5);
  EXPECT_FALSE(HudPrompt_IsActive(62));
}

TEST_F(HudPromptTest, TimedTutorialsGoAfterTheirDurationUntimedStay) {
  HudPrompt_ShowTutorial(40, false, true, u"timed");
  HudPrompt_ShowTutorial(41, true, false, u"untimed");
  EXPECT_TRUE(HudPrompt_Vars().displayPriority);
  EXPECT_TRUE(HudPrompt_Vars().triggerPriorityAnim);
  for (int i = 0; i < 29; ++i) HudPrompt_Update(0.1f);
  EXPECT_TRUE(HudPrompt_IsActive(40));
  for (int i = 0; i < 2; ++i) HudPrompt_Update(0.1f);
  EXPECT_FALSE(HudPrompt_IsActive(40));
  for (int i = 0; i < 100; ++i) HudPrompt_Update(0.1f);
  EXPECT_TRUE(HudPrompt_IsActive(41));
  HudPrompt_RemoveTutorial(41);
  EXPECT_FALSE(HudPrompt_IsActive(41));
  EXPECT_FALSE(HudPrompt_Vars().displayPriority);
}

TEST_F(HudPromptTest, OnlyTheFirstLiveInfoPromptAges) {
  HudPrompt_PushInfo55();
  HudPrompt_PushItemInfo(3, 0, 63);
  HudPrompt_PushItemInfo(0, 0, 60);  // an id outside 55 and 63..77 never ages
  HudPrompt_Update(1.0f);
  const HudPromptEntry* e = HudPrompt_Manager()->infoHead;
  EXPECT_FLOAT_EQ(e->timer, 2.0f);
  EXPECT_FLOAT_EQ(e->next->timer, 3.0f);
  HudPrompt_Remove(55, 999);
  HudPrompt_Update(1.0f);
  EXPECT_FLOAT_EQ(e->next->timer, 2.0f);
  HudPrompt_Remove(63, 999);
  HudPrompt_Update(1.0f);
  EXPECT_FLOAT_EQ(e->next->next->timer, 3.0f);
  // Expired ones are retired by the player's step, the others stay.
  e->next->next->timer = -0.1f;
  HudPrompt_RetireExpiredInfo();
  EXPECT_FALSE(HudPrompt_IsActive(60));
}

// The manager's step before the entity update: owner-less action prompts
// and info prompts go, but the timed notices keep until their time is up
// and the cutscene notice keeps only in a cutscene outside the pause page;
// owned prompts (and the tutorial slot) are left to their owners.
TEST_F(HudPromptTest, OwnerlessPromptsGoEachFrameButTimedNoticesLastTheirTime) {
  auto info = [](uint32_t id, float timer, int32_t value) {
    HudPromptEntry* e = HudPrompt_NewEntry(1, id);
    e->timer = timer;
    e->value = value;
    HudPrompt_Push(e);
  };
  struct Case {
    uint32_t id;
    float timer;
    int32_t value;
    bool cutscene, paused;
    bool stays;
  };
  const Case cases[] = {
      {55, 1.0f, 999, false, false, true},   {55, -0.1f, 999, false, false, false},
      {63, 0.0f, 999, false, false, true},   {76, -0.1f, 999, false, false, false},
      {60, 2.0f, 999, false, false, false},  {60, 2.0f, 4, false, false, true},
      {77, 1.0f, 999, true, false, true},    {77, 1.0f, 999, false, false, false},
      {77, 1.0f, 999, true, true, false},    {77, -0.1f, 999, true, false, false},
      {77, -0.1f, 4, false, true, true},
  };
  for (const Case& c : cases) {
    HudPrompt_ClearAll();
    info(c.id, c.timer, c.value);
    HudPrompt_RetireOwnerless(c.cutscene, c.paused);
    EXPECT_EQ(HudPrompt_IsActive(c.id), c.stays) << "info " << c.id << " timer " << c.timer << " value " << c.value
                                                << " cutscene " << c.cutscene << " paused " << c.paused;
  }
  HudPrompt_ClearAll();
  HudPrompt_QueueAction(14, nullptr, 999);
  HudPrompt_QueueAction(10, nullptr, 6001);
  HudPrompt_ShowTutorial(3, false, true, nullptr);
  HudPrompt_RetireOwnerless(false, false);
  EXPECT_FALSE(HudPrompt_IsActive(14));
  EXPECT_TRUE(HudPrompt_IsActive(10));
  EXPECT_TRUE(HudPrompt_IsActive(3));
  // Raised again the next frame it shows again, behind the owned one.
  HudPrompt_QueueAction(14, nullptr, 999);
  const HudPromptEntry* e = HudPrompt_Manager()->actionHead;
  while (e && e->promptId == 83) e = e->next;
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->promptId, 10);
  EXPECT_TRUE(HudPrompt_IsActive(14));
}

TEST_F(HudPromptTest, GameEventsFollowTheirTable) {
  struct Case {
    uint32_t event;
    std::vector<int32_t> actions;
    int32_t tutorial;  // the tutorial slot's id, 83 none
  };
  const Case cases[] = {
      {1, {14}, 83}, {28, {10}, 83}, {21, {61}, 83}, {99, {}, 83},
      {5, {}, 7},     // shown once, never queued
      {22, {}, 0},    // the once-only tutorial holds the id
      {26, {13}, 83},
  };
  for (const Case& c : cases) {
    HudPrompt_Reset();
    ProfileProgress_Reset(Profile_Get().progress);
    Profile_Get().progress.tutorialsEnabled = 1;
    HudPrompt_OnGameEvent(c.event, 999);
    EXPECT_EQ(Ids(HudPrompt_Manager()->actionHead), c.actions) << "event " << c.event;
    const HudPromptEntry* t = HudPrompt_Manager()->tutorial;
    EXPECT_EQ(t ? t->promptId : 83, c.tutorial) << "event " << c.event;
  }
  // Seen once: event 22 now queues its action prompt.
  HudPrompt_Reset();
  Profile_Get().progress.tutorialFlags[0] = 1;
  HudPrompt_OnGameEvent(22, 999);
  EXPECT_EQ(Ids(HudPrompt_Manager()->actionHead), (std::vector<int32_t>{0}));
  EXPECT_EQ(HudPrompt_Manager()->tutorial, nullptr);
  // A blocked gating action refuses the event; actions 80 and up never pass.
  HudPrompt_Reset();
  player.pc.actionBlocked[37] = 1;
  HudPrompt_OnGameEvent(1, 999);
  EXPECT_EQ(HudPrompt_Manager()->actionHead, nullptr);
  EXPECT_FALSE(HudPrompt_IsActionEnabled(80));
}

// The prompts that ask for the local player's body find it by the body's
// own id, not the player's: event 4 passes only while the body moves slowly,
// and a weapon's action prompt needs the body.
TEST_F(HudPromptTest, TheLocalBodyIsFoundByItsOwnId) {
  PromptBodies bodies;
  GameCharactersBodies_Install(&bodies);
  Actor body(kBody);
  body.animController = new CharAnimCtrl(&body);
  bodies.body = &body;
  EXPECT_FALSE(HudPrompt_IsEventAllowed(4)) << "no body controlled yet";
  HudPrompt_PushWeaponAction(0x51u);
  EXPECT_EQ(HudPrompt_Manager()->actionHead, nullptr);
  player.bodyId = kBody;
  const struct {
    int32_t current, next;
    float blend;
    bool allowed;
  } rows[] = {{0, 1, 0.0f, true}, {1, 2, 0.5f, true}, {1, 2, 0.8f, false}, {2, 2, 0.0f, false}};
  for (const auto& r : rows) {
    body.animController->currentSpeed = r.current, body.animController->nextSpeed = r.next;
    body.animController->speedBlend = r.blend;
    EXPECT_EQ(HudPrompt_IsEventAllowed(4), r.allowed) << r.current << " " << r.next << " " << r.blend;
  }
  HudPrompt_PushWeaponAction(0x51u);
  EXPECT_EQ(Ids(HudPrompt_Manager()->actionHead), (std::vector<int32_t>{22}));
  player.bodyId = 999;
  delete body.animController;
  body.animController = nullptr;
  GameCharactersBodies_Install(nullptr);
}

TEST_F(HudPromptTest, OnceOnlyTutorialsWaitForTheirConditions) {
  HudPrompt_SetTutorialMission(true);
  EXPECT_FALSE(HudPrompt_CanShowOnce(0));
  HudPrompt_SetTutorialMission(false);
  Profile_Get().progress.tutorialsEnabled = 0;
  EXPECT_FALSE(HudPrompt_CanShowOnce(0));
  Profile_Get().progress.tutorialsEnabled = 1;
  EXPECT_FALSE(HudPrompt_CanShowOnce(9));  // past the seen table
  HudPrompt_ShowTutorial(40, false, false, u"busy");
  EXPECT_FALSE(HudPrompt_CanShowOnce(0));  // the slot is taken
  HudPrompt_RemoveTutorial(40);
  EXPECT_TRUE(HudPrompt_CanShowOnce(0));
  HudPrompt_ShowImmediate(0, 999);
  EXPECT_EQ(Profile_Get().progress.tutorialFlags[0], 1);
  EXPECT_EQ(HudPrompt_Manager()->tutorial->textTable, kPromptTutorialTable);
  EXPECT_EQ(HudPrompt_Manager()->tutorial->textKey, HudPromptData_TutorialKey(0));
  // A tutorial pushed over it clears its seen flag.
  HudPrompt_ShowTutorial(41, false, false, u"next");
  EXPECT_EQ(Profile_Get().progress.tutorialFlags[0], 0);
  EXPECT_EQ(HudPrompt_Manager()->tutorial->promptId, 41);
}

TEST_F(HudPromptTest, ItemsNotTakenTakeTheNextFreeId) {
  const uint32_t a = 101, b = 102, c = 103, d = 104, e = 105, f = 106;
  LoadItems({a, b, c, d, e, f}, 1);
  HudPrompt_RaiseItemInfo(a);
  HudPrompt_RaiseItemInfo(b);
  EXPECT_EQ(Ids(HudPrompt_Manager()->infoHead), (std::vector<int32_t>{71, 72}));
  HudPrompt_RaiseItemInfo(b);  // the same record again
  EXPECT_EQ(Ids(HudPrompt_Manager()->infoHead), (std::vector<int32_t>{71, 72}));
  for (uint32_t k : {c, d, e}) HudPrompt_RaiseItemInfo(k);
  EXPECT_EQ(Ids(HudPrompt_Manager()->infoHead), (std::vector<int32_t>{71, 72, 73, 74, 75}));
  HudPrompt_RaiseItemInfo(f);  // a sixth: nothing
  EXPECT_EQ(HudPrompt_Manager()->infoCount, 5);
  HudPrompt_RaiseItemInfo(999);  // no record
  HudPrompt_RaiseItemInfo(0);
  EXPECT_EQ(HudPrompt_Manager()->infoCount, 5);
  EXPECT_EQ(HudPrompt_FirstFreeItemLine(), 66);
}

TEST_F(HudPromptTest, ThePlatformTextWinsWithTheKeyboard) {
  const uint32_t key = NameHash_Compute("prompt_use");
  LoadTexts(kTexts, {{key, u"Press A"}});
  LoadTexts(kPromptPlatformTable, {{NameHash_Continue(key, "_PC"), u"Press E"}});
  HudPromptEntry* entry = HudPrompt_NewEntry(0, 14);
  entry->textTable = kTexts;
  entry->textKey = key;
  EXPECT_EQ(std::u16string(HudPrompt_EntryText(entry)), u"Press A");
  entry->textOverride = u"override";
  EXPECT_EQ(std::u16string(HudPrompt_EntryText(entry)), u"override");
  g_inputLayer.activeKind = kInputKindKeyboardMouse;
  EXPECT_EQ(std::u16string(HudPrompt_EntryText(entry)), u"Press E");
  entry->textKey = NameHash_Compute("no_pc_variant");
  EXPECT_EQ(std::u16string(HudPrompt_EntryText(entry)), u"override");
  HudPrompt_Push(entry);
}

TEST_F(HudPromptTest, SuppliedTutorialsNeedTextAndMessagesAValidId) {
  for (uint32_t id : {31u, 53u}) {
    HudPrompt_ShowTutorial(id, false, true, nullptr);
    EXPECT_FALSE(HudPrompt_IsActive(id));
  }
  Profile_Get().progress.tutorialsEnabled = 0;
  HudPrompt_ShowTutorial(20, false, true, u"off");
  EXPECT_FALSE(HudPrompt_IsActive(20));
  HudPrompt_ShowTutorial(31, false, true, u"supplied");
  EXPECT_TRUE(HudPrompt_IsActive(31));
  // Ids from a message that index past the tables are refused.
  const uint32_t key = NameHash_Compute("mp_hint");
  LoadTexts(kTexts, {{key, u"Hold the flag"}});
  for (uint32_t id : {83u, 200u, 0xFFFFFFFFu}) HudPrompt_ShowFromMessage(id, true, true, key, kTexts);
  EXPECT_EQ(HudPrompt_Manager()->priority, nullptr);
  HudPrompt_ShowFromMessage(40, true, true, key, kTexts);
  ASSERT_NE(HudPrompt_Manager()->priority, nullptr);
  EXPECT_EQ(HudPrompt_Manager()->priority->textTable, kTexts);
  EXPECT_EQ(std::u16string(HudPrompt_EntryText(HudPrompt_Manager()->priority)), u"Hold the flag");
}

TEST_F(HudPromptTest, RenderCommandsPrintTheShownTexts) {
  HudPrompt_RegisterCommands();
  HudPrompt_RegisterVariables();
  uint8_t ok = 9;
  EXPECT_EQ(Run(u"Corvane.HUDPrompt.RenderInfoPrompt", &ok).lines, (std::vector<std::u16string>{u""}));
  EXPECT_EQ(ok, 0);
  HudPrompt_QueueAction(14, u"Vault", 999);
  HudPrompt_QueueAction(15, u"Climb", 999);
  EXPECT_EQ(Run(u"Corvane.HUDPrompt.RenderActionPrompt 1", &ok).lines, (std::vector<std::u16string>{u"Climb"}));
  EXPECT_EQ(ok, 1);
  Run(u"Corvane.HUDPrompt.RenderActionPrompt 2", &ok);
  EXPECT_EQ(ok, 0);
  // Items 66..70: a new id first prints an empty line, then its text.
  LoadItems({101}, 1);
  HudPrompt_PushItemCountInfo(2, 66, 101);
  HudPrompt_Manager()->infoHead->textOverride = u"%i x %s";
  EXPECT_EQ(Run(u"Corvane.HUDPrompt.RenderInfoPrompt", &ok).lines, (std::vector<std::u16string>{u""}));
  EXPECT_EQ(ok, 1);
  Run(u"Corvane.HUDPrompt.RenderInfoPrompt", &ok);
  EXPECT_EQ(ok, 0);  // the record has no display name
  // The priority prompt records its id; without one the id stays.
  HudPrompt_ShowTutorial(44, true, false, u"Priority");
  EXPECT_EQ(Run(u"Corvane.HUDPrompt.RenderPriorityTutorialPrompt 0", &ok).lines,
            (std::vector<std::u16string>{u"Priority"}));
  EXPECT_EQ(HudPrompt_Vars().currentPriorityId, 44);
  EXPECT_FALSE(HudPrompt_Vars().triggerPriorityAnim);
  HudPrompt_Reset();
  EXPECT_EQ(HudPrompt_Vars().currentPriorityId, -1);
  // The reset forgets the item line too: the same id starts with the empty line again.
  HudPrompt_PushItemCountInfo(2, 66, 101);
  ASSERT_NE(HudPrompt_Manager()->infoHead, nullptr);
  HudPrompt_Manager()->infoHead->textOverride = u"%i x %s";
  EXPECT_EQ(Run(u"Corvane.HUDPrompt.RenderInfoPrompt", &ok).lines, (std::vector<std::u16string>{u""}));
  EXPECT_EQ(ok, 1);
  HudPrompt_Reset();
  Console_UnregisterVariable(u"Corvane.HUDPrompt.DisplayPriorityTutorialPrompt");
  Console_UnregisterVariable(u"Corvane.HUDPrompt.CurrentPriorityTutorialPromptID");
  Console_UnregisterVariable(u"Corvane.HUDPrompt.TiggerPriorityTutorialPromptAnim");
  for (const char16_t* n : {u"Corvane.HUDPrompt.RenderActionPrompt", u"Corvane.HUDPrompt.RenderInfoPrompt",
                            u"Corvane.HUDPrompt.RenderTutorialPrompt", u"Corvane.HUDPrompt.RenderPriorityTutorialPrompt",
                            u"Corvane.HUDPrompt.PriorityTutorialPromptEntryTemplate"})
    Console_UnregisterCommand(Console_FindCommand(n));
}

// Every newline is 10 high, the text is 25 high.
float FixedHeights(const char16_t* text, const float*, float, uint32_t flags) {
  if (flags == 2) return float(std::u16string(text).size()) * 10.0f;
  return 25.0f;
}

TEST_F(HudPromptTest, TemplateLinesAreTheMostNewlinesNoTallerThanTheText) {
  HudPrompt_SetMeasure(&FixedHeights);
  const float rect[4] = {0, 0, 100, 100};
  EXPECT_EQ(HudPrompt_TemplateLines(u"text", 5, rect, 1.0f), 2);
  EXPECT_EQ(HudPrompt_TemplateLines(u"text", 2, rect, 1.0f), 1);
  EXPECT_EQ(HudPrompt_TemplateLines(u"text", 1, rect, 1.0f), 0);
}

}  // namespace
