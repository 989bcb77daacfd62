// Procedure handlers: named calls registered by the stand-in, called by the system.
#include "callback/proc.h"
#include "util/base.h"

#include <map>
#include <mutex>
#include <string>

namespace {

struct Procedure {
	proc_handler_proc_t func;
	void *data;
};

} // namespace

struct proc_handler {
	std::mutex mutex;
	std::map<std::string, Procedure> procs;
};

namespace {

// "void twitch_ingests_refresh(int seconds)" -> "twitch_ingests_refresh"
std::string declaredName(const char *declaration)
{
	std::string text(declaration);
	size_t paren = text.find('(');
	std::string head = text.substr(0, paren);
	// Drops blanks between the name and "(". A declaration such as "(int x)" leaves nothing and
	// gives an empty name.
	size_t end = head.find_last_not_of(" \t");
	if (end == std::string::npos)
		return {};
	// The name starts after the last blank or star, so "char *get(" gives "get". A head of one
	// word has no separator and is used whole.
	size_t begin = head.find_last_of(" \t*", end);
	begin = begin == std::string::npos ? 0 : begin + 1;
	return head.substr(begin, end - begin + 1);
}

} // namespace

extern "C" {

proc_handler_t *proc_handler_create(void)
{
	return new proc_handler;
}

void proc_handler_destroy(proc_handler_t *ph)
{
	delete ph;
}

void proc_handler_add(proc_handler_t *ph, const char *declaration, proc_handler_proc_t func, void *data)
{
	if (!ph || !declaration || !func)
		return;
	std::string name = declaredName(declaration);
	if (name.empty()) {
		blog(LOG_WARNING, "[standin] proc_handler_add: malformed declaration '%s'", declaration);
		return;
	}
	std::lock_guard lock(ph->mutex);
	// Adding a name again replaces its procedure. data is kept as a bare pointer, so it must stay
	// valid for as long as calls can come.
	ph->procs[name] = Procedure{func, data};
}

bool proc_handler_call(proc_handler_t *ph, const char *name, calldata_t *cd)
{
	if (!ph || !name)
		return false;
	Procedure proc;
	{
		std::lock_guard lock(ph->mutex);
		auto it = ph->procs.find(name);
		if (it == ph->procs.end())
			return false;
		// Copied out so that the lock is released before the procedure runs; it can then add to or
		// call the same handler without a deadlock.
		proc = it->second;
	}
	proc.func(proc.data, cd);
	return true;
}

proc_handler_t *vyn_get_proc_handler(void)
{
	// Made on the first call and shared by all callers, so none of them may destroy it.
	static proc_handler_t *handler = proc_handler_create();
	return handler;
}

} // extern "C"
