#pragma once

#include "appserver/AppServerFunctions.h"

class TvykMemTable;

// Loads the first dataset of a command's answer into a table that keeps its own
// structure: the answer's rows replace the table's rows, fields matched by name
// (fields the table lacks are left out). On failure the table keeps its rows.
// The table must be open.
TvykAppServerCmdResult vykLoadTable(const TvykAppServerCmdParams& AParams, TvykMemTable& ATable);

// The same with a completion on the main thread. The command reads into a table
// of its own, so the target may be freed while the request runs: the handler
// then still runs, and the target is left alone.
void vykLoadTableAsync(const TvykAppServerCmdParams& AParams, TvykMemTable* ATable,
                       TvykCmdFinished AFinishedHandler);
