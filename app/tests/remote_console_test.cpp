// The remote console against a scripted lobby: two sides (client and host)
// share one process and one console, and the lobby double carries the
// messages between them by hand.
#include <cstring>
#include <string>
#include <vector>

#include "app/console/remote_console.h"
#include "app/tests/console_test_support.h"

namespace {

// Exercises the handshake behind a remote command: the client sends a request, the host answers
// with a challenge, the client returns a digest with the command text, and the host runs the line
// and sends its output back. ScriptedLobby queues what either side sends, and Deliver feeds it to
// the receiving handler until nothing is left. Tests that need a forged, stale or malformed
// message call the handlers directly. Time moves only when a test changes the lobby's clock, so
// timeouts are exact.
struct RconMessage {
  uint32_t to;  // player id, or kRconTestToHost
  uint32_t kind;
  std::vector<uint8_t> payload;
};
// Marks messages addressed to the host; it differs from both player ids used here.
constexpr uint32_t kRconTestToHost = 0xFFFF0000u;
constexpr uint32_t kRconTestHostId = 1;
constexpr uint32_t kRconTestClientId = 7;

class ScriptedLobby : public RconLobby {
 public:
  int32_t State() override { return state; }
  bool HostLinkActive() override { return hosting; }
  bool SendToHost(uint32_t kind, const void* payload, uint32_t size) override {
    Add(kRconTestToHost, kind, payload, size);
    return true;
  }
  bool SendToPlayer(uint32_t playerId, uint32_t kind, const void* payload, uint32_t size) override {
    Add(playerId, kind, payload, size);
    return true;
  }
  // Knows two players, and only the host has flag 1. For another id, such as 99, it returns false
  // and leaves the outputs untouched.
  bool FindPlayer(uint32_t playerId, const char16_t** name, uint32_t* flags) override {
    if (playerId == kRconTestClientId) {
      *name = u"Remote";
      *flags = 0;
      return true;
    }
    if (playerId == kRconTestHostId) {
      *name = u"Hostie";
      *flags = 1;
      return true;
    }
    return false;
  }
  uint32_t HostPlayerId() override { return kRconTestHostId; }
  float GameTime() override { return now; }

  void Add(uint32_t to, uint32_t kind, const void* payload, uint32_t size) {
    RconMessage m{to, kind, {}};
    // Copies the bytes, because the sender's buffer need not last until delivery. A request
    // carries a null payload of size 0, which must not reach the pointer arithmetic.
    if (size) m.payload.assign(static_cast<const uint8_t*>(payload), static_cast<const uint8_t*>(payload) + size);
    sent.push_back(m);
  }
  // Hands every queued message to its receiver, as the network would.
  void Deliver() {
    while (!sent.empty()) {
      RconMessage m = sent.front();
      // The message is copied out and removed before its handler runs, because handlers append
      // replies to this same queue. The loop picks those up too, so one call can play the whole
      // handshake.
      sent.erase(sent.begin());
      delivered.push_back(m);
      const uint8_t* p = m.payload.empty() ? nullptr : m.payload.data();
      uint32_t n = uint32_t(m.payload.size());
      // The kind alone selects the handler, and the sender id follows from it: requests and
      // commands come from the client, challenges and output from the host. The address in the
      // message is not used.
      if (m.kind == kRconKindRequest) Rcon_OnRequestMessage(kRconTestClientId);
      if (m.kind == kRconKindChallenge) Rcon_OnChallengeMessage(p, n, kRconTestHostId);
      if (m.kind == kRconKindCommand) Rcon_OnCommandMessage(p, n, kRconTestClientId);
      if (m.kind == kRconKindOutput) Rcon_OnOutputMessage(p, n, kRconTestHostId);
    }
  }
  // Counts delivered messages only; those still waiting in the queue are left out.
  uint32_t Count(uint32_t kind) const {
    uint32_t n = 0;
    for (const RconMessage& m : delivered) n += m.kind == kind ? 1u : 0u;
    return n;
  }

