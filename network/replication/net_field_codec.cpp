/*
 * Turns the fields of message structures into bits and back, picking the wire form from each
 * field's type code. The field calls check that the value lies inside the structure, then hand it
 * to the value writer or reader. Those two mirror each other and must agree on the bit count,
 * since nothing on the wire marks where a field ends. The change tests compare a field with a kept
 * copy and refresh that copy when they report a change. Whole messages are read as a list of
 * indexed fields, or written and read packed in descriptor order.
 */
#include "network/replication/net_field_codec.h"

#include <cmath>
#include <cstring>

#include "entity/containers/path_id.h"
#include "foundation/math/quat.h"
#include "foundation/math/vec.h"
#include "foundation/streams/bit_stream.h"
#include "network/base/net_bits.h"
#include "network/base/net_message.h"
#include "network/replication/net_msg_table.h"

namespace {

constexpr float kCodecTwoPi = 6.283185307179586f;

// Goes through memcpy because a field may sit at any byte offset, where a cast pointer could be
// misaligned. The bytes are taken in the host's own order.
uint32_t CodecLoad32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void CodecStore32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
float CodecLoadF(const uint8_t* p) {
  float v;
  std::memcpy(&v, p, 4);
  return v;
}
void CodecStoreF(uint8_t* p, float v) { std::memcpy(p, &v, 4); }
Vec3 CodecLoadVec3(const uint8_t* p) { return Vec3{CodecLoadF(p), CodecLoadF(p + 4), CodecLoadF(p + 8)}; }
void CodecStoreVec3(uint8_t* p, const Vec3& v) {
  CodecStoreF(p, v.x);
  CodecStoreF(p + 4, v.y);
  CodecStoreF(p + 8, v.z);
}
Quat CodecLoadQuat(const uint8_t* p) {
  return Quat{CodecLoadF(p), CodecLoadF(p + 4), CodecLoadF(p + 8), CodecLoadF(p + 12)};
}
void CodecStoreQuat(uint8_t* p, const Quat& q) {
  CodecStoreF(p, q.x);
  CodecStoreF(p + 4, q.y);
  CodecStoreF(p + 8, q.z);
  CodecStoreF(p + 12, q.w);
}

// Words of n bits (0..32) on the wire; nothing for 0.
void CodecWriteBits(BitWriter* w, uint32_t v, uint32_t n) {
  // Bits above n are masked off, so 0x1F in 4 bits goes out as 0xF. The full width of 32 skips the
  // mask, as shifting a 32-bit value by 32 is undefined.
  if (n > 0) BitWriter_WriteBits(w, n < 32 ? v & ((1u << n) - 1u) : v, n);
}
uint32_t CodecReadBits(BitReader* r, uint32_t n) { return n > 0 ? BitReader_ReadBits(r, n) : 0; }
// Values travel through 32-bit words, so a larger wire width is cut to 32. Writer, reader and
// change test share this limit and so cover the same bits.
uint32_t CodecCodedBits(const NetMsgField& f) { return f.wireBits < 32 ? f.wireBits : 32; }

// The heading code: yaw of the Euler angles in [0, 2 pi), 15 bits, in the
// float arithmetic of the angles themselves.
uint32_t CodecHeadingCode(const Quat& q) {
  Vec3 angles;
  Quat_ToEuler(q, &angles);
  float yaw = angles.y;
  // NaN is the one value unequal to itself. It must go before the cast to an integer, which is
  // undefined for it.
  if (!(yaw == yaw)) yaw = 0.0f;
  // Moves the negative half turn up: -pi/2 becomes 3pi/2, whose code is 24576.
  if (yaw < 0.0f) yaw += kCodecTwoPi;
  // Adding a full turn to a tiny negative yaw can round to exactly 2 pi, which has to become 0.
  if (yaw >= kCodecTwoPi) yaw -= kCodecTwoPi;
  // Infinities pass through the two steps above and are caught here as heading 0. A yaw a hair
  // below 2 pi can still reach 32768 after scaling; the modulo below wraps it to code 0.
  if (!(yaw >= 0.0f) || !(yaw < kCodecTwoPi)) yaw = 0.0f;
  // The angles come back a float step short of exact quarter turns (pi / 2
  // as 1.57079625); a 256th of a code keeps those on their own code.
  return uint32_t(yaw / kCodecTwoPi * 32768.0f + (1.0f / 256.0f)) % 32768u;
}

// Maps the field's range onto codes 0 to 2^n - 1, rounding down after clamping. With a range of 0
// to 10 and 8 bits, 5 gives 127.5, sent as 127 and read back as about 4.98.
uint32_t CodecRangedCode(const NetMsgField& f, float value, uint32_t n) {
  const float lo = f.minimum, hi = f.maximum;
  if (!(hi > lo)) return 0;  // an empty range: everything is the minimum
  float v = value;
  if (!(v == v)) v = lo;
  v = v < lo ? lo : v > hi ? hi : v;
  // The shift is done in 64 bits so that n = 32 works, and a double holds 2^32 - 1 exactly where a
  // float would not.
  const double steps = double((uint64_t(1) << n) - 1);
  uint32_t code = uint32_t(double(v - lo) / double(hi - lo) * steps);
  // Code 0 is kept for the exact minimum. In the range 0 to 10 with 8 bits, 0.01 scales to 0.255
  // and would round down to the minimum, so it is raised to 1.
  if (code == 0 && v != lo) code = 1;
  return code;
}

// The length counts bytes and a character takes two, with one place held back for the terminator:
// 32 bytes keep 15 characters. Lengths below 2 keep none.
uint32_t CodecStringKeep(const NetMsgField& f) { return f.length >= 2 ? f.length / 2u - 1u : 0u; }

}  // namespace

