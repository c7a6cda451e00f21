// Crash reports: the pure pieces (dump name, exception names, the float
// step, the processor-model test) and death tests that crash the test
// process and read the report it left in a temporary folder.
#include <atomic>
#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include "app/crash/crash_report.h"
#include "foundation/tasks/thread.h"
#include "platform/crash.h"
#include "platform/sys.h"

std::string CrashTest_Folder();

// The deliberate fault: a write to address 0. The undefined-behaviour
// checker would stop the process at the store before the fault is raised,
// so it is told to leave this one store alone.
__attribute__((noinline, no_sanitize("undefined"))) void CrashTest_StoreToNull(int value) {
  volatile int* volatile p = nullptr;
  *p = value;
}
constexpr int kCrashTestStoreLine = __LINE__ - 2;  // the store above

// In the child: work in the test folder, install the filter, crash.
// Exported (not file-local), so that the report can name it.
void CrashTest_Crash(int threads) {
  PlatSys_SetCurrentDir(CrashTest_Folder().c_str());
  Crash_InstallFilter();
  if (threads <= 1) CrashTest_StoreToNull(1);
  std::atomic<int> ready{0};
  std::vector<std::thread> pool;
  for (int i = 0; i < threads; ++i)
    pool.emplace_back([&ready, threads] {
      ready.fetch_add(1);
      while (ready.load() < threads) {
      }
      CrashTest_StoreToNull(2);
    });
  for (std::thread& t : pool) t.join();
}

namespace {

TEST(CrashReport, DumpNameMillisecondsUseTwoDigitsAtLeast) {
  struct Case {
    int32_t ms;
    const char* name;
  } cases[] = {{42, "dumps/quillfen-20261215-090502-42-77-78.dmp"},
               {7, "dumps/quillfen-20261215-090502-07-77-78.dmp"},
               {420, "dumps/quillfen-20261215-090502-420-77-78.dmp"}};
  for (const Case& c : cases) {
    char name[kCrashPathChars];
    Crash_FormatDumpName(name, sizeof(name), "dumps/", "quillfen", 2026, 12, 15, 9, 5, 2, c.ms, 77, 78);
    EXPECT_STREQ(name, c.name);
  }
}

TEST(CrashReport, FloatStepAndExceptionNames) {
  EXPECT_EQ(Crash_FloatHandler(kPlatCrashFloatDivide), kCrashContinueExecution);
  EXPECT_EQ(Crash_FloatHandler(kPlatCrashFloatInvalid), kCrashContinueExecution);
  EXPECT_EQ(Crash_FloatHandler(kPlatCrashFloatOverflow), kCrashContinueExecution);
  EXPECT_EQ(Crash_FloatHandler(kPlatCrashFloatInexact), kCrashExecuteHandler);
  EXPECT_EQ(Crash_FloatHandler(kPlatCrashAccess), kCrashContinueSearch);
  EXPECT_STREQ(Crash_ExceptionName(Crash_ExceptionCode(kPlatCrashAccess)), "Access violation");
  EXPECT_STREQ(Crash_ExceptionName(Crash_ExceptionCode(kPlatCrashIntDivide)), "Integer divide by zero");
  EXPECT_EQ(Crash_ExceptionName(Crash_ExceptionCode(kPlatCrashAbort)), nullptr);
}

TEST(CrashReport, ListedProcessorModels) {
  struct Case {
    const char* vendor;
    const char* brand;
    bool listed;
  } cases[] = {
      {"AuthenticAMD", "AMD FX(tm)-8350 Eight-Core Processor", true},
      {"authenticamd", "AMD A8-5600K APU", true},
      {"AuthenticAMD", "AMD Athlon(tm) X4 760K", true},
      {"AuthenticAMD", "AMD Ryzen 7 5800X", false},
      {"GenuineIntel", "AMD FX(tm)-4100", false},
      {"", "AMD FX(tm)-4100", false},
      {"AuthenticAMDX", "AMD FX(tm)-6300", false},
  };
  for (const Case& c : cases) EXPECT_EQ(Cpu_IsListedAmdModelFor(c.vendor, c.brand), c.listed) << c.brand;
  const std::string brand = Cpu_GetBrandString();
  EXPECT_FALSE(brand.empty());
  EXPECT_LE(brand.size(), 48u);
}

TEST(CrashReport, FramesNameTheirFunctionOrUnknown) {
  char line[4096];
  Symbols_FormatFrame(reinterpret_cast<uintptr_t>(&Crash_ExceptionFilter), line, sizeof(line));
  EXPECT_NE(std::string(line).find("Crash_ExceptionFilter"), std::string::npos) << line;
  EXPECT_NE(std::string(line).find("\r\n"), std::string::npos);
  // The program's own code names its source file and line.
  EXPECT_NE(std::string(line).find("app/crash/crash_report.cpp @ "), std::string::npos) << line;
  Symbols_FormatFrame(16, line, sizeof(line));
  EXPECT_NE(std::string(line).find("<unknown fn>"), std::string::npos) << line;
}

// ---- death tests

}  // namespace

