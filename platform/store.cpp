/*
 * Simulates a store platform in one process-wide world of sign-in, friends, lobbies, packets,
 * statistics and leaderboards. Init checks the settings and credentials and makes the calling
 * thread the owner; the interface methods then pass through Enter, which refuses other threads.
 * Requests change the world or send a frame to the hub, and their outcomes wait in a queue of
 * results. ProcessData pumps the hub and hands the due results to the registered listeners. The
 * plain PlatStore_ functions at the end script and inspect the same world directly.
 */
#include "platform/store.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/store_hub_wire.h"
#include "platform/sys.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <fcntl.h>

namespace PlatStore {
namespace {

// One queued result.
struct Result {
  uint32_t type = 0;
  uint32_t kind = 0;  // which callback of the listener type
  uint64_t due = 0;   // the ProcessData call that delivers it
  // The meaning depends on type: a user for persona, join and statistics results, a lobby for the
  // lobby results. value likewise carries a failure code, a count, a member id or a score.
  uint64_t user = 0;
  int64_t value = 0;
  std::string text;
};

// Success must stay 0: for kListenerMemberState the kind field holds a member state instead, and
// Deliver reads a 0 there as state 1.
enum : uint32_t { kKindSuccess, kKindFailure, kKindLost };

struct WorldLobby {
  uint64_t id = 0;
  uint64_t owner = 0;
  uint32_t maxMembers = 0;
  bool joinable = false;
  // In order of joining for local lobbies. The order matters, because RemoveMember hands a
  // departed owner's lobby to the front member.
  std::vector<uint64_t> members;
  std::map<std::string, std::string> data;
};
struct LobbyFilter {
  std::string key;
  int32_t value;
  // An index from 0 to 5 into the table of comparisons in RequestLobbyList: equal, not equal,
  // greater, greater or equal, less, less or equal.
  uint32_t comparison;
};
struct WorldPacket {
  uint64_t from = 0, to = 0;
  std::vector<uint8_t> bytes;
};
struct BoardEntry {
  uint64_t user;
  int32_t score;
  // Left at 0 in the stored boards. Sorted fills it in on the copies it returns.
  uint32_t rank;
  std::vector<uint8_t> details;
};
struct AchievementText {
  std::string displayName, description;
};

// Holds the whole state apart from the owner id and the per-thread errors, so PlatStore_ResetAll
// can start over by assigning a fresh World. It doesn't close hubFd by itself; HubClose has to run
// before a World is overwritten.
struct World {
  // Settings.
  bool settingsRead = false;
  bool haveSettings = false;
  // Why the named settings file gives no store (empty: it was read, or
  // none was named), and the text of Init's last failure.
  std::string settingsProblem, initText;
  std::string clientId, clientSecret;
  std::string persona;
  uint64_t userId = 1000;
  uint32_t signInOutcome = kPlatStoreSignInOk;
  // Extra ProcessData calls a result waits before delivery. The value kPlatStoreNever makes Queue
  // drop results altogether.
  uint32_t delay = 0;
  int32_t natType = -1;  // -1: no detection reported
  bool hasApps = false;
  std::string language;
  // Running state.
  bool up = false;
  bool signedIn = false;
  // Independent of signedIn: IsLoggedOn needs both, and a sign-in that requires being online fails
  // while this is false.
  bool loggedOn = true;
  // One bit per interface getter; a set bit makes that getter return null. See GetterOpen.
  uint32_t nullGetters = 0;
  // The clock that Result::due is measured against. It moves on with each ProcessData call that
  // passes Enter, while processDataCount counts calls made through PlatStore_ProcessData.
  uint64_t processed = 0;
  uint32_t processDataCount = 0;
  uint32_t legacyError = 0;
  std::vector<Listener*> listeners[kListenerTypeCount];
  std::vector<Result> queue;
  std::vector<std::pair<uint64_t, std::string>> friends;
  std::map<std::string, int32_t> stats;
  std::map<std::string, bool> achievements;
  std::map<std::string, AchievementText> achievementTexts;
  std::map<std::string, std::string> richPresence;
  std::string lastInvite;
  bool statsRetrieved = false;
  std::vector<WorldLobby> lobbies;
  uint64_t nextLobbyId = 109775240917000001ull;
  std::vector<LobbyFilter> filters;
  // The lobby ids found by the latest list request, read through GetLobbyByIndex.
  std::vector<uint64_t> listed;
  // inbox holds packets for the local user, oldest first. outbox collects packets to other users
  // when there is no hub, until PlatStore_TakeSentPacket fetches them.
  std::vector<WorldPacket> inbox, outbox;
  std::map<uint64_t, int32_t> pings;
  // Pings out through the hub (by target: the token and when it went), and
  // a lobby list held back until its lobbies' pings are in.
  struct Probe {
    uint32_t token = 0;
    uint64_t sentUs = 0;
  };
  std::map<uint64_t, Probe> probes;
  uint32_t nextToken = 1;
  bool listHeld = false;
  uint64_t listDeadlineUs = 0;
  std::map<std::string, std::vector<BoardEntry>> boards;
  // The entries of the latest leaderboard request, whichever board it named. A new request clears
  // them at once, before its own result is delivered.
  std::vector<BoardEntry> requested;
  // Persona names of other users the world knows (board entries).
  std::map<uint64_t, std::string> knownNames;
  // The hub's session ("hub=PORT"): the lobbies are the hub's, mirrored here.
  uint32_t hubPort = 0;
  int hubFd = -1;
  // Bytes received from the hub that don't yet make up a whole frame.
  std::vector<uint8_t> hubIn;
};
World g_world;
// The thread that initialised the platform while it is up (none while it
// is down): read by callers on any thread before they touch the world.
std::atomic<std::thread::id>& Owner() {
  // A function-local static is built on first use, so it doesn't depend on the order in which
  // globals are initialised. A default-constructed id stands for no thread.
  static std::atomic<std::thread::id> id{};
  return id;
}
// The error of the last call that failed, each thread's own: a call from
// another thread is refused without touching anything the owning thread
// uses.
struct ThreadError {
  Error error;
  bool set = false;
};
thread_local ThreadError t_error;

// Copies what fits and ends it with a zero, without splitting a UTF-8 character. For the bytes 61
// 62 C3 A9 and size 4, n is cut from 4 to 3; the byte at 3 is A9, a continuation byte, so n steps
// back to 2 and "ab" is written. The test for size 0 also keeps size - 1 from wrapping.
void CopyCut(const std::string& text, char* out, uint32_t size) {
  if (!out || size == 0) return;
  size_t n = text.size();
  if (n > size - 1) {
    n = size - 1;
    // Back off to the start of a character.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(out, text.data(), n);
  out[n] = 0;
}

// "board=NAME,USER,SCORE[,PERSONA]": an entry of a board of the world.
void ReadBoardLine(const std::string& value) {
  // For "speed,1001,250,Rook" the commas are at a = 5, b = 10 and c = 14, giving user 1001, score
  // 250 and the persona "Rook". b is searched for only when a exists, since npos + 1 wraps to 0
  // and would search from the start. A line without its second comma is dropped.
  const size_t a = value.find(','), b = a == std::string::npos ? a : value.find(',', a + 1);
  if (a == std::string::npos || a == 0 || b == std::string::npos) return;
  const size_t c = value.find(',', b + 1);
  const uint64_t user = std::strtoull(value.substr(a + 1, b - a - 1).c_str(), nullptr, 10);
  const int32_t score = static_cast<int32_t>(std::strtol(value.substr(b + 1, c == std::string::npos ? c : c - b - 1).c_str(), nullptr, 10));
  g_world.boards[value.substr(0, a)].push_back(BoardEntry{user, score, 0, {}});
  if (c != std::string::npos) g_world.knownNames[user] = value.substr(c + 1);
}
// "achievement=API_NAME,DISPLAY NAME,DESCRIPTION".
void ReadAchievementLine(const std::string& value) {
  // The description is everything after the second comma and may hold commas itself. Without a
  // second comma the display name runs to the end of the line and the description is empty.
  const size_t a = value.find(','), b = a == std::string::npos ? a : value.find(',', a + 1);
  if (a == std::string::npos || a == 0) return;
  g_world.achievementTexts[value.substr(0, a)] =
      AchievementText{value.substr(a + 1, b == std::string::npos ? b : b - a - 1),
                      b == std::string::npos ? std::string() : value.substr(b + 1)};
}

// The settings file whole (a bounded size), or why it cannot be had.
constexpr long kSettingsMaxBytes = 1 << 20;
// Appends to text, so the caller passes an empty string. On false, why holds the end of a sentence
// that ReadSettings completes with the path.
bool ReadSettingsText(const char* path, std::string* text, std::string* why) {
  struct stat st {};
  if (stat(path, &st) != 0) {
    *why = std::string("cannot be opened (") + std::strerror(errno) + ")";
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    *why = "is a folder";
    return false;
  }
  // The kind of file is checked before fopen, because opening a pipe for reading would block until
  // something opened it for writing.
  if (!S_ISREG(st.st_mode)) {
    *why = "is not a regular file";
    return false;
  }
  if (st.st_size > kSettingsMaxBytes) {
    *why = "is larger than " + std::to_string(kSettingsMaxBytes) + " bytes";
    return false;
  }
  FILE* f = std::fopen(path, "rb");
  if (!f) {
    *why = std::string("cannot be read (") + std::strerror(errno) + ")";
    return false;
  }
  char block[4096];
  size_t n = 0;
  // The limit is tested again here because the file can grow after stat. Reading stops once text
  // has passed it, so at most one block beyond the limit is kept before the file is refused below.
  while ((n = std::fread(block, 1, sizeof block, f)) > 0 && text->size() <= size_t(kSettingsMaxBytes))
    text->append(block, n);
  const bool failed = std::ferror(f) != 0;
  // Saved before fclose, which may change errno.
  const int err = errno;
  std::fclose(f);
  if (failed) {
    *why = std::string("cannot be read (") + std::strerror(err) + ")";
    return false;
  }
  if (text->size() > size_t(kSettingsMaxBytes)) {
    *why = "is larger than " + std::to_string(kSettingsMaxBytes) + " bytes";
    return false;
  }
  return true;
}

// Runs once for a world, from Init or PlatStore_ReadCredentials, whichever comes first.
// PlatStore_SetWorld marks it as done, so scripted values aren't overwritten by a file.
void ReadSettings() {
  if (g_world.settingsRead) return;
  // Set before the file is tried, so a failure is remembered rather than retried. The problem
  // stays in settingsProblem for Init to report.
  g_world.settingsRead = true;
  const char* path = PlatSys_GetEnv("QUILLFEN_STORE_SETTINGS");
  // Leaves haveSettings false and settingsProblem empty, which Init reports as error 10. A named
  // file that can't be used gives error 13 instead.
  if (!path || !path[0]) return;
  std::string text, why;
  if (!ReadSettingsText(path, &text, &why)) {
    g_world.settingsProblem = std::string("the store settings file ") + path + " " + why;
    return;
  }
  g_world.haveSettings = true;
  // Lines are read whole, however long: no tail of one is ever a setting.
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string s = text.substr(at, end - at);
    // For a last line without a newline, end is the text's size, so this goes one past it and ends
    // the loop.
    at = end + 1;
    while (!s.empty() && (s.back() == '\r' || s.back() == ' ')) s.pop_back();
    // Splits at the first '=', so a value may contain more of them. Spaces are trimmed at the end
    // of the line only; those around '=' stay in the key or the value.
    const size_t eq = s.find('=');
    if (s.empty() || s[0] == '#' || eq == std::string::npos) continue;
    const std::string key = s.substr(0, eq), value = s.substr(eq + 1);
    // Unknown keys are ignored, and a repeated single-valued key takes its last value. Number text
    // without digits reads as 0. The hub port keeps its low 16 bits, so both 0 and 65536 mean no
    // hub.
    if (key == "client_id") g_world.clientId = value;
    else if (key == "client_secret") g_world.clientSecret = value;
    else if (key == "persona") g_world.persona = value;
    else if (key == "user_id") g_world.userId = std::strtoull(value.c_str(), nullptr, 10);
    else if (key == "sign_in") g_world.signInOutcome = value == "fail" ? kPlatStoreSignInFail : value == "never" ? kPlatStoreSignInNever : kPlatStoreSignInOk;
    else if (key == "delay") g_world.delay = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
    else if (key == "nat") g_world.natType = static_cast<int32_t>(std::strtol(value.c_str(), nullptr, 10));
    else if (key == "language") { g_world.hasApps = true; g_world.language = value; }
    else if (key == "board") ReadBoardLine(value);
    else if (key == "achievement") ReadAchievementLine(value);
    else if (key == "hub") g_world.hubPort = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10)) & 0xFFFFu;
  }
  // Lets several processes share one settings file as different users. With persona "Rook", user
  // id 1000 and instance "2", this one becomes "Rook-2" with id 1002. Instance text that doesn't
  // start with a number still changes the persona but adds 0 to the id.
  if (const char* inst = PlatSys_GetEnv("QUILLFEN_INSTANCE")) {
    if (inst[0]) {
      g_world.persona += std::string("-") + inst;
      g_world.userId += std::strtoull(inst, nullptr, 10);
    }
  }
}

