/*
 * Runs the loading screen and the loadout page used during adversarial play, as console commands
 * over one shared state. Opening a stage takes over any staged objective record and builds the
 * loadout, or puts that off while the loader is still busy. Updates then retry the build, follow
 * the focused widget, copy the game's objective counts once and publish a changed character.
 * Confirming blocks further builds, and LoadingScreen_Reset prepares the screen state for the next
 * load. The pageIndex field decides which page's widgets the loadout functions touch, so it must
 * be set before they run.
 */
#include "frontend/loading/loading_screen.h"

#include <vector>

#include "animation/services/net_service.h"
#include "app/console.h"
#include "app/console_registry.h"
#include "audio/data/dialogue_tables.h"
#include "audio/events/sound_events.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/random.h"
#include "game/flow/game_flow.h"
#include "game/flow/levels/current_level.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/levels/level_header.h"
#include "game/flow/profile/loadout.h"
#include "game/flow/profile/profile.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_bodies.h"
#include "game/flow/services/game_multiplayer_difficulty.h"
#include "gui/elements/menu_text.h"
#include "gui/manager/gui_menu.h"
#include "gui/widgets/menu_list.h"
#include "gui/widgets/menu_numeric.h"
#include "gui/widgets/menu_widget.h"
#include "hud/pages/in_game_pages.h"
#include "hud/map/map_screen.h"
#include "hud/loadout/loadout_data.h"
#include "resources/async_loader.h"
#include "resources/blueprint.h"
#include "resources/text/text_table.h"

