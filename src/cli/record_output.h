#pragma once
// Patch records printed for people (a table fitted to the terminal) or for programs
// (tab-separated values, JSON).
#include <cstdio>
#include <string>

#include "patchdb/patch_record.h"

enum class RecordFormat { Table, Tsv, Json };

void PrintRecords(std::FILE* out, const PatchFileRefs& records, RecordFormat format, int width);

