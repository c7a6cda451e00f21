// The player card of a lobby member (its profile, mute and, for the host,
// kick), the list's selection and mute toggle, muting by name and the
// answers that choose the lobby page's back and action prompts.
#include "animation/services/net_service.h"
#include "app/console.h"
#include "app/console_registry.h"
#include "foundation/text/name_hash.h"
#include "foundation/text/text_format.h"
#include "foundation/text/text_util.h"
#include "frontend/controller/front_end_world.h"
#include "frontend/lobby/lobby_commands.h"
#include "frontend/lobby/lobby_menus.h"
#include "gui/manager/gui_menu.h"
#include "gui/widgets/menu_widget.h"
#include "resources/text/text_table.h"

namespace {

// Console commands here share one selection, the row number held in the lobby menu state, and
// decode it afresh against a newly read lobby each time they run. Opening the card also records
// the chosen member's id; later selection changes compare against that id to decide whether the
// card must close, and the kick uses it to find its target. Several card commands do little
// themselves: they check that the row holds a remote member, then run another console command with
// the row as text. The prompt answers work from which widget has focus.
constexpr uint32_t kPcNetworkTable = 0x6DE15A2Eu;
constexpr uint32_t kPcViewProfileText = 0xCDD0BA89u;
constexpr uint32_t kPcChatPage = 0xC0BA9157u;

NetService* PcNet() { return NetService_Get(); }
uint32_t PcCardPage() { return NameHash_Compute("PlayerCard"); }
bool PcInternetLink() { return PcNet()->NetLink_Type() == 0; }

// Owns one heap LobbyView, filled once on construction and deleted with the object. Copying is
// disabled because two owners would delete the same view. Use member pointers obtained through it
// only while it lives, and test present before decoding rows.
struct PcLobby {
  LobbyView* view = new LobbyView;
  bool present = false;
  PcLobby() { present = LobbyList_Read(view); }
  ~PcLobby() { delete view; }
  PcLobby(const PcLobby&) = delete;
  PcLobby& operator=(const PcLobby&) = delete;
};

// The selected row's member (null for a header, an empty position or out
// of range).
const LobbyMemberView* PcSelected(const PcLobby& l) {
  uint32_t team = 0, position = 0;
  bool header = false;
  // The row is stored signed and cast here, so a negative value becomes a huge one and is refused
  // by the decoder's range check.
  if (!l.present || !LobbyList_DecodeRow(*l.view, uint32_t(LobbyMenus_State().selectedRow), &team, &header, &position) ||
      header)
    return nullptr;
  return LobbyList_GetTeamPlayer(*l.view, team, position);
}

bool PcWidgetFocused(uint32_t id) {
  MenuElement* e = GUIMenu_FindWidgetById(id);
  // The element kind is checked before the cast, since an id may belong to an element that is not
  // a widget.
  return e && MenuElement_IsWidget(e) && static_cast<MenuWidget*>(e)->hasFocus;
}

// The row as a command's argument text.
void PcRowText(uint32_t row, char16_t out[12]) {
  // The largest row, 4294967295, takes ten digits and a terminator, so twelve characters are
  // enough.
  char digits[12];
  String_Format(digits, "%u", sizeof digits, 1, row);
  uint32_t i = 0;
  for (; digits[i] && i + 1 < 12; ++i) out[i] = char16_t(digits[i]);
  out[i] = 0;
}
// Runs a row command of the lists for the selected row.
bool PcRunForSelected(const char16_t* command) {
  // Looked up by name on each call, so an unregistered command gives false; otherwise the
  // command's own result is passed back.
  ConsoleCommand* c = Console_FindCommand(command);
  if (!c) return false;
  char16_t row[12];
  PcRowText(uint32_t(LobbyMenus_State().selectedRow), row);
  return c->Execute(row, false);
}

// lanAnswer is the result when the link is not type 0: the list action passes true and the
// open-card commands pass false. Having nobody to show still counts as success.
bool PcOpenCard(bool lanAnswer) {
  Console_Print(u"");
  if (!PcInternetLink()) return lanAnswer;
  if (!LobbyCard_HasRemotePlayer()) return true;
  uint32_t member = 0;
  LobbyCard_ResolveSelection(&member);
  LobbyMenuState& s = LobbyMenus_State();
  s.cardMemberId = member;
  // This check is still needed after the one above, because LobbyCard_HasRemotePlayer also answers
  // true with no lobby or an empty first team. The id then resolves to 0 and no page opens.
  if (member == 0) return true;
  PcLobby l;
  const LobbyMemberView* m = PcSelected(l);
  s.canViewProfile = m && PcNet()->LobbyMember_ProfileAvailable(m->platformUser);
  GUIMenu_OpenPage(PcCardPage(), 0, true, true);
  return true;
}

// ---- commands
bool CmdSelectedEntry(uint32_t row, bool noArgument, bool help) {
  if (!help && !noArgument) {
    LobbyMenuState& s = LobbyMenus_State();
    s.selectedRow = int32_t(row);
    uint32_t member = 0;
    LobbyCard_ResolveSelection(&member);
    // The card survives only if the new row resolves to the same member. With the card on member
    // 7, moving to member 9 clears the id and closes the page, as does moving to a header, which
    // resolves to 0.
    if (s.cardMemberId == 0 || s.cardMemberId != member) {
      s.cardMemberId = 0;
      if (GUIMenu_IsPageOpen(PcCardPage())) GUIMenu_ClosePage(PcCardPage(), false);
    }
  }
  ConsoleCommand* lookup = Console_FindCommand(u"Frontend.Lobby.TemplateLookup");
  if (!lookup) return false;
  char16_t wide[12];
  PcRowText(row, wide);
  return lookup->Execute(noArgument ? u"" : wide, help);
}
bool CmdOpenCard(bool help) {
  if (help) {
    Console_Print(u"");
    return true;
  }
  return PcOpenCard(false);
}
bool CmdOpenCardSetIndex(uint32_t row, bool noArgument, bool help) {
  if (help) return true;
  LobbyMenus_State().selectedRow = noArgument ? 0 : int32_t(row);
  return PcOpenCard(false);
}
bool CmdListAction(bool help) {
  if (help) return true;
  return PcOpenCard(true);
}
// Stricter than LobbyCard_HasRemotePlayer: without a lobby this is false, so the card commands do
// nothing.
bool PcRemoteSelected() {
  PcLobby l;
  const LobbyMemberView* m = PcSelected(l);
  return m && !(m->flags & kLobbyMemberLocal);
}
bool CmdViewProfile(bool help) {
  if (help || !PcRemoteSelected()) return true;
  return PcRunForSelected(u"Frontend.Lobby.DoPlayerListAction");
}
bool CmdCardToggleMute(bool help) {
  if (!help && PcRemoteSelected()) PcRunForSelected(u"Frontend.Lobby.Cmd.TogglePlayerMute");
  return true;
}
bool CmdKick(bool help) {
  if (help || !PcRemoteSelected() || !PcNet()->Lobby_IsHost()) return true;
  PcLobby l;
  const uint32_t card = LobbyMenus_State().cardMemberId;
  for (uint32_t i = 0; i < l.view->memberCount; ++i) {
    const LobbyMemberView& m = l.view->members[i];
    // Removal takes a member index, so the stored id is searched for in the current list. The
    // target is the member the card was opened on, and the local member is skipped even if the ids
    // match.
    if ((m.flags & kLobbyMemberLocal) || m.memberId != card) continue;
    PcNet()->Lobby_RemovePlayer(i);
    break;
  }
  return true;
}
bool CmdCardIsMuted(bool help) {
  if (help || !PcRemoteSelected()) return true;
  return PcRunForSelected(u"Frontend.Lobby.Vis.IsPlayerMuted");
}
bool CmdCardName(bool help) {
  if (help) return true;
  if (!PcRemoteSelected()) {
    Console_Print(u"");
    return true;
  }
  return PcRunForSelected(u"Frontend.Lobby.Pop.PlayerDetails");
}
bool CmdViewProfileText(bool) {
  const char16_t* text = TextTable_Find(kPcNetworkTable, kPcViewProfileText);
  Console_Print(text ? text : u"");
  return true;
}
// The row argument only distinguishes a real call from a request for the help text; the row acted
// on is the shared selection. A header row succeeds without muting, while an undecodable one
// fails.
bool CmdToggleMute(uint32_t, bool noArgument, bool help) {
  if (help || noArgument) {
    Console_PrintfNarrow("Command console function to toggle player mute status");
    return true;
  }
  PcLobby l;
  uint32_t team = 0, position = 0;
  bool header = false;
  if (!l.present || !LobbyList_DecodeRow(*l.view, uint32_t(LobbyMenus_State().selectedRow), &team, &header, &position))
    return false;
  if (!header) LobbyList_ToggleTeamPlayerMute(team, position);
  return true;
}
bool CmdShowBackOnly(bool help) {
  if (help) {
    Console_Print(u"0");
    return true;
  }
  bool on = false;
  if (PcWidgetFocused(0x6F8C8B0Eu)) {
    PcLobby l;
    const LobbyMemberView* m = PcSelected(l);
    // Only back is offered when the row has no member, is the local player, or the link is not
    // type 0.
    on = !m || (m->flags & kLobbyMemberLocal) || !PcInternetLink();
  }
  LobbyPrint_Flag(on);
  return true;
}
bool CmdCoopShowBackOnly(bool help) {
  if (help) {
    Console_Print(u"0");
    return true;
  }
  bool on = PcWidgetFocused(0x2BFF85DFu) || PcWidgetFocused(0xB3F7F5C5u);
  // Each pair is a widget id and the list row it stands for.
  const uint32_t rows[2][2] = {{0xAD601B05u, 0}, {0x3769AE04u, 1}};
  for (const auto& r : rows) {
    if (on || !PcWidgetFocused(r[0])) continue;
    if (!PcInternetLink()) {
      on = true;
      continue;
    }
    // Answering this query moves the shared selection: focus on 0x3769AE04 leaves selectedRow at
    // 1, which later card commands then use.
    LobbyMenus_State().selectedRow = int32_t(r[1]);
    on = !LobbyCard_HasRemotePlayer();
  }
  LobbyPrint_Flag(on);
  return true;
}
bool CmdIsChatOpen(bool help) {
  if (help) return false;
  LobbyPrint_Flag(GUIMenu_FindPage(kPcChatPage) && GUIMenu_IsPageOpen(kPcChatPage));
  return true;
}

// Mutes or unmutes the first member whose name contains the text.
bool PcMuteByName(const char16_t* text, bool noArgument, bool help, bool mute, const char* helpText) {
  if (noArgument || !text) return true;
  if (help) {
    Console_PrintfNarrow("%s", helpText);
    return true;
  }
  PcLobby l;
  if (!l.present) return true;
  for (uint32_t i = 0; i < l.view->memberCount; ++i) {
    const LobbyMemberView& m = l.view->members[i];
    // The first match in member order wins, ignoring case: "an" picks Dana if she is listed before
    // Ann. A partial match is reported in the console so the user sees who was chosen.
    if (!WString_ContainsNoCase(m.name, text)) continue;
    if (!WString_EqualNoCase(m.name, text)) Console_Printf(u"Matched '%s' to player %s", text, m.name);
    PcNet()->LobbyMember_SetMuted(i, mute);
    break;
  }
  return true;
}
bool CmdVoiceMute(const char16_t* text, bool noArgument, bool help) {
  return PcMuteByName(text, noArgument, help, true,
                      "Mute a player (you may provide a substring of the player name and it will attempt to be "
                      "matched)");
}
bool CmdVoiceUnMute(const char16_t* text, bool noArgument, bool help) {
  return PcMuteByName(text, noArgument, help, false, "Clear a player mute status");
}

void PcNoArg(const char16_t* name, ConsoleNoArgFn fn) {
  LobbyCommand_Offer(ConsoleCommand_InitNoArg(new ConsoleCommand, name, fn));
}
void PcUInt(const char16_t* name, ConsoleUIntArgFn fn) {
  LobbyCommand_Offer(ConsoleCommand_InitUIntArg(new ConsoleCommand, name, fn));
}

}  // namespace

