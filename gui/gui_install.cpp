/*
 * Hooks the menu manager into the engine and lets the game flow drive it. Gui_Install only records
 * steps and services; the manager itself is set up when the init phase runs GuiInitStep, which
 * also registers the console entries and the update and draw stages. Stages and GuiMenuService
 * calls share the same once-a-frame functions, so a frame updates and draws the menus once whoever
 * asks first. Focus changes come back through a hook that pushes or pops the menu input context,
 * which the next update reads. Game confirmation records become queued message boxes. The shared
 * state is in g_gui, whose address is handed out to the console and the services.
 */
#include "gui/gui_install.h"
#include "gui/gui_menu_service.h"

#include <cstdio>

#include "app/console.h"
#include "app/console_registry.h"
#include "app/engine.h"
#include "app/input/input_context.h"
#include "app/input/menu_contexts.h"
#include "foundation/tasks/stage_list.h"
#include "foundation/text/name_hash.h"
#include "foundation/text/text_parse.h"
#include "foundation/time/clock.h"
#include "game/flow/services/gui_service.h"
#include "gui/manager/gui_menu.h"
#include "gui/manager/gui_screen.h"
#include "gui/manager/gui_factory.h"
#include "gui/manager/gui_sound.h"
#include "gui/manager/message_box.h"
#include "gui/manager/menu_input.h"
#include "gui/widgets/menu_anim_image.h"
#include "gui/widgets/menu_widget.h"
#include "gui/movies/fmv_player.h"
#include "gui/movies/movie_cache.h"
#include "render/core/device/render_device.h"
#include "render/core/text/console_view.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_music.h"
#include "resources/text/subtitles.h"

