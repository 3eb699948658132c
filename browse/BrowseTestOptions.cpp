/*
 * Defines the single shared instance of the search walk's settings, all defaults.
 */
#include "BrowseTestOptions.h"

CBrowseTestOptions g_browseTestOptions;
