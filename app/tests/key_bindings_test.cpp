// Key bindings with a fake `controlmap` / `controlmapping` blueprint, a
// double of the player controller and of the page's GUI services.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/input/input_context.h"
#include "app/input/key_bindings.h"
#include "app/input/menu_contexts.h"
#include "app/input/player_input.h"
#include "app/tests/console_test_support.h"
#include "app/tests/input_test_support.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/name_hash.h"

namespace {

// Property sets by (blueprint, property) key.
struct KeyBindingsBlueprint {
  // One property to add. The type picks how value is stored: as a name hash, whose 32 bits are
  // carried in the signed value, or otherwise as an integer.
  struct Entry {
    uint32_t key;
    uint32_t type;
    int32_t value;
  };
  // Builds one property set and files it under the hashed blueprint name and the property. The map
  // owns the set until the destructor frees it, so the returned pointer is for use during the test
  // and is not to be deleted by the caller.
  AttribSet* Add(const char* blueprint, uint32_t property, const std::vector<Entry>& entries) {
    AttribSet* set = new AttribSet;
    AttribSet_Reserve(set, uint32_t(entries.size()));
    for (const Entry& e : entries) {
      AttribEntry a{};
      a.key = e.key;
      // The attribute's type tag comes from the setter used here, so a link to another set must go
      // through the hash setter. The links from a control map to its bindings are stored that way.
      if (e.type == kAttribType_Hash) AttribValue_SetHash(&a.value, uint32_t(e.value));
      else AttribValue_SetInt(&a.value, e.value);
      AttribSet_AddEntry(set, &a);
    }
    // The blueprint name is hashed here but the property arrives already hashed, matching the pair
    // of hashes that the lookup receives.
    sets[{NameHash_Compute(blueprint), property}] = set;
    return set;
  }
  // A button binding set on `control`, named after it.
  uint32_t Button(uint32_t control) {
    // The control number makes the name distinct: 'C' is 67, so its set is called kb_button_67.
    // The returned hash is what a control map entry stores to point at this binding.
    uint32_t key = NameHash_Compute(("kb_button_" + std::to_string(control)).c_str());
    Add("controlmapping", key, {{NameHash_Compute("mappingtype"), kAttribType_Int, 1}, {0x00AFED57u, kAttribType_Int, int32_t(control)}});
    return key;
  }
  // An axis binding set with one control for each side. The name uses the positive control alone,
  // so 'W' with 'S' becomes kb_axis_87, and two axes in one test need different positive controls
  // to keep separate sets.
  uint32_t Axis(uint32_t positive, uint32_t negative) {
    uint32_t key = NameHash_Compute(("kb_axis_" + std::to_string(positive)).c_str());
    Add("controlmapping", key,
        {{NameHash_Compute("mappingtype"), kAttribType_Int, 4},
         {0xBA0BCAF9u, kAttribType_Int, int32_t(positive)},
         {0xD3255F3Du, kAttribType_Int, int32_t(negative)}});
    return key;
  }
  // Runs after the fixture's TearDown, when the lookup is no longer installed. Each set is emptied
  // before it is deleted.
  ~KeyBindingsBlueprint() {
    for (auto& s : sets) {
      AttribSet_Clear(s.second);
      delete s.second;
    }
  }
  std::map<std::pair<uint32_t, uint32_t>, AttribSet*> sets;
};
// The lookup is a plain function without a context argument, so it reaches the current test's
// blueprint through this pointer. SetUp sets it before installing the lookup and TearDown clears
// it after removing the lookup.
KeyBindingsBlueprint* g_keyBindingsBlueprint = nullptr;

// A pair that was not added gives null, which is how the tests present a missing map. The
// blueprint pointer must be set for as long as this lookup is installed.
const AttribSet* KeyBindingsTest_Find(uint32_t blueprint, uint32_t property) {
  auto it = g_keyBindingsBlueprint->sets.find({blueprint, property});
  return it == g_keyBindingsBlueprint->sets.end() ? nullptr : it->second;
}

// Stands in for the page's GUI: it remembers whether the key page is open, counts questions and
// saves, and keeps the list's row count, so the tests can read back what the bindings code asked
// for.
class KeyBindingsGuiDouble : public KeyBindingsServices {
 public:
  // Tracks the press-a-key page alone; opening a page with another id leaves the flag false.
  void OpenPage(uint32_t id) override { open = id == kKeyBindingGetKeyPage; }
  void ClosePage(uint32_t id) override {
    if (id == kKeyBindingGetKeyPage) open = false;
  }
  bool PageFocusedAndShown(uint32_t id) override { return open && id == kKeyBindingGetKeyPage; }
  // The question stays unanswered here. The two callbacks are kept so that a test can check the
  // state while the question is pending and then call onYes or onNo itself.
  void AskYesNo(const char16_t*, void (*yes)(), void (*no)()) override {
    ++questions;
    onYes = yes;
    onNo = no;
  }
  // Reports one known list with its current row count; other ids are not found.
  bool FindList(uint32_t id, uint32_t* type, uint32_t* rows) override {
    if (id != kKeyBindingListA) return false;
    *type = 2500;
    *rows = listRows;
    return true;
  }
  void RebuildList(uint32_t, uint32_t rows) override { rebuilt = rows; }
  void SetListRowCount(uint32_t, uint32_t rows) override { listRows = rows; }
  void RequestOptionsSave() override { ++saves; }
  // Knows three texts and returns null for the rest. A key such as 'K' has no entry here, so the
  // "K" expected by a later test does not come from this table.
  const char16_t* FindText(const char* table, uint32_t key) override {
    if (std::string(table) == "keynames" && key == KeyBindings_KeyNameTextKey(kKeyBindingUnbound)) return u"Unbound";
    if (std::string(table) == "keynames" && key == KeyBindings_KeyNameTextKey(32)) return u"Space";
    if (std::string(table) == "menu" && key == KeyBindings_HeadingTextKey(1)) return u"Movement";
    return nullptr;
  }
  bool open = false;
  int questions = 0, saves = 0;
  // The list starts at 12 rows, a count that differs from the 55 the list update is expected to
  // set.
  uint32_t listRows = 12, rebuilt = 0;
  void (*onYes)() = nullptr;
  void (*onNo)() = nullptr;
};

// A controller with four keyboard and mouse contexts, standing in for the player that the records
// are applied to.
class KeyBindingsController : public PlayerInputServices {
 public:
  KeyBindingsController() {
    // 80 actions leave room for the highest action named in PlayerNames, which is 59.
    for (InputContext& c : contexts) InputContext_AllocActions(&c, 80);
  }
  // The pointer serves as a non-null token. This double ignores it when it is handed back, and it
  // must not be read as a real controller.
  PlayerController* LocalController() override { return reinterpret_cast<PlayerController*>(this); }
  InputContext* KeyMouseContext(PlayerController*, uint32_t i) override { return i < 4 ? &contexts[i] : nullptr; }
  InputContext contexts[4];
};

class KeyBindingsTest : public InputFixture {
 protected:
  // The order matters: the blueprint and its lookup must be in place before the contexts are
  // loaded at the end, because loading reads the control map through that lookup.
  void SetUp() override {
    InputFixture::SetUp();
    Console_Init();
    g_keyBindingsBlueprint = &blueprint;
    InputBlueprints_SetLookups(&KeyBindingsTest_Find, nullptr);
    KeyBindingsServices_Install(&gui);
    PlayerInputServices_Install(&player);
    KeyBindings_RegisterCommands();
    // move_fb and move_rl on axes, crouch on C, objectives on Tab, scope
    // toggle on Z; photo-mode hide on H.
    blueprint.Add("controlmap", NameHash_Compute("playerkeymouse"),
                  {{NameHash_Compute("move_fb"), kAttribType_Hash, int32_t(blueprint.Axis('W', 'S'))},
                   {NameHash_Compute("move_rl"), kAttribType_Hash, int32_t(blueprint.Axis('D', 'A'))},
                   {NameHash_Compute("crouch"), kAttribType_Hash, int32_t(blueprint.Button('C'))},
                   {NameHash_Compute("slow"), kAttribType_Hash, int32_t(blueprint.Button(16))},
                   {NameHash_Compute("objectives"), kAttribType_Hash, int32_t(blueprint.Button(9))},
                   {NameHash_Compute("scope_toggle"), kAttribType_Hash, int32_t(blueprint.Button('Z'))}});
    // Photo mode has its own map, so its record gets a default from here and not from the player's
    // map.
    blueprint.Add("controlmap", NameHash_Compute("photomodekeymouse"),
                  {{NameHash_Compute("hide"), kAttribType_Hash, int32_t(blueprint.Button('H'))}});
    // All four contexts start with the same bindings, so a test can tell which of them an applied
    // record changed.
    for (uint32_t k = 0; k < 4; ++k)
      InputContext_LoadFromBlueprint(&player.contexts[k], NameHash_Compute("playerkeymouse"), PlayerNames());
  }
  // The services are removed while their doubles still exist, since the doubles are members of
  // this fixture and are destroyed after TearDown. The base class goes last because it takes down
  // the devices.
  void TearDown() override {
    Input_DestroyMenuContexts();
    Input_DestroyCameraContexts();
    PlayerInputServices_Install(nullptr);
    KeyBindingsServices_Install(nullptr);
    InputBlueprints_SetLookups(nullptr, nullptr);
    g_keyBindingsBlueprint = nullptr;
    Console_Shutdown();
    InputFixture::TearDown();
  }
  // Names by action number, for loading the contexts: entry 30 is crouch, so its binding lands in
  // bindings[30]. Entries left at zero carry no name. The array is static, so the returned pointer
  // stays valid.
  static const uint32_t* PlayerNames() {
    static uint32_t names[80] = {};
    names[10] = NameHash_Compute("move_fb");
    names[11] = NameHash_Compute("move_rl");
    names[28] = NameHash_Compute("slow");
    names[30] = NameHash_Compute("crouch");
    names[38] = NameHash_Compute("objectives");
    names[59] = NameHash_Compute("scope_toggle");
    return names;
  }
  static uint32_t Control(uint32_t r) { return KeyBindings_Record(r)->control; }
  // Runs a console line and returns what it printed. The result starts at 0, so a command that
  // leaves it alone reads as failed, and the caller's value is overwritten either way.
  static std::vector<std::string> Lines(const char16_t* line, uint8_t* result = nullptr) {
    std::vector<std::string> lines;
    uint8_t r = 0;
    Console_Execute(line, 0, 0, &r, &CaptureLine, kConsoleSourceProgram, &lines);
    if (result) *result = r;
    return lines;
  }
  // Presses a key for one frame, lets the key page poll while the key is still down, then releases
  // it for one frame so that the next tap is a fresh press.
  void Tap(uint32_t vk) {
    Key(vk, true);
    Frame();
    Console_Execute(u"Profile.CMD.Control.UpdateGetKey", 0, 0, nullptr, nullptr, kConsoleSourceProgram);
    Key(vk, false);
    Frame();
  }
  KeyBindingsBlueprint blueprint;
  KeyBindingsGuiDouble gui;
  KeyBindingsController player;
};

TEST_F(KeyBindingsTest, ResetReadsDefaultsAndLeavesTheTogglesUnbound) {
  ASSERT_TRUE(KeyBindings_ResetToDefault());
  EXPECT_EQ(Control(0), uint32_t('W'));  // move_fb positive
  EXPECT_EQ(Control(3), uint32_t('S'));  // move_fb negative side
  EXPECT_EQ(Control(1), uint32_t('A'));
  EXPECT_EQ(Control(6), uint32_t('C'));
  EXPECT_EQ(Control(25), 9u);
  EXPECT_EQ(Control(9), kKeyBindingUnbound);  // no entry in the map
  // The map does hold 'Z' for the scope toggle, and the record keeps it as its default, but the
  // reset still leaves the toggle itself unbound.
  EXPECT_EQ(KeyBindings_Record(38)->defaultControl, uint32_t('Z'));
  for (uint32_t r : {37u, 38u, 39u, 40u}) EXPECT_EQ(Control(r), kKeyBindingUnbound) << r;
  // Read from the photo-mode map, so one reset draws on both maps.
  EXPECT_EQ(Control(49), uint32_t('H'));
  EXPECT_TRUE(KeyBindings_UseMouseAcceleration());
  EXPECT_FALSE(KeyBindings_UseMouseSmoothing());
}

TEST_F(KeyBindingsTest, MissingContextMapFailsAndKeepsTheRecords) {
  ASSERT_TRUE(KeyBindings_ResetToDefault());
  // 'V' differs from the default 'C', so it shows below whether the failed reset touched the
  // record.
  KeyBindings_Record(6)->control = 'V';
  auto map = blueprint.sets.find({NameHash_Compute("controlmap"), NameHash_Compute("playerkeymouse")});
  ASSERT_NE(map, blueprint.sets.end());
  AttribSet_Clear(map->second);
  delete map->second;
  // The entry is erased along with the set, otherwise the blueprint's destructor would free the
  // same set again.
  blueprint.sets.erase(map);
  EXPECT_FALSE(KeyBindings_ResetToDefault());
  EXPECT_EQ(Control(6), uint32_t('V'));
  uint8_t ok = 0;
  // Through the console the same failure shows as result 0 with nothing printed.
  EXPECT_EQ(Lines(u"Profile.CMD.Control.ResetToDefault", &ok).size(), 0u);
  EXPECT_EQ(ok, 0);
}

// The notifications are plain functions, so their counts live in globals, and the test must zero
// them before it starts.
int g_menuOpenedHeard = 0, g_acceptedHeard = 0;
void HearMenuOpened() { ++g_menuOpenedHeard; }
void HearAccepted() { ++g_acceptedHeard; }

// The options page hears the menu open and each accepted binding: a
// conflict's question is heard only when answered Yes.
TEST_F(KeyBindingsTest, TheOptionsPageHearsTheMenuOpenAndEachAcceptedBinding) {
  g_menuOpenedHeard = g_acceptedHeard = 0;
  KeyBindings_SetOptionsNotify(&HearMenuOpened, &HearAccepted);
  ASSERT_TRUE(KeyBindings_ResetToDefault());
  Console_Execute(u"Profile.CMD.Control.PCMenuOpened", 0, 0, nullptr, nullptr, kConsoleSourceProgram);
  EXPECT_EQ(g_menuOpenedHeard, 1);
  // Record 20 already holds the wheel. Row 13 may share it, so the assignment below is accepted at
  // once and heard without a question.
  KeyBindings_Record(20)->control = kMouseWheelForward;
  Console_Execute(u"Profile.CMD.Control.Configuration.ChangeKey 13", 0, 0, nullptr, nullptr, kConsoleSourceProgram);
  KeyBindings_AssignKey(kMouseWheelForward, false);
  EXPECT_EQ(g_acceptedHeard, 1);
  Console_Execute(u"Profile.CMD.Control.Configuration.ChangeKey 5", 0, 0, nullptr, nullptr, kConsoleSourceProgram);
  KeyBindings_AssignKey(kMouseWheelForward, false);
  EXPECT_EQ(g_acceptedHeard, 1) << "asked, not yet accepted";
  gui.onNo();
  EXPECT_EQ(g_acceptedHeard, 1);
  // After a No the row stays selected: the key can be assigned again without another ChangeKey,
  // and the question is asked anew.
  KeyBindings_AssignKey(kMouseWheelForward, false);
  gui.onYes();
  EXPECT_EQ(g_acceptedHeard, 2);
  // The callbacks are unhooked so that later tests do not call into these counters.
  KeyBindings_SetOptionsNotify(nullptr, nullptr);
}

TEST_F(KeyBindingsTest, AllowedPairTakesTheKeyAndAConflictAsksThenStealsOnYes) {
  ASSERT_TRUE(KeyBindings_ResetToDefault());
  KeyBindings_Record(20)->control = kMouseWheelForward;
  Console_Execute(u"Profile.CMD.Control.Configuration.ChangeKey 13", 0, 0, nullptr, nullptr, kConsoleSourceProgram);
  // ChangeKey takes a list row, and rows include headings, so row 13 stands for record 11 here.
  EXPECT_EQ(KeyBindings_SelectedRecord(), 11u);
  KeyBindings_AssignKey(kMouseWheelForward, false);
  EXPECT_EQ(gui.questions, 0);
  EXPECT_EQ(Control(11), kMouseWheelForward);
  EXPECT_EQ(gui.saves, 1);
  EXPECT_FALSE(gui.open);

  // Row 5 is record 4, which may not share the wheel with its present holders. The control waits
  // as pending and the record keeps 16, its default from the slow action.
  Console_Execute(u"Profile.CMD.Control.Configuration.ChangeKey 5", 0, 0, nullptr, nullptr, kConsoleSourceProgram);
  KeyBindings_AssignKey(kMouseWheelForward, false);
  EXPECT_EQ(gui.questions, 1);
  EXPECT_EQ(KeyBindings_PendingControl(), kMouseWheelForward);
  EXPECT_EQ(Control(4), 16u);
  // The page waits while the question is open.
  Tap('K');
  EXPECT_EQ(Control(4), 16u);
  gui.onYes();
  EXPECT_EQ(Control(4), kMouseWheelForward);
  // Yes takes the key from both earlier holders, records 11 and 20, although those two were
  // allowed to share it with each other.
  EXPECT_EQ(Control(11), kKeyBindingUnbound);
  EXPECT_EQ(Control(20), kKeyBindingUnbound);
  EXPECT_EQ(KeyBindings_PendingControl(), kKeyBindingUnbound);
  EXPECT_EQ(Lines(u"Profile.CMD.Control.Configuration.Keys 25"), std::vector<std::string>{"Unbound"});

  // No keeps everything.
  Console_Execute(u"Profile.CMD.Control.Configuration.ChangeKey 7", 0, 0, nullptr, nullptr, kConsoleSourceProgram);
  // The wheel now belongs to record 4, so giving it to row 7 raises the question again.
  KeyBindings_AssignKey(kMouseWheelForward, false);
  gui.onNo();
  EXPECT_EQ(KeyBindings_PendingControl(), kKeyBindingUnbound);
  EXPECT_EQ(Control(6), uint32_t('C'));
}

TEST_F(KeyBindingsTest, PressAKeyPageTakesTheKeyAndEscapeOnlyCloses) {
  ASSERT_TRUE(KeyBindings_ResetToDefault());
  Console_Execute(u"Profile.CMD.Control.Configuration.ChangeKey 7", 0, 0, nullptr, nullptr, kConsoleSourceProgram);
  ASSERT_TRUE(gui.open);
  // Escape, code 27, closes the page and leaves the record at 'C'. It is not assignable, so it
  // cannot become a binding.
  Tap(27);
  EXPECT_FALSE(gui.open);
  EXPECT_EQ(Control(6), uint32_t('C'));
  EXPECT_FALSE(KeyBindings_IsAssignable(27));
  // Samples of codes that must be refused from various parts of the control range.
  for (uint32_t c : {29u, 91u, 112u, 123u, 140u, 200u, 229u, 240u, 261u, 266u, 272u})
    EXPECT_FALSE(KeyBindings_IsAssignable(c)) << c;

  Console_Execute(u"Profile.CMD.Control.Configuration.ChangeKey 7", 0, 0, nullptr, nullptr, kConsoleSourceProgram);
  Tap('K');
  EXPECT_FALSE(gui.open);
  EXPECT_EQ(Control(6), uint32_t('K'));
  EXPECT_EQ(Lines(u"Profile.CMD.Control.Configuration.Keys 7"), std::vector<std::string>{"K"});
}

TEST_F(KeyBindingsTest, RowCommands) {
  ASSERT_TRUE(KeyBindings_ResetToDefault());
  // Row 5 shows record 4, so this makes the Keys 5 case below print Space, one of the key names
  // the GUI double knows.
  KeyBindings_Record(4)->control = 32;
  // Valid rows run from 0 to 54, so 55 and 99 fail with result 0. Row 0 is a heading: its Keys
  // command succeeds with an empty text. Row 8 refuses ChangeKey, while ChangeKey with no row
  // still reports 1.
  struct Case {
    const char16_t* line;
    uint8_t result;
    std::vector<std::string> lines;
  } cases[] = {
      {u"Profile.CMD.Control.Configuration.IsHeading 0", 1, {"1"}},
      {u"Profile.CMD.Control.Configuration.IsHeading 1", 1, {"0"}},
      {u"Profile.CMD.Control.Configuration.IsHeading 55", 0, {}},
      {u"Profile.CMD.Control.Configuration.Commands 0", 1, {"Movement"}},
      {u"Profile.CMD.Control.Configuration.Keys 0", 1, {""}},
      {u"Profile.CMD.Control.Configuration.Keys 5", 1, {"Space"}},
      {u"Profile.CMD.Control.Configuration.Keys 54", 1, {"Unbound"}},
      {u"Profile.CMD.Control.Configuration.Keys 99", 0, {}},
      {u"Profile.CMD.Control.Configuration.ChangeKey 8", 0, {}},
      {u"Profile.CMD.Control.Configuration.ChangeKey", 1, {}},
  };
  for (const Case& c : cases) {
    uint8_t r = 9;
    std::vector<std::string> lines = Lines(c.line, &r);
    // An expected empty text may arrive as one empty line or as no line at all; both are accepted.
    if (!c.lines.empty() && c.lines[0].empty()) {
      EXPECT_TRUE(lines.empty() || lines[0].empty()) << U8(c.line);
    } else {
      EXPECT_EQ(lines, c.lines) << U8(c.line);
    }
    EXPECT_EQ(r, c.result) << U8(c.line);
  }
  Console_Execute(u"Profile.CMD.Control.UpdateKeyboardMouseList", 0, 0, nullptr, nullptr, kConsoleSourceProgram);
  // The update both rebuilds the list and sets its row count, so the double's initial 12 rows
  // become 55.
  EXPECT_EQ(gui.rebuilt, 55u);
  EXPECT_EQ(gui.listRows, 55u);
}

TEST_F(KeyBindingsTest, ApplyingANegativeSideRecordRebindsOnlyThatSide) {
  ASSERT_TRUE(KeyBindings_ResetToDefault());
  // Record 1 is the negative side of move_rl, bound to 'A' by default. Its other side, 'D', shares
  // the same axis binding and must survive the change.
  KeyBindings_Record(1)->control = 'Q';
  KeyBindings_ApplyRecord(1, nullptr);
  for (uint32_t k : {0u, 2u, 3u}) {
    // The cast holds because move_rl was loaded from a set made by Axis, and action 11 is its
    // place in PlayerNames.
    AxisBinding* a = static_cast<AxisBinding*>(player.contexts[k].bindings[11]);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->negativeControl, uint32_t('Q')) << k;
    EXPECT_EQ(a->positiveControl, uint32_t('D')) << k;
  }
  // The second context is not one the records reach.
  EXPECT_EQ(static_cast<AxisBinding*>(player.contexts[1].bindings[11])->negativeControl, uint32_t('A'));
  // Unbinding a button record destroys the action's list.
  KeyBindings_Record(6)->control = kKeyBindingUnbound;
  KeyBindings_ApplyRecord(6, nullptr);
  EXPECT_EQ(player.contexts[0].bindings[30], nullptr);
  // The objectives key also moves the menu's actions 8 and 23.
  Input_CreateMenuContexts();
  KeyBindings_Record(25)->control = 'O';
  KeyBindings_ApplyRecord(25, nullptr);
  EXPECT_EQ(Input_MenuContext(0)->bindings[8]->GetControl(), uint32_t('O'));
  EXPECT_EQ(Input_MenuContext(0)->bindings[23]->GetControl(), uint32_t('O'));
}

