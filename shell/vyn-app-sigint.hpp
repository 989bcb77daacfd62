#pragma once

// The socket pair on which SIGINT reaches the UI thread. It is opened before the handlers are
// installed, so a stop that comes before the application object waits there for its loop; the
// application object closes it. HandleSigInt writes to it from any thread.

// Opens the pair once (a second call gives the open one); the descriptor to watch for reading,
// -1 when it could not be made.
int OpenSigIntSockets();
// After this, HandleSigInt writes nothing, also when a signal arrives meanwhile.
void CloseSigIntSockets();
// Takes one byte off the watched socket.
void ReadSigIntByte();