// Gives the size of the value in the structure, not on the wire: type 11 fills 16 bytes in memory
// but travels in 16 bits. The bounds checks rest on this, so it must cover all the bytes that the
// value writer and reader touch. An unknown type has size 0 and moves no bits.
uint32_t NetMsgField_ValueBytes(const NetMsgField& f) {
  switch (f.typeCode) {
    case 0:
    case 1:
      return 1;
    case 2:
    case 3:
      return 2;
    case 4:
    case 5:
    case 6:
    case 13:
    case 16:
    case 18:
    case 19:
      return 4;
    case 7:
    case 9:
    case 12:
    case 20:
      return 12;
    case 8:
      return 8;
    case 10:
    case 11:
    case 15:
    case 21:
      return 16;
    case 14:
      return f.storageBits == 8 ? 1 : 4;
    case 17:
      return f.length;
    default:
      return 0;
  }
}

// The caller must supply as many readable bytes at v as the size function reports; no bounds are
// checked here. Any change to a case needs the same change in the reader, or the fields after it
// are read from the wrong bit.
void NetMsgField_WriteValue(const NetMsgField& f, const uint8_t* v, BitWriter* w) {
  switch (f.typeCode) {
    case 0:
    case 1:
      BitWriter_WriteBits(w, v[0], 8);
      break;
    case 2:
    case 3: {
      uint16_t x;
      std::memcpy(&x, v, 2);
      BitWriter_WriteBits(w, x, 16);
      break;
    }
    case 4:
    case 5:
    case 6:
      BitWriter_WriteBits(w, CodecLoad32(v), 32);
      break;
    case 7:
    case 9:
      // Floats go out as raw bit patterns, so these types lose no precision.
      for (int i = 0; i < 3; ++i) BitWriter_WriteBits(w, CodecLoad32(v + 4 * i), 32);
      break;
    case 8:
      for (int i = 0; i < 2; ++i) BitWriter_WriteBits(w, CodecLoad32(v + 4 * i), 32);
      break;
    case 10:
      for (int i = 0; i < 4; ++i) BitWriter_WriteBits(w, CodecLoad32(v + 4 * i), 32);
      break;
    case 11: {
      const Quat q = CodecLoadQuat(v);
      // A quaternion and its negation have the same heading, so the angle alone cannot tell them
      // apart. This bit lets the reader restore the sign of y.
      BitWriter_WriteBits(w, q.y < 0.0f ? 1u : 0u, 1);
      BitWriter_WriteBits(w, CodecHeadingCode(q), 15);
      break;
    }
    case 12:
      NetBits_WriteQuantisedVector(CodecLoadVec3(v), w);
      break;
    case 13: {
      const uint32_t n = CodecCodedBits(f);
      // The code is computed even for a width of 0, but then nothing is written and the reader
      // falls back to the minimum.
      CodecWriteBits(w, CodecRangedCode(f, CodecLoadF(v), n), n);
      break;
    }
    case 14:
      // With 8-bit storage only one byte belongs to the field; a word load would pull in three
      // neighbouring bytes.
      CodecWriteBits(w, f.storageBits == 8 ? v[0] : CodecLoad32(v), CodecCodedBits(f));
      break;
    case 15:
      BitWriter_WriteBits(w, Quat_Compress32(CodecLoadQuat(v)), 32);
      break;
    case 16: {
      // The range's pieces from the lowest up.
      const uint32_t word = CodecLoad32(v);
      // With firstBit 4, ten coded bits and widths 3, 3 and 8, the pieces are 3 bits at 4, 3 bits
      // at 7 and 4 bits at 10, the last trimmed to what is left. The reader walks the same steps.
      uint32_t at = f.firstBit, left = CodecCodedBits(f);
      for (uint32_t i = 0; i < 32 && left > 0 && at < 32; ++i) {
        uint32_t width = f.groupWidths[i] > 0 ? uint32_t(f.groupWidths[i]) : 0;
        // A width of zero or less ends the list early.
        if (width == 0) break;
        if (width > left) width = left;
        if (width > 32 - at) width = 32 - at;
        CodecWriteBits(w, word >> at, width);
        at += width;
        left -= width;
      }
      break;
    }
    case 17: {
      // The count travels in 7 bits, so a larger buffer still sends at most 127 characters.
      uint32_t limit = CodecStringKeep(f);
      if (limit > 127) limit = 127;
      uint32_t count = 0, widest = 0;
      for (; count < limit; ++count) {
        uint16_t c;
        std::memcpy(&c, v + 2 * count, 2);
        if (c == 0) break;
        if (c > widest) widest = c;
      }
      // The widest character sets the width for the whole string. Two characters of which the
      // larger is 233 take class 1, so 7 + 2 + 2 * 8 = 25 bits.
      const uint32_t cls = widest >= 256 ? 2 : widest >= 128 ? 1 : 0;
      const uint32_t width = cls == 2 ? 16 : cls == 1 ? 8 : 7;
      BitWriter_WriteBits(w, count, 7);
      BitWriter_WriteBits(w, cls, 2);
      for (uint32_t i = 0; i < count; ++i) {
        uint16_t c;
        std::memcpy(&c, v + 2 * i, 2);
        BitWriter_WriteBits(w, c, width);
      }
      break;
    }
    case 18:
      NetBits_WriteVarUInt(CodecLoad32(v), w);
      break;
    case 19:
      PathId_Write(int32_t(CodecLoad32(v)), w);
      break;
    case 20: {
      const Vec3 p = CodecLoadVec3(v);
      // A zero vector costs a single bit. Negative zero compares equal to zero here, so its sign
      // is not kept.
      const bool zero = p.x == 0.0f && p.y == 0.0f && p.z == 0.0f;
      BitWriter_WriteBits(w, zero ? 0u : 1u, 1);
      if (!zero) NetBits_WriteQuantisedVector(p, w);
      break;
    }
    case 21: {
      const Quat q = CodecLoadQuat(v);
      // Only the exact identity takes the one-bit form. Its negation is the same rotation but has
      // w = -1, and goes out in 33 bits.
      const bool identity = q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && q.w == 1.0f;
      BitWriter_WriteBits(w, identity ? 0u : 1u, 1);
      if (!identity) BitWriter_WriteBits(w, Quat_Compress32(q), 32);
      break;
    }
    default:
      break;
  }
}