  // States 7 and 18 let the Rcon command go ahead, while 3 makes it refuse.
  int32_t state = 7;
  bool hosting = true;
  float now = 100.0f;
  std::vector<RconMessage> sent, delivered;
};

// Lays out a command message: 16 digest bytes, then UTF-16 units with the low byte first. The
// terminator is included only if chars counts it: "Clear" with 6 gives 16 + 12 = 28 bytes, with 5
// it is unterminated.
std::vector<uint8_t> CommandPayload(const uint8_t digest[16], const char16_t* text, uint32_t chars) {
  std::vector<uint8_t> p(digest, digest + 16);
  for (uint32_t i = 0; i < chars; ++i) {
    p.push_back(uint8_t(text[i] & 0xFF));
    p.push_back(uint8_t(text[i] >> 8));
  }
  return p;
}

std::string Hex(const uint8_t d[16]) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (int i = 0; i < 16; ++i) {
    s += digits[d[i] >> 4];
    s += digits[d[i] & 15];
  }
  return s;
}

bool RingHas(const std::vector<std::string>& ring, const std::string& line) {
  for (const std::string& l : ring)
    if (l == line) return true;
  return false;
}

class RemoteConsoleTest : public ConsoleFixture {
 protected:
  void SetUp() override {
    // The lobby is in place before the console fixture starts and is removed only after that
    // fixture has shut down, so it is there throughout the console's life.
    Rcon_SetLobby(&lobby);
    Rcon_Install();
    ConsoleFixture::SetUp();
  }
  void TearDown() override {
    ConsoleFixture::TearDown();
    ConsoleRemoteService_Install(nullptr);
    Rcon_SetLobby(nullptr);
  }
  // Client and host read the same password in this process, so one call sets it for both. A
  // mismatch therefore has to be forged by computing a digest by hand.
  static void SetPassword(const char16_t* text) {
    std::u16string line = u"Rcon.Password ";
    line += text;
    Console_Execute(line.c_str(), 0, 0, nullptr, nullptr, kConsoleSourceProgram);
  }
  ScriptedLobby lobby;
};

// Fixed results pin down how challenge, password and text enter the digest, with a negative
// challenge included. Both ends must produce the same bytes, or a correct password would be
// denied.
TEST(RemoteConsoleDigest, KnownAnswers) {
  uint8_t d[16];
  Rcon_ComputeDigestWith(d, 12345, u"pw", u"ListVars");
  EXPECT_EQ(Hex(d), "31f68947429d08dfbaac18948430303f");
  Rcon_ComputeDigestWith(d, -7, u"secret", u"Clear");
  EXPECT_EQ(Hex(d), "2b66dfccd3a3ffa8ee4aceaace02c34a");
}

TEST_F(RemoteConsoleTest, FullRelayRunsTheLineAndPrefixesEveryOutputLine) {
  SetPassword(u"pw");
  Console_Execute(u"Rcon.Password", 0, 0, nullptr, nullptr, kConsoleSourceProgram);
  ClearRing();
  ASSERT_TRUE(Capture(u"Rcon Help").result);
  // The command stays pending on the client until output from the host arrives, not merely until
  // it has been sent.
  EXPECT_TRUE(Rcon_HasPending());
  lobby.Deliver();
  EXPECT_EQ(lobby.Count(kRconKindRequest), 1u);
  EXPECT_EQ(lobby.Count(kRconKindChallenge), 1u);
  EXPECT_EQ(lobby.Count(kRconKindCommand), 1u);
  EXPECT_GE(lobby.Count(kRconKindOutput), 1u);
  EXPECT_FALSE(Rcon_HasPending());
  EXPECT_EQ(Rcon_ChallengeCount(), 0u);  // one challenge serves one command
  std::vector<std::string> ring = Ring();
  EXPECT_TRUE(RingHas(ring, "[R Remote] Help"));
  uint32_t prefixed = 0;
  // Matches relayed output only: "[R]" alone is an empty line and "[R] " starts one with text. The
  // echo "[R Remote] Help" has a space in place of the bracket and is not counted.
  for (const std::string& l : ring) prefixed += (l == "[R]" || l.rfind("[R] ", 0) == 0) ? 1u : 0u;
  // Each relayed line prints once on the host and once on the client.
  EXPECT_EQ(prefixed, 2 * lobby.Count(kRconKindOutput));
  for (const std::string& l : ring) EXPECT_EQ(l.find("pw"), std::string::npos) << l;
}