namespace {

LoadingScreenState g_loadingScreen;
// Objective counts and icons that outlive one loading screen: LoadingScreen_Reset leaves them
// alone, so a later screen can copy them again.
GameObjectiveState g_gameObjectives;
// These lists keep the name pointers, not copies of the text, so a registered name must live until
// LoadingScreen_Unregister. The string literals used below do.
std::vector<const char16_t*> g_loadingCommands;
std::vector<const char16_t*> g_loadingVariables;

constexpr uint32_t kWidgetList = 2010;
constexpr uint32_t kWidgetNumeric = 2009;
constexpr uint32_t kElementText = 1002;
// The slots must stay consecutive, because widgets are found as kSlotRifles plus the category.
// Categories 0 to 2 are slots 56 to 58, and item n is category 3 + n in slot 59 + n.
constexpr uint32_t kSlotRifles = 56, kSlotSecondaries = 57, kSlotPistols = 58, kSlotFirstItem = 59;
constexpr uint32_t kSlotBriefingText = 51;
constexpr uint32_t kFocusWatchA = 0xDC40A456, kFocusWatchB = 0x53E81F8A;
constexpr uint32_t kBriefingTextKey = 0x84F34869, kBriefingTableKey = 0x84F165CB, kBriefingSoundKey = 0xFDE0DF14;
constexpr uint32_t kLobbyCharacterByte = 26;

// This table and the two after it run in parallel: entry c of each belongs to character c, so a
// change in order has to be made in all three.
const uint32_t kCharacterNames[16] = {0x5013C60C, 0x5013C60D, 0x5013C611, 0x5013C60F, 0x5013C613, 0x5013C610,
                                      0x5013C60E, 0x5013C612, 0xC6D54B3B, 0xABC8DA8C, 0xE38E62EF, 0xEC3307E2,
                                      0xD5C6FFA4, 0x413E9535, 0xF2801758, 0xD9F958CB};
const uint32_t kCharacterDescs[16] = {0x463C7C46, 0x463C7C47, 0x463C7C4B, 0x463C7C49, 0x463C7C4D, 0x463C7C4A,
                                      0x463C7C48, 0x463C7C4C, 0x437B1D6B, 0xA916CBBD, 0xFD4B4121, 0xB6014315,
                                      0xBF8A58D8, 0x935FCD6A, 0x795A7C8E, 0xD2C09B02};
const uint32_t kCharacterLongDescs[16] = {0x25A4EF7F, 0x25A4EF80, 0x25A4EF84, 0x25A4EF82, 0x25A4EF86, 0x25A4EF83,
                                          0x25A4EF81, 0x25A4EF85, 0xFB78C9A0, 0x611477F2, 0xB548ED56, 0x6DFEEF4A,
                                          0x7788050D, 0x4B5D799F, 0x315828C3, 0x8ABE4737};
// Entry 0 belongs to game type 4 and entry 9 to type 13; CmdAmpBriefing checks that range before
// indexing.
const uint32_t kAdversarialBriefings[10] = {0xD5629FEA, 0x723CFAFC, 0xD5629FE8, 0x723CFAFA, 0xD6E9DE70,
                                            0x723CFCE7, 0xD562A1D5, 0x065CFEEC, 0xD5626202, 0xD6F0B891};

LoadoutState& L() { return Loadout_State(); }

bool IsAdversarialGame() { return !GameType_IsSinglePlayer() && GameType_IsAdversarial(); }

void PrintText(const char16_t* text) { Console_Print(text ? text : u""); }
void PrintBool(bool v) { Console_Print(v ? u"1" : u"0"); }
void PrintTableText(uint32_t table, uint32_t key) { PrintText(TextTable_Find(table, key)); }

// ---- registration helpers
void Keep(const char16_t* name, int32_t* owner) {
  // Only names the console accepted are recorded. Otherwise LoadingScreen_Unregister, which looks
  // commands up by name, could remove a command that was registered elsewhere.
  if (!Console_IsRejected(owner)) g_loadingCommands.push_back(name);
}
void RegNoArg(const char16_t* name, ConsoleNoArgFn fn) {
  Keep(name, Console_RegisterNewCommand(name, ConsoleCommand_InitNoArg(new ConsoleCommand, name, fn)));
}
void RegInt(const char16_t* name, ConsoleIntArgFn fn) {
  Keep(name, Console_RegisterNewCommand(name, ConsoleCommand_InitIntArg(new ConsoleCommand, name, fn)));
}
void RegUInt(const char16_t* name, ConsoleUIntArgFn fn) {
  Keep(name, Console_RegisterNewCommand(name, ConsoleCommand_InitUIntArg(new ConsoleCommand, name, fn)));
}
void RegVar(const char16_t* name, ConsoleVarType type, const ConsoleVarDesc& desc, uint8_t* changed = nullptr) {
  ConsoleVariable* v = Console_RegisterVariable(name, type, desc, 0, false);
  if (Console_IsRejected(v)) return;
  // The optional flag byte is attached to the variable so that a change made through the console
  // can be noticed later, as the character variable does with loadoutDirty.
  if (changed) v->changedFlag = changed;
  g_loadingVariables.push_back(name);
}

// ---- the lists the commands index
const Array<uint32_t>* ListOfCategory(int32_t category) {
  // Only the three weapon categories have a list of their own. Items share one list, so they get
  // null here and callers must handle or exclude them.
  switch (category) {
    case 0: return &L().rifles;
    case 1: return &L().secondaries;
    case 2: return &L().pistols;
    default: return nullptr;
  }
}
int32_t IndexOfCategory(int32_t category) {
  switch (category) {
    case 0: return L().rifleIndex;
    case 1: return L().secondaryIndex;
    case 2: return L().pistolIndex;
    default: return 0;
  }
}
// The id the category shows: the current weapon, or the item of the kind.
uint32_t SelectedIdOfCategory(int32_t category) {
  // Weapons go through the list and its current index, while an item category names its row
  // directly: category 4 reads row 1 of the items.
  if (const Array<uint32_t>* list = ListOfCategory(category))
    return LoadoutList_At(*list, IndexOfCategory(category));
  if (category >= 3 && category <= 8) return LoadoutList_At(L().items, category - 3);
  return 0;
}

bool IsNew(uint32_t id) { return Loadout_IsWeaponNew(Profile_Get().progress, id); }

template <class T>
T* ElementOfType(uint32_t slot, uint32_t pageIndex, uint32_t type) {
  // Yields null both when the slot has no element and when the element has another type id. The id
  // check is what makes the static_cast valid, so T and type must belong together.
  MenuElement* e = InGamePage_GetCachedElement(slot, pageIndex, true);
  return e && e->typeId == type ? static_cast<T*>(e) : nullptr;
}

// The blueprint table has no lock, and while the loader thread reads the
// level's files it may replace the very blueprints the loadout, its limits
// and the hints are read from: those wait until the load is over.
bool LevelDataLoading() { return Loader_GetState() == kLoaderLoading; }

// Set while the page's init waits for the load to end; the page's update or
// its confirm then builds the loadout.
bool g_buildDeferred = false;

// Builds the loadout once per load. Stage init, stage update and confirm may each call it, and
// whichever comes first after the level data is ready does the work.
void BuildLoadoutOnce() {
  if (!g_loadingScreen.needsInit || L().confirmed) return;
  // The flag is worked out afresh on each call, so a retry after the load clears it and carries on
  // with the build.
  g_buildDeferred = LevelDataLoading();
  if (g_buildDeferred) return;
  // The page index comes first because Loadout_SetListCounts uses it to find the widgets, and the
  // lists are built before their counts are read.
  g_loadingScreen.pageIndex = kLoadingStagePageIndex;
  LoadoutLists_Build();
  Loadout_SetListCounts();
  // Marks the character for publishing on the next stage update, even if the player does not
  // change it.
  g_loadingScreen.loadoutDirty = 1;
  g_loadingScreen.needsInit = false;
  LoadingScreen_LoadHints();
}

// ---- commands
bool CmdOnInit(int32_t stage, bool noArgument, bool help) {
  if (!help && !noArgument) LoadingScreen_OnInit(stage);
  return true;
}
bool CmdOnUpdate(int32_t stage, bool noArgument, bool help) {
  if (!help && !noArgument) LoadingScreen_OnUpdate(stage);
  return true;
}
bool CmdOnDeInit(int32_t stage, bool noArgument, bool help) {
  if (help || noArgument) return true;
  // Leaving stage 1 destroys the map that its init created, and leaving stage 2 clears the hint
  // about a capped item.
  if (stage == 1) MapScreen_Destroy();
  if (stage == 2) g_loadingScreen.displayCappedItem = false;
  return true;
}
bool CmdAmpOnInit(int32_t, bool noArgument, bool help) {
  if (help || noArgument) return true;
  // Points the shared loadout functions at the adversarial page. Unlike BuildLoadoutOnce, this
  // builds at every opening and looks at neither the confirmed flag nor the loader.
  g_loadingScreen.pageIndex = kAdversarialLoadoutPageIndex;
  LoadoutLists_Build();
  Loadout_SetListCounts();
  g_loadingScreen.loadoutDirty = 1;
  g_loadingScreen.ampCancel = false;
  return true;
}
bool CmdAmpOnUpdate(int32_t, bool noArgument, bool help) {
  if (!help && !noArgument) Loadout_UpdateSelection();
  return true;
}
bool CmdAmpOnDeInit(int32_t, bool noArgument, bool help) {
  if (help || noArgument) {
    Console_Print(u"If the user accepted there changes, copy selector parameters to users game settings.");
    return true;
  }
  g_loadingScreen.displayCappedItem = false;
  // The selection is stored on leaving unless CmdAmpCancel ran before. The cancel mark is cleared
  // straight after, so it covers one closing only.
  if (!g_loadingScreen.ampCancel) Loadout_StoreSelection(Profile_Get().progress);
  g_loadingScreen.ampCancel = false;
  return true;
}
bool CmdAmpConfirm(bool help) {
  if (!help) GameMultiplayerBodies_Get()->PlayerManager_ConfirmLoadout(true);
  return true;
}
bool CmdAmpCancel(bool help) {
  if (help) {
    Console_Print(u"Cancel load out changes on in game load out selection menu, adversarial only.");
    return true;
  }
  g_loadingScreen.ampCancel = true;
  return true;
}
bool CmdHintText(bool help) {
  if (help) return true;
  // An empty list or an index beyond it prints an empty line. A valid key is looked up in the
  // common menu table first and in the platform table second.
  if (g_loadingScreen.hints.count == 0 || g_loadingScreen.hintIndex >= g_loadingScreen.hints.count) {
    Console_Print(u"");
    return true;
  }
  const uint32_t key = g_loadingScreen.hints[g_loadingScreen.hintIndex];
  const char16_t* text = TextTable_Find(kMenuTextTable, key);
  if (!text) text = TextTable_Find(kPlatformMenuTextTable, key);
  PrintText(text);
  return true;
}
bool CmdAmpBriefing(bool help) {
  if (help) return true;
  const uint32_t type = GameType_Current();
  // The range test keeps the index within the ten briefings: type 7 reads entry 3. Other types and
  // other modes print an empty line.
  if (IsAdversarialGame() && type >= 4 && type <= 13) PrintTableText(kWeaponTextTable, kAdversarialBriefings[type - 4]);
  else Console_Print(u"");
  return true;
}
bool CmdValidToConfirm(bool help) {
  if (help) return true;
  NetService* net = NetService_Get();
  if (GameType_IsSinglePlayer()) {
    PrintBool(true);
  } else if (net->Lobby_IsConnectedToDedServer()) {
    PrintBool(GameFlow_Vars().waitForHostLevel == 0);
  } else {
    uint8_t role = 0, team = 0;
    // On a lobby without a dedicated server, the local member needs a team above 0. The && means
    // team is judged only when the query succeeded; a failed query prints 0.
    PrintBool(net->Lobby_LocalMemberRoleTeam(&role, &team) && team > 0);
  }
  return true;
}
bool CmdConfirm(bool help) {
  if (help || L().confirmed) return true;
  // A loadout is confirmed once it is built: while the level's data loads
  // there is none yet.
  if (g_buildDeferred) BuildLoadoutOnce();
  // Still loading: the confirm is dropped, not queued, so it has to be given again once the
  // loadout exists.
  if (g_buildDeferred) return true;
  // Once confirmed is set, a second confirm returns early and BuildLoadoutOnce does nothing,
  // although needsInit is raised again here. The new build happens only after confirmed has been
  // cleared.
  L().confirmed = 1;
  g_loadingScreen.needsInit = true;
  // The handle is compared with -1 first because that value means no briefing sound was started.
  if (g_loadingScreen.briefingSound != -1 && SoundEvent_IsPlaying(g_loadingScreen.briefingSound))
    SoundEventHandle_Stop(&g_loadingScreen.briefingSound);
  NetService_Get()->Lobby_SetLoadoutConfirmed();
  return true;
}
bool CmdConfirmed(bool help) {
  if (!help) PrintBool(L().confirmed != 0);
  return true;
}
bool CmdAllConfirmed(bool help) {
  if (!help)
    PrintBool(GameType_IsSinglePlayer() || GameMultiplayerBodies_Get()->MultiplayerRules_AllLoadoutsConfirmed());
  return true;
}
bool CmdDummy(bool) { return true; }

bool PopulateWeapon(int32_t category, int32_t row, bool noArgument, bool help, bool newness) {
  if (help || noArgument) return true;
  const Array<uint32_t>* list = ListOfCategory(category);
  // The row only decides whether the command answers at all; the name or the new mark printed
  // below belongs to the current selection. The category must be 0 to 2, as in the wrappers below,
  // since the list pointer is used unchecked.
  if (row < 0 || uint32_t(row) >= list->count) return false;
  if (newness) {
    PrintBool(IsNew(SelectedIdOfCategory(category)));
    return true;
  }
  char16_t name[128];
  bool found = category == 0   ? Loadout_GetRifleName(name, 128)
               : category == 1 ? Loadout_GetSecondaryName(name, 128)
                               : Loadout_GetPistolName(name, 128);
  PrintText(found ? name : u"");
  return true;
}
bool CmdRifle(int32_t r, bool n, bool h) { return PopulateWeapon(0, r, n, h, false); }
bool CmdRifleNew(int32_t r, bool n, bool h) { return PopulateWeapon(0, r, n, h, true); }
bool CmdSecondary(int32_t r, bool n, bool h) { return PopulateWeapon(1, r, n, h, false); }
bool CmdSecondaryNew(int32_t r, bool n, bool h) { return PopulateWeapon(1, r, n, h, true); }
bool CmdPistol(int32_t r, bool n, bool h) { return PopulateWeapon(2, r, n, h, false); }
bool CmdPistolNew(int32_t r, bool n, bool h) { return PopulateWeapon(2, r, n, h, true); }

bool CmdRemaining(int32_t, bool, bool help) {
  // A negative remainder is shown as 0; cast to unsigned directly, -1 would print as 4294967295.
  if (!help) Console_Printf(u"%u", uint32_t(L().remaining < 0 ? 0 : L().remaining));
  return true;
}
bool CmdItemCount(int32_t kind, bool noArgument, bool help) {
  if (!help && !noArgument) Console_Printf(u"%u", kind < 1 ? 0u : Loadout_GetItemCount(uint32_t(kind)));
  return true;
}
bool CmdItemName(int32_t row, bool noArgument, bool help) {
  if (help || noArgument) return true;
  if (row < 0 || uint32_t(row) >= L().items.count) return false;
  char16_t name[128];
  PrintText(Loadout_GetItemName(uint32_t(row), name, 128) ? name : u"");
  return true;
}
bool CmdItemNew(int32_t row, bool noArgument, bool help) {
  if (help || noArgument) return true;
  if (row < 0 || uint32_t(row) >= L().items.count) return false;
  PrintBool(IsNew(L().items[uint32_t(row)]));
  return true;
}
uint32_t ImageOfCategory(int32_t c) {
  switch (c) {
    case 0: return Loadout_GetRifleImage();
    case 1: return Loadout_GetSecondaryImage();
    case 2: return Loadout_GetPistolImage();
    // Items are categories 3 to 8, so category 5 asks for item row 2. Anything else has no image
    // and gives 0.
    default: return c >= 3 && c <= 8 ? Loadout_GetItemImage(uint32_t(c - 3)) : 0;
  }
}
uint32_t DescOfCategory(int32_t c) {
  switch (c) {
    case 0: return Loadout_GetRifleDescKey();
    case 1: return Loadout_GetSecondaryDescKey();
    case 2: return Loadout_GetPistolDescKey();
    default: return c >= 3 && c <= 8 ? Loadout_GetItemDescKey(uint32_t(c - 3)) : 0;
  }
}
bool CmdDisplayImage(bool help) {
  // Prints nothing: the answer goes into the flag behind the DisplayWeaponImage console variable.
  if (!help) g_loadingScreen.displayWeaponImage = ImageOfCategory(g_loadingScreen.category) != 0;
  return true;
}
bool CmdDescription(bool help) {
  if (!help) PrintTableText(kWeaponTextTable, DescOfCategory(g_loadingScreen.category));
  return true;
}
bool CmdSelectionNew(bool help) {
  if (!help) PrintBool(IsNew(SelectedIdOfCategory(g_loadingScreen.category)));
  return true;
}
bool CmdDisplayItemNumeric(int32_t n, bool noArgument, bool help) {
  if (!help && !noArgument) PrintBool(n >= 0 && uint32_t(n) <= L().items.count);
  return true;
}
bool CmdBox(const Array<uint32_t>& list, bool noArgument, bool help) {
  if (!help && !noArgument) PrintBool(list.count != 0);
  return true;
}
bool CmdRifleBox(int32_t, bool n, bool h) { return CmdBox(L().rifles, n, h); }
bool CmdPistolBox(int32_t, bool n, bool h) { return CmdBox(L().pistols, n, h); }
bool CmdSmgBox(int32_t, bool n, bool h) { return CmdBox(L().secondaries, n, h); }
bool CmdLast(const Array<uint32_t>& list, int32_t index, bool help) {
  // An empty list is treated as if its last index were 0. The count is tested before subtracting
  // because 0 - 1 would wrap in unsigned arithmetic.
  if (!help) PrintBool(index == int32_t(list.count == 0 ? 0 : list.count - 1));
  return true;
}
bool CmdLastRifle(bool h) { return CmdLast(L().rifles, L().rifleIndex, h); }
bool CmdLastPistol(bool h) { return CmdLast(L().pistols, L().pistolIndex, h); }
bool CmdLastSecondary(bool h) { return CmdLast(L().secondaries, L().secondaryIndex, h); }

bool CmdObjectiveNumber(uint32_t n, bool noArgument, bool help) {
  if (help || noArgument) return true;
  // Takes over a newly staged record first, so the row is read from the latest objectives.
  // CmdObjectiveText does the same, so the order in which the page asks does not matter.
  LoadingScreen_AdoptObjectiveInfo();
  const ObjectiveInfo* o = LoadingScreen_ObjectiveForRow(n);
  if (o) Console_Printf(u"%u", o->number);
  else Console_Print(u"");
  return true;
}
bool CmdObjectiveText(uint32_t n, bool noArgument, bool help) {
  if (help || noArgument) return true;
  LoadingScreen_AdoptObjectiveInfo();
  const ObjectiveInfo* o = LoadingScreen_ObjectiveForRow(n);
  const char16_t* text = o ? TextTable_Find(o->table, o->key) : nullptr;
  // No objective gives an empty line, while an objective without text can still show its count.
  // The progress is written as a fixed 0, as in "(0 / 5)".
  if (!o) Console_Print(u"");
  else if (o->target != 0) Console_Printf(u"%s (0 / %u)", text ? text : u"", o->target);
  else Console_Printf(u"%s", text ? text : u"");
  return true;
}
// current - n - 1 against the completed count (unsigned, as the page asks).
bool CmdObjectiveReady(uint32_t n, bool noArgument, bool help) {
  // With current 4 and completed 2, row 0 gives 3, which is not below 2, so it is ready; row 2
  // gives 1, so it is complete. At row 4 the subtraction wraps to 4294967295, which is not below 2
  // either. CmdObjectiveComplete prints the exact opposite.
  if (!help && !noArgument) PrintBool(!(g_loadingScreen.info.current - n - 1 < g_loadingScreen.info.completed));
  return true;
}
bool CmdObjectiveComplete(uint32_t n, bool noArgument, bool help) {
  if (!help && !noArgument) PrintBool(g_loadingScreen.info.current - n - 1 < g_loadingScreen.info.completed);
  return true;
}
bool CmdMapRender(bool help) {
  if (!help && MapScreen_Exists()) MapScreen_Render();
  return true;
}
bool CmdCanSelectCharacter(bool help) {
  // Leaves out co-op, the mode that is neither single-player nor adversarial.
  if (!help) PrintBool(GameType_IsSinglePlayer() || GameType_IsAdversarial());
  return true;
}
bool CharacterText(const uint32_t* keys, bool help) {
  if (help) return true;
  const int32_t c = L().character;
  // The key tables have 16 entries, so a character outside 0 to 15 skips the lookup and prints an
  // empty line.
  PrintText(c >= 0 && c < 16 ? TextTable_Find(kMenuTextTable, keys[c]) : nullptr);
  return true;
}
bool CmdCharacterName(bool h) { return CharacterText(kCharacterNames, h); }
bool CmdCharacterDesc(bool h) { return CharacterText(kCharacterDescs, h); }
bool CmdCharacterDescLong(bool h) { return CharacterText(kCharacterLongDescs, h); }

// ---- the briefing of stage 0
void ShowBriefing() {
  const uint32_t level = Level_CurrentId();
  const LevelHeaderEntry* header = nullptr;
  // Stops at the first header with the level's id and skips null entries.
  for (uint32_t i = 0, n = LevelHeaders_Count(); i < n && !header; ++i) {
    const LevelHeaderEntry* e = LevelHeaders_At(i);
    if (e && e->id == level) header = e;
  }
  MenuText* text = ElementOfType<MenuText>(kSlotBriefingText, kLoadoutPageIndex, kElementText);
  uint32_t sound = 0;
  if (header) {
    // A level found among the headers uses that header's own description. Its sound id stays 0, so
    // the function ends below without playing anything; only the settings path can name a sound.
    if (text && header->description) MenuText_SetText(text, header->description);
  } else if (const AttribSet* settings = Blueprint_FindProperty(kLoadoutLevelSettings, level)) {
    if (text) {
      // The table is set before the key, so the key is applied with its own table already in
      // place.
      text->textTable = AttribSet_GetHash(settings, kBriefingTableKey, 0);
      MenuText_SetTextKey(text, AttribSet_GetHash(settings, kBriefingTextKey, 0));
    }
    sound = AttribSet_GetHash(settings, kBriefingSoundKey, 0);
  }
  // A handle other than -1 means a briefing was already started for this load. Returning to stage
  // 0 therefore does not play it again.
  if (sound == 0 || g_loadingScreen.briefingSound != -1) return;
  SoundEventDef* event = SoundEvent_Find(sound);
  if (event) SoundEvent_Trigger(event, 0, 999, nullptr, &g_loadingScreen.briefingSound);
}

void PublishCharacter() {
  const int32_t character = L().character;
  if (!GameType_IsSinglePlayer()) {
    NetService* net = NetService_Get();
    GameFlowVars& v = GameFlow_Vars();
    uint8_t block[kLobbyStateBlockSize] = {};
    // When the lobby block cannot be read, the copy kept by the game flow stands in, so the other
    // bytes written back are the last known ones rather than zeros.
    if (!net->LobbyReadStateBlock(block))
      for (uint32_t i = 0; i < kLobbyStateBlockSize; ++i) block[i] = v.lobbyBlock[i];
    // The block is stored and marked dirty only when the character byte differs, so repeated calls
    // with the same character send nothing. The comparison is made on the low 8 bits, as that is
    // what the block holds.
    if (block[kLobbyCharacterByte] != uint8_t(character)) {
      block[kLobbyCharacterByte] = uint8_t(character);
      for (uint32_t i = 0; i < kLobbyStateBlockSize; ++i) v.lobbyBlock[i] = block[i];
      v.lobbyBlockDirty = 1;
      net->LobbyStoreStateBlock(block);
    }
  }
  ProfileProgress& progress = Profile_Get().progress;
  // Single-player and adversarial games remember their character separately in the profile. Co-op
  // changes neither word and only reaches the lobby block.
  if (GameType_IsSinglePlayer()) progress.loadoutWordA = uint32_t(character);
  else if (GameType_IsAdversarial()) progress.loadoutWordB = uint32_t(character);
}

void RepairFocus() {
  MenuWidget* a = GUIMenu_FindRegisteredWidget(kFocusWatchA);
  MenuWidget* b = GUIMenu_FindRegisteredWidget(kFocusWatchB);
  if (!a || !b || !MenuElement_IsWidget(a) || !MenuElement_IsWidget(b)) return;
  // Acts in one situation: widget A could take the focus but does not have it, while B does. The
  // focus then moves to the page's default widget; in other cases it is left alone.
  if (!MenuWidget_IsFocusable(a) || a->hasFocus || !b->hasFocus) return;
  MenuPage* page = GUIMenu_FindPage(kLoadoutPageId);
  if (!page) return;
  if (MenuElement* first = MenuPage_FindDefaultFocus(page)) MenuPage_SetFocusWidget(page, first->elementId);
}

}  // namespace

