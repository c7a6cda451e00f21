/*
 * Builds styled chat lines from received messages, system texts and team notices and keeps the
 * latest in a ring. Every source ends in CfPush, which stores the line, raises the box flag and
 * restarts its timer; ChatFeed_Update lowers the flag later. ChatFeed_Init has to come first,
 * since lines pushed without a ring are dropped. Clock, mode, team and page queries go through a
 * replaceable environment.
 */
#include "game/multiplayer/social/chat_feed.h"

#include "animation/services/lobby_view.h"
#include "animation/services/net_service.h"
#include "app/console.h"
#include "app/console_registry.h"
#include "foundation/time/clock.h"
#include "game/flow/game_flow.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/gui_service.h"
#include "network/online/chat.h"
#include "render/core/text/text.h"
#include "resources/text/text_table.h"

namespace {

constexpr uint32_t kCfTextTable = 0x0033155Fu;
constexpr uint32_t kCfTeamLabel = 0x784CB2C8u;

struct CfLine {
  float time = 0.0f;
  uint8_t system = 0;
  uint8_t visible = 0;
  char16_t text[kSpamLineChars + 1] = {};
};
// The ring fills downwards: row i is at (newest + i) % kSpamLines, and oldest is the last of the
// count rows. From an empty ring the first line goes to slot 19 and the second to slot 18.
struct CfRing {
  CfLine lines[kSpamLines];
  uint32_t newest = 0;
  uint32_t oldest = 0;
  uint32_t count = 0;
};
CfRing* g_cfRing = nullptr;
bool g_cfRegistered = false;
bool g_cfBoxShown = false;
float g_cfBoxTime = 0.0f;

float CfNow() { return FrameClock_Get().gameTotal; }
bool CfFrontEnd() { return GameFlow_Vars().mode.current == kTopModeFrontEnd; }
bool CfTeamGame() { return GameType_IsTeamGame(GameType_Current()); }
// A failed query gives -1, which keeps "no team" apart from team 0.
int32_t CfLocalTeam() {
  uint8_t role = 0, team = 0;
  return NetService_Get()->Lobby_LocalMemberRoleTeam(&role, &team) ? int32_t(team) : -1;
}
LobbyView g_cfView;
bool CfSenderInLocalTeam(uint64_t user) {
  NetService* net = NetService_Get();
  const int32_t local = CfLocalTeam();
  if (local < 0 || !net->LobbyExists() || !net->Lobby_Read(&g_cfView)) return false;
  // Capped at the size of the view's array, so a larger reported count cannot index past it.
  const uint32_t n = g_cfView.memberCount < kLobbyViewMembers ? g_cfView.memberCount : kLobbyViewMembers;
  for (uint32_t i = 0; i < n; ++i)
    if (g_cfView.members[i].team == local && g_cfView.members[i].platformUser == user) return true;
  return false;
}
bool CfBoxPageOpen() { return GuiService_Get()->GUIMenu_IsPageOpen(kSpamBoxPage); }
float CfMeasure(const char16_t* text) { return Text_MeasureString(text, 1.0f, 64); }

// The initialiser is positional and has to follow the order of the struct's fields. Three of them
// share the type bool (*)(), so swapping those would still compile.
const ChatFeedEnvironment kCfGame{&CfNow,        &CfFrontEnd,    &CfTeamGame, &CfLocalTeam,
                                  &CfSenderInLocalTeam, &CfBoxPageOpen, &CfMeasure};
constexpr float kCfNameWidth = 400.0f;
constexpr uint32_t kCfJoinedText = 0x09BC4C46u;
constexpr uint32_t kCfLeftText = 0x2AB86FDEu;
constexpr uint32_t kCfEnteredText = 0x51BBA13Au;
constexpr uint32_t kCfEnteredTeamText = 0xD0B064EFu;
constexpr uint32_t kCfTeamMovedText = 0xB8C74D97u;
constexpr uint32_t kCfTeamBalanceText = 0x243CC30Eu;
constexpr uint32_t kCfTeamNoticeBytes = 20;
ChatFeedEnvironment g_cfEnv = kCfGame;

// Appends `text` to out[at..], at most to the line's length; the new end.
uint32_t CfAppend(char16_t* out, uint32_t at, const char16_t* text) {
  // A null text appends nothing. The buffer needs kSpamLineChars + 1 entries, because the closing
  // zero can land at index 173.
  for (uint32_t i = 0; text && text[i] && at < kSpamLineChars; ++i) out[at++] = text[i];
  out[at] = 0;
  return at;
}
uint32_t CfAppendChar(char16_t* out, uint32_t at, char16_t c) {
  if (at < kSpamLineChars) out[at++] = c;
  out[at] = 0;
  return at;
}

void CfPush(const char16_t* text, bool system) {
  if (!g_cfRing) return;
  CfRing& r = *g_cfRing;
  // A full ring gives up its oldest line first. With newest at 0 and oldest at 19, oldest moves to
  // 18 and the new line takes slot 19.
  if (r.count > 0 && (r.count == kSpamLines || !r.lines[r.oldest].visible)) {
    r.lines[r.oldest] = CfLine{};
    --r.count;
    r.oldest = (r.oldest + kSpamLines - 1) % kSpamLines;
  }
  // Adding kSpamLines - 1 steps back one slot without the unsigned index passing below zero: 0
  // becomes 19.
  r.newest = (r.newest + kSpamLines - 1) % kSpamLines;
  if (r.count == 0) r.oldest = r.newest;
  ++r.count;
  CfLine& line = r.lines[r.newest];
  line = CfLine{};
  line.time = g_cfEnv.now();
  line.system = system ? 1 : 0;
  line.visible = 1;
  CfAppend(line.text, 0, text);
  g_cfBoxShown = true;
  g_cfBoxTime = line.time;
}

bool CfSpamByIndex(uint32_t row, bool noArgument, bool help) {
  if (help) return true;
  if (!g_cfRing || noArgument) return false;
  uint32_t seen = 0;
  for (uint32_t i = 0; i < g_cfRing->count; ++i) {
    const CfLine& line = g_cfRing->lines[(g_cfRing->newest + i) % kSpamLines];
    if (!line.visible) continue;
    // Only visible lines are counted, so row 0 is the newest visible one.
    if (seen++ != row) continue;
    // Negated so that a time that is not a number is turned away along with zero and negative
    // ones.
    if (!(line.time > 0.0f)) return false;
    Console_Print(line.text);
    return true;
  }
  return false;
}

}  // namespace

