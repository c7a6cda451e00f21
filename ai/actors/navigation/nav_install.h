// The AI actors' start-up hook of the waypoint graph, apart from the graph's
// own header so that installers include nothing else of it.
#pragma once

class NavLinkService;

// Level objects block and unblock waypoint links through the graph.
void WaypointGraph_InstallLinkService();
NavLinkService* WaypointGraph_LinkService();