void LobbyCard_ResolveSelection(uint32_t* memberId) {
  LobbyMenuState& s = LobbyMenus_State();
  // Cleared first, so each early return below leaves the state saying that nothing is selected.
  s.selectedHasPlayer = 0;
  s.selectedIsLocal = 0;
  *memberId = 0;
  PcLobby l;
  if (!l.present || l.view->teams[0].count == 0) return;
  const LobbyMemberView* m = PcSelected(l);
  if (!m) return;
  s.selectedHasPlayer = 1;
  s.selectedIsLocal = (m->flags & kLobbyMemberLocal) ? 1 : 0;
  *memberId = m->memberId;
}

bool LobbyCard_HasRemotePlayer() {
  PcLobby l;
  // No lobby or an empty first team answers true, so callers that need an actual member must
  // resolve the selection as well.
  if (!l.present || l.view->teams[0].count == 0) return true;
  const LobbyMemberView* m = PcSelected(l);
  return m && !(m->flags & kLobbyMemberLocal);
}

bool LobbyList_ToggleTeamPlayerMute(uint32_t team, uint32_t position) {
  PcLobby l;
  if (!l.present) return false;
  const LobbyMemberView* target = LobbyList_GetTeamPlayer(*l.view, team, position);
  uint32_t localIndex = 0;
  const LobbyMemberView* local = LobbyList_LocalMember(*l.view, &localIndex);
  // The platform identities are compared, so a player cannot mute their own entry; without a local
  // member to compare, the toggle is refused.
  if (!target || !local || PcNet()->Platform_SameUser(target->platformUser, local->platformUser)) return false;
  // The mute call takes a member index, which pointer subtraction gives because target points into
  // this view's members.
  const uint32_t index = uint32_t(target - l.view->members);
  PcNet()->LobbyMember_SetMuted(index, !(target->flags & kLobbyMemberMuted));
  return true;
}