void ChatFeed_SetEnvironment(const ChatFeedEnvironment* e) {
  // The table is copied, so the caller's need not outlive the call. Null restores the game's own
  // callbacks, and gaps are filled from them, so the code can call any entry without a check.
  g_cfEnv = e ? *e : kCfGame;
  if (!g_cfEnv.now) g_cfEnv.now = kCfGame.now;
  if (!g_cfEnv.frontEnd) g_cfEnv.frontEnd = kCfGame.frontEnd;
  if (!g_cfEnv.teamGame) g_cfEnv.teamGame = kCfGame.teamGame;
  if (!g_cfEnv.localTeam) g_cfEnv.localTeam = kCfGame.localTeam;
  if (!g_cfEnv.senderInLocalTeam) g_cfEnv.senderInLocalTeam = kCfGame.senderInLocalTeam;
  if (!g_cfEnv.boxPageOpen) g_cfEnv.boxPageOpen = kCfGame.boxPageOpen;
  if (!g_cfEnv.measure) g_cfEnv.measure = kCfGame.measure;
}

void ChatFeed_Init() {
  // The flag alone is not enough: if the console no longer knows the command, it is registered
  // again. The variable is looked up separately so that it is not registered twice.
  if (!g_cfRegistered || !Console_FindCommand(u"Multiplayer.GetSpamMessageByIndex")) {
    g_cfRegistered = true;
    Console_RegisterNewCommand(u"Multiplayer.GetSpamMessageByIndex",
                               ConsoleCommand_InitUIntArg(new ConsoleCommand, u"Multiplayer.GetSpamMessageByIndex",
                                                          &CfSpamByIndex));
    if (!Console_FindVariable(u"Corvane.Chat.DisplaySpamMessageBox"))
      Console_RegisterVariable(u"Corvane.Chat.DisplaySpamMessageBox", kConsoleVarBool,
                               ConsoleVarDesc_Bool(&g_cfBoxShown));
  }
  Chat_SetReceivedHook(&ChatFeed_OnChatMessage);
  // Init may run again, so the former ring is freed first; on the first run the pointer is null
  // and delete does nothing.
  delete g_cfRing;
  g_cfRing = new CfRing;
  g_cfBoxShown = false;
}

