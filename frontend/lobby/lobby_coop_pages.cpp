// The co-op page, from which the co-operative multiplayer menus are
// entered, and the lobby's invite-friends page (its friend list is not
// filled here).
#include "app/console.h"
#include "app/console_registry.h"
#include "frontend/controller/front_end_transitions.h"
#include "frontend/lobby/lobby_menus.h"
#include "gui/manager/gui_menu.h"

namespace {

// Binds console command names to small handlers, most of which just answer a fixed value. Going
// back from the co-op page is the one that changes state: it leaves multiplayer, then moves to the
// multiplayer main menu. IsOpen gives its answer as console output, not as its return value.
constexpr uint32_t kCpInvitePage = 0xEC54898Eu;

bool CpTrue(bool) { return true; }
bool CpOnBack(bool help) {
  // A help request returns before anything is left, so asking about the command has no side
  // effect.
  if (help) return true;
  LobbyMenus_LeaveMultiplayer(false);
  FrontEnd_Transition("multiplayer-mainmenu", false, false);
  return true;
}
bool CpPopulate(uint32_t, bool, bool) { return false; }
bool CpOnInvite(uint32_t, bool, bool) { return true; }
bool CpIsOpen(bool help) {
  if (help) return true;
  // The page is looked up first because it may not exist; a missing page prints 0, like a closed
  // one.
  Console_Print(GUIMenu_FindPage(kCpInvitePage) && GUIMenu_IsPageOpen(kCpInvitePage) ? u"1" : u"0");
  return true;
}

void CpNoArg(const char16_t* name, ConsoleNoArgFn fn) {
  Console_RegisterNewCommand(name, ConsoleCommand_InitNoArg(new ConsoleCommand, name, fn));
}
void CpUInt(const char16_t* name, ConsoleUIntArgFn fn) {
  Console_RegisterNewCommand(name, ConsoleCommand_InitUIntArg(new ConsoleCommand, name, fn));
}

}  // namespace

void CoopPage_Register() {
  CpNoArg(u"FrontEnd.Coop.OnInit", &CpTrue);
  CpNoArg(u"FrontEnd.Coop.OnUpdate", &CpTrue);
  CpNoArg(u"FrontEnd.Coop.OnDeInit", &CpTrue);
  CpNoArg(u"FrontEnd.Coop.OnBack", &CpOnBack);
}

void InviteFriends_Register() {
  CpNoArg(u"Frontend.InviteFriends.Init", &CpTrue);
  CpUInt(u"Frontend.InviteFriends.Populate", &CpPopulate);
  CpUInt(u"Frontend.InviteFriends.OnInvite", &CpOnInvite);
  CpNoArg(u"Frontend.InviteFriends.IsOpen", &CpIsOpen);
}
