// Start-up and shutdown steps of the data-driven logic: the action scheduler
// and the update registry take their update stages at start-up and are
// emptied at shutdown.
#pragma once

void LogicSteps_InstallEngineSteps();