void ChatFeed_Free() {
  // The hook is let go before the ring, so no chat message is sent here once the ring is gone.
  Chat_SetReceivedHook(nullptr);
  delete g_cfRing;
  g_cfRing = nullptr;
}

void ChatFeed_Clear() {
  if (g_cfRing) *g_cfRing = CfRing{};
  g_cfBoxShown = false;
}

void ChatFeed_Update() {
  if (!g_cfRing || g_cfEnv.frontEnd()) return;
  const float now = g_cfEnv.now();
  // Once the time is up the flag follows the page: an open page keeps it set and the question is
  // asked again on the next update, a closed one clears it. A new line restarts the time.
  if (g_cfBoxShown && now - g_cfBoxTime > kSpamBoxSeconds) g_cfBoxShown = g_cfEnv.boxPageOpen();
}

void ChatLog_AddLine(const char16_t* text) { CfPush(text, false); }

namespace {
// A line in the system style; `system` sets the line's system flag.
void CfStyledLine(const char16_t* text, bool system) {
  char16_t line[kSpamLineChars + 1] = {};
  // Style 3 opens with U+E903, and the matching closing code below is U+E907.
  uint32_t at = CfAppendChar(line, 0, char16_t(kChatStyleOpen + kChatStyleSystem));
  // The closing code always fits: the text gives up its last character.
  char16_t body[kSpamLineChars + 1] = {};
  CfAppend(body, 0, text);
  // Leaves at most 171 characters of text, which with the two style codes make exactly 173.
  body[kSpamLineChars - 2] = 0;
  at = CfAppend(line, at, body);
  CfAppendChar(line, at, char16_t(kChatStyleOpen + kChatStyleSystem + 4));
  CfPush(line, system);
}
}  // namespace

void ChatLog_AddSystemLine(const char16_t* text) { CfStyledLine(text, true); }

void ChatFeed_OnChatMessage(const ChatMessage* m, uint32_t /*receivedCount*/) {
  if (!m || !g_cfRing) return;
  // Server messages leave here, before the channel and team checks, and carry no sender name.
  if (m->fromServer) {
    ChatLog_AddSystemLine(m->text);
    return;
  }
  const bool teams = g_cfEnv.teamGame();
  bool teamMessage = false;
  bool mate = false;
  if (m->channel >= 1 && m->channel <= 4) {
    // Channel n belongs to team n - 1, so channel 3 is shown to team 2 only. A local player
    // without a team answers -1 and matches none of them.
    if (g_cfEnv.localTeam() != int32_t(m->channel) - 1) return;
    teamMessage = mate = true;
  } else if (m->channel == 0) {
    mate = teams && g_cfEnv.senderInLocalTeam(m->sender.id);
  } else {
    return;
  }
  // The front end's style goes before the team-mate's, whatever the channel.
  const uint32_t style = g_cfEnv.frontEnd() ? 0 : mate ? 1 : 2;
  char16_t line[kSpamLineChars + 1] = {};
  char16_t name[32] = {};
  char16_t sender[kChatNameChars + 1] = {};
  // Copied with a limit so that the name ends in a zero, which ChatFeed_CutName relies on.
  for (uint32_t i = 0; i < kChatNameChars && m->senderName[i]; ++i) sender[i] = m->senderName[i];
  ChatFeed_CutName(sender, name);
  uint32_t at = CfAppendChar(line, 0, char16_t(kChatStyleOpen + style));
  at = CfAppend(line, at, name);
  if (teamMessage && teams) {
    at = CfAppendChar(line, at, u' ');
    at = CfAppend(line, at, TextTable_Find(kCfTextTable, kCfTeamLabel));
  }
  at = CfAppendChar(line, at, u':');
  // The style closes after the colon, so it covers the name and label but not the message. A
  // team-mate Ann saying hi gives U+E901, "Ann:", U+E905, " hi".
  at = CfAppendChar(line, at, char16_t(kChatStyleOpen + style + 4));
  at = CfAppendChar(line, at, u' ');
  CfAppend(line, at, m->text);
  ChatLog_AddLine(line);
}