namespace {

// The GUI trace prints each pass's first touch of a page after it opened.
constexpr uint32_t kTraceSlots = 16;
// A mark with id 0 is free. seen holds one bit per trace event, the bit's position being the
// event's value.
struct TraceMark {
  uint32_t id;
  uint8_t seen;
};

// Lets the menu input code ask for the focus without knowing the menu manager; page id 0 stands
// for no focus.
class GuiMenuInput final : public MenuInputGui {
 public:
  bool PageHasFocus() override { return GUIMenu_GetFocusedPageId() != 0; }
};

// The GUI's state: its services, the console variables' storage, the trace's
// marks, the menu input context, the frames the passes ran last and the
// style the next game box takes.
struct GuiInstallState {
  GuiMenuService service;
  GuiMenuInput menuInput;
  // Set at the end of Gui_Install and not cleared by GUIMenu_Shutdown.
  bool installed = false;
  int32_t focusedPageVar = 0;
  bool traceOn = false;
  TraceMark traceOnMarks[kTraceSlots] = {};
  bool contextPushed = false;
  // The frame numbers count only while the matching have flag is set, so no counter value has to
  // be reserved for "not run yet".
  uint32_t lastUpdateFrame = ~0u;
  uint32_t lastRenderFrame = ~0u;
  bool haveUpdated = false;
  bool haveRendered = false;
  uint32_t nextBoxStyle = 0;
  bool haveNextBoxStyle = false;
};

// Static storage matters here: the console variables, the GUI service and the menu input code are
// given pointers into this object.
GuiInstallState g_gui;

// Where a page opened: the virtual screen, its bars and the page's
// rectangle in design units and pixels.
void TraceMetrics(const MenuPage* page) {
  float vw = 0, vh = 0, sx = 1, sy = 1, bar = 0;
  bool sides = false;
  GUIMenu_GetVirtualSize(&vw, &vh);
  GUIMenu_GetVirtualScale(&sx, &sy);
  GUIMenu_AspectBarSize(&bar, &sides);
  // A page without the aspect bar flag is reported with no bars even when the screen's shape gives
  // a bar size.
  const bool bars = (page->pageFlags & kMenuPageAspectBars) && bar > 0;
  Console_PrintfNarrow("GUIScreen: virtual %.2f x %.2f, scale %.3f x %.3f, bars %s %.1f", vw, vh, sx, sy,
                       !bars ? "none" : sides ? "left and right" : "top and bottom", bars ? bar : 0.0f);
  // The rectangle is kept in pixels as left, top, right, bottom; dividing by the scale gives
  // design units. With a horizontal scale of 2, a left edge at pixel 200 prints as 100.
  const float* r = page->rect;
  Console_PrintfNarrow("GUIScreen: page %x x %.1f to %.1f, y %.1f to %.1f (pixels %.0f to %.0f, %.0f to %.0f)", page->id,
                       r[0] / sx, r[2] / sx, r[1] / sy, r[3] / sy, r[0], r[2], r[1], r[3]);
}

// Finds the page's mark, or takes a free one, and prints an event only when its bit is not yet
// set. After "opened" seen is 1, the first update makes it 3, and later updates return early.
// Nothing is recorded while the trace is off, so a page opened before that can start with
// "updated". With no free mark the line is printed without this filter.
void GuiTrace(GuiTraceEvent event, const MenuPage* page) {
  if (!g_gui.traceOn) return;
  TraceMark* mark = nullptr;
  for (TraceMark& m : g_gui.traceOnMarks)
    if (m.id == page->id) mark = &m;
  if (!mark)
    for (TraceMark& m : g_gui.traceOnMarks)
      if (m.id == 0) {
        mark = &m;
        m.id = page->id;
        m.seen = 0;
        break;
      }
  // Opening starts a new round, so the first update and draw are printed again even if the mark is
  // left from an earlier opening.
  if (event == kGuiTraceOpened && mark) mark->seen = 0;
  uint8_t bit = uint8_t(1u << event);
  if (mark && (mark->seen & bit)) return;
  if (mark) mark->seen |= bit;
  // Indexed by the event's value, so the order of the words must follow GuiTraceEvent.
  static const char* const kWords[] = {"opened", "updated", "drawn", "closed"};
  Console_PrintfNarrow("GUIMenu: page %x %s", page->id, kWords[event]);
  if (event == kGuiTraceOpened) TraceMetrics(page);
  // Frees the slot for another page. This has to come after the print and the bit test, which
  // still use the mark.
  if (event == kGuiTraceClosed && mark) mark->id = 0;
}

// Keeps no marks, unlike the page trace: each call prints while the trace is on.
void WidgetTrace(const char* what, const MenuElement* widget, uint32_t value) {
  if (g_gui.traceOn)
    Console_PrintfNarrow("GUIMenu: %s %x %s (%x)", MenuElement_IsWidget(widget) ? "widget" : "element",
                         widget->elementId, what, value);
}

// The page an argument of "GUIMenu.OpenPage" or "GUIMenu.ChangePage" names:
// the page whose id is the name's hash, else the page of that name (a page
// with a fixed id), else a page id written as a number ("0x57FB04E1"); 0
// when none is registered.
uint32_t PageNamedBy(const char* value) {
  // The hash is tried first because a page created without an id takes its name's hash as its id,
  // so the direct lookup finds it without walking the pages.
  const uint32_t hash = NameHash_Compute(value);
  if (GUIMenu_FindPage(hash)) return hash;
  for (uint32_t i = 0; i < GUIMenu_PageCount(); ++i) {
    const MenuPage* page = GUIMenu_PageAt(i);
    if (page && page->nameHash == hash && page->id != 0) return page->id;
  }
  int32_t id = 0;
  // The number is parsed as signed and cast back, and must belong to a registered page, so a
  // mistyped id ends as 0 and the caller reports it.
  if (Orvex_StringUtil::GetIntValue(value, &id) && id != 0 && GUIMenu_FindPage(uint32_t(id))) return uint32_t(id);
  return 0;
}

// Help is answered before the argument is looked at, as a help request may come without one. A
// missing or empty name fails without a message, an unknown one with a message.
bool OpenPageCommand(const char* value, bool noArgument, bool helpRequested) {
  if (helpRequested) {
    Console_PrintfNarrow("Opens a menu page with the given name. Never sets back link");
    return true;
  }
  if (noArgument || !value || !*value) return false;
  const uint32_t page = PageNamedBy(value);
  if (!page) {
    Console_PrintfNarrow("GUIMenu.OpenPage: no page named '%s' is loaded", value);
    return false;
  }
  return GUIMenu_OpenPage(page, 0, true, false);
}

bool ChangePageCommand(const char* value, bool noArgument, bool helpRequested) {
  if (helpRequested) {
    Console_PrintfNarrow("Opens menu page with the given name and closes current one. Never sets back link");
    return true;
  }
  if (noArgument || !value || !*value) return false;
  // A name that finds no page leaves the current one open: closing it
  // would leave the player on no page at all.
  const uint32_t page = PageNamedBy(value);
  if (!page) {
    Console_PrintfNarrow("GUIMenu.ChangePage: no page named '%s' is loaded", value);
    return false;
  }
  // Closes the focused page without the immediate flag, then asks for the new one, so the old page
  // may still be closing when the open request arrives.
  GUIMenu_ClosePage(GUIMenu_GetFocusedPageId(), false);
  return GUIMenu_OpenPage(page, 0, true, false);
}

// "GUIMenu.AnimImage.Play NAME [SEQUENCE [MODE [LOOPS]]]": a page's script
// plays a flip-book of the loaded pages (mode 1 once, 2 looped, 3 back and
// forth; loops -1 endless; defaults 0, 2, -1); mode 0 stops it.
bool AnimImagePlayCommand(const char* value, bool noArgument, bool helpRequested) {
  if (helpRequested) {
    Console_PrintfNarrow("Plays a flip-book: name, sequence, mode (0 stop, 1 once, 2 loop, 3 back and forth), loops");
    return true;
  }
  if (noArgument || !value || !*value) return false;
  // The width 127 in the format leaves room for the terminating zero.
  char name[128] = {};
  int sequence = 0, mode = 2, loops = -1;
  // Fields that are not given keep their defaults: "Logo 1" reads two fields and plays sequence 1
  // with mode 2 and loops -1. Text of spaces alone yields a negative count, which the test for
  // less than 1 also catches.
  const int got = std::sscanf(value, "%127s %d %d %d", name, &sequence, &mode, &loops);
  // The upper limit of loops is the largest int16_t, so the cast in the call below loses nothing.
  if (got < 1 || sequence < 0 || sequence > 3 || mode < 0 || mode > 3 || loops < -1 || loops > 32767) {
    Console_PrintfNarrow(
        "GUIMenu.AnimImage.Play: give a name, a sequence 0 to 3, a mode 0 to 3 and loops (-1 endless)");
    return false;
  }
  // The lookup covers widgets of several types, so the type is checked before the id is used; 2007
  // is the flip-book's type.
  const MenuWidget* book = GUIMenu_FindRegisteredWidget(NameHash_Compute(name));
  if (!book || book->typeId != 2007) {
    Console_PrintfNarrow("GUIMenu.AnimImage.Play: no flip-book named '%s' is loaded", name);
    return false;
  }
  return MenuAnimImage_Command(book->elementId, mode == 0 ? kAnimImageStop : kAnimImagePlay, uint32_t(sequence),
                               uint32_t(mode), int16_t(loops));
}

bool PlayMusicTrackCommand(const char*, bool, bool helpRequested) {
  if (helpRequested) Console_PrintfNarrow("Plays a music name with the specified name.");
  return true;
}

// Asking for help leaves the music playing; only a plain call stops it.
bool StopMusicCommand(bool helpRequested) {
  if (helpRequested) Console_PrintfNarrow("Stops the current music from playing.");
  else
    AudioMusic_Get()->Music_StopAll();
  return true;
}

bool ProfanityFilterCommand(bool helpRequested) {
  if (helpRequested) Console_PrintfNarrow("Runs Profanity Filter on Current Text");
  return true;
}

// Registers a variable and adds its help text. A rejected one is handed back untouched, with
// neither help nor the read-only mark set on it.
ConsoleVariable* RegisterManagerVariable(const char16_t* name, ConsoleVarType type, const ConsoleVarDesc& desc,
                                         const char* help, bool readOnly) {
  ConsoleVariable* v = Console_RegisterVariable(name, type, desc);
  if (Console_IsRejected(v)) return v;
  ConsoleVariable_SetHelp(v, help);
  if (readOnly) v->readOnly = 1;
  return v;
}

}  // namespace