// Returns void so that void methods can end with "return Fail(...)".
void Fail(uint32_t code, const char* text) {
  t_error.error = Error{code, text};
  t_error.set = true;
}

// Every call begins here: false (and the calling thread's error set)
// before Init or off the initialising thread.
bool Enter() {
  // Clears the last error first, so GetError gives null after a call that went through.
  t_error.set = false;
  // Pairs with the release stores that set and clear the owner. g_world has no lock, so a method
  // must not touch it until this check has passed.
  const std::thread::id owner = Owner().load(std::memory_order_acquire);
  if (owner == std::thread::id()) {
    Fail(1, "the store platform is not initialised");
    return false;
  }
  if (std::this_thread::get_id() != owner) {
    Fail(2, "store call from another thread");
    return false;
  }
  return true;
}

void Queue(uint32_t type, uint32_t kind, uint64_t user = 0, int64_t value = 0, const char* text = nullptr);
void Queue(uint32_t type, uint32_t kind, uint64_t user, int64_t value, const char* text) {
  // Dropped rather than kept, so lowering the delay later doesn't bring the result back.
  if (g_world.delay == kPlatStoreNever) return;
  Result r;
  r.type = type;
  r.kind = kind;
  // With processed at 7 and no delay the result is due in call 8, the next one; with a delay of 2
  // it is due in call 10. A result queued by a callback during call 8 is due in call 9 at the
  // earliest.
  r.due = g_world.processed + 1 + g_world.delay;
  r.user = user;
  r.value = value;
  if (text) r.text = text;
  g_world.queue.push_back(r);
}

// ---- the hub's session

bool Hub() { return g_world.hubFd >= 0; }

// May be called with no session open. The unfinished input goes too, because half a frame from an
// old session would put the next session's lengths out of step. The mirrored lobbies stay in the
// world.
void HubClose() {
  if (g_world.hubFd >= 0) close(g_world.hubFd);
  g_world.hubFd = -1;
  g_world.hubIn.clear();
}

// Sends the frame whole or closes the session, since the hub couldn't find the next frame after a
// partial one. There is no return value; a caller that needs to know checks Hub() afterwards, as
// HubConnect does.
void HubSend(StoreHubWire::Writer& w) {
  if (!Hub()) return;
  const std::vector<uint8_t>& f = w.Done();
  size_t at = 0;
  while (at < f.size()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE, whose
    // default action ends the process. send may also take part of the frame, so at moves by what
    // was accepted.
    const ssize_t n = send(g_world.hubFd, f.data() + at, f.size() - at, MSG_NOSIGNAL);
    if (n > 0) {
      at += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // A full send buffer: the hub drains it; a hub that stops reading for a
    // second has lost the session.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{g_world.hubFd, POLLOUT, 0};
      if (poll(&p, 1, 1000) > 0) continue;
    }
    std::fprintf(stderr, "Store: the hub's session was lost\n");
    HubClose();
    return;
  }
}

bool HubConnect() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) {
    g_world.initText = std::string("no socket for the store hub (") + std::strerror(errno) + ")";
    return false;
  }
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(g_world.hubPort));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    // The text is built before close, which could change errno.
    g_world.initText = "the store hub on 127.0.0.1:" + std::to_string(g_world.hubPort) + " is not reachable (" +
                       std::strerror(errno) + ")";
    close(fd);
    return false;
  }
  // Turns off the batching of small writes, so short frames such as pings leave at once and the
  // measured times aren't stretched.
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  // Made non-blocking only after connect, which may therefore wait. From here on HubPump can read
  // until nothing is left without stalling the caller.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  g_world.hubFd = fd;
  StoreHubWire::Writer w(StoreHubWire::kHello);
  w.U64(g_world.userId);
  w.Text(g_world.persona);
  HubSend(w);
  // HubSend closes the session when the hello can't be sent. That failure leaves initText empty,
  // and Init fills in a general message.
  return Hub();
}

void Queue(uint32_t type, uint32_t kind, uint64_t user, int64_t value, const char* text);
void HubApply(const uint8_t* frame, uint32_t n);

