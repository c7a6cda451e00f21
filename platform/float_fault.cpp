#include "platform/float_fault.h"

namespace {

constexpr uint32_t kMaxInstruction = 15;

// The mandatory prefix of an SSE opcode: none, 66, F3 or F2.
enum Mandatory : uint8_t { kNone = 0, k66 = 1, kF3 = 2, kF2 = 3 };

// What an opcode of the 0F map writes; false when it is not covered.
bool Map1(uint8_t op, uint8_t prefix, FloatFaultInsn* insn, bool* imm8) {
  const bool scalar = prefix == kF3 || prefix == kF2;
  *imm8 = false;
  switch (op) {
    case 0x51: case 0x58: case 0x59: case 0x5C: case 0x5D: case 0x5E: case 0x5F:  // sqrt add mul sub min div max
    case 0x5A:  // between float and double
      insn->dest = kFloatFaultDestVector;
      insn->scalar = scalar;
      // A scalar's result element: a double for F2 (and for F3 0F 5A,
      // which makes a double from a float).
      insn->wide = prefix == kF2 || (op == 0x5A && prefix == kF3);
      if (op == 0x5A && prefix == kF2) insn->wide = 0;  // double to float
      return true;
    case 0x5B:  // between integers and floats, packed
      insn->dest = kFloatFaultDestVector;
      return prefix != kF2;
    case 0xC2:  // compare into a mask
      insn->dest = kFloatFaultDestVector;
      insn->scalar = scalar;
      insn->wide = prefix == kF2;
      *imm8 = true;
      return true;
    case 0x7C: case 0x7D: case 0xD0:  // horizontal add and subtract, add-subtract
      insn->dest = kFloatFaultDestVector;
      return prefix == k66 || prefix == kF2;
    case 0xE6:  // packed conversions
      insn->dest = kFloatFaultDestVector;
      return prefix != kNone;
    case 0x2A:  // integer to float
      insn->dest = kFloatFaultDestVector;
      insn->scalar = 1;
      insn->wide = prefix == kF2;
      return scalar;
    case 0x2C: case 0x2D:  // float to integer
      insn->dest = kFloatFaultDestGeneral;
      return scalar;
    case 0x2E: case 0x2F:  // ordered and unordered comparisons into the flags
      insn->dest = kFloatFaultDestFlags;
      return prefix == kNone || prefix == k66;
    default:
      return false;
  }
}

// The 0F 3A map: roundings and dot products, each with an immediate.
bool Map3(uint8_t op, uint8_t prefix, FloatFaultInsn* insn) {
  if (prefix != k66) return false;
  insn->dest = kFloatFaultDestVector;
  switch (op) {
    case 0x08: case 0x09: return true;  // round packed
    case 0x0A: insn->scalar = 1; return true;
    case 0x0B: insn->scalar = 1; insn->wide = 1; return true;
    case 0x40: case 0x41: return true;  // dot products
    default: return false;
  }
}

}  // namespace

bool FloatFault_Decode(const uint8_t* code, uint32_t available, FloatFaultInsn* out) {
  if (!code || !out) return false;
  *out = FloatFaultInsn{};
  const uint32_t limit = available < kMaxInstruction ? available : kMaxInstruction;
  uint32_t i = 0;
  auto has = [&](uint32_t n) { return i + n <= limit; };
  uint8_t prefix = kNone;
  bool has66 = false;
  // Legacy prefixes: segments, operand and address size, lock, F2 and F3.
  for (; has(1); ++i) {
    const uint8_t b = code[i];
    if (b == 0x66) has66 = true;
    else if (b == 0xF3) prefix = kF3;
    else if (b == 0xF2) prefix = kF2;
    else if (!(b == 0x2E || b == 0x36 || b == 0x3E || b == 0x26 || b == 0x64 || b == 0x65 || b == 0x67 || b == 0xF0))
      break;
  }
  if (prefix == kNone && has66) prefix = k66;
  uint8_t rexR = 0, map = 0;
  bool vex = false;
  uint8_t vvvv = 0;
  if (!has(1)) return false;
  if (code[i] == 0xC5 || code[i] == 0xC4) {
    // VEX: no legacy 66, F2, F3 or REX may stand before it.
    if (has66 || prefix != kNone) return false;
    vex = true;
    uint8_t last;
    if (code[i] == 0xC5) {
      if (!has(2)) return false;
      last = code[i + 1];
      rexR = (last & 0x80) ? 0 : 1;
      map = 1;
      i += 2;
    } else {
      if (!has(3)) return false;
      const uint8_t first = code[i + 1];
      last = code[i + 2];
      rexR = (first & 0x80) ? 0 : 1;
      map = first & 0x1F;
      i += 3;
    }
    if (last & 0x04) return false;  // 256-bit
    vvvv = uint8_t((~last >> 3) & 0x0F);
    prefix = last & 0x03;
  } else {
    if (code[i] >= 0x40 && code[i] <= 0x4F) {
      rexR = (code[i] >> 2) & 1;
      ++i;
    }
    if (!has(2) || code[i] != 0x0F) return false;
    ++i;
    map = 1;
    if (code[i] == 0x38) map = 2, ++i;
    else if (code[i] == 0x3A) map = 3, ++i;
  }
  if (!has(2)) return false;
  const uint8_t op = code[i++];
  bool imm8 = false;
  if (map == 1) {
    if (!Map1(op, prefix, out, &imm8)) return false;
  } else if (map == 3) {
    if (!Map3(op, prefix, out)) return false;
    imm8 = true;
  } else {
    return false;
  }
  const uint8_t modrm = code[i++];
  const uint8_t mod = modrm >> 6, rm = modrm & 7;
  out->reg = uint8_t(((modrm >> 3) & 7) | (rexR << 3));
  if (mod != 3) {
    uint32_t disp = mod == 1 ? 1 : mod == 2 ? 4 : 0;
    if (rm == 4) {
      if (!has(1)) return false;
      const uint8_t sib = code[i++];
      if (mod == 0 && (sib & 7) == 5) disp = 4;
    } else if (mod == 0 && rm == 5) {
      disp = 4;  // relative to the next instruction
    }
    if (!has(disp)) return false;
    i += disp;
  }
  if (imm8) {
    if (!has(1)) return false;
    ++i;
  }
  out->length = i;
  out->vex = vex ? 1 : 0;
  out->source = vvvv;
  return true;
}