// Binds each variable to storage that outlives the registration: the manager's own variables or
// g_gui. Page and widget ids are unsigned but shown through signed variables, hence the full int32
// range; an id with its top bit set prints as a negative number.
void GUIMenu_RegisterConsole() {
  GuiMenuVariables& vars = GUIMenu_Variables();
  RegisterManagerVariable(u"GUIMenu.ActiveWidget", kConsoleVarInt,
                          ConsoleVarDesc_Int(&vars.activeWidget, INT32_MIN, INT32_MAX),
                          "Id of the focused widget of the focused menu page.", false);
  RegisterManagerVariable(u"GUIMenu.LastActiveWidget", kConsoleVarInt,
                          ConsoleVarDesc_Int(&vars.lastActiveWidget, INT32_MIN, INT32_MAX),
                          "The previous value of GUIMenu.ActiveWidget.", false);

  Console_RegisterNewCommand(u"GUIMenu.OpenPage",
                             ConsoleCommand_InitStringArg(new ConsoleCommand, u"GUIMenu.OpenPage", &OpenPageCommand));
  Console_RegisterNewCommand(
      u"GUIMenu.ChangePage", ConsoleCommand_InitStringArg(new ConsoleCommand, u"GUIMenu.ChangePage", &ChangePageCommand));
  ConsoleVariable* v = Console_RegisterVariable(u"GUIMenu.FocusedPage", kConsoleVarInt,
                                                ConsoleVarDesc_Int(&g_gui.focusedPageVar, INT32_MIN, INT32_MAX));
  ConsoleVariable_SetHelp(v, "Id of the focused menu page.");
  RegisterManagerVariable(u"GUIMenu.SuppressingInput", kConsoleVarBool, ConsoleVarDesc_Bool(&vars.suppressingInput),
                          "True while an open menu page waits for a closing one.", false);
  Console_RegisterNewCommand(u"GUIMenu.PlayMusicTrack", ConsoleCommand_InitStringArg(new ConsoleCommand,
                                                                                   u"GUIMenu.PlayMusicTrack",
                                                                                   &PlayMusicTrackCommand));
  Console_RegisterNewCommand(u"GUIMenu.AnimImage.Play",
                             ConsoleCommand_InitStringArg(new ConsoleCommand, u"GUIMenu.AnimImage.Play",
                                                          &AnimImagePlayCommand));
  Console_RegisterNewCommand(u"GUIMenu.StopMusic",
                             ConsoleCommand_InitNoArg(new ConsoleCommand, u"GUIMenu.StopMusic", &StopMusicCommand));
  // Read-only for the user: the text table loader writes this value when it loads a table or finds
  // one loaded.
  RegisterManagerVariable(u"GUIMenu.Lang", kConsoleVarInt, ConsoleVarDesc_Int(&vars.lang, 0, 31),
                          "Index of the language of the last loaded text table.", true);
  RegisterManagerVariable(u"GUIMenu.AllowBack", kConsoleVarBool, ConsoleVarDesc_Bool(&vars.allowBack),
                          "True when the focused menu page allows going back.", true);
  Console_RegisterNewCommand(u"GUIMenu.RunProfanityFilter",
                             ConsoleCommand_InitNoArg(new ConsoleCommand, u"GUIMenu.RunProfanityFilter",
                                                      &ProfanityFilterCommand));
  v = Console_RegisterVariable(u"GUIMenu.Trace", kConsoleVarBool, ConsoleVarDesc_Bool(&g_gui.traceOn));
  ConsoleVariable_SetHelp(v, "Prints when a menu page opens, first updates, first draws and closes.");
  MessageBox_RegisterConsole();
}