// Takes what the hub sent; results it stands for are queued for delivery.
void ReleaseHeldList();
// Drains the socket into hubIn, then passes on each whole frame: a 4-byte length, lowest byte
// first, followed by that many bytes. ProcessData calls it, and so does IsP2PPacketAvailable when
// the inbox is empty. It queues results but calls no listener.
void HubPump() {
  if (!Hub()) return;
  uint8_t buf[16384];
  for (;;) {
    const ssize_t n = recv(g_world.hubFd, buf, sizeof buf, 0);
    if (n > 0) {
      g_world.hubIn.insert(g_world.hubIn.end(), buf, buf + n);
      continue;
    }
    // recv returns 0 when the hub has closed its end. Having nothing to read for now, or being
    // interrupted by a signal, just ends the loop and keeps the session.
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      std::fprintf(stderr, "Store: the hub closed the session\n");
      HubClose();
      return;
    }
    break;
  }
  std::vector<uint8_t>& in = g_world.hubIn;
  size_t at = 0;
  while (in.size() - at >= 4) {
    const uint32_t len = uint32_t(in[at]) | (uint32_t(in[at + 1]) << 8) | (uint32_t(in[at + 2]) << 16) |
                         (uint32_t(in[at + 3]) << 24);
    // A length outside the range means the stream is out of step, and there is no marker to find
    // the next frame by, so the session ends.
    if (len == 0 || len > StoreHubWire::kHubFrameMax) {
      HubClose();
      return;
    }
    // The rest hasn't arrived yet. With 12 bytes buffered and a length of 5, the first frame takes
    // 9; the 3 left over are too few for a length and wait for the next pump.
    if (in.size() - at - 4 < len) break;
    HubApply(in.data() + at + 4, len);
    // Applying a frame can send pings or a pong, and a failed send closes the session and empties
    // hubIn. Going on would then read from an empty buffer.
    if (!Hub()) return;
    at += 4 + len;
  }
  in.erase(in.begin(), in.begin() + static_cast<long>(at));
  // Done on each pump, not just when a pong arrives, so that a held list is let go once its
  // deadline passes even if the hub stays silent.
  ReleaseHeldList();
}

// The pointer leads into g_world.lobbies, so adding or erasing a lobby can invalidate it.
WorldLobby* FindLobby(uint64_t id) {
  for (WorldLobby& l : g_world.lobbies)
    if (l.id == id) return &l;
  return nullptr;
}

// Takes the user out, passes ownership on if needed and deletes a lobby left empty. When owner
// 1000 leaves the members 1000, 1001, 1002, lobby owner becomes 1001. A caller's WorldLobby
// pointer may be dangling afterwards.
void RemoveMember(uint64_t lobbyId, uint64_t user) {
  WorldLobby* l = FindLobby(lobbyId);
  if (!l) return;
  for (size_t i = 0; i < l->members.size(); ++i)
    if (l->members[i] == user) {
      l->members.erase(l->members.begin() + static_cast<long>(i));
      break;
    }
  if (!l->members.empty()) {
    if (l->owner == user) l->owner = l->members.front();
    return;
  }
  for (size_t i = 0; i < g_world.lobbies.size(); ++i)
    if (g_world.lobbies[i].id == lobbyId) {
      g_world.lobbies.erase(g_world.lobbies.begin() + static_cast<long>(i));
      break;
    }
}

// Compares addresses without following them, so ProcessData can ask about a listener that a
// callback has already unregistered and destroyed.
bool Registered(uint32_t type, Listener* l) {
  for (Listener* x : g_world.listeners[type])
    if (x == l) return true;
  return false;
}

// Turns a result into the one callback its type and kind stand for. The casts are unchecked: a
// listener must derive from the class belonging to the type it was registered under.
void Deliver(const Result& r, Listener* l) {
  switch (r.type) {
    case kListenerAuth: {
      auto* a = static_cast<AuthListener*>(l);
      if (r.kind == kKindSuccess) a->OnAuthSuccess();
      else if (r.kind == kKindFailure) a->OnAuthFailure(static_cast<uint32_t>(r.value));
      else a->OnAuthLost();
      break;
    }
    case kListenerPersonaData: static_cast<PersonaDataListener*>(l)->OnPersonaDataChanged(r.user, 0); break;
    case kListenerJoinRequested:
      static_cast<JoinRequestedListener*>(l)->OnGameJoinRequested(r.user, r.text.c_str());
      break;
    case kListenerNatType:
      if (r.kind == kKindSuccess) static_cast<NatTypeListener*>(l)->OnNatTypeDetectionSuccess(static_cast<int32_t>(r.value));
      else static_cast<NatTypeListener*>(l)->OnNatTypeDetectionFailure();
      break;
    case kListenerStatsRetrieved:
      if (r.kind == kKindSuccess) static_cast<StatsRetrievedListener*>(l)->OnStatsRetrieveSuccess(r.user);
      else static_cast<StatsRetrievedListener*>(l)->OnStatsRetrieveFailure(r.user, static_cast<uint32_t>(r.value));
      break;
    case kListenerStatsStored:
      if (r.kind == kKindSuccess) static_cast<StatsStoredListener*>(l)->OnStatsStoreSuccess();
      else static_cast<StatsStoredListener*>(l)->OnStatsStoreFailure(static_cast<uint32_t>(r.value));
      break;
    case kListenerFriendList:
      if (r.kind == kKindSuccess) static_cast<FriendListListener*>(l)->OnFriendListRetrieveSuccess();
      else static_cast<FriendListListener*>(l)->OnFriendListRetrieveFailure(static_cast<uint32_t>(r.value));
      break;
    case kListenerLobbyList:
      static_cast<LobbyListListener*>(l)->OnLobbyList(static_cast<uint32_t>(r.value), false);
      break;
    case kListenerLobbyCreated:
      static_cast<LobbyCreatedListener*>(l)->OnLobbyCreated(r.user, r.kind == kKindSuccess ? 0 : 1);
      break;
    case kListenerLobbyEntered:
      static_cast<LobbyEnteredListener*>(l)->OnLobbyEntered(r.user, static_cast<uint32_t>(r.value));
      break;
    case kListenerLobbyLeft: static_cast<LobbyLeftListener*>(l)->OnLobbyLeft(r.user, static_cast<uint32_t>(r.value)); break;
    case kListenerLobbyData:
      static_cast<LobbyDataListener*>(l)->OnLobbyDataUpdated(r.user, static_cast<uint64_t>(r.value));
      break;
    // The hub's member states 1 and 2 arrive in kind and pass straight through. A kind of 0, as
    // PlatStore_AddLobbyMember queues it, becomes 1. The member id travelled as a signed value and
    // is cast back unchanged.
    case kListenerMemberState:
      static_cast<LobbyMemberStateListener*>(l)->OnLobbyMemberStateChanged(r.user, static_cast<uint64_t>(r.value),
                                                                          r.kind == 0 ? 1 : r.kind);
      break;
    case kListenerLobbyDataRetrieved:
      if (r.kind == kKindSuccess) static_cast<LobbyDataRetrieveListener*>(l)->OnLobbyDataRetrieveSuccess(r.user);
      else static_cast<LobbyDataRetrieveListener*>(l)->OnLobbyDataRetrieveFailure(r.user, static_cast<uint32_t>(r.value));
      break;
    case kListenerLeaderboardFound:
      static_cast<LeaderboardFoundListener*>(l)->OnLeaderboardFound(r.text.c_str(), r.kind == kKindSuccess);
      break;
    case kListenerLeaderboardEntries:
      static_cast<LeaderboardEntriesListener*>(l)->OnLeaderboardEntriesRetrieved(
          r.text.c_str(), static_cast<uint32_t>(r.value), r.kind == kKindSuccess);
      break;
    case kListenerScoreUpdate:
      static_cast<ScoreUpdateListener*>(l)->OnLeaderboardScoreUpdated(r.text.c_str(), static_cast<int32_t>(r.value),
                                                                      r.kind == kKindSuccess);
      break;
    default: break;
  }
}

// The world's own change that a result stands for, made when it arrives.
void Apply(const Result& r) {
  // Anything but success signs the user out, so a failed sign-in and a lost session both clear the
  // flag. This runs before the listeners, so SignedIn() is already true inside OnAuthSuccess.
  if (r.type == kListenerAuth) g_world.signedIn = r.kind == kKindSuccess;
  if (r.type == kListenerStatsRetrieved && r.kind == kKindSuccess) g_world.statsRetrieved = true;
}

