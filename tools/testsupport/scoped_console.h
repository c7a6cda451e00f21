// A scoped console for tests: remembers the console variables and commands
// registered when it is made and, when the scope ends, unregisters every one
// registered since, so a test that registers names (directly or through the
// module it drives) leaves the console as it found it.
//
//   class MyTest : public ::testing::Test {
//     bool flag = false;       // storage declared first: outlives the guard
//     ScopedConsoleNames consoleNames;
//   };
//
// Names that existed before are left alone, whatever their values.
#pragma once

#include <string>
#include <vector>

#include "app/console_registry.h"

class ScopedConsoleNames {
 public:
  ScopedConsoleNames() {
    for (ConsoleVariable* v = Console_FirstVariable(); v; v = v->next) variables_.push_back(v->name);
    for (ConsoleCommand* c = Console_FirstCommand(); c; c = c->next) commands_.push_back(c->name);
  }
  ~ScopedConsoleNames() {
    std::vector<std::u16string> added;
    for (ConsoleVariable* v = Console_FirstVariable(); v; v = v->next)
      if (!Had(variables_, v->name)) added.push_back(v->name);
    for (const std::u16string& name : added) Console_UnregisterVariable(name.c_str());
    // Unregistering deletes the command: walk again after each one.
    for (bool removed = true; removed;) {
      removed = false;
      for (ConsoleCommand* c = Console_FirstCommand(); c; c = c->next) {
        if (Had(commands_, c->name)) continue;
        Console_UnregisterCommand(c);
        removed = true;
        break;
      }
    }
  }
  ScopedConsoleNames(const ScopedConsoleNames&) = delete;
  ScopedConsoleNames& operator=(const ScopedConsoleNames&) = delete;

 private:
  static bool Had(const std::vector<std::u16string>& names, const char16_t* name) {
    for (const std::u16string& n : names)
      if (n == name) return true;
    return false;
  }
  std::vector<std::u16string> variables_;
  std::vector<std::u16string> commands_;
};