// The two lists mirror GUIMenu_RegisterConsole, so a name added there has to be added here too.
// Commands are looked up first and skipped when absent, while variables are removed by name.
void GUIMenu_UnregisterConsole() {
  for (const char16_t* name : {u"GUIMenu.OpenPage", u"GUIMenu.ChangePage", u"GUIMenu.AnimImage.Play",
                               u"GUIMenu.PlayMusicTrack", u"GUIMenu.StopMusic", u"GUIMenu.RunProfanityFilter"})
    if (ConsoleCommand* c = Console_FindCommand(name)) Console_UnregisterCommand(c);
  for (const char16_t* name : {u"GUIMenu.ActiveWidget", u"GUIMenu.LastActiveWidget", u"GUIMenu.FocusedPage",
                               u"GUIMenu.SuppressingInput", u"GUIMenu.Lang", u"GUIMenu.AllowBack", u"GUIMenu.Trace"})
    Console_UnregisterVariable(name);
  MessageBox_UnregisterConsole();
}

namespace {

// Once a frame, however often the stages and the loader call.
void GuiUpdateStage() {
  uint32_t frame = FrameClock_Get().frameCounter;
  if (g_gui.haveUpdated && g_gui.lastUpdateFrame == frame) return;
  // The frame is marked before the work starts, so a call made from inside the update returns at
  // once instead of running it again.
  g_gui.haveUpdated = true;
  g_gui.lastUpdateFrame = frame;
  GUIMenu_Update();
}

// Sits in two stage lists and behind the service's GUIMenu_Render; the first caller in a frame
// draws and the others return.
void GuiRenderStage() {
  uint32_t frame = FrameClock_Get().frameCounter;
  if (g_gui.haveRendered && g_gui.lastRenderFrame == frame) return;
  g_gui.haveRendered = true;
  g_gui.lastRenderFrame = frame;
  // The frame counts as drawn even with the switch off, so turning it on later in the same frame
  // shows the menus from the next frame.
  if (RenderSwitches[18]) GUIMenu_Render();
}

// The manager is initialised before any stage can call it. The draw functor goes into both lists
// under one id, and the frame test in GuiRenderStage keeps it from drawing twice.
void GuiInitStep() {
  GUIMenu_Init();
  GUIMenu_RegisterConsole();
  FunctionFunctor render(&GuiRenderStage);
  StageList_SetFunctor(Engine_StageList(kStageListFirst), 0x8654D812, render);
  StageList_SetFunctor(Engine_StageList(kStageListSecond), 0x8654D812, render);
  StageList_SetFunctor(Engine_StageList(kStageListUpdate), 0x607292AA, FunctionFunctor(&GuiUpdateStage));
  StageList_SetFunctor(Engine_StageList(kStageListFirst), 0x47542848, FunctionFunctor(&GUIMenu_RenderOffscreen));
}

// The game's confirmation record shown as a box: its confirm callback runs
// on Yes or Confirm, its close callback when the box leaves the queue. The
// queue owns the box; the record outlives it.
class GameRecordBox final : public MessageBox {
 public:
  GameRecordBox(GameMessageBox* record, uint32_t style)
      : MessageBox(style, 0, record->textKey), record_(record), next_(g_recordBoxes) {
    // Puts the box at the head of a linked list so that Find can get from a record to its box.
    // next_ has already taken the old head in the initialiser list.
    g_recordBoxes = this;
  }
  ~GameRecordBox() override {
    // Walks the links themselves rather than the boxes, so removing the head needs no special
    // case. Without this, Find would return a deleted box.
    for (GameRecordBox** p = &g_recordBoxes; *p; p = &(*p)->next_)
      if (*p == this) {
        *p = next_;
        break;
      }
  }
  // Runs only the confirm callback; the close callback is left to OnClose, so a confirmed record
  // can get both calls.
  int32_t OnAccept() override {
    if (record_->onConfirm) record_->onConfirm();
    return 4;
  }
  int32_t OnDecline() override { return 4; }
  // The record's text key may change after the push.
  bool PopulateDialog() override {
    textId = record_->textKey;
    return MessageBox::PopulateDialog();
  }
  // Copies the box's time and a shown flag into the record, where the game can read them without
  // knowing the box.
  void OnShow() override {
    record_->shownAtMs = int32_t(shownAt);
    record_->shown = 1;
  }
  void OnClose() override {
    if (record_->onClose) record_->onClose();
  }
  // Compares record addresses, not contents: two records with the same text have separate boxes.
  static GameRecordBox* Find(const GameMessageBox* record) {
    for (GameRecordBox* b = g_recordBoxes; b; b = b->next_)
      if (b->record_ == record) return b;
    return nullptr;
  }

