// The quillfen program: the process entry hands over to the application
// shell, which runs start-up, the main loop and the ordered release.
#include "app/app_main.h"

int main(int argc, char** argv) { return App_Main(argc, argv); }
