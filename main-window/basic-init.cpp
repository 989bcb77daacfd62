#include "main-window/vyn-basic.hpp"

void VYNBasic::VYNInit()
{
	show();
}
