#pragma once

#include <atomic>

// How long the wizard's tests wait, in milliseconds; tests of the wizard shorten them.
struct AutoConfigTestTiming {
	static inline std::atomic<int> warmUpMs{2500};
	static inline std::atomic<int> measureMs{10000};
	static inline std::atomic<int> resolutionStepMs{5000};
};