TEST_F(RemoteConsoleTest, SecretParametersAreMaskedInTheHostsEcho) {
  SetPassword(u"pw");
  ClearRing();
  Capture(u"Rcon Rcon.Password newpass");
  lobby.Deliver();
  std::vector<std::string> ring = Ring();
  EXPECT_TRUE(RingHas(ring, "[R Remote] Rcon.Password ****"));
  // The ring holds the lines of both sides, so this also covers what the client prints.
  for (const std::string& l : ring) EXPECT_EQ(l.find("newpass"), std::string::npos) << l;
}

bool g_localOnlyRan = false;
bool LocalOnlyCommand(bool) {
  g_localOnlyRan = true;
  return true;
}

TEST_F(RemoteConsoleTest, LocalOnlyCommandsAreRefusedFromTheRemoteConsole) {
  ConsoleCommand* c = ConsoleCommand_InitNoArg(new ConsoleCommand, u"Test.LocalOnly", &LocalOnlyCommand);
  // The mark is looked at only when a line arrives from the remote side; the direct call at the
  // end of this test runs the same command.
  c->localOnly = 1;
  Console_RegisterNewCommand(u"Test.LocalOnly", c);
  SetPassword(u"pw");
  g_localOnlyRan = false;
  ClearRing();
  Capture(u"Rcon Test.LocalOnly now");
  lobby.Deliver();
  EXPECT_FALSE(g_localOnlyRan);
  // The password was right, so this refusal comes from the mark and not from the login. It names
  // the command without its parameter.
  EXPECT_TRUE(RingHas(Ring(), "Rcon: \"Test.LocalOnly\" runs only on this machine; refused."));
  Console_Execute(u"Test.LocalOnly", 0, 0, nullptr, nullptr, kConsoleSourceProgram);
  EXPECT_TRUE(g_localOnlyRan);  // typed here it runs
  Console_UnregisterCommand(c);
}

TEST_F(RemoteConsoleTest, PasswordQueryAnswersOnlyWhetherOneIsSet) {
  Run r = Plain(u"Rcon.Password");
  ASSERT_EQ(r.lines.size(), 1u);
  EXPECT_EQ(r.lines[0], "Rcon.Password: (not set)");
  SetPassword(u"hunter2");
  r = Plain(u"Rcon.Password");
  // Exactly one line is allowed, so the password cannot slip out in a second one.
  ASSERT_EQ(r.lines.size(), 1u);
  EXPECT_EQ(r.lines[0], "Rcon.Password: (set)");
}

TEST_F(RemoteConsoleTest, WrongPasswordIsDeniedAndLaterRequestsAreSlowed) {
  SetPassword(u"right");
  // The client's password differs: forge its side by computing with "wrong".
  lobby.Add(kRconTestToHost, kRconKindRequest, nullptr, 0);
  lobby.Deliver();
  ASSERT_EQ(lobby.delivered.back().kind, kRconKindChallenge);
  std::vector<uint8_t> ch = lobby.delivered.back().payload;
  // The challenge travels as four bytes, lowest first, so {1, 0, 0, 0} is 1. The top byte is
  // widened to unsigned before the shift, because a value of 128 or more would not fit a signed
  // int.
  int32_t challenge = int32_t(ch[0] | (ch[1] << 8) | (ch[2] << 16) | (uint32_t(ch[3]) << 24));
  uint8_t d[16];
  Rcon_ComputeDigestWith(d, challenge, u"wrong", u"Clear");
  std::vector<uint8_t> p = CommandPayload(d, u"Clear", 6);
  ClearRing();
  Rcon_OnCommandMessage(p.data(), uint32_t(p.size()), kRconTestClientId);
  lobby.Deliver();
  std::vector<std::string> ring = Ring();
  EXPECT_TRUE(RingHas(ring, "[R] Rcon access denied."));
  // The echo is printed for accepted commands only, so its absence shows that the line was not
  // run.
  EXPECT_FALSE(RingHas(ring, "[R Remote] Clear"));
  EXPECT_EQ(lobby.Count(kRconKindOutput), 1u);
  // The next request within a second gets the denial, not a challenge.
  uint32_t challenges = lobby.Count(kRconKindChallenge);
  // Even a plain request is now answered with output, so the count goes from 1 to 2 while the
  // number of challenges stands still.
  Rcon_OnRequestMessage(kRconTestClientId);
  lobby.Deliver();
  EXPECT_EQ(lobby.Count(kRconKindChallenge), challenges);
  EXPECT_EQ(lobby.Count(kRconKindOutput), 2u);
  lobby.now += 1.5f;
  Rcon_OnRequestMessage(kRconTestClientId);
  // Nothing has been delivered since this request, so the reply is still at the end of the queue.
  EXPECT_EQ(lobby.sent.back().kind, kRconKindChallenge);
}

