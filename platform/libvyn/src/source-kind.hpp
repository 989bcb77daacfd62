#pragma once

// How each kind of input source and transition draws: one record per kind, registered by the
// kind itself and found once, by the type's unversioned id, when a source is created
// (vyn_source::kind). An input source of a kind without a record fills its rectangle with its
// test colour; a transition without one shows its old picture until it ends (a cut).

#include "vyn-source.h"

#include <cstdint>
#include <string>

namespace standin::graphics {
struct ChangeKey;
// Fills cx by cy with the source's test colour (scenegraph::testColor); graphics lock held.
void fillTestColor(vyn_source_t *source, uint32_t cx, uint32_t cy);
} // namespace standin::graphics

namespace scenegraph {

struct TransitionFrame;

struct SourceKind {
	const char *unversionedId;
	// Draws the source at its base size cx by cy into the current target; graphics lock held.
	void (*render)(vyn_source_t *source, uint32_t cx, uint32_t cy);
	// Adds what that drawing depends on to key; null: only a test colour given to the source is
	// tracked, any other drawing may change on any frame.
	void (*addKey)(vyn_source_t *source, standin::graphics::ChangeKey &key);
	// The drawing is safe on the render workers, so pictures of the kind are drawn in parallel.
	bool parallel;
	// Transitions: draws a running one at its frame's time from both of its sources; graphics lock
	// held.
	void (*blend)(vyn_source_t *transition, const TransitionFrame &frame, uint32_t cx, uint32_t cy);
};

// Any thread; the record outlives every source (a static of the kind's file).
void registerSourceKind(const SourceKind &kind);
// Null for a kind without a record.
const SourceKind *findSourceKind(const std::string &unversionedId);

} // namespace scenegraph
