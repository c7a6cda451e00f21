// Installation of the containers: the engine's block definition creators in
// the container factory and the "CONA" chunk reader.
//
//   Vehicles_Install();
//   Containers_Install();
#pragma once

void Containers_Install();
