// Test controls of signals: an emission from a chosen thread, waited for or not.
#include "standin-internal.hpp"

#include "callback/signal.h"
#include "standin/data-control.h"

extern "C" void standin_emit(signal_handler_t *sh, const char *name, calldata_t *cd, int thread)
{
	if (!sh || !name)
		return;
	if (!(thread & STANDIN_ASYNC)) {
		standin::runOn(thread, [&] { signal_handler_signal(sh, name, cd); });
		return;
	}
	standin::runOn(thread, standin::queuedSignal(sh, name, cd));
}