void NetMsgField_ReadValue(const NetMsgField& f, uint8_t* v, BitReader* r) {
  switch (f.typeCode) {
    case 0:
    case 1:
      v[0] = uint8_t(BitReader_ReadBits(r, 8));
      break;
    case 2:
    case 3: {
      const uint16_t x = uint16_t(BitReader_ReadBits(r, 16));
      std::memcpy(v, &x, 2);
      break;
    }
    case 4:
    case 5:
    case 6:
      CodecStore32(v, BitReader_ReadBits(r, 32));
      break;
    case 7:
    case 9:
      for (int i = 0; i < 3; ++i) CodecStore32(v + 4 * i, BitReader_ReadBits(r, 32));
      break;
    case 8:
      for (int i = 0; i < 2; ++i) CodecStore32(v + 4 * i, BitReader_ReadBits(r, 32));
      break;
    case 10:
      for (int i = 0; i < 4; ++i) CodecStore32(v + 4 * i, BitReader_ReadBits(r, 32));
      break;
    case 11: {
      const bool negativeY = BitReader_ReadBit(r);
      const uint32_t code = BitReader_ReadBits(r, 15);
      // Inverts the heading code: 8192 is a quarter of 32768 and gives pi / 2. Pitch and roll are
      // not sent, so they come back as zero.
      const float yaw = float(code) * (1.0f / 32768.0f) * kCodecTwoPi;
      Quat q;
      Quat_FromEuler(&q, Vec3{0.0f, yaw, 0.0f});
      // Negating a whole quaternion keeps its rotation. A pure yaw has x and z at zero, so
      // flipping y and w is enough to match the sender's sign.
      if (negativeY != (q.y < 0.0f)) {
        q.y = -q.y;
        q.w = -q.w;
      }
      CodecStoreQuat(v, q);
      break;
    }
    case 12: {
      Vec3 p;
      NetBits_ReadQuantisedVector(&p, r);
      CodecStoreVec3(v, p);
      break;
    }
    case 13: {
      const uint32_t n = CodecCodedBits(f);
      // The code is read before the range is looked at, so an empty range still uses up its bits
      // and yields the minimum.
      const uint32_t code = CodecReadBits(r, n);
      float out = f.minimum;
      if (n > 0 && f.maximum > f.minimum)
        out = float(double(code) / double((uint64_t(1) << n) - 1) * double(f.maximum - f.minimum) + f.minimum);
      CodecStoreF(v, out);
      break;
    }
    case 14: {
      const uint32_t x = CodecReadBits(r, CodecCodedBits(f));
      if (f.storageBits == 8) v[0] = uint8_t(x);
      else CodecStore32(v, x);
      break;
    }
    case 15: {
      Quat q;
      Quat_Decompress32(BitReader_ReadBits(r, 32), &q);
      CodecStoreQuat(v, q);
      break;
    }
    case 16: {
      // Begins with the word already in the structure, because the bits outside the field's range
      // belong to others and must survive.
      uint32_t word = CodecLoad32(v), pieces = 0;
      uint32_t at = f.firstBit, left = CodecCodedBits(f);
      const uint32_t start = at;
      for (uint32_t i = 0; i < 32 && left > 0 && at < 32; ++i) {
        uint32_t width = f.groupWidths[i] > 0 ? uint32_t(f.groupWidths[i]) : 0;
        if (width == 0) break;
        if (width > left) width = left;
        if (width > 32 - at) width = 32 - at;
        pieces |= CodecReadBits(r, width) << at;
        at += width;
        left -= width;
      }
      if (start < 32) {
        uint32_t n = CodecCodedBits(f);
        if (n > 32 - start) n = 32 - start;
        // Covers just the field's range: ten bits from bit 4 give 0x3FF0.
        const uint32_t mask = n >= 32 ? 0xFFFFFFFFu : ((1u << n) - 1u) << start;
        word = (word & ~mask) | (pieces & mask);
        CodecStore32(v, word);
      }
      break;
    }
    case 17: {
      // Every character sent is consumed; those past the buffer are dropped.
      const uint32_t count = BitReader_ReadBits(r, 7);
      const uint32_t cls = BitReader_ReadBits(r, 2);
      const uint32_t width = cls == 2 ? 16 : cls == 1 ? 8 : 7;
      // The limit here comes from the receiving buffer, while the loop runs on the count sent,
      // which may be larger.
      const uint32_t keep = CodecStringKeep(f);
      uint32_t kept = 0;
      for (uint32_t i = 0; i < count; ++i) {
        const uint16_t c = uint16_t(BitReader_ReadBits(r, width));
        if (i < keep) {
          std::memcpy(v + 2 * i, &c, 2);
          kept = i + 1;
        }
      }
      // At most length / 2 - 1 characters were stored, so the terminator fits. Buffer contents
      // behind it are left as they were.
      if (f.length >= 2) {
        const uint16_t zero = 0;
        std::memcpy(v + 2 * kept, &zero, 2);
      }
      break;
    }
    case 18:
      CodecStore32(v, NetBits_ReadVarUInt(r));
      break;
    case 19:
      CodecStore32(v, uint32_t(PathId_Read(r)));
      break;
    case 20: {
      Vec3 p{0.0f, 0.0f, 0.0f};
      if (BitReader_ReadBit(r)) NetBits_ReadQuantisedVector(&p, r);
      CodecStoreVec3(v, p);
      break;
    }
    case 21: {
      // A clear flag bit means that no rotation follows, and the identity is stored.
      Quat q = Quat_Identity();
      if (BitReader_ReadBit(r)) Quat_Decompress32(BitReader_ReadBits(r, 32), &q);
      CodecStoreQuat(v, q);
      break;
    }
    default:
      break;
  }
}