void ChatFeed_CutName(const char16_t* name, char16_t* out32) {
  uint32_t n = 0;
  for (; name && n < 31 && name[n]; ++n) out32[n] = name[n];
  out32[n] = 0;
  // The first cut puts "..." over the last four characters; each further
  // cut drops one more character before it.
  uint32_t kept = n;
  bool cut = false;
  // A ten-character name that stays too wide keeps six characters before the dots, then five, then
  // four, and stops there even if it is still wider than the limit.
  while (kept > 4 && g_cfEnv.measure(out32) > kCfNameWidth) {
    kept -= cut ? 1 : 4;
    cut = true;
    // The dots and the closing zero reach index kept + 3, which must not pass 31, the last entry
    // of out32.
    if (kept > 31 - 3) kept = 31 - 3;
    out32[kept] = u'.';
    out32[kept + 1] = u'.';
    out32[kept + 2] = u'.';
    out32[kept + 3] = 0;
  }
}

namespace {
// A system line from a text of the table used as a format with the name.
// The text is data: its first two "%s" take the names given (a missing
// one: nothing), "%%" is a percent sign and any other directive is copied
// as it stands.
bool CfFormat(uint32_t key, const char16_t* first, const char16_t* second, char16_t (&text)[256]) {
  const char16_t* format = TextTable_Find(kCfTextTable, key);
  if (!format) return false;
  const char16_t* names[2] = {first, second};
  uint32_t at = 0, named = 0;
  // One entry is held back for the closing zero, so a longer result is cut at 255 characters.
  for (uint32_t i = 0; format[i] && at + 1 < 256; ++i) {
    if (format[i] == u'%' && format[i + 1] == u'%') {
      text[at++] = u'%';
      ++i;
    } else if (format[i] == u'%' && (format[i + 1] == u's' || format[i + 1] == u'S') && named < 2) {
      // A null name inserts nothing but still uses its turn, so the next "%s" takes the second
      // name.
      for (uint32_t k = 0; names[named] && names[named][k] && at + 1 < 256; ++k) text[at++] = names[named][k];
      ++named;
      ++i;
    } else {
      text[at++] = format[i];
    }
  }
  text[at] = 0;
  return true;
}

bool CfSystemText(uint32_t key, const char16_t* name) {
  char16_t text[256] = {};
  if (!CfFormat(key, name, nullptr, text)) return false;
  ChatLog_AddSystemLine(text);
  return true;
}
}  // namespace

void ChatLog_AddPlayerJoined(const char16_t* name) {
  if (name && name[0]) CfSystemText(kCfJoinedText, name);
}
void ChatLog_AddPlayerLeft(const char16_t* name) {
  if (name && name[0]) CfSystemText(kCfLeftText, name);
}
void ChatLog_AddPlayerEntered(const char16_t* name, uint32_t team) {
  if (name && name[0]) CfSystemText(team != 0 ? kCfEnteredTeamText : kCfEnteredText, name);
}

void ChatLog_OnTeamMessage(const uint8_t* notice, uint32_t size) {
  // The exact length is checked before any byte is read; the code below reads as far as notice[8].
  if (!notice || size != kCfTeamNoticeBytes) return;
  char16_t text[256] = {};
  if (notice[0] == 1) {
    // A player was moved: its lobby name and its new team's.
    NetService* net = NetService_Get();
    // The player id is in bytes 4 to 7, lowest byte first: E8 03 00 00 is 1000. Putting it
    // together byte by byte needs no alignment of the notice.
    const uint32_t player =
        uint32_t(notice[4]) | uint32_t(notice[5]) << 8 | uint32_t(notice[6]) << 16 | uint32_t(notice[7]) << 24;
    char16_t name[64] = {}, team[64] = {};
    if (!net->LobbyExists() || !net->LobbyPlayer_Name(player, name, 64)) return;
    net->Lobby_TeamName(notice[8], team, 64);
    if (!CfFormat(kCfTeamMovedText, name, team, text)) return;
  } else if (!CfFormat(kCfTeamBalanceText, nullptr, nullptr, text)) {
    return;
  }
  // In the system style, but no system line (the chat box's flag).
  CfStyledLine(text, false);
}

uint32_t ChatFeed_Count() { return g_cfRing ? g_cfRing->count : 0; }

// The text returned lies in the ring itself, so a later push, clear, Init or Free can change or
// free it; copy it to keep it. `system` may be null.
const char16_t* ChatFeed_Line(uint32_t row, bool* system) {
  if (!g_cfRing || row >= g_cfRing->count) return nullptr;
  const CfLine& line = g_cfRing->lines[(g_cfRing->newest + row) % kSpamLines];
  if (system) *system = line.system != 0;
  return line.text;
}

bool ChatFeed_BoxShown() { return g_cfBoxShown; }