TEST_F(RemoteConsoleTest, EmptyHostPasswordDeniesAtTheRequest) {
  Rcon_OnRequestMessage(kRconTestClientId);
  ASSERT_EQ(lobby.sent.size(), 1u);
  EXPECT_EQ(lobby.sent[0].kind, kRconKindOutput);
  // "Rcon access denied." has 19 characters; with the terminator that is 20 units of two bytes.
  // The "[R]" prefix is added by the receiver and is not sent.
  EXPECT_EQ(lobby.sent[0].payload.size(), 40u);
  EXPECT_EQ(Rcon_ChallengeCount(), 0u);
  // The local player asking prints the named line too.
  ClearRing();
  Rcon_OnRequestMessage(kRconTestHostId);
  EXPECT_TRUE(RingHas(Ring(), "[R Hostie] Rcon access denied."));
}

TEST_F(RemoteConsoleTest, ClientRefusals) {
  // No password is set yet either, so the message shows that the lobby state is checked before the
  // password.
  lobby.state = 3;
  Run r = Capture(u"Rcon Clear");
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.lines, std::vector<std::string>{"This command can only be used from a client."});
  lobby.state = 18;
  r = Capture(u"Rcon Clear");
  EXPECT_EQ(r.lines, std::vector<std::string>{"Need to set Rcon.Password first."});
  SetPassword(u"pw");
  // Nothing is delivered, so this command stays pending and blocks the next. The refused one must
  // send nothing, which leaves a single message in the queue.
  EXPECT_EQ(Capture(u"Rcon Clear").result, 1);
  r = Capture(u"Rcon Clear");
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.lines, std::vector<std::string>{"Still executing previous command."});
  EXPECT_EQ(lobby.sent.size(), 1u);
  // Unanswered for over two seconds: timed out.
  lobby.now += 2.5f;
  ClearRing();
  Rcon_Update();
  EXPECT_TRUE(RingHas(Ring(), "Remote command execution timed out."));
  EXPECT_FALSE(Rcon_HasPending());
  // Without a command to relay, Rcon prints two lines and still reports success.
  r = Capture(u"Rcon");
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(r.lines.size(), 2u);
}