std::string CrashTest_Folder() {
  const char* dir = PlatSys_GetEnv("ORVEX_CRASH_TEST_DIR");
  return dir ? dir : "";
}

// Recurses until the thread's stack runs out; the frame's buffer is used
// after the call, so the recursion is not turned into a loop.
volatile int g_crashTestDepthLimit = -1;  // never reached: no limit
__attribute__((noinline)) int CrashTest_Recurse(int depth) {
  volatile char frame[512];
  frame[depth & 511] = char(depth);
  if (depth == g_crashTestDepthLimit) return frame[0];
  return CrashTest_Recurse(depth + 1) + frame[(depth * 7) & 511];
}

void CrashTest_OverflowOnAThread(void*) { CrashTest_Recurse(0); }

namespace {

class CrashDeathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The death test's child runs the fixture again: it keeps the parent's
    // folder, which it finds in the environment.
    if (!CrashTest_Folder().empty()) {
      child = true;
      folder = CrashTest_Folder();
      return;
    }
    folder = std::filesystem::temp_directory_path() /
             ("orvex_crash_" + std::to_string(PlatSys_ProcessId()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    setenv("ORVEX_CRASH_TEST_DIR", folder.c_str(), 1);
  }
  void TearDown() override {
    if (child) return;
    unsetenv("ORVEX_CRASH_TEST_DIR");
    std::filesystem::remove_all(folder);
  }
  std::vector<std::string> Reports() const {
    std::vector<std::string> texts;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
      if (e.path().extension() != ".dmp") continue;
      std::ifstream in(e.path(), std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      texts.push_back(ss.str());
    }
    return texts;
  }
  std::filesystem::path folder;
  bool child = false;
};

// The filter called in this process (no signal): the float step, a float
// fault that cannot be continued, and the one-report-per-run rule.
TEST_F(CrashDeathTest, FilterWritesAtMostOneReportAndNoneForContinuedFloatFaults) {
  const std::filesystem::path back = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  Crash_ResetForTest();
  PlatCrashInfo info{};
  info.kind = kPlatCrashFloatDivide;
  info.resumable = 1;
  EXPECT_EQ(Crash_ExceptionFilter(&info), kCrashContinueExecution);
  EXPECT_TRUE(Reports().empty());
  info.kind = kPlatCrashFloatInexact;
  EXPECT_EQ(Crash_ExceptionFilter(&info), kCrashExecuteHandler);
  EXPECT_EQ(Reports().size(), 1u);
  info.kind = kPlatCrashAccess;
  EXPECT_EQ(Crash_ExceptionFilter(&info), kCrashContinueSearch);
  char name[kCrashPathChars];
  EXPECT_FALSE(Crash_WriteMinidump(&info, name));
  EXPECT_EQ(Reports().size(), 1u);
  EXPECT_NE(Reports()[0].find("Exception code: Floating point inexact result (c000008f): "), std::string::npos);
  // A division by zero whose instruction cannot be stepped over ends the
  // run with its report.
  for (const auto& e : std::filesystem::directory_iterator(folder)) std::filesystem::remove(e.path());
  Crash_ResetForTest();
  info.kind = kPlatCrashFloatDivide;
  info.resumable = 0;
  EXPECT_EQ(Crash_ExceptionFilter(&info), kCrashExecuteHandler);
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_NE(Reports()[0].find("Exception code: Floating point division by zero (c000008e): "), std::string::npos);
  Crash_ResetForTest();
  std::filesystem::current_path(back);
}

// With the processor's traps unmasked, a division by zero, an invalid
// square root, an overflow and an invalid conversion each go on with a zero
// result, and no report is written.
__attribute__((noinline)) int CrashTest_FloatFaultsGiveZero() {
  PlatSys_SetCurrentDir(CrashTest_Folder().c_str());
  Crash_InstallFilter();
  feenableexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW);
  volatile float one = 1.0f, zero = 0.0f, minusOne = -1.0f, big = 1e30f;
  volatile double dOne = 1.0, dZero = 0.0;
  volatile float quotient = one / zero;
  volatile double dQuotient = dOne / dZero;
  volatile float root = std::sqrt(float(minusOne));
  volatile float product = big * big;
  volatile float nan = zero / zero;
  volatile int truncated = _mm_cvtt_ss2si(_mm_set_ss(big));  // out of range: invalid
  volatile float after = one + one;  // the thread goes on as before
  fedisableexcept(FE_ALL_EXCEPT);
  const bool ok = quotient == 0.0f && dQuotient == 0.0 && root == 0.0f && product == 0.0f && nan == 0.0f &&
                  truncated == 0 && after == 2.0f;
  return ok ? 0 : 1;
}