// Uses the steady clock, so changing the system time doesn't disturb ping measurements or the list
// deadline.
uint64_t NowUs() {
  return uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

// The hub's lobbies are pinged when a list arrives: the list's result waits
// for the answers (at most this long), so its lobbies have pings.
constexpr uint64_t kListPingWaitUs = 1000000;
// The hub may list up to 1024 lobbies, but only the first 64 are pinged. The rest get no probe
// here.
constexpr uint32_t kListPingMax = 64;

// Keeps one probe per target: a new ping overwrites the token and the time, so a late answer to
// the older ping no longer matches and is ignored.
void SendPing(uint64_t target) {
  World::Probe& p = g_world.probes[target];
  p.token = g_world.nextToken++;
  p.sentUs = NowUs();
  StoreHubWire::Writer w(StoreHubWire::kPing);
  w.U64(target);
  w.U32(p.token);
  HubSend(w);
}

// A probe exists until its pong is accepted, so a listed lobby that still has one is unanswered.
// Lobbies without a probe don't hold the list back.
bool ListPingsPending() {
  for (uint64_t id : g_world.listed)
    if (g_world.probes.count(id)) return true;
  return false;
}

// Queues the list result once the pings are answered or the deadline has passed, whichever is
// first. An empty list goes out at once. Clearing listHeld keeps the later calls from queueing the
// same list again.
void ReleaseHeldList() {
  if (!g_world.listHeld || (ListPingsPending() && NowUs() < g_world.listDeadlineUs)) return;
  g_world.listHeld = false;
  Queue(kListenerLobbyList, kKindSuccess, 0, static_cast<int64_t>(g_world.listed.size()));
}

// Reads one frame: an operation byte, then its fields. A frame that is too short fails a read and
// is given up with the session left open. Answers become queued results, so listeners hear of them
// through ProcessData just as in local play.
void HubApply(const uint8_t* frame, uint32_t n) {
  using namespace StoreHubWire;
  Reader r(frame, n);
  uint8_t op = 0;
  uint64_t id = 0;
  if (!r.U8(&op)) return;
  switch (op) {
    case kCreated:
      if (!r.U64(&id)) return;
      Queue(kListenerLobbyCreated, kKindSuccess, id);
      Queue(kListenerLobbyEntered, kKindSuccess, id, 0);
      return;
    case kEntered: {
      uint32_t result = 0;
      if (!r.U64(&id) || !r.U32(&result)) return;
      Queue(kListenerLobbyEntered, result == 0 ? kKindSuccess : kKindFailure, id, result);
      return;
    }
    case kSnapshot: {
      // Built up in a local first, so a truncated snapshot leaves the mirrored lobby as it was.
      WorldLobby l;
      uint8_t joinable = 0;
      uint32_t count = 0;
      if (!r.U64(&l.id) || !r.U64(&l.owner) || !r.U32(&l.maxMembers) || !r.U8(&joinable) || !r.U32(&count) ||
          count > 1024)
        return;
      l.joinable = joinable != 0;
      for (uint32_t i = 0; i < count; ++i) {
        uint64_t m = 0;
        if (!r.U64(&m)) return;
        l.members.push_back(m);
      }
      if (!r.U32(&count) || count > 1024) return;
      for (uint32_t i = 0; i < count; ++i) {
        std::string key, value;
        if (!r.Text(&key) || !r.Text(&value)) return;
        l.data[key] = value;
      }
      // Replaces the mirrored lobby whole: members and data missing from the snapshot disappear
      // from it.
      if (WorldLobby* old = FindLobby(l.id)) *old = l;
      else g_world.lobbies.push_back(l);
      return;
    }
    case kListed: {
      uint32_t count = 0;
      // Checked before listed is cleared, so a refused count leaves the previous list readable.
      if (!r.U32(&count) || count > 1024) return;
      g_world.listed.clear();
      for (uint32_t i = 0; i < count; ++i) {
        if (!r.U64(&id)) return;
        g_world.listed.push_back(id);
      }
      for (uint32_t i = 0; i < g_world.listed.size() && i < kListPingMax; ++i) SendPing(g_world.listed[i]);
      g_world.listHeld = true;
      g_world.listDeadlineUs = NowUs() + kListPingWaitUs;
      ReleaseHeldList();
      return;
    }
    case kPingFrom: {
      // Answered at once: what the asker measures is the way there and back.
      uint64_t asker = 0, target = 0;
      uint32_t token = 0;
      if (!r.U64(&asker) || !r.U64(&target) || !r.U32(&token)) return;
      StoreHubWire::Writer w(StoreHubWire::kPong);
      w.U64(asker);
      w.U64(target);
      w.U32(token);
      HubSend(w);
      return;
    }
    case kPongFrom: {
      uint64_t target = 0;
      uint32_t token = 0;
      if (!r.U64(&target) || !r.U32(&token)) return;
      auto it = g_world.probes.find(target);
      if (it == g_world.probes.end() || it->second.token != token) return;  // not ours, or an older ping
      // Rounded to the nearest millisecond below: 1499 us gives 1 and 1500 gives 2, while 200
      // comes to 0 and is raised to 1. The upper bound is 32767.
      const uint64_t us = NowUs() - it->second.sentUs;
      // Whole milliseconds, never 0 (0 stands for a ping not measured).
      g_world.pings[target] = int32_t(std::min<uint64_t>(std::max<uint64_t>((us + 500) / 1000, 1), 32767));
      // Without this ListPingsPending would go on waiting for the target. It also makes a repeated
      // pong find nothing.
      g_world.probes.erase(it);
      return;
    }
    case kPacketFrom: {
      WorldPacket p;
      if (!r.U64(&p.from)) return;
      uint32_t size = 0;
      const uint8_t* bytes = r.Rest(&size);
      // The same size limits that SendP2PPacket sets for outgoing packets.
      if (size == 0 || size > kPacketBytes) return;
      p.to = g_world.userId;
      p.bytes.assign(bytes, bytes + size);
      g_world.inbox.push_back(p);
      return;
    }
    case kMember: {
      uint64_t member = 0;
      uint32_t state = 0;
      // Other states are refused because the state is stored as the result's kind, where 0 would
      // be delivered as state 1.
      if (!r.U64(&id) || !r.U64(&member) || !r.U32(&state) || (state != 1 && state != 2)) return;
      Queue(kListenerMemberState, state, id, static_cast<int64_t>(member));
      return;
    }
    case kDataUpdated:
      if (!r.U64(&id)) return;
      Queue(kListenerLobbyData, kKindSuccess, id, 0);
      return;
    case kDataRetrieved: {
      uint8_t found = 0;
      if (!r.U64(&id) || !r.U8(&found)) return;
      // The 1 is the reason handed to the failure callback; the success callback doesn't use it.
      Queue(kListenerLobbyDataRetrieved, found ? kKindSuccess : kKindFailure, id, 1);
      return;
    }
    default:
      return;
  }
}

// Keeps plain pointers and doesn't own the listeners, so one must be unregistered before it is
// destroyed. Shutting down empties the lists, and after a new Init the listeners have to register
// again.
class Registrar final : public IListenerRegistrar {
 public:
  void Register(uint32_t type, Listener* listener) override {
    if (!Enter()) return;
    if (type >= kListenerTypeCount || !listener) return Fail(3, "bad listener");
    if (!Registered(type, listener)) g_world.listeners[type].push_back(listener);
  }
  void Unregister(uint32_t type, Listener* listener) override {
    if (!Enter()) return;
    if (type >= kListenerTypeCount) return Fail(3, "bad listener");
    auto& v = g_world.listeners[type];
    // Erasing keeps the remaining listeners in order of registration. A listener that isn't there
    // is no error.
    for (size_t i = 0; i < v.size(); ++i)
      if (v[i] == listener) {
        v.erase(v.begin() + static_cast<long>(i));
        break;
      }
  }
};

class UserImpl final : public IUser {
 public:
  bool SignedIn() override { return Enter() && g_world.signedIn; }
  uint64_t GetUserId() override { return Enter() && g_world.signedIn ? g_world.userId : 0; }
  // Changes nothing at once: signedIn is set by Apply when the queued result is delivered. Failure
  // code 1 means not logged on, 2 the scripted failure. With kPlatStoreSignInNever no result is
  // queued, so the caller waits without an answer.
  void SignInClient(bool requireOnline) override {
    if (!Enter()) return;
    if (requireOnline && !g_world.loggedOn) {
      Queue(kListenerAuth, kKindFailure, 0, 1);
      return;
    }
    if (g_world.signInOutcome == kPlatStoreSignInOk) Queue(kListenerAuth, kKindSuccess);
    else if (g_world.signInOutcome == kPlatStoreSignInFail) Queue(kListenerAuth, kKindFailure, 0, 2);
  }
  bool IsLoggedOn() override { return Enter() && g_world.signedIn && g_world.loggedOn; }
};

class FriendsImpl final : public IFriends {
 public:
  void GetPersonaName(char* out, uint32_t size) override {
    // Emptied before Enter, so a refused call leaves an empty string instead of old contents.
    if (out && size) out[0] = 0;
    if (!Enter()) return;
    CopyCut(g_world.persona, out, size);
  }
  void GetFriendPersonaName(uint64_t userId, char* out, uint32_t size) override {
    if (out && size) out[0] = 0;
    if (!Enter()) return;
    // The local user comes first, then the friends, then the names known from board entries. An id
    // found in none of them leaves the empty string.
    if (userId == g_world.userId) return CopyCut(g_world.persona, out, size);
    for (auto& f : g_world.friends)
      if (f.first == userId) return CopyCut(f.second, out, size);
    auto known = g_world.knownNames.find(userId);
    if (known != g_world.knownNames.end()) CopyCut(known->second, out, size);
  }
  // Reports any id as changed, known or not; the listener then looks up the name with
  // GetFriendPersonaName.
  void RequestUserInformation(uint64_t userId) override {
    if (Enter()) Queue(kListenerPersonaData, kKindSuccess, userId);
  }
  void RequestFriendList() override {
    if (Enter()) Queue(kListenerFriendList, kKindSuccess);
  }
  uint32_t GetFriendCount() override { return Enter() ? static_cast<uint32_t>(g_world.friends.size()) : 0; }
  uint64_t GetFriendByIndex(uint32_t index) override {
    if (!Enter() || index >= g_world.friends.size()) return 0;
    return g_world.friends[index].first;
  }
  bool SetRichPresence(const char* key, const char* value) override {
    if (!Enter()) return false;
    if (!key || !value || !key[0]) {
      Fail(3, "bad rich presence");
      return false;
    }
    g_world.richPresence[key] = value;
    return true;
  }
  void ShowOverlayInviteDialog(const char* connectionString) override {
    if (!Enter()) return;
    if (!connectionString) return Fail(3, "bad connection string");
    // No dialog is shown. The string is kept for PlatStore_LastInvite to return.
    g_world.lastInvite = connectionString;
  }
};

// Works in two ways. Without a hub, requests act on g_world.lobbies and queue their own results.
// With one, create, list, join and data requests only send a frame, and HubApply queues the
// results when the answer arrives; the setters and LeaveLobby change the mirrored lobby at once as
// well.
class MatchmakingImpl final : public IMatchmaking {
 public:
  void CreateLobby(uint32_t /*type*/, uint32_t maxMembers, bool joinable, uint32_t /*topology*/) override {
    if (!Enter()) return;
    if (!g_world.signedIn) return Fail(5, "not signed in");
    if (maxMembers == 0) return Fail(3, "bad lobby size");
    if (Hub()) {
      StoreHubWire::Writer w(StoreHubWire::kCreate);
      w.U32(maxMembers);
      w.U8(joinable ? 1 : 0);
      return HubSend(w);
    }
    WorldLobby l;
    l.id = g_world.nextLobbyId++;
    l.owner = g_world.userId;
    l.maxMembers = maxMembers;
    l.joinable = joinable;
    l.members.push_back(g_world.userId);
    g_world.lobbies.push_back(l);
    // Two results, in this order, as for the hub's kCreated frame: the creator is told of the
    // lobby and then of having entered it.
    Queue(kListenerLobbyCreated, kKindSuccess, l.id);
    Queue(kListenerLobbyEntered, kKindSuccess, l.id, 0);
  }
  void AddRequestLobbyListNumericalFilter(const char* key, int32_t value, uint32_t comparison) override {
    if (!Enter()) return;
    // The upper limit protects the lookup in RequestLobbyList, whose table has six entries.
    if (!key || comparison > 5) return Fail(3, "bad filter");
    g_world.filters.push_back(LobbyFilter{key, value, comparison});
  }
  void RequestLobbyList(bool allowFull) override {
    if (!Enter()) return;
    if (Hub()) {
      StoreHubWire::Writer w(StoreHubWire::kList);
      w.U8(allowFull ? 1 : 0);
      w.U32(static_cast<uint32_t>(g_world.filters.size()));
      for (const LobbyFilter& f : g_world.filters) {
        w.Text(f.key);
        // A negative value crosses as its 32-bit pattern: -1 is sent as 4294967295.
        w.U32(static_cast<uint32_t>(f.value));
        w.U32(f.comparison);
      }
      // Filters hold for a single request and are gathered afresh for the next one.
      g_world.filters.clear();
      return HubSend(w);
    }
    g_world.listed.clear();
    for (const WorldLobby& l : g_world.lobbies) {
      // A lobby with 4 of 4 members is left out unless allowFull is set. One that can't be joined
      // is left out either way.
      if (!l.joinable || (!allowFull && l.members.size() >= l.maxMembers)) continue;
      bool pass = true;
      for (const LobbyFilter& f : g_world.filters) {
        auto it = l.data.find(f.key);
        // A missing key counts as 0, so a filter for "equal to 0" accepts lobbies that don't have
        // it.
        const long v = it == l.data.end() ? 0 : std::strtol(it->second.c_str(), nullptr, 10);
        // The order of this table defines the comparison numbers. With comparison 3, a filter
        // value of 5 and a lobby value of 7, ok[3] is 7 >= 5 and the lobby passes. It must pass
        // all the filters.
        const bool ok[6] = {v == f.value, v != f.value, v > f.value, v >= f.value, v < f.value, v <= f.value};
        pass = pass && ok[f.comparison];
      }
      if (pass) g_world.listed.push_back(l.id);
    }
    g_world.filters.clear();
    Queue(kListenerLobbyList, kKindSuccess, 0, static_cast<int64_t>(g_world.listed.size()));
  }
  uint64_t GetLobbyByIndex(uint32_t index) override {
    return Enter() && index < g_world.listed.size() ? g_world.listed[index] : 0;
  }
  void JoinLobby(uint64_t lobbyId) override {
    if (!Enter()) return;
    if (Hub()) {
      StoreHubWire::Writer w(StoreHubWire::kJoin);
      w.U64(lobbyId);
      return HubSend(w);
    }
    WorldLobby* l = FindLobby(lobbyId);
    uint32_t result = 0;
    // Result 2 is an unknown lobby, 3 one that can't be joined, 1 a full one. A member may enter
    // again even when the lobby is full, but not when it has stopped being joinable.
    if (!l) result = 2;
    else if (!l->joinable) result = 3;
    else if (!IsMember(*l, g_world.userId) && l->members.size() >= l->maxMembers) result = 1;
    // The second test keeps a member who enters again from being listed twice.
    if (result == 0 && !IsMember(*l, g_world.userId)) l->members.push_back(g_world.userId);
    Queue(kListenerLobbyEntered, result == 0 ? kKindSuccess : kKindFailure, lobbyId, result);
  }
  void LeaveLobby(uint64_t lobbyId) override {
    if (!Enter()) return;
    WorldLobby* l = FindLobby(lobbyId);
    if (!l || !IsMember(*l, g_world.userId)) return Fail(6, "not in that lobby");
    if (Hub()) {
      StoreHubWire::Writer w(StoreHubWire::kLeave);
      w.U64(lobbyId);
      HubSend(w);
    }
    // Done with a hub as well, so the mirrored lobby shows the departure without waiting for a
    // snapshot. l may be dangling after this.
    RemoveMember(lobbyId, g_world.userId);
    Queue(kListenerLobbyLeft, kKindSuccess, lobbyId, 0);
  }
  bool SetMaxNumLobbyMembers(uint64_t lobbyId, uint32_t maxMembers) override {
    WorldLobby* l = Owned(lobbyId);
    if (!l || maxMembers == 0) return false;
    // May be set below the current number of members. Nobody is removed; the lobby just counts as
    // full.
    l->maxMembers = maxMembers;
    if (Hub()) {
      StoreHubWire::Writer w(StoreHubWire::kSetMax);
      w.U64(lobbyId);
      w.U32(maxMembers);
      HubSend(w);
    }
    return true;
  }
  uint32_t GetNumLobbyMembers(uint64_t lobbyId) override {
    WorldLobby* l = Enter() ? FindLobby(lobbyId) : nullptr;
    return l ? static_cast<uint32_t>(l->members.size()) : 0;
  }
  uint64_t GetLobbyMemberByIndex(uint64_t lobbyId, uint32_t index) override {
    WorldLobby* l = Enter() ? FindLobby(lobbyId) : nullptr;
    return l && index < l->members.size() ? l->members[index] : 0;
  }
  bool SetLobbyJoinable(uint64_t lobbyId, bool joinable) override {
    WorldLobby* l = Owned(lobbyId);
    if (!l) return false;
    // The mirrored lobby changes first, so a read straight after the call sees the new value
    // before the hub has answered.
    l->joinable = joinable;
    if (Hub()) {
      StoreHubWire::Writer w(StoreHubWire::kSetJoinable);
      w.U64(lobbyId);
      w.U8(joinable ? 1 : 0);
      HubSend(w);
    }
    return true;
  }
  void RequestLobbyData(uint64_t lobbyId) override {
    if (!Enter()) return;
    if (Hub()) {
      StoreHubWire::Writer w(StoreHubWire::kRequestData);
      w.U64(lobbyId);
      return HubSend(w);
    }
    Queue(kListenerLobbyDataRetrieved, FindLobby(lobbyId) ? kKindSuccess : kKindFailure, lobbyId, 1);
  }
  void GetLobbyData(uint64_t lobbyId, const char* key, char* out, uint32_t size) override {
    if (out && size) out[0] = 0;
    WorldLobby* l = Enter() ? FindLobby(lobbyId) : nullptr;
    if (!l || !key) return;
    auto it = l->data.find(key);
    if (it != l->data.end()) CopyCut(it->second, out, size);
  }
  bool SetLobbyData(uint64_t lobbyId, const char* key, const char* value) override {
    WorldLobby* l = Owned(lobbyId);
    if (!l || !key || !value) return false;
    l->data[key] = value;
    if (Hub()) {
      StoreHubWire::Writer w(StoreHubWire::kSetData);
      w.U64(lobbyId);
      w.Text(key);
      w.Text(value);
      HubSend(w);
      // No result is queued here with a hub: HubApply queues it when a kDataUpdated frame arrives.
      // Queueing one as well would report the same change twice.
      return true;
    }
    Queue(kListenerLobbyData, kKindSuccess, lobbyId, 0);
    return true;
  }
  uint64_t GetLobbyOwner(uint64_t lobbyId) override {
    WorldLobby* l = Enter() ? FindLobby(lobbyId) : nullptr;
    return l ? l->owner : 0;
  }

 private:
  static bool IsMember(const WorldLobby& l, uint64_t user) {
    for (uint64_t m : l.members)
      if (m == user) return true;
    return false;
  }
  // The local user's lobby, when the user owns it.
  static WorldLobby* Owned(uint64_t lobbyId) {
    // Calls Enter itself, so the setters that use it don't have to. An unknown lobby and somebody
    // else's both end in error 7.
    if (!Enter()) return nullptr;
    WorldLobby* l = FindLobby(lobbyId);
    if (!l || l->owner != g_world.userId) {
      Fail(7, "not the lobby's owner");
      return nullptr;
    }
    return l;
  }
};

class NetworkingImpl final : public INetworking {
 public:
  bool SendP2PPacket(uint64_t peer, const void* data, uint32_t size, uint32_t type, uint32_t channel) override {
    if (!Enter()) return false;
    if (!data || size == 0 || size > kPacketBytes || type > 3 || channel != 0 || peer == 0) {
      Fail(3, "bad packet");
      return false;
    }
    WorldPacket p;
    p.from = g_world.userId;
    p.to = peer;
    p.bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    // A packet to oneself goes straight to the inbox, even with a hub. Others go to the hub or,
    // without one, to the outbox. A return of true means the packet was accepted, not that it
    // arrived.
    if (Hub() && peer != g_world.userId) {
      StoreHubWire::Writer w(StoreHubWire::kPacket);
      w.U64(peer);
      w.Raw(data, size);
      HubSend(w);
      return true;
    }
    (peer == g_world.userId ? g_world.inbox : g_world.outbox).push_back(p);
    return true;
  }
  bool IsP2PPacketAvailable(uint32_t* size, uint32_t channel) override {
    if (size) *size = 0;
    if (!Enter() || channel != 0) return false;
    // Lets a loop that waits for packets see new ones between ProcessData calls. Packets already
    // waiting are handed out before the socket is read again.
    if (g_world.inbox.empty()) HubPump();
    if (g_world.inbox.empty()) return false;
    if (size) *size = static_cast<uint32_t>(g_world.inbox.front().bytes.size());
    return true;
  }
  bool ReadP2PPacket(void* out, uint32_t capacity, uint32_t* size, uint64_t* sender, uint32_t channel) override {
    if (size) *size = 0;
    if (!Enter() || channel != 0 || g_world.inbox.empty() || !out) return false;
    const WorldPacket& p = g_world.inbox.front();
    // The packet stays at the front when the buffer is too small, so the caller can ask for its
    // size with IsP2PPacketAvailable and try again.
    if (p.bytes.size() > capacity) return false;
    if (!p.bytes.empty()) std::memcpy(out, p.bytes.data(), p.bytes.size());
    if (size) *size = static_cast<uint32_t>(p.bytes.size());
    if (sender) *sender = p.from;
    // p refers to this element, so everything needed has to be copied out before it is erased.
    g_world.inbox.erase(g_world.inbox.begin());
    return true;
  }
  // The last measured ping; -2 (not yet) while the first is out.
  int32_t GetPingWith(uint64_t peer) override {
    if (!Enter()) return -1;
    auto it = g_world.pings.find(peer);
    if (it != g_world.pings.end()) return it->second;
    // -1 means no ping was ever sent. Listed lobbies are pinged by their own ids, so a lobby id is
    // a valid peer here.
    return g_world.probes.count(peer) ? -2 : -1;
  }
};

class StatsImpl final : public IStats {
 public:
  void RequestUserStatsAndAchievements(uint64_t userId) override {
    if (!Enter()) return;
    if (!g_world.signedIn) {
      Queue(kListenerStatsRetrieved, kKindFailure, userId, 1);
      return;
    }
    // statsRetrieved is set by Apply at delivery, so StoreStatsAndAchievements still fails with
    // error 4 until then.
    Queue(kListenerStatsRetrieved, kKindSuccess, userId);
  }
  void StoreStatsAndAchievements() override {
    if (!Enter()) return;
    if (!g_world.statsRetrieved) return Fail(4, "statistics not retrieved");
    Queue(kListenerStatsStored, kKindSuccess);
  }
  void ResetStatsAndAchievements() override {
    if (!Enter()) return;
    // Clears the values only: the achievement texts and the leaderboards stay, and statsRetrieved
    // isn't changed.
    g_world.stats.clear();
    g_world.achievements.clear();
  }
  int32_t GetStatInt(const char* name) override {
    if (!Enter() || !name) return 0;
    auto it = g_world.stats.find(name);
    return it == g_world.stats.end() ? 0 : it->second;
  }
  void SetStatInt(const char* name, int32_t value) override {
    if (Enter() && name) g_world.stats[name] = value;
  }
  void SetAchievement(const char* name) override {
    if (Enter() && name) g_world.achievements[name] = true;
  }
  bool GetAchievement(const char* name) override {
    if (!Enter() || !name) return false;
    auto it = g_world.achievements.find(name);
    return it != g_world.achievements.end() && it->second;
  }
  void GetAchievementDisplayName(const char* name, char* out, uint32_t size) override { Text(name, true, out, size); }
  void GetAchievementDescription(const char* name, char* out, uint32_t size) override { Text(name, false, out, size); }
  void FindOrCreateLeaderboard(const char* name) override {
    if (!Enter()) return;
    if (!name || !name[0]) return Fail(3, "bad board name");
    // Indexing alone adds an empty board under a new name and leaves an existing one as it is.
    g_world.boards[name];
    Queue(kListenerLeaderboardFound, kKindSuccess, 0, 0, name);
  }
  // first and last are positions counted from 0, both included, while ranks count from 1.
  // Positions 0 to 9 give ranks 1 to 10.
  void RequestLeaderboardEntriesGlobal(const char* name, uint32_t first, uint32_t last) override {
    if (!Enter()) return;
    if (!name || last < first) return Fail(3, "bad board request");
    SortedEntries(name, first, last);
  }
  void RequestLeaderboardEntriesAroundUser(const char* name, uint32_t before, uint32_t after) override {
    if (!Enter()) return;
    if (!name) return Fail(3, "bad board request");
    auto it = g_world.boards.find(name);
    uint32_t at = 0;
    if (it != g_world.boards.end()) {
      std::vector<BoardEntry> sorted = Sorted(it->second);
      for (uint32_t i = 0; i < sorted.size(); ++i)
        if (sorted[i].user == g_world.userId) at = i;
    }
    // With the user at position 5, 2 before and 3 after give positions 3 to 8. At position 1 with
    // 3 before, the start is held at 0, because the unsigned subtraction would wrap. A user
    // without an entry counts as position 0, giving the top of the board.
    SortedEntries(name, at > before ? at - before : 0, at + after);
  }
  uint32_t GetLeaderboardEntryCount(const char* name) override {
    if (!Enter() || !name) return 0;
    auto it = g_world.boards.find(name);
    return it == g_world.boards.end() ? 0 : static_cast<uint32_t>(it->second.size());
  }
  bool GetRequestedLeaderboardEntry(uint32_t index, uint32_t* rank, int32_t* score, uint64_t* userId) override {
    if (!Enter() || index >= g_world.requested.size()) return false;
    const BoardEntry& e = g_world.requested[index];
    if (rank) *rank = e.rank;
    if (score) *score = e.score;
    if (userId) *userId = e.user;
    return true;
  }
  void RequestLeaderboardEntriesForUsers(const char* name, const uint64_t* users, uint32_t count) override {
    if (!Enter()) return;
    // A null users pointer is accepted together with a count of 0, which gives an empty success.
    if (!name || (!users && count) || count > kBoardUsers) return Fail(3, "bad board request");
    g_world.requested.clear();
    auto it = g_world.boards.find(name);
    if (it == g_world.boards.end()) {
      Queue(kListenerLeaderboardEntries, kKindFailure, 0, 0, name);
      return;
    }
    // Walking the sorted board gives results in rank order, not in the order of users, with ranks
    // that count the whole board. Users without an entry are simply missing.
    for (const BoardEntry& e : Sorted(it->second))
      for (uint32_t i = 0; i < count; ++i)
        if (users[i] == e.user) {
          g_world.requested.push_back(e);
          // Keeps an entry from being added twice when users names the same id more than once.
          break;
        }
    Queue(kListenerLeaderboardEntries, kKindSuccess, 0, static_cast<int64_t>(g_world.requested.size()), name);
  }
  bool GetRequestedLeaderboardEntryWithDetails(uint32_t index, uint32_t* rank, int32_t* score, void* details,
                                               uint32_t capacity, uint32_t* detailsSize, uint64_t* userId) override {
    if (detailsSize) *detailsSize = 0;
    if (!Enter() || index >= g_world.requested.size()) return false;
    const BoardEntry& e = g_world.requested[index];
    // Details are delivered whole or not at all. A failed call leaves detailsSize at 0 and the
    // other outputs untouched.
    if (e.details.size() > capacity || (!details && !e.details.empty())) return false;
    if (!e.details.empty()) std::memcpy(details, e.details.data(), e.details.size());
    if (detailsSize) *detailsSize = static_cast<uint32_t>(e.details.size());
    return GetRequestedLeaderboardEntry(index, rank, score, userId);
  }
  void SetLeaderboardScoreWithDetails(const char* name, int32_t score, const void* details, uint32_t size,
                                      bool forceUpdate) override {
    if (!Enter()) return;
    if ((!details && size) || size > kBoardDetailBytes) return Fail(3, "bad score details");
    const uint8_t* bytes = static_cast<const uint8_t*>(details);
    // With no details an empty vector is passed, so a null pointer isn't used to build a range.
    SetScore(name, score, forceUpdate, size ? std::vector<uint8_t>(bytes, bytes + size) : std::vector<uint8_t>());
  }
  void SetLeaderboardScore(const char* name, int32_t score, bool forceUpdate) override {
    if (!Enter()) return;
    SetScore(name, score, forceUpdate, std::vector<uint8_t>());
  }

 private:
  static void Text(const char* name, bool displayName, char* out, uint32_t size) {
    if (out && size) out[0] = 0;
    if (!Enter() || !name || !out) return;
    auto it = g_world.achievementTexts.find(name);
    if (it != g_world.achievementTexts.end())
      CopyCut(displayName ? it->second.displayName : it->second.description, out, size);
  }
  static void SetScore(const char* name, int32_t score, bool forceUpdate, std::vector<uint8_t> details) {
    auto it = name ? g_world.boards.find(name) : g_world.boards.end();
    // Error 8 stands for a null name, an unknown board and a user who isn't signed in alike. A
    // board has to be created by FindOrCreateLeaderboard or a scripted entry first.
    if (it == g_world.boards.end() || !g_world.signedIn) return Fail(8, "no such board");
    bool updated = false, found = false;
    for (BoardEntry& e : it->second)
      if (e.user == g_world.userId) {
        found = true;
        // Keeps the better score unless forced: against a stored 500, a 400 or another 500 changes
        // nothing. Details are replaced together with the score, so the two stay matched.
        if (forceUpdate || score > e.score) {
          e.score = score;
          e.details = details;
          updated = true;
        }
      }
    if (!found) {
      it->second.push_back(BoardEntry{g_world.userId, score, 0, details});
      updated = true;
    }
    // Carries the submitted score, not the one kept. When the old entry stands, the result is a
    // failure.
    Queue(kListenerScoreUpdate, updated ? kKindSuccess : kKindFailure, 0, score, name);
  }
  // Takes the board by value, so the stored one keeps its order of insertion. Equal scores stay in
  // that order and get different ranks: 50, 80, 50 becomes 80 with rank 1, then the first 50 with
  // rank 2 and the second with rank 3.
  static std::vector<BoardEntry> Sorted(std::vector<BoardEntry> v) {
    std::stable_sort(v.begin(), v.end(), [](const BoardEntry& a, const BoardEntry& b) { return a.score > b.score; });
    for (uint32_t i = 0; i < v.size(); ++i) v[i].rank = i + 1;
    return v;
  }
  static void SortedEntries(const char* name, uint32_t first, uint32_t last) {
    g_world.requested.clear();
    auto it = g_world.boards.find(name);
    if (it == g_world.boards.end()) {
      Queue(kListenerLeaderboardEntries, kKindFailure, 0, 0, name);
      return;
    }
    std::vector<BoardEntry> sorted = Sorted(it->second);
    // Stops at the board's end, so a range reaching past it is cut short, and one starting past it
    // gives a success with 0 entries. An unknown board is a failure instead.
    for (uint32_t i = first; i <= last && i < sorted.size(); ++i) g_world.requested.push_back(sorted[i]);
    Queue(kListenerLeaderboardEntries, kKindSuccess, 0, static_cast<int64_t>(g_world.requested.size()), name);
  }
};

class AppsImpl final : public IApps {
 public:
  // Points into g_world.language, so it holds only until the language is changed or the world is
  // reset.
  const char* GetCurrentGameLanguage() override { return Enter() ? g_world.language.c_str() : nullptr; }
};

// These objects hold no data of their own. A pointer kept across a shutdown stays valid; calls
// through it fail in Enter until the platform is up again.
Registrar g_registrar;
UserImpl g_user;
MatchmakingImpl g_matchmaking;
NetworkingImpl g_networking;
FriendsImpl g_friends;
StatsImpl g_stats;
AppsImpl g_apps;

// A mask of 8 sets bit 3 and makes Stats() null. Since Enter has passed by then, a getter closed
// by the mask returns null with no error set.
bool GetterOpen(uint32_t bit) { return Enter() && (g_world.nullGetters & (1u << bit)) == 0; }

// Ends the running session but keeps the rest of the world: settings, friends, statistics,
// achievements, boards and the lobbies that still have other members.
void ClearRunning() {
  HubClose();
  g_world.up = false;
  Owner().store(std::thread::id(), std::memory_order_release);
  g_world.signedIn = false;
  g_world.statsRetrieved = false;
  g_world.richPresence.clear();
  g_world.queue.clear();
  for (auto& v : g_world.listeners) v.clear();
  g_world.inbox.clear();
  g_world.outbox.clear();
  // The local user leaves every lobby with the platform.
  std::vector<uint64_t> in;
  // The ids are gathered first because RemoveMember can erase a lobby, which would upset a loop
  // still walking the vector.
  for (const WorldLobby& l : g_world.lobbies)
    for (uint64_t m : l.members)
      if (m == g_world.userId) in.push_back(l.id);
  for (uint64_t id : in) RemoveMember(id, g_world.userId);
}

}  // namespace