TEST_F(RemoteConsoleTest, CommandMessagesWithoutAValidChallengeOrShapeAreIgnored) {
  SetPassword(u"pw");
  uint8_t d[16];
  Rcon_ComputeDigestWith(d, 0, u"pw", u"Clear");
  std::vector<uint8_t> good = CommandPayload(d, u"Clear", 6);
  // No challenge issued.
  Rcon_OnCommandMessage(good.data(), uint32_t(good.size()), kRconTestClientId);
  EXPECT_TRUE(lobby.sent.empty());

  // A challenge answered after more than two seconds.
  Rcon_OnRequestMessage(kRconTestClientId);
  ASSERT_EQ(Rcon_ChallengeCount(), 1u);
  lobby.sent.clear();
  // Just beyond the two seconds a challenge lives. Rcon_Update then drops the record, so the late
  // answer is treated as if no challenge had been issued.
  lobby.now += 2.1f;
  Rcon_Update();
  EXPECT_EQ(Rcon_ChallengeCount(), 0u);
  Rcon_OnCommandMessage(good.data(), uint32_t(good.size()), kRconTestClientId);
  EXPECT_TRUE(lobby.sent.empty());

  // Short, odd-sized, unterminated and over-long payloads.
  std::vector<uint8_t> unterminated = CommandPayload(d, u"Clear", 5);
  // The three payloads have 26, 29 and 278 bytes: the first lacks the terminator, the second ends
  // in half a character, and the third carries 130 characters and a terminator.
  std::vector<uint8_t> odd = good;
  odd.push_back(0);
  std::u16string longText(130, u'a');
  std::vector<uint8_t> tooLong = CommandPayload(d, longText.c_str(), 131);
  const std::vector<uint8_t>* bad[] = {&unterminated, &odd, &tooLong};
  for (const std::vector<uint8_t>* p : bad) {
    // Each payload gets a fresh challenge first, so that it is turned down for its shape and not
    // for a missing challenge.
    Rcon_OnRequestMessage(kRconTestClientId);
    lobby.sent.clear();
    ClearRing();
    Rcon_OnCommandMessage(p->data(), uint32_t(p->size()), kRconTestClientId);
    EXPECT_TRUE(lobby.sent.empty());
    EXPECT_TRUE(RingHas(Ring(), "Rcon: malformed command message ignored."));
  }
  // 17 bytes are a digest and half a character, too short for any text; an empty message must be
  // ignored in the same way.
  Rcon_OnCommandMessage(good.data(), 17, kRconTestClientId);
  Rcon_OnCommandMessage(nullptr, 0, kRconTestClientId);
  EXPECT_TRUE(lobby.sent.empty());
}

TEST_F(RemoteConsoleTest, ChallengeAndOutputAreTakenOnlyFromTheHostAndWellFormed) {
  SetPassword(u"pw");
  Capture(u"Rcon Clear");
  // Removes the request, so that an empty queue afterwards proves that no digest was sent in
  // reply.
  lobby.sent.clear();
  uint8_t ch[4] = {1, 0, 0, 0};
  Rcon_OnChallengeMessage(ch, 4, kRconTestClientId);  // not the host
  Rcon_OnChallengeMessage(ch, 3, kRconTestHostId);    // wrong size
  EXPECT_TRUE(lobby.sent.empty());
  EXPECT_TRUE(Rcon_HasPending());
  // Two characters with no zero unit after them. Neither this nor a well-formed line from another
  // player may end the pending command.
  const uint8_t unterminated[4] = {'a', 0, 'b', 0};
  Rcon_OnOutputMessage(unterminated, 4, kRconTestHostId);
  const uint8_t line[4] = {'a', 0, 0, 0};
  Rcon_OnOutputMessage(line, 4, kRconTestClientId);
  EXPECT_TRUE(Rcon_HasPending());
  ClearRing();
  Rcon_OnOutputMessage(line, 4, kRconTestHostId);
  EXPECT_FALSE(Rcon_HasPending());
  EXPECT_TRUE(RingHas(Ring(), "[R] a"));
  // Over the wire the challenge is the host's own; a reply goes out only
  // while a command is pending.
  Rcon_OnChallengeMessage(ch, 4, kRconTestHostId);
  EXPECT_TRUE(lobby.sent.empty());
}

TEST_F(RemoteConsoleTest, ChallengesDifferAndLevelResetClearsTheState) {
  SetPassword(u"pw");
  Rcon_OnRequestMessage(kRconTestClientId);
  Rcon_OnRequestMessage(kRconTestClientId);  // one record per player
  EXPECT_EQ(Rcon_ChallengeCount(), 1u);
  ASSERT_EQ(lobby.sent.size(), 2u);
  // The second request replaces the first record with a new challenge, so a digest made for the
  // first no longer fits.
  EXPECT_NE(lobby.sent[0].payload, lobby.sent[1].payload);
  Rcon_OnRequestMessage(99);  // outside the player list: no answer
  EXPECT_EQ(lobby.sent.size(), 2u);
  // Leaves a command pending on the client beside the host's challenge, so the level reset has
  // state to clear on both sides.
  Capture(u"Rcon Clear");
  Console_ResetLevel();
  EXPECT_EQ(Rcon_ChallengeCount(), 0u);
  EXPECT_FALSE(Rcon_HasPending());
}

}  // namespace
