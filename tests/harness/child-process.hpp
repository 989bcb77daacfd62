#pragma once

#include <QProcess>

// Makes a helper process end with the test process, also when that one is killed (-9): the
// child gets SIGKILL once the thread that started it is gone, so start it from the test's own
// thread.
void EndWithTestProcess(QProcess &process);

// Some state is taken once per process (lists asked of the engine at first use), and some tests
// need a process to kill. Such a test runs its body in a fresh process of the same executable,
// started for that one test.
//
//   if (!InTestAloneProcess())
//           return RunTestAlone();
//   ... the body, in a process of its own
bool InTestAloneProcess();

// Starts the current test alone in a new process of this executable (ended with this one).
void StartTestAlone(QProcess &child);

// Runs the current test alone and reports its failures, with its output, in the current test.
void RunTestAlone(int timeoutMs = 120000);