LoadingScreenState& LoadingScreen_State() { return g_loadingScreen; }
GameObjectiveState& GameObjective_State() { return g_gameObjectives; }

// Moves a staged objective record into the screen's state and passes on to the game state what the
// record claims to set. With nothing staged it changes nothing, so it can be called from init,
// update and the row commands alike.
void LoadingScreen_AdoptObjectiveInfo() {
  ObjectiveInfoRecord staged;
  if (!ObjectiveInfo_AdoptStaged(&staged)) return;
  ObjectiveInfoRecord_Take(&g_loadingScreen.info, &staged);
  const ObjectiveInfoRecord& info = g_loadingScreen.info;
  // The two flags work separately: a record may set the counts, the icons, both or neither. New
  // counts put the completed number back to 0.
  if (info.setsGameCounts) {
    g_gameObjectives.current = info.current;
    g_gameObjectives.completed = 0;
  }
  if (info.setsGameIcons) {
    // Old icons are freed first, so a record that sets icons but lists none leaves the array
    // empty.
    Array_Free(g_gameObjectives.icons);
    if (info.icons.count && Array_Reserve(g_gameObjectives.icons, info.icons.count))
      for (uint32_t i = 0; i < info.icons.count; ++i) Array_Append(g_gameObjectives.icons, info.icons[i]);
  }
  // Set for every adopted record, even one that sets neither counts nor icons; it lets
  // LoadingScreen_OnUpdate make its copy.
  g_gameObjectives.mapReady = true;
}