void Init(const InitOptions& options) {
  t_error.set = false;
  g_world.initText.clear();
  ReadSettings();
  // A second Init while up does nothing and leaves no error, whatever options it brings.
  if (g_world.up) return;
  if (!g_world.haveSettings) {
    if (g_world.settingsProblem.empty()) return Fail(10, "the store client is not running");
    g_world.initText = g_world.settingsProblem;
    return Fail(13, g_world.initText.c_str());
  }
  // Both parts must match the settings exactly. An empty client id in the settings is refused even
  // when the caller passes an empty one too.
  if (!options.clientId || !options.clientSecret || g_world.clientId.empty() ||
      g_world.clientId != options.clientId || g_world.clientSecret != options.clientSecret)
    return Fail(11, "the application's credentials were refused");
  // Comes before up and the owner are set, so an unreachable hub leaves the platform down and Init
  // can be tried again.
  if (g_world.hubPort && !HubConnect()) {
    if (g_world.initText.empty()) g_world.initText = "the store hub is not reachable";
    return Fail(12, g_world.initText.c_str());
  }
  g_world.up = true;
  Owner().store(std::this_thread::get_id(), std::memory_order_release);
  // Delivered by a later ProcessData, so a listener registered after Init but before that call
  // still gets it.
  if (g_world.natType >= 0) Queue(kListenerNatType, kKindSuccess, 0, g_world.natType);
}