 private:
  static inline GameRecordBox* g_recordBoxes = nullptr;
  GameMessageBox* record_;
  GameRecordBox* next_;
};

}  // namespace

// A record that already has a box reuses it, so it never gets a second one here, and that path
// leaves a pending style alone. Names with a leading :: are the manager's free functions; without
// it the call would find this class's own method of the same name.
bool GuiMenuService::MessageBox_Push(GameMessageBox* record) {
  if (!record) return false;
  if (GameRecordBox* queued = GameRecordBox::Find(record)) return ::MessageBox_Push(queued);
  // The pending style serves one new box: after MessageBox_SetStyle(s) the next new box takes s
  // and the one after it takes its record's style. It is used up even if the push then fails.
  uint32_t style = g_gui.haveNextBoxStyle ? g_gui.nextBoxStyle : record->style;
  g_gui.haveNextBoxStyle = false;
  if (!MessageBox_IsValidStyle(style)) {
    Console_PrintfNarrow("GUIMenu: message box style %x is not valid", style);
    // An invalid style is reported and replaced by 0 rather than refusing the box, so the player
    // still gets the question.
    style = 0;
  }
  GameRecordBox* box = new GameRecordBox(record, style);
  box->owned = true;
  if (::MessageBox_Push(box)) return true;
  // The queue did not take the box, so it is freed here. Its destructor also unlinks it, and a
  // later push of the record builds a new one.
  delete box;
  return false;
}

