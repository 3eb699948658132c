/*
 * Defines the one set of test options the program shares.
 */
#include "FolderTreeTestOptions.h"

CFolderTreeTestOptions g_folderTreeTestOptions;
