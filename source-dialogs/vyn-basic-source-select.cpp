#include "source-dialogs/vyn-basic-source-select.hpp"

#include <vyn.h>

namespace {

bool SourceNameTaken(const char *name)
{
	vyn_source_t *source = vyn_get_source_by_name(name);
	vyn_source_release(source);
	return source != nullptr;
}

} // namespace

char *MakeUniqueSourceName(const char *name, const char *format)
{
	struct dstr candidate;
	dstr_init(&candidate);
	dstr_copy(&candidate, name);
	for (int n = 2; SourceNameTaken(candidate.array ? candidate.array : ""); n++)
		dstr_printf(&candidate, format, name, n);
	return candidate.array ? candidate.array : bstrdup("");
}
