#pragma once

// The socket pair on which SIGINT reaches the UI thread. Only the application object opens and
// closes it; HandleSigInt writes to it from any thread.

// Opens the pair; the descriptor to watch for reading, -1 when it could not be made.
int OpenSigIntSockets();
// After this, HandleSigInt writes nothing, also when a signal arrives meanwhile.
void CloseSigIntSockets();
// Takes one byte off the watched socket.
void ReadSigIntByte();