void Shutdown() {
  if (!Enter()) return;
  ClearRunning();
}

void ProcessData() {
  if (!Enter()) return;
  // Has to come before the count goes up. With processed at 7, results queued by the pump are due
  // in call 8, and the next line makes this call 8, so without a delay they are delivered now.
  HubPump();
  g_world.processed++;
  // Only what was due before this call started; results queued by the
  // callbacks wait for a later call.
  std::vector<Result> due;
  std::vector<Result> later;
  for (auto& r : g_world.queue) (r.due <= g_world.processed ? due : later).push_back(r);
  // Swapped before the first callback runs, so results queued by callbacks join the new queue and
  // can't disturb the loop over due.
  g_world.queue.swap(later);
  for (const Result& r : due) {
    Apply(r);
    // A copy, because callbacks may register and unregister listeners. A newcomer isn't called for
    // this result, and Registered below skips one removed by an earlier callback.
    const std::vector<Listener*> snapshot = g_world.listeners[r.type];
    for (Listener* l : snapshot) {
      // The remaining due results are dropped, matching the queue that ClearRunning emptied.
      if (!g_world.up) return;  // a callback shut the platform down
      if (Registered(r.type, l)) Deliver(r, l);
    }
  }
}

// Doesn't go through Enter, which would clear the error being asked for. The pointer leads to the
// thread's own record, which its next failure overwrites.
const Error* GetError() { return t_error.set ? &t_error.error : nullptr; }

