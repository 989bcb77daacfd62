/*
 * Keeps sources in the order they were added and finds them by name or UUID without walking the
 * whole list. Private sources are left out of the name index but can be found by UUID. The indexes
 * hold copies of the keys, so a changed name must be followed by renamed() and changed UUIDs by
 * reindexUuids(), or later lookups and removals miss. No lock is taken here; the registry calls in
 * with graphLock() held.
 */
#include "scene-internal.hpp"

namespace scenegraph {

void SourceList::add(vyn_source_t *source)
{
	// The stored iterator lets remove() erase from order without a search.
	positions.emplace(source, order.insert(order.end(), source));
	if (!source->isPrivate)
		names.emplace(source->name, source);
	uuids.emplace(source->uuid, source);
}

void SourceList::remove(vyn_source_t *source)
{
	auto found = positions.find(source);
	if (found == positions.end())
		return;
	order.erase(found->second);
	positions.erase(found);
	if (!source->isPrivate)
		unindex(names, source->name, source);
	unindex(uuids, source->uuid, source);
}

void SourceList::renamed(vyn_source_t *source, const std::string &prev)
{
	if (source->isPrivate || !positions.count(source))
		return;
	// Expects source->name to hold the new name already; prev is needed to find the old entry.
	unindex(names, prev, source);
	names.emplace(source->name, source);
}

void SourceList::reindexUuids()
{
	uuids.clear();
	uuids.reserve(order.size());
	for (auto *source : order)
		uuids.emplace(source->uuid, source);
}

void SourceList::reserve(size_t more)
{
	const size_t total = order.size() + more;
	positions.reserve(total);
	names.reserve(total);
	uuids.reserve(total);
}

vyn_source_t *SourceList::byName(const std::string &name) const
{
	return first(names, name, nullptr);
}

vyn_source_t *SourceList::byUuid(const std::string &uuid, bool (*pred)(const vyn_source_t *)) const
{
	return first(uuids, uuid, pred);
}

void SourceList::unindex(Index &index, const std::string &key, vyn_source_t *source)
{
	auto [from, to] = index.equal_range(key);
	// Several sources may share the key, so the entry is matched by pointer and the others stay.
	for (auto it = from; it != to; ++it)
		if (it->second == source) {
			index.erase(it);
			return;
		}
}

vyn_source_t *SourceList::first(const Index &index, const std::string &key, bool (*pred)(const vyn_source_t *))
{
	// Equal keys are rare (a duplicate name or UUID); the oldest one wins, as in creation order.
	vyn_source_t *best = nullptr;
	auto [from, to] = index.equal_range(key);
	for (auto it = from; it != to; ++it) {
		vyn_source_t *source = it->second;
		if (source->removed || (pred && !pred(source)))
			continue;
		// With serials 12 and 7 under one name, 7 wins; once 7 is marked removed, 12 is found.
		if (!best || source->serial < best->serial)
			best = source;
	}
	return best;
}

} // namespace scenegraph
