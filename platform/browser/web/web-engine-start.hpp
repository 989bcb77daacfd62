#pragma once

/* Sets up the process for the web engine before its first profile or page: the sandbox where it
 * cannot run, software drawing without a window system. Runs once; UI thread. */
void PrepareWebEngine();