const ObjectiveInfo* LoadingScreen_ObjectiveForRow(uint32_t row) {
  const ObjectiveInfoRecord& info = g_loadingScreen.info;
  // Rows run backwards from the current objective. With current 3, row 0 is index 2, row 2 is
  // index 0 and row 3 gives null. Testing row against current first keeps the subtraction below
  // from wrapping.
  if (row >= info.objectives.count || row >= info.current) return nullptr;
  const uint32_t at = info.current - row - 1;
  // A current count above the list (a file's word) points past it: nothing.
  return at < info.objectives.count ? &info.objectives[at] : nullptr;
}

uint32_t LoadingScreen_PickHint(const Array<uint32_t>& hints) {
  const uint32_t n = hints.count;
  uint32_t index = 0;
  // Every draw picks the only hint of a list of one: the generator, which
  // the level's own draws share, is left alone.
  if (n <= 1) return 0;
  // Makes at most n draws and stops at the first key that has a text in either table. Draws may
  // repeat, so a good hint can be missed; the last draw is then returned and CmdHintText prints an
  // empty line.
  for (uint32_t tries = 0; tries < n; ++tries) {
    index = (Random_Next() >> 1) % n;
    const uint32_t key = hints[index];
    if (TextTable_Contains(kMenuTextTable, key) || TextTable_Contains(kPlatformMenuTextTable, key)) break;
  }
  return index;
}

