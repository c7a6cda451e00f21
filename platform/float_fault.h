// The floating-point instruction a fault stopped at: how long it is and
// what it writes, so that the fault handler can give the instruction a
// zero result and go on after it. Covers the SSE instructions (legacy and
// 128-bit VEX forms) that trap on an invalid operation, an overflow or a
// division by zero: arithmetic, square roots, minimum and maximum,
// comparisons, roundings, dot products and conversions (to vector
// registers, to general registers and to flags). Anything else, 256-bit
// forms and the x87 unit (whose faults arrive at a later instruction)
// among them, is not decoded: its fault ends the process.
//
//   FloatFaultInsn insn;
//   if (FloatFault_Decode(code, 15, &insn)) { ... write zero, skip insn.length bytes ... }
#pragma once
#include <cstdint>

enum FloatFaultDest : uint8_t {
  kFloatFaultDestFlags = 0,   // comparisons into the flags: nothing to write
  kFloatFaultDestVector = 1,  // a vector register
  kFloatFaultDestGeneral = 2  // a general register (conversions to integers)
};

struct FloatFaultInsn {
  uint32_t length = 0;
  uint8_t dest = kFloatFaultDestFlags;
  uint8_t reg = 0;      // the destination register's number, 0 to 15
  uint8_t scalar = 0;   // only the lowest element is the result
  uint8_t wide = 0;     // scalar: the element is a double (8 bytes), else a float
  uint8_t vex = 0;      // 128-bit VEX form: a scalar's upper elements come from `source`
  uint8_t source = 0;   // VEX: the first source register
};

// False when the bytes (at most `available` of them are readable) are not
// an instruction of the covered set.
bool FloatFault_Decode(const uint8_t* code, uint32_t available, FloatFaultInsn* out);