void NetMsgField_Write(const NetMsgField& f, const uint8_t* structure, uint32_t structSize, BitWriter* const* writers,
                       uint32_t writerCount) {
  // A field outside the structure sends a zero value, so that the reader,
  // which reads and drops it, stays in step.
  const uint32_t bytes = NetMsgField_ValueBytes(f);
  static const uint8_t kZeroValue[256] = {};
  // The sum is formed in 64 bits, so a large offset cannot wrap round and pass the test. A null
  // structure takes the zero value too.
  const uint8_t* value = structure && uint64_t(f.offset) + bytes <= structSize ? structure + f.offset : kZeroValue;
  for (uint32_t i = 0; i < writerCount; ++i)
    if (writers[i]) NetMsgField_WriteValue(f, value, writers[i]);
}

void NetMsgField_Read(const NetMsgField& f, uint8_t* structure, uint32_t structSize, BitReader* r) {
  const uint32_t bytes = NetMsgField_ValueBytes(f);
  if (structure && uint64_t(f.offset) + bytes <= structSize) {
    NetMsgField_ReadValue(f, structure + f.offset, r);
    return;
  }
  // The value still has to be decoded to move the reader past its bits; the result is thrown away.
  uint8_t scratch[256] = {};
  NetMsgField_ReadValue(f, scratch, r);
}