void LoadingScreen_LoadHints() {
  // The old hints go first, so each early exit leaves an empty list with index 0, which
  // CmdHintText handles.
  Array_Free(g_loadingScreen.hints);
  g_loadingScreen.hintIndex = 0;
  const AttribSet* tactical = GameMultiplayerDifficulty_Get()->Difficulty_GetTacticalBlueprint();
  const uint32_t property = AttribSet_GetHash(tactical, kHintPropertyKey, 0);
  const AttribSet* set = property ? Blueprint_FindProperty(kHintSourceBlueprint, property) : nullptr;
  Array<int32_t> keys;
  Attrib_ReadNumberedIntList(set, NameHash_Compute("Hint"), 0, &keys);
  if (keys.count == 0 || !Array_Reserve(g_loadingScreen.hints, keys.count)) return;
  // The keys are read as signed integers; the cast to unsigned keeps their bits, which is what the
  // text lookup needs.
  for (uint32_t i = 0; i < keys.count; ++i) Array_Append(g_loadingScreen.hints, uint32_t(keys[i]));
  g_loadingScreen.hintIndex = LoadingScreen_PickHint(g_loadingScreen.hints);
}


void LoadingScreen_OnInit(int32_t stage) {
  LoadingScreen_AdoptObjectiveInfo();
  // Runs for each stage, so whichever stage opens first builds the loadout and the later ones find
  // needsInit cleared.
  BuildLoadoutOnce();
  if (stage == 1) {
    MapScreen_CreateLoadingMap();
    MapScreen_SetDisplayMode(9);
    const ObjectiveInfoRecord& info = g_loadingScreen.info;
    // The current count names the objective in 1 .. the list's count; any
    // other value shows none.
    if (info.current >= 1 && info.current <= info.objectives.count) {
      // The current count is 1-based: 3 shows objectives[2].
      const ObjectiveInfo& o = info.objectives[info.current - 1];
      MapScreen_ShowObjective(o.number, o.positions, o.positionCount);
    }
    if (info.icons.count) MapScreen_ShowIcons(info.icons.items, info.icons.count);
  } else if (stage == 0 && !IsAdversarialGame()) {
    ShowBriefing();
  }
}