bool GuiMenuService::MessageBox_IsQueued(const GameMessageBox* record) {
  GameRecordBox* box = GameRecordBox::Find(record);
  return box && ::MessageBox_IsQueued(box);
}

// Queues the record's box again if it has left the queue, then stamps the current time and reports
// it as shown. A record that was never pushed has no box and is ignored.
void GuiMenuService::MessageBox_Show(GameMessageBox* record) {
  GameRecordBox* box = GameRecordBox::Find(record);
  if (!box) return;
  if (!::MessageBox_IsQueued(box) && !::MessageBox_Push(box)) return;
  box->shownAt = uint32_t(FrameClock_Get().milliseconds);
  box->OnShow();
}

void GuiMenuService::MessageBox_CloseAll() { ::MessageBox_CloseAll(); }
bool GuiMenuService::MessageBox_AnyQueued() { return MessageBox_QueueCount() != 0; }

// Gives -1 for a negative id, for a movie not in the cache and for an entry without a player.
int32_t GuiMenuService::MenuMovie_State(int32_t cacheId) {
  const MovieCacheEntry* entry = cacheId >= 0 ? MovieCache_Find(cacheId) : nullptr;
  return entry && entry->player ? int32_t(entry->player->state) : -1;
}

// An invalid style is dropped and an earlier pending one stays in force.
void GuiMenuService::MessageBox_SetStyle(uint32_t style) {
  if (!MessageBox_IsValidStyle(style)) return;
  g_gui.nextBoxStyle = style;
  g_gui.haveNextBoxStyle = true;
}

void GuiMenuService::GUIMenu_OpenPage(uint32_t pageId, int32_t focus, int32_t value, bool backLink) {
  ::GUIMenu_OpenPage(pageId, uint32_t(focus), value != 0, backLink);
}

void GuiMenuService::GUIMenu_ClosePage(uint32_t pageId, bool immediately) { ::GUIMenu_ClosePage(pageId, immediately); }

