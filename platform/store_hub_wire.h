// The store hub's wire: frames between a process's store stand-in and the
// hub over one loopback TCP session. Each frame is u32 length (of what
// follows, at most kHubFrameMax), u8 operation, then the operation's fields,
// little-endian; texts are u16 length and bytes. Readers check every length
// against what is left and refuse the frame (and the session) otherwise.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace StoreHubWire {

constexpr uint32_t kHubFrameMax = 65536;
constexpr uint32_t kHubPacketMax = 2048;
constexpr uint32_t kHubReceiverQueueMax = 262144;
constexpr uint32_t kHubTextMax = 1024;

enum Op : uint8_t {
  // process -> hub
  kHello = 1,        // u64 user, text persona
  kCreate = 2,       // u32 max members, u8 joinable
  kJoin = 3,         // u64 lobby
  kLeave = 4,        // u64 lobby
  kSetData = 5,      // u64 lobby, text key, text value
  kSetMax = 6,       // u64 lobby, u32 max
  kSetJoinable = 7,  // u64 lobby, u8
  kList = 8,         // u8 allow full, u32 n, n x (text key, i32 value, u32 comparison)
  kPacket = 9,       // u64 to, bytes (to the end)
  kRequestData = 10, // u64 lobby
  // A ping: to a lobby (its owner answers) or a user; the answer goes back
  // to the asker. Both carry the asker's token.
  kPing = 11,        // u64 target, u32 token
  kPong = 12,        // u64 asker, u64 target, u32 token
  // hub -> process
  kCreated = 101,        // u64 lobby
  kEntered = 102,        // u64 lobby, u32 result
  kSnapshot = 103,       // u64 lobby, u64 owner, u32 max, u8 joinable, u32 n, n x u64, u32 m, m x (text, text)
  kListed = 105,         // u32 n, n x u64
  kPacketFrom = 106,     // u64 from, bytes
  kMember = 107,         // u64 lobby, u64 member, u32 state (1 joined, 2 left)
  kDataUpdated = 108,    // u64 lobby
  kDataRetrieved = 110,  // u64 lobby, u8 found
  kPingFrom = 111,       // u64 asker, u64 target, u32 token: answer with kPong
  kPongFrom = 112,       // u64 target, u32 token
};

class Writer {
 public:
  explicit Writer(uint8_t op) {
    bytes.resize(4);
    U8(op);
  }
  void U8(uint8_t v) { bytes.push_back(v); }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
  }
  void U64(uint64_t v) {
    for (int i = 0; i < 8; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
  }
  void Text(const std::string& s) {
    const uint32_t n = s.size() > kHubTextMax ? kHubTextMax : uint32_t(s.size());
    bytes.push_back(uint8_t(n));
    bytes.push_back(uint8_t(n >> 8));
    bytes.insert(bytes.end(), s.begin(), s.begin() + n);
  }
  void Raw(const void* p, uint32_t n) {
    bytes.insert(bytes.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
  }
  // The finished frame with its length in front.
  const std::vector<uint8_t>& Done() {
    const uint32_t n = uint32_t(bytes.size() - 4);
    for (int i = 0; i < 4; ++i) bytes[i] = uint8_t(n >> (8 * i));
    return bytes;
  }
  std::vector<uint8_t> bytes;
};

class Reader {
 public:
  Reader(const uint8_t* p, uint32_t n) : p_(p), n_(n) {}
  bool U8(uint8_t* v) {
    if (n_ - at_ < 1) return Bad();
    *v = p_[at_++];
    return true;
  }
  bool U32(uint32_t* v) {
    if (n_ - at_ < 4) return Bad();
    *v = 0;
    for (int i = 3; i >= 0; --i) *v = (*v << 8) | p_[at_ + uint32_t(i)];
    at_ += 4;
    return true;
  }
  bool I32(int32_t* v) {
    uint32_t u;
    if (!U32(&u)) return false;
    std::memcpy(v, &u, 4);
    return true;
  }
  bool U64(uint64_t* v) {
    if (n_ - at_ < 8) return Bad();
    *v = 0;
    for (int i = 7; i >= 0; --i) *v = (*v << 8) | p_[at_ + uint32_t(i)];
    at_ += 8;
    return true;
  }
  bool Text(std::string* s) {
    if (n_ - at_ < 2) return Bad();
    const uint32_t len = uint32_t(p_[at_] | (p_[at_ + 1] << 8));
    at_ += 2;
    if (len > kHubTextMax || n_ - at_ < len) return Bad();
    s->assign(reinterpret_cast<const char*>(p_ + at_), len);
    // Texts end at their first NUL, as the store's own texts do.
    const size_t nul = s->find('\0');
    if (nul != std::string::npos) s->resize(nul);
    at_ += len;
    return true;
  }
  const uint8_t* Rest(uint32_t* n) const {
    *n = n_ - at_;
    return p_ + at_;
  }
  bool ok() const { return ok_; }

 private:
  bool Bad() {
    ok_ = false;
    at_ = n_;
    return false;
  }
  const uint8_t* p_;
  uint32_t n_;
  uint32_t at_ = 0;
  bool ok_ = true;
};

}  // namespace StoreHubWire