IListenerRegistrar* ListenerRegistrar() { return GetterOpen(0) ? &g_registrar : nullptr; }
IUser* User() { return GetterOpen(1) ? &g_user : nullptr; }
IFriends* Friends() { return GetterOpen(2) ? &g_friends : nullptr; }
IMatchmaking* Matchmaking() { return GetterOpen(5) ? &g_matchmaking : nullptr; }
INetworking* Networking() { return GetterOpen(6) ? &g_networking : nullptr; }
IStats* Stats() { return GetterOpen(3) ? &g_stats : nullptr; }
// Also null until a language has been set, by the settings file or by PlatStore_SetGameLanguage.
IApps* Apps() { return GetterOpen(4) && g_world.hasApps ? &g_apps : nullptr; }

}  // namespace PlatStore

using PlatStore::Owner;
using PlatStore::g_world;

bool PlatStore_IsUp() { return g_world.up; }
void PlatStore_ProcessData() {
  if (!g_world.up) return;
  g_world.processDataCount++;
  PlatStore::ProcessData();
}
// Reading clears the code. It is set only by PlatStore_SetError and has nothing to do with the
// per-thread error of GetError.
uint32_t PlatStore_GetError() {
  uint32_t e = g_world.legacyError;
  g_world.legacyError = 0;
  return e;
}
bool PlatStore_SignedIn() { return g_world.up && g_world.signedIn; }
bool PlatStore_PersonaName(char* out, uint32_t size) {
  if (!out || size == 0) return false;
  out[0] = 0;
  if (!PlatStore_SignedIn()) return false;
  PlatStore::CopyCut(g_world.persona, out, size);
  return true;
}
const char* PlatStore_CurrentGameLanguage() {
  return g_world.up && g_world.hasApps ? g_world.language.c_str() : nullptr;
}
// Can be called before Init, since it reads the settings itself. On failure the outputs hold empty
// strings.
bool PlatStore_ReadCredentials(char* clientId, uint32_t idSize, char* clientSecret, uint32_t secretSize) {
  if (clientId && idSize) clientId[0] = 0;
  if (clientSecret && secretSize) clientSecret[0] = 0;
  PlatStore::ReadSettings();
  if (!g_world.haveSettings || !clientId || !clientSecret) return false;
  // The comparison with >= leaves room for the closing zero: an 8-character id needs a buffer of
  // 9. Credentials that don't fit are refused rather than cut.
  if (g_world.clientId.size() >= idSize || g_world.clientSecret.size() >= secretSize) return false;
  std::memcpy(clientId, g_world.clientId.c_str(), g_world.clientId.size() + 1);
  std::memcpy(clientSecret, g_world.clientSecret.c_str(), g_world.clientSecret.size() + 1);
  return true;
}

