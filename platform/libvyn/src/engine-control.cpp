// Test controls of the engine's life cycle: the start's result, the version, the command line,
// the private data, and UI tasks posted from a chosen thread.
#include "runtime-internal.hpp"
#include "standin-internal.hpp"

#include "standin/runtime-control.h"
#include "vyn-engine.h"

namespace {

standin::TextList cmdlineList;

} // namespace

extern "C" {

void standin_set_startup_result(bool ok)
{
	standin::setStartupResult(ok);
}

bool standin_engine_started(void)
{
	return vyn_initialized();
}

void standin_set_version(const char *text)
{
	standin::setEngineVersion(text);
}

size_t standin_cmdline_args(const char *const **args)
{
	return cmdlineList.publish(standin::commandLine(), args);
}

void standin_set_private_data(const char *json)
{
	standin::setPrivateData(json);
}

const char *standin_last_private_data(void)
{
	return standin::appliedPrivateData();
}

void standin_post_ui_task(vyn_task_t task, void *param, bool wait, int thread)
{
	if (!task)
		return;
	const vyn_task_handler_t handler = standin::taskHandler();
	standin::runOn(thread, [=] {
		if (handler)
			handler(task, param, wait);
		else
			task(param);
	});
}
}
