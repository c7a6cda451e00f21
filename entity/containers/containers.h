// Installation of the containers: the engine's block and definition
// creators in the container factory, the "CONA" chunk reader, the creators
// of class 83 and the container stage of the update list.
//
//   Vehicles_Install();
//   Containers_Install();
#pragma once

void Containers_Install();