void LoadingScreen_OnUpdate(int32_t stage) {
  LoadingScreen_AdoptObjectiveInfo();
  // Retries the build that init had to put off. Stage 2 below waits for the loader as well,
  // because updating the selection reads item limits from the blueprints.
  if (g_buildDeferred) BuildLoadoutOnce();
  if (stage == 2 && !LevelDataLoading()) Loadout_UpdateSelection();
  // Runs once per load: the game's counts and icons replace those of the adopted record, and
  // mapCopied blocks a repeat until LoadingScreen_Reset clears it.
  if (g_gameObjectives.mapReady && !g_loadingScreen.mapCopied) {
    g_loadingScreen.mapCopied = true;
    g_loadingScreen.info.current = g_gameObjectives.current;
    g_loadingScreen.info.completed = g_gameObjectives.completed;
    Array_Free(g_loadingScreen.info.icons);
    if (g_gameObjectives.icons.count && Array_Reserve(g_loadingScreen.info.icons, g_gameObjectives.icons.count))
      for (uint32_t i = 0; i < g_gameObjectives.icons.count; ++i) Array_Append(g_loadingScreen.info.icons, g_gameObjectives.icons[i]);
    if (g_loadingScreen.info.icons.count) MapScreen_ShowIcons(g_loadingScreen.info.icons.items, g_loadingScreen.info.icons.count);
  }
  if (g_loadingScreen.loadoutDirty) {
    PublishCharacter();
    // Cleared after publishing. The flag is raised by a build or by a change to the character
    // variable.
    g_loadingScreen.loadoutDirty = 0;
  }
  RepairFocus();
}

void Loadout_UpdateSelection() {
  // The capped mark starts false on each update and is set again only if the focused item still
  // stands at its maximum.
  g_loadingScreen.displayCappedItem = false;
  LoadoutState& s = L();
  const uint32_t pageId = InGamePageTable_PageId(uint32_t(g_loadingScreen.pageIndex));
  MenuPage* page = pageId ? GUIMenu_FindPage(pageId) : nullptr;
  MenuWidget* focused = page && page->focusedWidgetId ? GUIMenu_FindRegisteredWidget(page->focusedWidgetId) : nullptr;
  if (page && focused) {
    const uint32_t items = s.items.count < kLoadoutItemKinds ? s.items.count : kLoadoutItemKinds;
    // Finds the focused widget among the slots. With three items, c runs from 0 to 5 and covers
    // slots 56 to 61. If the focus is elsewhere the category keeps its last value, so image and
    // description stay on the last choice.
    for (uint32_t c = 0; c < 3 + items; ++c) {
      if (InGamePageTable_ElementId(kSlotRifles + c) == focused->elementId) {
        g_loadingScreen.category = int32_t(c);
        break;
      }
    }
    const int32_t c = g_loadingScreen.category;
    // Only a numeric widget on an existing item row can be capped. The subtraction c - 3 is made
    // after c >= 3 is known, so it does not wrap.
    if (focused->typeId == kWidgetNumeric && c >= 3 && uint32_t(c - 3) < s.items.count) {
      const uint32_t id = s.items[uint32_t(c - 3)];
      if (id != 0 && uint32_t(c - 3) < kLoadoutItemKinds &&
          float(s.itemCounts[c - 3]) == Loadout_ItemMaximum(id))
        g_loadingScreen.displayCappedItem = true;
    }
  }
  s.previousRemaining = s.remaining;
  s.remaining = Loadout_ComputeRemaining();
  // The limits depend on the remainder, so they are worked out again only when it has changed
  // since the last update.
  if (s.remaining != s.previousRemaining) Loadout_UpdateItemLimits();
}