TEST_F(KeyBindingsTest, RebindAfterTwoCameraSetUpsLeavesOnlyTheNewKey) {
  ASSERT_TRUE(KeyBindings_ResetToDefault());
  // The second set-up must not leave an extra copy of the 'H' binding behind, or the old key would
  // still work after the rebind.
  Input_SetUpCameraContexts();
  Input_SetUpCameraContexts();
  KeyBindings_Record(49)->control = 'J';
  KeyBindings_ApplyAll(nullptr);
  InputContext* photo = Input_PhotoModeKeyboardContext();
  InputContext_Push(photo);
  // A frame with no key held comes first, so that the press of 'H' below is seen as a new one.
  Frame();
  Key('H', true);
  Frame();
  EXPECT_EQ(photo->values[17], 0.0f) << "the old key still works";
  Key('H', false);
  Key('J', true);
  Frame();
  // Action 17 answers to 'J' alone now; the same action stayed at 0 while 'H' was down.
  EXPECT_EQ(photo->values[17], 1.0f);
  Key('J', false);
  Frame();
  InputContext_Pop(photo);
}

TEST_F(KeyBindingsTest, ProfileBlockRoundTripAndBadBlocks) {
  ASSERT_TRUE(KeyBindings_ResetToDefault());
  KeyBindings_Record(6)->control = 'K';
  KeyBindings_Record(50)->control = 'R';
  MemReadStream* out = MemReadStream_Create(1024, true);
  ASSERT_TRUE(KeyBindings_WriteProfileBlock(out));
  // The bytes up to the write position are copied out before the stream is deleted.
  std::vector<uint8_t> good(out->data, out->data + out->position);
  delete out;
  // 54 words, 216 bytes: the version, a count of 45, 45 controls, one more word and six controls.
  // Record 6 therefore sits at byte 8 + 6 * 4 = 32.
  ASSERT_EQ(good.size(), 4u * (1 + 1 + 45 + 1 + 6));
  // Resetting first puts 'C' back, so the 'K' found after reading must have come from the block.
  ASSERT_TRUE(KeyBindings_ResetToDefault());
  MemReadStream in(good.data(), uint32_t(good.size()));
  ASSERT_TRUE(KeyBindings_ReadProfileBlock(&in));
  EXPECT_EQ(Control(6), uint32_t('K'));
  EXPECT_EQ(Control(50), uint32_t('R'));

  // Overwrites one word at a byte offset, lowest byte first: 5000 is 0x1388 and becomes 88 13 00
  // 00.
  auto u32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
  };
  // A changed copy of the good block, whether reading it succeeds, and what records 6 and 50 hold
  // afterwards. 'K' and 'R' are the block's values; 'C' and 'T' are the values in place before the
  // read.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool ok;
    uint32_t record6, record50;
  };
  std::vector<Case> cases;
  {
    // A block of another version is accepted but not applied, so both records keep what they had.
    Case c{"version 7", good, true, 'C', 'T'};
    u32(c.bytes, 0, 7);
    cases.push_back(c);
  }
  {
    Case c{"count 46", good, true, 'K', 'R'};
    u32(c.bytes, 4, 46);
    // The extra control goes in after the 45th, at byte 8 + 45 * 4 = 188. The reader has to step
    // over it, or the later group would be read one word off and record 50 would not be 'R'.
    c.bytes.insert(c.bytes.begin() + 8 + 45 * 4, {0x41, 0, 0, 0});
    cases.push_back(c);
  }
  {
    Case c{"truncated", good, false, 'C', 'T'};
    // Two bytes short at the very end. Record 6 lies well before the cut and still stays at 'C',
    // so a failed read applies none of the block.
    c.bytes.resize(c.bytes.size() - 2);
    cases.push_back(c);
  }
  {
    Case c{"count beyond the data", good, false, 'C', 'T'};
    // Times four bytes this count is 2 to the power 32, which wraps to 0 in 32 bits. The reader
    // must refuse it and not be misled by such a product.
    u32(c.bytes, 4, 0x40000000u);
    cases.push_back(c);
  }
  {
    Case c{"control 5000", good, true, 'C', 'R'};
    // An out-of-range control does not fail the block: record 6 ends up at its default 'C' while
    // record 50 is still read as 'R'.
    u32(c.bytes, 8 + 6 * 4, 5000);
    cases.push_back(c);
  }
  for (const Case& c : cases) {
    ASSERT_TRUE(KeyBindings_ResetToDefault());
    // Gives record 50 a known value that differs from the block's 'R', so an unapplied block can
    // be told from an applied one.
    KeyBindings_Record(50)->control = 'T';
    MemReadStream s(c.bytes.data(), uint32_t(c.bytes.size()));
    EXPECT_EQ(KeyBindings_ReadProfileBlock(&s), c.ok) << c.what;
    EXPECT_EQ(Control(6), c.record6) << c.what;
    EXPECT_EQ(Control(50), c.record50) << c.what;
  }
}

}  // namespace
