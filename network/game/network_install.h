// The network's installation: the network service that the game flow
// drives (begin and end of the network game, the receive and send steps,
// the send timer, players and their machines), the network statistics
// command and the message descriptor table (the descriptor service, the
// objects' state source, forgotten objects and packed batch entries).
// Called by the program's start-up after the GUI's.
#pragma once

class NetService;

void Network_Install();
// True once Network_Install has run (the program's start-up test).
bool Network_Installed();
// The service Network_Install puts in place.
NetService* Network_Service();