// Brings the platform up without settings, credentials or hub, and makes the calling thread the
// owner. When it is already up the owner stays as it was.
void PlatStore_SetUp(bool up) {
  if (up && !g_world.up) {
    g_world.up = true;
    Owner().store(std::this_thread::get_id(), std::memory_order_release);
  } else if (!up) {
    PlatStore::ClearRunning();
  }
}
// Takes effect at once and queues no auth result, so listeners aren't told.
void PlatStore_SetSignedIn(bool signedIn, const char* personaName) {
  g_world.signedIn = signedIn;
  g_world.persona = personaName ? personaName : "";
}
void PlatStore_SetGameLanguage(const char* language) {
  g_world.hasApps = language != nullptr;
  g_world.language = language ? language : "";
}
void PlatStore_SetError(uint32_t code) { g_world.legacyError = code; }
uint32_t PlatStore_ProcessDataCount() { return g_world.processDataCount; }
void PlatStore_SetSignInOutcome(uint32_t outcome) { g_world.signInOutcome = outcome; }
// Affects results queued from now on; those already waiting keep the call they were due in.
void PlatStore_SetResultDelay(uint32_t calls) { g_world.delay = calls; }
// The user stays signed in until ProcessData delivers this. Like the other injected results, it is
// dropped when the delay is kPlatStoreNever.
void PlatStore_InjectAuthLost() { PlatStore::Queue(PlatStore::kListenerAuth, PlatStore::kKindLost); }
void PlatStore_InjectJoinRequest(uint64_t fromUser, const char* connectionString) {
  PlatStore::Queue(PlatStore::kListenerJoinRequested, PlatStore::kKindSuccess, fromUser, 0,
                   connectionString ? connectionString : "");
}
void PlatStore_InjectNatType(int32_t natType) {
  PlatStore::Queue(PlatStore::kListenerNatType, PlatStore::kKindSuccess, 0, natType);
}
void PlatStore_SetNullGetters(uint32_t mask) { g_world.nullGetters = mask; }
void PlatStore_SetLoggedOn(bool loggedOn) { g_world.loggedOn = loggedOn; }
void PlatStore_AddFriend(uint64_t userId, const char* personaName) {
  g_world.friends.emplace_back(userId, personaName ? personaName : "");
}
void PlatStore_SetWorld(const char* clientId, const char* clientSecret, const char* personaName, uint64_t userId) {
  // Marks the settings as read, so a later Init uses these values instead of the file. A null
  // clientId stands for a store that has no settings.
  g_world.settingsRead = true;
  g_world.haveSettings = clientId != nullptr;
  g_world.clientId = clientId ? clientId : "";
  g_world.clientSecret = clientSecret ? clientSecret : "";
  g_world.persona = personaName ? personaName : "";
  g_world.userId = userId;
}
// Queues no result. The owner becomes the first member, and the id comes from the same counter
// that CreateLobby uses.
uint64_t PlatStore_AddLobby(uint64_t owner, uint32_t maxMembers, bool joinable) {
  PlatStore::WorldLobby l;
  l.id = g_world.nextLobbyId++;
  l.owner = owner;
  l.maxMembers = maxMembers;
  l.joinable = joinable;
  l.members.push_back(owner);
  g_world.lobbies.push_back(l);
  return l.id;
}
void PlatStore_AddLobbyMember(uint64_t lobbyId, uint64_t userId) {
  if (PlatStore::WorldLobby* l = PlatStore::FindLobby(lobbyId)) {
    // Neither the size limit nor an existing membership is checked, so a test can overfill a
    // lobby.
    l->members.push_back(userId);
    PlatStore::Queue(PlatStore::kListenerMemberState, PlatStore::kKindSuccess, lobbyId, static_cast<int64_t>(userId));
  }
}
void PlatStore_SetLobbyDataOf(uint64_t lobbyId, const char* key, const char* value) {
  if (PlatStore::WorldLobby* l = PlatStore::FindLobby(lobbyId))
    if (key && value) l->data[key] = value;
}
void PlatStore_InjectPacket(uint64_t fromUser, const void* data, uint32_t size) {
  // Unlike SendP2PPacket, this accepts a size of 0; IsP2PPacketAvailable then returns true with a
  // size of 0.
  if (!data || size > PlatStore::kPacketBytes) return;
  PlatStore::WorldPacket p;
  p.from = fromUser;
  p.to = g_world.userId;
  p.bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
  g_world.inbox.push_back(p);
}
// Takes the oldest packet sent to another user without a hub. If the buffer is too small the
// packet stays for another try.
bool PlatStore_TakeSentPacket(uint64_t* toUser, void* out, uint32_t capacity, uint32_t* size) {
  if (g_world.outbox.empty() || !out || g_world.outbox.front().bytes.size() > capacity) return false;
  const PlatStore::WorldPacket& p = g_world.outbox.front();
  std::memcpy(out, p.bytes.data(), p.bytes.size());
  if (size) *size = static_cast<uint32_t>(p.bytes.size());
  if (toUser) *toUser = p.to;
  g_world.outbox.erase(g_world.outbox.begin());
  return true;
}
void PlatStore_SetPing(uint64_t peer, int32_t milliseconds) { g_world.pings[peer] = milliseconds; }
void PlatStore_AddBoardEntry(const char* board, uint64_t userId, int32_t score) {
  // Adds an entry even when the user already has one on the board; both are then ranked
  // separately.
  if (board) g_world.boards[board].push_back(PlatStore::BoardEntry{userId, score, 0, {}});
}
void PlatStore_AddBoardEntryWithDetails(const char* board, uint64_t userId, int32_t score, const void* details,
                                        uint32_t size, const char* personaName) {
  if (!board || (!details && size)) return;
  const uint8_t* bytes = static_cast<const uint8_t*>(details);
  g_world.boards[board].push_back(PlatStore::BoardEntry{userId, score, 0, std::vector<uint8_t>(bytes, bytes + size)});
  if (personaName) g_world.knownNames[userId] = personaName;
}
void PlatStore_RichPresence(const char* key, char* out, uint32_t size) {
  if (out && size) out[0] = 0;
  if (!key || !out) return;
  auto it = g_world.richPresence.find(key);
  if (it != g_world.richPresence.end()) PlatStore::CopyCut(it->second, out, size);
}
void PlatStore_LastInvite(char* out, uint32_t size) {
  if (out && size) out[0] = 0;
  if (out) PlatStore::CopyCut(g_world.lastInvite, out, size);
}
void PlatStore_DefineAchievement(const char* name, const char* displayName, const char* description) {
  if (name) g_world.achievementTexts[name] = PlatStore::AchievementText{displayName ? displayName : "",
                                                                        description ? description : ""};
}
void PlatStore_ResetAll() {
  // Must come first: the assignment below sets hubFd to -1, and the open socket could no longer be
  // closed.
  PlatStore::HubClose();
  g_world = PlatStore::World();
  Owner().store(std::thread::id(), std::memory_order_release);
  // Clears the calling thread's error only, as t_error is separate in each thread.
  PlatStore::t_error.set = false;
}
