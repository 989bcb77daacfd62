/*
 * Stops and deletes a QThread, waiting first because destroying a running one is fatal.
 */
#include "shell/owned-thread.hpp"

void EndOwnedThread(QThread *thread)
{
	if (!thread)
		return;
	thread->quit();
	thread->wait();
	delete thread;
}