// ---- change tests -----------------------------------------------------------

bool NetMsgField_IntChanged(const NetMsgField& f, const uint8_t* current, const uint8_t* sent) {
  const uint32_t bytes = f.storageBits / 8u;
  if (f.storageBits % 8 != 0 || (bytes != 1 && bytes != 2 && bytes != 4)) return false;
  if (f.flags == 1) return std::memcmp(current, sent, bytes) != 0;
  if (f.flags == 3) {
    for (uint32_t i = 0; i < bytes; ++i)
      if (current[i]) return true;
  }
  return false;
}

bool NetMsgField_Vec3Changed(const NetMsgField& f, const uint8_t* current, const uint8_t* sent) {
  const Vec3 a = CodecLoadVec3(current), b = CodecLoadVec3(sent);
  if (f.flags == 1) return a.x != b.x || a.y != b.y || a.z != b.z;
  if (f.flags == 2) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    // The precision is compared with the squared distance, so a threshold of 2 units is stored as
    // 4. Reaching it exactly counts as a change.
    return dx * dx + dy * dy + dz * dz >= f.precision;
  }
  return false;
}

// Here the precision is a plain distance tested on each axis alone. With 0.5, a move of 0.4 on all
// three axes is no change, and neither is exactly 0.5 on one.
bool NetMsgField_Vec3AxisChanged(const NetMsgField& f, const uint8_t* current, const uint8_t* sent) {
  const Vec3 a = CodecLoadVec3(current), b = CodecLoadVec3(sent);
  if (f.flags == 1) return a.x != b.x || a.y != b.y || a.z != b.z;
  if (f.flags == 2)
    return std::fabs(a.x - b.x) > f.precision || std::fabs(a.y - b.y) > f.precision ||
           std::fabs(a.z - b.z) > f.precision;
  return false;
}