void LobbyPlayerCard_Register() {
  PcUInt(u"FrontEnd.PlayerList.GetSelectedEntry", &CmdSelectedEntry);
  PcUInt(u"Frontend.Lobby.Cmd.TogglePlayerMute", &CmdToggleMute);
  PcNoArg(u"Frontend.Lobby.OpenPlayerCard", &CmdOpenCard);
  PcUInt(u"Frontend.Lobby.OpenPlayerCardSetIndex", &CmdOpenCardSetIndex);
  PcNoArg(u"Frontend.Lobby.PlayerCard.ViewProfile", &CmdViewProfile);
  PcNoArg(u"Frontend.Lobby.PlayerCard.ToggleMute", &CmdCardToggleMute);
  PcNoArg(u"Frontend.Lobby.PlayerCard.KickPlayer", &CmdKick);
  PcNoArg(u"Frontend.Lobby.PlayerCard.IsPlayerMuted", &CmdCardIsMuted);
  PcNoArg(u"Frontend.Lobby.PlayerCard.PopulatePlayerName", &CmdCardName);
  PcNoArg(u"Frontend.Lobby.PlayerCard.PopulateViewProfileText", &CmdViewProfileText);
  PcNoArg(u"Frontend.Lobby.ShowBackOnly", &CmdShowBackOnly);
  PcNoArg(u"Frontend.Lobby.CoopShowBackOnly", &CmdCoopShowBackOnly);
  PcNoArg(u"Frontend.Lobby.IsChatOpen", &CmdIsChatOpen);
  PcNoArg(u"Frontend.Lobby.PlayerListAction", &CmdListAction);
}

void LobbyVoice_Register() {
  ConsoleScope scope(1);
  Console_RegisterNewCommand(u"Voice.Mute", ConsoleCommand_InitWideStringArg(new ConsoleCommand, u"Voice.Mute", &CmdVoiceMute));
  Console_RegisterNewCommand(u"Voice.UnMute",
                             ConsoleCommand_InitWideStringArg(new ConsoleCommand, u"Voice.UnMute", &CmdVoiceUnMute));
}