void Loadout_SetListCounts() {
  const uint32_t page = uint32_t(g_loadingScreen.pageIndex);
  const Array<uint32_t>* lists[3] = {&L().rifles, &L().secondaries, &L().pistols};
  for (uint32_t i = 0; i < 3; ++i)
    if (MenuListBox* box = ElementOfType<MenuListBox>(kSlotRifles + i, page, kWidgetList))
      MenuListBox_SetEntryCount(box, lists[i]->count);
  Loadout_UpdateItemLimits();
}

void Loadout_UpdateItemLimits() {
  LoadoutState& s = L();
  const uint32_t page = uint32_t(g_loadingScreen.pageIndex);
  for (uint32_t i = 0; i < s.items.count && i < kLoadoutItemKinds; ++i) {
    const uint32_t id = s.items[i];
    if (id == 0 || !Blueprint_FindProperty(kItemBlueprint, id)) continue;
    // The most an item can reach is what it has plus what is still free, cut to its own maximum.
    // With 2 chosen, 3 remaining and a maximum of 4, the sum is 5 and the limit becomes 4.
    float limit = float(s.itemCounts[i]) + float(s.remaining);
    const float maximum = Loadout_ItemMaximum(id);
    if (maximum < limit) limit = maximum;
    MenuNumeric* numeric = ElementOfType<MenuNumeric>(kSlotFirstItem + i, page, kWidgetNumeric);
    // A limit below the widget's minimum is not applied, so the range never turns inside out.
    if (!numeric || limit < numeric->minimum) continue;
    numeric->maximum = limit;
    // The value follows the lowered maximum, so the widget does not show more than can be taken.
    if (numeric->value > limit) numeric->value = limit;
  }
}

// Returns the screen to its state before a load. The staged record is dropped along with the
// adopted one, or the next adoption would bring the old objectives back. The loadout's confirmed
// flag is not touched here, and while it is set no new loadout is built.
void LoadingScreen_Reset() {
  g_buildDeferred = false;
  ObjectiveInfoRecord_Clear(&g_loadingScreen.info);
  ObjectiveInfo_DropStaged();
  Array_Free(g_loadingScreen.hints);
  g_loadingScreen.hintIndex = 0;
  g_loadingScreen.needsInit = true;
  g_loadingScreen.mapCopied = false;
  if (g_loadingScreen.briefingSound != -1) {
    if (SoundEvent_IsPlaying(g_loadingScreen.briefingSound)) SoundEventHandle_Stop(&g_loadingScreen.briefingSound);
    // Back to -1 even if the sound had already ended on its own, because ShowBriefing starts a
    // sound only from that value.
    g_loadingScreen.briefingSound = -1;
  }
  g_loadingScreen.displayCappedItem = false;
  g_loadingScreen.ampCancel = false;
}

void LoadingScreen_RegisterLoadoutVariables() {
  // The console is given the addresses of these fields, so the state they live in has to stay in
  // place while the variables are registered.
  LoadoutState& s = L();
  RegVar(u"Frontend.LoadingScreen.Loadout.CurrentRifle", kConsoleVarInt,
         ConsoleVarDesc_Int(&s.rifleIndex, 0, 2147483647));
  RegVar(u"Frontend.LoadingScreen.Loadout.CurrentPistol", kConsoleVarInt,
         ConsoleVarDesc_Int(&s.pistolIndex, 0, 2147483647));
  RegVar(u"Frontend.LoadingScreen.Loadout.CurrentSecondaryWeapon", kConsoleVarInt,
         ConsoleVarDesc_Int(&s.secondaryIndex, 0, 2147483647));
  // The names count from 1 and the array from 0: ItemCount_1 is bound to itemCounts[0]. The number
  // of names must match kLoadoutItemKinds.
  static const char16_t* const kCounts[kLoadoutItemKinds] = {
      u"Frontend.LoadingScreen.Loadout.ItemCount_1", u"Frontend.LoadingScreen.Loadout.ItemCount_2",
      u"Frontend.LoadingScreen.Loadout.ItemCount_3", u"Frontend.LoadingScreen.Loadout.ItemCount_4",
      u"Frontend.LoadingScreen.Loadout.ItemCount_5", u"Frontend.LoadingScreen.Loadout.ItemCount_6"};
  for (uint32_t i = 0; i < kLoadoutItemKinds; ++i)
    RegVar(kCounts[i], kConsoleVarInt, ConsoleVarDesc_Int(&s.itemCounts[i], 0, 20));
  RegVar(u"Frontend.LoadingScreen.Loadout.DisplayCappedItemString", kConsoleVarBool,
         ConsoleVarDesc_Bool(&g_loadingScreen.displayCappedItem));
  // A change of character raises loadoutDirty, and the next stage update publishes it to the lobby
  // and the profile.
  RegVar(u"Frontend.LoadingScreen.Loadout.Character", kConsoleVarInt, ConsoleVarDesc_Int(&s.character, 0, 16),
         &g_loadingScreen.loadoutDirty);
  RegVar(u"Frontend.LoadingScreen.Loadout.DisplayWeaponImage", kConsoleVarBool,
         ConsoleVarDesc_Bool(&g_loadingScreen.displayWeaponImage));
}