bool GuiMenuService::GUIMenu_IsPageOpen(uint32_t pageId) { return ::GUIMenu_IsPageOpen(pageId); }

bool GuiMenuService::GUIMenu_IsPageClosing(uint32_t pageId) { return ::GUIMenu_IsPageClosing(pageId); }

bool GuiMenuService::GUIMenu_IsPageLoaded(uint32_t pageId) { return GUIMenu_FindPage(pageId) != nullptr; }

uint32_t GuiMenuService::GUIMenu_GetTopPageId() {
  // The list of open pages can hold pages for which IsPageOpen is false, so the first that passes
  // the test is the answer, and 0 if none does.
  for (uint32_t i = 0; i < GUIMenu_OpenPageCount(); ++i)
    if (::GUIMenu_IsPageOpen(GUIMenu_OpenPageIdAt(i))) return GUIMenu_OpenPageIdAt(i);
  return 0;
}

void GuiMenuService::GUIMenu_CloseAll(bool immediately, bool /*keepPersistent*/) {
  uint32_t ids[kGuiOpenPagePool];
  uint32_t n = GUIMenu_OpenPageCount();
  // The ids are copied first because closing a page can change the list being walked. The array
  // relies on the open page count staying within kGuiOpenPagePool.
  for (uint32_t i = 0; i < n; ++i) ids[i] = GUIMenu_OpenPageIdAt(i);
  for (uint32_t i = 0; i < n; ++i)
    if (!::GUIMenu_IsPageClosing(ids[i])) ::GUIMenu_ClosePage(ids[i], immediately);
}

void GuiMenuService::GUIMenu_Update() { GuiUpdateStage(); }

void GuiMenuService::GUIMenu_Render() { GuiRenderStage(); }

bool GuiMenuService::ConsoleWindow_IsOpen() { return ConsoleView_IsOpen(); }

void GuiMenuService::GuiScreen_OnRenderSizeChanged() { GUIMenu_OnRenderSizeChanged(); }

// System message 212's movie (its name confined by the movie player) and
// the level's subtitles on movie frames.
void GuiMenuService::FullScreenMovie_Play(const char* name, uint8_t scaling, float skip, bool loop,
                                          uint32_t playerOption, uint32_t mixSnapshot) {
  // The player takes skip before scaling, the reverse of this method's order; both are numbers, so
  // a mix-up would compile.
  Fmv_PlayFullscreen(name, skip, scaling, loop, playerOption, mixSnapshot);
}
void GuiMenuService::MovieFrameHook_Install(bool install) {
  Fmv_SetSubtitleHook(install ? &Subtitle_OnMovieFrame : nullptr);
}
// The start-up's intro movie: started here, stepped once a start-up frame
// while it plays, drawn with the console over it.
void GuiMenuService::FMV_Play(const char* name, uint32_t language, float value, uint32_t flags) {
  Fmv_StartFullscreenChecked(name, language, value, flags, false, 0, 0);
}
// Not a plain query: while a player exists each call steps the movie, so calling it twice in a
// frame would advance it twice.
bool GuiMenuService::Movie_IsPlaying() { return Fmv_FullscreenPlayer() && Fmv_FullscreenStep(nullptr); }
void GuiMenuService::DrawMovieAndConsole() {
  if (Fmv_FullscreenPlayer()) Fmv_DrawFullscreenFrame();
  ConsoleView_Draw();
}

void GuiMenuService::Gui_SendPageMessage(uint32_t pageId, uint32_t message) {
  // Only the opened and closing messages pass; any other is dropped without notice.
  if (message == kMenuMessageOpened || message == kMenuMessageClosing) GUIMenu_SendMessage(pageId, 0, message, 0, 0);
}

