// Under ThreadSanitizer only. QProcess starts a child with clone(CLONE_VM | CLONE_VFORK): the
// child runs in the parent's memory until it executes the program. The sanitiser's clone hook
// then does its after-fork bookkeeping for that child in the parent's memory, and the parent
// comes back with its clocks reset: every lock taken before the start looks unordered with every
// one after it. Here such a child is made a plain fork, which the sanitiser follows. Linked into
// each test executable, ahead of the sanitiser's own hook.
#if defined(__SANITIZE_THREAD__)

#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>

#include <cstdarg>

extern "C" int clone(int (*fn)(void *), void *stack, int flags, void *arg, ...)
{
	va_list rest;
	va_start(rest, arg);
	pid_t *parentTid = va_arg(rest, pid_t *);
	void *tls = va_arg(rest, void *);
	pid_t *childTid = va_arg(rest, pid_t *);
	va_end(rest);
	using Clone = int (*)(int (*)(void *), void *, int, void *, ...);
	static const Clone next = reinterpret_cast<Clone>(dlsym(RTLD_NEXT, "clone"));
	if ((flags & CLONE_VFORK) && !(flags & CLONE_THREAD))
		flags &= ~(CLONE_VM | CLONE_VFORK);
	return next(fn, stack, flags, arg, parentTid, tls, childTid);
}

#endif
