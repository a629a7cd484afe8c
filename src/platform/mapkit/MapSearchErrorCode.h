#pragma once

// Error codes of the map kit's searches: 0 is success, anything else a failure.
enum MapSearchErrorCode : int {
    MapSearchNoError = 0,
    MapSearchResultNotFound = 2, // nothing matches, the city is not served, or no plan exists
    MapSearchNoCityData = 3, // the city file is missing or damaged
};
