// The "Objective.*" console queries: each takes the position n in the
// objective list (0 = first) and prints one line, the command's answer.
#include <new>

#include "app/console.h"
#include "app/console_registry.h"
#include "entity/engine_classes/objectives/objective_runtime.h"
#include "resources/text/text_table.h"

namespace {
// The order matters twice: each value is the index of its command in kNames, and the last five
// follow the objective states 0 to 4. A new query needs the same place in both lists.
enum ObjectiveQuery : uintptr_t {
  kQueryNumber,
  kQueryText,
  kQueryCurrent,
  kQueryTarget,
  kQueryPending,
  kQueryReady,
  kQueryComplete,
  kQueryFailed,
  kQuerySkipped,
};

// Missing arguments and help requests count as handled and print nothing; false means that no
// objective stands at position n.
bool ObjectiveQueryRun(void* context, uint32_t n, bool noArgument, bool helpRequested) {
  if (noArgument || helpRequested) return true;
  // A negative argument wraps past every count.
  if (n >= ObjectiveList_Count()) return false;
  ObjectiveRuntime* o = ObjectiveList_At(n);
  if (!o) return false;
  const auto query = ObjectiveQuery(reinterpret_cast<uintptr_t>(context));
  switch (query) {
    case kQueryNumber: Console_Printf(u"%u", uint32_t(o->number)); break;
    case kQueryText: {
      const char16_t* text = TextTable_Find(o->textTable, o->textKey);
      // A text that is not found prints as empty, so the counter of an objective with a target
      // still shows.
      if (!text) text = u"";
      if (o->target != 0) Console_Printf(u"%s (%u / %u)", text, o->current, o->target);
      else Console_Printf(u"%s", text);
      break;
    }
    case kQueryCurrent: Console_Printf(u"%u", o->current); break;
    case kQueryTarget: Console_Printf(u"%u", o->target); break;
    // The state queries print 1 or 0. IsFailed is 7 and kQueryPending is 4, so it tests for 7 - 4
    // = 3, kObjectiveFailed.
    default: Console_Printf(u"%u", o->state == uint32_t(query - kQueryPending) ? 1u : 0u); break;
  }
  return true;
}
}  // namespace

void ObjectiveConsole_Register() {
  static const char16_t* const kNames[] = {
      u"Objective.GetNumber",  u"Objective.GetText",  u"Objective.PrintCurrentValue",
      u"Objective.PrintTargetValue", u"Objective.IsPending", u"Objective.IsReady",
      u"Objective.IsComplete", u"Objective.IsFailed", u"Objective.IsSkipped",
  };
  ConsoleScope scope(4);
  // The index itself travels as the context pointer and is cast back to a query when the command
  // runs.
  for (uintptr_t i = 0; i < sizeof kNames / sizeof kNames[0]; ++i)
    Console_RegisterNewCommand(kNames[i], ConsoleCommand_InitUIntArg(new (std::nothrow) ConsoleCommand, kNames[i],
                                                                     &ObjectiveQueryRun, reinterpret_cast<void*>(i)));
}