// Picks the input context, steps text entry, reads the input word and only then updates the menus.
// Without a pushed context the input word is read from a null context.
void GUIMenu_Update() {
  const FrameClock& clock = FrameClock_Get();
  GUIMenu_SetInputContext(g_gui.contextPushed ? Input_CurrentMenuContext() : nullptr);
  // Sampled before the text entry is stepped; comparing it with the state afterwards shows whether
  // the entry ended in this very frame.
  const bool entering = GUIMenu_TextEntryWidget() != 0;
  GUIMenu_UpdateTextEntry();
  uint32_t word = GUIMenu_ReadInputWord(GUIMenu_InputContext());
  // The key that ended a text entry is the entry's own: it does not reach
  // the menus as well (Return would begin the next entry at once).
  if (entering && GUIMenu_TextEntryWidget() == 0) word = 0;
  // A positive fixed step wins over the measured time; with a fixed step of 0 the menus advance by
  // the frame's delta.
  GUIMenu_UpdateWithTime(clock.fixedStep > 0 ? clock.fixedStep : clock.frameDelta, word);
}

namespace {
// The focus moves: "GUIMenu.FocusedPage" follows, and the menu input context
// is pushed while a page has the focus.
void Gui_OnFocusChanged(uint32_t pageId) {
  // contextPushed keeps pushes and pops paired: moving from one page to another pushes nothing,
  // and only the loss of focus pops. If there is no menu context yet the flag stays false, so the
  // next focus change tries again.
  g_gui.focusedPageVar = int32_t(pageId);
  if (pageId != 0 && !g_gui.contextPushed) {
    if (InputContext* c = Input_CurrentMenuContext()) {
      InputContext_Push(c);
      g_gui.contextPushed = true;
    }
  } else if (pageId == 0 && g_gui.contextPushed) {
    if (InputContext* c = Input_CurrentMenuContext()) InputContext_Pop(c);
    g_gui.contextPushed = false;
  }
}
}  // namespace

// Clears sounds, input, pages and name counters before the trace and focus hooks go in, so on a
// fresh start those resets do not call back into this code.
void GUIMenu_Init() {
  GUISound_Clear();
  GUIMenu_ResetInput();
  MenuAnim_InstallElementHooks();
  GUIMenu_Reset();
  GUIMenu_ResetObjectNames();
  GUIMenu_InstallTextTableLoader();
  GUIMenu_SetMessageHook(nullptr);
  // The menus read the player's intent from the menu input contexts.
  Input_CreateMenuContexts();
  GUIMenu_SetTraceHook(&GuiTrace);
  GUIMenu_SetFocusHook(&Gui_OnFocusChanged);
  GUIMenu_SetWidgetTraceHook(&WidgetTrace);
}

void GUIMenu_Shutdown() {
  MessageBox_DropAll();
  GUIMenu_ReleaseOffscreen();
  GUISound_StopAll();
  MovieCache_Clear();
  GUIMenu_UnloadAllPages();
  MenuAnim_ClearTracks();
  GUIMenu_SetInputContext(nullptr);
  // Called directly so that the context is popped and the variable zeroed even if unloading the
  // pages reported no focus change. If that was already done it changes nothing.
  Gui_OnFocusChanged(0);
  GUIMenu_SetTraceHook(nullptr);
  GUIMenu_SetFocusHook(nullptr);
  GUIMenu_SetWidgetTraceHook(nullptr);
  // Forgets the last frames, so that after a new init the first update and draw run even if the
  // frame counter has the same value.
  g_gui.haveUpdated = g_gui.haveRendered = false;
}

// Runs before the engine's phases and touches no page. The steps recorded here do the work later:
// init, shutdown, and a reset of the manager at each level unload.
void Gui_Install() {
  Engine_AddStep(kEnginePhaseInitSecond, 0, "GUIMenu_Init", &GuiInitStep);
  Engine_AddStep(kEnginePhaseShutdown, 0, "GUIMenu_Shutdown", &GUIMenu_Shutdown);
  Engine_AddStep(kEnginePhaseUnloadLevel, 0, "GUIMenu_UnloadLevelPages", &GUIMenu_Reset);
  MenuPageChunk_Install();
  MenuAnim_InstallChunkServices();
  GuiService_Install(&g_gui.service);
  MenuInput_SetGui(&g_gui.menuInput);
  Fmv_Install();
  g_gui.installed = true;
}

bool Gui_Installed() { return g_gui.installed; }