bool NetMsgField_QuatChanged(const NetMsgField& f, const uint8_t* current, const uint8_t* sent) {
  const Quat a = CodecLoadQuat(current), b = CodecLoadQuat(sent);
  if (f.flags == 1) return a.x != b.x || a.y != b.y || a.z != b.z || a.w != b.w;
  // The absolute value makes a quaternion and its negation count as equal, since they are the same
  // rotation. For unit quaternions the dot product falls from 1 as they turn apart, so a larger
  // precision tolerates a larger turn.
  if (f.flags == 2) return std::fabs(Quat_Dot(a, b)) < 1.0f - f.precision;
  return false;
}

bool NetMsgField_HasChanged(const NetMsgField& f, const uint8_t* current, uint8_t* sent) {
  bool changed = false;
  switch (f.typeCode) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 14:
    case 18:
    case 19:
      changed = NetMsgField_IntChanged(f, current, sent);
      if (changed) std::memcpy(sent, current, f.storageBits / 8u);
      return changed;
    case 6:
    case 13: {
      const float a = CodecLoadF(current), b = CodecLoadF(sent);
      // Flags 3 compares with the constant held in precision, not with the kept copy, so the field
      // is reported for as long as it differs from that constant.
      if (f.flags == 1) changed = a != b;
      else if (f.flags == 2) changed = std::fabs(a - b) > f.precision;
      else if (f.flags == 3) changed = a != f.precision;
      if (changed) std::memcpy(sent, current, 4);
      return changed;
    }
    case 7:
    case 12:
    case 20:
      changed = NetMsgField_Vec3Changed(f, current, sent);
      if (changed) std::memcpy(sent, current, 12);
      return changed;
    case 9:
      changed = NetMsgField_Vec3AxisChanged(f, current, sent);
      if (changed) std::memcpy(sent, current, 12);
      return changed;
    case 8:
      // This type ignores the flags: any difference in either component is a change.
      changed = CodecLoadF(current) != CodecLoadF(sent) || CodecLoadF(current + 4) != CodecLoadF(sent + 4);
      if (changed) std::memcpy(sent, current, 8);
      return changed;
    case 10:
    case 11:
    case 15:
    case 21:
      changed = NetMsgField_QuatChanged(f, current, sent);
      if (changed) std::memcpy(sent, current, 16);
      return changed;
    case 16: {
      if (f.flags != 1 || f.firstBit >= 32) return false;
      uint32_t n = CodecCodedBits(f);
      if (n > 32u - f.firstBit) n = 32u - f.firstBit;
      const uint32_t mask = n >= 32 ? 0xFFFFFFFFu : ((1u << n) - 1u) << f.firstBit;
      const uint32_t a = CodecLoad32(current), b = CodecLoad32(sent);
      changed = ((a ^ b) & mask) != 0;
      // Only the field's own bits are refreshed. Other fields may share the word, and copying all
      // of it would hide their changes.
      if (changed) CodecStore32(sent, (b & ~mask) | (a & mask));
      return changed;
    }
    case 17: {
      if (f.flags != 1) return false;
      const uint32_t chars = f.length / 2u;
      for (uint32_t i = 0; i < chars; ++i) {
        uint16_t a, b;
        std::memcpy(&a, current + 2 * i, 2);
        std::memcpy(&b, sent + 2 * i, 2);
        if (a != b) {
          changed = true;
          break;
        }
        // Both strings end here with equal text, so leftovers behind the terminator are not
        // compared.
        if (a == 0) break;
      }
      if (changed) std::memcpy(sent, current, f.length);
      return changed;
    }
    default:
      return false;
  }
}

