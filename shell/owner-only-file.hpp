#pragma once

// Profile files that can hold a stream key, a password or a token are readable by the user only.
// The engine's safe save keeps the access rights of the file it replaces, so a file made
// owner-only here stays so through every later save.

// Makes path and its ".bak" copy owner-only where they exist. False when one could not be changed.
bool RestrictToOwner(const char *path);
// The same, creating an empty owner-only path when it does not exist, ahead of its first save.
bool MakeOwnerOnlyFile(const char *path);
// Takes group's and others' rights from folder and from everything below it (links are left as
// they are, and so is what they point to). False when something could not be changed.
bool RestrictTreeToOwner(const char *folder);
