/*
 * Program entry: passes the arguments to StudioMain and returns its result.
 */
#include "shell/studio-main.hpp"

int main(int argc, char *argv[])
{
	return StudioMain(argc, argv);
}