// ---- field lists ------------------------------------------------------------

int32_t NetMsgDesc_ReadFields(const NetMsgDesc* d, uint8_t* structure, uint8_t* resume, BitReader* r) {
  int32_t count = 0;
  // Cleared before any early return, so the caller never sees a stale value when the list is
  // broken.
  if (resume) *resume = 0;
  if (!d) return kNetFieldsBroken;
  // A single remaining bit is not an index but the resume flag read after the loop.
  while (r->bitsLeft > 1) {
    const uint32_t index = BitReader_ReadBits(r, 6);
    if (index == 62) break;
    // Index 63 stands for the whole structure: the fields follow in descriptor order without
    // indices, and the list ends there. Fields with flags 4 are left out, so the sender must skip
    // them as well.
    if (index == 63) {
      for (uint32_t i = 0; i < d->fieldCount; ++i) {
        if (d->fields[i].flags == 4) continue;
        NetMsgField_Read(d->fields[i], structure, d->structSize, r);
        ++count;
      }
      break;
    }
    // The width of an unknown field cannot be known, so the rest of the list is unreadable. Fields
    // read before this point have already been stored in the structure.
    if (index >= d->fieldCount) return kNetFieldsBroken;
    NetMsgField_Read(d->fields[index], structure, d->structSize, r);
    ++count;
  }
  if (r->bitsLeft > 0 && resume) *resume = BitReader_ReadBit(r) ? 1 : 0;
  return count;
}

bool NetMsgDesc_DecodePacked(NetMessage* m, uint32_t packedBytes, const uint8_t* data) {
  if (!m) return false;
  const NetMsgDesc* d = NetMsgDesc_Lookup(m->type, m->subtype);
  // The payload must have exactly the described size, because the field offsets are checked
  // against that length alone.
  if (!d || m->payloadLength != d->structSize) return false;
  // Keeps the bit count within 32 bits: 0x1FFFFFFF * 8 is 0xFFFFFFF8, and one byte more would wrap
  // to 0.
  if (packedBytes > 0x1FFFFFFFu) return false;
  BitReader r;
  BitReader_Init(&r, data, data ? packedBytes * 8u : 0u);
  auto* payload = static_cast<uint8_t*>(m->payload);
  // The packed form carries no indices and no resume bit. It includes fields with flags 4, unlike
  // the whole-structure form of the field list.
  for (uint32_t i = 0; i < d->fieldCount; ++i) NetMsgField_Read(d->fields[i], payload, m->payloadLength, &r);
  return true;
}

// Writes the form that the packed decoder reads, with both sides following the same descriptor
// order. The result is the number of bytes used, or 0 for bad arguments or a buffer too small.
uint32_t NetMsgDesc_EncodePacked(const NetMsgDesc* d, const uint8_t* structure, uint8_t* out, uint32_t capacity) {
  if (!d || !out || capacity == 0) return 0;
  std::memset(out, 0, capacity);
  BitWriter w;
  BitWriter_Init(&w, out, capacity, false);
  BitWriter* writers[1] = {&w};
  for (uint32_t i = 0; i < d->fieldCount; ++i) NetMsgField_Write(d->fields[i], structure, d->structSize, writers, 1);
  // After an overflow the buffer may hold part of a message, so a caller must not send it when the
  // result is 0.
  return w.overflow ? 0 : BitWriter_BytesUsed(&w);
}
