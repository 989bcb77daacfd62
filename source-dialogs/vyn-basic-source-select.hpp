#pragma once

// A name that no source has yet: the name itself when free, else the format applied to the name
// and 2, 3, ... until one is free. The caller frees the result with bfree.
char *MakeUniqueSourceName(const char *name, const char *format);
