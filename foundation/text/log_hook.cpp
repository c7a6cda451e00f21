#include "foundation/text/log_hook.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "platform/fs.h"
#include "platform/sys.h"

namespace {
std::atomic<LogHookFn> g_hook{nullptr};
}

void Log_SetHook(LogHookFn hook) {
  g_hook.store(hook);
  PlatFs_SetMessageSink(hook);
}

void Log_Message(const char* utf8) {
  if (!utf8) return;
  LogHookFn hook = g_hook.load();
  if (hook) {
    hook(utf8);
  } else {
    PlatSys_WriteStdout(utf8);
  }
}

void Log_Printf(const char* format, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, format);
  vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  Log_Message(buf);
}