TEST_F(CrashDeathTest, UnmaskedFloatFaultsGoOnWithZeroAndNoReport) {
  EXPECT_EXIT(exit(CrashTest_FloatFaultsGiveZero()), ::testing::ExitedWithCode(0), "");
  EXPECT_TRUE(Reports().empty());
}

TEST_F(CrashDeathTest, OneCrashWritesOneReportWithTheStack) {
  EXPECT_EXIT(CrashTest_Crash(1), ::testing::KilledBySignal(PlatCrash_SegvSignal()), "Crash report written to");
  std::vector<std::string> reports = Reports();
  ASSERT_EQ(reports.size(), 1u);
  const std::string& r = reports[0];
  EXPECT_NE(r.find("Please copy this error report"), std::string::npos);
  EXPECT_NE(r.find("Exception code: Access violation (c0000005):  (Write to address: 0x0000000000000000)"),
            std::string::npos)
      << r;
  EXPECT_NE(r.find("Stack:\r\n0x"), std::string::npos) << r;
  EXPECT_NE(r.find("CrashTest_Crash"), std::string::npos) << r;
  // The faulting frame names the store's file and line.
  EXPECT_NE(r.find("crash_report_test.cpp @ " + std::to_string(kCrashTestStoreLine) + ")\r\n"), std::string::npos)
      << r;
  EXPECT_NE(r.find("EIP = 0x"), std::string::npos);
  EXPECT_NE(r.find(std::string("Processor: ") + Cpu_GetBrandString()), std::string::npos);
}

TEST_F(CrashDeathTest, TwoThreadsCrashingAtOnceWriteOneReport) {
  EXPECT_EXIT(CrashTest_Crash(2), ::testing::KilledBySignal(PlatCrash_SegvSignal()), "");
  std::vector<std::string> reports = Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("Stack:\r\n0x"), std::string::npos);
}

// A worker thread's stack overflow reaches the handler on the thread's own
// alternate stack and is named as such.
TEST_F(CrashDeathTest, AWorkerThreadsStackOverflowIsReported) {
  EXPECT_EXIT(
      {
        PlatSys_SetCurrentDir(CrashTest_Folder().c_str());
        Crash_InstallFilter();
        Thread_StartNamed("overflow", &CrashTest_OverflowOnAThread, nullptr);
        for (;;) Thread_SleepSeconds(1.0f);
      },
      ::testing::KilledBySignal(PlatCrash_SegvSignal()), "");
  std::vector<std::string> reports = Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("Exception code: Stack overflow (c00000fd)"), std::string::npos) << reports[0];
  EXPECT_NE(reports[0].find("CrashTest_Recurse"), std::string::npos) << reports[0];
}

TEST_F(CrashDeathTest, AbortIsReportedWithItsCode) {
  EXPECT_EXIT(
      {
        PlatSys_SetCurrentDir(CrashTest_Folder().c_str());
        Crash_InstallFilter();
        std::abort();
      },
      ::testing::KilledBySignal(PlatCrash_AbortSignal()), "");
  std::vector<std::string> reports = Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("Exception code: 0xc0000409"), std::string::npos) << reports[0];
}

TEST_F(CrashDeathTest, NothingIsWrittenUnderADebugger) {
  EXPECT_EXIT(
      {
        PlatSys_SetCurrentDir(CrashTest_Folder().c_str());
        PlatCrash_ForceDebugger(1);
        CrashTest_Crash(1);
      },
      ::testing::KilledBySignal(PlatCrash_SegvSignal()), "");
  EXPECT_TRUE(Reports().empty());
}

}  // namespace
