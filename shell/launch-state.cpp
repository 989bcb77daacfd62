/*
 * Holds the start-up state in a function-local static, built by the first call.
 */
#include "launch-state.hpp"

LaunchState &Launch()
{
	static LaunchState state;
	return state;
}
