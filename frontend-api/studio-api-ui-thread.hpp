#pragma once

#include <QObject>
#include <QThread>

// How the front-end API's entry points reach widgets from a plug-in's thread.
namespace studio_api {

inline bool OnUiThreadNow(const QObject *target)
{
	return QThread::currentThread() == target->thread();
}

// Runs at once on the UI thread, else waits for the UI thread to run it.
inline Qt::ConnectionType DirectOrBlocking(const QObject *target)
{
	return OnUiThreadNow(target) ? Qt::DirectConnection : Qt::BlockingQueuedConnection;
}

template <typename Fn> void RunOnUiThread(QObject *target, Fn fn)
{
	QMetaObject::invokeMethod(target, fn, DirectOrBlocking(target));
}

} // namespace studio_api
