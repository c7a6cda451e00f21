// The faulting floating-point instruction's length and destination, over
// a table of encodings: legacy and VEX forms, every addressing form's
// length, general-register and flag destinations; and what is refused
// (256-bit forms, the x87 unit, integer division, cut bytes).
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "platform/float_fault.h"

namespace {

TEST(FloatFault, DecodesTheCoveredInstructions) {
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    uint32_t length;
    uint8_t dest, reg, scalar, wide, vex, source;
  } cases[] = {
      {"divss xmm0, xmm1", {0xF3, 0x0F, 0x5E, 0xC1}, 4, kFloatFaultDestVector, 0, 1, 0, 0, 0},
      {"divsd xmm2, [rbp-8]", {0xF2, 0x0F, 0x5E, 0x55, 0xF8}, 5, kFloatFaultDestVector, 2, 1, 1, 0, 0},
      {"divps xmm1, [rsp]", {0x0F, 0x5E, 0x0C, 0x24}, 4, kFloatFaultDestVector, 1, 0, 0, 0, 0},
      {"mulpd xmm3, [rax+rcx*4+0x100]", {0x66, 0x0F, 0x59, 0x9C, 0x88, 0x00, 0x01, 0x00, 0x00}, 9,
       kFloatFaultDestVector, 3, 0, 0, 0, 0},
      {"sqrtss xmm9, [rip+x]", {0xF3, 0x44, 0x0F, 0x51, 0x0D, 1, 2, 3, 4}, 9, kFloatFaultDestVector, 9, 1, 0, 0, 0},
      {"addss xmm0, [rbx+disp32 by SIB, no base]", {0xF3, 0x0F, 0x58, 0x04, 0x25, 0, 0, 0, 0}, 9,
       kFloatFaultDestVector, 0, 1, 0, 0, 0},
      {"cvtsd2ss xmm0, xmm1", {0xF2, 0x0F, 0x5A, 0xC1}, 4, kFloatFaultDestVector, 0, 1, 0, 0, 0},
      {"cvtss2sd xmm0, xmm1", {0xF3, 0x0F, 0x5A, 0xC1}, 4, kFloatFaultDestVector, 0, 1, 1, 0, 0},
      {"cvttss2si rax, xmm0", {0xF3, 0x48, 0x0F, 0x2C, 0xC0}, 5, kFloatFaultDestGeneral, 0, 0, 0, 0, 0},
      {"cvtsd2si r10d, xmm0", {0xF2, 0x44, 0x0F, 0x2D, 0xD0}, 5, kFloatFaultDestGeneral, 10, 0, 0, 0, 0},
      {"comiss xmm0, xmm1", {0x0F, 0x2F, 0xC1}, 3, kFloatFaultDestFlags, 0, 0, 0, 0, 0},
      {"cmpltps xmm0, xmm1", {0x0F, 0xC2, 0xC1, 0x01}, 4, kFloatFaultDestVector, 0, 0, 0, 0, 0},
      {"roundsd xmm0, xmm1, 4", {0x66, 0x0F, 0x3A, 0x0B, 0xC1, 0x04}, 6, kFloatFaultDestVector, 0, 1, 1, 0, 0},
      {"vdivss xmm0, xmm2, xmm1", {0xC5, 0xEA, 0x5E, 0xC1}, 4, kFloatFaultDestVector, 0, 1, 0, 1, 2},
      {"vsqrtsd xmm8, xmm3, [rdi]", {0xC4, 0x61, 0xE3, 0x51, 0x07}, 5, kFloatFaultDestVector, 8, 1, 1, 1, 3},
  };
  for (const auto& c : cases) {
    FloatFaultInsn insn;
    ASSERT_TRUE(FloatFault_Decode(c.bytes.data(), uint32_t(c.bytes.size()), &insn)) << c.what;
    EXPECT_EQ(insn.length, c.length) << c.what;
    EXPECT_EQ(insn.dest, c.dest) << c.what;
    EXPECT_EQ(insn.reg, c.reg) << c.what;
    EXPECT_EQ(insn.scalar, c.scalar) << c.what;
    EXPECT_EQ(insn.wide, c.wide) << c.what;
    EXPECT_EQ(insn.vex, c.vex) << c.what;
    if (c.vex) {
      EXPECT_EQ(insn.source, c.source) << c.what;
    }
  }
}

TEST(FloatFault, RefusesWhatItCannotStepOver) {
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"vdivps ymm0, ymm2, ymm1 (256-bit)", {0xC5, 0xEC, 0x5E, 0xC1}},
      {"fdivp (x87)", {0xDE, 0xF9}},
      {"div ecx (integer)", {0xF7, 0xF1}},
      {"movaps (no fault)", {0x0F, 0x28, 0xC1}},
      {"cvttps2pi (MMX destination)", {0x0F, 0x2C, 0xC1}},
      {"divss cut before its displacement", {0xF3, 0x0F, 0x5E, 0x45}},
      {"divss cut before its SIB", {0xF3, 0x0F, 0x5E, 0x04}},
      {"cmpps cut before its immediate", {0x0F, 0xC2, 0xC1}},
      {"nothing", {}},
  };
  for (const auto& c : cases) {
    FloatFaultInsn insn;
    EXPECT_FALSE(FloatFault_Decode(c.bytes.data(), uint32_t(c.bytes.size()), &insn)) << c.what;
  }
  EXPECT_FALSE(FloatFault_Decode(nullptr, 15, nullptr));
}

}  // namespace
