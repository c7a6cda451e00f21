/*
 * Sends diagnostics to the installed hook, or to standard output without one, and counts them per
 * thread.
 */
#include "foundation/text/log_hook.h"

#include <atomic>

#include "foundation/text/text_format.h"
#include "platform/fs.h"
#include "platform/sys.h"

namespace {
std::atomic<LogHookFn> g_hook{nullptr};
thread_local uint32_t t_messages = 0;
}  // namespace

uint32_t Log_ThreadMessageCount() { return t_messages; }

void Log_NoteThreadMessage() { ++t_messages; }

void LogHook_Install(LogHookFn hook) {
  g_hook.store(hook);
  PlatFs_SetMessageSink(hook);
}

void Log_Message(const char* utf8) {
  if (!utf8) return;
  ++t_messages;
  // Loaded once, so a hook removed by another thread after the test cannot turn into a null call.
  LogHookFn hook = g_hook.load();
  if (hook) {
    hook(utf8);
  } else {
    PlatSys_WriteStdout(utf8);
  }
}

void Log_VPrintf(const char* format, FormatArgList& values) {
  char buf[1024];
  String_VFormat(buf, format, sizeof buf, values, 1);
  Log_Message(buf);
}
