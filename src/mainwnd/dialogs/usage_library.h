#pragma once
// Finding the usage-statistics library and its interface.
class IUsageStatistics;

// The library's interface, already initialised (UsageInit answered nonzero), or null.
// The library stays loaded.
IUsageStatistics* OpenUsageStatistics();
