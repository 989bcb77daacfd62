#include "studio-main.hpp"

#include <vyn.h>

int StudioMain(int, char *[])
{
	return 0;
}