void LoadingScreenPage_Register() {
  // One command stands for the whole set: if it exists, nothing is registered again. The loadout
  // variables are not part of this and have their own function.
  if (Console_FindCommand(u"Frontend.LoadingScreen.OnInit")) return;
  RegInt(u"Frontend.LoadingScreen.OnInit", &CmdOnInit);
  RegInt(u"Frontend.LoadingScreen.OnUpdate", &CmdOnUpdate);
  RegInt(u"Frontend.LoadingScreen.OnDeInit", &CmdOnDeInit);
  RegInt(u"Frontend.AMP.Loadout.OnInit", &CmdAmpOnInit);
  RegInt(u"Frontend.AMP.Loadout.OnUpdate", &CmdAmpOnUpdate);
  RegInt(u"Frontend.AMP.Loadout.OnDeInit", &CmdAmpOnDeInit);
  RegNoArg(u"Frontend.AMP.Loadout.ConfirmLoadout", &CmdAmpConfirm);
  RegNoArg(u"Frontend.AMP.Loadout.CancelLoadout", &CmdAmpCancel);
  RegNoArg(u"Frontend.LoadingScreen.PopulateHintText", &CmdHintText);
  RegNoArg(u"Frontend.LoadingScreen.Briefing.PopulateAMPBriefingText", &CmdAmpBriefing);
  RegNoArg(u"Frontend.LoadingScreen.Loadout.ValidToConfirm", &CmdValidToConfirm);
  RegNoArg(u"Frontend.LoadingScreen.Loadout.ConfirmLoadout", &CmdConfirm);
  RegNoArg(u"Frontend.LoadingScreen.Loadout.ConfirmedLoadout", &CmdConfirmed);
  RegNoArg(u"Frontend.LoadingScreen.Loadout.AllConfirmedLoadout", &CmdAllConfirmed);
  RegNoArg(u"Frontend.LoadingScreen.Loadout.DummyCommand", &CmdDummy);
  RegInt(u"Frontend.LoadingScreen.Loadout.PopulateRifle", &CmdRifle);
  RegInt(u"Frontend.LoadingScreen.Loadout.PopulateRifleIsNew", &CmdRifleNew);
  RegInt(u"Frontend.LoadingScreen.Loadout.PopulatePistol", &CmdPistol);
  RegInt(u"Frontend.LoadingScreen.Loadout.PopulatePistolIsNew", &CmdPistolNew);
  RegInt(u"Frontend.LoadingScreen.Loadout.PopulateScondary", &CmdSecondary);
  RegInt(u"Frontend.LoadingScreen.Loadout.PopulateSecondaryIsNew", &CmdSecondaryNew);
  RegInt(u"Frontend.LoadingScreen.Loadout.PopulateRemaingItemCount", &CmdRemaining);
  RegInt(u"Frontend.LoadingScreen.Loadout.PopulateItemCount", &CmdItemCount);
  RegInt(u"Frontend.LoadingScreen.Loadout.PopulateItemName", &CmdItemName);
  RegInt(u"Frontend.LoadingScreen.Loadout.PopulateItemIsNew", &CmdItemNew);
  RegNoArg(u"Frontend.LoadingScreen.Loadout.PopulateDisplayImage", &CmdDisplayImage);
  RegNoArg(u"Frontend.LoadingScreen.Loadout.PopulateDescription", &CmdDescription);
  RegNoArg(u"Frontend.LoadingScreen.Loadout.VisSelectionNew", &CmdSelectionNew);
  RegInt(u"Frontend.LoadingScreen.Loadout.DisplayItemNumeric", &CmdDisplayItemNumeric);
  RegInt(u"Frontend.LoadingScreen.Loadout.DisplayRifleBox", &CmdRifleBox);
  RegInt(u"Frontend.LoadingScreen.Loadout.DisplayPistolBox", &CmdPistolBox);
  RegInt(u"Frontend.LoadingScreen.Loadout.DisplaySMGBox", &CmdSmgBox);
  RegNoArg(u"Frontend.LoadingScreen.Loadout.LastRifleSelected", &CmdLastRifle);
  RegNoArg(u"Frontend.LoadingScreen.Loadout.LastPistolSelected", &CmdLastPistol);
  RegNoArg(u"Frontend.LoadingScreen.Loadout.LastSecondarySelected", &CmdLastSecondary);
  RegUInt(u"Frontend.LoadingScreen.Map.DisplayObjectiveNumber", &CmdObjectiveNumber);
  RegUInt(u"Frontend.LoadingScreen.Map.DisplayObjectiveText", &CmdObjectiveText);
  RegUInt(u"Frontend.LoadingScreen.Map.IsObjectiveReady", &CmdObjectiveReady);
  RegUInt(u"Frontend.LoadingScreen.Map.IsObjectiveComplete", &CmdObjectiveComplete);
  RegNoArg(u"Frontend.LoadingScreen.Map.Render", &CmdMapRender);
  RegNoArg(u"Frontend.LoadingScreen.Loadout.CanSelectCharacter", &CmdCanSelectCharacter);
  RegNoArg(u"Frontend.LoadingScreen.Loadout.CharacterName", &CmdCharacterName);
  RegNoArg(u"Frontend.LoadingScreen.Loadout.CharacterDesc", &CmdCharacterDesc);
  RegNoArg(u"Frontend.LoadingScreen.Loadout.CharacterDescLong", &CmdCharacterDescLong);
}

void LoadingScreen_Unregister() {
  // Each command is looked up again by name, so one that has already been removed is skipped.
  for (const char16_t* name : g_loadingCommands)
    if (ConsoleCommand* c = Console_FindCommand(name)) Console_UnregisterCommand(c);
  for (const char16_t* name : g_loadingVariables) Console_UnregisterVariable(name);
  // Emptying both lists makes a second call do nothing, and names from a later registration are
  // collected from scratch.
  g_loadingCommands.clear();
  g_loadingVariables.clear();
}
